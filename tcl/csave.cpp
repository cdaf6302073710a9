#include "csave.h"

#include "ccommon.h"
#include "ccomment.h"
#include "cobject.h"
#include "comment.h"
#include "cstation.h"
#include "cstoch.h"
#include "ctech.h"
#include "date.h"
#include "property.h"

namespace tav {

namespace {

Tcl_Obj* modelNameObj = nullptr;

const char* const optionStringsInit[] = {"all", "model", "comment", nullptr};
enum { InitAll, InitModelOnly, InitComment };

// init ?all|model|comment?
// Resets the model; without a word or with "all" also deletes the snapshots.
int InitCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc > 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "?model?");
        return TCL_ERROR;
    }
    int index = InitAll;
    if (objc == 2 &&
        Tcl_GetIndexFromObj(interp, objv[1], optionStringsInit, "option", 0, &index) != TCL_OK)
        return TCL_ERROR;
    switch (index) {
        case InitAll:
            // model snapshots are deleted here when they exist
            ResetModel(interp);
            break;
        case InitModelOnly:
            ResetModel(interp);
            break;
        case InitComment:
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
        Tcl_Obj* text = Tcl_ConcatObj(objc - 1, objv + 1);
        Tcl_IncrRefCount(text);
        if (Tcl_Obj* old = GetNameObj(comment)) {
            Tcl_Obj* joined = Tcl_DuplicateObj(old);
            Tcl_AppendObjToObj(joined, text);
            Tcl_IncrRefCount(joined);
            Tcl_DecrRefCount(text);
            text = joined;
        }
        PutObjectName(comment, text);
        Tcl_DecrRefCount(text);
    }
    if (Tcl_Obj* name = GetNameObj(comment)) Tcl_SetObjResult(interp, name);
    else Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace

int WriteObjLine(Tcl_Interp*, Tcl_Obj* line, Tcl_Channel channel, Tcl_Obj* resultList) {
    if (resultList && Tcl_IsShared(resultList))
        throw InternalErrorException("the result list is shared");
    // the line may be new: hold it for both uses
    Tcl_IncrRefCount(line);
    if (channel) {
        Tcl_WriteObj(channel, line);
        Tcl_WriteChars(channel, "\n", 1);
    }
    if (resultList) Tcl_ListObjAppendElement(nullptr, resultList, line);
    Tcl_DecrRefCount(line);
    return 0;
}

Tcl_Obj* GetModelName() { return modelNameObj; }

void SetModelName(Tcl_Obj* value) {
    if (value) Tcl_IncrRefCount(value);
    if (modelNameObj) Tcl_DecrRefCount(modelNameObj);
    modelNameObj = value;
}

void Init_ModelName() { SetModelName(nullptr); }

int ResetModel(Tcl_Interp* interp) {
    // The area resets run here in their fixed order as the areas land:
    // machines, queues, sources, jobs, branches, technologies, need networks,
    // setups, shifts, plans, clocks, distributions, methods, comments, costs,
    // event objects, the event log, the run state.
    Init_Machine(interp);
    Init_Queue(interp);
    Init_Tech(interp);
    Init_Stoch(interp);
    Init_Comment(interp);
    // the run state: model time, start and stop dates, all properties
    ClearAllProperties();
    Watch = 0;
    Start = 0;
    Stop.Put(INFTIME);
    Init_ModelName();
    return TCL_OK;
}

int save_Init(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "RC", Guarded<RCCommentCmd>, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "init", Guarded<InitCmd>, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace tav
