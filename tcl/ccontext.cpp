#include "ccontext.h"

#include "ccommon.h"

namespace tav {

namespace {

const char* const kContextWords[] = {"station",  "job",  "link",   "stjob",  "tech",
                                     "pass",     "variable", "down", "sample", "setup",
                                     "date",     "match", nullptr};

// context option ...
// Forwards to the object the top entry of the object's context names. With no
// entry pushed every word names something that is not there.
int ContextCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc < 2) ThrowUsage(1, "option ...");
    int index = 0;
    if (Tcl_GetIndexFromObj(interp, objv[1], kContextWords, "option", 0, &index) != TCL_OK)
        return TCL_ERROR;
    throw UnknownCommandException(kContextWords[index]);
}

}  // namespace

int ContextCmdProc(ClientData features, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return Guarded<ContextCmd>(features, interp, objc, objv);
}

}  // namespace tav
