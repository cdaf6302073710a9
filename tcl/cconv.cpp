/*
 * Converts between Tcl values and the engine's times, spaces, strategies, states and event types,
 * in both directions. Readers named tclObj2... or obj2... take a Tcl value and store a code or
 * number through an out pointer; writers return a Tcl object or fill a caller's text buffer. Word
 * tables tie the two directions together: a word's position in its table is cast to the enum code,
 * so table order and enum order must agree. The integer readers in the last part share
 * IntegerByValue, which undoes the wrapping Tcl applies to large numbers before a range is tested.
 * Failures are reported in two ways, by TCL_ERROR with a message in the interpreter or by an
 * exception, so a caller must know which one its reader uses.
 */
#include "cconv.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ccommon.h"
#include "event.h"

namespace tav {

namespace {

// Positions matter to tclObj2Space: 0 is stored as -1 and 1 as -2, each accepted when its flag is
// set.
const char* const kSpaceWords[] = {"Inf", "job", nullptr};
const char* const kOutputWords[] = {"all", "first", nullptr};
// The position found here is cast straight to StationJobState, so the words must stay in enum
// order. The same holds for kStationStates and StationState.
const char* const kStationJobStates[] = {"ready", "setup", "busy", nullptr};
const char* const kStationStates[] = {"empty", "ready", "busy", "rab", "block", "down", nullptr};
// Shared by two enums: obj2Unit casts the position as it is, while obj2SplitType adds 1 because
// its enum has a value for the empty string as well.
const char* const kUnitWords[] = {"size", "quantity", nullptr};
// indexed by InputStrategy code
const char* const kInputWords[] = {nullptr, "invers", "pctrl", "invpctrl", "edd",
                                   "slack", "spt",    "strpt", "stpt",     "minsteps",
                                   "lpt",   "ltrpt",  "ltpt",  "maxsteps", "normal"};
// Indexed by BranchType code. There is no closing null, so this table must not be handed to
// Tcl_GetIndexFromObj; the loop in tclObj2BType is bounded by the codes instead.
const char* const kBranchWords[] = {"sort", "random", "load", "balance", "static"};
const char* const kTransferWords[] = {
    "able",       "error",     "recursion",   "pass",   "branchdir",  "branchzero",
    "branchpass", "tag",       "jobdisable",  "block",  "down",       "split",
    "pdown",      "station",   "noforward",   "busy",   "hold",       "splitcheck",
    "wait",       "last",      "toblock",     "todown", "passsupply", "place",
    "need",       "jobsupply", "passdisable", "space",  "constraint", "constrainterror",
    "setup"};

// The buffer must hold at least kConvBufferSize bytes, whatever the length of the word; a longer
// word is cut and still terminated. Returning buf lets the ...2a functions end with a single call.
char* Copy(char* buf, const char* word) {
    snprintf(buf, kConvBufferSize, "%s", word);
    return buf;
}

[[noreturn]] void ExpectedTime(Tcl_Obj* value) {
    ThrowMessage("error: expected time value but got %s", Tcl_GetString(value));
}

// The spelling must match exactly: "inf" or "Infinity" is refused as a time, although Tcl itself
// reads these as floating-point infinity.
bool IsInfWord(Tcl_Obj* value) {
    return strcmp(Tcl_GetString(value), "Inf") == 0;
}

}  // namespace

// The event types as they are looked up, in this order (Tcl's bad-word
// message lists them so); the split stop is read as "block", EvBlock.
// clang-format off
#define TAV_EVENT_LOOKUP(X)                                                          \
    X(EvStop) X(EvStart) X(EvClock) X(EvReady) X(EvForward) X(EvSplit) X(EvChild)   \
    X(EvMerge) X(EvParent) X(EvTransf) X(EvLeave) X(EvEnter) X(EvStack) X(EvSupply) \
    X(EvFailure) X(EvRepair) X(EvTurnOn) X(EvTurnOff) X(EvJobFailure)               \
    X(EvJobRepair) X(EvJobOn) X(EvJobOff) X(EvBlock) X(EvUnblock) X(EvCreate)       \
    X(EvKill) X(EvInit)
// clang-format on
#define TAV_EVENT_WORD(code) EventTypeWord(code),
#define TAV_EVENT_CODE(code) code,
// Both arrays expand from the one list above, so position i in the words and position i in the
// codes name the same event type. Adding a type to the list extends both at once.
const char* const evTypeWords[] = {TAV_EVENT_LOOKUP(TAV_EVENT_WORD) nullptr};
const EventType evTypeCodes[] = {TAV_EVENT_LOOKUP(TAV_EVENT_CODE)};
// The list has 27 entries, so this holds while EvInit is 28: codes 0 to 28 are 29 values, less the
// two left out. A new type numbered before EvInit but missing from the list stops the build.
static_assert(sizeof evTypeCodes / sizeof evTypeCodes[0] == EvInit - 1,
              "every type but none and the split stop is looked up");
#undef TAV_EVENT_WORD
#undef TAV_EVENT_CODE
#undef TAV_EVENT_LOOKUP

// Looks at the value's current internal type, which Tcl sets when the value is read as a number. A
// string such as "99999999999999999999" is recognised after such a reading, so callers try
// Tcl_GetWideIntFromObj first.
bool IsBigInteger(Tcl_Obj* value) {
    return value->typePtr && strcmp(value->typePtr->name, "bignum") == 0;
}

// The double serves for the sign alone, so the digits lost in the conversion do not matter.
bool IsNegativeBigInteger(Tcl_Obj* value) {
    double d = 0.0;
    return IsBigInteger(value) && Tcl_GetDoubleFromObj(nullptr, value, &d) == TCL_OK && d < 0;
}

// Negative integers of any size mean infinity here: -5 and -99999999999999999999 both give
// INFTIME. A positive integer beyond 64 bits matches no branch and throws. The interpreter is
// unused because failures travel as exceptions.
void tclObj2Time(Tcl_Interp*, Tcl_Obj* value, long long* out) {
    Tcl_WideInt w;
    const bool wide = Tcl_GetWideIntFromObj(nullptr, value, &w) == TCL_OK;
    // A successful wide reading is not enough: Tcl also accepts 2^63 to 2^64-1 and folds them into
    // negative numbers, which would turn a huge finite time into infinity. The type test after the
    // reading catches them.
    if (wide && !IsBigInteger(value)) {
        *out = w < 0 ? INFTIME : w;
    } else if (IsNegativeBigInteger(value)) {
        *out = INFTIME;
    } else if (IsInfWord(value)) {
        *out = INFTIME;
    } else {
        ExpectedTime(value);
    }
}

// Judged by value: the range Tcl accepts for 32-bit integers is +-4294967295,
// but only 0..2147483647 and -1 are times.
void tclObj2Time(Tcl_Interp*, Tcl_Obj* value, int* out) {
    // Stricter than the 64-bit overload. For example, -1 gives INFTIME32, -2 throws an invalid
    // argument, 3000000000 throws an overflow naming the limit, and 5000000000 gets the same
    // message as a word that is no time.
    Tcl_WideInt w;
    if (Tcl_GetWideIntFromObj(nullptr, value, &w) != TCL_OK || IsBigInteger(value)) {
        if (!IsInfWord(value)) ExpectedTime(value);
        *out = INFTIME32;
        return;
    }
    if (w == -1) {
        *out = INFTIME32;
    } else if (w >= 0 && w <= MAXTIME32) {
        *out = static_cast<int>(w);
    } else if (w >= -4294967295LL && w < -1) {
        ThrowInvalidArgument("time must be greater or equal 0");
    } else if (w > MAXTIME32 && w <= 4294967295LL) {
        throw IntegerOverflowException(value, MAXTIME32);
    } else {
        ExpectedTime(value);
    }
}

// The flag chooses which values stand for infinity. With it, every negative prints as "Inf" and
// MAXTIME prints as digits; without it, MAXTIME prints as "Inf", MINTIME as "-Inf", and -1 stays
// "-1".
char* ttoa(long long t, char* buf, bool infIfNegative) {
    if (infIfNegative ? t < 0 : t == MAXTIME) return Copy(buf, "Inf");
    if (!infIfNegative && t == MINTIME) return Copy(buf, "-Inf");
    snprintf(buf, kConvBufferSize, "%lld", t);
    return buf;
}

char* ttoa(int t, char* buf, bool infIfNegative) {
    if (infIfNegative ? t < 0 : t == MAXTIME32) return Copy(buf, "Inf");
    if (!infIfNegative && t == MINTIME32) return Copy(buf, "-Inf");
    snprintf(buf, kConvBufferSize, "%d", t);
    return buf;
}

// Any negative time becomes the word "Inf", which both tclObj2Time overloads read back as
// infinity.
Tcl_Obj* time2tclObj(long long t) {
    if (t < 0) return Tcl_NewStringObj("Inf", 3);
    return Tcl_NewWideIntObj(t);
}

// Stores a space as a double in which -1 means infinite and -2 means the word job. SPACE_INF and
// SPACE_JOB permit those meanings, and SPACE_FRACTION permits non-integral numbers. On TCL_ERROR
// the message is in interp and *out is untouched.
int tclObj2Space(Tcl_Interp* interp, Tcl_Obj* value, double* out, int flags) {
    double d;
    bool readable = Tcl_GetDoubleFromObj(nullptr, value, &d) == TCL_OK;
    if (readable && !(flags & SPACE_FRACTION)) {
        // Without SPACE_FRACTION, 3.0 passes and 3.5 does not. Tcl reads "Inf" as a double
        // infinity, so the finite test is what sends that word on to the lookup below.
        readable = std::isfinite(d) && d >= INT32_MIN && d <= INT32_MAX && d == std::trunc(d);
    }
    if (!readable) {
        int idx;
        if (Tcl_GetIndexFromObj(interp, value, kSpaceWords, "option", 0, &idx) != TCL_OK)
            return TCL_ERROR;
        if (idx == 0 && (flags & SPACE_INF)) {
            *out = -1;
            return TCL_OK;
        }
        if (idx == 1 && (flags & SPACE_JOB)) {
            *out = -2;
            return TCL_OK;
        }
        // the word is not allowed here: Tcl's message about the number
        Tcl_ResetResult(interp);
        if (flags & SPACE_FRACTION) {
            Tcl_GetDoubleFromObj(interp, value, &d);
        } else {
            int i;
            Tcl_GetIntFromObj(interp, value, &i);
        }
        return TCL_ERROR;
    }
    // A negative number is another way to say infinite and is reduced to -1. Without that, a typed
    // -2 would be stored as the code for job.
    if (d < 0) {
        if (!(flags & SPACE_INF)) {
            Tcl_SetObjResult(interp, Tcl_NewStringObj("error: value must not be less than 0", -1));
            return TCL_ERROR;
        }
        d = -1;
    }
    *out = d;
    return TCL_OK;
}

// The job test has to come first because -2 is negative too: with both flags it gives OBJ_JOB,
// with SPACE_INF alone OBJ_INF.
Tcl_Obj* space2tclObj(double v, int flags) {
    if ((flags & SPACE_JOB) && v == -2) return OBJ_JOB;
    if ((flags & SPACE_INF) && v < 0) return OBJ_INF;
    if (flags & SPACE_FRACTION) return Tcl_NewDoubleObj(v);
    // truncate toward zero, saturating at the 32-bit range
    double t = std::isnan(v) ? 0 : std::trunc(v);
    // Converting a double outside the int range is undefined in C++, so the limits are applied
    // before the cast: 3e9 gives 2147483647.
    if (t > INT32_MAX) t = INT32_MAX;
    if (t < INT32_MIN) t = INT32_MIN;
    return Tcl_NewIntObj(static_cast<int>(t));
}

// Needs the full word, unlike the Tcl lookups used elsewhere, which accept unique abbreviations.
// The loop starts at IsInvers to pass over the null in the table's first slot, which strcmp must
// not see.
int tclObj2QInput(Tcl_Interp* interp, Tcl_Obj* value, InputStrategy* out) {
    const char* text = Tcl_GetString(value);
    for (int code = IsInvers; code <= IsNormal; code++) {
        if (strcmp(text, kInputWords[code]) == 0) {
            *out = static_cast<InputStrategy>(code);
            return TCL_OK;
        }
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(FormatMsg("wrong input strategy: \"%s\"", text), -1));
    return TCL_ERROR;
}

char* qin2a(int code, char* buf) {
    return Copy(buf, code >= IsInvers && code <= IsNormal ? kInputWords[code] : "unknown");
}

// Accepts an integer in the 32-bit range or a word: "all" is stored as -1 and "first" as 1.
// Negative counts are stored unchanged, and qout2tclobj shows each of them as all.
int tclObj2QOutput(Tcl_Interp* interp, Tcl_Obj* value, int* out) {
    Tcl_WideInt w;
    const bool wide = Tcl_GetWideIntFromObj(nullptr, value, &w) == TCL_OK;
    // an integer of any size is a count, judged by value (the failed reading
    // left a bignum behind)
    if (!wide && IsBigInteger(value)) return TooLargeError(interp);
    if (wide) {
        // judged by value: Tcl would wrap 2^31..2^32-1 to negative counts
        long long v = 0;
        if (tclObj2Wide(interp, value, INT32_MIN, INT32_MAX, &v) != TCL_OK) return TCL_ERROR;
        *out = static_cast<int>(v);
        return TCL_OK;
    }
    int idx;
    if (Tcl_GetIndexFromObj(interp, value, kOutputWords, "option", 0, &idx) != TCL_OK)
        return TCL_ERROR;
    *out = idx == 0 ? -1 : 1;
    return TCL_OK;
}

Tcl_Obj* qout2tclobj(int v) {
    return v < 0 ? OBJ_ALL : Tcl_NewIntObj(v);
}

// The empty string is tested before the lookup and gives EvNone. An unknown word leaves Tcl's
// message in interp and ends in an exception, so *out is set whenever the call returns.
void tclObj2EvType(Tcl_Interp* interp, Tcl_Obj* value, EventType* out) {
    int len = 0;
    Tcl_GetStringFromObj(value, &len);
    if (len == 0) {
        *out = EvNone;
        return;
    }
    int idx;
    if (Tcl_GetIndexFromObj(interp, value, evTypeWords, "event type", 0, &idx) != TCL_OK)
        ThrowKeepResult();
    *out = evTypeCodes[idx];
}

// A number counts from EvStart to EvInit: 28 gives EvInit, while 29 falls through to the word
// lookup and throws. An empty value is no integer, so it also falls through and becomes EvNone.
void tclObj2EvTypeOrCode(Tcl_Interp* interp, Tcl_Obj* value, EventType* out) {
    int code = 0;
    if (Tcl_GetIntFromObj(nullptr, value, &code) == TCL_OK && code >= EvStart && code <= EvInit) {
        *out = static_cast<EventType>(code);
        return;
    }
    // no word is a number: the lookup refuses it with its message
    tclObj2EvType(interp, value, out);
}

// Reads kEventTypeWords, which is indexed by the code itself, and not evTypeWords, whose positions
// follow the lookup order.
char* evtype2a(int code, char* buf) {
    return Copy(buf, code >= EvNone && code <= EvInit ? kEventTypeWords[code] : "");
}

// A code outside the range prints as "error", which is also the word of a regular entry, so the
// text alone does not tell the two apart.
char* transfer2a(int code, char* buf) {
    return Copy(buf, code >= TsAble && code <= TsSetup ? kTransferWords[code] : "error");
}

// An unknown state gives a new empty object here, whereas the station job and station versions
// below return null, which their callers must test for.
Tcl_Obj* jobState2tclObj(int state) {
    switch (state) {
        case JsDown:
            return OBJ_DOWN;
        case JsBlock:
            return OBJ_BLOCK;
        case JsReady:
            return OBJ_READY;
        case JsBusy:
            return OBJ_BUSY;
        default:
            return Tcl_NewObj();
    }
}

// Returns TCL_OK in every case. A null value or unknown word gives SjBusyType, and the lookup's
// message is cleared, so callers must test *out and not the return code.
int tclObj2StationJobState(Tcl_Interp* interp, Tcl_Obj* value, StationJobState* out) {
    int idx;
    if (value &&
        Tcl_GetIndexFromObj(interp, value, kStationJobStates, "state", 0, &idx) == TCL_OK) {
        *out = static_cast<StationJobState>(idx);
    } else {
        if (value) Tcl_ResetResult(interp);
        *out = SjBusyType;
    }
    return TCL_OK;
}

Tcl_Obj* stationJobState2tclObj(int state) {
    switch (state) {
        case SjReady:
            return OBJ_READY;
        case SjSetup:
            return OBJ_SETUP;
        case SjBusy:
            return OBJ_BUSY;
        default:
            return nullptr;
    }
}

int tclObj2StationState(Tcl_Interp* interp, Tcl_Obj* value, StationState* out) {
    int idx;
    if (value && Tcl_GetIndexFromObj(interp, value, kStationStates, "state", 0, &idx) == TCL_OK) {
        *out = static_cast<StationState>(idx);
    } else {
        // The lookup has left a bad-word message; since the call reports success, that message
        // must not remain as the command's result. The 6 stored next is one past the last word,
        // "down" at 5, and marks no match.
        if (value) Tcl_ResetResult(interp);
        *out = static_cast<StationState>(6);
    }
    return TCL_OK;
}

Tcl_Obj* stationState2tclObj(int state) {
    switch (state) {
        case SsEmpty:
            return OBJ_EMPTY;
        case SsReady:
            return OBJ_READY;
        case SsBusy:
            return OBJ_BUSY;
        case SsRab:
            return OBJ_RAB;
        case SsBlock:
            return OBJ_BLOCK;
        case SsDown:
            return OBJ_DOWN;
        default:
            return nullptr;
    }
}

// The content of the value is not examined: its presence stores -1, and null leaves *out as the
// caller set it.
int tclObj2JobDown(Tcl_Interp*, Tcl_Obj* value, int* out) {
    if (value) *out = -1;
    return TCL_OK;
}

// Three outcomes: empty gives -1, "down" 1 and "on" 0. The words must be written in full, and
// anything else leaves *out unchanged with a message in interp.
int tclObj2DownFlag(Tcl_Interp* interp, Tcl_Obj* value, int* out) {
    int len = 0;
    const char* text = Tcl_GetStringFromObj(value, &len);
    if (len == 0) {
        *out = -1;
    } else if (strcmp(text, "down") == 0) {
        *out = 1;
    } else if (strcmp(text, "on") == 0) {
        *out = 0;
    } else {
        Tcl_SetObjResult(
            interp,
            Tcl_NewStringObj(
                FormatMsg("wrong down flag \"%s\", should be: down, on or empty", text), -1));
        return TCL_ERROR;
    }
    return TCL_OK;
}

Tcl_Obj* unit2Obj(SpaceType unit) {
    return unit == SpaceQuantity ? OBJ_QUANTITY : OBJ_SIZE;
}

int obj2Unit(Tcl_Interp* interp, Tcl_Obj* value, SpaceType* out) {
    int idx;
    if (Tcl_GetIndexFromObj(interp, value, kUnitWords, "unit", 0, &idx) != TCL_OK) return TCL_ERROR;
    *out = static_cast<SpaceType>(idx);
    return TCL_OK;
}

Tcl_Obj* splitType2Obj(SplitMergeType t) {
    switch (t) {
        case SmSize:
            return OBJ_SIZE;
        case SmQuantity:
            return OBJ_QUANTITY;
        default:
            return OBJ_;
    }
}

const char* const optionStringsLockType[] = {"input", "output", "all", nullptr};
// "ready" is a prefix of "ready1st" but still selectable, because Tcl prefers an exact match; a
// shorter form such as "rea" is ambiguous and refused.
const char* const optionStringsTriggerType[] = {"none",  "enter",    "leave",
                                                "ready", "ready1st", nullptr};

int tcl_GetLockTypeFromObj(Tcl_Interp* interp, Tcl_Obj* value, DownLockType* out) {
    int idx = 0;
    if (Tcl_GetIndexFromObj(interp, value, optionStringsLockType, "type", 0, &idx) != TCL_OK)
        return TCL_ERROR;
    *out = static_cast<DownLockType>(idx);
    return TCL_OK;
}

Tcl_Obj* lockType2Obj(DownLockType lock) {
    switch (lock) {
        case DlInput:
            return OBJ_INPUT;
        case DlOutput:
            return OBJ_OUTPUT;
        default:
            return OBJ_ALL;
    }
}

// Null and empty both mean DtNone. The length stays 0 for null, so the lookup below is never given
// a null value.
int tcl_GetTriggerTypeFromObj(Tcl_Interp* interp, Tcl_Obj* value, DownTriggerType* out) {
    int len = 0;
    if (value) Tcl_GetStringFromObj(value, &len);
    if (len == 0) {
        *out = DtNone;
        return TCL_OK;
    }
    int idx = 0;
    if (Tcl_GetIndexFromObj(interp, value, optionStringsTriggerType, "type", 0, &idx) != TCL_OK)
        return TCL_ERROR;
    *out = static_cast<DownTriggerType>(idx);
    return TCL_OK;
}

Tcl_Obj* triggerType2Obj(DownTriggerType trigger) {
    switch (trigger) {
        case DtEnter:
            return OBJ_ENTER;
        case DtLeave:
            return OBJ_LEAVE;
        case DtReady:
            return OBJ_READY;
        case DtReady1st:
            return OBJ_1STREADY;
        default:
            return OBJ_NONE;
    }
}

// Empty gives SmNone. Otherwise the position is shifted by one: "size" at 0 is stored as 1 and
// "quantity" at 1 as 2.
int obj2SplitType(Tcl_Interp* interp, Tcl_Obj* value, SplitMergeType* out) {
    int len = 0;
    Tcl_GetStringFromObj(value, &len);
    if (len == 0) {
        *out = SmNone;
        return TCL_OK;
    }
    int idx;
    if (Tcl_GetIndexFromObj(interp, value, kUnitWords, "unit", 0, &idx) != TCL_OK) return TCL_ERROR;
    *out = static_cast<SplitMergeType>(idx + 1);
    return TCL_OK;
}

int tclObj2BType(Tcl_Interp* interp, Tcl_Obj* value, BranchType* out) {
    const char* text = Tcl_GetString(value);
    for (int code = BtSort; code <= BtStatic; code++) {
        if (strcmp(text, kBranchWords[code]) == 0) {
            *out = static_cast<BranchType>(code);
            return TCL_OK;
        }
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(FormatMsg("wrong branch type: \"%s\"", text), -1));
    return TCL_ERROR;
}

char* btype2a(int code, char* buf) {
    return Copy(buf, code >= BtSort && code <= BtStatic ? kBranchWords[code] : "unknown");
}

int tclObj2SetupTimeStrategy(Tcl_Interp* interp, Tcl_Obj* value, SetupTimeStrategy* out) {
    static const char* const kStrategyWords[] = {"max", "min", "plus", "null", nullptr};
    int index = 0;
    if (Tcl_GetIndexFromObj(interp, value, kStrategyWords, "time operator", 0, &index) != TCL_OK)
        return TCL_ERROR;
    *out = static_cast<SetupTimeStrategy>(index);
    return TCL_OK;
}

Tcl_Obj* setupTimeStrategy2tclObj(SetupTimeStrategy strategy) {
    switch (strategy) {
        case StsMin:
            return OBJ_MIN;
        case StsPlus:
            return OBJ_PLUS;
        case StsNull:
            return OBJ_NULL;
        default:
            return OBJ_MAX;
    }
}

// Indexed by CostType code and also searched by Tcl, hence the closing null.
const char* const cTypes[] = {
    "user",           "contmin",         "contmax",        "contavrg",      "datelate",
    "datelateavrg",   "datelaterate",    "otif",           "dateearly",     "dateearlyavrg",
    "datediff",       "datediffavrg",    "datemax",        "makespan",      "makespanbusy",
    "jobtimeavrg",    "jobtimeavrgbusy", "jobwaitavrg",    "jobwaitavrgon", "jobworkavrg",
    "jobwaitsum",     "jobwaitsumon",    "jobworksum",     "jobwaitrate",   "jobwaitrateready",
    "jobwaitrateon",  "jobworkrate",     "jobworkrateon",  "machworkavrg",  "machwaitavrg",
    "machwaitavrgon", "machwaitsum",     "machwaitsumon",  "machworksum",   "machworkrate",
    "machworkrateon", "machwaitrate",    "machwaitrateon", "function",      nullptr};
// 39 words and the null make 40 entries, so CoTypeCount must be 39. This checks the number of
// words but not their order, which has to follow the enum.
static_assert(sizeof cTypes / sizeof cTypes[0] == CoTypeCount + 1);

int tclobj2cotype(Tcl_Interp* interp, Tcl_Obj* value, CostType* out) {
    int index = 0;
    if (Tcl_GetIndexFromObj(interp, value, cTypes, "cost type", 0, &index) != TCL_OK)
        return TCL_ERROR;
    *out = static_cast<CostType>(index);
    return TCL_OK;
}

char* cotype2a(int code, char* buf) {
    return Copy(buf, code >= 0 && code < CoTypeCount ? cTypes[code] : "unknown");
}

// Because code is unsigned, a negative number passed in becomes a large one and gives "unknown"
// like any code above 16. Code 0 gives the empty string.
char* objtype2a(unsigned code, char* buf) {
    static const char* const words[] = {"",        "ev",   "machine", "queue",  "unknown", "branch",
                                        "unknown", "job",  "distrib", "method", "permut",  "adjust",
                                        "shift",   "plan", "unknown", "tech",   "cost"};
    return Copy(buf, code < sizeof words / sizeof words[0] ? words[code] : "unknown");
}

// ---- numbers judged by value ----

namespace {

// An integer of any size: its value when it fits 64 bits, else the largest
// or smallest 64-bit value of its sign (*big set). False for no integer.
bool IntegerByValue(Tcl_Obj* value, long long* out, bool* big) {
    Tcl_WideInt w = 0;
    const bool wide = Tcl_GetWideIntFromObj(nullptr, value, &w) == TCL_OK;
    *big = IsBigInteger(value);
    // The type is tested after the reading above has set it. Take 9223372036854775808 (2^63): Tcl
    // reports success with a negative number, but the type is bignum, so the code goes on to the
    // sign test and yields LLONG_MAX.
    if (!*big) {
        if (wide) *out = w;
        return wide;
    }
    double d = 0.0;
    if (Tcl_GetDoubleFromObj(nullptr, value, &d) != TCL_OK) return false;
    *out = d < 0 ? LLONG_MIN : LLONG_MAX;
    return true;
}

// Leaves Tcl's message about a value that is no integer (the 32-bit
// conversion's, which shows the whole value).
int NoInteger(Tcl_Interp* interp, Tcl_Obj* value) {
    int i;
    // Called for its message, so the number is dropped. Should this conversion succeed after all,
    // the function still ends in an error, so callers can return its result directly.
    if (Tcl_GetIntFromObj(interp, value, &i) != TCL_OK) return TCL_ERROR;
    return TooLargeError(interp);
}

}  // namespace

int TooLargeError(Tcl_Interp* interp) {
    static const char* const kTooLarge = "integer value too large to represent";
    if (interp) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(kTooLarge, -1));
        // A variadic call does not convert its arguments, so the terminating null needs the cast
        // to be passed as a pointer.
        Tcl_SetErrorCode(interp, "ARITH", "IOVERFLOW", kTooLarge, (char*)nullptr);
    }
    return TCL_ERROR;
}

