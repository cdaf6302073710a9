// The context command of object namespaces: it reads the situation that the
// engine pushed for a check or after handler of the object.
#ifndef TAV_CCONTEXT_H
#define TAV_CCONTEXT_H

#include <tcl.h>
#include "def.h"

namespace tav {

// The command `context` of an object namespace; client data the object's
// CObjectFeatures record.
TAV_API int ContextCmdProc(ClientData features, Tcl_Interp* interp, int objc,
                           Tcl_Obj* const objv[]);

}  // namespace tav

#endif
