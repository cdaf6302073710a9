// The storage of the event log: its entries as records of fixed size in
// chunks that never move, and the tables their small ids point into: names
// (texts), objects as recorded (a reference and two names), passes as
// recorded, the rare fields of an entry, and the numbers that are no small
// whole numbers. Tcl values are made only when a name is read, and kept
// until the log is cleared.
//
// Every table is append-only between two clears: an id stays valid while
// an entry may hold it. Id 0 is "none" everywhere.
#ifndef TAV_CLOGSTORE_H
#define TAV_CLOGSTORE_H

#include <tcl.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "object.h"
#include "tclobjptr.h"

namespace tav {

class CLogEvent;

// A pass without a step index.
constexpr int kNoStep = -2147483647 - 1;

// An object as an entry recorded it: the reference (null once the object is
// gone, or when none was known) and its command and display names.
struct LogObject {
    ObjRef ref;
    uint32_t name = 0;
    uint32_t display = 0;
};

// A station job's pass as recorded: the pass, its technology's name, the
// step (a name: the index's text, or what was set) and the display name of
// the station job's name step.
struct LogPass {
    ObjRef ref;
    uint32_t tech = 0;
    uint32_t step = 0;
    uint32_t stepDisplay = 0;
};

// The fields few entries have. (Tables are deques: they grow without
// copying, and an element stays where it is.)
struct LogExtra {
    uint32_t clock = 0;   // LogObject
    uint32_t branch = 0;  // LogObject
    uint32_t sstate = 0;  // name: the station state value
    uint32_t jstate = 0;  // name: the job state value
};

class LogStore {
  public:
    LogStore();
    LogStore(const LogStore&) = delete;
    LogStore& operator=(const LogStore&) = delete;

    // ---- entries ----
    // A new entry, and its id.
    CLogEvent* NewEntry(uint32_t& id);
    void FreeEntry(CLogEvent* e);
    CLogEvent* At(uint32_t id) const;
    // The id of an entry handed out.
    uint32_t IdOf(const CLogEvent* e) const;
    // Gives back every entry and every table; Tcl values made for reading
    // are released.
    void Clear();

    // ---- names ----
    // A new name of that text (no sharing).
    uint32_t NewName(const char* text, int length);
    // The name of that text, shared with every other of the same text.
    uint32_t Intern(const char* text, int length);
    // A value's text, shared; 0 for null.
    uint32_t InternObj(Tcl_Obj* value);
    std::string_view Text(uint32_t name) const { return names_[name]; }
    // The name as a Tcl value, made at the first reading and kept; null for 0.
    Tcl_Obj* NameObj(uint32_t name);
    uint32_t EmptyName() const { return empty_; }

    // ---- objects ----
    const LogObject& Object(uint32_t id) const { return objects_[id]; }
    // The object as recording it now gives (its names at this moment);
    // withDisplay: also its display name.
    uint32_t RecordObject(CObject* object, bool withDisplay);
    // The object with the same names and another reference (null: none), or
    // with other names; shared with equal ones.
    uint32_t Rebind(uint32_t id, CObject* object);
    uint32_t Renamed(uint32_t id, uint32_t name, uint32_t display);

    // ---- passes ----
    const LogPass& Pass(uint32_t id) const { return passes_[id]; }
    // tech: the technology's command name (may be empty, not null); step:
    // the step index, or kNoStep.
    uint32_t RecordPass(CObject* pass, Tcl_Obj* tech, int step, Tcl_Obj* stepDisplay);
    uint32_t RebindPass(uint32_t id, CObject* pass);
    uint32_t ChangedPass(uint32_t id, uint32_t tech, uint32_t step, uint32_t stepDisplay);

    // ---- rare fields and numbers ----
    LogExtra& Extra(uint32_t id) { return extras_[id]; }
    uint32_t NewExtra() {
        extras_.emplace_back();
        return static_cast<uint32_t>(extras_.size() - 1);
    }
    std::array<double, 4>& Numbers(uint32_t id) { return numbers_[id]; }
    uint32_t NewNumbers(const std::array<double, 4>& values) {
        numbers_.push_back(values);
        return static_cast<uint32_t>(numbers_.size() - 1);
    }

  private:
    // 2 MB a chunk, the size of a large page, aligned to its size: its
    // entries, then its index in the last 4 bytes
    static constexpr size_t kChunkBytes = size_t{1} << 21;
    static constexpr uint32_t kChunk = (kChunkBytes - 4) / 56;
    static constexpr size_t kTextChunk = 65536;

