// Station jobs: a job's stay at a station. The station job sits in its
// station's job list (its own list links); its place record
// (CStationJobCont) sits in the job's list of stays and holds everything
// else: the route stack, rests, phase, size and quantity, dates.
//
// Phases of a placed station job:
//   entered / processed: process state 0, ready, ready date = entry or end;
//   setup running:       process state 1 (or a setup's busy type), not ready,
//                        in setup, ready date infinite (-1);
//   busy:                process state 2 (3 for a named busy type), not
//                        ready, ready date infinite;
//   busy, forwardable:   as busy, but ready.
// Every change of process state, readiness or parallel down is bracketed by
// the station's DecBusy/IncBusy or DecReady/IncReady, so that the station's
// counters always match its station jobs.
#ifndef TAV_STJOB_H
#define TAV_STJOB_H

#include <cstddef>
#include <cstdint>

#include "def.h"
#include "list.h"
#include "net.h"
#include "object.h"
#include "setup.h"
#include "smallvec.h"
#include "stack.h"
#include "tclobjptr.h"

namespace tav {

class CJob;
class CStation;
class CStationJob;
class CStack;
class CStackEntry;
class CPass;
class CStep;
class CEvent;
class CStationDown;
class CHashEntry;
class CDate;
class CTech;
class CBranch;
class CStationJobCont;

// A job's state folded over some of its stays, as the job keeps it on a
// stay: the stay held, its state, kind and process state, and whether
// nothing later can replace it.
struct KeptFold {
    CStationJob* sj = nullptr;
    signed char state = JsNone;
    signed char kind = 2;
    signed char process = 0;
    bool final = false;
    bool valid = false;
};

// The check list of a station job: the tentative records of a transfer
// check in the order the check made them, and the record owning the list.
class TAV_API CCheckList {
  public:
    explicit CCheckList(CStationJobCont* parent) : parent_(parent) {}
    CCheckList(const CCheckList&) = delete;
    CCheckList& operator=(const CCheckList&) = delete;

    CList<CStationJobCont>* List() { return &list_; }
    CStationJobCont* First() const { return list_.ListFirst(); }
    CStationJobCont* Last() const { return list_.ListLast(); }
    int Length() const { return list_.ListLength(); }
    CStationJobCont* GetParent() const { return parent_; }

  private:
    CList<CStationJobCont> list_;
    CStationJobCont* parent_;
};

class TAV_API CStationJobCont : public CListEntry<CStationJobCont> {
  public:
    explicit CStationJobCont(CStationJob* owner) : owner_(owner) {}
    CStationJobCont(CStationJob* owner, CJob* job, CObject* station)
        : job_(job), station_(station), owner_(owner) {}
    ~CStationJobCont();
    CStationJobCont(const CStationJobCont&) = delete;
    CStationJobCont& operator=(const CStationJobCont&) = delete;

    CStationJob* GetStationJob() const { return owner_; }
    CObject* GetStation() const { return station_; }
    CStationJobCont* GetStackParent() const { return stackParent_; }
    void PutStackParent(CStationJobCont* parent) { stackParent_ = parent; }
    // Gives back the reference on the old checked pass and takes one on pass.
    void PutCheckedPass(CPass* pass);
    CPass* GetCheckedPass() const { return checkedPass_; }
    double GetSize() const { return size_; }
    double GetQuantity() const { return quantity_; }
    SplitMergeType GetMergeKind() const { return mergeKind_; }
    CCheckList* GetCheckedStations() { return &checked_; }
    // The needs the entry check of this target found met, debited when the
    // job enters.
    CNetNeedList* GetNetNeeds() { return &netNeeds_; }

  private:
    friend class CStationJob;
    friend class CStation;
    friend class CJob;

