// The `src` command: sources as object commands, their sample lists and the
// words of one sample, reached from its source (`$src sample i WORD`), from
// its template job (`$job sample i WORD`) and from a create check's context
// (`context sample WORD`).
//
// A station's `sample` word and a job's sample-making form reach the source
// behind a station: the source named by the station's full command name
// followed by "_src" (m1_src, ns::m3_src), made when missing.
#ifndef TAV_CSOURCE_H
#define TAV_CSOURCE_H

#include <tcl.h>

#include "def.h"
#include "source.h"

namespace tav {

class CJob;
class CStation;

// Registers `src`.
TAV_API int source_Init(Tcl_Interp* interp);
// Model reset: deletes every source with its command (its samples go with
// it) and sets the name counter back to 1.
TAV_API void Init_Source(Tcl_Interp* interp);
TAV_API void SourceIdReset();
// Creates a source under the given name (checked first); the result is the name.
TAV_API int CreateSource(Tcl_Interp* interp, Tcl_Obj* name);
// Gives a source its command under an automatic name; the result is the name.
TAV_API int CreateSourceCmd(CObject* source, Tcl_Interp* interp);
// Delete procedure of a source's command: destroys the source and its samples.
TAV_API void DeleteSource(ClientData source);
// The object command of every source (client data: the source).
TAV_API int SourceCmd(ClientData source, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
// The words of one sample; objv[3] is its word. owner: OtSource from a
// source, OtJob from a job or a context. Errors are thrown to the caller.
TAV_API int SampleCmd(CSample* sample, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[],
                      unsigned owner);

// The template jobs of the source's samples first..last (-1: the last).
TAV_API int GetSampleList(Tcl_Interp* interp, CSource* source, int first, int last);
// The sources of the samples that use job as template, first..last (-1: the last).
TAV_API int GetSampleList(Tcl_Interp* interp, CJob* job, int first, int last);

// The source behind a station, made when missing; a command of that name
// that is no source is refused ("%s: wrong object").
TAV_API CSource* StationSource(Tcl_Interp* interp, CStation* station);
// `$job sample ?-station S? TECH PASSIX`: every word is checked before the
// source (made when missing) gets a sample of job whose stack holds the pass
// of step PASSIX. Empty result.
TAV_API int MakeJobSample(Tcl_Interp* interp, CJob* job, Tcl_Obj* tech, Tcl_Obj* step);
// Throws when the kernel is working on the sample's source: its samples may
// not be removed, nor their job or stack changed, meanwhile.
TAV_API void CheckSampleChange(const CSample* sample);

// The event words of `check` and `after` (one each, "create"), the handler
// list each designates, and their numbers.
TAV_API extern const char* const optionStringsSourceCheck[];
TAV_API extern const char* const optionStringsSourceAfter[];
TAV_API extern const SourceHandler cListSourceCheck[];
TAV_API extern const SourceHandler cListSourceAfter[];
TAV_API int GetSourceCheckSize();
TAV_API int GetSourceAfterSize();

}  // namespace tav

#endif
