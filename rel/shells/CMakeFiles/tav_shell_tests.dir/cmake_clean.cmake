file(REMOVE_RECURSE
  "CMakeFiles/tav_shell_tests.dir/splitcmd.cpp.o"
  "CMakeFiles/tav_shell_tests.dir/splitcmd.cpp.o.d"
  "CMakeFiles/tav_shell_tests.dir/splitcmd_test.cpp.o"
  "CMakeFiles/tav_shell_tests.dir/splitcmd_test.cpp.o.d"
  "tav_shell_tests"
  "tav_shell_tests.pdb"
  "tav_shell_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/tav_shell_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