    const char* CopyText(const char* text, size_t length);
    uint32_t AddObject(const ObjRef& ref, uint32_t name, uint32_t display);
    // The row of object with these names, shared with equal ones.
    uint32_t ObjectRow(CObject* object, uint32_t name, uint32_t display);
    uint32_t AddPass(const ObjRef& ref, uint32_t tech, uint32_t step, uint32_t stepDisplay);
    uint32_t ChangedPass(uint32_t id, uint32_t tech, uint32_t step, uint32_t stepDisplay,
                         CObject* pass);

    // entries
    // raw memory: a slot is constructed when it is handed out
    struct ChunkFree {
        void operator()(CLogEvent* chunk) const;
    };
    std::vector<std::unique_ptr<CLogEvent, ChunkFree>> chunks_;
    uint32_t used_ = 0;           // slots handed out so far
    uint32_t freeList_ = 0;       // freed slots, linked through their right link
    CLogEvent* fresh_ = nullptr;  // the last chunk's first slot never handed out
    uint32_t freshLeft_ = 0;      // and the number of such slots

    // names: texts in chunks that never move
    std::vector<std::unique_ptr<char[]>> texts_;
    size_t textUsed_ = kTextChunk;
    std::deque<std::string_view> names_;
    std::vector<Tcl_Obj*> nameObjs_;  // held; made when read
    std::unordered_map<std::string_view, uint32_t> interned_;
    uint32_t empty_ = 0;

    // An object or pass with the names of a row (unused ones 0): rows of
    // equal keys are shared.
    struct SharedKey {
        const CObject* object;
        std::array<uint32_t, 3> names;
        bool operator==(const SharedKey&) const = default;
    };
    struct SharedKeyHash {
        size_t operator()(const SharedKey& k) const {
            return std::hash<const void*>()(k.object) ^ (size_t{k.names[0]} * 0x9e3779b97f4a7c15u) ^
                   (size_t{k.names[1]} << 21) ^ (size_t{k.names[2]} << 42);
        }
    };
    using SharedMap = std::unordered_map<SharedKey, uint32_t, SharedKeyHash>;
    // The row of key in rows, added by add() when there is none, or when the
    // one kept was of an object gone whose address came back.
    template <class Row, class Add>
    static uint32_t SharedRow(SharedMap& map, const std::deque<Row>& rows, const SharedKey& key,
                              Add add);

    // objects, and the last recording of each object
    struct SeenObject {
        ObjRef ref;
        TclObjPtr name;
        TclObjPtr display;
        uint32_t nameId = 0;
        uint32_t displayId = 0;
        uint32_t full = 0;   // with the display name
        uint32_t plain = 0;  // without
    };
    std::deque<LogObject> objects_;
    std::unordered_map<const CObject*, SeenObject> seenObjects_;
    // The map's values never move: a few of them, by address, found without
    // hashing. Emptied with the map.
    static constexpr size_t kSeenCache = 64;
    static size_t CacheSlot(const void* object) {
        const auto bits = reinterpret_cast<uintptr_t>(object);
        return ((bits >> 4) ^ (bits >> 10)) & (kSeenCache - 1);
    }
    template <class Seen>
    struct CacheSlotOf {
        const CObject* object = nullptr;
        Seen* seen = nullptr;
    };
    // The map's value of object, found through its cache slot.
    template <class Seen>
    static Seen& SeenOf(std::unordered_map<const CObject*, Seen>& map,
                        std::array<CacheSlotOf<Seen>, kSeenCache>& cache, CObject* object);
    SeenObject& SeenObjectOf(CObject* object);
    // RecordObject when the object, one of its names or the record asked
    // for is new.
    uint32_t RecordObjectNew(CObject* object, SeenObject& seen, Tcl_Obj* name, bool withDisplay);
    std::array<CacheSlotOf<SeenObject>, kSeenCache> seenObjectCache_{};
    SharedMap sharedObjects_;

    // passes, and the last recording of each pass
    struct SeenPass {
        ObjRef ref;
        TclObjPtr tech;
        TclObjPtr stepDisplay;
        int step = kNoStep;
        uint32_t id = 0;
    };
    std::deque<LogPass> passes_;
    std::unordered_map<const CObject*, SeenPass> seenPasses_;
    SeenPass& SeenPassOf(CObject* pass);
    uint32_t RecordPassNew(CObject* pass, SeenPass& seen, Tcl_Obj* tech, int step,
                           Tcl_Obj* stepDisplay);
    std::array<CacheSlotOf<SeenPass>, kSeenCache> seenPassCache_{};
    SharedMap sharedPasses_;

    std::deque<LogExtra> extras_;
    std::deque<std::array<double, 4>> numbers_;
};

// The one store, made at the first use and kept for the process.
LogStore& TheLogStore();

}  // namespace tav

#endif
