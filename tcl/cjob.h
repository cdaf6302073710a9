// The job commands: the `job` class command, the object command of every job
// with its placing words, the area's reset and the automatic names of jobs.
#ifndef TAV_CJOB_H
#define TAV_CJOB_H

#include <tcl.h>

#include "def.h"
#include "job.h"

namespace tav {

// Registers `job`.
TAV_API int job_Init(Tcl_Interp* interp);
// Model reset: deletes every job with its command, newest first, and sets the
// name counter back to 1.
TAV_API void Init_Job(Tcl_Interp* interp);
TAV_API void JobIdReset();
// Gives a job its command under an automatic name; the result is the name.
TAV_API int CreateJobCmd(CObject* job, Tcl_Interp* interp);
// Delete procedure of a job's command: destroys the job.
TAV_API void DeleteJob(ClientData job);
// The object command of every job (client data: the job).
TAV_API int JobCmd(ClientData job, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
// The words of a child link from objv[k] on (`id`, `alive`).
TAV_API int JobChildCmd(CJobChildCont* link, Tcl_Interp* interp, int k, int objc,
                        Tcl_Obj* const objv[]);
// The command names of the stations of the job's stays from to to (-1: the last).
TAV_API int GetStationList(Tcl_Interp* interp, CJob* job, int from, int to);
// The full command names of the jobs at exactly n stations (n < 0: at one or more).
TAV_API int Job_Placed(Tcl_Interp* interp, int n);
TAV_API int Job_CountPlace(Tcl_Interp* interp, int n);
// Throws "WORD cannot be changed while the job is being split" while the
// job's split is in progress (CJob::HasSplitInProgress): a hand edit of what
// the split and its merge count would close the merge early or never. A load
// restores them all the same.
TAV_API void RefuseWhileSplit(const CJob* job, const char* word);
// `$tech pass I next OPTION JOB`: a look-ahead figure of step for a job.
TAV_API int StepNextCmd(CStep* step, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

}  // namespace tav

#endif
