#include "shift.h"

#include <vector>

#include "plan.h"
#include "tavexceptions.h"

namespace tav {

CShift::CShift() {
    PutObjType(OtShift);
}

CShift::CShift(CShift* other) : CShift() {
    if (!other) return;
    cycle_ = other->cycle_;
    for (CSwitch* s = other->switches_.ListFirst(); s; s = s->NextRight())
        addSwitch(s->GetDate(), s->GetType());
}

CShift::~CShift() {
    // plan entries let go first, while the shift is still whole; a failing
    // resynchronisation cannot stop the shift from going
    if (RefCount() > 0) {
        try {
            PlanShiftGone(this);
        } catch (...) {
        }
    }
    CleanUp();
}

void CShift::CleanUp() {
    // the switches are freed once the plans' downs follow the empty shift
    std::vector<CSwitch*> kept;
    while (CSwitch* s = switches_.ListFirst()) kept.push_back(switches_.ListRemoveElement(s));
    Resync([&] {
        for (CSwitch* s : kept) switches_.ListAppend(s);
    });
    for (CSwitch* s : kept) delete s;
    ShiftProperties().clear(this);
}

PropertyManager<CShift>& CShift::getPropManager() {
    return ShiftProperties();
}

// ---- queries ----

SwitchType CShift::getSwitchType(int i) {
    return switches_.ListElement(i)->GetType();
}

long long CShift::setSwitchDate(int i) {
    return switches_.ListElement(i)->GetDate();
}

int CShift::FiniteLength(CSwitch** last) const {
    int n = switches_.ListLength();
    CSwitch* s = switches_.ListLast();
    while (s && s->IsInf()) {
        s = s->NextLeft();
        --n;
    }
    if (last) *last = s;
    return n;
}

bool CShift::HasCycle() const {
    if (!cycle_) return false;
    const CSwitch* first = switches_.ListFirst();
    const CSwitch* last = switches_.ListLast();
    return first && last && !first->IsInf() && !last->IsInf() && last->GetDate() > first->GetDate();
}

namespace {

long long Distance(long long a, long long b) {
    return a > b ? a - b : b - a;
}

}  // namespace

// The last of the first n switches (all finite, last being the nth) dated
// before date (strict) or at or before it. The walk starts at whichever of the
// first switch, the nth and the cursor is dated nearest (ties favour the
// first, then the nth); the answer does not depend on it.
CSwitch* CShift::BoundIn(long long date, bool strict, int n, CSwitch* last, int* position) {
    auto before = [date, strict](const CSwitch* s) {
        return strict ? s->GetDate() < date : s->GetDate() <= date;
    };
    CSwitch* at = switches_.ListFirst();
    int index = 1;
    long long best = Distance(at->GetDate(), date);
    if (Distance(last->GetDate(), date) < best) {
        at = last;
        index = n;
        best = Distance(last->GetDate(), date);
    }
    CSwitch* cursor = switches_.currentElem();
    const int ci = switches_.currentIdx();
    if (cursor && ci >= 1 && ci <= n && Distance(cursor->GetDate(), date) < best) {
        at = cursor;
        index = ci;
    }
    CSwitch* answer = nullptr;
    int answerIndex = 0;
    if (before(at)) {
        while (index < n && before(at->NextRight())) {
            at = at->NextRight();
            ++index;
        }
        answer = at;
        answerIndex = index;
    } else {
        while (at->NextLeft() && !before(at->NextLeft())) {
            at = at->NextLeft();
            --index;
        }
        answer = at->NextLeft();
        answerIndex = index - 1;
    }
    if (answer) {
        switches_.setCurrentElem(answer);
        switches_.setCurrentIdx(answerIndex);
    }
    if (position) *position = answerIndex;
    return answer;
}

CSwitch* CShift::Bound(long long date, bool strict, int* position) {
    CSwitch* last = nullptr;
    const int n = FiniteLength(&last);
    if (n == 0 || date < 0) {
        if (position) *position = 0;
        return nullptr;
    }
    return BoundIn(date, strict, n, last, position);
}

// getIdx over the first n switches, all finite, the nth being last:
//   -1 and no switch for a negative date, no switches, or a date before the
//      first switch;
//   a date after the last: -1 when exact, else n and the last switch (the
//      cursor stays);
//   the first switch dated exactly at the date;
//   else -1 when exact, or the last switch dated before it.
int CShift::Find(long long date, bool exact, CSwitch** out, int n, CSwitch* last) {
    CSwitch* first = switches_.ListFirst();
    *out = nullptr;
    if (date < 0 || n == 0 || date < first->GetDate()) return -1;
    if (date > last->GetDate()) {
        if (exact) return -1;
        *out = last;
        return n;
    }
    int ib = 0;
    CSwitch* b = BoundIn(date, true, n, last, &ib);
    CSwitch* next = b ? b->NextRight() : first;
    if (next && ib + 1 <= n && next->GetDate() == date) {
        switches_.setCurrentElem(next);
        switches_.setCurrentIdx(ib + 1);
        *out = next;
        return ib + 1;
    }
    if (exact) return -1;
    *out = b;
    return ib;
}

int CShift::getIdx(long long date, bool exact, CSwitch** out) {
    CSwitch* ignored = nullptr;
    if (!out) out = &ignored;
    *out = nullptr;
    const int n = switches_.ListLength();
    CSwitch* last = switches_.ListLast();
    if (last && last->IsInf()) {
        // stored as -1, an Inf last switch lies before every date
        CSwitch* first = switches_.ListFirst();
        if (date < 0 || date < first->GetDate()) return -1;
        if (exact) return -1;
        *out = last;
        return n;
    }
    return Find(date, exact, out, n, last);
}

int CShift::FindFinite(long long date, bool exact, CSwitch** out) {
    CSwitch* ignored = nullptr;
    if (!out) out = &ignored;
    CSwitch* last = nullptr;
    const int n = FiniteLength(&last);
    return Find(date, exact, out, n, last);
}

Tcl_Obj* CShift::getSwitchlist(Tcl_Interp*, const SwitchProperties& columns) {
    for (int code : columns)
        if (code < 0 || code > 3)
            throw InternalErrorException("CShift::getSwitchList used invalid option");
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    int i = 0;
    for (CSwitch* s = switches_.ListFirst(); s; s = s->NextRight()) {
        ++i;
        for (int code : columns) {
            switch (code) {
                case 1:
                    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(i));
                    break;
                case 2:
                    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewWideIntObj(s->GetDate()));
                    break;
                case 3:
                    Tcl_ListObjAppendElement(nullptr, list,
                                             Tcl_NewIntObj(s->GetType() == SwitchOn ? 1 : 0));
                    break;
                default:
                    break;
            }
        }
    }
    return list;
}

