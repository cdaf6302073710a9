// The kernel's speed-ups, each behind a switch, so that the identical-log
// test can run a model with them off and on. The product runs with all on.
#ifndef TAV_SPEEDUP_H
#define TAV_SPEEDUP_H

#include "def.h"

namespace tav {

enum SpeedUp : unsigned {
    SuClockRefresh = 1u << 0,      // `tav` reads the processor clock only when due
    SuCompiledHandlers = 1u << 1,  // handler conditions keep their compiled form
    SuNumberDraw = 1u << 2,        // one draw of `calc` is a number
    SuQuietStations = 1u << 3,     // quiet stations stay out of the time advance
    SuSupplyByDate = 1u << 4,      // unsupplied stays kept by earliest start
    SuReadySupplied = 1u << 5,     // the ready stage skips stations of unsupplied stays
    SuNextEnd = 1u << 6,           // the ready stage asks the earliest cached phase ends
    SuTransferMemo = 1u << 7,      // a transfer walk that found nothing is remembered
    SuExitByStation = 1u << 9,     // exit counts found by the target station, not its name
    SuRouteCursor = 1u << 10,      // a route stack reuses the entry it dropped last
    SuLogRecord = 1u << 14,        // the log finds its last records of an object in a small cache
    SuAll = ~0u
};

namespace speedup_detail {
TAV_API extern unsigned enabled;
}

inline bool SpeedUpOn(SpeedUp s) {
    return (speedup_detail::enabled & s) != 0;
}
TAV_API void SetSpeedUps(unsigned mask);
TAV_API unsigned SpeedUps();

}  // namespace tav

#endif
