/*
 * Serves the memory of registry objects and keeps the lists of live ones. Operator new takes a
 * block from the registry and notes it as pending; the CObject constructor finds it there by
 * address and links the object in as the newest. On deletion the object is unlinked, by Retire or
 * by operator delete, and its block goes to a free list that TakeBlock draws on first. The header
 * before each block carries this state across the object's lifetime, so operator delete can still
 * read it after the destructors have run.
 */
#include "object.h"

#include <cstring>
#include <new>

#include "krnlup.h"
#include "tavexceptions.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TAV_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define TAV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define TAV_POISON(p, n) ((void)(p), (void)(n))
#define TAV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace tav {

using detail::kHeaderSize;
using detail::ObjHeader;

namespace {

// Blocks handed out by operator new whose CObject has not been constructed
// yet. The constructor finds its block here (allocation and construction may
// nest while constructor arguments or members create objects).
constexpr int kMaxPending = 64;
constinit ObjHeader* pending[kMaxPending] = {};
constinit int pendingCount = 0;

// Blocks of objects deleted while in no registry: kept, never reused.
constinit ObjHeader* orphans = nullptr;

constinit ReleaseListener* listeners = nullptr;

void* Payload(ObjHeader* hdr) {
    return reinterpret_cast<char*>(hdr) + kHeaderSize;
}

// Searched from the end because creations nest: with A allocated first and B created for A's
// constructor arguments, the list holds A, B, and B's constructor takes the last entry and leaves
// A. Null means the object was not allocated in a registry, such as a member of another object.
ObjHeader* TakePending(const void* object) {
    for (int i = pendingCount - 1; i >= 0; --i) {
        if (Payload(pending[i]) == object) {
            ObjHeader* hdr = pending[i];
            for (int j = i + 1; j < pendingCount; ++j) pending[j - 1] = pending[j];
            --pendingCount;
            return hdr;
        }
    }
    return nullptr;
}

bool DropPending(ObjHeader* hdr) {
    for (int i = pendingCount - 1; i >= 0; --i) {
        if (pending[i] == hdr) {
            for (int j = i + 1; j < pendingCount; ++j) pending[j - 1] = pending[j];
            --pendingCount;
            return true;
        }
    }
    return false;
}

// Rounds up to a multiple of 16: 1 gives 16, 16 stays 16, 17 gives 32.
std::size_t RoundUp(std::size_t size) {
    return (size + 15) & ~std::size_t{15};
}

}  // namespace

void AddReleaseListener(ReleaseListener* listener) {
    if (!listener) return;
    listener->next = listeners;
    listeners = listener;
}

// Walks the links rather than the nodes, so the head needs no case of its own. A listener that is
// not in the list changes nothing.
void RemoveReleaseListener(ReleaseListener* listener) {
    for (ReleaseListener** at = &listeners; *at; at = &(*at)->next) {
        if (*at == listener) {
            *at = listener->next;
            listener->next = nullptr;
            return;
        }
    }
}

// ---- CObject ----

CObject::CObject() noexcept : hdr_(TakePending(this)) {
    if (hdr_) {
        hdr_->object = this;
        hdr_->home->Link(hdr_, this);
    }
}

// The delegated constructor looks up the copy's own pending block; only the object type is carried
// over.
CObject::CObject(const CObject& other) noexcept : CObject() {
    objType_ = other.objType_;
}

CObject::~CObject() {
    CleanUp();
    // The next link is read after the callback returns, so a callback must not remove its own
    // listener: removal clears that link and would end the loop early.
    for (ReleaseListener* l = listeners; l; l = l->next) l->release(l->context, this);
}

void CObject::Retire() {
    ending_ = true;
    if (!hdr_ || !hdr_->admin) return;
    // the block goes back to the registry it was taken from
    hdr_->admin->Unlink(hdr_);
    // Tells operator delete that the missing registry is due to Retire, so the block returns to
    // its home instead of being set aside.
    hdr_->retired = true;
}

void CObject::CleanUp() {
    // The field is cleared before the record is released, so a repeated call, such as the
    // destructor's after an explicit CleanUp, finds nothing left to release.
    void* record = data_;
    data_ = nullptr;
    if (record) DeleteData(record);
}

void CObject::StoreData(CObject* o, void* record) {
    if (!o) throw NullpointerException("StoreData", 500);
    o->StoreData(record);
}

void* CObject::operator new(std::size_t size, CAdmin* admin) {
    if (!admin) throw InternalErrorException("object without registry");
    // Checked before a block is taken, so a refusal leaves the free list and the counters as they
    // were.
    if (admin->Limit()) throw "object-limit reached";
    if (pendingCount == kMaxPending) throw InternalErrorException("objects nested too deep");
    ObjHeader* hdr = admin->TakeBlock(size);
    // The constructor links the object through home, so it must be set before construction starts.
    hdr->home = admin;
    pending[pendingCount++] = hdr;
    return Payload(hdr);
}

void CObject::operator delete(void* block) noexcept {
    if (!block) return;
    ObjHeader* hdr = detail::HeaderOfBlock(block);
    // The order of the cases matters only through the header: a registered object's block goes to
    // the registry holding it now, which after Add may differ from its home.
    if (CAdmin* admin = hdr->admin) {
        admin->Unlink(hdr);
        admin->PushFree(hdr);
        ++admin->deleteCount_;
    } else if (hdr->retired) {
        hdr->retired = false;
        hdr->home->PushFree(hdr);
        ++hdr->home->deleteCount_;
    } else if (DropPending(hdr)) {
        // never constructed
        hdr->home->PushFree(hdr);
        ++hdr->home->deleteCount_;
    } else {
        // deleted while in no registry: the block is kept but never reused
        hdr->object = nullptr;
        hdr->nextFree = orphans;
        orphans = hdr;
        TAV_POISON(block, hdr->size);
    }
}

