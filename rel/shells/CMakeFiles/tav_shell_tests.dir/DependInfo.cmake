
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/downs/shells/splitcmd.cpp" "shells/CMakeFiles/tav_shell_tests.dir/splitcmd.cpp.o" "gcc" "shells/CMakeFiles/tav_shell_tests.dir/splitcmd.cpp.o.d"
  "/work/wt/downs/shells/splitcmd_test.cpp" "shells/CMakeFiles/tav_shell_tests.dir/splitcmd_test.cpp.o" "gcc" "shells/CMakeFiles/tav_shell_tests.dir/splitcmd_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
