// Conversions between Tcl values and the kernel's values: times with Inf,
// spaces with Inf and "job", and the words of the kernel's enumerations.
// Writers that take a buffer need at least kConvBufferSize bytes.
#ifndef TAV_CCONV_H
#define TAV_CCONV_H

#include <tcl.h>
#include "def.h"

namespace tav {

constexpr int kConvBufferSize = 24;

// Space flags
constexpr int SPACE_INF = 1;
constexpr int SPACE_JOB = 2;
constexpr int SPACE_FRACTION = 128;

// True when Tcl reads the value as an integer that does not fit 64 bits
// (Tcl folds 2^63..2^64-1 into negative wide integers without a word).
TAV_API bool IsBigInteger(Tcl_Obj* value);
// True for such an integer below zero (as a time or date: Inf, as every
// negative integer).
TAV_API bool IsNegativeBigInteger(Tcl_Obj* value);

// Times: integer seconds (negative is Inf, -1) or "Inf"; throw on other text.
TAV_API void tclObj2Time(Tcl_Interp* interp, Tcl_Obj* value, long long* out);
TAV_API void tclObj2Time(Tcl_Interp* interp, Tcl_Obj* value, int* out);
TAV_API char* ttoa(long long t, char* buf, bool infIfNegative);
TAV_API char* ttoa(int t, char* buf, bool infIfNegative);
// A new Tcl value of a time, "Inf" when negative.
TAV_API Tcl_Obj* time2tclObj(long long t);

TAV_API int tclObj2Space(Tcl_Interp* interp, Tcl_Obj* value, double* out, int flags);
TAV_API Tcl_Obj* space2tclObj(double v, int flags);

TAV_API int tclObj2QInput(Tcl_Interp* interp, Tcl_Obj* value, InputStrategy* out);
TAV_API char* qin2a(int code, char* buf);
TAV_API int tclObj2QOutput(Tcl_Interp* interp, Tcl_Obj* value, int* out);
TAV_API Tcl_Obj* qout2tclobj(int v);

TAV_API void tclObj2EvType(Tcl_Interp* interp, Tcl_Obj* value, EventType* out);
// As tclObj2EvType, and also an integer code from 1 to 28 (the split stop
// has no word of its own); any other number gives the bad event type message.
TAV_API void tclObj2EvTypeOrCode(Tcl_Interp* interp, Tcl_Obj* value, EventType* out);
TAV_API char* evtype2a(int code, char* buf);
TAV_API char* transfer2a(int code, char* buf);

TAV_API Tcl_Obj* jobState2tclObj(int state);
TAV_API int tclObj2StationJobState(Tcl_Interp* interp, Tcl_Obj* value, StationJobState* out);
TAV_API Tcl_Obj* stationJobState2tclObj(int state);
TAV_API int tclObj2StationState(Tcl_Interp* interp, Tcl_Obj* value, StationState* out);
TAV_API Tcl_Obj* stationState2tclObj(int state);
TAV_API int tclObj2JobDown(Tcl_Interp* interp, Tcl_Obj* value, int* out);
// A down flag: "down" 1, "on" 0, the empty string -1 (unset); any other
// value is refused with a message.
TAV_API int tclObj2DownFlag(Tcl_Interp* interp, Tcl_Obj* value, int* out);

TAV_API Tcl_Obj* unit2Obj(SpaceType unit);
TAV_API int obj2Unit(Tcl_Interp* interp, Tcl_Obj* value, SpaceType* out);
TAV_API Tcl_Obj* splitType2Obj(SplitMergeType t);
// Down locks: "input", "output", "all" (unique prefixes, entity "type").
TAV_API extern const char* const optionStringsLockType[];
TAV_API int tcl_GetLockTypeFromObj(Tcl_Interp* interp, Tcl_Obj* value, DownLockType* out);
TAV_API Tcl_Obj* lockType2Obj(DownLockType lock);
// Down triggers: "none", "enter", "leave", "ready", "ready1st"; an empty
// value or none is "none".
TAV_API extern const char* const optionStringsTriggerType[];
TAV_API int tcl_GetTriggerTypeFromObj(Tcl_Interp* interp, Tcl_Obj* value, DownTriggerType* out);
TAV_API Tcl_Obj* triggerType2Obj(DownTriggerType trigger);
TAV_API int obj2SplitType(Tcl_Interp* interp, Tcl_Obj* value, SplitMergeType* out);
TAV_API int tclObj2BType(Tcl_Interp* interp, Tcl_Obj* value, BranchType* out);
// The words of SetupTimeStrategy: "max", "min", "plus", "null" (unique
// prefixes; Tcl's message names the entity "time operator").
TAV_API int tclObj2SetupTimeStrategy(Tcl_Interp* interp, Tcl_Obj* value, SetupTimeStrategy* out);
// The keyword object of a strategy (max for a code outside 0..3).
TAV_API Tcl_Obj* setupTimeStrategy2tclObj(SetupTimeStrategy strategy);
TAV_API char* btype2a(int code, char* buf);
TAV_API char* objtype2a(unsigned code, char* buf);

// The types of a cost object: the position of the type's word in cTypes.
enum CostType {
    CoUser,
    CoContMin,
    CoContMax,
    CoContAvrg,
    CoDateLate,
    CoDateLateAvrg,
    CoDateLateRate,
    CoOtif,
    CoDateEarly,
    CoDateEarlyAvrg,
    CoDateDiff,
    CoDateDiffAvrg,
    CoDateMax,
    CoMakespan,
    CoMakespanBusy,
    CoJobTimeAvrg,
    CoJobTimeAvrgBusy,
    CoJobWaitAvrg,
    CoJobWaitAvrgOn,
    CoJobWorkAvrg,
    CoJobWaitSum,
    CoJobWaitSumOn,
    CoJobWorkSum,
    CoJobWaitRate,
    CoJobWaitRateReady,
    CoJobWaitRateOn,
    CoJobWorkRate,
    CoJobWorkRateOn,
    CoMachWorkAvrg,
    CoMachWaitAvrg,
    CoMachWaitAvrgOn,
    CoMachWaitSum,
    CoMachWaitSumOn,
    CoMachWorkSum,
    CoMachWorkRate,
    CoMachWorkRateOn,
    CoMachWaitRate,
    CoMachWaitRateOn,
    CoFunction,
    CoTypeCount
};
TAV_API extern const char* const cTypes[];
// A cost type word (unique prefix; Tcl's lookup message naming the entity
// "cost type").
TAV_API int tclobj2cotype(Tcl_Interp* interp, Tcl_Obj* value, CostType* out);
// Copies the type's word ("unknown" outside the table) into buf; returns buf.
TAV_API char* cotype2a(int code, char* buf);

// Word tables for index lookups, each ending in a null entry.
TAV_API extern const char* const evTypeWords[];
TAV_API extern const EventType evTypeCodes[];

// ---- numbers judged by value ----
// Tcl reads 2147483648..4294967295 as 32-bit integers that wrap, and folds
// 2^63..2^64-1 into negative 64-bit ones; these readers judge the value.

// Sets "integer value too large to represent" (with Tcl's error code) as the
// result and returns TCL_ERROR.
TAV_API int TooLargeError(Tcl_Interp* interp);
// Reads an integer into *out: TCL_ERROR with Tcl's message when the value is
// no integer (that of its 32-bit conversion, which shows the whole value),
// with TooLargeError when it lies outside min..max.
TAV_API int tclObj2Wide(Tcl_Interp* interp, Tcl_Obj* value, long long min, long long max,
                        long long* out);

// The readers of a user's value: each throws, keeping Tcl's message when the
// value is no number of the kind.
// A signed 64-bit integer (Tcl's 64-bit message when it is no integer);
// beyond: "integer value too large to represent".
TAV_API long long ReadInteger(Tcl_Interp* interp, Tcl_Obj* value);
// A finite double; Inf or NaN: invalid argument "value is inf or NaN".
TAV_API double ReadFiniteDouble(Tcl_Interp* interp, Tcl_Obj* value);
// A quantity or a factor: a double that must be finite. Inf, and numbers beyond the
// double range, are refused with "error: inf is not allowed".
TAV_API double ReadQuantity(Tcl_Interp* interp, Tcl_Obj* value);
// A Tcl boolean.
TAV_API bool ReadBoolean(Tcl_Interp* interp, Tcl_Obj* value);
// A count of at most max ("count must be <= max" above it); an integer
// beyond 64 bits counts as the largest or smallest 64-bit value of its sign.
// A count below 1 is returned for the caller to judge.
TAV_API long long ReadCount(Tcl_Interp* interp, Tcl_Obj* value, long long max);
// A 1-based position: an integer, saturated to 0..2147483647, or one of the
// names (unique prefix, Tcl's lookup message naming entity), the first being 1.
// TCL_OK or TCL_ERROR.
TAV_API int tclObj2Position(Tcl_Interp* interp, Tcl_Obj* value, const char* const* names,
                            const char* entity, int* out);
// A whole number of the 32-bit range; Tcl's integer messages otherwise
// ("integer value too large to represent" for one outside the range).
// A whole number, or false (and no message) when the word is none. A number
// beyond the 32-bit range is kept at its end, where every range check refuses
// it (Tcl's reading would wrap 4294967295 to -1).
TAV_API bool tclObj2ClampedInt(Tcl_Obj* word, int* out);
// The same at the ends of the 64-bit range.
TAV_API bool tclObj2WideByValue(Tcl_Obj* word, long long* out);
TAV_API int tclObj2Int32(Tcl_Interp* interp, Tcl_Obj* value, int* out);
// A time (as tclObj2Time) that must fit 32 bits: a value beyond 2147483647
// throws the integer-overflow error naming 2147483647.
TAV_API void tclObj2Time32(Tcl_Interp* interp, Tcl_Obj* value, int* out);
// An integer from 0 to 2147483647. Other text: TCL_ERROR with Tcl's integer
// message; a negative number throws std::invalid_argument(negative); a
// larger one the integer-overflow error naming 2147483647.
TAV_API int tclObj2NonNegative(Tcl_Interp* interp, Tcl_Obj* value, int* out, const char* negative);

}  // namespace tav

#endif
