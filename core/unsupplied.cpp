// The unsupplied stays of a station by earliest start: the supply stage asks
// them in date order and stops once no later one can change its answer.
#include "constr.h"
#include "job.h"
#include "station.h"
#include "stjob.h"

namespace tav {

// Sequence 0 marks a stay that is not in unsupplied_, so a second drop does nothing.
void CStation::DropUnsupplied(CStationJob* sj) {
    if (!sj) return;
    CStationJobCont* c = sj->GetJobCont();
    if (c->unsuppliedSeq_ == 0) return;
    // The key is rebuilt from the date and sequence kept with the stay, so both must still be the
    // ones it was inserted under.
    unsupplied_.erase({{c->unsuppliedDate_, c->unsuppliedSeq_}, sj});
    // The flag kept at insertion decides, not the job's present station count, so the counter
    // falls exactly when it rose.
    if (c->unsuppliedMulti_) --unsuppliedMulti_;
    c->unsuppliedSeq_ = 0;
    c->unsuppliedMulti_ = false;
}

void CStation::NoteUnsupplied(CStationJob* sj) {
    if (!sj) return;
    CStationJobCont* c = sj->GetJobCont();
    CJob* job = sj->GetJob();
    const bool wanted = job && sj->IsPlaced() && c->station_ == this && sj->GetList() == &jobs_ &&
                        !job->IsSupplied() && job->GetFBT() >= 0;
    if (!wanted) {
        DropUnsupplied(sj);
        return;
    }
    const long long date = job->GetFBT();
    const bool multi = job->countStations() > 1;
    // An unchanged entry keeps its sequence, and with it its place among equal dates.
    if (c->unsuppliedSeq_ != 0 && c->unsuppliedDate_ == date && c->unsuppliedMulti_ == multi)
        return;
    // The old entry must go before the date and sequence that find it are overwritten.
    DropUnsupplied(sj);
    c->unsuppliedDate_ = date;
    // A stay noted at 50 with sequence 1, moved to 40 and back, returns as (50, 3), behind one
    // noted at (50, 2) meanwhile.
    c->unsuppliedSeq_ = ++unsuppliedSeq;
    c->unsuppliedMulti_ = multi;
    if (multi) ++unsuppliedMulti_;
    unsupplied_.insert({{date, c->unsuppliedSeq_}, sj});
    Mark(Change::Counts, this);
}

void CStation::RecalcUnsupplied(CStationJob* sj) {
    NoteUnsupplied(sj);
    // NoteUnsupplied marks only when it inserts; this also marks after a drop or no change.
    Mark(Change::Counts, this);
}

bool CStation::UnsuppliedHolds() const {
    uint32_t multi = 0;
    for (const auto& [key, sj] : unsupplied_) {
        const CStationJobCont* c = sj->GetJobCont();
        if (c->unsuppliedSeq_ != key.second || c->unsuppliedDate_ != key.first) return false;
        if (sj->GetList() != &jobs_) return false;
        // a job supplied since stays until the supply stage meets it
        const CJob* job = sj->GetJob();
        if (job && !job->IsSupplied() && job->GetFBT() != key.first) return false;
        if (c->unsuppliedMulti_) ++multi;
    }
    if (multi != unsuppliedMulti_) return false;
    // The first pass cannot see a stay that lacks its entry; this one looks for those.
    for (CStationJob* sj = jobs_.ListFirst(); sj; sj = sj->NextRight()) {
        const CJob* job = sj->GetJob();
        if (job && !job->IsSupplied() && job->GetFBT() >= 0 && sj->IsPlaced() &&
            sj->GetJobCont()->unsuppliedSeq_ == 0)
            return false;
    }
    return true;
}

// A single noted stay whose job had several stations makes this false, without a walk over the
// set.
bool CStation::SupplyIsPlain() const {
    return unsuppliedMulti_ == 0 && CConstraintList::Length(handlers_[ShSupplyCheck]) == 0 &&
           checkedLoad_ == 0.0 && transfLevel == 0 && !downList_.IsMarked();
}

}  // namespace tav
