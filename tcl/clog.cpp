// The event log: its entries, recording, and the `log` command.
#include "clog.h"

#include "cevent.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "careas.h"
#include "ccommon.h"
#include "cevent.h"
#include "cconv.h"
#include "cobject.h"
#include "ctav.h"
#include "date.h"
#include "job.h"
#include "station.h"
#include "stdown.h"
#include "stjob.h"
#include "tech.h"

namespace tav {

CLog* logList = nullptr;

const char* const logoptions[] = {
    "index", "type", "station", "stype", "sname",  "pass",  "tech",   "pname", "job",
    "jname", "clk",  "branch",  "sdown", "sstate", "jdown", "jstate", "rest",  "frest",
    "grest", "date", "size",    "busy",  "ready",  "down",  "load",   nullptr};
static_assert(sizeof logoptions / sizeof logoptions[0] == LfCount + 1);

namespace {

constexpr const char* kLaterEntry = "date must be greater than that of the last entry";
constexpr const char* kLaterEntryError =
    "invalid argument: date must be greater than that of the last entry";

Tcl_Obj* Held(const TclObjPtr& value) {
    return value ? value.get() : Tcl_NewObj();
}

Tcl_Obj* DownFlagObj(int flag) {
    if (flag == 1) return OBJ_DOWN;
    if (flag == 0) return OBJ_ON;
    return Tcl_NewObj();
}

// The identifier text of a down: its name.
Tcl_Obj* DownIdentifier(const CStationDown* down) {
    const char* name = CStationDown::GetName(down);
    return name ? Tcl_NewStringObj(name, -1) : nullptr;
}

// Any active down of the station, whatever its lock.
CStationDown* AnyDown(const CStation* s) {
    if (CStationDown* d = s->DownFirstDown(DlAll)) return d;
    if (CStationDown* d = s->DownFirstDown(DlInput)) return d;
    return s->DownFirstDown(DlOutput);
}

}  // namespace

// ---- entries ----

void CLogEvent::CleanUp() {
    station_ = ObjRef();
    branch_ = ObjRef();
    clock_ = ObjRef();
    job_ = ObjRef();
    pass_ = ObjRef();
    for (TclObjPtr* value :
         {&stationName_, &stationDisplay_, &branchName_, &clockName_, &jobName_, &jobDisplay_,
          &techName_, &step_, &stepDisplay_, &stationStateValue_, &jobStateValue_})
        value->reset();
}

bool CLogEvent::IsSettable(int field) {
    return field != LfIndex && field != LfStype && field != LfDate && field != LfLoad &&
           field >= 0 && field < LfCount;
}

Tcl_Obj* CLogEvent::GetField(int field, int index) const {
    char buf[kConvBufferSize];
    switch (field) {
        case LfIndex:
            return Tcl_NewIntObj(index);
        case LfType:
            return Tcl_NewStringObj(evtype2a(type_, buf), -1);
        case LfStation:
            return Held(stationName_);
        case LfStype:
            return Tcl_NewStringObj(objtype2a(stationType_, buf), -1);
        case LfSname:
            return Held(stationDisplay_);
        case LfPass:
            return Held(step_);
        case LfTech:
            return Held(techName_);
        case LfPname:
            return Held(stepDisplay_);
        case LfJob:
            return Held(jobName_);
        case LfJname:
            return Held(jobDisplay_);
        case LfClk:
            return Held(clockName_);
        case LfBranch:
            return Held(branchName_);
        case LfSdown:
            return DownFlagObj(stationDown_);
        case LfSstate: {
            if (stationStateValue_) return stationStateValue_.get();
            Tcl_Obj* word = stationState2tclObj(stationState_);
            return word ? word : Tcl_NewObj();
        }
        case LfJdown:
            return DownFlagObj(jobDown_);
        case LfJstate: {
            if (jobStateValue_) return jobStateValue_.get();
            Tcl_Obj* word = stationJobState2tclObj(jobState_);
            return word ? word : Tcl_NewObj();
        }
        case LfRest:
            return Tcl_NewIntObj(rest_);
        case LfFrest:
            return Tcl_NewIntObj(restReady_);
        case LfGrest:
            return Tcl_NewIntObj(restGate_);
        case LfDate:
            return Tcl_NewStringObj(ttoa(date_, buf, true), -1);
        case LfSize:
            return Tcl_NewDoubleObj(size_);
        case LfBusy:
            return Tcl_NewDoubleObj(busy_);
        case LfReady:
            return Tcl_NewDoubleObj(ready_);
        case LfDown:
            return Tcl_NewDoubleObj(down_);
        case LfLoad:
            return Tcl_NewDoubleObj(busy_ + ready_ + down_);
        default:
            return Tcl_NewObj();
    }
}

void CLogEvent::PutField(Tcl_Interp* interp, int field, Tcl_Obj* value) {
    switch (field) {
        case LfType: {
            EventType t = EvNone;
            tclObj2EvTypeOrCode(interp, value, &t);
            type_ = t;
            return;
        }
        case LfStation:
            stationName_.reset(value);
            return;
        case LfSname:
            stationDisplay_.reset(value);
            return;
        case LfPass:
            step_.reset(value);
            return;
        case LfTech:
            techName_.reset(value);
            return;
        case LfPname:
            stepDisplay_.reset(value);
            return;
        case LfJob:
            jobName_.reset(value);
            return;
        case LfJname:
            jobDisplay_.reset(value);
            return;
        case LfClk:
            clockName_.reset(value);
            return;
        case LfBranch:
            branchName_.reset(value);
            return;
        case LfSdown:
            CheckTcl(tclObj2DownFlag(interp, value, &stationDown_));
            return;
        case LfJdown:
            CheckTcl(tclObj2DownFlag(interp, value, &jobDown_));
            return;
        case LfSstate: {
            StationState s = SsEmpty;
            tclObj2StationState(interp, value, &s);
            stationStateValue_.reset(value);
            stationState_ = s;
            return;
        }
        case LfJstate: {
            StationJobState s = SjReady;
            tclObj2StationJobState(interp, value, &s);
            jobStateValue_.reset(value);
            jobState_ = s;
            return;
        }
        case LfRest:
        case LfFrest:
        case LfGrest: {
            int t = 0;
            tclObj2Time(interp, value, &t);
            (field == LfRest ? rest_ : field == LfFrest ? restReady_ : restGate_) = t;
            return;
        }
        case LfSize: {
            double d = 0;
            CheckTcl(Tcl_GetDoubleFromObj(interp, value, &d));
            size_ = d;
            return;
        }
        case LfBusy:
        case LfReady:
        case LfDown: {
            // any double not below 0, with the message of a negative space
            double d = 0;
            CheckTcl(Tcl_GetDoubleFromObj(interp, value, &d));
            if (d < 0) ThrowMessage("error: value must not be less than 0");
            (field == LfBusy ? busy_ : field == LfReady ? ready_ : down_) = d;
            return;
        }
        default:
            ThrowInternalError("field %d cannot be set", field);
    }
}

// ---- the log ----

CLogEvent* CLog::ListAppend(long long date) {
    if (date < 0) ThrowInvalidArgument("date must not be less than 0");
    if (CLogEvent* last = entries_.ListLast(); last && date < last->date_)
        ThrowInvalidArgument("%s", kLaterEntry);
    auto* e = new CLogEvent(date);
    entries_.ListAppend(e);
    return e;
}

CLogEvent* CLog::ListInsert(long long index, long long date) {
    if (date < 0) ThrowInvalidArgument("date must not be less than 0");
    const int n = entries_.ListLength();
    if (index < 1 || index > n) throw IndexOutOfRangeException(1, n);
    CLogEvent* at = entries_.ListElement(static_cast<int>(index));
    if (date > at->date_)
        ThrowInvalidArgument(
            "date must not be greater than that of the entry at the index position");
    auto* e = new CLogEvent(date);
    entries_.ListInsertBefore(e, at);
    return e;
}

int CLog::ListDelete(long long index) {
    const int n = entries_.ListLength();
    if (n == 0) return 2;
    if (index < 1 || index > n) throw IndexOutOfRangeException(1, n);
    CLogEvent* e = entries_.ListRemove(static_cast<int>(index));
    ++deletions_;
    if (cursor_ == e) cursor_ = nullptr;
    if (stepMark_ == e) stepMark_ = nullptr;
    delete e;
    return 0;
}

void CLog::CleanUp() {
    if (entries_.ListFirst()) ++deletions_;
    while (CLogEvent* e = entries_.ListFirst()) {
        entries_.ListRemoveElement(e);
        delete e;
    }
    cursor_ = nullptr;
    stepMark_ = nullptr;
    initialPending_ = true;
}

CLogEvent* CLog::GetEvent(long long index) {
    const int n = entries_.ListLength();
    if (n == 0) ThrowMessage("wrong index: no events appended");
    if (index < 1 || index > n) throw IndexOutOfRangeException(1, n);
    return entries_.ListElement(static_cast<int>(index));
}

int CLog::PutLogLevel(long long level) {
    if (level < 0 || level > 2) throw IndexOutOfRangeException("loglevel", 0, 2);
    level_ = static_cast<int>(level);
    if (level_ == 0) CleanUp();
    return level_;
}

void CLog::PutLogControl(bool on) {
    if (on && !control_) {
        // on while the cursor is placed: the search records nothing
        control_ = true;
        try {
            SetFirstEvent();
        } catch (...) {
            control_ = false;
            throw;
        }
    }
    control_ = on;
}

void CLog::CheckEditable(const char* command) const {
    if (walkers_ > 0) ThrowMessage("\"%s\" is not allowed while the event log is queried", command);
    if (replaying_)
        ThrowMessage("\"%s\" is not allowed while a replayed event is being executed", command);
}

void CLog::CheckNotWalked(const char* command) const {
    if (walkers_ > 0) ThrowMessage("\"%s\" is not allowed while the event log is queried", command);
}

void CLog::LogSchedEventStart() {
    if (control_)
        stepMark_ = cursor_ ? cursor_->NextLeft() : entries_.ListLast();
    else
        stepMark_ = entries_.ListLast();
}

CLogEvent* CLog::GetFirstExecutedEvent() const {
    return stepMark_ ? stepMark_->NextRight() : entries_.ListFirst();
}

int CLog::LogSingleEvent(EventType type, CObject* station, CStationJob* sj, CJob* job) {
    // 1. a station job brings its job
    if (sj) job = sj->GetJob();
    // 2. the transfer count of the current event's station, kept at every
    // level and during replay
    if (type == EvEnter && station) {
        CTclEvent* current = tav::GetCurrentEvent();
        CObject* from = current ? current->GetStation() : nullptr;
        // only stations keep exit tables (a create event's object is its source)
        const unsigned kind = CObject::GetObjType(from);
        if (from && (kind == OtMachine || kind == OtQueue) && current->GetState() == EsExecuting)
            if (CObjectFeatures* f = GetFeatures(from))
                if (Tcl_Obj* name = GetObjectCmdObj(station))
                    f->AddToStation(Tcl_GetString(name), 1);
    }
    // 3.
    if (level_ == 0 || control_) return 2;
    // 4. the reduced log keeps one entry per step of a station's state change
    if (level_ == 1 && sj &&
        (type == EvFailure || type == EvRepair || type == EvTurnOn || type == EvTurnOff ||
         type == EvBlock || type == EvUnblock)) {
        if (entries_.ListLast() != stepMark_) return 2;
        sj = nullptr;
    }
    // 5. never breaks off the caller: a refused date is reported by the command
    if (CLogEvent* last = entries_.ListLast(); last && Watch < last->date_) {
        DeferError(kLaterEntryError);
        return 2;
    }
    CLogEvent* e = ListAppend(Watch);
    e->type_ = type;
    // 6.
    if (!station) return 0;
    // 7.
    if (type == EvClock) {
        e->clock_ = ObjRef(station);
        e->clockName_.reset(GetObjectCmdObj(station));
        return 0;
    }
    // 8.
    const bool full = level_ == 2;
    e->station_ = ObjRef(station);
    e->stationType_ = station->GetObjType();
    e->stationName_.reset(GetObjectCmdObj(station));
    CStation* s = e->stationType_ == OtMachine || e->stationType_ == OtQueue
                      ? static_cast<CStation*>(station)
                      : nullptr;
    if (full) {
        e->stationDisplay_.reset(GetNameObj(station));
        if (s && type != EvStack) {
            CStationDown* down = AnyDown(s);
            e->stationDown_ = down ? 1 : 0;
            if (down)
                e->stationStateValue_.reset(DownIdentifier(down));
            else
                e->stationState_ = s->GetState();
            e->busy_ = s->GetLoad(BsqOn, PsqInProcess);
            e->ready_ = s->GetLoad(BsqOn, PsqNotInProcess);
            e->down_ = s->GetLoad(BsqDown, PsqAll);
        }
    }
    // 9.
    if (job) {
        e->job_ = ObjRef(job);
        e->jobName_.reset(GetObjectCmdObj(job));
        if (full) e->jobDisplay_.reset(GetNameObj(job));
    }
    // 10.
    if (!sj) return 0;
    // 11.
    if (CPass* pass = sj->GetPass()) {
        e->pass_ = ObjRef(pass);
        CTech* tech = pass->GetTech();
        e->techName_.reset(tech ? GetObjectCmdObj(tech) : OBJ_);
        if (tech) e->step_.reset(Tcl_NewIntObj(tech->GetStepIndex(pass->GetStep())));
    } else {
        e->techName_.reset(OBJ_);
    }
    // 12.
    if (type == EvEnter || type == EvInit) {
        e->rest_ = sj->GetRest();
        e->restReady_ = sj->GetRestForward();
        e->restGate_ = s ? s->GetRestGate() : 0;
    }
    // 13.
    if (!full) return 0;
    if (type != EvLeave) {
        CStationDown* down = sj->GetDownObj();
        e->jobDown_ = type == EvStack ? 0 : (down ? 1 : 0);
        if (down) {
            e->jobStateValue_.reset(DownIdentifier(down));
        } else if (sj->IsBlocked()) {
            e->jobStateValue_.reset(OBJ_BLOCK);
        } else if (!CJob::IsSupplied(job) || CJob::HasLeaved(job)) {
            // no state
        } else {
            e->jobState_ = sj->IsBusy();
            if (e->jobState_ == SjBusyType) {
                const char* name = sj->GetBusyName();
                e->jobStateValue_.reset(Tcl_NewStringObj(name ? name : "", -1));
            }
        }
    }
    e->size_ = sj->GetSize();
    if (CStep* step = sj->GetNameStep()) e->stepDisplay_.reset(GetNameObj(step));
    return 0;
}

int CLog::LogInitialState() {
    if (level_ < 2 || control_) return 2;
    if (entries_.ListLength() > 0) {
        if (!initialPending_) return 2;
        CleanUp();
    }
    initialPending_ = false;
    int result = 0;
    auto record = [&](EventType type, CStation* s, CStationJob* sj) {
        const int r = LogSingleEvent(type, s, sj, nullptr);
        if (r && !result) result = r;
    };
    for (CAdmin* admin : {MachineAdmin, QueueAdmin}) {
        for (CObject* o = CAdmin::First(admin); o; o = o->Next()) {
            auto* s = static_cast<CStation*>(o);
            if (!s->FirstJob()) {
                record(EvInit, s, nullptr);
                continue;
            }
            for (CStationJob* sj = s->FirstJob(); sj; sj = sj->NextRight())
                if (CJob::IsSupplied(sj->GetJob())) record(EvInit, s, sj);
        }
    }
    return result;
}

// ---- the log command ----

namespace {

const char* const kLogWords[] = {"objtype", "length", "clear",  "level",  "control",
                                 "last",    "append", "insert", "remove", "machine",
                                 "queue",   "info",   nullptr};
enum LogWord {
    LwObjtype,
    LwLength,
    LwClear,
    LwLevel,
    LwControl,
    LwLast,
    LwAppend,
    LwInsert,
    LwRemove,
    LwMachine,
    LwQueue,
    LwInfo
};

const char* const kInfoKinds[] = {"station", "branch", "queue", "machine", "job", nullptr};

// The words of the "bad option" message: the field words and then the
// management words.
std::string FieldWordList(bool withManagement) {
    std::string words;
    const int last = withManagement ? LfCount : LfCount - 1;
    for (int i = 0; i < last; i++) {
        words += logoptions[i];
        words += ", ";
    }
    if (!withManagement) return words + "or " + logoptions[LfCount - 1];
    for (int i = LwObjtype; i <= LwMachine; i++) {
        if (i == LwLast) continue;
        words += kLogWords[i];
        words += ", ";
    }
    return words + kLogWords[LwQueue] + ", or " + kLogWords[LwInfo];
}

// log fieldList ...: the field list of objv[1].
std::vector<LogFieldSpec> ParseFieldList(Tcl_Interp* interp, Tcl_Obj* list) {
    int n = 0;
    Tcl_Obj** elems = nullptr;
    CheckTcl(Tcl_ListObjGetElements(interp, list, &n, &elems));
    if (n == 0) ThrowMessage("no option specified for \"log\"");
    std::vector<LogFieldSpec> fields;
    bool pair = false;
    for (int i = 0; i < n; i++) {
        int m = 0;
        Tcl_Obj** words = nullptr;
        CheckTcl(Tcl_ListObjGetElements(interp, elems[i], &m, &words));
        LogFieldSpec f;
        f.text.reset(elems[i]);
        if (m == 1) {
            const char* w = Tcl_GetString(words[0]);
            for (int k = 0; k < LfCount; k++)
                if (strcmp(w, logoptions[k]) == 0) f.word = k;
            if (f.word < 0) {
                // the user's word bounded, the fixed word list whole
                if (n > 1)
                    throw std::string(FormatMsg("wrong option \"%s\", should be: ", w)) +
                        FieldWordList(false);
                throw std::string(FormatMsg("bad option \"%s\", must be ", Tcl_GetString(list))) +
                    FieldWordList(true);
            }
        } else if (m == 2) {
            if (strcmp(Tcl_GetString(words[0]), "enter") != 0)
                ThrowMessage("wrong option \"%s\", should be: %s", Tcl_GetString(words[0]),
                             "enter");
            if (pair) ThrowMessage("only one option pair can be specified");
            pair = true;
            const char* second = Tcl_GetString(words[1]);
            if (strcmp(second, "leave") == 0)
                f.stayType = EvLeave;
            else if (strcmp(second, "ready") == 0)
                f.stayType = EvReady;
            else
                ThrowMessage("wrong option pair \"%s\", should be: {%s, %s} or {%s, %s}",
                             Tcl_GetString(elems[i]), "enter", "leave", "enter", "ready");
        } else {
            ThrowMessage("wrong number of options \"%s\", only pairs of arguments are accepted",
                         Tcl_GetString(elems[i]));
        }
        fields.push_back(f);
    }
    return fields;
}

// log fieldList index ?values?
// Sets the fields from the values in list order (those set before a refusal
// stay set); result: the fields' values, one value alone.
int IndexForm(Tcl_Interp* interp, const std::vector<LogFieldSpec>& fields, int objc,
              Tcl_Obj* const objv[]) {
    const long long index = ReadInteger(interp, objv[2]);
    CLogEvent* e = logList->GetEvent(index);
    const int position = static_cast<int>(index);
    if (objc == 4) {
        logList->CheckEditable("log fieldList index values");
        std::vector<Tcl_Obj*> values;
        if (fields.size() == 1) {
            values.push_back(objv[3]);
        } else {
            int n = 0;
            Tcl_Obj** elems = nullptr;
            CheckTcl(Tcl_ListObjGetElements(interp, objv[3], &n, &elems));
            if (static_cast<size_t>(n) != fields.size())
                ThrowMessage(
                    "the number of specified parameters does not fit the number of "
                    "specified options for log");
            values.assign(elems, elems + n);
        }
        // the values live in objv[3]'s list, which a setter cannot change
        const TclObjPtr hold(objv[3]);
        for (size_t i = 0; i < fields.size(); i++) {
            const LogFieldSpec& f = fields[i];
            if (f.word < 0 || !CLogEvent::IsSettable(f.word))
                ThrowUsage(
                    1, FormatMsg("{%s} %d\", %s can not be set", Tcl_GetString(objv[1]), position,
                                 f.word < 0 ? Tcl_GetString(f.text.get()) : logoptions[f.word]));
            e->PutField(interp, f.word, values[i]);
        }
    }
    // a stay pair reads its stay, empty for an entry that brought no job
    auto value = [&](const LogFieldSpec& f) -> Tcl_Obj* {
        if (f.word >= 0) return e->GetField(f.word, position);
        Tcl_Obj* stay = e->GetStayObj(CLogEvent::prepareStay(logList, f.stayType));
        return stay ? stay : Tcl_NewObj();
    };
    if (fields.size() == 1) {
        Tcl_SetObjResult(interp, value(fields[0]));
        return TCL_OK;
    }
    Tcl_Obj* result = Tcl_NewListObj(0, nullptr);
    for (const LogFieldSpec& f : fields) Tcl_ListObjAppendElement(nullptr, result, value(f));
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

// log fieldList ?-distinct? ?where condition? | log fieldList index ?values?
// The index form or a query.
int FieldListForm(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    const int n = objc - 1;
    bool distinct = false;
    bool where = false;
    if (n >= 2) {
        distinct = strcmp(Tcl_GetString(objv[2]), "-distinct") == 0;
        Tcl_Obj* candidate = distinct ? (n >= 3 ? objv[3] : nullptr) : objv[2];
        if (candidate && strcmp(Tcl_GetString(candidate), "where") == 0) {
            Tcl_ResetResult(interp);
            if (!(n == 3 && !distinct) && !(n == 4 && distinct))
                ThrowUsage(1, "{option1 ?option2? ?option3? ...} ?-distinct? ?where condition?");
            where = true;
        }
    }
    const std::vector<LogFieldSpec> fields = ParseFieldList(interp, objv[1]);
    if (n == 1 || (n == 2 && distinct) || where) {
        LogQuery(interp, fields, distinct, where ? objv[objc - 1] : nullptr);
        return TCL_OK;
    }
    if (distinct) ThrowMessage("log: option \"-distinct\" not accepted for indexing");
    if (n != 2 && n != 3) ThrowUsage(2, "index ?name?");
    return IndexForm(interp, fields, objc, objv);
}

// log info station|branch|queue|machine|job
// The distinct names of the kind in order of first appearance.
Tcl_Obj* InfoList(Tcl_Obj* kindWord) {
    const char* kind = Tcl_GetString(kindWord);
    int k = -1;
    for (int i = 0; kInfoKinds[i]; i++)
        if (strcmp(kind, kInfoKinds[i]) == 0) k = i;
    if (k < 0)
        ThrowMessage("bad option \"%s\", must be station, branch, queue, machine, or job", kind);
    Tcl_Obj* result = Tcl_NewListObj(0, nullptr);
    std::unordered_set<std::string> seen;
    auto add = [&](Tcl_Obj* name) {
        if (!name) return;
        int len = 0;
        const char* text = Tcl_GetStringFromObj(name, &len);
        if (!seen.emplace(text, static_cast<size_t>(len)).second) return;
        Tcl_ListObjAppendElement(nullptr, result, name);
    };
    auto walk = [&](unsigned stationType) {
        for (CLogEvent* e = logList->First(); e; e = e->NextRight()) {
            if (CLogEvent::GetStationType(e) == stationType) add(CLogEvent::GetStationName(e));
        }
    };
    switch (k) {
        case 0:
            walk(OtMachine);
            walk(OtQueue);
            break;
        case 1:
            for (CLogEvent* e = logList->First(); e; e = e->NextRight())
                add(CLogEvent::GetBranchName(e));
            break;
        case 2:
            walk(OtQueue);
            break;
        case 3:
            walk(OtMachine);
            break;
        default:
            for (CLogEvent* e = logList->First(); e; e = e->NextRight())
                add(CLogEvent::GetJobName(e));
            break;
    }
    return result;
}

// log WORD ... | log fieldList ...
// The management words, else the index form or a query.
int LogCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc < 2) ThrowUsage(1, "?option?");
    if (!logList) ThrowInternalError("no event log");
    int word = 0;
    if (Tcl_GetIndexFromObj(nullptr, objv[1], kLogWords, "option", 0, &word) != TCL_OK)
        return FieldListForm(interp, objc, objv);
    CLog* log = logList;
    switch (word) {
        // log objtype
        case LwObjtype:
            CheckArity(objc, 2, 2, 2);
            Tcl_SetObjResult(interp, OBJ_LOG);
            return TCL_OK;
        // log length
        case LwLength:
            CheckArity(objc, 2, 2, 2);
            Tcl_SetObjResult(interp, Tcl_NewIntObj(log->GetLength()));
            return TCL_OK;
        // log clear: empties the log; result 0.
        case LwClear:
            CheckArity(objc, 2, 2, 2);
            log->CheckEditable("log clear");
            log->CleanUp();
            Tcl_SetObjResult(interp, Tcl_NewIntObj(0));
            return TCL_OK;
        // log level ?LEVEL?: 0 also empties the log; result: the level.
        case LwLevel:
            CheckArity(objc, 2, 3, 2);
            if (objc == 3) {
                const long long level = ReadInteger(interp, objv[2]);
                log->CheckEditable("log level");
                log->PutLogLevel(level);
            }
            Tcl_SetObjResult(interp, Tcl_NewIntObj(log->GetLogLevel()));
            return TCL_OK;
        // log control ?BOOLEAN?: the replay switch; result 0 or 1.
        case LwControl:
            CheckArity(objc, 2, 3, 2);
            if (objc == 3) {
                const bool on = ReadBoolean(interp, objv[2]);
                // placing the cursor runs handlers, as a step does
                CheckKernelIdle("log control");
                log->PutLogControl(on);
            }
            Tcl_SetObjResult(interp, Tcl_NewIntObj(log->GetLogControl() ? 1 : 0));
            return TCL_OK;
        // log last: the indices of the current step's entries.
        case LwLast: {
            CheckArity(objc, 2, 2, 2);
            Tcl_Obj* result = Tcl_NewListObj(0, nullptr);
            CLogEvent* e = log->GetFirstExecutedEvent();
            int i = e ? log->IndexOf(e) : 0;
            for (; e && e != log->GetCurrentEvent(); e = e->NextRight(), i++)
                Tcl_ListObjAppendElement(nullptr, result, Tcl_NewIntObj(i));
            Tcl_SetObjResult(interp, result);
            return TCL_OK;
        }
        // log append DATE: result: the number of entries.
        case LwAppend: {
            CheckArity(objc, 3, 3, 2, "date");
            long long date = 0;
            tclObj2Time(interp, objv[2], &date);
            log->CheckEditable("log append");
            log->ListAppend(date);
            Tcl_SetObjResult(interp, Tcl_NewIntObj(log->GetLength()));
            return TCL_OK;
        }
        // log insert INDEX DATE: before the entry at INDEX; result: the number
        // of entries.
        case LwInsert: {
            CheckArity(objc, 4, 4, 2, "index date");
            const long long index = ReadInteger(interp, objv[2]);
            long long date = 0;
            tclObj2Time(interp, objv[3], &date);
            log->CheckEditable("log insert");
            log->ListInsert(index, date);
            Tcl_SetObjResult(interp, Tcl_NewIntObj(log->GetLength()));
            return TCL_OK;
        }
        // log remove INDEX: result: the number of entries.
        case LwRemove: {
            CheckArity(objc, 3, 3, 2, "index");
            const long long index = ReadInteger(interp, objv[2]);
            log->CheckEditable("log remove");
            if (log->ListDelete(index) == 2)
                ThrowMessage("error: no event left to remove from log");
            Tcl_SetObjResult(interp, Tcl_NewIntObj(log->GetLength()));
            return TCL_OK;
        }
        // log machine|queue INDEX STATION: the entry's station type and name,
        // stored unchecked; result: STATION.
        case LwMachine:
        case LwQueue: {
            CheckArity(objc, 4, 4, 2, "index station");
            CLogEvent* e = log->GetEvent(ReadInteger(interp, objv[2]));
            log->CheckEditable(word == LwMachine ? "log machine" : "log queue");
            e->PutStationType(word == LwMachine ? OtMachine : OtQueue);
            e->PutStationName(objv[3]);
            Tcl_SetObjResult(interp, objv[3]);
            return TCL_OK;
        }
        // log info KIND
        default:
            CheckArity(objc, 3, 3, 2, "option");
            Tcl_SetObjResult(interp, InfoList(objv[2]));
            return TCL_OK;
    }
}

}  // namespace

int log_Init(Tcl_Interp* interp) {
    // the log outlives interpreters: a later package entry keeps it
    if (!logList) logList = new CLog;
    LogQueryInit();
    Tcl_CreateObjCommand(interp, "log", Guarded<LogCmd>, logList, nullptr);
    return TCL_OK;
}

void CheckLogNotWalked(const char* command) {
    if (logList) logList->CheckNotWalked(command);
}

void Init_Log(Tcl_Interp*) {
    if (!logList) return;
    logList->CleanUp();
    logList->PutLogControl(false);
}

}  // namespace tav
