// Stations: machines and queues. Both are CStation; CMachine and CQueue only
// choose the registry, the object type, the default space and the scan-order
// list. A station holds its placed station jobs in input order, counts and
// sums their loads against its space, carries its downs, its statistics
// monitor and fifteen lists of check and after handlers.
//
// Scan lists (process-wide, never replaced; each holds a station at most once
// and only in the list of its own kind):
//   MachineList, QueueList            transfer scan order of the stations that
//                                     are not preferred: input strategy
//                                     ascending, newer first among equals;
//   Scheduled{Machines,Queues}        stations whose downs are scanned (only
//                                     the down commands add to them);
//   Blocked{Machines,Queues}          blocked stations (unblock events);
//   Blockable{Machines,Queues}        stations with the blocking flag;
//   Killing{Machines,Queues}          stations with the kill flag;
//   Preferred{Machines,Queues}        preferred stations, in the order they
//                                     were made preferred, scanned before the
//                                     sorted lists.
#ifndef TAV_STATION_H
#define TAV_STATION_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "date.h"
#include "def.h"
#include "hash.h"
#include "list.h"
#include "loadsum.h"
#include "nodepool.h"
#include "nextend.h"
#include "object.h"
#include "passover.h"
#include "shift.h"
#include "statmon.h"
#include "stdown.h"
#include "stjob.h"
#include "tavlist.h"
#include "transmemo.h"

namespace tav {

class CDistrib;
class CPlan;
class CStation;

// A station's tentative claim of a branch pre-test, given back as made.
struct CSpaceClaim {
    CStation* station;
    double load;
};
class CConstraintList;
class CSetupList;
class CStationDown;
template <typename T>
class PropertyManager;
class CMachine;
class CQueue;
class CJob;
class CStack;
class CStep;

// The current load under one load name (or one down id) of a station, with
// the cached record of that name in the monitor's current period.
class TAV_API CStationLoad : public CObject {
  public:
    static void* operator new(std::size_t size) {
        return CObject::operator new(size, StationLoadAdmin);
    }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    double GetLoad() const { return load_.Get(); }
    // Sets the load as if one stay held it.
    void PutLoad(double load) {
        load_.Clear();
        load_.Add(load);
    }
    CLoadSum* Sum() { return &load_; }
    CRecordCache* Cache() { return &cache_; }

  private:
    CLoadSum load_;
    CRecordCache cache_;
};

// The fifteen handler lists, in member order, with the word the command
// layer reaches them by.
enum StationHandler {
    ShEnterCheck = 0,     // check "enter"
    ShEnterAfter = 1,     // after "enter"
    ShLeaveCheck = 2,     // check "leave"
    ShLeaveAfter = 3,     // after "leave"
    ShReadyAfter = 4,     // after "ready"
    ShForwardAfter = 5,   // after "forward"
    ShOffAfter = 6,       // after "off"
    ShOnAfter = 7,        // after "on"
    ShBlockAfter = 8,     // after "block"
    ShUnblockAfter = 9,   // after "unblock"
    ShSupplyCheck = 10,   // check "supply"
    ShSupplyAfter = 11,   // after "supply"
    ShInSetupCheck = 12,  // check "insetup"
    ShInSetupAfter = 13,  // after "insetup"
    ShSetupAfter = 14,    // after "setup"
    ShCount = 15,
};

class TAV_API CStation : public CObject {
  public:
    ~CStation() override;
    CStation(const CStation&) = delete;
    CStation& operator=(const CStation&) = delete;

    // Releases everything the station holds and leaves every scan list; run
    // by the destructor (the hooks run first, see AddReleaseHook).
    void CleanUp();

    // Code that keeps pointers to stations registers a hook; every station
    // runs the hooks at the start of its destruction, still intact, so that
    // nothing refers to it afterwards (station jobs, step targets, the
    // kernel's current event). At most kMaxReleaseHooks; false when full.
    using ReleaseHook = void (*)(CStation* station);
    static constexpr int kMaxReleaseHooks = 8;
    static bool AddReleaseHook(ReleaseHook hook);
    static void RemoveReleaseHook(ReleaseHook hook);

    // Destroys a handler list; set by the code that defines the lists.
    static inline void (*DeleteHandlerList)(CConstraintList* list) = nullptr;

    bool IsMachine() const { return GetObjType() == OtMachine; }

    // ---- scan lists ----
    static TavList<CStation>* const MachineList;
    static TavList<CStation>* const QueueList;
    static TavList<CStation>* const ScheduledMachines;
    static TavList<CStation>* const ScheduledQueues;
    static TavList<CStation>* const BlockedMachines;
    static TavList<CStation>* const BlockedQueues;
    static TavList<CStation>* const BlockableMachines;
    static TavList<CStation>* const BlockableQueues;
    static TavList<CStation>* const KillingMachines;
    static TavList<CStation>* const KillingQueues;
    static TavList<CStation>* const PreferredMachines;
    static TavList<CStation>* const PreferredQueues;

    // The lists of this station's kind.
    TavList<CStation>* SortedList() const { return IsMachine() ? MachineList : QueueList; }
    TavList<CStation>* ScheduledList() const {
        return IsMachine() ? ScheduledMachines : ScheduledQueues;
    }
    TavList<CStation>* BlockedList() const { return IsMachine() ? BlockedMachines : BlockedQueues; }
    TavList<CStation>* BlockableList() const {
        return IsMachine() ? BlockableMachines : BlockableQueues;
    }
    TavList<CStation>* KillingList() const { return IsMachine() ? KillingMachines : KillingQueues; }
    TavList<CStation>* PreferredList() const {
        return IsMachine() ? PreferredMachines : PreferredQueues;
    }