void CObject::operator delete(void* block, CAdmin*) noexcept {
    operator delete(block);
}

void CObject::Reincarnate() {
    if (!hdr_) return;
    // ObjRef compares this count, so raising it makes earlier references read dead although the
    // block never moved.
    ++hdr_->reincarnation;
    if (CAdmin* admin = hdr_->admin) {
        ++admin->deleteCount_;
        ++admin->newCount_;
    }
}

// ---- CAdmin ----

ObjHeader* CAdmin::TakeBlock(std::size_t size) {
    const std::size_t needed = RoundUp(size == 0 ? 1 : size);
    ++newCount_;
    ObjHeader* hdr = freeList_;
    // Only the head of the free list is tried. A request for 100 bytes needs 112; if the head has
    // 64, a fresh block is made and the head stays for a later, smaller request.
    if (hdr && hdr->size >= needed) {
        // the block freed last is reused first
        freeList_ = hdr->nextFree;
        hdr->nextFree = nullptr;
        ++hdr->reincarnation;
        TAV_UNPOISON(Payload(hdr), hdr->size);
    } else {
        // no block, or the latest is too small for this class: a fresh one
        void* raw = ::operator new(kHeaderSize + needed);
        hdr = new (raw) ObjHeader;
        hdr->size = needed;
        ++mallocCount_;
    }
    hdr->object = nullptr;
    hdr->next = nullptr;
    hdr->before = nullptr;
    hdr->admin = nullptr;
    return hdr;
}

void CAdmin::PushFree(ObjHeader* hdr) {
    hdr->object = nullptr;
    hdr->nextFree = freeList_;
    freeList_ = hdr;
    TAV_POISON(Payload(hdr), hdr->size);
}

void CAdmin::Link(ObjHeader* hdr, CObject* object) {
    hdr->next = newest_;
    hdr->before = nullptr;
    if (newest_)
        newest_->hdr_->before = object;
    else
        oldest_ = object;
    newest_ = object;
    hdr->admin = this;
    if (indexed_) table_.LinkEntry(&hdr->entry, object, object);
    ++count_;
}

void CAdmin::Unlink(ObjHeader* hdr) {
    // An unlinked object still answers Next with its older neighbour at that moment, while Before
    // answers null.
    CObject* next = hdr->next;
    CObject* before = hdr->before;
    if (before)
        before->hdr_->next = next;
    else
        newest_ = next;
    if (next)
        next->hdr_->before = before;
    else
        oldest_ = before;
    // next stays as it was
    hdr->before = nullptr;
    hdr->admin = nullptr;
    if (indexed_) table_.DeleteEntry(&hdr->entry);
    TAV_ASSERT(count_ > 0);
    if (count_ > 0) --count_;
}

void CAdmin::RegNewObj(CObject* object) {
    if (!object) return;
    if (!object->hdr_) throw InternalErrorException("object has no registry block");
    if (object->hdr_->admin) throw InternalErrorException("object is registered already");
    Link(object->hdr_, object);
}

// Does not set the retired mark, so an object deleted while unregistered has its block set aside,
// not reused.
bool CAdmin::UnregObj(CObject* object) {
    if (!object || !object->hdr_ || object->hdr_->admin != this) return false;
    Unlink(object->hdr_);
    return true;
}

bool CAdmin::Remove(CObject** object) {
    if (!object || !Has(*object)) return false;
    delete *object;
    *object = nullptr;
    return true;
}

void CAdmin::Add(CObject* object) {
    if (!object || !object->hdr_ || !object->hdr_->admin)
        throw InternalErrorException("object conversion failed");
    // The home stays the old registry, and the limit of the new one is not checked.
    object->hdr_->admin->Unlink(object->hdr_);
    Link(object->hdr_, object);
}

bool CAdmin::Has(const CObject* object) const {
    if (!object) return false;
    if (indexed_) return table_.Find(object) != nullptr;
    for (const CObject* o = newest_; o; o = o->hdr_->next)
        if (o == object) return true;
    return false;
}

int CAdmin::FreeCount() const {
    int n = 0;
    for (const ObjHeader* h = freeList_; h; h = h->nextFree) ++n;
    return n;
}

// With A, B and C created in that order, C has index 1 and A has 3.
int CAdmin::GetIndex(const CObject* object) const {
    if (!object || (indexed_ && !Has(object))) return 0;
    int i = 1;
    for (const CObject* o = newest_; o; o = o->hdr_->next, ++i)
        if (o == object) return i;
    return 0;
}

// ---- the registries ----

#define TAV_DEFINE_REGISTRY(name, limit, index)                          \
    constinit NoDestroy<CAdmin> name##Storage(limit, AdminIndex::index); \
    CAdmin* const name = &name##Storage.value;
// Constant initialisation makes the registries usable from static constructors in other files,
// whatever their order.
TAV_REGISTRIES(TAV_DEFINE_REGISTRY)
#undef TAV_DEFINE_REGISTRY

#define TAV_NAME_REGISTRY(name, limit, index) {#name, &name##Storage.value},
const AdminName AllAdmins[] = {TAV_REGISTRIES(TAV_NAME_REGISTRY)};
#undef TAV_NAME_REGISTRY
const int AllAdminsCount = sizeof AllAdmins / sizeof AllAdmins[0];

CAdmin* FindAdmin(const char* name) {
    if (!name) return nullptr;
    for (const AdminName& a : AllAdmins)
        if (std::strcmp(a.name, name) == 0) return a.admin;
    return nullptr;
}

}  // namespace tav
