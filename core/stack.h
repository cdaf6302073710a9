// Route stacks: where a job stands in its nested routings. A stack holds one
// entry per routing level, innermost first; each entry holds a pass (the
// innermost the pass at the job's station, the others the passes that led
// into the enclosing routings). The stack answers which pass comes next
// (NextPass) and what an attribute left open by the innermost pass is
// (the joins). Entries also carry the relations between the station jobs of
// one job: parallel partners (paired CStackChild records) and sequence links.
//
// An entry may be without a pass: a spec change for which a technology has
// no matching spec, or a technology that ended while its passes stood on
// stacks. Such an entry keeps its place; NextPass treats it as the end of
// the route, the joins skip it, GetPass answers null.
//
// Owner: a station job (registry JobContAdmin) or a sample; a stack tells
// them apart by the owner's registry.
#ifndef TAV_STACK_H
#define TAV_STACK_H

#include <cstddef>
#include <cstdint>

#include "def.h"
#include "list.h"
#include "object.h"
#include "tavlist.h"
#include "transmemo.h"

namespace tav {

class CPass;
class CStep;
class CStationJob;
class CStackEntry;

// Object type code of a stack entry (no word of its own).
constexpr unsigned kStackEntryType = 21;

// One side of a parallel relation; its twin is the matching record in the
// partner's list.
class TAV_API CStackChild : public CObject, public CListEntry<CStackChild> {
  public:
    static void* operator new(std::size_t size) {
        return CObject::operator new(size, StackChildAdmin);
    }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    explicit CStackChild(CStackEntry* entry) : entry_(entry) {}
    CStackEntry* GetEntry() const { return entry_; }
    CStackChild* GetTwin() const { return twin_; }

  private:
    friend class CStackEntry;
    CStackEntry* entry_;
    CStackChild* twin_ = nullptr;
};

class TAV_API CStackEntry : public CObject, public CListEntry<CStackEntry> {
  public:
    static void* operator new(std::size_t size) {
        return CObject::operator new(size, StackEntryAdmin);
    }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    explicit CStackEntry(CPass* pass);
    ~CStackEntry() override;
    CStackEntry(const CStackEntry&) = delete;
    CStackEntry& operator=(const CStackEntry&) = delete;

    // Gives back the references on the old pass and its technology and takes
    // them on the new one (null allowed).
    void SetPass(CPass* pass);
    // A dropped entry, free of relations and pass, taken up for pass as a
    // new entry.
    void Reuse(CPass* pass);
    // The pass; null when none or when it ended.
    CPass* GetPass() const;
    // The step of the last pass the entry held (no reference), so that a
    // spec change can resolve an entry that lost its pass; null when it ended.
    CStep* GetStep() const;

    // The owning station job; null when the owner is something else.
    CStationJob* GetStationJob() const;
    CObject* GetOwner() const { return owner_; }
    void PutOwner(CObject* owner) { owner_ = owner; }

    // Joins from this entry outward: the first entry with a pass whose value
    // differs from inherit gives it; a pass whose step calls a technology
    // ends the walk with the default.
    int JoinInt(int def, int (CPass::*get)() const, int inherit) const;
    // JoinInt of the passes' priorities (inherit -2), without the call
    // through a member pointer: it orders every transfer walk's candidates.
    int JoinPriority(int def) const;
    long long JoinTime(long long def, long long (CPass::*get)() const, long long inherit) const;
    double JoinDouble(double def, double (CPass::*get)() const, double inherit) const;
    bool JoinBool(bool def, bool (CPass::*get)() const, bool inherit) const;
    // The nearest step with a distribution of that kind; null when none.
    CStep* JoinDistrib(StochType type) const;
    // The nearest step whose split record has a merge kind.
    CStep* JoinMerge() const;
    // The nearest pass whose busy type differs from state.
    CPass* JoinId(StationJobState state) const;
    // The nearest step that has a display name (see StepHasName).
    CStep* JoinName() const;
    // The joins a stay's rest times read, in one walk: each field is what
    // its own join from this entry gives.
    struct RestJoins {
        int time = 0;
        bool quantDep = true;
        CStep* factor = nullptr;
        CStep* offset = nullptr;
        int forward = -1;
    };
    RestJoins JoinRest() const;

