// Transfer walks kept out of the scan: the parked stations (station.h).
//
// A parked station would answer its transfer stage as its remembered walk
// does: no candidate, nothing pending, every stay's status as it stands. It
// claims nothing, so skipping it changes no claim and no limit; it sets no
// pending flag, so no group break moves. What the skip could change is where
// a group of input strategy begins: a later station of the group must not
// begin it when a parked one came first (ParkedBefore), or it would be
// asked without the held key that the full walk hands it.
//
// What unparks a station is what its remembered walk reads: its own serial
// and its targets' (Mark at the station or at a target, which wakes the
// stations registered with it), the model epoch (commands and handler
// walks) and the epoch of the stays' states (every change of a down list or
// a block, also the recalculation a marked list waits for). The epochs are
// read at every station a transfer stage asks, so a change made by a
// handler halfway through a stage unparks the stations after it in time.
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "kept.h"
#include "nodepool.h"
#include "station.h"
#include "stdown.h"
#include "stjob.h"

namespace tav {

namespace {

using ParkedEntry = std::pair<CStation::FilterKey, CStation*>;
using ParkedSet = std::set<ParkedEntry, std::less<ParkedEntry>, CNodePool<ParkedEntry>>;

// The parked stations of each transfer filter by their keys: [queues][preferred].
ParkedSet parkedSets[2][2];
// The epochs the parked stations parked under.
uint64_t parkModel = 0;
uint64_t parkStates = 0;

ParkedSet& ParkedOf(const CStation* s, bool preferred) {
    return parkedSets[s->IsMachine() ? 0 : 1][preferred ? 1 : 0];
}

ParkedSet& ParkedOf(const TavList<CStation>* list) {
    const bool queues = list == CStation::QueueList || list == CStation::PreferredQueues;
    const bool preferred = list == CStation::PreferredMachines || list == CStation::PreferredQueues;
    return parkedSets[queues ? 1 : 0][preferred ? 1 : 0];
}

}  // namespace

void CStation::ParkedCheck() {
    if (parkModel == ModelEpoch() && parkStates == StayStatesEpoch()) return;
    parkModel = ModelEpoch();
    parkStates = StayStatesEpoch();
    // unparking leaves the sets; joining filters parks nothing
    std::vector<CStation*> parked;
    for (auto& byKind : parkedSets)
        for (ParkedSet& set : byKind)
            for (const auto& entry : set) parked.push_back(entry.second);
    for (CStation* s : parked) s->Unpark();
}

void CStation::Park() {
    if (parked_ || !FiltersOn() || PlainScan() || !InFilter(SfTransfer)) return;
    ParkedCheck();
    if (!transferMemo_.AnswersNothing()) return;
    // registered once with each target until it wakes its watchers
    for (int i = 0; i < transferMemo_.TargetCount(); ++i) {
        CStation* t = transferMemo_.TargetAt(i);
        bool listed = false;
        for (const Watched& w : watched_)
            listed = listed || (w.target.Get() == t && w.wakes == t->wakes_);
        if (listed) continue;
        watched_[i] = {ObjRef(t), t->wakes_};
        t->AddWatcher(this);
    }
    TAV_ASSERT(!PlainScan());
    parkKey_ = transferKey_;
    LeaveFilter(SfTransfer);
    parked_ = true;
    ParkedOf(this, preferredSeq_ != 0).insert({parkKey_, this});
}

void CStation::AddWatcher(CStation* s) {
    watchers_.emplace_back(s);
    if (watchers_.size() < watchersBound_) return;
    // a station whose targets change while this one stays as it was
    // registers again: the gone and the repeated go, so the list stays
    // within the stations
    std::erase_if(watchers_, [](const ObjRef& r) { return !r.Get(); });
    const auto byAddress = [](const ObjRef& a, const ObjRef& b) { return a.Get() < b.Get(); };
    const auto same = [](const ObjRef& a, const ObjRef& b) { return a.Get() == b.Get(); };
    std::sort(watchers_.begin(), watchers_.end(), byAddress);
    watchers_.erase(std::unique(watchers_.begin(), watchers_.end(), same), watchers_.end());
    watchersBound_ = 2 * watchers_.size() + 16;
}

void CStation::Unpark() {
    if (!parked_) return;
    parked_ = false;
    // made preferred or not since: either set
    ParkedOf(this, false).erase({parkKey_, this});
    ParkedOf(this, true).erase({parkKey_, this});
    JoinFilters();
}

void CStation::WakeWatchers() {
    ++wakes_;
    // an unparked station joins its filters, which wakes nothing
    for (const ObjRef& ref : watchers_)
        if (CStation* s = ref.GetAs<CStation>()) s->Unpark();
    watchers_.clear();
}

void CStation::ForgetParking() {
    if (parked_) {
        parked_ = false;
        for (auto& byKind : parkedSets)
            for (ParkedSet& set : byKind) set.erase({parkKey_, this});
    }
    WakeWatchers();
}

bool CStation::ParkedBefore(const TavList<CStation>* list, const CStation* s) {
    const ParkedSet& set = ParkedOf(list);
    if (set.empty()) return false;
    const FilterKey key = s->OwnKey(SfTransfer);
    auto it = set.lower_bound({{key.first, 0}, nullptr});
    return it != set.end() && it->first.first == key.first && it->first < key;
}

void CStation::ParkedChecked([[maybe_unused]] const TavList<CStation>* list) {
#ifdef TAV_ASSERTS
    if (!TransferMemoCheck()) return;
    // asked in the order of the list, as the full walk would; a station the
    // asking unparks (it should not) ends the check
    std::vector<ObjRef> parked;
    for (const auto& [key, s] : ParkedOf(list)) parked.emplace_back(s);
    std::vector<TransferStatus> before;
    for (const ObjRef& ref : parked) {
        CStation* s = ref.GetAs<CStation>();
        if (!s || !s->parked_) continue;
        before.clear();
        for (CStationJob* sj = s->FirstJob(); sj; sj = sj->NextRight())
            before.push_back(sj->GetLastTransferStatus());
        CDate d;
        d.Put(Watch);
        bool own = false;
        int budget = s->GetJobList()->ListLength();
        CStationJob* j = s->NextTransferableJob(nullptr, &d, &own, -1, nullptr, &budget);
        TAV_ASSERT(!j && !own);
        std::size_t i = 0;
        for (CStationJob* sj = s->FirstJob(); sj; sj = sj->NextRight(), ++i)
            TAV_ASSERT(i < before.size() && before[i] == sj->GetLastTransferStatus());
        TAV_ASSERT(i == before.size());
    }
#endif
}

bool CStation::ParkHolds() const {
    if (!parked_) return true;
    if (InFilter(SfTransfer) || parkKey_ != OwnKey(SfTransfer)) return false;
    if (!ParkedOf(this, preferredSeq_ != 0).count({parkKey_, const_cast<CStation*>(this)}))
        return false;
    // an epoch moved: it goes back at the next transfer stage
    if (parkModel != ModelEpoch() || parkStates != StayStatesEpoch()) return true;
    if (!transferMemo_.AnswersNothing()) return false;
    // each target it read wakes it
    for (int i = 0; i < transferMemo_.TargetCount(); ++i) {
        const CStation* t = transferMemo_.TargetAt(i);
        bool listed = false;
        for (const ObjRef& ref : t->watchers_) listed = listed || ref.Get() == this;
        if (!listed) return false;
    }
    return true;
}

}  // namespace tav
