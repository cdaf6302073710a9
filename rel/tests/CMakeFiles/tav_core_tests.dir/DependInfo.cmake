
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/downs/tests/core/branch_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/branch_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/branch_test.cpp.o.d"
  "/work/wt/downs/tests/core/calendar_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/calendar_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/calendar_test.cpp.o.d"
  "/work/wt/downs/tests/core/careas_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/careas_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/careas_test.cpp.o.d"
  "/work/wt/downs/tests/core/cconv_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/cconv_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/cconv_test.cpp.o.d"
  "/work/wt/downs/tests/core/ccost_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/ccost_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/ccost_test.cpp.o.d"
  "/work/wt/downs/tests/core/cdate_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/cdate_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/cdate_test.cpp.o.d"
  "/work/wt/downs/tests/core/check_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/check_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/check_test.cpp.o.d"
  "/work/wt/downs/tests/core/ckrnlup_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/ckrnlup_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/ckrnlup_test.cpp.o.d"
  "/work/wt/downs/tests/core/clog_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/clog_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/clog_test.cpp.o.d"
  "/work/wt/downs/tests/core/clogreplay_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/clogreplay_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/clogreplay_test.cpp.o.d"
  "/work/wt/downs/tests/core/cmodel_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/cmodel_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/cmodel_test.cpp.o.d"
  "/work/wt/downs/tests/core/cobject_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/cobject_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/cobject_test.cpp.o.d"
  "/work/wt/downs/tests/core/constr_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/constr_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/constr_test.cpp.o.d"
  "/work/wt/downs/tests/core/cstation_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/cstation_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/cstation_test.cpp.o.d"
  "/work/wt/downs/tests/core/cstoch_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/cstoch_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/cstoch_test.cpp.o.d"
  "/work/wt/downs/tests/core/date_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/date_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/date_test.cpp.o.d"
  "/work/wt/downs/tests/core/distrib_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/distrib_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/distrib_test.cpp.o.d"
  "/work/wt/downs/tests/core/down_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/down_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/down_test.cpp.o.d"
  "/work/wt/downs/tests/core/event_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/event_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/event_test.cpp.o.d"
  "/work/wt/downs/tests/core/hash_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/hash_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/hash_test.cpp.o.d"
  "/work/wt/downs/tests/core/hashlist_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/hashlist_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/hashlist_test.cpp.o.d"
  "/work/wt/downs/tests/core/kernel_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/kernel_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/kernel_test.cpp.o.d"
  "/work/wt/downs/tests/core/list_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/list_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/list_test.cpp.o.d"
  "/work/wt/downs/tests/core/loadsum_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/loadsum_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/loadsum_test.cpp.o.d"
  "/work/wt/downs/tests/core/logistic_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/logistic_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/logistic_test.cpp.o.d"
  "/work/wt/downs/tests/core/method_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/method_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/method_test.cpp.o.d"
  "/work/wt/downs/tests/core/net_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/net_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/net_test.cpp.o.d"
  "/work/wt/downs/tests/core/object_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/object_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/object_test.cpp.o.d"
  "/work/wt/downs/tests/core/property_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/property_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/property_test.cpp.o.d"
  "/work/wt/downs/tests/core/setup_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/setup_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/setup_test.cpp.o.d"
  "/work/wt/downs/tests/core/source_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/source_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/source_test.cpp.o.d"
  "/work/wt/downs/tests/core/split_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/split_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/split_test.cpp.o.d"
  "/work/wt/downs/tests/core/station_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/station_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/station_test.cpp.o.d"
  "/work/wt/downs/tests/core/statmon_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/statmon_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/statmon_test.cpp.o.d"
  "/work/wt/downs/tests/core/stjob_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/stjob_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/stjob_test.cpp.o.d"
  "/work/wt/downs/tests/core/tavexceptions_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/tavexceptions_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/tavexceptions_test.cpp.o.d"
  "/work/wt/downs/tests/core/tavlist_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/tavlist_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/tavlist_test.cpp.o.d"
  "/work/wt/downs/tests/core/tclobjptr_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/tclobjptr_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/tclobjptr_test.cpp.o.d"
  "/work/wt/downs/tests/core/tech_test.cpp" "tests/CMakeFiles/tav_core_tests.dir/core/tech_test.cpp.o" "gcc" "tests/CMakeFiles/tav_core_tests.dir/core/tech_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/wt/downs/rel/tcl/CMakeFiles/tavtcl.dir/DependInfo.cmake"
  "/work/wt/downs/rel/core/CMakeFiles/tavcore.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
