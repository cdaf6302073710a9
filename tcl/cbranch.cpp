// The `branch` class command and the branch object command.
#include "cbranch.h"

#include <cstring>
#include <string>
#include <vector>

#include "branch.h"
#include "ccommon.h"
#include "ccontext.h"
#include "cconv.h"
#include "cobject.h"
#include "csearch.h"
#include "ctech.h"
#include "property.h"
#include "job.h"
#include "station.h"
#include "stjob.h"
#include "tclobjptr.h"

namespace tav {

namespace {

int branchId = 1;

const char* Word(Tcl_Obj* value) {
    return Tcl_GetString(value);
}

// A 32-bit integer word; Tcl's message otherwise.
int ReadInt(Tcl_Interp* interp, Tcl_Obj* value) {
    int i = 0;
    if (tclObj2Int32(interp, value, &i) != TCL_OK) ThrowKeepResult();
    if (IsBigInteger(value)) ThrowMessage("integer value too large to represent");
    return i;
}

void SetCount(Tcl_Interp* interp, int count) {
    Tcl_SetObjResult(interp, Tcl_NewIntObj(count));
}

// A direction index i of 1 to the number of directions.
int ReadDirIndex(Tcl_Interp* interp, CBranch* branch, Tcl_Obj* value) {
    const int i = ReadInt(interp, value);
    if (i < 1 || i > branch->CountStep()) throw IndexOutOfRangeException(1, branch->CountStep());
    return i;
}

CDir* DirAt(CBranch* branch, int i) {
    return static_cast<CDir*>(branch->GetStep(i));
}

const char* const kTypeWords[] = {"sort", "random", "load", "balance", "static"};

// The result: a list of value(k) for every direction k; a variable trace
// that ends the branch ends the list.
template <class Value>
int SetDirList(Tcl_Interp* interp, CBranch* branch, Value value) {
    const ObjRef alive(branch);
    TclObjPtr list(Tcl_NewListObj(0, nullptr));
    for (int k = 1; alive.IsAlive() && k <= branch->CountStep(); ++k)
        Tcl_ListObjAppendElement(nullptr, list.get(), value(k));
    Tcl_SetObjResult(interp, list.get());
    return TCL_OK;
}

// The variable `tag` of the direction's namespace; null when it has none.
Tcl_Obj* DirTag(CDir* dir) {
    CObjectFeatures* f = GetFeatures(dir);
    return f ? f->GetVariableObj("tag") : nullptr;
}

// ---- word cases ----

// $branch type ?WORD?
// Sets the type when a word is given (exactly one of the type words); the
// result is the type word.
int BranchTypeWord(CBranch* branch, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?value?");
    if (objc == 3) {
        int type = -1;
        for (int k = 0; k < static_cast<int>(std::size(kTypeWords)); ++k)
            if (strcmp(Word(objv[2]), kTypeWords[k]) == 0) type = k;
        if (type < 0) ThrowMessage("wrong branch type: \"%s\"", Word(objv[2]));
        branch->PutType(type);
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(BranchTypeName(branch->GetType()), -1));
    return TCL_OK;
}

// $branch probability ?I ?P??
// Without arguments the list of probabilities; with i the probability of
// direction i, set first when p is given (never of the first direction).
int BranchProbability(CBranch* branch, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "?index? ?probability?");
    if (objc == 2)
        return SetDirList(interp, branch,
                          [branch](int k) { return Tcl_NewDoubleObj(branch->GetProb(k)); });
    const int i = ReadDirIndex(interp, branch, objv[2]);
    if (objc == 4) {
        if (i == 1) ThrowMessage("error: index 1 can not be changed");
        double p = 0.0;
        CheckTcl(Tcl_GetDoubleFromObj(interp, objv[3], &p));
        if (!(p >= 0.0 && p <= 1.0))
            ThrowMessage("error: probability-value should be in the range of 0.0 to 1.0");
        branch->PutProb(i, p);
    }
    Tcl_SetObjResult(interp, Tcl_NewDoubleObj(branch->GetProb(i)));
    return TCL_OK;
}

// $branch parallel min|max ?VALUE?
// Sets the bound when a value is given; the result is the bound as written.
int BranchParallel(CBranch* branch, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    static const char* const kBounds[] = {"min", "max", nullptr};
    CheckArity(objc, 3, 4, 2, "option ?value?");
    const int which = LookupWord(interp, objv[2], kBounds);
    if (objc == 4) {
        int v = 0;
        if (tclObj2Parallel(interp, objv[3], &v) != TCL_OK) ThrowKeepResult();
        if (which == 0)
            branch->PutParallelMin(v);
        else
            branch->PutParallelMax(v);
    }
    Tcl_SetObjResult(
        interp, parallel2Obj(which == 0 ? branch->GetParallelMin() : branch->GetParallelMax()));
    return TCL_OK;
}

// The command names of the targets of directions from to to (-1: the last);
// an empty element for a target without command.
int GetRouteList(Tcl_Interp* interp, CBranch* branch, int from, int to) {
    const int count = branch->CountStep();
    if (count == 0) ThrowMessage("wrong index1: no routes appended");
    if (from < 1 || from > count)
        ThrowMessage("wrong index1: should be in the range of 1...%d", count);
    if (to == -1) to = count;
    if (to < from || to > count)
        ThrowMessage("wrong index2: should be in the range of %d...%d", from, count);
    TclObjPtr list(Tcl_NewListObj(0, nullptr));
    for (int k = from; k <= to; ++k) {
        Tcl_Obj* name = GetObjectCmdObj(branch->GetStep(k)->GetStation());
        Tcl_ListObjAppendElement(nullptr, list.get(), name ? name : Tcl_NewObj());
    }
    Tcl_SetObjResult(interp, list.get());
    return TCL_OK;
}

// $branch tech ?FROM ?TO??
// The target names of the directions; all of them without indices.
int BranchTech(CBranch* branch, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "?index1 index2?");
    if (objc == 2) {
        if (branch->CountStep() == 0) return TCL_OK;
        return GetRouteList(interp, branch, 1, -1);
    }
    const int from = ReadInt(interp, objv[2]);
    const int to = objc == 4 ? ReadInt(interp, objv[3]) : from;
    return GetRouteList(interp, branch, from, to);
}

