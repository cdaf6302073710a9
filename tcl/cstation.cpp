// The `machine` and `queue` class commands and the station object command.
#include "cstation.h"

#include <cmath>
#include <cstdint>

#include "ccommon.h"
#include "cconstr.h"
#include "cconv.h"
#include "cobject.h"
#include "csetup.h"
#include "csource.h"
#include "cstdown.h"
#include "cstjob.h"
#include "cstoch.h"
#include "logistic.h"
#include "property.h"
#include "station.h"
#include "tavlist.h"

namespace tav {

const char* const optionStringsStationCheck[] = {"enter", "leave", "supply", "insetup", nullptr};
const char* const optionStringsStationAfter[] = {"enter",  "leave",   "ready", "forward",
                                                 "off",    "on",      "block", "unblock",
                                                 "supply", "insetup", "setup", nullptr};
const StationHandler cListStationCheck[] = {ShEnterCheck, ShLeaveCheck, ShSupplyCheck,
                                            ShInSetupCheck, ShCount};
const StationHandler cListStationAfter[] = {
    ShEnterAfter, ShLeaveAfter,   ShReadyAfter,  ShForwardAfter, ShOffAfter,   ShOnAfter,
    ShBlockAfter, ShUnblockAfter, ShSupplyAfter, ShInSetupAfter, ShSetupAfter, ShCount};

int GetStationCheckSize() {
    return 4;
}
int GetStationAfterSize() {
    return 11;
}

namespace {

int machineId = 1;
int queueId = 1;

CObject* MakeMachine(Tcl_Interp*) {
    return new CMachine;
}
CObject* MakeQueue(Tcl_Interp*) {
    return new CQueue;
}
PropertyStore& MachineStore() {
    return CMachine::getPropManager();
}
PropertyStore& QueueStore() {
    return CQueue::getPropManager();
}

const ClassInfo kMachineClass = {
    "machine",           MachineAdmin,  &machineId,   MakeMachine,
    Guarded<StationCmd>, DeleteStation, MachineStore,
};
const ClassInfo kQueueClass = {
    "queue", QueueAdmin, &queueId, MakeQueue, Guarded<StationCmd>, DeleteStation, QueueStore,
};

bool IsQueue(const CStation* station) {
    return station->GetObjType() == OtQueue;
}

const ClassInfo& ClassOf(const CStation* station) {
    return IsQueue(station) ? kQueueClass : kMachineClass;
}

Tcl_Obj* Flag(bool value) {
    return Tcl_NewIntObj(value ? 1 : 0);
}

bool ReadBoolean(Tcl_Interp* interp, Tcl_Obj* value) {
    int flag = 0;
    CheckTcl(Tcl_GetBooleanFromObj(interp, value, &flag));
    return flag != 0;
}

// ---- the class command ----

const char* const kStationClassWords[] = {"used",     "table",    "count", "create",
                                          "property", "priority", nullptr};
enum StationClassWord { ScPriority = CwShared };

// machine priority
// The stations of the transfer-scan order (preferred ones are not in it).
int ClassPriority(const ClassInfo& cls, Tcl_Interp* interp, int objc) {
    if (objc != 2) ThrowUsage(2);
    TavList<CStation>* order = &cls == &kQueueClass ? CStation::QueueList : CStation::MachineList;
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    ListIteraor<CStation> it(*order);
    CStation* station = nullptr;
    while (it.iterate(&station)) Tcl_ListObjAppendElement(nullptr, list, GetFullCmdObj(station));
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

// machine ?used|table|count|create|property|priority ...?
// Without a word a station with an automatic name; the result is its name.
int Create_Station(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    const ClassInfo& cls = static_cast<ObjType>(reinterpret_cast<intptr_t>(cd)) == OtQueue
                               ? kQueueClass
                               : kMachineClass;
    // a refused command creation is reported, not passed off as success
    if (objc == 1) return CreateAutomatic(cls, interp);
    const int index = LookupWord(interp, objv[1], kStationClassWords, "option");
    if (index == ScPriority) return ClassPriority(cls, interp, objc);
    return ClassCommand(cls, interp, index, objc, objv);
}

void DestroyStation(CObject* object) {
    DeleteStation(object);
}

// ---- the object command ----

const char* const kStationWords[] = {
    "::",        "variables", "procs",    "name", "refcount", "rename",  "del",    "objtype",
    "job",       "input",     "output",   "kill", "block",    "hold",    "rest",   "load",
    "available", "space",     "unit",     "plan", "length",   "distrib", "state",  "down",
    "check",     "after",     "events",   "cval", "date",     "sample",  "adjust", "permut",
    "setup",     "preferred", "property", nullptr};
enum StationWord {
    SwJob = OwShared,
    SwInput,
    SwOutput,
    SwKill,
    SwBlock,
    SwHold,
    SwRest,
    SwLoad,
    SwAvailable,
    SwSpace,
    SwUnit,
    SwPlan,
    SwLength,
    SwDistrib,
    SwState,
    SwDown,
    SwCheck,
    SwAfter,
    SwEvents,
    SwCval,
    SwDate,
    SwSample,
    SwAdjust,
    SwPermut,
    SwSetup,
    SwPreferred,
    SwProperty
};

// $S input ?STRATEGY ?SORT??
// Sets the input strategy (the station moves to its place in the scan
// order) and, unless SORT is false, re-sorts the jobs. Result: the strategy.
int StInput(CStation* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "?value sort?");
    Tcl_ResetResult(interp);
    if (objc >= 3) {
        // the flag first: a bad boolean changes nothing
        const bool sort = objc == 4 ? ReadBoolean(interp, objv[3]) : true;
        InputStrategy strategy = IsPctrl;
        CheckTcl(tclObj2QInput(interp, objv[2], &strategy));
        s->PutInput(strategy);
        if (sort) s->SortJobs();
    }
    char word[kConvBufferSize];
    Tcl_SetObjResult(interp, Tcl_NewStringObj(qin2a(s->GetInput(), word), -1));
    return TCL_OK;
}

// $S output ?LIMIT?
// Jobs at the head that may leave: a number, "all" (-1) or "first" (1).
int StOutput(CStation* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?value?");
    Tcl_ResetResult(interp);
    if (objc == 3) {
        int limit = -1;
        CheckTcl(tclObj2QOutput(interp, objv[2], &limit));
        s->PutOutput(limit);
    }
    Tcl_SetObjResult(interp, qout2tclobj(s->GetOutput()));
    return TCL_OK;
}

// $S kill|block|hold ?BOOLEAN?
// The kill, blocking or hold flag; setting kill or blocking puts the station
// into its killing or blockable list. Result: the flag.
int StFlag(CStation* s, int word, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?boolean?");
    Tcl_ResetResult(interp);
    if (objc == 3) {
        const bool flag = ReadBoolean(interp, objv[2]);
        switch (word) {
            case SwKill:
                s->PutKill(flag);
                break;
            case SwBlock:
                s->PutBlocking(flag);
                break;
            default:
                s->PutHold(flag);
                break;
        }
    }
    const bool value = word == SwKill    ? s->GetKill()
                       : word == SwBlock ? s->GetBlocking()
                                         : s->GetHold();
    Tcl_SetObjResult(interp, Flag(value));
    return TCL_OK;
}

const char* const kRestWords[] = {"busy", "reliability", "power", "gate", nullptr};
enum RestWord { RwBusy, RwReliability, RwPower, RwGate };

// $S rest busy|gate ?TIME?
// busy: time to the next end of a phase of the station's jobs (read only);
// gate: time until the station accepts the next job. Result: a time.
int StRest(CStation* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 4, 2, "?option?");
    const int option = LookupWord(interp, objv[2], kRestWords, "option");
    if (option == RwReliability || option == RwPower)
        return StationRestDownCmd(s, option == RwPower, interp, objc, objv);
    Tcl_ResetResult(interp);
    if (objc == 4) {
        if (option != RwGate) ThrowMessage("rest \"%s\" can not be set", kRestWords[option]);
        // read as 64 bits: the gate holds 32
        long long t = 0;
        tclObj2Time(interp, objv[3], &t);
        if (t > MAXTIME32) throw IntegerOverflowException(objv[3], MAXTIME32);
        s->setRestGate(t < 0 ? INFTIME32 : static_cast<int>(t));
    }
    const long long value = option == RwGate ? s->GetRestGate() : s->GetRest();
    Tcl_SetObjResult(interp, time2tclObj(value));
    return TCL_OK;
}

// The words of `load` and `length`: a process query, a basic query or the
// forward count.
enum QueryWord { QwReady, QwBusy, QwOn, QwDown, QwForward };
const char* const kLoadWords[] = {"ready", "busy", "on", "down", nullptr};
const QueryWord kLoadCodes[] = {QwReady, QwBusy, QwOn, QwDown};
const char* const kLengthWords[] = {"ready", "busy", "forward", "on", "down", nullptr};
const QueryWord kLengthCodes[] = {QwReady, QwBusy, QwForward, QwOn, QwDown};

struct Query {
    BasicStateQuery basic = BsqAll;
    ProcessStateQuery process = PsqAll;
    bool forward = false;

