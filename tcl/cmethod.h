// Methods seen from Tcl: a method's condition (a script) and its run in the
// method's object namespace, the walk that runs the conditions after an
// event, the class command `method` and the object commands of methods.
//
// The conditions of one event run newest method first, over the methods as
// they stood when the walk began; the first Tcl error ends the walk and the
// step. return, break and continue count as success, and a condition's value
// is not used: a condition acts through its effects. Conditions may change
// the model, methods included: a method made by a condition runs from the
// next event on, one deleted before its turn does not run, and one whose
// command its own condition deletes is destroyed when that condition returns.
#ifndef TAV_CMETHOD_H
#define TAV_CMETHOD_H

#include <tcl.h>

#include "def.h"
#include "method.h"
#include "property.h"
#include "tclobjptr.h"

namespace tav {

class TAV_API CTclMethod : public CMethod {
  public:
    // What EvalCondition answers for a method that does not run.
    static constexpr int kSkipped = 2;

    // A new method: the empty condition, waiting for any event type.
    CTclMethod();
    ~CTclMethod() override;

    // The condition; a method made by `method` always has one (the empty
    // script when none was set).
    Tcl_Obj* GetConditionObj() const { return condition_.get(); }
    // Holds script, releases the old condition.
    void PutConditionObj(Tcl_Obj* script) { condition_.reset(script); }
    // Releases the condition and leaves it null. The Tcl record stays: this
    // is not CObject::CleanUp.
    void CleanUp() { condition_.reset(); }
    // Forms for a method that may be null: the getter answers null, the
    // setter throws NullpointerException naming "PutConditionObj".
    static Tcl_Obj* GetConditionObj(const CTclMethod* m) {
        return m ? m->GetConditionObj() : nullptr;
    }
    static void PutConditionObj(CTclMethod* m, Tcl_Obj* script);

    // The object namespace, made when missing; null when Tcl refuses (its
    // reason in the interpreter result) or the method has no command.
    Tcl_Namespace* GetNamespace();
    static PropertyManager<CTclMethod>& getPropManager() { return MethodProperties(); }

    // Runs the condition after an event of that type in a call frame of the
    // method's namespace. kSkipped when the method waits for another type
    // or its command is gone; else the code of the evaluation. On TCL_ERROR
    // the result ends with a line naming the method, and the error
    // information tells the namespace and the script line.
    int EvalCondition(Tcl_Interp* interp, EventType type);

    // True while the condition runs. A command deleted meanwhile makes the
    // method an orphan, destroyed by the walk once the condition returns.
    bool IsRunning() const { return running_; }
    bool IsOrphan() const { return orphan_; }
    void MakeOrphan() { orphan_ = true; }

  private:
    TclObjPtr condition_;
    bool running_ = false;
    bool orphan_ = false;
};

// Runs the conditions of the methods waiting for type, newest first. Returns
// the first method whose condition ended in a Tcl error, its message in the
// interpreter result; an empty reference when none did. The method may be
// gone already (its condition deleted it): the reference then still has its
// Address but no longer Gets it. Nothing runs, and nothing is allocated, when
// there are no methods.
TAV_API ObjRef ScanMethodConditions(Tcl_Interp* interp, EventType type);

// Gives a method its command under an automatic name "method<n>" and makes
// its namespace; the result is the name. On TCL_ERROR the method is
// destroyed.
TAV_API int CreateMethodCmd(CObject* method, Tcl_Interp* interp);
// Delete procedure of a method's command: destroys the method, while
// handlers run when they end, and while its own condition runs once that
// returns.
TAV_API void DeleteMethod(ClientData method);
// The object command of every method (client data: the method).
TAV_API int MethodCmd(ClientData method, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
// Sets the name counter back to 1.
TAV_API void MethodIdReset();
// Model reset: deletes every method with its command and namespace; names
// from 1.
TAV_API void Init_Method(Tcl_Interp* interp);
// Registers `method`.
TAV_API int method_Init(Tcl_Interp* interp);

}  // namespace tav

#endif
