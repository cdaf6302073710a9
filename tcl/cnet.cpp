// The `need` class command, the object command of a need network and the
// step word `need`.
#include "cnet.h"

#include <climits>

#include "branch.h"
#include "ccommon.h"
#include "cconv.h"
#include "cobject.h"
#include "csearch.h"
#include "property.h"
#include "station.h"
#include "tech.h"

namespace tav {

namespace {

int netCounter = 1;

void SetInt(Tcl_Interp* interp, int value) {
    Tcl_SetObjResult(interp, Tcl_NewIntObj(value));
}

// A 1-based index judged by value (beyond the 32-bit range it stays at the
// range's end, where every range check refuses it); Tcl's integer message
// for a word that is none.
int ReadIndex(Tcl_Interp* interp, Tcl_Obj* word) {
    int i = 0;
    if (!tclObj2ClampedInt(word, &i)) {
        Tcl_WideInt ignored = 0;
        CheckTcl(Tcl_GetWideIntFromObj(interp, word, &ignored));
        ThrowKeepResult();
    }
    return i;
}

// An index of 1 to the number of needs; the index error without name.
int CheckNeedIndex(CNet* net, int i) {
    if (i < 1 || i > net->GetLength()) throw IndexOutOfRangeException(1, net->GetLength());
    return i;
}

int ReadNeedIndex(Tcl_Interp* interp, CNet* net, Tcl_Obj* word) {
    return CheckNeedIndex(net, ReadIndex(interp, word));
}

// The watched step's position in its technology; 0 for none.
int StepPosition(CStep* step) {
    return CTech::GetStepIndex(CStep::GetTech(step), step);
}

// ---- the class command ----

CObject* MakeNet(Tcl_Interp*) {
    return new (NetAdmin) CNet;
}

PropertyStore& NetStore() {
    return NetProperties();
}

const ClassInfo kNetClass = {"need",          NetAdmin,  &netCounter, MakeNet,
                             Guarded<NetCmd>, DeleteNet, NetStore};

// need ?used|table|count|create|property ...?
// Without a word a network with an automatic name; the result is its name.
int Create_Net(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc == 1) return CreateAutomatic(kNetClass, interp);
    int index = 0;
    CheckTcl(Tcl_GetIndexFromObj(interp, objv[1], kClassWords, "option", 0, &index));
    // need count
    // Networks left without name count no more.
    if (index == CwCount) {
        CheckArity(objc, 2, 2, 2);
        SetInt(interp, NetCount());
        return TCL_OK;
    }
    return ClassCommand(kNetClass, interp, index, objc, objv);
}

// ---- the object command ----

constexpr auto kNetWords =
    JoinWords(kSharedObjectWords, {"collect", "operator", "quantity", "debit", "tech", "pass",
                                   "need", "append", "length", "clear", "remove", "property"});
enum NetWord {
    NwCollect = OwShared,
    NwOperator,
    NwQuantity,
    NwDebit,
    NwTech,
    NwPass,
    NwNeed,
    NwAppend,
    NwLength,
    NwClear,
    NwRemove,
    NwProperty,
    NwEnd
};
static_assert(kNetWords.size() == NwEnd);

const char* const kOperatorWords[] = {"and", "or", nullptr};

// $net collect ?DOUBLE?
// The batch quantity, after setting it (refused below 0).
int NetCollect(CNet* net, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?int?");
    if (objc == 3) net->PutCollect(ReadQuantity(interp, objv[2]));
    Tcl_SetObjResult(interp, Tcl_NewDoubleObj(net->GetCollect()));
    return TCL_OK;
}

// $net operator ?and|or?
int NetOperator(CNet* net, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?value?");
    if (objc == 3) {
        int op = 0;
        CheckTcl(Tcl_GetIndexFromObj(interp, objv[2], kOperatorWords, "value", 0, &op));
        net->PutOperator(static_cast<NetType>(op));
    }
    Tcl_SetObjResult(interp, net->GetOperator() == NetOr ? OBJ_OR : OBJ_AND);
    return TCL_OK;
}

// $net quantity ?INDEX ?DOUBLE??
// All quantities, or that of need INDEX after setting it (refused below 0).
int NetQuantity(CNet* net, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "?index? ?double?");
    if (objc == 2) return Get_Quantity_List(interp, net);
    const int i = ReadIndex(interp, objv[2]);
    VerifyIndices(interp, net->GetLength(), i, i);
    if (objc == 4) net->PutQuantity(i, ReadQuantity(interp, objv[3]));
    Tcl_SetObjResult(interp, Tcl_NewDoubleObj(net->GetQuantity(i)));
    return TCL_OK;
}

