#include "event.h"

#include <cstdio>

namespace tav {

CConstraint* ErrorConstraint = nullptr;

void ForgetErrorConstraint(CConstraint* handler) {
    if (handler && ErrorConstraint == handler) ErrorConstraint = nullptr;
}

CEvent::CEvent() {
    PutObjType(OtEvent);
    delta_.Put(INFTIME);
    date_.Put(INFTIME);
    ErrorConstraint = nullptr;
}

CEvent::~CEvent() { SetStationJob(nullptr); }

void CEvent::CEventInit() {
    ErrorConstraint = nullptr;
    SetStationJob(nullptr);
    state_ = EsNotExecuted;
    type_ = EvNone;
    delta_.Put(INFTIME);
    object_ = nullptr;
    objectType_ = 0;
    job_ = nullptr;
    sample_ = nullptr;
    toJob_ = nullptr;
    toPass_ = nullptr;
    fromPass_ = nullptr;
    date_.Put(INFTIME);
}

void CEvent::CEventInit(CEvent* event) {
    if (event)
        event->CEventInit();
    else
        ErrorConstraint = nullptr;
}

void CEvent::SetStationJob(CStationJob* stationJob) {
    if (stationJob_ && stationJob_ != stationJob) RollbackHeld();
    stationJob_ = stationJob;
}

// LATER(kernel): roll back the whole check list of the held station job
// (CStationJob::CheckRollback with no stopping container and status 1), which
// withdraws and deletes its tentative station jobs; the held station job
// becomes an ObjRef. Until then there are no station jobs to withdraw.
void CEvent::RollbackHeld() {}

long long CEvent::GetStep() const {
    if (state_ != EsNotExecuted) return delta_.Get();
    if (date_.IsInf() || date_.Get() < Watch) return -1;
    return date_.Get() - Watch;
}

int CEvent::Copy(const CEvent* from, CEvent* to) {
    if (!from || !to) return 0;
    if (from == to) return 1;
    to->date_ = from->date_;
    to->type_ = from->type_;
    to->job_ = from->job_;
    to->fromPass_ = from->fromPass_;
    to->toPass_ = from->toPass_;
    to->object_ = from->object_;
    to->objectType_ = from->objectType_;
    return 1;
}

namespace {

const char* const kRule = "-----------------------------------------------------";

// The debugging print names only some types; the others read "UNKNOWN".
const char* PrintName(EventType type) {
    switch (type) {
        case EvNone: return "nop";
        case EvStart:
        case EvStop:
        case EvClock:
        case EvReady:
        case EvTransf:
        case EvFailure:
        case EvRepair:
        case EvTurnOn:
        case EvTurnOff:
        case EvCreate:
        case EvKill: return EventTypeWord(type);
        default: return "UNKNOWN";
    }
}

int printCount = 0;

}  // namespace

void CEvent::printev() const {
    if (printCount < INT32_MAX) ++printCount;
    std::printf("Event record\n");
    std::printf("Event-No\t%d\n", printCount);
    std::printf("EventType\t%s\n", PrintName(type_));
    std::printf("Time\t\t%lld\n", date_.Get());
    std::printf("Job\t\t%p\n", static_cast<void*>(job_));
    std::printf("Pass\t\t%p\n", static_cast<void*>(fromPass_));
    std::printf("%s\n", kRule);
    std::printf("EventPtr\t%p <-- %p --> %p\n", static_cast<void*>(Before()),
                static_cast<const void*>(this), static_cast<void*>(Next()));
    std::printf("\n");
    std::fflush(stdout);
}

void CEvent::printev(const CEvent* event) {
    if (event) {
        event->printev();
        return;
    }
    std::printf("Error: No Event\n%s\n", kRule);
    std::fflush(stdout);
}

}  // namespace tav
