// The `shift` class command and the object command of a shift; the switch
// words are shared with clocks.
#include "cshift.h"

#include <cstring>
#include <vector>

#include "ccommon.h"
#include "cconv.h"
#include "clock.h"
#include "cobject.h"
#include "property.h"
#include "tclobjptr.h"

namespace tav {

namespace {

int shiftCounter = 1;

CObject* MakeShift(Tcl_Interp*) {
    return new CShift;
}

void DestroyShift(CObject* object) {
    DeleteShift(object);
}

PropertyStore& ShiftStore() {
    return ShiftProperties();
}

const ClassInfo kShiftClass = {"shift",           ShiftAdmin,  &shiftCounter, MakeShift,
                               Guarded<ShiftCmd>, DeleteShift, ShiftStore};

constexpr auto kShiftWords =
    JoinWords(kSharedObjectWords, {"cycle", "type", "date", "append", "length", "clear", "insert",
                                   "remove", "first", "get", "copy", "property"});
static_assert(kShiftWords.size() == ShEnd);

const char* const kTypeWord[] = {"type", nullptr};

void CheckPosition(int i, int n) {
    if (i < 1 || i > n) throw IndexOutOfRangeException(1, n);
}

// $shift cycle ?BOOLEAN?
// Result: the cycle flag as 0 or 1, after setting it.
int WordCycle(CShift* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?cycle?");
    if (objc == 3) s->setCycle(ReadBoolean(interp, objv[2]));
    Tcl_SetObjResult(interp, Tcl_NewIntObj(s->GetCycle() ? 1 : 0));
    return TCL_OK;
}

// $shift type ?INDEX ?BOOLEAN??
// Without an index every switch's on flag; else switch INDEX's, after
// setting it.
int WordType(CShift* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "?type?");
    if (objc == 2) return Get_ShiftSwitchTypeList(interp, s);
    const int i = CalendarPosition(interp, objv[2]);
    CheckPosition(i, s->GetLength());
    if (objc == 4) s->PutSwitchType(i, ReadBoolean(interp, objv[3]) ? SwitchOn : SwitchOff);
    Tcl_SetObjResult(interp, Tcl_NewIntObj(s->getSwitchType(i) == SwitchOn ? 1 : 0));
    return TCL_OK;
}

// $shift date ?INDEX ?TIME??
// Without an index every switch's date; else switch INDEX's, after setting
// it in date order. Dates are time texts ("Inf").
int WordDate(CShift* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "?date?");
    if (objc == 2) return Get_ShiftSwitchDateList(interp, s);
    const int i = CalendarPosition(interp, objv[2]);
    CheckPosition(i, s->GetLength());
    if (objc == 4) {
        long long date = 0;
        tclObj2Time(interp, objv[3], &date);
        s->PutSwitchDate(i, date);
    }
    Tcl_SetObjResult(interp, time2tclObj(s->setSwitchDate(i)));
    return TCL_OK;
}

// $shift append ?TIME ?type BOOLEAN??
// Without a date an on switch dated like the last one (result: the new
// length); with a date an on switch, or one of the given type, at its place
// in date order (result: its position).
int WordAppend(CShift* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 2 && objc != 3 && objc != 5) ThrowUsage(2, "?date? ?type? ?boolean?");
    if (objc == 2) {
        Tcl_SetObjResult(interp, Tcl_NewIntObj(s->appendSwitch()));
        return TCL_OK;
    }
    long long date = 0;
    tclObj2Time(interp, objv[2], &date);
    SwitchType type = SwitchOn;
    if (objc == 5) {
        LookupWord(interp, objv[3], kTypeWord, "option");
        type = ReadBoolean(interp, objv[4]) ? SwitchOn : SwitchOff;
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(s->addSwitch(date, type)));
    return TCL_OK;
}

