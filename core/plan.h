// Plans: when a station is switched on.
//
// A plan is a list of entries; each applies one shift inside a window of
// model time [begin, end), optionally only on the first day of every period
// of several days (a governed day: (t - begin) mod (period * 86400) below
// 86400). The station ruled by a plan is on at a date when every entry is on
// then. An entry is on outside its window (before begin, from end on), always
// when begin is Inf or equals end, outside a governed day, and where its shift
// is on (an entry without shift, or before the shift's first switch, is on).
// Only the finite switches of a shift take effect.
//
// A plan caches its answer for the date last asked: the down flag and the two
// rests (until the station is next switched on, until it is next switched
// off, -1 for never). A later date is answered by shrinking the rests while
// no switch lies between (the quick path); an edit of the plan or of one of
// its shifts, or a date before the cached one, makes the next question
// recalculate from scratch. Asking a question never changes the model beyond
// the cache: only edits resynchronise the station downs.
#ifndef TAV_PLAN_H
#define TAV_PLAN_H

#include <cstddef>
#include <cstdint>

#include "list.h"
#include "object.h"
#include "property.h"

namespace tav {

class CShift;
class CSwitch;

// One entry of a plan, allocated in PlanContainerAdmin; no object type code.
class TAV_API CPlanContainer : public CObject, public CListEntry<CPlanContainer> {
  public:
    static void* operator new(std::size_t size) {
        return CObject::operator new(size, PlanContainerAdmin);
    }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    // No shift, begin 0, end open (-1), period 1 day.
    CPlanContainer() = default;
    // Releases the shift's reference.
    ~CPlanContainer() override;
    CPlanContainer(const CPlanContainer&) = delete;
    CPlanContainer& operator=(const CPlanContainer&) = delete;

    CShift* GetShift() const;
    // Releases the old shift and takes a reference to the new one.
    void PutShift(CShift* shift);
    // True when the entry holds this shift (alive or being destroyed).
    bool Holds(const CObject* shift) const { return shift && shift_.Address() == shift; }
    long long GetBegin() const { return begin_; }
    long long GetEnd() const { return end_; }
    void PutBegin(long long date) { begin_ = date < 0 ? -1 : date; }
    void PutEnd(long long date) { end_ = date < 0 ? -1 : date; }
    uint32_t GetPeriod() const { return period_; }
    void PutPeriod(uint32_t days) { period_ = days; }

    // ---- searches (dates are absolute; -1 means none or never) ----
    // Folds t into the shift's first cycle: position, cycle length (-1 without
    // a cycle) and count of whole cycles.
    void CalcPeriod(long long t);
    long long GetCycleLength() const { return cycleLength_; }
    long long GetCycleCount() const { return cycleCount_; }
    long long GetPosition() const { return position_; }
    // The first switch at or after max(t, begin), with its absolute date;
    // none when the end is set and not after that date.
    CSwitch* getActiveSwitch(long long t, long long* date);
    // The switch in effect at t (the last one of its instant), with its
    // absolute date.
    CSwitch* getLastSwitch(long long t, long long* date);
    // The switch after s, *date holding s's absolute date on entry and the
    // successor's on return; skips switches before begin; none when the end
    // is set and not after its date.
    CSwitch* getNextActiveSwitch(CSwitch* s, long long* date);
    // The entry's state at t.
    bool isOn(long long t);
    // The earliest date not before t at which the entry is off; asked at a
    // date where it is on, the date it turns off.
    long long getNextOffswitchTime(long long t);
    // The earliest date after t at which the entry turns from off to on.
    long long getNextOnswitchTime(long long t);

    // When the entry's state settles into a repetition: from *from on it
    // repeats every *every seconds (1 when it stays constant). False when the
    // period does not fit 64 bits.
    bool Repetition(long long* from, long long* every);

  private:
    bool Active() const { return begin_ >= 0 && begin_ != end_; }
    // The governed-day period in seconds; 0 when every day is governed.
    long long PeriodSeconds() const;
    // The start of the k-th period from the begin; -1 beyond 64 bits.
    long long PeriodStart(long long k) const;
    // The first switch instant after x (absolute), -1 when none.
    long long NextSwitchInstant(long long x);
    // Whether the shift is on at t (no switch in effect counts as on).
    bool ShiftOn(long long t);

    ObjRef shift_;
    long long begin_ = 0;
    long long end_ = -1;
    long long cycleLength_ = -1;
    long long cycleCount_ = 0;
    long long position_ = 0;
    uint32_t period_ = 1;
};

class TAV_API CPlan : public CObject {
  public:
    static void* operator new(std::size_t size) { return CObject::operator new(size, PlanAdmin); }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    CPlan();
    ~CPlan() override;
    CPlan(const CPlan&) = delete;
    CPlan& operator=(const CPlan&) = delete;

