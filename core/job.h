// Jobs: orders that travel through the stations along their routes. A job
// carries its spec (the variant that selects the passes), its need (dates,
// priority, size, quantity), its stays at stations in its own order, the
// links to its parent and children, and its monitor.
//
// Supplied: the system enter date is >= 0 and not after Watch. Left: the
// system leave date is >= 0 and not after Watch.
#ifndef TAV_JOB_H
#define TAV_JOB_H

#include <cstddef>
#include <cstdint>

#include "date.h"
#include "def.h"
#include "hash.h"
#include "jobmon.h"
#include "list.h"
#include "logistic.h"
#include "object.h"
#include "stjob.h"

namespace tav {

class CJob;
class CJobSample;
class CSample;
class CStation;
class CStack;
class CPass;
class CTech;
template <typename T>
class PropertyManager;

class TAV_API CJobChildCont : public CObject, public CListEntry<CJobChildCont> {
  public:
    static void* operator new(std::size_t size) {
        return CObject::operator new(size, JobChildContAdmin);
    }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    CJobChildCont(CJob* parent, CJob* child) : parent_(parent), child_(child) {}

    // 1 (refused) for a missing parent, a negative id or one a sibling holds.
    int PutId(int id);
    int GetId() const { return id_; }
    // A link without parent throws the null-pointer exception.
    void PutAlive(bool flag);
    bool IsAlive() const { return alive_; }
    // The unit a split part was made in (none for a parent linked by hand):
    // the parent's splitted value counts in it.
    void PutSplitKind(SplitMergeType kind) { splitKind_ = kind; }
    SplitMergeType GetSplitKind() const { return splitKind_; }
    CJob* GetParentJob() const { return parent_; }
    CJob* GetChildJob() const { return child_; }

    static int GetId(const CJobChildCont* l) { return l ? l->id_ : 0; }
    static int PutId(CJobChildCont* l, int id) { return l ? l->PutId(id) : 1; }

  private:
    friend class CJob;
    CJob* parent_;
    CJob* child_;
    int id_ = 0;
    bool alive_ = true;
    SplitMergeType splitKind_ = SmNone;
};

class TAV_API CJob : public CObject {
  public:
    static void* operator new(std::size_t size) { return CObject::operator new(size, JobAdmin); }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    CJob();
    // Leaves no link behind: off its stations, off its parent and children.
    ~CJob() override;
    CJob(const CJob&) = delete;
    CJob& operator=(const CJob&) = delete;

    static PropertyManager<CJob>& getPropManager();

    void CleanUp();
    void CopyTo(CJob* other) const;

    // Re-resolves the passes of every route stack for the new spec.
    void PutSpec(const char* value);
    const char* GetSpec() const { return spec_.GetString(); }
    // Its stays' stations take the change into their phase ends.
    void PutEnable(bool flag);
    bool GetEnable() const { return enable_; }

    // ---- need ----
    CNeed* GetNeed() { return &need_; }
    const CNeed* GetNeed() const { return &need_; }
    void PutSize(double x);
    void PutQuantity(double x);
    double GetSize() const { return need_.GetSize(); }
    double GetQuantity() const { return need_.GetQuantity(); }
    void PutPriority(int p) { need_.PutPriority(p); }
    int GetPriority() const { return need_.GetPriority(); }
    void PutFBT(long long d);
    void PutFET(long long d) { need_.PutFET(d); }
    void PutSET(long long d) { need_.PutSET(d); }
    long long GetFBT() const { return need_.GetFBT(); }
    long long GetFET() const { return need_.GetFET(); }
    long long GetSET() const { return need_.GetSET(); }

    // ---- monitor ----
    CJobMonitor* GetMonitor() { return &monitor_; }
    void PutSysEnterDate(long long d);
    void PutSysLeaveDate(long long d) { monitor_.Dates()->PutSysLeaveDate(d); }
    void PutLastBusyDate(long long d) { monitor_.Dates()->PutLastBusyDate(d); }
    // Every station holding the job recounts when the date changes between
    // set and unset.
    void PutFirstBusyDate(long long d);
    // The same while a saved state is restored: each stay of the job is
    // recounted alone, so that restoring the dates of n jobs at a station
    // stays linear in n.
    void RestoreFirstBusyDate(long long d);
    long long GetSysEnterDate() const { return monitor_.Dates()->GetSysEnterDate(); }
    long long GetSysLeaveDate() const { return monitor_.Dates()->GetSysLeaveDate(); }
    long long GetFirstBusyDate() const { return monitor_.Dates()->GetFirstBusyDate(); }
    long long GetLastBusyDate() const { return monitor_.Dates()->GetLastBusyDate(); }
    bool IsSupplied() const {
        const long long e = GetSysEnterDate();
        return e >= 0 && e <= Watch;
    }
    // May the job be supplied? Every station of its stays checks, in list
    // order; the first refusal answers (a null or supplied job: TsError).
    // pending: whether all of them expect the supply to come.
    TransferStatus CheckSupply(bool* pending);
    bool HasLeaved() const {
        const long long l = GetSysLeaveDate();
        return l >= 0 && l <= Watch;
    }
    void Supply();
    void UnSupply();
    void ClearCTime();
    // Before the job's supply or enable changes: the lagging rests of the
    // stations of its stays catch up and lag no more (station.h).
    void RestsChanging();
    void StopBusy(const CStationJob* except);
    int CountUnfinished(const CStationJob* except) const;
    // Whether CountUnfinished is not 0; stops at the first one found.
    bool HasUnfinished(const CStationJob* except) const;
    // The same over the job's own stays, its children left out.
    bool StaysUnfinished(const CStationJob* except) const;