    // ---- scan order ----
    // Stores the strategy; a station that is not preferred moves to its place
    // in its sorted list. The job list is not re-sorted.
    void PutInput(InputStrategy input);
    InputStrategy GetInput() const { return input_; }
    // Places the station in its sorted list (before the first station that
    // does not come before it).
    void OrderAdmin();
    // a comes before b: a smaller strategy code, or equal codes and a newer.
    static bool leqInput(const CStation* a, const CStation* b);
    // true: the station moves to the end of its preferred list; false: it
    // leaves it and is placed by OrderAdmin.
    void setPreferred(bool flag);
    bool isPreferred() const;

    // ---- plain accessors ----
    double GetSpace() const { return space_; }
    // A negative or infinite value (or NaN) makes the station unlimited (-1).
    void PutSpace(double space);
    SpaceType GetSpaceUnit() const { return spaceUnit_; }
    // Recounts the loads when the unit changes.
    void PutSpaceUnit(SpaceType unit);
    // The factor, offset and gate distributions; each holds one reference.
    CDistrib* GetStoch(StochType type) const;
    void PutStoch(StochType type, CDistrib* distrib);
    int GetRestGate() {
        RestsCurrent();
        return restGate_;
    }
    void setRestGate(int gate) {
        Wake();
        restGate_ = gate;
    }
    bool GetHold() const { return hold_; }
    void PutHold(bool hold) { hold_ = hold; }
    int GetOutput() const { return output_; }
    // Any negative value means no limit (-1).
    void PutOutput(int output) { output_ = output < 0 ? -1 : output; }
    bool GetKill() const { return kill_; }
    bool GetBlocking() const { return blocking_; }
    bool GetBlockState() const { return blockState_; }

    // The blocking flag; the station joins or leaves its blockable list.
    void PutBlocking(bool flag);
    // The kill flag; the station joins or leaves its killing list.
    void PutKill(bool flag);
    // Blocks or unblocks the station: blocked list, monitor dates, one block
    // or unblock log entry per station job (one without for an empty station),
    // the block or unblock handlers.
    void PutBlockState(bool flag);

    // ---- downs (stdown.cpp) ----
    CStationDownList* DownList() { return &downList_; }
    // The first active down with the lock (DlAll: the first active down);
    // recalculates a marked list, which may log a change.
    CStationDown* DownFirstDown(DownLockType lock) const {
        if (downList_.IsMarked()) const_cast<CStation*>(this)->DownUpdate();
        return downList_.FirstDown(lock);
    }
    // The down of that name, created (appended) when missing.
    CStationDown* DownAdd(const char* name);
    void DownReset() {
        Wake();
        downList_.Mark();
    }
    // Recalculates the list's caches now.
    void DownUpdate();
    CStationDown* DownNextTurn();
    CStationDown* DownNextScheduledDown();
    // Turns d (a down of this station; null: the next-turn down) and runs
    // the "on" or "off" handlers.
    void DownExecTurn(CStationDown* d = nullptr);
    // Ends d when active, deletes it; the station jobs find their parallel
    // down again.
    void DownRemove(CStationDown* d);
    void DownClear();
    static void DownClear(CStation* s);
    // Deletes every down without ending it: the station goes.
    void DownDrop();
    // The station jobs, and the partners they hold, look again for their
    // parallel down.
    void ReleaseParallelDowns();
    // Appends a switch dated Watch to the on/off history; nothing for null.
    static void addSwitch(CStation* s, OnOffType type);
    // The first active down changed: monitors, log, parallel downs.
    void DownChange(CStationDown* old, CStationDown* now);
    // A station job entered, left, became ready or busy.
    void DownTriggered(CStationJob* sj, DownTriggerType trigger) {
        if (downList_.Length() != 0) downList_.Triggered(this, sj, trigger);
    }
    // The station joins the scheduled list of its kind (once).
    void Schedule() { AddTo(ScheduledList()); }
    // It leaves that list.
    void Unschedule() { RemoveFrom(ScheduledList()); }
    CList<CSwitch>* GetOnOffList() { return &onOffList_; }
    // Brought up to Watch first: every read and change of the statistics
    // passes here.
    CStationMonitor* GetMonitor() {
        Wake();
        return &monitor_;
    }
    CSetupList* GetSetupList() const { return setupList_; }
    // Handler list slot i (StationHandler); the command layer creates lists.
    CConstraintList** ConstraintSlot(StationHandler i) { return &handlers_[i]; }
    CConstraintList* GetConstraintList(StationHandler i) const { return handlers_[i]; }
    CDate* GetCheckDate() { return &checkDate_; }

    // ---- station jobs ----
    CStationJob* FirstJob() const { return jobs_.ListFirst(); }
    CList<CStationJob>* GetJobList() { return &jobs_; }
    // The station job at 1-based position i (range error outside).
    CStationJob* GetJobContIndex(int i) { return jobs_.ListElement(i); }
    // Position of sj in the job list; 0 when it is elsewhere.
    int FindJobCont(const CStationJob* sj) { return jobs_.ListIndex(sj); }
    void ExchangeJobs(CStationJob* a, CStationJob* b);
    // Takes the station job at from out and inserts it at to; the range error
    // (1, length) outside.
    void MoveJob(int from, int to);
    // Moves a to the position of b.
    void MoveJob(CStationJob* a, CStationJob* b);
    // The count of registered splits (never below 0); the station joins its
    // scan filters.
    void IncSplit(int n);
    int GetSplitCount() const { return static_cast<int>(splitCount_); }

    // The transfer level of nested trial checks; the claims of a level go
    // with it.
    static void incrTransfLevel() { ++transfLevel; }
    static void decrTransfLevel();
    static int GetTransfLevel() { return transfLevel; }
    // The claims of a transfer level at this station (0 when none).
    double GetLevelLoad(int level) const;
    // The tentative station jobs of entry checks standing here.
    CList<CStationJob>* GetCheckedJobs() { return &checkedJobs_; }