// $shift insert ?-date? ?-type? LIST
// One switch per group of the list's elements, each group holding a date
// and/or an on flag in the order of the options; each is added at its place
// in date order as soon as its group is read, so a fault keeps the earlier
// ones. Result: the new length.
int InsertList(CShift* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    enum { OptDate, OptType };
    const int k = objc - 3;
    int option[2] = {-1, -1};
    for (int j = 0; j < k; ++j) {
        const char* word = Tcl_GetString(objv[2 + j]);
        if (std::strcmp(word, "-date") == 0)
            option[j] = OptDate;
        else if (std::strcmp(word, "-type") == 0)
            option[j] = OptType;
        else
            ThrowInvalidArgument("option must be -date or -type");
    }
    if (k == 2 && option[0] == option[1]) ThrowMessage("error: the same option is used twice");
    int n = 0;
    Tcl_Obj** elems = nullptr;
    CheckTcl(Tcl_ListObjGetElements(interp, objv[objc - 1], &n, &elems));
    if (n % k != 0)
        ThrowMessage("error: List length should be a multiple of the number of options");
    long long date = 0;
    SwitchType type = SwitchOn;
    for (int g = 0; g < n; g += k) {
        for (int j = 0; j < k; ++j) {
            Tcl_Obj* value = elems[g + j];
            if (option[j] == OptDate) {
                date = ReadInteger(interp, value);
                if (date < 0) ThrowInvalidArgument("date must be greater or equal 0");
            } else {
                type = ReadBoolean(interp, value) ? SwitchOn : SwitchOff;
            }
        }
        s->addSwitch(date, type);
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(s->GetLength()));
    return TCL_OK;
}

// $shift insert INDEX | insert ?-date? ?-type? LIST
// An on switch at INDEX dated like its predecessor, or the list form.
// Result: the new length.
int WordInsert(CShift* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc > 5) ThrowUsage(2, "?index?");
    if (objc == 2) ThrowMessage("error: the same option is used twice");
    if (objc > 3) return InsertList(s, interp, objc, objv);
    s->insertSwitch(CalendarPosition(interp, objv[2]));
    Tcl_SetObjResult(interp, Tcl_NewIntObj(s->GetLength()));
    return TCL_OK;
}

// $shift remove INDEX
// Removes switch INDEX (nothing on an empty shift). Result: the new length.
int WordRemove(CShift* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 3, 2, "?index?");
    s->eraseSwitch(CalendarPosition(interp, objv[2]));
    Tcl_SetObjResult(interp, Tcl_NewIntObj(s->GetLength()));
    return TCL_OK;
}

// $shift first ?-exact? DATE
// The position of the first switch dated DATE (an integer); without -exact
// failing that the last one before it; -1 when there is none.
int WordFirst(CShift* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 4, 2, "?-exact? date");
    if (objc == 4 && std::strcmp(Tcl_GetString(objv[2]), "-exact") != 0)
        ThrowInvalidArgument("invalid option \"%s\"", Tcl_GetString(objv[2]));
    const long long date = ReadInteger(interp, objv[objc - 1]);
    CSwitch* found = nullptr;
    Tcl_SetObjResult(interp, Tcl_NewIntObj(s->getIdx(date, objc == 4, &found)));
    return TCL_OK;
}

// $shift get OPTION ?OPTION? ?OPTION?
// Per switch, one element per option: -index its position, -date its date
// (-1 for Inf), -type 1 when it is on.
int WordGet(CShift* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 5, 2, "option ?option? ?option?");
    static const char* const options[] = {"-index", "-date", "-type"};
    SwitchProperties columns = {0, 0, 0};
    for (int j = 2; j < objc; ++j) {
        const char* word = Tcl_GetString(objv[j]);
        for (int k = 0; k < 3; ++k)
            if (std::strcmp(word, options[k]) == 0) columns[j - 2] = k + 1;
        if (columns[j - 2] == 0) ThrowInvalidArgument("option must be -index, -date or -type");
    }
    Tcl_SetObjResult(interp, s->getSwitchlist(interp, columns));
    return TCL_OK;
}

// $shift copy NAME
// A new shift with this one's cycle flag and switches. Result: the name.
int WordCopy(CShift* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 3, 2, "shiftCmdName");
    Object_CheckCreate(interp, Tcl_GetString(objv[2]));
    return Object_CreateCmd(interp, objv[2], Guarded<ShiftCmd>, new CShift(s), DeleteShift);
}

