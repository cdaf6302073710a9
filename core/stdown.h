// Station downs. A station holds a list of named downs: breakdowns drawn
// from a failure and a repair distribution, off times that follow a plan and
// stops that a trigger or a hand switches. An active down locks the input,
// the output or both. The list caches the down that turns next, the next
// scheduled down, the first active down, the first down of each trigger and
// the ready1st down; every change marks it, and the next lookup
// recalculates (which may log a change of the first active down).
#ifndef TAV_STDOWN_H
#define TAV_STDOWN_H

#include <cstdint>
#include <vector>

#include "date.h"
#include "def.h"
#include "hashlist.h"
#include "kept.h"
#include "shift.h"

namespace tav {

class CDistrib;
class CPlan;
class CStation;
class CStationJob;
class CStationDownList;

class TAV_API CStationDown : public CHashListElement<CStationDown> {
  public:
    CStationDown();
    // Marks the station's list, leaves it, and releases the plan and the
    // distributions.
    ~CStationDown();
    CStationDown(const CStationDown&) = delete;
    CStationDown& operator=(const CStationDown&) = delete;

    CStation* GetStation() const { return station_; }
    void SetStation(CStation* station) { station_ = station; }
    CPlan* GetPlan() const { return plan_; }
    CDistrib* GetMTTF() const { return mttf_; }
    CDistrib* GetMTTR() const { return mttr_; }
    bool GetDown() const { return down_; }
    long long GetDate() const { return date_; }
    bool GetScheduled() const { return scheduled_; }
    bool GetCatchUp() const { return catchUp_; }
    CPeriod* GetDelay() { return &delay_; }
    long long GetDelaySeconds() const { return delay_.IsInf() ? 0 : delay_.Get(); }
    DownLockType GetLock() const { return lock_; }
    DownTriggerType GetTrigger() const { return trigger_; }

    // Takes the plan's state and next turn at Watch (never without a plan).
    // The plan's other downs take them again too, unless alone (a load,
    // whose lines restore their states and dates).
    void PutPlan(CPlan* plan, bool alone = false);
    // Re-applies the plan held; nothing without one.
    void Synchronize();
    void PutMTTF(CDistrib* distrib);
    void PutMTTR(CDistrib* distrib);
    // Stores the flag and recalculates the list at once (a change of the
    // first active down is logged).
    void PutDown(bool flag);
    // The same by hand (the `state` words): a turn also goes into the
    // station's history.
    void PutDownByHand(bool flag);
    // Any negative date means never (-1).
    void PutDate(long long date);
    void PutScheduled(bool flag) { scheduled_ = flag; }
    void PutCatchUp(bool flag) { catchUp_ = flag; }
    // The new type acts from the next lookup.
    void PutLock(DownLockType lock);
    void PutTrigger(DownTriggerType trigger);
    // -1 for never, 0 when overdue, else the date minus Watch.
    long long GetRest() const;
    // Flips the state, records the switch and computes the next turn.
    void Turn();

    // Forms for a down that may be null.
    static const char* GetName(const CStationDown* d) { return d ? d->GetId() : nullptr; }
    // Tells this down from a later one made at its address.
    uint64_t GetSerial() const { return serial_; }
    // Station jobs of partners that hold this down as their parallel down;
    // they let go of it before it is freed.
    void AddHolder(CStationJob* sj) {
        holders_.push_back(sj);
        ++allHolders_;
    }
    void DropHolder(CStationJob* sj);
    // Whether any stay holds a down as its parallel down.
    static bool AnyHolder() { return allHolders_ != 0; }

  private:
    std::vector<CStationJob*> holders_;
    // the holders of all downs
    static inline long long allHolders_ = 0;
    static inline uint64_t lastSerial_ = 0;
    void Mark();
    void Changing();

    const uint64_t serial_ = ++lastSerial_;

    CStation* station_ = nullptr;
    CPlan* plan_ = nullptr;
    CDistrib* mttf_ = nullptr;
    CDistrib* mttr_ = nullptr;
    bool down_ = false;
    long long date_ = -1;
    // the turns at one model time in one run: times of 0 both ways would
    // turn without end
    CInstantCount turns_;
    bool scheduled_ = false;
    bool catchUp_ = false;
    CPeriod delay_;
    DownLockType lock_ = DlAll;
    DownTriggerType trigger_ = DtNone;
};

class TAV_API CStationDownList : public CHashList<CStationDown> {
  public:
    CStationDownList() { ++liveOutputs_; }
    ~CStationDownList();

    // True when no station's list is marked or had an active output-locked
    // down at its last recalculation: then every lookup of an output down
    // answers none and recalculates nothing.
    static bool NoOutputDowns() { return liveOutputs_ == 0; }
    // Whether this list counts among those (the end-of-step check).
    bool LiveOutput() const { return marked_ || output_; }
    static long long LiveOutputs() { return liveOutputs_; }

    // The caches of the last recalculation (no recalculation).
    CStationDown* Down1stReadyOnly() const { return ready1st_; }
    CStationDown* CachedFirstDown() const { return first_; }
    CStationDown* CachedNextTurn() const { return nextTurn_; }
    CStationDown* NextScheduled() const { return nextScheduled_; }
    CStationDown* TriggerDown(DownTriggerType t) const { return triggers_[t]; }
    bool IsMarked() const { return marked_; }
    void Mark() {
        SetMarked();
        tav::Mark(Change::StayStates);
    }
    bool Empty() const { return Length() == 0; }

    // Recalculates the caches of station's list; a change of the first
    // active down runs station->DownChange.
    void Restore(CStation* station);
    // Recalculates when marked.
    void Update(CStation* station) {
        if (marked_) Restore(station);
    }
    // The first active down with the lock (DlAll: any active down); the list
    // must be up to date.
    CStationDown* FirstDown(DownLockType lock) const;
    // The triggers of a station job's enter, leave, ready or a change of the
    // first job (ready1st).
    void Triggered(CStation* station, CStationJob* sj, DownTriggerType trigger);
    // A removed down: every cache forgets it.
    void Forget(CStationDown* d);

  private:
    void SetMarked() {
        if (!LiveOutput()) ++liveOutputs_;
        marked_ = true;
    }
    // the lists that are marked or had an output down (LiveOutput)
    static inline long long liveOutputs_ = 0;
    CStationDown* nextTurn_ = nullptr;
    CStationDown* nextScheduled_ = nullptr;
    CStationDown* first_ = nullptr;
    CStationDown* triggers_[5] = {};
    CStationDown* ready1st_ = nullptr;
    // the first active output-locked down at the last recalculation
    CStationDown* output_ = nullptr;
    bool marked_ = true;
};

}  // namespace tav

#endif
