// Event objects: the kernel's event record seen from Tcl. The run keeps one
// current event, filled and executed by every step; `ev` makes further
// events that are filled and executed by hand, and `lastev` stands for the
// current one.
//
// A CTclEvent keeps the Tcl names of what it refers to (station, job, to
// job, the technologies and step indices of its from and to passes), so that
// an event shows the names it had even after its objects changed, and so
// that names set by hand can be resolved before the event is tested or
// executed (UpdatePointers).
#ifndef TAV_CEVENT_H
#define TAV_CEVENT_H

#include <tcl.h>

#include "def.h"
#include "event.h"
#include "tclobjptr.h"

namespace tav {

class TAV_API CTclEvent : public CEvent {
  public:
    // The cached values, in order.
    enum Value { VStation, VJob, VToJob, VFromTech, VFromStep, VToTech, VToStep, VCount };

    CTclEvent() = default;
    ~CTclEvent() override { CleanUp(); }

    // Releases the values, clears the flags and re-initialises the record.
    void CTclEventInit();
    // Releases the cached values.
    void CleanUp() override;
    void InvalidateAllObjs();

    // The value, derived from the record and cached when not valid yet; null
    // when there is none.
    Tcl_Obj* GetValue(Value which);
    // Stores a value as it stands (null clears it) and makes it valid.
    void PutValue(Value which, Tcl_Obj* value);

    // Resolves the names back to the record's pointers, a name not read yet
    // first derived from its pointer: names that do not resolve leave the
    // object and job null and the passes as they were (a pass deleted
    // meanwhile reads null).
    void UpdatePointers();
    // Whether the names set at the last UpdatePointers hold for the record's
    // type. Names that resolve to nothing leave their pointers null; for a
    // transfer that would move the job elsewhere (from outside, out of its
    // routing, from any of its stays), so a transfer needs all its names.
    bool NamesResolve() const { return resolved_ || GetType() != EvTransf; }

    // The command is gone while a step or an execution still uses the
    // record; it is destroyed when that ends.
    bool IsOrphan() const { return orphan_; }
    void MakeOrphan() { orphan_ = true; }

  private:
    Tcl_Obj* Derive(Value which) const;

    TclObjPtr values_[VCount];
    bool valid_[VCount] = {};
    bool orphan_ = false;
    bool resolved_ = true;
};

// The current event; null before the first run start and after a reset.
TAV_API CTclEvent* GetCurrentEvent();
// A new current event with an automatic command name; null when it could not
// be made.
TAV_API CTclEvent* NewEvent(Tcl_Interp* interp);
// Whether the event is in use by a step or an execution under way.
TAV_API bool EventInUse(const CTclEvent* event);
// Marks an event as in use by `execute` or `executable` until the matching
// call with null.
TAV_API void SetExecutingEvent(CTclEvent* event);
// Whether `execute` or `executable` runs (never inside a step).
TAV_API bool ExecutingByHand();
// Destroys the events whose command went while they were in use; the run
// loop calls it when no step or execution runs any more.
TAV_API void ReleaseOrphanEvents();
// The full command name of an event; a new empty value without command.
TAV_API Tcl_Obj* EventName(CTclEvent* event);

// Gives an event its command under an automatic name "ev<n>".
TAV_API int CreateEventCmd(CObject* event, Tcl_Interp* interp);
// Delete procedure of an event's command.
TAV_API void DeleteEvent(ClientData event);
// The object command of every event (client data: the event).
TAV_API int EventCmd(ClientData event, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
// Registers `ev` and `lastev`.
TAV_API int event_Init(Tcl_Interp* interp);
// Model reset: deletes every event, forgets the current one, names from 1.
TAV_API void Init_Event(Tcl_Interp* interp);
TAV_API void EventIdReset();

}  // namespace tav

#endif
