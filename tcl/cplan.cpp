// The `plan` class command and the object command of a plan.
#include "cplan.h"

#include <algorithm>

#include "ccommon.h"
#include "cconv.h"
#include "cobject.h"
#include "csearch.h"
#include "cshift.h"
#include "date.h"
#include "property.h"
#include "shift.h"
#include "tclobjptr.h"

namespace tav {

namespace {

int planCounter = 1;

// The largest shift period in days (an unsigned 32-bit count).
constexpr long long kMaxPeriod = 4294967295LL;

CObject* MakePlan(Tcl_Interp*) {
    return new CPlan;
}

void DestroyPlan(CObject* object) {
    DeletePlan(object);
}

PropertyStore& PlanStore() {
    return PlanProperties();
}

int PlanCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

const ClassInfo kPlanClass = {"plan",           PlanAdmin,  &planCounter, MakePlan,
                              Guarded<PlanCmd>, DeletePlan, PlanStore};

constexpr auto kPlanWords =
    JoinWords(kSharedObjectWords, {"shift", "begin", "end", "power", "down", "rest", "append",
                                   "length", "clear", "insert", "remove", "period", "property"});
enum PlanWord {
    PwShift = OwShared,
    PwBegin,
    PwEnd,
    PwPower,
    PwDown,
    PwRest,
    PwAppend,
    PwLength,
    PwClear,
    PwInsert,
    PwRemove,
    PwPeriod,
    PwProperty,
    PwEnd_
};
static_assert(kPlanWords.size() == PwEnd_);

void CheckPosition(int i, int n) {
    if (i < 1 || i > n) throw IndexOutOfRangeException(1, n);
}

// A date to ask plan p about: seconds or a date text, never Inf. A text
// that does not convert leaves "can not convert date" and the text in
// quotes after what the conversion left. Texts are scanned by ::clock,
// whose script may delete the plan.
long long ReadPlanDate(Tcl_Interp* interp, Tcl_Obj* value, CPlan* p) {
    const ObjRef alive(p);
    CDate date;
    date.PutInfAllowed(false);
    if (date.Convert(value) != 0) {
        Tcl_AppendResult(interp, "can not convert date \"", Tcl_GetString(value), "\"",
                         (char*)nullptr);
        ThrowKeepResult();
    }
    if (!alive.IsAlive()) ThrowMessage("plan deleted while its date was read");
    return date.Get();
}

// The shift of `append` and `insert`: a shift by name (no clock).
CShift* ReadShift(Tcl_Interp* interp, Tcl_Obj* word, Tcl_Obj* name, const char* what) {
    if (Tcl_GetCharLength(name) == 0)
        ThrowMessage("%s: empty shift can not be %s", Tcl_GetString(word), what);
    return GetPtrFromAdmin<CShift>(interp, name, ShiftAdmin);
}

// Checks index1..index2 (-1: the last) and appends one value per entry.
template <typename F>
int EntryList(Tcl_Interp* interp, CPlan* plan, int index1, int index2, F value) {
    const int n = CPlan::GetLength(plan);
    if (index1 < 1 || index1 > n) {
        if (n == 0) ThrowMessage("wrong index1: no shift objects appended");
        throw IndexOutOfRangeException("index1", 1, n);
    }
    if (index2 == -1) index2 = n;
    if (index2 < index1 || index2 > n) throw IndexOutOfRangeException("index2", index1, n);
    Tcl_ResetResult(interp);
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (int i = index1; i <= index2; ++i)
        Tcl_ListObjAppendElement(nullptr, list, value(plan->GetEntry(i)));
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

// $plan shift ?INDEX1 ?INDEX2??
// The command names of the entries' shifts (empty for an entry without one).
int WordShift(CPlan* p, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "?index1 index2?");
    if (objc == 2) {
        if (p->GetLength() == 0) return TCL_OK;
        return Get_PlanShiftList(interp, p, 1, -1);
    }
    const int i1 = CalendarPosition(interp, objv[2]);
    // a given index2 below 1 is refused, never read as "the last"
    const int i2 = objc == 4 ? std::max(CalendarPosition(interp, objv[3]), 0) : i1;
    return Get_PlanShiftList(interp, p, i1, i2);
}

// $plan begin ?INDEX ?TIME??  |  $plan end ?INDEX ?TIME??
// Every entry's begin (end), or entry INDEX's after setting it. A finite end
// may not come before the begin.
int WordWindow(CPlan* p, bool begin, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "?index? ?date?");
    const int n = p->GetLength();
    if (objc == 2) {
        if (n == 0) return TCL_OK;
        return begin ? Get_PlanBeginList(interp, p, 1, -1) : Get_PlanEndList(interp, p, 1, -1);
    }
    const int i = CalendarPosition(interp, objv[2]);
    CheckPosition(i, n);
    if (objc == 4) {
        long long date = 0;
        tclObj2Time(interp, objv[3], &date);
        if (begin) {
            p->PutPlanBegin(i, date);
        } else {
            const long long b = p->GetPlanBegin(i);
            if (date >= 0 && (b < 0 || b > date)) ThrowMessage("end cannot be before begin!");
            p->PutPlanEnd(i, date);
        }
    }
    Tcl_SetObjResult(interp, time2tclObj(begin ? p->GetPlanBegin(i) : p->GetPlanEnd(i)));
    return TCL_OK;
}

// $plan power ?DATE?  |  $plan down ?DATE?
// 1 when the stations the plan rules are on (off) at DATE (default now).
int WordPower(CPlan* p, bool down, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2);
    const long long date = objc == 3 ? ReadPlanDate(interp, objv[2], p) : -1;
    const bool isDown = p->GetDown(date);
    Tcl_SetObjResult(interp, Tcl_NewIntObj(isDown == down ? 1 : 0));
    return TCL_OK;
}

