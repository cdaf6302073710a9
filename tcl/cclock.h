// The `clk` command: clocks as object commands, and the model's global clock
// (the newest clock) set up by `clk start|period|trigger`.
#ifndef TAV_CCLOCK_H
#define TAV_CCLOCK_H

#include <tcl.h>

#include "clock.h"
#include "def.h"

namespace tav {

// Registers `clk`.
TAV_API int clock_Init(Tcl_Interp* interp);
// Model reset: deletes every clock with its command and sets the name counter
// back to 1.
TAV_API void Init_Clock(Tcl_Interp* interp);
// Sets the name counter back to 1.
TAV_API void ClockIdReset();
// Gives a clock without command one under the next automatic name; the
// result is the name. On TCL_ERROR the clock has been destroyed.
TAV_API int CreateClockCmd(CClock* object, Tcl_Interp* interp);
// Delete procedure of a clock's command: destroys the clock.
TAV_API void DeleteClock(ClientData object);

}  // namespace tav

#endif
