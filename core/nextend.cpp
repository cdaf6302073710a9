// The ready stage from cached phase ends.
//
// What NextRest answers for a station is kept as an absolute date with its
// station job and event type. While the station does not change, the time
// advance runs every rest that NextRest reads down by the same amount, so
// the order of the rests, their ties and the date stay as they were until
// the date is reached. The stations of each kind are ordered by (date,
// registry order, newest first): the first is the one the walk over the
// registry would claim, ties going to the station met first.
//
// A station is asked again at the next ready stage when it was marked (any
// change of its stays, counts, downs or block state), when its date has
// passed, when its rests do not all run down alike (asked at every stage),
// or when it has an active output down (its pending flag follows the down's
// next turn). A change of Watch other than by the time advance asks every
// station again.
//
// The full walk is kept where asking has effects of its own or raises: a
// station with downs whose list awaits recalculation (the walk recalculates
// it, which may log, in registry order), and a date beyond the last one.
#include <algorithm>
#include <set>
#include <vector>

#include "event.h"
#include "job.h"
#include "nodepool.h"
#include "station.h"
#include "stjob.h"

namespace tav {

using EndKey = std::pair<long long, uint64_t>;

// The dated stations by ascending key: as many as have a phase end to come
// (in a wide model, most of its machines), joining and leaving at every
// phase: a tree, whose nodes are kept for the next.
class EndOrder {
  public:
    using Entry = std::pair<EndKey, CStation*>;
    bool empty() const { return entries_.empty(); }
    CStation* front() const { return entries_.begin()->second; }
    void insert(const EndKey& key, CStation* s) { entries_.emplace(key, s); }
    void erase(const EndKey& key) {
        // the keys are unique: the station breaks no tie
        auto it = entries_.lower_bound(Entry(key, nullptr));
        if (it != entries_.end() && it->first == key) entries_.erase(it);
    }

