// tavwin: the windowing shell. Tk's main loop with its console window and the
// engine initialised in its interpreter; a fatal error ends the process with
// its message and exit code 1.
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <tcl.h>
#include <tk.h>

#include "ccommon.h"
#include "shell.h"

namespace tav {
namespace {

// ShellPanic --
//   Tcl's panic procedure of the shell: reports the message, cut to 1023
//   characters, on standard error as "Error in TavWin: <message>".
// Results:
//   Does not return; the process ends with exit code 1.
[[noreturn]] void ShellPanic(const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    fprintf(stderr, "Error in TavWin: %s\n", message);
    fflush(stderr);
    std::_Exit(1);
}

// tavicon --
//   Runs once, at the first mapping of the main window: removes its <Map>
//   binding and deletes itself under the name it was called by. The program
//   carries no icon resource here, so the window keeps the icon Tk gives it.
//   Its arguments are ignored.
// Results:
//   TCL_OK with an empty result; nothing it meets is an error.
// Side effects:
//   The binding of "." for <Map> and the command are gone.
int IconCmd(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const objv[]) {
    Tcl_Eval(interp, "bind . <Map> {}");
    Tcl_DeleteCommand(interp, Tcl_GetString(objv[0]));
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// Panics with the result of interp, taken as text and not as a format.
[[noreturn]] void failWith(Tcl_Interp* interp) {
    ShellPanic("%s", Tcl_GetStringResult(interp));
}

// AppInit --
//   Initialises Tcl, Tk, the engine and the console window, in this order,
//   and arranges for tavicon to run when the main window is first mapped.
// Results:
//   TCL_OK; a failing step ends the program through ShellPanic.
int AppInit(Tcl_Interp* interp) {
    if (Tcl_Init(interp) == TCL_ERROR) failWith(interp);
    if (Tk_Init(interp) == TCL_ERROR) failWith(interp);
    if (Tav_Init(interp) == TCL_ERROR) failWith(interp);
    if (Tk_CreateConsoleWindow(interp) == TCL_ERROR) failWith(interp);
    Tcl_CreateObjCommand(interp, "tavicon", Guarded<IconCmd>, nullptr, nullptr);
    Tcl_Eval(interp, "bind . <Map> tavicon");
    Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace
}  // namespace tav

int main(int argc, char** argv) {
    Tcl_SetPanicProc(tav::ShellPanic);
    setlocale(LC_ALL, "C");
    tav::EnsureProgramName(argc, argv, "tavwin");
    Tcl_FindExecutable(argv[0]);
    Tcl_Interp* interp = Tcl_CreateInterp();
    Tk_MainEx(argc, argv, tav::AppInit, interp);
    return 1;
}
