/*
 * Tags new methods as OtMethod and sets the awaited event type, throwing for a null method.
 */
#include "method.h"

#include "tavexceptions.h"

namespace tav {

CMethod::CMethod() {
    PutObjType(OtMethod);
}

CMethod::~CMethod() = default;

void CMethod::PutOnEvType(CMethod* m, EventType type) {
    if (!m) throw NullpointerException("PutOnEvType", -1);
    m->onEvType_ = type;
}

}  // namespace tav
