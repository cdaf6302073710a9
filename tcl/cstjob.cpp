#include "cstjob.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "ccommon.h"
#include "cconv.h"
#include "cdate.h"
#include "cjob.h"
#include "cobject.h"
#include "csave.h"
#include "csearch.h"
#include "csetup.h"
#include "csource.h"
#include "ctav.h"
#include "job.h"
#include "station.h"
#include "tclobjptr.h"
#include "tech.h"

namespace tav {

CPass* PassFor(CTech* tech, int ix, const CJob* job) {
    if (!tech) return nullptr;
    const int spec = tech->GetSpecIndex(job ? job->GetSpec() : "0");
    return spec ? tech->GetPass(spec, ix) : nullptr;
}

namespace {

// {techCmd stepIndex} of an entry: its pass, else the step it last held.
void EntryPair(const CStackEntry* e, TclObjPtr* tech, int* index) {
    CStep* step = e->GetPass() ? e->GetPass()->GetStep() : e->GetStep();
    CTech* t = step ? step->GetTech() : nullptr;
    *tech = TclObjPtr(GetFullCmdObj(t));
    *index = t ? t->GetStepIndex(step) : 0;
}

Tcl_Obj* PairObj(const CStackEntry* e) {
    TclObjPtr tech;
    int index = 0;
    EntryPair(e, &tech, &index);
    Tcl_Obj* pair[2] = {tech.get(), Tcl_NewIntObj(index)};
    return Tcl_NewListObj(2, pair);
}

// An element of a check stack: a station job (its current pass) or a stack
// entry.
void ElementPair(CObject* o, TclObjPtr* tech, int* index) {
    if (CObject::GetObjType(o) == kStackEntryType) {
        EntryPair(static_cast<CStackEntry*>(o), tech, index);
        return;
    }
    CPass* pass = static_cast<CStationJob*>(o)->GetPass();
    CStep* step = pass ? pass->GetStep() : nullptr;
    CTech* t = step ? step->GetTech() : nullptr;
    *tech = TclObjPtr(GetFullCmdObj(t));
    *index = t ? t->GetStepIndex(step) : 0;
}

Tcl_Obj* ElementPairObj(CObject* o) {
    TclObjPtr tech;
    int index = 0;
    ElementPair(o, &tech, &index);
    Tcl_Obj* pair[2] = {tech.get(), Tcl_NewIntObj(index)};
    return Tcl_NewListObj(2, pair);
}

// The station recounts its last passes after a change of sj's route.
void RouteChanged(CStationJob* sj) {
    if (!sj->IsPlaced()) return;
    sj->ScanStack();
    if (CStation* s = sj->GetStation()) s->RecalcLastPassCount();
}

}  // namespace

// ---- route stacks ----

Tcl_Obj* stack2Obj(CStack* stack) {
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (CStackEntry* e = stack ? stack->First() : nullptr; e; e = e->NextRight())
        Tcl_ListObjAppendElement(nullptr, list, PairObj(e));
    return list;
}

Tcl_Obj* checkStack2Obj(CStationJob* sj) {
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    // the walk goes outward or to an earlier record: it ends
    int n = 0;
    for (CObject* o = sj->NextCheckStackEntry(nullptr); o && n < 1000000;
         o = sj->NextCheckStackEntry(o), ++n)
        Tcl_ListObjAppendElement(nullptr, list, ElementPairObj(o));
    return list;
}

int tcl_GetStackFromObj(Tcl_Interp* interp, Tcl_Obj* text, CStack** out, CJob* job) {
    *out = nullptr;
    int n = 0;
    Tcl_Obj** elements = nullptr;
    if (Tcl_ListObjGetElements(interp, text, &n, &elements) != TCL_OK) return TCL_ERROR;
    if (n == 0) return TCL_OK;
    // The stack is built from the outermost pair in; a throw deletes it.
    struct Owner {
        CStack* stack = new CStack;
        ~Owner() { delete stack; }
    } owner;
    for (int k = n - 1; k >= 0; --k) {
        int m = 0;
        Tcl_Obj** pair = nullptr;
        if (Tcl_ListObjGetElements(interp, elements[k], &m, &pair) != TCL_OK) return TCL_ERROR;
        if (m != 2) ThrowMessage("stack elements must be in pairs {techCmd passIx}");
        CTech* tech = GetTechOrBranch(interp, pair[0]);
        int ix = 0;
        if (Tcl_GetIntFromObj(interp, pair[1], &ix) != TCL_OK) return TCL_ERROR;
        CPass* pass = PassFor(tech, ix, job);
        if (!pass) ThrowMessage("stack pass not found");
        owner.stack->Push(pass);
    }
    *out = owner.stack;
    owner.stack = nullptr;
    return TCL_OK;
}

const char* const kStackEntryWords[] = {"tech", "pass", "parallel", nullptr};
const char* const kStackWords[] = {"push", "pop", "length", "clear", nullptr};

// ... stack ?I ?tech|pass|parallel?? | ?push PAIR? | ?pop|length|clear? | ?TEXT?
// The route stack of a station job or a sample: its text form, one entry,
// or a change. A station job's change recounts its station's last passes.
int StackCmd(CObject* owner, CStack* stack, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[],
             int first) {
    if (objc < first) ThrowUsage(first, "?option?");
    auto* sj =
        CObject::GetAdmin(owner) == JobContAdmin ? static_cast<CStationJob*>(owner) : nullptr;
    auto* sample = CObject::GetAdmin(owner) == SampleAdmin ? static_cast<CSample*>(owner) : nullptr;
    if (!sj && !sample) ThrowMessage("stack owner is no station job or sample");
    CJob* job = sj ? sj->GetJob() : sample->GetJob();
    // a tentative station job's words read its check stack
    const bool tentative = sj && sj->GetLinkType() == LinkTentative;
    // The owner's own stack; a change of a station job's recounts its
    // station, a sample's recounts nothing (and waits while the kernel
    // works on its source).
    auto own = [&] { return sj ? sj->GetStack() : sample->GetStack(); };
    auto attach = [&](CStack* s) {
        if (sj)
            sj->AttachStack(s);
        else
            sample->AttachStack(s);
    };
    auto changing = [&] {
        if (sample) CheckSampleChange(sample);
        // the transfer under check takes its next pass from this stack
        if (sj && sj->IsUnderCheck())
            ThrowMessage("the route stack cannot be changed while its station job is checked");
    };
    auto changed = [&] {
        if (sj) RouteChanged(sj);
    };
    if (objc == first) {
        Tcl_SetObjResult(interp, tentative ? checkStack2Obj(sj) : stack2Obj(stack));
        return TCL_OK;
    }
    int i = 0;
    if (tclObj2ClampedInt(objv[first], &i)) {
        // an entry of the check stack (a station job or a stack entry), or
        // of the route (the list's range error outside it)
        CObject* o = nullptr;
        if (tentative)
            o = i >= 1 ? sj->GetCheckStackEntry(i) : nullptr;
        else if (stack)
            o = stack->Entries()->ListElement(i);
        if (!o) ThrowMessage("could not find stack index %s", Tcl_GetString(objv[first]));
        if (objc == first + 1) {
            Tcl_Obj* pair = ElementPairObj(o);
            Tcl_SetObjResult(interp, Tcl_NewListObj(1, &pair));
            return TCL_OK;
        }
        TclObjPtr tech;
        int index = 0;
        ElementPair(o, &tech, &index);
        switch (LookupWord(interp, objv[first + 1], kStackEntryWords, "option")) {
            case 0:
                Tcl_SetObjResult(interp, tech.get());
                break;
            case 1:
                Tcl_SetObjResult(interp, Tcl_NewIntObj(index));
                break;
            default: {
                int n = 0;
                if (CObject::GetObjType(o) == kStackEntryType) {
                    auto* e = static_cast<CStackEntry*>(o);
                    n = e->GetParallelChildrenLength() + e->GetParallelParentLength();
                } else {
                    n = static_cast<CStationJob*>(o)->GetCheckStackParallel();
                }
                Tcl_SetObjResult(interp, Tcl_NewIntObj(n));
            }
        }
        return TCL_OK;
    }
    int word = 0;
    if (Tcl_GetIndexFromObj(nullptr, objv[first], kStackWords, "option", 0, &word) != TCL_OK) {
        if (objc > first + 1) LookupWord(interp, objv[first], kStackWords, "option");
        changing();
        CStack* fresh = nullptr;
        CheckTcl(tcl_GetStackFromObj(interp, objv[first], &fresh, job));
        attach(fresh);
        changed();
        Tcl_SetObjResult(interp, stack2Obj(own()));
        return TCL_OK;
    }
    switch (word) {
        // ... stack push {TECH PASSIX} | push TECH PASSIX
        case 0: {
            Tcl_Obj* const* pair = nullptr;
            int m = objc - first - 1;
            if (m == 1) {
                Tcl_Obj** elements = nullptr;
                if (Tcl_ListObjGetElements(nullptr, objv[first + 1], &m, &elements) != TCL_OK ||
                    m != 2)
                    ThrowMessage("expected pair {techCmd passIx}");
                pair = elements;
            } else if (m == 2) {
                pair = objv + first + 1;
            } else {
                ThrowUsage(first + 1, "{techCmd passIx}");
            }
            TclObjPtr held[2] = {TclObjPtr(pair[0]), TclObjPtr(pair[1])};
            CTech* tech = GetTechOrBranch(interp, held[0].get());
            int ix = 0;
            CheckTcl(Tcl_GetIntFromObj(interp, held[1].get(), &ix));
            CPass* pass = PassFor(tech, ix, job);
            if (!pass) ThrowMessage("pass not found");
            changing();
            // An owner without route gets an empty one first.
            if (!own()) attach(new CStack);
            own()->Push(pass);
            changed();
            Tcl_ResetResult(interp);
            return TCL_OK;
        }
        // ... stack pop
        case 1: {
            CStack* s = own();
            CStackEntry* e = s ? s->First() : nullptr;
            Tcl_ResetResult(interp);
            if (!e) return TCL_OK;
            changing();
            TclObjPtr tech;
            int index = 0;
            EntryPair(e, &tech, &index);
            s->Pop();
            changed();
            Tcl_Obj* pair[2] = {tech.get(), Tcl_NewIntObj(index)};
            Tcl_SetObjResult(interp, Tcl_NewListObj(2, pair));
            return TCL_OK;
        }
        // ... stack length
        case 2:
            Tcl_SetObjResult(interp, Tcl_NewIntObj(tentative ? sj->GetCheckStackLength()
                                                   : stack   ? stack->Length()
                                                             : 0));
            return TCL_OK;
        // ... stack clear
        default:
            if (CStack* s = own()) {
                changing();
                while (s->First()) s->Pop();
                changed();
            }
            Tcl_ResetResult(interp);
            return TCL_OK;
    }
}

// ---- station job words ----

namespace {

enum SjWord {
    SwRest,
    SwTime,
    SwSize,
    SwQuantity,
    SwSplit,
    SwSplitted,
    SwLead,
    SwDate,
    SwState,
    SwUnplace,
    SwTech,
    SwPass,
    SwPriority,
    SwEnable,
    SwEnter,
    SwNeed,
    SwTransf,
    SwOpt,
    SwTpt,
    SwRpt,
    SwLdd,
    SwSlack,
    SwSteps,
    SwValue,
    SwIndex,
    SwStack,
    SwPname,
    SwSetup
};
const char* const kSjWords[] = {"rest",     "time",   "size",  "quantity", "split",  "splitted",
                                "lead",     "date",   "state", "unplace",  "tech",   "pass",
                                "priority", "enable", "enter", "need",     "transf", "opt",
                                "tpt",      "rpt",    "ldd",   "slack",    "steps",  "value",
                                "index",    "stack",  "pname", "setup",    nullptr};
const char* const kRestWords[] = {"busy", "setup", "forward", "split", nullptr};
const char* const kDateKinds[] = {"enter", "ready", nullptr};
const char* const kStateKinds[] = {"busy", "forward", "down", "block", nullptr};

Tcl_Obj* Time32(int t) {
    return time2tclObj(t < 0 ? -1 : t);
}

// ... rest busy|setup|forward|split ?TIME?
int SjRest(CStationJob* sj, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 5, 6, 4, "option ?time?");
    const int kind = LookupWord(interp, objv[4], kRestWords, "option");
    if (objc == 6) {
        int t = 0;
        tclObj2Time(interp, objv[5], &t);
        switch (kind) {
            case 0:
                sj->PutRest(t);
                break;
            case 1:
                sj->PutRestSetup(t);
                break;
            case 2:
                sj->PutRestForward(t);
                break;
            default:
                sj->PutRestSplit(t);
                break;
        }
    }
    const int values[] = {sj->GetRest(), sj->GetRestSetup(), sj->GetRestForward(),
                          sj->GetRestSplit()};
    Tcl_SetObjResult(interp, Time32(values[kind]));
    return TCL_OK;
}

// ... size|quantity|split|splitted ?VALUE?
// size and quantity move the station's load with them; split plans the next
// part and splitted sets what was split off, both within what can be split.
// While the job is being split only split changes: the others are what the
// split and its merge count.
int SjSpace(CStationJob* sj, int word, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 4, 5, 4, "?size?");
    if (objc == 5) {
        double v = 0;
        CheckTcl(tclObj2Space(interp, objv[4], &v, SPACE_FRACTION));
        if (word != SwSplit)
            RefuseWhileSplit(sj->GetJob(), word == SwSize       ? "size"
                                           : word == SwQuantity ? "quantity"
                                                                : "splitted");
        switch (word) {
            case SwSize:
                sj->PutSize(v);
                break;
            case SwQuantity:
                if (std::isinf(v)) ThrowMessage("quantity must be finite");
                sj->PutQuantity(v);
                break;
            case SwSplit:
                sj->PutSplitQuan(v);
                break;
            default:
                sj->PutSplitted(v);
                break;
        }
    }
    double v = 0;
    switch (word) {
        case SwSize:
            v = sj->GetSize();
            break;
        case SwQuantity:
            v = sj->GetQuantity();
            break;
        case SwSplit:
            v = sj->GetSplitQuan();
            break;
        default:
            v = sj->GetSplitted();
            break;
    }
    Tcl_SetObjResult(interp, Tcl_NewDoubleObj(v));
    return TCL_OK;
}

