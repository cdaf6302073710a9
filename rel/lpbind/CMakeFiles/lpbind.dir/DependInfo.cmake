
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/downs/lpbind/convert.cpp" "lpbind/CMakeFiles/lpbind.dir/convert.cpp.o" "gcc" "lpbind/CMakeFiles/lpbind.dir/convert.cpp.o.d"
  "/work/wt/downs/lpbind/handles.cpp" "lpbind/CMakeFiles/lpbind.dir/handles.cpp.o" "gcc" "lpbind/CMakeFiles/lpbind.dir/handles.cpp.o.d"
  "/work/wt/downs/lpbind/init.cpp" "lpbind/CMakeFiles/lpbind.dir/init.cpp.o" "gcc" "lpbind/CMakeFiles/lpbind.dir/init.cpp.o.d"
  "/work/wt/downs/lpbind/iocp.cpp" "lpbind/CMakeFiles/lpbind.dir/iocp.cpp.o" "gcc" "lpbind/CMakeFiles/lpbind.dir/iocp.cpp.o.d"
  "/work/wt/downs/lpbind/probcmds.cpp" "lpbind/CMakeFiles/lpbind.dir/probcmds.cpp.o" "gcc" "lpbind/CMakeFiles/lpbind.dir/probcmds.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