    CStack* stack_ = nullptr;
    bool placed_ = false;
    CJob* job_ = nullptr;
    CObject* station_ = nullptr;
    int time_ = 0;
    int setupRest_ = 0;
    int busyRest_ = 0;
    int forwardRest_ = -1;
    bool ready_ = true;
    StationJobState processState_ = SjReady;
    CHashEntry* busyLoadEntry_ = nullptr;
    CStationDown* parallelDown_ = nullptr;
    CStationJobCont* stackParent_ = nullptr;
    CEvent* event_ = nullptr;
    uint64_t eventNo_ = 0;
    int parallelCount_ = 0;
    CPass* checkedPass_ = nullptr;
    double size_ = 0.0;
    // a branch record's active direction at the check, restored by rollback
    ObjRef savedDir_;
    double quantity_ = 1.0;
    double splitQuan_ = 0.0;
    double splitted_ = 0.0;
    int splitRest_ = -1;
    int splitRegistered_ = 0;
    bool splitStopped_ = false;
    SplitMergeType splitKind_ = SmNone;
    SplitMergeType mergeKind_ = SmNone;
    long long enterDate_ = 0;
    TclObjPtr enterGiven_;  // the Tcl value the enter date was set from
    long long readyDate_ = 0;
    bool inSetup_ = false;
    CUsedSetups usedSetups_;
    int stationOrder_ = -1;
    // a tentative record's claim on its station's space, and the transfer
    // level it was made at: given back as made, whatever changes the size
    double claimedLoad_ = 0.0;
    int claimLevel_ = 0;
    // the key of this stay in its station's unsupplied set (seq 0: absent),
    // and whether its job had other stays when it was noted
    long long unsuppliedDate_ = -1;
    uint64_t unsuppliedSeq_ = 0;
    bool unsuppliedMulti_ = false;
    // the job's state folded over its stays up to this one, good while
    // fold_.valid (set on a prefix of the job's stays only)
    KeptFold fold_;
    // the fold that starts with this stay as held over the stays after it,
    // good while suf_.valid (set on a suffix of the job's stays only)
    KeptFold suf_;
    CStationJob* owner_;
    CCheckList checked_{this};
    CNetNeedList netNeeds_;
};

class TAV_API CStationJob : public CObject, public CListEntry<CStationJob> {
  public:
    static void* operator new(std::size_t size) {
        return CObject::operator new(size, JobContAdmin);
    }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    // Placed kind, no job and no station.
    CStationJob();
    explicit CStationJob(LinkType type);
    CStationJob(CJob* job, CStation* station);
    CStationJob(LinkType type, CJob* job, CObject* station);
    // Deletes the route stack; neither leaves the station nor the job.
    ~CStationJob() override;
    CStationJob(const CStationJob&) = delete;
    CStationJob& operator=(const CStationJob&) = delete;

    // ---- accessors ----
    CStationJobCont* GetJobCont() { return &cont_; }
    CJob* GetJob() const { return cont_.job_; }
    // defined in station.h
    inline CStation* GetStation() const;
    CObject* GetStationObj() const { return cont_.station_; }
    CStack* GetStack() const { return cont_.stack_; }
    bool IsPlaced() const { return cont_.placed_; }
    bool IsReady() const { return cont_.ready_; }
    bool IsSplitStopped() const { return cont_.splitStopped_; }
    bool IsInSetup() const { return cont_.inSetup_; }
    // The used setups, one per station setup that concerns the stay.
    CUsedSetups* GetSetups() { return &cont_.usedSetups_; }
    // Marks the stay as changing over (its phase is set by the caller).
    inline void NeedsSetup();
    int IsBusy() const { return cont_.processState_; }
    int GetProcessState() const { return cont_.processState_ != SjReady ? 1 : 0; }
    int GetBasicState() const { return cont_.parallelDown_ || cont_.splitStopped_ ? 1 : 0; }
    CStationDown* GetParallelDown() const { return cont_.parallelDown_; }
    // d, this stay's parallel down, goes: the stay lets go of it quietly.
    void LetGoParallelDown(CStationDown* d);
    int GetTime() const { return cont_.time_; }
    // The rests, run down to Watch first where the station's rests lag
    // (defined in station.h).
    inline int GetRestSetup() const;
    inline int GetRest() const;
    inline int GetRestForward() const;
    inline int GetRestSplit() const;
    // The station's lagging rests run down to Watch, before a rest is read;
    // its lag ends, before a rest or what decides whether one runs changes.
    inline void RestsCurrent() const;
    inline void RestsChanging() const;
    double GetSize() const { return cont_.size_; }
    double GetQuantity() const { return cont_.quantity_; }
    double GetSplitted() const { return cont_.splitted_; }
    double GetSplitQuan() const { return cont_.splitQuan_; }
    SplitMergeType GetSplitKind() const { return cont_.splitKind_; }
    long long GetEnterDate() const { return cont_.enterDate_; }
    long long GetReadyDate() const { return cont_.readyDate_; }
    // The Tcl value the enter date was set from (null: set as a number).
    Tcl_Obj* GetEnterGiven() const { return cont_.enterGiven_.get(); }
    // The enter date must not lie after Watch (the internal error otherwise);
    // a ready date before it moves to it. given: the Tcl value date was read
    // from, kept for the files.
    void PutEnterDate(long long date, Tcl_Obj* given = nullptr);
    // -1 (infinite) allowed; a date before the enter date is refused.
    void PutReadyDate(long long date);
    LinkType GetLinkType() const { return linkType_; }
    bool CanLeave() const { return canLeave_; }
    // The kernel marks a stay whose leave check it made by hand.
    void PutCanLeave(bool flag) { canLeave_ = flag; }
    // Whether a check of this stay's transfer runs: its leave check, an
    // entry check for it (with a technology's), or a trial transfer. Its
    // route stack must not change meanwhile, since the transfer takes its
    // next pass from it. A tentative station job is always under check.
    bool IsUnderCheck() const { return checks_ > 0 || linkType_ == LinkTentative; }
    // Marks sj as under check for the holder's lifetime.
    class CheckMark {
      public:
        explicit CheckMark(CStationJob* sj) : ref_(sj) {
            if (sj) ++sj->checks_;
        }
        ~CheckMark() {
            if (auto* sj = ref_.GetAs<CStationJob>()) --sj->checks_;
        }
        CheckMark(const CheckMark&) = delete;
        CheckMark& operator=(const CheckMark&) = delete;

