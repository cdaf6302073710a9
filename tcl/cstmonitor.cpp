// `$station cval ...`: the values of a station's monitor, by period or over
// the whole run, and the table of the jobs it sent to other stations.
//
// The order of the tests decides which error a faulty call gets: the word
// count, the index word, the monitor-wide forms, at least four words, the
// state word, the older forms (1, then 2 and 3), `date`, at least five words,
// `count`, the option word and its own word counts, the value and its limits,
// and last the range check of readings.
#include <climits>
#include <vector>

#include "ccommon.h"
#include "cconv.h"
#include "cobject.h"
#include "cstation.h"
#include "station.h"

namespace tav {

namespace {

const char* const kIndexWords[] = {"all", "length", "clear", "exit", nullptr};
enum IndexWord { IwAll, IwLength, IwClear, IwExit };

const char* const kStateWords[] = {"on",    "down", "off",   "all",  "date",
                                   "count", "busy", "ready", "load", nullptr};
enum StateWord { CsOn, CsDown, CsOff, CsAll, CsDate, CsCount, CsBusy, CsReady, CsLoad };

const char* const kMinMax[] = {"min", "max", nullptr};
const char* const kOldLoads[] = {"busy", "setup", "ready", "load", "space", "time", nullptr};
enum OldLoad { OlBusy, OlSetup, OlReady, OlLoad, OlSpace, OlTime };
const char* const kCountKinds[] = {"enter", "leave", "setup", nullptr};
enum CountKind { CkEnter, CkLeave, CkSetup };
const char* const kRate[] = {"rate", nullptr};
const char* const kOptions[] = {"id", "space", "load", "time", "min", "max", "avrg", nullptr};
enum Option { CoId, CoSpace, CoLoad, CoTime, CoMin, CoMax, CoAvrg };

// The index word: a period number as given, or "all" (the whole run).
struct Index {
    long long value = 0;
    bool number = false;
};

// Readings with a numeric index outside 1..length are refused.
void CheckRange(const Index& at, int length) {
    if (at.number && (at.value < 1 || at.value > length)) throw IndexOutOfRangeException(1, length);
}

// The period read: 0 for the whole run; beyond the last period reads as 0.
int ReadAt(const Index& at, int length) {
    if (!at.number || at.value < 1) return 0;
    return at.value > length ? length + 1 : static_cast<int>(at.value);
}

// The period set: 1 or more (extending the list up to it).
int SetAt(const Index& at, int length) {
    if (!at.number || at.value < 1) throw IndexOutOfRangeException(1, length);
    const long long bound = LastSettablePeriod(length);
    if (at.value > bound) throw IndexOutOfRangeException(1, bound);
    return static_cast<int>(at.value);
}

bool Matches(Tcl_Obj* word, const char* const* table, int* index) {
    return Tcl_GetIndexFromObj(nullptr, word, table, "option", 0, index) == TCL_OK;
}

// Serves the call again with the words of an older form rewritten.
int Again(CStation* s, Tcl_Interp* interp, std::vector<Tcl_Obj*> words) {
    Tcl_ResetResult(interp);
    return StationCValCmd(s, interp, static_cast<int>(words.size()), words.data());
}

double ReadAmount(Tcl_Interp* interp, Tcl_Obj* value) {
    double x = 0.0;
    CheckTcl(Tcl_GetDoubleFromObj(interp, value, &x));
    if (x < 0) ThrowMessage("value must not be less than 0");
    return x + 0.0;  // -0.0 reads as 0.0
}

long long ReadDuration(Tcl_Interp* interp, Tcl_Obj* value) {
    long long t = 0;
    tclObj2Time(interp, value, &t);
    if (t < 0) ThrowMessage("infinite time not accepted");
    return t;
}

}  // namespace

Tcl_Obj* StationExitPairs(CStation* s) {
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    CObjectFeatures* record = GetFeatures(s);
    if (!record) return list;
    for (const CObjectFeatures::ToStation& to : record->GetToStations()) {
        Tcl_ListObjAppendElement(
            nullptr, list,
            Tcl_NewStringObj(to.station.data(), static_cast<int>(to.station.size())));
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewWideIntObj(to.count));
    }
    return list;
}