// On failure *out keeps its old value. A null interp suppresses the messages but not the error
// code.
int tclObj2Wide(Tcl_Interp* interp, Tcl_Obj* value, long long min, long long max, long long* out) {
    long long v = 0;
    bool big = false;
    if (!IntegerByValue(value, &v, &big)) return NoInteger(interp, value);
    // The big flag must be tested apart from the range: with the limits LLONG_MIN and LLONG_MAX,
    // the clamped value of an oversized integer would pass both comparisons.
    if (big || v < min || v > max) return TooLargeError(interp);
    *out = v;
    return TCL_OK;
}

long long ReadInteger(Tcl_Interp* interp, Tcl_Obj* value) {
    // no integer: the 64-bit conversion's own message
    Tcl_WideInt w = 0;
    CheckTcl(Tcl_GetWideIntFromObj(interp, value, &w));
    long long v = 0;
    // The second reading refuses 2^63 to 2^64-1, which the first accepts in folded form.
    CheckTcl(tclObj2Wide(interp, value, LLONG_MIN, LLONG_MAX, &v));
    return v;
}

double ReadFiniteDouble(Tcl_Interp* interp, Tcl_Obj* value) {
    double d = 0.0;
    CheckTcl(Tcl_GetDoubleFromObj(interp, value, &d));
    if (!std::isfinite(d)) ThrowInvalidArgument("value is inf or NaN");
    return d;
}

