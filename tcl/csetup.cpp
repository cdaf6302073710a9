// The `setup` class command, the object command of a setup attribute, the
// station's `setup` words and the kernel's readers of a setup's Tcl values.
#include "csetup.h"

#include "tclprivate.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ccommon.h"
#include "cconv.h"
#include "ccontext.h"
#include "cdate.h"
#include "cobject.h"
#include "constr.h"
#include "csearch.h"
#include "property.h"
#include "tclobjptr.h"

namespace tav {

namespace {

int setupCounter = 1;

// Words that change a station's attributes or what an attribute asks of the
// jobs: refused while handlers run (their walks rely on them).
void RefuseInHandlers(const char* words) {
    if (HandlersRunning()) ThrowMessage("%s is not allowed while event handlers run", words);
}

// "remove" or a unique prefix of it.
bool IsRemove(Tcl_Obj* word) {
    static const char* const kRemove[] = {"remove", nullptr};
    int index = 0;
    return Tcl_GetIndexFromObj(nullptr, word, kRemove, "option", 0, &index) == TCL_OK;
}

// A setup's command name; empty for one without (it lost its name).
Tcl_Obj* SetupName(CSetup* setup) {
    return GetFullCmdObj(setup);
}

Tcl_Obj* Pair(Tcl_Obj* a, Tcl_Obj* b) {
    Tcl_Obj* pair[2] = {a, b};
    return Tcl_NewListObj(2, pair);
}

Tcl_Obj* Limit(int limit) {
    return limit < 0 ? OBJ_INF : Tcl_NewIntObj(limit);
}

Tcl_Obj* StateObj(Tcl_Obj* state) {
    return state ? state : Tcl_NewObj();
}

// ---- the class command ----

CObject* MakeSetup(Tcl_Interp*) {
    return new CSetup;
}

PropertyStore& SetupStore() {
    return SetupProperties();
}

const ClassInfo kSetupClass = {"setup",           SetupAdmin,  &setupCounter, MakeSetup,
                               Guarded<SetupCmd>, DeleteSetup, SetupStore};

// setup count
// The setups with a command.
int ClassCount(Tcl_Interp* interp, int objc) {
    CheckArity(objc, 2, 2, 2);
    int n = 0;
    for (CObject* o = CAdmin::First(SetupAdmin); o; o = o->Next())
        if (GetObjectCmdObj(o)) ++n;
    Tcl_SetObjResult(interp, Tcl_NewIntObj(n));
    return TCL_OK;
}

// setup ?used|table|count|create|property ...?
// Without a word a setup with an automatic name; the result is its name.
int Create_Setup(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc == 1) return CreateAutomatic(kSetupClass, interp);
    const int index = LookupWord(interp, objv[1], kClassWords, "option");
    if (index == CwCount) return ClassCount(interp, objc);
    return ClassCommand(kSetupClass, interp, index, objc, objv);
}

// ---- the object command ----

constexpr auto kSetupWords = JoinWords(
    kSharedObjectWords, {"time", "limit", "used", "state", "group", "minstatetime", "maxstatetime",
                         "maxleadtime", "maxidletime", "variable", "station", "clear", "property"});
enum SetupWord {
    SwTime = OwShared,
    SwLimit,
    SwUsed,
    SwState,
    SwGroup,
    SwMinStateTime,
    SwMaxStateTime,
    SwMaxLeadTime,
    SwMaxIdleTime,
    SwVariable,
    SwStation,
    SwClear,
    SwProperty,
    SwEnd
};
static_assert(kSetupWords.size() == SwEnd);

// $S time ?FROM TO ?VALUE|remove?? | $S time VALUE
// The table; the time of a change from FROM to TO as the kernel finds it (0
// when nothing matches); or the pair's own entry set through the date words
// ("remove" deletes it). One word alone sets the pair "*" "*". A refused
// value leaves the table as it was.
int SeTime(CSetup* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc > 5) ThrowUsage(2, "?fromState toState ?value??");
    if (objc == 2) {
        Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
        for (CSetupEntry* row = s->GetTimes()->First(); row; row = row->NextRight()) {
            for (CSetupEntry* cell = row->First()->First(); cell; cell = cell->NextRight()) {
                Tcl_Obj* item[3] = {Tcl_NewStringObj(row->GetKey(), -1),
                                    Tcl_NewStringObj(cell->GetKey(), -1),
                                    time2tclObj(cell->Time()->Get())};
                Tcl_ListObjAppendElement(nullptr, list, Tcl_NewListObj(3, item));
            }
        }
        Tcl_SetObjResult(interp, list);
        return TCL_OK;
    }
    if (objc == 4) {
        CPeriod* time =
            s->GetSetupTime(Tcl_GetString(objv[2]), Tcl_GetString(objv[3]), true, false);
        Tcl_SetObjResult(interp, time2tclObj(time ? time->Get() : 0));
        return TCL_OK;
    }
    const std::string from = objc == 3 ? "*" : Tcl_GetString(objv[2]);
    const std::string to = objc == 3 ? "*" : Tcl_GetString(objv[3]);
    const int at = objc == 3 ? 2 : 4;
    if (IsRemove(objv[at])) {
        s->ClearTime(from.c_str(), to.c_str());
        Tcl_ResetResult(interp);
        return TCL_OK;
    }
    // the date words work on a copy: a date text runs ::clock, which may
    // delete the setup meanwhile
    CPeriod work;
    if (CSetupEntry* cell = s->GetTimeEntry(from.c_str(), to.c_str(), false, false))
        work.Restore(cell->Time()->Get(), cell->Time()->GetGiven());
    ObjRef alive(s);
    const int code = DateCmd(&work, interp, at, objc, objv);
    if (code != TCL_OK) return code;
    if (!alive.IsAlive()) ThrowMessage("setup deleted while its time was set");
    // the value given comes along, for the files
    s->GetSetupTime(from.c_str(), to.c_str(), false, true)->Restore(work.Get(), work.GetGiven());
    return code;
}

