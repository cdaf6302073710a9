// The event log: its entries, recording, and the `log` command.
#include "clog.h"

#include "cevent.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// The log that the `log` command and the checks here work on. It stays null until the first
// log_Init creates it, so CheckLogNotWalked and Init_Log test it before use and LogCmd reports an
// internal error without it.
CLog* logList = nullptr;

// an entry's record, alignment included
static_assert(sizeof(CLogEvent) == 56);

// The position of a word is its Lf field number: ParseFieldList stores the index of the matching
// word and GetField and PutField switch on it. A new word therefore needs its Lf constant at the
// same place, ahead of the closing null.
const char* const logoptions[] = {
    "index", "type", "station", "stype", "sname",  "pass",  "tech",   "pname", "job",
    "jname", "clk",  "branch",  "sdown", "sstate", "jdown", "jstate", "rest",  "frest",
    "grest", "date", "size",    "busy",  "ready",  "down",  "load",   nullptr};
// The count includes the closing null: 25 words plus the null make 26. A missing or extra word
// stops the build, but two swapped words would pass, because the order is not checked.
static_assert(sizeof logoptions / sizeof logoptions[0] == LfCount + 1);

namespace {

// The same refusal in two shapes: ListAppend throws the short text through ThrowInvalidArgument,
// while LogSingleEvent hands the long one, prefix included, to DeferError. A change to the wording
// has to be made in both.
constexpr const char* kLaterEntry = "date must be greater than that of the last entry";
constexpr const char* kLaterEntryError =
    "invalid argument: date must be greater than that of the last entry";

// Turns a missing name into a new empty object, so that GetField can hand its result straight to
// Tcl, which does not accept a null object as a result or list element.
Tcl_Obj* Held(Tcl_Obj* value) {
    return value ? value : Tcl_NewObj();
}

// Any flag other than 0 and 1 reads as an empty value. LogSingleEvent leaves the flags untouched
// where it does not look at the down state, for example in the reduced log.
Tcl_Obj* DownFlagObj(int flag) {
    if (flag == 1) return OBJ_DOWN;
    if (flag == 0) return OBJ_ON;
    return Tcl_NewObj();
}

// Any active down of the station, whatever its lock.
CStationDown* AnyDown(const CStation* s) {
    // The order decides which down is reported when several are active: one locking all comes
    // before one locking the input, and that before one locking the output. LogSingleEvent records
    // the name of the one returned here.
    if (CStationDown* d = s->DownFirstDown(DlAll)) return d;
    if (CStationDown* d = s->DownFirstDown(DlInput)) return d;
    return s->DownFirstDown(DlOutput);
}

}  // namespace

// ---- entries ----

namespace {

LogStore& Store() {
    return TheLogStore();
}

}  // namespace

// The block's id is split over the first two 16-bit slots, low half first. Id 70000 is kept as
// 4464 in slot 0 and 1 in slot 1, and 4464 + 1 * 65536 gives 70000 again. This holds only once
// numberBlock_ is set.
double CLogEvent::BlockNumber(int k) const {
    const uint32_t id = numbers_[0] | (uint32_t{numbers_[1]} << 16);
    return Store().Numbers(id)[static_cast<size_t>(k)];
}

// An entry that already has a block is changed in place. Otherwise its four numbers move to a new
// block together, with the one at k replaced, and the entry keeps just the block's id.
void CLogEvent::PutBlockNumber(int k, double value) {
    if (numberBlock_) {
        const uint32_t id = numbers_[0] | (uint32_t{numbers_[1]} << 16);
        Store().Numbers(id)[static_cast<size_t>(k)] = value;
        return;
    }
    // All four numbers are read before the id is written, because the id goes into the same
    // numbers_ slots that are overwritten below.
    std::array<double, 4> all = {Number(0), Number(1), Number(2), Number(3)};
    all[static_cast<size_t>(k)] = value;
    const uint32_t id = Store().NewNumbers(all);
    numbers_[0] = static_cast<uint16_t>(id & 0xffff);
    numbers_[1] = static_cast<uint16_t>(id >> 16);
    numberBlock_ = true;
}

// Takes a new block at each call and replaces all four numbers at once. The two slots the id does
// not need are set to 0.
void CLogEvent::PutNumbersBlock(const std::array<double, 4>& values) {
    const uint32_t id = Store().NewNumbers(values);
    numbers_[0] = static_cast<uint16_t>(id & 0xffff);
    numbers_[1] = static_cast<uint16_t>(id >> 16);
    numbers_[2] = 0;
    numbers_[3] = 0;
    numberBlock_ = true;
}