      private:
        ObjRef ref_;
    };
    bool CanEnter() const { return canEnter_; }
    void PutEvent(CEvent* event) { cont_.event_ = event; }
    CEvent* GetEvent() const { return cont_.event_; }
    // The number of the execution that placed it (CEvent::GetExecNo).
    void PutEventNo(uint64_t number) { cont_.eventNo_ = number; }
    uint64_t GetEventNo() const { return cont_.eventNo_; }
    void setLastTransferStatus(TransferStatus s) { lastTransferStatus_ = s; }
    TransferStatus GetLastTransferStatus() const { return lastTransferStatus_; }
    int GetParallelCount() const { return cont_.parallelCount_; }
    void IncParallelCount(int delta) { cont_.parallelCount_ += delta; }
    int GetStationOrder() const { return cont_.stationOrder_; }
    void PutStationOrder(int order) { cont_.stationOrder_ = order; }
    void PutMergeKind(SplitMergeType kind) { cont_.mergeKind_ = kind; }
    SplitMergeType GetMergeKind() const { return cont_.mergeKind_; }
    // The job's supply and enable flag (false without a job).
    bool IsSupplied() const;
    bool GetEnable() const;
    // Whether the need network of the next step is met for the stay's
    // quantity there now: the transfer's pre-test, nothing debited. True
    // without a next pass or without a network.
    bool HasNeedCredits();

    // The station jobs of the neighbouring records in the job's list.
    CStationJob* NextStation() const;
    CStationJob* BeforeStation() const;

    // ---- computed queries ----
    // The innermost pass of the route stack; the checked pass without one.
    CPass* GetPass() const;
    CStep* GetNameStep() const;
    double GetStandardSize() const;
    double GetStandardQuantity() const;
    int GetLeadTime() const;
    // "ready", "setup", "busy" or the key of the busy load entry.
    const char* GetBusyName() const;
    CStationDown* GetDownObj() const;
    const char* GetDownName() const;
    bool IsBlocked() const;
    JobState GetJobState() const;
    // What GetJobState reads of the stay changed: the job folds its state
    // anew from here.
    void StateChanged();
    // The job's sequence ancestor; the station job of the first successor
    // of the innermost entry that has successors; whether any entry has one.
    CStationJob* SequenceAncestor() const;
    CStationJob* SequenceSuccessor() const;
    bool SequenceSuccessorExists() const;
    // The next pass of the route without changing the stack; null without a
    // stack or with an empty one (the station job is at its last pass).
    CPass* NextPass() const;
    // The stack's NextPass (index arithmetic included); null without a stack.
    CPass* NextPass(int* index);
    // A new route stack holding only pass.
    void SetPass(CPass* pass);
    void PutTime(int t) { cont_.time_ = t; }
    // Negative values are refused (invalid argument); infinite sizes allowed.
    void PutSize(double x);
    void PutQuantity(double x);

