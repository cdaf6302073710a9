// A comment: a model object whose text is its display name.
#ifndef TAV_COMMENT_H
#define TAV_COMMENT_H

#include <cstddef>

#include "object.h"

namespace tav {

class TAV_API CComment : public CObject {
  public:
    static void* operator new(std::size_t size) {
        return CObject::operator new(size, CommentAdmin);
    }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }
};

}  // namespace tav

#endif