// ---- edits ----

template <typename Undo>
void CShift::Resync(Undo undo) {
    try {
        resetParentsForTotalRecalc();
    } catch (...) {
        // the downs took no answer: the shift goes back to what they follow
        undo();
        PlanShiftChanged(this, false);
        throw;
    }
}

void CShift::setCycle(bool cycle) {
    const bool old = cycle_;
    cycle_ = cycle;
    Resync([&] { cycle_ = old; });
}

void CShift::PutSwitchType(int i, SwitchType type) {
    CSwitch* s = switches_.ListElement(i);
    const SwitchType old = s->GetType();
    s->SetType(type);
    Resync([&] { s->SetType(old); });
}

void CShift::PutSwitchDate(int i, long long date) {
    CSwitch* s = switches_.ListElement(i);
    if (date < 0) date = INFTIME;
    const CSwitch* p = s->NextLeft();
    const CSwitch* n = s->NextRight();
    if (p && date >= 0) {
        if (p->IsInf()) throw "error: date can not be after Inf";
        if (date < p->GetDate()) throw "error: date must be greater or equal predecessor's date";
    }
    if (n && !n->IsInf()) {
        if (date < 0) throw "error: date after inf is not possible";
        if (date > n->GetDate()) throw "error: date must be less or equal successor's date";
    }
    const long long old = s->GetDate();
    s->SetSwitchDate(date);
    Resync([&] { s->SetSwitchDate(old); });
}

int CShift::appendSwitch() {
    const CSwitch* last = switches_.ListLast();
    auto* s = new CSwitch(SwitchOn, last ? last->GetDate() : 0);
    switches_.ListAppend(s);
    Resync([&] { delete switches_.ListRemoveElement(s); });
    return switches_.ListLength();
}

void CShift::insertSwitch(int i) {
    const int n = switches_.ListLength();
    if (i < 1 || i > n + 1) throw IndexOutOfRangeException(1, n);
    if (i == n + 1) {
        appendSwitch();
        return;
    }
    CSwitch* at = switches_.ListElement(i);
    const CSwitch* p = at->NextLeft();
    auto* s = new CSwitch(SwitchOn, p ? p->GetDate() : 0);
    switches_.ListInsertBefore(s, at, i);
    Resync([&] { delete switches_.ListRemoveElement(s); });
}

void CShift::eraseSwitch(int i) {
    CSwitch* s = switches_.ListLength() > 0 ? switches_.ListRemove(i) : nullptr;
    Resync([&] { switches_.ListInsert(s, i); });
    delete s;
}

int CShift::addSwitch(long long date, SwitchType type) {
    auto* s = new CSwitch(type, date < 0 ? INFTIME : date);
    int position = 0;
    if (date < 0) {
        switches_.ListAppend(s);
        position = switches_.ListLength();
    } else {
        int ib = 0;
        CSwitch* b = Bound(date, false, &ib);
        CSwitch* at = b ? b->NextRight() : switches_.ListFirst();
        position = ib + 1;
        if (at)
            switches_.ListInsertBefore(s, at, position);
        else
            switches_.ListAppend(s);
    }
    switches_.setCurrentElem(s);
    switches_.setCurrentIdx(position);
    Resync([&] { delete switches_.ListRemoveElement(s); });
    return position;
}

void CShift::resetParentsForTotalRecalc() {
    // only plan entries hold shifts
    if (RefCount() > 0) PlanShiftChanged(this);
    SwitchesChanged();
}

void CShift::PutSwitchType(CShift* s, int i, SwitchType type) {
    if (!s) throw NullpointerException("PutSwitchType", -1);
    s->PutSwitchType(i, type);
}

void CShift::PutSwitchDate(CShift* s, int i, long long date) {
    if (!s) throw NullpointerException("PutSwitchDate", -1);
    s->PutSwitchDate(i, date);
}

}  // namespace tav
