file(REMOVE_RECURSE
  "CMakeFiles/distrib_bench.dir/distrib_bench.cpp.o"
  "CMakeFiles/distrib_bench.dir/distrib_bench.cpp.o.d"
  "distrib_bench"
  "distrib_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/distrib_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
