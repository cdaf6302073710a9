#include "station.h"

#include <cmath>

#include "distrib.h"
#include "krnlup.h"
#include "property.h"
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

const char* const kBlockName = "block";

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

CStation::CStation() : created_(++creations) {
    PutObjType(OtMachine);
    // The setup list of the station's setup attributes comes with setups;
    // without one the station does no setup work.
    InitLoad();
    onOffList_.ListAppend(new CSwitch(OnOffTurnOn, Watch));
}

CStation::~CStation() {
    for (ReleaseHook hook : releaseHooks)
        if (hook) hook(this);
    CleanUp();
    while (CSwitch* s = onOffList_.ListLast()) {
        onOffList_.ListRemoveElement(s);
        delete s;
    }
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
    for (CDistrib*& d : distributions_) {
        CDistrib* old = d;
        d = nullptr;
        CDistrib::DecRef(old);
    }
    monitor_.CleanUp();
    // Their jobs are not told: a station goes only when no job refers to it
    // or when the whole model is reset.
    while (CStationJob* sj = jobs_.ListLast()) {
        jobs_.ListRemoveElement(sj);
        delete sj;
    }
    RemoveFrom(ScheduledList());
    RemoveFrom(BlockedList());
    RemoveFrom(BlockableList());
    RemoveFrom(KillingList());
    RemoveFrom(PreferredList());
    RemoveFrom(SortedList());
    for (CHashTable* table : {&onLoads_, &downLoads_}) {
        while (CHashEntry* e = table->NextHashEntry(nullptr)) {
            delete static_cast<CStationLoad*>(e->GetPointerValue());
            table->DeleteEntry(e);
        }
    }
    readyLoad_ = setupLoad_ = busyLoad_ = nullptr;
}

void CStation::AddTo(TavList<CStation>* list) {
    if (!list->contains(this)) list->append(this);
}

void CStation::RemoveFrom(TavList<CStation>* list) {
    if (int i = list->getIdx(this)) list->removeElementAtIdx(i);
}

// ---- scan order ----

bool CStation::leqInput(const CStation* a, const CStation* b) {
    if (!a || !b) return false;
    if (a->input_ != b->input_) return a->input_ < b->input_;
    return a->created_ > b->created_;
}

void CStation::OrderAdmin() {
    TavList<CStation>* list = SortedList();
    if (list->getLength() == 1 && list->getFirst() == this) return;
    RemoveFrom(list);
    int i = 1;
    CStation* s = nullptr;
    for (ListIteraor<CStation> it(*list); it.iterate(&s); ++i) {
        if (!leqInput(s, this)) {
            list->insert(this, i);
            return;
        }
    }
    list->append(this);
}

void CStation::PutInput(InputStrategy input) {
    input_ = input;
    if (!isPreferred()) OrderAdmin();
}

void CStation::setPreferred(bool flag) {
    if (flag) {
        AddTo(PreferredList());
        RemoveFrom(SortedList());
    } else {
        RemoveFrom(PreferredList());
        OrderAdmin();
    }
}

bool CStation::isPreferred() const {
    return PreferredList()->contains(this);
}

// ---- accessors ----

void CStation::PutSpace(double space) {
    // any negative or infinite value means unlimited; NaN is no space either
    space_ = space >= 0 && std::isfinite(space) ? space : -1.0;
}

void CStation::PutSpaceUnit(SpaceType unit) {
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
    const bool changed = flag != blockState_;
    // The monitor goes first: a date it refuses leaves the station unchanged.
    if (changed && !DownFirstDown(DlOutput) && loads_[0][1] != 0) {
        if (flag)
            monitor_.Dates().PutLastBusyDate(Watch);
        else
            monitor_.Dates().StartBusy();
    }
    blockState_ = flag;
    if (flag)
        AddTo(BlockedList());
    else
        RemoveFrom(BlockedList());
    if (!changed) return;
    const EventType type = flag ? EvBlock : EvUnblock;
    if (!jobs_.ListFirst()) {
        LogSingleEvent(type, this, nullptr, nullptr);
    } else {
        // The job monitors follow with the jobs at stations.
        for (CStationJob* sj = jobs_.ListFirst(); sj; sj = sj->NextRight())
            LogSingleEvent(type, this, sj, nullptr);
    }
    checkDate_.Put(Watch);
    // The block and unblock handlers run here once handlers exist.
}

// ---- station jobs ----

void CStation::ExchangeJobs(CStationJob* a, CStationJob* b) {
    if (!a || !b) throw NullpointerException("ExchangeJobs", __LINE__);
    jobs_.ListExchangeElements(a, b);
}