// Creates the extra part on first use; an extra_ of 0 means there is none yet. Code that only
// reads should go through ExtraOrNull, which does not create one and so costs plain entries
// nothing.
LogExtra& CLogEvent::Extra() {
    if (!extra_) extra_ = Store().NewExtra();
    return Store().Extra(extra_);
}

const LogExtra* CLogEvent::ExtraOrNull() const {
    return extra_ ? &Store().Extra(extra_) : nullptr;
}

// A null entry gives null. The object is reached through the ref of the stored record, apart from
// the recorded name, which GetStationName reads without asking for the object.
CObject* CLogEvent::GetStation(const CLogEvent* e) {
    return e ? Store().Object(e->station_).ref.Get() : nullptr;
}

CObject* CLogEvent::GetJob(const CLogEvent* e) {
    return e ? Store().Object(e->job_).ref.Get() : nullptr;
}

CObject* CLogEvent::GetPass(const CLogEvent* e) {
    return e ? Store().Pass(e->pass_).ref.Get() : nullptr;
}

CObject* CLogEvent::GetClock(const CLogEvent* e) {
    const LogExtra* x = e ? e->ExtraOrNull() : nullptr;
    return x ? Store().Object(x->clock).ref.Get() : nullptr;
}

CObject* CLogEvent::GetBranch(const CLogEvent* e) {
    const LogExtra* x = e ? e->ExtraOrNull() : nullptr;
    return x ? Store().Object(x->branch).ref.Get() : nullptr;
}

// Gives the word kept beside the state, or null for an entry without an extra part. It does not
// fall back to the word of stationState_ as GetField does for the same field.
Tcl_Obj* CLogEvent::GetStationStateValue(const CLogEvent* e) {
    const LogExtra* x = e ? e->ExtraOrNull() : nullptr;
    return x ? Store().NameObj(x->sstate) : nullptr;
}

Tcl_Obj* CLogEvent::GetStationName(const CLogEvent* e) {
    return e ? Store().NameObj(Store().Object(e->station_).name) : nullptr;
}

Tcl_Obj* CLogEvent::GetBranchName(const CLogEvent* e) {
    const LogExtra* x = e ? e->ExtraOrNull() : nullptr;
    return x ? Store().NameObj(Store().Object(x->branch).name) : nullptr;
}

Tcl_Obj* CLogEvent::GetJobName(const CLogEvent* e) {
    return e ? Store().NameObj(Store().Object(e->job_).name) : nullptr;
}

Tcl_Obj* CLogEvent::GetClockName(const CLogEvent* e) {
    const LogExtra* x = e ? e->ExtraOrNull() : nullptr;
    return x ? Store().NameObj(Store().Object(x->clock).name) : nullptr;
}

Tcl_Obj* CLogEvent::GetTechName(const CLogEvent* e) {
    return e ? Store().NameObj(Store().Pass(e->pass_).tech) : nullptr;
}

Tcl_Obj* CLogEvent::GetStepObj(const CLogEvent* e) {
    return e ? Store().NameObj(Store().Pass(e->pass_).step) : nullptr;
}

// The entry is pointed at the record that Renamed returns for the new name, with the display name
// carried over. The old record is not edited here, so its id must not be assumed to stay the
// entry's id.
void CLogEvent::PutStationName(Tcl_Obj* name) {
    LogStore& store = Store();
    station_ = store.Renamed(station_, store.InternObj(name), store.Object(station_).display);
}

// Index and load are worked out when read, and the date takes part in the order of the entries, so
// none of them can be set. The station type changes through `log machine` and `log queue` instead.
// Each field let through here needs a case in PutField, which otherwise ends in its internal
// error.
bool CLogEvent::IsSettable(int field) {
    return field != LfIndex && field != LfStype && field != LfDate && field != LfLoad &&
           field >= 0 && field < LfCount;
}

