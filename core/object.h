// Model objects and their registries.
//
// Every model object derives from CObject (as its first base, so the object
// starts where its memory block starts) and is created only in a registry:
//     CJob* job = new (JobAdmin) CJob;   ...   delete job;
// A registry (CAdmin) allocates the object's block, lists its live objects
// newest first, answers whether a pointer is one of them (Has) and keeps the
// blocks of deleted objects for the next creation; blocks never go back to the
// heap. An indexed registry also keeps its live objects in a pointer table, so
// that Has answers at once for any address; the registries of internal kinds,
// never asked about foreign pointers, skip the table. The bookkeeping of a
// block (links, registry, reincarnation count, size) lives in a header before
// the object, outside the object's lifetime, so that constructors and
// destructors cannot disturb it and a stale pointer can still be checked
// (ObjRef). A CObject that is not created in a registry (a member of another
// object) simply has no block: it is in no registry.
#ifndef TAV_OBJECT_H
#define TAV_OBJECT_H

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "def.h"
#include "hash.h"

namespace tav {

class CObject;
class CAdmin;

// Static storage whose value is never destroyed: for globals that must outlive
// every static destructor (registries, stores holding Tcl values).
template <typename T>
union NoDestroy {
    template <typename... Args>
    constexpr explicit NoDestroy(Args&&... args) : value(std::forward<Args>(args)...) {}
    ~NoDestroy() {}
    T value;
};

namespace detail {

// The bookkeeping before every registry block.
struct alignas(16) ObjHeader {
    CHashEntry entry;           // in the registry's pointer table while live
    CObject* object = nullptr;  // the object while it exists
    CObject* next = nullptr;    // next older live object of the registry
    CObject* before = nullptr;  // next newer live object
    CAdmin* admin = nullptr;    // registry holding the object; null when not registered
    CAdmin* home = nullptr;     // registry the block was taken from
    ObjHeader* nextFree = nullptr;
    std::size_t size = 0;        // usable bytes behind the header
    uint64_t reincarnation = 0;  // reuses of the block
    bool retired = false;        // left its registry for its destruction
};

constexpr std::size_t kHeaderSize = (sizeof(ObjHeader) + 15) & ~std::size_t{15};

inline ObjHeader* HeaderOfBlock(void* payload) {
    return reinterpret_cast<ObjHeader*>(static_cast<char*>(payload) - kHeaderSize);
}

}  // namespace detail

class TAV_API CObject {
  public:
    CObject() noexcept;
    virtual ~CObject();

    // The only way to create a model object: in a registry. Throws the plain
    // text "object-limit reached" when the registry is full.
    static void* operator new(std::size_t size, CAdmin* admin);
    // Gives the block back to the registry that holds the object.
    static void operator delete(void* block) noexcept;
    // Used when a constructor throws.
    static void operator delete(void* block, CAdmin* admin) noexcept;

    // How often the block was reused; 0 for a fresh block and outside registries.
    uint32_t ReIncarnation() const { return hdr_ ? static_cast<uint32_t>(hdr_->reincarnation) : 0; }
    // Next older / next newer live object of the registry.
    CObject* Next() const { return hdr_ ? hdr_->next : nullptr; }
    CObject* Before() const { return hdr_ ? hdr_->before : nullptr; }
    CAdmin* GetAdmin() const { return hdr_ ? hdr_->admin : nullptr; }
    bool IsPooled() const { return hdr_ != nullptr; }

    // Releases the Tcl layer's record (DeleteData) and forgets it.
    void CleanUp();
    // Stores the Tcl layer's record; the previous one is not released.
    void StoreData(void* record) { data_ = record; }
    void* GetData() const { return data_; }
    unsigned GetObjType() const { return objType_; }

    // The object's end is decided: its command is gone and its destruction
    // waits for the command running handlers, or its destruction has begun.
    // The kernel enters, supplies and transfers nothing with such an object.
    bool IsEnding() const { return ending_; }
    void MarkEnding() { ending_ = true; }
    // Destruction begins: the object leaves its registry at once (walks,
    // counts and Has pass over it, every ObjRef reads it gone), before the
    // destructors run any script; deleted, its block goes back to the
    // registry it was taken from.
    void Retire();

    // Saturating in the release build; the test builds assert the bounds.
    void IncRef() {
        TAV_ASSERT(refCount_ < INT32_MAX);
        if (refCount_ < INT32_MAX) ++refCount_;
    }
    void DecRef() {
        TAV_ASSERT(refCount_ > 0);
        if (refCount_ > 0) --refCount_;
    }
    int RefCount() const { return refCount_; }

