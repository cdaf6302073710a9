// Cost objects: key figures of a model, worked out only when they are read.
// A cost is a value set by hand (type user), one of 37 figures computed from
// the job and station monitors and the jobs' due dates, or the value of a Tcl
// script (type function). It covers either every job, machine and queue of
// the model (`all`) or those appended to it by name (its resources).
//
// Resources. A resource holds the object it was resolved to (one reference,
// so that `del` refuses it) and the name it was appended under. An object
// that went by other means (its command renamed away, the model reset) reads
// as unresolved, and its reference is not given back. `initlinks` drops every
// reference; the next evaluation looks the names up again, as it does after
// an evaluation that met an object that is gone. The figure walks skip
// unresolved resources; the lengths count them.
//
// Function scripts run in the cost's namespace and count as a handler walk
// while they run: objects they delete are destroyed when the outermost
// command returns, and commands that reset the model or run the kernel are
// refused. A function cost read again while its own script runs answers its
// current value. Reading a function cost never fails: the script's error is
// kept for the `error` word.
#ifndef TAV_CCOST_H
#define TAV_CCOST_H

#include <tcl.h>

#include "cconv.h"
#include "def.h"
#include "list.h"
#include "object.h"
#include "property.h"
#include "tclobjptr.h"

namespace tav {

class CJob;
class CStation;

// An object appended to a cost by name.
class TAV_API CRessource : public CObject, public CListEntry<CRessource> {
  public:
    static void* operator new(std::size_t size) {
        return CObject::operator new(size, RessourceAdmin);
    }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    // Resolved to object (may be null), which takes one reference.
    CRessource(CObject* object, Tcl_Obj* name);
    // Gives the reference back while the object lives.
    ~CRessource() override;
    CRessource(const CRessource&) = delete;
    CRessource& operator=(const CRessource&) = delete;

    Tcl_Obj* GetName() const { return name_.get(); }
    // The object while it lives; null when unresolved or gone.
    CObject* GetObject() const { return ref_.Get(); }
    // Resolved once, and its object gone since.
    bool IsLost() const { return object_ && !ref_.IsAlive(); }
    // Drops the reference (when the object lives) and becomes unresolved.
    void Unresolve();
    // Unresolved: looks the name up as a command and keeps the object when it
    // is a live one of registry. True when resolved afterwards.
    bool FindRessource(Tcl_Interp* interp, CAdmin* registry);

  private:
    CObject* object_ = nullptr;  // the object the reference was taken on
    ObjRef ref_;
    TclObjPtr name_;
};

// A cursor over the objects of one kind: the registry position with `all`,
// else the list position.
struct CResSearch {
    CObject* object = nullptr;
    CRessource* entry = nullptr;
    bool started = false;
    void Init() { *this = CResSearch{}; }
};

class TAV_API CCost : public CObject {
  public:
    static void* operator new(std::size_t size) { return CObject::operator new(size, CostAdmin); }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    CCost();
    ~CCost() override;
    CCost(const CCost&) = delete;
    CCost& operator=(const CCost&) = delete;

    static PropertyManager<CCost>& getPropManager() { return CostProperties(); }

    int PutValue(double x) {
        value_ = x;
        return 1;
    }
    int PutType(CostType t) {
        type_ = t;
        return 1;
    }
    int PutAll(bool b) {
        all_ = b;
        return 1;
    }
    int PutOptimize(bool b) {
        optimize_ = b;
        return 1;
    }
    CostType GetType() const { return type_; }
    // The value as it stands, without an update.
    double GetStoredValue() const { return value_; }
    bool GetAll() const { return all_; }
    bool GetOptimize() const { return optimize_; }
    bool GetLinksInvalid() const { return linksInvalid_; }
    Tcl_Obj* GetFunctionObj() const { return function_.get(); }
    Tcl_Obj* GetLastErrorObj() const { return lastError_.get(); }
    // Takes script and drops the last error.
    void PutFunctionObj(Tcl_Obj* script);

    // Update, then the value.
    double GetValue(Tcl_Interp* interp);
    // Resolves the resources when needed (without `all`) and computes the
    // value of the type; user keeps the value.
    void Update(Tcl_Interp* interp);
    // The object namespace, made when missing; null when Tcl refuses (its
    // reason in the interpreter result) or the cost has no command.
    Tcl_Namespace* GetNamespace();
    // Runs the function script (see the top of the file).
    void EvalFunctionObj(Tcl_Interp* interp);
    // True while the function script runs.
    bool IsRunning() const { return running_; }
    // The command went: nothing is written after a script that deleted it.
    void MarkCommandGone() { commandGone_ = true; }

    // Appends the job, machine or queue of that command name; throws.
    void AppendRessource(Tcl_Interp* interp, Tcl_Obj* name);
    // Removes the resource of that name (machines, queues, then jobs); throws.
    void RemoveRessource(Tcl_Interp* interp, Tcl_Obj* name);
    void ClearJob() { Clear(jobs_); }
    void ClearMachine() { Clear(machines_); }
    void ClearQueue() { Clear(queues_); }
    // Every resource unresolved, links invalid.
    void InitLinks();
    // Only while links are invalid: resolves jobs, machines and queues.
    void FindRessources(Tcl_Interp* interp);

    // One step of a walk; null at the end. With `all` the registry from its
    // oldest object on, else the resolved resources in append order.
    CJob* GetNextJob(CResSearch& cursor);
    CStation* GetNextMachine(CResSearch& cursor);
    CStation* GetNextQueue(CResSearch& cursor);
    // Jobs with at least one station stay.
    CJob* GetNextUsedJob(CResSearch& cursor);
    // The registry counts with `all`, else the list lengths.
    int GetJobLength() const;
    int GetMachineLength() const;
    int GetQueueLength() const;
    int GetJobLengthUsed();

    CList<CRessource>& Jobs() { return jobs_; }
    CList<CRessource>& Machines() { return machines_; }
    CList<CRessource>& Queues() { return queues_; }

    // Clears the lists, releases the function and the last error.
    void CleanUp();

  private:
    static void Clear(CList<CRessource>& list);
    static void InitList(CList<CRessource>& list);
    void FindList(Tcl_Interp* interp, CList<CRessource>& list, CAdmin* registry);
    CObject* Next(CResSearch& cursor, CAdmin* registry, CList<CRessource>& list);
    void ComputeFigure();

    double value_ = 0.0;
    CostType type_ = CoUser;
    CList<CRessource> jobs_;
    CList<CRessource> queues_;
    CList<CRessource> machines_;
    bool all_ = false;
    bool optimize_ = false;
    bool linksInvalid_ = false;
    bool running_ = false;
    bool commandGone_ = false;
    TclObjPtr function_;
    TclObjPtr lastError_;
};

// Registers `cost`.
TAV_API int cost_Init(Tcl_Interp* interp);
// Model reset: deletes every cost object and makes the six standard ones
// (cost100 to cost105, names from 100); the name counter starts at 1 again.
TAV_API void Init_Cost(Tcl_Interp* interp);
// Gives a cost object a command under the next automatic name and makes its
// namespace; the result is the name.
TAV_API int CreateCostCmd(CObject* cost, Tcl_Interp* interp);
// Delete procedure of a cost's command.
TAV_API void DeleteCost(ClientData cost);
// The object command of every cost (client data: the cost).
TAV_API int CostCmd(ClientData cost, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

}  // namespace tav

#endif
