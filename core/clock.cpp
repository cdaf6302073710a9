#include "clock.h"

#include "date.h"
#include "job.h"
#include "jobmon.h"
#include "krnlup.h"
#include "station.h"
#include "statmon.h"
#include "tavexceptions.h"

namespace tav {

CClock::CClock() {
    PutObjType(OtClock);
}

CClock::CClock(CClock* other) : CShift(other) {
    PutObjType(OtClock);
    if (!other) return;
    trigger_ = other->trigger_;
    cycleLength_ = other->cycleLength_;
    cycleCount_ = other->cycleCount_;
    position_ = other->position_;
}

CClock::~CClock() {
    ClockProperties().clear(this);
}

PropertyManager<CClock>& CClock::getPropManager() {
    return ClockProperties();
}

void CClock::PutNextIndex(int i) {
    CSwitch* chosen = GetSwitches()->ListElement(i);
    // A start past a tick at the model time counts that tick as made, as it
    // was in a clock saved after it: a later edit does not bring it back.
    const bool passes = RestartOccurrence(1) == Watch && RestartOccurrence(i) != Watch;
    StartAt(chosen);
    passedAt_ = passes ? Watch : -1;
}

void CClock::StartAt(CSwitch* s) {
    next_ = ObjRef(s);
    // the switch chosen decides alone
    recalc_ = true;
    dueAt_ = -1;
    chosenAt_ = Watch;
}

int CClock::GetNextIndex() {
    Refresh();
    return GetSwitches()->ListIndex(next_.GetAs<CSwitch>());
}

int CClock::GetRestartIndex() {
    const int i = GetNextIndex();
    CList<CSwitch>* list = GetSwitches();
    const CSwitch* last = list->ListLast();
    if (i == 0) return last && !last->IsInf() && last->GetDate() >= Watch ? -1 : 0;
    if (i > 1 && cycleLength_ > 0 && next_.Get() == last && Occurrence() == Watch) return 1;
    // a tick due now before the last switch of a cycle that ends now: the
    // walk reads the model time as the next cycle's first switch
    if (i > 1 && cycleLength_ > 0 && Occurrence() == Watch && RestartOccurrence(i) != Watch)
        return -2;
    return i;
}

long long CClock::RestartOccurrence(int i) {
    const ObjRef next = next_;
    const long long length = cycleLength_, count = cycleCount_, position = position_;
    const long long lastTick = lastTick_, dueAt = dueAt_, passedAt = passedAt_;
    const bool recalc = recalc_;
    const long long chosenAt = chosenAt_;
    // as a loaded clock: no tick yet
    lastTick_ = -1;
    passedAt_ = -1;
    StartAt(GetSwitches()->ListElement(i));
    Refresh();
    const long long at = Occurrence();
    next_ = next;
    cycleLength_ = length;
    cycleCount_ = count;
    position_ = position;
    lastTick_ = lastTick;
    dueAt_ = dueAt;
    passedAt_ = passedAt;
    recalc_ = recalc;
    chosenAt_ = chosenAt;
    return at;
}

void CClock::Mark() {
    if (!recalc_ && lastTick_ != Watch && Occurrence() == Watch) dueAt_ = Watch;
    recalc_ = true;
    chosenAt_ = -1;
}

long long CClock::GetNextClock() {
    Refresh();
    return Occurrence();
}

void CClock::Refresh() {
    // an event executed by hand moved the model time past a tick: the clock
    // goes on from the model time
    if (!recalc_) {
        const long long t = Occurrence();
        if (t < 0 || t >= Watch) return;
    }
    Recalc();
}

long long CClock::Occurrence() const {
    const CSwitch* s = next_.GetAs<CSwitch>();
    if (!s || s->IsInf()) return -1;
    if (cycleLength_ <= 0 || cycleCount_ == 0) return s->GetDate();
    // beyond 64 bits there is no tick
    if (cycleCount_ > (MAXTIME - s->GetDate()) / cycleLength_) return -1;
    return s->GetDate() + cycleLength_ * cycleCount_;
}

void CClock::Advance() {
    CSwitch* s = next_.GetAs<CSwitch>();
    if (!s) return;
    if (CSwitch* right = s->NextRight()) {
        next_ = ObjRef(right);
    } else if (cycleLength_ > 0) {
        // the first switch of the next cycle falls on the instant of the last
        next_ = ObjRef(FirstSwitch()->NextRight());
        ++cycleCount_;
    } else {
        next_ = ObjRef();
    }
}

// From the model time W: the cycle values, then the first switch at or after
// W's position in the cycle, walked to from the switch held (or the first).
void CClock::Recalc() {
    const long long w = Watch;
    const bool due = dueAt_ == w;
    // a choice made at another model time no longer holds
    const bool chosen = chosenAt_ == w;
    dueAt_ = -1;
    CList<CSwitch>* list = GetSwitches();
    CSwitch* next = next_.GetAs<CSwitch>();
    if (!next || next->GetList() != list) next = list->ListFirst();
    cycleLength_ = 0;
    cycleCount_ = 0;
    position_ = w;
    recalc_ = false;
    if (!next) {
        next_ = ObjRef();
        return;
    }
    CSwitch* first = list->ListFirst();
    const long long f = first->GetDate();
    if (HasCycle()) {
        cycleLength_ = list->ListLast()->GetDate() - f;
        if (w >= f) {
            cycleCount_ = (w - f) / cycleLength_;
            position_ = f + (w - f) % cycleLength_;
        }
    }
    if (first->IsInf() || f > w) {
        cycleCount_ = 0;
        next = first;
    } else {
        // left over every switch after the position, then right over those
        // before it: of the switches dated at the position, the one held and
        // those after it tick there, those before it have ticked
        while (next->NextLeft() &&
               (next->NextLeft()->IsInf() || next->NextLeft()->GetDate() > position_))
            next = next->NextLeft();
        // held later than the position, the switches dated at it came there
        // since the clock passed it: they tick (unless the clock ticked at
        // this time, below)
        if (!chosen && (next->IsInf() || next->GetDate() > position_))
            while (next->NextLeft() && !next->NextLeft()->IsInf() &&
                   next->NextLeft()->GetDate() == position_)
                next = next->NextLeft();
        while (next && !next->IsInf() && next->GetDate() < position_) next = next->NextRight();
    }
    next_ = ObjRef(next);
    // the clock ticked at this very time: its next tick lies later
    if ((lastTick_ >= 0 && lastTick_ == w) || (passedAt_ >= 0 && passedAt_ == w)) {
        for (long long d = Occurrence(); d >= 0 && d <= w; d = Occurrence()) Advance();
    } else if (due && cycleLength_ > 0 && cycleCount_ > 0 && position_ == f &&
               next == list->ListLast()) {
        // a tick due now at the end of a cycle stays due: the last switch
        // falls on the first one's instant in the next cycle
        next_ = ObjRef(first);
    }
}

void ClockSnapshotOrder(const std::function<void(CObject*)>& visit) {
    for (CAdmin* admin : {QueueAdmin, MachineAdmin, JobAdmin})
        for (CObject* o = CAdmin::First(admin); o; o = o->Next()) visit(o);
}

void CClock::DoClock() {
    Refresh();
    if (trigger_) {
        // all or nothing: a station monitor that would refuse stops the tick
        // before any monitor changes
        for (CAdmin* admin : {QueueAdmin, MachineAdmin}) {
            for (CObject* o = CAdmin::First(admin); o; o = o->Next()) {
                CStationMonitor* m = static_cast<CStation*>(o)->GetMonitor();
                const int n = m->GetLength();
                if (n > 0 && m->GetDate(n) > Watch)
                    throw InternalErrorException("date is after last entry");
            }
        }
        ClockSnapshotOrder([](CObject* o) {
            if (o->GetAdmin() == JobAdmin)
                static_cast<CJob*>(o)->GetMonitor()->NewEntry(Watch);
            else
                static_cast<CStation*>(o)->GetMonitor()->NewEntry(Watch);
        });
    }
    Advance();
    lastTick_ = Watch;
    LogSingleEvent(EvClock, this, nullptr, nullptr);
}

void ClockResetForRecalc() {
    for (CObject* o = CAdmin::First(ClockAdmin); o; o = o->Next())
        static_cast<CClock*>(o)->ResetForWatch();
}

void CClock::PutTrigger(CClock* c, bool trigger) {
    if (!c) throw NullpointerException("PutTrigger", -1);
    c->PutTrigger(trigger);
}

void CClock::PutNextIndex(CClock* c, int i) {
    if (!c) throw NullpointerException("PutNextIndex", -1);
    c->PutNextIndex(i);
}

void CClock::DoClock(CClock* c) {
    if (!c) throw NullpointerException("DoClock", -1);
    c->DoClock();
}

}  // namespace tav
