/*
 * Holds the setters and date logic of three small records: a load requirement with its date
 * window, a monitor of when something entered, worked and left, and a split setting that shares a
 * distribution. In the monitor, -1 stands for a date not set, and setting an earlier date clears
 * the later ones, so dates go in from entry to leave. The monitor judges dates against the model
 * clock Watch, and its reading side clips them to the span from Start to Watch.
 */
#include "logistic.h"

#include <cstring>
#include <stdexcept>

#include "date.h"
#include "distrib.h"
#include "tavexceptions.h"

namespace tav {

const char* const BusyString[4] = {"ready", "setup", "busy", ""};

// Null or unknown text falls through to SjBusyType, which the loop leaves out, so a caller can
// tell a miss from the three named states.
int busystringToBusystate(const char* text) {
    if (text) {
        for (int state = SjReady; state <= SjBusy; state++) {
            if (std::strcmp(text, BusyString[state]) == 0) return state;
        }
    }
    return SjBusyType;
}

const char* busystringToBusystate(int state) {
    return state >= SjReady && state <= SjBusyType ? BusyString[state] : "";
}

// ---- CNeed ----

CNeed::CNeed(bool quantityDependent, bool setup, double quantity, double size, int priority)
    : size_(size),
      quantity_(quantity),
      quantityDependent_(quantityDependent),
      busyType_(setup ? SjSetup : SjBusy),
      priority_(priority) {}

void CNeed::PutBusyType(int state) {
    if (state < SjReady || state > SjBusyType) throw InternalErrorException("invalid busy type");
    busyType_ = static_cast<StationJobState>(state);
}

StationJobState CNeed::GetBusyType(const char** name) const {
    if (name) *name = busystringToBusystate(busyType_);
    return busyType_;
}

// Keeps the rule that a set SET_ has a set FET_ no later than itself. FET_ must therefore be put
// first: with FET_ at 100, a date of 100 passes and 99 throws. A negative date clears SET_ and
// always passes.
void CNeed::PutSET(long long date) {
    if (date >= 0 && (FET_ < 0 || date < FET_))
        throw std::invalid_argument("ldd must be greater than or equal to edd");
    SET_ = date;
}

void CNeed::PutFET(long long date) {
    if (SET_ >= 0 && (date < 0 || date > SET_))
        throw std::invalid_argument("edd must be less than or equal to ldd");
    FET_ = date;
}

void CNeed::CopyTo(CNeed* target) const {
    if (!target) throw InternalErrorException("argument must not be null");
    if (target == this) return;
    target->time_ = time_;
    target->forwardTime_ = forwardTime_;
    target->size_ = size_;
    target->quantity_ = quantity_;
    target->quantityDependent_ = quantityDependent_;
    target->PutBusyType(busyType_);
    // Both dates are written directly: the pair already agrees here, while PutSET or PutFET would
    // test each against the target's old partner and could throw.
    target->SET_ = SET_;
    target->FET_ = FET_;
    target->FBT_ = FBT_;
    target->priority_ = priority_;
}

void CNeed::PutSetup(CNeed* need, bool flag) {
    if (need) need->PutSetup(flag);
}
void CNeed::PutFBT(CNeed* need, long long date) {
    if (need) need->PutFBT(date);
}
void CNeed::PutTime(CNeed* need, int seconds) {
    if (need) need->PutTime(seconds);
}
void CNeed::PutForwardTime(CNeed* need, int seconds) {
    if (need) need->PutForwardTime(seconds);
}
void CNeed::PutSize(CNeed* need, double value) {
    if (need) need->PutSize(value);
}
void CNeed::PutQuantity(CNeed* need, double value) {
    if (need) need->PutQuantity(value);
}
void CNeed::PutQuantDep(CNeed* need, bool flag) {
    if (need) need->PutQuantDep(flag);
}
void CNeed::PutPriority(CNeed* need, int value) {
    if (need) need->PutPriority(value);
}

void CNeed::CopyTo(const CNeed* need, CNeed* target) {
    if (!need) throw NullpointerException("CopyTo", -1);
    need->CopyTo(target);
}

// ---- CMonitor ----

namespace {

// A date that has not happened yet by the model clock.
bool NotYet(long long date) {
    // A date equal to Watch counts as happened.
    return date < 0 || date > Watch;
}

}  // namespace

void CMonitor::PutSysEnter(long long date) {
    sysLeave_ = firstBusy_ = lastBusy_ = -1;
    sysEnter_ = NotYet(date) ? -1 : date;
}

void CMonitor::PutFirstBusyDate(long long date) {
    if (NotYet(date)) {
        sysLeave_ = lastBusy_ = firstBusy_ = -1;
        return;
    }
    // Tested before anything is written, so a refused date leaves the record as it was.
    if (sysEnter_ < 0 || sysEnter_ > date) throw InternalErrorException("invalid first busy date");
    sysLeave_ = lastBusy_ = -1;
    firstBusy_ = date;
}

void CMonitor::PutLastBusyDate(long long date) {
    if (NotYet(date)) {
        sysLeave_ = lastBusy_ = -1;
        return;
    }
    if (firstBusy_ < 0 || firstBusy_ > date) throw InternalErrorException("invalid last busy date");
    sysLeave_ = -1;
    lastBusy_ = date;
}

void CMonitor::PutSysLeaveDate(long long date) {
    if (NotYet(date)) {
        sysLeave_ = -1;
        return;
    }
    if (lastBusy_ >= 0 && lastBusy_ > date)
        throw InternalErrorException("system leave date must be after last busy");
    sysLeave_ = date;
}

// Only the first start sets firstBusy_; a later one reopens the span by clearing the last busy and
// leave dates. Starts at 100 and 200 with ends at 150 and 260 leave 100 and 260.
void CMonitor::StartBusy() {
    if (firstBusy_ >= 0)
        PutLastBusyDate(-1);
    else
        PutFirstBusyDate(Watch);
}

// Without a first busy date this does nothing, where PutLastBusyDate would throw.
void CMonitor::EndBusy() {
    if (firstBusy_ >= 0 && firstBusy_ <= Watch) PutLastBusyDate(Watch);
}

long long CMonitor::GetRealSysEnterDate() const {
    if (sysEnter_ < 0) return -1;
    if (sysEnter_ < Start) return Start;
    return sysEnter_ > Watch ? Watch : sysEnter_;
}

// An unset leave date reads as Watch, so a stay still open lasts until now.
long long CMonitor::GetRealSysLeaveDate() const {
    if (sysLeave_ < 0) return Watch;
    if (sysLeave_ < Start) return Start;
    return sysLeave_ > Watch ? Watch : sysLeave_;
}

long long CMonitor::GetRealFirstBusyDate() const {
    if (firstBusy_ < 0) return -1;
    if (firstBusy_ < Start) return Start;
    // A date beyond the clock reads as not yet busy instead of being clipped to Watch.
    return firstBusy_ > Watch ? -1 : firstBusy_;
}

long long CMonitor::GetRealLastBusyDate() const {
    if (lastBusy_ < 0) return Watch;
    if (lastBusy_ < Start) return Start;
    return lastBusy_ > Watch ? Watch : lastBusy_;
}

// ---- CSplit ----

CSplit::CSplit(const CSplit& other)
    : quantityDistrib_(other.quantityDistrib_),
      mergeKill_(other.mergeKill_),
      splitKind_(other.splitKind_),
      pattern_(other.pattern_),
      mergeKind_(other.mergeKind_) {
    if (quantityDistrib_) quantityDistrib_->IncRef();
}

CSplit& CSplit::operator=(const CSplit& other) {
    if (this == &other) return *this;
    pattern_ = other.pattern_;
    PutQuantityDistrib(other.quantityDistrib_);
    mergeKill_ = other.mergeKill_;
    // Must follow PutQuantityDistrib, which may turn SmNone into SmQuantity; the copied kind has
    // the last word.
    splitKind_ = other.splitKind_;
    mergeKind_ = other.mergeKind_;
    return *this;
}

CSplit::~CSplit() {
    CleanUp();
}

void CSplit::CleanUp() {
    PutQuantityDistrib(nullptr);
}

void CSplit::PutQuantityDistrib(CDistrib* distrib) {
    // Taken before the old reference is dropped, so putting the same distribution again cannot
    // release its last reference in between.
    if (distrib) distrib->IncRef();
    if (quantityDistrib_) quantityDistrib_->DecRef();
    quantityDistrib_ = distrib;
    if (distrib && splitKind_ == SmNone) splitKind_ = SmQuantity;
}

void CSplit::PutQuantityDistrib(CSplit* split, CDistrib* distrib) {
    if (!split) throw NullpointerException("PutQuantityDistrib", -1);
    split->PutQuantityDistrib(distrib);
}

void CSplit::PutMergeKill(CSplit* split, bool flag) {
    if (!split) throw NullpointerException("PutMergeKill", -1);
    split->PutMergeKill(flag);
}

}  // namespace tav