    // ---- the split plan (split.cpp) ----
    // Plans the next part: its amount by a fresh draw of the nearest split
    // distribution along the route, its rest by the split kind; registers it.
    void PutNextSplit();
    // The full amount that can be split: -1 for split kind none, else the
    // quantity (kind quantity) or the size; refresh reads the kind anew.
    double GetFullSplit(int refresh);
    // The kind the split setters count in: that of the nearest split step
    // along the route, quantity without one; the kind held stays.
    SplitMergeType GetRouteSplitKind() const;
    // The merging step a link to a station takes up: the route's merge step
    // when the job has a parent (the stay then holds no size of its own),
    // else null.
    CStep* LinkMerge() const;
    // Keeps the station's count of pending splits right: a placed station
    // job with a split rest of 0 or more and a part is counted once.
    void RegisterSplit();
    // The setters of the station-job command; a refusal changes nothing.
    void PutSplitQuan(double x);
    void PutSplitted(double x);
    void PutRestSplit(int r);
    // Stops or releases the split: the station job is blocked meanwhile.
    void PutSplitStopp(bool stop);
    bool IsSplitRegistered() const { return cont_.splitRegistered_ != 0; }
    // A part is planned and its split not stopped: the stay waits for it to
    // go. A split stopped before its first part lets the job go on whole once
    // its work has ended.
    bool WaitsForSplit() const {
        return cont_.splitRegistered_ != 0 &&
               (!cont_.splitStopped_ || cont_.splitted_ != 0 || cont_.processState_ != SjReady);
    }
    // Throw the null-pointer exception naming the operation for null.
    static void PutNextSplit(CStationJob* sj);
    static void PutSplitQuan(CStationJob* sj, double x);
    static void PutSplitted(CStationJob* sj, double x);
    static void PutRestSplit(CStationJob* sj, int r);

    // ---- job order keys ----
    long long GetPassValue() const;
    // Compares the own key with a key a taken from another station job:
    // 1 before, -1 after, 0 equal, 2 / -2 before / after unconditionally.
    int Tops(long long a) const;
    int GetPriority() const;
    long long OperationTime() const { return 0; }
    inline long long RemainingTime(bool) const;
    long long SlackTime() const;
    long long RemainingSteps(bool count) const;

    // ---- phases ----
    void PutRest(int t);
    void PutRestSetup(int t);
    void PutRestForward(int t);
    // Turning ready counts the stay as done for its step's credit, unless
    // restored (a load, whose credit lines give the count).
    void TurnBusy(StationJobState s, const char* name, bool restored = false);
    // Ends the phase whose rest ran out, then runs the ready after
    // handlers; answers whether a setup or busy phase ended (before the
    // handlers could start another).
    bool TurnBusyEnd();
    void TurnReady(bool on);
    // A user's removal: takes the station job off its station, runs the
    // station's leave after handlers on the released stay and deletes it;
    // the job, or null when it was not placed. A failing handler's error is
    // thrown once the stay is gone.
    CJob* UnPlace();
    // The same without a handler (undoing a placement that failed).
    CJob* UnPlaceQuietly();
    // Releases it from its station (leave event); the station job survives.
    CStationJob* Release();
    // The partners of the stay's route stack held by a parallel down; once
    // the stack let them go for good, each that still stands looks again.
    using HeldPartners = CSmallVec<ObjRef, 4>;
    HeldPartners PartnersHeld() const;
    static void LookAgain(const HeldPartners& held) {
        if (!held.Empty()) LookAgainAll(held);
    }
    // Finds the parallel down this stay is held by; a stay that holds one
    // with no partner left lets go of it.
    void UpdateParallelDown(bool recurse) {
        if ((cont_.parallelCount_ == 0 || !cont_.stack_) && !cont_.parallelDown_) return;
        FindParallelDown(recurse);
    }