namespace {

int Result(Tcl_Interp* interp, Tcl_Obj* value) {
    Tcl_SetObjResult(interp, value);
    return TCL_OK;
}

// $S cval exit ?LIST?
// The jobs sent to each station as name and count pairs, in the order in
// which the targets first came; a list replaces the table (a name given
// twice gets the sum, at its first place).
int CValExit(CStation* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 4, 3, "?list?");
    CObjectFeatures* record = GetFeatures(s);
    if (!record) ThrowInternalError("station without command");
    if (objc == 4) {
        int n = 0;
        Tcl_Obj** elems = nullptr;
        CheckTcl(Tcl_ListObjGetElements(interp, objv[3], &n, &elems));
        if (n % 2 != 0) ThrowMessage("even number of list elements required");
        // 32-bit counts: their sums cannot overflow the table's counters
        std::vector<int> counts(static_cast<size_t>(n / 2));
        for (int k = 0; k < n / 2; k++)
            CheckTcl(tclObj2Int32(interp, elems[2 * k + 1], &counts[static_cast<size_t>(k)]));
        record->ClearToStations();
        for (int k = 0; k < n / 2; k++)
            record->AddToStation(Tcl_GetString(elems[2 * k]), counts[static_cast<size_t>(k)]);
    }
    return Result(interp, StationExitPairs(s));
}

// $S cval INDEX date ?TIME?
// The start date of a period; a new date is stored under the monitor's
// ordering rule. Result: the period's date.
int CValDate(CStationMonitor& m, const Index& at, Tcl_Interp* interp, int objc,
             Tcl_Obj* const objv[]) {
    if (objc > 5) ThrowUsage(4, "?value?");
    const int length = m.GetLength();
    if (!at.number) throw IndexOutOfRangeException(1, length);
    if (objc == 5) {
        long long t = 0;
        tclObj2Time(interp, objv[4], &t);
        if (t < 0) ThrowMessage("infinite dates not accepted");
        const int i = SetAt(at, length);
        m.PutDate(i, t);
        return Result(interp, time2tclObj(m.GetDate(i)));
    }
    CheckRange(at, length);
    return Result(interp, time2tclObj(m.GetDate(ReadAt(at, length))));
}

int GetCount(CStationMonitor& m, int i, int kind) {
    return kind == CkSetup ? m.GetSetupCount(i) : m.GetCountPass(i, static_cast<CountType>(kind));
}

// $S cval INDEX count enter|leave|setup ?VALUE|rate?
// A count of the period (of the run with "all"), the on time per counted
// job ("rate"), or the count after setting it.
int CValCount(CStationMonitor& m, const Index& at, Tcl_Interp* interp, int objc,
              Tcl_Obj* const objv[]) {
    if (objc > 6) ThrowUsage(4, "option ?value?");
    const int kind = LookupWord(interp, objv[4], kCountKinds);
    const int length = m.GetLength();
    if (objc == 5) {
        CheckRange(at, length);
        return Result(interp, Tcl_NewIntObj(GetCount(m, ReadAt(at, length), kind)));
    }
    int rate = 0;
    if (Matches(objv[5], kRate, &rate)) {
        const int i = ReadAt(at, length);
        const int count = GetCount(m, i, kind);
        const double time = static_cast<double>(m.GetOnTime(i));
        return Result(interp, Tcl_NewDoubleObj(count == 0 ? 0.0 : time / count));
    }
    if (!at.number) throw IndexOutOfRangeException(1, length);
    int value = 0;
    CheckTcl(tclObj2Int32(interp, objv[5], &value));
    if (value < 0) ThrowMessage("infinite counts not accepted");
    const int i = SetAt(at, length);
    if (kind == CkSetup)
        m.PutSetupCount(i, value);
    else
        m.PutCountPass(i, static_cast<CountType>(kind), value);
    return Result(interp, Tcl_NewIntObj(GetCount(m, i, kind)));
}

// $S cval INDEX on|down|off|all id
// The load names (on) or down names (down) recorded in the period or run.
int CValId(CStationMonitor& m, const Index& at, int state, Tcl_Interp* interp, int objc) {
    if (objc != 5) ThrowUsage(3, "id");
    if (state != CsOn && state != CsDown) ThrowMessage("ids can only be queried for on or down");
    const int i = ReadAt(at, m.GetLength());
    const int basic = state == CsOn ? 0 : 1;  // the on or the down names
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (const char* name = m.GetNextState(i, basic, nullptr); name;
         name = m.GetNextState(i, basic, name))
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(name, -1));
    return Result(interp, list);
}

