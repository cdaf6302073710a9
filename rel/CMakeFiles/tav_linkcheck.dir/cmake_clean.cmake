file(REMOVE_RECURSE
  "CMakeFiles/tav_linkcheck.dir/tests/linkcheck.cpp.o"
  "CMakeFiles/tav_linkcheck.dir/tests/linkcheck.cpp.o.d"
  "tav_linkcheck"
  "tav_linkcheck.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/tav_linkcheck.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