  private:
    std::set<Entry, std::less<Entry>, CNodePool<Entry>> entries_;
};

struct NextEndKind {
    EndOrder order;
    // Stations to ask again at this kind's next stage.
    std::vector<ObjRef> dirty;
    std::vector<ObjRef> downs;
    int overflow = 0;
    int ownOnly = 0;
};

namespace {

NextEndKind& Kind(bool machines) {
    static auto* kinds = new NextEndKind[2];
    return kinds[machines ? 0 : 1];
}

// Watch as the time advances moved it since the last stage.
uint64_t advancedWatch = 0;
bool hooked = false;
std::vector<ObjRef> asking;

bool Active(const CStationJob* sj) {
    return CJob::IsSupplied(sj->GetJob()) && CJob::GetEnable(sj->GetJob());
}

// Every station of the kind answers what its cache says (small models).
[[maybe_unused]] bool EndHolds(bool machines, bool pending) {
    constexpr int kLimit = 2000;
    if (CAdmin::Count(JobContAdmin) + CAdmin::Count(MachineAdmin) + CAdmin::Count(QueueAdmin) >
        kLimit)
        return true;
    bool own = false;
    for (CObject* o = CAdmin::First(machines ? MachineAdmin : QueueAdmin); o; o = o->Next()) {
        auto* s = static_cast<CStation*>(o);
        CStationJob* sj = nullptr;
        EventType type = EvNone;
        bool p = false;
        const long long r = s->NextRest(&sj, &type, &p);
        own = own || p || r >= 0;
        if (!s->EndMatches(r, sj, type)) return false;
    }
    return own == pending;
}

}  // namespace

void CStation::MarkEndDirty() {
    nextEnd_.dirty = true;
    Kind(IsMachine()).dirty.emplace_back(this);
}

void CStation::EndAdvanced(long long dt) {
    advancedWatch += static_cast<uint64_t>(dt);
}

void CStation::EndMarkAll() {
    for (CAdmin* admin : {MachineAdmin, QueueAdmin})
        for (CObject* o = admin->First(); o; o = o->Next())
            Mark(Change::Phase, static_cast<CStation*>(o));
}

void CStation::EndForget(NextEndKind& kind) {
    NextEndSlot& e = nextEnd_;
    if (e.dated) kind.order.erase(EndKey(e.date, ~created_));
    if (e.overflow) --kind.overflow;
    if (e.ownOnly) --kind.ownOnly;
    e.dated = e.overflow = e.ownOnly = false;
    e.type = EvNone;
    e.date = -1;
    e.sj = ObjRef();
}

void CStation::EndRelease(CStation* station) {
    station->EndForget(Kind(station->IsMachine()));
}

// Whether every rest NextRest reads runs down with the time advance: the
// advance runs only the setup rest of a job whose setup rest is left, and
// none while no job is in process.
bool CStation::EndStable() const {
    if (counts_[0][1] == 0) return false;
    for (CStationJob* sj = jobs_.ListFirst(); sj; sj = sj->NextRight()) {
        if (!Active(sj) || sj->GetBasicState() != 0 || sj->IsInSetup()) continue;
        if (sj->GetRestSetup() <= 0) continue;
        if (sj->IsBusy() > SjReady && sj->GetRest() > 0) return false;
        if (!sj->IsReady() && sj->GetRestForward() > 0) return false;
    }
    return true;
}

void CStation::EndRecompute(NextEndKind& kind) {
    NextEndSlot& e = nextEnd_;
    const long long w = Watch;
    CStationJob* sj = nullptr;
    EventType type = EvNone;
    bool own = false;
    const long long r = NextRest(&sj, &type, &own);
    if (e.dated && r >= 0 && r <= MAXTIME - w && e.date == w + r) {
        // the same place in the order
        e.type = type;
        e.sj = ObjRef(sj);
        if (!EndStable() && !e.dirty) {
            e.dirty = true;
            kind.dirty.emplace_back(this);
        }
        return;
    }
    EndForget(kind);
    // asked again at every stage: a down's next turn may change unseen
    bool again = r < 0 && downList_.Length() != 0;
    if (r >= 0 && r > MAXTIME - w) {
        e.overflow = true;
        ++kind.overflow;
        again = true;
    } else if (r >= 0) {
        e.dated = true;
        e.date = w + r;
        e.type = type;
        e.sj = ObjRef(sj);
        kind.order.insert(EndKey(e.date, ~created_), this);
        again = !EndStable();
    } else if (own) {
        e.ownOnly = true;
        ++kind.ownOnly;
    }
    if (again && !e.dirty) {
        e.dirty = true;
        kind.dirty.emplace_back(this);
    }
}

bool CStation::EndMatches(long long r, CStationJob* sj, EventType type) const {
    const NextEndSlot& e = nextEnd_;
    if (r < 0) return !e.dated;
    return e.dated && e.date == Watch + r && e.sj.Get() == sj && e.type == type;
}

bool CStation::EndKeptHolds() const {
    const NextEndSlot& e = nextEnd_;
    // asked again at the next ready stage before it is read
    if (e.dirty || e.overflow || downList_.IsMarked() ||
        advancedWatch != static_cast<uint64_t>(Watch))
        return true;
    if (e.dated && (e.date < Watch || !e.sj.IsAlive())) return true;
    CStationJob* sj = nullptr;
    EventType type = EvNone;
    bool own = false;
    const long long r = NextRest(&sj, &type, &own);
    if (!EndMatches(r, sj, type)) return false;
    return r >= 0 || own == e.ownOnly;
}

bool CStation::NextEndEarliest(bool machines, CStation** station, CStationJob** sj, EventType* type,
                               long long* date, bool* pending) {
    const long long w = Watch;
    if (!hooked) {
        hooked = AddReleaseHook(&CStation::EndRelease);
        if (!hooked) return false;
    }
    // Watch set otherwise than by the advance: the rests did not follow
    if (advancedWatch != static_cast<uint64_t>(w)) {
        EndMarkAll();
        advancedWatch = static_cast<uint64_t>(w);
    }
    NextEndKind& kind = Kind(machines);
    // a station with downs whose list awaits recalculation: the walk
    // recalculates it, and that may log, where the walk meets it
    for (const ObjRef& ref : kind.dirty) {
        CStation* s = ref.GetAs<CStation>();
        if (s && s->IsMachine() == machines && s->downList_.Length() != 0 &&
            !s->nextEnd_.hasDowns) {
            s->nextEnd_.hasDowns = true;
            kind.downs.push_back(ref);
        }
    }
    bool marked = false;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < kind.downs.size(); ++i) {
        CStation* s = kind.downs[i].GetAs<CStation>();
        if (!s) continue;
        if (s->downList_.Length() == 0) {
            s->nextEnd_.hasDowns = false;
            continue;
        }
        if (s->downList_.IsMarked()) marked = true;
        kind.downs[kept++] = kind.downs[i];
    }
    kind.downs.resize(kept);
    if (marked) return false;

    asking.clear();
    asking.swap(kind.dirty);
    for (const ObjRef& ref : asking) {
        CStation* s = ref.GetAs<CStation>();
        if (!s) continue;
        if (s->IsMachine() != machines) {
            // marked while its kind was not yet set
            Kind(!machines).dirty.push_back(ref);
            continue;
        }
        s->nextEnd_.dirty = false;
        s->EndRecompute(kind);
    }
    // dates passed (the advance went beyond them) and stays gone
    while (!kind.order.empty()) {
        CStation* s = kind.order.front();
        if (s->nextEnd_.date >= w && s->nextEnd_.sj.IsAlive()) break;
        s->EndRecompute(kind);
    }
    if (kind.overflow != 0) return false;

    *pending = !kind.order.empty() || kind.ownOnly != 0;
    *station = nullptr;
    if (!kind.order.empty()) {
        CStation* s = kind.order.front();
        *station = s;
        *sj = s->nextEnd_.sj.GetAs<CStationJob>();
        *type = s->nextEnd_.type;
        *date = s->nextEnd_.date;
    }
    TAV_ASSERT(EndHolds(machines, *pending));
    return true;
}

// The ready stage from the cache; false when the walk must run.
bool CEvent::ScanReadyCached(CAdmin* admin, bool* pending) {
    TAV_ASSERT(!PlainScan());
    CStation* s = nullptr;
    CStationJob* sj = nullptr;
    EventType type = EvNone;
    long long date = -1;
    bool own = false;
    if (!CStation::NextEndEarliest(admin == MachineAdmin, &s, &sj, &type, &date, &own))
        return false;
    if (own) *pending = true;
    if (s && Beats(date)) Claim(type, s, sj, CStationJob::GetJob(sj), date);
    return true;
}

}  // namespace tav
