// The station commands: the `machine` and `queue` class commands, the object
// command of every station, the area's reset, and the tables that name a
// station's check and after events.
#ifndef TAV_CSTATION_H
#define TAV_CSTATION_H

#include <tcl.h>

#include "def.h"
#include "station.h"

namespace tav {

// Registers `machine` and `queue` (client data: their object type codes).
TAV_API int station_Init(Tcl_Interp* interp);
// Model reset: deletes every machine (queue) with its command, newest first,
// and sets the name counter back to 1.
TAV_API void Init_Machine(Tcl_Interp* interp);
TAV_API void Init_Queue(Tcl_Interp* interp);
TAV_API void MachineIdReset();
TAV_API void QueueIdReset();

// Gives a new station its command under an automatic name; the result is the name.
TAV_API int CreateStationCmd(CStation* station, Tcl_Interp* interp);
// Delete procedure of a station's command: destroys the station.
TAV_API void DeleteStation(ClientData station);
// The object command of every station (client data: the station).
TAV_API int StationCmd(ClientData station, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

// The event words of `check` (4) and `after` (11), each table ending in a
// null entry, and for each word the handler list of a station it designates
// (a slot of CStation's fifteen lists).
TAV_API extern const char* const optionStringsStationCheck[];
TAV_API extern const char* const optionStringsStationAfter[];
TAV_API extern const StationHandler cListStationCheck[];
TAV_API extern const StationHandler cListStationAfter[];
TAV_API int GetStationCheckSize();
TAV_API int GetStationAfterSize();

// Setting a period past the last adds the periods up to it: up to this
// index, or the one after the last, so that a mistyped index cannot exhaust
// the memory (station and job monitors alike). The parameter file writes
// every period past it.
constexpr long long kMaxPeriods = 1000000;
// The highest period a setting may reach in a monitor of length periods.
inline long long LastSettablePeriod(int length) {
    return length + 1LL > kMaxPeriods ? length + 1LL : kMaxPeriods;
}

// `$station cval ...`: the monitor values (words from objv[2] on).
int StationCValCmd(CStation* station, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
// The table of jobs sent on to other stations as a new list of name and
// count pairs, as `cval exit` reads it: in the order the targets first came.
TAV_API Tcl_Obj* StationExitPairs(CStation* station);

}  // namespace tav

#endif
