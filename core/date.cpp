/*
 * Does the arithmetic and ordering of model times and defines the clock variables. Add works out a
 * candidate, offers it to the virtual Check and stores it only when accepted; CStopDate and
 * CEnterDate set their limits there by comparing with the clock. A changed value also drops given_
 * and clears formCurrent_, so no outdated Tcl form is taken for the current one.
 */
#include "date.h"

#include <stdexcept>

#include "tavexceptions.h"

namespace tav {

long long Watch = 0;
unsigned long long RunSerial = 0;
long long Start = 0;

namespace {

// Storage of Stop that is constant-initialised (usable before any dynamic
// initialiser runs) and never destroyed.
union StopStorage {
    CStopDate date;
    constexpr StopStorage() : date() {}
    ~StopStorage() {}
};

constinit StopStorage stopStorage;

}  // namespace

CStopDate& Stop = stopStorage.date;

int CDate::Check(DateUnion) {
    return 0;
}

void CDate::ThrowInf() {
    throw std::invalid_argument("Time must not be Inf");
}

void CDate::Restore(long long v, Tcl_Obj* given) {
    Put(v);
    // Must follow Put, which drops the value given.
    given_.reset(given);
}

int CDate::Add(long long step, int add) {
    const long long v = value_;
    long long result;
    if (step < 0) {
        // Inf step: Inf when adding, 0 when subtracting (also from Inf)
        result = add ? INFTIME : 0;
    } else if (v < 0) {
        result = v;
    } else if (add) {
        // Compared as a difference because the sum itself could overflow: at MAXTIME - 5 a step of
        // 5 fits and a step of 6 throws.
        if (step > MAXTIME - v) {
            TclObjPtr text(Tcl_NewWideIntObj(step));
            throw IntegerOverflowException(text.get(), MAXTIME - v);
        }
        result = v + step;
    } else {
        // a finite subtraction never reaches Inf
        result = step >= v ? 0 : v - step;
    }
    // A refusal here or by Check leaves the value and its Tcl forms as they were.
    if (result < 0 && !infAllowed_) return 1;
    if (Check(DateUnion{result}) != 0) return 1;
    value_ = result;
    formCurrent_ = false;
    given_.reset();
    return 0;
}

int CDate::Compare(long long x) const {
    const long long d = value_;
    // All negative values count as the same Inf, so -1 and -5 compare equal.
    if (d < 0) return x < 0 ? 0 : -1;
    if (x < 0) return 1;
    if (x < d) return -1;
    return x == d ? 0 : 1;
}

int CDate::Compare(const CDate* other) const {
    return Compare(other->value_);
}

void CPeriod::Go(long long step) {
    if (step < 0) throw InternalErrorException("step must not be less than 0");
    if (value_ < 0) return;
    const long long left = step >= value_ ? 0 : value_ - step;
    // A step of 0, or a period already at 0, changes nothing and keeps the value given.
    if (left != value_) given_.reset();
    value_ = left;
    formCurrent_ = false;
}

int CStopDate::Check(DateUnion value) {
    const long long v = value.value;
    if (v < 0) return 0;
    // A negative Watch or Start sets no limit; a date equal to either one passes.
    if (Watch >= 0 && v < Watch) return 1;
    if (Start >= 0 && v < Start) return 1;
    return 0;
}

int CEnterDate::Check(DateUnion value) {
    return value.value > Watch ? 1 : 0;
}

}  // namespace tav
