// The `clk` class command, the global clock and the object command of a
// clock; the switch words are those of shifts.
#include "cclock.h"

#include <algorithm>

#include "ccommon.h"
#include "cconv.h"
#include "cobject.h"
#include "cshift.h"
#include "date.h"
#include "property.h"
#include "tclobjptr.h"

namespace tav {

namespace {

int clockCounter = 1;

CObject* MakeClock(Tcl_Interp*) {
    return new CClock;
}

void DestroyClock(CObject* object) {
    DeleteClock(object);
}

PropertyStore& ClockStore() {
    return ClockProperties();
}

int ClockCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

const ClassInfo kClockClass = {"clk",       ClockAdmin, &clockCounter, MakeClock, Guarded<ClockCmd>,
                               DeleteClock, ClockStore};

constexpr auto kClockClassWords = JoinWords(kSharedClassWords, {"start", "period", "trigger"});
enum ClockClassWord { CcStart = CwShared, CcPeriod, CcTrigger, CcEnd };
static_assert(kClockClassWords.size() == CcEnd);

// The switch words keep the positions they have in a shift's table.
constexpr auto kClockWords = JoinWords(
    kSharedObjectWords, {"cycle", "type", "date", "append", "length", "clear", "insert", "remove",
                         "first", "get", "copy", "property", "next", "rest", "trigger"});
enum ClockWord { CkCopy = ShCopy, CkProperty, CkNext, CkRest, CkTrigger, CkEnd };
static_assert(kClockWords.size() == CkEnd);

// The global clock, the newest one, made (trigger on) when there is none,
// then reshaped: cyclic, with exactly two switches.
CClock* GlobalClock(Tcl_Interp* interp) {
    if (!CAdmin::First(ClockAdmin)) {
        CheckTcl(CreateAutomatic(kClockClass, interp));
        static_cast<CClock*>(CAdmin::First(ClockAdmin))->PutTrigger(true);
    }
    auto* c = static_cast<CClock*>(CAdmin::First(ClockAdmin));
    c->setCycle(true);
    while (c->GetLength() > 2) c->eraseSwitch(c->GetLength());
    while (c->GetLength() < 2) c->appendSwitch();
    return c;
}

// clk start ?TIME?
// Moves the global clock's first switch to TIME, keeping the period.
// Result: the start as time text.
int ClassStart(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?value?");
    CClock* c = GlobalClock(interp);
    if (objc == 3) {
        long long s = 0;
        tclObj2Time(interp, objv[2], &s);
        const long long s1 = c->setSwitchDate(1);
        const long long d2 = c->setSwitchDate(2);
        long long next = -1;
        if (s >= 0 && s1 >= 0 && d2 >= 0) {
            const long long period = d2 - s1;
            if (s > MAXTIME - period) throw IntegerOverflowException(objv[2], MAXTIME - period);
            next = s + period;
        }
        c->PutSwitchDate(2, -1);
        c->PutSwitchDate(1, s);
        c->PutSwitchDate(2, next);
    }
    Tcl_SetObjResult(interp, time2tclObj(c->setSwitchDate(1)));
    return TCL_OK;
}

// clk period ?TIME?
// Sets the global clock's second switch TIME after its first. Result: the
// period as time text ("Inf" when the start or the second switch is Inf).
int ClassPeriod(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?value?");
    CClock* c = GlobalClock(interp);
    const long long s1 = c->setSwitchDate(1);
    if (objc == 3) {
        long long p = 0;
        tclObj2Time(interp, objv[2], &p);
        long long next = -1;
        if (s1 >= 0 && p >= 0) {
            if (p > MAXTIME - s1) throw IntegerOverflowException(objv[2], MAXTIME - s1);
            next = s1 + p;
        }
        c->PutSwitchDate(2, next);
    }
    const long long d2 = c->setSwitchDate(2);
    Tcl_SetObjResult(interp, time2tclObj(s1 < 0 ? -1 : d2 - s1));
    return TCL_OK;
}

// clk trigger ?BOOLEAN?
// Whether the global clock takes snapshots, after setting it.
int ClassTrigger(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?value?");
    CClock* c = GlobalClock(interp);
    if (objc == 3) c->PutTrigger(ReadBoolean(interp, objv[2]));
    Tcl_SetObjResult(interp, Tcl_NewIntObj(c->GetTrigger() ? 1 : 0));
    return TCL_OK;
}

// clk ?used|table|count|create|property|start|period|trigger ...?
// Without a word a clock without switches with an automatic name; the result
// is its name. Every new clock becomes the global one.
int Create_Clock(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc == 1) return CreateAutomatic(kClockClass, interp);
    const int index = LookupWord(interp, objv[1], kClockClassWords, "option");
    switch (index) {
        case CcStart:
            return ClassStart(interp, objc, objv);
        case CcPeriod:
            return ClassPeriod(interp, objc, objv);
        case CcTrigger:
            return ClassTrigger(interp, objc, objv);
        default:
            return ClassCommand(kClockClass, interp, index, objc, objv);
    }
}

// $clk copy NAME
// A new clock with this one's switches, cycle flag, trigger and cycle
// values; its next tick is found at its first use. Result: the name.
int WordCopy(CClock* c, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 3, 2, "shiftCmdName");
    Object_CheckCreate(interp, Tcl_GetString(objv[2]));
    return Object_CreateCmd(interp, objv[2], Guarded<ClockCmd>, new CClock(c), DeleteClock);
}

