// The unsupplied stays of a station by earliest start: the supply stage asks
// them in date order and stops once no later one can change its answer.
#include "constr.h"
#include "job.h"
#include "station.h"
#include "stjob.h"

namespace tav {

void CStation::DropUnsupplied(CStationJob* sj) {
    if (!sj) return;
    CStationJobCont* c = sj->GetJobCont();
    if (c->unsuppliedSeq_ == 0) return;
    unsupplied_.erase({{c->unsuppliedDate_, c->unsuppliedSeq_}, sj});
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
    if (c->unsuppliedSeq_ != 0 && c->unsuppliedDate_ == date && c->unsuppliedMulti_ == multi)
        return;
    DropUnsupplied(sj);
    c->unsuppliedDate_ = date;
    c->unsuppliedSeq_ = ++unsuppliedSeq;
    c->unsuppliedMulti_ = multi;
    if (multi) ++unsuppliedMulti_;
    unsupplied_.insert({{date, c->unsuppliedSeq_}, sj});
    Touch();
}

void CStation::RecalcUnsupplied(CStationJob* sj) {
    NoteUnsupplied(sj);
    Touch();
}

bool CStation::SupplyIsPlain() const {
    return unsuppliedMulti_ == 0 && CConstraintList::Length(handlers_[ShSupplyCheck]) == 0 &&
           checkedLoad_ == 0.0 && transfLevel == 0 && !downList_.IsMarked();
}

}  // namespace tav
