// The remembered transfer walks.
#include "transmemo.h"

#include "constr.h"
#include "job.h"
#include "speedup.h"
#include "station.h"
#include "stdown.h"
#include "stjob.h"
#include "tech.h"

namespace tav {

namespace transmemo_detail {
uint64_t epoch = 1;
}

namespace {
bool checkMemo = true;
}

void SetTransferMemoCheck(bool on) {
    checkMemo = on;
}

bool TransferMemoCheck() {
    return checkMemo;
}

TransferMemoWalk::TransferMemoWalk(CStation* station, bool fromHead, bool keyed, bool* pending)
    : station_(station), memo_(&station->TransferMemo()), pending_(pending), keyed_(keyed) {
    if (!fromHead || !SpeedUpOn(SuTransferMemo)) return;
    // a leave check handler's calls are seen: such a station keeps its walk
    if (CConstraintList::Length(station->GetConstraintList(ShLeaveCheck)) != 0) return;
    recording_ = true;
    epoch_ = transmemo_detail::epoch;
    serial_ = memo_->serial_;
}

bool TransferMemoWalk::Holds() {
    const CTransferMemo& m = *memo_;
    if (!recording_ || !m.valid_ || m.epochSeen_ != epoch_ || m.serialSeen_ != serial_)
        return false;
    // a held key ends the walk early, where it clears the pending flag
    if (keyed_ && m.pending_) return false;
    for (int i = 0; i < m.count_; ++i) {
        const CTransferMemo::Target& t = m.targets_[i];
        CStation* s = t.station.GetAs<CStation>();
        // a marked down list is recalculated by the pre-test, which may log
        if (!s || s->TransferMemo().serial_ != t.serial || s->DownList()->IsMarked()) return false;
        const CStationDown* d = s->DownFirstDown(DlInput);
        if (d != t.down || (d && d->GetDate() != t.downDate)) return false;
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
    if (pending_) *pending_ = m.pending_;
    return true;
}

void TransferMemoWalk::Note(CStationJob* sj, int status, bool checked) {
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
    CPass* next = sj->NextPass();
    CObject* target = next ? next->GetStation() : nullptr;
    const unsigned type = CObject::GetObjType(target);
    if (type != OtMachine && type != OtQueue) return;
    auto* s = static_cast<CStation*>(target);
    if (s == station_ || CConstraintList::Length(s->GetConstraintList(ShEnterCheck)) != 0) return;
    recording_ = AddTarget(s);
}

bool TransferMemoWalk::AddTarget(CStation* target) {
    const uint64_t serial = target->TransferMemo().serial_;
    for (int i = 0; i < count_; ++i)
        if (targets_[i].station.Address() == target) return targets_[i].serial == serial;
    if (count_ == CTransferMemo::kTargets) return false;
    // the pre-test read the down list just now: it is not marked
    const CStationDown* d = target->DownFirstDown(DlInput);
    targets_[count_++] = {ObjRef(target), serial, d, d ? d->GetDate() : -1};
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
    if (transmemo_detail::epoch != epoch_ || m.serial_ != serial_) return;
    m.valid_ = true;
    m.pending_ = pending_ && *pending_;
    m.epochSeen_ = epoch_;
    m.serialSeen_ = serial_;
    m.count_ = count_;
    for (int i = 0; i < count_; ++i) m.targets_[i] = targets_[i];
}

}  // namespace tav
