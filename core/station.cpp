#include "station.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <unordered_set>

#include "branch.h"
#include "constr.h"
#include "distrib.h"
#include "event.h"
#include "job.h"
#include "stack.h"
#include "tech.h"
#include "krnlup.h"
#include "property.h"
#include "setup.h"
#include "stdown.h"
#include "tavexceptions.h"

namespace tav {

namespace {

#define TAV_STATION_LIST(name) constinit NoDestroy<TavList<CStation>> name##Storage;
TAV_STATION_LIST(MachineList)
TAV_STATION_LIST(QueueList)
TAV_STATION_LIST(ScheduledMachines)
TAV_STATION_LIST(ScheduledQueues)
TAV_STATION_LIST(BlockedMachines)
TAV_STATION_LIST(BlockedQueues)
TAV_STATION_LIST(BlockableMachines)
TAV_STATION_LIST(BlockableQueues)
TAV_STATION_LIST(KillingMachines)
TAV_STATION_LIST(KillingQueues)
TAV_STATION_LIST(PreferredMachines)
TAV_STATION_LIST(PreferredQueues)
#undef TAV_STATION_LIST

constinit CStation::ReleaseHook releaseHooks[CStation::kMaxReleaseHooks] = {};

// The members of the sorted lists by their order keys (machines, queues).
std::map<CStation::FilterKey, CStation*>& SortedOrder(bool machines) {
    static auto* orders = new std::map<CStation::FilterKey, CStation*>[2];
    return orders[machines ? 0 : 1];
}

const char* const kBlockName = "block";

// Counters never wrap: a wrapped count would make the kernel walk or skip
// stations wrongly.
void Dec(uint32_t& counter) {
    assert(counter > 0);
    if (counter > 0) --counter;
}

bool JobSupplied(const CStationJob* sj) {
    return CJob::IsSupplied(sj->GetJob());
}

bool JobActive(const CStationJob* sj) {
    return CJob::IsSupplied(sj->GetJob()) && CJob::GetEnable(sj->GetJob());
}

}  // namespace

TavList<CStation>* const CStation::MachineList = &MachineListStorage.value;
TavList<CStation>* const CStation::QueueList = &QueueListStorage.value;
TavList<CStation>* const CStation::ScheduledMachines = &ScheduledMachinesStorage.value;
TavList<CStation>* const CStation::ScheduledQueues = &ScheduledQueuesStorage.value;
TavList<CStation>* const CStation::BlockedMachines = &BlockedMachinesStorage.value;
TavList<CStation>* const CStation::BlockedQueues = &BlockedQueuesStorage.value;
TavList<CStation>* const CStation::BlockableMachines = &BlockableMachinesStorage.value;
TavList<CStation>* const CStation::BlockableQueues = &BlockableQueuesStorage.value;
TavList<CStation>* const CStation::KillingMachines = &KillingMachinesStorage.value;
TavList<CStation>* const CStation::KillingQueues = &KillingQueuesStorage.value;
TavList<CStation>* const CStation::PreferredMachines = &PreferredMachinesStorage.value;
TavList<CStation>* const CStation::PreferredQueues = &PreferredQueuesStorage.value;

// ---- construction and clean-up ----

// The stations the advance walks, in the registries' order (machines, then
// queues, newest first), so that recounts of downs log in the order of a
// walk over all. Each station holds a slot in creation order for its life;
// the set is a bit per slot and kind, so that joining and leaving cost a
// bit each and a walk a word per 64 slots. The slots are renumbered, in
// order, when fewer than half of them are held.
class CStation::ActiveSet {
  public:
    uint32_t Hold(CStation* s) {
        if (bySlot_.size() >= 2 * held_ + 64) Renumber();
        ++held_;
        bySlot_.push_back(s);
        for (auto& bits : bits_) bits.resize((bySlot_.size() + 63) / 64);
        return static_cast<uint32_t>(bySlot_.size() - 1);
    }
    void Release(uint32_t slot) {
        bySlot_[slot] = nullptr;
        --held_;
    }
    void Set(int kind, uint32_t slot, bool on) {
        const uint64_t bit = uint64_t{1} << (slot & 63);
        if (on)
            bits_[kind][slot >> 6] |= bit;
        else
            bits_[kind][slot >> 6] &= ~bit;
    }
    bool Holds(const CStation* s, int kind, bool on) const {
        if (s->slot_ >= bySlot_.size() || bySlot_[s->slot_] != s) return false;
        return ((bits_[kind][s->slot_ >> 6] >> (s->slot_ & 63)) & 1) == (on ? 1u : 0u);
    }
    // Machines, then queues, newest first.
    void Collect(std::vector<CStation*>& out) const {
        for (const auto& bits : bits_)
            for (size_t w = bits.size(); w-- > 0;)
                for (uint64_t word = bits[w]; word;) {
                    const int b = 63 - std::countl_zero(word);
                    word &= ~(uint64_t{1} << b);
                    out.push_back(bySlot_[w * 64 + b]);
                }
    }

