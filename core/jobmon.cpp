/*
 * Books how long a job spent under each state name into dated periods, with machine and queue time
 * kept apart. Time is booked lazily: since_ marks where the running interval began, and a state
 * change or a new period closes it into the record that curPeriod_ and curIndex_ point at.
 * GetCTime therefore adds the open interval, through GetExtraCTime, to what is already booked.
 * Periods count from 1, and curPeriod_ 0 means that no name is running, so nothing is booked.
 */
#include "jobmon.h"

#include <climits>
#include <cstring>

#include "date.h"
#include "hash.h"
#include "statename.h"

namespace tav {

namespace {

// Undoes KeyOf: name 5 as a down name has key 11, which gives back 11 >> 1 = 5 here and a set low
// bit in IsDown.
int NameOf(uint32_t key) {
    return static_cast<int>(key >> 1);
}

bool IsDown(uint32_t key) {
    return (key & 1u) != 0;
}

// The names of one kind among recs, in the order a string-keyed hash table
// filled in the records' order walks them: the order these lists always had.
template <typename Records>
std::vector<const char*> HashOrder(const Records& recs, bool down) {
    CHashTable table(HashStringKeys);
    for (const auto& rec : recs) {
        if (IsDown(rec.key) != down) continue;
        const char* text = StateNameText(NameOf(rec.key));
        table.Create(text)->SetValue(const_cast<char*>(text));
    }
    std::vector<const char*> names;
    names.reserve(static_cast<size_t>(table.Length()));
    for (CHashEntry* e = table.NextHashEntry(nullptr); e; e = table.NextHashEntry(e))
        names.push_back(static_cast<const char*>(e->GetPointerValue()));
    return names;
}

}  // namespace

// ---- periods ----

void CJobMonitor::AppendPeriod(long long date) {
    if (periods_ == 0) {
        first_.times.Clear();
    } else {
        more_.emplace_back();
    }
    // Counted before the date is set, because Period() needs the new number: going from 1 to 2,
    // Period(2) is more_[0], just added.
    ++periods_;
    Period(periods_).date = date;
}

// Leaves since_ alone, so both callers set it themselves afterwards.
void CJobMonitor::ClearPeriods() {
    first_.date = 0;
    first_.times.Clear();
    more_.clear();
    periods_ = 0;
    curPeriod_ = 0;
}

int CJobMonitor::Record(int i, uint32_t key) {
    bool isNew = false;
    const int index = Period(i).times.Get(key, &isNew);
    // A key already in the period was entered in names_ when its record was made, so only new ones
    // are looked up there. The index returned is the one within the period.
    if (isNew) names_.Get(key, &isNew);
    return index;
}

// A negative nameId takes every name, and StBoth adds both times: machine 30 and queue 20 give 50.
// One infinite time among those asked for makes the whole sum -1.
long long CJobMonitor::PeriodCTime(int i, JobLogType log, int stationType, int nameId) const {
    long long sum = 0;
    for (const CJobTimes& rec : Period(i).times) {
        if ((IsDown(rec.key) && log == JlOn) || (!IsDown(rec.key) && log == JlDown)) continue;
        if (nameId >= 0 && NameOf(rec.key) != nameId) continue;
        if (stationType != StQueue) {
            if (rec.machine < 0) return -1;
            sum = AddTime(sum, rec.machine);
        }
        if (stationType != StMachine) {
            if (rec.queue < 0) return -1;
            sum = AddTime(sum, rec.queue);
        }
        if (sum < 0) return -1;
    }
    return sum;
}

// ---- monitor ----

void CJobMonitor::PutSysEnter(long long d) {
    if (d < 0 || d > Watch) CleanUp();
    monitor_.PutSysEnter(d);
}

void CJobMonitor::CleanUp() {
    ClearPeriods();
    monitor_.Reset();
    since_ = -1;
    stationType_ = 3;
    state_ = JsNone;
}

void CJobMonitor::CleanUp(long long a) {
    // a stay under way goes on counting from a, under its name
    const bool going = curPeriod_ && since_ >= 0 && since_ <= a;
    // Read before ClearPeriods, which drops the record that curPeriod_ and curIndex_ refer to.
    const uint32_t key = going ? Period(curPeriod_).times[curIndex_].key : 0;
    ClearPeriods();
    monitor_.ClampTo(a);
    if (going) {
        AppendPeriod(a);
        curIndex_ = Record(periods_, key);
        curPeriod_ = periods_;
        since_ = a;
        return;
    }
    since_ = -1;
    stationType_ = 3;
    state_ = JsNone;
}

void CJobMonitor::SetStationAndState(int stationType, JobState state, const char* name) {
    SetStationAndStateId(stationType, state, name ? InternStateName(name) : -1);
}

void CJobMonitor::ChangeStationAndState(int stationType, JobState state, int nameId) {
    if (periods_ > 0) {
        // Must come before the assignments below, since LogCurrent books under the old station
        // type and record.
        if (since_ >= 0) LogCurrent(Watch - since_);
    } else {
        NewEntry(Watch);
    }
    stationType_ = stationType;
    state_ = state;
    if (state == JsNone || nameId < 0) {
        // since_ still moves to Watch, but without a current record the nameless time is booked
        // nowhere.
        curPeriod_ = 0;
    } else {
        curIndex_ = Record(periods_, KeyOf(nameId, state == JsDown));
        curPeriod_ = periods_;
    }
    since_ = Watch;
}

int CJobMonitor::NewEntry(long long d) {
    const bool had = periods_ > 0;
    // Period dates must rise here: after 100, a further 100 is refused and 101 accepted.
    if (had && Period(periods_).date >= d) return 1;
    if (had && since_ >= 0) LogCurrent(Watch - since_);
    AppendPeriod(d);
    since_ = Watch;
    // the current name goes on under its kind in the new period
    if (curPeriod_ && had) {
        const uint32_t key = Period(curPeriod_).times[curIndex_].key;
        // Each period has its own record list, so the same key can have another index in the new
        // one.
        curIndex_ = Record(periods_, key);
        curPeriod_ = periods_;
    }
    return 0;
}

long long CJobMonitor::GetDate(int i) const {
    if (i < 1 || i > periods_) return 0;
    return Period(i).date;
}

bool CJobMonitor::PutDate(int i, long long d) {
    if (i < 1) return false;
    // Missing periods are made first, and they stay even when the date is then refused.
    UpdateListLength(i);
    const int n = periods_;
    if (n == 1) {
        first_.date = d;
        return true;
    }
    // Equal dates are allowed: with 10, 20 and 30, period 2 takes anything from 10 to 30.
    if (i >= 2 && d < Period(i - 1).date) return false;
    if (i < n && d > Period(i + 1).date) return false;
    Period(i).date = d;
    return true;
}

// Added periods repeat the last date, which keeps the dates in order. The running interval stays
// with its record in the earlier period.
void CJobMonitor::UpdateListLength(int n) {
    while (periods_ < n) AppendPeriod(periods_ > 0 ? Period(periods_).date : 0);
}

int CJobMonitor::PutCTime(JobLogType log, int i, int stationType, const char* name, long long t) {
    if (i < 1) return 1;
    UpdateListLength(i);
    if (!name || log == JlBoth || stationType < 0 || stationType > 2) return 1;
    if (t < 0) t = -1;
    // StBoth writes t to both times, so putting 40 reads back as 80 under StBoth.
    CJobTimes& rec = Period(i).times[Record(i, KeyOf(InternStateName(name), log == JlDown))];
    if (stationType != StQueue) rec.machine = t;
    if (stationType != StMachine) rec.queue = t;
    return 0;
}

long long CJobMonitor::GetCTime(JobLogType log, int i, int stationType, const char* name) const {
    // a name never interned has no record anywhere
    const int nameId = name ? FindStateName(name) : -1;
    if (name && nameId < 0) return 0;
    const int n = periods_;
    if (i > 0) {
        if (i > n) return 0;
        const long long t = PeriodCTime(i, log, stationType, nameId);
        // Only the last period can gain the running interval, and an infinite time stays infinite.
        if (i < n || t < 0) return t;
        return AddTime(t, GetExtraCTime(log, stationType, name));
    }
    long long sum = 0;
    for (int p = 1; p <= n; ++p) {
        sum = AddTime(sum, PeriodCTime(p, log, stationType, nameId));
        if (sum < 0) return -1;
    }
    return AddTime(sum, GetExtraCTime(log, stationType, name));
}

long long CJobMonitor::GetExtraCTime(JobLogType log, int stationType, const char* name) const {
    if (since_ < 0 || !curPeriod_ || periods_ == 0) return 0;
    const uint32_t key = Period(curPeriod_).times[curIndex_].key;
    // log types 0 and 1 ask the last period's on or down records
    if (log != JlBoth && (curPeriod_ != periods_ || IsDown(key) != (log == JlDown))) return 0;
    if (stationType != StBoth && stationType != stationType_) return 0;
    if (name && std::strcmp(name, StateNameText(NameOf(key))) != 0) return 0;
    // With since_ at 100 and Watch at 130, 30 seconds are running but not booked yet.
    const long long dt = Watch - since_;
    return dt > 0 ? dt : 0;
}

std::vector<const char*> CJobMonitor::Ids(int i, JobLogType log) const {
    if (i > periods_) return {};
    std::vector<const char*> ids;
    auto list = [&](const auto& recs) {
        if (log != JlDown) ids = HashOrder(recs, false);
        if (log == JlOn) return;
        for (const char* name : HashOrder(recs, true)) {
            // A name with both an on and a down record is listed once, among the on names.
            if (log == JlBoth && recs.Find(KeyOf(FindStateName(name), false)) >= 0) continue;
            ids.push_back(name);
        }
    };
    if (i > 0)
        list(Period(i).times);
    else
        list(names_);
    return ids;
}

}  // namespace tav
