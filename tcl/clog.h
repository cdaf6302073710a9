// The event log: one list of entries (CLogEvent) in the one log (CLog,
// logList), filled by the kernel through LogSingleEvent and read and edited
// by the `log` command.
//
// An entry is a record of 64 bytes in the log's store (clogstore.h). It names
// its objects through small ids: an object as recorded (an ObjRef, and the
// command and display names it had then), a pass as recorded, names (texts
// copied once and shared). An object deleted after the recording reads as
// null, and the field words read only the names. Tcl values are made when a
// field is read.
//
// Levels: 2 full entries, 1 reduced entries (station, job, pass and rests),
// 0 nothing. Only level 0 clears the log.
#ifndef TAV_CLOG_H
#define TAV_CLOG_H

#include <tcl.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "clogstore.h"
#include "def.h"
#include "object.h"
#include "tclobjptr.h"

namespace tav {

class CStation;
class CStationJob;
class CJob;
class CLog;
class CTclEvent;
class CLogEvent;

// The entry of a store id (the log's walk between entries).
TAV_API CLogEvent* LogEntryAt(uint32_t id);

// The field words, in their fixed order.
enum LogField {
    LfIndex = 0,
    LfType,
    LfStation,
    LfStype,
    LfSname,
    LfPass,
    LfTech,
    LfPname,
    LfJob,
    LfJname,
    LfClk,
    LfBranch,
    LfSdown,
    LfSstate,
    LfJdown,
    LfJstate,
    LfRest,
    LfFrest,
    LfGrest,
    LfDate,
    LfSize,
    LfBusy,
    LfReady,
    LfDown,
    LfLoad,
    LfCount,
};

// The 25 field words, null-ended; matched exactly, never by prefix.
TAV_API extern const char* const logoptions[];

// "no station state" and "no job state".
constexpr int kNoStationState = 6;
constexpr int kNoJobState = SjBusyType;

// The stay table of a query: per stay key, the date of the last entry of
// one type (leave or ready), and the date of the log's last entry for the
// keys that have none.
struct CLogStayTable {
    EventType type = EvLeave;
    long long lastDate = -1;
    std::unordered_map<std::string, long long> dates;
};

// One entry: a record of fixed size in the log's store (clogstore.h). Its
// objects, passes and names are small ids into the store's tables; the Tcl
// values are made when a field is read.
class TAV_API CLogEvent {
  public:
    CLogEvent() = default;
    CLogEvent(const CLogEvent&) = delete;
    CLogEvent& operator=(const CLogEvent&) = delete;

    CLogEvent* NextRight() const { return right_ ? LogEntryAt(right_) : nullptr; }
    CLogEvent* NextLeft() const { return left_ ? LogEntryAt(left_) : nullptr; }

    // The value of a field word (LogField); index is the entry's position.
    // A fresh value, a keyword object or a value held by the log; an empty
    // value for a field without one.
    Tcl_Obj* GetField(int field, int index) const;
    // Whether the field word can be set through `log`.
    static bool IsSettable(int field);
    // Sets a settable field from a value; throws the conversion's message
    // and leaves the field as it was when the value is refused.
    void PutField(Tcl_Interp* interp, int field, Tcl_Obj* value);

    // The stay table of the whole log for a stay pair (leave or ready).
    // Throws "wrong index: no events appended" on an empty log.
    static CLogStayTable prepareStay(CLog* log, EventType type);
    // The stay of an entry that brought its job to a station (enter, init,
    // supply, create): {date, date gone}; null for any other entry.
    Tcl_Obj* GetStayObj(const CLogStayTable& table) const;

    // Resolves the entry's names to live objects; 0 done, 1 a name did not
    // resolve (what and name then tell which). keepGoing tries every name.
    int UpdatePointers(bool keepGoing, const char** what = nullptr, Tcl_Obj** name = nullptr);

    void PutType(EventType type) { type_ = static_cast<uint8_t>(type); }
    void PutStationType(unsigned type) { stationType_ = static_cast<uint8_t>(type); }
    void PutStationName(Tcl_Obj* name);

