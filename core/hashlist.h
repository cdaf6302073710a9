// Ordered list of named elements: a CList for the order and a string-keyed
// CHashTable for the ids. Ids may be glob patterns (FindMatch). The hash list
// owns neither its elements nor their memory; the element type T derives from
// CHashListElement<T>, which carries the links, the owner and the id entry.
#ifndef TAV_HASHLIST_H
#define TAV_HASHLIST_H

#include <stdexcept>

#include "hash.h"
#include "list.h"
#include "tavexceptions.h"

namespace tav {

template <typename T>
class CHashList;

template <typename T>
class CHashListElement : public CListEntry<T> {
  public:
    CHashListElement() = default;
    // A copy belongs to no hash list.
    CHashListElement(const CHashListElement& other) : CListEntry<T>(other) {}
    CHashListElement& operator=(const CHashListElement&) { return *this; }
    ~CHashListElement() { Remove(); }

    // The id; null while the element has none.
    const char* GetId() const { return idEntry_ ? idEntry_->GetKey() : nullptr; }
    CHashList<T>* GetHashList() const { return hashList_; }

    void PutId(const char* name) {
        if (!hashList_) throw "internal error: different hashlists";
        hashList_->PutElementId(Self(), name);
    }
    T* Remove() { return hashList_ ? hashList_->RemoveElement(Self()) : nullptr; }
    void MoveToIndex(int n) {
        if (!hashList_) throw "error: list does not contain this element";
        hashList_->MoveElementToIndex(Self(), n);
    }
    int GetIndex() { return hashList_ ? hashList_->GetIndex(Self()) : 0; }

  private:
    friend class CHashList<T>;
    T* Self() { return static_cast<T*>(this); }

    CHashList<T>* hashList_ = nullptr;
    CHashEntry* idEntry_ = nullptr;
};

template <typename T>
class CHashList {
  public:
    CHashList() = default;
    CHashList(const CHashList&) = delete;
    CHashList& operator=(const CHashList&) = delete;
    // Detaches the elements, so none points into the freed list.
    ~CHashList() {
        while (T* e = list_.ListFirst()) {
            list_.ListRemoveElement(e);
            Elem(e)->hashList_ = nullptr;
            Elem(e)->idEntry_ = nullptr;
        }
    }

    T* ListFirst() const { return list_.ListFirst(); }
    T* ListLast() const { return list_.ListLast(); }
    int Length() const { return list_.ListLength(); }
    T* ElementAtIndex(int i) { return list_.ListElement(i); }
    int GetIndex(const T* e) { return list_.ListIndex(e); }

    // The element whose id is name; null if none.
    T* FindElement(const char* name) const {
        if (!name) return nullptr;
        CHashEntry* entry = ids_.Find(name);
        return entry ? static_cast<T*>(entry->GetPointerValue()) : nullptr;
    }

    // The element whose id is name, else the one whose id is the most
    // specific pattern matching name; null if none.
    T* FindMatch(const char* name) {
        if (!name) return nullptr;
        CHashEntry* entry = ids_.FindMatch(name, nullptr);
        return entry ? static_cast<T*>(entry->GetPointerValue()) : nullptr;
    }

    // Appends e under the id name; null (nothing added) for a null e, a used
    // id, or an element that is in a list already.
    T* AddElement(const char* name, T* e) {
        if (!e) return nullptr;
        if (!name) throw std::invalid_argument("internal argument must not be null");
        if (ids_.Find(name) || Elem(e)->hashList_ || Elem(e)->IsListed()) return nullptr;
        Elem(e)->hashList_ = this;
        PutElementId(e, name);
        list_.ListAppend(e);
        return e;
    }

    void PutElementId(T* e, const char* name) {
        if (!e || !name) throw std::invalid_argument("internal argument must not be null");
        if (Elem(e)->hashList_ != this) throw "internal error: different hashlists";
        CHashEntry* existing = ids_.Find(name);
        if (existing) {
            if (existing->GetPointerValue() == e) return;
            throw "internal error: duplicate names";
        }
        CHashEntry* entry = ids_.Create(name);
        entry->SetValue(e);
        if (Elem(e)->idEntry_) ids_.DeleteEntry(Elem(e)->idEntry_);
        Elem(e)->idEntry_ = entry;
    }

    // Takes e out of the list and frees its id; null when e is not here.
    T* RemoveElement(T* e) {
        if (!e || Elem(e)->hashList_ != this) return nullptr;
        list_.ListRemoveElement(e);
        if (Elem(e)->idEntry_) ids_.DeleteEntry(Elem(e)->idEntry_);
        Elem(e)->idEntry_ = nullptr;
        Elem(e)->hashList_ = nullptr;
        return e;
    }

    // Destroys e (its destructor takes it out of the list).
    void DeleteElement(T* e) {
        if (!e) throw NullpointerException("DeleteElement", 210);
        delete e;
    }

    // Moves e to position n; a negative n moves it to the end.
    void MoveElementToIndex(T* e, int n) {
        const int length = list_.ListLength();
        if (n == 0 || n > length) throw IndexOutOfRangeException(1, length);
        if (!e || Elem(e)->hashList_ != this || !list_.ListRemoveElement(e))
            throw "error: list does not contain this element";
        list_.ListInsert(e, n);
    }

  private:
    static CHashListElement<T>* Elem(T* e) { return e; }

    CList<T> list_;
    CHashTable ids_;
};

}  // namespace tav

#endif
