#include "event.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

#include "branch.h"
#include "clock.h"
#include "job.h"
#include "kept.h"
#include "krnlup.h"
#include "source.h"
#include "stack.h"
#include "station.h"
#include "stdown.h"
#include "stjob.h"
#include "tavexceptions.h"
#include "tavlist.h"
#include "tclobjptr.h"
#include "tech.h"

namespace tav {

CConstraint* ErrorConstraint = nullptr;

void ForgetErrorConstraint(CConstraint* handler) {
    if (handler && ErrorConstraint == handler) ErrorConstraint = nullptr;
}

CEvent::CEvent() {
    PutObjType(OtEvent);
    delta_.Put(INFTIME);
    date_.Put(INFTIME);
    ErrorConstraint = nullptr;
}

CEvent::~CEvent() {
    SetStationJob(nullptr);
}

void CEvent::CEventInit() {
    ErrorConstraint = nullptr;
    SetStationJob(nullptr);
    state_ = EsNotExecuted;
    type_ = EvNone;
    delta_.Put(INFTIME);
    object_ = ObjRef();
    objectType_ = 0;
    job_ = ObjRef();
    sample_ = ObjRef();
    toJob_ = ObjRef();
    toPass_ = ObjRef();
    fromPass_ = ObjRef();
    turnDown_ = 0;
    date_.Put(INFTIME);
}

void CEvent::CEventInit(CEvent* event) {
    if (event)
        event->CEventInit();
    else
        ErrorConstraint = nullptr;
}

CStationJob* CEvent::GetStationJob() const {
    return stationJob_.GetAs<CStationJob>();
}
CJob* CEvent::GetJob() const {
    return job_.GetAs<CJob>();
}
void CEvent::PutJob(CJob* job) {
    job_ = ObjRef(job);
}
CJob* CEvent::GetToJob() const {
    return toJob_.GetAs<CJob>();
}
void CEvent::PutToJob(CJob* job) {
    toJob_ = ObjRef(job);
}
CPass* CEvent::GetToPass() const {
    return toPass_.GetAs<CPass>();
}
void CEvent::PutToPass(CPass* pass) {
    toPass_ = ObjRef(pass);
}
CPass* CEvent::GetFromPass() const {
    return fromPass_.GetAs<CPass>();
}
void CEvent::PutFromPass(CPass* pass) {
    fromPass_ = ObjRef(pass);
}

void CEvent::SetStationJob(CStationJob* stationJob) {
    if (stationJob_.Address() && stationJob_.Address() != stationJob) RollbackHeld();
    stationJob_ = ObjRef(stationJob);
}

// The whole check list of the held station job goes, with its tentative
// station jobs. A station job deleted meanwhile is not touched.
void CEvent::RollbackHeld() {
    if (CStationJob* sj = GetStationJob()) sj->CheckRollback(nullptr, TsError);
}

long long CEvent::GetStep() const {
    if (state_ != EsNotExecuted) return delta_.Get();
    if (date_.IsInf() || date_.Get() < Watch) return -1;
    return date_.Get() - Watch;
}

int CEvent::Copy(const CEvent* from, CEvent* to) {
    if (!from || !to) return 0;
    if (from == to) return 1;
    to->date_ = from->date_;
    to->type_ = from->type_;
    to->job_ = from->job_;
    to->fromPass_ = from->fromPass_;
    to->toPass_ = from->toPass_;
    to->object_ = from->object_;
    to->objectType_ = from->objectType_;
    return 1;
}

namespace {

const char* const kRule = "-----------------------------------------------------";

// The debugging print names only some types; the others read "UNKNOWN".
const char* PrintName(EventType type) {
    switch (type) {
        case EvNone:
            return "nop";
        case EvStart:
        case EvStop:
        case EvClock:
        case EvReady:
        case EvTransf:
        case EvFailure:
        case EvRepair:
        case EvTurnOn:
        case EvTurnOff:
        case EvCreate:
        case EvKill:
            return EventTypeWord(type);
        default:
            return "UNKNOWN";
    }
}

int printCount = 0;

}  // namespace

void CEvent::printev() const {
    if (printCount < INT32_MAX) ++printCount;
    std::printf("Event record\n");
    std::printf("Event-No\t%d\n", printCount);
    std::printf("EventType\t%s\n", PrintName(type_));
    std::printf("Time\t\t%lld\n", date_.Get());
    std::printf("Job\t\t%p\n", static_cast<const void*>(job_.Address()));
    std::printf("Pass\t\t%p\n", static_cast<const void*>(fromPass_.Address()));
    std::printf("%s\n", kRule);
    std::printf("EventPtr\t%p <-- %p --> %p\n", static_cast<void*>(Before()),
                static_cast<const void*>(this), static_cast<void*>(Next()));
    std::printf("\n");
    std::fflush(stdout);
}

void CEvent::printev(const CEvent* event) {
    if (event) {
        event->printev();
        return;
    }
    std::printf("Error: No Event\n%s\n", kRule);
    std::fflush(stdout);
}

// ---- scanning ----
//
// Every step asks every station, source and clock anew; there is no list of
// future events. The stages run in this order:
//    1 turn-on    ScheduledMachines       12 transfer    MachineList
//    2 turn-on    ScheduledQueues         13 turn-off    ScheduledMachines
//    3 unblock    BlockedMachines         14 supply      machines
//    4 unblock    BlockedQueues           15 supply      queues
//    5 kill       KillingMachines         16 preferred   PreferredQueues
//    6 kill       KillingQueues           17 transfer    QueueList
//    7 split      machines                18 block       BlockableMachines
//    8 split      queues                  19 block       BlockableQueues
//    9 ready      machines                20 create      sources
//   10 ready      queues                  21 turn-off    ScheduledQueues
//   11 preferred  PreferredMachines       22 clock       clocks
// Registries are walked newest first, lists from their head. A stage takes
// the held candidate's place only with a strictly earlier date (a tie stays
// with the earlier stage and, within a stage, with the station met first);
// unblock, kill and block claim only at W and only when nothing is held at
// W; the transfer stages break ties by the input strategies (ScanTransfer).
// After every stage but the last the scan ends when the held date is W and
// something is pending.

namespace {

uint64_t executions = 0;

// The invariant checks that walk the whole model at every scan run only while
// the model is small (test models are), so that a build with checks stays
// linear in the length of its runs.
[[maybe_unused]] bool SmallModel() {
    constexpr int kLimit = 2000;
    return CAdmin::Count(JobContAdmin) + CAdmin::Count(MachineAdmin) + CAdmin::Count(QueueAdmin) <=
           kLimit;
}

// The stations of a list when a stage begins: a handler run by a check may
// reorder the lists, so a stage walks what it found and skips a station that
// went meanwhile. Stages never nest; one buffer serves all. Registries are
// walked as they stand: objects whose command goes while handlers run are
// destroyed only after the command, and new objects join at the head.
std::vector<ObjRef>& Snapshot(TavList<CStation>* list) {
    static std::vector<ObjRef> walk;
    walk.clear();
    CStation* s = nullptr;
    for (ListIteraor<CStation> it(*list); it.iterate(&s);) walk.emplace_back(s);
    return walk;
}

// w + r; a date beyond the last representable one is an error.
long long DateAfter(long long w, long long r) {
    if (r > MAXTIME - w) {
        TclObjPtr text(Tcl_NewWideIntObj(r));
        throw IntegerOverflowException(text.get(), MAXTIME - w);
    }
    return w + r;
}

// The stages walk the filters: on, and no plain scan (kept.h).
bool Filtered() {
    return CStation::FiltersOn() && !PlainScan();
}

// Every stay's key under the station's strategy is 0: the priority
// strategies while no priority is set. No stay tops another's there.
bool KeysAlike(const CStation* s) {
    const int input = s->GetInput();
    return (input == IsPctrl || input == IsInvPctrl) && PrioritiesAlike();
}

// Every station that may answer is in its filter under its key; each of the
// filter's stations is of the registry's kind.
[[maybe_unused]] bool FilterHolds(CAdmin* admin, unsigned kind, CStation::ScanFilter f) {
    const CStation::FilterSet& set = CStation::Filter(f, kind);
    for (const auto& [key, s] : set)
        if (s->GetObjType() != kind || !s->InFilter(f)) return false;
    for (CObject* o = CAdmin::First(admin); o; o = o->Next()) {
        auto* s = static_cast<CStation*>(o);
        if (s->MayAnswer(f) && !s->InFilter(f) && !(f == CStation::SfTransfer && s->IsParked()))
            return false;
    }
    return true;
}

// A walk through a filter: the stations that may answer, in its order. A
// station that leaves or joins while one is asked (a handler changed it) is
// met when it comes later in the order; the walk keeps its position while the
// filter is unchanged, else finds it again by the key of the last station.
struct FilterCursor {
    CStation* Next(CStation::ScanFilter f) {
        TAV_ASSERT(!PlainScan());
        auto it = set->begin();
        if (started) it = placed && set->Changes() == changes ? std::next(pos) : set->After(key);
        started = true;
        placed = false;
        while (it != set->end()) {
            const auto& [k, s] = *it;
            key = k;
            if (s->MayAnswer(f)) {
                placed = true;
                pos = it;
                changes = set->Changes();
                return s;
            }
            it = s->LeaveFilterAt(f, *set, it);
        }
        return nullptr;
    }