    // ---- states ----
    // The stays fold in list order (then the children); each stay keeps
    // the fold up to itself, good until a stay at or before it changes
    // (DropFold), the list changes there, or a station's downs or block
    // change (StayStatesEpoch).
    JobState GetJobState(CStationJob** out) const;
    JobState GetState() const { return GetJobState(nullptr); }
    // The state as the kept folds give it is the state a walk of every stay
    // and child gives (the end-of-step check, kept.h); true where reading a
    // stay would recalculate a marked down list.
    bool FoldHolds() const;
    // The folds kept from the stay from on are no longer good.
    void DropFold(CStationJobCont* from) const;
    // A stay also keeps the fold that starts with itself as held over the
    // stays after it, good until a stay at or after it changes, a stay is
    // inserted after it, or StayStatesEpoch moves.
    // Made once the job's first stay went from a long list, so that
    // removing every stay from the front stays linear. The suffix folds
    // kept up to the stay to are no longer good.
    void DropSuffix(CStationJobCont* to) const;
    // 0 down, 1 blocked, 2 not in process, 3 in process.
    int GetJobSubState(int state) const;
    int GetJobReadyState() const;
    void LogMonitorState();

    // ---- stations ----
    CList<CStationJobCont>* Stations() { return &stations_; }
    void AppendStation(CStationJob* sj, int position);
    void RemoveStation(CStationJob* sj);
    void NoteStays();
    CStationJob* NextStation(const CStationJob* sj) const;
    CStationJob* FirstStation() const;
    CStationJob* LastStation() const;
    CStationJob* GetJobContIndex(int i);
    int countStations() const { return stations_.ListLength(); }
    // How many of the stays hold a route stack: without any, a scan of the
    // stays' relations has nothing to link.
    int CountStackedStays() const { return stackedStays_; }
    void StackedStaysChanged(int delta) { stackedStays_ += delta; }
    int FindJobCont(const CStationJob* sj);
    CStationJob* IsInStation(const CStation* station) const;
    CPass* GetPass() const;
    CTech* GetTech() const;
    // Places the job with the route stack (owned by the call) at station, or
    // at the target of the stack's first pass; null when it cannot be placed.
    // With check, the entry check decides and the job enters by a transfer;
    // without, it is linked directly, as type says (placed or restored).
    CStationJob* Place(CStack* stack, CStation* station, int position, bool check = false,
                       EnterType type = EnterPlaced);
    // May the job enter station (or the target of the stack's first pass)
    // with the route stack (kept by the caller)? The records of a successful
    // check stay in the check link for the caller to roll back; keep false:
    // the caller rolls them back at once (CStation::CheckEnter).
    TransferStatus CheckEnter(CStack* stack, CStation* station, CDate* date, bool* pending,
                              bool keep = true);
    // The station job used for the checks of this job, made on first use.
    CStationJob* GetCheckLink();
    // Takes the job off the stations it stands at now (UnPlace of each
    // stay); false when one could not be removed. Stays that leave handlers
    // make meanwhile remain. A failing handler's error is thrown once every
    // stay is off.
    bool UnPlace();

