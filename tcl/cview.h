// The model-time commands: start, watch, stop, delta, jobprio and count.
#ifndef TAV_CVIEW_H
#define TAV_CVIEW_H

#include <tcl.h>
#include "def.h"

namespace tav {

// Clears the statistics of all stations and jobs, empties the event log and
// makes the next step begin a new run.
TAV_API void StatisticsClear();

TAV_API int view_Init(Tcl_Interp* interp);

}  // namespace tav

#endif
