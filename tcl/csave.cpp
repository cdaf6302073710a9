#include "csave.h"

#include "careas.h"
#include "ccommon.h"
#include "ccomment.h"
#include "clog.h"
#include "cobject.h"
#include "comment.h"
#include "cstoch.h"
#include "ctav.h"
#include "date.h"
#include "property.h"
#include "tclobjptr.h"

namespace tav {

namespace {

const char* const optionStringsInit[] = {"all", "model", "comment", nullptr};
enum { InitAll, InitModelOnly, InitComment };

// init ?all|model|comment?
// Resets the model; without a word or with "all" also deletes the snapshots.
int InitCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // the message's usage text has always named only "model"
    CheckArity(objc, 1, 2, 1, "?model?");
    CheckKernelIdle("init");
    CheckLogNotWalked("init");
    if (HandlersRunning()) ThrowMessage("init is not allowed while event handlers run");
    int index = InitAll;
    if (objc == 2)
        CheckTcl(Tcl_GetIndexFromObj(interp, objv[1], optionStringsInit, "option", 0, &index));
    switch (index) {
        case InitAll:
            // LATER(models): Init_Model(interp) deletes the model snapshots first.
            ResetModel(interp);
            break;
        case InitModelOnly:
            ResetModel(interp);
            break;
        case InitComment:
            // comments and everything else stay
            break;
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// RC ?word ...?
// Appends the words to the text of the oldest comment, made when there is none.
// Result: the comment's text.
int RCCommentCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CObject* comment = CAdmin::Last(CommentAdmin);
    if (!comment) {
        comment = new CComment;
        if (CreateCommentCmd(comment, interp) != TCL_OK) return TCL_ERROR;
    }
    if (objc > 1) {
        TclObjPtr text(Tcl_ConcatObj(objc - 1, objv + 1));
        if (Tcl_Obj* old = GetNameObj(comment)) {
            TclObjPtr joined(Tcl_DuplicateObj(old));
            Tcl_AppendObjToObj(joined.get(), text.get());
            text = std::move(joined);
        }
        PutObjectName(comment, text.get());
    }
    if (Tcl_Obj* name = GetNameObj(comment))
        Tcl_SetObjResult(interp, name);
    else
        Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace

int WriteObjLine(Tcl_Interp*, Tcl_Obj* line, Tcl_Channel channel, Tcl_Obj* resultList) {
    if (resultList && Tcl_IsShared(resultList)) ThrowInternalError("the result list is shared");
    // the line may be new: hold it for both uses
    TclObjPtr held(line);
    if (channel) {
        Tcl_WriteObj(channel, line);
        Tcl_WriteChars(channel, "\n", 1);
    }
    if (resultList) Tcl_ListObjAppendElement(nullptr, resultList, line);
    return 0;
}

namespace {

// Made on first use and never destroyed: Tcl may be gone when static
// destructors run.
TclObjPtr& ModelName() {
    static TclObjPtr* name = new TclObjPtr;
    return *name;
}

}  // namespace

Tcl_Obj* GetModelName() {
    return ModelName().get();
}

void SetModelName(Tcl_Obj* value) {
    ModelName().reset(value);
}

void Init_ModelName() {
    SetModelName(nullptr);
}

int ResetModel(Tcl_Interp* interp) {
    // the reset steps of all areas by rank
    for (int rank = 1; rank <= kLastResetRank; ++rank) {
        for (const Area& area : Areas()) {
            for (const AreaReset& step : area.resets)
                if (step.reset && step.rank == rank) step.reset(interp);
        }
    }
    return TCL_OK;
}

int save_Init(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "RC", Guarded<RCCommentCmd>, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "init", Guarded<InitCmd>, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace tav
