// The model reset, the current model name, and the commands init and RC.
#ifndef TAV_CSAVE_H
#define TAV_CSAVE_H

#include <tcl.h>
#include "def.h"

namespace tav {

// Empties the whole current model; model snapshots survive. Always TCL_OK.
TAV_API int ResetModel(Tcl_Interp* interp);

// The current model name: a held Tcl value or null.
TAV_API Tcl_Obj* GetModelName();
TAV_API void SetModelName(Tcl_Obj* value);
TAV_API void Init_ModelName();

// Writes line (a Tcl list) as one line to channel and appends it to
// resultList; either may be null. Returns 0.
TAV_API int WriteObjLine(Tcl_Interp* interp, Tcl_Obj* line, Tcl_Channel channel,
                         Tcl_Obj* resultList);

TAV_API int save_Init(Tcl_Interp* interp);

}  // namespace tav

#endif
