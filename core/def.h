// Shared definitions of the engine: export macro, version, time constants and
// the enumerations that the kernel, the routings and the command layer share.
#ifndef TAV_DEF_H
#define TAV_DEF_H

#include <cstdint>
#include <limits>
#include <type_traits>
#include <cstdio>
#include <cstdlib>

// Symbols are hidden by default; only the cross-library API carries TAV_API.
// On Windows the engine is one DLL (tav), which exports the API and whose
// users import it.
#if defined(_WIN32)
#ifdef TAV_BUILDING_DLL
#define TAV_API __declspec(dllexport)
#else
#define TAV_API __declspec(dllimport)
#endif
#else
#define TAV_API __attribute__((visibility("default")))
#endif
// A class template whose instantiations share their static members between
// the engine's libraries. On Windows there is one DLL and nothing to share:
// each module instantiates its own.
#if defined(_WIN32)
#define TAV_TEMPLATE_API
#else
#define TAV_TEMPLATE_API TAV_API
#endif

// An invariant whose breach the release build survives (it clamps or ignores)
// but the test builds must see: with TAV_ASSERTS defined (the CMake option of
// the same name) a breach reports the condition and aborts; without it the
// condition is not evaluated. Independent of NDEBUG.
#ifdef TAV_ASSERTS
#define TAV_ASSERT(condition) \
    ((condition) ? (void)0 : ::tav::AssertionFailed(#condition, __FILE__, __LINE__))
#else
#define TAV_ASSERT(condition) ((void)sizeof(!(condition)))
#endif

namespace tav {

[[noreturn]] inline void AssertionFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace tav

namespace tav {

TAV_API extern int MajorVersion;
TAV_API extern int MinorVersion;

// A small growable text buffer that also knows the null text.
class TAV_API CString {
  public:
    CString() = default;
    CString(const CString& other);
    CString(CString&& other) noexcept;
    CString& operator=(const CString& other);
    CString& operator=(CString&& other) noexcept;
    ~CString();

    // A non-null text is copied (the buffer grows to exactly its length plus
    // one when too small); a null text makes the string null and keeps the
    // buffer. Returns the buffer.
    char* operator=(const char* text);
    // Null while the string is null, else the buffer.
    const char* GetString() const { return isNull_ ? nullptr : buffer_; }
    int Capacity() const { return capacity_; }

  private:
    char* buffer_ = nullptr;
    int capacity_ = 0;
    bool isNull_ = true;
};

// a + b, held at the type's ends instead of overflowing.
template <typename V>
constexpr V SaturatingAdd(V a, V b) {
    static_assert(std::is_integral_v<V>);
    V sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<V>::max() : std::numeric_limits<V>::min();
    return sum;
}

// Times are signed 64-bit seconds; a negative value means Inf and is stored as -1.
constexpr long long NULLTIME = 0;
constexpr long long INFTIME = -1;
constexpr long long MAXTIME = INT64_MAX;
constexpr long long MINTIME = -INT64_MAX;
constexpr long long NEGINFTIME = -1;
constexpr long long ALLVALUE = -1;
constexpr int NULLTIME32 = 0;
constexpr int INFTIME32 = -1;
constexpr int MAXTIME32 = INT32_MAX;
constexpr int MINTIME32 = INT32_MIN;
constexpr int NEGINFTIME32 = -1;
constexpr int ALLVALUE32 = -1;

// Event codes of the kernel; 8 (split stop) is written "block" like 20.
enum EventType {
    EvNone = 0,
    EvStart = 1,
    EvStop = 2,
    EvClock = 3,
    EvForward = 4,
    EvReady = 5,
    EvSplit = 6,
    EvChild = 7,
    EvSplitStop = 8,
    EvMerge = 9,
    EvParent = 10,
    EvTransf = 11,
    EvLeave = 12,
    EvEnter = 13,
    EvStack = 14,
    EvSupply = 15,
    EvFailure = 16,
    EvRepair = 17,
    EvTurnOn = 18,
    EvTurnOff = 19,
    EvBlock = 20,
    EvUnblock = 21,
    EvJobFailure = 22,
    EvJobRepair = 23,
    EvJobOn = 24,
    EvJobOff = 25,
    EvCreate = 26,
    EvKill = 27,
    EvInit = 28,
};

// Result codes of the entry, leave, supply and transfer checks.
enum TransferStatus {
    TsAble = 0,
    TsError = 1,
    TsRecursion = 2,
    TsPass = 3,
    TsBranchDir = 4,
    TsBranchZero = 5,
    TsBranchPass = 6,
    TsTag = 7,
    TsJobDisable = 8,
    TsBlock = 9,
    TsDown = 10,
    TsSplit = 11,
    TsPDown = 12,
    TsStation = 13,
    TsNoForward = 14,
    TsBusy = 15,
    TsHold = 16,
    TsSplitCheck = 17,
    TsWait = 18,
    TsLast = 19,
    TsToBlock = 20,
    TsToDown = 21,
    TsPassSupply = 22,
    TsPlace = 23,
    TsNeed = 24,
    TsJobSupply = 25,
    TsPassDisable = 26,
    TsSpace = 27,
    TsConstraint = 28,
    TsConstraintError = 29,
    TsSetup = 30,
};

enum StationState { SsEmpty = 0, SsReady = 1, SsBusy = 2, SsRab = 3, SsBlock = 4, SsDown = 5 };

// Phase of a station job; 3 is a named busy type whose standard word is empty.
enum StationJobState { SjReady = 0, SjSetup = 1, SjBusy = 2, SjBusyType = 3 };

enum InputStrategy {
    IsInvers = 1,
    IsPctrl = 2,
    IsInvPctrl = 3,
    IsEdd = 4,
    IsSlack = 5,
    IsSpt = 6,
    IsStrpt = 7,
    IsStpt = 8,
    IsMinSteps = 9,
    IsLpt = 10,
    IsLtrpt = 11,
    IsLtpt = 12,
    IsMaxSteps = 13,
    IsNormal = 14,
};

// Object type codes stored by the constructors.
enum ObjType : unsigned {
    OtNone = 0,
    OtEvent = 1,
    OtMachine = 2,
    OtQueue = 3,
    OtSource = 4,
    OtBranch = 5,
    OtDir = 6,
    OtJob = 7,
    OtDistrib = 8,
    OtMethod = 9,
    OtPermut = 10,
    OtAdjust = 11,
    OtShift = 12,
    OtPlan = 13,
    OtClock = 14,
    OtTech = 15,
    OtCost = 16,
    OtTmpStep = 17,
    OtPass = 18,
    OtStationJob = 20,
    OtDate = 23,
    OtPeriod = 24,
    OtNet = 25,
    OtNeed = 26,
};

enum EnterType {
    EnterPlaced = 0,
    EnterTransfer = 1,
    EnterCreated = 2,
    EnterMerged = 3,
    EnterReturned = 4,  // back to the station just left, phase and dates kept
    EnterRestored = 5   // placed by a load: its lines give the phase, nothing is evaluated
};
enum LeaveType { LeaveRemoved = 0, LeaveNormal = 1, LeaveKilled = 2, LeaveMerged = 3 };
enum LinkType { LinkTentative = 0, LinkPlaced = 1 };
enum SpaceType { SpaceSize = 0, SpaceQuantity = 1 };
enum StochType { StochFactor = 0, StochOffset = 1, StochGate = 2, StochSplit = 3 };
enum SplitMergeType { SmNone = 0, SmSize = 1, SmQuantity = 2 };
enum SetupTimeStrategy { StsMax = 0, StsMin = 1, StsPlus = 2, StsNull = 3 };
enum DownLockType { DlInput = 0, DlOutput = 1, DlAll = 2 };
enum DownTriggerType { DtNone = 0, DtEnter = 1, DtLeave = 2, DtReady = 3, DtReady1st = 4 };
enum BasicStateQuery { BsqOn = 0, BsqDown = 1, BsqAll = 2 };
enum ProcessStateQuery { PsqNotInProcess = 0, PsqInProcess = 1, PsqAll = 2 };
enum JobState { JsNone = -1, JsDown = 0, JsBlock = 1, JsReady = 2, JsBusy = 3 };
enum CountType { CtEntered = 0, CtLeft = 1 };
enum StationType { StMachine = 0, StQueue = 1, StBoth = 2 };
enum JobLogType { JlOn = 0, JlDown = 1, JlBoth = 2 };
enum BranchType { BtSort = 0, BtRandom = 1, BtLoad = 2, BtBalance = 3, BtStatic = 4 };

}  // namespace tav

#endif