// $net debit ?INDEX ?BOOLEAN??
// All debit flags, or that of need INDEX after setting it.
int NetDebit(CNet* net, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "?index? ?bool?");
    if (objc == 2) return Get_Debit_List(interp, net);
    const int i = ReadNeedIndex(interp, net, objv[2]);
    if (objc == 4) net->PutDebit(i, ReadBoolean(interp, objv[3]));
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(net->GetDebit(i)));
    return TCL_OK;
}

// $net tech ?INDEX1 ?INDEX2??
// The targets of all needs, of need INDEX1, or of needs INDEX1 to INDEX2.
int NetTech(CNet* net, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "?index1 index2?");
    if (objc == 2) {
        if (net->GetLength() == 0) {
            Tcl_ResetResult(interp);
            return TCL_OK;
        }
        return GetRouteList(interp, net, 1, -1);
    }
    const int from = ReadIndex(interp, objv[2]);
    const int to = objc == 4 ? ReadIndex(interp, objv[3]) : from;
    return GetRouteList(interp, net, from, to);
}

// $net pass ?INDEX ?PASSINDEX??
// The watched steps' positions (0: none), or that of need INDEX after it
// watches step PASSINDEX of its technology (0 clears a nested network's).
int NetPass(CNet* net, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "?index? ?pass-index?");
    if (objc == 2) return Get_Pass_List(interp, net);
    const int i = ReadNeedIndex(interp, net, objv[2]);
    if (objc == 4) {
        const int k = ReadIndex(interp, objv[3]);
        CObject* target = net->GetTech(i);
        if (target && target->GetObjType() == OtNet) {
            if (k != 0) ThrowMessage("can not set pass for need object");
            net->PutStep(i, nullptr);
        } else {
            CStep* step = CTech::GetStep(static_cast<CTech*>(target), k);
            if (net->StepExists(step)) ThrowMessage("%s %d exists, add quantity there", "pass", k);
            net->PutStep(i, step);
        }
    }
    SetInt(interp, StepPosition(net->GetStep(i)));
    return TCL_OK;
}

// $net need ?QUANTITY?
// 1 when the network is met for QUANTITY (default 1.0), else 0; nothing is
// collected or debited.
int NetNeed(CNet* net, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "int");
    double q = 1.0;
    if (objc == 3) q = ReadQuantity(interp, objv[2]);
    if (q < 0) ThrowMessage("quantity must not be less than 0");
    SetInt(interp, net->CheckNeed(q, 0.0, nullptr, nullptr) == TsAble ? 1 : 0);
    return TCL_OK;
}

// A branch converted from a technology, by name; null for any other name.
CObject* ConvertedBranch(Tcl_Interp* interp, const char* name) {
    CObject* o = nullptr;
    try {
        tcl_GetPtrFromAdmin(interp, name, BranchAdmin, &o);
    } catch (...) {
        return nullptr;
    }
    auto* b = static_cast<CBranch*>(o);
    return b && b->IsConverted() ? b : nullptr;
}

// $net append TECHCMD
// A need on a technology or a network (looked up in this order); the
// result is the number of needs.
int NetAppend(CNet* net, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 3, 2, "techCmd");
    const char* name = Tcl_GetString(objv[2]);
    CObject* target = nullptr;
    try {
        tcl_GetPtrFromAdmin(interp, name, TechAdmin, &target);
    } catch (...) {
        try {
            target = ConvertedBranch(interp, name);
            if (!target) tcl_GetPtrFromAdmin(interp, name, NetAdmin, &target);
        } catch (...) {
            ThrowInvalidArgument("techCmd %s is neither a technology nor a need or does not exist",
                                 name);
        }
    }
    net->AppendNeed(target);
    SetInt(interp, net->GetLength());
    return TCL_OK;
}

// $net remove INDEX
// Removes need INDEX (nothing on an empty network); the number of needs.
int NetRemove(CNet* net, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 3, 2, "index");
    // an index that is no integer is refused even when there is nothing to remove
    const int i = ReadIndex(interp, objv[2]);
    if (net->GetLength() > 0) net->DelNeed(CheckNeedIndex(net, i));
    SetInt(interp, net->GetLength());
    return TCL_OK;
}

void DestroyNet(CObject* object) {
    DeleteNet(object);
}

}  // namespace