    // Parallel relations: this entry gets other as a child, other this entry
    // as a parent; the station jobs and stations count entries that stand in
    // a relation.
    void AddParallelChild(CStackEntry* other);
    void RemoveParallelChild(CStackChild* child);
    // Drops every relation and forgets the station job; returns this entry.
    CStackEntry* FreeReferences();
    bool IsParallel() const { return children_.ListLength() || parents_.ListLength(); }
    // The partners: parents first, then children; null starts and ends.
    CStackChild* NextParallelEntry(CStackChild* record) const;
    // The parallel children alone; null starts and ends.
    CStackChild* NextParallelChild(CStackChild* record) const {
        return record ? record->NextRight() : children_.ListFirst();
    }
    int GetParallelChildrenLength() const { return children_.ListLength(); }
    int GetParallelParentLength() const { return parents_.ListLength(); }
    bool HasParallelChild(const CStackEntry* other) const;

    TavList<CStackEntry>* getPredecessors() { return &predecessors_; }
    TavList<CStackEntry>* getSuccessors() { return &successors_; }
    void addPredecessor(CStackEntry* e) { predecessors_.append(e); }
    void addSuccessor(CStackEntry* e) { successors_.append(e); }
    int GetSequenceParentLength() const;
    CStackEntry* GetLastSequenceParent() const { return predecessors_.getLast(); }

    // Set by the command layer: whether a step has a display name.
    static inline bool (*StepHasName)(const CStep* step) = nullptr;

  private:
    static void CountParallel(CStackEntry* e, int delta);

    CObject* owner_ = nullptr;
    ObjRef pass_;
    ObjRef tech_;
    ObjRef step_;
    CList<CStackChild> children_;
    CList<CStackChild> parents_;
    TavList<CStackEntry> predecessors_;
    TavList<CStackEntry> successors_;
};

class TAV_API CStack : public CObject {
  public:
    static void* operator new(std::size_t size) { return CObject::operator new(size, StackAdmin); }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    CStack() = default;
    // The owner detaches the stack first; then every entry goes, innermost first.
    ~CStack() override;
    CStack(const CStack&) = delete;
    CStack& operator=(const CStack&) = delete;

    CList<CStackEntry>* Entries() { return &entries_; }
    CStackEntry* First() const { return entries_.ListFirst(); }
    CStackEntry* Last() const { return entries_.ListLast(); }
    int Length() const { return entries_.ListLength(); }

    // A new innermost entry; a station job owner rescans its relations.
    void Push(CPass* pass);
    // A new entry for pass directly inside pos (outermost for a null pos);
    // no rescan: the stack is still being built.
    CStackEntry* InsertBefore(CPass* pass, CStackEntry* pos);
    // Removes the innermost entry (its relations first) and returns its pass;
    // null for an empty stack or an entry without pass.
    CPass* Pop();
    // A new stack without owner holding the passes from the outermost entry
    // inward down to upTo (the whole stack when upTo is null or elsewhere).
    CStack* Clone(const CStackEntry* upTo = nullptr) const;
    // The next pass of the route (see stack.cpp); the index error for a
    // start position outside the stack.
    CPass* NextPass(int* index);
    // NextPass(nullptr) of a stack with entries; reads (when given) gets the
    // number of entries the walk read, so that NextPass(&i) from i = -1
    // leaves -1 - reads in i. The answer is kept while the stack's entries,
    // the routes (Change::Routes) and the model (every command and handler
    // walk) are unchanged.
    CPass* NextPassKept(int* reads = nullptr) {
        if (nextKnown_ && nextRoute_ == RouteEpoch() && nextModel_ == ModelEpoch()) {
            if (!nextPass_ || next_.IsAlive()) {
                if (reads) *reads = nextReads_;
                return KeptChecked(nextPass_);
            }
        }
        return NextPassKeep(reads);
    }

