#include "cconstr.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "tclprivate.h"

#include <string>

#include "ccommon.h"
#include "csave.h"
#include "ctav.h"
#include "cobject.h"
#include "event.h"
#include "smallvec.h"
#include "tclobjptr.h"

namespace tav {

namespace {

const char* const kListWords[] = {"length", "id", "index", "clear", "error", nullptr};
enum ListWord { LwLength, LwId, LwIndex, LwClear, LwError };

const char* const kHandlerWords[] = {"remove", "id", "index", "condition", "error", nullptr};
enum HandlerWord { HwRemove, HwId, HwIndex, HwCondition, HwError };

// ... id|index x option ?value?
// The words of one handler; objv[pos] is the option. `remove` ends with
// kConstraintRemoved.
int ConstraintIdCmd(CConstraint* handler, CConstraintList** list, Tcl_Interp* interp, int pos,
                    int objc, Tcl_Obj* const objv[]) {
    int word = 0;
    CheckTcl(Tcl_GetIndexFromObj(interp, objv[pos], kHandlerWords, "option", 0, &word));
    const bool hasValue = pos + 1 < objc;
    switch (word) {
        // ... remove
        case HwRemove:
            if (hasValue) ThrowUsage(pos);
            CConstraintList::DeleteConstraint(*list, handler);
            if (CConstraintList::Length(*list) == 0) {
                CConstraintList::Dispose(*list);
                *list = nullptr;
            }
            Tcl_ResetResult(interp);
            return kConstraintRemoved;
        // ... id ?new?
        case HwId:
            if (hasValue) handler->PutId(Tcl_GetString(objv[pos + 1]));
            Tcl_SetObjResult(interp, Tcl_NewStringObj(handler->GetId(), -1));
            return TCL_OK;
        // ... index ?i?
        case HwIndex:
            if (hasValue) {
                int i = 0;
                CheckTcl(Tcl_GetIntFromObj(interp, objv[pos + 1], &i));
                handler->MoveToIndex(i);
            }
            Tcl_SetObjResult(interp, Tcl_NewIntObj(handler->GetIndex()));
            return TCL_OK;
        // ... condition ?script?
        case HwCondition:
            if (hasValue) handler->PutCondition(objv[pos + 1]);
            if (handler->GetCondition())
                Tcl_SetObjResult(interp, handler->GetCondition());
            else
                Tcl_ResetResult(interp);
            return TCL_OK;
        // ... error
        case HwError:
            if (hasValue) ThrowUsage(pos + 1);
            Tcl_SetObjResult(interp,
                             Tcl_NewStringObj(handler->GetError() ? handler->GetError() : "", -1));
            return TCL_OK;
    }
    return TCL_OK;
}

// ... length|error
int ListCount(CConstraintList* list, Tcl_Interp* interp, int word) {
    const int n =
        word == LwLength ? CConstraintList::Length(list) : CConstraintList::GetErrorCount(list);
    Tcl_SetObjResult(interp, Tcl_NewIntObj(n));
    return TCL_OK;
}

// ... id
int ListIds(CConstraintList* list, Tcl_Interp* interp) {
    Tcl_Obj* ids = Tcl_NewListObj(0, nullptr);
    for (CConstraint* h = CConstraintList::FirstConstraint(list); h; h = h->NextRight())
        Tcl_ListObjAppendElement(nullptr, ids, Tcl_NewStringObj(h->GetId(), -1));
    Tcl_SetObjResult(interp, ids);
    return TCL_OK;
}

// ... id name ?option ?value??
int IdForm(CObject* object, ConstraintType type, CConstraintList** list, Tcl_Interp* interp,
           int index, int objc, Tcl_Obj* const objv[]) {
    const char* name = Tcl_GetString(objv[index + 1]);
    if (objc == index + 2) {
        if (!*list) *list = new CConstraintList(object, type, Tcl_GetString(objv[index - 1]));
        CConstraint* handler = CConstraintList::AddConstraint(*list, name);
        if (!handler) ThrowInternalError("handler \"%s\" cannot be made", name);
        Tcl_SetObjResult(interp, Tcl_NewStringObj(handler->GetId(), -1));
        return TCL_OK;
    }
    if (objc > index + 4) ThrowUsage(index + 1, "name option ?value?");
    CConstraint* handler = CConstraintList::FindConstraint(*list, name);
    if (!handler) ThrowMessage("constraint \"%s\" does not exist", name);
    return ConstraintIdCmd(handler, list, interp, index + 2, objc, objv);
}

// ... index i ?option ?value??
int IndexForm(CConstraintList** list, Tcl_Interp* interp, int index, int objc,
              Tcl_Obj* const objv[]) {
    if (objc < index + 2 || objc > index + 4) ThrowUsage(index + 1, "integer option ?value?");
    int i = 0;
    CheckTcl(Tcl_GetIntFromObj(interp, objv[index + 1], &i));
    if (!*list)
        ThrowMessage("constraint at index \"%s\" does not exist", Tcl_GetString(objv[index + 1]));
    CConstraint* handler = CConstraintList::ConstraintAtIndex(*list, i);
    if (objc == index + 2) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(handler->GetId(), -1));
        return TCL_OK;
    }
    const int code = ConstraintIdCmd(handler, list, interp, index + 2, objc, objv);
    return code == kConstraintRemoved ? TCL_OK : code;
}

}  // namespace

