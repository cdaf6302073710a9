#include "jobmon.h"

#include <climits>
#include <string_view>

#include "date.h"

namespace tav {

namespace {

CJobLog* LogOf(const CHashEntry* e) {
    return e ? static_cast<CJobLog*>(e->GetPointerValue()) : nullptr;
}

void ClearTable(CHashTable* table) {
    while (CHashEntry* e = table->NextHashEntry(nullptr)) {
        delete LogOf(e);
        table->DeleteEntry(e);
    }
}

// Sums without overflow; -1 (infinite) absorbs.
long long AddTime(long long a, long long b) {
    if (a < 0 || b < 0) return -1;
    return a > LLONG_MAX - b ? -1 : a + b;
}

}  // namespace

// ---- periods ----

CJobCValues::CJobCValues(CJobMonitor* owner) : owner_(owner) {}

CJobCValues::~CJobCValues() {
    CleanUp();
}

void CJobCValues::CleanUp() {
    date_ = 0;
    ClearTable(&on_);
    ClearTable(&down_);
}

CHashEntry* CJobCValues::Get(CHashTable* table, CHashTable* names, const char* name) {
    if (!name) return nullptr;
    int isNew = 0;
    CHashEntry* e = table->Create(name, &isNew);
    if (isNew) {
        e->SetValue(new CJobLog);
        names->Create(name);
    }
    return e;
}

CHashEntry* CJobCValues::GetOn(const char* name) {
    return Get(&on_, owner_->OnNames(), name);
}

CHashEntry* CJobCValues::GetDown(const char* name) {
    return Get(&down_, owner_->DownNames(), name);
}

int CJobCValues::PutCTime(JobLogType log, int stationType, const char* name, long long t) {
    if (!name || log == JlBoth || stationType < 0 || stationType > 2) return 1;
    if (t < 0) t = -1;
    CJobLog* rec = LogOf(log == JlOn ? GetOn(name) : GetDown(name));
    if (stationType != StQueue) rec->machine = t;
    if (stationType != StMachine) rec->queue = t;
    return 0;
}

long long CJobCValues::GetCTime(JobLogType log, int stationType, const char* name) const {
    long long sum = 0;
    for (const CHashTable* table : {&on_, &down_}) {
        if ((table == &on_ && log == JlDown) || (table == &down_ && log == JlOn)) continue;
        for (CHashEntry* e = table->NextHashEntry(nullptr); e; e = table->NextHashEntry(e)) {
            if (name && std::string_view(e->GetKey()) != name) continue;
            const CJobLog* rec = LogOf(e);
            if (stationType != StQueue) {
                if (rec->machine < 0) return -1;
                sum = AddTime(sum, rec->machine);
            }
            if (stationType != StMachine) {
                if (rec->queue < 0) return -1;
                sum = AddTime(sum, rec->queue);
            }
            if (sum < 0) return -1;
        }
    }
    return sum;
}

void CJobCValues::LogCValues(int stationType, CHashEntry* entry, long long dt) {
    if (dt == 0 || !entry || (stationType != StMachine && stationType != StQueue)) return;
    CJobLog* rec = LogOf(entry);
    long long& t = stationType == StMachine ? rec->machine : rec->queue;
    if (t < 0) return;
    t = dt < 0 ? -1 : AddTime(t, dt);
}

// ---- monitor ----

CJobMonitor::~CJobMonitor() {
    CleanUp();
    onNames_.Clear();
    downNames_.Clear();
}

void CJobMonitor::ClearPeriods() {
    while (CJobCValues* p = periods_.ListLast()) {
        periods_.ListRemoveElement(p);
        delete p;
    }
    current_ = nullptr;
}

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
    ClearPeriods();
    monitor_.ClampTo(a);
    since_ = -1;
    stationType_ = 3;
    state_ = JsNone;
}

void CJobMonitor::SetStationAndState(int stationType, JobState state, const char* name) {
    if (CJobCValues* last = periods_.ListLast()) {
        if (since_ >= 0) last->LogCValues(stationType_, current_, Watch - since_);
    } else {
        NewEntry(Watch);
    }
    stationType_ = stationType;
    state_ = state;
    CJobCValues* last = periods_.ListLast();
    if (state == JsNone || !name)
        current_ = nullptr;
    else
        current_ = state == JsDown ? last->GetDown(name) : last->GetOn(name);
    since_ = Watch;
}