    // ---- family ----
    // A parent that is this job or one of its descendants is refused
    // (std::invalid_argument).
    CJobChildCont* PutParent(CJob* parent);
    void RemoveParent();
    CJobChildCont* GetParent() const { return parent_; }
    CJob* GetParentJob() const { return parent_ ? parent_->parent_ : nullptr; }
    // The parent while this job is a part not merged back yet, else null.
    CJob* GetLiveParentJob() const {
        return parent_ && parent_->IsAlive() ? parent_->parent_ : nullptr;
    }
    CJobChildCont* GetNextChild(const CJobChildCont* link, bool aliveOnly) const;
    CList<CJobChildCont>* Children() { return &children_; }
    // Whether other is this job or one of its ancestors.
    bool IsSelfOrAncestor(const CJob* other) const;
    // Job families are walked recursively (states, unfinished stays, route
    // scans): a link may make them at most this many generations deep.
    static constexpr int kMaxFamilyDepth = 1000;
    // Whether this job, with its descendants, may become a child of parent.
    bool FamilyFits(const CJob* parent) const;

    double getSplitValue() const { return splitValue_; }
    void setSplitValue(double v) { splitValue_ = v; }
    // From its first part split off until its last part merged back: one of
    // the stays of a job that split is held by its split (parts still to
    // split off there, or to merge back at a merge stay), parts it split off
    // have not merged back, or it is such a part itself. (Defined with the
    // splitting.)
    bool HasSplitInProgress() const;
    void setParentSplitValue(double v) { parentSplitValue_ = v; }
    // The ancestor can be a stay of another job of the family: kept by
    // identity, it reads null once that stay is gone.
    CStationJob* getSequenceAncestor() const;
    void setSequenceAncestor(CStationJob* sj);

    // ---- samples (defined with the sources) ----
    // The samples that use the job as template, in the order they took it.
    void AppendSample(CSample* sample);
    void RemoveSample(CSample* sample);
    // The first for null, else the one after sample; null at the end and for
    // a sample of another job.
    CSample* NextSample(const CSample* sample) const;
    // Sample i; IndexOutOfRangeException outside 1..length.
    CSample* GetSample(int i);
    // 1-based position; 0 when absent.
    int FindSample(const CSample* sample);
    int GetSampleLength() const { return samples_.ListLength(); }
    // Removes every sample from its source (the job is going).
    void DropSamples();
    // The samples' stacks take the passes for spec.
    void ResolveSamples(const char* spec);

    // Null-safe forms.
    static bool IsSupplied(const CJob* j) { return j && j->IsSupplied(); }
    static bool HasLeaved(const CJob* j) { return j && j->HasLeaved(); }
    static bool GetEnable(const CJob* j) { return j && j->enable_; }
    static CStationJob* FirstStation(const CJob* j) { return j ? j->FirstStation() : nullptr; }

  private:
    // Pushes the directions that the branches at the top of stack hand out
    // (for a direction into a technology, its own pass and then the pass of
    // the step it enters) until a target is no branch; false when a branch
    // hands out nothing or comes back.
    bool ResolveBranches(CStack* stack);
    // Makes the suffix folds of every stay from the last one back; the
    // stays are read in the current epoch already, so reading them again
    // changes nothing.
    void BuildSuffix() const;
    // GetJobState of a supplied job that has not left, by walking its stays.
    JobState FoldState(CStationJob** out) const;
    // GetJobState by a walk of every stay and child, keeping nothing.
    JobState PlainState(CStationJob** out) const;
    // Whether a stay of the job or of a child stands at a station whose down
    // list awaits recalculation.
    bool ReadsMarkedDowns() const;
    JobState StateOf(CStationJob** out) const;
    // The stay c leaves the list: the suffix folds before it go.
    void SuffixRemove(CStationJobCont* c);

    CString spec_;
    bool enable_ = true;
    CList<CStationJobCont> stations_;
    // The last stay inserted by position: every stay up to it is positioned,
    // none higher than it, so an insertion by a position not below its own
    // need not walk them. Null when unknown.
    CStationJobCont* positionedTo_ = nullptr;
    // the last stay whose fold is good (null: none), and the station states
    // the folds were made with
    mutable CStationJobCont* foldTo_ = nullptr;
    mutable uint64_t foldEpoch_ = 0;
    // the first stay whose suffix fold is good (all after it are; null:
    // none), the station states they were made with, and whether the next
    // complete walk makes them
    mutable CStationJobCont* sufFrom_ = nullptr;
    mutable uint64_t sufEpoch_ = 0;
    mutable bool wantSuffix_ = false;
    int stackedStays_ = 0;
    CList<CJobSample> samples_;
    CJobChildCont* parent_ = nullptr;
    double splitValue_ = 0.0;
    double parentSplitValue_ = 0.0;
    ObjRef sequenceAncestor_;
    CStationJob* checkLink_ = nullptr;
    CNeed need_{true, false, 1.0, 1.0, 0};
    CJobMonitor monitor_;
    CList<CJobChildCont> children_;
};

// The dated clean-up of every job's monitor at Watch.
TAV_API void JobStatisticsClear();

}  // namespace tav

#endif
