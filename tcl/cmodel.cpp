#include "cmodel.h"

namespace tav {

CModel::~CModel() {
    CleanUp();
}

// Callers append to the list: one handed out elsewhere is copied first.
Tcl_Obj* CModel::Get(TclObjPtr& list) {
    if (!list) {
        list.reset(Tcl_NewListObj(0, nullptr));
    } else if (Tcl_IsShared(list.get())) {
        list.reset(Tcl_DuplicateObj(list.get()));
    }
    return list.get();
}

void CModel::Reset() {
    ResetObjList();
    ResetParList();
    ResetLogList();
}

void CModel::CleanUp() {
    Reset();
    SetOrigin(nullptr);
}

}  // namespace tav
