/*
 * Decides whether a step's preconditions are met and charges the credits they use up. A check
 * enters through CStep::CheckNeed or CStationJob::PrecheckNeed, marks the network as under check
 * and runs Walk, which compares step credits with scaled quantities and collects the met needs in
 * a list. CNet::DebitNeed later takes that list and empties it. The rest keeps references in
 * order: needs count their target and step, unnamed networks die through one shared queue, and two
 * functions at the end scan the object admins to detach an ending technology and to break up
 * rings.
 */
#include "net.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "branch.h"
#include "job.h"
#include "property.h"
#include "station.h"
#include "stjob.h"
#include "tavexceptions.h"
#include "tech.h"

namespace tav {

namespace {

bool IsNet(const CObject* o) {
    return CObject::GetObjType(o) == OtNet;
}

// A technology, or a branch converted from one: needs keep watching it.
bool IsTech(const CObject* o) {
    if (CObject::GetObjType(o) == OtTech) return true;
    auto* b = CObject::GetObjType(o) == OtBranch ? dynamic_cast<const CBranch*>(o) : nullptr;
    return b && b->IsConverted();
}

// Releases a reference on a need's target: a network may end with it.
void ReleaseTarget(CObject* target) {
    if (IsNet(target))
        static_cast<CNet*>(target)->DecRef();
    else
        CObject::DecRef(target);
}

// Unnamed networks whose last reference went, destroyed one after the other
// so that a chain of them does not nest destructors.
std::vector<CNet*> doomed;
bool draining = false;

// Deleting a network deletes its needs, which may queue the next network through CNet::DecRef.
// That nested call returns at once because draining is set, and the outer loop picks the network
// up. For a chain A to B to C, A's destructor queues B and finishes before B is deleted, so the
// stack depth stays constant.
void Drain() {
    if (draining) return;
    draining = true;
    while (!doomed.empty()) {
        CNet* n = doomed.back();
        doomed.pop_back();
        delete n;
    }
    draining = false;
}

}  // namespace

// ---- CNetNeed ----

CNetNeed::CNetNeed(CNet* net) : net_(net) {
    PutObjType(OtNeed);
}

CNetNeed::~CNetNeed() {
    CleanUp();
}

// Both members are nulled before their references are released, so whatever the release sets off
// no longer finds them here. The destructor can therefore run this again after an explicit call.
void CNetNeed::CleanUp() {
    CStep* step = step_;
    step_ = nullptr;
    CObject::DecRef(step);
    CObject* target = target_;
    target_ = nullptr;
    ReleaseTarget(target);
}

void CNetNeed::PutTech(CObject* target) {
    if (!target) return;
    if (!IsTech(target) && !IsNet(target))
        throw std::invalid_argument("techCmd is neither a technology nor a need");
    // The new reference is taken before the old one is released; otherwise setting the same target
    // again could destroy it in between.
    target->IncRef();
    CObject* old = target_;
    target_ = target;
    // The watched step was chosen for the old target, so it must not outlive the change.
    PutStep(nullptr);
    ReleaseTarget(old);
}

void CNetNeed::PutStep(CStep* step) {
    // This throws a string literal, so a handler for std::exception does not catch it; callers
    // need one for const char*.
    if (step && !IsTech(target_)) throw "error: can not set pass for need object";
    CObject::IncRef(step);
    CStep* old = step_;
    step_ = step;
    CObject::DecRef(old);
}

// ---- CNetNeedList ----

CNetNeed* CNetNeedList::Get(int i) const {
    if (i < 1 || i > Length()) return nullptr;
    CObject* o = items_[static_cast<std::size_t>(i - 1)].Get();
    return o && o->GetObjType() == OtNeed ? static_cast<CNetNeed*>(o) : nullptr;
}

void CNetNeedList::Truncate(int n) {
    if (n >= 0 && n < Length()) items_.resize(static_cast<std::size_t>(n));
}

// ---- CNet ----

CNet::CNet() {
    PutObjType(OtNet);
    getPropManager().setDefaults(this);
}

// Setting dying_ first keeps a network that is its own target from being queued again when CleanUp
// deletes that need and calls DecRef on it.
CNet::~CNet() {
    dying_ = true;
    CleanUp();
}

PropertyManager<CNet>& CNet::getPropManager() {
    return NetProperties();
}

void CNet::CleanUp() {
    while (CNetNeed* n = needs_.ListRemove(1)) delete n;
    getPropManager().clear(this);
}

void CNet::DecRef() {
    CObject::DecRef();
    // The count is read after the base class has lowered it. A named network stays alive at zero
    // references, and dying_ stops a second entry in the queue, which would mean a double delete.
    if (RefCount() > 0 || !unnamed_ || dying_) return;
    dying_ = true;
    doomed.push_back(this);
    Drain();
}

void CNet::AppendNeed(CObject* target) {
    if (!target) throw std::invalid_argument("techCmd is null");
    // The target is tested before the need is allocated, so a refused target leaves no half-built
    // need behind.
    if (!IsTech(target) && !IsNet(target))
        throw std::invalid_argument("techCmd is neither a technology nor a need");
    // Allocation in NetNeedAdmin matters: NetForgetTech and NetCollectUnreachable find needs by
    // walking that admin.
    auto* need = new (NetNeedAdmin) CNetNeed(this);
    need->PutTech(target);
    needs_.ListAppend(need);
}

void CNet::DelNeed(int i) {
    if (needs_.ListLength() == 0) return;
    CNetNeed* n = Need(i);
    needs_.ListRemoveElement(n);
    delete n;
}

void CNet::PutTech(int i, CObject* target) {
    Need(i)->PutTech(target);
}

void CNet::PutStep(int i, CStep* step) {
    // A step is watched at most once per network through this call, so one debit does not charge
    // it twice at the same level.
    if (step && StepExists(step)) return;
    CNetNeed* n = Need(i);
    if (n->target_) n->PutStep(step);
}

CNetNeed* CNet::StepExists(const CStep* step) const {
    if (!step) return nullptr;
    for (CNetNeed* n = needs_.ListFirst(); n; n = n->NextRight())
        if (n->step_ == step) return n;
    return nullptr;
}

void CNet::PutQuantity(int i, double x) {
    if (x < 0) throw std::invalid_argument("quantity must not be less than 0");
    Need(i)->quantity_ = x;
}

void CNet::PutDebit(int i, bool flag) {
    Need(i)->debit_ = flag;
}

void CNet::PutCollect(double x) {
    if (x < 0) throw std::invalid_argument("collect must be greater or equal 0");
    collect_ = x;
}

// The check. Each level of nesting is a frame; a nested network is entered
// by pushing its frame and its answer is taken up by the frame below when it
// is done, as a recursive walk would. A nested network that is not met
// leaves nothing in the list.
TransferStatus CNet::Walk(double q, CNetNeedList* list) {
    struct Frame {
        CNet* net;
        double factor;
        CNetNeed* need;  // the need being judged
        int left;        // needs still to be met
        int mark;        // list length before the nested network of need
    };
    std::vector<Frame> frames;
    auto unmark = [&frames] {
        for (Frame& f : frames) f.net->underCheck_ = false;
    };
    try {
        // The factor is the larger of the checked quantity and the collect quantity. With q 2 and
        // collect 5 it is 5, so a need of quantity 3 asks for a credit of 15. A network without
        // needs starts with left at 0 and counts as met, for "or" as well as "and".
        frames.push_back({this, std::max(q, collect_), needs_.ListFirst(), needs_.ListLength(), 0});
        bool answered = false;  // a nested network's answer waits for its need
        bool nestedMet = false;
        for (;;) {
            // The frame pointer is fetched anew on each round, because push_back may move the
            // frames. After a push the old pointer must not be used, hence the break and the
            // pushed flag.
            Frame* f = &frames.back();
            bool pushed = false;
            while (f->need) {
                CNetNeed* n = f->need;
                bool met;
                if (answered) {
                    answered = false;
                    met = nestedMet;
                    // Drops what the unmet nested network had appended since mark, so those needs
                    // are not debited.
                    if (!met && list) list->Truncate(f->mark);
                } else if (n->step_) {
                    met = n->step_->GetCredit() >= n->quantity_ * f->factor;
                } else if (IsNet(n->target_)) {
                    auto* sub = static_cast<CNet*>(n->target_);
                    if (sub->underCheck_) {
                        met = false;  // a ring: the nested check answers 2
                    } else {
                        f->mark = list ? list->Length() : 0;
                        sub->underCheck_ = true;
                        // The larger factor carries downwards: under an outer factor of 5, a
                        // nested collect of 8 gives 8, while a nested collect of 3 keeps 5.
                        const double factor = std::max(f->factor, sub->collect_);
                        frames.push_back(
                            {sub, factor, sub->needs_.ListFirst(), sub->needs_.ListLength(), 0});
                        pushed = true;
                        break;
                    }
                } else {
                    met = true;  // a technology without step
                }
                const bool isOr = f->net->operator_ == NetOr;
                if (met) {
                    if (list) list->Append(n);
                    --f->left;
                    // The first met need settles an "or", so later needs are neither judged nor
                    // put in the list.
                    if (isOr) {
                        f->left = 0;
                        break;
                    }
                } else if (!isOr) {
                    // One unmet need settles an "and"; left stays above 0, which is read as not
                    // met below.
                    break;
                }
                f->need = n->NextRight();
            }
            if (pushed) continue;
            // The mark goes as soon as the network is judged. Two needs may therefore target the
            // same network side by side; just a network nested within itself meets its own mark.
            f->net->underCheck_ = false;
            const bool met = f->left == 0;
            frames.pop_back();
            if (frames.empty()) return met ? TsAble : TsNeed;
            answered = true;
            nestedMet = met;
        }
    } catch (...) {
        // Marks left behind would make later checks of these networks answer TsRecursion.
        unmark();
        throw;
    }
}

TransferStatus CNet::CheckNeed(double q, double c, CNetNeedList* list, CStep* step) {
    if (underCheck_) return TsRecursion;
    // Released quantity is still there. Only a batch releases: in per-job
    // mode every entering job is checked and debited.
    if (step && collect_ != 0 && c > step->GetCredit()) return TsAble;
    underCheck_ = true;
    const TransferStatus r = Walk(q, list);
    if (r == TsAble && collect_ != 0 && step) {
        step->IncrCollect(collect_);
        DebitNeed(collect_, list);
    }
    return r;
}

// The unnamed parameter is ignored: the collect is read from step itself. Walk clears the mark set
// here.
TransferStatus CNet::precheckNeed(double q, double, CStep* step) {
    if (underCheck_) return TsRecursion;
    if (step && collect_ != 0 && step->GetCollect() > step->GetCredit()) return TsAble;
    underCheck_ = true;
    return Walk(q, nullptr);
}

void CNet::DebitNeed(double x, CNetNeedList* list) {
    if (!list) return;
    for (int i = 1; i <= list->Length(); ++i) {
        CNetNeed* n = list->Get(i);
        // Skips needs that have gone since the check and nested networks, whose own met needs
        // stand in the list themselves. For x 10 and quantity 2 the watched step's credit is
        // changed by -20.
        if (!n || IsNet(n->target_) || !n->debit_ || !n->step_) continue;
        n->step_->IncCredit(-x * n->quantity_);
    }
    // Emptying the list keeps a second call from debiting the same needs again.
    list->Clear();
}

void CNet::AppendNeed(CNet* n, CObject* target) {
    if (!n) throw NullpointerException("AppendNeed", -1);
    n->AppendNeed(target);
}

void CNet::DelNeed(CNet* n, int i) {
    if (!n) throw NullpointerException("DelNeed", -1);
    n->DelNeed(i);
}

void CNet::PutStep(CNet* n, int i, CStep* step) {
    if (!n) throw NullpointerException("PutStep", -1);
    n->PutStep(i, step);
}

void CNet::PutDebit(CNet* n, int i, bool flag) {
    if (!n) throw NullpointerException("PutDebit", -1);
    n->PutDebit(i, flag);
}

void CNet::PutCollect(CNet* n, double x) {
    if (!n) throw NullpointerException("PutCollect", -1);
    n->PutCollect(x);
}

// ---- the step side ----

void CStep::PutNetNeed(CNet* net) {
    // Counting the new network first keeps an unnamed one alive when it is set again on the same
    // step.
    CObject::IncRef(net);
    CNet* old = net_;
    net_ = net;
    CNet::DecRef(old);
}

TransferStatus CStep::CheckNeed(double quantity, CNetNeedList* list) {
    return net_ ? net_->CheckNeed(quantity, collect_, list, this) : TsAble;
}

void CStep::DebitNeed(double quantity, CNetNeedList* list) {
    // Batch networks were already debited in CNet::CheckNeed, so entry charges just those with
    // collect 0.
    if (!net_ || net_->GetCollect() != 0 || !(quantity > 0)) return;
    IncrCollect(quantity);
    net_->DebitNeed(quantity, list);
}

bool CStationJob::HasNeedCredits() {
    CPass* next = NextPass();
    // A missing next pass counts as satisfied; TsRecursion counts as not satisfied, like TsNeed.
    return !next || PrecheckNeed(next) == TsAble;
}

TransferStatus CStationJob::PrecheckNeed(CPass* next) {
    CStep* step = CPass::GetStep(next);
    CNet* net = step ? step->GetNetNeed() : nullptr;
    if (!net) return TsAble;
    const double def = cont_.job_ ? cont_.job_->GetQuantity() : 1.0;
    const double q = CheckDouble(def, next, nullptr, &CPass::GetQuantity, -2.0);
    return net->precheckNeed(q, step->GetCollect(), step);
}

// ---- ends of technologies, reset ----

void NetForgetTech(CTech* tech) {
    if (!tech) return;
    // only what is referenced can be watched
    bool held = tech->RefCount() > 0;
    // Steps are tested too, since a need on a converted branch can watch a step of this technology
    // without targeting it.
    for (CStep* s = tech->FirstStep(); s && !held; s = s->NextRight())
        held = s->CObject::RefCount() > 0;
    if (!held) return;
    // Matches are gathered first because deleting needs during the scan would change the admin
    // list being walked.
    std::vector<ObjRef> gone;
    for (CObject* o = CAdmin::First(NetNeedAdmin); o; o = o->Next()) {
        auto* n = static_cast<CNetNeed*>(o);
        if (n->getTech() == tech || CStep::GetTech(n->getStep()) == tech) gone.emplace_back(n);
    }
    for (const ObjRef& ref : gone) {
        auto* n = ref.GetAs<CNetNeed>();
        if (!n) continue;
        CNet* net = n->GetNet();
        // DelNeed takes a 1-based position, so the needs before n are counted: two before it give
        // 3.
        const int i = 1 + [&] {
            int k = 0;
            for (CNetNeed* m = net->FirstNeed(); m && m != n; m = m->NextRight()) ++k;
            return k;
        }();
        net->DelNeed(i);
    }
}

void NetCollectUnreachable() {
    // References that needs hold on each network; a network held beyond
    // them (by a step) or named is reachable, and so is every network its
    // needs target, transitively.
    std::unordered_map<const CObject*, int> fromNeeds;
    for (CObject* o = CAdmin::First(NetNeedAdmin); o; o = o->Next()) {
        CObject* t = static_cast<CNetNeed*>(o)->getTech();
        if (IsNet(t)) ++fromNeeds[t];
    }
    std::unordered_set<const CObject*> reached;
    std::vector<CNet*> work;
    for (CObject* o = CAdmin::First(NetAdmin); o; o = o->Next()) {
        auto* net = static_cast<CNet*>(o);
        // Two unnamed networks that target each other have one reference each, and one from needs
        // each, so neither is a root. If a step holds one, its count is 2 against 1; it becomes a
        // root and the other is reached through it.
        if (!net->IsUnnamed() || net->RefCount() > fromNeeds[net]) {
            reached.insert(net);
            work.push_back(net);
        }
    }
    while (!work.empty()) {
        CNet* net = work.back();
        work.pop_back();
        for (CNetNeed* n = net->FirstNeed(); n; n = n->NextRight()) {
            CObject* t = n->getTech();
            if (IsNet(t) && reached.insert(t).second) work.push_back(static_cast<CNet*>(t));
        }
    }
    std::vector<ObjRef> garbage;
    for (CObject* o = CAdmin::First(NetAdmin); o; o = o->Next())
        if (!reached.count(o)) garbage.emplace_back(o);
    // held while the rings are cut, then let go: each dies with its last
    // reference
    for (const ObjRef& ref : garbage) ref.Get()->IncRef();
    // Cutting the needs releases the references within the ring; the extra reference keeps each
    // network alive until the last loop.
    for (const ObjRef& ref : garbage)
        if (auto* net = ref.GetAs<CNet>()) net->CleanUp();
    for (const ObjRef& ref : garbage)
        if (auto* net = ref.GetAs<CNet>()) net->DecRef();
}

}  // namespace tav
