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
    SuJobStateFold = 1u << 8,      // a job's state folds its stays on from the first changed one
    SuExitByStation = 1u << 9,     // exit counts found by the target station, not its name
    SuRouteCursor = 1u << 10,      // a route stack reuses the entry it dropped last
    SuSampleOrder = 1u << 11,      // sources keep their samples ordered by due date
    SuReadsKeepMemo = 1u << 12,    // commands that only read keep the remembered walks
    SuSpaceWakeUps = 1u << 13,     // a refusal for space is asked again when the space grows
    SuLogRecord = 1u << 14,        // the log finds its last records of an object in a small cache
    SuLoadWalk = 1u << 15,         // the time advance walks a station's loads inline
    SuKillWalk = 1u << 16,         // the kill stage walks its station list without a copy
    SuSteadyStations = 1u << 17,   // stations of integral loads log their monitor lazily
    SuJobSuffixFold = 1u << 19,    // a job's state takes the kept fold of its later stays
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
