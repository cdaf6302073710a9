// Station monitors: the monitor dates of a station and its history of
// statistics periods. A period (CStationCValues) collects, from its start
// date until the next period starts, time integrals of the station's loads
// per load name, of its free space and of its downs per down name, the
// minimum and maximum loads, the time logged and the numbers of jobs that
// entered and left and of setups. The station logs its loads into the last
// period at every advance of the model clock (CStation::Go); a clock that
// takes snapshots opens a new period (NewEntry).
//
// Name arguments: null means all names. Period indices are 1-based; an index
// of 0 or below means all periods for the getters and is refused by the
// setters (IndexOutOfRangeException); an index beyond the last period reads 0
// and, for a setter, first extends the list of periods up to it.
#ifndef TAV_STATMON_H
#define TAV_STATMON_H

#include <cstdint>

#include "def.h"
#include "hash.h"
#include "list.h"
#include "logistic.h"

namespace tav {

class CStationMonitor;

// One load name in one period.
struct TAV_API COnLog {
    double load = 0.0;  // integral of the load over time
    double min = -1.0;  // -1 while unset
    double max = 0.0;
};

// One down name in one period.
struct TAV_API CDownLog {
    double space = 0.0;
    double load = 0.0;
    double min = -1.0;
    double max = 0.0;
    long long time = 0;
};

// A station's cached record of one load name in the current period. It is
// valid while the period it was taken from is unchanged: every period carries
// a serial number that is never reused and that changes whenever its records
// are removed, so a stale cache is recognised without touching freed memory.
struct TAV_API CRecordCache {
    uint64_t serial = 0;
    void* record = nullptr;
};

// One statistics period; the monitor owns it and it owns its records.
class TAV_API CStationCValues : public CListEntry<CStationCValues> {
  public:
    CStationCValues(CStationMonitor* monitor, long long date);
    ~CStationCValues();
    CStationCValues(const CStationCValues&) = delete;
    CStationCValues& operator=(const CStationCValues&) = delete;

    CStationMonitor* GetMonitor() const { return monitor_; }
    uint64_t GetSerial() const { return serial_; }
    long long GetDate() const { return date_; }
    void PutDate(long long date) { date_ = date; }

    // Getters: with a name the value of that name's record (0 without one; an
    // unset minimum reads 0); without a name the sum over all records, or the
    // period's minimum (0 while unset) and maximum.
    double GetOnLoad(const char* name) const;
    double GetOnMin(const char* name) const;
    double GetOnMax(const char* name) const;
    double GetDownLoad(const char* name) const;
    double GetDownSpace(const char* name) const;
    long long GetDownTime(const char* name) const;
    double GetDownMin(const char* name) const;
    double GetDownMax(const char* name) const;
    double GetOnSpace() const { return onSpace_; }
    long long GetOnTime() const { return onTime_; }
    // On load plus down load.
    double GetLoad() const;
    // On space; when that is not negative, a negative down space replaces it,
    // else the down space is added.
    double GetSpace() const;
    // On time plus down time.
    long long GetTime() const;
    double GetMin() const;
    double GetMax() const;
    int GetCountPass(CountType type) const { return type == CtLeft ? left_ : entered_; }
    int GetSetupCount() const { return setups_; }

    // The raw minima: -1 while unset (for the aggregation over periods).
    double RawOnMin(const char* name) const;
    double RawDownMin(const char* name) const;

    // Setters. A null name throws InternalErrorException "argument is null";
    // negative values are refused (see the messages in statmon.cpp); the
    // space setters store -1.0 for any negative value.
    void PutOnLoad(const char* name, double value);
    void PutOnMin(const char* name, double value);
    void PutOnMax(const char* name, double value);
    void PutDownLoad(const char* name, double value);
    void PutDownSpace(const char* name, double value);
    void PutDownTime(const char* name, long long value);
    void PutDownMin(const char* name, double value);
    void PutDownMax(const char* name, double value);
    void PutOnTime(long long value);
    void PutOnSpace(double value);
    void PutCountPass(CountType type, int value);
    void PutSetupCount(int value);
    void IncCountPass(CountType type);
    void IncSetupCount();

    // The record of a name, created (and the name registered with the
    // monitor) when missing.
    COnLog* GetOn(const char* name);
    CDownLog* GetDown(const char* name);

    // Logs dt seconds of the station's current loads: onLoads and downLoads
    // map load names and down names to CStationLoad. blockName, when given,
    // takes every on load (the station is blocked). Returns the summed down
    // load.
    double LogOnLoad(double space, CHashTable* onLoads, CHashTable* downLoads, long long dt,
                     const char* blockName);
    // Logs dt seconds of a down with output lock; cache is refreshed to the
    // down's record in this period.
    void LogDownLoad(CRecordCache* cache, const char* downName, double space, double load,
                     long long dt);

