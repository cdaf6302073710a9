#include "ccommon.h"

#include "tclprivate.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "constr.h"
#include "object.h"
#include "tclobjptr.h"

namespace tav {

Tcl_Interp* TavInterp = nullptr;

#define TAV_DEFINE_KEYWORD(suffix, word) Tcl_Obj* OBJ_##suffix = nullptr;
TAV_KEYWORDS(TAV_DEFINE_KEYWORD)
#undef TAV_DEFINE_KEYWORD

void Torvane_InitCommon(Tcl_Interp* interp) {
    TavInterp = interp;
#define TAV_PIN_KEYWORD(suffix, word)                             \
    if (!OBJ_##suffix) OBJ_##suffix = Tcl_NewStringObj(word, -1); \
    Tcl_IncrRefCount(OBJ_##suffix);
    TAV_KEYWORDS(TAV_PIN_KEYWORD)
#undef TAV_PIN_KEYWORD
}

int tcl_EvalCommandList(Tcl_Interp* interp, Tcl_Obj* list) {
    int n = 0;
    Tcl_Obj** elems = nullptr;
    if (Tcl_ListObjGetElements(interp, list, &n, &elems) != TCL_OK) return TCL_ERROR;
    // Take the scripts out first: evaluating one may shimmer the list away.
    const std::vector<TclObjPtr> scripts(elems, elems + n);
    int code = TCL_OK;
    for (const TclObjPtr& script : scripts) {
        // break, continue and return go on with the next script
        reinterpret_cast<Interp*>(interp)->evalFlags |= TCL_ALLOW_EXCEPTIONS;
        code = Tcl_EvalObjEx(interp, script.get(), TCL_EVAL_GLOBAL);
        if (code == TCL_ERROR) break;
    }
    return code == TCL_ERROR ? TCL_ERROR : TCL_OK;
}

void VerifyIndices(Tcl_Interp*, long long count, long long first, long long last) {
    if (first < 1 || first > count) {
        if (count <= 0) ThrowMessage("error: no elements are included");
        throw IndexOutOfRangeException("index1", 1, count);
    }
    if (last < first || last > count) throw IndexOutOfRangeException("index2", first, count);
}
char buffer[kBufferSize];

const char* FormatMsg(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buffer, sizeof buffer, fmt, ap);
    va_end(ap);
    return buffer;
}

Tcl_Interp* GetInterp() {
    return TavInterp;
}

bool is_space(int c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

unsigned long long DeferredErrors = 0;
unsigned long long ReportedErrors = 0;

namespace {
// The latest deferred message.
const char* deferredMessage = nullptr;
}  // namespace

void DeferError(const char* message) {
    deferredMessage = message;
    ++DeferredErrors;
}

int EndDeferred(Tcl_Interp* interp, int code, unsigned long long mark,
                unsigned long long reported) {
    // the failures while this command ran, less those its inner commands
    // reported; it reports the rest
    const unsigned long long happened = DeferredErrors - mark;
    const unsigned long long byInner = ReportedErrors - reported;
    if (happened <= byInner) return code;
    ReportedErrors += happened - byInner;
    if (code == TCL_ERROR) return code;
    Tcl_SetObjResult(interp, Tcl_NewStringObj(deferredMessage ? deferredMessage : "error", -1));
    return TCL_ERROR;
}

// ---- deferred destruction ----

namespace {
struct Deferred {
    Tcl_CmdDeleteProc* proc;
    ObjRef object;
};
std::vector<Deferred>& DeferredQueue() {
    static std::vector<Deferred>* queue = new std::vector<Deferred>;
    return *queue;
}
}  // namespace

bool WordIs(int objc, Tcl_Obj* const objv[], int index, const char* const* words) {
    if (index >= objc) return false;
    const char* word = Tcl_GetString(objv[index]);
    for (; *words; ++words)
        if (**words == *word && std::strcmp(word, *words) == 0) return true;
    return false;
}

bool HandlersRunning() {
    return CConstraintList::RunDepth() > 0;
}

namespace detail {
int guardDepth = 0;
unsigned long long nameSerial = 0;

void RunDeferred() noexcept {
    // a command called from a handler is not the outermost one
    if (DeferredQueue().empty() || HandlersRunning()) return;
    // the objects that go may be read by remembered transfer walks
    Mark(Change::Anything);
    Tcl_Interp* interp = GetInterp();
    Tcl_InterpState state = interp ? Tcl_SaveInterpState(interp, TCL_OK) : nullptr;
    // a delete procedure may run scripts that defer again: walk a copy
    while (!DeferredQueue().empty()) {
        std::vector<Deferred> batch;
        batch.swap(DeferredQueue());
        for (Deferred& d : batch) {
            try {
                if (CObject* object = d.object.Get()) d.proc(object);
            } catch (...) {
                // nothing crosses out of the command; the object stays
            }
        }
    }
    if (state) Tcl_RestoreInterpState(interp, state);
}
}  // namespace detail

bool DeferDestruction(Tcl_CmdDeleteProc* proc, ClientData object) {
    if (!HandlersRunning() || !object) return false;
    auto* o = static_cast<CObject*>(object);
    // remembered walks may have read the object, which the kernel now passes over
    Mark(Change::Anything);
    o->MarkEnding();
    DeferredQueue().push_back({proc, ObjRef(o)});
    return true;
}

void StepBoundary() noexcept {
    // the running command's own frame is the only one: nothing outside it
    // holds objects
    if (detail::guardDepth <= 1) detail::RunDeferred();
}

void ThrowUsage(int words, const char* usage) {
    throw WrongNumArgsException(usage, words);
}

void CheckArity(int objc, int min, int max, int words, const char* usage) {
    if (objc < min || objc > max) ThrowUsage(words, usage);
}

#define TAV_FORMAT_INTO_BUFFER(fmt)                \
    do {                                           \
        va_list ap;                                \
        va_start(ap, fmt);                         \
        vsnprintf(buffer, sizeof buffer, fmt, ap); \
        va_end(ap);                                \
    } while (0)

void ThrowMessage(const char* fmt, ...) {
    TAV_FORMAT_INTO_BUFFER(fmt);
    // an empty text would keep the old result: say something
    if (!*buffer) throw InternalErrorException("empty message");
    throw static_cast<const char*>(buffer);
}

void ThrowInvalidArgument(const char* fmt, ...) {
    TAV_FORMAT_INTO_BUFFER(fmt);
    throw std::invalid_argument(buffer);
}

void ThrowInternalError(const char* fmt, ...) {
    TAV_FORMAT_INTO_BUFFER(fmt);
    throw InternalErrorException(buffer);
}

#undef TAV_FORMAT_INTO_BUFFER

void ThrowKeepResult() {
    throw "";
}

NamespaceFrame::NamespaceFrame(Tcl_Interp* interp, Tcl_Namespace* ns) : interp_(interp) {
    pushed_ = Tcl_PushCallFrame(interp, &frame_, ns, 0) == TCL_OK;
}

void NamespaceFrame::Pop() {
    if (pushed_) Tcl_PopCallFrame(interp_);
    pushed_ = false;
}

int LookupWord(Tcl_Interp* interp, Tcl_Obj* word, const char* const* table, const char* entity) {
    int index = 0;
    CheckTcl(Tcl_GetIndexFromObj(interp, word, table, entity, 0, &index));
    return index;
}

void NotYet(const char* what) {
    ThrowMessage("\"%s\" is not available yet", what);
}

}  // namespace tav
