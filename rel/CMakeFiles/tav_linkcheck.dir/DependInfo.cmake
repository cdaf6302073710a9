
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/downs/tests/linkcheck.cpp" "CMakeFiles/tav_linkcheck.dir/tests/linkcheck.cpp.o" "gcc" "CMakeFiles/tav_linkcheck.dir/tests/linkcheck.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/wt/downs/rel/tcl/CMakeFiles/tavtcl.dir/DependInfo.cmake"
  "/work/wt/downs/rel/core/CMakeFiles/tavcore.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