// $S limit ?STATE ?LIMIT|remove??
// The group's limits; the limit that applies to STATE ("Inf": none); or
// the limit of exactly STATE set (a negative number or "Inf": none) or
// removed.
int SeLimit(CSetup* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc >= 5) ThrowUsage(2, "?value? ?int?");
    if (objc == 2) {
        Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
        if (CSetupEntry* group = s->GetGroup())
            for (CSetupEntry* l = group->First()->First(); l; l = l->NextRight())
                Tcl_ListObjAppendElement(
                    nullptr, list, Pair(Tcl_NewStringObj(l->GetKey(), -1), Limit(l->GetValue())));
        Tcl_SetObjResult(interp, list);
        return TCL_OK;
    }
    const char* state = Tcl_GetString(objv[2]);
    if (objc == 4) {
        if (IsRemove(objv[3])) {
            s->ClearLimit(state);
            Tcl_ResetResult(interp);
            return TCL_OK;
        }
        double value = 0.0;
        CheckTcl(tclObj2Space(interp, objv[3], &value, SPACE_INF));
        s->PutLimit(state, value < 0 ? -1 : static_cast<int>(value));
    }
    Tcl_SetObjResult(interp, Limit(s->GetLimit(state)));
    return TCL_OK;
}

// $S used ?STATE?
// The group's use counts; or the count of exactly STATE (an entry of 0 is
// made when there is none).
int SeUsed(CSetup* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc >= 4) ThrowUsage(2, "?value?");
    if (objc == 3) {
        Tcl_SetObjResult(interp, Tcl_NewIntObj(s->GetUsed(Tcl_GetString(objv[2]))));
        return TCL_OK;
    }
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    if (CSetupEntry* group = s->GetGroup())
        for (CSetupEntry* c = group->Second()->First(); c; c = c->NextRight())
            Tcl_ListObjAppendElement(
                nullptr, list,
                Pair(Tcl_NewStringObj(c->GetKey(), -1), Tcl_NewIntObj(c->GetValue())));
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

// $S state ?ready|setup|busy|WORD?
// The phase a station job shows while a changeover runs: the three words
// exactly, any other word the unnamed fourth phase. Result: its word.
int SeState(CSetup* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc >= 4) ThrowUsage(2, "?string?");
    if (objc == 3) {
        const char* word = Tcl_GetString(objv[2]);
        int phase = SjBusyType;
        for (int i = SjReady; i <= SjBusy; ++i)
            if (std::strcmp(word, BusyString[i]) == 0) phase = i;
        s->GetNeed()->PutBusyType(phase);
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(BusyString[s->GetNeed()->GetBusyType()], -1));
    return TCL_OK;
}