// $plan rest ?BOOLEAN ?DATE??
// Without words the time from now to the plan's next change (the nearer of
// the next switch off and on, "Inf" when neither comes); with BOOLEAN the
// rest until the stations are switched on (true) or off, from DATE.
int WordRest(CPlan* p, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "?boolean ?date??");
    if (objc == 2) {
        const long long off = p->GetRest(false, -1);
        const long long on = p->GetRest(true, -1);
        long long r = off;
        if (r < 0 || (on >= 0 && on < r)) r = on;
        Tcl_SetObjResult(interp, time2tclObj(r));
        return TCL_OK;
    }
    const bool untilOn = ReadBoolean(interp, objv[2]);
    const long long date = objc == 4 ? ReadPlanDate(interp, objv[3], p) : -1;
    Tcl_SetObjResult(interp, time2tclObj(p->GetRest(untilOn, date)));
    return TCL_OK;
}

// $plan append SHIFT
// A new entry (begin 0, end open, period 1) with SHIFT. Result: the new length.
int WordAppend(CPlan* p, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 3, 2, "shiftCmd");
    p->AppendPlan(ReadShift(interp, objv[1], objv[2], "appended"));
    Tcl_SetObjResult(interp, Tcl_NewIntObj(p->GetLength()));
    return TCL_OK;
}

// $plan insert INDEX SHIFT
// A new entry with SHIFT at INDEX (1..length). Result: the new length.
int WordInsert(CPlan* p, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 4, 4, 2, "index object");
    const int i = CalendarPosition(interp, objv[2]);
    CheckPosition(i, p->GetLength());
    p->InsertPlan(i, ReadShift(interp, objv[1], objv[3], "inserted"));
    Tcl_SetObjResult(interp, Tcl_NewIntObj(p->GetLength()));
    return TCL_OK;
}

// $plan remove INDEX
// Removes entry INDEX. Result: the new length.
int WordRemove(CPlan* p, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 3, 2, "index");
    p->ErasePlan(CalendarPosition(interp, objv[2]));
    Tcl_SetObjResult(interp, Tcl_NewIntObj(p->GetLength()));
    return TCL_OK;
}

// A period in days: 1..4294967295.
long long ReadPeriod(Tcl_Interp* interp, Tcl_Obj* value) {
    // read as an integer first: beyond 64 bits Tcl then holds a big one
    Tcl_WideInt ignored = 0;
    Tcl_GetWideIntFromObj(nullptr, value, &ignored);
    if (IsBigInteger(value)) {
        if (IsNegativeBigInteger(value)) ThrowInvalidArgument("period must be greater or equal 1");
        throw IntegerOverflowException(value, kMaxPeriod);
    }
    const long long days = ReadInteger(interp, value);
    if (days < 1) ThrowInvalidArgument("period must be greater or equal 1");
    if (days > kMaxPeriod) throw IntegerOverflowException(value, kMaxPeriod);
    return days;
}