// ... date enter|ready ?DATE WORDS?
// The date grammar on a scratch date; the ready date never lies before the
// enter date, and an enter date after it takes the ready date along. The
// enter date keeps the value it was given; the ready date takes the seconds.
int SjDate(CStationJob* sj, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 5, 8, 4, "option ?date?");
    const bool enter = LookupWord(interp, objv[4], kDateKinds, "option") == 0;
    if (objc == 5) {
        Tcl_SetObjResult(interp, time2tclObj(enter ? sj->GetEnterDate() : sj->GetReadyDate()));
        return TCL_OK;
    }
    ObjRef alive(sj);
    if (enter) {
        CEnterDate d;
        d.PutInfAllowed(false);
        d.Restore(sj->GetEnterDate(), sj->GetEnterGiven());
        if (DateCmd(&d, interp, 5, objc, objv) != TCL_OK) return TCL_ERROR;
        if (!alive.IsAlive()) ThrowMessage("station job deleted while its date was set");
        // a refusal of the station job is the whole message
        TclObjPtr result(Tcl_GetObjResult(interp));
        Tcl_ResetResult(interp);
        sj->PutEnterDate(d.Get(), d.GetGiven());
        Tcl_SetObjResult(interp, result.get());
        return TCL_OK;
    }
    CDate d;
    d.PutInfAllowed(true);
    d.Put(sj->GetReadyDate());
    if (DateCmd(&d, interp, 5, objc, objv) != TCL_OK) return TCL_ERROR;
    if (!alive.IsAlive()) ThrowMessage("station job deleted while its date was set");
    if (d.Get() >= 0 && d.Get() < sj->GetEnterDate())
        ThrowMessage("error: ready date must not be before enter date");
    TclObjPtr result(Tcl_GetObjResult(interp));
    sj->PutReadyDate(d.Get());
    Tcl_SetObjResult(interp, result.get());
    return TCL_OK;
}