// shift ?used|table|count|create|property ...?
// Without a word an empty shift with an automatic name; the result is its name.
int Create_Shift(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc == 1) return CreateAutomatic(kShiftClass, interp);
    const int index = LookupWord(interp, objv[1], kClassWords, "option");
    return ClassCommand(kShiftClass, interp, index, objc, objv);
}

}  // namespace

int CalendarPosition(Tcl_Interp* interp, Tcl_Obj* word) {
    int i = 0;
    if (tclObj2ClampedInt(word, &i)) return i;
    CheckTcl(Tcl_GetIntFromObj(interp, word, &i));
    ThrowKeepResult();
}

int ShiftSwitchWord(CShift* s, Tcl_Interp* interp, int index, int objc, Tcl_Obj* const objv[]) {
    switch (index) {
        case ShCycle:
            return WordCycle(s, interp, objc, objv);
        case ShType:
            return WordType(s, interp, objc, objv);
        case ShDate:
            return WordDate(s, interp, objc, objv);
        case ShAppend:
            return WordAppend(s, interp, objc, objv);
        // $shift length
        case ShLength:
            CheckArity(objc, 2, 2, 2);
            Tcl_SetObjResult(interp, Tcl_NewIntObj(s->GetLength()));
            return TCL_OK;
        // $shift clear
        // Removes every switch and the object's own property values.
        case ShClear:
            CheckArity(objc, 2, 2, 2);
            s->CleanUp();
            if (ClockAdmin->Has(s)) ClockProperties().clear(s);
            Tcl_ResetResult(interp);
            return TCL_OK;
        case ShInsert:
            return WordInsert(s, interp, objc, objv);
        case ShRemove:
            return WordRemove(s, interp, objc, objv);
        case ShFirst:
            return WordFirst(s, interp, objc, objv);
        case ShGet:
            return WordGet(s, interp, objc, objv);
        default:
            ThrowInternalError("%d is not a switch word", index);
    }
}

// $shift ?option ...?
// The shared object words, the switch words, then copy and property.
int ShiftCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* s = static_cast<CShift*>(cd);
    int index = OwNamespace;
    if (objc > 1) index = LookupWord(interp, objv[1], kShiftWords, "option");
    switch (index) {
        case ShCopy:
            return WordCopy(s, interp, objc, objv);
        // $shift property KEY ?VALUE?
        case ShProperty:
            return ShiftProperties().evaluateObjCmd(interp, objc, objv, s);
        default:
            if (index >= ShCycle) return ShiftSwitchWord(s, interp, index, objc, objv);
            return ObjectCommand(s, "shift", interp, index, objc, objv);
    }
}

int Get_ShiftSwitchTypeList(Tcl_Interp* interp, CShift* shift) {
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (CSwitch* s = CShift::GetLength(shift) ? shift->FirstSwitch() : nullptr; s;
         s = s->NextRight())
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(s->GetType() == SwitchOn ? 1 : 0));
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

int Get_ShiftSwitchDateList(Tcl_Interp* interp, CShift* shift) {
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (CSwitch* s = CShift::GetLength(shift) ? shift->FirstSwitch() : nullptr; s;
         s = s->NextRight())
        Tcl_ListObjAppendElement(nullptr, list, time2tclObj(s->GetDate()));
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

int CreateShiftCmd(CShift* object, Tcl_Interp* interp) {
    if (!object) {
        Tcl_AppendResult(interp, "object-limit reached", (char*)nullptr);
        return TCL_ERROR;
    }
    TclObjPtr name(Object_FindCommandObj(interp, "shift", &shiftCounter));
    return Object_CreateCmd(interp, name.get(), Guarded<ShiftCmd>, object, DeleteShift);
}

void DeleteShift(ClientData object) {
    if (DeferDestruction(DeleteShift, object)) return;
    auto* s = static_cast<CShift*>(object);
    if (!s || !ShiftAdmin->Has(s)) return;
    s->Retire();
    delete s;
}

void ShiftIdReset() {
    shiftCounter = 1;
}

void Init_Shift(Tcl_Interp* interp) {
    ResetArea(interp, ShiftAdmin, DestroyShift);
    ShiftIdReset();
}

int shift_Init(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "shift", Guarded<Create_Shift>, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace tav
