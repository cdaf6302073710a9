// A model snapshot: a model's object, parameter and log lines held in memory,
// and the name of its origin.
#ifndef TAV_CMODEL_H
#define TAV_CMODEL_H

#include <tcl.h>

#include <cstddef>

#include "def.h"
#include "object.h"
#include "tclobjptr.h"

namespace tav {

class TAV_API CModel : public CObject {
  public:
    static void* operator new(std::size_t size) { return CObject::operator new(size, ModelAdmin); }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    CModel() = default;
    ~CModel() override;

    // The lists, made empty on first use; callers append lines to them (a
    // list that is shared elsewhere is copied first, so the other holder keeps
    // its value).
    Tcl_Obj* GetObjList() { return Get(objList_); }
    Tcl_Obj* GetParList() { return Get(parList_); }
    Tcl_Obj* GetLogList() { return Get(logList_); }
    // A finished list of lines replaces the old one.
    void SetObjList(Tcl_Obj* list) { objList_.reset(list); }
    void SetParList(Tcl_Obj* list) { parList_.reset(list); }
    void SetLogList(Tcl_Obj* list) { logList_.reset(list); }
    void ResetObjList() { objList_.reset(); }
    void ResetParList() { parList_.reset(); }
    void ResetLogList() { logList_.reset(); }
    void Reset();
    void SetOrigin(Tcl_Obj* origin) { origin_.reset(origin); }
    Tcl_Obj* GetOrigin() const { return origin_.get(); }
    void CleanUp();

  private:
    static Tcl_Obj* Get(TclObjPtr& list);

    TclObjPtr objList_;
    TclObjPtr parList_;
    TclObjPtr logList_;
    TclObjPtr origin_;
};

// Gives a new snapshot its command with an automatic name.
TAV_API int CreateModelCmd(CObject* object, Tcl_Interp* interp);
// Deletes every snapshot, newest first; the name counter starts again at 1.
TAV_API void Init_Model(Tcl_Interp* interp);
// Registers `model`.
TAV_API int model_Init(Tcl_Interp* interp);

}  // namespace tav

#endif