    // Names in table order: the name after name (the first for null); null at
    // the end. basicState 0 walks the on records, 1 the down records.
    const char* NextName(int basicState, const char* name) const;

    // Back to the initial values without records; the start date stays.
    void CleanUp();

  private:
    COnLog* FindOn(const char* name) const;
    CDownLog* FindDown(const char* name) const;
    void ClearRecords();

    CStationMonitor* monitor_;
    double onSpace_ = 0.0;
    long long onTime_ = 0;
    double onMin_ = -1.0;
    double onMax_ = 0.0;
    CHashTable onRecords_;
    CHashTable downRecords_;
    double downMin_ = -1.0;
    double downMax_ = 0.0;
    long long date_ = 0;
    int entered_ = 0;
    int left_ = 0;
    int setups_ = 0;
    uint64_t serial_;
};

class TAV_API CStationMonitor {
  public:
    CStationMonitor() = default;
    ~CStationMonitor();
    CStationMonitor(const CStationMonitor&) = delete;
    CStationMonitor& operator=(const CStationMonitor&) = delete;

    // The monitor dates (enter, leave, first and last busy).
    CMonitor& Dates() { return dates_; }
    const CMonitor& Dates() const { return dates_; }

    int GetLength() const { return periods_.ListLength(); }
    // The period at i (1-based), null outside 1..length.
    CStationCValues* GetPeriod(int i);
    CStationCValues* LastPeriod() const { return periods_.ListLast(); }

    // Getters by period; i <= 0: over all periods (sums, or the smallest
    // value that is not negative, or the largest); beyond the last: 0.
    double GetOnLoad(int i, const char* name);
    double GetOnMin(int i, const char* name);
    double GetOnMax(int i, const char* name);
    double GetDownLoad(int i, const char* name);
    double GetDownSpace(int i, const char* name);
    long long GetDownTime(int i, const char* name);
    double GetDownMin(int i, const char* name);
    double GetDownMax(int i, const char* name);
    double GetOnSpace(int i);
    long long GetOnTime(int i);
    double GetLoad(int i);
    double GetSpace(int i);
    long long GetTime(int i);
    double GetMin(int i);
    double GetMax(int i);
    int GetCountPass(int i, CountType type);
    int GetSetupCount(int i);
    // The start date of period i; 0 beyond the last; i <= 0 throws.
    long long GetDate(int i);
    // Name iteration of period i (i <= 0: every name the monitor recorded);
    // basicState 0 on names, 1 down names.
    const char* GetNextState(int i, int basicState, const char* name);

    // Setters by period (i >= 1; the list grows up to i).
    void PutOnLoad(int i, const char* name, double value);
    void PutOnMin(int i, const char* name, double value);
    // Does nothing for a null name.
    void PutOnMax(int i, const char* name, double value);
    void PutDownLoad(int i, const char* name, double value);
    void PutDownSpace(int i, const char* name, double value);
    void PutDownTime(int i, const char* name, long long value);
    void PutDownMin(int i, const char* name, double value);
    void PutDownMax(int i, const char* name, double value);
    void PutOnTime(int i, long long value);
    void PutOnSpace(int i, double value);
    void PutCountPass(int i, CountType type, int value);
    void PutSetupCount(int i, int value);
    // The start date of period i under the ordering rule; false when refused
    // (or i <= 0).
    bool PutDate(int i, long long date);

    // On the last period, opened at Watch when there is none.
    void IncCountPass(CountType type);
    void IncSetupCount();
    // On the last period, opened at Watch - dt when there is none.
    double LogOnLoad(double space, CHashTable* onLoads, CHashTable* downLoads, long long dt,
                     const char* blockName);
    void LogDownLoad(CRecordCache* cache, const char* downName, double space, double load,
                     long long dt);

    // Appends a period starting at date; throws InternalErrorException
    // "date is after last entry" when the last period starts later.
    void NewEntry(long long date);
    // Appends periods dated like the last one (0 without one) up to n.
    void UpdateListLength(int n);
    // Removes every period and resets the monitor dates.
    void CleanUp();
    // Removes every period and clamps the monitor dates to date.
    void CleanUp(long long date);
    // Every period back to its initial values, keeping the periods and dates.
    void ResetCValues();
    // Sets the enter date; removes the periods unless 0 <= date <= Watch.
    void PutSysEnter(long long date);

    // Called by the periods when they make a record.
    void RegisterOnName(const char* name);
    void RegisterDownName(const char* name);

    static int GetLength(const CStationMonitor* m) { return m ? m->GetLength() : 0; }

  private:
    CStationCValues* Setter(int i);
    CStationCValues* LastForLog(long long date);
    void RemovePeriods();

    CMonitor dates_;
    CList<CStationCValues> periods_;
    CHashTable onNames_;
    CHashTable downNames_;
};

}  // namespace tav

#endif