int CJobMonitor::NewEntry(long long d) {
    CJobCValues* last = periods_.ListLast();
    if (last && last->GetDate() >= d) return 1;
    if (last && since_ >= 0) last->LogCValues(stationType_, current_, Watch - since_);
    auto* p = new CJobCValues(this);
    p->PutDate(d);
    periods_.ListAppend(p);
    since_ = Watch;
    if (current_ && last) {
        const bool on = current_->GetTable() == last->OnTable();
        current_ = on ? p->GetOn(current_->GetKey()) : p->GetDown(current_->GetKey());
    }
    return 0;
}

long long CJobMonitor::GetDate(int i) {
    if (i < 1 || i > periods_.ListLength()) return 0;
    return periods_.ListElement(i)->GetDate();
}

bool CJobMonitor::PutDate(int i, long long d) {
    if (i < 1) return false;
    UpdateListLength(i);
    const int n = periods_.ListLength();
    if (n == 1) {
        periods_.ListFirst()->PutDate(d);
        return true;
    }
    if (i >= 2 && d < periods_.ListElement(i - 1)->GetDate()) return false;
    if (i < n && d > periods_.ListElement(i + 1)->GetDate()) return false;
    periods_.ListElement(i)->PutDate(d);
    return true;
}

void CJobMonitor::UpdateListLength(int n) {
    while (periods_.ListLength() < n) {
        CJobCValues* last = periods_.ListLast();
        auto* p = new CJobCValues(this);
        p->PutDate(last ? last->GetDate() : 0);
        periods_.ListAppend(p);
    }
}

int CJobMonitor::PutCTime(JobLogType log, int i, int stationType, const char* name, long long t) {
    if (i < 1) return 1;
    UpdateListLength(i);
    return periods_.ListElement(i)->PutCTime(log, stationType, name, t);
}

long long CJobMonitor::GetCTime(JobLogType log, int i, int stationType, const char* name) {
    const int n = periods_.ListLength();
    if (i > 0) {
        if (i > n) return 0;
        const long long t = periods_.ListElement(i)->GetCTime(log, stationType, name);
        if (i < n || t < 0) return t;
        return AddTime(t, GetExtraCTime(log, stationType, name));
    }
    long long sum = 0;
    for (CJobCValues* p = periods_.ListFirst(); p; p = p->NextRight()) {
        sum = AddTime(sum, p->GetCTime(log, stationType, name));
        if (sum < 0) return -1;
    }
    return AddTime(sum, GetExtraCTime(log, stationType, name));
}

long long CJobMonitor::GetExtraCTime(JobLogType log, int stationType, const char* name) const {
    if (since_ < 0 || !current_) return 0;
    CJobCValues* last = periods_.ListLast();
    if (!last) return 0;
    const CHashTable* table = current_->GetTable();
    if (log == JlOn) table = last->OnTable();
    if (log == JlDown) table = last->DownTable();
    if (current_->GetTable() != table) return 0;
    if (stationType != StBoth && stationType != stationType_) return 0;
    if (name && std::string_view(name) != current_->GetKey()) return 0;
    const long long dt = Watch - since_;
    return dt > 0 ? dt : 0;
}

const char* CJobMonitor::NextId(int i, JobLogType log, const char* previous) {
    CHashTable* on = nullptr;
    CHashTable* down = nullptr;
    if (i > 0) {
        if (i > periods_.ListLength()) return nullptr;
        CJobCValues* p = periods_.ListElement(i);
        on = p->OnTable();
        down = p->DownTable();
    } else {
        on = &onNames_;
        down = &downNames_;
    }
    // The walk continues after previous in the on table, then the down table.
    CHashTable* tables[2] = {log == JlDown ? nullptr : on, log == JlOn ? nullptr : down};
    int t = 0;
    const CHashEntry* e = nullptr;
    if (previous) {
        e = tables[0] ? tables[0]->Find(previous) : nullptr;
        if (!e) {
            t = 1;
            e = tables[1] ? tables[1]->Find(previous) : nullptr;
            if (!e) return nullptr;
        }
    }
    for (; t < 2; ++t, e = nullptr) {
        if (!tables[t]) continue;
        for (e = tables[t]->NextHashEntry(e); e; e = tables[t]->NextHashEntry(e)) {
            if (t == 1 && log == JlBoth && on->Find(e->GetKey())) continue;
            return e->GetKey();
        }
    }
    return nullptr;
}

}  // namespace tav
