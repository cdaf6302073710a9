// The run loop and the run commands: `step` and `s` perform one step, `tav`
// steps until the run ends or is interrupted, `interrupt` stops `tav`,
// `testmode` sets the run mode and `tavan` reports run statistics.
//
// A step executes the next event (found by the scanner) or runs the method
// conditions of the event executed last, by the run mode: test runs them
// after every event in the same step, debug in a step of their own, skip
// never.
#ifndef TAV_CTAV_H
#define TAV_CTAV_H

#include <tcl.h>

#include "def.h"

namespace tav {

class CTclEvent;

// Performs one step; throws on failure (the message as the command's error).
// Returns the current event.
TAV_API CTclEvent* TavStep(Tcl_Interp* interp);
// The next step begins a new run.
TAV_API void ResetTavStart();
// Model reset of the run state: run start, run mode, start, model time and
// stop dates, properties, statistics.
TAV_API void Init_Tav(Tcl_Interp* interp);
// Registers testmode, tav, interrupt, step, s and tavan.
TAV_API int tav_Init(Tcl_Interp* interp);

// Whether a step or an `execute` is under way: handlers run user scripts
// inside it.
TAV_API bool KernelBusy();
// Refuses the command while KernelBusy().
TAV_API void CheckKernelIdle(const char* command);

// Held while the model is reset: the kernel refuses to run meanwhile.
class TAV_API ModelResetScope {
  public:
    ModelResetScope();
    ~ModelResetScope();
    ModelResetScope(const ModelResetScope&) = delete;
    ModelResetScope& operator=(const ModelResetScope&) = delete;
};

// Marks a step or an execution for its lifetime; the outermost one releases
// the events whose command went meanwhile.
class TAV_API KernelRun {
  public:
    KernelRun();
    ~KernelRun();
    KernelRun(const KernelRun&) = delete;
    KernelRun& operator=(const KernelRun&) = delete;
};

}  // namespace tav

#endif
