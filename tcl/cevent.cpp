#include "cevent.h"

#include <algorithm>
#include <new>
#include <vector>

#include "ccommon.h"
#include "cconv.h"
#include "cdate.h"
#include "clog.h"
#include "cobject.h"
#include "csearch.h"
#include "ctav.h"
#include "job.h"
#include "station.h"
#include "stjob.h"
#include "tech.h"

namespace tav {

namespace {

int eventCounter = 1;
CTclEvent* current = nullptr;
// Events under `execute` or `executable`, innermost last.
std::vector<CTclEvent*> executing;
// Events whose command went while they were in use, not yet destroyed.
int orphanCount = 0;

Tcl_Obj* CmdOf(const CObject* o) {
    return o ? GetObjectCmdObj(o) : nullptr;
}

// The technology and 1-based step index of a pass.
Tcl_Obj* TechOf(const CPass* pass) {
    return pass ? CmdOf(pass->GetTech()) : nullptr;
}
Tcl_Obj* StepOf(const CPass* pass) {
    CTech* tech = pass ? pass->GetTech() : nullptr;
    if (!tech) return nullptr;
    return Tcl_NewIntObj(tech->GetStepIndex(pass->GetStep()));
}

// The live object a command name stands for, when it is one of admin's.
CObject* Resolve(Tcl_Interp* interp, Tcl_Obj* name, CAdmin* admin) {
    if (!name || Tcl_GetCharLength(name) == 0) return nullptr;
    auto* o = static_cast<CObject*>(Get_Object(interp, Tcl_GetString(name)));
    return o && CAdmin::Has(admin, o) ? o : nullptr;
}

// The pass of a technology's step for the job's spec. Without both names the
// pass stays; names that do not resolve (or no job) make it null, so that no
// pass deleted meanwhile is kept.
void ResolvePass(Tcl_Interp* interp, CJob* job, Tcl_Obj* techName, Tcl_Obj* stepValue,
                 CPass** pass) {
    if (!techName || !stepValue) return;
    *pass = nullptr;
    auto* tech = static_cast<CTech*>(Resolve(interp, techName, TechAdmin));
    int index = 0;
    if (!job || !tech || Tcl_GetIntFromObj(nullptr, stepValue, &index) != TCL_OK) return;
    CStep* step = index >= 1 && index <= tech->CountStep() ? tech->GetStep(index) : nullptr;
    if (step) *pass = tech->Pass(step, job->GetSpec());
}

}  // namespace

// ---- the record ----

void CTclEvent::CleanUp() {
    for (TclObjPtr& value : values_) value.reset();
    CEvent::CleanUp();
}

void CTclEvent::InvalidateAllObjs() {
    for (bool& flag : valid_) flag = false;
}

void CTclEvent::CTclEventInit() {
    CleanUp();
    InvalidateAllObjs();
    CEventInit();
}

Tcl_Obj* CTclEvent::Derive(Value which) const {
    switch (which) {
        case VStation:
            return CmdOf(GetStation());
        case VJob:
            return CmdOf(GetJob());
        case VToJob:
            return CmdOf(GetToJob());
        case VFromTech:
            return TechOf(GetFromPass());
        case VFromStep:
            return StepOf(GetFromPass());
        case VToTech:
            return TechOf(GetToPass());
        case VToStep:
            return StepOf(GetToPass());
        case VCount:
            break;
    }
    return nullptr;
}

Tcl_Obj* CTclEvent::GetValue(Value which) {
    if (!valid_[which]) {
        values_[which].reset(Derive(which));
        valid_[which] = true;
    }
    return values_[which].get();
}

void CTclEvent::PutValue(Value which, Tcl_Obj* value) {
    values_[which].reset(value);
    valid_[which] = true;
}

void CTclEvent::UpdatePointers() {
    Tcl_Interp* interp = GetInterp();
    // a name not read yet is that of the object still held; without one
    // (none, or deleted) it is derived when read
    for (int v = 0; v < VCount; ++v)
        if (!valid_[v])
            if (Tcl_Obj* name = Derive(static_cast<Value>(v)))
                PutValue(static_cast<Value>(v), name);
    auto valid = [this](Value v) { return valid_[v] ? values_[v].get() : nullptr; };
    // an empty name names nothing
    auto named = [&valid](Value v) {
        Tcl_Obj* value = valid(v);
        return value && Tcl_GetCharLength(value) > 0;
    };
    // the station: a machine, a queue or a method
    PutStation(nullptr);
    resolved_ = true;
    if (Tcl_Obj* name = valid(VStation)) {
        if (CObject* o = Resolve(interp, name, MachineAdmin)) {
            PutStation(o);
            PutStationType(OtMachine);
        } else if ((o = Resolve(interp, name, QueueAdmin))) {
            PutStation(o);
            PutStationType(OtQueue);
        } else if ((o = Resolve(interp, name, MethodAdmin))) {
            PutStation(o);
            PutStationType(OtMethod);
        }
    }
    if (named(VStation) && !GetStation()) resolved_ = false;
    PutJob(static_cast<CJob*>(Resolve(interp, valid(VJob), JobAdmin)));
    CJob* job = GetJob();
    if (named(VJob) && !job) resolved_ = false;
    CPass* pass = GetFromPass();
    ResolvePass(interp, job, valid(VFromTech), valid(VFromStep), &pass);
    if (named(VFromTech) && valid(VFromStep) && !pass) resolved_ = false;
    PutFromPass(pass);
    pass = GetToPass();
    ResolvePass(interp, job, valid(VToTech), valid(VToStep), &pass);
    if (named(VToTech) && valid(VToStep) && !pass) resolved_ = false;
    PutToPass(pass);
}

// ---- the current event ----

CTclEvent* GetCurrentEvent() {
    return current;
}

CTclEvent* NewEvent(Tcl_Interp* interp) {
    CTclEvent* event = nullptr;
    try {
        event = new CTclEvent;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (CreateEventCmd(event, interp) != TCL_OK) return nullptr;
    current = event;
    return event;
}

bool EventInUse(const CTclEvent* event) {
    return event && KernelBusy() &&
           (event == current ||
            std::find(executing.begin(), executing.end(), event) != executing.end());
}

void SetExecutingEvent(CTclEvent* event) {
    if (event)
        executing.push_back(event);
    else if (!executing.empty())
        executing.pop_back();
}

bool ExecutingByHand() {
    return !executing.empty();
}

void ReleaseOrphanEvents() {
    if (orphanCount == 0) return;
    orphanCount = 0;
    std::vector<CTclEvent*> orphans;
    for (CObject* o = CAdmin::First(EventAdmin); o; o = o->Next())
        if (static_cast<CTclEvent*>(o)->IsOrphan()) orphans.push_back(static_cast<CTclEvent*>(o));
    for (CTclEvent* event : orphans) {
        if (current == event) current = nullptr;
        std::erase(executing, event);
        delete event;
    }
}

Tcl_Obj* EventName(CTclEvent* event) {
    return GetFullCmdObj(event);
}

// ---- commands ----

namespace {

CObject* MakeEvent(Tcl_Interp*) {
    return new CTclEvent;
}

const ClassInfo kEventClass = {"ev",        EventAdmin, &eventCounter, MakeEvent, Guarded<EventCmd>,
                               DeleteEvent, nullptr};

// ev ?used|table|count|create|property ...?
// Without a word an event with an automatic name; the result is its name.
int Create_Event(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc == 1) return CreateAutomatic(kEventClass, interp);
    int index = 0;
    CheckTcl(Tcl_GetIndexFromObj(interp, objv[1], kClassWords, "option", 0, &index));
    return ClassCommand(kEventClass, interp, index, objc, objv);
}

// lastev ?word ...?
// The current event's command name, or its object command with the words;
// empty without a current event.
int LastEvent(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    Tcl_ResetResult(interp);
    if (!current || current->IsOrphan()) return TCL_OK;
    return EventCmd(current, interp, objc, objv);
}

enum EventWord {
    EwDate = OwShared,
    EwDelta,
    EwType,
    EwExecute,
    EwExecuted,
    EwExecutable,
    EwJob,
    EwTech,
    EwPass,
    EwTotech,
    EwTopass,
    EwStation,
    EwTostation,
    EwTojob,
    EwPrint,
    EwEnd
};
// WfReads: without a value the word reads the event.
constexpr WordEntry kEventOwnWords[] = {{"date", WfReads},
                                        {"delta", WfReads},
                                        {"type", WfReads},
                                        "execute",
                                        {"executed", WfReads},
                                        "executable",
                                        {"job", WfReads},
                                        {"tech", WfReads},
                                        {"pass", WfReads},
                                        {"totech", WfReads},
                                        {"topass", WfReads},
                                        {"station", WfReads},
                                        {"tostation", WfReads},
                                        {"tojob", WfReads},
                                        "print"};
constexpr auto kEventWords = JoinWords(kSharedObjectWords, kEventOwnWords);
static_assert(kEventWords.size() == EwEnd);

// $ev job|tech|totech|station|tojob ?OBJECT?
// $ev pass|topass ?INDEX?
// Reads or stores a name as it stands (a step index must be an integer).
int ValueWord(CTclEvent* e, CTclEvent::Value which, bool integer, Tcl_Interp* interp, int objc,
              Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?object?");
    if (objc == 3) {
        if (integer) {
            int ignored = 0;
            CheckTcl(Tcl_GetIntFromObj(interp, objv[2], &ignored));
        }
        e->PutValue(which, objv[2]);
    }
    Tcl_Obj* value = e->GetValue(which);
    if (value)
        Tcl_SetObjResult(interp, value);
    else
        Tcl_ResetResult(interp);
    return TCL_OK;
}

// $ev execute
// Executes the event when it is executable; the result is the command word,
// an error when it is not executable or its execution failed.
int ExecuteWord(CTclEvent* e, Tcl_Interp* interp, Tcl_Obj* word) {
    CheckKernelIdle("execute");
    CheckLogNotWalked("execute");
    Tcl_ResetResult(interp);
    e->UpdatePointers();
    TclObjPtr text(Tcl_DuplicateObj(word));
    unsigned state = EsNotExecuted;
    bool executable = false;
    {
        KernelRun running;
        SetExecutingEvent(e);
        try {
            executable = e->NamesResolve() && e->IsExecutable() == 1;
            if (executable) state = e->Exec(false);
        } catch (...) {
            SetExecutingEvent(nullptr);
            e->RollbackChecks();
            throw;
        }
        SetExecutingEvent(nullptr);
        // an execution that failed half-way leaves no tentative record
        e->RollbackChecks();
    }
    if (!executable) {
        Tcl_AppendToObj(text.get(), " is not executable", -1);
        Tcl_SetObjResult(interp, text.get());
        return TCL_ERROR;
    }
    if (state != EsExecuted) {
        Tcl_AppendToObj(text.get(), " could not be executed", -1);
        Tcl_SetObjResult(interp, text.get());
        return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, text.get());
    return TCL_OK;
}

// $ev tostation
// The stations that the event's latest execution placed its job into.
int ToStationWord(CTclEvent* e, Tcl_Interp* interp) {
    Tcl_ResetResult(interp);
    if (e->GetState() == EsNotExecuted) return TCL_OK;
    const EventType type = e->GetType();
    CJob* job = type == EvSplit || type == EvMerge ? e->GetToJob() : e->GetJob();
    if (!job) return TCL_OK;
    Tcl_Obj* list = Tcl_NewObj();
    for (CStationJob* sj = job->FirstStation(); sj; sj = job->NextStation(sj)) {
        if (sj->GetEvent() != e || sj->GetEventNo() != e->GetExecNo()) continue;
        Tcl_ListObjAppendElement(nullptr, list, GetFullCmdObj(sj->GetStation()));
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

// The event a step or an execution uses cannot go or change meanwhile.
[[noreturn]] void RefuseInUse(CTclEvent* e) {
    ThrowMessage("event \"%s\" is in use by the running step",
                 Tcl_GetString(TclObjPtr(EventName(e)).get()));
}

}  // namespace

// $ev ?word ...?
// The words of an event object; without a word its full command name.
int EventCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* e = static_cast<CTclEvent*>(cd);
    if (objc == 1) {
        Tcl_SetObjResult(interp, EventName(e));
        return TCL_OK;
    }
    int index = 0;
    CheckTcl(Tcl_GetIndexFromObj(interp, objv[1], kEventWords, "option", 0, &index));
    switch (index) {
        // $ev del, $ev rename ""
        // The event a step or an execution uses cannot go meanwhile.
        case OwDel:
        case OwRename:
            if (EventInUse(e) && (index == OwDel || (objc == 3 && Tcl_GetCharLength(objv[2]) == 0)))
                RefuseInUse(e);
            return ObjectCommand(e, "ev", interp, index, objc, objv);
        // $ev date ?DATE-WORDS?
        // The date of the event a step or an execution uses is read only.
        case EwDate: {
            static const char* const kReadWords[] = {"value", "validate", nullptr};
            int read = 0;
            if (objc > 2 && EventInUse(e) &&
                Tcl_GetIndexFromObj(nullptr, objv[2], kReadWords, "option", 0, &read) != TCL_OK)
                RefuseInUse(e);
            // the grammar scans texts with ::clock, which may run scripts
            // that delete the event: it works on a copy
            ObjRef alive(e);
            CDate date(e->GetDate());
            const int code = DateCmd(&date, interp, 2, objc, objv);
            if (code != TCL_OK) return code;
            if (!alive.IsAlive()) ThrowMessage("event deleted while its date was set");
            e->GetDate() = date;
            return TCL_OK;
        }
        // $ev delta
        // The event's step as a time: "Inf" for a date before the model time.
        case EwDelta: {
            CheckArity(objc, 2, 2, 2);
            char buf[kConvBufferSize];
            Tcl_SetObjResult(interp, Tcl_NewStringObj(ttoa(e->GetStep(), buf, true), -1));
            return TCL_OK;
        }
        // $ev type ?TYPE?
        case EwType: {
            CheckArity(objc, 2, 3, 2, "?value?");
            if (objc == 3) {
                if (EventInUse(e)) RefuseInUse(e);
                EventType type = EvNone;
                tclObj2EvType(interp, objv[2], &type);
                e->PutType(type);
            }
            Tcl_SetObjResult(interp, Tcl_NewStringObj(EventTypeWord(e->GetType()), -1));
            return TCL_OK;
        }
        // $ev execute ?ignored ...?
        case EwExecute:
            return ExecuteWord(e, interp, objv[0]);
        // $ev executed
        case EwExecuted:
            CheckArity(objc, 2, 2, 2);
            Tcl_SetObjResult(interp, Tcl_NewIntObj(e->GetState() == EsExecuted ? 1 : 0));
            return TCL_OK;
        // $ev executable
        // Resolves the names and tests the event; its checks are rolled back.
        case EwExecutable: {
            CheckArity(objc, 2, 2, 2);
            if (EventInUse(e)) RefuseInUse(e);
            // its checks would disturb those of the event under way
            CheckKernelIdle("executable");
            e->UpdatePointers();
            int result = 0;
            {
                // the event stays until the test ends, also when a handler
                // deletes its command
                KernelRun running;
                SetExecutingEvent(e);
                try {
                    result = e->NamesResolve() ? e->IsExecutable() : 0;
                } catch (...) {
                    SetExecutingEvent(nullptr);
                    throw;
                }
                SetExecutingEvent(nullptr);
                if (CStationJob* sj = e->GetStationJob()) sj->CheckRollback(nullptr, TsError);
            }
            Tcl_SetObjResult(interp, Tcl_NewIntObj(result));
            return TCL_OK;
        }
        case EwJob:
            return ValueWord(e, CTclEvent::VJob, false, interp, objc, objv);
        case EwTech:
            return ValueWord(e, CTclEvent::VFromTech, false, interp, objc, objv);
        case EwPass:
            return ValueWord(e, CTclEvent::VFromStep, true, interp, objc, objv);
        case EwTotech:
            return ValueWord(e, CTclEvent::VToTech, false, interp, objc, objv);
        case EwTopass:
            return ValueWord(e, CTclEvent::VToStep, true, interp, objc, objv);
        case EwStation:
            return ValueWord(e, CTclEvent::VStation, false, interp, objc, objv);
        case EwTojob:
            return ValueWord(e, CTclEvent::VToJob, false, interp, objc, objv);
        // $ev tostation
        case EwTostation:
            CheckArity(objc, 2, 2, 2);
            return ToStationWord(e, interp);
        // $ev print
        case EwPrint:
            CheckArity(objc, 2, 2, 2);
            e->printev();
            Tcl_ResetResult(interp);
            return TCL_OK;
        default:
            return ObjectCommand(e, "ev", interp, index, objc, objv);
    }
}

int CreateEventCmd(CObject* event, Tcl_Interp* interp) {
    TclObjPtr name(Object_FindCommandObj(interp, "ev", &eventCounter));
    return Object_CreateCmd(interp, name.get(), Guarded<EventCmd>, event, DeleteEvent);
}

// The command of an event in use goes at once; the record waits until the
// step or execution that uses it ends. Otherwise a current event whose
// command goes is forgotten, and the next step makes a new one.
void DeleteEvent(ClientData cd) {
    auto* e = static_cast<CTclEvent*>(cd);
    if (!e || !EventAdmin->Has(e)) return;
    if (EventInUse(e)) {
        e->MakeOrphan();
        ++orphanCount;
        return;
    }
    if (e == current) current = nullptr;
    std::erase(executing, e);
    e->Retire();
    delete e;
}

void EventIdReset() {
    eventCounter = 1;
}

void Init_Event(Tcl_Interp* interp) {
    ResetArea(interp, EventAdmin, [](CObject* o) { delete static_cast<CTclEvent*>(o); });
    current = nullptr;
    executing.clear();
    orphanCount = 0;
    EventIdReset();
}

namespace {
// lastev WORD: the current event's values, read.
bool LastEventReads(int objc, Tcl_Obj* const objv[]) {
    return objc == 2 && (kEventWords.FlagsOf(objc, objv, 1) & WfReads);
}
}  // namespace

int event_Init(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "ev", Guarded<Create_Event>, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "lastev", Guarded<LastEvent, false, LastEventReads>, nullptr,
                         nullptr);
    return TCL_OK;
}

}  // namespace tav