// $net ?option ...?
// The shared object words, then the network's own.
int NetCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* net = static_cast<CNet*>(cd);
    int index = OwNamespace;
    if (objc > 1) CheckTcl(Tcl_GetIndexFromObj(interp, objv[1], kNetWords, "option", 0, &index));
    switch (index) {
        case NwCollect:
            return NetCollect(net, interp, objc, objv);
        case NwOperator:
            return NetOperator(net, interp, objc, objv);
        case NwQuantity:
            return NetQuantity(net, interp, objc, objv);
        case NwDebit:
            return NetDebit(net, interp, objc, objv);
        case NwTech:
            return NetTech(net, interp, objc, objv);
        case NwPass:
            return NetPass(net, interp, objc, objv);
        case NwNeed:
            return NetNeed(net, interp, objc, objv);
        case NwAppend:
            return NetAppend(net, interp, objc, objv);
        // $net length
        case NwLength:
            CheckArity(objc, 2, 2, 2);
            SetInt(interp, net->GetLength());
            return TCL_OK;
        // $net clear
        // Removes every need and the network's property values; the result is 0.
        case NwClear:
            CheckArity(objc, 2, 2, 2);
            net->CleanUp();
            SetInt(interp, 0);
            return TCL_OK;
        case NwRemove:
            return NetRemove(net, interp, objc, objv);
        // $net property NAME ?VALUE?
        case NwProperty:
            return NetProperties().evaluateObjCmd(interp, objc, objv, net);
        default:
            return ObjectCommand(net, "need", interp, index, objc, objv);
    }
}

// ---- result lists ----

int Get_Quantity_List(Tcl_Interp* interp, CNet* net) {
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (CNetNeed* n = net ? net->FirstNeed() : nullptr; n; n = n->NextRight())
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewDoubleObj(n->getQuantity()));
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

int Get_Debit_List(Tcl_Interp* interp, CNet* net) {
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (CNetNeed* n = net ? net->FirstNeed() : nullptr; n; n = n->NextRight())
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewBooleanObj(n->getDebit()));
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

int GetRouteList(Tcl_Interp* interp, CNet* net, int from, int to) {
    const int count = CNet::GetLength(net);
    if (to == -1) to = count;
    if (from < 1 || from > count) throw IndexOutOfRangeException("index1", 1, count);
    if (to < from || to > count) throw IndexOutOfRangeException("index2", from, count);
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    CNetNeed* n = net->GetNeed(from);
    for (int i = from; i <= to && n; ++i, n = n->NextRight())
        Tcl_ListObjAppendElement(nullptr, list, GetFullCmdObj(n->getTech()));
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

int Get_Pass_List(Tcl_Interp* interp, CNet* net) {
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (CNetNeed* n = net ? net->FirstNeed() : nullptr; n; n = n->NextRight())
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(StepPosition(n->getStep())));
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

// ---- the step word ----

int StepNeedCmd(CStep* step, Tcl_Interp* interp, Tcl_Obj* value) {
    if (value) step->PutNetNeed(GetPtrFromAdmin<CNet>(interp, value, NetAdmin));
    Tcl_Obj* name = GetObjectCmdObj(step->GetNetNeed());
    if (name)
        Tcl_SetObjResult(interp, name);
    else
        Tcl_ResetResult(interp);
    return TCL_OK;
}

// ---- registration, commands and reset ----

int CreateNetCmd(CNet* net, Tcl_Interp* interp) {
    if (!net) {
        Tcl_AppendResult(interp, "object-limit reached", (char*)nullptr);
        return TCL_ERROR;
    }
    if (!NetAdmin->Has(net) || GetFeatures(net)) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("error: not a need network without command", -1));
        return TCL_ERROR;
    }
    TclObjPtr name(Object_FindCommandObj(interp, "need", &netCounter));
    net->PutUnnamed(false);
    return Object_CreateCmd(interp, name.get(), Guarded<NetCmd>, net, DeleteNet);
}

void DeleteNet(ClientData object) {
    if (DeferDestruction(DeleteNet, object)) return;
    auto* net = static_cast<CNet*>(object);
    if (!net || !NetAdmin->Has(net)) return;
    if (net->RefCount() > 0) {
        // Steps or needs still hold it: it lives on without name and dies
        // with its last reference.
        // Held across the record's end, whose traces may let go of it.
        net->IncRef();
        net->PutUnnamed(true);
        NetProperties().clear(net);
        net->CObject::CleanUp();
        net->DecRef();
        return;
    }
    net->Retire();
    delete net;
}

int NetCount() {
    int n = 0;
    for (CObject* o = CAdmin::First(NetAdmin); o; o = o->Next())
        if (!static_cast<CNet*>(o)->IsUnnamed()) ++n;
    return n;
}

void NetIdReset() {
    netCounter = 1;
}

void Init_Net(Tcl_Interp* interp) {
    ResetArea(interp, NetAdmin, DestroyNet);
    // networks in rings hold one another
    NetCollectUnreachable();
    NetIdReset();
}

int net_Init(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "need", Guarded<Create_Net>, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace tav
