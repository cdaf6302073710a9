#include "plan.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "date.h"
#include "shift.h"
#include "station.h"
#include "tavexceptions.h"

namespace tav {

namespace {

constexpr long long kDay = 86400;
// Most steps of one entry search and most sweeps of one until-on pass: the
// searches end by themselves once the calendars repeat, and these bound the
// cases whose repetition is too long to wait for.
constexpr long long kMaxSearchSteps = 1LL << 24;
constexpr long long kMaxSweeps = 1LL << 20;
const char* const kSearchLimit = "error: plan search limit reached";

// a + b of non-negative values; -1 when beyond 64 bits.
long long AddDates(long long a, long long b) {
    return a > MAXTIME - b ? -1 : a + b;
}

// a * b of non-negative values; -1 when beyond 64 bits.
long long MulDates(long long a, long long b) {
    return a != 0 && b > MAXTIME / a ? -1 : a * b;
}

// The least common multiple of positive values; -1 when beyond 64 bits.
long long Lcm(long long a, long long b) {
    return MulDates(a / std::gcd(a, b), b);
}

}  // namespace

// ---- entries ----

CPlanContainer::~CPlanContainer() {
    CObject::DecRef(GetShift());
}

CShift* CPlanContainer::GetShift() const {
    return shift_.GetAs<CShift>();
}

void CPlanContainer::PutShift(CShift* shift) {
    CObject::IncRef(shift);
    CObject::DecRef(GetShift());
    shift_ = ObjRef(shift);
}

long long CPlanContainer::PeriodSeconds() const {
    return period_ > 1 ? static_cast<long long>(period_) * kDay : 0;
}

long long CPlanContainer::PeriodStart(long long k) const {
    const long long offset = MulDates(k, PeriodSeconds());
    return offset < 0 ? -1 : AddDates(begin_, offset);
}

void CPlanContainer::CalcPeriod(long long t) {
    position_ = t;
    cycleLength_ = -1;
    cycleCount_ = 0;
    CShift* s = GetShift();
    if (!s || !s->HasCycle()) return;
    const long long f = s->FirstSwitch()->GetDate();
    cycleLength_ = s->GetSwitches()->ListLast()->GetDate() - f;
    if (t >= f) {
        cycleCount_ = (t - f) / cycleLength_;
        position_ = t - cycleCount_ * cycleLength_;
    }
}

CSwitch* CPlanContainer::getLastSwitch(long long t, long long* date) {
    *date = -1;
    CalcPeriod(t);
    CShift* s = GetShift();
    if (!s || t < 0) return nullptr;
    if (s->HasCycle()) {
        if (t < s->FirstSwitch()->GetDate()) return nullptr;
        CSwitch* b = s->Bound(position_, false);
        if (b) *date = cycleCount_ * cycleLength_ + b->GetDate();
        return b;
    }
    CSwitch* b = s->Bound(t, false);
    if (b) *date = b->GetDate();
    return b;
}

bool CPlanContainer::ShiftOn(long long t) {
    long long ignored = -1;
    const CSwitch* s = getLastSwitch(t, &ignored);
    return !s || s->GetType() == SwitchOn;
}

CSwitch* CPlanContainer::getActiveSwitch(long long t, long long* date) {
    *date = -1;
    CShift* shift = GetShift();
    if (!shift || shift->FiniteLength() == 0) return nullptr;
    CSwitch* first = shift->FirstSwitch();
    if (end_ >= 0 && (end_ < t || end_ < first->GetDate())) return nullptr;
    const long long tp = std::max(t, begin_);
    CSwitch* s = nullptr;
    long long d = -1;
    if (tp < first->GetDate()) {
        CalcPeriod(tp);
        s = first;
        d = first->GetDate();
    } else if (shift->HasCycle()) {
        // the first switch at or after the position exists: the last switch
        // lies after every position
        CalcPeriod(tp);
        CSwitch* b = shift->Bound(position_, true);
        s = b ? b->NextRight() : first;
        d = AddDates(cycleCount_ * cycleLength_, s->GetDate());
    } else {
        CalcPeriod(tp);
        CSwitch* b = shift->Bound(tp, true);
        s = b ? b->NextRight() : first;
        if (!s || s->IsInf()) return nullptr;
        d = s->GetDate();
    }
    if (d < 0 || (end_ >= 0 && end_ <= d)) return nullptr;
    *date = d;
    return s;
}

CSwitch* CPlanContainer::getNextActiveSwitch(CSwitch* s, long long* date) {
    CShift* shift = GetShift();
    if (begin_ < 0 || !s || !shift || *date < 0) {
        *date = -1;
        return nullptr;
    }
    const bool cyclic = shift->HasCycle();
    long long d = *date;
    CSwitch* cur = s;
    bool skipped = false;
    do {
        CSwitch* next = cur->NextRight();
        if (next && next->IsInf()) next = nullptr;
        if (!cyclic) {
            if (!next) {
                *date = -1;
                return nullptr;
            }
            d = next->GetDate();
        } else if (next) {
            d = AddDates(d, next->GetDate() - cur->GetDate());
        } else {
            // the last switch and the next cycle's first fall on one instant
            next = shift->FirstSwitch();
        }
        cur = next;
        if (d < 0) {
            *date = -1;
            return nullptr;
        }
        // whole cycles before the begin are skipped at once
        if (cyclic && d < begin_ && !skipped) {
            const long long lc =
                shift->GetSwitches()->ListLast()->GetDate() - shift->FirstSwitch()->GetDate();
            d += (begin_ - d) / lc * lc;
            skipped = true;
        }
    } while (d < begin_);
    if (end_ >= 0 && end_ <= d) {
        *date = -1;
        return nullptr;
    }
    *date = d;
    return cur;
}

bool CPlanContainer::isOn(long long t) {
    if (!Active() || t < begin_ || (end_ >= 0 && t >= end_)) return true;
    const long long p = PeriodSeconds();
    if (p > 0 && (t - begin_) % p >= kDay) return true;
    return ShiftOn(t);
}

long long CPlanContainer::NextSwitchInstant(long long x) {
    CShift* shift = GetShift();
    if (!shift || shift->FiniteLength() == 0) return -1;
    const long long f = shift->FirstSwitch()->GetDate();
    if (x < f) return f;
    if (!shift->HasCycle()) {
        CSwitch* b = shift->Bound(x, false);
        CSwitch* s = b ? b->NextRight() : shift->FirstSwitch();
        return s && !s->IsInf() ? s->GetDate() : -1;
    }
    CalcPeriod(x);
    // the position lies before the last switch: a later one exists
    CSwitch* b = shift->Bound(position_, false);
    return AddDates(cycleCount_ * cycleLength_, b->NextRight()->GetDate());
}

bool CPlanContainer::Repetition(long long* from, long long* every) {
    *from = 0;
    *every = 1;
    if (!Active()) return true;
    *from = begin_;
    if (end_ >= 0) {
        *from = std::max(begin_, end_);
        return true;
    }
    CShift* shift = GetShift();
    CSwitch* last = nullptr;
    if (!shift || shift->FiniteLength(&last) == 0) return true;
    long long q = 1;
    if (shift->HasCycle()) {
        const long long f = shift->FirstSwitch()->GetDate();
        *from = std::max(*from, f);
        q = last->GetDate() - f;
    } else {
        *from = std::max(*from, last->GetDate());
    }
    if (const long long p = PeriodSeconds(); p > 0) q = Lcm(q, p);
    if (q < 0) return false;
    *every = q;
    return true;
}

// The earliest x >= t at which the entry is off. Between two candidates the
// entry stays on: while the shift is on, only a later switch can turn it off
// (at its instant, or at the next governed day after it); while the shift is
// off outside a governed day, the next governed day or a switch before it.
// Once the entry's calendar has repeated in full without an off instant, it
// never goes off.
long long CPlanContainer::getNextOffswitchTime(long long t) {
    if (!Active() || t < 0) return -1;
    long long x = std::max(t, begin_);
    if (end_ >= 0 && x >= end_) return -1;
    long long from = 0;
    long long every = 0;
    const long long horizon = Repetition(&from, &every) ? AddDates(std::max(from, x), every) : -1;
    const long long p = PeriodSeconds();
    for (long long steps = 0;; ++steps) {
        if (steps >= kMaxSearchSteps) throw kSearchLimit;
        if (!isOn(x)) return x;
        const long long cand = NextSwitchInstant(x);
        long long next = -1;
        if (p == 0) {
            next = cand;
        } else if (ShiftOn(x)) {
            if (cand < 0) return -1;
            // the first governed instant at or after the switch
            const long long k = (cand - begin_) / p;
            next = (cand - begin_) % p < kDay ? cand : PeriodStart(k + 1);
        } else {
            // outside a governed day: on until the next period starts, the
            // switches before it do not matter
            next = PeriodStart((x - begin_) / p + 1);
        }
        if (next < 0 || (end_ >= 0 && next >= end_) || (horizon >= 0 && next >= horizon)) return -1;
        x = next;
    }
}

// The earliest x > t at which the entry is on, from an off date: the next
// switch, the end of the governed day or the window's end.
long long CPlanContainer::getNextOnswitchTime(long long t) {
    if (!Active() || t < 0) return -1;
    if (isOn(t)) {
        // on now: the turn-on after the next turn-off
        t = getNextOffswitchTime(t);
        if (t < 0) return -1;
    }
    long long from = 0;
    long long every = 0;
    const long long horizon = Repetition(&from, &every) ? AddDates(std::max(from, t), every) : -1;
    const long long p = PeriodSeconds();
    long long x = t;
    for (long long steps = 0;; ++steps) {
        if (steps >= kMaxSearchSteps) throw kSearchLimit;
        long long y = NextSwitchInstant(x);
        if (p > 0) {
            const long long k = (x - begin_) / p;
            const long long dayEnd = AddDates(begin_, AddDates(MulDates(k, p), kDay));
            if (dayEnd >= 0 && (y < 0 || dayEnd < y)) y = dayEnd;
        }
        if (end_ >= 0 && (y < 0 || end_ < y)) y = end_;
        if (y < 0) return -1;
        if (isOn(y)) return y;
        if (horizon >= 0 && y >= horizon) return -1;
        x = y;
    }
}

// ---- plans ----

CPlan::CPlan() {
    PutObjType(OtPlan);
}

CPlan::~CPlan() {
    // downs that still hold the plan let go of it
    if (RefCount() > 0) StationPlanGone(this);
    CleanUp();
}

void CPlan::CleanUp() {
    while (CPlanContainer* e = entries_.ListLast()) {
        entries_.ListRemoveElement(e);
        delete e;
    }
    PlanProperties().clear(this);
}

PropertyManager<CPlan>& CPlan::getPropManager() {
    return PlanProperties();
}

void CPlan::ResetCache() {
    down_ = false;
    restOn_ = -1;
    restOff_ = -1;
    total_ = true;
    last_ = -1;
}

void CPlan::MarkEdited() {
    total_ = true;
    if (RefCount() > 0) ResetForTotalRecalc();
}

void CPlan::ResetForTotalRecalc() {
    total_ = true;
    ++synchronized_;
    StationSynchronizePlan();
}

template <typename Undo>
void CPlan::Resync(bool always, Undo undo) {
    try {
        if (always)
            ResetForTotalRecalc();
        else
            MarkEdited();
    } catch (...) {
        // the downs took no answer: the plan goes back to what they follow
        undo();
        total_ = true;
        throw;
    }
}

void CPlan::AppendPlan(CShift* shift) {
    auto* e = new CPlanContainer;
    e->PutShift(shift);
    entries_.ListAppend(e);
    Resync(false, [&] { delete entries_.ListRemoveElement(e); });
}

void CPlan::InsertPlan(int i, CShift* shift) {
    const int n = entries_.ListLength();
    if (i < 1 || i > n) throw IndexOutOfRangeException(1, n);
    auto* e = new CPlanContainer;
    e->PutShift(shift);
    entries_.ListInsert(e, i);
    Resync(false, [&] { delete entries_.ListRemoveElement(e); });
}

void CPlan::ErasePlan(int i) {
    if (entries_.ListLength() == 0) throw NullpointerException("ErasePlan", -1);
    CPlanContainer* e = entries_.ListRemove(i);
    Resync(true, [&] { entries_.ListInsert(e, i); });
    delete e;
}

void CPlan::Clear() {
    // the entries are freed once the downs follow the empty plan
    std::vector<CPlanContainer*> kept;
    while (CPlanContainer* e = entries_.ListFirst()) kept.push_back(entries_.ListRemoveElement(e));
    ResetCache();
    Resync(false, [&] {
        for (CPlanContainer* e : kept) entries_.ListAppend(e);
    });
    for (CPlanContainer* e : kept) delete e;
    PlanProperties().clear(this);
}

void CPlan::PutPlanShift(int i, CShift* shift) {
    CPlanContainer* e = GetEntry(i);
    CShift* old = e->GetShift();
    // held while the edit may be undone
    CObject::IncRef(old);
    e->PutShift(shift);
    try {
        Resync(false, [&] { e->PutShift(old); });
    } catch (...) {
        CObject::DecRef(old);
        throw;
    }
    CObject::DecRef(old);
}

void CPlan::PutPlanBegin(int i, long long date) {
    CPlanContainer* e = GetEntry(i);
    if (date < 0) date = -1;
    if (e->GetEnd() >= 0 && (date < 0 || date > e->GetEnd()))
        throw std::invalid_argument("start of the shift plan must not be after its end");
    const long long old = e->GetBegin();
    e->PutBegin(date);
    Resync(false, [&] { e->PutBegin(old); });
}

void CPlan::PutPlanEnd(int i, long long date) {
    CPlanContainer* e = GetEntry(i);
    const long long old = e->GetEnd();
    e->PutEnd(date);
    Resync(false, [&] { e->PutEnd(old); });
}

bool CPlan::PutShiftPeriod(int i, uint32_t days) {
    CPlanContainer* e = GetEntry(i);
    const uint32_t old = e->GetPeriod();
    e->PutPeriod(days);
    auto undo = [&] { e->PutPeriod(old); };
    Resync(false, undo);
    try {
        return GetDown(-1);
    } catch (...) {
        undo();
        total_ = true;
        throw;
    }
}

void CPlan::InsertPlan(CPlan* p, int i) {
    if (!p) throw NullpointerException("InsertPlan", -1);
    p->InsertPlan(i);
}

void CPlan::ErasePlan(CPlan* p, int i) {
    if (!p) throw NullpointerException("ErasePlan", -1);
    p->ErasePlan(i);
}

void CPlan::PutPlanShift(CPlan* p, int i, CShift* shift) {
    if (!p) throw NullpointerException("PutPlanShift", -1);
    p->PutPlanShift(i, shift);
}

void CPlan::PutPlanBegin(CPlan* p, int i, long long date) {
    if (!p) throw NullpointerException("PutPlanBegin", -1);
    p->PutPlanBegin(i, date);
}

void CPlan::PutPlanEnd(CPlan* p, int i, long long date) {
    if (!p) throw NullpointerException("PutPlanEnd", -1);
    p->PutPlanEnd(i, date);
}

// ---- answers ----

bool CPlan::GetDown(long long date) {
    CalcDownAndRest(date);
    return down_;
}

long long CPlan::GetRest(bool untilOn, long long date) {
    CalcDownAndRest(date);
    return untilOn ? restOn_ : restOff_;
}

bool CPlan::AllOn(long long d) {
    for (CPlanContainer* e = entries_.ListFirst(); e; e = e->NextRight())
        if (!e->isOn(d)) return false;
    return true;
}

// The smallest rest until an entry turns off, from d where every entry is on.
long long CPlan::UntilOff(long long d) {
    long long c = -1;
    for (CPlanContainer* e = entries_.ListFirst(); e; e = e->NextRight()) {
        const long long o = e->getNextOffswitchTime(d);
        if (o < 0) continue;
        if (c < 0 || o - d < c) c = o - d;
    }
    return c;
}

// The rest until every entry is on, from d where some entry is off: each
// sweep waits for the last of the off entries to turn on. Once the plan's
// calendars have repeated in full while it stays off, it never turns on.
long long CPlan::UntilOn(long long d) {
    long long from = 0;
    long long every = 1;
    bool repeats = true;
    for (CPlanContainer* e = entries_.ListFirst(); e && repeats; e = e->NextRight()) {
        long long f = 0;
        long long q = 1;
        repeats = e->Repetition(&f, &q);
        from = std::max(from, f);
        every = repeats ? Lcm(every, q) : -1;
        repeats = repeats && every > 0;
    }
    const long long horizon = repeats ? AddDates(std::max(from, d), every) : -1;
    long long acc = 0;
    for (long long sweeps = 0;; ++sweeps) {
        if (sweeps >= kMaxSweeps) throw kSearchLimit;
        long long c = 0;
        for (CPlanContainer* e = entries_.ListFirst(); e; e = e->NextRight()) {
            if (e->isOn(d)) continue;
            const long long h = e->getNextOnswitchTime(d);
            if (h < 0) return -1;
            c = std::max(c, h - d);
        }
        // no later on time while the plan is off: never
        if (c == 0) return -1;
        d += c;
        acc += c;
        if (AllOn(d)) return acc;
        if (horizon >= 0 && d >= horizon) return -1;
    }
}

void CPlan::CalcDownAndRest(long long date) {
    if (date < 0) date = Watch;
    if (!total_) {
        if (date == last_) return;
        // a later date while no switch lies between: the rests shrink; at a
        // rest's end a switch takes effect, so that date is recalculated
        if (last_ >= 0 && date > last_) {
            const long long delta = date - last_;
            const bool offSet = restOff_ >= 0;
            const bool onSet = restOn_ >= 0;
            if ((!offSet || delta < restOff_) && (!onSet || delta < restOn_)) {
                if (offSet) restOff_ -= delta;
                if (onSet) restOn_ -= delta;
                last_ = date;
                return;
            }
        }
    }
    // An earlier date recalculates this plan only: a question does not
    // resynchronise the downs. The flag stays set until the answer stands.
    total_ = true;
    last_ = date;
    const bool on = AllOn(date);
    down_ = !on;
    auto then = [](long long first, long long second) {
        return first < 0 || second < 0 ? -1 : first + second;
    };
    if (on) {
        restOff_ = UntilOff(date);
        restOn_ = restOff_ < 0 ? -1 : then(restOff_, UntilOn(date + restOff_));
    } else {
        restOn_ = UntilOn(date);
        restOff_ = restOn_ < 0 ? -1 : then(restOn_, UntilOff(date + restOn_));
    }
    total_ = false;
}

// ---- dependants of shifts ----

void PlanShiftChanged(CShift* shift, bool resync) {
    if (!shift) return;
    std::vector<ObjRef> marked;
    for (CObject* o = CAdmin::First(PlanAdmin); o; o = o->Next()) {
        auto* p = static_cast<CPlan*>(o);
        for (CPlanContainer* e = p->GetEntries()->ListFirst(); e; e = e->NextRight()) {
            if (!e->Holds(shift)) continue;
            marked.emplace_back(p);
            break;
        }
    }
    // every plan answers anew before the first resynchronisation, so that
    // a search that fails does so before any down takes an answer
    for (const ObjRef& ref : marked)
        if (auto* p = ref.GetAs<CPlan>()) p->MarkStale();
    if (!resync) return;
    // a resynchronisation may run scripts: each plan is taken as it stands
    for (const ObjRef& ref : marked)
        if (auto* p = ref.GetAs<CPlan>()) p->MarkEdited();
}

void PlanShiftGone(CShift* shift) {
    if (!shift) return;
    std::vector<ObjRef> marked;
    for (CObject* o = CAdmin::First(PlanAdmin); o; o = o->Next()) {
        auto* p = static_cast<CPlan*>(o);
        bool held = false;
        for (CPlanContainer* e = p->GetEntries()->ListFirst(); e; e = e->NextRight()) {
            if (!e->Holds(shift)) continue;
            e->PutShift(nullptr);
            held = true;
        }
        if (held) marked.emplace_back(p);
    }
    // every entry has let go before any plan is resynchronised
    for (const ObjRef& ref : marked)
        if (auto* p = ref.GetAs<CPlan>()) p->MarkEdited();
}

}  // namespace tav
