file(REMOVE_RECURSE
  "CMakeFiles/tavwin.dir/tavwin.cpp.o"
  "CMakeFiles/tavwin.dir/tavwin.cpp.o.d"
  "tavwin"
  "tavwin.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/tavwin.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