// An entry does not know its own position, so the caller passes it in as index, and it is used for
// the index field alone. Missing names and unknown fields read as an empty object, not as null.
Tcl_Obj* CLogEvent::GetField(int field, int index) const {
    char buf[kConvBufferSize];
    LogStore& store = Store();
    const LogExtra* x = ExtraOrNull();
    switch (field) {
        case LfIndex:
            return Tcl_NewIntObj(index);
        case LfType:
            return Tcl_NewStringObj(evtype2a(type_, buf), -1);
        case LfStation:
            return Held(store.NameObj(store.Object(station_).name));
        case LfStype:
            return Tcl_NewStringObj(objtype2a(stationType_, buf), -1);
        case LfSname:
            return Held(store.NameObj(store.Object(station_).display));
        case LfPass:
            return Held(store.NameObj(store.Pass(pass_).step));
        case LfTech:
            return Held(store.NameObj(store.Pass(pass_).tech));
        case LfPname:
            return Held(store.NameObj(store.Pass(pass_).stepDisplay));
        case LfJob:
            return Held(store.NameObj(store.Object(job_).name));
        case LfJname:
            return Held(store.NameObj(store.Object(job_).display));
        case LfClk:
            return Held(x ? store.NameObj(store.Object(x->clock).name) : nullptr);
        case LfBranch:
            return Held(x ? store.NameObj(store.Object(x->branch).name) : nullptr);
        case LfSdown:
            return DownFlagObj(stationDown_);
        case LfSstate: {
            // A recorded word wins over the state number: it is the name of the down, or the text
            // a script set. Without one the word is derived from the number.
            if (x && x->sstate) return store.NameObj(x->sstate);
            Tcl_Obj* word = stationState2tclObj(stationState_);
            return word ? word : Tcl_NewObj();
        }
        case LfJdown:
            return DownFlagObj(jobDown_);
        case LfJstate: {
            if (x && x->jstate) return store.NameObj(x->jstate);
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
            return Tcl_NewDoubleObj(Number(0));
        case LfBusy:
            return Tcl_NewDoubleObj(Number(1));
        case LfReady:
            return Tcl_NewDoubleObj(Number(2));
        case LfDown:
            return Tcl_NewDoubleObj(Number(3));
        case LfLoad:
            // The load is not stored but summed from busy, ready and down at each read: 2, 3 and
            // 0.5 give 5.5. Setting one of the three therefore changes it too.
            return Tcl_NewDoubleObj(Number(1) + Number(2) + Number(3));
        default:
            return Tcl_NewObj();
    }
}

// Sets one field from a Tcl value. Callers check IsSettable first, and CLog::CheckEditable for the
// log as a whole, since neither is tested here.
void CLogEvent::PutField(Tcl_Interp* interp, int field, Tcl_Obj* value) {
    LogStore& store = Store();
    switch (field) {
        case LfType: {
            EventType t = EvNone;
            tclObj2EvTypeOrCode(interp, value, &t);
            type_ = static_cast<uint8_t>(t);
            return;
        }
        case LfStation:
            PutStationName(value);
            return;
        case LfSname: {
            const LogObject& o = store.Object(station_);
            station_ = store.Renamed(station_, o.name, store.InternObj(value));
            return;
        }
        case LfJob:
        case LfJname: {
            const LogObject& o = store.Object(job_);
            const uint32_t v = store.InternObj(value);
            // One branch serves both fields: the new text goes to the name for job and to the
            // display name for jname, and the other one is taken over from the present record.
            job_ = store.Renamed(job_, field == LfJob ? v : o.name, field == LfJob ? o.display : v);
            return;
        }
        case LfPass:
        case LfTech:
        case LfPname: {
            const LogPass& p = store.Pass(pass_);
            const uint32_t v = store.InternObj(value);
            pass_ =
                store.ChangedPass(pass_, field == LfTech ? v : p.tech, field == LfPass ? v : p.step,
                                  field == LfPname ? v : p.stepDisplay);
            return;
        }
        case LfClk:
        case LfBranch: {
            const uint32_t v = store.InternObj(value);
            uint32_t id = field == LfClk ? Extra().clock : Extra().branch;
            // The id is read, changed and then written through a new call of Extra(), so no
            // reference into the extra part is held while the store works on the rename.
            id = store.Renamed(id, v, store.Object(id).display);
            (field == LfClk ? Extra().clock : Extra().branch) = id;
            return;
        }
        case LfSdown: {
            // Starts from the present flag and is stored only after CheckTcl has passed, so a
            // refused value leaves the entry as it was.
            int flag = stationDown_;
            CheckTcl(tclObj2DownFlag(interp, value, &flag));
            stationDown_ = static_cast<int8_t>(flag);
            return;
        }
        case LfJdown: {
            int flag = jobDown_;
            CheckTcl(tclObj2DownFlag(interp, value, &flag));
            jobDown_ = static_cast<int8_t>(flag);
            return;
        }
        case LfSstate: {
            StationState s = SsEmpty;
            tclObj2StationState(interp, value, &s);
            // The word is kept as it was given, next to the state it converts to. GetField shows
            // the word, while stationState_ holds the number, so both have to be written together.
            const uint32_t v = store.InternObj(value);
            Extra().sstate = v;
            stationState_ = static_cast<uint8_t>(s);
            return;
        }
        case LfJstate: {
            StationJobState s = SjReady;
            tclObj2StationJobState(interp, value, &s);
            const uint32_t v = store.InternObj(value);
            Extra().jstate = v;
            jobState_ = static_cast<uint8_t>(s);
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
            PutNumber(0, d);
            return;
        }
        case LfBusy:
        case LfReady:
        case LfDown: {
            // any double not below 0, with the message of a negative space
            double d = 0;
            CheckTcl(Tcl_GetDoubleFromObj(interp, value, &d));
            if (d < 0) ThrowMessage("error: value must not be less than 0");
            // The slots are 0 for size, 1 for busy, 2 for ready and 3 for down. GetField and
            // LogSingleEvent use the same numbering.
            PutNumber(field == LfBusy ? 1 : field == LfReady ? 2 : 3, d);
            return;
        }
        default:
            ThrowInternalError("field %d cannot be set", field);
    }
}

// ---- the log ----

CLogEvent* CLog::Link(long long date, CLogEvent* at) {
    LogStore& store = *store_;
    uint32_t id = 0;
    CLogEvent* e = store.NewEntry(id);
    e->date_ = date;
    if (!at) {
        e->left_ = last_ ? store.IdOf(last_) : 0;
        if (last_)
            last_->right_ = id;
        else
            first_ = e;
        last_ = e;
        ++length_;
        // The newest entry becomes the cached position, so asking for its index right after an
        // append takes no walk.
        at_ = e;
        atIndex_ = length_;
        return e;
    }
    // The left neighbour must be fetched before at->left_ is overwritten with the new id, or the
    // entry before could no longer be reached to link it forward.
    CLogEvent* before = at->NextLeft();
    e->left_ = at->left_;
    e->right_ = store.IdOf(at);
    at->left_ = id;
    if (before)
        before->right_ = id;
    else
        first_ = e;
    ++length_;
    // the cached position may lie after the new entry
    at_ = nullptr;
    atIndex_ = 0;
    return e;
}

// Finds the entry at a 1-based position, which the caller must have checked to be within 1 and
// length_. The walk starts at the nearest of the first entry, the last entry and the cached one.
// With 100 entries and the cache at 40, position 45 takes 5 steps from the cache, but position 90
// takes 10 steps back from the end.
CLogEvent* CLog::Element(int i) {
    if (i == 1) return first_;
    if (i == length_) return last_;
    if (at_ && i == atIndex_) return at_;
    CLogEvent* e = first_;
    int pos = 1;
    const int fromLast = length_ - i;
    if (at_ && std::abs(i - atIndex_) < std::min(i - 1, fromLast)) {
        e = at_;
        pos = atIndex_;
    } else if (fromLast < i - 1) {
        e = last_;
        pos = length_;
    }
    for (; pos < i; ++pos) e = e->NextRight();
    for (; pos > i; --pos) e = e->NextLeft();
    // Remembering the place found makes a loop over rising or falling indices cost one step per
    // call instead of a walk from an end.
    at_ = e;
    atIndex_ = i;
    return e;
}

// The position of an entry, or 0 for null, for one no longer live, for an empty log and for one
// the walk does not meet. The cached position and both ends are tried before any walk.
int CLog::IndexOf(const CLogEvent* e) {
    if (!e || !e->live_ || !first_) return 0;
    if (at_ == e) return atIndex_;
    if (e == first_) return 1;
    if (e == last_) return length_;
    if (!at_) {
        // With no cached position, the entries to the left are counted: three of them make
        // position 4. A walk that does not end at first_ means the entry is not linked into this
        // log.
        int steps = 0;
        const CLogEvent* x = e;
        for (; x->left_; x = x->NextLeft()) ++steps;
        if (x != first_) return 0;
        at_ = const_cast<CLogEvent*>(e);
        atIndex_ = steps + 1;
        return atIndex_;
    }
    // Searches outwards from the cached position in both directions at once, so the cost depends
    // on the distance from it. With the cache at 40, an entry at 37 is met on the left at d = 3,
    // and 40 - 3 gives 37.
    const CLogEvent* left = at_->NextLeft();
    const CLogEvent* right = at_->NextRight();
    for (int d = 1; left || right; ++d) {
        if (left == e) return atIndex_ - d;
        if (right == e) return atIndex_ + d;
        if (left) left = left->NextLeft();
        if (right) right = right->NextRight();
    }
    return 0;
}

// A date equal to that of the last entry is accepted, since many entries can share one moment; an
// earlier one is refused.
CLogEvent* CLog::ListAppend(long long date) {
    if (date < 0) ThrowInvalidArgument("date must not be less than 0");
    if (last_ && date < last_->date_) ThrowInvalidArgument("%s", kLaterEntry);
    return Link(date, nullptr);
}

// Puts a new entry before the one now at index, which must exist. Position n + 1 is refused, as is
// any index in an empty log, so adding at the end is left to ListAppend.
CLogEvent* CLog::ListInsert(long long index, long long date) {
    if (date < 0) ThrowInvalidArgument("date must not be less than 0");
    const int n = length_;
    if (index < 1 || index > n) throw IndexOutOfRangeException(1, n);
    CLogEvent* at = Element(static_cast<int>(index));
    if (date > at->date_)
        ThrowInvalidArgument(
            "date must not be greater than that of the entry at the index position");
    CLogEvent* e = Link(date, at);
    // Link has dropped the cached position, but the new one is known: the entry takes over index
    // and the old one moves to index + 1.
    at_ = e;
    atIndex_ = static_cast<int>(index);
    return e;
}

// Removes one entry and returns 0, or returns 2 for an empty log without throwing, which `log
// remove` turns into its own message. An index out of range throws.
int CLog::ListDelete(long long index) {
    const int n = length_;
    if (n == 0) return 2;
    if (index < 1 || index > n) throw IndexOutOfRangeException(1, n);
    CLogEvent* e = Element(static_cast<int>(index));
    CLogEvent* left = e->NextLeft();
    CLogEvent* right = e->NextRight();
    if (left)
        left->right_ = e->right_;
    else
        first_ = right;
    if (right)
        right->left_ = e->left_;
    else
        last_ = left;
    --length_;
    // the entry after takes the position
    at_ = right;
    atIndex_ = right ? static_cast<int>(index) : 0;
    ++deletions_;
    // Every remembered pointer to the entry has to be dropped before FreeEntry, or the next step
    // or replay would follow an entry that no longer exists.
    if (cursor_ == e) cursor_ = nullptr;
    if (stepMark_ == e) stepMark_ = nullptr;
    if (groupStart_ == e) groupStart_ = nullptr;
    Store().FreeEntry(e);
    return 0;
}

// Empties the log and forgets every position and mark that refers to entries. Level and replay
// switch stay as they are. No entry pointer or store id may be used after this.
void CLog::CleanUp() {
    if (first_) ++deletions_;
    first_ = nullptr;
    last_ = nullptr;
    length_ = 0;
    at_ = nullptr;
    atIndex_ = 0;
    Store().Clear();
    cursor_ = nullptr;
    stepMark_ = nullptr;
    // Lets LogInitialState record the starting state once more, even if entries have been added to
    // the emptied log by then.
    initialPending_ = true;
    notedTurns_.clear();
    takenTurns_.clear();
    groupStart_ = nullptr;
}

CLogEvent* CLog::GetEvent(long long index) {
    const int n = length_;
    if (n == 0) ThrowMessage("wrong index: no events appended");
    if (index < 1 || index > n) throw IndexOutOfRangeException(1, n);
    return Element(static_cast<int>(index));
}

// The level is checked before anything changes. Level 0 stops the recording and drops the entries
// at once; going from 2 to 1 keeps those already recorded.
int CLog::PutLogLevel(long long level) {
    if (level < 0 || level > 2) throw IndexOutOfRangeException("loglevel", 0, 2);
    level_ = static_cast<int>(level);
    if (level_ == 0) CleanUp();
    return level_;
}

// Switching on places the cursor first, and if that throws the switch goes back to off. Switching
// on when already on does not move the cursor.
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

// For commands that change the log: refused while a query walks the entries and while a replayed
// event is executed, as both hold on to places in the list. CheckNotWalked covers the first case
// alone.
void CLog::CheckEditable(const char* command) const {
    if (walkers_ > 0) ThrowMessage("\"%s\" is not allowed while the event log is queried", command);
    if (replaying_)
        ThrowMessage("\"%s\" is not allowed while a replayed event is being executed", command);
}

void CLog::CheckNotWalked(const char* command) const {
    if (walkers_ > 0) ThrowMessage("\"%s\" is not allowed while the event log is queried", command);
}

// Marks the entry just before the step's first one: in a replay the one left of the cursor,
// otherwise the present last one. Null means the step starts at the very first entry. If entry 7
// is last now and the step records 8 and 9, GetFirstExecutedEvent gives 8.
void CLog::LogSchedEventStart() {
    if (control_)
        stepMark_ = cursor_ ? cursor_->NextLeft() : last_;
    else
        stepMark_ = last_;
}

CLogEvent* CLog::GetFirstExecutedEvent() const {
    return stepMark_ ? stepMark_->NextRight() : first_;
}

// Records one event with as much detail as the level asks for and returns 0, or returns 2 when no
// entry is made. The entry is linked first and then filled in, and each early return leaves the
// remaining fields at their defaults.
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
        // This has to run before the level test below, or the counts would stop at level 0 and in
        // a replay. A target that AddToKnownTarget does not take is entered by name through
        // AddToStation, if it has a command name.
        if (from && (kind == OtMachine || kind == OtQueue) && current->GetState() == EsExecuting)
            if (CObjectFeatures* f = GetFeatures(from); f && !f->AddToKnownTarget(station, 1))
                if (Tcl_Obj* name = GetObjectCmdObj(station)) f->AddToStation(station, name, 1);
    }
    // 3.
    if (level_ == 0 || control_) return 2;
    // 4. the reduced log keeps one entry per step of a station's state change;
    // outside a step (by hand, or an event executed by hand), the first one
    // of the command that makes the change
    if (level_ == 1 && sj &&
        (type == EvFailure || type == EvRepair || type == EvTurnOn || type == EvTurnOff ||
         type == EvBlock || type == EvUnblock)) {
        if (KernelBusy() && !ExecutingByHand()) {
            // LogSchedEventStart set stepMark_ to the last entry, so a difference shows that this
            // step has recorded something already. If entry 12 was last and three such calls
            // follow in the step, the first makes entry 13 and the other two return 2.
            if (last_ != stepMark_) return 2;
        } else {
            // Outside a step, an unchanged nameSerial stands for the same command. idleChange_ is
            // needed as well, because before the first change idleSerial_ holds no serial that
            // could be compared.
            if (idleChange_ && idleSerial_ == detail::nameSerial) return 2;
            idleChange_ = true;
            idleSerial_ = detail::nameSerial;
        }
        // Without the station job the entry ends at step 10, so it carries no pass, rest times or
        // job state.
        sj = nullptr;
    }
    // 5. never breaks off the caller: a refused date is reported by the command
    if (last_ && Watch < last_->date_) {
        DeferError(kLaterEntryError);
        return 2;
    }
    // the date was checked above
    CLogEvent* e = Watch >= 0 ? Link(Watch, nullptr) : ListAppend(Watch);
    e->type_ = static_cast<uint8_t>(type);
    // 6.
    if (!station) return 0;
    LogStore& store = *store_;
    // 7.
    if (type == EvClock) {
        // For a clock event the object passed as station is the clock. It goes to the extra part,
        // and the entry's station stays unset.
        const uint32_t clock = store.RecordObject(station, false);
        e->Extra().clock = clock;
        return 0;
    }
    // 8.
    const bool full = level_ == 2;
    e->station_ = store.RecordObject(station, full);
    e->stationType_ = static_cast<uint8_t>(station->GetObjType());
    // The cast is valid for machines and queues alone. For any other kind of object s stays null,
    // and state, loads and gate rest are left out.
    CStation* s = e->stationType_ == OtMachine || e->stationType_ == OtQueue
                      ? static_cast<CStation*>(station)
                      : nullptr;
    // In the order size, busy, ready, down that GetField reads. All four stay 0 in the reduced
    // log.
    std::array<double, 4> numbers = {};
    if (full && s && type != EvStack) {
        CStationDown* down = AnyDown(s);
        // A station that is down gets the name of its down as state word, which GetField shows in
        // place of the state. The state number is recorded just when no down is active.
        e->stationDown_ = down ? 1 : 0;
        if (down) {
            if (const char* name = CStationDown::GetName(down)) {
                const uint32_t value = store.Intern(name, static_cast<int>(strlen(name)));
                e->Extra().sstate = value;
            }
        } else {
            e->stationState_ = static_cast<uint8_t>(s->GetState());
        }
        const CStation::StateLoads loads = s->GetStateLoads();
        numbers[1] = loads.onInProcess;
        numbers[2] = loads.onNotInProcess;
        numbers[3] = loads.down;
    }
    // 9.
    if (job) e->job_ = store.RecordObject(job, full);
    // 10.
    if (!sj) {
        e->PutNumbers(numbers);
        return 0;
    }
    // 11. and the name step's display name at level 2
    CPass* pass = sj->GetPass();
    CTech* tech = pass ? pass->GetTech() : nullptr;
    CStep* nameStep = full ? sj->GetNameStep() : nullptr;
    CObjectFeatures* techFeatures = GetFeatures(tech);
    CObjectFeatures* stepFeatures = GetFeatures(nameStep);
    // A pass without a tech is recorded with OBJ_ and kNoStep. The step index is asked for only
    // when there is a tech, which also ensures that pass is not null there.
    e->pass_ =
        store.RecordPass(pass, tech ? (techFeatures ? techFeatures->GetCmdObj() : nullptr) : OBJ_,
                         tech ? tech->GetStepIndex(pass->GetStep()) : kNoStep,
                         stepFeatures ? stepFeatures->GetObjName() : nullptr);
    // 12.
    if (type == EvEnter || type == EvInit) {
        e->rest_ = sj->GetRest();
        e->restReady_ = sj->GetRestForward();
        e->restGate_ = s ? s->GetRestGate() : 0;
    }
    // 13.
    if (!full) {
        e->PutNumbers(numbers);
        return 0;
    }
    if (type != EvLeave) {
        // The first case that fits gives the job's state: the name of its down, then "block", then
        // nothing for a job that is not supplied or has left, and last its busy state. A value of
        // 0 means no word is kept, and GetField falls back to the word of jobState_.
        CStationDown* down = sj->GetDownObj();
        e->jobDown_ = static_cast<int8_t>(type == EvStack ? 0 : (down ? 1 : 0));
        uint32_t value = 0;
        if (down) {
            if (const char* name = CStationDown::GetName(down))
                value = store.Intern(name, static_cast<int>(strlen(name)));
        } else if (sj->IsBlocked()) {
            value = store.Intern("block", 5);
        } else if (!CJob::IsSupplied(job) || CJob::HasLeaved(job)) {
            // no state
        } else {
            e->jobState_ = static_cast<uint8_t>(sj->IsBusy());
            if (e->jobState_ == SjBusyType) {
                const char* name = sj->GetBusyName();
                value =
                    name ? store.Intern(name, static_cast<int>(strlen(name))) : store.EmptyName();
            }
        }
        if (value) e->Extra().jstate = value;
    }
    numbers[0] = sj->GetSize();
    e->PutNumbers(numbers);
    return 0;
}

