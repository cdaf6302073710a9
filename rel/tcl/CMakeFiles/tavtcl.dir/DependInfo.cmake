
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/downs/tcl/careas.cpp" "tcl/CMakeFiles/tavtcl.dir/careas.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/careas.cpp.o.d"
  "/work/wt/downs/tcl/cclock.cpp" "tcl/CMakeFiles/tavtcl.dir/cclock.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/cclock.cpp.o.d"
  "/work/wt/downs/tcl/ccomment.cpp" "tcl/CMakeFiles/tavtcl.dir/ccomment.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/ccomment.cpp.o.d"
  "/work/wt/downs/tcl/ccommon.cpp" "tcl/CMakeFiles/tavtcl.dir/ccommon.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/ccommon.cpp.o.d"
  "/work/wt/downs/tcl/cconstr.cpp" "tcl/CMakeFiles/tavtcl.dir/cconstr.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/cconstr.cpp.o.d"
  "/work/wt/downs/tcl/ccontext.cpp" "tcl/CMakeFiles/tavtcl.dir/ccontext.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/ccontext.cpp.o.d"
  "/work/wt/downs/tcl/cconv.cpp" "tcl/CMakeFiles/tavtcl.dir/cconv.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/cconv.cpp.o.d"
  "/work/wt/downs/tcl/ccost.cpp" "tcl/CMakeFiles/tavtcl.dir/ccost.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/ccost.cpp.o.d"
  "/work/wt/downs/tcl/cdate.cpp" "tcl/CMakeFiles/tavtcl.dir/cdate.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/cdate.cpp.o.d"
  "/work/wt/downs/tcl/cevent.cpp" "tcl/CMakeFiles/tavtcl.dir/cevent.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/cevent.cpp.o.d"
  "/work/wt/downs/tcl/cimport.cpp" "tcl/CMakeFiles/tavtcl.dir/cimport.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/cimport.cpp.o.d"
  "/work/wt/downs/tcl/cjob.cpp" "tcl/CMakeFiles/tavtcl.dir/cjob.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/cjob.cpp.o.d"
  "/work/wt/downs/tcl/ckrnlup.cpp" "tcl/CMakeFiles/tavtcl.dir/ckrnlup.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/ckrnlup.cpp.o.d"
  "/work/wt/downs/tcl/clog.cpp" "tcl/CMakeFiles/tavtcl.dir/clog.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/clog.cpp.o.d"
  "/work/wt/downs/tcl/clogquery.cpp" "tcl/CMakeFiles/tavtcl.dir/clogquery.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/clogquery.cpp.o.d"
  "/work/wt/downs/tcl/clogreplay.cpp" "tcl/CMakeFiles/tavtcl.dir/clogreplay.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/clogreplay.cpp.o.d"
  "/work/wt/downs/tcl/cmethod.cpp" "tcl/CMakeFiles/tavtcl.dir/cmethod.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/cmethod.cpp.o.d"
  "/work/wt/downs/tcl/cmodel.cpp" "tcl/CMakeFiles/tavtcl.dir/cmodel.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/cmodel.cpp.o.d"
  "/work/wt/downs/tcl/cnet.cpp" "tcl/CMakeFiles/tavtcl.dir/cnet.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/cnet.cpp.o.d"
  "/work/wt/downs/tcl/cobject.cpp" "tcl/CMakeFiles/tavtcl.dir/cobject.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/cobject.cpp.o.d"
  "/work/wt/downs/tcl/cplan.cpp" "tcl/CMakeFiles/tavtcl.dir/cplan.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/cplan.cpp.o.d"
  "/work/wt/downs/tcl/cproperty.cpp" "tcl/CMakeFiles/tavtcl.dir/cproperty.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/cproperty.cpp.o.d"
  "/work/wt/downs/tcl/csave.cpp" "tcl/CMakeFiles/tavtcl.dir/csave.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/csave.cpp.o.d"
  "/work/wt/downs/tcl/csearch.cpp" "tcl/CMakeFiles/tavtcl.dir/csearch.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/csearch.cpp.o.d"
  "/work/wt/downs/tcl/csetup.cpp" "tcl/CMakeFiles/tavtcl.dir/csetup.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/csetup.cpp.o.d"
  "/work/wt/downs/tcl/cshift.cpp" "tcl/CMakeFiles/tavtcl.dir/cshift.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/cshift.cpp.o.d"
  "/work/wt/downs/tcl/csource.cpp" "tcl/CMakeFiles/tavtcl.dir/csource.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/csource.cpp.o.d"
  "/work/wt/downs/tcl/cstation.cpp" "tcl/CMakeFiles/tavtcl.dir/cstation.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/cstation.cpp.o.d"
  "/work/wt/downs/tcl/cstdown.cpp" "tcl/CMakeFiles/tavtcl.dir/cstdown.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/cstdown.cpp.o.d"
  "/work/wt/downs/tcl/cstjob.cpp" "tcl/CMakeFiles/tavtcl.dir/cstjob.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/cstjob.cpp.o.d"
  "/work/wt/downs/tcl/cstmonitor.cpp" "tcl/CMakeFiles/tavtcl.dir/cstmonitor.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/cstmonitor.cpp.o.d"
  "/work/wt/downs/tcl/cstoch.cpp" "tcl/CMakeFiles/tavtcl.dir/cstoch.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/cstoch.cpp.o.d"
  "/work/wt/downs/tcl/ctav.cpp" "tcl/CMakeFiles/tavtcl.dir/ctav.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/ctav.cpp.o.d"
  "/work/wt/downs/tcl/ctech.cpp" "tcl/CMakeFiles/tavtcl.dir/ctech.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/ctech.cpp.o.d"
  "/work/wt/downs/tcl/cview.cpp" "tcl/CMakeFiles/tavtcl.dir/cview.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/cview.cpp.o.d"
  "/work/wt/downs/tcl/cwriters.cpp" "tcl/CMakeFiles/tavtcl.dir/cwriters.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/cwriters.cpp.o.d"
  "/work/wt/downs/tcl/tavinit.cpp" "tcl/CMakeFiles/tavtcl.dir/tavinit.cpp.o" "gcc" "tcl/CMakeFiles/tavtcl.dir/tavinit.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/wt/downs/rel/core/CMakeFiles/tavcore.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
