/*
 * Keeps load statistics for a station as a list of periods, each holding time-weighted sums,
 * extremes and counters. A period stores heap records by name in two hash tables, one for on loads
 * and one for down loads, and reports new names to the monitor so they can be listed across
 * periods. Logging goes to the last period, which is created if the list is empty, while reads and
 * writes by index count from 1. For most reads an index of 0 or less aggregates over the list.
 * Loads cache pointers to their records, and a period's serial number tells whether such a pointer
 * still holds. A minimum of -1 means not yet set, and a negative space is a mark that sums hand
 * on.
 */
#include "statmon.h"

#include <limits>
#include <type_traits>

#include "date.h"
#include "station.h"
#include "tavexceptions.h"

namespace tav {

namespace {

// Serial numbers of periods; a number is never given twice.
constinit uint64_t nextSerial = 1;

// Called ahead of any table access, so a null name never becomes a key.
void CheckName(const char* name) {
    if (!name) throw InternalErrorException("argument is null");
}

void CheckLoad(double value) {
    if (value < 0) throw InternalErrorException("load can not be less than zero");
}

// A negative min counts as unset and is replaced by whatever comes first: from -1, the values 4,
// 2, 7 leave 4, 2, 2.
void Lower(double& min, double value) {
    if (min < 0 || min > value) min = value;
}

// Maxima start at 0, so they need no unset mark; a load of 0 simply leaves them alone.
void Raise(double& max, double value) {
    if (max < value) max = value;
}

// A station's loads, in bucket order.
template <typename F>
void WalkLoads(const CHashTable* loads, F f) {
    loads->ForEachEntry(f);
}

// Counts and times of periods are set from Tcl: their sums saturate instead
// of overflowing.
template <typename V>
V Add(V a, V b) {
    // The branch is chosen at compile time, so SaturatingAdd is never instantiated for doubles,
    // which are added plainly.
    if constexpr (std::is_integral_v<V>) {
        return SaturatingAdd(a, b);
    } else {
        return a + b;
    }
}

// The cast is unchecked: T must be COnLog for entries of onRecords_ and CDownLog for those of
// downRecords_. A null entry gives null, which lets a failed lookup pass straight through.
template <typename T>
T* RecordOf(const CHashEntry* e) {
    return e ? static_cast<T*>(e->GetPointerValue()) : nullptr;
}

}  // namespace

// ---- CStationCValues ----

CStationCValues::CStationCValues(CStationMonitor* monitor, long long date)
    : monitor_(monitor), date_(date), serial_(nextSerial++) {}

// The records are raw pointers in the tables and belong to the period, so they have to be deleted
// explicitly.
CStationCValues::~CStationCValues() {
    ClearRecords();
}

// Frees the records of both tables and then takes a new serial. Comparing serials rather than
// addresses matters because a later record may be allocated where a deleted one was. Serials start
// at 1, so a cache holding serial 0 matches no period.
void CStationCValues::ClearRecords() {
    // Each round asks for the first entry again, because the entry just handled is gone and can
    // not serve as a position. The record is deleted before its entry, which holds the pointer to
    // it.
    while (CHashEntry* e = onRecords_.NextHashEntry(nullptr)) {
        delete RecordOf<COnLog>(e);
        onRecords_.DeleteEntry(e);
    }
    while (CHashEntry* e = downRecords_.NextHashEntry(nullptr)) {
        delete RecordOf<CDownLog>(e);
        downRecords_.DeleteEntry(e);
    }
    // caches taken from the old records must not match any more
    serial_ = nextSerial++;
}

// Returns the period to its unlogged state but keeps its date, its place in the list and the names
// already registered with the monitor. The minima must go back to -1, not 0, or no later load
// could lower them.
void CStationCValues::CleanUp() {
    ClearRecords();
    onSpace_ = 0.0;
    onTime_ = 0;
    onMin_ = -1.0;
    onMax_ = 0.0;
    downMin_ = -1.0;
    downMax_ = 0.0;
    entered_ = 0;
    left_ = 0;
    setups_ = 0;
}

// Lookup without creation: readers use it so that asking for an unknown name adds neither a record
// nor a registered name.
COnLog* CStationCValues::FindOn(const char* name) const {
    return RecordOf<COnLog>(onRecords_.Find(name));
}

CDownLog* CStationCValues::FindDown(const char* name) const {
    return RecordOf<CDownLog>(downRecords_.Find(name));
}

// Finds or creates the record for a name. Only a new record registers its name with the monitor,
// and a period without a monitor skips that step. The result stays valid until ClearRecords runs.
COnLog* CStationCValues::GetOn(const char* name) {
    CheckName(name);
    int isNew = 0;
    CHashEntry* e = onRecords_.Create(name, &isNew);
    if (isNew) {
        e->SetValue(new COnLog);
        if (monitor_) monitor_->RegisterOnName(name);
    }
    return RecordOf<COnLog>(e);
}

CDownLog* CStationCValues::GetDown(const char* name) {
    CheckName(name);
    int isNew = 0;
    CHashEntry* e = downRecords_.Create(name, &isNew);
    if (isNew) {
        e->SetValue(new CDownLog);
        if (monitor_) monitor_->RegisterDownName(name);
    }
    return RecordOf<CDownLog>(e);
}

// With a name, reads that record and gives 0 if there is none; with null, sums the records. The
// other readers by name treat null as the whole period too.
double CStationCValues::GetOnLoad(const char* name) const {
    if (name) {
        const COnLog* r = FindOn(name);
        return r ? r->load : 0.0;
    }
    double sum = 0.0;
    for (CHashEntry* e = onRecords_.NextHashEntry(nullptr); e; e = onRecords_.NextHashEntry(e))
        sum += RecordOf<COnLog>(e)->load;
    return sum;
}

// Keeps -1 for a missing record or an unset minimum. The monitor needs this to tell a period
// without data from one whose minimum really is 0.
double CStationCValues::RawOnMin(const char* name) const {
    if (name) {
        const COnLog* r = FindOn(name);
        return r ? r->min : -1.0;
    }
    // The period-wide minimum follows the total of all on loads at each logging, not the smallest
    // record. PutOnMin changes a single record and leaves this value as it is.
    return onMin_;
}

double CStationCValues::GetOnMin(const char* name) const {
    const double v = RawOnMin(name);
    return v < 0 ? 0.0 : v;
}

double CStationCValues::GetOnMax(const char* name) const {
    if (name) {
        const COnLog* r = FindOn(name);
        return r ? r->max : 0.0;
    }
    return onMax_;
}

double CStationCValues::GetDownLoad(const char* name) const {
    if (name) {
        const CDownLog* r = FindDown(name);
        return r ? r->load : 0.0;
    }
    double sum = 0.0;
    for (CHashEntry* e = downRecords_.NextHashEntry(nullptr); e; e = downRecords_.NextHashEntry(e))
        sum += RecordOf<CDownLog>(e)->load;
    return sum;
}

double CStationCValues::GetDownSpace(const char* name) const {
    if (name) {
        const CDownLog* r = FindDown(name);
        return r ? r->space : 0.0;
    }
    double sum = 0.0;
    for (CHashEntry* e = downRecords_.NextHashEntry(nullptr); e; e = downRecords_.NextHashEntry(e))
        sum += RecordOf<CDownLog>(e)->space;
    return sum;
}

long long CStationCValues::GetDownTime(const char* name) const {
    if (name) {
        const CDownLog* r = FindDown(name);
        return r ? r->time : 0;
    }
    long long sum = 0;
    for (CHashEntry* e = downRecords_.NextHashEntry(nullptr); e; e = downRecords_.NextHashEntry(e))
        sum = Add(sum, RecordOf<CDownLog>(e)->time);
    return sum;
}

double CStationCValues::RawDownMin(const char* name) const {
    if (name) {
        const CDownLog* r = FindDown(name);
        return r ? r->min : -1.0;
    }
    return downMin_;
}

double CStationCValues::GetDownMin(const char* name) const {
    const double v = RawDownMin(name);
    return v < 0 ? 0.0 : v;
}

double CStationCValues::GetDownMax(const char* name) const {
    if (name) {
        const CDownLog* r = FindDown(name);
        return r ? r->max : 0.0;
    }
    return downMax_;
}

double CStationCValues::GetLoad() const {
    return GetOnLoad(nullptr) + GetDownLoad(nullptr);
}

// A negative on space or down space is returned at once as a mark. Otherwise the two parts add up
// to the full space: with space 10, down loads of 3 and a duration of 5, LogOnLoad stores 35 and
// 15, which gives 50 here.
double CStationCValues::GetSpace() const {
    if (onSpace_ < 0) return onSpace_;
    const double down = GetDownSpace(nullptr);
    return down < 0 ? down : onSpace_ + down;
}

long long CStationCValues::GetTime() const {
    return Add(onTime_, GetDownTime(nullptr));
}

// Takes the smaller of the two minima, not the minimum of their sum. An unset side reads as 0, so
// an on minimum of 4 with no down minimum gives 0.
double CStationCValues::GetMin() const {
    const double on = GetOnMin(nullptr);
    const double down = GetDownMin(nullptr);
    return on < down ? on : down;
}

double CStationCValues::GetMax() const {
    const double on = GetOnMax(nullptr);
    const double down = GetDownMax(nullptr);
    return on > down ? on : down;
}

// Both checks come before GetOn, so a refused call leaves no empty record and registers no name.
// The other setters by name keep the same order.
void CStationCValues::PutOnLoad(const char* name, double value) {
    CheckName(name);
    CheckLoad(value);
    GetOn(name)->load = value;
}

void CStationCValues::PutOnMin(const char* name, double value) {
    CheckName(name);
    CheckLoad(value);
    GetOn(name)->min = value;
}

void CStationCValues::PutOnMax(const char* name, double value) {
    CheckName(name);
    CheckLoad(value);
    GetOn(name)->max = value;
}

void CStationCValues::PutDownLoad(const char* name, double value) {
    CheckName(name);
    CheckLoad(value);
    GetDown(name)->load = value;
}

void CStationCValues::PutDownSpace(const char* name, double value) {
    CheckName(name);
    // Any negative space is stored as -1, so only the mark remains and not the size given.
    GetDown(name)->space = value < 0 ? -1.0 : value;
}

void CStationCValues::PutDownTime(const char* name, long long value) {
    CheckName(name);
    if (value < 0) throw InternalErrorException("time can not be less than zero");
    GetDown(name)->time = value;
}

void CStationCValues::PutDownMin(const char* name, double value) {
    CheckName(name);
    if (value < 0) throw InternalErrorException("min can not be less than zero");
    GetDown(name)->min = value;
}

void CStationCValues::PutDownMax(const char* name, double value) {
    CheckName(name);
    if (value < 0) throw InternalErrorException("max can not be less than zero");
    GetDown(name)->max = value;
}

void CStationCValues::PutOnTime(long long value) {
    if (value < 0) throw InternalErrorException("time can not be less than zero");
    onTime_ = value;
}

void CStationCValues::PutOnSpace(double value) {
    onSpace_ = value < 0 ? -1.0 : value;
}

void CStationCValues::PutCountPass(CountType type, int value) {
    if (value < 0) throw InternalErrorException("count can not be less than zero");
    (type == CtLeft ? left_ : entered_) = value;
}

void CStationCValues::PutSetupCount(int value) {
    if (value < 0) throw InternalErrorException("count can not be less than zero");
    setups_ = value;
}

// Every type other than CtLeft counts as entered. The counter stops at INT32_MAX, since signed
// overflow would be undefined behaviour.
void CStationCValues::IncCountPass(CountType type) {
    int& n = type == CtLeft ? left_ : entered_;
    if (n < INT32_MAX) ++n;
}

void CStationCValues::IncSetupCount() {
    if (setups_ < INT32_MAX) ++setups_;
}

// Logs the loads that were in force for the last dt time units. Sums grow by load times dt, while
// extremes take the load itself. Down loads go first because their total D is needed for the on
// space, and D is also the return value. With a blockName the on loads are booked on that one
// record instead of their own.
double CStationCValues::LogOnLoad(double space, CHashTable* onLoads, CHashTable* downLoads,
                                  long long dt, const char* blockName) {
    const double t = static_cast<double>(dt);
    double D = 0.0;
    if (downLoads && downLoads->Length() != 0) {
        WalkLoads(downLoads, [&](CHashEntry* e) {
            auto* sl = static_cast<CStationLoad*>(e->GetPointerValue());
            if (!sl) return;
            const double c = sl->GetLoad();
            CRecordCache* cache = sl->Cache();
            // The table lookup is needed only when this load was last logged to another period or
            // the records were cleared since. The cached pointer is cast back without a check, so
            // a load object must not appear in both onLoads and downLoads.
            if (cache->serial != serial_ || !cache->record) {
                cache->record = GetDown(e->GetKey());
                cache->serial = serial_;
            }
            auto* r = static_cast<CDownLog*>(cache->record);
            r->load += t * c;
            r->space += t * c;
            Lower(r->min, c);
            Raise(r->max, c);
            D += c;
        });
    }
    double T = 0.0;
    if (onLoads) {
        // Looked up once before the walk, so the block's name is registered even if onLoads is
        // empty.
        COnLog* block = blockName ? GetOn(blockName) : nullptr;
        WalkLoads(onLoads, [&](CHashEntry* e) {
            auto* sl = static_cast<CStationLoad*>(e->GetPointerValue());
            if (!sl) return;
            const double c = sl->GetLoad();
            CRecordCache* cache = sl->Cache();
            if (cache->serial != serial_ || !cache->record) {
                cache->record = GetOn(e->GetKey());
                cache->serial = serial_;
            }
            // A block sums the loads of its members, but its min and max are those of single
            // members: loads 2 and 3 over 10 units add 50, with min 2 and max 3.
            COnLog* r = block ? block : static_cast<COnLog*>(cache->record);
            r->load += t * c;
            Lower(r->min, c);
            Raise(r->max, c);
            T += c;
        });
    }
    // The down loads' share is taken out because it was already booked as space of their records:
    // space 10, D 3 and dt 5 add 35. A negative space is weighted without subtracting D, so the
    // mark keeps its sign.
    onSpace_ += space < 0 ? t * space : t * (space - D);
    onTime_ += dt;
    // These run even if there were no loads, so an idle interval brings both minima down to 0.
    Lower(onMin_, T);
    Raise(onMax_, T);
    Lower(downMin_, D);
    Raise(downMax_, D);
    return D;
}

// Logs one down load directly, including its time, which LogOnLoad leaves untouched in the
// records. The cache may be null; downName is used only when the cache does not match, and must
// not be null then.
void CStationCValues::LogDownLoad(CRecordCache* cache, const char* downName, double space,
                                  double load, long long dt) {
    CDownLog* r = nullptr;
    if (cache && cache->record && cache->serial == serial_) {
        r = static_cast<CDownLog*>(cache->record);
    } else {
        r = GetDown(downName);
        if (cache) {
            cache->record = r;
            cache->serial = serial_;
        }
    }
    const double t = static_cast<double>(dt);
    r->space += t * space;
    r->load += t * load;
    r->time += dt;
    Lower(r->min, load);
    Raise(r->max, load);
    Lower(downMin_, load);
    Raise(downMax_, load);
}

// One step of an iteration: null gives the first name, and a known name gives the one after it in
// hash order. A name no longer in the table ends the iteration with null. A basicState of 1
// selects down records, anything else on records.
const char* CStationCValues::NextName(int basicState, const char* name) const {
    const CHashTable& table = basicState == 1 ? downRecords_ : onRecords_;
    const CHashEntry* at = nullptr;
    if (name) {
        at = table.Find(name);
        if (!at) return nullptr;
    }
    const CHashEntry* next = table.NextHashEntry(at);
    return next ? next->GetKey() : nullptr;
}

// ---- CStationMonitor ----

CStationMonitor::~CStationMonitor() {
    RemovePeriods();
}

void CStationMonitor::RemovePeriods() {
    while (CStationCValues* p = periods_.ListLast()) {
        // Unlinked before deletion, because neighbours are reached through the elements
        // themselves.
        periods_.ListRemoveElement(p);
        delete p;
    }
}

// Periods count from 1; an index outside the list gives null instead of an error.
CStationCValues* CStationMonitor::GetPeriod(int i) {
    if (i < 1 || i > periods_.ListLength()) return nullptr;
    return periods_.ListElement(i);
}

// Creating a name that is already present changes nothing, so the table holds each name once
// however many periods record it.
void CStationMonitor::RegisterOnName(const char* name) {
    if (name) onNames_.Create(name);
}

void CStationMonitor::RegisterDownName(const char* name) {
    if (name) downNames_.Create(name);
}

namespace {

// Sums of the periods that stop at the first negative value: -1 then.
template <typename V, typename F>
V StopSum(CList<CStationCValues>& periods, F value) {
    V sum = 0;
    for (CStationCValues* p = periods.ListFirst(); p; p = p->NextRight()) {
        const V v = value(p);
        // A negative value marks the whole sum, so later periods must not outweigh it: 5, -2, 10
        // gives -1, not 13.
        if (v < 0) return -1;
        sum = Add(sum, v);
    }
    return sum;
}

// Has no stop at negative values; it serves loads, times and counts, whose setters refuse them.
template <typename V, typename F>
V PlainSum(CList<CStationCValues>& periods, F value) {
    V sum = 0;
    for (CStationCValues* p = periods.ListFirst(); p; p = p->NextRight()) sum = Add(sum, value(p));
    return sum;
}

// The smallest value that is not negative; 0 when there is none.
template <typename F>
double SmallestSet(CList<CStationCValues>& periods, F value) {
    double min = -1.0;
    for (CStationCValues* p = periods.ListFirst(); p; p = p->NextRight()) {
        const double v = value(p);
        // Values of -1, 4, 2 give 2. The callback must therefore deliver raw minima, since an
        // unset one turned into 0 would always win.
        if (v >= 0 && (min < 0 || v < min)) min = v;
    }
    return min < 0 ? 0.0 : min;
}

// Starts at 0, so an empty list or periods without loads give 0.
template <typename F>
double Largest(CList<CStationCValues>& periods, F value) {
    double max = 0.0;
    for (CStationCValues* p = periods.ListFirst(); p; p = p->NextRight()) {
        const double v = value(p);
        if (v > max) max = v;
    }
    return max;
}

}  // namespace

// Reads period i, or aggregates over all periods for i <= 0.
#define TAV_MONITOR_GET(index, one, all)               \
    do {                                               \
        if ((index) > periods_.ListLength()) return 0; \
        if ((index) > 0) {                             \
            CStationCValues* p = GetPeriod(index);     \
            return one;                                \
        }                                              \
        return all;                                    \
    } while (0)

// The macro declares p, and its second argument relies on that name. An index past the end returns
// 0 before GetPeriod is called, so p is not null. Commas in the arguments must stay inside
// parentheses, or the preprocessor would split them.
double CStationMonitor::GetOnLoad(int i, const char* name) {
    TAV_MONITOR_GET(i, p->GetOnLoad(name), StopSum<double>(periods_, [&](CStationCValues* q) {
                        return q->GetOnLoad(name);
                    }));
}

double CStationMonitor::GetOnMin(int i, const char* name) {
    TAV_MONITOR_GET(i, p->GetOnMin(name),
                    SmallestSet(periods_, [&](CStationCValues* q) { return q->RawOnMin(name); }));
}

double CStationMonitor::GetOnMax(int i, const char* name) {
    TAV_MONITOR_GET(i, p->GetOnMax(name),
                    Largest(periods_, [&](CStationCValues* q) { return q->GetOnMax(name); }));
}

double CStationMonitor::GetDownLoad(int i, const char* name) {
    TAV_MONITOR_GET(i, p->GetDownLoad(name), StopSum<double>(periods_, [&](CStationCValues* q) {
                        return q->GetDownLoad(name);
                    }));
}

double CStationMonitor::GetDownSpace(int i, const char* name) {
    TAV_MONITOR_GET(i, p->GetDownSpace(name), StopSum<double>(periods_, [&](CStationCValues* q) {
                        return q->GetDownSpace(name);
                    }));
}

long long CStationMonitor::GetDownTime(int i, const char* name) {
    TAV_MONITOR_GET(i, p->GetDownTime(name), StopSum<long long>(periods_, [&](CStationCValues* q) {
                        return q->GetDownTime(name);
                    }));
}

double CStationMonitor::GetDownMin(int i, const char* name) {
    TAV_MONITOR_GET(i, p->GetDownMin(name),
                    SmallestSet(periods_, [&](CStationCValues* q) { return q->RawDownMin(name); }));
}

double CStationMonitor::GetDownMax(int i, const char* name) {
    TAV_MONITOR_GET(i, p->GetDownMax(name),
                    Largest(periods_, [&](CStationCValues* q) { return q->GetDownMax(name); }));
}

double CStationMonitor::GetOnSpace(int i) {
    TAV_MONITOR_GET(i, p->GetOnSpace(),
                    StopSum<double>(periods_, [](CStationCValues* q) { return q->GetOnSpace(); }));
}

long long CStationMonitor::GetOnTime(int i) {
    TAV_MONITOR_GET(i, p->GetOnTime(), StopSum<long long>(periods_, [](CStationCValues* q) {
                        return q->GetOnTime();
                    }));
}

double CStationMonitor::GetLoad(int i) {
    TAV_MONITOR_GET(i, p->GetLoad(),
                    PlainSum<double>(periods_, [](CStationCValues* q) { return q->GetLoad(); }));
}

// Written out because a negative period value is returned as it is: 20, -7, 5 gives -7, where
// StopSum would give -1.
double CStationMonitor::GetSpace(int i) {
    if (i > periods_.ListLength()) return 0;
    if (i > 0) return GetPeriod(i)->GetSpace();
    double sum = 0.0;
    for (CStationCValues* p = periods_.ListFirst(); p; p = p->NextRight()) {
        const double v = p->GetSpace();
        if (v < 0) return v;
        sum += v;
    }
    return sum;
}

long long CStationMonitor::GetTime(int i) {
    TAV_MONITOR_GET(i, p->GetTime(),
                    PlainSum<long long>(periods_, [](CStationCValues* q) { return q->GetTime(); }));
}

double CStationMonitor::GetMin(int i) {
    TAV_MONITOR_GET(i, p->GetMin(), SmallestSet(periods_, [](CStationCValues* q) {
                        // a period that saw no load at all has no minimum
                        if (q->RawOnMin(nullptr) < 0 && q->RawDownMin(nullptr) < 0) return -1.0;
                        // Reached when at least one side has a minimum; the other side then counts
                        // as 0 if it is unset.
                        return q->GetMin();
                    }));
}

double CStationMonitor::GetMax(int i) {
    TAV_MONITOR_GET(i, p->GetMax(),
                    Largest(periods_, [](CStationCValues* q) { return q->GetMax(); }));
}

int CStationMonitor::GetCountPass(int i, CountType type) {
    TAV_MONITOR_GET(i, p->GetCountPass(type), PlainSum<int>(periods_, [&](CStationCValues* q) {
                        return q->GetCountPass(type);
                    }));
}

int CStationMonitor::GetSetupCount(int i) {
    TAV_MONITOR_GET(i, p->GetSetupCount(),
                    PlainSum<int>(periods_, [](CStationCValues* q) { return q->GetSetupCount(); }));
}

#undef TAV_MONITOR_GET

// A date has no aggregate, so an index of 0 or less throws here, while one past the end gives 0.
long long CStationMonitor::GetDate(int i) {
    if (i <= 0) throw IndexOutOfRangeException(1, periods_.ListLength());
    CStationCValues* p = GetPeriod(i);
    return p ? p->GetDate() : 0;
}

// Steps through names like NextName. For i of 0 or less it walks the monitor's own name tables,
// which join the names of the periods without duplicates and keep them after ResetCValues.
const char* CStationMonitor::GetNextState(int i, int basicState, const char* name) {
    if (i > 0) {
        CStationCValues* p = GetPeriod(i);
        return p ? p->NextName(basicState, name) : nullptr;
    }
    const CHashTable& table = basicState == 1 ? downNames_ : onNames_;
    const CHashEntry* at = nullptr;
    if (name) {
        at = table.Find(name);
        if (!at) return nullptr;
    }
    const CHashEntry* next = table.NextHashEntry(at);
    return next ? next->GetKey() : nullptr;
}

// Grows the list to i periods when it is shorter, so the returned period is never null. The growth
// comes before the period checks the value it is given.
CStationCValues* CStationMonitor::Setter(int i) {
    if (i <= 0) throw IndexOutOfRangeException(1, periods_.ListLength());
    UpdateListLength(i);
    return GetPeriod(i);
}

void CStationMonitor::PutOnLoad(int i, const char* name, double value) {
    Setter(i)->PutOnLoad(name, value);
}
void CStationMonitor::PutOnMin(int i, const char* name, double value) {
    Setter(i)->PutOnMin(name, value);
}
void CStationMonitor::PutOnMax(int i, const char* name, double value) {
    // A null name is ignored before Setter runs, so the list does not grow; the sibling setters
    // pass it on to the period, which throws.
    if (!name) return;
    Setter(i)->PutOnMax(name, value);
}
void CStationMonitor::PutDownLoad(int i, const char* name, double value) {
    Setter(i)->PutDownLoad(name, value);
}
void CStationMonitor::PutDownSpace(int i, const char* name, double value) {
    Setter(i)->PutDownSpace(name, value);
}
void CStationMonitor::PutDownTime(int i, const char* name, long long value) {
    Setter(i)->PutDownTime(name, value);
}
void CStationMonitor::PutDownMin(int i, const char* name, double value) {
    Setter(i)->PutDownMin(name, value);
}
void CStationMonitor::PutDownMax(int i, const char* name, double value) {
    Setter(i)->PutDownMax(name, value);
}
void CStationMonitor::PutOnTime(int i, long long value) {
    Setter(i)->PutOnTime(value);
}
void CStationMonitor::PutOnSpace(int i, double value) {
    Setter(i)->PutOnSpace(value);
}
void CStationMonitor::PutCountPass(int i, CountType type, int value) {
    Setter(i)->PutCountPass(type, value);
}
void CStationMonitor::PutSetupCount(int i, int value) {
    Setter(i)->PutSetupCount(value);
}

// Returns false instead of throwing when the date is refused. The first period takes any date; for
// others one passed test is enough. With dates 10, 20, 30, period 2 accepts 15 and also 40, but
// refuses 5.
bool CStationMonitor::PutDate(int i, long long date) {
    if (i <= 0) return false;
    UpdateListLength(i);
    const int n = periods_.ListLength();
    // Exists because the list was just grown to at least i periods.
    CStationCValues* p = periods_.ListElement(i);
    // The rule as it stands: an earlier date than the predecessor's is still
    // taken when it lies after the successor's.
    bool accept = n == 1 || i == 1;
    if (!accept) {
        CStationCValues* prev = p->NextLeft();
        accept = date >= prev->GetDate();
    }
    // The last period has no successor to compare with, so only the predecessor decides there.
    if (!accept && i < n) {
        CStationCValues* next = p->NextRight();
        accept = date > next->GetDate();
    }
    if (!accept) return false;
    p->PutDate(date);
    return true;
}

// The date matters only if the list is empty and a first period has to be made; otherwise the last
// period is used whatever its date.
CStationCValues* CStationMonitor::LastForLog(long long date) {
    if (!periods_.ListLast()) periods_.ListAppend(new CStationCValues(this, date));
    return periods_.ListLast();
}

void CStationMonitor::IncCountPass(CountType type) {
    LastForLog(Watch)->IncCountPass(type);
}

void CStationMonitor::IncSetupCount() {
    LastForLog(Watch)->IncSetupCount();
}

double CStationMonitor::LogOnLoad(double space, CHashTable* onLoads, CHashTable* downLoads,
                                  long long dt, const char* blockName) {
    CStationCValues* last = periods_.ListLast();
    // Logging happens at the end of an interval, so a first period has to start dt earlier: at
    // Watch 100 with dt 10 it is dated 90.
    if (!last) last = LastForLog(Watch - dt);
    return last->LogOnLoad(space, onLoads, downLoads, dt, blockName);
}

void CStationMonitor::LogDownLoad(CRecordCache* cache, const char* downName, double space,
                                  double load, long long dt) {
    LastForLog(Watch - dt)->LogDownLoad(cache, downName, space, load, dt);
}

// Starts a new period that receives all further logging. Dates may repeat but not go back. Caches
// filled for the previous period miss from now on, as the new one has its own serial.
void CStationMonitor::NewEntry(long long date) {
    if (CStationCValues* last = periods_.ListLast()) {
        if (last->GetDate() > date) throw InternalErrorException("date is after last entry");
    }
    periods_.ListAppend(new CStationCValues(this, date));
}

// Appended periods take the date of the last one, or 0 in an empty list, so growing never breaks
// the date order: one period at 50 grown to 3 gives 50, 50, 50. A longer list is not cut.
void CStationMonitor::UpdateListLength(int n) {
    const CStationCValues* last = periods_.ListLast();
    const long long date = last ? last->GetDate() : 0;
    while (periods_.ListLength() < n) periods_.ListAppend(new CStationCValues(this, date));
}

// A cleared monitor keeps no names: they are those its periods recorded.
void CStationMonitor::CleanUp() {
    RemovePeriods();
    onNames_.Clear();
    downNames_.Clear();
    dates_.CleanUp();
}

// Drops periods and names like the full cleanup, but adjusts dates_ to the given date instead of
// cleaning it.
void CStationMonitor::CleanUp(long long date) {
    RemovePeriods();
    onNames_.Clear();
    downNames_.Clear();
    dates_.ClampTo(date);
}

// Keeps the periods, their dates and the registered names, and only empties the figures. Each
// period gets a new serial on the way, so loads look up their records afresh at the next logging.
void CStationMonitor::ResetCValues() {
    for (CStationCValues* p = periods_.ListFirst(); p; p = p->NextRight()) p->CleanUp();
}

void CStationMonitor::PutSysEnter(long long date) {
    dates_.PutSysEnter(date);
    // A date equal to Watch keeps the periods; a negative or later one drops them. Registered
    // names stay, unlike in CleanUp.
    if (date < 0 || date > Watch) RemovePeriods();
}

}  // namespace tav
