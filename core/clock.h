// Clocks: shifts whose switch dates are ticks.
//
// The kernel asks every clock for its next tick (GetNextClock) and executes
// a clock event at the earliest; the tick (DoClock) takes a statistics
// snapshot of every queue, machine and job when the trigger is set, moves to
// the next switch and logs the event. The switch types play no part. A
// cyclic clock with first date F and last date D ticks on F + k (D - F) +
// (s - F) for every switch s, the last switch of one cycle and the first of
// the next counting once.
//
// The next switch is cached with the cycle count; an edit, `next` or `watch`
// marks the clock, and the next question recalculates from the model time.
// The switch held is where the walk starts; one chosen by `next` decides at
// the model time of the choice: of the switches dated then, it and those
// after it tick. A recalculation at the model time of the clock's last tick
// answers the first occurrence after that time, so a clock edited at its
// tick does not tick again at that instant; one edited at that instant
// before its tick keeps the tick. A `next` that
// starts the walk past a tick at the model time counts that tick as made,
// as it was in the clock a saved `next` line comes from.
#ifndef TAV_CLOCK_H
#define TAV_CLOCK_H

#include <cstddef>
#include <functional>

#include "object.h"
#include "property.h"
#include "shift.h"

namespace tav {

class TAV_API CClock : public CShift {
  public:
    static void* operator new(std::size_t size) { return CObject::operator new(size, ClockAdmin); }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    // No switches, trigger off, recalculation pending.
    CClock();
    // The other clock's cycle flag, trigger, cycle values and switches; the
    // next switch is found at first use.
    explicit CClock(CClock* other);
    ~CClock() override;
    CClock(const CClock&) = delete;
    CClock& operator=(const CClock&) = delete;

    void PutTrigger(bool trigger) { trigger_ = trigger; }
    bool GetTrigger() const { return trigger_; }
    // Makes switch i the start of the next recalculation;
    // IndexOutOfRangeException(1, length) outside.
    void PutNextIndex(int i);
    // After recalculation: the position of the next switch, 0 when none.
    int GetNextIndex();
    // The position that `PutNextIndex` and a recalculation at the model time
    // take back to the same next tick: GetNextIndex, but the first switch
    // for a tick due now at the last switch of a cycle (from there the walk
    // reads the next cycle's). 0 when there is no next tick and a
    // recalculation finds none either; -1 when no position gives that: the
    // last switch ticked at the model time, where every walk ends; -2 when
    // the tick due now comes before the last switch of a cycle ending now.
    int GetRestartIndex();
    // After recalculation: the date of the next tick, -1 when none.
    long long GetNextClock();
    void ResetRorRecalc() { Mark(); }
    // `watch` moved the model time: recalculate, and forget the last tick.
    void ResetForWatch() {
        recalc_ = true;
        lastTick_ = -1;
        dueAt_ = -1;
        passedAt_ = -1;
        chosenAt_ = -1;
    }
    // The tick at Watch. When a station monitor would refuse the snapshot
    // (its last period starts later), throws its message before anything
    // changes.
    void DoClock();

    // The working values of the last recalculation.
    long long GetCycleLength() const { return cycleLength_; }
    long long GetCycleCount() const { return cycleCount_; }
    long long GetPosition() const { return position_; }
    bool IsMarked() const { return recalc_; }

    static PropertyManager<CClock>& getPropManager();

    // Forms for a clock that may be null.
    static bool GetTrigger(const CClock* c) { return c ? c->trigger_ : false; }
    static void PutTrigger(CClock* c, bool trigger);
    static void PutNextIndex(CClock* c, int i);
    static int GetNextIndex(CClock* c) { return c ? c->GetNextIndex() : 0; }
    static long long GetNextClock(CClock* c) { return c ? c->GetNextClock() : -1; }
    static void DoClock(CClock* c);

  protected:
    void SwitchesChanged() override { Mark(); }

  private:
    // Marks the clock for recalculation after an edit, noting a tick due
    // now that has not happened.
    void Mark();
    void Recalc();
    // Recalculates when marked, or when the next tick lies before the model
    // time.
    void Refresh();
    // The date of the next switch's occurrence; -1 when none.
    long long Occurrence() const;
    // The switch after the next one, wrapping into the next cycle.
    void Advance();

    // Makes s the start of the next recalculation.
    void StartAt(CSwitch* s);
    // The next tick a recalculation at the model time finds from switch i,
    // as for a loaded clock; the clock is left as it was.
    long long RestartOccurrence(int i);

    bool trigger_ = false;
    ObjRef next_;
    long long cycleLength_ = 0;
    long long cycleCount_ = 0;
    long long position_ = 0;
    bool recalc_ = true;
    long long lastTick_ = -1;
    // the model time at which an edit found the next tick due, -1 when none
    long long dueAt_ = -1;
    // the model time at which `next` started the walk past a tick due then
    // (which counts as made), -1 when none
    long long passedAt_ = -1;
    // the model time at which the switch held was chosen (`next`, a
    // restart), not reached by ticks, -1 when none: in a recalculation at
    // that time the switches dated at the position before it count as passed
    long long chosenAt_ = -1;
};

// Marks every clock for recalculation (the model time was set).
TAV_API void ClockResetForRecalc();

// The objects a snapshot reaches, in its order: every queue, then every
// machine (registries newest first), then every job.
TAV_API void ClockSnapshotOrder(const std::function<void(CObject*)>& visit);

}  // namespace tav

#endif
