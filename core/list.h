// Intrusive doubly linked list with 1-based positions and a cursor: the
// element type T derives from CListEntry<T>, which holds its links and its
// list, so nothing is allocated. The cursor remembers the element last reached
// by position, so walking a list by increasing or decreasing position costs one
// step per access.
#ifndef TAV_LIST_H
#define TAV_LIST_H

#include "tavexceptions.h"

namespace tav {

template <typename T>
class CList;

inline constexpr const char* kAlreadyListed = "internal error: Element is already listed";

template <typename T>
class CListEntry {
  public:
    CListEntry() = default;
    // A copy is in no list.
    CListEntry(const CListEntry&) {}
    CListEntry& operator=(const CListEntry&) { return *this; }
    // Does not unlink: owners remove their elements first.
    ~CListEntry() = default;

    T* NextRight() const { return right_; }
    T* NextLeft() const { return left_; }
    CList<T>* GetList() const { return owner_; }
    bool IsListed() const { return left_ || right_ || owner_; }

    static T* NextRight(const CListEntry* e) { return e ? e->right_ : nullptr; }
    static T* NextLeft(const CListEntry* e) { return e ? e->left_ : nullptr; }

  private:
    friend class CList<T>;
    T* left_ = nullptr;
    T* right_ = nullptr;
    CList<T>* owner_ = nullptr;
};

template <typename T>
class CList {
  public:
    CList() = default;
    explicit CList(T* e) { ListAppend(e); }
    // The elements are neither unlinked nor freed.
    ~CList() = default;
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;

    T* ListFirst() const { return first_; }
    T* ListLast() const { return last_; }
    int ListLength() const { return length_; }

    // Element at position i; IndexOutOfRangeException(1, length) outside.
    T* ListElement(int i) {
        if (i < 1 || i > length_) throw IndexOutOfRangeException(1, length_);
        if (i == 1) return first_;
        if (cursorIdx_ != 0 && i == cursorIdx_) return cursor_;
        if (i == length_) return last_;
        const int dc = Distance(i, cursorIdx_);
        const int df = i - 1;
        const int dl = length_ - i;
        T* at;
        int pos;
        if (cursorIdx_ != 0 && dc < df && dc < dl) {
            at = cursor_;
            pos = cursorIdx_;
        } else if (df < dl) {
            at = first_;
            pos = 1;
        } else {
            at = last_;
            pos = length_;
        }
        while (pos < i && at && E(at)->right_) {
            at = E(at)->right_;
            ++pos;
        }
        while (pos > i && at && E(at)->left_) {
            at = E(at)->left_;
            --pos;
        }
        if (at) {
            cursor_ = at;
            cursorIdx_ = i;
        }
        return at;
    }

    // Position of e; 0 when e is null or not in this list.
    int ListIndex(const T* e) {
        if (!e || E(e)->owner_ != this) return 0;
        if (cursorIdx_ != 0 && e == cursor_) return cursorIdx_;
        if (cursorIdx_ == 0) {
            int steps = 0;
            const T* at = e;
            while (E(at)->left_) {
                at = E(at)->left_;
                ++steps;
            }
            if (at != first_) return 0;
            cursor_ = const_cast<T*>(e);
            cursorIdx_ = 1 + steps;
            return cursorIdx_;
        }
        const T* left = E(cursor_)->left_;
        const T* right = E(cursor_)->right_;
        for (int d = 1; left || right; ++d) {
            if (left == e) return cursorIdx_ - d;
            if (right == e) return cursorIdx_ + d;
            if (left) left = E(left)->left_;
            if (right) right = E(right)->right_;
        }
        return 0;
    }

    // Appends e; a null e is ignored, a listed one refused.
    void ListAppend(T* e) {
        if (!e) return;
        if (E(e)->IsListed()) throw kAlreadyListed;
        E(e)->owner_ = this;
        E(e)->left_ = last_;
        E(e)->right_ = nullptr;
        if (last_)
            E(last_)->right_ = e;
        else
            first_ = e;
        last_ = e;
        ++length_;
        cursor_ = e;
        cursorIdx_ = length_;
    }

    // e takes position n; n < 0 or n = length + 1 appends.
    void ListInsert(T* e, int n) {
        if (!e) return;
        if (E(e)->IsListed() || e == first_) throw kAlreadyListed;
        if (n < 0 || n == length_ + 1) {
            ListAppend(e);
            return;
        }
        T* at = ListElement(n);
        if (!at) throw NullpointerException("ListInsert", 403);
        LinkBefore(e, at);
        cursor_ = e;
        cursorIdx_ = n;
    }

    // Puts e right before pos; a null pos appends. Returns e, or null when
    // pos is not in this list (nothing changes then).
    T* ListInsertBefore(T* e, T* pos) {
        if (!pos) {
            ListAppend(e);
            return e;
        }
        if (!e) return nullptr;
        if (E(e)->IsListed() || e == first_) throw kAlreadyListed;
        if (E(pos)->owner_ != this) return nullptr;
        LinkBefore(e, pos);
        ClearCursor();
        return e;
    }

    // The same for a caller that knows the position n that e takes.
    T* ListInsertBefore(T* e, T* pos, int n) {
        if (!pos) {
            ListAppend(e);
            return e;
        }
        if (!e) return nullptr;
        if (E(e)->IsListed() || e == first_) throw kAlreadyListed;
        if (E(pos)->owner_ != this) return nullptr;
        LinkBefore(e, pos);
        cursor_ = e;
        cursorIdx_ = n;
        return e;
    }

