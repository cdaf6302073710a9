// The context command of object namespaces: it reads the situation that the
// engine pushed for a check or after handler of the object.
#ifndef TAV_CCONTEXT_H
#define TAV_CCONTEXT_H

#include <tcl.h>

#include <string>

#include "constr.h"
#include "def.h"

namespace tav {

class CObjectFeatures;

// Context records made and destroyed in the process.
TAV_API extern int contextplus;
TAV_API extern int contextminus;

// The context record of an object: its stack of situations and the
// resolution of names along a job's route.
class TAV_API CCheckContext {
  public:
    explicit CCheckContext(CObjectFeatures* owner);
    ~CCheckContext();
    CCheckContext(const CCheckContext&) = delete;
    CCheckContext& operator=(const CCheckContext&) = delete;

    CContextStack* GetStack() { return &stack_; }
    CObjectFeatures* GetOwner() const { return owner_; }

    // The value of the variable name along the route of the top entry's
    // station job: the steps it passes, innermost first, then the job. Null
    // when the first place holding the variable has no plain value, or when
    // no place holds it (then the unresolved flag is set unless suppressed).
    Tcl_Obj* ResolveVarObj(const char* name);
    // The property name at the same places: the first value found.
    Tcl_Obj* ResolvePropObj(std::string* name);

    int unresolved = 0;
    int suppress = 0;

  private:
    CObjectFeatures* owner_;
    CContextStack stack_;
};

// The command `context` of an object namespace; client data the object's
// CObjectFeatures record.
TAV_API int ContextCmdProc(ClientData features, Tcl_Interp* interp, int objc,
                           Tcl_Obj* const objv[]);

}  // namespace tav

#endif