// $S group ?NAME?
// The group whose limits and counts the setup shares; a new name moves it
// there. Result: the group name.
int SeGroup(CSetup* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc >= 4) ThrowUsage(2, "?string?");
    if (objc == 3) {
        RefuseInHandlers("setup group");
        s->PutGroupName(Tcl_GetString(objv[2]));
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(s->GetGroupName(), -1));
    return TCL_OK;
}

const char* const kWorkWords[] = {"work", "total", nullptr};

// A bound's value: "Inf" (-1), or an integer from lowest to 2147483647,
// judged by value.
int ReadBound(Tcl_Obj* word, int lowest) {
    const char* text = Tcl_GetString(word);
    if (std::strcmp(text, "Inf") == 0) return -1;
    long long value = 0;
    if (!tclObj2WideByValue(word, &value))
        ThrowMessage("bad option \"%s\": must be %s or a date-time", text, "type");
    if (value > INT32_MAX) throw IntegerOverflowException(word, INT32_MAX);
    if (value < lowest) ThrowInvalidArgument("time must be greater or equal 0");
    return static_cast<int>(value);
}

// $S minstatetime|maxstatetime|maxleadtime|maxidletime ?VALUE|type ?work|total??
// A time bound (whole seconds, "Inf" for none; minstatetime takes -1 for
// never), or whether it counts work time only. Words after VALUE are ignored.
int SeBound(CSetup* s, int word, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    bool (CSetup::*flag)() const = &CSetup::isMinSetupStateTimeInWorktime;
    void (CSetup::*putFlag)(bool) = &CSetup::setMinSetupStateTimeInWorktime;
    int (CSetup::*get)() const = &CSetup::GetMinStateTime;
    void (CSetup::*put)(int) = &CSetup::PutMinStateTime;
    switch (word) {
        case SwMaxStateTime:
            flag = &CSetup::isMaxSetupStateTimeInWorktime;
            putFlag = &CSetup::setMaxSetupStateTimeInWorktime;
            get = &CSetup::GetMaxStateTime;
            put = &CSetup::PutMaxStateTime;
            break;
        case SwMaxLeadTime:
            flag = &CSetup::isMaxLeadTimeInWorktime;
            putFlag = &CSetup::setMaxLeadTimeInWorktime;
            get = &CSetup::GetMaxLeadTime;
            put = &CSetup::PutMaxLeadTime;
            break;
        case SwMaxIdleTime:
            flag = &CSetup::isMaxIdleTimeInWorktime;
            putFlag = &CSetup::setMaxIdleTimeInWorktime;
            get = &CSetup::GetMaxIdleTime;
            put = &CSetup::PutMaxIdleTime;
            break;
        default:
            break;
    }
    if (objc >= 3 && std::strcmp(Tcl_GetString(objv[2]), "type") == 0) {
        if (objc > 4) ThrowUsage(2);
        if (objc == 4) (s->*putFlag)(LookupWord(interp, objv[3], kWorkWords, "option") == 0);
        Tcl_SetObjResult(interp, Tcl_NewStringObj(kWorkWords[(s->*flag)() ? 0 : 1], -1));
        return TCL_OK;
    }
    if (objc >= 3) (s->*put)(ReadBound(objv[2], word == SwMinStateTime ? -1 : 0));
    const int value = (s->*get)();
    Tcl_SetObjResult(interp, value < 0 ? OBJ_INF : Tcl_NewIntObj(value));
    return TCL_OK;
}

// $S variable ?SOURCE?
// Where the wanted states of a job come from: {context variable NAME},
// {property variable NAME}, a script, or nothing (empty). Setting it
// evaluates the jobs of every station using the setup anew.
int SeVariable(CSetup* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc >= 4) ThrowUsage(2, "?value?");
    if (objc == 3) {
        RefuseInHandlers("setup variable");
        s->PutVariable(objv[2]);
    }
    if (Tcl_Obj* value = s->GetVariable())
        Tcl_SetObjResult(interp, value);
    else
        Tcl_ResetResult(interp);
    return TCL_OK;
}

