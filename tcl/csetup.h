// The `setup` command: setup attributes as object commands; the station's
// `setup` word with the words of one station setup, which a station job's
// `setup` word and `context setup` reach too; and the functions through
// which the kernel reads a setup's Tcl values.
//
// A setup attribute whose command is deleted by other means than `del`
// (rename to the empty name, its namespace) while stations use it loses
// its name and lives on until the last station setup lets it go; `setup
// used`, `table` and `count` no longer see it, and the station lists an
// empty name for it.
//
// While handlers run (and in a state source's script), the words that
// change which attributes a station has or what an attribute asks of the
// jobs are refused: `S setup append|clear`, an entry's `remove` and
// `setup`, and the attribute's `variable` and `group` with a value.
#ifndef TAV_CSETUP_H
#define TAV_CSETUP_H

#include <tcl.h>

#include "def.h"
#include "setup.h"
#include "station.h"
#include "stjob.h"

namespace tav {

// Registers `setup`.
TAV_API int setup_Init(Tcl_Interp* interp);
// Model reset: deletes every setup with its command and sets the name
// counter back to 1.
TAV_API void Init_Setup(Tcl_Interp* interp);
TAV_API void SetupIdReset();
// Gives a setup without a command one under an automatic name.
TAV_API int CreateSetupCmd(CSetup* setup, Tcl_Interp* interp);
// Delete procedure of a setup's command (see above for a setup in use).
TAV_API void DeleteSetup(ClientData setup);
// The object command of a setup (client data: the setup).
TAV_API int SetupCmd(ClientData setup, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

// `$S setup ...` (words from objv[2] on).
TAV_API int StationSetupCmd(CStation* station, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
// The setup commands of the entries first..last (-1: the last one) as the
// result.
TAV_API int Get_StationSetupList(Tcl_Interp* interp, CStation* station, int first, int last);
// The words of one station setup from objv[start] on. With a used setup
// (from a station job or a context) its station setup is the one meant.
TAV_API int StationSetupElementCmd(CStationSetup* ss, CUsedSetup* used, Tcl_Interp* interp,
                                   int start, int objc, Tcl_Obj* const objv[]);
// `... setup ?length|required | K ?word ...??` of a station job (its word
// is objv[3]).
TAV_API int StationJobSetupsCmd(CStationJob* sj, Tcl_Interp* interp, int objc,
                                Tcl_Obj* const objv[]);

}  // namespace tav

#endif
