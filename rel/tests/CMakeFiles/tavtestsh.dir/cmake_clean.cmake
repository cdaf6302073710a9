file(REMOVE_RECURSE
  "CMakeFiles/tavtestsh.dir/shell/tavtestsh.cpp.o"
  "CMakeFiles/tavtestsh.dir/shell/tavtestsh.cpp.o.d"
  "tavtestsh"
  "tavtestsh.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/tavtestsh.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