// $plan period ?INDEX ?DAYS??
// Every entry's period in days, or entry INDEX's. Setting it answers 1 when
// the plan is down now, else 0.
int WordPeriod(CPlan* p, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "?index? ?period?");
    const int n = p->GetLength();
    if (objc == 2) {
        Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
        for (CPlanContainer* e = p->GetEntries()->ListFirst(); e; e = e->NextRight())
            Tcl_ListObjAppendElement(nullptr, list, Tcl_NewWideIntObj(e->GetPeriod()));
        Tcl_SetObjResult(interp, list);
        return TCL_OK;
    }
    const int i = CalendarPosition(interp, objv[2]);
    if (i < 1 || i > n) throw IndexOutOfRangeException("index", 1, n);
    if (objc == 3) {
        Tcl_SetObjResult(interp, Tcl_NewWideIntObj(p->getShiftPeriod(i)));
        return TCL_OK;
    }
    const bool down = p->PutShiftPeriod(i, static_cast<uint32_t>(ReadPeriod(interp, objv[3])));
    Tcl_SetObjResult(interp, Tcl_NewIntObj(down ? 1 : 0));
    return TCL_OK;
}

// $plan ?option ...?
// The shared object words, then the plan's own.
int PlanCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* p = static_cast<CPlan*>(cd);
    int index = OwNamespace;
    if (objc > 1) index = LookupWord(interp, objv[1], kPlanWords, "option");
    switch (index) {
        case PwShift:
            return WordShift(p, interp, objc, objv);
        case PwBegin:
            return WordWindow(p, true, interp, objc, objv);
        case PwEnd:
            return WordWindow(p, false, interp, objc, objv);
        case PwPower:
            return WordPower(p, false, interp, objc, objv);
        case PwDown:
            return WordPower(p, true, interp, objc, objv);
        case PwRest:
            return WordRest(p, interp, objc, objv);
        case PwAppend:
            return WordAppend(p, interp, objc, objv);
        // $plan length
        case PwLength:
            CheckArity(objc, 2, 2, 2);
            Tcl_SetObjResult(interp, Tcl_NewIntObj(p->GetLength()));
            return TCL_OK;
        // $plan clear
        // Removes every entry and the plan's own property values.
        case PwClear:
            CheckArity(objc, 2, 2, 2);
            p->Clear();
            Tcl_ResetResult(interp);
            return TCL_OK;
        case PwInsert:
            return WordInsert(p, interp, objc, objv);
        case PwRemove:
            return WordRemove(p, interp, objc, objv);
        case PwPeriod:
            return WordPeriod(p, interp, objc, objv);
        // $plan property KEY ?VALUE?
        case PwProperty:
            return PlanProperties().evaluateObjCmd(interp, objc, objv, p);
        default:
            return ObjectCommand(p, "plan", interp, index, objc, objv);
    }
}

// plan ?used|table|count|create|property ...?
// Without a word an empty plan with an automatic name; the result is its name.
int Create_Plan(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc == 1) return CreateAutomatic(kPlanClass, interp);
    const int index = LookupWord(interp, objv[1], kClassWords, "option");
    return ClassCommand(kPlanClass, interp, index, objc, objv);
}

}  // namespace

int Get_PlanShiftList(Tcl_Interp* interp, CPlan* plan, int index1, int index2) {
    return EntryList(interp, plan, index1, index2,
                     [](CPlanContainer* e) { return GetFullCmdObj(e->GetShift()); });
}

int Get_PlanBeginList(Tcl_Interp* interp, CPlan* plan, int index1, int index2) {
    return EntryList(interp, plan, index1, index2,
                     [](CPlanContainer* e) { return time2tclObj(e->GetBegin()); });
}

int Get_PlanEndList(Tcl_Interp* interp, CPlan* plan, int index1, int index2) {
    return EntryList(interp, plan, index1, index2,
                     [](CPlanContainer* e) { return time2tclObj(e->GetEnd()); });
}

int CreatePlanCmd(CPlan* object, Tcl_Interp* interp) {
    if (!object) {
        Tcl_AppendResult(interp, "object-limit reached", (char*)nullptr);
        return TCL_ERROR;
    }
    TclObjPtr name(Object_FindCommandObj(interp, "plan", &planCounter));
    return Object_CreateCmd(interp, name.get(), Guarded<PlanCmd>, object, DeletePlan);
}

void DeletePlan(ClientData object) {
    if (DeferDestruction(DeletePlan, object)) return;
    auto* p = static_cast<CPlan*>(object);
    if (!p || !PlanAdmin->Has(p)) return;
    p->Retire();
    delete p;
}

void PlanIdReset() {
    planCounter = 1;
}

void Init_Plan(Tcl_Interp* interp) {
    ResetArea(interp, PlanAdmin, DestroyPlan);
    PlanIdReset();
}

int plan_Init(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "plan", Guarded<Create_Plan>, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace tav