// $S station ?PATTERN?
// The stations whose setup lists hold the setup: machines, then queues,
// newest first, each once. The pattern is accepted and not used.
int SeStation(CSetup* s, Tcl_Interp* interp, int objc) {
    if (objc >= 4) ThrowUsage(2, "?pattern?");
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (CAdmin* admin : {MachineAdmin, QueueAdmin}) {
        for (CObject* o = CAdmin::First(admin); o; o = o->Next()) {
            CSetupList* setups = static_cast<CStation*>(o)->GetSetupList();
            bool uses = false;
            for (CStationSetup* ss = setups ? setups->GetSetups()->ListFirst() : nullptr;
                 ss && !uses; ss = ss->NextRight())
                uses = ss->GetSetup() == s;
            if (uses) Tcl_ListObjAppendElement(nullptr, list, GetFullCmdObj(o));
        }
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

const char* const kClearWords[] = {"time", "limit", "used", "all", nullptr};
enum ClearWord { CwTime, CwLimit, CwUsedCells, CwAll };

// $S clear ?time|limit|used|all?
// Empties the time table, the group's limits, the group's counts of 0, or
// all three (the default).
int SeClear(CSetup* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc >= 4) ThrowUsage(2, "?option?");
    const int what = objc == 3 ? LookupWord(interp, objv[2], kClearWords, "option") : CwAll;
    if (what == CwTime || what == CwAll) s->ClearTime();
    if (what == CwLimit || what == CwAll) s->ClearLimit(1);
    if (what == CwUsedCells || what == CwAll) s->ClearUsed();
    Tcl_ResetResult(interp);
    return TCL_OK;
}

void DestroySetup(CObject* object) {
    DeleteSetup(object);
}

}  // namespace

// $S ?option ...?
// The shared object words, then the setup's own.
int SetupCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* s = static_cast<CSetup*>(cd);
    int index = OwNamespace;
    if (objc > 1) index = LookupWord(interp, objv[1], kSetupWords, "option");
    switch (index) {
        case SwTime:
            return SeTime(s, interp, objc, objv);
        case SwLimit:
            return SeLimit(s, interp, objc, objv);
        case SwUsed:
            return SeUsed(s, interp, objc, objv);
        case SwState:
            return SeState(s, interp, objc, objv);
        case SwGroup:
            return SeGroup(s, interp, objc, objv);
        case SwMinStateTime:
        case SwMaxStateTime:
        case SwMaxLeadTime:
        case SwMaxIdleTime:
            return SeBound(s, index, interp, objc, objv);
        case SwVariable:
            return SeVariable(s, interp, objc, objv);
        case SwStation:
            return SeStation(s, interp, objc);
        case SwClear:
            return SeClear(s, interp, objc, objv);
        // $S property NAME ?VALUE?
        case SwProperty:
            return SetupProperties().evaluateObjCmd(interp, objc, objv, s);
        default:
            return ObjectCommand(s, "setup", interp, index, objc, objv);
    }
}

// ---- registration, names and reset ----

int CreateSetupCmd(CSetup* setup, Tcl_Interp* interp) {
    if (!setup) {
        Tcl_AppendResult(interp, "object-limit reached", (char*)nullptr);
        return TCL_ERROR;
    }
    TclObjPtr name(Object_FindCommandObj(interp, "setup", &setupCounter));
    return Object_CreateCmd(interp, name.get(), Guarded<SetupCmd>, setup, DeleteSetup);
}

void DeleteSetup(ClientData object) {
    if (!object) return;
    if (DeferDestruction(DeleteSetup, object)) return;
    auto* s = static_cast<CSetup*>(object);
    if (!SetupAdmin->Has(s)) return;
    if (s->RefCount() > 0) {
        // stations still change over to its states: it lives on unnamed
        s->CObject::CleanUp();
        s->PutUnnamed();
        return;
    }
    s->Retire();
    delete s;
}

void SetupIdReset() {
    setupCounter = 1;
}

void Init_Setup(Tcl_Interp* interp) {
    // setups that lost their names went with the stations, reset before
    ResetArea(interp, SetupAdmin, DestroySetup);
    SetupIdReset();
}

int setup_Init(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "setup", Guarded<Create_Setup>, nullptr, nullptr);
    return TCL_OK;
}

// ---- the station's setup words ----

