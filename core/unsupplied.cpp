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
    Mark(Change::Counts, this);
}

void CStation::RecalcUnsupplied(CStationJob* sj) {
    NoteUnsupplied(sj);
    Mark(Change::Counts, this);
}

void CStation::NotePassedOver(CStationJob* sj) {
    CJob* job = sj->GetJob();
    const bool over = sj->GetLastTransferStatus() == TsJobSupply && job &&
                      job->GetSysEnterDate() < 0 && sj->GetList() == &jobs_;
    if (over) {
        if (sj->passedOver_ == this) return;
        DropPassedOver(sj);
        sj->passedOver_ = this;
        ++passedOver_;
    } else if (sj->passedOver_ == this) {
        // the walk's own change: it reads the count as it goes
        sj->passedOver_ = nullptr;
        TAV_ASSERT(passedOver_ > 0);
        if (passedOver_ > 0) --passedOver_;
    }
}

void CStation::DropPassedOver(CStationJob* sj) {
    CStation* s = sj ? sj->passedOver_ : nullptr;
    if (!s) return;
    sj->passedOver_ = nullptr;
    TAV_ASSERT(s->passedOver_ > 0);
    if (s->passedOver_ > 0) --s->passedOver_;
    // a walk under way stops jumping
    Mark(Change::Checks, s);
}

CStationJob* CStation::PassOverTarget(int index, int asked, int* trailing, int* k) {
    *k = 0;
    const int rest = jobs_.ListLength() - index;
    const int others = rest - (static_cast<int>(passedOver_) - (index - asked));
    if (others <= 0) {
        *k = others == 0 ? rest : 0;
        return nullptr;
    }
    // counting the tail costs no more than the jump saves
    if (*trailing < 0) {
        if (others > rest - others) return nullptr;
        int n = 0;
        for (CStationJob* e = jobs_.ListLast(); e && e->passedOver_ != this && n < others;
             e = e->NextLeft())
            ++n;
        *trailing = n;
    }
    if (*trailing != others) return nullptr;
    CStationJob* to = jobs_.ListLast();
    for (int i = 1; i < others; ++i) to = to->NextLeft();
    *k = rest - others;
    return to;
}

void CStation::PassOverChecked([[maybe_unused]] CStationJob* sj,
                               [[maybe_unused]] const CStationJob* to, [[maybe_unused]] int k) {
#ifdef TAV_ASSERTS
    for (; k > 0; --k, sj = sj->NextRight()) {
        TAV_ASSERT(sj && sj->passedOver_ == this && sj->GetList() == &jobs_);
        TAV_ASSERT(sj->GetLastTransferStatus() == TsJobSupply && !CJob::IsSupplied(sj->GetJob()));
    }
    TAV_ASSERT(sj == to);
    uint32_t n = 0;
    for (CStationJob* e = jobs_.ListFirst(); e; e = e->NextRight())
        if (e->passedOver_ == this) ++n;
    TAV_ASSERT(n == passedOver_);
#endif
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
    for (CStationJob* sj = jobs_.ListFirst(); sj; sj = sj->NextRight()) {
        const CJob* job = sj->GetJob();
        if (job && !job->IsSupplied() && job->GetFBT() >= 0 && sj->IsPlaced() &&
            sj->GetJobCont()->unsuppliedSeq_ == 0)
            return false;
    }
    return true;
}

bool CStation::PassedOverHolds() const {
    uint32_t n = 0;
    for (CStationJob* sj = jobs_.ListFirst(); sj; sj = sj->NextRight()) {
        if (sj->passedOver_ != this) continue;
        ++n;
        const CJob* job = sj->GetJob();
        if (sj->GetLastTransferStatus() != TsJobSupply || !job || job->IsSupplied() ||
            job->GetSysEnterDate() >= 0)
            return false;
    }
    return n == passedOver_;
}

bool CStation::SupplyIsPlain() const {
    return unsuppliedMulti_ == 0 && CConstraintList::Length(handlers_[ShSupplyCheck]) == 0 &&
           checkedLoad_ == 0.0 && transfLevel == 0 && !downList_.IsMarked();
}

}  // namespace tav