// $branch lpass ?I ?K??
// Kept for scripts: a list of 0 per direction, or 0; with k it checks that
// the direction can take a target step.
int BranchLpass(CBranch* branch, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "?index? ?pass-index?");
    if (objc == 2) return SetDirList(interp, branch, [](int) { return Tcl_NewIntObj(0); });
    const int i = ReadDirIndex(interp, branch, objv[2]);
    if (objc == 4) {
        CDir* dir = DirAt(branch, i);
        CObject* target = dir->GetStation();
        const int k = ReadInt(interp, objv[3]);
        if (dir->LeadsToTech()) {
            auto* tech = static_cast<CTech*>(target);
            if (k < 1 || k > tech->CountStep())
                throw IndexOutOfRangeException(1, tech->CountStep());
            if (!dir->GetDirStep()) ThrowMessage("error: must select pass first");
        } else {
            auto* b =
                CObject::GetObjType(target) == OtBranch ? static_cast<CBranch*>(target) : nullptr;
            if (!b || !b->IsConverted()) ThrowMessage("error: must select tech first");
            return TCL_OK;
        }
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(0));
    return TCL_OK;
}

// Gives the branch the enter-check handler "tag" that matches the job's tag
// against the direction's, unless it has one by that id.
void AddTagHandler(CBranch* branch) {
    CConstraintList** slot = branch->EnterCheckSlot();
    if (*slot && CConstraintList::FindConstraint(*slot, "tag")) return;
    if (!*slot) *slot = new CConstraintList(branch, CtCheck, "enter");
    CConstraint* handler = CConstraintList::AddConstraint(*slot, "tag");
    if (!handler) ThrowInternalError("handler \"tag\" cannot be made");
    handler->PutCondition(Tcl_NewStringObj("[context match tag]", -1));
}

// $branch tag ?I ?VALUE??
// Without arguments the list of tags (an empty element for none); with i the
// tag of direction i ("all" for none), set first when a value is given
// ("all" removes it). Setting a tag gives the branch its tag handler.
int BranchTag(CBranch* branch, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "?index? ?tag?");
    if (objc == 2)
        return SetDirList(interp, branch, [branch](int k) {
            Tcl_Obj* tag = DirTag(DirAt(branch, k));
            return tag ? tag : Tcl_NewObj();
        });
    const int i = ReadDirIndex(interp, branch, objv[2]);
    const ObjRef alive(branch);
    const ObjRef dirRef(DirAt(branch, i));
    int code = TCL_OK;
    std::string failure;
    if (objc == 4) {
        TclObjPtr value(objv[3]);
        if (strcmp(Word(value.get()), "all") == 0) {
            // only the direction's own variable, never a global one
            if (DirTag(DirAt(branch, i))) {
                TclObjPtr unset(Tcl_NewStringObj("unset", -1));
                StepNamespaceCall(interp, DirAt(branch, i), {unset.get(), OBJ_TAG});
            }
        } else {
            code =
                StepNamespaceCall(interp, DirAt(branch, i), {OBJ_VARIABLE, OBJ_TAG, value.get()});
            if (code != TCL_OK) failure = Tcl_GetStringResult(interp);
        }
        // variable traces may have ended the branch or the direction
        if (!alive.IsAlive()) return code;
        AddTagHandler(branch);
        if (code != TCL_OK) {
            Tcl_SetObjResult(interp, Tcl_NewStringObj(failure.c_str(), -1));
            return code;
        }
    }
    Tcl_ResetResult(interp);
    auto* dir = dirRef.GetAs<CDir>();
    Tcl_Obj* tag = dir ? DirTag(dir) : nullptr;
    Tcl_SetObjResult(interp, tag ? tag : Tcl_NewStringObj("all", -1));
    return TCL_OK;
}