    // A later word of a group replaces an earlier one.
    void Add(QueryWord word) {
        switch (word) {
            case QwReady:
                process = PsqNotInProcess;
                break;
            case QwBusy:
                process = PsqInProcess;
                break;
            case QwOn:
                basic = BsqOn;
                break;
            case QwDown:
                basic = BsqDown;
                break;
            case QwForward:
                forward = true;
                break;
        }
    }
};

// $S load ?QUERY? ?QUERY?
// The summed load of the jobs selected by process (ready|busy) and basic
// state (on|down); a later word of a group replaces an earlier one.
int StLoad(CStation* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "?option option?");
    Query q;
    for (int i = 2; i < objc; i++)
        q.Add(kLoadCodes[LookupWord(interp, objv[i], kLoadWords, "option")]);
    Tcl_SetObjResult(interp, Tcl_NewDoubleObj(s->GetLoad(q.basic, q.process)));
    return TCL_OK;
}

// $S length ?QUERY? ?QUERY?
// The number of jobs selected as for load; "forward" counts the finished
// jobs waiting to leave (by basic state only).
int StLength(CStation* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "?option option?");
    Query q;
    for (int i = 2; i < objc; i++)
        q.Add(kLengthCodes[LookupWord(interp, objv[i], kLengthWords, "option")]);
    const long long n = q.forward ? s->GetForwardLength(q.basic) : s->GetLength(q.basic, q.process);
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(n));
    return TCL_OK;
}

