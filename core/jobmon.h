// Job monitors: a job's system and busy dates and the history of how long it
// spent in each state, by state name ("on" names: busy names and "block";
// "down" names), separately at machines and at queues. The history is split
// into periods; the state that runs since `since` is closed into the period
// of the current name's record at every change and read as the running
// interval meanwhile. Names are interned (statename.h); a period keeps its
// records in a small array in the order the names first came. Where names are
// listed they come in the order a string-keyed CHashTable filled in that
// order walks them. Times are seconds; -1 means infinite.
#ifndef TAV_JOBMON_H
#define TAV_JOBMON_H

#include <climits>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "date.h"
#include "def.h"
#include "logistic.h"
#include "smallvec.h"

namespace tav {

// Records in the order of their first entry, keyed by an interned name's id
// times two, plus one for a down name. Searched linearly while few.
template <typename Rec, int N>
class CJobRecords {
  public:
    int Size() const { return recs_.Size(); }
    Rec& operator[](int i) { return recs_[i]; }
    const Rec& operator[](int i) const { return recs_[i]; }
    const Rec* begin() const { return recs_.begin(); }
    const Rec* end() const { return recs_.end(); }

    // The index of key, or -1.
    int Find(uint32_t key) const {
        if (index_) {
            auto it = index_->find(key);
            return it == index_->end() ? -1 : it->second;
        }
        for (int i = 0; i < recs_.Size(); ++i)
            if (recs_[i].key == key) return i;
        return -1;
    }
    // The index of key, appended with zero values when missing.
    int Get(uint32_t key, bool* isNew) {
        const int found = Find(key);
        *isNew = found < 0;
        if (found >= 0) return found;
        Rec rec{};
        rec.key = key;
        recs_.PushBack(rec);
        const int i = recs_.Size() - 1;
        if (index_) {
            index_->emplace(key, i);
        } else if (recs_.Size() > kLinear) {
            index_ = std::make_unique<std::unordered_map<uint32_t, int>>();
            for (int j = 0; j < recs_.Size(); ++j) index_->emplace(recs_[j].key, j);
        }
        return i;
    }
    void Clear() {
        recs_.Clear();
        index_.reset();
    }

  private:
    static constexpr int kLinear = 16;
    CSmallVec<Rec, N> recs_;
    std::unique_ptr<std::unordered_map<uint32_t, int>> index_;
};

// The times of one state name in one period.
struct CJobTimes {
    uint32_t key;
    long long machine;
    long long queue;
};

struct CJobName {
    uint32_t key;
};

struct CJobPeriod {
    long long date = 0;
    CJobRecords<CJobTimes, 3> times;
};

class TAV_API CJobMonitor {
  public:
    CJobMonitor() = default;
    ~CJobMonitor() = default;
    CJobMonitor(const CJobMonitor&) = delete;
    CJobMonitor& operator=(const CJobMonitor&) = delete;

    CMonitor* Dates() { return &monitor_; }
    const CMonitor* Dates() const { return &monitor_; }

    void PutSysEnter(long long d);
    // Drops the periods; the names of the whole life stay.
    void CleanUp();
    // Statistics restart at a: the dates are clamped to it.
    void CleanUp(long long a);
    void SetStationAndState(int stationType, JobState state, const char* name);
    // The same with the name's id (statename.h); -1 for none.
    void SetStationAndStateId(int stationType, JobState state, int nameId) {
        // the same record goes on: only the time since the last change is added
        if (curPeriod_ && curPeriod_ == periods_ && stationType == stationType_ &&
            state == state_ && nameId >= 0 && state != JsNone &&
            Period(curPeriod_).times[curIndex_].key == KeyOf(nameId, state == JsDown)) {
            if (since_ >= 0 && since_ != Watch) LogCurrent(Watch - since_);
            since_ = Watch;
            return;
        }
        ChangeStationAndState(stationType, state, nameId);
    }
    // Opens a period at d; 1 when refused.
    int NewEntry(long long d);
    int GetLength() const { return periods_; }
    long long GetDate(int i) const;
    bool PutDate(int i, long long d);
    void UpdateListLength(int n);
    int PutCTime(JobLogType log, int i, int stationType, const char* name, long long t);
    long long GetCTime(JobLogType log, int i, int stationType, const char* name) const;
    long long GetExtraCTime(JobLogType log, int stationType, const char* name) const;
    // The names of period i (i <= 0: of the whole life): the on names, then
    // the down names that are no on names; none for a missing period.
    std::vector<const char*> Ids(int i, JobLogType log) const;
    long long GetSince() const { return since_; }
    JobState GetState() const { return state_; }

  private:
    CJobPeriod& Period(int i) { return i == 1 ? first_ : more_[static_cast<size_t>(i - 2)]; }
    const CJobPeriod& Period(int i) const {
        return i == 1 ? first_ : more_[static_cast<size_t>(i - 2)];
    }
    static uint32_t KeyOf(int nameId, bool down) {
        return (static_cast<uint32_t>(nameId) << 1) | (down ? 1u : 0u);
    }
    void ChangeStationAndState(int stationType, JobState state, int nameId);
    void AppendPeriod(long long date);
    void ClearPeriods();
    // The record of key in period i, made when missing (and entered among
    // the names of the whole life).
    int Record(int i, uint32_t key);
    // Sums without overflow; -1 (infinite) absorbs.
    static long long AddTime(long long a, long long b) {
        if (a < 0 || b < 0) return -1;
        return a > LLONG_MAX - b ? -1 : a + b;
    }
    // Adds dt to the current record's time of the held station type.
    void LogCurrent(long long dt) {
        if (dt == 0 || !curPeriod_ || (stationType_ != StMachine && stationType_ != StQueue))
            return;
        CJobTimes& rec = Period(curPeriod_).times[curIndex_];
        long long& t = stationType_ == StMachine ? rec.machine : rec.queue;
        if (t < 0) return;
        t = dt < 0 ? -1 : AddTime(t, dt);
    }
    long long PeriodCTime(int i, JobLogType log, int stationType, int nameId) const;

    CMonitor monitor_;
    CJobPeriod first_;
    std::vector<CJobPeriod> more_;  // periods 2..
    int periods_ = 0;
    long long since_ = -1;
    CJobRecords<CJobName, 4> names_;
    int stationType_ = 3;
    JobState state_ = JsNone;
    int curPeriod_ = 0;  // period of the current name's record; 0: no current name
    int curIndex_ = 0;
};

}  // namespace tav

#endif
