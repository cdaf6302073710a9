// Value records embedded in jobs, passes, setups, stations and steps: the
// demand (CNeed), the system and busy dates (CMonitor) and the job-splitting
// settings of a step (CSplit), with the words of the station-job phases.
//
// Where a caller may hold a null record, the static overloads taking the
// record's pointer answer neutrally (getters) or do nothing (setters), or
// throw the null-pointer exception where a null record is a fault.
#ifndef TAV_LOGISTIC_H
#define TAV_LOGISTIC_H

#include "def.h"
#include "kept.h"

namespace tav {

class CDistrib;

// Words of the station-job phases, indexed by StationJobState; the named busy
// types (3) share the empty word.
TAV_API extern const char* const BusyString[4];

// "ready" 0, "setup" 1, "busy" 2, any other text (also empty or null) 3.
TAV_API int busystringToBusystate(const char* text);
// The word of a phase; "" for a code outside 0..3.
TAV_API const char* busystringToBusystate(int state);

class TAV_API CNeed {
  public:
    CNeed() = default;
    CNeed(bool quantityDependent, bool setup, double quantity, double size, int priority);

    // state must lie in 0..3, else InternalErrorException and no change.
    void PutBusyType(int state);
    // The busy type; *name, when given, receives its word.
    StationJobState GetBusyType(const char** name = nullptr) const;
    void PutSetup(bool flag) { busyType_ = flag ? SjSetup : SjBusy; }
    bool GetSetup() const { return busyType_ == SjSetup; }

    // Latest due date; refused (std::invalid_argument) when it is set and
    // earlier than the earliest due date, or the earliest due date is unset.
    void PutSET(long long date);
    // Earliest due date; refused when the latest is set and date is unset or later.
    void PutFET(long long date);
    void PutFBT(long long date) { FBT_ = date; }
    void PutTime(int seconds) { time_ = seconds; }
    void PutForwardTime(int seconds) { forwardTime_ = seconds; }
    void PutSize(double value) { size_ = value; }
    void PutQuantity(double value) { quantity_ = value; }
    void PutQuantDep(bool flag) { quantityDependent_ = flag; }
    void PutPriority(int value) {
        if (value > 0) Mark(Change::Priorities);
        priority_ = value;
    }

    int GetTime() const { return time_; }
    int GetForwardTime() const { return forwardTime_; }
    double GetSize() const { return size_; }
    double GetQuantity() const { return quantity_; }
    bool GetQuantDep() const { return quantityDependent_; }
    long long GetSET() const { return SET_; }
    long long GetFET() const { return FET_; }
    long long GetFBT() const { return FBT_; }
    int GetPriority() const { return priority_; }

    // Copies every field into target; a null target throws InternalErrorException.
    void CopyTo(CNeed* target) const;
    void CleanUp() {}

    // Null-safe forms.
    static void PutSetup(CNeed* need, bool flag);
    static void PutFBT(CNeed* need, long long date);
    static void PutTime(CNeed* need, int seconds);
    static void PutForwardTime(CNeed* need, int seconds);
    static void PutSize(CNeed* need, double value);
    static void PutQuantity(CNeed* need, double value);
    static void PutQuantDep(CNeed* need, bool flag);
    static void PutPriority(CNeed* need, int value);
    static int GetTime(const CNeed* need) { return need ? need->time_ : -1; }
    static int GetForwardTime(const CNeed* need) { return need ? need->forwardTime_ : -1; }
    static double GetQuantity(const CNeed* need) { return need ? need->quantity_ : 0.0; }
    static bool GetQuantDep(const CNeed* need) { return need && need->quantityDependent_; }
    static long long GetFET(const CNeed* need) { return need ? need->FET_ : -1; }
    static long long GetFBT(const CNeed* need) { return need ? need->FBT_ : -1; }
    // A null need throws NullpointerException naming "CopyTo".
    static void CopyTo(const CNeed* need, CNeed* target);

  private:
    int time_ = 0;
    int forwardTime_ = -1;
    double size_ = 0.0;
    double quantity_ = 1.0;
    bool quantityDependent_ = true;
    StationJobState busyType_ = SjBusy;
    long long SET_ = -1;
    long long FET_ = 0;
    long long FBT_ = 0;
    int priority_ = 0;
};

// Dates are seconds; -1 means unknown or not yet. Setters take a date later
// than Watch (or negative) as "not yet".
class TAV_API CMonitor {
  public:
    void Reset() { *this = CMonitor(); }
    void CleanUp() { Reset(); }

