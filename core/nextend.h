// The cached next phase end of a station: what NextRest answers, kept as a
// date while the station does not change, so that the ready stage asks only
// the stations whose phase end comes first.
#ifndef TAV_NEXTEND_H
#define TAV_NEXTEND_H

#include "def.h"
#include "object.h"

namespace tav {

// The stations of one kind by their cached dates (nextend.cpp).
struct NextEndKind;

struct NextEndSlot {
    // Waits in its kind's list of stations to ask again.
    bool dirty = false;
    // In its kind's order under (date, registry order).
    bool dated = false;
    // In its kind's list of stations with downs.
    bool hasDowns = false;
    // No phase end, but a down's next turn is to come.
    bool ownOnly = false;
    // The date of the phase end lies beyond the last representable one.
    bool overflow = false;
    EventType type = EvNone;
    long long date = -1;
    ObjRef sj;
};

}  // namespace tav

#endif