// $S available
// The free space (negative when overfilled), or "Inf" for an unlimited station.
int StAvailable(CStation* s, Tcl_Interp* interp, int objc) {
    if (objc != 2) ThrowUsage(2);
    bool unlimited = false;
    const double free = s->GetAvailable(unlimited);
    Tcl_SetObjResult(interp, unlimited ? OBJ_INF : Tcl_NewDoubleObj(free));
    return TCL_OK;
}

// $S space ?SPACE?
// The capacity: a number of 0 or more, or "Inf" (any negative number, a
// prefix of "Inf") for an unlimited station, stored as -1.
int StSpace(CStation* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?space?");
    Tcl_ResetResult(interp);
    if (objc == 3) {
        double space = 0.0;
        CheckTcl(tclObj2Space(interp, objv[2], &space, SPACE_INF | SPACE_FRACTION));
        // Tcl reads "Inf" as an infinite double: the station knows only -1
        // (adding 0.0 turns -0.0 into 0.0)
        s->PutSpace(std::isfinite(space) && space >= 0 ? space + 0.0 : -1.0);
    }
    Tcl_SetObjResult(interp, space2tclObj(s->GetSpace(), SPACE_INF | SPACE_FRACTION));
    return TCL_OK;
}

// $S unit ?size|quantity?
// What a job's load is; a change recounts the loads. Result: the unit word.
int StUnit(CStation* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?value?");
    Tcl_ResetResult(interp);
    if (objc == 3) {
        SpaceType unit = SpaceSize;
        CheckTcl(obj2Unit(interp, objv[2], &unit));
        s->PutSpaceUnit(unit);
    }
    Tcl_SetObjResult(interp, unit2Obj(s->GetSpaceUnit()));
    return TCL_OK;
}