namespace {

const char* const kStationSetupWords[] = {"append", "length", "clear", "operator", nullptr};
enum StationSetupWord { SsAppend, SsLength, SsClear, SsOperator };

const char* const kElementWords[] = {"index", "setup",  "state",    "insetup",  "rest", "date",
                                     "count", "remove", "refcount", "required", nullptr};
enum ElementWord {
    EwIndex,
    EwSetup,
    EwState,
    EwInSetup,
    EwRest,
    EwDate,
    EwCount,
    EwRemove,
    EwRefcount,
    EwRequired
};
const char* const kRequiredWords[] = {"state", nullptr};

CSetupList* ListOf(CStation* station) {
    CSetupList* list = station ? station->GetSetupList() : nullptr;
    if (!list) throw NullpointerException("StationSetupCmd", -1);
    return list;
}

}  // namespace

int Get_StationSetupList(Tcl_Interp* interp, CStation* station, int first, int last) {
    Tcl_ResetResult(interp);
    CSetupList* list = ListOf(station);
    const int n = list->Length();
    if (last == -1) last = n;
    VerifyIndices(interp, n, first, last);
    Tcl_Obj* result = Tcl_NewListObj(0, nullptr);
    int i = 1;
    for (CStationSetup* ss = list->GetSetups()->ListFirst(); ss && i <= last;
         ss = ss->NextRight(), ++i)
        if (i >= first) Tcl_ListObjAppendElement(nullptr, result, SetupName(ss->GetSetup()));
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

// $S setup ?I ?J?? | $S setup I WORD ... | $S setup NAME ?WORD ...? |
// $S setup append SETUP | length | clear | operator ?max|min|plus|null?
// The station's setup attributes, one entry's words, or a change of the list.
int StationSetupCmd(CStation* station, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CSetupList* list = ListOf(station);
    if (objc == 2) {
        if (list->Length() == 0) {
            Tcl_ResetResult(interp);
            return TCL_OK;
        }
        return Get_StationSetupList(interp, station, 1, -1);
    }
    int i = 0;
    if (tclObj2ClampedInt(objv[2], &i)) {
        if (objc == 3) return Get_StationSetupList(interp, station, i, i);
        int j = 0;
        if (tclObj2ClampedInt(objv[3], &j)) {
            if (objc > 4) ThrowUsage(4);
            return Get_StationSetupList(interp, station, i, j);
        }
        VerifyIndices(interp, list->Length(), i, i);
        return StationSetupElementCmd(list->GetSetups()->ListElement(i), nullptr, interp, 3, objc,
                                      objv);
    }
    int word = 0;
    if (Tcl_GetIndexFromObj(nullptr, objv[2], kStationSetupWords, "option", 0, &word) != TCL_OK) {
        // an attribute's full command name, exactly
        const char* name = Tcl_GetString(objv[2]);
        for (CStationSetup* ss = list->GetSetups()->ListFirst(); ss; ss = ss->NextRight()) {
            Tcl_Obj* command = GetObjectCmdObj(ss->GetSetup());
            if (!command || std::strcmp(Tcl_GetString(command), name) != 0) continue;
            if (objc == 3) {
                Tcl_SetObjResult(interp, command);
                return TCL_OK;
            }
            return StationSetupElementCmd(ss, nullptr, interp, 3, objc, objv);
        }
        LookupWord(interp, objv[2], kStationSetupWords, "option");
    }
    switch (word) {
        // $S setup append SETUP
        case SsAppend: {
            if (objc != 4) ThrowUsage(3, "setupCmd");
            RefuseInHandlers("setup append");
            CObject* setup = nullptr;
            tcl_GetPtrFromAdmin(interp, Tcl_GetString(objv[3]), SetupAdmin, &setup);
            list->AppendSetup(static_cast<CSetup*>(setup));
            Tcl_SetObjResult(interp, Tcl_NewIntObj(list->Length()));
            return TCL_OK;
        }
        // $S setup length
        case SsLength:
            if (objc != 3) ThrowUsage(3);
            Tcl_SetObjResult(interp, Tcl_NewIntObj(list->Length()));
            return TCL_OK;
        // $S setup clear
        case SsClear:
            if (objc != 3) ThrowUsage(3);
            RefuseInHandlers("setup clear");
            list->Clear();
            Tcl_SetObjResult(interp, Tcl_NewIntObj(0));
            return TCL_OK;
        // $S setup operator ?max|min|plus|null?
        default: {
            if (objc >= 5) ThrowUsage(3, "?operator?");
            if (objc == 4) {
                SetupTimeStrategy strategy = StsMax;
                CheckTcl(tclObj2SetupTimeStrategy(interp, objv[3], &strategy));
                list->PutTimeStrategy(strategy);
            }
            Tcl_SetObjResult(interp, setupTimeStrategy2tclObj(list->GetTimeStrategy()));
            return TCL_OK;
        }
    }
}

// ... index | setup ?SETUP? | state ?STATE? | insetup | rest | date ?TIME? |
//     count ?INT? | remove | refcount | required ?state?
// The words of one station setup from objv[start] on; alone: its setup's
// command.
int StationSetupElementCmd(CStationSetup* ss, CUsedSetup* used, Tcl_Interp* interp, int start,
                           int objc, Tcl_Obj* const objv[]) {
    if (used) ss = used->GetSetupElement();
    if (!ss) throw NullpointerException("StationSetupElementCmd", -1);
    if (objc <= start) {
        Tcl_SetObjResult(interp, SetupName(ss->GetSetup()));
        return TCL_OK;
    }
    const int word = LookupWord(interp, objv[start], kElementWords, "option");
    const int n = objc - start;
    auto exactly1 = [&] {
        if (n != 1) ThrowUsage(start + 1);
    };
    CSetupList* list = ListOf(ss->GetStation());
    switch (word) {
        case EwIndex:
            exactly1();
            Tcl_SetObjResult(interp, Tcl_NewIntObj(list->GetSetups()->ListIndex(ss)));
            return TCL_OK;
        case EwSetup:
            if (n > 2) ThrowUsage(start + 1, "?setupCmd?");
            if (n == 2) {
                RefuseInHandlers("setup setup");
                CObject* setup = nullptr;
                tcl_GetPtrFromAdmin(interp, Tcl_GetString(objv[start + 1]), SetupAdmin, &setup);
                // the used setups go with the evaluation anew: used is gone
                ss->PutSetup(static_cast<CSetup*>(setup));
            }
            Tcl_SetObjResult(interp, SetupName(ss->GetSetup()));
            return TCL_OK;
        case EwState:
            if (n > 2) ThrowUsage(start + 1, "?value?");
            if (n == 2) ss->PutState(objv[start + 1]);
            Tcl_SetObjResult(interp, StateObj(ss->GetState()));
            return TCL_OK;
        case EwInSetup: {
            exactly1();
            CUsedSetup* u = ss->GetInSetup();
            Tcl_SetObjResult(interp, StateObj(u ? u->GetState() : nullptr));
            return TCL_OK;
        }
        case EwRest:
            exactly1();
            Tcl_SetObjResult(interp, time2tclObj(ss->GetRest()));
            return TCL_OK;
        case EwDate:
            if (n > 2) ThrowUsage(start + 1, "?time?");
            if (n == 2) {
                long long date = 0;
                tclObj2Time(interp, objv[start + 1], &date);
                ss->PutSetupDate(date);
            }
            Tcl_SetObjResult(interp, time2tclObj(ss->GetSetupDate()));
            return TCL_OK;
        case EwCount:
            if (n > 2) ThrowUsage(start + 1, "?int?");
            if (n == 2) {
                int count = 0;
                CheckTcl(tclObj2NonNegative(interp, objv[start + 1], &count,
                                            "cnt must be greater or equal zero"));
                ss->PutCount(count);
            }
            Tcl_SetObjResult(interp, Tcl_NewIntObj(ss->GetCount()));
            return TCL_OK;
        case EwRemove:
            exactly1();
            RefuseInHandlers("setup remove");
            list->RemoveSetup(ss);
            Tcl_SetObjResult(interp, Tcl_NewIntObj(list->Length()));
            return TCL_OK;
        case EwRefcount:
            exactly1();
            Tcl_SetObjResult(interp, Tcl_NewIntObj(ss->RefCount()));
            return TCL_OK;
        default: {
            if (n > 2) ThrowUsage(start + 1, "?option?");
            CUsedSetup* u = used ? used : ss->GetInSetup();
            if (n == 1) {
                const bool required = used ? used->ChangeRequired() : u != nullptr;
                Tcl_SetObjResult(interp, Tcl_NewIntObj(required ? 1 : 0));
                return TCL_OK;
            }
            LookupWord(interp, objv[start + 1], kRequiredWords, "option");
            Tcl_SetObjResult(interp, StateObj(u ? u->GetState() : nullptr));
            return TCL_OK;
        }
    }
}

int StationJobSetupsCmd(CStationJob* sj, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    static const char* const kWords[] = {"length", "required", nullptr};
    CUsedSetups* used = sj->GetSetups();
    // ... setup: the setups of the used setups
    if (objc == 4) {
        Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
        for (CUsedSetup* u = used->ListFirst(); u; u = u->NextRight())
            Tcl_ListObjAppendElement(nullptr, list, SetupName(u->GetSetup()));
        Tcl_SetObjResult(interp, list);
        return TCL_OK;
    }
    // ... setup length|required
    int k = 0;
    if (Tcl_GetIndexFromObj(nullptr, objv[4], kWords, "option", 0, &k) == TCL_OK) {
        if (objc != 5) ThrowUsage(5);
        Tcl_SetObjResult(interp,
                         Tcl_NewIntObj(k == 0 ? used->ListLength() : used->RequiredCount()));
        return TCL_OK;
    }
    // ... setup K ?WORD ...?
    CheckTcl(Tcl_GetIntFromObj(interp, objv[4], &k));
    CUsedSetup* u = used->ListElement(k);
    if (objc == 5) {
        Tcl_SetObjResult(interp, SetupName(u->GetSetup()));
        return TCL_OK;
    }
    return StationSetupElementCmd(nullptr, u, interp, 5, objc, objv);
}

// ---- the kernel's readers ----

namespace {

const char* Text(const TclObjPtr& value) {
    return value ? Tcl_GetString(value.get()) : nullptr;
}

}  // namespace

TclObjPtr CSetup::GetContextObj(CStationJob* sj, CStationSetup*) {
    if (!variable_ || kind_ == SskNone || !sj) return {};
    Tcl_Interp* interp = GetInterp();
    CStation* station = sj->GetStation();
    CObjectFeatures* record = GetFeatures(station);
    if (!interp || !record) return {};
    // the script runs as a handler does: deletions wait, and the words that
    // would change the walks under way are refused
    CConstraintList::ScriptRun run;
    const auto alive = record->AliveToken();
    CCheckContext* context = record->GetContext();
    CContextStack* stack = context->GetStack();
    stack->Push(sj, nullptr);
    struct Pop {
        std::shared_ptr<const bool> alive;
        CContextStack* stack;
        CContextStackEntry* entry;
        ~Pop() {
            if (*alive && stack->Top() == entry) stack->Pop();
        }
    } pop{alive, stack, stack->Top()};
    TclObjPtr value;
    switch (kind_) {
        case SskProperty: {
            std::string name = variableName_;
            value = context->ResolvePropObj(&name);
            break;
        }
        case SskContext:
            value = context->ResolveVarObj(variableName_.c_str());
            break;
        default: {
            // the script may change the source: it runs as it was
            TclObjPtr script(variable_);
            Tcl_Namespace* ns = record->CreateNamespace();
            if (!ns || !*alive) break;
            // the caller's result stays as it was
            Tcl_InterpState state = Tcl_SaveInterpState(interp, TCL_OK);
            {
                NamespaceFrame frame(interp, ns);
                if (frame.IsPushed() && Tcl_EvalObjEx(interp, script.get(), 0) == TCL_OK)
                    value = Tcl_GetObjResult(interp);
            }
            Tcl_RestoreInterpState(interp, state);
            break;
        }
    }
    // a value that is no list names no states
    int length = 0;
    if (value && Tcl_ListObjLength(nullptr, value.get(), &length) != TCL_OK) value.reset();
    return value;
}

const char* CStationSetup::GetStateChar() const {
    return Text(state_);
}

const char* CUsedSetup::GetStateChar() const {
    return Text(state_);
}

int CStationSetup::CompareSetupState(Tcl_Obj* list, int index) const {
    if (!list) return -2;
    int n = 0;
    Tcl_Obj** states = nullptr;
    if (Tcl_ListObjGetElements(nullptr, list, &n, &states) != TCL_OK) return -1;
    const char* mine = GetStateChar();
    if (!mine) mine = "";
    auto equal = [&](int i) {
        // an empty list is one empty state
        const char* s = n == 0 ? "" : Tcl_GetString(states[i]);
        return std::strcmp(s, mine) == 0;
    };
    const int count = n == 0 ? 1 : n;
    if (index < 0) {
        for (int i = 0; i < count; ++i)
            if (equal(i)) return i;
        return -1;
    }
    const int i = index < count ? index : count - 1;
    return equal(i) ? i : -1;
}

}  // namespace tav
