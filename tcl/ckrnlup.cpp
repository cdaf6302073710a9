// The kernel up-calls: what tavcore asks of the Tcl layer.
#include "krnlup.h"

#include "clog.h"
#include "cobject.h"
#include "station.h"
#include "tech.h"
#include "tclobjptr.h"

#include <tcl.h>

namespace tav {

void DeleteData(void* record) {
    delete static_cast<CObjectFeatures*>(record);
}

int StringMatch(const char* text, const char* pattern, int nocase) {
    if (!text || !pattern) return 0;
    return Tcl_StringCaseMatch(text, pattern, nocase ? TCL_MATCH_NOCASE : 0) ? 1 : 0;
}

void SetObject(Tcl_Obj** slot, Tcl_Obj* value) {
    if (!slot) return;
    // the slot's reference passes to an owner, which takes value first: the
    // slot may already hold it
    TclObjPtr held = TclObjPtr::Adopt(*slot);
    held.reset(value);
    *slot = held.release();
}

Tcl_Obj* ElementX(Tcl_Obj* list, int i) {
    if (!list || i < 0) return nullptr;
    Tcl_Obj* element = nullptr;
    if (Tcl_ListObjIndex(nullptr, list, i, &element) != TCL_OK) return nullptr;
    return element;
}

int ListLength(Tcl_Obj* list) {
    if (!list) return 0;
    int length = 0;
    if (Tcl_ListObjLength(nullptr, list, &length) != TCL_OK) return 0;
    return length;
}

int LogSingleEvent(EventType type, CObject* station, CStationJob* stationJob, CJob* job) {
    // LATER(kernel): the transfer count is kept at level 0 too, so this test
    // moves behind it.
    if (!logList || logList->GetLogLevel() == 0) return 2;
    return logList->LogSingleEvent(type, station, stationJob, job);
}

void GetLoggedData(int n, CStation** station, CPass** pass, int* rest, int* readyRest,
                   int* gateRest) {
    CLogEvent* e = logList ? logList->GetFirstExecutedEvent() : nullptr;
    for (int i = 0; e && i < n; i++) {
        do e = e->NextRight();
        while (e && CLogEvent::GetType(e) == EvStack);
    }
    if (!e) return;
    // the pointers are those the replay resolved for this step (ObjRefs:
    // null for objects gone since)
    CObject* s = CLogEvent::GetStation(e);
    const unsigned type = CObject::GetObjType(s);
    if (station) *station = type == OtMachine || type == OtQueue ? static_cast<CStation*>(s) : nullptr;
    if (pass) *pass = static_cast<CPass*>(CLogEvent::GetPass(e));
    if (rest) *rest = CLogEvent::GetRest(e);
    if (readyRest) *readyRest = CLogEvent::GetRestReady(e);
    if (gateRest) *gateRest = CLogEvent::GetRestGate(e);
}

}  // namespace tav