const char* const kDistribWords[] = {"busy", "repair", "failure", "gate", nullptr};
enum DistribWord { DwBusy, DwRepair, DwFailure, DwGate };
const char* const kBusyKinds[] = {"factor", "offset", nullptr};

// Sets one of the station's distributions from a distribution value.
void SetStoch(CStation* s, Tcl_Interp* interp, StochType type, Tcl_Obj* value) {
    CDistrib* d = nullptr;
    CheckTcl(GetDistribFromObject(interp, value, &d));
    s->PutStoch(type, d);
}

// $S distrib busy ?factor|offset? ?VALUE?
// $S distrib gate ?VALUE?
// The busy factor, busy offset (the default of "busy") or gate distribution.
// Result: the distribution held, empty when none.
int StDistrib(CStation* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 5, 2, "option ?object?");
    const int option = LookupWord(interp, objv[2], kDistribWords, "option");
    if (option == DwRepair || option == DwFailure)
        return StationDistribDownCmd(s, option == DwRepair, interp, objc, objv);
    StochType type = StochGate;
    if (option == DwGate) {
        if (objc > 4) ThrowUsage(3, "?distribCmd?");
        if (objc == 4) SetStoch(s, interp, type, objv[3]);
    } else {
        type = StochOffset;
        int kind = -1;
        if (objc >= 4 &&
            Tcl_GetIndexFromObj(nullptr, objv[3], kBusyKinds, "option", 0, &kind) == TCL_OK)
            type = kind == 0 ? StochFactor : StochOffset;
        if (objc == 4 && kind < 0) SetStoch(s, interp, type, objv[3]);
        // five words with another fourth word set nothing and read the offset
        if (objc == 5 && kind >= 0) SetStoch(s, interp, type, objv[4]);
    }
    Tcl_ResetResult(interp);
    if (Tcl_Obj* value = GetObjFromDistrib(s->GetStoch(type))) Tcl_SetObjResult(interp, value);
    return TCL_OK;
}

const char* const kStateWords[] = {"power", "block", "down", "empty", "full", nullptr};
enum StateWord { StPower, StBlock, StDown, StEmpty, StFull };

// $S state ?OPTION ?BOOLEAN??
// Without an option the station state; "block" reads or sets the block
// state, "empty" and "full" read flags. Result: the state word or 0|1.
int StState(CStation* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "option ?boolean?");
    if (objc == 2) {
        Tcl_Obj* word = stationState2tclObj(s->GetState());
        Tcl_SetObjResult(interp, word ? word : Tcl_NewObj());
        return TCL_OK;
    }
    const int option = LookupWord(interp, objv[2], kStateWords, "option");
    if (option == StPower || option == StDown)
        return StationStateDownCmd(s, option == StPower, interp, objc, objv);
    Tcl_ResetResult(interp);
    if (objc == 4) {
        if (option != StBlock)
            ThrowMessage("%s \"%s\" can not be set", "state", kStateWords[option]);
        s->PutBlockState(ReadBoolean(interp, objv[3]));
    }
    const bool value = option == StBlock   ? s->GetBlockState()
                       : option == StEmpty ? s->isEmpty()
                                           : s->isFull();
    Tcl_SetObjResult(interp, Flag(value));
    return TCL_OK;
}

const char* const kEventsWords[] = {"type", "check", "after", "all", "error", "count", nullptr};
enum EventsWord { EwType, EwCheck, EwAfter, EwAll, EwError, EwCount };

void AppendWords(Tcl_Obj* list, const char* const* words, const char* kind) {
    for (const char* const* w = words; *w; w++) {
        Tcl_Obj* item = Tcl_NewStringObj(*w, -1);
        if (kind) {
            Tcl_Obj* pair = Tcl_NewListObj(0, nullptr);
            Tcl_ListObjAppendElement(nullptr, pair, Tcl_NewStringObj(kind, -1));
            Tcl_ListObjAppendElement(nullptr, pair, item);
            item = pair;
        }
        Tcl_ListObjAppendElement(nullptr, list, item);
    }
}