    // Forms for a pointer that may be null: neutral answers, StoreData throws.
    static uint32_t ReIncarnation(const CObject* o) { return o ? o->ReIncarnation() : 0; }
    static CObject* Next(const CObject* o) { return o ? o->Next() : nullptr; }
    static CObject* Before(const CObject* o) { return o ? o->Before() : nullptr; }
    static CAdmin* GetAdmin(const CObject* o) { return o ? o->GetAdmin() : nullptr; }
    static void* GetData(const CObject* o) { return o ? o->data_ : nullptr; }
    static void StoreData(CObject* o, void* record);
    static unsigned GetObjType(const CObject* o) { return o ? o->objType_ : 0; }
    static bool IsEnding(const CObject* o) { return o && o->ending_; }
    static void IncRef(CObject* o) {
        if (o) o->IncRef();
    }
    static void DecRef(CObject* o) {
        if (o) o->DecRef();
    }
    static int RefCount(const CObject* o) { return o ? o->refCount_ : 0; }

  protected:
    // A copy is a new object: no references, no record, a block of its own.
    CObject(const CObject& other) noexcept;
    CObject& operator=(const CObject&) = delete;

    void PutObjType(unsigned type) { objType_ = static_cast<uint16_t>(type); }
    // A recycled object reads as a new one: every ObjRef taken before reads it gone,
    // and its registry counts a deletion and a creation, as a fresh block would.
    void Reincarnate();

  private:
    friend class CAdmin;
    friend class ObjRef;

    detail::ObjHeader* hdr_;
    void* data_ = nullptr;
    int32_t refCount_ = 0;
    uint16_t objType_ = 0;
    bool ending_ = false;
};

// A pointer that may outlive its object: IsAlive tells whether the object it
// was taken from still exists (in any registry), even after its block was
// reused. Only objects created in a registry can be checked; others read dead.
class TAV_API ObjRef {
  public:
    ObjRef() = default;
    explicit ObjRef(CObject* object)
        : object_(object),
          hdr_(object ? object->hdr_ : nullptr),
          reincarnation_(hdr_ ? hdr_->reincarnation : 0) {}

    bool IsAlive() const {
        return hdr_ && hdr_->admin && hdr_->object == object_ &&
               hdr_->reincarnation == reincarnation_;
    }
    CObject* Get() const { return IsAlive() ? object_ : nullptr; }
    template <typename T>
    T* GetAs() const {
        return static_cast<T*>(Get());
    }
    // The address taken, alive or not (for identity comparisons only).
    const CObject* Address() const { return object_; }

  private:
    CObject* object_ = nullptr;
    const detail::ObjHeader* hdr_ = nullptr;
    uint64_t reincarnation_ = 0;
};

// Whether a registry keeps the pointer table.
enum class AdminIndex : bool { ListOnly = false, Table = true };

class TAV_API CAdmin {
  public:
    // limit: most live objects; -1 and -2 mean unlimited.
    constexpr explicit CAdmin(int limit, AdminIndex index = AdminIndex::Table)
        : limit_(limit), indexed_(index == AdminIndex::Table) {}
    CAdmin(const CAdmin&) = delete;
    CAdmin& operator=(const CAdmin&) = delete;

    CObject* First() const { return newest_; }
    CObject* Last() const { return oldest_; }
    int Count() const { return count_; }
    int FreeCount() const;
    long long MallocCount() const { return mallocCount_; }
    long long NewCount() const { return newCount_; }
    long long DeleteCount() const { return deleteCount_; }
    int GetLimit() const { return limit_; }
    // True when no further object may be created.
    bool Limit() const { return limit_ != -1 && limit_ != -2 && count_ >= limit_; }

    // Registers an unregistered object as the newest.
    void RegNewObj(CObject* object);
    // Unregisters an object of this registry; false for any other.
    bool UnregObj(CObject* object);
    // Deletes a live object of this registry and clears *object; false
    // (nothing changed) for anything else.
    bool Remove(CObject** object);
    // Moves a live object from its registry into this one, as the newest.
    void Add(CObject* object);
    bool IsIndexed() const { return indexed_; }
    // Any address, never dereferenced: at once when indexed, else by a walk.
    bool Has(const CObject* object) const;
    // 1-based position from the newest; 0 when not a live object here.
    int GetIndex(const CObject* object) const;
    // The pointer table in bucket order (null gives the first entry); each
    // entry's value is the object. Empty when the registry is not indexed.
    CHashEntry* NextEntry(const CHashEntry* entry) const { return table_.NextHashEntry(entry); }

    // Forms for a registry pointer that may be null.
    static CObject* First(const CAdmin* a) { return a ? a->newest_ : nullptr; }
    static CObject* Last(const CAdmin* a) { return a ? a->oldest_ : nullptr; }
    static int Count(const CAdmin* a) { return a ? a->count_ : 0; }
    static int FreeCount(const CAdmin* a) { return a ? a->FreeCount() : 0; }
    static bool Limit(const CAdmin* a) { return !a || a->Limit(); }
    static bool Has(const CAdmin* a, const CObject* o) { return a && a->Has(o); }

  private:
    friend class CObject;

