// Rests that lag behind the time advance at quiet stations (station.h).
//
// The advance runs a rest r down by dt to max(r - dt, 0): two advances give
// what one of their sum gives, while the stays the advance runs stay the
// same. A quiet station (its monitor catches up in one log) whose stays run
// alike at every advance therefore leaves the advance as well and runs its
// rests down only when one is read or about to change.
#include "job.h"
#include "kept.h"
#include "station.h"
#include "stdown.h"
#include "stjob.h"

namespace tav {

namespace kept_detail {
int restLagStations = 0;
}  // namespace kept_detail

bool CStation::RestsMayLag() const {
    // the plain scan runs every rest at every advance, to compare with
    if (PlainScan()) return false;
    for (CStationJob* sj = jobs_.ListFirst(); sj; sj = sj->NextRight()) {
        // a job supplied by the clock later would run from then on
        const CJob* job = sj->GetJob();
        if (job && job->GetSysEnterDate() > Watch) return false;
        // a changeover rest without the changeover holds the others until
        // it runs out
        const CStationJobCont* c = sj->GetJobCont();
        if (c->setupRest_ > 0 && !c->inSetup_) return false;
    }
    return true;
}

void CStation::BeginRestLag(long long since) {
    restsLag_ = true;
    restsSince_ = since;
    ++kept_detail::restLagStations;
    restPrint_ = RestPrint();
    Deactivate();
}

void CStation::CatchUpRests() {
    const long long dt = Watch - restsSince_;
    if (dt <= 0) return;
    // nothing the advance reads changed without ending the lag
    TAV_ASSERT(RestPrint() == restPrint_);
    restsSince_ = Watch;
    RunRests(dt);
    restPrint_ = RestPrint();
}

void CStation::EndRestLag() {
    CatchUpRests();
    restsLag_ = false;
    --kept_detail::restLagStations;
    Activate();
}

bool CStation::RestLagHolds() const {
    if (!restsLag_) return true;
    return quiet_ && !active_ && restsSince_ <= Watch && RestPrint() == restPrint_;
}

uint64_t CStation::RestPrint() const {
#ifdef TAV_ASSERTS
    struct Print {
        uint64_t h = 1469598103934665603ULL;
        void Add(uint64_t v) { h = (h ^ v) * 1099511628211ULL; }
    };
    Print p;
    p.Add(counts_[0][1]);
    p.Add(blockState_);
    p.Add(downList_.IsMarked());
    p.Add(reinterpret_cast<uintptr_t>(downList_.FirstDown(DlOutput)));
    p.Add(static_cast<uint64_t>(restGate_));
    // the advance runs the stays in any order: their prints add up
    uint64_t stays = 0;
    for (CStationJob* sj = jobs_.ListFirst(); sj; sj = sj->NextRight()) {
        const CStationJobCont* c = sj->GetJobCont();
        const CJob* job = sj->GetJob();
        Print q;
        q.Add(reinterpret_cast<uintptr_t>(sj));
        q.Add(CJob::IsSupplied(job) && CJob::GetEnable(job));
        q.Add(reinterpret_cast<uintptr_t>(c->parallelDown_));
        q.Add(c->inSetup_);
        q.Add(c->splitStopped_);
        q.Add(static_cast<uint64_t>(c->setupRest_));
        q.Add(static_cast<uint64_t>(c->busyRest_));
        q.Add(static_cast<uint64_t>(c->forwardRest_));
        q.Add(static_cast<uint64_t>(c->splitRest_));
        stays += q.h;
    }
    p.Add(stays);
    return p.h;
#else
    return 0;
#endif
}

}  // namespace tav
