#include "ctav.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>

#include "ccommon.h"
#include "cevent.h"
#include "clog.h"
#include "cmethod.h"
#include "cobject.h"
#include "constr.h"
#include "date.h"
#include "event.h"
#include "property.h"
#include "station.h"
#include "tclobjptr.h"

namespace tav {

namespace {

enum RunMode { ModeDebug = 0, ModeTest = 1, ModeSkip = 2 };
const char* const kModeWords[] = {"debug", "test", "skip", nullptr};

// The run state.
bool tavStarted = false;  // the first step was executed, no stop event since
bool interruptFlag = false;
int testMode = ModeTest;
bool evTest = false;        // the current step only runs method conditions
bool evTested = true;       // the conditions of the last executed event have run
EventType evType = EvNone;  // the type of the event executed last
int kernelDepth = 0;

// Run statistics since AnalysisInit.
struct RunData {
    long long events = 0;
    long long startTime = 0;
    long long modelSpan = 0;
    double perModelSecond = 0.0;
    double perCpuSecond = 0.0;
    std::clock_t startClock = 0;
    long long cpuTime = 0;  // microseconds
    double acceleration = 0.0;
} runData;

long long CpuMicros(std::clock_t from, std::clock_t to) {
    return static_cast<long long>(static_cast<double>(to - from) * 1e6 / CLOCKS_PER_SEC);
}

void AnalysisInit() {
    runData = RunData{};
    runData.startTime = Watch;
    runData.startClock = std::clock();
}

void AnalysisUpdate() {
    RunData& r = runData;
    r.perModelSecond = r.modelSpan > 0 ? static_cast<double>(r.events) / r.modelSpan : 0.0;
    const double cpu = r.cpuTime / 1e6;
    r.perCpuSecond = r.cpuTime > 0 ? static_cast<double>(r.events) / cpu : 0.0;
    r.acceleration = r.cpuTime > 0 ? r.modelSpan / cpu : 0.0;
}

// The processor time and the model span as of now.
void AnalysisStop() {
    runData.cpuTime = CpuMicros(runData.startClock, std::clock());
    runData.modelSpan = Watch - runData.startTime;
}

// Runs the method conditions for an event type; the first failing one ends
// the step with its error (the interpreter's result as it left it).
void RunMethodConditions(Tcl_Interp* interp, EventType type) {
    if (ScanMethodConditions(interp, type).Address()) ThrowKeepResult();
}

// Whether the run takes its events from the event log.
bool Replaying() {
    return logList && logList->GetLogControl();
}

// The log's last entry must not lie after the event's date, or recording the
// event would be refused half-way. A replay records nothing.
void CheckLogDate(long long date) {
    if (!logList || logList->GetLogLevel() == 0 || logList->GetLogControl()) return;
    const CLogEvent* last = logList->Last();
    if (last && CLogEvent::GetDate(last) > date)
        ThrowInvalidArgument("date must be greater than that of the last entry");
}

// The current event, made anew when there is none (never made, or its
// command went between steps).
CTclEvent* CurrentEvent(Tcl_Interp* interp) {
    CTclEvent* e = GetCurrentEvent();
    if (!e) {
        e = NewEvent(interp);
        // the new command's name is no result of the step
        Tcl_ResetResult(interp);
    }
    if (!e) ThrowMessage("the current event could not be made");
    return e;
}

// The error of a handler that failed while the step ran.
[[noreturn]] void HandlerFailed(CConstraint* handler) {
    auto* list = static_cast<CConstraintList*>(handler->GetHashList());
    TclObjPtr owner(list ? GetFullCmdObj(list->GetParent()) : Tcl_NewObj());
    const char* text = handler->GetError();
    ThrowMessage("error in event handler \"%s %s %s id %s\": %s", Tcl_GetString(owner.get()),
                 list && list->GetType() == CtAfter ? "after" : "check",
                 list ? list->GetEventName() : "", handler->GetId() ? handler->GetId() : "",
                 text ? text : "");
}

// Prepares the first step of a run.
CTclEvent* StartEventLoop(Tcl_Interp* interp) {
    CTclEvent* e = CurrentEvent(interp);
    e->CTclEventInit();
    e->PutType(EvStart);
    e->GetDate().Put(Watch);
    AnalysisInit();
    runData.events = 1;
    go_model(0);
    if (Replaying()) logList->SetFirstEvent();
    if (logList) logList->LogInitialState();
    return e;
}

// A step that fails leaves the run as it is; the next step re-runs the
// method conditions in test mode.
[[noreturn]] void FailStep() {
    evTested = true;
    throw;
}

// Rolls back what the current event's candidate still holds when a step
// ends, failed or not, so that no tentative record outlives the step.
class ChecksRollback {
  public:
    explicit ChecksRollback(CEvent* e) : event_(e) {}
    ~ChecksRollback() {
        try {
            if (CEvent* e = static_cast<CEvent*>(event_.Get())) e->RollbackChecks();
        } catch (...) {
            // the step's own outcome is reported
        }
    }
    ChecksRollback(const ChecksRollback&) = delete;
    ChecksRollback& operator=(const ChecksRollback&) = delete;

