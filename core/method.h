// A method: a user script bound to an event type. After an executed event
// the run loop runs the conditions of the methods that wait for that type
// or for any type, newest first. The kernel side holds only the type; the
// condition, its namespace and its evaluation belong to the Tcl layer
// (CTclMethod).
#ifndef TAV_METHOD_H
#define TAV_METHOD_H

#include <cstddef>

#include "def.h"
#include "object.h"

namespace tav {

class TAV_API CMethod : public CObject {
  public:
    // Methods live in MethodAdmin.
    static void* operator new(std::size_t size) { return CObject::operator new(size, MethodAdmin); }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    CMethod();
    ~CMethod() override;
    CMethod(const CMethod&) = delete;
    CMethod& operator=(const CMethod&) = delete;

    // The event type the method waits for; EvNone: any type.
    EventType GetOnEvType() const { return onEvType_; }
    void PutOnEvType(EventType type) { onEvType_ = type; }
    // Whether an event of that type is the method's: its own type, or any.
    bool WaitsFor(EventType type) const { return onEvType_ == EvNone || onEvType_ == type; }

    // Forms for a method that may be null: the getter answers EvNone, the
    // setter throws NullpointerException naming "PutOnEvType".
    static EventType GetOnEvType(const CMethod* m) { return m ? m->onEvType_ : EvNone; }
    static void PutOnEvType(CMethod* m, EventType type);

  private:
    EventType onEvType_ = EvNone;
};

}  // namespace tav

#endif
