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

TAV_API int save_Init(Tcl_Interp* interp);

}  // namespace tav

#endif
