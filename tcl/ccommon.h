// The common layer under every command: the engine's interpreter, the shared
// message buffer and the guard that turns exceptions into Tcl errors.
#ifndef TAV_CCOMMON_H
#define TAV_CCOMMON_H

#include <tcl.h>
#include "def.h"
#include "tavexceptions.h"
#include "kept.h"
#include "keywords.def"

namespace tav {

#define TAV_DECLARE_KEYWORD(suffix, word) TAV_API extern Tcl_Obj* OBJ_##suffix;
TAV_KEYWORDS(TAV_DECLARE_KEYWORD)
#undef TAV_DECLARE_KEYWORD

// Makes interp the engine's interpreter; creates the keyword objects on the
// first call and pins them with one more reference on every call.
TAV_API void Torvane_InitCommon(Tcl_Interp* interp);

// Evaluates the elements of list one after the other at global level; the
// first TCL_ERROR ends the walk.
TAV_API int tcl_EvalCommandList(Tcl_Interp* interp, Tcl_Obj* list);

// Checks the 1-based range first..last against a collection of count elements.
TAV_API void VerifyIndices(Tcl_Interp* interp, long long count, long long first, long long last);

// The interpreter of the latest package entry; null before it.
TAV_API extern Tcl_Interp* TavInterp;

// The shared message buffer: formatted bounded, valid until the next message.
constexpr int kBufferSize = 256;
TAV_API extern char buffer[kBufferSize];

// Formats into buffer (cut at 255 characters) and returns it.
TAV_API const char* FormatMsg(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A failure that must not break off the operation in which it happens (the
// event log refusing an entry inside a kernel operation) is deferred: the
// innermost command running when it happened ends with its message after
// its work is done, unless it fails for a reason of its own. message is a
// static text. Outside every command nothing is reported.
TAV_API void DeferError(const char* message);
// The count of deferred failures so far, and of those a command reported (a
// command notes both when it starts).
TAV_API extern unsigned long long DeferredErrors;
TAV_API extern unsigned long long ReportedErrors;
// Ends a command with the deferred failures since mark that no inner command
// reported (reported: ReportedErrors when it started): code, or TCL_ERROR
// with the message when the command did not fail itself.
TAV_API int EndDeferred(Tcl_Interp* interp, int code, unsigned long long mark,
                        unsigned long long reported);

// ---- deferred destruction ----
// Handlers run user scripts in the middle of kernel work, which goes on with
// the objects it holds once they return. An object whose command is deleted
// while handlers run loses its command at once and is marked as ending; its
// delete procedure runs when the outermost command returns, or at the end
// of the kernel step (StepBoundary).

// Queues proc(object) when handlers are running and returns true; else false
// (the caller destroys the object now). object is a model object.
TAV_API bool DeferDestruction(Tcl_CmdDeleteProc* proc, ClientData object);
// True while handlers run: commands that reset the model refuse then.
TAV_API bool HandlersRunning();
// The end of a kernel step inside a command that runs many (`tav`): as at
// the end of a `step` command, the queued destructions take place, unless
// the command runs inside another engine command, which may hold objects
// (they wait for it; the kernel passes over objects whose end is decided).
TAV_API void StepBoundary() noexcept;

namespace detail {
// Depth of Guarded commands under way, and the most that may nest (Tcl's
// default recursion limit stops scripts before).
TAV_API extern int guardDepth;
inline constexpr int kMaxGuardDepth = 1000;
// Counts the Guarded commands begun and ended, and the names this package
// moved: a command name read at one count stands while the count and Tcl's
// command count stand (no rename can have run since).
TAV_API extern unsigned long long nameSerial;
inline void NamesMayChange() {
    ++nameSerial;
}
// Runs the queued delete procedures; keeps the interpreter's result.
TAV_API void RunDeferred() noexcept;
struct GuardDepth {
    GuardDepth() {
        ++guardDepth;
        NamesMayChange();
    }
    ~GuardDepth() {
        // a name read inside the command is read again by its caller, which
        // may rename without a command Tcl counts
        NamesMayChange();
        if (--guardDepth == 0) RunDeferred();
    }
    GuardDepth(const GuardDepth&) = delete;
    GuardDepth& operator=(const GuardDepth&) = delete;
};
}  // namespace detail

// Whether a command's words only read: nothing a remembered transfer walk
// read changes (scripts it runs are commands of their own). Exact words
// only; an abbreviation counts as a change. Each word says so by its flags
// in its command's word table (cobject.h: WfReads, WfOwn).
using ReadOnlyWords = bool (*)(int objc, Tcl_Obj* const objv[]);
// Whether a command changes only objects that no remembered walk reads (a
// job at no station), or what it changes notes itself (a station's stays);
// asked before the command runs. Exact words only.
using KeepsMemo = bool (*)(ClientData cd, int objc, Tcl_Obj* const objv[]);
// objv[index] is one of the null-ended words.
TAV_API bool WordIs(int objc, Tcl_Obj* const objv[], int index, const char* const* words);

// Wraps a command procedure: no exception leaves it, every throw becomes the
// Tcl result through handleExceptions. When the outermost one returns, the
// destructions deferred meanwhile take place; a deferred failure ends the
// command last. Every command but the kernel's own runs (whose changes the
// stations note themselves) forgets the remembered transfer walks, before
// and after it runs, unless kReads tells from its words that it only reads,
// or kKeeps that it changes nothing a walk reads.
template <Tcl_ObjCmdProc* Proc, bool kKernelRun = false, ReadOnlyWords kReads = nullptr,
          KeepsMemo kKeeps = nullptr>
int Guarded(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    const unsigned long long mark = DeferredErrors;
    const unsigned long long reported = ReportedErrors;
    bool forget = !kKernelRun;
    if constexpr (kReads != nullptr) forget = forget && !kReads(objc, objv);
    if constexpr (kKeeps != nullptr) forget = forget && !kKeeps(cd, objc, objv);
    if (forget) Mark(Change::Anything);
    int code;
    {
        detail::GuardDepth depth;
        if (detail::guardDepth > detail::kMaxGuardDepth) {
            // each level holds C frames: a raised recursion limit must not
            // let scripts nest them until the stack ends
            Tcl_SetObjResult(interp,
                             Tcl_NewStringObj("too many nested evaluations (infinite loop?)", -1));
            code = TCL_ERROR;
        } else {
            try {
                code = Proc(cd, interp, objc, objv);
            } catch (...) {
                code = handleExceptions(interp, objv, objc);
            }
        }
    }
    if (forget) Mark(Change::Anything);
    if (DeferredErrors != mark) code = EndDeferred(interp, code, mark, reported);
    return code;
}

TAV_API Tcl_Interp* GetInterp();

// ---- the one error path ----
// Every command reports a refusal by one of these; each name says what the
// user reads. They throw, and the command's Guarded<> wrapper turns the throw
// into the Tcl result and TCL_ERROR.

// Tcl's usage form: wrong # args: should be "<first `words` words> usage".
// usage may be null (no usage text).
[[noreturn]] TAV_API void ThrowUsage(int words, const char* usage = nullptr);
// Throws ThrowUsage(words, usage) unless min <= objc <= max.
TAV_API void CheckArity(int objc, int min, int max, int words, const char* usage = nullptr);
// The formatted text, used as it stands (formatted bounded into buffer).
[[noreturn]] TAV_API void ThrowMessage(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// "invalid argument: " followed by the formatted text.
[[noreturn]] TAV_API void ThrowInvalidArgument(const char* fmt, ...)
    __attribute__((format(printf, 1, 2)));
// "internal error: " followed by the formatted text.
[[noreturn]] TAV_API void ThrowInternalError(const char* fmt, ...)
    __attribute__((format(printf, 1, 2)));
// The index of word in a null-ended word table (a unique prefix does);
// otherwise Tcl's bad or ambiguous message naming entity.
TAV_API int LookupWord(Tcl_Interp* interp, Tcl_Obj* word, const char* const* table,
                       const char* entity = "option");
// "\"what\" is not available yet": a word whose area has not landed.
[[noreturn]] TAV_API void NotYet(const char* what);
// Keeps the message Tcl already left in the interpreter result.
[[noreturn]] TAV_API void ThrowKeepResult();
// Turns a TCL_ERROR from a Tcl call into ThrowKeepResult; passes other codes on.
inline int CheckTcl(int code) {
    if (code == TCL_ERROR) ThrowKeepResult();
    return code;
}

// Pushes a call frame of the namespace (not a procedure's) and pops it on
// every path.
class TAV_API NamespaceFrame {
  public:
    NamespaceFrame(Tcl_Interp* interp, Tcl_Namespace* ns);
    ~NamespaceFrame() { Pop(); }
    NamespaceFrame(const NamespaceFrame&) = delete;
    NamespaceFrame& operator=(const NamespaceFrame&) = delete;
    bool IsPushed() const { return pushed_; }
    void Pop();

  private:
    Tcl_Interp* interp_;
    Tcl_CallFrame frame_;
    bool pushed_ = false;
};

// True for tab, line feed, vertical tab, form feed, carriage return and blank.
TAV_API bool is_space(int c);

}  // namespace tav

#endif