// $clk next ?INDEX?
// Makes switch INDEX the start of the next recalculation. Result: the
// position of the next switch, 0 when there is none.
int WordNext(CClock* c, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?index?");
    if (objc == 3) {
        const int i = CalendarPosition(interp, objv[2]);
        if (i < 1 || i > c->GetLength()) throw IndexOutOfRangeException(1, c->GetLength());
        c->PutNextIndex(i);
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(c->GetNextIndex()));
    return TCL_OK;
}

// $clk rest
// The time from now to the next tick, "Inf" when none comes.
int WordRest(CClock* c, Tcl_Interp* interp, int objc, Tcl_Obj* const[]) {
    CheckArity(objc, 2, 2, 2);
    const long long t = c->GetNextClock();
    Tcl_SetObjResult(interp, time2tclObj(t < 0 ? -1 : std::max(t - Watch, 0LL)));
    return TCL_OK;
}

// $clk trigger ?BOOLEAN?
// Whether the clock takes snapshots, after setting it.
int WordTrigger(CClock* c, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?boolean?");
    if (objc == 3) c->PutTrigger(ReadBoolean(interp, objv[2]));
    Tcl_SetObjResult(interp, Tcl_NewIntObj(c->GetTrigger() ? 1 : 0));
    return TCL_OK;
}

// $clk ?option ...?
// The shared object words, the switch words of shifts, then the clock's own.
int ClockCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* c = static_cast<CClock*>(cd);
    int index = OwNamespace;
    if (objc > 1) index = LookupWord(interp, objv[1], kClockWords, "option");
    switch (index) {
        case CkCopy:
            return WordCopy(c, interp, objc, objv);
        // $clk property KEY ?VALUE?
        case CkProperty:
            return ClockProperties().evaluateObjCmd(interp, objc, objv, c);
        case CkNext:
            return WordNext(c, interp, objc, objv);
        case CkRest:
            return WordRest(c, interp, objc, objv);
        case CkTrigger:
            return WordTrigger(c, interp, objc, objv);
        default:
            if (index >= ShCycle) return ShiftSwitchWord(c, interp, index, objc, objv);
            return ObjectCommand(c, "clk", interp, index, objc, objv);
    }
}

}  // namespace

int CreateClockCmd(CClock* object, Tcl_Interp* interp) {
    if (!object) {
        Tcl_AppendResult(interp, "object-limit reached", (char*)nullptr);
        return TCL_ERROR;
    }
    TclObjPtr name(Object_FindCommandObj(interp, "clk", &clockCounter));
    return Object_CreateCmd(interp, name.get(), Guarded<ClockCmd>, object, DeleteClock);
}

void DeleteClock(ClientData object) {
    if (DeferDestruction(DeleteClock, object)) return;
    auto* c = static_cast<CClock*>(object);
    if (!c || !ClockAdmin->Has(c)) return;
    c->Retire();
    delete c;
}

void ClockIdReset() {
    clockCounter = 1;
}

void Init_Clock(Tcl_Interp* interp) {
    ResetArea(interp, ClockAdmin, DestroyClock);
    ClockIdReset();
}

int clock_Init(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "clk", Guarded<Create_Clock>, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace tav