    void PutSysEnter(long long date);
    void PutFirstBusyDate(long long date);
    void PutLastBusyDate(long long date);
    void PutSysLeaveDate(long long date);
    // Work begins or resumes now.
    void StartBusy();
    // Ends busy time now when it has begun by now; else nothing to end.
    void EndBusy();
    // Clamps the dates to date when statistics restart there: the enter date
    // to at most date; the leave and first busy dates to date when unset or
    // not earlier; the last busy date to date unless set and earlier.
    void ClampTo(long long date) {
        if (sysEnter_ > date) sysEnter_ = date;
        if (sysLeave_ < 0 || sysLeave_ >= date) sysLeave_ = date;
        if (firstBusy_ < 0 || firstBusy_ >= date) firstBusy_ = date;
        if (lastBusy_ < 0 || lastBusy_ >= date) lastBusy_ = date;
    }

    long long GetSysEnterDate() const { return sysEnter_; }
    long long GetSysLeaveDate() const { return sysLeave_; }
    long long GetFirstBusyDate() const { return firstBusy_; }
    long long GetLastBusyDate() const { return lastBusy_; }

    // Dates for statistics, clipped to Start..Watch.
    long long GetRealSysEnterDate() const;
    long long GetRealSysLeaveDate() const;
    long long GetRealFirstBusyDate() const;
    long long GetRealLastBusyDate() const;

    // Null-safe forms.
    static long long GetSysEnterDate(const CMonitor* m) { return m ? m->sysEnter_ : 0; }
    static long long GetSysLeaveDate(const CMonitor* m) { return m ? m->sysLeave_ : 0; }
    static long long GetFirstBusyDate(const CMonitor* m) { return m ? m->firstBusy_ : 0; }
    static long long GetRealSysEnterDate(const CMonitor* m) {
        return m ? m->GetRealSysEnterDate() : 0;
    }
    static long long GetRealSysLeaveDate(const CMonitor* m) {
        return m ? m->GetRealSysLeaveDate() : -1;
    }
    static long long GetRealFirstBusyDate(const CMonitor* m) {
        return m ? m->GetRealFirstBusyDate() : 0;
    }
    static long long GetRealLastBusyDate(const CMonitor* m) {
        return m ? m->GetRealLastBusyDate() : -1;
    }

  private:
    long long sysEnter_ = 0;
    long long sysLeave_ = -1;
    long long firstBusy_ = -1;
    long long lastBusy_ = -1;
};

// The split settings hold a counted reference on their quantity distribution.
class TAV_API CSplit {
  public:
    CSplit() = default;
    CSplit(const CSplit& other);
    CSplit& operator=(const CSplit& other);
    ~CSplit();

    // Drops the distribution reference.
    void CleanUp();

    // Releases the old distribution and references the new one; a distribution
    // on a split of kind none makes it split by quantity.
    void PutQuantityDistrib(CDistrib* distrib);
    CDistrib* GetQuantityDistrib() const { return quantityDistrib_; }
    void PutMergeKill(bool flag) { mergeKill_ = flag; }
    bool GetMergeKill() const { return mergeKill_; }
    void PutSplitKind(SplitMergeType kind) { splitKind_ = kind; }
    SplitMergeType GetSplitKind() const { return splitKind_; }
    void PutMergeKind(SplitMergeType kind) { mergeKind_ = kind; }
    SplitMergeType GetMergeKind() const { return mergeKind_; }
    // The split pattern; null until one is set.
    void PutPattern(const char* text) { pattern_ = text; }
    const char* GetPattern() const { return pattern_.GetString(); }

    // Null-safe forms: the setters throw NullpointerException for a null split.
    static void PutQuantityDistrib(CSplit* split, CDistrib* distrib);
    static void PutMergeKill(CSplit* split, bool flag);
    static CDistrib* GetQuantityDistrib(const CSplit* split) {
        return split ? split->quantityDistrib_ : nullptr;
    }
    static bool GetMergeKill(const CSplit* split) { return split && split->mergeKill_; }

  private:
    CDistrib* quantityDistrib_ = nullptr;
    bool mergeKill_ = false;
    SplitMergeType splitKind_ = SmNone;
    CString pattern_;
    SplitMergeType mergeKind_ = SmNone;
};

}  // namespace tav

#endif
