// Check and after handlers of model objects, and the context stack that
// tells a running handler what it judges.
//
// An object holds one CConstraintList per kind and event word it offers; the
// list is null until the first handler is made. The kernel runs a list with
// one of the CConstraintList::Check forms: they push a context entry on the
// owner's context stack, run the handlers in the owner's namespace and pop
// the entry on every path, exceptions included. Results: 0 passed (also for
// a null or empty list), 28 a check was false, 29 a handler failed; a handler
// that ends with an error also raises "error in event handler ..." as a plain
// message text.
//
// A handler's script may remove handlers of the list that runs it, or the
// list itself: while a list runs, removals take the handlers out of the list
// but free them only when the outermost walk of the list ends.
#ifndef TAV_CONSTR_H
#define TAV_CONSTR_H

#include <tcl.h>

#include <string>
#include <vector>

#include "def.h"
#include "hashlist.h"
#include "list.h"
#include "object.h"

namespace tav {

class CDate;
class CJob;
class CSample;
class CStation;
class CStationDown;
class CStationJob;
class CUsedSetup;

enum ConstraintType { CtCheck = 0, CtAfter = 1 };

// The code with which the `remove` word of a handler reached by its id ends.
constexpr int kConstraintRemoved = 10;

class TAV_API CConstraint : public CHashListElement<CConstraint> {
  public:
    CConstraint() = default;
    ~CConstraint();
    CConstraint(const CConstraint&) = delete;
    CConstraint& operator=(const CConstraint&) = delete;

    // Replaces the condition (reference counted; null clears it).
    void PutCondition(Tcl_Obj* condition);
    Tcl_Obj* GetCondition() const { return condition_; }

    // Replaces the stored error by a copy of text; null clears it.
    void LogError(const char* text);
    // The same with the value's string; null throws "argument is null".
    void LogError(Tcl_Obj* text);
    // The stored error; null when the last evaluation succeeded.
    const char* GetError() const { return hasError_ ? error_.c_str() : nullptr; }

    bool IsInExecution() const { return inExecution_; }
    void SetInExecution(bool flag) { inExecution_ = flag; }

  private:
    Tcl_Obj* condition_ = nullptr;
    std::string error_;
    bool hasError_ = false;
    bool inExecution_ = false;
};

class TAV_API CConstraintList : public CHashList<CConstraint> {
  public:
    explicit CConstraintList(CObject* parent);
    CConstraintList(CObject* parent, ConstraintType type, const char* eventName);
    // Clears the list; the owner frees it (through Dispose).
    ~CConstraintList();
    CConstraintList(const CConstraintList&) = delete;
    CConstraintList& operator=(const CConstraintList&) = delete;

    // Deletes every handler (deferred for a running list).
    static void Clear(CConstraintList* list);
    // Frees a list that its owner lets go of; a list that is running is freed
    // when its outermost walk ends. Null does nothing.
    static void Dispose(CConstraintList* list);

    // The handler with this id, or a new one appended under it (no
    // condition); null for a null list.
    static CConstraint* AddConstraint(CConstraintList* list, const char* id);
    static CConstraint* FindConstraint(CConstraintList* list, const char* id);
    static CConstraint* FirstConstraint(CConstraintList* list);
    // 1-based; null for a null list; the index error outside 1..length.
    static CConstraint* ConstraintAtIndex(CConstraintList* list, int i);
    static int Length(CConstraintList* list) { return list ? list->CHashList::Length() : 0; }
    // The number of handlers holding an error text.
    static int GetErrorCount(CConstraintList* list);
    // Removes and frees a handler (deferred while the list runs).
    static void DeleteConstraint(CConstraintList* list, CConstraint* handler);

    CObject* GetParent() const { return parent_.Get(); }
    const char* GetEventName() const { return eventName_.c_str(); }
    ConstraintType GetType() const { return type_; }
    bool IsRunning() const { return running_ > 0; }