double ReadQuantity(Tcl_Interp* interp, Tcl_Obj* value) {
    double d = 0.0;
    CheckTcl(Tcl_GetDoubleFromObj(interp, value, &d));
    // a product with infinity gives NaN, which fails every comparison
    if (!std::isfinite(d)) ThrowMessage("error: inf is not allowed");
    return d;
}

bool ReadBoolean(Tcl_Interp* interp, Tcl_Obj* value) {
    int b = 0;
    CheckTcl(Tcl_GetBooleanFromObj(interp, value, &b));
    return b != 0;
}

// Checks the upper limit alone; negative numbers are returned, so a caller that needs a count of
// at least 0 must test for it. An oversized positive integer arrives as LLONG_MAX and exceeds any
// smaller max. Failures throw.
long long ReadCount(Tcl_Interp* interp, Tcl_Obj* value, long long max) {
    long long v = 0;
    bool big = false;
    if (!IntegerByValue(value, &v, &big)) {
        NoInteger(interp, value);
        ThrowKeepResult();
    }
    if (v > max) ThrowMessage("count must be <= %lld", max);
    return v;
}

// Integers are taken as positions and clamped: -3 gives 0 and 5000000000 gives 2147483647. Words
// count from 1, so the first name gives 1. The names array must end in null and outlive the call,
// as Tcl remembers its address in the value to speed up later lookups.
int tclObj2Position(Tcl_Interp* interp, Tcl_Obj* value, const char* const* names,
                    const char* entity, int* out) {
    long long v = 0;
    bool big = false;
    if (IntegerByValue(value, &v, &big)) {
        *out = v > INT32_MAX ? INT32_MAX : v < 0 ? 0 : static_cast<int>(v);
        return TCL_OK;
    }
    int k = 0;
    if (Tcl_GetIndexFromObj(interp, value, names, entity, 0, &k) != TCL_OK) return TCL_ERROR;
    *out = k + 1;
    return TCL_OK;
}

