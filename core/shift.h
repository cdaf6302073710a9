// Switches and shifts.
//
// A switch is a dated turn-on/turn-off record. It serves as an entry of a
// shift (a calendar) and of a station's on/off history; the two read the one
// type field with opposite codings, so each has its own enumeration:
//   shift:    SwitchType  1 on, 0 off (a new switch is on);
//   history:  OnOffType   0 turn-on (up), 1 turn-off (down).
//
// A shift is a list of switches in date order: finite dates never decrease
// along the list and every Inf switch (a negative date, stored as -1) comes
// after all finite ones. A cyclic shift with first date F and last date L
// repeats every L - F seconds: switch s of cycle k falls at s + k (L - F). The
// last switch falls on the instant of the next cycle's first switch, which is
// the one that takes effect there. Plans and clocks search only the finite
// switches (an Inf switch means "never"), and a shift has a cycle only when it
// is cyclic, holds no Inf switch and L - F > 0.
//
// Every edit of a shift marks the plans whose entries hold it and, for a
// clock, the clock itself for recalculation.
#ifndef TAV_SHIFT_H
#define TAV_SHIFT_H

#include <tcl.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "list.h"
#include "object.h"
#include "property.h"

namespace tav {

enum SwitchType : int32_t { SwitchOff = 0, SwitchOn = 1 };
enum OnOffType : int32_t { OnOffTurnOn = 0, OnOffTurnOff = 1 };

// A dated switch, allocated in SwitchAdmin; no object type code. A negative
// date means Inf (never).
class TAV_API CSwitch : public CObject, public CListEntry<CSwitch> {
  public:
    static void* operator new(std::size_t size) { return CObject::operator new(size, SwitchAdmin); }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    // An on switch at date 0, an on switch at the date, or the given type.
    CSwitch() = default;
    explicit CSwitch(long long date) : date_(date) {}
    CSwitch(SwitchType type, long long date) : type_(type), date_(date) {}
    // A history entry.
    CSwitch(OnOffType type, long long date) : type_(type), date_(date) {}

    SwitchType GetType() const { return static_cast<SwitchType>(type_); }
    void SetType(SwitchType type) { type_ = type; }
    // The same field in the history's coding.
    OnOffType GetOnOff() const { return static_cast<OnOffType>(type_); }
    void SetOnOff(OnOffType type) { type_ = type; }

    void SetSwitchDate(long long date) { date_ = date; }
    // Returns the date despite its name (kept for the callers' spelling).
    long long setSwitchDate() const { return date_; }
    long long GetDate() const { return date_; }
    bool IsInf() const { return date_ < 0; }
    void CleanUp() {}

    static long long setSwitchDate(const CSwitch* s) { return s ? s->date_ : 0; }

  private:
    int32_t type_ = SwitchOn;
    long long date_ = 0;
};

// The columns of a switch list, three codes: 0 nothing, 1 the 1-based
// position, 2 the date, 3 the on flag.
using SwitchProperties = std::array<int, 3>;

class TAV_API CShift : public CObject {
  public:
    static void* operator new(std::size_t size) { return CObject::operator new(size, ShiftAdmin); }
    using CObject::operator new;
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    // No switches, not cyclic.
    CShift();
    // The other shift's cycle flag and switches (added in date order); the
    // property values start at the class's defaults.
    explicit CShift(CShift* other);
    // Plan entries that still hold the shift let go of it first (each such
    // plan is marked for a total recalculation).
    ~CShift() override;
    CShift(const CShift&) = delete;
    CShift& operator=(const CShift&) = delete;

    // Frees every switch, marks the dependants and removes the shift's own
    // property values.
    void CleanUp();

    // ---- queries ----
    int GetLength() const { return switches_.ListLength(); }
    bool GetCycle() const { return cycle_; }
    // Type and date of switch i; IndexOutOfRangeException(1, length) outside.
    SwitchType getSwitchType(int i);
    long long setSwitchDate(int i);
    // Position of a switch by date, the switch in *out (see shift.cpp); dates
    // compared as stored, so an Inf switch counts as -1.
    int getIdx(long long date, bool exact, CSwitch** out);
    // A new flat list with, per switch, one element per non-zero column code;
    // InternalErrorException for a code outside 0..3.
    Tcl_Obj* getSwitchlist(Tcl_Interp* interp, const SwitchProperties& columns);
    static PropertyManager<CShift>& getPropManager();

    CList<CSwitch>* GetSwitches() { return &switches_; }
    CSwitch* FirstSwitch() const { return switches_.ListFirst(); }

    // ---- edits (each marks the dependants, also when nothing changed; an
    // edit whose plans' downs cannot follow it is undone) ----
    void setCycle(bool cycle);
    void PutSwitchType(int i, SwitchType type);
    // Keeps the date order; refusals are plain message texts.
    void PutSwitchDate(int i, long long date);
    // An on switch dated like the last one (0 for the first); the new length.
    int appendSwitch();
    // An on switch at position i (1..length+1) dated like its new predecessor
    // (0 at position 1).
    void insertSwitch(int i);
    // Removes switch i; nothing for an empty shift.
    void eraseSwitch(int i);
    // A new switch at its place in date order, after the switches of the same
    // date (an Inf switch last); the cursor stands on it. Its position.
    int addSwitch(long long date, SwitchType type = SwitchOn);

    // Marks the plans whose entries hold the shift and the clock that is the
    // shift.
    void resetParentsForTotalRecalc();

    // ---- the finite switches (plans and clocks) ----
    // The number of leading switches with a finite date, and the last of them.
    int FiniteLength(CSwitch** last = nullptr) const;
    // True when the shift repeats: cyclic, no Inf switch, last date above the
    // first.
    bool HasCycle() const;
    // The last finite switch dated before date (strict) or at or before it;
    // null (position 0) when none. Walks from the nearest of the first, the
    // last finite switch and the cursor, and leaves the cursor on the answer.
    CSwitch* Bound(long long date, bool strict, int* position = nullptr);
    // getIdx over the finite switches only.
    int FindFinite(long long date, bool exact, CSwitch** out);

    // Forms for a shift that may be null.
    static int GetLength(const CShift* s) { return s ? s->GetLength() : 0; }
    static bool GetCycle(const CShift* s) { return s ? s->cycle_ : false; }
    static void PutSwitchType(CShift* s, int i, SwitchType type);
    static void PutSwitchDate(CShift* s, int i, long long date);
    static void resetParentsForTotalRecalc(CShift* s) {
        if (s) s->resetParentsForTotalRecalc();
    }

  protected:
    // What a derived calendar does when the switches or the cycle flag
    // change (a clock marks itself for recalculation).
    virtual void SwitchesChanged() {}

  private:
    // getIdx over the first n switches, all of them finite.
    int Find(long long date, bool exact, CSwitch** out, int n, CSwitch* last);
    CSwitch* BoundIn(long long date, bool strict, int n, CSwitch* last, int* position);
    // resetParentsForTotalRecalc after an edit; when it fails, undo takes
    // the edit back and the plans forget their answers.
    template <typename Undo>
    void Resync(Undo undo);

    CList<CSwitch> switches_;
    bool cycle_ = false;
};

}  // namespace tav

#endif