    CStation::FilterSet* set = nullptr;
    bool started = false;
    // pos holds the last station answered while the filter has not changed
    bool placed = false;
    CStation::FilterSet::const_iterator pos;
    uint64_t changes = 0;
    CStation::FilterKey key;
};

// No station of the registry's kind is in filter f (the filters on): the
// stage has nothing to ask.
bool FilterEmpty(CAdmin* admin, CStation::ScanFilter f) {
    if (!Filtered()) return false;
    const unsigned kind = admin == QueueAdmin ? OtQueue : OtMachine;
    TAV_ASSERT(!SmallModel() || FilterHolds(admin, kind, f));
    return CStation::Filter(f, kind).size() == 0;
}

// The stations of a registry newest first, walked as the registry stands.
// Through the filter only those that may answer: a station that joins
// meanwhile (a handler changed it) is met when it comes later in the order,
// as in the registry, and a newer one is not.
class RegistryWalk {
  public:
    RegistryWalk(CAdmin* admin, CStation::ScanFilter f)
        : admin_(admin), filter_(f), filtered_(Filtered()) {
        if (!filtered_) return;
        const unsigned kind = admin == QueueAdmin ? OtQueue : OtMachine;
        TAV_ASSERT(!SmallModel() || FilterHolds(admin, kind, f));
        cursor_.set = &CStation::Filter(f, kind);
    }

    CStation* Next() {
        if (!filtered_) {
            next_ = started_ ? CObject::Next(next_) : CAdmin::First(admin_);
            started_ = true;
            return static_cast<CStation*>(next_);
        }
        return cursor_.Next(filter_);
    }

  private:
    CAdmin* admin_;
    CStation::ScanFilter filter_;
    bool filtered_;
    bool started_ = false;
    CObject* next_ = nullptr;
    FilterCursor cursor_;
};

// The list's stations that may transfer are its filter's, in its order.
[[maybe_unused]] bool TransferFilterHolds(TavList<CStation>* list) {
    const CStation::FilterSet& set = CStation::TransferFilter(list);
    auto it = set.begin();
    CStation* s = nullptr;
    for (ListIteraor<CStation> li(*list); li.iterate(&s);) {
        if (!s->InFilter(CStation::SfTransfer)) {
            if (s->MayAnswer(CStation::SfTransfer) && !s->IsParked()) return false;
            continue;
        }
        if (it == set.end() || it->second != s) return false;
        ++it;
    }
    return it == set.end();
}

// The stations of a transfer stage. Unfiltered, those of the list when the
// stage began. Filtered, those of the list's filter in its order: a station
// that joins meanwhile (a handler changed it) is met when it comes later.
// When a handler reorders a station list, the list as it was is saved
// first, and the rest of the walk asks every station after the current one
// in it: the groups then follow the strategies as they stand.
class TransferWalk {
  public:
    explicit TransferWalk(TavList<CStation>* list) : list_(list) {
        filtered_ = Filtered();
        if (!filtered_) {
            full_ = Snapshot(list);
            return;
        }
        TAV_ASSERT(!SmallModel() || TransferFilterHolds(list));
        cursor_.set = &CStation::TransferFilter(list);
        active_ = this;
        CStation::BeforeReorder = &SaveList;
    }
    ~TransferWalk() {
        if (active_ == this) {
            active_ = nullptr;
            CStation::BeforeReorder = nullptr;
        }
    }
    TransferWalk(const TransferWalk&) = delete;
    TransferWalk& operator=(const TransferWalk&) = delete;

