/*
 * Keeps a job's nested route position as a list of entries and answers questions by walking that
 * list from the innermost entry outward. The joins skip entries without a pass and stop at a
 * technology call, while NextPass ends at the first entry without a pass. Changing the entry list
 * clears the kept next pass, and the route and model epochs cover changes made elsewhere. An entry
 * leaves in a fixed order: out of the list, then FreeReferences while it still knows its owner,
 * then Drop or delete.
 */
#include "stack.h"

#include <cstdlib>
#include <functional>
#include <utility>

#include "station.h"
#include "stjob.h"
#include "tech.h"

namespace tav {

// ---- entries ----

CStackEntry::CStackEntry(CPass* pass) {
    PutObjType(kStackEntryType);
    SetPass(pass);
}

CStackEntry::~CStackEntry() {
    predecessors_.clear();
    successors_.clear();
    SetPass(nullptr);
}

void CStackEntry::SetPass(CPass* pass) {
    // an entry in a stack: the stack's next pass may change
    if (GetList()) Mark(Change::Routes);
    // The old pass and technology may have ended: only live ones lose a reference.
    CObject::DecRef(pass_.Get());
    CObject::DecRef(tech_.Get());
    pass_ = ObjRef(pass);
    // The technology is stored beside the pass, so a later SetPass gives back the reference on the
    // one counted here without having to ask a pass that may have ended.
    tech_ = ObjRef(pass ? pass->GetTech() : nullptr);
    CObject::IncRef(pass);
    CObject::IncRef(tech_.Get());
    // A null pass leaves step_ untouched, which is how GetStep can still answer for an entry that
    // lost its pass.
    if (pass) step_ = ObjRef(pass->GetStep());
}

void CStackEntry::Reuse(CPass* pass) {
    Reincarnate();
    // Drop cleared the pass but not the step. Without this reset, an entry reused for a null pass
    // would still report the step of its former use.
    step_ = ObjRef();
    SetPass(pass);
}

CStep* CStackEntry::GetStep() const {
    return step_.GetAs<CStep>();
}

CPass* CStackEntry::GetPass() const {
    return pass_.GetAs<CPass>();
}

CStationJob* CStackEntry::GetStationJob() const {
    return CObject::GetAdmin(owner_) == JobContAdmin ? static_cast<CStationJob*>(owner_) : nullptr;
}

namespace {

// A pass whose step calls a technology ends the joins.
bool IsTechCall(const CPass* pass) {
    return CObject::GetObjType(pass->GetStation()) == OtTech;
}

// The walk includes the starting entry and tests for a technology call before it reads the value,
// so the calling pass's own value does not count. With inherit -2 and def 0, priorities -2, -2, 5
// give 5; if every pass says -2 the result is 0, not -2.
template <typename T, typename Getter>
T Join(const CStackEntry* from, T def, Getter get, T inherit) {
    for (const CStackEntry* e = from; e; e = e->NextRight()) {
        const CPass* pass = e->GetPass();
        if (!pass) continue;
        if (IsTechCall(pass)) return def;
        const T value = std::invoke(get, pass);
        if (value != inherit) return value;
    }
    return def;
}

// The first step along the walk that satisfies pred; null at a technology call.
template <typename Pred>
CStep* JoinStep(const CStackEntry* from, Pred pred) {
    for (const CStackEntry* e = from; e; e = e->NextRight()) {
        const CPass* pass = e->GetPass();
        if (!pass) continue;
        // Tested before pred, so the step that calls the technology is not itself a candidate.
        if (IsTechCall(pass)) return nullptr;
        CStep* step = pass->GetStep();
        if (step && pred(step)) return step;
    }
    return nullptr;
}

}  // namespace

int CStackEntry::JoinInt(int def, int (CPass::*get)() const, int inherit) const {
    return Join(this, def, get, inherit);
}

int CStackEntry::JoinPriority(int def) const {
    return Join(
        this, def, [](const CPass* p) { return p->GetPriority(); }, -2);
}

long long CStackEntry::JoinTime(long long def, long long (CPass::*get)() const,
                                long long inherit) const {
    return Join(this, def, get, inherit);
}

// The comparison with inherit is exact: a value merely close to it counts as set and ends the
// walk.
double CStackEntry::JoinDouble(double def, double (CPass::*get)() const, double inherit) const {
    return Join(this, def, get, inherit);
}

// With only two values, the walk can answer nothing but the opposite of inherit; the inherit value
// itself can come only from def.
bool CStackEntry::JoinBool(bool def, bool (CPass::*get)() const, bool inherit) const {
    return Join(this, def, get, inherit);
}

CStep* CStackEntry::JoinDistrib(StochType type) const {
    return JoinStep(this, [type](CStep* s) { return s->GetStoch(type) != nullptr; });
}

CStep* CStackEntry::JoinMerge() const {
    return JoinStep(this, [](CStep* s) { return s->GetSplit().GetMergeKind() != SmNone; });
}

CStep* CStackEntry::JoinName() const {
    if (!StepHasName) return nullptr;
    return JoinStep(this, [](CStep* s) { return StepHasName(s); });
}

CStackEntry::RestJoins CStackEntry::JoinRest() const {
    RestJoins r;
    // the fields still open; a technology call leaves them at their defaults
    bool time = true, quantDep = true, factor = true, offset = true, forward = true;
    // Each field closes at its own first hit, and the walk stops once all five are closed. If the
    // inner pass has time 0 and forward 30 and the next one time 600 and forward 10, the result is
    // time 600 and forward 30.
    for (const CStackEntry* e = this; e && (time || quantDep || factor || offset || forward);
         e = e->NextRight()) {
        const CPass* pass = e->GetPass();
        if (!pass) continue;
        if (IsTechCall(pass)) break;
        if (time && pass->GetTime() != 0) {
            r.time = pass->GetTime();
            time = false;
        }
        if (quantDep && !pass->GetQuantDep()) {
            r.quantDep = false;
            quantDep = false;
        }
        if (forward && pass->GetForwardTime() != -1) {
            r.forward = pass->GetForwardTime();
            forward = false;
        }
        CStep* step = pass->GetStep();
        // Comes after the pass's own fields, so a pass without a step still contributes time,
        // quantDep and forward.
        if (!step) continue;
        if (factor && step->GetStoch(StochFactor)) {
            r.factor = step;
            factor = false;
        }
        if (offset && step->GetStoch(StochOffset)) {
            r.offset = step;
            offset = false;
        }
    }
    return r;
}

CPass* CStackEntry::JoinId(StationJobState state) const {
    for (const CStackEntry* e = this; e; e = e->NextRight()) {
        CPass* pass = e->GetPass();
        if (!pass) continue;
        if (IsTechCall(pass)) return nullptr;
        if (pass->GetBusyType() != state) return pass;
    }
    return nullptr;
}

// ---- parallel relations ----

void CStackEntry::CountParallel(CStackEntry* e, int delta) {
    // Callers report only the change between no relation and at least one, so the job and its
    // station count entries, not relations.
    CStationJob* sj = e->GetStationJob();
    if (!sj) return;
    sj->IncParallelCount(delta);
    if (CStation* s = sj->GetStation()) s->IncParallel(delta);
}

void CStackEntry::AddParallelChild(CStackEntry* other) {
    if (!other || other == this) return;
    // Must run before the records are appended, because IsParallel looks at the lists. An entry
    // that gets two children is counted once, and so is each child.
    if (!IsParallel()) CountParallel(this, 1);
    if (!other->IsParallel()) CountParallel(other, 1);
    auto* mine = new CStackChild(other);
    auto* theirs = new CStackChild(this);
    mine->twin_ = theirs;
    theirs->twin_ = mine;
    children_.ListAppend(mine);
    other->parents_.ListAppend(theirs);
}

void CStackEntry::RemoveParallelChild(CStackChild* child) {
    if (!child) return;
    // Both pointers are read first because child is deleted below. The child must be in this
    // entry's children_ list; a parent record is removed from the parent's side through its twin.
    CStackEntry* other = child->entry_;
    CStackChild* twin = child->twin_;
    children_.ListRemoveElement(child);
    if (twin) other->parents_.ListRemoveElement(twin);
    delete child;
    delete twin;
    // Asked after the records have left both lists, so the count drops only when the last relation
    // is gone.
    if (!IsParallel()) CountParallel(this, -1);
    if (other != this && !other->IsParallel()) CountParallel(other, -1);
}

// Each removal shortens the list, so the loops take the first record again instead of stepping on
// from a deleted one.
CStackEntry* CStackEntry::FreeReferences() {
    while (CStackChild* c = children_.ListFirst()) RemoveParallelChild(c);
    while (CStackChild* p = parents_.ListFirst()) p->entry_->RemoveParallelChild(p->twin_);
    CStackEntry* e = nullptr;
    // getIdx gives 0 for an entry that is not in the list, so a one-sided link is passed over.
    for (ListIteraor<CStackEntry> it(predecessors_); it.iterate(&e);)
        if (int i = e->successors_.getIdx(this)) e->successors_.removeElementAtIdx(i);
    for (ListIteraor<CStackEntry> it(successors_); it.iterate(&e);)
        if (int i = e->predecessors_.getIdx(this)) e->predecessors_.removeElementAtIdx(i);
    predecessors_.clear();
    successors_.clear();
    // Cleared last: CountParallel finds the station job through owner_, and the removals above
    // would otherwise leave the counts too high.
    owner_ = nullptr;
    return this;
}

CStackChild* CStackEntry::NextParallelEntry(CStackChild* record) const {
    if (!record) return parents_.ListFirst() ? parents_.ListFirst() : children_.ListFirst();
    if (CStackChild* next = record->NextRight()) return next;
    // The record's own list tells whether the parents have just ended or the children have. A
    // caller that removes records while walking must fetch the next one first.
    return record->GetList() == &parents_ ? children_.ListFirst() : nullptr;
}

bool CStackEntry::HasParallelChild(const CStackEntry* other) const {
    for (CStackChild* c = children_.ListFirst(); c; c = c->NextRight())
        if (c->entry_ == other) return true;
    return false;
}

int CStackEntry::GetSequenceParentLength() const {
    int n = 0;
    // Bounded by the number of live entries: a cycle cannot hold it forever.
    const int limit = CAdmin::Count(StackEntryAdmin);
    // Follows only the first predecessor of each entry, so C after B after A gives 2. In a cycle
    // the walk stops at limit + 1, a length no real chain can reach.
    for (const CStackEntry* e = predecessors_.getFirst(); e && n <= limit;
         e = e->predecessors_.getFirst())
        ++n;
    return n;
}

// ---- stacks ----

CStack::~CStack() {
    if (CStationJob* sj = GetStationJob()) {
        if (sj->GetStack() == this) sj->DetachStack();
    } else if (parent_ && DetachFromSample) {
        DetachFromSample(parent_, this);
    }
    parent_ = nullptr;
    // The entries still carry their own owner, so removing their parallel relations here also
    // lowers the counts of that job and its station.
    while (CStackEntry* e = entries_.ListFirst()) {
        entries_.ListRemoveElement(e);
        e->FreeReferences();
        delete e;
    }
    // The spare is in no list, so the loop above does not reach it.
    delete std::exchange(spare_, nullptr);
}

CStationJob* CStack::GetStationJob() const {
    return CObject::GetAdmin(parent_) == JobContAdmin ? static_cast<CStationJob*>(parent_)
                                                      : nullptr;
}

CStackEntry* CStack::NewEntry(CPass* pass) {
    if (CStackEntry* e = std::exchange(spare_, nullptr)) {
        e->Reuse(pass);
        return e;
    }
    return new CStackEntry(pass);
}

void CStack::Drop(CStackEntry* e) {
    if (spare_) {
        delete e;
        return;
    }
    // the references go as the entry's deletion would give them back
    e->SetPass(nullptr);
    spare_ = e;
}

CStackEntry* CStack::PushEntry(CPass* pass) {
    Changed();
    auto* e = NewEntry(pass);
    // The entry takes the owner the stack has now; a later PutParent on the stack does not reach
    // entries already in it.
    e->PutOwner(parent_);
    entries_.ListInsert(e, 1);
    return e;
}

CStackEntry* CStack::InsertBefore(CPass* pass, CStackEntry* pos) {
    Changed();
    auto* e = NewEntry(pass);
    e->PutOwner(parent_);
    // A pos that belongs to another stack is treated like null, and the entry becomes the
    // outermost.
    if (pos && pos->GetList() == &entries_)
        entries_.ListInsertBefore(e, pos);
    else
        entries_.ListAppend(e);
    return e;
}

void CStack::Push(CPass* pass) {
    PushEntry(pass);
    if (CStationJob* sj = GetStationJob()) sj->ScanStack();
}

CPass* CStack::Pop() {
    CStackEntry* e = entries_.ListFirst();
    if (!e) return nullptr;
    Changed();
    entries_.ListRemoveElement(e);
    // Read before Drop, which clears the entry's pass or deletes the entry.
    CPass* pass = e->GetPass();
    e->FreeReferences();
    Drop(e);
    return pass;
}

CStack* CStack::Clone(const CStackEntry* upTo) const {
    bool inside = false;
    for (const CStackEntry* e = entries_.ListFirst(); e; e = e->NextRight())
        if (e == upTo) inside = true;
    auto* copy = new CStack;
    // Goes from the outermost entry inward because PushEntry puts each one in front, which keeps
    // the order. For A, B, C with A innermost, upTo B gives B, C. Relations are not copied.
    for (const CStackEntry* e = entries_.ListLast(); e; e = e->NextLeft()) {
        copy->PushEntry(e->GetPass());
        if (inside && e == upTo) break;
    }
    return copy;
}

// NextPass(index): starts at the entry at |*index| (1 without an index).
// An index above 0 pops every entry it passes; an index of 0 or below reads
// and counts down; no index only reads. A pass with the return flag yields
// nothing and the walk goes outward; otherwise its right pass is the answer
// (null ends the route). An entry without a pass ends the route too.
CPass* CStack::NextPass(int* index) {
    const int n = entries_.ListLength();
    // An empty stack throws even without an index, and so does an index of 0, since positions
    // start at 1.
    const int start = index ? std::abs(*index) : 1;
    if (start < 1 || start > n) throw IndexOutOfRangeException(1, n);
    CStackEntry* cur = entries_.ListElement(start);
    while (cur) {
        CPass* pass = nullptr;
        if (index && *index > 0) {
            CStackEntry* first = entries_.ListFirst();
            pass = first->GetPass();
            Changed();
            entries_.ListRemoveElement(first);
            first->FreeReferences();
            Drop(first);
            // The removed entry may be deleted or kept as the spare, so the walk goes on from the
            // new front of the list.
            cur = entries_.ListFirst();
            ++*index;
        } else {
            pass = cur->GetPass();
            cur = cur->NextRight();
            if (index && *index) --*index;
        }
        if (!pass) return nullptr;
        // Example from index -1: the innermost pass has the return flag and the next does not. Two
        // entries are read, the index ends at -3, and the answer is the second pass's right pass.
        if (pass->GetReturn()) continue;
        return pass->RightPass();
    }
    return nullptr;
}

CPass* CStack::NextPassKeep(int* reads) {
    int index = -1;
    CPass* pass = NextPass(&index);
    // The index starts at -1 and drops by one per entry read, so -3 means 2 reads. An empty stack
    // throws above, before any kept field changes.
    if (reads) *reads = -1 - index;
    nextPass_ = pass;
    next_ = ObjRef(pass);
    nextReads_ = -1 - index;
    nextRoute_ = RouteEpoch();
    nextModel_ = ModelEpoch();
    // Null is a valid kept answer, the end of the route, so this flag and not nextPass_ says
    // whether something is kept.
    nextKnown_ = true;
    return pass;
}

bool CStack::KeptHolds() {
    // True here means there is nothing to compare: NextPassKept would not use the kept answer but
    // walk again.
    if (!nextKnown_ || nextRoute_ != RouteEpoch() || nextModel_ != ModelEpoch()) return true;
    if (nextPass_ && !next_.IsAlive()) return true;
    int index = -1;
    // The number of entries read must match too, since callers receive it along with the pass.
    return NextPass(&index) == nextPass_ && -1 - index == nextReads_;
}

#ifdef TAV_ASSERTS
CPass* CStack::KeptChecked(CPass* kept) {
    int index = -1;
    TAV_ASSERT(NextPass(&index) == kept && -1 - index == nextReads_);
    return kept;
}
#endif

}  // namespace tav
