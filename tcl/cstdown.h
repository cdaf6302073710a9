// The station words of downs: `$S down ...`, `$S plan`, the command of one
// down, and the older words on the standard downs "down" (reliability) and
// "off" (power) that `rest`, `distrib` and `state` reach.
#ifndef TAV_CSTDOWN_H
#define TAV_CSTDOWN_H

#include <tcl.h>

#include "def.h"
#include "station.h"
#include "stdown.h"

namespace tav {

// `$S down ?word ...?` (words from objv[2] on).
TAV_API int StationDownListCmd(CStation* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
// `... name option ?value?`: the option is objv[4].
TAV_API int StationDownCmd(CStation* s, CStationDown* d, Tcl_Interp* interp, int objc,
                           Tcl_Obj* const objv[]);
// `$S plan ?plan?`
TAV_API int StationPlanCmd(CStation* s, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
// `$S rest reliability|power ?time?` (power is read only).
TAV_API int StationRestDownCmd(CStation* s, bool power, Tcl_Interp* interp, int objc,
                               Tcl_Obj* const objv[]);
// `$S distrib repair|failure ?distrib?`
TAV_API int StationDistribDownCmd(CStation* s, bool repair, Tcl_Interp* interp, int objc,
                                  Tcl_Obj* const objv[]);
// `$S state power|down ?boolean?`
TAV_API int StationStateDownCmd(CStation* s, bool power, Tcl_Interp* interp, int objc,
                                Tcl_Obj* const objv[]);

}  // namespace tav

#endif