void CStation::MoveJob(int from, int to) {
    const int n = jobs_.ListLength();
    if (from < 1 || from > n || to < 1 || to > n) throw IndexOutOfRangeException(1, n);
    if (from == to) return;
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
    for (auto& row : counts_) row[0] = row[1] = 0;
    readyCounts_[0] = readyCounts_[1] = 0;
    for (auto& row : loads_) row[0] = row[1] = 0.0;
    totalLoad_ = 0.0;
    checkedLoad_ = 0.0;
    nextUnsupplied_ = nullptr;
    busyLoad_ = OnLoadEntry(BusyString[SjBusy]);
    setupLoad_ = OnLoadEntry(BusyString[SjSetup]);
    readyLoad_ = OnLoadEntry(BusyString[SjReady]);
    for (CHashTable* table : {&onLoads_, &downLoads_}) {
        for (CHashEntry* e = table->NextHashEntry(nullptr); e; e = table->NextHashEntry(e))
            if (auto* sl = static_cast<CStationLoad*>(e->GetPointerValue())) sl->PutLoad(0.0);
    }
}

void CStation::RecalcLoad() {
    InitLoad();
    // Each station job adds its contribution again once jobs are placed at
    // stations.
}

double CStation::GetOnLoadOf(const char* name) const {
    const CHashEntry* e = name ? onLoads_.Find(name) : nullptr;
    const auto* sl = e ? static_cast<const CStationLoad*>(e->GetPointerValue()) : nullptr;
    return sl ? sl->GetLoad() : 0.0;
}

double CStation::GetLoadOn(BasicStateQuery b, ProcessStateQuery p) const {
    if (b == BsqAll && p == PsqAll) return totalLoad_;
    if (b == BsqAll) return loads_[0][p] + loads_[1][p];
    if (p == PsqAll) return loads_[b][0] + loads_[b][1];
    return loads_[b][p];
}

double CStation::GetLoad(BasicStateQuery b, ProcessStateQuery p) const {
    if (b != BsqAll && DownFirstDown(DlOutput)) {
        if (b == BsqOn) return 0.0;
        b = BsqAll;
    }
    return GetLoadOn(b, p);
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
        return space_ - totalLoad_;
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
    if (readyCounts_[0] != 0) return loads_[0][1] != 0 ? SsRab : SsReady;
    return loads_[0][1] != 0 ? SsBusy : SsEmpty;
}

long long CStation::GetMaxRestBusy() const {
    if (counts_[0][1] == 0) return 0;
    // The rests of the jobs in process are read once jobs are placed.
    return 0;
}

long long CStation::NextRest(CStationJob** sj, EventType* type, bool* pending) const {
    if (sj) *sj = nullptr;
    if (type) *type = EvNone;
    if (pending) *pending = false;
    if (!jobs_.ListFirst() || blockState_) return -1;
    if (counts_[0][1] == 0 &&
        readyCounts_[0] + readyCounts_[1] == static_cast<uint32_t>(jobs_.ListLength()))
        return -1;
    // A down with output lock sets pending from its next turn once downs exist.
    if (DownFirstDown(DlOutput)) return -1;
    // The phase ends of the jobs are read once jobs are placed.
    return -1;
}

void CStation::Go(CStation* s, long long dt) {
    if (!s) throw NullpointerException("Go", __LINE__);
    s->Go(dt);
}

void CStation::Go(long long dt) {
    // Every call logs, dt = 0 included: the integrals are summed in the order
    // of the calls, which the results depend on in their last bits.
    // A down with output lock logs its own load once downs exist.
    monitor_.LogOnLoad(space_, &onLoads_, &downLoads_, dt, blockState_ ? kBlockName : nullptr);
    if (dt == 0) return;
    // The rests of the jobs in process run down here once jobs are placed.
    if (restGate_ >= 1) restGate_ = dt < restGate_ ? static_cast<int>(restGate_ - dt) : 0;
}

// ---- machines and queues ----

CMachine::CMachine() {
    OrderAdmin();
    getPropManager().setDefaults(this);
}

PropertyManager<CMachine>& CMachine::getPropManager() {
    return MachineProperties();
}

CQueue::CQueue() {
    PutObjType(OtQueue);
    PutSpace(-1.0);
    OrderAdmin();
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

void StationSynchronizePlan() {
    static bool running = false;
    if (running) return;
    running = true;
    // Every down with a plan takes its plan again once downs exist.
    running = false;
}

}  // namespace tav