    // Plain accessors; a null entry reads 0 or null. Names are values held
    // by the log (borrowed).
    static EventType GetType(const CLogEvent* e) {
        return e ? static_cast<EventType>(e->type_) : EvNone;
    }
    static long long GetDate(const CLogEvent* e) { return e ? e->date_ : 0; }
    static int GetRest(const CLogEvent* e) { return e ? e->rest_ : 0; }
    static int GetRestReady(const CLogEvent* e) { return e ? e->restReady_ : 0; }
    static int GetRestGate(const CLogEvent* e) { return e ? e->restGate_ : 0; }
    static CObject* GetStation(const CLogEvent* e);
    static unsigned GetStationType(const CLogEvent* e) { return e ? e->stationType_ : 0; }
    static CObject* GetPass(const CLogEvent* e);
    static double GetSize(const CLogEvent* e) { return e ? e->Number(0) : 0.0; }
    static double GetBusy(const CLogEvent* e) { return e ? e->Number(1) : 0.0; }
    static double GetReady(const CLogEvent* e) { return e ? e->Number(2) : 0.0; }
    static double GetDown(const CLogEvent* e) { return e ? e->Number(3) : 0.0; }
    static CObject* GetJob(const CLogEvent* e);
    static CObject* GetClock(const CLogEvent* e);
    // The station state as recorded or loaded: a down's name while one holds
    // the station; null when none was given.
    static Tcl_Obj* GetStationStateValue(const CLogEvent* e);
    // Whether the station's state or down flag was recorded (level 2) or
    // loaded.
    static bool HasStationState(const CLogEvent* e) {
        return e && (e->stationState_ != kNoStationState || e->stationDown_ >= 0 ||
                     GetStationStateValue(e));
    }
    static Tcl_Obj* GetStationName(const CLogEvent* e);
    static Tcl_Obj* GetBranchName(const CLogEvent* e);
    static Tcl_Obj* GetJobName(const CLogEvent* e);
    static Tcl_Obj* GetClockName(const CLogEvent* e);
    static Tcl_Obj* GetTechName(const CLogEvent* e);
    static Tcl_Obj* GetStepObj(const CLogEvent* e);
    static CObject* GetBranch(const CLogEvent* e);

  private:
    friend class CLog;
    friend class LogStore;

    // The stay key: the list of job, station and technology names and step.
    std::string StayKey() const;
    // size, busy, ready, down
    double Number(int k) const { return numberBlock_ ? BlockNumber(k) : numbers_[k]; }
    double BlockNumber(int k) const;
    // A whole number 0..65534 (not -0) in place, else in a block.
    void PutNumber(int k, double value) {
        if (!numberBlock_ && value >= 0.0 && value <= 65534.0) {
            const auto small = static_cast<uint16_t>(value);
            if (small == value && (small != 0 || !std::signbit(value))) {
                numbers_[k] = small;
                return;
            }
        }
        PutBlockNumber(k, value);
    }
    void PutBlockNumber(int k, double value);
    // All four numbers of an entry without numbers yet.
    void PutNumbers(const std::array<double, 4>& values) {
        for (size_t k = 0; k < 4; ++k) {
            // +0 and 1, the common ones, by their bits
            const auto bits = std::bit_cast<uint64_t>(values[k]);
            if (bits == 0 || bits == 0x3ff0000000000000u) {
                numbers_[k] = static_cast<uint16_t>(bits != 0);
                continue;
            }
            const double value = values[k];
            if (value >= 0.0 && value <= 65534.0) {
                const auto small = static_cast<uint16_t>(value);
                if (small == value && small != 0) {
                    numbers_[k] = small;
                    continue;
                }
            }
            PutNumbersBlock(values);
            return;
        }
    }
    void PutNumbersBlock(const std::array<double, 4>& values);
    // The rare fields, made when first set.
    LogExtra& Extra();
    const LogExtra* ExtraOrNull() const;