  private:
    ObjRef event_;
};

// The record of a replayed step: the next group of entries of the log; one
// that did not resolve or cannot be executed fails the step. An event after
// a set stop date stops the run there (at the model time when that passed)
// and is left to the next run.
void ConfigureFromLog(CTclEvent* e, unsigned long long deletions) {
    if (logList->ConfigureEvent(e) != 0) ThrowMessage("%s", logList->GetReplayError().c_str());
    if (e->IsExecutable() != 1) {
        // the next step fails there again
        if (logList->GetDeletions() == deletions) logList->RewindGroup();
        TclObjPtr name(EventName(e));
        ThrowMessage("event \"%s\" could not be executed", Tcl_GetString(name.get()));
    }
    if (!Stop.IsInf() && e->GetDate().Get() > Stop.Get()) {
        if (logList->GetDeletions() == deletions) logList->RewindGroup();
        e->CTclEventInit();
        e->PutType(EvStop);
        e->GetDate().Put(std::max(Stop.Get(), Watch));
    }
}

// The event step proper: the next event found and executed.
void ExecuteEvent(CTclEvent* e) {
    evTested = false;
    e->CTclEventInit();
    if (logList) logList->LogSchedEventStart();
    const bool replay = Replaying();
    try {
        if (replay) {
            // nothing edits the entries the step reads
            const CLog::ReplayStep replaying(logList);
            const unsigned long long deletions = logList->GetDeletions();
            ConfigureFromLog(e, deletions);
            if (!ErrorConstraint) {
                e->Exec(true);
                // a group that took what the event did not make went astray
                if (!ErrorConstraint && e->GetState() == EsExecuted) {
                    const std::string astray = logList->CheckTakenTurns();
                    if (!astray.empty()) ThrowMessage("%s", astray.c_str());
                } else if (!ErrorConstraint && logList->GetDeletions() == deletions) {
                    // not executed: the next step tries the same entries
                    logList->RewindGroup();
                }
            }
        } else {
            e->Scanner();
            if (!ErrorConstraint) {
                CheckLogDate(e->GetDate().Get());
                e->Exec(false);
            }
        }
    } catch (...) {
        FailStep();
    }
    if (ErrorConstraint) {
        evTested = true;
        HandlerFailed(ErrorConstraint);
    }
    if (e->GetState() != EsExecuted) {
        evTested = true;
        TclObjPtr name(EventName(e));
        ThrowMessage("event \"%s\" could not be executed", Tcl_GetString(name.get()));
    }
    if (runData.events < LLONG_MAX) ++runData.events;
    evType = e->GetType();
    if (evType == EvStop) tavStarted = false;
}

void EventStep(Tcl_Interp* interp, CTclEvent* e) {
    {
        // the conditions below run on a model that holds nothing of the event
        ChecksRollback rollback(e);
        ExecuteEvent(e);
    }
    CheckKeptAnswers();
    TraceStayStatuses();
    if (evType != EvStop) return;
    if (testMode == ModeDebug) {
        RunMethodConditions(interp, evType);
        evTested = true;
    } else if (testMode == ModeSkip) {
        // a run ended in skip mode leaves no conditions due
        evTested = true;
    }
}

}  // namespace

bool KernelBusy() {
    return kernelDepth > 0;
}

namespace {
int modelResetDepth = 0;
}

ModelResetScope::ModelResetScope() {
    ++modelResetDepth;
}

ModelResetScope::~ModelResetScope() {
    --modelResetDepth;
}

void CheckKernelIdle(const char* command) {
    // a run started by a trace of a dying object would make new objects
    // behind the reset's walk
    if (modelResetDepth > 0)
        ThrowMessage("\"%s\" is not allowed while the model is reset", command);
    if (KernelBusy())
        ThrowMessage("\"%s\" is not allowed while an event is being executed", command);
    // a handler of a check or entry outside a step: its job holds tentative
    // records that a step would take for the kernel's own
    if (HandlersRunning()) ThrowMessage("%s is not allowed while event handlers run", command);
}

KernelRun::KernelRun() {
    ++kernelDepth;
}

KernelRun::~KernelRun() {
    if (--kernelDepth == 0) ReleaseOrphanEvents();
}

CTclEvent* TavStep(Tcl_Interp* interp) {
    KernelRun running;
    // an error of the step is the whole result, not appended to what a
    // step before it left (tested first: nearly every step finds it empty)
    const Tcl_Obj* before = Tcl_GetObjResult(interp);
    if (before->typePtr || !before->bytes || before->length) Tcl_ResetResult(interp);
    // A new run begins, unless in test mode the conditions of the stop event
    // that ended the last one failed: like any failed conditions, they run
    // again first, without an event.
    if (!tavStarted && (evTested || testMode != ModeTest)) {
        // a run start that writes the initial state clears the log first
        if (!(logList && logList->GetLogLevel() == 2 && logList->IsInitialStatePending()))
            CheckLogDate(Watch);
        CTclEvent* e = StartEventLoop(interp);
        if (logList) logList->LogSchedEventStart();
        e->Exec(Replaying());
        evType = EvStart;
        tavStarted = true;
        evTested = false;
        evTest = false;
    } else {
        // debug: event and method steps alternate; test: a step after failed
        // conditions only runs them again; skip: every step is an event step
        if (testMode == ModeDebug)
            evTest = evTested ? false : !evTest;
        else
            evTest = !evTested && testMode != ModeSkip;
        if (!evTest) EventStep(interp, CurrentEvent(interp));
    }
    if (evTest || testMode == ModeTest) {
        RunMethodConditions(interp, evType);
        evTested = true;
    }
    return GetCurrentEvent();
}

void ResetTavStart() {
    tavStarted = false;
    // the next step begins a new run: conditions still due are dropped
    evTested = true;
}

void Init_Tav(Tcl_Interp*) {
    tavStarted = false;
    evTest = false;
    evTested = true;
    if (testMode == ModeSkip) testMode = ModeTest;
    Start = 0;
    CStation::WakeAll();
    Watch = 0;
    Stop.Put(INFTIME);
    ClearAllProperties();
    AnalysisInit();
}

namespace {

// The result of a step: the current event's name, empty after a method step
// or when there is no current event.
void StepResult(Tcl_Interp* interp, bool methodStep) {
    Tcl_ResetResult(interp);
    CTclEvent* e = GetCurrentEvent();
    if (!methodStep && e) Tcl_SetObjResult(interp, EventName(e));
}

// step
// s
// Performs one step. Result: the event's command name, empty after a method
// step.
int Step_Model(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    (void)objv;
    CheckArity(objc, 1, 1, 1);
    CheckKernelIdle(Tcl_GetString(objv[0]));
    CheckLogNotWalked(Tcl_GetString(objv[0]));
    ++RunSerial;
    TavStep(interp);
    StepResult(interp, evTest);
    AnalysisStop();
    return TCL_OK;
}

const char* const kTavOptions[] = {"-script", "-interval", nullptr};

// The run mode for the duration of `tav`: debug runs as test; the mode is
// restored on every exit.
class ModeGuard {
  public:
    ModeGuard() : saved_(testMode) {
        if (testMode == ModeDebug) testMode = ModeTest;
    }
    ~ModeGuard() { testMode = saved_; }
    ModeGuard(const ModeGuard&) = delete;
    ModeGuard& operator=(const ModeGuard&) = delete;