    // ---- entry, leave and supply checks ----
    // May sj's job enter for pass (may be null)? 0 leaves a tentative station
    // job in sj's check list (parent its stack parent) that holds the load
    // here. date is the candidate date, only moved later; limit the latest
    // useful date (-1 none). A failing handler rolls the record back and
    // rethrows. keep false: the caller rolls the record back at once, so an
    // answer that nothing reads on the way (no need, changeover or enter
    // check) gives its claim back here and leaves no record.
    TransferStatus CheckEnter(CStationJob* sj, CPass* pass, CStationJobCont* parent, CDate* date,
                              long long limit, bool* pending, bool keep = true);
    // Claims load (0) or gives the claim back (27); left receives the space
    // left on success. sj, when given, is the station job under check, and
    // parent the record the entry is checked under.
    TransferStatus CheckSpace(CStationJob* sj, CStationJobCont* parent, double load,
                              double* left = nullptr);
    // The space test of the transfer precheck; claims nothing.
    TransferStatus precheckSpace(CStationJob* sj, CPass* pass);
    // The space test of a branch precheck: claims the load and appends the
    // claim to claims, to be given back by uncheckLoad. covered, when not
    // negative, is what claims counted once with this stay hold here: only
    // the load beyond it is claimed and tested.
    TransferStatus precheckSpace(CStationJob* sj, CPass* pass, std::vector<CSpaceClaim>* claims,
                                 double* left = nullptr, double covered = -1.0);
    // A stay standing here, not busy, that could not leave at its last
    // check: whether it fits, claimed counted, once its own place counts.
    // The pre-tests leave that to the full check.
    bool FitsOnceLeft(const CStationJob* sj, double claimed) const;
    // Gives back a claim of precheckSpace, never below 0.
    void uncheckLoad(double load) {
        checkedLoad_ = checkedLoad_ - load > 0 ? checkedLoad_ - load : 0.0;
    }
    TransferStatus precheckStationDown(bool* pending);
    // Withdraws a tentative station job: its load and level load go back.
    void Unchecked(CStationJob* tentative);
    // Gives back a claim of load made at level (that of a tentative station job).
    void WithdrawClaim(double load, int level);
    // May sj leave this station? date (may be null) is set to Watch.
    TransferStatus CheckLeave(CStationJob* sj, CDate* date);
    // May sj's job be supplied here?
    TransferStatus CheckSupply(CStationJob* sj, bool* pending);
    // The load of job for pass at this station (size or quantity by the
    // space unit) as an entry check counts it.
    double EntryLoad(CStationJob* sj, CPass* pass, CStationJobCont* record, double* size,
                     double* quantity) const;
    // The load an entry for pass brings here (load, the entry load of sj's
    // job) when that job is a split part and pass its merge step: 0 where
    // the part merges into a stay here, else the load of the ancestor that
    // enters with it (its parent, or further up where merges go on).
    double MergeEntryLoad(CStationJob* sj, CPass* pass, CStationJobCont* record, double load) const;

    // ---- entering, blocking, killing, the next transfer ----
    CStationJob* Enter(CJob* job, CStack* stack, EnterType type);
    CStationJob* Enter(CStationJob* sj, EnterType type, std::exception_ptr* failed = nullptr);
    // Completes an entry: after-enter work, rests, place by the input
    // strategy, rest gate, log and the enter after handlers. A failing after
    // enter handler of the technology ends the entry complete: its error is
    // kept in *failed (when empty) or thrown at the end.
    CStationJob* Entered(CStationJob* sj, EnterType type, std::exception_ptr* failed = nullptr);
    void SetRestTimes(CStationJob* sj);
    bool Blockable() const;
    bool UnBlockable() const;
    void Block();
    CStationJob* BestKillableJob() const;
    // The next station job after `after` (from the head for null) that may
    // be transferred; its records stay. heldKey: stop at a job that does
    // not top it. budget: the candidates one walk of the list may still
    // examine, shared by its calls (null: as many as the list holds).
    CStationJob* NextTransferableJob(CStationJob* after, CDate* date, bool* pending,
                                     long long limit, const long long* heldKey,
                                     int* budget = nullptr);

    // ---- splitting and merging (split.cpp) ----
    // The smallest split rest of the station jobs that may split now, -1 for
    // none; *sj receives that station job (its check's records stay when the
    // check succeeded), *status the check's result, *pending whether a split
    // is still to come. A handler failing in a check ends the walk by its
    // exception, the job's need as it was and no record left.
    long long NextSplit(CStationJob** sj, TransferStatus* status, bool* pending);
    // Stops sj's split; sj, or null for a station job not placed here.
    CStationJob* SplitStopp(CStationJob* sj);
    // Splits sj's planned part off as a child job and transfers it; the
    // child's new station job, or null when nothing changed.
    CStationJob* SplitJob(CStationJob* sj);
    // Merges sj, a split child entered for a merge, into its parent; the
    // parent's station job here (sj itself when its job has no parent); a
    // parent made whole there that is a part itself merges on.
    CStationJob* MergeJob(CStationJob* sj);
    // A part split itself whose one stay left stands whole at its merge step
    // (its parts came back while it stood elsewhere too) merges on.
    static void MergeLeftAlone(CJob* job);
    // Whether sj is being checked for its next part to split off.
    static bool IsSplitCheck(const CStationJob* sj);
    // The merged parts that nothing references any more lose their commands,
    // once no transfer is under way; every transfer holds a MergeHold.
    static void KillMergedParts() noexcept;
    struct TAV_API MergeHold {
        MergeHold();
        ~MergeHold();
        MergeHold(const MergeHold&) = delete;
        MergeHold& operator=(const MergeHold&) = delete;
    };