    long long date_ = -1;
    uint32_t left_ = 0;  // ids in the store; 0 none
    uint32_t right_ = 0;
    int32_t rest_ = 0;
    int32_t restReady_ = 0;
    int32_t restGate_ = 0;
    uint32_t station_ = 0;  // LogObject
    uint32_t job_ = 0;      // LogObject
    uint32_t pass_ = 0;     // LogPass
    uint32_t extra_ = 0;    // LogExtra
    // size, busy, ready, down: whole numbers 0..65534 in place, else the
    // id of a block of four doubles in the first two
    uint16_t numbers_[4] = {};
    uint8_t type_ = EvNone;
    uint8_t stationType_ = 0;
    uint8_t stationState_ : 4 = kNoStationState;
    uint8_t jobState_ : 4 = kNoJobState;
    int8_t stationDown_ : 2 = -1;
    int8_t jobDown_ : 2 = -1;
    bool numberBlock_ : 1 = false;
    bool live_ : 1 = false;
    // its own id is found from its address (LogStore::IdOf)
};

class TAV_API CLog {
  public:
    CLog() = default;
    ~CLog() { CleanUp(); }
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    // Records one event at the model time; 0 recorded, 2 not recorded. A
    // station job gives the job (the job argument is then ignored); for a
    // clock event the station argument is the clock. Never throws for a
    // date: when the last entry lies after the model time nothing is
    // recorded and the refusal is deferred to the command that runs
    // (DeferError), so that no kernel operation breaks off half-way.
    int LogSingleEvent(EventType type, CObject* station, CStationJob* sj, CJob* job);
    // The init entries of every station at a run start; 0 done, 2 not
    // wanted, or the first failing recording.
    int LogInitialState();
    // Marks the start of a step: the entry before the step's first.
    void LogSchedEventStart();
    // The first entry of the current step (the first entry without a mark).
    CLogEvent* GetFirstExecutedEvent() const;

    // A new entry at date, all else initial. Throws std::invalid_argument
    // for a negative date or one before the last entry's.
    CLogEvent* ListAppend(long long date);
    // A new entry at date before the entry at the 1-based index, taking
    // its index.
    CLogEvent* ListInsert(long long index, long long date);
    // Removes the entry at the index; 0 removed, 2 the log was empty.
    int ListDelete(long long index);
    // Deletes every entry; the initial state is pending again.
    void CleanUp();
    // The entry at a 1-based index: "wrong index: no events appended" on an
    // empty log, the range error outside 1..length.
    CLogEvent* GetEvent(long long index);
    int GetLength() const { return length_; }
    CLogEvent* First() const { return first_; }
    CLogEvent* Last() const { return last_; }
    // The 1-based position of an entry of the log; 0 for null or one gone.
    int IndexOf(const CLogEvent* e);

    // 0, 1 or 2 (the range error "loglevel" otherwise); 0 clears the log.
    int PutLogLevel(long long level);
    int GetLogLevel() const { return level_; }
    // Replay: switching it on places the cursor (SetFirstEvent); switching
    // it off keeps the cursor.
    void PutLogControl(bool on);
    bool GetLogControl() const { return control_; }
    CLogEvent* GetCurrentEvent() const { return cursor_; }
    // Puts the cursor back on an entry of the log (one it stood on before).
    void PutCurrentEvent(CLogEvent* e) { cursor_ = e; }
    CLogEvent* GetStepMark() const { return stepMark_; }
    bool IsInitialStatePending() const { return initialPending_; }

    // Places the replay cursor for a run that starts at the model time.
    void SetFirstEvent();
    // Fills the event from the group of entries at the cursor and moves the
    // cursor past it; 0 done, 1 a name did not resolve (the message then in
    // the log's replay error).
    int ConfigureEvent(CTclEvent* event);
    // The message of the last failed configuration.
    const std::string& GetReplayError() const { return replayError_; }
    // Where the last configured group began, past the turns passed over.
    CLogEvent* GetGroupStart() const { return groupStart_; }
    // Puts the cursor back to the start of the last configured group, whose
    // event did not take place: the turns it took and the notes made since
    // are dropped, so that the next step reads the group again.
    void RewindGroup();
    // After a replayed event: each stay's turn its group took must have
    // been made again, else the message of the entry; "" when all were.
    std::string CheckTakenTurns();
    // What the kernel logs again while a replayed step runs: a stay's turn
    // (a down of its station or of a partner's began or stopped holding
    // it) is noted, so that the next configuration passes over its entry
    // when the step's group did not take it. Nothing is recorded: 2.
    int NoteTurn(EventType type, CObject* station, CStationJob* sj);

