// List of element pointers whose nodes are recycled: for elements that sit in
// several lists at once or carry no links of their own (the station scan
// lists, the needs of a network, route stacks). A released node goes onto the
// free stack of its element type and is handed out again by the next node of
// that type; nodes never go back to the heap. Positions are 1-based; the list
// remembers the node last reached by position (the cursor).
#ifndef TAV_TAVLIST_H
#define TAV_TAVLIST_H

#include <cstring>
#include <new>

#include "def.h"
#include "tavexceptions.h"

namespace tav {

// A free stack of nodes of one element type.
class FreeMemoryStack {
  public:
    explicit FreeMemoryStack(const char* typeName) : type_(typeName) {}

    void push(void* node) {
        Free* f = new (node) Free;
        f->next = head_;
        head_ = f;
        ++count_;
    }
    void* pop() {
        if (count_ == 0) return nullptr;
        Free* f = head_;
        head_ = f->next;
        --count_;
        return f;
    }
    int getCount() const { return count_; }
    const char* getType() const { return type_; }
    FreeMemoryStack* getNext() const { return next_; }

  private:
    friend class ListEntryAdmin;
    struct Free {
        Free* next;
    };
    Free* head_ = nullptr;
    int count_ = 0;
    FreeMemoryStack* next_ = nullptr;
    const char* type_;
};

// The pool registry of one node type: its stacks, keyed by type name.
class ListEntryAdmin {
  public:
    constexpr ListEntryAdmin() = default;
    ListEntryAdmin(const ListEntryAdmin&) = delete;
    ListEntryAdmin& operator=(const ListEntryAdmin&) = delete;

    void push(void* node, const char* typeName) {
        FreeMemoryStack* s = find(typeName);
        if (!s) {
            // kept for the life of the process
            s = new FreeMemoryStack(typeName);
            s->next_ = first_;
            first_ = s;
            ++count_;
        }
        s->push(node);
    }
    void* pop(const char* typeName) {
        FreeMemoryStack* s = find(typeName);
        return s ? s->pop() : nullptr;
    }
    int getStackCount() const { return count_; }
    // Free nodes of that type.
    int getFreeCount(const char* typeName) const {
        const FreeMemoryStack* s = find(typeName);
        return s ? s->getCount() : 0;
    }

  private:
    FreeMemoryStack* find(const char* typeName) const {
        for (FreeMemoryStack* s = first_; s; s = s->next_)
            if (s->type_ == typeName || std::strcmp(s->type_, typeName) == 0) return s;
        return nullptr;
    }
    FreeMemoryStack* first_ = nullptr;
    int count_ = 0;
};

// The name of T; available for incomplete types too.
template <typename T>
const char* ListTypeName() {
    return __PRETTY_FUNCTION__;
}

// A node. Exported so that both libraries share one pool per type.
template <typename T>
class TAV_TEMPLATE_API ListEntry {
  public:
    explicit ListEntry(T* element) : element_(element) {}
    ListEntry(const ListEntry&) = delete;
    ListEntry& operator=(const ListEntry&) = delete;

    static void* operator new(std::size_t size) {
        if (void* node = entryAdmin.pop(ListTypeName<T>())) return node;
        return ::operator new(size);
    }
    static void operator delete(void* node) {
        if (node) entryAdmin.push(node, ListTypeName<T>());
    }

    T* getElement() const { return element_; }
    ListEntry* getPrev() const { return prev_; }
    ListEntry* getNext() const { return next_; }

    static inline constinit ListEntryAdmin entryAdmin{};

  private:
    template <typename>
    friend class TavList;
    template <typename>
    friend class ListIteraor;
    ListEntry* prev_ = nullptr;
    ListEntry* next_ = nullptr;
    T* element_;
};

template <typename T>
class TavList {
  public:
    using Node = ListEntry<T>;

    TavList() = default;
    ~TavList() { clear(); }
    TavList(const TavList&) = delete;
    TavList& operator=(const TavList&) = delete;

    void append(T* e) {
        Node* n = new Node(e);
        n->prev_ = tail_;
        if (tail_)
            tail_->next_ = n;
        else
            head_ = n;
        tail_ = n;
        ++length_;
        SetCursor(n, length_);
    }

    void prepend(T* e) {
        Node* n = new Node(e);
        n->next_ = head_;
        if (head_)
            head_->prev_ = n;
        else
            tail_ = n;
        head_ = n;
        ++length_;
        SetCursor(n, 1);
    }

    // e takes position n (1..length).
    void insert(T* e, int n) {
        if (n < 1 || n > length_) throw IndexOutOfRangeException(1, length_);
        if (n == 1) {
            prepend(e);
            return;
        }
        Node* at = getNodeAtIdx(n);
        Node* node = new Node(e);
        node->prev_ = at->prev_;
        node->next_ = at;
        at->prev_->next_ = node;
        at->prev_ = node;
        ++length_;
        SetCursor(node, n);
    }

