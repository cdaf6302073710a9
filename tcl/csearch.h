// Lookup of model objects by their Tcl command names.
#ifndef TAV_CSEARCH_H
#define TAV_CSEARCH_H

#include <tcl.h>
#include "object.h"

namespace tav {

// The live object of registry named by the command name; an empty name gives
// null. Throws "object \"%s\" does not exist" (also for an object whose
// destruction has begun) or "%s: wrong object".
TAV_API void tcl_GetPtrFromAdmin(Tcl_Interp* interp, const char* name, CAdmin* admin,
                                 CObject** object);
// The same for a name value, which keeps what Tcl found.
TAV_API void tcl_GetPtrFromAdmin(Tcl_Interp* interp, Tcl_Obj* name, CAdmin* admin,
                                 CObject** object);

template <typename T>
T* GetPtrFromAdmin(Tcl_Interp* interp, Tcl_Obj* name, CAdmin* admin) {
    CObject* object = nullptr;
    tcl_GetPtrFromAdmin(interp, name, admin, &object);
    return static_cast<T*>(object);
}

class CTech;
// A technology by name, else a branch (with the branch lookup's message when
// neither exists).
TAV_API CTech* GetTechOrBranch(Tcl_Interp* interp, Tcl_Obj* name);

// The client data of the command of that name, untested; null when there is
// no such command.
TAV_API void* Get_Object(Tcl_Interp* interp, const char* name);

}  // namespace tav

#endif