// ... state ?busy|forward|down|block ?VALUE??
// The phase: busy sets a (named) phase, forward the forwardable flag.
int SjState(CStationJob* sj, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 4, 6, 4, "option ?time?");
    if (objc == 4) {
        Tcl_SetObjResult(interp, jobState2tclObj(sj->GetJobState()));
        return TCL_OK;
    }
    const int kind = LookupWord(interp, objv[4], kStateKinds, "option");
    if (objc == 6) {
        switch (kind) {
            case 0: {
                StationJobState s = SjReady;
                tclObj2StationJobState(interp, objv[5], &s);
                sj->TurnBusy(s, s == SjBusyType ? Tcl_GetString(objv[5]) : nullptr,
                             ModelLoading() && !KernelBusy());
                break;
            }
            case 1: {
                int flag = 0;
                CheckTcl(Tcl_GetBooleanFromObj(interp, objv[5], &flag));
                sj->TurnReady(flag != 0);
                break;
            }
            default:
                ThrowMessage("state \"%s\" cannot be set", kStateKinds[kind]);
        }
    }
    Tcl_ResetResult(interp);
    switch (kind) {
        case 0:
            if (const char* name = sj->GetBusyName())
                Tcl_SetObjResult(interp, Tcl_NewStringObj(name, -1));
            break;
        case 1:
            Tcl_SetObjResult(interp, Tcl_NewIntObj(sj->IsReady() ? 1 : 0));
            break;
        case 2:
            if (const char* name = sj->GetDownName())
                Tcl_SetObjResult(interp, Tcl_NewStringObj(name, -1));
            break;
        default:
            Tcl_SetObjResult(interp, Tcl_NewIntObj(sj->IsBlocked() ? 1 : 0));
            break;
    }
    return TCL_OK;
}

