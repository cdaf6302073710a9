// Functions tavcore calls and tavtcl defines (the kernel up-calls). The two
// libraries are loaded into one process, where these resolve.
#ifndef TAV_KRNLUP_H
#define TAV_KRNLUP_H

#include <tcl.h>

#include "def.h"

namespace tav {

class CObject;
class CStation;
class CStationJob;
class CJob;
class CPass;
class CSample;

// Destroys the Tcl layer's per-object record; null does nothing.
TAV_API void DeleteData(void* record);

// Tcl glob matching of text against pattern; nocase ignores case. 1 or 0.
TAV_API int StringMatch(const char* text, const char* pattern, int nocase);

// Reference-counted assignment of *slot; value may be null.
TAV_API void SetObject(Tcl_Obj** slot, Tcl_Obj* value);

// Element i (from 0) of a list; null when out of range or not a list.
TAV_API Tcl_Obj* ElementX(Tcl_Obj* list, int i);

// Number of elements; 0 when the value is not a list.
TAV_API int ListLength(Tcl_Obj* list);

// Records an event of the given type in the event log: the station (or the
// clock of a clock event), the station job and the job may each be null.
// 0 when recorded, 2 when not recorded.
TAV_API int LogSingleEvent(EventType type, CObject* station, CStationJob* stationJob, CJob* job);

// Reads entry n (from 0, stack entries not counted) of the current step's
// entries in the event log: its station, pass and rests. Nothing is written
// when the step has fewer entries; readyRest and gateRest may be null.
TAV_API void GetLoggedData(int n, CStation** station, CPass** pass, int* rest, int* readyRest,
                           int* gateRest);

// A job made by a source gets its command (an automatic name) and, with a
// sample, the name of the sample's template job.
TAV_API void JobCreated(CJob* job, CSample* sample);
// A job split off station job's job gets its command and a display name
// built from the split pattern of the step; the split is logged.
TAV_API void JobSplitted(CJob* child, CStationJob* stationJob);
// A killed or merged job that nothing references any more: its command is
// deleted, and with it the job.
TAV_API void JobKilled(CJob* job);

// A technology became a branch: its command becomes a branch command.
TAV_API void TechToBranch(CObject* tech);

// The display name of an object; "" when it has none.
TAV_API const char* GetObjName(CObject* object);
// Sets the display name; a null object throws the null-pointer exception.
TAV_API void SetObjName(CObject* object, const char* text);
// The full command name of an object; "" without a command.
TAV_API const char* GetObjectCmd(CObject* object);

}  // namespace tav

#endif