    // ---- the station side of station jobs ----
    // Adds sj's contribution (counts; for a supplied job readiness, loads,
    // its load entry and the busy dates) under its busy name; name names a
    // named busy state.
    void IncBusy(CStationJob* sj, const char* name);
    // Takes it out as it stands; a remainder below 1e-10 zeroes the sums.
    void DecBusy(CStationJob* sj);
    void IncReady(CStationJob* sj);
    void DecReady(CStationJob* sj);
    // The supplied share of sj moves in or out; counts stay. A supply takes
    // the share in and logs the supply (SupplyShare), then runs the after
    // handlers (SupplyAfter): a job supplied at several stays is supplied at
    // each before any handler runs.
    void SupplyShare(CStationJob* sj);
    void SupplyAfter(CStationJob* sj);
    // 1 for a null station, 2 for a station job of another station, else 0.
    int UnSupplyJob(CStationJob* sj);
    // sj's supply may have changed (its job, its earliest start, its place):
    // the unsupplied set follows.
    void RecalcUnsupplied(CStationJob* sj);
    CStationJob* NextUnsuppliedJob(CStationJob* after) const;

    // ---- unsupplied stays by earliest start (unsupplied.cpp) ----
    // The placed stays of unsupplied jobs with an earliest start, by
    // (earliest start, order noted). It may still hold stays whose job was
    // supplied since (dropped when met); it holds every other such stay.
    using UnsuppliedKey = std::pair<long long, uint64_t>;
    using UnsuppliedEntry = std::pair<UnsuppliedKey, CStationJob*>;
    using UnsuppliedSet =
        std::set<UnsuppliedEntry, std::less<UnsuppliedEntry>, CNodePool<UnsuppliedEntry>>;
    const UnsuppliedSet& Unsupplied() const { return unsupplied_; }
    // Adds, moves or drops sj's entry as its job and place stand.
    void NoteUnsupplied(CStationJob* sj);
    void DropUnsupplied(CStationJob* sj);
    // A transfer walk passes over sj unasked when its last check found the
    // job unsupplied and the job has no enter date, which only its supply
    // sets: the station counts such stays, so that a walk from the head that
    // met every other stay jumps over the rest. The walk notes sj after
    // reading its status; supply and leaving drop it.
    void NotePassedOver(CStationJob* sj);
    static void DropPassedOver(CStationJob* sj);
    // sj waits on a target no more (passover.cpp).
    static void DropWaiting(CStationJob* sj);
    // Whether a supply check here is a plain function of the model: no supply
    // check handler, no unsupplied job with stays elsewhere, no claim held,
    // no down list to recalculate (which may run handlers).
    bool SupplyIsPlain() const;
    // Re-derives sj's size and quantity after its job's changed.
    void ChangeLoad(CStationJob* sj);
    // Recounts the station jobs without a next pass.
    void RecalcLastPassCount();
    void DecLastPass(CStationJob* sj);
    void IncLastPass(CStationJob* sj);
    int GetLastPassCount() const { return static_cast<int>(lastPassCount_); }
    void IncParallel(int delta);
    int GetParallelCount() const { return static_cast<int>(parallelCount_); }
    CStationJob* NextReadyJob(CStationJob* after) const;
    CStationJob* NextBusyJob(CStationJob* after) const;
    // A new station job of job with the route stack (owned from now on),
    // linked; null for a null job.
    CStationJob* Link(CJob* job, CStack* stack, EnterType type);
    CStationJob* Link(CStationJob* sj, EnterType type);
    // Takes sj out of the station; it survives. Throws for a null sj or one
    // of another station.
    CStationJob* Release(CStationJob* sj, LeaveType type);
    // Links sj, just released from this station, back without a new phase:
    // its rests, dates, size and quantity stay; logs an enter, runs no
    // handler.
    CStationJob* Return(CStationJob* sj);
    // Release, then delete; the job.
    CJob* Unlink(CStationJob* sj, LeaveType type);
    // Unlinks every station job quietly.
    void Clear();
    // Moves an entering sj (at the tail) to its place by the input strategy.
    void PlaceEntered(CStationJob* sj);
    // Re-sorts the job list by the input strategy.
    void SortJobs();
    // Infinite load contributions standing (counted apart from the sums).
    int GetInfiniteLoads() const { return static_cast<int>(total_.InfiniteCount()); }
    // the sum of the finite loads
    double GetFiniteLoad() const { return total_.Finite(); }

    // Trims the on/off history after the model time was set back.
    void RecalcHistory();

    // ---- loads, counts and states ----
    void InitLoad();
    // Rebuilds the loads and counts from the job list.
    void RecalcLoad();
    // The share of sj alone, as the full recount adds it again (its job's
    // supply test, its busy and leave dates), without walking the others.
    void RecalcLoad(CStationJob* sj);
    double GetLoadOn(BasicStateQuery b, ProcessStateQuery p) const;
    // As the station shows it: an output down shows every stay down.
    double GetLoad(BasicStateQuery b, ProcessStateQuery p) const;
    // GetLoad of (on, in process), (on, not in process) and (down, all),
    // from one look at the output downs.
    struct StateLoads {
        double onInProcess;
        double onNotInProcess;
        double down;
    };
    StateLoads GetStateLoads() const;
    int GetLengthOn(BasicStateQuery b, ProcessStateQuery p) const;
    int GetLength(BasicStateQuery b, ProcessStateQuery p) const;
    int GetForwardLengthOn(BasicStateQuery b) const;
    int GetForwardLength(BasicStateQuery b) const;
    // space - total load; -1 with unlimited set for an unlimited station.
    double GetAvailable(bool& unlimited) const;
    bool isFull() const;
    bool isEmpty() const { return total_.Get() == 0.0; }
    StationState GetState() const;
    int GetBasicState() const { return DownFirstDown(DlOutput) ? 1 : 0; }
    // Neither blocked nor down with output lock.
    bool IsAvailable() const { return !blockState_ && !DownFirstDown(DlOutput); }
    double GetTotalLoad() const { return total_.Get(); }
    double GetCheckedLoad() const { return checkedLoad_; }
    // The current load of a load name (0 without entry).
    double GetOnLoadOf(const char* name) const;
    CHashTable* GetOnLoads() { return &onLoads_; }
    CHashTable* GetDownLoads() { return &downLoads_; }
    // The longest remaining busy time of the jobs in process; 0 for none.
    long long GetMaxRestBusy() const;
    // The time until the next phase end of a job, -1 for none; *sj and
    // *type receive the job and the event (EvReady or EvForward), *pending
    // whether an event is still to come. Outputs may be null.
    long long NextRest(CStationJob** sj, EventType* type, bool* pending) const;
    long long GetRest() const { return NextRest(nullptr, nullptr, nullptr); }

