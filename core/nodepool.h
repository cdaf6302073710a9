// An allocator for node containers (std::map, std::set) whose nodes come and
// go on the hot path: a freed node is kept for the next insert of its type
// instead of going back to the heap.
#ifndef TAV_NODEPOOL_H
#define TAV_NODEPOOL_H

#include <cstddef>
#include <memory>

namespace tav {

template <typename T>
struct CNodePool {
    static_assert(sizeof(T) >= sizeof(void*) && alignof(T) >= alignof(void*));
    using value_type = T;

    CNodePool() = default;
    template <typename U>
    CNodePool(const CNodePool<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n == 1 && Head()) {
            void* node = Head();
            Head() = *static_cast<void**>(node);
            return static_cast<T*>(node);
        }
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n != 1) {
            std::allocator<T>().deallocate(p, n);
            return;
        }
        *reinterpret_cast<void**>(p) = Head();
        Head() = p;
    }

    template <typename U>
    bool operator==(const CNodePool<U>&) const noexcept {
        return true;
    }

  private:
    // one list per node type; the nodes stay for the process
    static void*& Head() {
        static void* head = nullptr;
        return head;
    }
};

}  // namespace tav

#endif