    // ---- transfer checks (a tentative record stands in the check list) ----
    // May the job leave this station and enter the target of its next pass?
    // 0 leaves the records of the targets in the check list for Transfer;
    // any other code leaves the list as it was (empty). status 0 runs the
    // leave check, another value stands for its result (17 for a split).
    // A handler failing with an error rolls the check back and rethrows.
    TransferStatus CheckTransfer(CDate* date, bool* downFlag, long long limit,
                                 TransferStatus status);
    // The same for the station-job command: keeps earlier records and the
    // flags, does not roll back; the caller rolls back.
    TransferStatus CheckTransferCmd(CDate* date, bool* downFlag, TransferStatus status);
    // The last transfer status while its obstacle visibly persists, else 0.
    // *next: the next pass the test read (left alone when it read none).
    TransferStatus precheckTransfer(bool* downFlag, long long limit, CPass** next = nullptr);
    // The need pre-test of entering next: the network of its step, if any,
    // for the job's quantity there.
    TransferStatus PrecheckNeed(CPass* next);
    void Checked(CStationJobCont* record);
    CStationJobCont* CheckedBranch(CBranch* branch, CPass* pass, CStationJobCont* record);
    CStationJobCont* CheckedTech(CTech* tech, CPass* pass, CStationJobCont* record);
    CStationJobCont* CheckedBranch(CStationJobCont* record);
    // A pass attribute of a tentative target: pass, then the records from
    // record (the last one when null) along their stack parents, then the
    // own route stack from its second entry outward; def when none sets it.
    int CheckInt(int def, CPass* pass, CStationJobCont* record, int (CPass::*get)() const,
                 int inherit);
    int CheckTime32(int def, CPass* pass, CStationJobCont* record, int (CPass::*get)() const,
                    int inherit);
    // Answered in line where the look-up would find nothing beyond the pass:
    // no record, none checked, one stack entry.
    double CheckDouble(double def, CPass* pass, CStationJobCont* record,
                       double (CPass::*get)() const, double inherit) {
        if (pass) {
            const double v = (pass->*get)();
            if (v != inherit) return v;
        }
        if (!record && !cont_.checked_.Last()) {
            const CStackEntry* e = cont_.stack_ ? cont_.stack_->First() : nullptr;
            if (!e || !e->NextRight()) return def;
        }
        return LookUpDouble(def, record, get, inherit);
    }
    bool CheckBool(bool def, CPass* pass, CStationJobCont* record, bool (CPass::*get)() const,
                   bool inherit);
    // Withdraws the records after upTo (all for null) from their stations;
    // a non-zero status also deletes them.
    void CheckRollback(CStationJobCont* upTo, TransferStatus status);
    void CheckRollback(TransferStatus status) { CheckRollback(nullptr, status); }
    // Withdraws and deletes records from the last while more than keep stand.
    void CheckRollback(int keep);
    // The range of record first: first and the records after it up to the
    // next one with first's stack parent (returned; null at the end).
    CStationJobCont* CheckRangeEnd(CStationJobCont* first) const;
    // Withdraws and deletes the records of first's range (a branch record
    // restores its active direction).
    void CheckDropRange(CStationJobCont* first);
    CStationJobCont* CheckFreeze() { return cont_.checked_.Last(); }
    CCheckList* GetCheckedStations() { return &cont_.checked_; }
    int GetCheckLength() const { return cont_.checked_.Length(); }
    SplitMergeType TransferIsMerge() const;
    // The check stack of a tentative station job: itself, the records it is
    // nested in, then the route stack being left from its second entry.
    CObject* NextCheckStackEntry(CObject* at) const;
    int GetCheckStackLength() const;
    CObject* GetCheckStackEntry(int n) const;
    int GetCheckStackParallel() const;
    // Executes a successful check: enters every station of the check list
    // with its route stack (stack: the rest of the route being left, owned
    // by the call). The station job entered last; null when one refused.
    CStationJob* Transfer(bool replay, CStack* stack, int logIndex);
    // In a replay: takes the logged rests of entry logIndex of the step
    // when it logged this station and pass; false otherwise.
    bool RestoreLogged(CStation* station, int logIndex);
    // The technology's embedded station job as the handlers of a pass see
    // it, and its release after the check.
    void PrepareAsCheck(CPass* pass, CObject* tech, CJob* job);
    void ReleaseCheck();

