// The event record: what happens next (type), when (date) and to what
// (station, source or clock, job, station job, sample, passes). The kernel
// keeps no list of future events; one record is emptied, filled and executed
// at every step.
#ifndef TAV_EVENT_H
#define TAV_EVENT_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "date.h"
#include "def.h"
#include "object.h"

namespace tav {

class CJob;
class CStationJob;
class CSample;
class CSource;
class CPass;
class CConstraint;

// The first check or after handler that failed while the current event
// executed; null when none. Cleared when a record is made or re-initialised.
TAV_API extern CConstraint* ErrorConstraint;
// Called by a handler's destructor: forgets the handler if it is the one held.
TAV_API void ForgetErrorConstraint(CConstraint* handler);

// The word of an event type, as the commands and the event log write it; 0
// (no type) is the empty word. The split stop writes "block" like EvBlock,
// which is what "block" reads back as. One case per type and no default, so
// that a new type cannot go without its word.
constexpr const char* EventTypeWord(EventType type) {
    switch (type) {
        case EvNone:
            return "";
        case EvStart:
            return "start";
        case EvStop:
            return "stop";
        case EvClock:
            return "clock";
        case EvForward:
            return "forward";
        case EvReady:
            return "ready";
        case EvSplit:
            return "split";
        case EvChild:
            return "child";
        case EvSplitStop:
            return "block";
        case EvMerge:
            return "merge";
        case EvParent:
            return "parent";
        case EvTransf:
            return "transf";
        case EvLeave:
            return "leave";
        case EvEnter:
            return "enter";
        case EvStack:
            return "stack";
        case EvSupply:
            return "supply";
        case EvFailure:
            return "failure";
        case EvRepair:
            return "repair";
        case EvTurnOn:
            return "turnon";
        case EvTurnOff:
            return "turnoff";
        case EvBlock:
            return "block";
        case EvUnblock:
            return "unblock";
        case EvJobFailure:
            return "jobfailure";
        case EvJobRepair:
            return "jobrepair";
        case EvJobOn:
            return "jobon";
        case EvJobOff:
            return "joboff";
        case EvCreate:
            return "create";
        case EvKill:
            return "kill";
        case EvInit:
            return "init";
    }
    return nullptr;
}

// The words of all event types, indexed by code.
inline constexpr auto kEventTypeWords = [] {
    std::array<const char*, EvInit + 1> words{};
    for (int code = EvNone; code <= EvInit; ++code)
        words[code] = EventTypeWord(static_cast<EventType>(code));
    return words;
}();
static_assert(
    kEventTypeWords.size() == EvInit + 1 &&
        [] {
            for (const char* word : kEventTypeWords)
                if (!word) return false;
            return true;
        }(),
    "every event type up to EvInit has its word");

enum EventState : unsigned {
    EsNotExecuted = 0,
    EsExecuting = 1,
    EsFailed = 2,
    EsExecuted = 3,
};

class CStation;
class CStationDown;
template <typename T>
class TavList;

class TAV_API CEvent : public CObject {
  public:
    // Records live in EventAdmin.
    static void* operator new(std::size_t size) { return CObject::operator new(size, EventAdmin); }
    using CObject::operator new;
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    CEvent();
    ~CEvent() override;
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Back to the state of a new record; a tentative station job still held
    // is rolled back.
    void CEventInit();
    // The hook in which a derived record releases what it caches; it is not
    // CObject::CleanUp and leaves the Tcl record alone.
    virtual void CleanUp() {}

    // Holds a new station job; a different one held before is rolled back.
    void SetStationJob(CStationJob* stationJob);
    // Rolls back the tentative records of the station job held and keeps
    // it: an event that was not performed leaves no record behind.
    void RollbackChecks() { RollbackHeld(); }
    // Forgets the station job without rolling it back (it was consumed).
    void ForgetStationJob() { stationJob_ = ObjRef(); }
    CStationJob* GetStationJob() const;

    // Every pointer the record keeps is checked by identity: an object that
    // was deleted meanwhile reads null.
    unsigned IsExecuted() const { return state_; }
    unsigned GetState() const { return state_; }
    void PutState(unsigned state) { state_ = state; }
    EventType GetType() const { return type_; }
    void PutType(EventType type) { type_ = type; }
    CObject* GetStation() const { return object_.Get(); }
    void PutStation(CObject* object) { object_ = ObjRef(object); }
    unsigned GetStationType() const { return objectType_; }
    void PutStationType(unsigned type) { objectType_ = type; }
    CJob* GetJob() const;
    void PutJob(CJob* job);
    CObject* GetSample() const { return sample_.Get(); }
    void PutSample(CObject* sample) { sample_ = ObjRef(sample); }
    CJob* GetToJob() const;
    void PutToJob(CJob* job);
    CPass* GetToPass() const;
    void PutToPass(CPass* pass);
    CPass* GetFromPass() const;
    void PutFromPass(CPass* pass);
    // A replayed turn: the position (from 1) in its station's down list of
    // the down it turns; 0 turns the station's next turn.
    int GetTurnDown() const { return turnDown_; }
    void PutTurnDown(int index) { turnDown_ = index; }
    CDate& GetDate() { return date_; }
    const CDate& GetDate() const { return date_; }
    CPeriod& GetDelta() { return delta_; }
    const CPeriod& GetDelta() const { return delta_; }
    // The number of the record's latest execution (0: never executed); every
    // execution of any record takes a new one, and the station jobs it
    // placed keep it.
    uint64_t GetExecNo() const { return execNo_; }