// $S events ?type|check|after|all|error|count?
// The event words of the handler lists, or the sums of their error counts or
// of their numbers of handlers.
int StEvents(CStation* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?type?");
    const int type = objc == 3 ? LookupWord(interp, objv[2], kEventsWords, "type") : EwAll;
    if (type == EwError || type == EwCount) {
        int sum = 0;
        for (int i = 0; i < ShCount; ++i) {
            CConstraintList* handlers = s->GetConstraintList(static_cast<StationHandler>(i));
            sum += type == EwError ? CConstraintList::GetErrorCount(handlers)
                                   : CConstraintList::Length(handlers);
        }
        Tcl_SetObjResult(interp, Tcl_NewIntObj(sum));
        return TCL_OK;
    }
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    if (type == EwType) {
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj("check", -1));
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj("after", -1));
    }
    if (type == EwCheck) AppendWords(list, optionStringsStationCheck, nullptr);
    if (type == EwAfter) AppendWords(list, optionStringsStationAfter, nullptr);
    if (type == EwAll) {
        AppendWords(list, optionStringsStationCheck, "check");
        AppendWords(list, optionStringsStationAfter, "after");
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

// $S check|after EVENT ?option ...?
// The handlers of the event through the shared handler words; a handler
// removed by its id reports TCL_OK.
int StHandlers(CStation* s, ConstraintType type, Tcl_Interp* interp, int objc,
               Tcl_Obj* const objv[]) {
    if (objc < 3) ThrowUsage(2, "event ?option ...?");
    const bool check = type == CtCheck;
    int event = 0;
    CheckTcl(Tcl_GetIndexFromObj(interp, objv[2],
                                 check ? optionStringsStationCheck : optionStringsStationAfter,
                                 "event", 0, &event));
    const StationHandler slot = check ? cListStationCheck[event] : cListStationAfter[event];
    const int code = ConstraintCmd(s, type, s->ConstraintSlot(slot), interp, 3, objc, objv);
    return code == kConstraintRemoved ? TCL_OK : code;
}

const char* const kDateWords[] = {"fbusy", "lbusy", nullptr};

// $S date fbusy|lbusy ?TIME?
// The first or last busy date of the station monitor, by the monitor's
// rules. Result: the date as a time.
int StDate(CStation* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 4, 2, "option ?date?");
    const bool first = LookupWord(interp, objv[2], kDateWords, "option") == 0;
    CMonitor& monitor = s->GetMonitor()->Dates();
    if (objc == 4) {
        long long t = 0;
        tclObj2Time(interp, objv[3], &t);
        if (first)
            monitor.PutFirstBusyDate(t);
        else
            monitor.PutLastBusyDate(t);
    }
    Tcl_SetObjResult(interp,
                     time2tclObj(first ? monitor.GetFirstBusyDate() : monitor.GetLastBusyDate()));
    return TCL_OK;
}

const char* const kAdjustWords[] = {"space", "input", nullptr};

// $S adjust space|input ?OBJECT?
// Accepted for old models; changes nothing.
int StAdjust(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 4, 2, "option ?object?");
    LookupWord(interp, objv[2], kAdjustWords, "option");
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// $S permut ?PERMUTCMD?
// Accepted for old models; changes nothing.
int StPermut(Tcl_Interp* interp, int objc) {
    CheckArity(objc, 2, 3, 2, "?permutCmd?");
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// $S preferred ?BOOLEAN?
// A preferred station is scanned for transfers before the others and leaves
// the scan order meanwhile. Result: 0 or 1.
int StPreferred(CStation* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?boolean?");
    Tcl_ResetResult(interp);
    if (objc == 3) s->setPreferred(ReadBoolean(interp, objv[2]));
    Tcl_SetObjResult(interp, Flag(s->isPreferred()));
    return TCL_OK;
}

}  // namespace

