// The remembered transfer walks.
#include "transmemo.h"

#include "constr.h"
#include "job.h"
#include "station.h"
#include "stdown.h"
#include "stjob.h"
#include "tech.h"

namespace tav {

namespace {
bool checkMemo = true;
}  // namespace

void SetTransferMemoCheck(bool on) {
    checkMemo = on;
}

bool TransferMemoCheck() {
    return checkMemo;
}

// The target's free space has not grown since the refusal t noted: the
// space pre-test, (space - load) - loads, refuses again (the difference
// only falls as the space falls and the loads rise).
bool CTransferMemo::SpaceNotGrown(const CStation* s, const Target& t) {
    if (s->GetKill() || static_cast<int>(s->GetSpaceUnit()) != t.unit) return false;
    const double space = s->GetSpace();
    if (!(space >= 0 && space <= t.space)) return false;
    if (s->GetInfiniteLoads() > 0) return true;
    return t.infinite == 0 && s->GetFiniteLoad() >= t.finite;
}

bool CTransferMemo::Stands(uint64_t epoch) const {
    if (!valid_ || epochSeen_ != epoch || serialSeen_ != serial_) return false;
    for (int i = 0; i < count_; ++i) {
        const Target& t = targets_[i];
        CStation* s = t.station.GetAs<CStation>();
        if (!s) return false;
        if (t.by == Target::BySerial && s->TransferMemo().serial_ != t.serial) return false;
        if (t.by == Target::BySpace && !SpaceNotGrown(s, t)) return false;
        // a marked down list is recalculated by the pre-test, which may log
        if (s->DownList()->IsMarked()) return false;
        const CStationDown* d = s->DownFirstDown(DlInput);
        if (d != t.down || (d && d->GetDate() != t.downDate)) return false;
    }
    return true;
}

bool CTransferMemo::AnswersNothing() const {
    return !pending_ && Stands(ModelEpoch());
}

CStation* CTransferMemo::TargetAt(int i) const {
    return i >= 0 && i < count_ ? targets_[i].station.GetAs<CStation>() : nullptr;
}

TransferMemoWalk::TransferMemoWalk(CStation* station, bool fromHead, bool keyed, bool* pending)
    : station_(station), memo_(&station->TransferMemo()), pending_(pending), keyed_(keyed) {
    // the plain scan remembers nothing
    if (!fromHead || PlainScan()) return;
    // a leave check handler's calls are seen: such a station keeps its walk
    if (CConstraintList::Length(station->GetConstraintList(ShLeaveCheck)) != 0) return;
    recording_ = true;
    epoch_ = ModelEpoch();
    serial_ = memo_->serial_;
}

bool TransferMemoWalk::Holds() {
    CTransferMemo& m = *memo_;
    const auto answers = [&] {
        if (!recording_ || m.serialSeen_ != serial_) return false;
        // a held key ends the walk early, where it clears the pending flag
        if (keyed_ && m.pending_) return false;
        return m.Stands(epoch_);
    };
    if (!answers()) {
        // The walk runs and sets the stays' last statuses, which the next
        // pre-tests read: a kept answer stood for the statuses its own walk
        // left, and goes unless this walk is kept in its place.
        m.valid_ = false;
        return false;
    }
#ifdef TAV_ASSERTS
    if (checkMemo) {
        // the walk runs and must answer the same, leaving every status
        checking_ = true;
        expected_ = m.pending_;
        for (CStationJob* sj = station_->FirstJob(); sj; sj = sj->NextRight())
            statuses_.emplace_back(sj, sj->GetLastTransferStatus());
        return false;
    }
#endif
    TAV_ASSERT(!PlainScan());
    if (pending_) *pending_ = m.pending_;
    return true;
}

void TransferMemoWalk::Note(CStationJob* sj, int status, bool checked, CPass* next) {
    recording_ = false;
    if (checked) return;
    // an unsupplied job waits for its supply, which touches its stations
    if (status == TsJobSupply) {
        recording_ = true;
        return;
    }
    if (status != TsSpace && status != TsToDown) return;
    // The stay's route and loads change only with its station, or with the
    // job's other stays, parent or children: none of those.
    CJob* job = sj->GetJob();
    if (!job || job->countStations() != 1 || job->GetParent() ||
        job->GetNextChild(nullptr, false) || sj->GetCheckLength() != 0)
        return;
    if (!next) next = sj->NextPass();
    CObject* target = next ? next->GetStation() : nullptr;
    const unsigned type = CObject::GetObjType(target);
    if (type != OtMachine && type != OtQueue) return;
    auto* s = static_cast<CStation*>(target);
    if (s == station_ || CConstraintList::Length(s->GetConstraintList(ShEnterCheck)) != 0) return;
    using By = CTransferMemo::Target::By;
    const By by = status == TsSpace ? By::BySpace : By::ByDown;
    recording_ = AddTarget(s, by);
}

bool TransferMemoWalk::AddTarget(CStation* target, CTransferMemo::Target::By by) {
    const uint64_t serial = target->TransferMemo().serial_;
    for (int i = 0; i < count_; ++i) {
        CTransferMemo::Target& t = targets_[i];
        if (t.station.Address() != target) continue;
        // a target also refused otherwise is asked by its serial
        if (t.by != by) t.by = CTransferMemo::Target::BySerial;
        return t.serial == serial;
    }
    if (count_ == CTransferMemo::kTargets) return false;
    // the pre-test read the down list just now: it is not marked
    const CStationDown* d = target->DownFirstDown(DlInput);
    targets_[count_++] = {ObjRef(target),
                          serial,
                          d,
                          d ? d->GetDate() : -1,
                          by,
                          static_cast<int>(target->GetSpaceUnit()),
                          target->GetSpace(),
                          target->GetFiniteLoad(),
                          static_cast<uint32_t>(target->GetInfiniteLoads())};
    return true;
}

TransferMemoWalk::~TransferMemoWalk() {
#ifdef TAV_ASSERTS
    if (checking_) {
        TAV_ASSERT(!found_);
        TAV_ASSERT(!pending_ || *pending_ == expected_);
        std::size_t i = 0;
        CStationJob* sj = station_->FirstJob();
        for (; sj && i < statuses_.size(); sj = sj->NextRight(), ++i)
            TAV_ASSERT(statuses_[i].first == sj &&
                       statuses_[i].second == sj->GetLastTransferStatus());
        TAV_ASSERT(!sj && i == statuses_.size());
    }
#endif
    if (!recording_ || !complete_) return;
    CTransferMemo& m = *memo_;
    if (ModelEpoch() != epoch_ || m.serial_ != serial_) return;
    m.valid_ = true;
    m.pending_ = pending_ && *pending_;
    m.epochSeen_ = epoch_;
    m.serialSeen_ = serial_;
    m.count_ = count_;
    for (int i = 0; i < count_; ++i) m.targets_[i] = targets_[i];
}

}  // namespace tav