    // The stations after the current one come in the list's order: the
    // filter's (never in the plain scan), not reordered by a handler
    // meanwhile.
    bool InOrder() const { return filtered_ && !saved_; }

    CStation* Next() {
        // a handler of the last station asked moved an epoch: the parked
        // stations go back, and those after it are asked
        CStation::ParkedCheck();
        if (filtered_ && !saved_) return NextFiltered();
        while (pos_ < full_.size()) {
            CStation* s = full_[pos_++].GetAs<CStation>();
            if (s) return s;
        }
        return nullptr;
    }

  private:
    CStation* NextFiltered() {
        CStation* s = cursor_.Next(CStation::SfTransfer);
        if (s) current_ = s;
        return s;
    }

    static void SaveList() {
        TransferWalk* w = active_;
        if (!w || w->saved_) return;
        w->saved_ = true;
        CStation* s = nullptr;
        for (ListIteraor<CStation> it(*w->list_); it.iterate(&s);) w->full_.emplace_back(s);
        // the walk goes on after the current station
        // (a reorder comes only from a handler, while a station is asked)
        w->pos_ = w->current_ ? w->full_.size() : 0;
        for (std::size_t i = 0; w->current_ && i < w->full_.size(); ++i)
            if (w->full_[i].Get() == w->current_) w->pos_ = i + 1;
        TAV_ASSERT(!w->current_ || w->full_[w->pos_ - 1].Get() == w->current_);
    }