int ConstraintCmd(CObject* object, ConstraintType type, CConstraintList** list, Tcl_Interp* interp,
                  int index, int objc, Tcl_Obj* const objv[]) {
    if (index >= objc) return TCL_OK;
    int word = 0;
    CheckTcl(Tcl_GetIndexFromObj(interp, objv[index], kListWords, "option", 0, &word));
    const int n = objc - index;
    switch (word) {
        // ... length
        // ... error
        case LwLength:
        case LwError:
            if (n > 1) ThrowUsage(index + 1);
            return ListCount(*list, interp, word);
        // ... id ?name ?option ?value???
        case LwId:
            if (n == 1) return ListIds(*list, interp);
            return IdForm(object, type, list, interp, index, objc, objv);
        // ... index i ?option ?value??
        case LwIndex:
            return IndexForm(list, interp, index, objc, objv);
        // ... clear
        case LwClear:
            if (n > 1) ThrowUsage(index + 1);
            CConstraintList::Dispose(*list);
            *list = nullptr;
            Tcl_ResetResult(interp);
            return TCL_OK;
    }
    return TCL_OK;
}

// ---- running a list ----

namespace {

// The text stored on a handler that ended with code.
std::string FailureText(Tcl_Interp* interp, int code) {
    if (code == TCL_ERROR) {
        TclObjPtr options = TclObjPtr::Adopt(Tcl_GetReturnOptions(interp, code));
        Tcl_Obj* info = nullptr;
        TclObjPtr key = TclObjPtr(Tcl_NewStringObj("-errorinfo", -1));
        if (Tcl_DictObjGet(nullptr, options.get(), key.get(), &info) == TCL_OK && info)
            return Tcl_GetString(info);
        return Tcl_GetStringResult(interp);
    }
    const char* name = code == TCL_RETURN     ? "return"
                       : code == TCL_BREAK    ? "break"
                       : code == TCL_CONTINUE ? "continue"
                                              : nullptr;
    if (name) return FormatMsg("handler ended with code %d (%s)", code, name);
    return FormatMsg("handler ended with code %d", code);
}

}  // namespace