  private:
    void Renumber();
    std::vector<CStation*> bySlot_;
    std::vector<uint64_t> bits_[2];
    size_t held_ = 0;
};

CStation::ActiveSet& CStation::ActiveStations() {
    static auto* set = new ActiveSet;
    return *set;
}

CStation::CStation() : created_(++creations) {
    PutObjType(OtMachine);
    setupList_ = new CSetupList(this);
    InitLoad();
    onOffList_.ListAppend(new CSwitch(OnOffTurnOn, Watch));
    // last: a station whose making failed holds no slot
    slot_ = ActiveStations().Hold(this);
}

namespace {
CStation::FilterSet filters[CStation::SfCount][2];
CStation::FilterSet preferredFilters[2];
bool useFilters = true;
uint64_t preferrals = 0;

// Filter's body, for the calls inside this unit.
CStation::FilterSet& FilterOf(CStation::ScanFilter f, unsigned objType, bool preferred) {
    const int kind = objType == OtQueue ? 1 : 0;
    return f == CStation::SfTransfer && preferred ? preferredFilters[kind] : filters[f][kind];
}
}  // namespace

void CStation::UseFilters(bool on) {
    useFilters = on;
}
bool CStation::FiltersOn() {
    return useFilters;
}

CStation::FilterSet& CStation::Filter(ScanFilter f, unsigned objType, bool preferred) {
    return FilterOf(f, objType, preferred);
}

CStation::FilterSet& CStation::TransferFilter(const TavList<CStation>* list) {
    const bool queues = list == QueueList || list == PreferredQueues;
    const bool preferred = list == PreferredMachines || list == PreferredQueues;
    return FilterOf(SfTransfer, queues ? OtQueue : OtMachine, preferred);
}

CStation::FilterSet& CStation::OwnFilter(ScanFilter f) const {
    return FilterOf(f, GetObjType(), preferredSeq_ != 0);
}

// Ascending keys give the walk's order: newest first, or the list's order
// (strategy, then newest first; or the order made preferred).
CStation::FilterKey CStation::OwnKey(ScanFilter f) const {
    if (f != SfTransfer) return {0, ~created_};
    if (preferredSeq_) return {0, preferredSeq_};
    return {static_cast<uint64_t>(input_), ~created_};
}

bool CStation::MayAnswer(ScanFilter f) const {
    const auto length = static_cast<uint32_t>(jobs_.ListLength());
    switch (f) {
        case SfSupply:
            return !unsupplied_.empty();
        case SfReady:
            // the early answers of NextRest (a down may make it pending)
            if (!jobs_.ListFirst() || blockState_) return false;
            if (downList_.Length() == 0 && NoSuppliedRest()) return false;
            return counts_[0][1] != 0 || readyCounts_[0] + readyCounts_[1] != length;
        case SfTransfer:
            // the early answers of NextTransferableJob
            if (!downList_.Down1stReadyOnly() && readyCounts_[0] == 0 && readyCounts_[1] == 0)
                return false;
            if (!jobs_.ListFirst()) return false;
            return lastPassCount_ != length || parallelCount_ != 0;
        case SfSplit:
            // the early answers of NextSplit
            return splitCount_ != 0 && jobs_.ListFirst();
        case SfCount:
            break;
    }
    return true;
}

void CStation::LeaveFilter(ScanFilter f) {
    if (!InFilter(f)) return;
    OwnFilter(f).erase(f == SfTransfer ? transferKey_ : OwnKey(f));
    filterBits_ &= static_cast<uint8_t>(~(1u << f));
}

CStation::FilterSet::const_iterator CStation::LeaveFilterAt(ScanFilter f, FilterSet& set,
                                                            FilterSet::const_iterator it) {
    TAV_ASSERT(InFilter(f) && &set == &OwnFilter(f) && it != set.end() && it->second == this);
    filterBits_ &= static_cast<uint8_t>(~(1u << f));
    return set.EraseAt(it);
}

void CStation::JoinFilters() {
    const uint8_t notWanted = FiltersNotWanted();
    for (int i = 0; i < SfCount; ++i) {
        const auto f = static_cast<ScanFilter>(i);
        if (InFilter(f) || ((notWanted >> f) & 1u)) continue;
        const FilterKey key = OwnKey(f);
        if (f == SfTransfer) transferKey_ = key;
        OwnFilter(f).insert(key, this);
        filterBits_ |= static_cast<uint8_t>(1u << f);
    }
}

bool CStation::FiltersHold() const {
    // a marked down list answers from caches that its recalculation may change
    if (downList_.IsMarked()) return true;
    for (int i = 0; i < SfCount; ++i) {
        const auto f = static_cast<ScanFilter>(i);
        if (MayAnswer(f) && !InFilter(f) && !(f == SfTransfer && parked_)) return false;
        const FilterSet& set = OwnFilter(f);
        const auto at = set.Find(f == SfTransfer ? transferKey_ : OwnKey(f));
        const bool listed = at != set.end() && at->second == this;
        if (listed != InFilter(f)) return false;
    }
    return true;
}

bool CStation::QuietHolds() const {
    return (!quiet_ || MayBeQuiet()) && ActiveStations().Holds(this, IsMachine() ? 0 : 1, active_);
}

bool CStation::LoadEntriesHold() const {
    for (int k = SjReady; k <= SjBusy; ++k)
        if (kernelLoadEntries_[k] && onLoads_.Find(BusyString[k]) != kernelLoadEntries_[k])
            return false;
    return true;
}

bool CStation::CountsHold() const {
    const StayCounts c = CountStays();
    for (int b = 0; b < 2; ++b) {
        if (c.ready[b] != readyCounts_[b]) return false;
        for (int p = 0; p < 2; ++p)
            if (c.all[b][p] != counts_[b][p] || c.supplied[b][p] != suppliedCounts_[b][p])
                return false;
    }
    return c.last == lastPassCount_;
}

void CStation::Reordering() {
    if (BeforeReorder) BeforeReorder();
}

CStation::~CStation() {
    for (ReleaseHook hook : releaseHooks)
        if (hook) hook(this);
    CleanUp();
    while (CSwitch* s = onOffList_.ListLast()) {
        onOffList_.ListRemoveElement(s);
        delete s;
    }
    ActiveStations().Release(slot_);
}

bool CStation::AddReleaseHook(ReleaseHook hook) {
    if (!hook) return false;
    for (ReleaseHook& slot : releaseHooks)
        if (slot == hook) return true;
    for (ReleaseHook& slot : releaseHooks) {
        if (!slot) {
            slot = hook;
            return true;
        }
    }
    return false;
}

void CStation::RemoveReleaseHook(ReleaseHook hook) {
    for (ReleaseHook& slot : releaseHooks)
        if (slot == hook) slot = nullptr;
}

void CStation::CleanUp() {
    for (CConstraintList*& list : handlers_) {
        if (list && DeleteHandlerList) DeleteHandlerList(list);
        list = nullptr;
    }
    // The downs go quietly with the station: nothing is logged.
    DownDrop();
    // The used setups of the stays and of the tentative records let go of
    // the station setups first; nothing is evaluated anew.
    delete setupList_;
    setupList_ = nullptr;
    // Each station job is released properly: its job forgets it, its stack
    // and relations go, the references are given back; nothing is logged and
    // no handler runs (the lists went first).
    Clear();
    for (CDistrib*& d : distributions_) {
        CDistrib* old = d;
        d = nullptr;
        CDistrib::DecRef(old);
    }
    monitor_.CleanUp();
    DropQuiet();
    Deactivate();
    Reordering();
    for (int f = 0; f < SfCount; ++f) LeaveFilter(static_cast<ScanFilter>(f));
    ForgetParking();
    RemoveFrom(ScheduledList());
    RemoveFrom(BlockedList());
    RemoveFrom(BlockableList());
    RemoveFrom(KillingList());
    RemoveFrom(PreferredList());
    RemoveFrom(SortedList());
    // Tentative records that name the station forget it: their rollback
    // then has nothing to withdraw here.
    while (CStationJob* t = checkedJobs_.ListFirst()) {
        checkedJobs_.ListRemoveElement(t);
        t->cont_.station_ = nullptr;
    }
    checkedLoad_ = 0.0;
    levelLoads_.clear();
    for (CHashTable* table : {&onLoads_, &downLoads_}) {
        while (CHashEntry* e = table->NextHashEntry(nullptr)) {
            delete static_cast<CStationLoad*>(e->GetPointerValue());
            table->DeleteEntry(e);
        }
    }
    readyLoad_ = setupLoad_ = busyLoad_ = nullptr;
    for (CHashEntry*& e : kernelLoadEntries_) e = nullptr;
}

CStation::ListSlot CStation::SlotOf(const TavList<CStation>* list) const {
    if (list == SortedList()) return LsSorted;
    if (list == ScheduledList()) return LsScheduled;
    if (list == BlockedList()) return LsBlocked;
    if (list == BlockableList()) return LsBlockable;
    if (list == KillingList()) return LsKilling;
    if (list == PreferredList()) return LsPreferred;
    throw InternalErrorException("not a station list of the station's kind");
}

void CStation::AddTo(TavList<CStation>* list) {
    ListEntry<CStation>*& node = listNodes_[SlotOf(list)];
    if (!node) node = list->appendNode(this);
}

void CStation::RemoveFrom(TavList<CStation>* list) {
    const ListSlot slot = SlotOf(list);
    ListEntry<CStation>*& node = listNodes_[slot];
    if (!node) return;
    list->removeNode(std::exchange(node, nullptr));
    if (slot == LsSorted) SortedOrder(IsMachine()).erase(orderKey_);
}

// ---- scan order ----

bool CStation::leqInput(const CStation* a, const CStation* b) {
    if (!a || !b) return false;
    if (a->input_ != b->input_) return a->input_ < b->input_;
    return a->created_ > b->created_;
}

void CStation::OrderAdmin() {
    Reordering();
    TavList<CStation>* list = SortedList();
    RemoveFrom(list);
    // ascending keys are the list's order (leqInput)
    orderKey_ = {static_cast<uint64_t>(input_), ~created_};
    auto& order = SortedOrder(IsMachine());
    auto at = order.emplace(orderKey_, this).first;
    ++at;
    listNodes_[LsSorted] =
        list->insertBefore(at == order.end() ? nullptr : at->second->listNodes_[LsSorted], this);
}

void CStation::PutInput(InputStrategy input) {
    Reordering();
    LeaveFilter(SfTransfer);
    input_ = input;
    if (!isPreferred()) OrderAdmin();
    Mark(Change::Counts, this);
}

void CStation::setPreferred(bool flag) {
    Reordering();
    LeaveFilter(SfTransfer);
    if (flag) {
        if (!preferredSeq_) preferredSeq_ = ++preferrals;
        AddTo(PreferredList());
        RemoveFrom(SortedList());
    } else {
        preferredSeq_ = 0;
        RemoveFrom(PreferredList());
        OrderAdmin();
    }
    Mark(Change::Counts, this);
}

bool CStation::isPreferred() const {
    return listNodes_[LsPreferred] != nullptr;
}

// ---- accessors ----

void CStation::PutSpace(double space) {
    Mark(Change::Loads, this);
    // any negative or infinite value means unlimited; NaN is no space either
    space_ = space >= 0 && std::isfinite(space) ? space : -1.0;
}

void CStation::PutSpaceUnit(SpaceType unit) {
    Mark(Change::Loads, this);
    if (unit == spaceUnit_) return;
    spaceUnit_ = unit;
    RecalcLoad();
}

CDistrib* CStation::GetStoch(StochType type) const {
    return type >= StochFactor && type <= StochGate ? distributions_[type] : nullptr;
}

void CStation::PutStoch(StochType type, CDistrib* distrib) {
    if (type < StochFactor || type > StochGate)
        throw InternalErrorException("invalid distribution kind");
    CDistrib* old = distributions_[type];
    if (old == distrib) return;
    CObject::IncRef(distrib);
    distributions_[type] = distrib;
    CDistrib::DecRef(old);
}

void CStation::PutBlocking(bool flag) {
    blocking_ = flag;
    if (flag)
        AddTo(BlockableList());
    else
        RemoveFrom(BlockableList());
}

void CStation::PutKill(bool flag) {
    Mark(Change::Checks, this);
    kill_ = flag;
    if (flag)
        AddTo(KillingList());
    else
        RemoveFrom(KillingList());
}

void CStation::PutBlockState(CStation* s, bool flag) {
    if (!s) throw NullpointerException("PutBlockState", __LINE__);
    s->PutBlockState(flag);
}

void CStation::PutBlockState(bool flag) {
    Wake();
    const bool changed = flag != blockState_;
    // The monitor goes first: a date it refuses leaves the station unchanged.
    const bool busy = loads_[0][1].Get() != 0;
    if (changed && !DownFirstDown(DlOutput) && busy) {
        if (flag)
            monitor_.Dates().EndBusy();
        else
            monitor_.Dates().StartBusy();
    }
    blockState_ = flag;
    Mark(Change::StayStates);
    Mark(Change::Counts, this);
    if (flag)
        AddTo(BlockedList());
    else
        RemoveFrom(BlockedList());
    if (!changed) return;
    const EventType type = flag ? EvBlock : EvUnblock;
    if (!jobs_.ListFirst()) {
        LogSingleEvent(type, this, nullptr, nullptr);
    } else {
        for (CStationJob* sj = jobs_.ListFirst(); sj; sj = sj->NextRight()) {
            LogSingleEvent(type, this, sj, nullptr);
            CJob* job = sj->GetJob();
            if (!job) continue;
            job->LogMonitorState();
            if (!DownFirstDown(DlOutput) && sj->GetProcessState() == 1 &&
                sj->GetBasicState() == 0 && job->IsSupplied()) {
                if (flag)
                    job->GetMonitor()->Dates()->EndBusy();
                else
                    job->GetMonitor()->Dates()->StartBusy();
            }
        }
    }
    checkDate_.Put(Watch);
    CConstraintList::Check(handlers_[flag ? ShBlockAfter : ShUnblockAfter], this, &checkDate_);
}

// ---- station jobs ----

void CStation::ExchangeJobs(CStationJob* a, CStationJob* b) {
    if (!a || !b) throw NullpointerException("ExchangeJobs", __LINE__);
    Mark(Change::Order, this);
    jobs_.ListExchangeElements(a, b);
}

void CStation::MoveJob(int from, int to) {
    const int n = jobs_.ListLength();
    if (from < 1 || from > n || to < 1 || to > n) throw IndexOutOfRangeException(1, n);
    if (from == to) return;
    Mark(Change::Order, this);
    CStationJob* sj = jobs_.ListRemove(from);
    if (!sj) throw NullpointerException("MoveJob", __LINE__);
    jobs_.ListInsert(sj, to);
}

void CStation::MoveJob(CStationJob* a, CStationJob* b) {
    if (!a || !b) throw NullpointerException("MoveJob", __LINE__);
    if (a == b) return;
    MoveJob(FindJobCont(a), FindJobCont(b));
}

void CStation::RecalcHistory() {
    CSwitch* s = onOffList_.ListLast();
    while (s && s->GetDate() > Watch && s != onOffList_.ListFirst()) {
        CSwitch* left = s->NextLeft();
        onOffList_.ListRemoveElement(s);
        delete s;
        s = left;
    }
    if (s && s->GetDate() > Watch) {
        s->SetSwitchDate(Watch);
        s->SetOnOff(OnOffTurnOn);
    }
}

// ---- loads, counts and states ----

CStationLoad* CStation::OnLoadEntry(const char* name) {
    int isNew = 0;
    CHashEntry* e = onLoads_.Create(name, &isNew);
    if (isNew) e->SetValue(new CStationLoad);
    return static_cast<CStationLoad*>(e->GetPointerValue());
}

void CStation::InitLoad() {
    Mark(Change::Loads, this);
    for (auto& row : counts_) row[0] = row[1] = 0;
    readyCounts_[0] = readyCounts_[1] = 0;
    for (auto& row : suppliedCounts_) row[0] = row[1] = 0;
    for (auto& row : loads_) row[0].Clear(), row[1].Clear();
    total_.Clear();
    checkedLoad_ = 0.0;
    for (const auto& entry : unsupplied_) {
        CStationJobCont* c = entry.second->GetJobCont();
        c->unsuppliedSeq_ = 0;
        c->unsuppliedMulti_ = false;
    }
    unsupplied_.clear();
    unsuppliedMulti_ = 0;
    busyLoad_ = OnLoadEntry(BusyString[SjBusy]);
    setupLoad_ = OnLoadEntry(BusyString[SjSetup]);
    readyLoad_ = OnLoadEntry(BusyString[SjReady]);
    for (CHashTable* table : {&onLoads_, &downLoads_}) {
        for (CHashEntry* e = table->NextHashEntry(nullptr); e; e = table->NextHashEntry(e))
            if (auto* sl = static_cast<CStationLoad*>(e->GetPointerValue())) sl->Sum()->Clear();
    }
}

void CStation::RecalcLoad() {
    Wake();
    // A job whose earliest start lies ahead is not supplied yet. One supplied
    // by hand before it loses its supply here: its other stations take their
    // share out as well, so that every station counts only supplied stays.
    for (CStationJob* sj = jobs_.ListFirst(); sj; sj = sj->NextRight()) {
        CJob* job = sj->GetJob();
        if (!job || !(job->GetFBT() >= 0 && job->GetFBT() > Watch)) continue;
        const bool supplied = job->IsSupplied();
        if (supplied) {
            for (CStationJobCont* c = job->Stations()->ListFirst(); c; c = c->NextRight()) {
                CStationJob* other = c->GetStationJob();
                CStation* s = other->GetStation();
                if (s && s != this && other->IsPlaced()) s->RemoveSupplied(other);
            }
        }
        job->RestsChanging();
        job->GetMonitor()->Dates()->PutSysEnter(-1);
        if (supplied) {
            for (CStationJobCont* c = job->Stations()->ListFirst(); c; c = c->NextRight()) {
                CStation* s = c->GetStationJob()->GetStation();
                if (s && s != this) s->RecalcUnsupplied(c->GetStationJob());
            }
        }
    }
    InitLoad();
    for (CStationJob* sj = jobs_.ListFirst(); sj; sj = sj->NextRight())
        IncBusy(sj, sj->IsBusy() == SjBusyType ? sj->GetBusyName() : nullptr);
}

void CStation::RecalcLoad(CStationJob* sj) {
    Wake();
    CJob* job = sj->GetJob();
    if (!job) return;
    // the supply test of the full recount, for this job: a job supplied
    // before its earliest start leaves supply at every station
    if (job->GetFBT() >= 0 && job->GetFBT() > Watch) {
        const bool supplied = job->IsSupplied();
        if (supplied) {
            for (CStationJobCont* c = job->Stations()->ListFirst(); c; c = c->NextRight()) {
                CStationJob* other = c->GetStationJob();
                CStation* s = other->GetStation();
                if (s && other->IsPlaced()) s->RemoveSupplied(other);
            }
        }
        job->RestsChanging();
        job->GetMonitor()->Dates()->PutSysEnter(-1);
        if (supplied) {
            for (CStationJobCont* c = job->Stations()->ListFirst(); c; c = c->NextRight()) {
                CStation* s = c->GetStationJob()->GetStation();
                if (s && s != this) s->RecalcUnsupplied(c->GetStationJob());
            }
        }
    }
    // The counts and loads do not depend on the dates: what a recount adds
    // again for sj is its supply, its busy and leave dates and its state.
    if (JobSupplied(sj))
        BusyDates(sj);
    else
        RecalcUnsupplied(sj);
    Mark(Change::Counts, this);
    job->LogMonitorState();
}

void CStation::RecountLoads(const CStationJob* except) {
    Mark(Change::Loads, this);
    total_.ClearFinite();
    for (auto& row : loads_) row[0].ClearFinite(), row[1].ClearFinite();
    // the loads held by parallel downs are recounted with the rest
    for (CHashTable* table : {&onLoads_, &downLoads_}) {
        for (CHashEntry* e = table->NextHashEntry(nullptr); e; e = table->NextHashEntry(e))
            if (auto* sl = static_cast<CStationLoad*>(e->GetPointerValue()))
                sl->Sum()->ClearFinite();
    }
    for (CStationJob* sj = jobs_.ListFirst(); sj; sj = sj->NextRight()) {
        if (sj == except || !JobSupplied(sj)) continue;
        const double load = LoadOf(sj);
        if (std::isinf(load)) continue;
        total_.Add(load);
        loads_[sj->GetBasicState()][sj->GetProcessState()].Add(load);
        if (CHashEntry* e = sj->GetJobCont()->busyLoadEntry_)
            static_cast<CStationLoad*>(e->GetPointerValue())->Sum()->Add(load);
    }
}

double CStation::GetOnLoadOf(const char* name) const {
    const CHashEntry* e = name ? onLoads_.Find(name) : nullptr;
    const auto* sl = e ? static_cast<const CStationLoad*>(e->GetPointerValue()) : nullptr;
    return sl ? sl->GetLoad() : 0.0;
}

namespace {

// GetLoadOn over a station's sums by state and in all.
double LoadOn(const CLoadSum (&loads)[2][2], const CLoadSum& total, BasicStateQuery b,
              ProcessStateQuery p) {
    if (b == BsqAll && p == PsqAll) return total.Get();
    if (b == BsqAll) return loads[0][p].Get() + loads[1][p].Get();
    if (p == PsqAll) return loads[b][0].Get() + loads[b][1].Get();
    return loads[b][p].Get();
}

// GetLoad, told whether an output down holds.
double LoadShown(const CLoadSum (&loads)[2][2], const CLoadSum& total, bool outputDown,
                 BasicStateQuery b, ProcessStateQuery p) {
    if (outputDown && b != BsqAll) {
        if (b == BsqOn) return 0.0;
        b = BsqAll;
    }
    return LoadOn(loads, total, b, p);
}

}  // namespace

double CStation::GetLoadOn(BasicStateQuery b, ProcessStateQuery p) const {
    return LoadOn(loads_, total_, b, p);
}

double CStation::GetLoad(BasicStateQuery b, ProcessStateQuery p) const {
    return LoadShown(loads_, total_, b != BsqAll && DownFirstDown(DlOutput), b, p);
}

CStation::StateLoads CStation::GetStateLoads() const {
    const bool outputDown = DownFirstDown(DlOutput) != nullptr;
    return {LoadShown(loads_, total_, outputDown, BsqOn, PsqInProcess),
            LoadShown(loads_, total_, outputDown, BsqOn, PsqNotInProcess),
            LoadShown(loads_, total_, outputDown, BsqDown, PsqAll)};
}

int CStation::GetLengthOn(BasicStateQuery b, ProcessStateQuery p) const {
    if (b == BsqAll && p == PsqAll) return jobs_.ListLength();
    if (b == BsqAll) return static_cast<int>(counts_[0][p] + counts_[1][p]);
    if (p == PsqAll) return static_cast<int>(counts_[b][0] + counts_[b][1]);
    return static_cast<int>(counts_[b][p]);
}

int CStation::GetLength(BasicStateQuery b, ProcessStateQuery p) const {
    if (b != BsqAll && DownFirstDown(DlOutput)) {
        if (b == BsqOn) return 0;
        b = BsqAll;
    }
    return GetLengthOn(b, p);
}

int CStation::GetForwardLengthOn(BasicStateQuery b) const {
    if (b == BsqAll) return static_cast<int>(readyCounts_[0] + readyCounts_[1]);
    return static_cast<int>(readyCounts_[b]);
}

int CStation::GetForwardLength(BasicStateQuery b) const {
    if (b != BsqAll && DownFirstDown(DlOutput)) {
        if (b == BsqOn) return 0;
        b = BsqAll;
    }
    return GetForwardLengthOn(b);
}

double CStation::GetAvailable(bool& unlimited) const {
    if (space_ >= 0) {
        unlimited = false;
        return total_.InfiniteCount() ? -HUGE_VAL : space_ - total_.Finite();
    }
    unlimited = true;
    return -1.0;
}

bool CStation::isFull() const {
    bool unlimited = false;
    const double available = GetAvailable(unlimited);
    return !unlimited && !(available > 0);
}

StationState CStation::GetState() const {
    if (DownFirstDown(DlOutput)) return SsDown;
    if (blockState_) return SsBlock;
    const bool busy = loads_[0][1].Get() != 0;
    if (readyCounts_[0] != 0) return busy ? SsRab : SsReady;
    return busy ? SsBusy : SsEmpty;
}

long long CStation::GetMaxRestBusy() const {
    if (counts_[0][1] == 0) return 0;
    long long best = 0;
    for (CStationJob* sj = jobs_.ListFirst(); sj; sj = sj->NextRight()) {
        if (!JobActive(sj) || sj->GetBasicState() != 0 || sj->IsBusy() <= SjReady) continue;
        // a rest without end (-1) makes the sum endless
        if (sj->GetRestSetup() < 0 || sj->GetRest() < 0) return -1;
        const long long sum = static_cast<long long>(sj->GetRestSetup()) + sj->GetRest();
        if (sum > best) best = sum;
    }
    return best;
}

long long CStation::NextRest(CStationJob** sjOut, EventType* type, bool* pending) const {
    if (sjOut) *sjOut = nullptr;
    if (type) *type = EvNone;
    if (pending) *pending = false;
    if (!jobs_.ListFirst() || blockState_) return -1;
    if (PlainScan()) {
        if (PlainAllReady()) return -1;
    } else if (counts_[0][1] == 0 &&
               readyCounts_[0] + readyCounts_[1] == static_cast<uint32_t>(jobs_.ListLength())) {
        return -1;
    }
    if (CStationDown* d = DownFirstDown(DlOutput)) {
        if (pending && d->GetDate() >= 0) *pending = true;
        return -1;
    }
    // the walk below answers alike
    if (!PlainScan() && NoSuppliedRest()) {
        TAV_ASSERT(jobs_.ListLength() > 2000 || RestWalkEmpty());
        return -1;
    }
    long long result = -1;
    // Ties go to the earlier station job; within one, the phase end wins.
    for (CStationJob* sj = jobs_.ListFirst(); sj; sj = sj->NextRight()) {
        if (!JobActive(sj) || sj->GetBasicState() != 0) continue;
        if (sj->IsBusy() > SjReady) {
            const long long c = sj->IsInSetup() ? sj->GetRestSetup() : sj->GetRest();
            if (c >= 0 && (result < 0 || c < result)) {
                result = c;
                if (sjOut) *sjOut = sj;
                if (type) *type = EvReady;
                if (pending) *pending = true;
                if (c == 0) break;
            }
        }
        if (!sj->IsInSetup() && !sj->IsReady()) {
            const long long c = sj->GetRestForward();
            if (c >= 0 && (result < 0 || c < result)) {
                result = c;
                if (sjOut) *sjOut = sj;
                if (type) *type = EvForward;
                if (pending) *pending = true;
                if (c == 0) break;
            }
        }
    }
    return result;
}

bool CStation::NoSuppliedRest() const {
    const uint32_t supplied = suppliedCounts_[0][0] + suppliedCounts_[0][1] +
                              suppliedCounts_[1][0] + suppliedCounts_[1][1];
    return suppliedCounts_[0][1] == 0 && readyCounts_[0] + readyCounts_[1] == supplied;
}

bool CStation::RestWalkEmpty() const {
    for (CStationJob* sj = jobs_.ListFirst(); sj; sj = sj->NextRight()) {
        if (!JobActive(sj) || sj->GetBasicState() != 0) continue;
        if (sj->IsBusy() > SjReady && (sj->IsInSetup() ? sj->GetRestSetup() : sj->GetRest()) >= 0)
            return false;
        if (!sj->IsInSetup() && !sj->IsReady() && sj->GetRestForward() >= 0) return false;
    }
    return true;
}

void CStation::Go(CStation* s, long long dt) {
    if (!s) throw NullpointerException("Go", __LINE__);
    s->Go(dt);
}

// ---- quiet stations ----

namespace {

std::vector<CStation*> advancing;
int quietCount = 0;
// No later than the date since which any quiet station has not caught up.
long long oldestQuiet = 0;
// A catch-up spans at most this much model time: with spaces up to 2^20 and
// integrals up to 2^52 every partial sum stays an exact integer.
constexpr long long kQuietSpan = 1LL << 31;
constexpr double kQuietSpace = 1048576.0;
constexpr double kQuietIntegral = 4503599627370496.0;

bool SmallInteger(double v, double limit) {
    return std::fabs(v) <= limit && v == std::floor(v);
}

// The same for limits below 2^63, without the rounding call.
bool ExactInteger(double v, double limit) {
    return std::fabs(v) <= limit && static_cast<double>(static_cast<int64_t>(v)) == v;
}

}  // namespace

void CStation::ActiveSet::Renumber() {
    std::vector<CStation*> bySlot;
    std::vector<uint64_t> bits[2];
    for (auto& b : bits) b.assign((held_ + 64) / 64, 0);
    for (size_t i = 0; i < bySlot_.size(); ++i) {
        CStation* s = bySlot_[i];
        if (!s) continue;
        const uint32_t slot = static_cast<uint32_t>(bySlot.size());
        bySlot.push_back(s);
        for (int k = 0; k < 2; ++k)
            if (bits_[k][i >> 6] & (uint64_t{1} << (i & 63)))
                bits[k][slot >> 6] |= uint64_t{1} << (slot & 63);
        s->slot_ = slot;
    }
    bySlot_ = std::move(bySlot);
    for (int k = 0; k < 2; ++k) bits_[k] = std::move(bits[k]);
}

void CStation::Activate() {
    if (active_) return;
    ActiveStations().Set(IsMachine() ? 0 : 1, slot_, true);
    active_ = true;
}

void CStation::Deactivate() {
    if (!active_) return;
    ActiveStations().Set(IsMachine() ? 0 : 1, slot_, false);
    active_ = false;
}

bool CStation::MayBeQuiet() const {
    if (blockState_ || downList_.IsMarked() || downList_.FirstDown(DlOutput)) return false;
    if (space_ != -1.0 && !(space_ >= 0 && SmallInteger(space_, kQuietSpace))) return false;
    return IntegralLoads();
}

namespace {

// Whether every load of a table is an integer of at most kQuietSpace and,
// in a period, the record of every nonzero one passes exact (given the
// record the load's cache holds, or null to look it up by name); sum adds
// the loads up.
template <typename Record, typename Exact>
bool IntegralTable(const CHashTable& loads, const CStationCValues* p, double& sum, Exact exact) {
    const uint64_t serial = p ? p->GetSerial() : 0;
    bool ok = true;
    loads.ForEachEntry([&](CHashEntry* e) {
        auto* sl = static_cast<CStationLoad*>(e->GetPointerValue());
        if (!ok || !sl) return;
        const double c = sl->GetLoad();
        if (!ExactInteger(c, kQuietSpace)) {
            ok = false;
            return;
        }
        sum += c;
        // a zero load adds zeros: its record stays as it is
        if (!p || c == 0.0) return;
        const CRecordCache* cache = sl->Cache();
        const bool cached = cache->serial == serial && cache->record;
        ok = exact(cached ? static_cast<const Record*>(cache->record) : nullptr, e->GetKey());
    });
    return ok;
}

}  // namespace

bool CStation::IntegralLoads() const {
    // every load adds t * load to its record, the free space t * (space - D)
    // to the space integral; with t up to kQuietSpan each adds at most 2^52
    const CStationCValues* p = monitor_.LastPeriod();
    if (p && !ExactInteger(p->GetOnSpace(), kQuietIntegral)) return false;
    double D = 0.0;
    if (downLoads_.Length() != 0 &&
        !IntegralTable<CDownLog>(downLoads_, p, D, [p](const CDownLog* r, const char* name) {
            return ExactInteger(r ? r->load : p->GetDownLoad(name), kQuietIntegral) &&
                   ExactInteger(r ? r->space : p->GetDownSpace(name), kQuietIntegral);
        }))
        return false;
    if (space_ != -1.0 && !ExactInteger(space_ - D, 2 * kQuietSpace)) return false;
    double T = 0.0;
    return IntegralTable<COnLog>(onLoads_, p, T, [p](const COnLog* r, const char* name) {
        return ExactInteger(r ? r->load : p->GetOnLoad(name), kQuietIntegral);
    });
}

void CStation::GoQuiet(long long since) {
    if (!HasRestWork()) Deactivate();
    quiet_ = true;
    quietSince_ = since;
    if (quietCount++ == 0 || since < oldestQuiet) oldestQuiet = since;
}

void CStation::DropQuiet() {
    if (!quiet_) return;
    if (restsLag_) EndRestLag();
    quiet_ = false;
    --quietCount;
}

void CStation::WakeUp() {
    if (restsLag_) EndRestLag();
    // what the skipped advances would have logged, in one
    const long long dt = Watch - quietSince_;
    if (dt > 0) monitor_.LogOnLoad(space_, &onLoads_, &downLoads_, dt, nullptr);
    quiet_ = false;
    --quietCount;
    Activate();
}

void CStation::WakeAll() {
    if (quietCount == 0) return;
    for (CAdmin* admin : {MachineAdmin, QueueAdmin})
        for (CObject* o = admin->First(); o; o = o->Next()) static_cast<CStation*>(o)->Wake();
}

void CStation::BeforeAdvance(long long dt) {
    if (quietCount == 0) return;
    if (Watch + dt - oldestQuiet > kQuietSpan) WakeAll();
}

void CStation::Advance(long long dt) {
    // a station woken meanwhile has caught up to Watch already
    advancing.clear();
    ActiveStations().Collect(advancing);
#ifdef TAV_ASSERTS
    for (size_t i = 1; i < advancing.size(); ++i) {
        const CStation* a = advancing[i - 1];
        const CStation* b = advancing[i];
        TAV_ASSERT(a->IsMachine() == b->IsMachine() ? a->created_ > b->created_ : a->IsMachine());
    }
#endif
    for (CStation* s : advancing) {
        // one that may go quiet now leaves this advance's log to its catch-up
        if (!s->quiet_ && dt <= kQuietSpan && s->MayBeQuiet()) s->GoQuiet(Watch - dt);
        if (!s->quiet_) {
            s->Go(dt);
            continue;
        }
        if (s->HasRestWork()) {
            if (s->RestsMayLag())
                s->BeginRestLag(Watch - dt);
            else
                s->RunRests(dt);
        } else {
            s->Deactivate();
        }
    }
}

void CStation::Go(long long dt) {
    Wake();
    // Every call logs, dt = 0 included: the integrals are summed in the order
    // of the calls, which the results depend on in their last bits.
    if (CStationDown* d = DownFirstDown(DlOutput))
        monitor_.LogDownLoad(nullptr, d->GetId(), space_, GetTotalLoad(), dt);
    else
        monitor_.LogOnLoad(space_, &onLoads_, &downLoads_, dt, blockState_ ? kBlockName : nullptr);
    RunRests(dt);
}

void CStation::RunRests(long long dt) {
    if (dt == 0) return;
    if (!DownFirstDown(DlOutput) && !blockState_ && counts_[0][1] != 0) {
        const bool huge = dt >= 2147483648LL;
        auto run = [dt, huge](int& rest) {
            if (rest <= 0) return;
            rest = huge || dt >= rest ? 0 : static_cast<int>(rest - dt);
        };
        for (CStationJob* sj = jobs_.ListFirst(); sj; sj = sj->NextRight()) {
            if (!JobActive(sj) || sj->GetParallelDown()) continue;
            CStationJobCont* c = sj->GetJobCont();
            // a changeover without end holds the other rests too
            if (c->setupRest_ > 0 || c->inSetup_) {
                run(c->setupRest_);
                continue;
            }
            if (c->splitStopped_) continue;
            run(c->busyRest_);
            run(c->forwardRest_);
            run(c->splitRest_);
        }
    }
    if (restGate_ >= 1) restGate_ = dt < restGate_ ? static_cast<int>(restGate_ - dt) : 0;
}

// ---- the station side of station jobs ----

CHashEntry* CStation::OnLoadHashEntry(const char* name) {
    // the kernel's own names keep their entries: no hashing per stay
    int k = SjBusy;
    while (k >= SjReady && name != BusyString[k]) --k;
    if (k >= SjReady && kernelLoadEntries_[k]) return kernelLoadEntries_[k];
    int isNew = 0;
    CHashEntry* e = onLoads_.Create(name, &isNew);
    if (isNew) e->SetValue(new CStationLoad);
    if (k >= SjReady) kernelLoadEntries_[k] = e;
    return e;
}

double CStation::LoadOf(const CStationJob* sj) const {
    return spaceUnit_ == SpaceQuantity ? sj->GetQuantity() : sj->GetSize();
}

void CStation::AddLoadSums(int b, int p, double load) {
    Mark(Change::Loads, this);
    total_.Add(load);
    loads_[b][p].Add(load);
}

bool CStation::SubLoadSums(int b, int p, double load, CHashEntry* entry) {
    Mark(Change::Loads, this);
    bool trusted = total_.Sub(load);
    trusted = loads_[b][p].Sub(load) && trusted;
    if (entry)
        trusted = static_cast<CStationLoad*>(entry->GetPointerValue())->Sum()->Sub(load) && trusted;
    return trusted;
}

// Steps 1a to 1d of IncBusy for a supplied job.
void CStation::AddSupplied(CStationJob* sj, const char* name) {
    Mark(Change::Counts, this);
    CStationJobCont* c = sj->GetJobCont();
    const int b = sj->GetBasicState();
    const int p = sj->GetProcessState();
    if (sj->IsReady()) ++readyCounts_[b];
    ++suppliedCounts_[b][p];
    const double load = LoadOf(sj);
    AddLoadSums(b, p, load);
    const char* entryName = nullptr;
    if (c->parallelDown_) {
        // a parallel partner's down keeps its own load entry
        int isNew = 0;
        CHashEntry* e = downLoads_.Create(c->parallelDown_->GetId(), &isNew);
        if (isNew) e->SetValue(new CStationLoad);
        c->busyLoadEntry_ = e;
    } else if (!c->splitStopped_ && c->processState_ >= SjReady && c->processState_ <= SjBusy) {
        // the kernel's own phases keep their entries: found by the phase
        CHashEntry* e = kernelLoadEntries_[c->processState_];
        if (!e) e = OnLoadHashEntry(BusyString[c->processState_]);
        c->busyLoadEntry_ = e;
    } else if (name)
        entryName = name;
    else if (c->splitStopped_)
        entryName = kBlockName;
    else {
        CPass* pass = c->stack_ ? c->stack_->JoinId(SjBusy) : nullptr;
        const char* passName = nullptr;
        if (pass && pass->GetBusyType(&passName) == SjBusyType && passName && *passName)
            entryName = passName;
        else
            entryName = BusyString[SjBusy];
    }
    if (entryName) c->busyLoadEntry_ = OnLoadHashEntry(entryName);
    static_cast<CStationLoad*>(c->busyLoadEntry_->GetPointerValue())->Sum()->Add(load);
    BusyDates(sj);
}

void CStation::BusyDates(CStationJob* sj) {
    CJob* job = sj->GetJob();
    if (IsAvailable() && sj->GetProcessState() == 1 && sj->GetBasicState() == 0) {
        monitor_.Dates().StartBusy();
        job->GetMonitor()->Dates()->StartBusy();
    } else if (sj->NextPass() || sj->GetJobCont()->processState_ == SjSetup ||
               job->HasUnfinished(nullptr)) {
        job->GetMonitor()->Dates()->PutSysLeaveDate(-1);
    } else {
        job->StopBusy(nullptr);
    }
}

bool CStation::RemoveSupplied(CStationJob* sj) {
    Mark(Change::Counts, this);
    CStationJobCont* c = sj->GetJobCont();
    const int b = sj->GetBasicState();
    const int p = sj->GetProcessState();
    if (sj->IsReady()) Dec(readyCounts_[b]);
    Dec(suppliedCounts_[b][p]);
    const double load = LoadOf(sj);
    const double total = total_.Finite();
    // the total left is below the residue of rounding: the station counts
    // as emptied (its busy time ends)
    const bool zeroed = !std::isinf(load) && total != load && !(total - load >= 1e-10);
    if (!SubLoadSums(b, p, load, c->busyLoadEntry_)) RecountLoads(sj);
    return zeroed;
}

void CStation::IncBusy(CStationJob* sj, const char* name) {
    if (!sj) return;
    Mark(Change::Counts, this);
    const int b = sj->GetBasicState();
    const int p = sj->GetProcessState();
    if (JobSupplied(sj)) {
        AddSupplied(sj, name);
    } else {
        // no load while unsupplied, but the phase keeps the name it is given
        CStationJobCont* c = sj->GetJobCont();
        if (name && c->processState_ == SjBusyType) c->busyLoadEntry_ = OnLoadHashEntry(name);
        RecalcUnsupplied(sj);
    }
    ++counts_[b][p];
    if (CJob* job = sj->GetJob()) job->LogMonitorState();
}

void CStation::DecBusy(CStationJob* sj) {
    if (!sj) return;
    Mark(Change::Counts, this);
    CJob* job = sj->GetJob();
    if (job) job->LogMonitorState();
    const int b = sj->GetBasicState();
    const int p = sj->GetProcessState();
    if (JobSupplied(sj)) {
        const bool zeroed = RemoveSupplied(sj);
        if (zeroed || (IsAvailable() && p == 1 && b == 0)) {
            if (loads_[0][1].Get() == 0) monitor_.Dates().EndBusy();
            job->GetMonitor()->Dates()->EndBusy();
            job->StopBusy(sj);
        }
    } else {
        RecalcUnsupplied(sj);
    }
    Dec(counts_[b][p]);
}

void CStation::IncReady(CStationJob* sj) {
    Mark(Change::Counts, this);
    if (sj && JobSupplied(sj)) ++readyCounts_[sj->GetBasicState()];
}

void CStation::DecReady(CStationJob* sj) {
    Mark(Change::Counts, this);
    if (sj && JobSupplied(sj)) Dec(readyCounts_[sj->GetBasicState()]);
}

void CStation::SupplyShare(CStationJob* sj) {
    if (!sj || sj->GetStation() != this || !sj->IsPlaced()) return;
    DropUnsupplied(sj);
    AddSupplied(sj, sj->IsBusy() == SjBusyType ? sj->GetBusyName() : nullptr);
    sj->GetJob()->LogMonitorState();
    LogSingleEvent(EvSupply, this, sj, nullptr);
}

void CStation::SupplyAfter(CStationJob* sj) {
    if (!sj || sj->GetStation() != this || !sj->IsPlaced()) return;
    CConstraintList::Check(handlers_[ShSupplyAfter], sj, nullptr);
}

int CStation::UnSupplyJob(CStationJob* sj) {
    if (!sj || sj->GetStation() != this || !sj->IsPlaced()) return 2;
    sj->GetJob()->LogMonitorState();
    RemoveSupplied(sj);
    RecalcUnsupplied(sj);
    return 0;
}

CStationJob* CStation::NextUnsuppliedJob(CStationJob* after) const {
    if (!PlainScan() && unsupplied_.empty()) return nullptr;
    for (CStationJob* sj = after ? after->NextRight() : jobs_.ListFirst(); sj; sj = sj->NextRight())
        if (!JobSupplied(sj)) return sj;
    return nullptr;
}

void CStation::ChangeLoad(CStationJob* sj) {
    if (!sj) return;
    Mark(Change::Loads, this);
    // what it needs at the target it waits on changed
    DropWaiting(sj);
    CStationJobCont* c = sj->GetJobCont();
    const bool counted = sj->IsPlaced() && sj->GetStation() == this && JobSupplied(sj);
    const double before = LoadOf(sj);
    c->quantity_ = sj->GetStandardQuantity();
    c->size_ = c->mergeKind_ != SmNone ? 0.0 : sj->GetStandardSize();
    // what was split off never exceeds what there is (read with both new)
    if (c->splitted_ != 0) {
        const double full = sj->GetFullSplit(0);
        if (c->splitted_ > full) c->splitted_ = full > 0 ? full : 0.0;
    }
    const double after = LoadOf(sj);
    if (!counted || before == after) return;
    // Only a supplied job is in the sums, under the entry IncBusy used.
    const int b = sj->GetBasicState();
    const int p = sj->GetProcessState();
    const bool trusted = SubLoadSums(b, p, before, c->busyLoadEntry_);
    AddLoadSums(b, p, after);
    if (c->busyLoadEntry_)
        static_cast<CStationLoad*>(c->busyLoadEntry_->GetPointerValue())->Sum()->Add(after);
    if (!trusted) RecountLoads(nullptr);
}

void CStation::RecalcLastPassCount() {
    uint32_t n = 0;
    for (CStationJob* sj = jobs_.ListFirst(); sj; sj = sj->NextRight())
        if (!sj->NextPass()) ++n;
    lastPassCount_ = n;
    Mark(Change::Counts, this);
}

void CStation::DecLastPass(CStationJob* sj) {
    Mark(Change::Counts, this);
    if (sj && !sj->NextPass()) Dec(lastPassCount_);
}

void CStation::IncLastPass(CStationJob* sj) {
    Mark(Change::Counts, this);
    if (sj && !sj->NextPass()) ++lastPassCount_;
}

void CStation::IncParallel(int delta) {
    Mark(Change::Counts, this);
    if (delta > 0)
        parallelCount_ += static_cast<uint32_t>(delta);
    else
        for (int i = delta; i < 0; ++i) Dec(parallelCount_);
}

CStationJob* CStation::NextReadyJob(CStationJob* after) const {
    if (readyCounts_[0] + readyCounts_[1] == 0) return nullptr;
    for (CStationJob* sj = after ? after->NextRight() : jobs_.ListFirst(); sj; sj = sj->NextRight())
        if (sj->IsReady()) return sj;
    return nullptr;
}

CStationJob* CStation::NextBusyJob(CStationJob* after) const {
    if (counts_[0][1] == 0) return nullptr;
    for (CStationJob* sj = after ? after->NextRight() : jobs_.ListFirst(); sj; sj = sj->NextRight())
        if (sj->IsBusy() > SjReady) return sj;
    return nullptr;
}

CStationJob* CStation::Link(CJob* job, CStack* stack, EnterType type) {
    if (!job) {
        delete stack;
        return nullptr;
    }
    auto* sj = new CStationJob(job, this);
    sj->AttachStack(stack);
    return Link(sj, type);
}

CStationJob* CStation::Link(CStationJob* sj, EnterType type) {
    if (!sj) return nullptr;
    Wake();
    CStationJobCont* c = sj->GetJobCont();
    CJob* job = sj->GetJob();
    jobs_.ListAppend(sj);
    Mark(Change::Counts, this);
    c->placed_ = true;
    sj->linkType_ = LinkPlaced;
    c->station_ = this;
    if (type != EnterReturned) {
        if (CStep* merge = sj->LinkMerge()) {
            c->mergeKind_ = merge->GetSplit().GetMergeKind();
            c->size_ = 0.0;
        } else {
            c->mergeKind_ = SmNone;
            c->size_ = sj->GetStandardSize();
        }
        c->enterDate_ = c->readyDate_ = Watch;
        c->enterGiven_.reset();
        c->quantity_ = sj->GetStandardQuantity();
        c->splitted_ = 0.0;
    }
    if (job) {
        job->AppendStation(sj, -1);
        job->IncRef();
    }
    IncRef();
    IncBusy(sj, nullptr);
    monitor_.IncCountPass(CtEntered);
    if (!sj->NextPass()) ++lastPassCount_;
    sj->ScanStack();
    // The stay marks the station setups it uses; a changeover to run shows
    // its attribute's phase at once. A restored stay's lines give its phase
    // and rests: no setup is evaluated for it, so no script runs.
    if (setupList_ && type != EnterRestored) {
        setupList_->RefSetups(sj);
        if (sj->IsInSetup() && sj->GetList() == &jobs_)
            sj->TurnBusy(sj->GetSetups()->SetupPhase(), nullptr);
    }
    DownTriggered(jobs_.ListFirst(), DtReady1st);
    if (type == EnterPlaced || type == EnterRestored) LogSingleEvent(EvEnter, this, sj, nullptr);
    return sj;
}

CStationJob* CStation::Return(CStationJob* sj) {
    if (!sj || sj->IsPlaced() || sj->GetStation() != this)
        throw InternalErrorException("non-matching stations");
    Link(sj, EnterReturned);
    PlaceEntered(sj);
    // the log shows the job where it stands: a leave is followed by an enter
    LogSingleEvent(EvEnter, this, sj, nullptr);
    return sj;
}

CStationJob* CStation::Release(CStationJob* sj, LeaveType type) {
    if (!sj) throw InternalErrorException("internal argument must not be null");
    if (sj->GetStation() != this || !sj->IsPlaced() || sj->GetList() != &jobs_)
        throw InternalErrorException("non-matching stations");
    CStationJobCont* c = sj->GetJobCont();
    CJob* job = sj->GetJob();
    DecBusy(sj);
    // every way out passes here: the stay's split is no longer pending
    if (c->splitRegistered_) {
        c->splitRegistered_ = 0;
        IncSplit(-1);
    }
    c->placed_ = false;
    if (job) job->DecRef();
    DecRef();
    sj->GetSetups()->Clear();
    if (job && job->getSequenceAncestor() == sj) {
        CStationJob* next = nullptr;
        if (CStackEntry* first = c->stack_ ? c->stack_->First() : nullptr)
            if (CStackEntry* succ = first->getSuccessors()->getFirst())
                next = succ->GetStationJob();
        job->setSequenceAncestor(next);
    }
    jobs_.ListRemoveElement(sj);
    DropUnsupplied(sj);
    DropPassedOver(sj);
    Mark(Change::Counts, this);
    if (job) job->RemoveStation(sj);
    if (type == LeaveKilled)
        LogSingleEvent(EvKill, this, sj, nullptr);
    else if (type != LeaveRemoved)
        LogSingleEvent(EvLeave, this, sj, nullptr);
    monitor_.IncCountPass(CtLeft);
    if (!sj->NextPass()) Dec(lastPassCount_);
    if (type == LeaveNormal) DownTriggered(sj, DtLeave);
    DownTriggered(jobs_.ListFirst(), DtReady1st);
    // A removal runs no script here: destruction and the reset are quiet, and
    // a user's unplace runs the leave handlers itself once the stay is out.
    if (type != LeaveMerged && type != LeaveRemoved)
        CConstraintList::Check(handlers_[ShLeaveAfter], sj, nullptr);
    return sj;
}

CJob* CStation::Unlink(CStationJob* sj, LeaveType type) {
    Release(sj, type);
    CJob* job = sj->GetJob();
    delete sj;
    return job;
}

void CStation::Clear() {
    while (CStationJob* sj = jobs_.ListFirst()) {
        if (sj->IsPlaced() && sj->GetStation() == this) {
            Unlink(sj, LeaveRemoved);
        } else {
            // a record listed by hand, never linked: nothing else refers to it
            jobs_.ListRemoveElement(sj);
            DropPassedOver(sj);
            delete sj;
        }
    }
}

void CStation::PlaceEntered(CStationJob* sj) {
    const int n = jobs_.ListLength();
    if (!sj || sj->GetList() != &jobs_ || n <= 1 || input_ == IsNormal) {
        Mark(Change::Checks, this);
        return;
    }
    Mark(Change::Order, this);
    if (input_ == IsInvers) {
        jobs_.ListRemoveElement(sj);
        jobs_.ListInsert(sj, 1);
        return;
    }
    CStationJob* before = sj->NextLeft();
    if (!before || sj->Tops(before->GetPassValue()) <= 0) return;
    // The list already holds sj at its tail: positions 1 to n-2 are examined,
    // otherwise it goes just before the former last job.
    CStationJob* e = jobs_.ListFirst();
    for (int i = 1; i <= n - 2 && e; ++i, e = e->NextRight()) {
        if (sj->Tops(e->GetPassValue()) > 0) {
            jobs_.ListRemoveElement(sj);
            jobs_.ListInsertBefore(sj, e);
            return;
        }
    }
    jobs_.ListRemoveElement(sj);
    jobs_.ListInsertBefore(sj, before);
}

void CStation::SortJobs() {
    const int n = jobs_.ListLength();
    if (n <= 1 || input_ == IsNormal) {
        Mark(Change::Checks, this);
        return;
    }
    Mark(Change::Order, this);
    if (input_ == IsInvers) {
        jobs_.ListInverse();
        return;
    }
    for (int i = 1; i <= n - 1; ++i) {
        CStationJob* e = jobs_.ListFirst();
        for (int k = 1; k <= n - i && e; ++k) {
            CStationJob* next = e->NextRight();
            if (!next) break;
            if (next->Tops(e->GetPassValue()) > 0)
                jobs_.ListExchangeElements(e, next);  // e moved back, compare it again
            else
                e = next;
        }
    }
}

// ---- transfer levels ----

void CStation::decrTransfLevel() {
    // The claims of the level end with it in every station.
    if (transfLevel > 0) {
        for (CAdmin* admin : {MachineAdmin, QueueAdmin})
            for (CObject* o = admin->First(); o; o = o->Next())
                static_cast<CStation*>(o)->levelLoads_.erase(transfLevel);
    }
    --transfLevel;
}

double CStation::GetLevelLoad(int level) const {
    auto it = levelLoads_.find(level);
    return it == levelLoads_.end() ? 0.0 : it->second;
}

// ---- entry, leave and supply checks ----

namespace {

// Infinite (-1) is later than every finite date.
bool LaterDate(long long a, long long b) {
    if (a < 0) return b >= 0;
    return b >= 0 && a > b;
}

// A time product or sum as a 32-bit rest: below 0 gives 0, beyond the
// 32-bit range -1 (no end).
int ClipRest(double t) {
    if (!(t >= 0)) return 0;
    if (t > 2147483647.0) return -1;
    return static_cast<int>(t);
}

}  // namespace

double CStation::EntryLoad(CStationJob* sj, CPass* pass, CStationJobCont* record, double* size,
                           double* quantity) const {
    CJob* job = sj->GetJob();
    // only what is asked for is looked up
    const bool byQuantity = spaceUnit_ == SpaceQuantity;
    double q = 0.0;
    if (quantity || byQuantity)
        q = sj->CheckDouble(job->GetQuantity(), pass, record, &CPass::GetQuantity, -2.0);
    if (!size && byQuantity) {
        if (quantity) *quantity = q;
        return q;
    }
    CStep* step = pass ? pass->GetStep() : nullptr;
    double sz = 0.0;
    if (step && step->GetSplit().GetMergeKind() == SmQuantity && job->GetParent())
        sz = 0.0;
    else if (job->IsSupplied())
        sz = sj->CheckDouble(job->GetSize(), pass, record, &CPass::GetSize, -2.0);
    if (size) *size = sz;
    if (quantity) *quantity = q;
    return spaceUnit_ == SpaceQuantity ? q : sz;
}

TransferStatus CStation::CheckEnter(CStationJob* sj, CPass* pass, CStationJobCont* parent,
                                    CDate* date, long long limit, bool* pending, bool keep) {
    if (pending) *pending = false;
    CJob* job = CStationJob::GetJob(sj);
    if (!job) return TsError;
    // a station whose end is decided takes no job any more
    if (IsEnding()) return TsStation;
    const CStationJob::CheckMark mark(sj);
    if (pass) {
        const TransferStatus s = pass->CheckEnter(sj, job, date, limit);
        if (s != TsAble) return s;
    }
    if (GetRestGate() != 0) {
        long long d = pass ? pass->GetFBT() : Watch;
        const long long gate = restGate_ < 0 ? -1 : SaturatingAdd<long long>(Watch, restGate_);
        if (LaterDate(gate, d)) d = gate;
        if (date && LaterDate(d, date->Get())) date->Put(d);
    }
    if (pass && !pass->GetEnable()) return TsPassDisable;
    if (!job->IsSupplied()) return TsJobSupply;
    CStep* step = pass ? pass->GetStep() : nullptr;
    SplitMergeType merge = SmNone;
    if (step && step->GetSplit().GetMergeKind() != SmNone && job->GetParent() && !IsSplitCheck(sj))
        merge = step->GetSplit().GetMergeKind();
    if (CStationDown* d = DownFirstDown(DlInput)) {
        if (pending && d->GetDate() >= 0) *pending = true;
        return TsToDown;
    }
    if (blockState_) return TsToBlock;
    // A job that would not finish before the next scheduled down waits.
    if (downList_.Length() != 0)
        if (CStationDown* d = DownNextScheduledDown(); d && d->GetRest() >= 0) {
            long long t = sj->CheckTime32(0, pass, parent, &CPass::GetTime, 0);
            if (sj->CheckBool(true, pass, parent, &CPass::GetQuantDep, true)) {
                double sz = 0.0;
                double q = 0.0;
                EntryLoad(sj, pass, parent, &sz, &q);
                const double tq = static_cast<double>(t) * q;
                t = !(tq < 9.2e18) ? MAXTIME : static_cast<long long>(tq);
            }
            const long long rest = d->GetRest();
            const long long delay = d->GetDelaySeconds();
            const long long until = rest > MAXTIME - delay ? MAXTIME : rest + delay;
            if (t > until) {
                if (pending) *pending = true;
                return TsToBlock;
            }
        }
    double size = 0.0;
    double quantity = 0.0;
    double load = EntryLoad(sj, pass, parent, &size, &quantity);
    if (merge != SmNone) load = MergeEntryLoad(sj, pass, parent, load);
    const TransferStatus space = CheckSpace(sj, parent, load);
    if (space != TsAble) return space;
    if (!keep && !CStep::GetNetNeed(step) && !(setupList_ && setupList_->HasSetups()) &&
        !handlers_[ShEnterCheck]) {
        // what the rollback of the record would give back
        WithdrawClaim(std::isfinite(load) ? load : 0.0, transfLevel);
        return TsAble;
    }
    const int keptRecords = sj->GetCheckLength();
    auto* t = new CStationJob(LinkTentative, job, this);
    t->cont_.PutCheckedPass(pass);
    t->cont_.size_ = size;
    t->cont_.quantity_ = quantity;
    t->cont_.mergeKind_ = merge;
    t->cont_.claimedLoad_ = std::isfinite(load) ? load : 0.0;
    t->cont_.claimLevel_ = transfLevel;
    checkedJobs_.ListAppend(t);
    sj->Checked(&t->cont_);
    if (parent) t->cont_.PutStackParent(parent);
    if (CStep::GetNetNeed(step)) {
        const TransferStatus r = step->CheckNeed(quantity, t->cont_.GetNetNeeds());
        if (r != TsAble) {
            sj->CheckRollback(keptRecords);
            return r;
        }
    }
    if (setupList_ && setupList_->HasSetups()) {
        TransferStatus r = TsAble;
        try {
            r = setupList_->CheckSetup(sj, t, date, pending, false, limit);
        } catch (...) {
            sj->CheckRollback(keptRecords);
            throw;
        }
        if (r != TsAble) {
            sj->CheckRollback(keptRecords);
            return r;
        }
    }
    if (CConstraintList* list = handlers_[ShEnterCheck]) {
        int r = 0;
        try {
            r = CConstraintList::Check(list, t, date);
        } catch (...) {
            sj->CheckRollback(keptRecords);
            throw;
        }
        if (r != 0) {
            sj->CheckRollback(keptRecords);
            return static_cast<TransferStatus>(r);
        }
    }
    return TsAble;
}

TransferStatus CStation::CheckSpace(CStationJob* sj, CStationJobCont* parent, double load,
                                    double* left) {
    // An infinite load is never summed: it fits only where space does not count.
    const bool finite = std::isfinite(load);
    if (finite) {
        if (transfLevel > 0) levelLoads_[transfLevel] += load;
        checkedLoad_ += load;
    }
    auto withdraw = [&] {
        if (!finite) return;
        if (transfLevel > 0) {
            double& l = levelLoads_[transfLevel];
            l = l - load > 0 ? l - load : 0.0;
        }
        checkedLoad_ = checkedLoad_ - load > 0 ? checkedLoad_ - load : 0.0;
    };
    // Stays counted once with earlier ones here (directions of one branch
    // that keeps one) claim in full; a stay is tested for its direction's
    // stays here against the largest other direction's, and needs room only
    // beyond that.
    double shared = 0.0;
    if (sj) {
        CCheckList* list = sj->GetCheckedStations();
        const CStationJobCont* meet = nullptr;
        const CStationJobCont* own = nullptr;
        for (CStationJobCont* c = list->First(); c && !meet; c = c->NextRight())
            if (c->GetStation() == this) meet = CBranch::OnceMeeting(list, c, parent, &own);
        if (meet) {
            // the other directions' loads here, by the record they come through
            std::vector<std::pair<const CStationJobCont*, double>> dirs;
            double same = 0.0;
            for (CStationJobCont* c = list->First(); c; c = c->NextRight()) {
                if (c->GetStation() != this) continue;
                const CStationJobCont* dir = CBranch::DirectionOf(list, c, meet);
                if (!dir) continue;
                if (dir == own) {
                    same += c->claimedLoad_;
                    continue;
                }
                auto it = std::find_if(dirs.begin(), dirs.end(),
                                       [dir](const auto& d) { return d.first == dir; });
                if (it == dirs.end()) it = dirs.insert(dirs.end(), {dir, 0.0});
                it->second += c->claimedLoad_;
                // a claim of another transfer level is not in this level's sum
                if (transfLevel <= 0 || c->claimLevel_ == transfLevel) shared += c->claimedLoad_;
            }
            double most = 0.0;
            for (const auto& d : dirs) most = std::max(most, d.second);
            if (!(load + same > most)) return TsAble;
        }
    }
    if (kill_ || space_ < 0) return TsAble;
    if (!finite) {
        withdraw();
        return TsSpace;
    }
    double capacity = space_;
    if (sj && sj->CanLeave() && sj->IsPlaced() && sj->GetStation() == this) {
        const double own = LoadOf(sj);
        if (std::isfinite(own)) capacity += own;
    }
    const double claimed = (transfLevel > 0 ? levelLoads_[transfLevel] : checkedLoad_) - shared;
    const double rest = total_.InfiniteCount() ? -HUGE_VAL : capacity - claimed - total_.Finite();
    if (rest >= 0) {
        if (left) *left = rest;
        return TsAble;
    }
    withdraw();
    return TsSpace;
}

TransferStatus CStation::precheckSpace(CStationJob* sj, CPass* pass) {
    if (kill_ || space_ < 0) return TsAble;
    if (!sj || !sj->GetJob()) return TsAble;
    double load = EntryLoad(sj, pass, nullptr, nullptr, nullptr);
    if (sj->GetJob()->GetParent()) load = MergeEntryLoad(sj, pass, nullptr, load);
    double capacity = space_;
    if (sj->CanLeave() && sj->IsPlaced() && sj->GetStation() == this) capacity += LoadOf(sj);
    const double rest = total_.InfiniteCount() ? -HUGE_VAL : capacity - load - total_.Finite();
    if (rest >= 0 || FitsOnceLeft(sj, load)) return TsAble;
    return TsSpace;
}

// The stay stands here and could not leave at its last check, so its own
// place did not count; it fits once its place counts. Whether it may leave
// now only the full check tells: a busy stay whose phase has ended may (one
// still busy may not, and its phase end asks it again).
bool CStation::FitsOnceLeft(const CStationJob* sj, double claimed) const {
    if (sj->CanLeave() || sj->IsBusy() > SjReady || !sj->IsPlaced() || sj->GetStation() != this)
        return false;
    const double own = LoadOf(sj);
    if (!std::isfinite(own) || total_.InfiniteCount()) return false;
    return space_ + own - claimed - total_.Finite() >= 0;
}

TransferStatus CStation::precheckSpace(CStationJob* sj, CPass* pass,
                                       std::vector<CSpaceClaim>* claims, double* left,
                                       double covered) {
    double load = sj && sj->GetJob() ? EntryLoad(sj, pass, nullptr, nullptr, nullptr) : 0.0;
    if (sj && sj->GetJob() && sj->GetJob()->GetParent())
        load = MergeEntryLoad(sj, pass, nullptr, load);
    // counted once with claims of covered in all: only the excess is claimed
    if (covered >= 0) {
        if (!(load > covered)) return TsAble;
        load -= covered;
    }
    if (std::isfinite(load)) {
        checkedLoad_ += load;
        if (claims) claims->push_back({this, load});
    }
    if (kill_ || space_ < 0) return TsAble;
    if (!std::isfinite(load)) return TsSpace;
    double capacity = space_;
    if (sj && sj->CanLeave() && sj->IsPlaced() && sj->GetStation() == this) capacity += LoadOf(sj);
    const double rest =
        total_.InfiniteCount() ? -HUGE_VAL : capacity - checkedLoad_ - total_.Finite();
    if (left) *left = rest;
    return rest >= 0 || (sj && FitsOnceLeft(sj, checkedLoad_)) ? TsAble : TsSpace;
}

TransferStatus CStation::precheckStationDown(bool* pending) {
    CStationDown* d = DownFirstDown(DlInput);
    if (!d) return TsAble;
    if (pending && d->GetDate() >= 0) *pending = true;
    return TsToDown;
}

void CStation::Unchecked(CStationJob* tentative) {
    if (!tentative || tentative->GetList() != &checkedJobs_) return;
    checkedJobs_.ListRemoveElement(tentative);
    // the claim as it was made: handlers may have changed the record's size
    WithdrawClaim(tentative->cont_.claimedLoad_, tentative->cont_.claimLevel_);
    tentative->GetSetups()->UnUsed();
}

void CStation::WithdrawClaim(double load, int level) {
    checkedLoad_ = checkedLoad_ - load > 0 ? checkedLoad_ - load : 0.0;
    // Only this claim leaves its level: the other records of the level keep
    // theirs. A level since lowered was wiped whole.
    if (level > 0 && level <= transfLevel) {
        auto it = levelLoads_.find(level);
        if (it != levelLoads_.end()) it->second = it->second - load > 0 ? it->second - load : 0.0;
    }
}

TransferStatus CStation::CheckLeave(CStationJob* sj, CDate* date) {
    if (!sj || !sj->GetJob()) return TsError;
    if (!sj->IsReady()) return TsNoForward;
    if (date) date->Put(Watch);
    if (sj->GetStation() != this || !sj->IsPlaced()) return TsStation;
    // a ready1st down lets the first job pass
    if (CStationDown* d = DownFirstDown(DlOutput))
        if (d->GetTrigger() != DtReady1st || FirstJob() != sj) return TsDown;
    if (blockState_ && FirstJob() != sj) return TsBlock;
    CJob* job = sj->GetJob();
    if (!job->GetEnable()) return TsJobDisable;
    if (!job->IsSupplied()) return TsJobSupply;
    if (sj->GetParallelDown()) return TsPDown;
    if (sj->GetSplitted() != 0 && sj->GetSplitted() != job->getSplitValue()) return TsSplit;
    if (sj->IsBusy() > SjReady) return TsBusy;
    if (!sj->NextPass()) return TsLast;
    CStack* stack = sj->GetStack();
    CPass* pass = sj->GetPass();
    if (sj->GetParallelCount() != 0 && pass && pass->GetReturn() && stack) {
        const bool r = sj->IsParallelReady();
        if (stack->JoinBool(hold_, &CPass::GetHold, false) && !r) return TsHold;
        CStackEntry* first = nullptr;
        for (CStackEntry* e = stack->First(); e && !first; e = e->NextRight())
            if (e->IsParallel()) first = e;
        if (first && sj->IsSequenceReady(first)) {
            bool returns = false;
            for (CStackChild* c = first->NextParallelChild(nullptr); c && !returns;
                 c = first->NextParallelChild(c)) {
                CStationJob* p = c->GetEntry()->GetStationJob();
                int guard = 100000;
                for (CPass* q = p ? p->GetPass() : nullptr; q && guard-- > 0; q = q->RightPass())
                    if (q->GetReturn()) returns = true;
            }
            if (!returns && !r) return TsHold;
        }
    }
    CStackEntry* first = stack ? stack->First() : nullptr;
    if (first && first->getPredecessors()->getLength() != 0) return TsWait;
    const CStationJob::CheckMark mark(sj);
    return static_cast<TransferStatus>(CConstraintList::Check(handlers_[ShLeaveCheck], sj, date));
}

TransferStatus CStation::CheckSupply(CStationJob* sj, bool* pending) {
    if (pending) *pending = true;
    if (!sj || sj->GetStation() != this || !sj->GetJob()) return TsError;
    if (IsEnding()) return TsStation;
    if (CStationDown* d = DownFirstDown(DlInput)) {
        if (pending && d->GetDate() < 0) *pending = false;
        return TsDown;
    }
    if (blockState_) return TsBlock;
    const double load = LoadOf(sj);
    if (CheckSpace(nullptr, nullptr, load) != TsAble) {
        if (pending) *pending = false;
        return TsSpace;
    }
    if (std::isfinite(load)) {
        checkedLoad_ = checkedLoad_ - load > 0 ? checkedLoad_ - load : 0.0;
        if (transfLevel > 0) {
            double& l = levelLoads_[transfLevel];
            l = l - load > 0 ? l - load : 0.0;
        }
    }
    checkDate_.Put(sj->GetJob()->GetFBT());
    return static_cast<TransferStatus>(
        CConstraintList::Check(handlers_[ShSupplyCheck], sj, &checkDate_));
}

// ---- entering ----

CStationJob* CStation::Enter(CJob* job, CStack* stack, EnterType type) {
    CStationJob* sj = Link(job, stack, type);
    return sj ? Entered(sj, type) : nullptr;
}

CStationJob* CStation::Enter(CStationJob* sj, EnterType type, std::exception_ptr* failed) {
    if (!sj || !Link(sj, type)) return nullptr;
    return Entered(sj, type, failed);
}

CStationJob* CStation::Entered(CStationJob* sj, EnterType type, std::exception_ptr* failed) {
    if (!sj) return nullptr;
    std::exception_ptr handlerFailed;
    if (CPass* pass = sj->GetPass()) pass->AfterEnterHeld(sj, nullptr, handlerFailed);
    SetRestTimes(sj);
    PlaceEntered(sj);
    RestsChanging();
    restGate_ = 0;
    double gate = 0.0;
    if (CStack* stack = sj->GetStack())
        if (CStep* step = stack->JoinDistrib(StochGate)) gate = std::trunc(step->Modify(StochGate));
    if (CDistrib* d = distributions_[StochGate]) gate = d->Modify(1.0) + gate;
    restGate_ = ClipRest(gate);
    if (CStep* step = CPass::GetStep(sj->GetPass())) {
        step->DebitNeed(sj->GetQuantity(), sj->cont_.GetNetNeeds());
        if (sj->IsBusy() == SjReady) step->IncCredit(sj->GetQuantity());
    }
    DownTriggered(sj, DtEnter);
    DownTriggered(jobs_.ListFirst(), DtReady1st);
    if (setupList_) setupList_->Enter(sj);
    if (type != EnterMerged) {
        LogSingleEvent(type == EnterCreated ? EvCreate : EvEnter, this, sj, nullptr);
        try {
            CConstraintList::Check(handlers_[ShEnterAfter], sj, nullptr);
        } catch (...) {
            // the first failing handler names the step's error
            if (!handlerFailed || !ErrorConstraint) throw;
        }
    }
    if (handlerFailed) {
        if (!failed) std::rethrow_exception(handlerFailed);
        if (!*failed) *failed = handlerFailed;
    }
    return sj;
}

void CStation::SetRestTimes(CStationJob* sj) {
    if (!sj) return;
    const CStack* stack = sj->GetStack();
    // draws read no route: the joins are taken in one walk before them
    const CStackEntry::RestJoins joins = stack ? stack->JoinRest() : CStackEntry::RestJoins();
    int t = joins.time;
    if (t > 0 && joins.quantDep) t = ClipRest(static_cast<double>(t) * sj->GetQuantity());
    if (t >= 0) {
        double v = t;
        if (CStep* step = joins.factor) v = ClipRest(v * step->Modify(StochFactor));
        // a rest already without end (-1) stays so
        if (v >= 0)
            if (CDistrib* d = distributions_[StochFactor]) v = ClipRest(d->Modify(1.0) * v);
        if (v >= 0)
            if (CStep* step = joins.offset) v = ClipRest(step->Modify(StochOffset) + v);
        if (v >= 0)
            if (CDistrib* d = distributions_[StochOffset]) v = ClipRest(d->Modify(1.0) + v);
        t = static_cast<int>(v);
    }
    const uint64_t epoch = ModelEpoch();
    sj->PutRest(t);
    // a handler run by the busy change may have changed the route
    sj->PutRestForward(epoch == ModelEpoch() || !stack
                           ? joins.forward
                           : stack->JoinInt(-1, &CPass::GetForwardTime, -1));
    sj->PutNextSplit();
}

// ---- blocking and killing ----

bool CStation::Blockable() const {
    const CStationJob* first = jobs_.ListFirst();
    return blocking_ && !blockState_ && first && first->IsBusy() == SjReady;
}

bool CStation::UnBlockable() const {
    const CStationJob* first = jobs_.ListFirst();
    return blockState_ && (!blocking_ || !first || first->IsBusy() > SjReady);
}

void CStation::Block() {
    const CStationJob* first = jobs_.ListFirst();
    PutBlockState(blocking_ && first && first->IsBusy() <= SjReady);
}

CStationJob* CStation::BestKillableJob() const {
    CStationJob* candidate = nullptr;
    int count = 0;
    for (CStationJob* sj = jobs_.ListFirst(); sj; sj = sj->NextRight()) {
        if (!JobSupplied(sj) || sj->GetSize() == 0 || sj->BeforeStation()) continue;
        if (sj->IsBusy() == SjReady) return sj;
        if (!candidate) candidate = sj;
        ++count;
        if (output_ >= 0 && count >= output_) break;
    }
    return candidate;
}

// ---- the next transfer ----

CStationJob* CStation::NextTransferableJob(CStationJob* after, CDate* date, bool* pending,
                                           long long limit, const long long* heldKey, int* budget) {
    if (pending) *pending = false;
    if (downList_.IsMarked()) DownUpdate();
    const bool ready1st = downList_.Down1stReadyOnly() != nullptr;
    if (PlainScan()) {
        if (!PlainMayTransfer(ready1st)) return nullptr;
    } else {
        if (!ready1st && readyCounts_[0] == 0 && readyCounts_[1] == 0) return nullptr;
        if (!jobs_.ListFirst()) return nullptr;
        if (lastPassCount_ == static_cast<uint32_t>(jobs_.ListLength()) && parallelCount_ == 0)
            return nullptr;
    }
    CStationJob* sj = nullptr;
    if (after && after->GetList() == &jobs_) {
        ++examined_;
        sj = after->NextRight();
    } else {
        examined_ = 0;
        sj = jobs_.ListFirst();
    }
    if (CStationDown* d = DownFirstDown(DlOutput); d && !ready1st) {
        if (pending && d->GetDate() >= 0) *pending = true;
        return nullptr;
    }
    // A held key that the head does not top ends the walk there: nothing
    // is asked, no status changes, and a remembered walk, whether it holds
    // or not, would answer the same (nothing, not pending). The plain scan
    // asks the head in the walk below.
    if (!PlainScan() && heldKey && !after && output_ != 0 && sj->Tops(*heldKey) <= 0)
        return nullptr;
    // The walk below, in the order above, is the whole answer; three
    // shortcuts give the same answer and leave the same statuses without
    // asking: the last walk remembered (transmemo.h), the stays passed over
    // (passover.h), and a stay whose kept status stands. The plain scan
    // (kept.h) takes none of them.
    TransferMemoWalk memo(this, !after, heldKey != nullptr, pending);
    if (memo.Holds()) return nullptr;
    PassOverWalk over(this, !after, heldKey != nullptr);
    // Handlers may reorder or grow the list while the walk runs: it examines
    // no more candidates than the list held when it began, so it always ends.
    int whole = jobs_.ListLength();
    int& left = budget ? *budget : whole;
    while (sj && left > 0) {
        if (over.Jump(&sj, &left, &memo, pending)) continue;
        --left;
        if (output_ >= 0 && examined_ >= output_) {
            memo.Complete();
            return nullptr;
        }
        if (heldKey && sj->Tops(*heldKey) <= 0) {
            if (pending) *pending = false;
            return nullptr;
        }
        // A stay whose last check found its job unsupplied, still so, checks
        // the same again and changes nothing.
        if (!PlainScan() && sj->GetLastTransferStatus() == TsJobSupply && !JobSupplied(sj)) {
            over.Asked(sj, true, nullptr);
            ++examined_;
            sj = sj->NextRight();
            continue;
        }
        // The next candidate is noted first: a handler may change the list.
        const ObjRef next(sj->NextRight());
        // records held before (the split stage's claim) are not this walk's
        const int held = sj->GetCheckLength();
        bool p = false;
        CPass* nextRead = nullptr;
        TransferStatus s = sj->precheckTransfer(&p, -1, &nextRead);
        const bool checked = s == TsAble;
        if (checked) {
            if (date) date->Put(Watch);
            s = sj->CheckTransfer(date, &p, limit, TsAble);
        }
        sj->setLastTransferStatus(s);
        ++examined_;
        if (s == TsAble) {
            over.Asked(sj, false, nextRead);
            memo.Found();
            if (pending) *pending = true;
            return sj;
        }
        // A candidate not returned keeps no record (an accepted move at an
        // infinite date leaves them), so that its next check starts clean.
        if (sj->GetCheckLength() > held) sj->CheckRollback(held);
        // A full check refused for the space or a down at a station: when
        // the pre-test, asked now, refuses alike with the same flag, the next
        // walk pre-tests the stay and answers as that, and this walk may be
        // remembered.
        bool retested = false;
        if (checked && (s == TsSpace || s == TsToDown) && memo.Recording()) {
            CPass* nextPass = sj->NextPass();
            const unsigned type = CObject::GetObjType(nextPass ? nextPass->GetStation() : nullptr);
            bool again = false;
            if ((type == OtMachine || type == OtQueue) &&
                sj->precheckTransfer(&again, -1, &nextRead) == s && again == p)
                retested = true;
        }
        memo.Refused(sj, s, checked && !retested, nextRead);
        over.Asked(sj, !checked || retested, nextRead);
        if (p && pending) *pending = true;
        sj = next.GetAs<CStationJob>();
        if (sj && sj->GetList() != &jobs_) return nullptr;
    }
    if (!sj) memo.Complete();
    return nullptr;
}

// ---- machines and queues ----

CMachine::CMachine() {
    OrderAdmin();
    Activate();
    getPropManager().setDefaults(this);
}

PropertyManager<CMachine>& CMachine::getPropManager() {
    return MachineProperties();
}

CQueue::CQueue() {
    PutObjType(OtQueue);
    PutSpace(-1.0);
    OrderAdmin();
    Activate();
    getPropManager().setDefaults(this);
}

PropertyManager<CQueue>& CQueue::getPropManager() {
    return QueueProperties();
}

// ---- walkers ----

namespace {

template <typename F>
void EachStation(F f) {
    for (CAdmin* admin : {MachineAdmin, QueueAdmin})
        for (CObject* o = admin->First(); o; o = o->Next()) f(static_cast<CStation*>(o));
}

}  // namespace

void StationRecalcLoad() {
    EachStation([](CStation* s) { s->RecalcLoad(); });
}

void StationRecalcHistory() {
    EachStation([](CStation* s) { s->RecalcHistory(); });
}

void StationStatisticsClear() {
    EachStation([](CStation* s) { s->GetMonitor()->CleanUp(Watch); });
}

void StationRecalcLastPassCount(const CStep* step) {
    auto holds = [step](const CStationJob* sj) {
        const CStack* stack = sj->GetStack();
        for (CStackEntry* e = stack ? stack->First() : nullptr; e; e = e->NextRight())
            if (e->GetStep() == step) return true;
        return false;
    };
    // A stay's ScanStack relinks it and every later stay of its job. While
    // no parallel down can change, that is all it changes besides the stay's
    // own counts, in whatever order the stays are relinked; so a stay with an
    // earlier stay of its job on the step needs only its own counts. Tied
    // stays by the hundred would otherwise make this grow as their fourth
    // power.
    // Every real station stands in its sorted or its preferred list.
    const auto lists = {CStation::MachineList, CStation::PreferredMachines, CStation::QueueList,
                        CStation::PreferredQueues};
    std::unordered_set<const CStationJob*> relinked;
    auto idle = [] { return CStationDownList::NoOutputDowns() && !CStationDown::AnyHolder(); };
    if (step && idle()) {
        std::unordered_set<const CStationJob*> onStep;
        std::vector<CStationJob*> found;
        for (TavList<CStation>* list : lists) {
            CStation* s = nullptr;
            for (ListIteraor<CStation> it(*list); it.iterate(&s);)
                for (CStationJob* sj = s->FirstJob(); sj; sj = sj->NextRight())
                    if (holds(sj)) {
                        onStep.insert(sj);
                        found.push_back(sj);
                    }
        }
        // a job with a parent or children relinks against theirs too
        auto alone = [](const CJob* job) {
            return job && !job->GetParentJob() && !job->GetNextChild(nullptr, false);
        };
        for (CStationJob* sj : found)
            for (CStationJobCont* c = alone(sj->GetJob()) ? sj->GetJobCont()->NextLeft() : nullptr;
                 c; c = c->NextLeft())
                if (onStep.count(c->GetStationJob())) {
                    relinked.insert(sj);
                    break;
                }
    }
    auto recount = [step, &holds, &relinked, &idle](CStation* s) {
        if (!step) {
            s->RecalcLastPassCount();
            return;
        }
        bool touched = false;
        for (CStationJob* sj = s->FirstJob(); sj; sj = sj->NextRight()) {
            if (!holds(sj)) continue;
            touched = true;
            if (relinked.count(sj) && idle())
                sj->RescanOwn();
            else
                sj->ScanStack();
        }
        if (touched) s->RecalcLastPassCount();
    };
    for (TavList<CStation>* list : lists) {
        CStation* s = nullptr;
        for (ListIteraor<CStation> it(*list); it.iterate(&s);) recount(s);
    }
#ifdef TAV_ASSERTS
    // small jobs: relinking a stay passed over again changes nothing
    for (const CStationJob* kept : relinked) {
        auto* sj = const_cast<CStationJob*>(kept);
        if (!sj->GetJob() || sj->GetJob()->Stations()->ListLength() > 32) continue;
        const uint64_t before = sj->RelationDigest();
        sj->ScanStack();
        TAV_ASSERT(sj->RelationDigest() == before);
    }
#endif
}

}  // namespace tav
