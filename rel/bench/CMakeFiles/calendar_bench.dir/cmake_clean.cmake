file(REMOVE_RECURSE
  "CMakeFiles/calendar_bench.dir/calendar_bench.cpp.o"
  "CMakeFiles/calendar_bench.dir/calendar_bench.cpp.o.d"
  "calendar_bench"
  "calendar_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/calendar_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
