#include "cmethod.h"

#include "tclprivate.h"

#include <memory>
#include <new>
#include <vector>

#include "ccommon.h"
#include "cconv.h"
#include "cobject.h"
#include "event.h"

namespace tav {

namespace {

int methodCounter = 1;

// The walk's snapshot, kept across steps so that a step allocates nothing
// for it; a walk inside a walk (none is possible today) uses its own.
std::vector<ObjRef>& Snapshot() {
    static std::vector<ObjRef>* methods = new std::vector<ObjRef>;
    return *methods;
}
bool walking = false;

// True while the method's command exists: neither deleted nor being deleted.
bool HasCommand(const CObject* method) {
    CObjectFeatures* record = GetFeatures(method);
    Tcl_Command token = record ? record->GetCmdToken() : nullptr;
    return token && !(reinterpret_cast<Command*>(token)->flags & CMD_IS_DELETED);
}

// Marks a method's condition as running for the lifetime of the mark.
class RunningMark {
  public:
    explicit RunningMark(bool* flag) : flag_(flag) { *flag_ = true; }
    ~RunningMark() { *flag_ = false; }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

  private:
    bool* flag_;
};

// Ends the result of a failing condition with the line that names the method.
void AppendFailure(Tcl_Interp* interp, const char* name) {
    Tcl_AppendResult(interp, "\n", name, ": error in TclScript \"condition\"", (char*)nullptr);
}

// The method's command name without namespace qualifiers.
const char* SimpleName(Tcl_Interp* interp, const CObject* method) {
    CObjectFeatures* record = GetFeatures(method);
    Tcl_Command token = record ? record->GetCmdToken() : nullptr;
    return token ? Tcl_GetCommandName(interp, token) : "";
}

// The name a failing condition's result ends with: the method's command
// name without qualifiers, which a rename inside the condition may have
// changed; once the command is gone, the name of the namespace it ran in.
const char* FailureName(Tcl_Interp* interp, const CObject* method, const Tcl_Namespace* ns) {
    const char* name = HasCommand(method) ? SimpleName(interp, method) : "";
    return *name ? name : ns->name;
}

// Destroys a method. It leaves its registry, then its record goes while the
// method is whole: deleting the namespace may run traces, and a step they
// run passes over it.
void Destroy(CTclMethod* method) {
    method->Retire();
    method->CObject::CleanUp();
    delete method;
}

// Destroys a method whose command went while its condition ran. Deleting
// its namespace may run traces: the interpreter keeps the walk's result.
void DestroyOrphan(Tcl_Interp* interp, CTclMethod* method) {
    Tcl_InterpState state = Tcl_SaveInterpState(interp, TCL_OK);
    Destroy(method);
    Tcl_RestoreInterpState(interp, state);
}

}  // namespace

// ---- the method ----

CTclMethod::CTclMethod() : condition_(Tcl_NewObj()) {}

CTclMethod::~CTclMethod() {
    CleanUp();
}

void CTclMethod::PutConditionObj(CTclMethod* m, Tcl_Obj* script) {
    if (!m) throw NullpointerException("PutConditionObj", -1);
    m->PutConditionObj(script);
}

Tcl_Namespace* CTclMethod::GetNamespace() {
    CObjectFeatures* record = GetFeatures(this);
    return record ? record->CreateNamespace() : nullptr;
}

int CTclMethod::EvalCondition(Tcl_Interp* interp, EventType type) {
    if (!WaitsFor(type) || !HasCommand(this)) return kSkipped;
    if (!condition_) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("no condition available", -1));
        return TCL_ERROR;
    }
    // The method survives its own condition: a deletion waits until it ends.
    RunningMark running(&running_);
    // the condition may replace itself
    TclObjPtr script(condition_);
    Tcl_ResetResult(interp);
    // Taken right before the frame is pushed: making it may run traces, and
    // a namespace kept from before may be dying by now.
    Tcl_Namespace* ns = GetNamespace();
    if (!HasCommand(this)) {
        // a trace deleted the method before its condition began
        Tcl_ResetResult(interp);
        return kSkipped;
    }
    if (!ns) {
        // the reason Tcl left, as the `::` word reports it
        if (!*Tcl_GetStringResult(interp)) {
            TclObjPtr name(GetFullCmdObj(this));
            Tcl_AppendResult(interp, "bad object \"", Tcl_GetString(name.get()),
                             "\": does not exist", (char*)nullptr);
        }
        AppendFailure(interp, SimpleName(interp, this));
        return TCL_ERROR;
    }
    Tcl_CallFrame frame;
    if (Tcl_PushCallFrame(interp, &frame, ns, 0) != TCL_OK) {
        AppendFailure(interp, FailureName(interp, this, ns));
        return TCL_ERROR;
    }
    const int code = Tcl_EvalObjEx(interp, script.get(), 0);
    if (code == TCL_ERROR) {
        // The frame keeps the namespace's record, and its names, until it
        // is popped, even when the condition deleted or moved it.
        Tcl_AppendObjToErrorInfo(
            interp, Tcl_ObjPrintf("\n    (in namespace eval \"%.200s\" script line %d)",
                                  ns->fullName, Tcl_GetErrorLine(interp)));
        AppendFailure(interp, FailureName(interp, this, ns));
    }
    Tcl_PopCallFrame(interp);
    return code;
}

// ---- the walk ----