// A technology by name; null for the empty name.
CTech* LookupTech(Tcl_Interp* interp, Tcl_Obj* name) {
    CObject* o = nullptr;
    tcl_GetPtrFromAdmin(interp, Word(name), TechAdmin, &o);
    return static_cast<CTech*>(o);
}

// $branch append NAME
// A direction to the technology or branch NAME; the number of directions.
int BranchAppend(CBranch* branch, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    CTech* target = GetTechOrBranch(interp, objv[2]);
    if (!target) ThrowMessage("%s: empty branches can not be appended", Word(objv[0]));
    branch->AppendStep(target);
    const int count = branch->CountStep();
    if (StepRecord(interp, branch, branch->LastStep(), count) != TCL_OK) return TCL_ERROR;
    SetCount(interp, count);
    return TCL_OK;
}

// $branch insert I NAME
// A direction to the technology NAME before direction i (count + 1
// appends); the number of directions.
int BranchInsert(CBranch* branch, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    const int i = ReadInt(interp, objv[2]);
    CTech* target = LookupTech(interp, objv[3]);
    if (!target) ThrowMessage("%s: empty branches can not be inserted", Word(objv[0]));
    if (i < 1 || i > branch->CountStep() + 1)
        throw IndexOutOfRangeException(1, branch->CountStep() + 1);
    branch->InsertStep(target, i);
    const int count = branch->CountStep();
    if (!RenumberStepRecords(branch)) return TCL_OK;
    if (StepRecord(interp, branch, branch->GetStep(i), i) != TCL_OK) return TCL_ERROR;
    SetCount(interp, count);
    return TCL_OK;
}

// $branch replace I NAME
// The technology NAME becomes the target of direction i; the number of
// directions.
int BranchReplace(CBranch* branch, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    const int i = ReadInt(interp, objv[2]);
    CTech* target = LookupTech(interp, objv[3]);
    if (!target) ThrowMessage("%s: empty branches are not allowed", Word(objv[0]));
    if (i < 1 || i > branch->CountStep()) throw IndexOutOfRangeException(1, branch->CountStep());
    branch->ReplaceStep(target, i);
    SetCount(interp, branch->CountStep());
    return TCL_OK;
}

// $branch remove I
// Removes direction i unless it is referenced (no error then); the number
// of directions.
int BranchRemove(CBranch* branch, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    const int i = ReadDirIndex(interp, branch, objv[2]);
    const ObjRef alive(branch);
    const bool removed = branch->RemoveStep(i);
    // the direction's namespace went with it: its traces may end the branch
    if (!alive.IsAlive()) return TCL_OK;
    const int count = branch->CountStep();
    if (removed && !RenumberStepRecords(branch)) return TCL_OK;
    SetCount(interp, count);
    return TCL_OK;
}

// $branch active ?I?
// With i sets the active direction (0: none); the active direction's index,
// 0 for none.
int BranchActive(CBranch* branch, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?index?");
    if (objc == 3) {
        const int i = ReadInt(interp, objv[2]);
        const int low = branch->GetType() == BtRandom ? 1 : 0;
        if (i < low || i > branch->CountStep())
            throw IndexOutOfRangeException(low, branch->CountStep());
        branch->SetActiveDir(i);
    }
    SetCount(interp, branch->GetActiveDir());
    return TCL_OK;
}

// ---- the object command's table ----

constexpr auto kBranchWords = JoinWords(
    kTechSharedWords, {"type", "probability", "parallel", "tech", "lpass", "tag", "append",
                       "insert", "replace", "length", "clear", "remove", "active", "property"});
