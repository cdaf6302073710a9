// The event record: what happens next (type), when (date) and to what
// (station, source or clock, job, station job, sample, passes). The kernel
// keeps no list of future events; one record is emptied, filled and executed
// at every step.
#ifndef TAV_EVENT_H
#define TAV_EVENT_H

#include <array>
#include <cstddef>

#include "date.h"
#include "def.h"
#include "object.h"

namespace tav {

class CJob;
class CStationJob;
class CSample;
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
        case EvNone: return "";
        case EvStart: return "start";
        case EvStop: return "stop";
        case EvClock: return "clock";
        case EvForward: return "forward";
        case EvReady: return "ready";
        case EvSplit: return "split";
        case EvChild: return "child";
        case EvSplitStop: return "block";
        case EvMerge: return "merge";
        case EvParent: return "parent";
        case EvTransf: return "transf";
        case EvLeave: return "leave";
        case EvEnter: return "enter";
        case EvStack: return "stack";
        case EvSupply: return "supply";
        case EvFailure: return "failure";
        case EvRepair: return "repair";
        case EvTurnOn: return "turnon";
        case EvTurnOff: return "turnoff";
        case EvBlock: return "block";
        case EvUnblock: return "unblock";
        case EvJobFailure: return "jobfailure";
        case EvJobRepair: return "jobrepair";
        case EvJobOn: return "jobon";
        case EvJobOff: return "joboff";
        case EvCreate: return "create";
        case EvKill: return "kill";
        case EvInit: return "init";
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
static_assert(kEventTypeWords.size() == EvInit + 1 && [] {
    for (const char* word : kEventTypeWords)
        if (!word) return false;
    return true;
}(), "every event type up to EvInit has its word");

enum EventState : unsigned {
    EsNotExecuted = 0,
    EsExecuting = 1,
    EsFailed = 2,
    EsExecuted = 3,
};

class TAV_API CEvent : public CObject {
public:
    // Records live in EventAdmin.
    static void* operator new(std::size_t size) { return CObject::operator new(size, EventAdmin); }
    using CObject::operator new;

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
    CStationJob* GetStationJob() const { return stationJob_; }

    unsigned IsExecuted() const { return state_; }
    unsigned GetState() const { return state_; }
    void PutState(unsigned state) { state_ = state; }
    EventType GetType() const { return type_; }
    void PutType(EventType type) { type_ = type; }
    CObject* GetStation() const { return object_; }
    void PutStation(CObject* object) { object_ = object; }
    unsigned GetStationType() const { return objectType_; }
    void PutStationType(unsigned type) { objectType_ = type; }
    CJob* GetJob() const { return job_; }
    void PutJob(CJob* job) { job_ = job; }
    CSample* GetSample() const { return sample_; }
    void PutSample(CSample* sample) { sample_ = sample; }
    CJob* GetToJob() const { return toJob_; }
    void PutToJob(CJob* job) { toJob_ = job; }
    CPass* GetToPass() const { return toPass_; }
    void PutToPass(CPass* pass) { toPass_ = pass; }
    CPass* GetFromPass() const { return fromPass_; }
    void PutFromPass(CPass* pass) { fromPass_ = pass; }
    CDate& GetDate() { return date_; }
    const CDate& GetDate() const { return date_; }
    CPeriod& GetDelta() { return delta_; }
    const CPeriod& GetDelta() const { return delta_; }

    // Seconds from Watch to the event: the delta once execution has begun;
    // before, -1 for a date that is unset or lies before Watch.
    long long GetStep() const;

    // Writes the record to standard output (debugging).
    void printev() const;

    // Forms for a record that may be null: getters answer neutrally, setters
    // do nothing.
    static void CEventInit(CEvent* event);
    static EventType GetType(const CEvent* e) { return e ? e->type_ : EvNone; }
    static void PutType(CEvent* e, EventType type) {
        if (e) e->type_ = type;
    }
    static CJob* GetJob(const CEvent* e) { return e ? e->job_ : nullptr; }
    static void PutJob(CEvent* e, CJob* job) {
        if (e) e->job_ = job;
    }
    static CObject* GetStation(const CEvent* e) { return e ? e->object_ : nullptr; }
    static void PutStation(CEvent* e, CObject* object) {
        if (e) e->object_ = object;
    }
    static void PutStationType(CEvent* e, unsigned type) {
        if (e) e->objectType_ = type;
    }
    static void PutFromPass(CEvent* e, CPass* pass) {
        if (e) e->fromPass_ = pass;
    }
    static void PutToPass(CEvent* e, CPass* pass) {
        if (e) e->toPass_ = pass;
    }
    static long long GetStep(const CEvent* e) { return e ? e->GetStep() : -1; }
    static void printev(const CEvent* e);

    // Copies date, type, job, passes, object and object type; 0 (nothing
    // copied) when either record is null, else 1.
    static int Copy(const CEvent* from, CEvent* to);

private:
    // Withdraws the tentative station jobs of the station job held: the single
    // place where the record rolls back a losing candidate.
    void RollbackHeld();

    unsigned state_ = EsNotExecuted;
    EventType type_ = EvNone;
    CPeriod delta_;
    CObject* object_ = nullptr;
    unsigned objectType_ = 0;
    CJob* job_ = nullptr;
    CStationJob* stationJob_ = nullptr;  // written only through SetStationJob
    CSample* sample_ = nullptr;
    CJob* toJob_ = nullptr;
    CPass* toPass_ = nullptr;
    CPass* fromPass_ = nullptr;
    CDate date_;
};

}  // namespace tav

#endif