    // ---- the cached next phase end (nextend.cpp) ----
    // A change that may move what NextRest answers (Change::Phase and the
    // wider changes) marks the station: the next ready stage asks it again.
    // Watch moved by dt through the time advance, which ran the rests down.
    static void EndAdvanced(long long dt);
    // The ready stage over one kind: the earliest cached phase end (station
    // null for none) and whether any station has one to come; false when
    // the stage must walk every station instead.
    // Whether the cache holds NextRest's answer r, sj, type (tests).
    bool EndMatches(long long r, CStationJob* sj, EventType type) const;
    static bool NextEndEarliest(bool machines, CStation** station, CStationJob** sj,
                                EventType* type, long long* date, bool* pending);
    // Advances the station by dt seconds: logs the loads into the monitor,
    // runs the rests of its jobs down and the rest gate.
    void Go(long long dt);

    // ---- quiet stations ----
    // A station without stays, loads, block, rest gate, output down or
    // pending down recount, whose space and space integral are small
    // integers, adds only exact integers or zeros to its monitor at each
    // advance: it leaves the advance (quiet) and catches up with one log of
    // the time since before anything changes or reads it (Wake). A steady
    // station is quiet with stays: its loads are small integers and its
    // integrals exact integers well below 2^53, so that one log of the time
    // since sums alike. A quiet station leaves the advance; one with rests
    // to run lets them lag (below) or, where they may not, stays in it.
    bool IsQuiet() const { return quiet_; }
    void Wake() {
        if (quiet_) WakeUp();
    }
    // ---- lagging rests (restlag.cpp) ----
    // A quiet station whose rests every advance would run down alike
    // leaves the advance with its rests lagging since a date: a read of a
    // rest runs them down to Watch first, and the station lags on; a change
    // of a rest, or of what decides whether one runs, ends the lag first.
    void RestsCurrent() {
        if (restsLag_) CatchUpRests();
    }
    void RestsChanging() {
        if (restsLag_) EndRestLag();
    }
    // A lagging station is quiet, out of the advance, and its stays and
    // rests are as they were when it last ran them.
    bool RestLagHolds() const;
    // The stations' part of the time advance: before Watch moves by dt,
    // and after.
    static void BeforeAdvance(long long dt);
    static void Advance(long long dt);
    // Every quiet station catches up; before Watch is set.
    static void WakeAll();

    // Null-safe forms of the accessors.
    static double GetSpace(const CStation* s) { return s ? s->space_ : 0.0; }
    static int GetOutput(const CStation* s) { return s ? s->output_ : -1; }
    static InputStrategy GetInput(const CStation* s) { return s ? s->input_ : IsNormal; }
    static bool GetKill(const CStation* s) { return s && s->kill_; }
    static bool GetBlocking(const CStation* s) { return s && s->blocking_; }
    static bool GetBlockState(const CStation* s) { return s && s->blockState_; }
    static bool isFull(const CStation* s) { return !s || s->isFull(); }
    static bool isEmpty(const CStation* s) { return s && s->isEmpty(); }
    static StationState GetState(const CStation* s) {
        return s ? s->GetState() : static_cast<StationState>(6);
    }
    static bool IsAvailable(const CStation* s) { return !s || s->IsAvailable(); }
    static CStationDown* GetDownFirstDown(const CStation* s, DownLockType lock) {
        return s ? s->DownFirstDown(lock) : nullptr;
    }
    // Throw NullpointerException naming the operation for a null station.
    static void PutBlockState(CStation* s, bool flag);
    static void Go(CStation* s, long long dt);

    // Scan filters: per stage the stations whose scan may find something,
    // in the order the stage walks them: split, ready and supply newest first like
    // the registries, transfer in the order of the station's list (the
    // strategy order, or the order made preferred). A station joins whenever
    // a count its scans read changes (Touch) and leaves when a walk finds
    // MayAnswer false: a station outside would answer nothing and do
    // nothing. A change of downs that sets Down1stReadyOnly must Touch.
    enum ScanFilter { SfReady, SfSupply, SfTransfer, SfSplit, SfCount };
    using FilterKey = std::pair<uint64_t, uint64_t>;
    // Stations by ascending key (each key once), joining and leaving often,
    // up to every station of a wide model: a tree whose nodes are kept for
    // the next. A walk keeps its place while the set is unchanged, else finds
    // it again by key.
    class FilterSet {
      public:
        using Entry = std::pair<FilterKey, CStation*>;
        struct ByKey {
            using is_transparent = void;
            bool operator()(const Entry& a, const Entry& b) const { return a.first < b.first; }
            bool operator()(const Entry& a, const FilterKey& k) const { return a.first < k; }
            bool operator()(const FilterKey& k, const Entry& b) const { return k < b.first; }
        };
        using Set = std::set<Entry, ByKey, CNodePool<Entry>>;
        using const_iterator = Set::const_iterator;
        const_iterator begin() const { return entries_.begin(); }
        const_iterator end() const { return entries_.end(); }
        std::size_t size() const { return entries_.size(); }
        // Counts every change of the entries.
        uint64_t Changes() const { return changes_; }
        // The first entry after key.
        const_iterator After(const FilterKey& key) const { return entries_.upper_bound(key); }
        // The entry of key (end when none).
        const_iterator Find(const FilterKey& key) const { return entries_.find(key); }
        void insert(const FilterKey& key, CStation* s) {
            if (entries_.emplace(key, s).second) ++changes_;
        }
        void erase(const FilterKey& key) {
            const auto it = entries_.find(key);
            if (it == entries_.end()) return;
            entries_.erase(it);
            ++changes_;
        }
        // Erases the entry at it; the next entry.
        const_iterator EraseAt(const_iterator it) {
            ++changes_;
            return entries_.erase(it);
        }