enum BranchWord {
    BwType = TwShared,
    BwProbability,
    BwParallel,
    BwTech,
    BwLpass,
    BwTag,
    BwAppend,
    BwInsert,
    BwReplace,
    BwLength,
    BwClear,
    BwRemove,
    BwActive,
    BwProperty,
    BwEnd
};
static_assert(kBranchWords.size() == BwEnd);

// ---- the class command ----

constexpr auto kBranchClassWords = JoinWords(kSharedClassWords, {"test", "info"});
enum BranchClassWord { BcTest = CwShared, BcInfo, BcEnd };
static_assert(kBranchClassWords.size() == BcEnd);

CObject* MakeBranch(Tcl_Interp*) {
    return new (BranchAdmin) CBranch;
}

PropertyStore& BranchStore() {
    return BranchProperties();
}

const ClassInfo kBranchClass = {"branch",           BranchAdmin,  &branchId,  MakeBranch,
                                Guarded<BranchCmd>, DeleteBranch, BranchStore};

// The registries of the report, in its order.
const char* const kReportedAdmins[] = {"BranchAdmin",
                                       "BranchDirAdmin",
                                       "BranchPassAdmin",
                                       "DirCheckAdmin",
                                       "ContextStackEntryAdmin",
                                       "CostAdmin",
                                       "RessourceAdmin",
                                       "ModelAdmin",
                                       "DistribAdmin",
                                       "Distrib01Admin",
                                       "DistribObjAdmin",
                                       "EventAdmin",
                                       "JobAdmin",
                                       "JobChildContAdmin",
                                       "MethodAdmin",
                                       "NetAdmin",
                                       "NetNeedAdmin",
                                       "PlanAdmin",
                                       "PlanContainerAdmin",
                                       "ShiftAdmin",
                                       "SwitchAdmin",
                                       "ClockAdmin",
                                       "SampleAdmin",
                                       "SourceAdmin",
                                       "MachineAdmin",
                                       "QueueAdmin",
                                       "JobContAdmin",
                                       "StackAdmin",
                                       "StackEntryAdmin",
                                       "StackChildAdmin",
                                       "SetupListAdmin",
                                       "SetupAdmin",
                                       "StationSetupAdmin",
                                       "UsedSetupAdmin",
                                       "TechSpecAdmin",
                                       "TechStepAdmin",
                                       "TechPassAdmin",
                                       "TechAdmin",
                                       "HashEntryAdmin",
                                       "JobLogAdmin",
                                       "NetNeedChecked",
                                       "StationLoadAdmin",
                                       "SetupEntryAdmin"};
static_assert(std::size(kReportedAdmins) == 43, "43 registries");

// branch test
// Appends the registry report and the context record counts to the result.
int BranchTest(Tcl_Interp* interp) {
    std::string text;
    for (const char* name : kReportedAdmins) {
        CAdmin* admin = FindAdmin(name);
        if (!admin) ThrowInternalError("no registry %s", name);
        text += "Admin: ";
        text += name;
        text += ":\nmalloc: " + std::to_string(admin->MallocCount());
        text += "\nnew: " + std::to_string(admin->NewCount());
        text += "\ndelete: " + std::to_string(admin->DeleteCount());
        text += "\nused: " + std::to_string(admin->Count());
        text += "\nfree: " + std::to_string(admin->FreeCount());
        text += "\n_________\n";
    }
    text += "Context: \n\tnew: " + std::to_string(contextplus);
    text += "\n\tdelete: " + std::to_string(contextminus) + "\n";
    Tcl_AppendResult(interp, text.c_str(), (char*)nullptr);
    return TCL_OK;
}

// branch info
// Appends, per station job, its job's command name or "?", each on a line.
int BranchInfo(Tcl_Interp* interp) {
    std::string text;
    for (CObject* o = CAdmin::First(JobContAdmin); o; o = o->Next()) {
        Tcl_Obj* name = GetObjectCmdObj(static_cast<CStationJob*>(o)->GetJob());
        TclObjPtr held(name);
        text += name ? Word(name) : "?";
        text += '\n';
    }
    Tcl_AppendResult(interp, text.c_str(), (char*)nullptr);
    return TCL_OK;
}

// branch ?used|table|count|create|property|test|info ...?
// Without a word a branch with an automatic name; the result is its name.
int Create_Branch(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc == 1) return SpecCreateAutomatic(kBranchClass, interp);
    const int index = LookupWord(interp, objv[1], kBranchClassWords);
    switch (index) {
        case BcTest:
            return BranchTest(interp);
        case BcInfo:
            return BranchInfo(interp);
        default:
            return SpecClassCommand(kBranchClass, interp, index, objc, objv);
    }
}