// $S cval INDEX on|down|off|all time|space ?NAME? ?VALUE?
// Reading: the on value, a down's value (all downs without a name) or the
// period's total. Setting ("on" with six words, the others with seven, the
// sixth naming the down): the on value or the named down's value.
int CValTimeSpace(CStationMonitor& m, const Index& at, int state, int option, Tcl_Interp* interp,
                  int objc, Tcl_Obj* const objv[]) {
    const bool on = state == CsOn;
    const bool total = state == CsOff || state == CsAll;
    const bool time = option == CoTime;
    if (on && objc > 6) ThrowUsage(5, "?option? ?value?");
    if (total && objc == 6) ThrowUsage(5);
    const int length = m.GetLength();
    if (on ? objc == 6 : objc == 7) {
        Tcl_Obj* value = objv[objc - 1];
        long long t = 0;
        double x = 0.0;
        if (time)
            t = ReadDuration(interp, value);
        else
            x = ReadAmount(interp, value);
        const int i = SetAt(at, length);
        if (on) {
            if (time)
                m.PutOnTime(i, t);
            else
                m.PutOnSpace(i, x);
            return Result(interp,
                          time ? time2tclObj(m.GetOnTime(i)) : Tcl_NewDoubleObj(m.GetOnSpace(i)));
        }
        const char* name = Tcl_GetString(objv[5]);
        if (time)
            m.PutDownTime(i, name, t);
        else
            m.PutDownSpace(i, name, x);
        return Result(interp, time ? time2tclObj(m.GetDownTime(i, name))
                                   : Tcl_NewDoubleObj(m.GetDownSpace(i, name)));
    }
    CheckRange(at, length);
    const int i = ReadAt(at, length);
    const char* name = objc == 6 ? Tcl_GetString(objv[5]) : nullptr;
    if (time) {
        const long long t = on ? m.GetOnTime(i) : total ? m.GetTime(i) : m.GetDownTime(i, name);
        return Result(interp, time2tclObj(t));
    }
    const double x = on ? m.GetOnSpace(i) : total ? m.GetSpace(i) : m.GetDownSpace(i, name);
    return Result(interp, Tcl_NewDoubleObj(x));
}

double GetLoadValue(CStationMonitor& m, int i, int state, int option, const char* name) {
    switch (state) {
        case CsOn:
            return option == CoLoad  ? m.GetOnLoad(i, name)
                   : option == CoMin ? m.GetOnMin(i, name)
                                     : m.GetOnMax(i, name);
        case CsDown:
            return option == CoLoad  ? m.GetDownLoad(i, name)
                   : option == CoMin ? m.GetDownMin(i, name)
                                     : m.GetDownMax(i, name);
        default:
            return option == CoLoad ? m.GetLoad(i) : option == CoMin ? m.GetMin(i) : m.GetMax(i);
    }
}

// $S cval INDEX on|down|off|all load|min|max ?NAME? ?VALUE?
// Reading: of a load kind (on) or a down (down), all of them without a name,
// or the period's total. Setting (seven words): of the named load kind (on)
// or the named down (the others).
int CValLoad(CStationMonitor& m, const Index& at, int state, int option, Tcl_Interp* interp,
             int objc, Tcl_Obj* const objv[]) {
    const bool total = state == CsOff || state == CsAll;
    if (total && objc == 6) ThrowUsage(5);
    const int length = m.GetLength();
    if (objc == 7) {
        const double x = ReadAmount(interp, objv[6]);
        const int i = SetAt(at, length);
        const char* name = Tcl_GetString(objv[5]);
        if (state == CsOn) {
            if (option == CoLoad)
                m.PutOnLoad(i, name, x);
            else if (option == CoMin)
                m.PutOnMin(i, name, x);
            else
                m.PutOnMax(i, name, x);
        } else {
            if (option == CoLoad)
                m.PutDownLoad(i, name, x);
            else if (option == CoMin)
                m.PutDownMin(i, name, x);
            else
                m.PutDownMax(i, name, x);
        }
        const int read = state == CsOn ? CsOn : CsDown;
        return Result(interp, Tcl_NewDoubleObj(GetLoadValue(m, i, read, option, name)));
    }
    CheckRange(at, length);
    const char* name = objc == 6 ? Tcl_GetString(objv[5]) : nullptr;
    return Result(interp,
                  Tcl_NewDoubleObj(GetLoadValue(m, ReadAt(at, length), state, option, name)));
}

// $S cval INDEX on|down|off|all avrg ?NAME?
// Load over time, 0.0 for no time: on, of a down (all downs without a name),
// or of the period (a name is ignored).
int CValAvrg(CStationMonitor& m, const Index& at, int state, Tcl_Interp* interp, int objc,
             Tcl_Obj* const objv[]) {
    if (objc == 7) ThrowUsage(6);
    const int length = m.GetLength();
    CheckRange(at, length);
    const int i = ReadAt(at, length);
    const char* name = objc == 6 ? Tcl_GetString(objv[5]) : nullptr;
    double load = 0.0;
    long long time = 0;
    if (state == CsOn) {
        load = m.GetOnLoad(i, name);
        time = m.GetOnTime(i);
    } else if (state == CsDown) {
        load = m.GetDownLoad(i, name);
        time = m.GetDownTime(i, name);
    } else {
        load = m.GetLoad(i);
        time = m.GetTime(i);
    }
    return Result(interp, Tcl_NewDoubleObj(time == 0 ? 0.0 : load / static_cast<double>(time)));
}

}  // namespace

