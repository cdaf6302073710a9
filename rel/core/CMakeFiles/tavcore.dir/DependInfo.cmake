
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/downs/core/branch.cpp" "core/CMakeFiles/tavcore.dir/branch.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/branch.cpp.o.d"
  "/work/wt/downs/core/clock.cpp" "core/CMakeFiles/tavcore.dir/clock.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/clock.cpp.o.d"
  "/work/wt/downs/core/constr.cpp" "core/CMakeFiles/tavcore.dir/constr.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/constr.cpp.o.d"
  "/work/wt/downs/core/date.cpp" "core/CMakeFiles/tavcore.dir/date.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/date.cpp.o.d"
  "/work/wt/downs/core/def.cpp" "core/CMakeFiles/tavcore.dir/def.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/def.cpp.o.d"
  "/work/wt/downs/core/distrib.cpp" "core/CMakeFiles/tavcore.dir/distrib.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/distrib.cpp.o.d"
  "/work/wt/downs/core/event.cpp" "core/CMakeFiles/tavcore.dir/event.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/event.cpp.o.d"
  "/work/wt/downs/core/hash.cpp" "core/CMakeFiles/tavcore.dir/hash.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/hash.cpp.o.d"
  "/work/wt/downs/core/job.cpp" "core/CMakeFiles/tavcore.dir/job.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/job.cpp.o.d"
  "/work/wt/downs/core/jobmon.cpp" "core/CMakeFiles/tavcore.dir/jobmon.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/jobmon.cpp.o.d"
  "/work/wt/downs/core/logistic.cpp" "core/CMakeFiles/tavcore.dir/logistic.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/logistic.cpp.o.d"
  "/work/wt/downs/core/method.cpp" "core/CMakeFiles/tavcore.dir/method.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/method.cpp.o.d"
  "/work/wt/downs/core/net.cpp" "core/CMakeFiles/tavcore.dir/net.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/net.cpp.o.d"
  "/work/wt/downs/core/object.cpp" "core/CMakeFiles/tavcore.dir/object.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/object.cpp.o.d"
  "/work/wt/downs/core/plan.cpp" "core/CMakeFiles/tavcore.dir/plan.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/plan.cpp.o.d"
  "/work/wt/downs/core/property.cpp" "core/CMakeFiles/tavcore.dir/property.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/property.cpp.o.d"
  "/work/wt/downs/core/setup.cpp" "core/CMakeFiles/tavcore.dir/setup.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/setup.cpp.o.d"
  "/work/wt/downs/core/shift.cpp" "core/CMakeFiles/tavcore.dir/shift.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/shift.cpp.o.d"
  "/work/wt/downs/core/source.cpp" "core/CMakeFiles/tavcore.dir/source.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/source.cpp.o.d"
  "/work/wt/downs/core/speedup.cpp" "core/CMakeFiles/tavcore.dir/speedup.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/speedup.cpp.o.d"
  "/work/wt/downs/core/split.cpp" "core/CMakeFiles/tavcore.dir/split.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/split.cpp.o.d"
  "/work/wt/downs/core/stack.cpp" "core/CMakeFiles/tavcore.dir/stack.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/stack.cpp.o.d"
  "/work/wt/downs/core/station.cpp" "core/CMakeFiles/tavcore.dir/station.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/station.cpp.o.d"
  "/work/wt/downs/core/statmon.cpp" "core/CMakeFiles/tavcore.dir/statmon.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/statmon.cpp.o.d"
  "/work/wt/downs/core/stdown.cpp" "core/CMakeFiles/tavcore.dir/stdown.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/stdown.cpp.o.d"
  "/work/wt/downs/core/stjob.cpp" "core/CMakeFiles/tavcore.dir/stjob.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/stjob.cpp.o.d"
  "/work/wt/downs/core/tavexceptions.cpp" "core/CMakeFiles/tavcore.dir/tavexceptions.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/tavexceptions.cpp.o.d"
  "/work/wt/downs/core/tech.cpp" "core/CMakeFiles/tavcore.dir/tech.cpp.o" "gcc" "core/CMakeFiles/tavcore.dir/tech.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
