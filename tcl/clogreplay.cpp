// Replay of the event log: the cursor, the grouping of entries into the
// event of one step, and the names of an entry resolved to live objects.
//
// A group is the entries one executed event recorded: a transfer's leave,
// the stack entries of the branches and technologies it passed, the ready
// entries of the phase its entries started in and its enters; a station's
// state change with the per-job entries it made; several supplies of one
// job; else one entry. The turns of stays that an event made besides (a
// partner's down holds or lets go a stay), and that its group did not
// take, the kernel makes again while the replayed event runs: the next
// step passes over their entries.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ccommon.h"
#include "cevent.h"
#include "clog.h"
#include "csearch.h"
#include "ctav.h"
#include "date.h"
#include "job.h"
#include "station.h"
#include "stdown.h"
#include "tech.h"

namespace tav {

namespace {

bool Named(Tcl_Obj* name) {
    return name && Tcl_GetCharLength(name) > 0;
}

// The live object of admin whose command is name; null otherwise.
CObject* Lookup(Tcl_Obj* name, CAdmin* admin) {
    auto* o = static_cast<CObject*>(Get_Object(GetInterp(), Tcl_GetString(name)));
    return o && CAdmin::Has(admin, o) ? o : nullptr;
}

bool SameText(Tcl_Obj* a, Tcl_Obj* b) {
    if (!Named(a) || !Named(b)) return false;
    return strcmp(Tcl_GetString(a), Tcl_GetString(b)) == 0;
}

bool IsTurn(const CLogEvent* e) {
    const EventType t = CLogEvent::GetType(e);
    return t == EvTurnOn || t == EvTurnOff;
}

// A turn that may be a stay's own, made by a partner's down: the full log
// records those; the reduced one keeps only a step's first entry, the
// event's own.
bool IsFullTurn(const CLogEvent* e) {
    return IsTurn(e) && CLogEvent::HasStationState(e);
}

// The first entry from e on at e's date that is no turn; null when none.
const CLogEvent* PastTurns(const CLogEvent* e) {
    const long long date = CLogEvent::GetDate(e);
    while (e && IsTurn(e) && CLogEvent::GetDate(e) == date) e = e->NextRight();
    return e && CLogEvent::GetDate(e) == date ? e : nullptr;
}

// Whether two entries name one pass: the same job, technology and step.
bool SamePass(const CLogEvent* a, const CLogEvent* b) {
    auto text = [](Tcl_Obj* o) { return o ? Tcl_GetString(o) : ""; };
    return strcmp(text(CLogEvent::GetJobName(a)), text(CLogEvent::GetJobName(b))) == 0 &&
           strcmp(text(CLogEvent::GetTechName(a)), text(CLogEvent::GetTechName(b))) == 0 &&
           strcmp(text(CLogEvent::GetStepObj(a)), text(CLogEvent::GetStepObj(b))) == 0;
}

// A ready entry that is part of a transfer: a station job's phase at its
// entry, logged just before its enter. Over further ready entries of the
// job and stack entries at its date, an enter of the job at the ready
// entry's station and pass follows. groupJob, when given, must be its job; the
// group is then a transfer's, and turns inside it are passed over too.
// Without it, a turn ends the search: a ready event, then a station's turn
// and an enter of the job, is three events.
bool IsEntryPhase(const CLogEvent* e, Tcl_Obj* groupJob) {
    if (CLogEvent::GetType(e) != EvReady) return false;
    Tcl_Obj* job = CLogEvent::GetJobName(e);
    if (!Named(job) || (groupJob && !SameText(job, groupJob))) return false;
    const long long date = CLogEvent::GetDate(e);
    for (const CLogEvent* x = e->NextRight(); x && CLogEvent::GetDate(x) == date;
         x = x->NextRight()) {
        const EventType t = CLogEvent::GetType(x);
        if (t == EvStack || (groupJob && IsTurn(x))) continue;
        if (t == EvReady && SameText(CLogEvent::GetJobName(x), job)) continue;
        return t == EvEnter && SameText(CLogEvent::GetJobName(x), job) &&
               SameText(CLogEvent::GetStationName(x), CLogEvent::GetStationName(e)) &&
               SamePass(x, e);
    }
    return false;
}

// The first enter or stack entry of job from e on at e's date; null when
// none.
const CLogEvent* NextEntryOf(const CLogEvent* e, Tcl_Obj* job) {
    const long long date = CLogEvent::GetDate(e);
    for (; e && CLogEvent::GetDate(e) == date; e = e->NextRight()) {
        const EventType t = CLogEvent::GetType(e);
        if ((t == EvEnter || t == EvStack) && SameText(CLogEvent::GetJobName(e), job)) return e;
    }
    return nullptr;
}

// A record without command for the search of the first event; released
// with its checks rolled back on every path.
class ScratchEvent {
  public:
    ScratchEvent() : event_(new CTclEvent) {}
    ~ScratchEvent() {
        try {
            event_->RollbackChecks();
        } catch (...) {
            // released all the same
        }
        delete event_;
    }
    ScratchEvent(const ScratchEvent&) = delete;
    ScratchEvent& operator=(const ScratchEvent&) = delete;
    CTclEvent* get() const { return event_; }

