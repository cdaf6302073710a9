/*
 * Defines the version numbers and CString, which keeps its null state in a flag apart from its
 * malloc buffer, copies through the const char* assignment and moves by handing the buffer over.
 */
#include "def.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "tavexceptions.h"

namespace tav {

int MajorVersion = 3;
int MinorVersion = 4;

CString::CString(const CString& other) {
    if (!other.isNull_) *this = other.buffer_;
}

CString::CString(CString&& other) noexcept
    : buffer_(std::exchange(other.buffer_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      isNull_(std::exchange(other.isNull_, true)) {}

CString& CString::operator=(const CString& other) {
    if (this != &other) *this = other.GetString();
    return *this;
}

CString& CString::operator=(CString&& other) noexcept {
    if (this != &other) {
        std::free(buffer_);
        buffer_ = std::exchange(other.buffer_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        isNull_ = std::exchange(other.isNull_, true);
    }
    return *this;
}

CString::~CString() {
    std::free(buffer_);
}

char* CString::operator=(const char* text) {
    if (!text) {
        // The returned buffer may still hold the former text, so only GetString shows that the
        // string is null.
        isNull_ = true;
        return buffer_;
    }
    const size_t length = std::strlen(text);
    if (length >= static_cast<size_t>(INT_MAX)) throw InternalErrorException("text too long");
    const int needed = static_cast<int>(length) + 1;
    if (!buffer_ || capacity_ < needed) {
        // text may lie in the old buffer only when it fits, so it is not freed under us
        char* grown = static_cast<char*>(std::malloc(needed));
        // Thrown before the old buffer is freed, so the string stays unchanged.
        if (!grown) throw std::bad_alloc();
        std::free(buffer_);
        buffer_ = grown;
        capacity_ = needed;
    }
    // The ranges may overlap: assigning GetString() + 2 of a string holding abcdef moves cdef and
    // its terminator to the front.
    std::memmove(buffer_, text, length + 1);
    isNull_ = false;
    return buffer_;
}

}  // namespace tav