      private:
        Set entries_;
        uint64_t changes_ = 0;
    };
    // The filter of a registry's kind, or for SfTransfer of the list walked.
    static FilterSet& Filter(ScanFilter f, unsigned objType, bool preferred = false);
    static FilterSet& TransferFilter(const TavList<CStation>* list);
    // Whether the scans walk the filters; switched off only by the tests
    // that compare them with the full walk.
    static void UseFilters(bool on);
    static bool FiltersOn();
    // Run before a station list changes its order or members.
    static inline void (*BeforeReorder)() = nullptr;
    // False only when NextRest (SfReady), NextUnsuppliedJob (SfSupply),
    // NextTransferableJob (SfTransfer) or NextSplit (SfSplit) would answer
    // nothing.
    bool MayAnswer(ScanFilter f) const;
    void LeaveFilter(ScanFilter f);
    // A walk of set, the station's filter f, found it at it and lets it go;
    // the next entry.
    FilterSet::const_iterator LeaveFilterAt(ScanFilter f, FilterSet& set,
                                            FilterSet::const_iterator it);
    bool InFilter(ScanFilter f) const { return (filterBits_ >> f) & 1u; }
    // The last transfer walk, kept while nothing it read changed.
    CTransferMemo& TransferMemo() { return transferMemo_; }

    // ---- transfer walks kept out of the scan (transpark.cpp) ----
    // A station whose walk from the head found nothing and left nothing
    // pending, while its remembered walk answers so, is parked: it leaves
    // the transfer filter, and the transfer stages pass it over as the
    // remembered walk would answer, until something that walk read changes.
    // A change at the station or at a target it read unparks it (Mark),
    // as a command or handler walk, or a change of any down or block,
    // unparks every station (the epochs, read at each station a transfer
    // stage asks).
    // The walk just made from the head found nothing, pending nothing.
    void ParkTransfer() {
        if (transferMemo_.MayAnswerNothing()) Park();
    }
    bool IsParked() const { return parked_; }
    // Every parked station goes back when an epoch moved since they parked.
    static void ParkedCheck();
    // A parked station of list's filter comes before s in the same group of
    // input strategy: the group began there (s does not begin it).
    static bool ParkedBefore(const TavList<CStation>* list, const CStation* s);
    // Builds with invariant checks, beside the remembered walks' check: the
    // parked stations of list's filter, asked, find nothing and leave every
    // status as it stood.
    static void ParkedChecked(const TavList<CStation>* list);
    // A parked station still answers nothing (the end-of-step check).
    bool ParkHolds() const;

    // ---- the kept answers, against a fresh computation (kept.h) ----
    // Each is true when the station's kept answer agrees with what a fresh
    // computation gives now, or when it will be asked again before it is
    // read; none changes anything.
    // The filters hold the station wherever it may answer, under its key.
    bool FiltersHold() const;
    // A quiet station may be quiet; the advance walks the station while
    // it is active.
    bool QuietHolds() const;
    // The counts of stays by state, the ready counts and the last-pass count.
    bool CountsHold() const;
    // Each kept entry of a kernel phase is the load table's entry under its name.
    bool LoadEntriesHold() const;

    // ---- the plain scan (plainscan.cpp) ----
    // The counts kept below, made afresh from the stays.
    struct StayCounts {
        uint32_t all[2][2] = {{0, 0}, {0, 0}};
        uint32_t supplied[2][2] = {{0, 0}, {0, 0}};
        uint32_t ready[2] = {0, 0};
        uint32_t last = 0;
        uint32_t length = 0;
    };
    StayCounts CountStays() const;
    // The early answers of NextTransferableJob from fresh counts: false
    // when it answers nothing before asking a stay.
    bool PlainMayTransfer(bool ready1st) const;
    // From fresh counts: no stay is in process at basic state 0 and every
    // stay is supplied and ready (the first early answer of NextRest).
    bool PlainAllReady() const;
    // The next phase end (nextend.cpp).
    bool EndKeptHolds() const;
    // The unsupplied set (unsupplied.cpp).
    bool UnsuppliedHolds() const;
    // The passed-over stays and their count.
    bool PassedOverHolds() const;

  protected:
    CStation();
    // Joins the stations the advance walks; once the kind is set.
    void Activate();

  private:
    // One merge of MergeJob: sj into its parent.
    CStationJob* MergeOne(CStationJob* sj);
    void MarkEndDirty();
    void EndRecompute(NextEndKind& kind);
    void EndForget(NextEndKind& kind);
    bool EndStable() const;
    static void EndRelease(CStation* station);
    static void EndMarkAll();
    void WakeUp();
    bool MayBeQuiet() const;
    // The loads and the integrals they add to allow one log for many
    // advances.
    bool IntegralLoads() const;
    // Quiet since the date given; out of the advance unless it runs rests.
    void GoQuiet(long long since);
    // No longer quiet, without catching up (the monitor went).
    void DropQuiet();
    // Whether the advance runs a rest of the station (when its monitor
    // logs with the on loads).
    bool HasRestWork() const { return counts_[0][1] != 0 || restGate_ != 0; }
    // The rest part of Go.
    void RunRests(long long dt);
    // Whether the rests may lag: every advance would run the same rests
    // down, whatever the time between (restlag.cpp).
    bool RestsMayLag() const;
    // Lags since the date given; out of the advance.
    void BeginRestLag(long long since);
    void CatchUpRests();
    // Caught up and back in the advance, still quiet.
    void EndRestLag();
    // The stays' rests and what decides whether they run.
    uint64_t RestPrint() const;
    void Deactivate();

