// The event log's storage: entry records in chunks, and the tables of
// names, objects, passes, rare fields and numbers their ids point into.
#include "clogstore.h"

#include <cstdio>
#include <cstring>
#include <new>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include "ccommon.h"
#include "clog.h"
#include "cobject.h"

namespace tav {

// Hands out log entries by id and lets them refer to texts, objects and passes by row number. An
// id becomes an address and back by arithmetic alone, since a chunk carries its own index.
// Recording an object or pass compares it with what was last recorded for that pointer and adds a
// row when something differs; altering a recorded row goes through a second map that shares equal
// results. Clear resets tables, maps and caches together, because they hold ids and addresses into
// one another, and the constructor relies on it to set up row 0.
LogStore& TheLogStore() {
    // never destroyed: it holds Tcl values, and Tcl may be gone when static
    // destructors run
    static LogStore* store = new LogStore;
    return *store;
}

CLogEvent* LogEntryAt(uint32_t id) {
    return TheLogStore().At(id);
}

LogStore::LogStore() {
    Clear();
}

// ---- entries ----

namespace {

// The index a chunk keeps in its last bytes.
uint32_t* ChunkIndex(void* chunk, size_t bytes) {
    return reinterpret_cast<uint32_t*>(static_cast<char*>(chunk) + bytes - sizeof(uint32_t));
}

// A chunk's memory, untouched but for its index. Chunks after the first ask
// for large pages: a long log then costs few page faults.
CLogEvent* NewChunk(bool large, size_t bytes, uint32_t index) {
    // Aligned to its own size, so that IdOf can find the start of the chunk by masking an entry's
    // address.
    void* memory = ::operator new (bytes, std::align_val_t{bytes});
#ifdef MADV_HUGEPAGE
    if (large) madvise(memory, bytes, MADV_HUGEPAGE);
#else
    (void)large;
#endif
    *ChunkIndex(memory, bytes) = index;
    return static_cast<CLogEvent*>(memory);
}

}  // namespace

// Releases the memory without running CLogEvent destructors; the alignment must match the one
// NewChunk allocated with.
void LogStore::ChunkFree::operator()(CLogEvent* chunk) const {
    ::operator delete (chunk, std::align_val_t{kChunkBytes});
}

CLogEvent* LogStore::At(uint32_t id) const {
    // 37449 entries of 56 bytes end at byte 2097144, and the index takes the bytes from 2097148
    // on, so the two do not overlap. A change in the size of CLogEvent must be carried into
    // kChunk.
    static_assert(sizeof(CLogEvent) == 56 && kChunk * sizeof(CLogEvent) + 4 <= kChunkBytes);
    if (!id) return nullptr;
    // Ids start at 1: id 37450 gives i = 37449, which is slot 0 of chunk 1. The id is not checked
    // against the slots handed out.
    const uint32_t i = id - 1;
    return chunks_[i / kChunk].get() + (i % kChunk);
}

// The inverse of At. The entry must lie in one of the store's chunks, as the index is read from
// the end of whatever 2 MB block holds the address. Slot 0 of chunk 1 gives 1 * 37449 + 0 + 1 =
// 37450.
uint32_t LogStore::IdOf(const CLogEvent* e) const {
    const auto address = reinterpret_cast<uintptr_t>(e);
    const uintptr_t base = address & ~uintptr_t{kChunkBytes - 1};
    const uint32_t index = *ChunkIndex(reinterpret_cast<void*>(base), kChunkBytes);
    return index * kChunk + static_cast<uint32_t>((address - base) / sizeof(CLogEvent)) + 1;
}

CLogEvent* LogStore::NewEntry(uint32_t& id) {
    id = freeList_;
    if (id) {
        // The link must be read before the slot is constructed anew below, which ends the old
        // contents.
        freeList_ = At(id)->right_;
    } else {
        // True for the very first entry too (0 == 0), and again once 37449 slots are used. Freed
        // slots go first, so used_ grows only when the free list is empty.
        if (used_ == chunks_.size() * kChunk)
            chunks_.emplace_back(
                NewChunk(!chunks_.empty(), kChunkBytes, static_cast<uint32_t>(chunks_.size())));
        id = ++used_;
    }
    CLogEvent* e = At(id);
    new (e) CLogEvent;
    e->live_ = true;
    return e;
}

// The slot stays in its chunk and is the next one handed out. Rows the entry referred to stay in
// their tables until Clear.
void LogStore::FreeEntry(CLogEvent* e) {
    e->live_ = false;
    e->left_ = 0;
    e->right_ = freeList_;
    freeList_ = IdOf(e);
}

void LogStore::Clear() {
    for (Tcl_Obj* value : nameObjs_)
        if (value) Tcl_DecrRefCount(value);
    // swapped with empty ones: the memory goes back
    std::vector<Tcl_Obj*>().swap(nameObjs_);
    std::vector<std::unique_ptr<CLogEvent, ChunkFree>>().swap(chunks_);
    used_ = 0;
    freeList_ = 0;
    std::unordered_map<std::string_view, uint32_t>().swap(interned_);
    std::deque<std::string_view>().swap(names_);
    std::vector<std::unique_ptr<char[]>>().swap(texts_);
    // Counts as full, so the next short text opens a chunk instead of reaching for texts_.back()
    // of an empty vector.
    textUsed_ = kTextChunk;
    std::unordered_map<const CObject*, SeenObject>().swap(seenObjects_);
    // The slots point at values inside the map just emptied, so they must be reset with it.
    seenObjectCache_.fill({});
    seenPassCache_.fill({});
    SharedMap().swap(sharedObjects_);
    std::deque<LogObject>().swap(objects_);
    std::unordered_map<const CObject*, SeenPass>().swap(seenPasses_);
    SharedMap().swap(sharedPasses_);
    std::deque<LogPass>().swap(passes_);
    std::deque<LogExtra>().swap(extras_);
    std::deque<std::array<double, 4>>().swap(numbers_);
    // id 0 of every table: none
    names_.emplace_back();
    objects_.emplace_back();
    passes_.emplace_back();
    extras_.emplace_back();
    numbers_.push_back({});
    // Row 0 is already taken, so the empty text gets id 1: an empty name stays distinct from no
    // name.
    empty_ = Intern("", 0);
}

// ---- names ----

const char* LogStore::CopyText(const char* text, size_t length) {
    if (length > kTextChunk / 4) {
        // a long text gets a chunk of its own, before the current one
        auto own = std::make_unique<char[]>(length + 1);
        memcpy(own.get(), text, length);
        const char* copy = own.get();
        // texts_.back() must remain the chunk that textUsed_ counts in, hence the place before it.
        // With no chunk yet, textUsed_ is still at its limit, so the next short text adds a chunk
        // behind this one.
        texts_.insert(texts_.empty() ? texts_.end() : texts_.end() - 1, std::move(own));
        return copy;
    }
    if (textUsed_ + length > kTextChunk) {
        texts_.push_back(std::make_unique<char[]>(kTextChunk));
        textUsed_ = 0;
    }
    char* copy = texts_.back().get() + textUsed_;
    // No terminating zero is written: texts lie end to end and must be read by the length in their
    // view.
    memcpy(copy, text, length);
    textUsed_ += length;
    return copy;
}

uint32_t LogStore::NewName(const char* text, int length) {
    const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    names_.emplace_back(n ? CopyText(text, n) : "", n);
    return static_cast<uint32_t>(names_.size() - 1);
}

uint32_t LogStore::Intern(const char* text, int length) {
    const std::string_view key(text, length > 0 ? static_cast<size_t>(length) : 0);
    if (auto found = interned_.find(key); found != interned_.end()) return found->second;
    const uint32_t id = NewName(text, length);
    // The key is the stored view, not the caller's text, which may be gone after the call.
    interned_.emplace(names_[id], id);
    return id;
}

uint32_t LogStore::InternObj(Tcl_Obj* value) {
    if (!value) return 0;
    int length = 0;
    const char* text = Tcl_GetStringFromObj(value, &length);
    return Intern(text, length);
}

Tcl_Obj* LogStore::NameObj(uint32_t name) {
    if (!name) return nullptr;
    // Grows to cover all present names at once, so reading many names in turn does not resize for
    // each.
    if (nameObjs_.size() <= name) nameObjs_.resize(names_.size(), nullptr);
    Tcl_Obj*& value = nameObjs_[name];
    if (!value) {
        const std::string_view text = names_[name];
        value = Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
        // The store's own reference, dropped in Clear; a caller keeping the value beyond that
        // needs one of its own.
        Tcl_IncrRefCount(value);
    }
    return value;
}

// ---- objects ----

uint32_t LogStore::AddObject(const ObjRef& ref, uint32_t name, uint32_t display) {
    objects_.push_back({ref, name, display});
    return static_cast<uint32_t>(objects_.size() - 1);
}

template <class Seen>
Seen& LogStore::SeenOf(std::unordered_map<const CObject*, Seen>& map,
                       std::array<CacheSlotOf<Seen>, kSeenCache>& cache, CObject* object) {
    auto& slot = cache[CacheSlot(object)];
    // null is a key of its own: the slot of null is filled by its first use
    if (slot.object != object || !slot.seen) {
        slot.object = object;
        // A colliding object just takes over the slot. Pointers to map values survive a rehash, so
        // the other slots stay good.
        slot.seen = &map[object];
    }
    return *slot.seen;
}

LogStore::SeenObject& LogStore::SeenObjectOf(CObject* object) {
    return SeenOf(seenObjects_, seenObjectCache_, object);
}

uint32_t LogStore::RecordObject(CObject* object, bool withDisplay) {
    if (!object) return 0;
    Tcl_Obj* name = GetObjectCmdObj(object);
    SeenObject& seen = SeenObjectOf(object);
    // the same object under the same name: its records stand
    if (!seen.ref.IsAlive() || seen.name.get() != name) {
        seen.ref = ObjRef(object);
        seen.name.reset(name);
        seen.display.reset();
        seen.nameId = 0;
        if (name) {
            int length = 0;
            const char* text = Tcl_GetStringFromObj(name, &length);
            // Not interned: a renamed object or a new one gets its own name row even when the text
            // is equal.
            seen.nameId = NewName(text, length);
        }
        seen.displayId = 0;
        seen.full = 0;
        seen.plain = 0;
    }
    if (!withDisplay) {
        // The plain and the full row are kept side by side, so alternating between the two kinds
        // of call adds no rows.
        if (!seen.plain) seen.plain = AddObject(seen.ref, seen.nameId, 0);
        return seen.plain;
    }
    Tcl_Obj* display = GetNameObj(object);
    if (seen.full && seen.display.get() == display) return seen.full;
    seen.display.reset(display);
    seen.displayId = InternObj(display);
    seen.full = AddObject(seen.ref, seen.nameId, seen.displayId);
    return seen.full;
}

template <class Row, class Add>
uint32_t LogStore::SharedRow(SharedMap& map, const std::deque<Row>& rows, const SharedKey& key,
                             Add add) {
    auto [at, isNew] = map.try_emplace(key, 0);
    // A gone object's reference yields null, which differs from a key with a reused address, so a
    // fresh row replaces the stale id. The old row stays for entries that hold it. A null key
    // matches its row's null reference and keeps sharing.
    if (isNew || rows[at->second].ref.Get() != key.object) at->second = add();
    return at->second;
}

uint32_t LogStore::Rebind(uint32_t id, CObject* object) {
    const LogObject& o = objects_[id];
    if (o.ref.Get() == object) return id;
    return ObjectRow(object, o.name, o.display);
}

uint32_t LogStore::Renamed(uint32_t id, uint32_t name, uint32_t display) {
    // If the object is gone by now, Get gives null and the new row has names but no reference.
    return ObjectRow(objects_[id].ref.Get(), name, display);
}

uint32_t LogStore::ObjectRow(CObject* object, uint32_t name, uint32_t display) {
    return SharedRow(sharedObjects_, objects_, {object, {name, display, 0}},
                     [&] { return AddObject(ObjRef(object), name, display); });
}

// ---- passes ----

uint32_t LogStore::AddPass(const ObjRef& ref, uint32_t tech, uint32_t step, uint32_t stepDisplay) {
    passes_.push_back({ref, tech, step, stepDisplay});
    return static_cast<uint32_t>(passes_.size() - 1);
}

LogStore::SeenPass& LogStore::SeenPassOf(CObject* pass) {
    return SeenOf(seenPasses_, seenPassCache_, pass);
}

uint32_t LogStore::RecordPass(CObject* pass, Tcl_Obj* tech, int step, Tcl_Obj* stepDisplay) {
    SeenPass& seen = SeenPassOf(pass);
    // A null pass has no living reference, so it is exempt from that test and its row can be
    // reused as well.
    const bool same = seen.id && (!pass || seen.ref.IsAlive()) && seen.tech.get() == tech &&
                      seen.step == step && seen.stepDisplay.get() == stepDisplay;
    if (same) return seen.id;
    seen.ref = ObjRef(pass);
    seen.tech.reset(tech);
    seen.stepDisplay.reset(stepDisplay);
    seen.step = step;
    uint32_t stepId = 0;
    // The step is stored as text, so 3 becomes the name "3"; the longest int needs 11 characters
    // and a zero, which fits. kNoStep leaves the name at 0.
    if (step != kNoStep) {
        char buf[16];
        const int n = snprintf(buf, sizeof buf, "%d", step);
        stepId = Intern(buf, n);
    }
    seen.id = AddPass(seen.ref, InternObj(tech), stepId, InternObj(stepDisplay));
    return seen.id;
}

uint32_t LogStore::RebindPass(uint32_t id, CObject* pass) {
    const LogPass& p = passes_[id];
    if (p.ref.Get() == pass) return id;
    return ChangedPass(id, p.tech, p.step, p.stepDisplay, pass);
}

uint32_t LogStore::ChangedPass(uint32_t id, uint32_t tech, uint32_t step, uint32_t stepDisplay) {
    return ChangedPass(id, tech, step, stepDisplay, passes_[id].ref.Get());
}

// The id is unused here: the row is determined by the pass and the three names alone.
uint32_t LogStore::ChangedPass(uint32_t, uint32_t tech, uint32_t step, uint32_t stepDisplay,
                               CObject* pass) {
    return SharedRow(sharedPasses_, passes_, {pass, {tech, step, stepDisplay}},
                     [&] { return AddPass(ObjRef(pass), tech, step, stepDisplay); });
}

}  // namespace tav