    // Seconds from Watch to the event: the delta once execution has begun;
    // before, -1 for a date that is unset or lies before Watch.
    long long GetStep() const;

    // Writes the record to standard output (debugging).
    void printev() const;

    // ---- the kernel ----
    // Fills a re-initialised record with the next event (or a stop event)
    // by asking every station, source and clock in the fixed stage order.
    CEvent* Scanner();
    // Performs the event: 3 executed, 2 failed.
    unsigned Exec(bool replay);
    // 1 when a record configured from outside can be executed now, else 0;
    // every tentative check it makes is rolled back.
    int IsExecutable();
    // Carries out a transfer or merge; the moved job, or null.
    CJob* Transfer(bool replay);

    // Forms for a record that may be null: getters answer neutrally, setters
    // do nothing.
    static void CEventInit(CEvent* event);
    static EventType GetType(const CEvent* e) { return e ? e->type_ : EvNone; }
    static void PutType(CEvent* e, EventType type) {
        if (e) e->type_ = type;
    }
    static CJob* GetJob(const CEvent* e) { return e ? e->GetJob() : nullptr; }
    static void PutJob(CEvent* e, CJob* job) {
        if (e) e->PutJob(job);
    }
    static CObject* GetStation(const CEvent* e) { return e ? e->GetStation() : nullptr; }
    static void PutStation(CEvent* e, CObject* object) {
        if (e) e->PutStation(object);
    }
    static void PutStationType(CEvent* e, unsigned type) {
        if (e) e->objectType_ = type;
    }
    static void PutFromPass(CEvent* e, CPass* pass) {
        if (e) e->PutFromPass(pass);
    }
    static void PutToPass(CEvent* e, CPass* pass) {
        if (e) e->PutToPass(pass);
    }
    static long long GetStep(const CEvent* e) { return e ? e->GetStep() : -1; }
    static void printev(const CEvent* e);
    static unsigned Exec(CEvent* e, bool replay) { return e ? e->Exec(replay) : EsFailed; }

    // Copies date, type, job, passes, object and object type; 0 (nothing
    // copied) when either record is null, else 1.
    static int Copy(const CEvent* from, CEvent* to);

  private:
    // A transfer's stay whose leave check waits: whether the full check
    // lets it leave its station by the event's date (checks rolled back).
    bool WaitingStayLeaves(CStationJob* sj) const;
    // Withdraws the tentative station jobs of the station job held: the single
    // place where the record rolls back a losing candidate.
    void RollbackHeld();

    // ---- scanning (one function per stage) ----
    // Whether date d beats the held candidate: strictly earlier, or nothing
    // held yet.
    bool Beats(long long d) const { return date_.IsInf() || d < date_.Get(); }
    bool HeldAt(long long w) const { return !date_.IsInf() && date_.Get() == w; }
    // Makes the record the candidate of a stage.
    void Claim(EventType type, CObject* object, CStationJob* sj, CJob* job, long long date);
    void ScanTurnon(TavList<CStation>* list);
    void ScanUnblock(TavList<CStation>* list, bool* pending);
    void ScanKill(TavList<CStation>* list, bool* pending);
    void ScanSplit(CAdmin* admin, bool* pending);
    void ScanReady(CAdmin* admin, bool* pending);
    bool ScanReadyCached(CAdmin* admin, bool* pending);
    void ScanTurnoff(TavList<CStation>* list);
    void ScanSupply(CAdmin* admin, bool* pending);
    bool ScanSupplyByDate(CStation* s, bool* pending);
    void ScanBlock(TavList<CStation>* list);
    void ScanCreate(bool* pending);
    void ScanClock(bool* pending);
    bool ScanPreferredTransfer(TavList<CStation>* list);
    bool ScanTransfer(TavList<CStation>* list);
    void ClaimTransfer(CStationJob* j, CStation* s, long long d);
    void MakeStop(long long date);

    // ---- execution ----
    // The station of a station event: the object when it is a machine or a
    // queue, else null.
    CStation* EventStation() const;
    // The source of a create event and its sample (a live one of that
    // source); null when the record names none.
    CSource* EventSource() const;
    CSample* EventSample() const;
    bool ExecCreate(bool replay);
    // The record's station job, or the station's stay of the job and from
    // pass (stored in the record).
    CStationJob* StationEventJob();
    bool ExecAction(bool replay);
    bool ExecTransfer(bool replay);
    // The split of the station job; the part becomes the to job (split.cpp).
    bool ExecSplit(CStationJob* sj, CJob* job);
    // The entry check into the to pass's place from Watch, on sj (or the
    // job's check link); the date the entry becomes possible, -1 when the
    // check fails. keep: the check's records stay for the transfer.
    long long CheckToPass(CStationJob* sj, bool keep);

    unsigned state_ = EsNotExecuted;
    EventType type_ = EvNone;
    CPeriod delta_;
    ObjRef object_;
    unsigned objectType_ = 0;
    ObjRef job_;
    ObjRef stationJob_;  // written only through SetStationJob
    ObjRef sample_;
    ObjRef toJob_;
    ObjRef toPass_;
    ObjRef fromPass_;
    CDate date_;
    uint64_t execNo_ = 0;
    int turnDown_ = 0;

    // The down a turn event turns at st: the one configured, else the next turn.
    CStationDown* TurnedDown(CStation* st) const;
};

// Advances the model time by dt seconds and everything that counts time with
// it: every machine, every queue, every source (registries newest first).
TAV_API void go_model(long long dt);

}  // namespace tav

#endif
