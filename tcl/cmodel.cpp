#include "cmodel.h"

#include "krnlup.h"

namespace tav {

CModel::~CModel() { CleanUp(); }

// Callers append to the list: one handed out elsewhere is copied first.
Tcl_Obj* CModel::Get(Tcl_Obj*& list) {
    if (!list) {
        list = Tcl_NewListObj(0, nullptr);
        Tcl_IncrRefCount(list);
    } else if (Tcl_IsShared(list)) {
        Tcl_Obj* copy = Tcl_DuplicateObj(list);
        Tcl_IncrRefCount(copy);
        Tcl_DecrRefCount(list);
        list = copy;
    }
    return list;
}

void CModel::Release(Tcl_Obj*& list) { SetObject(&list, nullptr); }

void CModel::Reset() {
    ResetObjList();
    ResetParList();
    ResetLogList();
}

void CModel::SetOrigin(Tcl_Obj* origin) { SetObject(&origin_, origin); }

void CModel::CleanUp() {
    Reset();
    SetOrigin(nullptr);
}

}  // namespace tav