// Records one entry for each station without jobs and one for each supplied job of the others,
// machines before queues. It needs level 2 and no replay, and returns 2 otherwise.
int CLog::LogInitialState() {
    if (level_ < 2 || control_) return 2;
    if (length_ > 0) {
        // Entries made before the initial state are thrown away so that it comes first. Once it
        // has been recorded, a further call returns 2 and leaves the log alone.
        if (!initialPending_) return 2;
        CleanUp();
    }
    // Must follow CleanUp, which sets the flag again.
    initialPending_ = false;
    int result = 0;
    auto record = [&](EventType type, CStation* s, CStationJob* sj) {
        // The first result other than 0 is kept and returned, but the remaining stations are still
        // tried.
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

// In the order of LogWord, because LogCmd switches on the index found here. WfReads marks words
// that LogReads accepts whatever follows them; level and control are unmarked, since they can also
// set.
constexpr auto kLogWords = Words({{"objtype", WfReads},
                                  {"length", WfReads},
                                  "clear",
                                  "level",
                                  "control",
                                  "last",
                                  "append",
                                  "insert",
                                  "remove",
                                  "machine",
                                  "queue",
                                  "info"});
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
    // Without the management words the last field is held back to be written after "or"; with
    // them, all fields are listed and the closing "or" goes to info.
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
            // Field names must match in full, unlike the management words, where Tcl accepts a
            // unique abbreviation.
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
    // GetEvent checks the range while the index is still a long long, so the cast to int below
    // cannot cut off a value.
    const long long index = ReadInteger(interp, objv[2]);
    CLogEvent* e = logList->GetEvent(index);
    const int position = static_cast<int>(index);
    if (objc == 4) {
        logList->CheckEditable("log fieldList index values");
        std::vector<Tcl_Obj*> values;
        // A single field takes the whole argument as its value, so a name with spaces needs no
        // extra braces. With several fields it must be a list of the same length.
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
        // Each field is tested just before it is set. With {job index}, job is changed before
        // index is refused.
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
        // The fields are read back after any setting, so the result shows what was stored and not
        // the text passed in.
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
        // `where` may follow the field list directly or come after -distinct. It must be followed
        // by exactly one condition, which makes 3 words after `log`, or 4 with -distinct.
        Tcl_Obj* candidate = distinct ? (n >= 3 ? objv[3] : nullptr) : objv[2];
        if (candidate && strcmp(Tcl_GetString(candidate), "where") == 0) {
            Tcl_ResetResult(interp);
            if (!(n == 3 && !distinct) && !(n == 4 && distinct))
                ThrowUsage(1, "{option1 ?option2? ?option3? ...} ?-distinct? ?where condition?");
            where = true;
        }
    }
    const std::vector<LogFieldSpec> fields = ParseFieldList(interp, objv[1]);
    // A bare field list, one with -distinct alone, or one with a condition is a query. What is
    // left must be an index with or without values.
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
    // Shared by all walks of one call, so a name used by a machine and by a queue appears once in
    // the station list.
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
            // Two walks, so machine names come before queue names even if a queue was logged
            // earlier; the order of first appearance holds within each kind.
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
    // No message is left in the interpreter, because a failed match just means a field list.
    // Unique abbreviations count as words: "len" is length, but "in" fits both insert and info and
    // is passed on to FieldListForm.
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
                // Checked only when a level is given, so that the level can still be read during a
                // query or a replay.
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
            // Ends before the current event, which is therefore not listed, or at the end of the
            // log. The index is looked up once and then counted along.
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
            // Type and name are set together, as GetField reports them as separate fields and
            // InfoList sorts the names by the type.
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

// The words that only read, and the field-list reads: queries and the index
// form without values (a where condition's commands are commands of their
// own). `log fieldList index values` sets fields.
bool LogReads(int objc, Tcl_Obj* const objv[]) {
    static const char* const kQuery[] = {"-distinct", "where", nullptr};
    if (objc < 2) return false;
    if (kLogWords.FlagsOf(objc, objv, 1) & WfReads) return true;
    int word = 0;
    // The remaining management words count as not reading, even in a form that would only read,
    // such as `log level` without a value.
    if (Tcl_GetIndexFromObj(nullptr, objv[1], kLogWords, "option", 0, &word) == TCL_OK)
        return false;
    // Up to three words leave no room for values: that is a field list alone, or one followed by
    // an index or by -distinct.
    return objc <= 3 || WordIs(objc, objv, 2, kQuery) || WordIs(objc, objv, 3, kQuery);
}

}  // namespace

int log_Init(Tcl_Interp* interp) {
    // the log outlives interpreters: a later package entry keeps it
    if (!logList) logList = new CLog;
    LogQueryInit();
    // No delete procedure is given, so removing the command or its interpreter does not free the
    // log.
    Tcl_CreateObjCommand(interp, "log", Guarded<LogCmd, false, LogReads>, logList, nullptr);
    return TCL_OK;
}

// For commands elsewhere that must not run during a query; does nothing while no log exists.
void CheckLogNotWalked(const char* command) {
    if (logList) logList->CheckNotWalked(command);
}

// Empties the log and ends a replay, but keeps the level. Switching control off places no cursor,
// so no handler runs from here.
void Init_Log(Tcl_Interp*) {
    if (!logList) return;
    logList->CleanUp();
    logList->PutLogControl(false);
}

}  // namespace tav