    // ---- relations ----
    // A different old stack is deleted; the new one is owned and scanned.
    void AttachStack(CStack* stack);
    CStack* DetachStack();
    void ScanStack();
    // What ScanStack does for this stay beyond the relations: its last-pass
    // count and its name step. For a stay whose relations a ScanStack of an
    // earlier stay of its job has just made again.
    void RescanOwn();
    // A digest of the relations of the stays of this stay's job, its parent
    // and its children: partners, sequence links, counts, parallel downs
    // (the checks of the relinking).
    uint64_t RelationDigest() const;
    bool IsSequenceReady(CStackEntry* entry) const;
    bool IsParallelReady() const;

    // Null-safe forms.
    static CStationJobCont* GetJobCont(CStationJob* sj) { return sj ? &sj->cont_ : nullptr; }
    static CJob* GetJob(const CStationJob* sj) { return sj ? sj->GetJob() : nullptr; }
    static inline CStation* GetStation(const CStationJob* sj);
    static bool IsReady(const CStationJob* sj) { return sj && sj->IsReady(); }
    static int IsBusy(const CStationJob* sj) { return sj ? sj->IsBusy() : 0; }
    static CPass* GetPass(const CStationJob* sj) { return sj ? sj->GetPass() : nullptr; }
    static JobState GetJobState(const CStationJob* sj) { return sj ? sj->GetJobState() : JsNone; }
    static bool IsBlocked(const CStationJob* sj) { return sj && sj->IsBlocked(); }

  private:
    static void LookAgainAll(const HeldPartners& held);
    friend class CStation;
    friend class CJob;

    void FindParallelDown(bool recurse);
    // Deletes the route stack of a tied stay that goes; the partners held by
    // a parallel down look again.
    void DeleteTiedStack();
    // After a relink: the earlier stays held by a parallel down look again.
    void LetGoEarlierHolds();

    // CheckDouble past the pass: the records, then the route stack.
    double LookUpDouble(double def, CStationJobCont* record, double (CPass::*get)() const,
                        double inherit);

    TransferStatus CheckTransferRun(CDate* date, bool* downFlag, long long limit,
                                    TransferStatus status, bool cmd);
    TransferStatus CheckTransferSteps(CDate* date, bool* downFlag, long long limit,
                                      TransferStatus status, bool cmd);
    // Withdraws a record from its target (a station's tentative list).
    static void Withdraw(CStationJobCont* record, bool restore);
    // Every entry from the innermost up to the first parallel one (that one
    // included or not) has a pass with the return flag.
    bool ReturnsToParallel(bool including) const;
    // The next pass (at index, as NextPass gives it) lies beyond the stack's
    // first parallel entry while the parallel partners are not ready: the
    // transfer check answers its leave check there.
    bool WaitsForPartners(int index) const;
    bool HasLivingChild() const;
    // A split part whose next pass is its merge step while its work goes on
    // here (its forward time over) or an earlier stay that sent it ahead
    // stands: it moves there once that work ends and that stay has left, so
    // that it merges once.
    bool WaitsToMerge(const CPass* next) const;
    // A part made whole at its merge step by its own parts while earlier
    // stays of it still stand: it stays there, and merges on once those
    // have left (CStation::MergeLeftAlone).
    bool WaitsAtMerge() const;
    bool IsListedByJob() const;
    // Whether the sequence ancestor of an entry of the route stack, walked
    // from the innermost, can leave its station now.
    bool PredecessorCanLeave();

    bool canLeave_ = false;
    int checks_ = 0;
    CStationJobCont cont_;
    bool canEnter_ = false;
    LinkType linkType_;
    ObjRef nameStep_;
    // A tentative record's station job: the station job whose check list
    // holds the record.
    CStationJob* checkedBy_ = nullptr;
    TransferStatus lastTransferStatus_ = static_cast<TransferStatus>(0);
    // The station whose transfer walks pass over this stay unasked: its last
    // check there found the job unsupplied, and the job was never supplied
    // since (null: none).
    CStation* passedOver_ = nullptr;
    // The group of stays waiting on one target that this stay belongs to at
    // its station (CTargetWait::mark; 0: none).
    uint64_t waitMark_ = 0;
    friend class PassOverWalk;
};

inline CPass* CStationJob::NextPass() const {
    // A missing or empty route has no next pass: the job stays at its last one.
    if (!cont_.stack_ || !cont_.stack_->First()) return nullptr;
    return cont_.stack_->NextPassKept();
}

}  // namespace tav

#endif