  private:
    int saved_;
};

// tav ?-script SCRIPT? ?-interval SECONDS?
// Steps until the run ends or `interrupt` is called; every interval the
// script and `update` keep the user interface alive. Result: the command
// name of the event executed last.
int Tav_Model(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclObjPtr script;
    double interval = 2.0;
    for (int i = 1; i < objc; i += 2) {
        int option = 0;
        CheckTcl(Tcl_GetIndexFromObj(interp, objv[i], kTavOptions, "option", 0, &option));
        if (i + 1 >= objc) ThrowMessage("argument missing for option \"%s\"", kTavOptions[option]);
        if (option == 0) {
            script.reset(objv[i + 1]);
        } else {
            CheckTcl(Tcl_GetDoubleFromObj(interp, objv[i + 1], &interval));
            if (!(interval > 0)) ThrowMessage("interval must be greater than 0");
        }
    }
    CheckKernelIdle("tav");
    CheckLogNotWalked("tav");
    ++RunSerial;
    interruptFlag = false;
    // The processor time of the interpreter's thread grows no faster than
    // the monotonic clock: the processor clock (a system call) is read only
    // once the monotonic clock says the interval may have passed.
    using Mono = std::chrono::steady_clock;
    std::clock_t refreshed = std::clock();
    const double ticks = interval * CLOCKS_PER_SEC;
    // seconds from now, bounded so that the conversion cannot overflow
    const auto later = [](double seconds) {
        return Mono::now() + std::chrono::duration_cast<Mono::duration>(
                                 std::chrono::duration<double>(std::min(seconds, 1e9)));
    };
    Mono::time_point nextRead = later(interval);
    // kept, so that Tcl compiles it once
    const TclObjPtr update(Tcl_NewStringObj("update", -1));
    {
        ModeGuard mode;
        do {
            TavStep(interp);
            // each step ends as a `step` command would: objects deleted by
            // its handlers go before the next one
            StepBoundary();
            if (Mono::now() < nextRead) continue;
            const double used = static_cast<double>(std::clock() - refreshed);
            if (used > ticks) {
                if (script) Tcl_EvalObjEx(interp, script.get(), TCL_EVAL_GLOBAL);
                Tcl_EvalObjEx(interp, update.get(), TCL_EVAL_GLOBAL);
                Tcl_ResetResult(interp);
                // a step run by the script left its deletions to this frame
                StepBoundary();
                refreshed = std::clock();
                nextRead = later(interval);
            } else {
                nextRead = later((ticks - used) / CLOCKS_PER_SEC);
            }
        } while (tavStarted && !interruptFlag);
    }
    AnalysisStop();
    StepResult(interp, false);
    return TCL_OK;
}

// interrupt ?ignored ...?
// Stops a running `tav` after its current step.
int Tav_Break(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    interruptFlag = true;
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// testmode ?debug|test|skip?
// Sets the run mode, at once. Result: the mode's word.
int TestModeCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 1, 2, 1, "?value?");
    if (objc == 2) CheckTcl(Tcl_GetIndexFromObj(interp, objv[1], kModeWords, "mode", 0, &testMode));
    Tcl_SetObjResult(interp, Tcl_NewStringObj(kModeWords[testMode], -1));
    return TCL_OK;
}

const char* const kTavanWords[] = {"accel", "events", "tav", "mod", "progress", nullptr};
enum { TaAccel, TaEvents, TaTav, TaMod, TaProgress };
const char* const kTavanKinds[] = {"time", "intensity", nullptr};

// tavan ?accel|events|progress?
// tavan tav|mod time|intensity
// Run statistics as of the end of the last `tav` or `step`.
int TavanCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc == 1) {
        Tcl_SetObjResult(interp, Tcl_NewIntObj(1));
        return TCL_OK;
    }
    AnalysisUpdate();
    int option = 0;
    CheckTcl(Tcl_GetIndexFromObj(interp, objv[1], kTavanWords, "option", 0, &option));
    const RunData& r = runData;
    Tcl_Obj* result = nullptr;
    switch (option) {
        case TaAccel:
            CheckArity(objc, 2, 2, 2);
            // truncated, and clipped to the integer range
            result = Tcl_NewWideIntObj(r.acceleration >= 9.2e18 ? LLONG_MAX
                                       : r.acceleration <= -9.2e18
                                           ? LLONG_MIN
                                           : static_cast<Tcl_WideInt>(r.acceleration));
            break;
        case TaEvents:
            CheckArity(objc, 2, 2, 2);
            result = Tcl_NewWideIntObj(r.events);
            break;
        case TaTav:
        case TaMod: {
            CheckArity(objc, 3, 3, 2, "option");
            int kind = 0;
            CheckTcl(Tcl_GetIndexFromObj(interp, objv[2], kTavanKinds, "option", 0, &kind));
            if (option == TaTav) {
                result = Tcl_NewDoubleObj(kind == 0 ? r.cpuTime / 1e6 : r.perCpuSecond);
            } else if (kind == 0) {
                // a 32-bit answer: saturated, never wrapped
                const long long span = r.modelSpan;
                result = Tcl_NewIntObj(span > INT_MAX   ? INT_MAX
                                       : span < INT_MIN ? INT_MIN
                                                        : static_cast<int>(span));
            } else {
                result = Tcl_NewDoubleObj(r.perModelSecond);
            }
            break;
        }
        case TaProgress:
            CheckArity(objc, 2, 2, 2);
            result = Tcl_NewDoubleObj(0.0);
            break;
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

// Every form of tavan reads the run's figures.
bool TavanReads(int, Tcl_Obj* const*) {
    return true;
}

}  // namespace

int tav_Init(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "testmode", Guarded<TestModeCmd>, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "tav", Guarded<Tav_Model, true>, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "interrupt", Guarded<Tav_Break>, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "step", Guarded<Step_Model, true>, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "s", Guarded<Step_Model, true>, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "tavan", Guarded<TavanCmd, false, TavanReads>, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace tav
