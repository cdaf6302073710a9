#include "csearch.h"

#include "ccommon.h"

namespace tav {

void tcl_GetPtrFromAdmin(Tcl_Interp* interp, const char* name, CAdmin* admin,
                         CObject** object) {
    Tcl_ResetResult(interp);
    *object = nullptr;
    if (!name || !*name) return;
    Tcl_CmdInfo info;
    if (!Tcl_GetCommandInfo(interp, name, &info)) throw FormatMsg("object \"%s\" does not exist", name);
    // Only a live object of the registry is accepted: any other command's
    // client data is never taken for an object.
    auto* candidate = static_cast<CObject*>(info.objClientData);
    if (!info.isNativeObjectProc || !CAdmin::Has(admin, candidate))
        throw FormatMsg("%s: wrong object", name);
    *object = candidate;
}

void* Get_Object(Tcl_Interp* interp, const char* name) {
    Tcl_CmdInfo info;
    if (!name || !Tcl_GetCommandInfo(interp, name, &info)) return nullptr;
    return info.objClientData;
}

}  // namespace tav
