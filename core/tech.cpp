/*
 * Builds and edits a route: an ordered list of steps, and for each spec a parallel list of passes
 * whose position i belongs to step i. Insertions and new specs are made in full before they are
 * linked, so a throw during making leaves the lists as they were; removals unlink first and
 * destroy afterwards. Route changes are marked, and a step then asks the stations to recount last
 * passes when some pass of the technology is referenced. At entry a pass adjusts the date, then
 * runs the technology's checks through one shared check station job.
 */
#include "tech.h"

#include <limits>
#include <utility>

#include "constr.h"
#include "date.h"

#include <stdexcept>
#include <vector>

#include "branch.h"
#include "distrib.h"
#include "event.h"
#include "net.h"
#include "property.h"
#include "stack.h"
#include "station.h"
#include "tavexceptions.h"

namespace tav {

namespace {

// Objects made for an edit before it is linked: deleted again when the edit
// fails, so a failing edit leaves nothing behind.
template <typename T>
class Fresh {
  public:
    // room for n objects: adding never fails after an object was made
    explicit Fresh(std::size_t n) { items_.reserve(n); }
    // A copy would delete the same objects a second time, so there is none.
    Fresh(const Fresh&) = delete;
    Fresh& operator=(const Fresh&) = delete;
    ~Fresh() {
        // Runs over what was not kept. After Keep the list is empty and nothing is deleted; a null
        // entry does no harm to delete.
        for (T* o : items_) delete o;
    }
    T* Add(T* o) {
        // The reserve in the constructor makes this push free of reallocation as long as no more
        // than n objects are added, so a new object cannot be lost between its making and its
        // entry here.
        items_.push_back(o);
        return o;
    }
    T* operator[](std::size_t i) const { return items_[i]; }
    // The edit succeeded: the objects are placed.
    void Keep() { items_.clear(); }