// ... transf
// Whether the station job could move on now: the status word ("able",
// "space", ...); the records the check makes are rolled back and the
// transfer level is lowered on every path. A failing check is the error
// "error".
int SjTransf(CStationJob* sj, Tcl_Interp* interp) {
    // from a handler of a check of the same stay: that check's records stay
    const int outer = sj->GetCheckLength();
    bool down = false;
    TransferStatus s = sj->precheckTransfer(&down, -1);
    if (s == TsAble) {
        struct Level {
            CStationJob* sj;
            int keep;
            Level(CStationJob* j) : sj(j), keep(j->GetCheckLength()) {
                CStation::incrTransfLevel();
            }
            ~Level() {
                if (sj->GetCheckLength() > keep) sj->CheckRollback(keep);
                CStation::decrTransfLevel();
            }
        } level(sj);
        CDate date;
        date.Put(Watch);
        s = sj->CheckTransferCmd(&date, &down, TsAble);
    }
    if (s == TsError) {
        if (outer == 0) sj->CheckRollback(TsError);
        ThrowMessage("error");
    }
    char buf[kConvBufferSize];
    Tcl_SetObjResult(interp, Tcl_NewStringObj(transfer2a(s, buf), -1));
    return TCL_OK;
}

}  // namespace

// S job I WORD ... | J station I WORD ...
// One station job's words from objv[3] on.
int StationJobCmd(CStationJob* sj, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[],
                  unsigned caller) {
    if (!sj) ThrowMessage("no station job");
    if (objc <= 3) ThrowUsage(3, "option");
    const int word = LookupWord(interp, objv[3], kSjWords, "option");
    auto exactly4 = [objc]() { CheckArity(objc, 4, 4, 4, ""); };
    CJob* job = sj->GetJob();
    switch (word) {
        case SwRest:
            return SjRest(sj, interp, objc, objv);
        // ... time ?TIME?
        case SwTime:
            CheckArity(objc, 4, 5, 4, "?time?");
            if (objc == 5) {
                int t = 0;
                tclObj2Time(interp, objv[4], &t);
                sj->PutTime(t);
            }
            Tcl_SetObjResult(interp, Time32(sj->GetTime()));
            return TCL_OK;
        case SwSize:
        case SwQuantity:
        case SwSplit:
        case SwSplitted:
            return SjSpace(sj, word, interp, objc, objv);
        case SwLead:
            exactly4();
            Tcl_SetObjResult(interp, Tcl_NewIntObj(sj->GetLeadTime()));
            return TCL_OK;
        case SwDate:
            return SjDate(sj, interp, objc, objv);
        case SwState:
            return SjState(sj, interp, objc, objv);
        // ... unplace
        case SwUnplace: {
            exactly4();
            // a check or entry under way may hold this station job
            if (HandlersRunning()) ThrowMessage("unplace is not allowed while event handlers run");
            Tcl_ResetResult(interp);
            TclObjPtr name(GetFullCmdObj(job));
            if (!sj->UnPlace())
                ThrowMessage("job \"%s\" could not be unplaced from station",
                             Tcl_GetString(name.get()));
            Tcl_SetObjResult(interp, name.get());
            return TCL_OK;
        }
        case SwTech: {
            exactly4();
            CPass* p = sj->GetPass();
            if (p && p->GetTech()) Tcl_SetObjResult(interp, GetFullCmdObj(p->GetTech()));
            return TCL_OK;
        }
        case SwPass: {
            exactly4();
            CPass* p = sj->GetPass();
            const int n = p && p->GetTech() ? p->GetTech()->GetStepIndex(p->GetStep()) : 0;
            Tcl_SetObjResult(interp, Tcl_NewIntObj(n));
            return TCL_OK;
        }
        case SwPriority:
            exactly4();
            Tcl_SetObjResult(interp, Tcl_NewIntObj(sj->GetPriority()));
            return TCL_OK;
        case SwEnable:
        case SwEnter:
        case SwNeed:
            exactly4();
            Tcl_SetObjResult(interp, Tcl_NewIntObj(1));
            return TCL_OK;
        case SwTransf:
            exactly4();
            return SjTransf(sj, interp);
        case SwOpt:
            exactly4();
            Tcl_SetObjResult(interp, time2tclObj(sj->OperationTime()));
            return TCL_OK;
        case SwTpt:
        case SwRpt:
            exactly4();
            Tcl_SetObjResult(interp, time2tclObj(sj->RemainingTime(word == SwTpt)));
            return TCL_OK;
        case SwLdd:
            exactly4();
            Tcl_SetObjResult(interp, time2tclObj(job ? job->GetSET() : -1));
            return TCL_OK;
        case SwSlack: {
            exactly4();
            char buf[kConvBufferSize];
            Tcl_SetObjResult(
                interp, Tcl_NewStringObj(ttoa(static_cast<int>(sj->SlackTime()), buf, false), -1));
            return TCL_OK;
        }
        case SwSteps:
            exactly4();
            Tcl_SetObjResult(interp, Tcl_NewWideIntObj(sj->RemainingSteps(false)));
            return TCL_OK;
        case SwValue:
            exactly4();
            Tcl_SetObjResult(interp, Tcl_NewWideIntObj(sj->GetPassValue()));
            return TCL_OK;
        // ... index: the position at the station for a job's caller, among
        // the job's stays for a station's.
        case SwIndex: {
            exactly4();
            int n = 0;
            if (caller == OtJob) {
                if (CStation* s = sj->GetStation()) n = s->FindJobCont(sj);
            } else if (job) {
                n = job->FindJobCont(sj);
            }
            Tcl_SetObjResult(interp, Tcl_NewIntObj(n));
            return TCL_OK;
        }
        case SwStack:
            Tcl_ResetResult(interp);
            return StackCmd(sj, sj->GetStack(), interp, objc, objv, 4);
        case SwPname: {
            exactly4();
            Tcl_Obj* name = GetNameObj(sj->GetNameStep());
            if (name) Tcl_SetObjResult(interp, name);
            return TCL_OK;
        }
        // ... setup ?length|required | K ?word ...??
        default:
            return StationJobSetupsCmd(sj, interp, objc, objv);
    }
}

