// The stays a transfer walk passes over unasked (passover.h).
#include "passover.h"

#include "constr.h"
#include "job.h"
#include "kept.h"
#include "station.h"
#include "stdown.h"
#include "stjob.h"
#include "tech.h"
#include "transmemo.h"

namespace tav {

namespace {
// The numbers of the groups of waiting stays, never reused.
uint64_t waitGroups = 0;
}  // namespace

// ---- the marks ----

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

void CStation::DropWaiting(CStationJob* sj) {
    if (!sj || sj->waitMark_ == 0) return;
    CStation* w = sj->GetStation();
    if (w && w->wait_.mark == sj->waitMark_) {
        TAV_ASSERT(w->wait_.count > 0);
        if (w->wait_.count > 0) --w->wait_.count;
        // a walk under way stops jumping
        Mark(Change::Checks, w);
    }
    sj->waitMark_ = 0;
}

void CStation::DropPassedOver(CStationJob* sj) {
    if (!sj) return;
    DropWaiting(sj);
    CStation* s = sj->passedOver_;
    if (!s) return;
    sj->passedOver_ = nullptr;
    TAV_ASSERT(s->passedOver_ > 0);
    if (s->passedOver_ > 0) --s->passedOver_;
    // a walk under way stops jumping
    Mark(Change::Checks, s);
}

CStation* CStation::WaitTarget(CStationJob* sj, bool pretested, CPass* next, double* load) const {
    const TransferStatus status = sj->GetLastTransferStatus();
    if (!pretested || (status != TsSpace && status != TsToDown) || splitCount_ != 0) return nullptr;
    // what a remembered walk asks of a refusal it notes: the stay's route
    // and loads change only with its station
    const CJob* job = sj->GetJob();
    if (!job || job->countStations() != 1 || job->GetParent() ||
        job->GetNextChild(nullptr, false) || sj->GetCheckLength() != 0)
        return nullptr;
    if (!next) next = sj->NextPass();
    CObject* target = next ? next->GetStation() : nullptr;
    const unsigned type = CObject::GetObjType(target);
    if (type != OtMachine && type != OtQueue) return nullptr;
    auto* t = static_cast<CStation*>(target);
    if (t == this || CConstraintList::Length(t->GetConstraintList(ShEnterCheck)) != 0)
        return nullptr;
    *load = 0.0;
    if (status == TsSpace) {
        if (t->kill_ || t->space_ < 0) return nullptr;
        *load = t->EntryLoad(sj, next, nullptr, nullptr, nullptr);
        if (std::isnan(*load)) return nullptr;
    }
    return t;
}

bool CStation::NoteWaiting(CStationJob* sj, bool pretested, CPass* next) {
    CTargetWait& w = wait_;
    const bool marked = w.mark != 0 && sj->waitMark_ == w.mark;
    double load = 0.0;
    CStation* t = sj->GetList() == &jobs_ ? WaitTarget(sj, pretested, next, &load) : nullptr;
    if (!t) {
        if (marked) {
            sj->waitMark_ = 0;
            TAV_ASSERT(w.count > 0);
            if (w.count > 0) --w.count;
        }
        return true;
    }
    const TransferStatus status = sj->GetLastTransferStatus();
    const bool same = w.mark != 0 && w.target.Get() == t && w.status == status &&
                      w.unit == static_cast<int>(t->spaceUnit_) && w.model == ModelEpoch() &&
                      w.route == RouteEpoch();
    if (!same) {
        // a new group: the marks of the old one are void
        w.target = ObjRef(t);
        w.mark = ++waitGroups;
        w.count = 0;
        w.status = status;
        w.need = HUGE_VAL;
        w.unit = static_cast<int>(t->spaceUnit_);
        w.model = ModelEpoch();
        w.route = RouteEpoch();
    }
    if (sj->waitMark_ != w.mark) {
        sj->waitMark_ = w.mark;
        ++w.count;
    }
    if (status == TsSpace && load < w.need) w.need = load;
    return same;
}

// ---- the walk ----

PassOverWalk::PassOverWalk(CStation* station, bool fromHead, bool keyed) : station_(station) {
    // the plain scan asks every stay; the marks follow all the same
    if (!fromHead || keyed || PlainScan()) return;
    waits_ = TargetRefuses();
    jumps_ = station->passedOver_ != 0 || waits_;
    serial_ = station->transferMemo_.Serial();
    if (waits_) targetSerial_ = station->wait_.target.GetAs<CStation>()->transferMemo_.Serial();
}

bool PassOverWalk::TargetRefuses() const {
    const CStation* s = station_;
    const CTargetWait& w = s->wait_;
    if (w.mark == 0 || w.count == 0 || s->splitCount_ != 0) return false;
    if (w.model != ModelEpoch() || w.route != RouteEpoch()) return false;
    const CStation* t = w.target.GetAs<CStation>();
    // a marked down list is recalculated by the pre-test, which may log
    if (!t || t->downList_.IsMarked()) return false;
    const CStationDown* down = t->downList_.FirstDown(DlInput);
    if (w.status == TsToDown) return down != nullptr;
    if (down || t->kill_ || t->space_ < 0 || static_cast<int>(t->spaceUnit_) != w.unit)
        return false;
    // the space pre-test, for the least load: every marked stay needs as
    // much or more (the difference only falls as the load grows)
    if (t->total_.InfiniteCount()) return true;
    return t->space_ - w.need - t->total_.Finite() < 0;
}

bool PassOverWalk::Over(const CStationJob* sj) const {
    return sj->passedOver_ == station_ || (waits_ && sj->waitMark_ == station_->wait_.mark);
}

void PassOverWalk::Asked(CStationJob* sj, bool pretested, CPass* next) {
    CStation* s = station_;
    if (sj->GetLastTransferStatus() == TsJobSupply || sj->passedOver_) s->NotePassedOver(sj);
    if (!s->NoteWaiting(sj, pretested, next) && waits_) {
        // the group the walk counted is void: it counts no more
        waits_ = false;
        jumps_ = false;
    }
    if (!jumps_) return;
    if (!Over(sj))
        ++asked_;
    else if (sj->passedOver_ != s)
        ++waitSeen_;
    ++index_;
}

// Where a walk at a passed-over stay jumps to: null for the end, else the
// first of the other stays when they stand at the end; *k: the stays jumped
// over (0: no jump).
CStationJob* PassOverWalk::Target(int* k) {
    CStation* s = station_;
    *k = 0;
    const int over = static_cast<int>(s->passedOver_) +
                     (waits_ ? static_cast<int>(s->wait_.count) : 0) - (index_ - asked_);
    const int rest = s->jobs_.ListLength() - index_;
    const int others = rest - over;
    if (others <= 0) {
        *k = others == 0 ? rest : 0;
        return nullptr;
    }
    // counting the tail costs no more than the jump saves
    if (trailing_ < 0) {
        if (others > rest - others) return nullptr;
        int n = 0;
        for (CStationJob* e = s->jobs_.ListLast(); e && !Over(e) && n < others; e = e->NextLeft())
            ++n;
        trailing_ = n;
    }
    if (trailing_ != others) return nullptr;
    CStationJob* to = s->jobs_.ListLast();
    for (int i = 1; i < others; ++i) to = to->NextLeft();
    *k = rest - others;
    return to;
}

bool PassOverWalk::Jump(CStationJob** at, int* left, TransferMemoWalk* memo, bool* pending) {
    CStationJob* sj = *at;
    CStation* s = station_;
    if (!jumps_ || !Over(sj) || s->transferMemo_.Serial() != serial_) return false;
    const CTargetWait& w = s->wait_;
    CStation* t = waits_ ? w.target.GetAs<CStation>() : nullptr;
    // a handler of a check on the way changed the target, or marked its downs
    if (waits_ && (!TargetRefuses() || t->transferMemo_.Serial() != targetSerial_)) return false;
    int k = 0;
    CStationJob* to = Target(&k);
    if (k <= 0 || k > *left || (s->output_ >= 0 && s->examined_ + k > s->output_)) return false;
    // the waiting stays left are all among the jumped ones: their
    // refusals note the target, and a down with a next turn is pending
    bool downPending = false;
    if (waits_ && static_cast<int>(w.count) > waitSeen_) {
        memo->WaitedOn(t, w.status);
        if (w.status == TsToDown) {
            const CStationDown* d = t->downList_.FirstDown(DlInput);
            downPending = d && d->GetDate() >= 0;
        }
    }
    Checked(sj, to, k, downPending);
    TAV_ASSERT(!PlainScan());
    if (downPending && pending) *pending = true;
    jumps_ = false;
    *left -= k;
    s->examined_ += k;
    index_ += k;
    *at = to;
    return true;
}

void PassOverWalk::Checked([[maybe_unused]] CStationJob* sj, [[maybe_unused]] const CStationJob* to,
                           [[maybe_unused]] int k, [[maybe_unused]] bool downPending) const {
#ifdef TAV_ASSERTS
    CStation* s = station_;
    for (; k > 0; --k, sj = sj->NextRight()) {
        TAV_ASSERT(sj && Over(sj) && sj->GetList() == &s->jobs_);
        if (sj->passedOver_ == s) {
            TAV_ASSERT(sj->GetLastTransferStatus() == TsJobSupply &&
                       !CJob::IsSupplied(sj->GetJob()));
            continue;
        }
        // a waiting stay: its pre-test refuses it again alike
        bool p = false;
        TAV_ASSERT(sj->precheckTransfer(&p, -1, nullptr) == sj->GetLastTransferStatus());
        TAV_ASSERT(p == downPending);
    }
    TAV_ASSERT(sj == to);
    TAV_ASSERT(s->PassedOverHolds());
#endif
}

// ---- the end-of-step check ----

bool CStation::PassedOverHolds() const {
    uint32_t n = 0;
    uint32_t waiting = 0;
    const CStation* t = wait_.target.GetAs<CStation>();
    // the marks of a group the walk no longer counts need not stand
    const bool current = wait_.mark != 0 && wait_.model == ModelEpoch() &&
                         wait_.route == RouteEpoch() && t && splitCount_ == 0;
    for (CStationJob* sj = jobs_.ListFirst(); sj; sj = sj->NextRight()) {
        if (wait_.mark != 0 && sj->waitMark_ == wait_.mark) {
            ++waiting;
            if (!current) continue;
            // a waiting stay stands as it was marked: refused at the target
            // with the group's status, needing no less than the group notes
            double load = 0.0;
            if (sj->GetLastTransferStatus() != wait_.status) return false;
            if (WaitTarget(sj, true, nullptr, &load) != t) return false;
            if (wait_.status == TsSpace && !(load >= wait_.need)) return false;
        }
        if (sj->passedOver_ != this) continue;
        ++n;
        const CJob* job = sj->GetJob();
        if (sj->GetLastTransferStatus() != TsJobSupply || !job || job->IsSupplied() ||
            job->GetSysEnterDate() >= 0)
            return false;
    }
    return n == passedOver_ && (wait_.mark == 0 || waiting == wait_.count);
}

}  // namespace tav