ObjRef ScanMethodConditions(Tcl_Interp* interp, EventType type) {
    if (CAdmin::Count(MethodAdmin) == 0 || !interp) return {};
    std::vector<ObjRef> own;
    std::vector<ObjRef>& due = walking ? own : Snapshot();
    const bool outer = !walking;
    walking = true;
    struct Reset {
        bool outer;
        std::vector<ObjRef>& due;
        ~Reset() {
            due.clear();
            if (outer) walking = false;
        }
    } reset{outer, due};
    due.clear();
    for (CObject* o = MethodAdmin->First(); o; o = o->Next()) due.emplace_back(o);
    for (const ObjRef& ref : due) {
        auto* method = ref.GetAs<CTclMethod>();
        if (!method) continue;
        const int code = method->EvalCondition(interp, type);
        if (method->IsOrphan()) DestroyOrphan(interp, method);
        if (code == TCL_ERROR) return ref;
        if (code != CTclMethod::kSkipped) Tcl_ResetResult(interp);
    }
    return {};
}

// ---- commands ----

namespace {

CObject* MakeMethod(Tcl_Interp*) {
    try {
        return new CTclMethod;
    } catch (const std::bad_alloc& e) {
        ThrowMessage("%s", e.what());
    }
}

PropertyStore& MethodStore() {
    return MethodProperties();
}

const ClassInfo kMethodClass = {"method",           MethodAdmin,  &methodCounter, MakeMethod,
                                Guarded<MethodCmd>, DeleteMethod, MethodStore};

// Gives the method its command under name and makes its namespace at once.
// A namespace Tcl refuses now is tried again when the method runs.
int GiveCommand(CObject* method, Tcl_Interp* interp, Tcl_Obj* name) {
    TclObjPtr hold(name);
    if (Object_CreateCmd(interp, name, Guarded<MethodCmd>, method, DeleteMethod) != TCL_OK)
        return TCL_ERROR;
    const ObjRef alive(method);
    if (CObjectFeatures* record = GetFeatures(method)) record->CreateNamespace();
    // traces run while the namespace was made may have deleted the method
    if (!alive.IsAlive() || !HasCommand(method))
        ThrowMessage("bad object \"%s\": does not exist", Tcl_GetString(name));
    Tcl_SetObjResult(interp, name);
    return TCL_OK;
}

// method ?used|table|count|create|property ...?
// Without a word a method with an automatic name and its namespace; the
// result is its name.
int Create_Method(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc == 1) return CreateMethodCmd(MakeMethod(interp), interp);
    const int index = LookupWord(interp, objv[1], kClassWords);
    switch (index) {
        // method create NAME
        // The method and its namespace under that name.
        case CwCreate:
            CheckArity(objc, 3, 3, 2, "object");
            Object_CheckCreate(interp, Tcl_GetString(objv[2]));
            return GiveCommand(MakeMethod(interp), interp, objv[2]);
        default:
            return ClassCommand(kMethodClass, interp, index, objc, objv);
    }
}

enum MethodWord { MwType = OwShared, MwCondition, MwScript, MwProperty, MwEnd };
constexpr const char* kMethodOwnWords[] = {"type", "condition", "script", "property"};
constexpr auto kMethodWords = JoinWords(kSharedObjectWords, kMethodOwnWords);
static_assert(kMethodWords.size() == MwEnd);

// $method type ?EVTYPE?
// Sets the event type the method waits for (the empty string: any). Result:
// the type's word, empty for any.
int TypeWord(CTclMethod* m, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?evtype?");
    if (objc == 3) {
        EventType type = EvNone;
        tclObj2EvType(interp, objv[2], &type);
        m->PutOnEvType(type);
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(EventTypeWord(m->GetOnEvType()), -1));
    return TCL_OK;
}

// $method condition ?SCRIPT?
// Sets the condition, which must be a complete script. Result: the condition.
int ConditionWord(CTclMethod* m, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?script?");
    if (objc == 3) {
        if (!Tcl_CommandComplete(Tcl_GetString(objv[2])))
            ThrowMessage("error: %s is not a complete TclScript", "condition");
        m->PutConditionObj(objv[2]);
    }
    if (Tcl_Obj* condition = m->GetConditionObj())
        Tcl_SetObjResult(interp, condition);
    else
        Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace

// $method ?word ...?
// The shared object words, then the method's own; without a word the full
// command name.
int MethodCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* m = static_cast<CTclMethod*>(cd);
    const int index = objc > 1 ? LookupWord(interp, objv[1], kMethodWords) : OwNamespace;
    switch (index) {
        case MwType:
            return TypeWord(m, interp, objc, objv);
        case MwCondition:
            return ConditionWord(m, interp, objc, objv);
        // $method script ?any ...?
        case MwScript:
            ThrowMessage("script is not supported anymore");
        // $method property NAME ?VALUE?
        case MwProperty:
            return CTclMethod::getPropManager().evaluateObjCmd(interp, objc, objv, m);
        default:
            return ObjectCommand(m, "method", interp, index, objc, objv);
    }
}

int CreateMethodCmd(CObject* method, Tcl_Interp* interp) {
    if (!method) {
        Tcl_AppendResult(interp, "object-limit reached", (char*)nullptr);
        return TCL_ERROR;
    }
    TclObjPtr name;
    try {
        name.reset(Object_FindCommandObj(interp, "method", &methodCounter));
    } catch (...) {
        // no command: the method must not stay behind in its registry
        DeleteMethod(method);
        throw;
    }
    return GiveCommand(method, interp, name.get());
}

void DeleteMethod(ClientData object) {
    if (DeferDestruction(DeleteMethod, object)) return;
    auto* m = static_cast<CTclMethod*>(object);
    if (!m || !MethodAdmin->Has(m)) return;
    if (m->IsRunning()) {
        m->MakeOrphan();
        return;
    }
    Destroy(m);
}

void MethodIdReset() {
    methodCounter = 1;
}

void Init_Method(Tcl_Interp* interp) {
    ResetArea(interp, MethodAdmin, [](CObject* o) { DeleteMethod(o); });
    MethodIdReset();
}

int method_Init(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "method", Guarded<Create_Method>, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace tav