    // Runs the list for a situation: 0, 28 or 29 (see above). Null or empty
    // lists give 0. The date may be null.
    static int Check(CConstraintList* list, CStationJob* stationJob, CDate* date);
    static int Check(CConstraintList* list, CStationJob* stationJob, CUsedSetup* usedSetup,
                     CDate* date);
    static int Check(CConstraintList* list, CStation* station, CDate* date);
    static int Check(CConstraintList* list, CStationDown* down, CDate* date);
    static int Check(CConstraintList* list, CSample* sample, CDate* date);

    // The depth of handler walks under way in the process; the command layer
    // defers object destruction while it is not 0.
    static int RunDepth() { return runDepth_; }
    // A user script that runs as a handler does (a setup's state source)
    // counts as a handler walk while the guard lives.
    class ScriptRun {
      public:
        ScriptRun() { ++runDepth_; }
        ~ScriptRun() { --runDepth_; }
        ScriptRun(const ScriptRun&) = delete;
        ScriptRun& operator=(const ScriptRun&) = delete;
    };

    // Runs the handlers after the context entry was pushed (command layer).
    int CheckExecute();

  private:
    friend struct ListWalk;
    // Frees the handlers and the list taken out while the list ran.
    void EndWalk();
    // Takes handler out of the list; frees it now or after the walk.
    void Drop(CConstraint* handler);

    ObjRef parent_;
    ConstraintType type_ = CtCheck;
    std::string eventName_;
    int running_ = 0;
    bool disposed_ = false;
    std::vector<CConstraint*> dropped_;
    static inline int runDepth_ = 0;
};

// ---- context stack ----

// What a handler judges: the station job, the caller's own date (a handler
// may raise it), the used setup, the down, the station (or a sample's
// source), the job and the sample. Any may be null.
class TAV_API CContextStackEntry : public CObject, public CListEntry<CContextStackEntry> {
  public:
    CContextStackEntry() = default;
    CStationJob* stationJob = nullptr;
    CDate* date = nullptr;
    CUsedSetup* usedSetup = nullptr;
    CStationDown* down = nullptr;
    CObject* station = nullptr;
    CJob* job = nullptr;
    CSample* sample = nullptr;
};

// The entries of one object; the first is the top.
class TAV_API CContextStack {
  public:
    CContextStack() = default;
    ~CContextStack();
    CContextStack(const CContextStack&) = delete;
    CContextStack& operator=(const CContextStack&) = delete;

    void Push(CDate* date);
    void Push(CStationJob* stationJob, CDate* date);
    void Push(CStation* station, CDate* date);
    void Push(CStationDown* down, CDate* date);
    void Push(CSample* sample, CDate* date);
    void Push(CStationJob* stationJob, CUsedSetup* usedSetup, CDate* date);
    // Removes and frees the top entry; nothing on an empty stack.
    void Pop();

    CContextStackEntry* Top() const { return entries_.ListFirst(); }
    int Depth() const { return entries_.ListLength(); }
    CStationJob* GetSJob() const { return Top() ? Top()->stationJob : nullptr; }
    CObject* GetStation() const { return Top() ? Top()->station : nullptr; }
    CJob* GetJob() const { return Top() ? Top()->job : nullptr; }
    CStationDown* GetDownObj() const { return Top() ? Top()->down : nullptr; }
    CSample* GetSample() const { return Top() ? Top()->sample : nullptr; }
    CUsedSetup* GetUsedSetup() const { return Top() ? Top()->usedSetup : nullptr; }
    CDate* GetDate() const { return Top() ? Top()->date : nullptr; }

  private:
    CContextStackEntry* PushEntry(CDate* date);
    CList<CContextStackEntry> entries_;
};

// The context stack of an object, made with its record on first use; null
// for an object without a Tcl record (defined in tavtcl).
TAV_API CContextStack* GetContextStack(CObject* object);

}  // namespace tav

#endif