int CConstraintList::CheckExecute() {
    // a load restores a state and does not enact it again; a step that a
    // loaded line starts runs its handlers
    if (type_ != CtCheck && ModelLoading() && !KernelBusy()) return 0;
    Tcl_Interp* interp = GetInterp();
    CObject* parent = GetParent();
    CObjectFeatures* record = GetFeatures(parent);
    if (!interp || !record) return 0;
    const auto alive = record->AliveToken();
    Tcl_Namespace* ns = record->CreateNamespace();
    if (!ns || !*alive) {
        Tcl_ResetResult(interp);
        return 0;
    }
    NamespaceFrame frame(interp, ns);
    if (!frame.IsPushed()) return 0;
    int result = 0;
    // The walk runs the handlers there when it began, each once: handlers
    // that move themselves behind the next one or add new ones cannot make
    // it endless. Dropped handlers are freed only after the walk, so no
    // address is reused meanwhile.
    struct Due {
        const CConstraint* handler;
        bool taken;
    };
    const auto before = [](const Due& a, const Due& b) {
        return std::less<const CConstraint*>()(a.handler, b.handler);
    };
    CSmallVec<Due, 8> due;
    for (CConstraint* h = ListFirst(); h; h = h->NextRight()) due.PushBack({h, false});
    std::sort(due.begin(), due.end(), before);
    // the entry of a handler due and not yet asked, else null
    auto untaken = [&due, &before](const CConstraint* h) -> Due* {
        Due* it = std::lower_bound(due.begin(), due.end(), Due{h, false}, before);
        return it != due.end() && it->handler == h && !it->taken ? it : nullptr;
    };
    auto takeDue = [&untaken](const CConstraint* h) {
        Due* it = untaken(h);
        if (it) it->taken = true;
        return it != nullptr;
    };
    CConstraint* handler = ListFirst();
    while (handler) {
        CConstraint* next = handler->NextRight();
        bool ran = false;
        if (handler->GetCondition() && !handler->IsInExecution() && takeDue(handler)) {
            ran = true;
            handler->SetInExecution(true);
            // the script may remove its handler: the message keeps its id
            const std::string id = handler->GetId() ? handler->GetId() : "";
            Tcl_ResetResult(interp);
            // the script may replace its own condition
            TclObjPtr condition(handler->GetCondition());
            Tcl_Obj* value = nullptr;
            int code;
            if (type_ == CtCheck) {
                code = Tcl_ExprObj(interp, condition.get(), &value);
            } else {
                // compiled once: Tcl keeps the byte code in the value
                code = Tcl_EvalObjEx(interp, condition.get(), 0);
            }
            handler->SetInExecution(false);
            TclObjPtr held = TclObjPtr::Adopt(value);
            if (code != TCL_OK && code != kConstraintRemoved) {
                const std::string text = FailureText(interp, code);
                handler->LogError(text.c_str());
                if (!ErrorConstraint) ErrorConstraint = handler;
                frame.Pop();
                TclObjPtr name(GetFullCmdObj(GetParent()));
                ThrowMessage("error in event handler \"%s %s %s id %s\": %s",
                             Tcl_GetString(name.get()), type_ == CtCheck ? "check" : "after",
                             eventName_.c_str(), id.c_str(), text.c_str());
            }
            if (code == TCL_OK) handler->LogError(static_cast<const char*>(nullptr));
            if (type_ == CtCheck) {
                if (!held) held.reset(Tcl_GetObjResult(interp));
                int flag = 0;
                if (Tcl_GetBooleanFromObj(nullptr, held.get(), &flag) != TCL_OK) {
                    if (code == TCL_OK)
                        handler->LogError(
                            FormatMsg("condition must be a boolean expression, but returned \"%s\"",
                                      Tcl_GetString(held.get())));
                    result = 29;
                    break;
                }
                if (!flag) {
                    result = 28;
                    break;
                }
            }
        }
        // A check passes only when every handler there at its start passed:
        // after a script the walk goes on with the first of them not yet
        // asked, wherever the script moved it.
        if (ran && type_ == CtCheck) {
            handler = ListFirst();
            while (handler && !untaken(handler)) handler = handler->NextRight();
            continue;
        }
        // handlers the script removed are no longer in the list
        if (next && next->GetHashList() != this) break;
        handler = next;
    }
    frame.Pop();
    Tcl_ResetResult(interp);
    return result;
}

}  // namespace tav