// $S ?option ...?
// The shared object words, then the station's own.
int StationCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* s = static_cast<CStation*>(cd);
    int index = OwNamespace;
    if (objc > 1) index = LookupWord(interp, objv[1], kStationWords, "option");
    switch (index) {
        // $S job ...
        case SwJob:
            return StationJobListCmd(s, interp, objc, objv);
        case SwInput:
            return StInput(s, interp, objc, objv);
        case SwOutput:
            return StOutput(s, interp, objc, objv);
        case SwKill:
        case SwBlock:
        case SwHold:
            return StFlag(s, index, interp, objc, objv);
        case SwRest:
            return StRest(s, interp, objc, objv);
        case SwLoad:
            return StLoad(s, interp, objc, objv);
        case SwAvailable:
            return StAvailable(s, interp, objc);
        case SwSpace:
            return StSpace(s, interp, objc, objv);
        case SwUnit:
            return StUnit(s, interp, objc, objv);
        case SwPlan:
            return StationPlanCmd(s, interp, objc, objv);
        case SwLength:
            return StLength(s, interp, objc, objv);
        case SwDistrib:
            return StDistrib(s, interp, objc, objv);
        case SwState:
            return StState(s, interp, objc, objv);
        case SwDown:
            return StationDownListCmd(s, interp, objc, objv);
        case SwCheck:
        case SwAfter:
            return StHandlers(s, index == SwCheck ? CtCheck : CtAfter, interp, objc, objv);
        case SwEvents:
            return StEvents(s, interp, objc, objv);
        case SwCval:
            return StationCValCmd(s, interp, objc, objv);
        case SwDate:
            return StDate(s, interp, objc, objv);
        // $S sample ?I ?WORD ?VALUE???
        // The sample words of the station's source, made on first use.
        case SwSample:
            CheckArity(objc, 2, 5, 2, "?index option value?");
            return SourceCmd(StationSource(interp, s), interp, objc, objv);
        case SwAdjust:
            return StAdjust(interp, objc, objv);
        case SwPermut:
            return StPermut(interp, objc);
        // $S setup ...
        case SwSetup:
            return StationSetupCmd(s, interp, objc, objv);
        case SwPreferred:
            return StPreferred(s, interp, objc, objv);
        // $S property NAME ?VALUE?
        case SwProperty:
            return ClassOf(s).properties().evaluateObjCmd(interp, objc, objv, s);
        default:
            return ObjectCommand(s, ClassOf(s).word, interp, index, objc, objv);
    }
}

int CreateStationCmd(CStation* station, Tcl_Interp* interp) {
    if (!station) {
        Tcl_AppendResult(interp, "object-limit reached", (char*)nullptr);
        return TCL_ERROR;
    }
    const ClassInfo& cls = ClassOf(station);
    Tcl_Obj* name = Object_FindCommandObj(interp, cls.word, cls.counter);
    Tcl_IncrRefCount(name);
    const int code = Object_CreateCmd(interp, name, cls.objectProc, station, cls.deleteProc);
    Tcl_DecrRefCount(name);
    return code;
}

void DeleteStation(ClientData object) {
    if (DeferDestruction(DeleteStation, object)) return;
    auto* station = static_cast<CStation*>(object);
    if (!station) return;
    if (!MachineAdmin->Has(station) && !QueueAdmin->Has(station)) return;
    station->Retire();
    delete station;
}

void MachineIdReset() {
    machineId = 1;
}
void QueueIdReset() {
    queueId = 1;
}

void Init_Machine(Tcl_Interp* interp) {
    ResetArea(interp, MachineAdmin, DestroyStation);
    MachineIdReset();
}

void Init_Queue(Tcl_Interp* interp) {
    ResetArea(interp, QueueAdmin, DestroyStation);
    QueueIdReset();
}

int station_Init(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "machine", Guarded<Create_Station>,
                         reinterpret_cast<ClientData>(static_cast<intptr_t>(OtMachine)), nullptr);
    Tcl_CreateObjCommand(interp, "queue", Guarded<Create_Station>,
                         reinterpret_cast<ClientData>(static_cast<intptr_t>(OtQueue)), nullptr);
    return TCL_OK;
}

}  // namespace tav
