// Job monitors: a job's system and busy dates and the history of how long it
// spent in each state, by state name ("on" names: busy names and "block";
// "down" names), separately at machines and at queues. The history is split
// into periods; the state that runs since `since` is closed into the last
// period at every change and read as the running interval meanwhile.
// Times are seconds; -1 means infinite.
#ifndef TAV_JOBMON_H
#define TAV_JOBMON_H

#include <cstddef>

#include "def.h"
#include "hash.h"
#include "list.h"
#include "logistic.h"
#include "object.h"

namespace tav {

class CJobMonitor;

// The times of one state name in one period.
class TAV_API CJobLog : public CObject {
  public:
    static void* operator new(std::size_t size) { return CObject::operator new(size, JobLogAdmin); }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    long long machine = 0;
    long long queue = 0;
};

class TAV_API CJobCValues : public CListEntry<CJobCValues> {
  public:
    explicit CJobCValues(CJobMonitor* owner);
    ~CJobCValues();
    CJobCValues(const CJobCValues&) = delete;
    CJobCValues& operator=(const CJobCValues&) = delete;

    void CleanUp();
    long long GetDate() const { return date_; }
    void PutDate(long long d) { date_ = d; }
    CHashTable* OnTable() { return &on_; }
    CHashTable* DownTable() { return &down_; }
    // The entry of name, created with zero times when missing.
    CHashEntry* GetOn(const char* name);
    CHashEntry* GetDown(const char* name);
    // 1 when refused.
    int PutCTime(JobLogType log, int stationType, const char* name, long long t);
    long long GetCTime(JobLogType log, int stationType, const char* name) const;
    void LogCValues(int stationType, CHashEntry* entry, long long dt);

  private:
    CHashEntry* Get(CHashTable* table, CHashTable* names, const char* name);

    CJobMonitor* owner_;
    long long date_ = 0;
    CHashTable on_{HashStringKeys};
    CHashTable down_{HashStringKeys};
};

class TAV_API CJobMonitor {
  public:
    CJobMonitor() = default;
    ~CJobMonitor();
    CJobMonitor(const CJobMonitor&) = delete;
    CJobMonitor& operator=(const CJobMonitor&) = delete;

    CMonitor* Dates() { return &monitor_; }
    const CMonitor* Dates() const { return &monitor_; }

    void PutSysEnter(long long d);
    void CleanUp();
    // Statistics restart at a: the dates are clamped to it.
    void CleanUp(long long a);
    void SetStationAndState(int stationType, JobState state, const char* name);
    // Opens a period at d; 1 when refused.
    int NewEntry(long long d);
    int GetLength() const { return periods_.ListLength(); }
    long long GetDate(int i);
    bool PutDate(int i, long long d);
    void UpdateListLength(int n);
    int PutCTime(JobLogType log, int i, int stationType, const char* name, long long t);
    long long GetCTime(JobLogType log, int i, int stationType, const char* name);
    long long GetExtraCTime(JobLogType log, int stationType, const char* name) const;
    // The names of period i (i <= 0: of the whole life); null starts and ends.
    const char* NextId(int i, JobLogType log, const char* previous);
    void OnCreate(const char* name) { onNames_.Create(name); }
    void DownCreate(const char* name) { downNames_.Create(name); }
    CHashTable* OnNames() { return &onNames_; }
    CHashTable* DownNames() { return &downNames_; }
    long long GetSince() const { return since_; }
    JobState GetState() const { return state_; }

  private:
    void ClearPeriods();

    CMonitor monitor_;
    CList<CJobCValues> periods_;
    long long since_ = -1;
    CHashTable onNames_{HashStringKeys};
    CHashTable downNames_{HashStringKeys};
    int stationType_ = 3;
    JobState state_ = JsNone;
    CHashEntry* current_ = nullptr;
};

}  // namespace tav

#endif
