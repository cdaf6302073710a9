file(REMOVE_RECURSE
  "CMakeFiles/foundation_bench.dir/foundation_bench.cpp.o"
  "CMakeFiles/foundation_bench.dir/foundation_bench.cpp.o.d"
  "foundation_bench"
  "foundation_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/foundation_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