// False means the word is no integer, and *out is then untouched. Oversized integers succeed with
// the nearest int limit.
bool tclObj2ClampedInt(Tcl_Obj* word, int* out) {
    long long v = 0;
    bool big = false;
    if (!IntegerByValue(word, &v, &big)) return false;
    *out = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    return true;
}

// The flag for oversized integers is dropped, so they succeed as LLONG_MIN or LLONG_MAX and the
// caller cannot tell them from those exact values.
bool tclObj2WideByValue(Tcl_Obj* word, long long* out) {
    bool big = false;
    return IntegerByValue(word, out, &big);
}

// Refuses 3000000000, which Tcl's own 32-bit conversion would wrap to -1294967296.
int tclObj2Int32(Tcl_Interp* interp, Tcl_Obj* value, int* out) {
    long long v = 0;
    if (tclObj2Wide(interp, value, INT32_MIN, INT32_MAX, &v) != TCL_OK) return TCL_ERROR;
    *out = static_cast<int>(v);
    return TCL_OK;
}

// Goes through the 64-bit reading and so differs from the int overload of tclObj2Time: -5 gives
// INFTIME32 instead of an exception, and 5000000000 is reported as an overflow instead of as no
// time value.
void tclObj2Time32(Tcl_Interp* interp, Tcl_Obj* value, int* out) {
    long long t = 0;
    tclObj2Time(interp, value, &t);
    if (t > MAXTIME32) throw IntegerOverflowException(value, MAXTIME32);
    *out = t < 0 ? INFTIME32 : static_cast<int>(t);
}

// Callers face both kinds of failure: a value that is no integer returns TCL_ERROR, while a
// negative or too large one throws. Clamping keeps the sign, so an integer far below the 64-bit
// range still gets the negative message.
int tclObj2NonNegative(Tcl_Interp* interp, Tcl_Obj* value, int* out, const char* negative) {
    long long v = 0;
    bool big = false;
    if (!IntegerByValue(value, &v, &big)) return NoInteger(interp, value);
    if (v < 0) ThrowInvalidArgument("%s", negative);
    if (v > MAXTIME32) throw IntegerOverflowException(value, MAXTIME32);
    *out = static_cast<int>(v);
    return TCL_OK;
}

}  // namespace tav