// $S cval INDEX|all|length|clear|exit ?STATE OPTION ?NAME? ?VALUE??
int StationCValCmd(CStation* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 7, 2, "index state option ?value?");
    CStationMonitor& m = *s->GetMonitor();
    Index at;
    Tcl_WideInt w = 0;
    const bool integer = Tcl_GetWideIntFromObj(nullptr, objv[2], &w) == TCL_OK;
    if (integer && !IsBigInteger(objv[2])) {
        at = {w, true};
    } else if (IsBigInteger(objv[2])) {
        // beyond 64 bits (Tcl would wrap some of them): out of every range,
        // on the side of its sign
        double d = 0.0;
        Tcl_GetDoubleFromObj(nullptr, objv[2], &d);
        at = {d < 0 ? LLONG_MIN : LLONG_MAX, true};
    } else {
        switch (LookupWord(interp, objv[2], kIndexWords)) {
            // $S cval length
            case IwLength:
                if (objc != 3) ThrowUsage(3);
                return Result(interp, Tcl_NewIntObj(m.GetLength()));
            // $S cval clear
            case IwClear:
                if (objc != 3) ThrowUsage(3);
                m.CleanUp();
                return Result(interp, Tcl_NewIntObj(m.GetLength()));
            case IwExit:
                return CValExit(s, interp, objc, objv);
            default:
                break;
        }
    }
    if (objc < 4) ThrowUsage(2, "index state option ?value?");
    const int state = LookupWord(interp, objv[3], kStateWords);

    // older form 1: INDEX busy|ready|load min|max ?VALUE?
    if (state == CsBusy || state == CsReady || state == CsLoad) {
        int minmax = 0;
        if (objc == 5 || objc == 6) {
            if (Tcl_GetIndexFromObj(interp, objv[4], kMinMax, "option", 0, &minmax) == TCL_OK) {
                std::vector<Tcl_Obj*> words = {objv[0], objv[1], objv[2], OBJ_ON, objv[4], objv[3]};
                if (objc == 6) words.push_back(objv[5]);
                return Again(s, interp, words);
            }
        } else {
            Tcl_ResetResult(interp);
        }
        Tcl_AppendResult(interp,
                         FormatMsg("\nwrong option \"%s\" used only for backward compatibility",
                                   Tcl_GetString(objv[3])),
                         (char*)nullptr);
        ThrowKeepResult();
    }
    // older forms 2 and 3: INDEX on|down|off|all busy|setup|ready ?VALUE?,
    // INDEX off load|space|time, INDEX down|off space|time VALUE
    if ((objc == 5 || objc == 6) && state <= CsAll) {
        int old = -1;
        Matches(objv[4], kOldLoads, &old);
        if (old == OlBusy || old == OlSetup || old == OlReady) {
            if (state == CsAll)
                ThrowMessage("option \"all\" cannot be queried for specified load \"%s\" anymore",
                             Tcl_GetString(objv[4]));
            std::vector<Tcl_Obj*> words =
                state == CsOn
                    ? std::vector<Tcl_Obj*>{objv[0], objv[1], objv[2], objv[3], OBJ_LOAD, objv[4]}
                    : std::vector<Tcl_Obj*>{objv[0], objv[1], objv[2], OBJ_DOWN, OBJ_LOAD, objv[3]};
            if (objc == 6) words.push_back(objv[5]);
            return Again(s, interp, words);
        }
        const bool measure = old == OlLoad || old == OlSpace || old == OlTime;
        if (objc == 5 && state == CsOff && measure)
            return Again(s, interp, {objv[0], objv[1], objv[2], OBJ_DOWN, objv[4], objv[3]});
        double x = 0.0;
        if (objc == 6 && (state == CsDown || state == CsOff) && (old == OlSpace || old == OlTime) &&
            Tcl_GetDoubleFromObj(nullptr, objv[5], &x) == TCL_OK)
            return Again(s, interp,
                         {objv[0], objv[1], objv[2], OBJ_DOWN, objv[4], objv[3], objv[5]});
    }

    Tcl_ResetResult(interp);
    if (state == CsDate) return CValDate(m, at, interp, objc, objv);
    if (objc < 5) ThrowUsage(2, "index state option ?value?");
    if (state == CsCount) return CValCount(m, at, interp, objc, objv);
    const int option = LookupWord(interp, objv[4], kOptions);
    switch (option) {
        case CoId:
            return CValId(m, at, state, interp, objc);
        case CoTime:
        case CoSpace:
            return CValTimeSpace(m, at, state, option, interp, objc, objv);
        case CoAvrg:
            return CValAvrg(m, at, state, interp, objc, objv);
        default:
            return CValLoad(m, at, state, option, interp, objc, objv);
    }
}

}  // namespace tav
