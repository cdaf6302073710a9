#include "csearch.h"

#include "tclprivate.h"

#include "ccommon.h"
#include "cobject.h"
#include "station.h"
#include "tech.h"

namespace tav {

namespace {

// The object of the command token found for name (null: none).
void ObjectOfCommand(Tcl_Command token, const char* name, CAdmin* admin, CObject** object) {
    Tcl_CmdInfo info;
    if (!token || !Tcl_GetCommandInfoFromToken(token, &info))
        ThrowMessage("object \"%s\" does not exist", name);
    // An object whose destruction has begun (its command being deleted, its
    // record gone) is found no more: traces run while it goes.
    auto* candidate = static_cast<CObject*>(info.objClientData);
    if (reinterpret_cast<Command*>(token)->flags & CMD_IS_DELETED)
        ThrowMessage("object \"%s\" does not exist", name);
    // Only a live object of the registry is accepted: any other command's
    // client data is never taken for an object.
    if (!info.isNativeObjectProc || !CAdmin::Has(admin, candidate))
        ThrowMessage("%s: wrong object", name);
    if (!GetFeatures(candidate)) ThrowMessage("object \"%s\" does not exist", name);
    *object = candidate;
}

}  // namespace

void tcl_GetPtrFromAdmin(Tcl_Interp* interp, const char* name, CAdmin* admin, CObject** object) {
    Tcl_ResetResult(interp);
    *object = nullptr;
    if (!name || !*name) return;
    ObjectOfCommand(Tcl_FindCommand(interp, name, nullptr, 0), name, admin, object);
}

void tcl_GetPtrFromAdmin(Tcl_Interp* interp, Tcl_Obj* name, CAdmin* admin, CObject** object) {
    Tcl_ResetResult(interp);
    *object = nullptr;
    const char* text = name ? Tcl_GetString(name) : nullptr;
    if (!text || !*text) return;
    // Tcl's lookup from the current namespace, kept in the value while the
    // name resolves the same
    ObjectOfCommand(Tcl_GetCommandFromObj(interp, name), text, admin, object);
}

void* Get_Object(Tcl_Interp* interp, const char* name) {
    Tcl_CmdInfo info;
    if (!name || !Tcl_GetCommandInfo(interp, name, &info)) return nullptr;
    return info.objClientData;
}

CTech* GetTechOrBranch(Tcl_Interp* interp, Tcl_Obj* name) {
    CObject* o = nullptr;
    try {
        tcl_GetPtrFromAdmin(interp, name, TechAdmin, &o);
    } catch (...) {
        o = nullptr;
    }
    if (!o) tcl_GetPtrFromAdmin(interp, name, BranchAdmin, &o);
    Tcl_ResetResult(interp);
    return static_cast<CTech*>(o);
}

}  // namespace tav
