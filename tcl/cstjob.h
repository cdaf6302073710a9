// The words of station jobs (reached through a station's `job` word and a
// job's `station` word), the station job lists of a station, and route
// stacks with their text form.
//
// Text form of a route stack: a list of pairs {techCmd stepIndex}, innermost
// entry first; reading finds for each pair the pass of that step for the
// job's spec. An absent or empty stack is the empty list.
#ifndef TAV_CSTJOB_H
#define TAV_CSTJOB_H

#include <tcl.h>

#include "def.h"
#include "stack.h"
#include "station.h"
#include "stjob.h"

namespace tav {

class CJob;

// `... WORD ...` of one station job; objv[3] is its word. caller: the
// object type of the caller (OtJob for jobs and contexts, else a station).
TAV_API int StationJobCmd(CStationJob* sj, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[],
                          unsigned caller);
// `$S job ...`: the station's job lists (words from objv[2] on).
TAV_API int StationJobListCmd(CStation* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
// The `stack` words of an owner (station job or sample) from objv[first] on.
TAV_API int StackCmd(CObject* owner, CStack* stack, Tcl_Interp* interp, int objc,
                     Tcl_Obj* const objv[], int first);
// Reads the text form into a new stack for job (null: spec "0"); *out is
// null for an empty text or on error.
TAV_API int tcl_GetStackFromObj(Tcl_Interp* interp, Tcl_Obj* text, CStack** out, CJob* job);
// The pass of step ix of tech for a job (null: spec "0") of its spec, as a
// pair {tech ix} of the text form reads; null when none.
TAV_API CPass* PassFor(CTech* tech, int ix, const CJob* job);
// A new Tcl value with the text form of stack (empty for null).
TAV_API Tcl_Obj* stack2Obj(CStack* stack);
// The same form for the check stack of a tentative station job.
TAV_API Tcl_Obj* checkStack2Obj(CStationJob* sj);

}  // namespace tav

#endif