    // The lists a station may be in, one of each kind; it keeps its node in
    // each, so that joining and leaving walk nothing.
    enum ListSlot {
        LsSorted,
        LsScheduled,
        LsBlocked,
        LsBlockable,
        LsKilling,
        LsPreferred,
        LsCount
    };
    ListSlot SlotOf(const TavList<CStation>* list) const;
    void AddTo(TavList<CStation>* list);
    void RemoveFrom(TavList<CStation>* list);
    CStationLoad* OnLoadEntry(const char* name);
    CHashEntry* OnLoadHashEntry(const char* name);
    double LoadOf(const CStationJob* sj) const;
    void AddLoadSums(int b, int p, double load);
    // Takes load out of the sums (entry: the stay's load entry, may be null);
    // false when they must be recounted.
    bool SubLoadSums(int b, int p, double load, CHashEntry* entry);
    // Rebuilds the finite load sums from the supplied stays present, except
    // one whose share is out already.
    void RecountLoads(const CStationJob* except);
    void AddSupplied(CStationJob* sj, const char* name);
    // The busy and leave dates that sj's supplied share sets (the job's and
    // the station's).
    void BusyDates(CStationJob* sj);
    // Takes a supplied stay out of the sums and the ready count; true when
    // what is left is below the residue of rounding (the station emptied).
    bool RemoveSupplied(CStationJob* sj);
    // No supplied stay is in process at basic state 0 and every supplied stay
    // is ready: no stay has a phase end to offer (the others are unsupplied).
    bool NoSuppliedRest() const;
    // The phase-end walk of NextRest finds no stay.
    bool RestWalkEmpty() const;
    // What the station keeps follows a change at it (see kept.h): a count
    // read by a scan makes it join its filters again.
    friend void Mark(Change what, CStation* at);
    void Marked(Change what) {
        if (what != Change::Phase) {
            if (parked_) Unpark();
            if (!watchers_.empty()) WakeWatchers();
        }
        switch (what) {
            case Change::Counts:
                Wake();
                EndChanged();
                transferMemo_.Touched();
                if ((filterBits_ | FiltersNotWanted()) != kAllFilters) JoinFilters();
                break;
            case Change::Loads:
                Wake();
                transferMemo_.Touched();
                break;
            case Change::Checks:
                transferMemo_.Touched();
                break;
            case Change::Order:
                transferMemo_.Touched();
                EndChanged();
                break;
            case Change::Phase:
                EndChanged();
                break;
            default:
                tav::Mark(what);
                break;
        }
    }
    void EndChanged() {
        if (!nextEnd_.dirty) MarkEndDirty();
    }
    // Out of the transfer filter while the remembered walk answers nothing,
    // and back in it (transpark.cpp).
    void Park();
    void Unpark();
    // The stations parked on what this station's state answers go back.
    void WakeWatchers();
    // The station goes: it is no longer parked, and those parked on it go
    // back.
    void ForgetParking();
    // s parked on this station's state.
    void AddWatcher(CStation* s);
    // The filters the station stays out of until its next Touch: those whose
    // scan would answer nothing, where only a change that touches makes it
    // answer (no split registered, no unsupplied stay noted).
    uint8_t FiltersNotWanted() const {
        uint8_t bits = splitCount_ == 0 ? 1u << SfSplit : 0u;
        if (unsupplied_.empty()) bits |= 1u << SfSupply;
        return bits;
    }
    void JoinFilters();
    // ---- stays waiting on a target (passover.cpp) ----
    friend class PassOverWalk;
    // The target sj waits on, when its last status, a refusal there that the
    // pre-test gave (pretested) reading next (null: its next pass), marks
    // it; *load: what it needs there (space refusals). Null otherwise.
    CStation* WaitTarget(CStationJob* sj, bool pretested, CPass* next, double* load) const;
    // sj's wait mark follows its last status; false when a new group of
    // waiting stays began (the old marks are void).
    bool NoteWaiting(CStationJob* sj, bool pretested, CPass* next);
    FilterSet& OwnFilter(ScanFilter f) const;
    FilterKey OwnKey(ScanFilter f) const;
    static void Reordering();

    static inline int transfLevel = 0;
    static inline uint64_t creations = 0;

    // Creation order: a newer station has a larger number (the registry's
    // order, newest first, without walking it).
    uint64_t created_;
    // When made preferred: the preferred list's order (0 when not).
    uint64_t preferredSeq_ = 0;
    ListEntry<CStation>* listNodes_[LsCount] = {};
    // The stations the advance walks (station.cpp); the station's slot there.
    class ActiveSet;
    static ActiveSet& ActiveStations();
    uint32_t slot_ = 0;
    bool active_ = false;
    bool quiet_ = false;
    // Watch when the station went quiet or last caught up.
    long long quietSince_ = 0;
    // Out of the advance with its rests run down to restsSince_ only;
    // restPrint_ is RestPrint() then (checked at the catch-up).
    bool restsLag_ = false;
    long long restsSince_ = 0;
    uint64_t restPrint_ = 0;
    // The key of the station in the order of its sorted list while in it.
    FilterKey orderKey_ = {};
    // Bit f: in filter f. The key in the transfer filter while in it (the
    // other filters' key is the creation order).
    static constexpr uint8_t kAllFilters = (1u << SfCount) - 1;
    uint8_t filterBits_ = 0;
    FilterKey transferKey_ = {};