  private:
    std::vector<T*> items_;
};

}  // namespace

// ---- CStep ----

CStep::CStep(CTech* tech) : tech_(tech) {
    getPropManager().setDefaults(this);
}

CStep::~CStep() {
    CleanUp();
}

PropertyManager<CStep>& CStep::getPropManager() {
    return StepProperties();
}

void CStep::CleanUp() {
    // Get gives null when the target ended while it was referenced, and then there is no reference
    // to give back.
    if (CObject* old = target_.Get()) old->DecRef();
    target_ = ObjRef();
    PutNetNeed(nullptr);
    for (CDistrib*& d : stoch_) {
        CDistrib* old = d;
        // The slot is emptied before the reference goes, so whatever runs when the distribution
        // ends finds no pointer to it here.
        d = nullptr;
        CDistrib::DecRef(old);
    }
    split_.CleanUp();
}

void CStep::PutStation(CObject* target) {
    if (!target) throw std::invalid_argument("argument is empty");
    // The new target is referenced before the old one is released: putting the same target again
    // must not let its count fall to zero in between.
    target->IncRef();
    if (CObject* old = target_.Get()) old->DecRef();
    target_ = ObjRef(target);
}

void CStep::SetCredit(double x) {
    if (x < 0) throw std::invalid_argument("credit must not be less than 0.0");
    credit_ = x;
}

void CStep::IncCredit(double x) {
    credit_ += x;
    // a sum past the largest number stays there: a credit is never infinite
    if (credit_ > std::numeric_limits<double>::max()) credit_ = std::numeric_limits<double>::max();
    // Written as a negated comparison so that NaN, which compares false with everything, also
    // becomes 0. A credit of 2.0 increased by -5.0 gives -3.0 and ends as 0.0.
    if (!(credit_ > 0)) credit_ = 0.0;
}

void CStep::PutCollect(double x) {
    if (x < 0) throw std::invalid_argument("collect must not be less than 0.0");
    collect_ = x;
}

void CStep::IncrCollect(double x) {
    collect_ += x;
    if (!(collect_ > 0)) collect_ = 0.0;
}

void CStep::PutStoch(int slot, CDistrib* distribution) {
    if (slot < 0 || slot >= kStepStochSlots) throw std::invalid_argument("invalid stoch");
    // Taken before the old reference is released, since the slot may already hold this very
    // distribution.
    CObject::IncRef(distribution);
    CDistrib* old = stoch_[slot];
    stoch_[slot] = distribution;
    CDistrib::DecRef(old);
}

CDistrib* CStep::GetStoch(int slot) const {
    if (slot >= 0 && slot < kStepStochSlots) return stoch_[slot];
    if (slot == StochSplit) return split_.GetQuantityDistrib();
    return nullptr;
}

double CStep::Modify(int slot) {
    if (slot < 0 || slot >= kStepStochSlots) return 1.0;
    // A slot without distribution counts as drawn too, with 1.0. PutStoch does not clear the mark,
    // so a distribution put after the draw shows its effect from the next ModifyReset on.
    if (!drawn_[slot]) {
        drawnValue_[slot] = stoch_[slot] ? stoch_[slot]->Modify(1.0) : 1.0;
        drawn_[slot] = true;
    }
    return drawnValue_[slot];
}

void CStep::ModifyReset() {
    for (bool& d : drawn_) d = false;
}

int CStep::RefCount() const {
    long long count = CObject::RefCount();
    // i is the position of this step, or 0 when it is not linked in the technology's list; then
    // its own references alone count. With 1 own reference and passes at position i holding 0 and
    // 2 in two specs, the result is 3.
    if (tech_) {
        // the technology's lists are walked without moving their cursors
        const int i = [this] {
            int k = 1;
            for (const CStep* s = tech_->FirstStep(); s; s = s->NextRight(), ++k)
                if (s == this) return k;
            return 0;
        }();
        if (i > 0) {
            for (CSpec* spec = tech_->FirstSpec(); spec; spec = spec->NextRight()) {
                CPass* p = spec->ListFirst();
                for (int k = 1; p && k < i; ++k) p = p->NextRight();
                count += CObject::RefCount(p);
            }
        }
    }
    // The sum is kept in 64 bits and clipped here, so a very large count cannot wrap to a negative
    // number or to 0, which would read as unreferenced.
    return count > INT32_MAX ? INT32_MAX : static_cast<int>(count);
}

void CStep::RecalcLastPassCount() {
    // Skipped passes tie the last pass of a job to every later step of its
    // technology: while any pass of the technology is on a route, the jobs
    // holding this step rescan and every station recounts.
    bool onStacks = false;
    // One referenced spec is enough, so the walk stops at the first. A step without technology
    // finds none and returns below.
    for (CSpec* spec = tech_ ? tech_->FirstSpec() : nullptr; spec && !onStacks;
         spec = spec->NextRight())
        onStacks = spec->RefCount() > 0;
    if (!onStacks) return;
    StationRecalcLastPassCount(this);
    StationRecalcLastPassCount(nullptr);
}

// ---- CPass ----

CPass::CPass(bool returnFlag) : return_(returnFlag), need_(true, false, -2.0, -2.0, -2) {
    PutObjType(OtPass);
    getPropManager().setDefaults(this);
}

CPass::~CPass() {
    Mark(Change::Routes);
}

PropertyManager<CPass>& CPass::getPropManager() {
    return PassProperties();
}

CSpec* CPass::GetSpec() const {
    // The cast holds as long as passes are placed in specs and not in a bare CList<CPass>. A pass
    // in no list gives null.
    return static_cast<CSpec*>(GetList());
}

void CPass::PutReturn(bool flag) {
    return_ = flag;
    Mark(Change::Routes);
    if (step_) step_->RecalcLastPassCount();
}

void CPass::PutSkip(bool flag) {
    skip_ = flag;
    Mark(Change::Routes);
    if (step_) step_->RecalcLastPassCount();
}

void CPass::CopyTo(CPass* other) const {
    if (!other) throw std::invalid_argument("argument is null");
    // The step and the place in the spec stay those of other; what is copied is the demand and the
    // flags. The flags are set directly, so unlike PutReturn and PutSkip this starts no recount.
    need_.CopyTo(&other->need_);
    other->enable_ = enable_;
    other->return_ = return_;
    other->skip_ = skip_;
    other->hold_ = hold_;
    Mark(Change::Routes);
}

CPass* CPass::RightPass() {
    // The skip flag of this pass itself plays no part. With passes p1, p2 and p3 where p2 is
    // marked skip, p1 is followed by p3.
    CPass* p = NextRight();
    while (p && p->skip_) p = p->NextRight();
    return p;
}

CPass* CPass::PassId() {
    CSpec* spec = GetSpec();
    // The first pass identifies the route even when it is marked skip; a pass in no spec stands
    // for itself.
    return spec ? spec->ListFirst() : this;
}

// ---- CSpec ----

CSpec::~CSpec() {
    CleanUp();
}

void CSpec::CleanUp() {
    // every pass leaves its registry before the first record goes
    for (CPass* p = ListFirst(); p; p = p->NextRight()) p->Retire();
    Mark(Change::Routes);
    while (CPass* p = ListRemove(1)) delete p;
}

int CSpec::PutSpecVal(const char* value) {
    if (RefCount() != 0) return 2;
    PutId(value);
    return 0;
}

int CSpec::RefCount() const {
    long long count = 0;
    for (const CPass* p = ListFirst(); p; p = p->NextRight()) count += CObject::RefCount(p);
    return count > INT32_MAX ? INT32_MAX : static_cast<int>(count);
}

// ---- CTech ----

CTech::CTech() {
    PutObjType(OtTech);
    // With no steps yet, an empty spec already satisfies the alignment. RemoveSpec refuses the
    // last spec, so the set does not become empty by editing.
    specs_.AddElement("*", new (TechSpecAdmin) CSpec);
    getPropManager().setDefaults(this);
}

CTech::~CTech() {
    CleanUp();
}

PropertyManager<CTech>& CTech::getPropManager() {
    return TechProperties();
}

void CTech::CleanUp() {
    // no need may keep a target or a step of a technology that ends
    NetForgetTech(this);
    // The check station job may still show a pass of this technology and must let go of it before
    // the passes are deleted.
    checkJob_.ReleaseCheck();
    // Each member is null before its list is disposed of, so a second CleanUp, such as the
    // destructor's after an explicit call, finds nothing left to dispose.
    CConstraintList::Dispose(std::exchange(enterCheck_, nullptr));
    CConstraintList::Dispose(std::exchange(afterEnter_, nullptr));
    // Passes on route stacks: their entries stay without a pass, and the
    // stations holding them recount their last passes.
    bool onStacks = false;
    // Asked now because the answer comes from the passes, which are gone by the time the stations
    // recount at the end.
    for (CSpec* spec = specs_.ListFirst(); spec && !onStacks; spec = spec->NextRight())
        onStacks = spec->RefCount() > 0;
    // Specs, passes and steps leave their registries before the first
    // record goes: its traces see none of them.
    for (CSpec* spec = specs_.ListFirst(); spec; spec = spec->NextRight()) {
        spec->Retire();
        for (CPass* p = spec->ListFirst(); p; p = p->NextRight()) p->Retire();
    }
    for (CStep* step = steps_.ListFirst(); step; step = step->NextRight()) step->Retire();
    // Passes point to their steps without a reference, so the specs with their passes go before
    // the steps. The spec loop relies on a deleted spec leaving the list by itself; steps are
    // taken out explicitly.
    Mark(Change::Routes);
    while (CSpec* spec = specs_.ListFirst()) delete spec;
    while (CStep* step = steps_.ListRemove(1)) delete step;
    if (onStacks) StationRecalcLastPassCount(nullptr);
}

CStep* CTech::NewStep() {
    return new (TechStepAdmin) CStep(this);
}

CPass* CTech::NewPass() {
    return new (TechPassAdmin) CPass;
}

void CTech::AppendStep(CObject* target) {
    InsertStep(target, -1);
}

void CTech::InsertStep(CObject* target, int position) {
    // With 3 steps, a negative position or 4 appends, 2 puts the new step before the present
    // second one, and 0 or 5 throws.
    const int count = CountStep();
    if (position < 0 || position == count + 1)
        position = count + 1;
    else if (position < 1 || position > count)
        throw IndexOutOfRangeException(1, count);

    // everything is made before anything is placed
    Fresh<CStep> step(1);
    step.Add(NewStep());
    if (!step[0]) throw "object-limit reached";
    // Declared after step, so when something below throws, the passes are destroyed before the
    // step they point to.
    Fresh<CPass> passes(static_cast<std::size_t>(CountSpec()));
    for (CSpec* spec = FirstSpec(); spec; spec = spec->NextRight()) {
        CPass* p = passes.Add(NewPass());
        if (!p) throw "object-limit reached";
        p->PutStep(step[0]);
    }
    // PutStation throws on a null target, so target handling stands before the first list
    // insertion: a throw here finds the route untouched and the new objects are deleted.
    CTmpTech::CheckConvert(this, target);
    step[0]->PutStation(target);

    // Keep empties the holder, so step[0] is no longer valid after it; the recount below still
    // needs the step.
    CStep* s = step[0];
    steps_.ListInsert(s, position);
    std::size_t k = 0;
    // The alignment is broken from the insertion of the step until this loop ends; nothing that
    // walks the route may run in between.
    for (CSpec* spec = FirstSpec(); spec; spec = spec->NextRight())
        spec->ListInsert(passes[k++], position);
    step.Keep();
    passes.Keep();
    Mark(Change::Routes);

    // A step placed inside the route recounts itself. One placed at the end has no jobs yet, so
    // the step before it, which was the last until now, recounts instead. The first step of an
    // empty route has no neighbour and nothing is recounted.
    if (s != LastStep())
        s->RecalcLastPassCount();
    else if (CStep* before = s->NextLeft())
        before->RecalcLastPassCount();
}

void CTech::ReplaceStep(CObject* target, int i) {
    // GetStep throws for a bad index and PutStation refuses null before it releases the old
    // target, so either failure leaves the step as it was.
    CStep* step = GetStep(i);
    CTmpTech::CheckConvert(this, target);
    step->PutStation(target);
    if (step == LastStep()) step->RecalcLastPassCount();
}

void CTech::ExchangeStep(int i, int j) {
    const int count = CountStep();
    if (i < 1 || i > count || j < 1 || j > count) throw IndexOutOfRangeException(1, count);
    steps_.ListExchange(i, j);
    for (CSpec* spec = FirstSpec(); spec; spec = spec->NextRight()) spec->ListExchange(i, j);
    Mark(Change::Routes);
    // Positions now name the exchanged steps: this is the step that stood at j, and the next line
    // takes the one that stood at i.
    GetStep(i)->RecalcLastPassCount();
    GetStep(j)->RecalcLastPassCount();
}

void CTech::MoveStep(int i, int j) {
    const int count = CountStep();
    if (i < 1 || i > count || j < 1 || j > count) throw IndexOutOfRangeException(1, count);
    if (i == j) return;
    // Checked for all specs before anything moves, so a spec of the wrong length cannot stop the
    // loop below with some specs moved and others not.
    for (CSpec* spec = FirstSpec(); spec; spec = spec->NextRight())
        if (spec->ListLength() != count) throw "error: pass not found";
    // j is the position in the finished order, since the insertion sees the list without the step.
    // Moving 1 to 3 in A B C D gives B C D, then B C A D. Moving to the last position appends to
    // the shortened list.
    CStep* step = steps_.ListRemove(i);
    steps_.ListInsert(step, j);
    for (CSpec* spec = FirstSpec(); spec; spec = spec->NextRight()) {
        CPass* p = spec->ListRemove(i);
        spec->ListInsert(p, j);
    }
    Mark(Change::Routes);
    GetStep(i)->RecalcLastPassCount();
    GetStep(j)->RecalcLastPassCount();
}

bool CTech::RemoveStep(int i) {
    CStep* step = GetStep(i);
    // Counts the passes of this step in every spec as well, so a job waiting on any of them blocks
    // the removal.
    if (step->RefCount() != 0) return false;
    // unlinked first, destroyed last: the lists are whole before any
    // destructor runs, and the step's destruction (which may run scripts
    // through its Tcl record) is the last thing done here
    steps_.ListRemoveElement(step);
    std::vector<CPass*> passes;
    for (CSpec* spec = FirstSpec(); spec; spec = spec->NextRight())
        if (CPass* p = spec->ListRemove(i)) passes.push_back(p);
    Mark(Change::Routes);
    for (CPass* p : passes) delete p;
    // By now the step is out of the list and its passes are deleted, but the object is whole, so
    // an override may still read it.
    StepUnlinked(step);
    if (CStep* last = LastStep()) last->RecalcLastPassCount();
    delete step;
    return true;
}

CSpec* CTech::GetSpec(int i) {
    // GetSpecIndex answers 0 when nothing matches, so passing its result on gives null here
    // instead of an index error.
    if (i == 0) return nullptr;
    return specs_.ElementAtIndex(i);
}

int CTech::GetSpecIndex(const char* value) {
    // Matches patterns as FindSpec does: a value that fits no key but "*" gives the position of
    // "*".
    CSpec* spec = FindSpec(value);
    return spec ? specs_.GetIndex(spec) : 0;
}

CPass* CTech::Pass(CStep* step, const char* value) {
    // The alignment makes the step's position the pass's position: for the third step the result
    // is the third pass of the matching spec.
    const int i = GetStepIndex(step);
    if (i == 0) return nullptr;
    CSpec* spec = FindSpec(value);
    return spec ? spec->ListElement(i) : nullptr;
}

CPass* CTech::GetPass(int i, int j) {
    return specs_.ElementAtIndex(i)->ListElement(j);
}

void CTech::AppendSpec(const char* value) {
    if (!value) throw std::invalid_argument("argument is null");
    // The exact lookup is needed: FindSpec would find "*" for nearly every new value and refuse
    // it.
    if (FindSpecExact(value)) throw "spec already exists";
    // Chosen before the new spec is added. Otherwise adding "*" to a technology without it would
    // find the new spec as its own model.
    CSpec* model = FindSpecExact("*");
    if (!model) model = FirstSpec();

    Fresh<CSpec> spec(1);
    spec.Add(new (TechSpecAdmin) CSpec);
    Fresh<CPass> passes(static_cast<std::size_t>(CountStep()));
    for (CStep* step = FirstStep(); step; step = step->NextRight()) {
        CPass* p = passes.Add(NewPass());
        if (!p) throw "object-limit reached";
        p->PutStep(step);
    }
    CSpec* s = spec[0];
    std::size_t k = 0;
    for (CStep* step = FirstStep(); step; step = step->NextRight()) s->ListAppend(passes[k++]);
    // From here the new spec owns the passes. If AddElement throws, the holder deletes the spec,
    // whose destructor deletes them.
    passes.Keep();
    specs_.AddElement(value, s);
    spec.Keep();
    if (model) CopySpec(s, model);
}

void CTech::CopySpec(CSpec* to, CSpec* from) {
    if (!to || !from) throw std::invalid_argument("argument is null");
    CPass* p = from->ListFirst();
    CPass* q = to->ListFirst();
    // Stops at the end of the shorter list; two specs of one technology have equal length, so
    // every pass is then covered.
    for (; p && q; p = p->NextRight(), q = q->NextRight()) p->CopyTo(q);
}

int CTech::ReplaceSpec(const char* value, int i) {
    CSpec* spec = GetSpec(i);
    if (!spec) return 1;
    return spec->PutSpecVal(value);
}

bool CTech::RemoveSpec(int i) {
    // The range is tested first, so GetSpec below neither throws nor gives null.
    if (i < 1 || i > CountSpec() || CountSpec() == 1) return false;
    CSpec* spec = GetSpec(i);
    if (spec->RefCount() != 0) return false;
    specs_.RemoveElement(spec);
    delete spec;
    return true;
}

// ---- forms for null receivers ----

namespace {

template <typename T>
T* Required(T* object, const char* operation) {
    // Stops a null receiver before a member is touched, and names the operation in the exception.
    // The static forms below go on to the member of the same name, so overrides of virtual ones
    // still apply.
    if (!object) throw NullpointerException(operation, -1);
    return object;
}

}  // namespace

void CStep::PutStation(CStep* s, CObject* target) {
    Required(s, "PutStation")->PutStation(target);
}
void CStep::SetCredit(CStep* s, double x) {
    Required(s, "SetCredit")->SetCredit(x);
}
void CStep::PutCollect(CStep* s, double x) {
    Required(s, "PutCollect")->PutCollect(x);
}
void CStep::PutStoch(CStep* s, int slot, CDistrib* distribution) {
    Required(s, "PutStoch")->PutStoch(slot, distribution);
}
void CTech::AppendStep(CTech* t, CObject* target) {
    Required(t, "AppendStep")->AppendStep(target);
}
void CTech::InsertStep(CTech* t, CObject* target, int position) {
    Required(t, "InsertStep")->InsertStep(target, position);
}
bool CTech::RemoveStep(CTech* t, int i) {
    return Required(t, "RemoveStep")->RemoveStep(i);
}
void CTech::ReplaceStep(CTech* t, CObject* target, int i) {
    Required(t, "ReplaceStep")->ReplaceStep(target, i);
}
void CTech::ExchangeStep(CTech* t, int i, int j) {
    Required(t, "ExchangeStep")->ExchangeStep(i, j);
}
void CTech::MoveStep(CTech* t, int i, int j) {
    Required(t, "MoveStep")->MoveStep(i, j);
}
void CTech::AppendSpec(CTech* t, const char* value) {
    Required(t, "AppendSpec")->AppendSpec(value);
}
bool CTech::RemoveSpec(CTech* t, int i) {
    return Required(t, "RemoveSpec")->RemoveSpec(i);
}

// ---- entry checks of passes ----

TransferStatus CPass::CheckEnter(CStationJob* sj, CJob* job, CDate* date, long long limit) {
    if (!enable_) return TsPassDisable;
    // Without a date the whole time check is left out, limit included, and the handlers decide
    // alone.
    if (date) {
        // -1 (Inf) is later than every finite date.
        const long long fbt = GetFBT();
        const bool fbtInf = fbt < 0;
        // A negative limit means none. With limit 100 and an earliest begin of 150 the pass is
        // refused and the date stays as it was. With an earliest begin of 80, a date of 50 moves
        // to 80, and to 90 if Watch is 90.
        if (limit >= 0 && (fbtInf || limit < fbt)) return TsPassSupply;
        if (fbtInf)
            date->Put(-1);
        else if (!date->IsInf() && date->Get() < fbt)
            date->Put(fbt);
        if (!date->IsInf() && date->Get() < Watch) date->Put(Watch);
        if (date->IsInf()) return TsPassSupply;
    }
    CTech* tech = GetTech();
    if (!tech || !tech->GetEnterCheck()) return TsAble;
    // The check station job lets go of the pass afterwards (a technology that
    // referenced its own pass could never lose that step), or shows again
    // what an enclosing check of the same technology showed.
    struct Restore {
        CStationJob* check;
        CPass* pass;
        CJob* job;
        Restore(CStationJob* c)
            : check(c), pass(c->GetJobCont()->GetCheckedPass()), job(c->GetJob()) {
            // The check station job is about to show another pass and gives up this one, so the
            // enclosing check's pass is held here until it is shown again.
            CObject::IncRef(pass);
        }
        // Runs on every way out, also when a handler throws. The reference is given back last,
        // after the check station job has taken up the pass again.
        ~Restore() {
            if (pass)
                check->PrepareAsCheck(pass, check->GetStationObj(), job);
            else
                check->ReleaseCheck();
            CObject::DecRef(pass);
        }
    } restore(tech->GetCheckJob());
    // Must follow the making of restore, which records what was shown before this call replaces
    // it.
    CStationJob* check = PrepareCheck(sj, job);
    return static_cast<TransferStatus>(CConstraintList::Check(tech->GetEnterCheck(), check, date));
}

CStationJob* CPass::PrepareCheck(CStationJob*, CJob* job) {
    CTech* tech = GetTech();
    if (!tech) return nullptr;
    // There is one check station job per technology, so each call overwrites what the previous one
    // showed; a caller that may be nested has to save and restore it, as CheckEnter does.
    CStationJob* check = tech->GetCheckJob();
    check->PrepareAsCheck(this, tech, job);
    return check;
}

int CPass::AfterEnter(CStationJob* sj, CStack*) {
    CTech* tech = GetTech();
    if (!tech) return 0;
    return CConstraintList::Check(tech->GetAfterEnter(), sj, nullptr);
}

void CPass::AfterEnterHeld(CStationJob* sj, CStack* stack, std::exception_ptr& failed) {
    try {
        // The status is dropped: what reaches the caller is an exception, either thrown on at once
        // or left in failed for the caller to rethrow.
        AfterEnter(sj, stack);
    } catch (...) {
        if (!ErrorConstraint) throw;
        // When the same failed serves several calls, the first error stays and later ones are
        // discarded.
        if (!failed) failed = std::current_exception();
    }
}

}  // namespace tav
