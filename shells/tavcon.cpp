// tavcon: the console shell. Tcl's main loop on the terminal with the engine
// initialised in its interpreter.
#include <clocale>
#include <tcl.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include "shell.h"

namespace tav {
namespace {

// AppInit --
//   Initialises Tcl, then the engine.
// Results:
//   TCL_OK, or TCL_ERROR with the reason in the result; the main loop reports
//   it and goes on with the script or the prompt.
int AppInit(Tcl_Interp* interp) {
    if (Tcl_Init(interp) == TCL_ERROR) return TCL_ERROR;
    if (Tav_Init(interp) == TCL_ERROR) return TCL_ERROR;
    return TCL_OK;
}

}  // namespace
}  // namespace tav

int main(int argc, char** argv) {
    setlocale(LC_ALL, "C");
#ifdef _WIN32
    // the raw command line by the Windows rules, not the C library's split
    tav::SplitCommandLine(GetCommandLineA(), &argc, &argv);
#endif
    tav::EnsureProgramName(argc, argv, "tavcon");
    // sets the encodings and the library path before the interpreter exists
    Tcl_FindExecutable(argv[0]);
    Tcl_Interp* interp = Tcl_CreateInterp();
    Tcl_MainEx(argc, argv, tav::AppInit, interp);
    return 0;
}
