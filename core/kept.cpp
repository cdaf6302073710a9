// The marking entry point's counters and the end-of-step check of the kept
// answers (kept.h).
#include "kept.h"

#include "job.h"
#include "object.h"
#include "stack.h"
#include "station.h"
#include "stdown.h"
#include "stjob.h"

namespace tav {

namespace kept_detail {
uint64_t modelEpoch = 1;
uint64_t routeEpoch = 1;
uint64_t stayStatesEpoch = 0;
bool prioritiesSet = false;
}  // namespace kept_detail

void Mark(Change what, CStationJob* stay) {
    CStation* s = stay ? stay->GetStation() : nullptr;
    if (s && stay->GetList() == s->GetJobList()) Mark(what, s);
}

#ifdef TAV_ASSERTS
namespace {

// The stations and stays one step checks at most: a model within it is
// checked whole at every step, a larger one a share at a time.
constexpr int kCheckBudget = 3000;

// The next station to check: stations are checked newest first, machines,
// then queues, from where the last step stopped.
ObjRef nextToCheck;

CObject* FirstStation() {
    if (CObject* o = CAdmin::First(MachineAdmin)) return o;
    return CAdmin::First(QueueAdmin);
}

CObject* NextStation(CObject* o) {
    if (CObject* next = o->Next()) return next;
    if (CObject::GetObjType(o) == OtMachine) return CAdmin::First(QueueAdmin);
    return nullptr;
}

// The parallel down a stay holds is the first output down at a partner's
// station, as UpdateParallelDown finds it; a marked down list (which a read
// would recalculate) or a stay tied by the hundred is passed over.
bool ParallelDownHolds(const CStationJob* sj) {
    CStationDown* found = nullptr;
    int asked = 0;
    for (CStackEntry* e = sj->GetStack() ? sj->GetStack()->Last() : nullptr; e && !found;
         e = e->NextLeft()) {
        if (!e->IsParallel()) continue;
        for (CStackChild* r = e->NextParallelEntry(nullptr); r; r = e->NextParallelEntry(r)) {
            if (++asked > 64) return true;
            const CStationJob* p = r->GetEntry()->GetStationJob();
            CStation* ps = p ? p->GetStation() : nullptr;
            if (!ps) continue;
            if (ps->DownList()->IsMarked()) return true;
            if ((found = ps->DownList()->FirstDown(DlOutput))) break;
        }
    }
    return found == sj->GetParallelDown();
}

// A station's kept answers and those of its stays, stacks and jobs; the cost.
int CheckStation(CStation* s) {
    TAV_ASSERT(s->FiltersHold());
    TAV_ASSERT(s->QuietHolds());
    TAV_ASSERT(s->RestLagHolds());
    TAV_ASSERT(s->CountsHold());
    TAV_ASSERT(s->LoadEntriesHold());
    TAV_ASSERT(s->EndKeptHolds());
    TAV_ASSERT(s->UnsuppliedHolds());
    TAV_ASSERT(s->PassedOverHolds());
    TAV_ASSERT(s->ParkHolds());
    int cost = 1;
    for (CStationJob* sj = s->FirstJob(); sj; sj = sj->NextRight(), ++cost) {
        if (CStack* stack = sj->GetStack()) TAV_ASSERT(stack->KeptHolds());
        if (CJob* job = sj->GetJob()) TAV_ASSERT(job->FoldHolds());
        TAV_ASSERT(ParallelDownHolds(sj));
        TAV_ASSERT(!PrioritiesAlike() || sj->GetPriority() == 0);
    }
    return cost;
}

// The model-wide counts of the downs, over every station at once.
void CheckDownCounts() {
    long long live = 0;
    bool held = false;
    for (CObject* o = FirstStation(); o; o = NextStation(o)) {
        auto* s = static_cast<CStation*>(o);
        live += s->DownList()->LiveOutput() ? 1 : 0;
        for (CStationJob* sj = s->FirstJob(); sj; sj = sj->NextRight())
            held = held || sj->GetParallelDown();
    }
    TAV_ASSERT(live <= CStationDownList::LiveOutputs());
    TAV_ASSERT(!held || CStationDown::AnyHolder());
}

}  // namespace

void CheckKeptAnswers() {
    CObject* start = nextToCheck.Get();
    if (!start) start = FirstStation();
    CObject* o = start;
    int spent = 0;
    bool whole = false;
    while (o && spent < kCheckBudget) {
        spent += CheckStation(static_cast<CStation*>(o));
        o = NextStation(o);
        if (!o) o = FirstStation();
        if (o == start) {
            whole = true;
            break;
        }
    }
    nextToCheck = ObjRef(o);
    if (whole || !start) CheckDownCounts();
}
#else
void CheckKeptAnswers() {}
#endif

}  // namespace tav
