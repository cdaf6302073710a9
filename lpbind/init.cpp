// The package entry of lpbind.
#include "lpbind.h"

namespace lpbind {
namespace {

struct CommandDef {
    const char* name;
    Tcl_ObjCmdProc* proc;
};

// In the order they are created.
const CommandDef commands[] = {
#define LPBIND_COMMAND_DEF(word, proc) {#word, proc},
    LPBIND_COMMANDS(LPBIND_COMMAND_DEF)
#undef LPBIND_COMMAND_DEF
};

}  // namespace
}  // namespace lpbind

/*
 * Lpbind_Init --
 *   Entry called by Tcl's load: binds the stubs table (Tcl 8.4 or later),
 *   prepares the handle tables on the first call in the process, creates the
 *   glp_* commands and provides the package Lpbind 1.0.
 * Results: TCL_OK, or TCL_ERROR with the stubs' reason.
 * Side effects: handles already made in other interpreters stay valid here.
 */
extern "C" int Lpbind_Init(Tcl_Interp* interp) {
    if (Tcl_InitStubs(interp, "8.4", 0) == nullptr) return TCL_ERROR;
    lpbind::InitHandleTables();
    for (const lpbind::CommandDef& cmd : lpbind::commands) {
        Tcl_CreateObjCommand(interp, cmd.name, cmd.proc, nullptr, nullptr);
    }
    Tcl_PkgProvide(interp, "Lpbind", "1.0");
    return TCL_OK;
}