    // Node-level edits, for members that remember their nodes: no walk. The
    // cursor is dropped where the position is not known.
    // e at the end; its node.
    Node* appendNode(T* e) {
        append(e);
        return tail_;
    }
    // e before the node at (at the end for null); its node.
    Node* insertBefore(Node* at, T* e) {
        if (!at) return appendNode(e);
        if (at == head_) {
            prepend(e);
            SetCursor(nullptr, -1);
            return head_;
        }
        Node* node = new Node(e);
        node->prev_ = at->prev_;
        node->next_ = at;
        at->prev_->next_ = node;
        at->prev_ = node;
        ++length_;
        SetCursor(nullptr, -1);
        return node;
    }
    // Unlinks and releases n, a node of this list.
    void removeNode(Node* n) {
        if (n->prev_)
            n->prev_->next_ = n->next_;
        else
            head_ = n->next_;
        if (n->next_)
            n->next_->prev_ = n->prev_;
        else
            tail_ = n->prev_;
        n->prev_ = n->next_ = nullptr;
        --length_;
        SetCursor(nullptr, -1);
        delete n;
    }

    // The node at i; the cursor does not move.
    Node* getNodeAtIdx(int i) const {
        if (i < 1 || i > length_) throw IndexOutOfRangeException(1, length_);
        if (i == 1) return head_;
        if (i == length_) return tail_;
        const bool hasCursor = cursor_ && cursorIdx_ > 0;
        const int j = cursorIdx_;
        const int lo = hasCursor ? j / 2 : length_;
        const int hi = hasCursor ? (length_ + j) / 2 : 1;
        Node* at;
        if (i < lo) {
            at = head_;
            for (int k = 1; k < i; ++k) at = at->next_;
        } else if (i < hi) {
            at = cursor_;
            for (int k = j; k > i; --k) at = at->prev_;
            for (int k = j; k < i; ++k) at = at->next_;
        } else {
            at = tail_;
            for (int k = length_; k > i; --k) at = at->prev_;
        }
        return at;
    }

    T* getElementAtIdx(int i) {
        Node* n = getNodeAtIdx(i);
        SetCursor(n, i);
        return n->element_;
    }

    // Position of the first node holding e; 0 when absent.
    int getIdx(const T* e) {
        int i = 1;
        for (Node* n = head_; n; n = n->next_, ++i) {
            if (n->element_ == e) {
                SetCursor(n, i);
                return i;
            }
        }
        return 0;
    }

    bool contains(const T* e) const {
        if (!e || length_ == 0) return false;
        if (tail_->element_ == e || (cursor_ && cursor_->element_ == e)) return true;
        for (Node* n = head_; n; n = n->next_)
            if (n->element_ == e) return true;
        return false;
    }

    bool removeElementAtIdx(int i) {
        if (i < 1 || i > length_) throw IndexOutOfRangeException(1, length_);
        delete Detach(i);
        return true;
    }

    // Unlinks the node at i and hands it over (not released); null outside.
    Node* popNode(int i) {
        if (i < 1 || i > length_) return nullptr;
        return Detach(i);
    }

    T* pop(int i) {
        Node* n = popNode(i);
        if (!n) return nullptr;
        T* e = n->element_;
        delete n;
        return e;
    }

    T* getFirst() const { return head_ ? head_->element_ : nullptr; }
    T* getLast() const { return tail_ ? tail_->element_ : nullptr; }
    int getLength() const { return length_; }

    void clear() {
        if (length_ == 0 && !head_) return;
        for (Node* n = head_; n;) {
            Node* next = n->next_;
            delete n;
            n = next;
        }
        head_ = tail_ = nullptr;
        length_ = 0;
        SetCursor(nullptr, -1);
    }

    // For tests and diagnostics.
    const Node* cursorNode() const { return cursor_; }
    int cursorIdx() const { return cursorIdx_; }

  private:
    template <typename>
    friend class ListIteraor;

    void SetCursor(Node* n, int i) {
        cursor_ = n;
        cursorIdx_ = i;
    }

    Node* Detach(int i) {
        Node* n;
        if (length_ == 1) {
            n = head_;
            head_ = tail_ = nullptr;
        } else {
            if (i == length_)
                n = tail_;
            else if (i == 1)
                n = head_;
            else if (cursor_ && cursorIdx_ == i)
                n = cursor_;
            else
                n = getNodeAtIdx(i);
            if (n->prev_)
                n->prev_->next_ = n->next_;
            else
                head_ = n->next_;
            if (n->next_)
                n->next_->prev_ = n->prev_;
            else
                tail_ = n->prev_;
        }
        n->prev_ = n->next_ = nullptr;
        --length_;
        if (length_ == 0 || cursorIdx_ >= i) SetCursor(nullptr, -1);
        return n;
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    Node* cursor_ = nullptr;
    int cursorIdx_ = -1;
    int length_ = 0;
};

// Walks a list from its head.
template <typename T>
class ListIteraor {
  public:
    explicit ListIteraor(const TavList<T>& list) : list_(&list), at_(list.head_) {}
    void reset() { at_ = list_->head_; }
    // Stores the next element and returns true, or stores null at the end.
    bool iterate(T** out) {
        if (!at_) {
            if (out) *out = nullptr;
            return false;
        }
        if (out) *out = at_->element_;
        at_ = at_->next_;
        return true;
    }

  private:
    const TavList<T>* list_;
    ListEntry<T>* at_;
};

}  // namespace tav

#endif