// ---- station job lists ----

namespace {

enum ListKind { LkLoad, LkBusy, LkSetup, LkReady, LkLength, LkExchange, LkMove };
const char* const kListWords[] = {"load",   "busy",     "setup", "ready",
                                  "length", "exchange", "move",  nullptr};

CStationJob* NextOfKind(CStation* s, int kind, CStationJob* after) {
    switch (kind) {
        case LkBusy:
        case LkSetup:
            return s->NextBusyJob(after);
        case LkReady:
            return s->NextReadyJob(after);
        default:
            return after ? after->NextRight() : s->FirstJob();
    }
}

// The number of jobs that the kind's list actually holds.
int CountOfKind(CStation* s, int kind) {
    int n = 0;
    for (CStationJob* sj = NextOfKind(s, kind, nullptr); sj; sj = NextOfKind(s, kind, sj)) ++n;
    return n;
}

void VerifyJobIndices(int count, int i1, int i2) {
    if (i1 < 1 || i1 > count) {
        if (count == 0) ThrowMessage("wrong index1: no jobs in station");
        throw IndexOutOfRangeException("index1", 1, count);
    }
    if (i2 < i1 || i2 > count) throw IndexOutOfRangeException("index2", i1, count);
}

// whole: the whole list (no index given), empty when there is none.
int ListOfKind(CStation* s, int kind, Tcl_Interp* interp, int i1, int i2, bool whole = false) {
    const int count = CountOfKind(s, kind);
    if (whole) i2 = count;
    Tcl_ResetResult(interp);
    if (whole && count == 0) return TCL_OK;
    VerifyJobIndices(count, i1, i2);
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    int n = 1;
    for (CStationJob* sj = NextOfKind(s, kind, nullptr); sj && n <= i2;
         sj = NextOfKind(s, kind, sj), ++n)
        if (n >= i1) Tcl_ListObjAppendElement(nullptr, list, GetFullCmdObj(sj->GetJob()));
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

// A position in the whole list or a job at this station.
CStationJob* JobArg(CStation* s, Tcl_Interp* interp, Tcl_Obj* word, bool numeric, const char* op) {
    if (numeric) {
        int i = 0;
        CheckTcl(Tcl_GetIntFromObj(interp, word, &i));
        const int n = s->GetLengthOn(BsqAll, PsqAll);
        if (i < 1 || i > n) throw IndexOutOfRangeException(1, n);
        return s->GetJobContIndex(i);
    }
    CJob* job = GetPtrFromAdmin<CJob>(interp, word, JobAdmin);
    CStationJob* sj = job ? job->IsInStation(s) : nullptr;
    if (!sj) throw NullpointerException(op, -1);
    return sj;
}

}  // namespace

// $S job ?KIND? ?I ?J?? | $S job I WORD ... | $S job length |
// $S job exchange|move A B
// The station's jobs by kind, one station job's words, or a change of order.
int StationJobListCmd(CStation* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc == 2) return ListOfKind(s, LkLoad, interp, 1, 0, true);
    int i1 = 0;
    const bool numeric = tclObj2ClampedInt(objv[2], &i1);
    int kind = LkLoad;
    if (!numeric) kind = LookupWord(interp, objv[2], kListWords, "option");
    switch (kind) {
        case LkLength:
            if (objc != 3) ThrowUsage(3, "");
            Tcl_SetObjResult(interp, Tcl_NewIntObj(s->GetLengthOn(BsqAll, PsqAll)));
            return TCL_OK;
        case LkExchange:
        case LkMove: {
            if (objc != 5) ThrowUsage(3, "index1|jobCmd index2|jobCmd");
            int dummy = 0;
            const bool positions = tclObj2ClampedInt(objv[3], &dummy);
            const char* op = kind == LkMove ? "MoveJob" : "ListExchangeElements";
            CStationJob* a = JobArg(s, interp, objv[3], positions, op);
            CStationJob* b = JobArg(s, interp, objv[4], positions, op);
            if (kind == LkMove)
                s->MoveJob(a, b);
            else
                s->ExchangeJobs(a, b);
            Tcl_ResetResult(interp);
            return TCL_OK;
        }
        default:
            break;
    }
    const int k = numeric ? 2 : 3;  // the first index word
    const int n = objc + (numeric ? 1 : 0);
    if (n == 3) return ListOfKind(s, kind, interp, 1, 0, true);
    if (!numeric) CheckTcl(Tcl_GetIntFromObj(interp, objv[k], &i1));
    if (n == 4) return ListOfKind(s, kind, interp, i1, i1);
    int i2 = 0;
    if (tclObj2ClampedInt(objv[k + 1], &i2)) {
        if (n > 5) ThrowUsage(k + 2, "");
        return ListOfKind(s, kind, interp, i1, i2);
    }
    VerifyJobIndices(s->GetLengthOn(BsqAll, PsqAll), i1, i1);
    return StationJobCmd(s->GetJobContIndex(i1), interp, objc, objv, s->GetObjType());
}

}  // namespace tav
