// The station words of downs.
#include "cstdown.h"

#include <cstring>

#include "ccommon.h"
#include "cconv.h"
#include "cdate.h"
#include "cobject.h"
#include "csave.h"
#include "csearch.h"
#include "cstoch.h"
#include "ctav.h"
#include "distrib.h"
#include "object.h"
#include "plan.h"
#include "tavexceptions.h"

namespace tav {

namespace {

// LookupWord's result indexes this table and is compared with DownListWord, so both must keep the
// same order. The last word, history, has no case of its own: StationDownListCmd reaches it
// through its default branch.
const char* const kDownListWords[] = {"state",  "id",    "index",   "next",
                                      "length", "clear", "history", nullptr};
enum DownListWord { DlwState, DlwId, DlwIndex, DlwNext, DlwLength, DlwClear, DlwHistory };

// These are the words for one down, in the order of DownWord. A new word needs an entry at the
// same place in both and a case in StationDownCmd, because whatever has no case there is treated
// as delay.
const char* const kDownWords[] = {"id",      "index",   "plan", "mttf",      "mttr",
                                  "trigger", "state",   "date", "scheduled", "remove",
                                  "delay",   "catchup", "lock", nullptr};
enum DownWord {
    DwId,
    DwIndex,
    DwPlan,
    DwMttf,
    DwMttr,
    DwTrigger,
    DwState,
    DwDate,
    DwScheduled,
    DwRemove,
    DwDelay,
    DwCatchup,
    DwLock
};

// The reliability down of the older words, and the power down of `plan`.
constexpr const char* kReliability = "down";
// Both names are ordinary entries of the station's down list. `$S down id off plan P` and `$S plan
// P` therefore act on the same down, and once that down is renamed the station words no longer
// find it.
constexpr const char* kPower = "off";

Tcl_Obj* Flag(bool value) {
    return Tcl_NewBooleanObj(value ? 1 : 0);
}

// d may be null, as when no down is active or no next turn exists. A null name becomes an empty
// string, so scripts read "none" as an empty result.
Tcl_Obj* NameObj(const CStationDown* d) {
    const char* name = CStationDown::GetName(d);
    return Tcl_NewStringObj(name ? name : "", -1);
}

// The result is empty in three cases: no down, a down without a plan, or a plan without a command
// name. Callers can pass a FindElement result unchecked.
Tcl_Obj* PlanObj(const CStationDown* d) {
    CPlan* plan = d ? d->GetPlan() : nullptr;
    Tcl_Obj* name = plan ? GetObjectCmdObj(plan) : nullptr;
    return name ? name : Tcl_NewObj();
}

CPlan* ReadPlan(Tcl_Interp* interp, Tcl_Obj* value) {
    return GetPtrFromAdmin<CPlan>(interp, value, PlanAdmin);
}

// Renames d; the hash list's refusal becomes the message.
void Rename(CStationDown* d, const char* name) {
    try {
        d->PutId(name);
    } catch (const char* message) {
        // The text goes through "%s" so that a percent sign in it is not taken for a format.
        ThrowMessage("%s", message);
    }
}

// A down is removed only while no handler runs: a running handler's
// context may hold it.
void RefuseWhileHandlers(const char* what) {
    if (HandlersRunning()) ThrowMessage("%s is not allowed while event handlers run", what);
}

// The reliability down must have no plan.
void NoPlan(CStationDown* d) {
    // A null d passes, since a reliability down that has not been made yet cannot have a plan.
    if (d && d->GetPlan())
        ThrowMessage("down state used with plan, not compatible to previous version");
}

// Without a fourth word the result is a list of {date turnoff|turnon} pairs from the first switch
// to the last. With "reset", spelled out in full, the list is cut back to its start and the result
// is empty.
int History(CStation* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 4, 2);
    CList<CSwitch>* history = s->GetOnOffList();
    if (objc == 4) {
        if (std::strcmp(Tcl_GetString(objv[3]), "reset") != 0)
            ThrowMessage("bad option \"%s\": must be reset or empty", Tcl_GetString(objv[3]));
        CSwitch* last = history->ListLast();
        // Works from the newest switch backwards and stops at one dated 0 or earlier, or at the
        // head, so a list with entries never becomes empty. Dates 0, 40, 90 leave 0; dates 40, 90
        // leave 40. The left neighbour is fetched before the element is unlinked and deleted.
        while (last && last->GetDate() > 0 && last != history->ListFirst()) {
            CSwitch* before = last->NextLeft();
            history->ListRemoveElement(last);
            delete last;
            last = before;
        }
        // A remaining switch that lies in the future is pulled back to the present and counts as
        // on. With Watch at 0, a head dated 40 becomes a turnon at 0. An empty history has no last
        // element and stays empty.
        if (last && last->GetDate() > Watch) {
            last->SetSwitchDate(Watch);
            last->SetOnOff(OnOffTurnOn);
        }
        Tcl_ResetResult(interp);
        return TCL_OK;
    }
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (CSwitch* w = history->ListFirst(); w; w = w->NextRight()) {
        Tcl_Obj* pair[2] = {
            Tcl_NewWideIntObj(w->GetDate()),
            Tcl_NewStringObj(w->GetOnOff() == OnOffTurnOff ? "turnoff" : "turnon", -1)};
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewListObj(2, pair));
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

}  // namespace

// Handles `$S down ...`. The words for the whole list are answered here, while id and index with
// further words pick one down and pass it to StationDownCmd. The bare form tells whether any down
// is active.
int StationDownListCmd(CStation* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CStationDownList* list = s->DownList();
    if (objc == 2) {
        Tcl_SetObjResult(interp, Flag(s->DownFirstDown(DlAll) != nullptr));
        return TCL_OK;
    }
    const int word = LookupWord(interp, objv[2], kDownListWords, "option");
    switch (word) {
        case DlwState:
            if (objc != 3) ThrowUsage(3);
            Tcl_SetObjResult(interp, NameObj(s->DownFirstDown(DlAll)));
            return TCL_OK;
        case DlwId: {
            if (objc == 3) {
                Tcl_Obj* names = Tcl_NewListObj(0, nullptr);
                for (CStationDown* d = list->ListFirst(); d; d = d->NextRight())
                    Tcl_ListObjAppendElement(nullptr, names, NameObj(d));
                Tcl_SetObjResult(interp, names);
                return TCL_OK;
            }
            const char* name = Tcl_GetString(objv[3]);
            // Four words add the down and return its name, whereas the longer form below only
            // searches. A mistyped name followed by an option thus raises an error instead of
            // creating a down.
            if (objc == 4) {
                Tcl_SetObjResult(interp, NameObj(s->DownAdd(name)));
                return TCL_OK;
            }
            CStationDown* d = list->FindElement(name);
            if (!d) ThrowMessage("down \"%s\" does not exist", name);
            return StationDownCmd(s, d, interp, objc, objv);
        }
        case DlwIndex: {
            CheckArity(objc, 4, 6, 3, "integer option ?value?");
            const long long i = ReadInteger(interp, objv[3]);
            const int n = list->Length();
            // Positions count from 1. With three downs 1 to 3 are accepted, and an empty list
            // refuses every index. The test runs on the 64-bit value, so the cast to int below
            // cannot cut it.
            if (i < 1 || i > n) throw IndexOutOfRangeException(1, n);
            CStationDown* d = list->ElementAtIndex(static_cast<int>(i));
            if (objc == 4) {
                Tcl_SetObjResult(interp, NameObj(d));
                return TCL_OK;
            }
            return StationDownCmd(s, d, interp, objc, objv);
        }
        case DlwNext:
            if (objc != 3) ThrowUsage(3);
            Tcl_SetObjResult(interp, NameObj(s->DownNextTurn()));
            return TCL_OK;
        case DlwLength:
            if (objc != 3) ThrowUsage(3);
            Tcl_SetObjResult(interp, Tcl_NewIntObj(list->Length()));
            return TCL_OK;
        case DlwClear:
            if (objc != 3) ThrowUsage(3);
            // The check comes before the list is touched, so a refused clear leaves every down in
            // place.
            RefuseWhileHandlers("down clear");
            s->DownClear();
            Tcl_ResetResult(interp);
            return TCL_OK;
        default:
            return History(s, interp, objc, objv);
    }
}

// Reads or sets one property of d. objv[4] is the option and objv[5] the value, whether d was
// found by id or by index. After a setting the property is read back from d, so the result shows
// what was really stored.
int StationDownCmd(CStation* s, CStationDown* d, Tcl_Interp* interp, int objc,
                   Tcl_Obj* const objv[]) {
    if (objc <= 4) ThrowUsage(3, "name option ?value?");
    const int option = LookupWord(interp, objv[4], kDownWords, "option");
    // Delay may take one word more than the others, because its objv[5] is itself a word for
    // DateCmd and a value can follow it.
    if (objc > (option == DwDelay ? 7 : 6)) ThrowUsage(3, "name option ?value?");
    Tcl_Obj* value = objc == 6 ? objv[5] : nullptr;
    switch (option) {
        case DwId:
            if (value) Rename(d, Tcl_GetString(value));
            Tcl_SetObjResult(interp, NameObj(d));
            return TCL_OK;
        case DwIndex:
            if (value) {
                int at = -1;
                // "end" and every negative number are passed on as -1, while 0 and anything above
                // the length are refused. With three downs, 2 stays 2, -5 becomes -1 and 4 raises
                // the range error.
                if (std::strcmp(Tcl_GetString(value), "end") != 0) {
                    const long long i = ReadInteger(interp, value);
                    const int n = s->DownList()->Length();
                    if (i == 0 || i > n) throw IndexOutOfRangeException(1, n);
                    at = i < 0 ? -1 : static_cast<int>(i);
                }
                d->MoveToIndex(at);
                s->DownReset();
            }
            Tcl_SetObjResult(interp, Tcl_NewIntObj(d->GetIndex()));
            return TCL_OK;
        case DwPlan:
            if (value) {
                CPlan* plan = ReadPlan(interp, value);
                // The second argument is true only while a model is being loaded and the kernel is
                // idle. StationPlanCmd leaves it at its default.
                d->PutPlan(plan, ModelLoading() && !KernelBusy());
                s->Schedule();
            }
            Tcl_SetObjResult(interp, PlanObj(d));
            return TCL_OK;
        case DwMttf:
        case DwMttr: {
            if (value) {
                CDistrib* distrib = nullptr;
                // The value is converted before d is changed, so a bad distribution leaves the old
                // one in force.
                CheckTcl(GetDistribFromObject(interp, value, &distrib));
                if (option == DwMttf)
                    d->PutMTTF(distrib);
                else
                    d->PutMTTR(distrib);
            }
            Tcl_Obj* form = GetObjFromDistrib(option == DwMttf ? d->GetMTTF() : d->GetMTTR());
            Tcl_SetObjResult(interp, form ? form : Tcl_NewObj());
            return TCL_OK;
        }
        case DwTrigger:
            if (value) {
                DownTriggerType trigger = DtNone;
                CheckTcl(tcl_GetTriggerTypeFromObj(interp, value, &trigger));
                d->PutTrigger(trigger);
                // A new trigger can change when the down is due, so the station is scheduled
                // again, as after a new plan or date.
                s->Schedule();
            }
            Tcl_SetObjResult(interp, triggerType2Obj(d->GetTrigger()));
            return TCL_OK;
        case DwLock:
            if (value) {
                DownLockType lock = DlAll;
                CheckTcl(tcl_GetLockTypeFromObj(interp, value, &lock));
                d->PutLock(lock);
            }
            Tcl_SetObjResult(interp, lockType2Obj(d->GetLock()));
            return TCL_OK;
        case DwState:
            if (value) d->PutDownByHand(ReadBoolean(interp, value));
            Tcl_SetObjResult(interp, Flag(d->GetDown()));
            return TCL_OK;
        case DwDate:
            if (value) {
                long long date = -1;
                tclObj2Time(interp, value, &date);
                d->PutDate(date);
                s->Schedule();
            }
            Tcl_SetObjResult(interp, time2tclObj(d->GetDate()));
            return TCL_OK;
        case DwScheduled:
            if (value) d->PutScheduled(ReadBoolean(interp, value));
            Tcl_SetObjResult(interp, Flag(d->GetScheduled()));
            return TCL_OK;
        case DwCatchup:
            if (value) d->PutCatchUp(ReadBoolean(interp, value));
            Tcl_SetObjResult(interp, Flag(d->GetCatchUp()));
            return TCL_OK;
        case DwRemove:
            // The general limit above lets six words through, so a stray value after remove is
            // refused here before anything is deleted.
            if (objc != 5) ThrowUsage(5);
            RefuseWhileHandlers("down remove");
            s->DownRemove(d);
            Tcl_ResetResult(interp);
            return TCL_OK;
        default: {
            // The date words scan texts with ::clock, which may run scripts
            // that remove the down or the station: they work on a copy.
            const ObjRef station(s);
            // The address alone does not identify the down: a new one could be allocated where a
            // removed one was. The serial is noted before any script can run and compared
            // afterwards.
            const uint64_t serial = d->GetSerial();
            CPeriod delay(*d->GetDelay());
            const int code = DateCmd(&delay, interp, 5, objc, objv);
            if (code != TCL_OK) return code;
            // The station is tested first, because s may dangle once scripts have run. d is only
            // compared as a pointer until it turns up in the list, and only then is its serial
            // read.
            bool found = false;
            if (station.IsAlive())
                for (CStationDown* x = s->DownList()->ListFirst(); x && !found; x = x->NextRight())
                    found = x == d && x->GetSerial() == serial;
            if (!found) ThrowMessage("down removed while its delay was set");
            *d->GetDelay() = delay;
            return TCL_OK;
        }
    }
}

int StationPlanCmd(CStation* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?object?");
    if (objc == 3) {
        CPlan* plan = ReadPlan(interp, objv[2]);
        // Noted before DownAdd, since afterwards a down that was already there could not be told
        // from a new one. Only a new one is taken back on failure; an existing one stays.
        const bool made = !s->DownList()->FindElement(kPower);
        CStationDown* d = s->DownAdd(kPower);
        try {
            d->PutPlan(plan);
        } catch (...) {
            // a refused plan leaves no new down behind
            if (made) s->DownRemove(d);
            throw;
        }
        s->Schedule();
    }
    // Reading never creates the down: without one named by kPower the result is empty.
    Tcl_SetObjResult(interp, PlanObj(s->DownList()->FindElement(kPower)));
    return TCL_OK;
}

// Serves `$S rest power|reliability`; StRest has already limited the call to three or four words.
// Downs store absolute dates while the script sees time from now: at Watch 100 a date of 250 reads
// as 150, and a negative date as -1.
int StationRestDownCmd(CStation* s, bool power, Tcl_Interp* interp, int objc,
                       Tcl_Obj* const objv[]) {
    CStationDownList* list = s->DownList();
    if (power) {
        if (objc == 4) ThrowMessage("rest \"power\" can not be set");
        CStationDown* d = list->FindElement(kPower);
        // The power date counts only while the down has a plan; otherwise the answer is -1, even
        // if a date is set.
        const long long date = d && d->GetPlan() ? d->GetDate() : -1;
        Tcl_SetObjResult(interp, time2tclObj(date < 0 ? -1 : date - Watch));
        return TCL_OK;
    }
    // Checked for reading as well as setting, and before DownAdd, so a refusal changes nothing.
    NoPlan(list->FindElement(kReliability));
    if (objc == 4) {
        long long t = -1;
        tclObj2Time(interp, objv[3], &t);
        // The limit is tested by subtraction because Watch + t could overflow. At Watch 100 a t of
        // 50 gives date 150; a negative or too large t gives -1, meaning no date, and then no
        // scheduling follows.
        const long long date = t < 0 || t > MAXTIME - Watch ? -1 : Watch + t;
        s->DownAdd(kReliability)->PutDate(date);
        if (date >= 0) s->Schedule();
    }
    CStationDown* d = list->FindElement(kReliability);
    const long long date = d ? d->GetDate() : -1;
    Tcl_SetObjResult(interp, time2tclObj(date < 0 ? -1 : date - Watch));
    return TCL_OK;
}

int StationDistribDownCmd(CStation* s, bool repair, Tcl_Interp* interp, int objc,
                          Tcl_Obj* const objv[]) {
    // StDistrib lets five words through for its busy form, so the tighter limit for repair and
    // failure is set here.
    if (objc > 4) ThrowUsage(3, "?distribCmd?");
    NoPlan(s->DownList()->FindElement(kReliability));
    if (objc == 4) {
        // The distribution is looked up before DownAdd, so an error raised by the lookup does not
        // leave a new down behind.
        CDistrib* distrib = GetPtrFromAdmin<CDistrib>(interp, objv[3], DistribAdmin);
        CStationDown* d = s->DownAdd(kReliability);
        if (repair)
            d->PutMTTR(distrib);
        else
            d->PutMTTF(distrib);
    }
    CStationDown* d = s->DownList()->FindElement(kReliability);
    Tcl_Obj* form = d ? GetObjFromDistrib(repair ? d->GetMTTR() : d->GetMTTF()) : nullptr;
    Tcl_SetObjResult(interp, form ? form : Tcl_NewObj());
    return TCL_OK;
}

int StationStateDownCmd(CStation* s, bool power, Tcl_Interp* interp, int objc,
                        Tcl_Obj* const objv[]) {
    const char* name = power ? kPower : kReliability;
    if (objc == 4) {
        const bool flag = ReadBoolean(interp, objv[3]);
        // Power is the opposite of down: `state power 1` ends the down named by kPower and `state
        // power 0` starts it, while `state down 1` starts the reliability down.
        s->DownAdd(name)->PutDownByHand(power ? !flag : flag);
    }
    CStationDown* d = s->DownList()->FindElement(name);
    // A missing down counts as not down, so a station without either reads power 1 and down 0, and
    // asking creates nothing.
    const bool down = d && d->GetDown();
    Tcl_SetObjResult(interp, Flag(power ? !down : down));
    return TCL_OK;
}

}  // namespace tav
