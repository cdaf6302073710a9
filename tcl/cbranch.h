// The `branch` command: branches as object commands. A branch shares the
// technology words (spec, step and handler grammar, `pass` on its
// directions) and adds its own: type, probabilities, parallel bounds, targets,
// tags, direction edits and the active direction.
//
// Parallel values: an integer of 0 or more, or "all" (-1) or "pass" (-2);
// "single" reads as 1. Every other negative number is stored as -1.
#ifndef TAV_CBRANCH_H
#define TAV_CBRANCH_H

#include <tcl.h>

#include "def.h"

namespace tav {

class CBranch;

// Registers `branch`.
TAV_API int branch_Init(Tcl_Interp* interp);
// Model reset: deletes every branch (converted technologies included) with
// its command, newest first; the name counter starts again at 1.
TAV_API void Init_Branch(Tcl_Interp* interp);
// Sets the name counter back to 1.
TAV_API void BranchIdReset();
// Gives a branch without command one under an automatic name, and its specs
// their records; the result is the name. On TCL_ERROR the branch is gone.
TAV_API int CreateBranchCmd(CBranch* branch, Tcl_Interp* interp);
// Delete procedure of a branch's command: destroys the branch.
TAV_API void DeleteBranch(ClientData object);
// The object command; objv[0] is the branch's command word.
TAV_API int BranchCmd(ClientData object, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

// A parallel value: "all", "pass", "single" by unique prefix, else an
// integer. TCL_ERROR with the message in the result.
TAV_API int tclObj2Parallel(Tcl_Interp* interp, Tcl_Obj* value, int* out);
// The written form of a parallel value (a new object).
TAV_API Tcl_Obj* parallel2Obj(int value);
// The word of a branch type; "unknown" outside them.
TAV_API const char* BranchTypeName(int type);

}  // namespace tav

#endif
