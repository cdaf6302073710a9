file(REMOVE_RECURSE
  "CMakeFiles/tavcon.dir/tavcon.cpp.o"
  "CMakeFiles/tavcon.dir/tavcon.cpp.o.d"
  "tavcon"
  "tavcon.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/tavcon.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