    // Unlinks and returns the element at i; null for an empty list.
    T* ListRemove(int i) {
        if (length_ == 0) return nullptr;
        T* e = ListElement(i);
        if (!e) return nullptr;
        Unlink(e);
        return e;
    }

    // Unlinks and returns e; null when e is null or not in this list.
    T* ListRemoveElement(T* e) {
        if (!e || length_ == 0 || E(e)->owner_ != this) return nullptr;
        Unlink(e);
        return e;
    }

    void ListExchange(int a, int b) {
        if (a < 1 || a > length_ || b < 1 || b > length_)
            throw IndexOutOfRangeException(1, length_);
        if (a == b) return;
        T* p = ListElement(a);
        T* q = ListElement(b);
        Swap(p, q);
        cursor_ = q;
        cursorIdx_ = a;
    }

    // Swaps two elements of this list; elements of other lists are ignored.
    void ListExchangeElements(T* p, T* q) {
        if (!p || !q) throw NullpointerException("ListExchangeElements", 585);
        if (p == q || E(p)->owner_ != this || E(q)->owner_ != this) return;
        Swap(p, q);
        ClearCursor();
    }

    void ListInverse() {
        if (length_ == 0) return;
        for (T* at = first_; at;) {
            T* next = E(at)->right_;
            E(at)->right_ = E(at)->left_;
            E(at)->left_ = next;
            at = next;
        }
        T* first = first_;
        first_ = last_;
        last_ = first;
        if (cursorIdx_ != 0) cursorIdx_ = length_ + 1 - cursorIdx_;
    }

    // e's right neighbour; the first element for a null e.
    T* ListNextRight(const T* e) const { return e ? E(e)->right_ : first_; }

    T* currentElem() const { return cursor_; }
    int currentIdx() const { return cursorIdx_; }
    void setCurrentElem(T* e) { cursor_ = e; }
    void setCurrentIdx(int i) { cursorIdx_ = i; }

    // Forms for a list pointer that may be null.
    static T* ListFirst(const CList* l) { return l ? l->first_ : nullptr; }
    static T* ListLast(const CList* l) { return l ? l->last_ : nullptr; }
    static int ListLength(const CList* l) { return l ? l->length_ : 0; }
    static T* ListNextRight(const CList* l, const T* e) {
        return l ? l->ListNextRight(e) : nullptr;
    }
    static T* ListElement(CList* l, int i) {
        if (!l) throw NullpointerException("ListElement", 203);
        return l->ListElement(i);
    }
    static void ListAppend(CList* l, T* e) {
        if (!l) throw NullpointerException("ListAppend", 363);
        l->ListAppend(e);
    }
    static void ListInsert(CList* l, T* e, int n) {
        if (!l) throw NullpointerException("ListInsert", 390);
        l->ListInsert(e, n);
    }
    static T* ListInsertBefore(CList* l, T* e, T* pos) {
        if (!l) throw NullpointerException("ListInsertBefore", 439);
        return l->ListInsertBefore(e, pos);
    }
    static T* ListInsertBefore(CList* l, T* e, T* pos, int n) {
        if (!l) throw NullpointerException("ListInsertBefore", 481);
        return l->ListInsertBefore(e, pos, n);
    }
    static T* ListRemove(CList* l, int i) {
        if (!l) throw NullpointerException("ListRemove", 631);
        return l->ListRemove(i);
    }
    static T* ListRemoveElement(CList* l, T* e) { return l ? l->ListRemoveElement(e) : nullptr; }
    static void ListExchange(CList* l, int a, int b) {
        if (!l) throw NullpointerException("ListExchange", 528);
        l->ListExchange(a, b);
    }
    static void ListExchangeElements(CList* l, T* p, T* q) {
        if (!l) throw NullpointerException("ListExchangeElements", 585);
        l->ListExchangeElements(p, q);
    }
    static void ListInverse(CList* l) {
        if (l) l->ListInverse();
    }

  private:
    static CListEntry<T>* E(T* e) { return e; }
    static const CListEntry<T>* E(const T* e) { return e; }
    static int Distance(int a, int b) { return a > b ? a - b : b - a; }

    void ClearCursor() {
        cursor_ = nullptr;
        cursorIdx_ = 0;
    }

    // Joins a and b as neighbours; a null end updates first or last.
    void Join(T* a, T* b) {
        if (a)
            E(a)->right_ = b;
        else
            first_ = b;
        if (b)
            E(b)->left_ = a;
        else
            last_ = a;
    }

    void LinkBefore(T* e, T* pos) {
        E(e)->owner_ = this;
        Join(E(pos)->left_, e);
        Join(e, pos);
        ++length_;
    }

    void Unlink(T* e) {
        Join(E(e)->left_, E(e)->right_);
        E(e)->left_ = nullptr;
        E(e)->right_ = nullptr;
        E(e)->owner_ = nullptr;
        --length_;
        ClearCursor();
    }

    void Swap(T* p, T* q) {
        T* pl = E(p)->left_;
        T* pr = E(p)->right_;
        T* ql = E(q)->left_;
        T* qr = E(q)->right_;
        if (pr == q) {
            Join(pl, q);
            Join(q, p);
            Join(p, qr);
        } else if (qr == p) {
            Join(ql, p);
            Join(p, q);
            Join(q, pr);
        } else {
            Join(pl, q);
            Join(q, pr);
            Join(ql, p);
            Join(p, qr);
        }
    }

    T* first_ = nullptr;
    T* last_ = nullptr;
    T* cursor_ = nullptr;
    int cursorIdx_ = 0;
    int length_ = 0;
};

}  // namespace tav

#endif
