// The `plan` command: shift plans as object commands.
#ifndef TAV_CPLAN_H
#define TAV_CPLAN_H

#include <tcl.h>

#include "def.h"
#include "plan.h"

namespace tav {

// Registers `plan`.
TAV_API int plan_Init(Tcl_Interp* interp);
// Model reset: deletes every plan with its command and sets the name counter
// back to 1.
TAV_API void Init_Plan(Tcl_Interp* interp);
// Sets the name counter back to 1.
TAV_API void PlanIdReset();
// Gives a plan without command one under the next automatic name; the result
// is the name. On TCL_ERROR the plan has been destroyed.
TAV_API int CreatePlanCmd(CPlan* object, Tcl_Interp* interp);
// Delete procedure of a plan's command: destroys the plan, whose entries
// release their shifts.
TAV_API void DeletePlan(ClientData object);

// The result: per entry from index1 to index2 (-1: the last), its shift's
// full command name, its begin or its end as time text. index1 outside
// 1..length throws the index-range error naming "index1" (on a plan without
// entries "wrong index1: no shift objects appended"); index2 below index1 or
// beyond the length the one naming "index2".
TAV_API int Get_PlanShiftList(Tcl_Interp* interp, CPlan* plan, int index1, int index2);
TAV_API int Get_PlanBeginList(Tcl_Interp* interp, CPlan* plan, int index1, int index2);
TAV_API int Get_PlanEndList(Tcl_Interp* interp, CPlan* plan, int index1, int index2);

}  // namespace tav

#endif