    // Frees every entry and removes the plan's own property values.
    void CleanUp();

    int GetLength() const { return entries_.ListLength(); }
    CList<CPlanContainer>* GetEntries() { return &entries_; }
    // Entry i; IndexOutOfRangeException(1, length) outside.
    CPlanContainer* GetEntry(int i) { return entries_.ListElement(i); }

    // ---- edits: each marks the plan for a total recalculation; a plan that
    // downs use is resynchronised, and when that fails the edit is undone
    // (the downs stay as they were) ----
    // A new entry, holding shift when given.
    void AppendPlan(CShift* shift = nullptr);
    // 1 <= i <= length; IndexOutOfRangeException(1, length) otherwise.
    void InsertPlan(int i, CShift* shift = nullptr);
    // Resynchronises always; an empty plan raises NullpointerException.
    void ErasePlan(int i);
    // CleanUp, then the cached values are those of a new plan.
    void Clear();
    void PutPlanShift(int i, CShift* shift);
    // Refused with std::invalid_argument when the entry's end is set and the
    // date is Inf or after it.
    void PutPlanBegin(int i, long long date);
    void PutPlanEnd(int i, long long date);
    CShift* GetPlanShift(int i) { return GetEntry(i)->GetShift(); }
    long long GetPlanBegin(int i) { return GetEntry(i)->GetBegin(); }
    long long GetPlanEnd(int i) { return GetEntry(i)->GetEnd(); }
    uint32_t getShiftPeriod(int i) { return GetEntry(i)->GetPeriod(); }
    // Only stores; the caller marks the plan (MarkEdited).
    void setShiftPeriod(int i, uint32_t days) { GetEntry(i)->PutPeriod(days); }
    // Stores the period, resynchronises as an edit and works out the answer
    // at Watch: whether the plan is down. Nothing changes when that fails.
    bool PutShiftPeriod(int i, uint32_t days);

    // Sets the total-recalculation flag; resynchronises the downs when
    // downs use the plan.
    void MarkEdited();
    // Sets the total-recalculation flag and resynchronises the downs.
    void ResetForTotalRecalc();
    bool IsMarked() const { return total_; }
    // Sets the total-recalculation flag only: the next question recalculates.
    void MarkStale() { total_ = true; }

    // ---- answers (a negative date means Watch) ----
    bool GetDown(long long date);
    // The rest until on (untilOn) or off from date; -1 for never.
    long long GetRest(bool untilOn, long long date);
    void CalcDownAndRest(long long date);
    long long GetLastDate() const { return last_; }

    static PropertyManager<CPlan>& getPropManager();

    // Resynchronisations the plans asked for since the library loaded.
    static unsigned long long SynchronizeCount() { return synchronized_; }

    // Forms for a plan that may be null.
    static int GetLength(const CPlan* p) { return p ? p->GetLength() : 0; }
    static bool GetDown(CPlan* p, long long date) { return p ? p->GetDown(date) : true; }
    static long long GetRest(CPlan* p, bool untilOn, long long date) {
        return p ? p->GetRest(untilOn, date) : -1;
    }
    static void InsertPlan(CPlan* p, int i);
    static void ErasePlan(CPlan* p, int i);
    static void PutPlanShift(CPlan* p, int i, CShift* shift);
    static void PutPlanBegin(CPlan* p, int i, long long date);
    static void PutPlanEnd(CPlan* p, int i, long long date);

  private:
    void ResetCache();
    // MarkEdited (always: ResetForTotalRecalc) after an edit; when that
    // fails, undo takes the edit back before the exception goes on.
    template <typename Undo>
    void Resync(bool always, Undo undo);
    // The rests of the two passes from d, where the plan is on (off) and the
    // entries' searches give the dates.
    long long UntilOff(long long d);
    long long UntilOn(long long d);
    bool AllOn(long long d);

    CList<CPlanContainer> entries_;
    bool down_ = false;
    long long restOn_ = -1;
    long long restOff_ = -1;
    bool total_ = true;
    long long last_ = -1;

    static inline unsigned long long synchronized_ = 0;
};

// The shift's switches or cycle flag changed: every plan whose entries hold
// it is marked; those that downs use are resynchronised, unless resync is
// false (an edit taken back: the downs follow the shift as it is).
TAV_API void PlanShiftChanged(CShift* shift, bool resync = true);
// The shift is being destroyed: every entry that holds it lets go (it has no
// shift then, and is on), and its plan is marked as above.
TAV_API void PlanShiftGone(CShift* shift);

}  // namespace tav

#endif
