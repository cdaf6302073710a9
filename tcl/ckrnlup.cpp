// The kernel up-calls: what tavcore asks of the Tcl layer.
#include "krnlup.h"

#include "cobject.h"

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
    // take the new reference first: the slot may already hold value
    if (value) Tcl_IncrRefCount(value);
    Tcl_Obj* old = *slot;
    *slot = value;
    if (old) Tcl_DecrRefCount(old);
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

int LogSingleEvent(EventType, CObject*, CStationJob*, CJob*) {
    // nothing is recorded until the event log exists
    return 2;
}

}  // namespace tav