  private:
    CTclEvent* event_;
};

}  // namespace

// ---- names ----

int CLogEvent::UpdatePointers(bool keepGoing, const char** what, Tcl_Obj** name) {
    LogStore& store = TheLogStore();
    // every reference is cleared first and set only by a name that resolves
    Tcl_Obj* jobName = GetJobName(this);
    Tcl_Obj* branchName = GetBranchName(this);
    Tcl_Obj* clockName = GetClockName(this);
    Tcl_Obj* stationName = GetStationName(this);
    Tcl_Obj* techName = GetTechName(this);
    Tcl_Obj* step = GetStepObj(this);
    station_ = store.Rebind(station_, nullptr);
    job_ = store.Rebind(job_, nullptr);
    pass_ = store.RebindPass(pass_, nullptr);
    if (extra_) {
        LogExtra& x = Extra();
        const uint32_t branch = store.Rebind(x.branch, nullptr);
        const uint32_t clock = store.Rebind(x.clock, nullptr);
        Extra().branch = branch;
        Extra().clock = clock;
    }
    int failed = 0;
    // the first failure is the one reported
    auto fail = [&](const char* kind, Tcl_Obj* value) {
        if (!failed) {
            if (what) *what = kind;
            if (name) *name = value;
        }
        failed = 1;
        return !keepGoing;
    };
    // a create entry names the job it makes, which does not exist before
    CJob* job = nullptr;
    if (Named(jobName)) {
        job = static_cast<CJob*>(Lookup(jobName, JobAdmin));
        job_ = store.Rebind(job_, job);
        if (!job && type_ != EvCreate && fail("job", jobName)) return 1;
    }
    if (Named(branchName)) {
        CObject* branch = Lookup(branchName, BranchAdmin);
        const uint32_t id = store.Rebind(Extra().branch, branch);
        Extra().branch = id;
        if (!branch && fail("branch", branchName)) return 1;
    }
    if (Named(clockName)) {
        CObject* clock = Lookup(clockName, ClockAdmin);
        const uint32_t id = store.Rebind(Extra().clock, clock);
        Extra().clock = id;
        if (!clock && fail("clock", clockName)) return 1;
    }
    if (Named(stationName) &&
        (stationType_ == 0 || stationType_ == OtMachine || stationType_ == OtQueue)) {
        CObject* s = nullptr;
        if (stationType_ != OtQueue) s = Lookup(stationName, MachineAdmin);
        if (!s && stationType_ != OtMachine) s = Lookup(stationName, QueueAdmin);
        station_ = store.Rebind(station_, s);
        if (s)
            stationType_ = static_cast<uint8_t>(s->GetObjType());
        else if (fail("station", stationName))
            return 1;
    }
    if (Named(techName) && step) {
        auto* tech = static_cast<CTech*>(Lookup(techName, TechAdmin));
        if (!tech) return fail("technology", techName) ? 1 : failed;
        int index = 0;
        if (Tcl_GetIntFromObj(nullptr, step, &index) != TCL_OK || index < 1 ||
            index > tech->CountStep())
            return fail("step", step) ? 1 : failed;
        if (job) {
            CPass* pass = tech->Pass(tech->GetStep(index), job->GetSpec());
            pass_ = store.RebindPass(pass_, pass);
            if (!pass && fail("step", step)) return 1;
        }
    }
    return failed;
}

// ---- the cursor ----

void CLog::SetFirstEvent() {
    notedTurns_.clear();
    takenTurns_.clear();
    // the scratch search's groups take turns of no step
    struct Forget {
        CLog* log;
        ~Forget() {
            log->notedTurns_.clear();
            log->takenTurns_.clear();
        }
    } forget{this};
    cursor_ = first_;
    while (cursor_ && CLogEvent::GetType(cursor_) == EvInit) cursor_ = cursor_->NextRight();
    while (cursor_ && CLogEvent::GetDate(cursor_) < Watch) cursor_ = cursor_->NextRight();
    if (!cursor_ || CLogEvent::GetDate(cursor_) > Watch) return;
    // A run recorded from the model time begins at its start entry: what
    // the log holds before it (jobs placed, changes by hand) the model
    // holds already.
    for (CLogEvent* e = cursor_; e && CLogEvent::GetDate(e) == Watch; e = e->NextRight()) {
        if (CLogEvent::GetType(e) != EvStart) continue;
        cursor_ = e;
        break;
    }
    // The first group at the model time that makes a real event: the checks
    // run handlers, as in a step.
    const KernelRun running;
    const ReplayStep searching(this);
    const ScratchEvent scratch;
    while (cursor_ && CLogEvent::GetDate(cursor_) == Watch) {
        CLogEvent* start = cursor_;
        const unsigned long long deletions = deletions_;
        if (ConfigureEvent(scratch.get()) != 0) return;
        if (scratch.get()->GetType() != EvStart && scratch.get()->IsExecutable() == 1) {
            // a reset in another interpreter may have taken the entry
            if (deletions_ == deletions) cursor_ = start;
            return;
        }
    }
}

// ---- the event of a step ----

int CLog::NoteTurn(EventType type, CObject* station, CStationJob* sj) {
    if (replaying_ && sj && (type == EvTurnOn || type == EvTurnOff))
        notedTurns_.push_back({type, Watch, ObjRef(station), ObjRef(sj->GetJob())});
    return 2;
}

CLog::LoggedTurn CLog::TurnOf(const CLogEvent* e) {
    return {CLogEvent::GetType(e), CLogEvent::GetDate(e), ObjRef(CLogEvent::GetStation(e)),
            ObjRef(CLogEvent::GetJob(e)), e};
}

bool CLog::SameTurn(const LoggedTurn& a, const LoggedTurn& b) {
    return a.type == b.type && a.date == b.date && a.station.Get() == b.station.Get() &&
           a.job.Get() && a.job.Get() == b.job.Get();
}

bool CLog::UseNote(const LoggedTurn& turn, std::vector<char>& used, size_t& first) const {
    // Notes come in the kernel's order, which the log keeps: a search starts
    // at the first note not used yet.
    while (first < used.size() && used[first]) ++first;
    for (size_t i = first; i < notedTurns_.size(); ++i) {
        if (used[i] || !SameTurn(notedTurns_[i], turn)) continue;
        used[i] = 1;
        return true;
    }
    return false;
}

std::string CLog::CheckTakenTurns() {
    std::vector<char> used(notedTurns_.size(), 0);
    size_t first = 0;
    std::string failed;
    for (const LoggedTurn& taken : takenTurns_) {
        if (!UseNote(taken, used, first) && taken.job.Get() && failed.empty())
            failed = FormatMsg("cannot replay log entry %d: the event did not make that turn again",
                               IndexOf(taken.entry));
    }
    takenTurns_.clear();
    size_t kept = 0;
    for (size_t i = 0; i < notedTurns_.size(); ++i)
        if (!used[i]) notedTurns_[kept++] = notedTurns_[i];
    notedTurns_.resize(kept);
    return failed;
}

void CLog::PassNotedTurns() {
    takenTurns_.clear();
    // the notes left are the turns the event made besides its group: the
    // log has them next
    std::vector<char> used(notedTurns_.size(), 0);
    size_t first = 0;
    while (cursor_ && IsFullTurn(cursor_) && first < used.size()) {
        if (cursor_->UpdatePointers(false, nullptr, nullptr) != 0) break;
        if (!UseNote(TurnOf(cursor_), used, first)) break;
        cursor_ = cursor_->NextRight();
    }
    notedTurns_.clear();
}

void CLog::RewindGroup() {
    cursor_ = groupStart_;
    takenTurns_.clear();
    notedTurns_.clear();
}

int CLog::ConfigureEvent(CTclEvent* event) {
    replayError_.clear();
    if (!event) {
        replayError_ = "no event to configure";
        return 1;
    }
    try {
        Configure(event);
    } catch (const std::string& message) {
        replayError_ = message;
        return 1;
    }
    return 0;
}

namespace {

// The down a logged turn turned, as its position in the station's list (0:
// the station's next turn). The recording logs a turn only when it changes
// the first active down: a turn-on ends the first active down; a turn-off
// makes the down it names (the station state at level 2) the first, else
// one due at the entry's date, the next turn, or the first inactive down
// before the first active one.
int TurnedDownIndex(const CLogEvent* e) {
    CObject* o = CLogEvent::GetStation(e);
    const unsigned t = CObject::GetObjType(o);
    if (t != OtMachine && t != OtQueue) return 0;
    auto* st = static_cast<CStation*>(o);
    CStationDownList* list = st->DownList();
    CStationDown* first = st->DownFirstDown(DlAll);
    CStationDown* d = nullptr;
    if (CLogEvent::GetType(e) == EvTurnOn) {
        d = first;
    } else {
        Tcl_Obj* name = CLogEvent::GetStationStateValue(e);
        CStationDown* named = name ? list->FindElement(Tcl_GetString(name)) : nullptr;
        auto before = [&](CStationDown* x) {
            if (!x || x->GetDown()) return false;
            for (CStationDown* y = list->ListFirst(); y && y != first; y = y->NextRight())
                if (y == x) return true;
            return false;
        };
        CStationDown* dated = nullptr;
        for (CStationDown* y = list->ListFirst(); y && y != first && !dated; y = y->NextRight())
            if (!y->GetDown() && y->GetDate() == CLogEvent::GetDate(e)) dated = y;
        CStationDown* next = st->DownNextTurn();
        if (before(named))
            d = named;
        else if (dated)
            d = dated;
        else if (before(next))
            d = next;
        else
            for (CStationDown* y = list->ListFirst(); y && y != first && !d; y = y->NextRight())
                if (!y->GetDown()) d = y;
    }
    return d ? list->GetIndex(d) : 0;
}

}  // namespace

void CLog::Configure(CTclEvent* ev) {
    ev->CTclEventInit();
    auto resolve = [this](CLogEvent* e) {
        const char* what = "entry";
        Tcl_Obj* name = nullptr;
        if (e->UpdatePointers(false, &what, &name) == 0) return;
        throw std::string(FormatMsg("cannot replay log entry %d: %s \"%s\" not found", IndexOf(e),
                                    what, name ? Tcl_GetString(name) : ""));
    };
    PassNotedTurns();
    groupStart_ = cursor_;
    // 1. the log is used up: the run stops
    if (!cursor_) {
        ev->PutType(EvStop);
        ev->GetDate().Put(Watch);
        return;
    }
    // 2.
    const long long d = CLogEvent::GetDate(cursor_);
    ev->GetDate().Put(d);
    auto dated = [d](const CLogEvent* e) { return e && CLogEvent::GetDate(e) == d; };
    // 3. a leave: the job goes from its station
    Tcl_Obj* groupJob = nullptr;
    CJob* job = nullptr;
    bool haveJob = false;
    if (CLogEvent::GetType(cursor_) == EvLeave) {
        ev->PutType(EvTransf);
        resolve(cursor_);
        job = static_cast<CJob*>(CLogEvent::GetJob(cursor_));
        ev->PutJob(job);
        ev->PutStation(CLogEvent::GetStation(cursor_));
        ev->PutStationType(CLogEvent::GetStationType(cursor_));
        ev->PutFromPass(static_cast<CPass*>(CLogEvent::GetPass(cursor_)));
        groupJob = CLogEvent::GetJobName(cursor_);
        haveJob = true;
        cursor_ = cursor_->NextRight();
        if (!cursor_) return;
    }
    // Once the group has its pass (an entry of it), what follows must go on
    // at that pass.
    const CLogEvent* passEntry = nullptr;
    auto atGroupPass = [&](const CLogEvent* x, Tcl_Obj* job) {
        if (!passEntry) return true;
        const CLogEvent* entry = NextEntryOf(x, job);
        return entry && SamePass(entry, passEntry);
    };
    // Turns of the job's stays inside its transfer are its partners': the
    // kernel makes them again, and the notes of them go with the entries
    // passed here.
    auto turnsInside = [&](Tcl_Obj* job) {
        while (dated(cursor_) && IsFullTurn(cursor_) &&
               SameText(CLogEvent::GetJobName(cursor_), job)) {
            const CLogEvent* x = PastTurns(cursor_);
            if (!x) return;
            const EventType t = CLogEvent::GetType(x);
            const bool sameJob = SameText(CLogEvent::GetJobName(x), job);
            const bool goesOn =
                t == EvReady ? IsEntryPhase(x, job) : (t == EvStack || t == EvEnter) && sameJob;
            if (!goesOn || !atGroupPass(x, job)) return;
            resolve(cursor_);
            takenTurns_.push_back(TurnOf(cursor_));
            cursor_ = cursor_->NextRight();
        }
    };
    // 4. the stacks passed and the phases the entries start in
    for (;;) {
        if (haveJob) turnsInside(groupJob);
        if (!dated(cursor_) ||
            (CLogEvent::GetType(cursor_) != EvStack && !IsEntryPhase(cursor_, groupJob)))
            break;
        resolve(cursor_);
        cursor_ = cursor_->NextRight();
    }
    // 5. the enters of the job, at one pass
    if (dated(cursor_) && CLogEvent::GetType(cursor_) == EvEnter) {
        ev->PutType(EvTransf);
        CObject* pass = nullptr;
        while (dated(cursor_)) {
            turnsInside(groupJob);
            if (!dated(cursor_)) break;
            const EventType t = CLogEvent::GetType(cursor_);
            if (t == EvReady && IsEntryPhase(cursor_, CLogEvent::GetJobName(cursor_)) &&
                (!haveJob || SameText(CLogEvent::GetJobName(cursor_), groupJob)) &&
                atGroupPass(cursor_, CLogEvent::GetJobName(cursor_))) {
                resolve(cursor_);
                cursor_ = cursor_->NextRight();
                continue;
            }
            if (t != EvEnter && t != EvStack) break;
            resolve(cursor_);
            CObject* entryJob = CLogEvent::GetJob(cursor_);
            if (haveJob && entryJob != job) break;
            job = static_cast<CJob*>(entryJob);
            groupJob = CLogEvent::GetJobName(cursor_);
            haveJob = true;
            CObject* entryPass = CLogEvent::GetPass(cursor_);
            if (passEntry && entryPass != pass) break;
            pass = entryPass;
            passEntry = cursor_;
            ev->PutJob(job);
            ev->PutToPass(static_cast<CPass*>(pass));
            cursor_ = cursor_->NextRight();
        }
    }
    // 6. a leave without enter leaves the routing; an enter without leave
    // comes from outside
    if (ev->GetType() == EvTransf || !cursor_) return;
    // 7. the event of the entry at the cursor
    CLogEvent* e = cursor_;
    const EventType t = CLogEvent::GetType(e);
    ev->PutType(t);
    switch (t) {
        case EvReady:
        case EvForward:
        case EvSupply:
        case EvCreate:
        case EvKill: {
            resolve(e);
            ev->PutJob(static_cast<CJob*>(CLogEvent::GetJob(e)));
            ev->PutStation(CLogEvent::GetStation(e));
            ev->PutStationType(CLogEvent::GetStationType(e));
            ev->PutFromPass(static_cast<CPass*>(CLogEvent::GetPass(e)));
            cursor_ = e->NextRight();
            // several supplies of one job are one event
            for (CLogEvent* before = e;
                 cursor_ && t == EvSupply && CLogEvent::GetType(cursor_) == EvSupply &&
                 CLogEvent::GetDate(cursor_) == CLogEvent::GetDate(before);
                 before = cursor_, cursor_ = cursor_->NextRight()) {
                resolve(cursor_);
                if (CLogEvent::GetJob(cursor_) != CLogEvent::GetJob(before)) break;
            }
            return;
        }
        case EvTurnOn:
        case EvTurnOff:
            resolve(e);
            ev->PutTurnDown(TurnedDownIndex(e));
            [[fallthrough]];
        case EvFailure:
        case EvRepair:
        case EvBlock:
        case EvUnblock: {
            resolve(e);
            ev->PutStation(CLogEvent::GetStation(e));
            ev->PutStationType(CLogEvent::GetStationType(e));
            cursor_ = e->NextRight();
            // the per-job entries the station's change recorded
            if (IsTurn(e)) takenTurns_.push_back(TurnOf(e));
            for (CLogEvent* before = e;
                 cursor_ && CLogEvent::GetDate(cursor_) == CLogEvent::GetDate(before);
                 before = cursor_, cursor_ = cursor_->NextRight()) {
                const EventType u = CLogEvent::GetType(cursor_);
                if (u == EvJobOn || u == EvJobOff || u == EvJobFailure || u == EvJobRepair)
                    continue;
                if (u != t) break;
                resolve(cursor_);
                if (CLogEvent::GetStation(cursor_) != ev->GetStation()) break;
                if (IsTurn(cursor_)) takenTurns_.push_back(TurnOf(cursor_));
            }
            return;
        }
        case EvClock:
            // by name, like every entry: the clock of the recording is not kept
            resolve(e);
            ev->PutStation(CLogEvent::GetClock(e));
            ev->PutStationType(OtClock);
            cursor_ = e->NextRight();
            return;
        default:
            cursor_ = e->NextRight();
            return;
    }
}

}  // namespace tav
