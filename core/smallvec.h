// A vector of trivially copyable elements that keeps its first N elements
// inside the owner and moves to the heap only beyond them.
#ifndef TAV_SMALLVEC_H
#define TAV_SMALLVEC_H

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace tav {

// A null heap_ means the elements live in inline_, and Data() makes that choice on each access, so
// no pointer into the object itself is stored. PushBack doubles a full buffer through Grow, while
// Release and Take free or hand over the heap block. References and iterators go stale when an
// append grows the buffer.
template <typename T, int N>
class CSmallVec {
    // Grow and Take copy elements as raw bytes, and no element destructor is run.
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    static_assert(N > 0);

  public:
    CSmallVec() = default;
    ~CSmallVec() { Release(); }
    CSmallVec(const CSmallVec&) = delete;
    CSmallVec& operator=(const CSmallVec&) = delete;
    CSmallVec(CSmallVec&& other) noexcept { Take(other); }
    CSmallVec& operator=(CSmallVec&& other) noexcept {
        if (this != &other) {
            Release();
            Take(other);
        }
        return *this;
    }

    int Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    T& operator[](int i) { return Data()[i]; }
    const T& operator[](int i) const { return Data()[i]; }
    T* begin() { return Data(); }
    T* end() { return Data() + size_; }
    const T* begin() const { return Data(); }
    const T* end() const { return Data() + size_; }

    T& PushBack(const T& value) {
        if (size_ == capacity_) Grow();
        T* slot = Data() + size_++;
        *slot = value;
        return *slot;
    }
    // Keeps the heap buffer for reuse.
    void Clear() { size_ = 0; }

  private:
    T* Data() { return heap_ ? heap_ : inline_; }
    const T* Data() const { return heap_ ? heap_ : inline_; }

    void Grow() {
        // Keeps the doubling within int: 2^29 still grows to 2^30, but 2^30 would overflow.
        if (capacity_ > (1 << 29)) throw std::bad_alloc();
        const int capacity = capacity_ * 2;
        T* fresh = static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(capacity)));
        if (!fresh) throw std::bad_alloc();
        std::memcpy(static_cast<void*>(fresh), Data(), sizeof(T) * static_cast<size_t>(size_));
        // Freed only after the copy, since Data() may have been this block; on the first growth it
        // is null, which free ignores.
        std::free(heap_);
        heap_ = fresh;
        capacity_ = capacity;
    }
    void Release() {
        std::free(heap_);
        heap_ = nullptr;
        size_ = 0;
        capacity_ = N;
    }
    // Overwrites heap_ without freeing it, so the caller must hold no block.
    void Take(CSmallVec& other) {
        size_ = other.size_;
        capacity_ = other.capacity_;
        heap_ = other.heap_;
        if (!heap_)
            std::memcpy(static_cast<void*>(inline_), other.inline_,
                        sizeof(T) * static_cast<size_t>(size_));
        // Leaves other empty and reusable, and keeps its destructor from freeing the block taken
        // here.
        other.heap_ = nullptr;
        other.size_ = 0;
        other.capacity_ = N;
    }

    T* heap_ = nullptr;
    int size_ = 0;
    int capacity_ = N;
    T inline_[N];
};

}  // namespace tav

#endif
