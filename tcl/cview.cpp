#include "cview.h"

#include "careas.h"
#include "ccommon.h"
#include "cconv.h"
#include "cdate.h"
#include "clock.h"
#include "ctav.h"
#include "clog.h"
#include "date.h"
#include "job.h"
#include "object.h"
#include "station.h"

namespace tav {

void StatisticsClear() {
    StationStatisticsClear();
    JobStatisticsClear();
    if (logList) logList->CleanUp();
    ResetTavStart();
}

namespace {

// start ?time?
// Sets the start date; a change clears the statistics. Result: the start date.
int StartCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 1, 2, 1, "?time?");
    if (objc == 2) {
        // the step under way measures from the time frame it began with
        CheckKernelIdle("start");
        long long t = 0;
        tclObj2Time(interp, objv[1], &t);
        if (t < 0) ThrowInvalidArgument("\"start\" must not be Inf");
        if (t > Watch) ThrowInvalidArgument("\"start\" must be less or equal \"watch\"");
        if (!Stop.IsInf() && t > Stop.Get())
            ThrowInvalidArgument("\"start\" must be less or equal \"stop\"");
        if (t != Start) {
            CheckLogNotWalked("start");
            StatisticsClear();
        }
        Start = t;
    }
    Tcl_SetObjResult(interp, time2tclObj(Start));
    return TCL_OK;
}

// watch ?time?
// Sets the model time; a change clears the statistics and resynchronises the
// stations and clocks. Result: the model time.
int WatchCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 1, 2, 1, "?time?");
    if (objc == 2) {
        // a step scans and executes at one model time
        CheckKernelIdle("watch");
        long long t = 0;
        tclObj2Time(interp, objv[1], &t);
        if (t != Watch) {
            if (t < 0) ThrowInvalidArgument("\"watch\" must not be Inf");
            if (Start >= 0 && t < Start)
                ThrowInvalidArgument("\"watch\" must be greater or equal \"start\"");
            if (!Stop.IsInf() && t > Stop.Get())
                ThrowInvalidArgument("\"watch\" must be less or equal \"stop\"");
            CheckLogNotWalked("watch");
            CStation::WakeAll();
            const long long before = Watch;
            Watch = t;
            // the plans answer for the new time first: a search that fails
            // leaves the time and the statistics as they were
            try {
                StationAnswerPlans();
            } catch (...) {
                Watch = before;
                throw;
            }
            StatisticsClear();
            StationSynchronizePlan();
            StationRecalcLoad();
            StationRecalcHistory();
            ClockResetForRecalc();
        }
    }
    Tcl_SetObjResult(interp, time2tclObj(Watch));
    return TCL_OK;
}

// stop ?date words?
// The date sub-grammar applied to the stop date.
int StopCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return DateCmd(&Stop, interp, 1, objc, objv);
}

// delta
// Result: the model time run since the start date.
int DeltaCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const[]) {
    CheckArity(objc, 1, 1, 1);
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(Watch - Start));
    return TCL_OK;
}

// jobprio ?permutObj?
// Accepted for old models; has no effect.
int JobPrioCmd(ClientData, Tcl_Interp*, int objc, Tcl_Obj* const[]) {
    CheckArity(objc, 1, 2, 1, "?permutObj?");
    return TCL_OK;
}

// count
// Result: the number of model objects of the counted kinds.
int CountAll(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const[]) {
    CheckArity(objc, 1, 1, 1);
    long long n = 0;
    for (const Area& area : Areas()) {
        for (CAdmin* const* admin : area.counted)
            if (admin) n += CAdmin::Count(*admin);
        if (area.countObjects) n += area.countObjects();
    }
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%lld", n));
    return TCL_OK;
}

// watch without a time reads it.
bool WatchReads(int objc, Tcl_Obj* const*) {
    return objc == 1;
}

}  // namespace

int view_Init(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "stop", Guarded<StopCmd>, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "start", Guarded<StartCmd>, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "watch", Guarded<WatchCmd, false, WatchReads>, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "delta", Guarded<DeltaCmd>, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "jobprio", Guarded<JobPrioCmd>, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "count", Guarded<CountAll>, nullptr, nullptr);
    if (Tcl_PkgPresentEx(interp, "Tk", nullptr, 0, nullptr)) {
        Tcl_EvalEx(interp, "proc gui {} {\t\t\t\treturn [package require TavGui];\t\t\t}", -1,
                   TCL_EVAL_GLOBAL);
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace tav