    double space_ = 1.0;
    SpaceType spaceUnit_ = SpaceSize;
    CList<CStationJob> jobs_;
    CList<CStationJob> checkedJobs_;
    bool blockState_ = false;
    bool blocking_ = false;
    bool hold_ = false;
    CDistrib* distributions_[3] = {nullptr, nullptr, nullptr};
    InputStrategy input_ = IsPctrl;
    int output_ = -1;
    int examined_ = 0;
    bool kill_ = false;
    int restGate_ = 0;
    CHashTable onLoads_{HashStringKeys};
    CStationLoad* readyLoad_ = nullptr;
    CStationLoad* setupLoad_ = nullptr;
    CStationLoad* busyLoad_ = nullptr;
    // the entries of onLoads_ under BusyString[SjReady..SjBusy], once made
    CHashEntry* kernelLoadEntries_[SjBusy + 1] = {};
    CHashTable downLoads_{HashStringKeys};
    uint32_t counts_[2][2] = {{0, 0}, {0, 0}};
    uint32_t readyCounts_[2] = {0, 0};
    // the supplied stays by basic and process state
    uint32_t suppliedCounts_[2][2] = {{0, 0}, {0, 0}};
    CLoadSum loads_[2][2];
    CLoadSum total_;
    double checkedLoad_ = 0.0;
    std::map<int, double> levelLoads_;
    uint32_t lastPassCount_ = 0;
    UnsuppliedSet unsupplied_;
    uint32_t unsuppliedMulti_ = 0;
    static inline uint64_t unsuppliedSeq = 0;
    // the stays of jobs_ passed over by the transfer walk (NotePassedOver)
    uint32_t passedOver_ = 0;
    // the stays of jobs_ waiting on one target (NoteWaiting)
    CTargetWait wait_;
    // Parked (ParkTransfer): out of the transfer filter under this key.
    bool parked_ = false;
    FilterKey parkKey_ = {};
    // The stations parked on this one's state, and how many times they were
    // woken; the targets this one registered with, at which wake.
    std::vector<ObjRef> watchers_;
    // the size at which watchers_ drops its gone and repeated entries
    std::size_t watchersBound_ = 16;
    uint64_t wakes_ = 0;
    struct Watched {
        ObjRef target;
        uint64_t wakes;
    };
    Watched watched_[CTransferMemo::kTargets] = {};
    uint32_t splitCount_ = 0;
    CDate checkDate_;
    CList<CSwitch> onOffList_;
    uint32_t parallelCount_ = 0;
    CStationMonitor monitor_;
    CConstraintList* handlers_[ShCount] = {};
    CSetupList* setupList_ = nullptr;
    CStationDownList downList_;
    NextEndSlot nextEnd_;
    CTransferMemo transferMemo_;
};

inline void Mark(Change what, CStation* at) {
    if (at)
        at->Marked(what);
    else
        Mark(what);
}

inline CStation* CStationJob::GetStation() const {
    const unsigned t = CObject::GetObjType(cont_.station_);
    return t == OtMachine || t == OtQueue ? static_cast<CStation*>(cont_.station_) : nullptr;
}

inline CStation* CStationJob::GetStation(const CStationJob* sj) {
    return sj ? sj->GetStation() : nullptr;
}

inline void CStationJob::RestsCurrent() const {
    if (kept_detail::restLagStations != 0)
        if (CStation* s = GetStation()) s->RestsCurrent();
}

inline void CStationJob::RestsChanging() const {
    if (kept_detail::restLagStations != 0)
        if (CStation* s = GetStation()) s->RestsChanging();
}

inline int CStationJob::GetRestSetup() const {
    RestsCurrent();
    return cont_.setupRest_;
}

inline int CStationJob::GetRest() const {
    RestsCurrent();
    return cont_.busyRest_;
}

inline long long CStationJob::RemainingTime(bool) const {
    return GetRest();
}

inline int CStationJob::GetRestForward() const {
    RestsCurrent();
    return cont_.forwardRest_;
}

inline int CStationJob::GetRestSplit() const {
    RestsCurrent();
    return cont_.splitRest_;
}

inline void CStationJob::NeedsSetup() {
    RestsChanging();
    cont_.inSetup_ = true;
}

class TAV_API CMachine : public CStation {
  public:
    static void* operator new(std::size_t size) {
        return CObject::operator new(size, MachineAdmin);
    }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    // Space 1.0, object type 2, placed in MachineList.
    CMachine();
    static PropertyManager<CMachine>& getPropManager();
};

class TAV_API CQueue : public CStation {
  public:
    static void* operator new(std::size_t size) { return CObject::operator new(size, QueueAdmin); }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    // Unlimited space, object type 3, placed in QueueList.
    CQueue();
    static PropertyManager<CQueue>& getPropManager();
};

// Walkers over every machine and then every queue, newest first.
// RecalcLoad on every station.
TAV_API void StationRecalcLoad();
// RecalcHistory on every station.
TAV_API void StationRecalcHistory();
// Clears every station monitor as of Watch.
TAV_API void StationStatisticsClear();
// Rescans the station jobs whose route holds a pass of step and recounts
// their stations' last passes; a null step recounts every station.
TAV_API void StationRecalcLastPassCount(const CStep* step);
// Hands every planned down its plan again; a call made while one runs
// returns at once. A plan search that fails leaves every down as it was.
TAV_API void StationSynchronizePlan();
// Works out the answers at Watch of the plans of the scheduled stations'
// downs; only the plans' caches change.
TAV_API void StationAnswerPlans();
// The plan goes: every down that holds it lets go (no plan, never turns).
TAV_API void StationPlanGone(CPlan* plan);

}  // namespace tav

#endif