    // Refuses a command that would change the entries while a query walks
    // the log or a replayed step runs.
    void CheckEditable(const char* command) const;
    // Refuses a command that records (or clears) while a query walks the log.
    void CheckNotWalked(const char* command) const;
    bool IsWalked() const { return walkers_ > 0; }
    // Counts the deletions of entries: a pointer into the log kept across a
    // script is valid while the count stays.
    unsigned long long GetDeletions() const { return deletions_; }
    // Marks a query walk, or a replayed step, for its lifetime.
    class Walk {
      public:
        explicit Walk(CLog* log) : log_(log) { ++log_->walkers_; }
        ~Walk() { --log_->walkers_; }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

      private:
        CLog* log_;
    };
    class ReplayStep {
      public:
        explicit ReplayStep(CLog* log) : log_(log), saved_(log->replaying_) {
            log_->replaying_ = true;
        }
        ~ReplayStep() { log_->replaying_ = saved_; }
        ReplayStep(const ReplayStep&) = delete;
        ReplayStep& operator=(const ReplayStep&) = delete;

      private:
        CLog* log_;
        bool saved_;
    };

  private:
    // Configures the group at the cursor; a failure throws its message.
    void Configure(CTclEvent* event);
    // Moves the cursor past the entries of the turns noted in the step
    // before that its group did not take; the notes are dropped.
    void PassNotedTurns();

    // A new entry at date, linked before at (null: appended).
    CLogEvent* Link(long long date, CLogEvent* at);
    // The entry at a position in 1..length.
    CLogEvent* Element(int index);

    LogStore* store_ = &TheLogStore();
    CLogEvent* first_ = nullptr;
    CLogEvent* last_ = nullptr;
    int length_ = 0;
    // the position of one entry, so that walks by index cost one step each
    CLogEvent* at_ = nullptr;
    int atIndex_ = 0;
    CLogEvent* cursor_ = nullptr;
    CLogEvent* stepMark_ = nullptr;
    // the command (by the count of commands, detail::nameSerial) whose
    // station change outside a step the reduced log took
    bool idleChange_ = false;
    unsigned long long idleSerial_ = 0;
    int level_ = 2;
    bool control_ = false;
    bool initialPending_ = true;
    int walkers_ = 0;
    unsigned long long deletions_ = 0;
    bool replaying_ = false;
    std::string replayError_;
    struct LoggedTurn {
        EventType type;
        long long date;
        ObjRef station;
        ObjRef job;
        // the entry of a turn taken (null for a note)
        const CLogEvent* entry = nullptr;
    };
    CLogEvent* groupStart_ = nullptr;
    // The turn an entry records, its names resolved.
    static LoggedTurn TurnOf(const CLogEvent* e);
    static bool SameTurn(const LoggedTurn& a, const LoggedTurn& b);
    // Marks the first unused note of that turn used; false when none.
    bool UseNote(const LoggedTurn& turn, std::vector<char>& used, size_t& first) const;
    std::vector<LoggedTurn> notedTurns_;
    // the turns the group of the step took
    std::vector<LoggedTurn> takenTurns_;
};

// A field of a field list: a field word, or a stay pair {enter leave|ready}.
struct LogFieldSpec {
    int word = -1;  // LogField; -1 for a stay pair
    EventType stayType = EvNone;
    TclObjPtr text;  // the element as given (held: the list may shimmer)
};

// The values of query conditions; made by the first log_Init.
void LogQueryInit();
// log fieldList ?-distinct? ?where condition?: the rows of the whole log.
// condition may be null. The rows become the interpreter's result.
void LogQuery(Tcl_Interp* interp, const std::vector<LogFieldSpec>& fields, bool distinct,
              Tcl_Obj* condition);

// The one log: made by the first package entry, kept by every later one.
TAV_API extern CLog* logList;

// Registers `log`; makes logList at the first call.
TAV_API int log_Init(Tcl_Interp* interp);
// Refuses a command that records or clears the log while a query walks it.
TAV_API void CheckLogNotWalked(const char* command);
// Model reset: empties the log and switches replay off.
TAV_API void Init_Log(Tcl_Interp* interp);

}  // namespace tav

#endif
