// The shared grammar of the object words `check` and `after`: the handler
// lists of one event word of an object.
#ifndef TAV_CCONSTR_H
#define TAV_CCONSTR_H

#include <tcl.h>

#include "constr.h"
#include "def.h"

namespace tav {

// ... event ?length|id|index|clear|error ...?
// objv[index] is the word after the event word, objv[index - 1] the event
// word. *list is the object's list for that kind and event (made by `id`,
// null again once empty). The `remove` word of a handler reached by its id
// ends with kConstraintRemoved; callers report that code as TCL_OK.
TAV_API int ConstraintCmd(CObject* object, ConstraintType type, CConstraintList** list,
                          Tcl_Interp* interp, int index, int objc, Tcl_Obj* const objv[]);

}  // namespace tav

#endif