    static inline TransferWalk* active_ = nullptr;
    TavList<CStation>* list_;
    bool filtered_ = false;
    bool saved_ = false;
    std::vector<ObjRef> full_;
    std::size_t pos_ = 0;
    CStation* current_ = nullptr;
    FilterCursor cursor_;
};

CStation* AsStation(CObject* o) {
    const unsigned type = CObject::GetObjType(o);
    return type == OtMachine || type == OtQueue ? static_cast<CStation*>(o) : nullptr;
}

CClock* AsClock(CObject* o) {
    return CAdmin::Has(ClockAdmin, o) ? static_cast<CClock*>(o) : nullptr;
}

// The tentative station jobs standing for stations.
[[maybe_unused]] int TentativeStays() {
    int n = 0;
    for (CObject* o = CAdmin::First(JobContAdmin); o; o = o->Next()) {
        auto* sj = static_cast<CStationJob*>(o);
        if (sj->GetLinkType() == LinkTentative && AsStation(sj->GetStationObj())) ++n;
    }
    return n;
}

// The records of sj's check list that stand at stations.
[[maybe_unused]] int StationRecords(CStationJob* sj) {
    int n = 0;
    if (!sj) return n;
    for (CStationJobCont* r = sj->GetCheckedStations()->First(); r; r = r->NextRight())
        if (AsStation(r->GetStation())) ++n;
    return n;
}

}  // namespace

void CEvent::Claim(EventType type, CObject* object, CStationJob* sj, CJob* job, long long date) {
    type_ = type;
    object_ = ObjRef(object);
    SetStationJob(sj);
    job_ = ObjRef(job);
    sample_ = ObjRef();
    toPass_ = ObjRef();
    date_.Put(date);
}

void CEvent::MakeStop(long long date) {
    type_ = EvStop;
    object_ = ObjRef();
    job_ = ObjRef();
    SetStationJob(nullptr);
    date_.Put(date);
}

CEvent* CEvent::Scanner() {
    PlainScanBegins();
    const long long w = Watch;
    bool pending = false;
    // The stages in order; once something is pending, a candidate held at W
    // ends the scan before the next stage.
    [&] {
        auto done = [&] { return pending && HeldAt(w); };
        ScanTurnon(CStation::ScheduledMachines);
        if (done()) return;
        ScanTurnon(CStation::ScheduledQueues);
        if (done()) return;
        ScanUnblock(CStation::BlockedMachines, &pending);
        if (done()) return;
        ScanUnblock(CStation::BlockedQueues, &pending);
        if (done()) return;
        ScanKill(CStation::KillingMachines, &pending);
        if (done()) return;
        ScanKill(CStation::KillingQueues, &pending);
        if (done()) return;
        ScanSplit(MachineAdmin, &pending);
        if (done()) return;
        ScanSplit(QueueAdmin, &pending);
        if (done()) return;
        ScanReady(MachineAdmin, &pending);
        if (done()) return;
        ScanReady(QueueAdmin, &pending);
        if (done()) return;
        pending |= ScanPreferredTransfer(CStation::PreferredMachines);
        CStation::ParkedChecked(CStation::PreferredMachines);
        if (done()) return;
        pending |= ScanTransfer(CStation::MachineList);
        CStation::ParkedChecked(CStation::MachineList);
        if (done()) return;
        ScanTurnoff(CStation::ScheduledMachines);
        if (done()) return;
        ScanSupply(MachineAdmin, &pending);
        if (done()) return;
        ScanSupply(QueueAdmin, &pending);
        if (done()) return;
        pending |= ScanPreferredTransfer(CStation::PreferredQueues);
        CStation::ParkedChecked(CStation::PreferredQueues);
        if (done()) return;
        pending |= ScanTransfer(CStation::QueueList);
        CStation::ParkedChecked(CStation::QueueList);
        if (done()) return;
        ScanBlock(CStation::BlockableMachines);
        if (done()) return;
        ScanBlock(CStation::BlockableQueues);
        if (done()) return;
        ScanCreate(&pending);
        if (done()) return;
        ScanTurnoff(CStation::ScheduledQueues);
        if (done()) return;
        ScanClock(&pending);
    }();
    // End rules: nothing pending or nothing found stops at W; a candidate
    // after a set stop date stops at the stop date, at W when that has
    // passed already (time never goes back).
    if (!pending || date_.IsInf())
        MakeStop(w);
    else if (!Stop.IsInf() && date_.Get() > Stop.Get())
        MakeStop(std::max(Stop.Get(), w));
    // every losing candidate was rolled back: only the claim holds records
    TAV_ASSERT(!SmallModel() || TentativeStays() == StationRecords(GetStationJob()));
    TAV_ASSERT(Watch == w);
    return this;
}

// The scheduled stations' next turns. A turn never sets the pending flag;
// a claim at or before W is raised to W and ends the stage. A recalculation
// of a marked list may log, so the stations are walked from a snapshot.
void CEvent::ScanTurnon(TavList<CStation>* list) {
    if (!list->getFirst()) return;
    const long long w = Watch;
    for (const ObjRef& ref : Snapshot(list)) {
        CStation* s = ref.GetAs<CStation>();
        if (!s) continue;
        CStationDown* d = s->DownNextTurn();
        if (!d || !d->GetDown() || d->GetDate() < 0) continue;
        const long long t = d->GetDate();
        if (!Beats(t)) continue;
        Claim(EvTurnOn, s, nullptr, nullptr, std::max(t, w));
        if (t <= w) return;
    }
}

void CEvent::ScanTurnoff(TavList<CStation>* list) {
    if (!list->getFirst()) return;
    const long long w = Watch;
    for (const ObjRef& ref : Snapshot(list)) {
        CStation* s = ref.GetAs<CStation>();
        if (!s) continue;
        CStationDown* d = s->DownNextTurn();
        if (!d || d->GetDown() || d->GetDate() < 0) continue;
        long long t = d->GetDate();
        // a scheduled turn-off waits for the busy jobs, at most its delay
        if (d->GetScheduled()) {
            const long long b = s->GetMaxRestBusy();
            if (b >= 0 && b <= MAXTIME - w) {
                const long long end = w + b;
                const long long delay = d->GetDelaySeconds();
                const long long latest = t > MAXTIME - delay ? MAXTIME : t + delay;
                if (t < end && end <= latest) t = end;
            }
        }
        if (!Beats(t)) continue;
        Claim(EvTurnOff, s, nullptr, nullptr, std::max(t, w));
        if (t <= w) return;
    }
}

void CEvent::ScanUnblock(TavList<CStation>* list, bool* pending) {
    if (!list->getFirst()) return;
    const long long w = Watch;
    if (HeldAt(w)) return;
    for (const ObjRef& ref : Snapshot(list)) {
        CStation* s = ref.GetAs<CStation>();
        if (!s || !s->UnBlockable()) continue;
        Claim(EvUnblock, s, nullptr, nullptr, w);
        *pending = true;
        return;
    }
}

void CEvent::ScanKill(TavList<CStation>* list, bool* pending) {
    if (!list->getFirst()) return;
    const long long w = Watch;
    // true once claimed
    auto ask = [&](CStation* s) {
        if (!s->GetKill()) return false;
        bool unlimited = false;
        if (s->GetAvailable(unlimited) >= 0.0 || unlimited) return false;
        *pending = true;
        if (HeldAt(w)) return false;
        CStationJob* sj = s->BestKillableJob();
        if (!sj) return false;
        Claim(EvKill, s, sj, sj->GetJob(), w);
        return true;
    };
    // no handler runs here and a claim ends the walk: the list stands
    CStation* s = nullptr;
    for (ListIteraor<CStation> it(*list); it.iterate(&s);)
        if (ask(s)) return;
}

// The stations with registered splits, newest first. A split whose part can
// move is a split (6), else a split stop (8); a station job that the stage
// does not claim gives back what its check made.
void CEvent::ScanSplit(CAdmin* admin, bool* pending) {
    if (FilterEmpty(admin, CStation::SfSplit)) return;
    const long long w = Watch;
    RegistryWalk walk(admin, CStation::SfSplit);
    while (CStation* s = walk.Next()) {
        CStationJob* sj = nullptr;
        TransferStatus status = TsError;
        bool own = false;
        const long long r = s->NextSplit(&sj, &status, &own);
        if (own || r >= 0) *pending = true;
        if (r >= 0 && sj && Beats(DateAfter(w, r))) {
            Claim(status == TsAble ? EvSplit : EvSplitStop, s, sj, sj->GetJob(), w + r);
            if (r == 0) return;
        } else if (sj) {
            sj->CheckRollback(nullptr, TsError);
        }
    }
}

void CEvent::ScanReady(CAdmin* admin, bool* pending) {
    if (!PlainScan() && ScanReadyCached(admin, pending)) return;
    const long long w = Watch;
    RegistryWalk walk(admin, CStation::SfReady);
    while (CStation* s = walk.Next()) {
        CStationJob* sj = nullptr;
        EventType type = EvNone;
        bool own = false;
        const long long r = s->NextRest(&sj, &type, &own);
        if (own || r >= 0) *pending = true;
        if (r < 0 || !Beats(DateAfter(w, r))) continue;
        Claim(type, s, sj, CStationJob::GetJob(sj), w + r);
        if (r == 0) return;
    }
}

void CEvent::ScanSupply(CAdmin* admin, bool* pending) {
    if (FilterEmpty(admin, CStation::SfSupply)) return;
    const long long w = Watch;
    RegistryWalk walk(admin, CStation::SfSupply);
    while (CStation* s = walk.Next()) {
        if (!PlainScan() && s->SupplyIsPlain() && ScanSupplyByDate(s, pending)) continue;
        // supply handlers may place jobs: the stays they add wait for the
        // next scan
        int left = s->GetJobList()->ListLength();
        CStationJob* sj = s->NextUnsuppliedJob(nullptr);
        while (sj && left-- > 0) {
            CJob* job = sj->GetJob();
            const long long f = job ? job->GetFBT() : -1;
            if (f >= 0) {
                // the check runs supply handlers, which may take the stay away
                const ObjRef keep(sj);
                bool own = false;
                const TransferStatus status = job->CheckSupply(&own);
                if (!keep.IsAlive()) break;
                // the earliest start competes, a past one claimed at W: the
                // job that has waited longest goes first
                const long long d = std::max(f, w);
                if (status == TsAble && Beats(f)) {
                    Claim(EvSupply, s, sj, job, d);
                    if (d == w) {
                        *pending = true;
                        break;
                    }
                }
                if (own) *pending = true;
            }
            sj = s->NextUnsuppliedJob(sj);
        }
    }
}

// The supply stage at a station whose checks are plain functions of the
// model, asking its unsupplied stays by earliest start. The list walk claims
// the first able stay in list order whose start has come, else the able stay
// of the earliest start (the first listed among equal starts), and marks
// pending for any stay whose check says so. In date order the answer is
// settled after one able stay that has come, or after the able stays of the
// earliest future start; ties and several that have come ask the list.
// False when an entry's date is out of date (the list walk answers then).
bool CEvent::ScanSupplyByDate(CStation* s, bool* pending) {
    TAV_ASSERT(!PlainScan());
    const long long w = Watch;
    const long long held = date_.IsInf() ? INFTIME : date_.Get();
    auto beats = [&](long long f) { return date_.IsInf() || f < held; };
    bool needOwn = !*pending;
    int cameAble = 0;
    CStationJob* came = nullptr;
    CStationJob* next = nullptr;
    long long nextDate = -1;
    bool tie = false;
    const CStation::UnsuppliedSet& set = s->Unsupplied();
    for (auto it = set.begin(); it != set.end();) {
        CStationJob* sj = it->second;
        const long long f = it->first.first;
        CJob* job = sj->GetJob();
        ++it;
        if (!job || job->IsSupplied()) {
            s->DropUnsupplied(sj);
            continue;
        }
        if (job->GetFBT() != f) {
            TAV_ASSERT(false);
            return false;
        }
        const bool come = f <= w;
        const bool mayClaim =
            beats(f) && (come ? cameAble < 2 : cameAble == 0 && (!next || f == nextDate));
        if (!mayClaim && !needOwn) break;
        bool own = false;
        const TransferStatus status = job->CheckSupply(&own);
        if (own) needOwn = false;
        if (!mayClaim || status != TsAble) continue;
        if (come) {
            if (++cameAble == 1) came = sj;
        } else if (!next) {
            next = sj;
            nextDate = f;
        } else {
            tie = true;
        }
    }
    // the first listed able stay whose start passes the test
    auto firstListed = [&](auto test) -> CStationJob* {
        for (CStationJob* sj = s->FirstJob(); sj; sj = sj->NextRight()) {
            CJob* job = sj->GetJob();
            if (!job || job->IsSupplied()) continue;
            const long long f = job->GetFBT();
            if (f < 0 || !test(f)) continue;
            bool own = false;
            if (job->CheckSupply(&own) == TsAble) return sj;
        }
        return nullptr;
    };
    CStationJob* winner = nullptr;
    if (cameAble == 1)
        winner = came;
    else if (cameAble > 1)
        winner = firstListed([&](long long f) { return f <= w && beats(f); });
    else if (next)
        winner = tie ? firstListed([&](long long f) { return f == nextDate; }) : next;
    TAV_ASSERT(winner || (cameAble == 0 && !next));
    if (winner) {
        CJob* job = winner->GetJob();
        const long long d = std::max(job->GetFBT(), w);
        Claim(EvSupply, s, winner, job, d);
        if (d == w) *pending = true;
    }
    if (!needOwn) *pending = true;
    return true;
}

void CEvent::ScanBlock(TavList<CStation>* list) {
    if (!list->getFirst()) return;
    const long long w = Watch;
    if (HeldAt(w)) return;
    for (const ObjRef& ref : Snapshot(list)) {
        CStation* s = ref.GetAs<CStation>();
        if (!s || !s->Blockable()) continue;
        Claim(EvBlock, s, nullptr, nullptr, w);
        return;
    }
}

// Every source, newest first, offers its earliest creation. Sources and
// samples that handlers add wait for the next scan; a source whose command
// went meanwhile offers nothing.
void CEvent::ScanCreate(bool* pending) {
    const long long w = Watch;
    for (CObject* o = CAdmin::First(SourceAdmin); o; o = o->Next()) {
        auto* source = static_cast<CSource*>(o);
        long long t = INFTIME;
        bool own = false;
        CSample* sample = source->CheckCreate(&t, &own);
        if (!sample) {
            if (own) *pending = true;
            continue;
        }
        *pending = true;
        if (!Beats(t)) continue;
        Claim(EvCreate, source, nullptr, sample->GetJob(), t);
        sample_ = ObjRef(sample);
        toPass_ = ObjRef(sample->GetPass());
        if (t == w) return;
    }
}
// Every clock's next tick, newest clock first (an answer in O(1) unless the
// clock is marked). A tick due at W is pending,
// also when a candidate of an earlier stage holds W (it goes first, the tick
// follows), and ends the stage; a later tick leaves the flag alone.
void CEvent::ScanClock(bool* pending) {
    const long long w = Watch;
    for (CObject* o = CAdmin::First(ClockAdmin); o; o = o->Next()) {
        auto* clock = static_cast<CClock*>(o);
        const long long t = clock->GetNextClock();
        if (t < 0) continue;
        if (Beats(t)) Claim(EvClock, o, nullptr, nullptr, t);
        if (t == w) {
            *pending = true;
            return;
        }
    }
}

void CEvent::ClaimTransfer(CStationJob* j, CStation* s, long long d) {
    Claim(EvTransf, j->CanLeave() ? s : nullptr, j, j->GetJob(), d);
    toPass_ = ObjRef(j->CanEnter() ? j->NextPass() : nullptr);
}

// Transfers at the same date: a later station takes the claim only when,
// within the same group of input strategy, its job goes first by that
// strategy (Tops > 0 against the held key); the station holding the claim
// keeps its own order (v = -1); a new group never wins a tie, and the first
// group holding a transfer at W ends the stage. The limit is the date of
// every claim, across groups, and is handed to every later check.
//
// Under the priority strategies, while every stay's priority is 0
// (PrioritiesAlike), no later station of the group tops a claim: each would
// answer nothing without asking a stay, so a claim at W ends the stage.
bool CEvent::ScanTransfer(TavList<CStation>* list) {
    if (!list->getFirst()) return false;
    const long long w = Watch;
    bool pending = false;
    int group = 1;
    bool claimedInGroup = false;
    long long limit = -1;
    long long heldKey = 0;
    // the station of the stage's claim; the claim names none when its job
    // stays there too
    const CStation* holder = nullptr;
    TransferWalk walk(list);
    while (CStation* s = walk.Next()) {
        bool newGroup = false;
        if (s->GetInput() > group) {
            if (pending && type_ == EvTransf && HeldAt(w)) break;
            group = s->GetInput();
            // a parked station passed over began the group
            newGroup = !CStation::ParkedBefore(list, s);
            claimedInGroup = false;
        }
        const bool keyed = !newGroup && type_ == EvTransf && HeldAt(w);
        CDate d;
        d.Put(w);
        bool own = false;
        // check handlers may place jobs here: the stays they add wait for
        // the next scan
        int budget = s->GetJobList()->ListLength();
        CStationJob* j =
            s->NextTransferableJob(nullptr, &d, &own, limit, keyed ? &heldKey : nullptr, &budget);
        if (own) pending = true;
        if (!j && !own) s->ParkTransfer();
        while (j) {
            pending = true;
            int v = 0;
            if (!newGroup && claimedInGroup) {
                if (holder == s) {
                    v = -1;
                } else {
                    v = j->Tops(heldKey);
                    if (v <= 0 && type_ == EvTransf && HeldAt(w)) {
                        j->CheckRollback(nullptr, TsError);
                        break;
                    }
                }
            }
            const long long dd = d.Get();
            const bool wins = dd >= 0 && (Beats(dd) || (dd == date_.Get() && v > 0));
            if (wins) {
                ClaimTransfer(j, s, dd);
                holder = s;
                limit = dd;
                heldKey = j->GetPassValue();
                claimedInGroup = true;
                if (dd == w) {
                    if (v == 2 || (KeysAlike(s) && walk.InOrder())) return pending;
                    break;
                }
            } else {
                j->CheckRollback(nullptr, TsError);
            }
            d.Put(w);
            bool ignored = false;
            j = s->NextTransferableJob(j, &d, &ignored, limit, nullptr, &budget);
        }
    }
    return pending;
}

// As ScanTransfer without groups: the first claim of the stage is made at
// v = 0, the limit stays open, no key is passed, and a claim at W ends the
// stage whatever v is.
bool CEvent::ScanPreferredTransfer(TavList<CStation>* list) {
    if (!list->getFirst()) return false;
    const long long w = Watch;
    bool pending = false;
    bool claimed = false;
    long long heldKey = 0;
    const CStation* holder = nullptr;
    TransferWalk walk(list);
    while (CStation* s = walk.Next()) {
        CDate d;
        d.Put(w);
        bool own = false;
        int budget = s->GetJobList()->ListLength();
        CStationJob* j = s->NextTransferableJob(nullptr, &d, &own, -1, nullptr, &budget);
        if (own) pending = true;
        if (!j && !own) s->ParkTransfer();
        while (j) {
            pending = true;
            int v = 0;
            if (claimed) {
                if (holder == s) {
                    v = -1;
                } else {
                    v = j->Tops(heldKey);
                    if (v <= 0 && type_ == EvTransf && HeldAt(w)) {
                        j->CheckRollback(nullptr, TsError);
                        break;
                    }
                }
            }
            const long long dd = d.Get();
            const bool wins = dd >= 0 && (Beats(dd) || (dd == date_.Get() && v > 0));
            if (wins) {
                ClaimTransfer(j, s, dd);
                holder = s;
                heldKey = j->GetPassValue();
                claimed = true;
                if (dd == w) return pending;
            } else {
                j->CheckRollback(nullptr, TsError);
            }
            d.Put(w);
            bool ignored = false;
            j = s->NextTransferableJob(j, &d, &ignored, -1, nullptr, &budget);
        }
    }
    return pending;
}

// ---- execution ----

void go_model(long long dt) {
    if (dt == 0) return;
    TAV_ASSERT(dt > 0);
    if (dt < 0) return;
    CStation::BeforeAdvance(dt);
    Watch += dt;
    CStation::EndAdvanced(dt);
    CStation::Advance(dt);
    for (CObject* o = CAdmin::First(SourceAdmin); o; o = o->Next())
        static_cast<CSource*>(o)->Go(dt);
}

CStation* CEvent::EventStation() const {
    return AsStation(GetStation());
}

CSource* CEvent::EventSource() const {
    CObject* o = GetStation();
    return CObject::GetObjType(o) == OtSource && CAdmin::Has(SourceAdmin, o)
               ? static_cast<CSource*>(o)
               : nullptr;
}

CSample* CEvent::EventSample() const {
    auto* sample = sample_.GetAs<CSample>();
    CSource* source = EventSource();
    return source && sample && sample->GetSource() == source ? sample : nullptr;
}

bool CEvent::ExecCreate(bool replay) {
    CSample* sample = EventSample();
    if (!sample) return false;
    CSource* source = sample->GetSource();
    go_model(delta_.Get());
    const ObjRef sampleRef(sample);
    CJob* made = nullptr;
    CStationJob* sj = nullptr;
    // The record takes the new job and its stay before the after-create
    // handlers run, so that they, and a failure of theirs, see them.
    auto take = [this](CJob* job, CStationJob* stay) {
        PutJob(job);
        SetStationJob(stay);
        PutFromPass(CStationJob::GetPass(stay));
        for (CStationJob* x = job->FirstStation(); x; x = job->NextStation(x)) {
            x->PutEvent(this);
            x->PutEventNo(execNo_);
        }
    };
    const ObjRef sourceRef(source);
    sj = source->MakeJob(sample, &made);
    if (!sj) return false;
    take(made, sj);
    const ObjRef madeRef(made);
    // scripts run while the job got its command may have removed the source
    CStationJob* now = sourceRef.IsAlive() ? source->AfterCreate(sj) : sj;
    if (now != sj && madeRef.IsAlive()) {
        SetStationJob(now);
        if (now) PutFromPass(now->GetPass());
    }
    // a replay takes the time to the next creation from the log
    if (replay && sampleRef.IsAlive()) {
        int rest = INT32_MIN;
        GetLoggedData(0, nullptr, nullptr, &rest, nullptr, nullptr);
        if (rest != INT32_MIN) sample->PutTimer(rest < 0 ? INFTIME : rest);
    }
    return true;
}

CStationJob* CEvent::StationEventJob() {
    if (CStationJob* sj = GetStationJob()) return sj;
    CStation* st = EventStation();
    CJob* job = GetJob();
    if (!st || !job) return nullptr;
    CPass* pass = GetFromPass();
    for (CStationJob* sj = st->FirstJob(); sj; sj = sj->NextRight()) {
        if (sj->GetJob() != job || (pass && sj->GetPass() != pass)) continue;
        SetStationJob(sj);
        return sj;
    }
    return nullptr;
}

unsigned CEvent::Exec(bool replay) {
    execNo_ = ++executions;
    state_ = EsExecuting;
    // Time never goes back: an event dated before Watch (or not at all)
    // cannot happen.
    if (date_.IsInf() || date_.Get() < Watch) {
        state_ = EsFailed;
        return state_;
    }
    if (GetJob() && EventStation() && !GetStationJob()) {
        if (CStationJob* sj = StationEventJob()) PutFromPass(sj->GetPass());
    }
    if (!GetFromPass())
        if (CStationJob* sj = GetStationJob()) PutFromPass(sj->GetPass());
    delta_.Put(date_.Get() - Watch);
    bool ok = false;
    try {
        ok = ExecAction(replay);
    } catch (...) {
        CStation::KillMergedParts();
        if (CObject* o = GetStation()) objectType_ = o->GetObjType();
        state_ = EsFailed;
        throw;
    }
    // the parts merged meanwhile go once nothing reads them any more
    CStation::KillMergedParts();
    if (CObject* o = GetStation()) objectType_ = o->GetObjType();
    state_ = ok ? EsExecuted : EsFailed;
    TAV_ASSERT(Watch <= date_.Get() || type_ == EvTransf);
    return state_;
}

bool CEvent::ExecAction(bool replay) {
    const long long delta = delta_.Get();
    CStation* st = EventStation();
    CStationJob* sj = GetStationJob();
    CJob* job = GetJob();
    switch (type_) {
        case EvStart:
            LogSingleEvent(EvStart, nullptr, nullptr, nullptr);
            return true;
        case EvStop:
            go_model(delta);
            LogSingleEvent(EvStop, nullptr, nullptr, nullptr);
            return true;
        case EvForward: {
            if (!st || !sj || !job) return false;
            go_model(delta);
            const int r = sj->GetRestForward();
            if (sj->GetParallelCount() == 0) {
                const ObjRef keep(sj);
                sj->TurnReady(true);
                return !keep.IsAlive() || sj->IsReady();
            }
            // every stay of the job whose forward wait ends with this one
            std::vector<ObjRef> partners;
            for (CStationJob* p = job->FirstStation(); p; p = job->NextStation(p))
                if (p->GetRestForward() == r) partners.emplace_back(p);
            bool ok = true;
            for (const ObjRef& ref : partners) {
                CStationJob* p = ref.GetAs<CStationJob>();
                if (!p) continue;
                p->TurnReady(true);
                if (ref.IsAlive() && !p->IsReady()) ok = false;
            }
            return ok;
        }
        case EvReady: {
            if (!st || !sj || !job) return false;
            go_model(delta);
            // The event is performed when the phase whose rest ran out ended,
            // whatever busy type follows it and whatever the ready after
            // handlers start then.
            return sj->TurnBusyEnd();
        }
        case EvTransf:
        case EvMerge:
            if (type_ == EvMerge) return false;  // merges arise only from transfers
            if (GetStation() && !st) return false;
            if (sj && sj->TransferIsMerge() != SmNone) type_ = EvMerge;
            if (delta != 0) go_model(delta);
            return ExecTransfer(replay);
        case EvSupply:
            if (!st || !job) return false;
            go_model(delta);
            // a failing handler ends the step with its own message
            try {
                job->Supply();
            } catch (...) {
                if (ErrorConstraint) throw;
                return false;
            }
            return true;
        case EvBlock:
        case EvUnblock:
            if (!st) return false;
            st->Block();
            return true;
        case EvKill: {
            if (!st || !sj) return false;
            ForgetStationJob();
            CJob* killed = nullptr;
            try {
                killed = st->Unlink(sj, LeaveKilled);
            } catch (...) {
                // a failing leave after handler runs last, on the released
                // stay: the kill is completed before the step reports it
                if (!ErrorConstraint || sj->IsPlaced()) throw;
                killed = sj->GetJob();
                delete sj;
                if (killed && killed->RefCount() == 0) JobKilled(killed);
                throw;
            }
            if (!killed) return false;
            if (killed->RefCount() == 0) JobKilled(killed);
            return true;
        }
        case EvCreate:
            return ExecCreate(replay);
        case EvSplit:
            if (!st) return false;
            go_model(delta);
            return ExecSplit(sj, job);
        case EvSplitStop:
            if (!st) return false;
            go_model(delta);
            return st->SplitStopp(sj) != nullptr;
        case EvClock: {
            CClock* clock = AsClock(GetStation());
            if (!clock) return false;
            go_model(delta);
            clock->DoClock();
            return true;
        }
        case EvTurnOn:
        case EvTurnOff:
            if (!st) return false;
            go_model(delta);
            st->DownExecTurn(TurnedDown(st));
            return true;
        default:
            return false;
    }
}

long long CEvent::CheckToPass(CStationJob* sj, bool keep) {
    CPass* pass = GetToPass();
    CObject* place = pass ? pass->GetStation() : nullptr;
    CStation* target = AsStation(place);
    const bool branch = CObject::GetObjType(place) == OtBranch;
    if (!sj || (!target && !branch)) return -1;
    CDate d;
    d.Put(Watch);
    bool pending = false;
    CStationJobCont* freeze = sj->CheckFreeze();
    const TransferStatus status = branch ? static_cast<CBranch*>(place)->CheckEnter(
                                               sj, &pass, nullptr, &d, -1, &pending, false)
                                         : target->CheckEnter(sj, pass, nullptr, &d, -1, &pending);
    if (status != TsAble) {
        // a failed branch check leaves its records for the rollback
        if (branch) sj->CheckRollback(freeze, TsError);
        return -1;
    }
    if (!keep) sj->CheckRollback(nullptr, TsError);
    return d.Get();
}

bool CEvent::ExecTransfer(bool replay) {
    CJob* job = GetJob();
    CStationJob* sj = GetStationJob();
    if (!job) return false;
    // A record without check records (made by hand, replayed) first checks
    // the entry and keeps the check, so that the job never leaves its
    // station for a place it cannot enter. A step removed since the record
    // was made is no place to go.
    if (!GetToPass()) {
        if (toPass_.Address()) return false;
    } else {
        CStationJob* checker = sj ? sj : job->GetCheckLink();
        if (checker && checker->GetJobCont()->GetCheckedStations()->Length() == 0) {
            const long long d = CheckToPass(checker, true);
            if (d < 0 || d > date_.Get()) {
                if (d >= 0) checker->CheckRollback(nullptr, TsError);
                return false;
            }
        }
        if (!sj) SetStationJob(checker);
    }
    return Transfer(replay) != nullptr;
}

CJob* CEvent::Transfer(bool replay) {
    CJob* job = GetJob();
    CStationJob* sj = GetStationJob();
    if (!job || !sj) return nullptr;
    // Handlers run after the check may have decided the end of the job or of
    // a place it would enter: the job stays where it is.
    if (job->IsEnding()) return nullptr;
    for (CStationJobCont* r = sj->GetCheckedStations()->First(); r; r = r->NextRight())
        if (CObject::IsEnding(r->GetStation())) return nullptr;
    CStationJob* released = nullptr;
    CStack* stack = nullptr;
    // partners held by a parallel down through the released stay's stack,
    // which it takes along: they look again once the stay is gone
    CStationJob::HeldPartners held;
    // A leave after handler that fails ends the step with its error once the
    // transfer is done: the job is never left between its places.
    std::exception_ptr handlerFailed;
    if (GetStation()) {
        // the job leaves its station: the released stay belongs to this
        // operation from now on
        try {
            released = sj->Release();
        } catch (...) {
            // the after handlers run last, on the stay already released
            if (!ErrorConstraint || sj->IsPlaced()) throw;
            handlerFailed = std::current_exception();
            released = sj;
        }
        if (!released) return nullptr;
        // The leave's handlers decided the end of a place the job would
        // enter: it never enters there and goes back where it stood.
        for (CStationJobCont* r = released->GetCheckedStations()->First(); r; r = r->NextRight()) {
            if (!CObject::IsEnding(r->GetStation())) continue;
            released->CheckRollback(nullptr, TsError);
            released->GetStation()->Return(released);
            if (handlerFailed) std::rethrow_exception(handlerFailed);
            return job;
        }
        if (released->GetParallelCount() != 0) held = released->PartnersHeld();
        stack = released->DetachStack();
        if (stack && stack->Length() > 0) {
            int counter = 1;
            stack->NextPass(&counter);
        }
    } else {
        int counter = -1;
        if (sj->GetStack() && sj->GetStack()->Length() > 0) sj->NextPass(&counter);
        stack = CStack::Clone(sj->GetStack());
        for (int i = counter; i < -1 && stack; ++i) stack->Pop();
    }
    if (!GetToPass()) {
        // the job leaves its routing
        delete stack;
        if (released) {
            ForgetStationJob();
            delete released;
            if (job->GetParent()) CStation::MergeLeftAlone(job);
        }
        CStationJob::LookAgain(held);
        if (handlerFailed) std::rethrow_exception(handlerFailed);
        return job;
    }
    CStationJob* last = job->GetJobContIndex(job->countStations());
    const ObjRef lastRef(last);
    CJob* parent = nullptr;
    ObjRef parentLast;
    if (type_ == EvMerge) {
        parent = job->GetParentJob();
        PutToJob(parent);
        if (parent) parentLast = ObjRef(parent->GetJobContIndex(parent->countStations()));
    }
    const ObjRef jobRef(job);
    // The stays entered record this execution.
    auto mark = [this](CJob* j, const ObjRef& after) {
        CStationJob* x =
            after.IsAlive() ? j->NextStation(after.GetAs<CStationJob>()) : j->FirstStation();
        for (; x; x = j->NextStation(x)) {
            x->PutEvent(this);
            x->PutEventNo(execNo_);
        }
    };
    CStationJob* result = nullptr;
    try {
        result = sj->Transfer(replay, stack, released ? 1 : 0);
    } catch (...) {
        // a handler ended the entry half-way: the released stay goes with
        // what it still checks
        if (released) {
            released->CheckRollback(nullptr, TsError);
            ForgetStationJob();
            delete released;
        }
        CStationJob::LookAgain(held);
        if (jobRef.IsAlive()) mark(job, lastRef);
        throw;
    }
    ForgetStationJob();
    if (released) delete released;
    CStationJob::LookAgain(held);
    if (jobRef.IsAlive()) mark(job, lastRef);
    if (parent && ObjRef(parent).IsAlive()) mark(parent, parentLast);
    // a part whose parent link went meanwhile merged into nothing
    if (parent && (!result || result->GetJob() != parent)) PutToJob(nullptr);
    if (result) stationJob_ = ObjRef(result);
    if (handlerFailed) std::rethrow_exception(handlerFailed);
    if (!result) return nullptr;
    return result->GetJob();
}

CStationDown* CEvent::TurnedDown(CStation* st) const {
    if (!st) return nullptr;
    if (turnDown_ <= 0) return st->DownNextTurn();
    return st->DownList()->ElementAtIndex(turnDown_);
}

bool CEvent::WaitingStayLeaves(CStationJob* sj) const {
    // a stay that waits for a predecessor which cannot leave goes on when
    // the full check lets it leave its station, by the event's date
    if (sj->GetCheckLength() != 0) return false;
    CDate d;
    d.Put(Watch);
    const TransferStatus full = sj->CheckTransfer(&d, nullptr, -1, TsAble);
    const bool leaves = full == TsAble && sj->CanLeave() && d.Get() <= date_.Get();
    sj->CheckRollback(nullptr, TsError);
    return leaves;
}

int CEvent::IsExecutable() {
    if (date_.IsInf() || date_.Get() < Watch) return 0;
    CStation* st = EventStation();
    CJob* job = GetJob();
    switch (type_) {
        case EvForward: {
            CStationJob* sj = StationEventJob();
            return st && job && sj && !sj->IsReady();
        }
        case EvReady: {
            CStationJob* sj = StationEventJob();
            return st && job && sj && sj->IsBusy() != SjReady;
        }
        case EvTransf: {
            if (!job || (GetStation() && !st)) return 0;
            CStationJob* sj = nullptr;
            if (st) {
                sj = StationEventJob();
                if (!sj) return 0;
                const TransferStatus leave = st->CheckLeave(sj, nullptr);
                if (leave != TsAble && (leave != TsWait || !WaitingStayLeaves(sj))) return 0;
                sj->PutCanLeave(true);
            }
            if (!GetToPass()) return 1;
            const long long d = CheckToPass(sj ? sj : job->GetCheckLink(), false);
            return d >= 0 && d <= date_.Get();
        }
        case EvSupply:
            return st && job && !job->IsSupplied();
        case EvBlock:
            return st && !st->GetBlockState();
        case EvUnblock:
            return st && st->GetBlockState();
        case EvKill:
            return st && job;
        // a record filled from outside: a live sample of the source, and no
        // job made yet
        case EvCreate:
            return EventSample() && !job;
        // the split and the split stop check their station job when they run
        case EvSplit:
        case EvSplitStop:
            return st != nullptr;
        case EvClock:
            return AsClock(GetStation()) != nullptr;
        case EvTurnOn:
        case EvTurnOff: {
            CStationDown* d = TurnedDown(st);
            return d && d->GetDown() == (type_ == EvTurnOn);
        }
        default:
            return 1;
    }
}

}  // namespace tav