void DestroyBranch(CObject* object) {
    DeleteBranch(object);
}

}  // namespace

// $branch ?option ...?
// The words shared with a technology (objtype apart) go to the technology
// command; the branch's own words follow.
int BranchCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* branch = static_cast<CBranch*>(cd);
    if (objc < 2) return TechCmd(cd, interp, objc, objv);
    const int index = LookupWord(interp, objv[1], kBranchWords);
    if (index < TwShared && index != OwObjtype) return TechCmd(cd, interp, objc, objv);
    Tcl_ResetResult(interp);
    switch (index) {
        // $branch objtype
        case OwObjtype:
            CheckArity(objc, 2, 2, 2);
            Tcl_SetObjResult(interp, OBJ_BRANCH);
            return TCL_OK;
        case BwType:
            return BranchTypeWord(branch, interp, objc, objv);
        case BwProbability:
            return BranchProbability(branch, interp, objc, objv);
        case BwParallel:
            return BranchParallel(branch, interp, objc, objv);
        case BwTech:
            return BranchTech(branch, interp, objc, objv);
        case BwLpass:
            return BranchLpass(branch, interp, objc, objv);
        case BwTag:
            return BranchTag(branch, interp, objc, objv);
        // $branch append NAME
        case BwAppend:
            CheckArity(objc, 3, 3, 2, "object");
            return BranchAppend(branch, interp, objv);
        // $branch insert I NAME
        case BwInsert:
            CheckArity(objc, 4, 4, 2, "index object");
            return BranchInsert(branch, interp, objv);
        // $branch replace I NAME
        case BwReplace:
            CheckArity(objc, 4, 4, 2, "index object");
            return BranchReplace(branch, interp, objv);
        // $branch length
        case BwLength:
            CheckArity(objc, 2, 2, 2);
            SetCount(interp, branch->CountStep());
            return TCL_OK;
        // $branch clear
        // The branch's own property values go; the class defaults show again.
        case BwClear:
            CheckArity(objc, 2, 2, 2);
            BranchProperties().clear(branch);
            SetCount(interp, branch->CountStep());
            return TCL_OK;
        // $branch remove I
        case BwRemove:
            CheckArity(objc, 3, 3, 2, "index");
            return BranchRemove(branch, interp, objv);
        case BwActive:
            return BranchActive(branch, interp, objc, objv);
        // $branch property NAME ?VALUE?
        default:
            return BranchProperties().evaluateObjCmd(interp, objc, objv, branch);
    }
}

int tclObj2Parallel(Tcl_Interp* interp, Tcl_Obj* value, int* out) {
    static const char* const kWords[] = {"all", "pass", "single", nullptr};
    static const int kValues[] = {-1, -2, 1};
    int word = 0;
    if (Tcl_GetIndexFromObj(nullptr, value, kWords, "option", 0, &word) == TCL_OK) {
        *out = kValues[word];
        return TCL_OK;
    }
    int v = 0;
    if (tclObj2Int32(interp, value, &v) != TCL_OK) return TCL_ERROR;
    if (IsBigInteger(value)) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("integer value too large to represent", -1));
        return TCL_ERROR;
    }
    *out = v < 0 && v != -2 ? -1 : v;
    return TCL_OK;
}

const char* BranchTypeName(int type) {
    return type >= 0 && type < static_cast<int>(std::size(kTypeWords)) ? kTypeWords[type]
                                                                       : "unknown";
}

Tcl_Obj* parallel2Obj(int value) {
    if (value == -2) return Tcl_NewStringObj("pass", -1);
    if (value < 0) return Tcl_NewStringObj("all", -1);
    if (value == 1) return Tcl_NewStringObj("single", -1);
    return Tcl_NewIntObj(value);
}

int CreateBranchCmd(CBranch* branch, Tcl_Interp* interp) {
    return SpecCreateCmd(kBranchClass, branch, interp);
}

void DeleteBranch(ClientData object) {
    if (DeferDestruction(DeleteBranch, object)) return;
    auto* branch = static_cast<CBranch*>(object);
    if (!branch || !(BranchAdmin->Has(branch) || TechAdmin->Has(branch))) return;
    branch->Retire();
    delete branch;
}

void BranchIdReset() {
    branchId = 1;
}

void Init_Branch(Tcl_Interp* interp) {
    ResetArea(interp, BranchAdmin, DestroyBranch);
    BranchIdReset();
}

int branch_Init(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "branch", Guarded<Create_Branch>, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace tav