    detail::ObjHeader* TakeBlock(std::size_t size);
    void Link(detail::ObjHeader* hdr, CObject* object);
    void Unlink(detail::ObjHeader* hdr);
    void PushFree(detail::ObjHeader* hdr);

    CObject* newest_ = nullptr;
    CObject* oldest_ = nullptr;
    detail::ObjHeader* freeList_ = nullptr;
    CHashTable table_{HashWordKeys};
    int limit_;
    bool indexed_;
    int count_ = 0;
    long long mallocCount_ = 0;
    long long newCount_ = 0;
    long long deleteCount_ = 0;
};

// Classes that take blocks from one registry (a technology and the branch it
// becomes, and the like) must fit each other's blocks to reuse them.
#define TAV_SHARE_BLOCKS(A, B) \
    static_assert(sizeof(A) == sizeof(B), #A " and " #B " share a registry: sizes must agree")

// Called with the address of every CObject being destroyed, after the derived
// destructors; the address serves only as a key. The listener is owned by the
// caller and must live as long as the process.
struct ReleaseListener {
    void (*release)(void* context, const CObject* object) = nullptr;
    void* context = nullptr;
    ReleaseListener* next = nullptr;
};
TAV_API void AddReleaseListener(ReleaseListener* listener);
TAV_API void RemoveReleaseListener(ReleaseListener* listener);

// The registries, created at library load and never destroyed: name, limit
// and index of each, in report order. The internal kinds made and freed with
// every transfer (stays, stacks and their entries, job logs, context entries)
// are found by their owners only: no pointer table. The list makes the
// declarations here, the definitions and AllAdmins in object.cpp.
#define TAV_REGISTRIES(X)                                                        \
    X(BranchAdmin, -1, Table)                                                    \
    X(BranchDirAdmin, -1, Table)                                                 \
    X(BranchPassAdmin, -1, Table)                                                \
    X(DirCheckAdmin, -1, Table)                                                  \
    X(DistribAdmin, -2, Table)                                                   \
    X(Distrib01Admin, -2, Table)                                                 \
    X(DistribObjAdmin, -2, Table)                                                \
    X(EventAdmin, -2, Table)                                                     \
    X(HashEntryAdmin, -2, Table) /* none allocated in it; kept for the report */ \
    X(JobAdmin, -1, Table)                                                       \
    X(JobChildContAdmin, -2, ListOnly)                                           \
    X(MachineAdmin, -1, Table)                                                   \
    X(QueueAdmin, -1, Table)                                                     \
    X(MethodAdmin, -1, Table)                                                    \
    X(NetAdmin, -1, Table)                                                       \
    X(NetNeedAdmin, -2, Table)                                                   \
    X(NetNeedChecked, -2, Table)                                                 \
    X(StationLoadAdmin, -2, Table)                                               \
    X(JobLogAdmin, -2, ListOnly)                                                 \
    X(JobContAdmin, -2, ListOnly)                                                \
    X(StackAdmin, -2, ListOnly)                                                  \
    X(StackEntryAdmin, -2, ListOnly)                                             \
    X(StackChildAdmin, -2, ListOnly)                                             \
    X(SetupEntryAdmin, -2, Table)                                                \
    X(SetupListAdmin, -2, Table)                                                 \
    X(SetupAdmin, -2, Table)                                                     \
    X(StationSetupAdmin, -2, Table)                                              \
    X(UsedSetupAdmin, -2, Table)                                                 \
    X(PlanAdmin, -1, Table)                                                      \
    X(PlanContainerAdmin, -2, Table)                                             \
    X(ShiftAdmin, -1, Table)                                                     \
    X(SwitchAdmin, -2, Table)                                                    \
    X(ClockAdmin, -1, Table)                                                     \
    X(SampleAdmin, -2, Table)                                                    \
    X(SourceAdmin, -2, Table)                                                    \
    X(TechSpecAdmin, -2, Table)                                                  \
    X(TechStepAdmin, -2, Table)                                                  \
    X(TechPassAdmin, -2, Table)                                                  \
    X(TechAdmin, -1, Table)                                                      \
    X(CommentAdmin, -1, Table)                                                   \
    /* the Tcl layer's own objects */                                            \
    X(CostAdmin, -1, Table)                                                      \
    X(RessourceAdmin, -2, Table)                                                 \
    X(ModelAdmin, -1, Table)                                                     \
    X(ContextStackEntryAdmin, -1, ListOnly)

#define TAV_DECLARE_REGISTRY(name, limit, index) TAV_API extern CAdmin* const name;
TAV_REGISTRIES(TAV_DECLARE_REGISTRY)
#undef TAV_DECLARE_REGISTRY

// Every registry with its name, in the order of the list.
struct AdminName {
    const char* name;
    CAdmin* admin;
};
TAV_API extern const AdminName AllAdmins[];
TAV_API extern const int AllAdminsCount;
// The registry of that name, or null.
TAV_API CAdmin* FindAdmin(const char* name);

}  // namespace tav

#endif
