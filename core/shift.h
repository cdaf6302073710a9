// Switches: dated turn-on/turn-off records. A switch serves as an entry of a
// shift (a calendar) and of a station's on/off history; the two read the one
// type field with opposite codings, so each has its own enumeration:
//   shift:    SwitchType  1 on, 0 off (a new switch is on);
//   history:  OnOffType   0 turn-on (up), 1 turn-off (down).
#ifndef TAV_SHIFT_H
#define TAV_SHIFT_H

#include <cstddef>
#include <cstdint>

#include "list.h"
#include "object.h"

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
    void CleanUp() {}

    static long long setSwitchDate(const CSwitch* s) { return s ? s->date_ : 0; }

  private:
    int32_t type_ = SwitchOn;
    long long date_ = 0;
};

}  // namespace tav

#endif
