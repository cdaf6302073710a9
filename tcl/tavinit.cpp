// Package entry of the engine: Tav_Init and Tav_SafeInit.
#include <cstdio>
#include <tcl.h>

#include "careas.h"
#include "ccommon.h"
#include "csave.h"
#include "def.h"

namespace tav {
namespace {

// Reports every element of the global argv on standard output.
void evalArgs(Tcl_Interp* interp) {
    Tcl_Obj* argv = Tcl_GetVar2Ex(interp, "argv", nullptr, TCL_GLOBAL_ONLY);
    if (!argv) return;
    int n = 0;
    Tcl_Obj** elems = nullptr;
    if (Tcl_ListObjGetElements(nullptr, argv, &n, &elems) != TCL_OK) return;
    for (int i = 0; i < n; i++) {
        fprintf(stdout, "Fabricor: Unknown argument %s\n", Tcl_GetString(elems[i]));
        fflush(stdout);
    }
}

// The engine's interpreter goes away: a later entry may take another one.
void InterpDeleted(ClientData, Tcl_Interp* interp) {
    if (TavInterp == interp) TavInterp = nullptr;
}

int Init(Tcl_Interp* interp) {
    int major = 0, minor = 0;
    Tcl_GetVersion(&major, &minor, nullptr, nullptr);
    if (major != 8 || minor != 6) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("Tav needs Tcl 8.6", -1));
        return TCL_ERROR;
    }
    // The model lives in the process: one interpreter serves it at a time.
    if (TavInterp && TavInterp != interp) {
        Tcl_SetObjResult(
            interp,
            Tcl_NewStringObj("Tav is already loaded into another interpreter of this process", -1));
        return TCL_ERROR;
    }
    if (TavInterp != interp) Tcl_CallWhenDeleted(interp, InterpDeleted, nullptr);
    Torvane_InitCommon(interp);
    evalArgs(interp);

    char version[32];
    snprintf(version, sizeof version, "%d.%d", MajorVersion, MinorVersion);
    char patch[40];
    snprintf(patch, sizeof patch, "%s.p06", version);
    Tcl_SetVar2(interp, "tav_version", nullptr, version, TCL_GLOBAL_ONLY);
    Tcl_SetVar2(interp, "tav_patchLevel", nullptr, patch, TCL_GLOBAL_ONLY);
    Tcl_SetVar2(interp, "tav_build", nullptr, "20250227", TCL_GLOBAL_ONLY);

    // the areas register their commands; the first failure ends the entry
    // (areas whose commands touch files check Tcl_IsSafe themselves)
    for (const Area& area : Areas()) {
        if (area.init && area.init(interp) == TCL_ERROR) return TCL_ERROR;
    }

    const char* provided = Tcl_GetVar2(interp, "tav_version", nullptr, TCL_GLOBAL_ONLY);
    Tcl_PkgProvide(interp, "Tav", provided ? provided : version);
    if (!Tcl_GetVar2(interp, "tav_library", nullptr, TCL_GLOBAL_ONLY))
        Tcl_SetVar2(interp, "tav_library", nullptr, "../lib", TCL_GLOBAL_ONLY);
    return ResetModel(interp);
}

}  // namespace
}  // namespace tav

extern "C" {
TAV_API int Tav_Init(Tcl_Interp* interp) {
    return tav::Init(interp);
}
TAV_API int Tav_SafeInit(Tcl_Interp* interp) {
    return tav::Init(interp);
}
}