    int JoinInt(int def, int (CPass::*get)() const, int inherit) const {
        return First() ? First()->JoinInt(def, get, inherit) : def;
    }
    int JoinPriority(int def) const { return First() ? First()->JoinPriority(def) : def; }
    long long JoinTime(long long def, long long (CPass::*get)() const, long long inherit) const {
        return First() ? First()->JoinTime(def, get, inherit) : def;
    }
    double JoinDouble(double def, double (CPass::*get)() const, double inherit) const {
        return First() ? First()->JoinDouble(def, get, inherit) : def;
    }
    bool JoinBool(bool def, bool (CPass::*get)() const, bool inherit) const {
        return First() ? First()->JoinBool(def, get, inherit) : def;
    }
    CStep* JoinDistrib(StochType type) const {
        return First() ? First()->JoinDistrib(type) : nullptr;
    }
    CStep* JoinMerge() const { return First() ? First()->JoinMerge() : nullptr; }
    CPass* JoinId(StationJobState state) const {
        return First() ? First()->JoinId(state) : nullptr;
    }
    CStep* JoinName() const { return First() ? First()->JoinName() : nullptr; }
    CStackEntry::RestJoins JoinRest() const {
        return First() ? First()->JoinRest() : CStackEntry::RestJoins();
    }

    // The kept next pass, while it answers, is what the walk finds now (the
    // end-of-step check, kept.h).
    bool KeptHolds();

    CObject* GetParent() const { return parent_; }
    void PutParent(CObject* parent) { parent_ = parent; }
    CStationJob* GetStationJob() const;
    // The owner when it is not a station job.
    CObject* GetSample() const { return GetStationJob() ? nullptr : parent_; }

    // Null-safe forms.
    static CPass* Pop(CStack* s) { return s ? s->Pop() : nullptr; }
    static CStack* Clone(const CStack* s, const CStackEntry* upTo = nullptr) {
        return s ? s->Clone(upTo) : nullptr;
    }
    static CPass* NextPass(CStack* s, int* index) { return s ? s->NextPass(index) : nullptr; }

    // Set by the owner of samples: detaches the stack from a sample owner.
    static inline void (*DetachFromSample)(CObject* sample, CStack* stack) = nullptr;

  private:
    // A new innermost entry without rescanning (null pass allowed).
    CStackEntry* PushEntry(CPass* pass);
    // A new entry: the spare when there is one.
    CStackEntry* NewEntry(CPass* pass);
    // Ends an entry that left the list and dropped its relations: with the
    // route cursor on, the stack keeps one as its spare.
    void Drop(CStackEntry* e);
    // The entries changed: the kept next pass is asked again.
    void Changed() { nextKnown_ = false; }
    // The walk of NextPassKept, its answer kept.
    CPass* NextPassKeep(int* reads);
#ifdef TAV_ASSERTS
    // Test builds check every kept answer against the walk.
    CPass* KeptChecked(CPass* kept);
#else
    static CPass* KeptChecked(CPass* kept) {
        return kept;
    }
#endif

    CList<CStackEntry> entries_;
    CObject* parent_ = nullptr;
    // A dropped entry kept for the next push: a job moving on along its
    // route takes up the entry of the pass it left.
    CStackEntry* spare_ = nullptr;
    // The kept next pass (read while next_ finds it alive), the entries its
    // walk read, and the epochs it was found at.
    bool nextKnown_ = false;
    int nextReads_ = 0;
    uint64_t nextRoute_ = 0;
    uint64_t nextModel_ = 0;
    CPass* nextPass_ = nullptr;
    ObjRef next_;
};

}  // namespace tav

#endif
