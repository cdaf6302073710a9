/*
 * Provides the `comment` class command and the object command behind each comment it makes.
 * Without a word, Create_Comment makes an automatically named comment; otherwise it hands the
 * looked-up word to ClassCommand. Both command procedures run inside Guarded, which turns their
 * throws into Tcl errors.
 */
#include "ccomment.h"

#include "ccommon.h"
#include "cobject.h"
#include "comment.h"
#include "tclobjptr.h"

namespace tav {

namespace {

int commentCounter = 1;

CObject* MakeComment(Tcl_Interp*) {
    return new CComment;
}

// Destroys the comment when its command goes.
void DeleteComment(ClientData object) {
    if (!object) return;
    auto* comment = static_cast<CComment*>(object);
    comment->Retire();
    delete comment;
}

// $comment ?option ...?
// The shared object words; comments keep their names.
int CommentCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* comment = static_cast<CComment*>(cd);
    // A bare `$comment` keeps this index and so acts as the namespace word.
    int index = OwNamespace;
    if (objc > 1) CheckTcl(Tcl_GetIndexFromObj(interp, objv[1], kObjectWords, "option", 0, &index));
    // The test is on the index, so an abbreviation that resolves to rename is refused too.
    if (index == OwRename) ThrowMessage("comments cannot be renamed");
    return ObjectCommand(comment, "comment", interp, index, objc, objv);
}

const ClassInfo kCommentClass = {"comment",           CommentAdmin,  &commentCounter, MakeComment,
                                 Guarded<CommentCmd>, DeleteComment, nullptr};

// comment ?used|table|count|create|property ...?
// Without a word a comment with an automatic name; the result is its name.
int Create_Comment(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc == 1) return CreateAutomatic(kCommentClass, interp);
    int index = 0;
    CheckTcl(Tcl_GetIndexFromObj(interp, objv[1], kClassWords, "option", 0, &index));
    return ClassCommand(kCommentClass, interp, index, objc, objv);
}

// Adapts the delete procedure to the CObject* parameter that ResetArea's callback takes.
void DestroyComment(CObject* object) {
    DeleteComment(object);
}

}  // namespace

int CreateCommentCmd(CObject* comment, Tcl_Interp* interp) {
    // Draws on the same counter as kCommentClass, so both ways of creating comments share one
    // number sequence.
    TclObjPtr name(Object_FindCommandObj(interp, "comment", &commentCounter));
    return Object_CreateCmd(interp, name.get(), Guarded<CommentCmd>, comment, DeleteComment);
}

void Init_Comment(Tcl_Interp* interp) {
    ResetArea(interp, CommentAdmin, DestroyComment);
    commentCounter = 1;
}

int comment_Init(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "comment", Guarded<Create_Comment>, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace tav
