// Dates and periods: model time in whole seconds, a negative value meaning Inf,
// with the Tcl form in which a date is read and written. The model clock is
// Watch (current time), Start (start date) and Stop (stop date).
#ifndef TAV_DATE_H
#define TAV_DATE_H

#include <tcl.h>
#include "def.h"
#include "tclobjptr.h"

namespace tav {

// The candidate value offered to CDate::Check.
struct DateUnion {
    long long value;
};

class TAV_API CDate {
  public:
    constexpr CDate() = default;
    CDate(const CDate& other) = default;
    CDate& operator=(const CDate& other) = default;
    virtual ~CDate() = default;

    // Scans a date text and stores its seconds; 0 on success, 1 on failure
    // (a failed scan, or seconds outside 0..2147483647). Defined in tavtcl.
    virtual int ConvertDateString(const char* text);
    // Whether Add may store value: 0 accepts, 1 rejects.
    virtual int Check(DateUnion value);

    // Stores v as it is (a negative v stays negative); throws
    // std::invalid_argument("Time must not be Inf") for a negative v when Inf
    // is not allowed.
    void Put(long long v) {
        if (v < 0 && !infAllowed_) ThrowInf();
        value_ = v;
        formCurrent_ = false;
        if (given_) given_.reset();
    }
    // Converts obj (seconds, a date text or "Inf"); 1 when it is no date, the
    // value then unchanged. obj is kept as the value given. Defined in tavtcl.
    int Put(Tcl_Obj* obj);
    // Takes back a value and the Tcl value it was given as (null: set as a
    // number), without converting given again.
    void Restore(long long v, Tcl_Obj* given);
    long long Get() const { return value_; }
    // The Tcl value the date was last set from, while the value has not
    // changed since; null when it was set as a number.
    Tcl_Obj* GetGiven() const { return given_.get(); }
    bool IsInf() const { return value_ < 0; }

    // Adds (add != 0) or subtracts step; 0 when the result was stored, 1 when
    // it was rejected. A finite subtraction below 0 gives 0; a finite addition
    // beyond 64 bits throws IntegerOverflowException.
    int Add(long long step, int add);

    // -1 when x is earlier than the date, 0 when equal, 1 when later; Inf is
    // later than every finite time.
    int Compare(long long x) const;
    int Compare(const CDate* other) const;

    unsigned GetObjType() const { return objType_; }
    bool IsInfAllowed() const { return infAllowed_; }
    void PutInfAllowed(bool allowed) { infAllowed_ = allowed; }

    // Tcl conversions, defined in tavtcl.
    Tcl_Obj* GetObj();
    // The value the date holds for Tcl: the value given, else the seconds;
    // "Inf" when infinite. Unlike GetObj it leaves the shown form alone.
    TclObjPtr GetHeldObj() const;
    int Convert(Tcl_Obj* obj);
    void ConvertTime();
    void PutDateObj(Tcl_Obj* obj);

  protected:
    [[noreturn]] static void ThrowInf();
    constexpr explicit CDate(unsigned objType, long long value)
        : objType_(objType), value_(value) {}

    unsigned objType_ = OtDate;
    TclObjPtr obj_;    // Tcl form
    TclObjPtr given_;  // the value given, dropped by every change of the value
    bool formCurrent_ = false;
    long long value_ = 0;
    bool infAllowed_ = true;
};

// A date used as a duration that counts down.
class TAV_API CPeriod : public CDate {
  public:
    constexpr CPeriod() : CDate(OtPeriod, 0) {}
    // Counts down by an elapsed time, floored at 0; Inf stays Inf. A negative
    // step throws InternalErrorException.
    void Go(long long step);
};

// The stop date: Inf when new; Add refuses a finite date before Watch or Start.
class TAV_API CStopDate : public CDate {
  public:
    constexpr CStopDate() : CDate(OtDate, INFTIME) {}
    int Check(DateUnion value) override;
};

// A date that Add may not move past Watch.
class TAV_API CEnterDate : public CDate {
  public:
    constexpr CEnterDate() = default;
    int Check(DateUnion value) override;
};

// The model clock. Stop lives for the whole process and is never destroyed
// (its Tcl form must not be released after Tcl is gone).
TAV_API extern long long Watch;
// Counts the run commands (`tav`, `step`): a limit on what happens at one
// model time counts within one run.
TAV_API extern unsigned long long RunSerial;
// What happens at one model time in one run (a down's turns, the jobs of a
// sample), counted to stop what would go on there without end.
struct CInstantCount {
    long long at = -1;
    unsigned long long run = 0;
    int count = 0;
    // Counts one more; false, counting nothing, once limit are counted.
    bool Take(int limit) {
        if (at != Watch || run != RunSerial) {
            at = Watch;
            run = RunSerial;
            count = 0;
        }
        if (count >= limit) return false;
        ++count;
        return true;
    }
};
TAV_API extern long long Start;
TAV_API extern CStopDate& Stop;

}  // namespace tav

#endif
