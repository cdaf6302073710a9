// Job splitting and merging: the split plan of a station job, whether a job
// is in a split, the station's search for the next split, the split itself,
// the split stop, and the merge of the split parts back into their parent.
//
// A stay plans one part at a time (PutNextSplit): its amount (the split
// quantity, a size or a quantity by the split kind) and the time until it
// goes (the split rest, run down with the busy rest). While a part is
// planned the stay is registered at its station, which counts its
// registered stays; only stations with a count are scanned for splits.
// The part goes as a child job, a copy of the job, through a transfer check
// made with the part in the job's need. A part that cannot move stops the
// split: the stay is blocked until a check succeeds. A later step with a
// merge kind merges each part back into the parent, whose splitted value
// counts down to 0.
#include <cmath>
#include <exception>
#include <stdexcept>
#include <vector>

#include "date.h"
#include "distrib.h"
#include "event.h"
#include "job.h"
#include "kept.h"
#include "krnlup.h"
#include "stack.h"
#include "station.h"
#include "stjob.h"
#include "tavexceptions.h"
#include "tech.h"

namespace tav {

namespace {

// What rounding may leave of a split amount: parts that add up to the whole
// within it make the whole.
double SplitSlack(double whole) {
    return 1e-9 * std::fabs(whole);
}

// The nearest step along the route with a split distribution.
CStep* SplitStep(const CStack* stack) {
    return stack ? stack->JoinDistrib(StochSplit) : nullptr;
}

// That step's split kind; quantity without one.
SplitMergeType KindOf(const CStep* step) {
    return step ? step->GetSplit().GetSplitKind() : SmQuantity;
}

double FullOf(SplitMergeType kind, double quantity, double size) {
    if (kind == SmNone) return -1.0;
    return kind == SmQuantity ? quantity : size;
}

// Seconds as a 32-bit rest; beyond the range (or not a number) no end.
int RestOf(double t) {
    if (!(t >= 0 && t <= 2147483647.0)) return -1;
    return static_cast<int>(t);
}

// A new child of job keeps the family within its depth limit.
bool ChildFits(const CJob* job) {
    if (!job) return false;
    int above = 0;
    int guard = CAdmin::Count(JobAdmin) + 1;
    for (const CJob* j = job; j && guard-- > 0; j = j->GetParentJob()) ++above;
    return above + 1 <= CJob::kMaxFamilyDepth;
}

bool JobActive(const CStationJob* sj) {
    return CJob::IsSupplied(sj->GetJob()) && CJob::GetEnable(sj->GetJob());
}

// Whether an earlier stay of the job, which sent this one ahead, stands.
bool SentAhead(CStack* stack) {
    CStackEntry* first = stack ? stack->First() : nullptr;
    return first && first->getPredecessors()->getLength() != 0;
}

// The stay whose next part SplitCheck checks: the part's first station is
// no merge step of the splitting job's.
const CStationJob* splitChecked = nullptr;

// The check of sj's next part: the transfer check with the split status
// while the job's need holds the part as its quantity or size. The need is
// written directly: the job's setters would make its stations recount their
// loads in the middle of a scan. It comes back as it was on every path.
TransferStatus SplitCheck(CStationJob* sj, bool* pending) {
    struct Checking {
        const CStationJob* before = splitChecked;
        ~Checking() { splitChecked = before; }
    } checking;
    splitChecked = sj;
    CNeed* need = sj->GetJob()->GetNeed();
    struct Restore {
        CNeed* need;
        bool quantity;
        double value;
        ~Restore() {
            if (quantity)
                need->PutQuantity(value);
            else
                need->PutSize(value);
        }
    } restore{need, sj->GetSplitKind() == SmQuantity, 0.0};
    restore.value = restore.quantity ? need->GetQuantity() : need->GetSize();
    if (restore.quantity)
        need->PutQuantity(sj->GetSplitQuan());
    else
        need->PutSize(sj->GetSplitQuan());
    CDate date;
    date.Put(Watch);
    return sj->CheckTransfer(&date, pending, -1, TsSplitCheck);
}

// The route stacks hold the same passes, entry by entry.
bool SamePasses(const CStack* a, const CStack* b) {
    if (!a || !b) return a == b;
    if (a->Length() != b->Length()) return false;
    for (const CStackEntry *x = a->First(), *y = b->First(); x && y;
         x = x->NextRight(), y = y->NextRight())
        if (x->GetPass() != y->GetPass()) return false;
    return true;
}

// Merged parts waiting to lose their commands, and the transfers under way.
std::vector<ObjRef>& MergedParts() {
    static auto* parts = new std::vector<ObjRef>;
    return *parts;
}
int transfersUnderWay = 0;

// A part that is not made after all: its records, its parent link and its
// command go (the job with the command, or at once without one).
void Discard(CJob* child) {
    child->GetCheckLink()->CheckRollback(TsError);
    child->RemoveParent();
    try {
        if (*GetObjectCmd(child)) {
            JobKilled(child);
            return;
        }
    } catch (...) {
        // the command stays; the job, without stays or parent, stays with it
        return;
    }
    delete child;
}

}  // namespace

// ---- the split plan of a station job ----

void CStationJob::PutNextSplit(CStationJob* sj) {
    if (!sj) throw NullpointerException("PutNextSplit", __LINE__);
    sj->PutNextSplit();
}

void CStationJob::PutSplitQuan(CStationJob* sj, double x) {
    if (!sj) throw NullpointerException("PutSplitQuan", __LINE__);
    sj->PutSplitQuan(x);
}

void CStationJob::PutSplitted(CStationJob* sj, double x) {
    if (!sj) throw NullpointerException("PutSplitted", __LINE__);
    sj->PutSplitted(x);
}

void CStationJob::PutRestSplit(CStationJob* sj, int r) {
    if (!sj) throw NullpointerException("PutRestSplit", __LINE__);
    sj->PutRestSplit(r);
}

void CStationJob::PutNextSplit() {
    RestsChanging();
    CStep* step = SplitStep(cont_.stack_);
    cont_.splitKind_ = KindOf(step);
    double q = -1.0;
    if (step && cont_.splitKind_ != SmNone)
        q = CDistrib::Modify(step->GetSplit().GetQuantityDistrib(), 1.0);
    const double full = GetFullSplit(0);
    // A negative draw ends the splitting of this stay; an amount without
    // bound would split without end at one instant; a child beyond the
    // family's depth limit is never made.
    if (!(q >= 0) || !std::isfinite(full) || !ChildFits(cont_.job_)) {
        cont_.splitQuan_ = 0.0;
        cont_.splitRest_ = -1;
    } else {
        // a rest within rounding of the whole goes with this part: parts
        // of 0.1 make ten, not an eleventh of 1e-16
        const double slack = SplitSlack(full);
        const double left = full - cont_.splitted_;
        if (q > left || left - q <= slack) q = left > slack ? left : 0.0;
        cont_.splitQuan_ = q;
        // a part of 0 plans nothing, as when it is set by hand
        if (cont_.splitted_ >= full - slack || q == 0) {
            cont_.splitRest_ = -1;
        } else if (cont_.splitKind_ == SmQuantity) {
            // the part's share of the operation time
            cont_.splitRest_ = cont_.time_ < 0
                                   ? -1
                                   : RestOf(static_cast<double>(cont_.time_) * q / cont_.quantity_);
        } else if (cont_.busyRest_ < 0 || cont_.setupRest_ < 0) {
            cont_.splitRest_ = -1;
        } else {
            const long long sum = static_cast<long long>(cont_.busyRest_) + cont_.setupRest_;
            cont_.splitRest_ = sum > 2147483647LL ? -1 : static_cast<int>(sum);
        }
    }
    RegisterSplit();
}

double CStationJob::GetFullSplit(int refresh) {
    if (refresh) cont_.splitKind_ = KindOf(SplitStep(cont_.stack_));
    return FullOf(cont_.splitKind_, cont_.quantity_, cont_.size_);
}

SplitMergeType CStationJob::GetRouteSplitKind() const {
    return KindOf(SplitStep(cont_.stack_));
}

CStep* CStationJob::LinkMerge() const {
    if (!cont_.job_ || !cont_.job_->GetParent() || !cont_.stack_ || !GetPass()) return nullptr;
    return cont_.stack_->JoinMerge();
}

bool CStationJob::WaitsToMerge(const CPass* next) const {
    const CStep* step = CPass::GetStep(next);
    if (!step || step->GetSplit().GetMergeKind() == SmNone) return false;
    if (!cont_.job_ || !cont_.job_->GetLiveParentJob()) return false;
    if (cont_.processState_ != SjReady) return true;
    // an earlier stay that sent this one ahead leaves first
    return SentAhead(cont_.stack_);
}

bool CStationJob::WaitsAtMerge() const {
    if (cont_.mergeKind_ == SmNone || cont_.splitted_ != 0) return false;
    if (!cont_.job_ || !cont_.job_->GetLiveParentJob()) return false;
    return SentAhead(cont_.stack_);
}

void CStationJob::RegisterSplit() {
    CStation* s = cont_.placed_ ? GetStation() : nullptr;
    // only a stay in its station's list is counted there
    if (!s || GetList() != s->GetJobList()) return;
    const bool pending = cont_.splitRest_ >= 0 && cont_.splitQuan_ != 0;
    if (pending == (cont_.splitRegistered_ != 0)) return;
    cont_.splitRegistered_ = pending ? 1 : 0;
    s->IncSplit(pending ? 1 : -1);
}

void CStationJob::PutSplitQuan(double x) {
    if (!(x >= 0)) throw std::invalid_argument("quan must not be less than 0.0");
    const SplitMergeType kind = KindOf(SplitStep(cont_.stack_));
    const double full = FullOf(kind, cont_.quantity_, cont_.size_);
    if (full < 0 || !std::isfinite(x) || x > full - cont_.splitted_)
        throw InternalErrorException("put split failed");
    cont_.splitKind_ = kind;
    cont_.splitQuan_ = x;
    RestsChanging();
    if (x == 0) cont_.splitRest_ = -1;
    RegisterSplit();
}

void CStationJob::PutSplitted(double x) {
    if (!(x >= 0)) throw std::invalid_argument("quan must not be less than 0.0");
    const SplitMergeType kind = KindOf(SplitStep(cont_.stack_));
    if (!std::isfinite(x) || x > FullOf(kind, cont_.quantity_, cont_.size_))
        throw InternalErrorException("put splitted failed");
    cont_.splitKind_ = kind;
    cont_.splitted_ = x;
}

void CStationJob::PutRestSplit(int r) {
    if (cont_.splitQuan_ == 0) throw InternalErrorException("PutRestSplit failed");
    RestsChanging();
    cont_.splitRest_ = r < 0 ? -1 : r;
    RegisterSplit();
}

void CStationJob::PutSplitStopp(bool stop) {
    if (stop == cont_.splitStopped_) return;
    RestsChanging();
    const JobState before = GetJobState();
    CStation* s = cont_.placed_ ? GetStation() : nullptr;
    if (s) s->DecBusy(this);
    cont_.splitStopped_ = stop;
    StateChanged();
    if (s) s->IncBusy(this, nullptr);
    // at a blocked station the job reads blocked all along
    if (GetJobState() != before) LogSingleEvent(stop ? EvBlock : EvUnblock, s, this, nullptr);
}

// ---- the job's side ----

bool CJob::HasSplitInProgress() const {
    // a link made by a split, whose part has not merged back
    auto part = [](const CJobChildCont* l) {
        return l && l->IsAlive() && l->GetSplitKind() != SmNone && l->GetChildJob();
    };
    if (part(parent_)) return true;
    for (const CJobChildCont* l = children_.ListFirst(); l; l = l->NextRight())
        if (part(l)) return true;
    // a job that never split holds a stay by a splitted value set by hand
    if (splitValue_ == 0) return false;
    for (const CStationJobCont* c = stations_.ListFirst(); c; c = c->NextRight()) {
        const double splitted = c->GetStationJob()->GetSplitted();
        if (splitted != 0 && splitted != splitValue_) return true;
    }
    return false;
}

// ---- the station's side ----

void CStation::IncSplit(int n) {
    if (n < 0) {
        TAV_ASSERT(splitCount_ >= static_cast<uint32_t>(-n));
        const auto taken = static_cast<uint32_t>(-n);
        splitCount_ = splitCount_ >= taken ? splitCount_ - taken : 0;
    } else {
        splitCount_ += static_cast<uint32_t>(n);
    }
    Mark(Change::Counts, this);
}

CStation::MergeHold::MergeHold() {
    ++transfersUnderWay;
}

CStation::MergeHold::~MergeHold() {
    --transfersUnderWay;
}

void CStation::KillMergedParts() noexcept {
    if (transfersUnderWay > 0) return;
    // a command's deletion may run scripts that merge again
    while (!MergedParts().empty()) {
        std::vector<ObjRef> batch;
        batch.swap(MergedParts());
        for (const ObjRef& ref : batch) {
            CJob* part = ref.GetAs<CJob>();
            if (!part || part->RefCount() > 0) continue;
            try {
                JobKilled(part);
            } catch (...) {
                // the part keeps its command; nothing else refers to it
            }
        }
    }
}

namespace {

// The stays that may split now: a supplied, enabled job, on or held only by
// its split stop, not in setup, with a part planned whose child fits.
bool MaySplit(const CStationJob* sj) {
    return JobActive(sj) && (sj->GetBasicState() == 0 || sj->IsSplitStopped()) &&
           !sj->IsInSetup() && sj->GetSplitQuan() != 0 && ChildFits(sj->GetJob());
}

[[maybe_unused]] uint32_t RegisteredSplits(CStation* s) {
    uint32_t n = 0;
    for (CStationJob* sj = s->FirstJob(); sj; sj = sj->NextRight())
        if (sj->IsSplitRegistered()) ++n;
    return n;
}

}  // namespace

long long CStation::NextSplit(CStationJob** sjOut, TransferStatus* statusOut, bool* pendingOut) {
    if (sjOut) *sjOut = nullptr;
    if (statusOut) *statusOut = TsError;
    if (pendingOut) *pendingOut = false;
    if (!jobs_.ListFirst() || (PlainScan() ? RegisteredSplits(this) : splitCount_) == 0) return -1;
    TAV_ASSERT(RegisteredSplits(this) == splitCount_);
    // A down with output lock sets pending from its next turn once downs exist.
    if (DownFirstDown(DlOutput)) return -1;
    long long best = -1;
    ObjRef bestRef;
    TransferStatus bestStatus = TsError;
    bool bestPending = false;
    // the best gave its records back to a candidate that did not replace it
    bool bestLost = false;
    // Check handlers may place jobs here: the walk asks at most the stays
    // there when it began, and notes the next one before each check.
    int left = jobs_.ListLength();
    for (CStationJob* sj = jobs_.ListFirst(); sj && left-- > 0;) {
        const ObjRef next(sj->NextRight());
        const long long r = sj->GetRestSplit();
        if (r >= 0 && (best < 0 || r < best) && MaySplit(sj)) {
            // the candidate held so far gives its loads back first
            if (CStationJob* held = bestRef.GetAs<CStationJob>()) {
                held->CheckRollback(nullptr, TsError);
                bestLost = true;
            }
            bool p = false;
            const TransferStatus s = SplitCheck(sj, &p);
            // a refusal keeps nothing (a move accepted at an infinite date
            // leaves its records)
            if (s != TsAble && sj->GetCheckLength()) sj->CheckRollback(nullptr, TsError);
            // a stopped split counts only when its part can move now
            if (s == TsAble || !sj->IsSplitStopped()) {
                best = r;
                bestRef = ObjRef(sj);
                bestStatus = s;
                bestPending = p;
                bestLost = false;
                if (r == 0) break;
            }
        }
        sj = next.GetAs<CStationJob>();
        if (sj && sj->GetList() != &jobs_) break;
    }
    CStationJob* found = bestRef.GetAs<CStationJob>();
    if (!found) return -1;
    // Its check is made again, so that a split claimed holds the records its
    // execution enters, as the check just answered.
    if (bestLost && found->GetList() == &jobs_ && bestStatus == TsAble) {
        bool p = false;
        const TransferStatus s = SplitCheck(found, &p);
        if (s != TsAble && found->GetCheckLength()) found->CheckRollback(nullptr, TsError);
        if (s != TsAble && found->IsSplitStopped()) {
            if (pendingOut) *pendingOut = true;
            return -1;
        }
        bestStatus = s;
        bestPending = p;
    }
    if (sjOut) *sjOut = found;
    if (statusOut) *statusOut = bestStatus;
    if (pendingOut) *pendingOut = bestPending;
    return best;
}

namespace {

bool Holds(CStation* s, CStationJob* sj) {
    return sj && sj->IsPlaced() && sj->GetStation() == s && sj->GetList() == s->GetJobList();
}

}  // namespace

CStationJob* CStation::SplitStopp(CStationJob* sj) {
    if (!Holds(this, sj)) return nullptr;
    sj->PutSplitStopp(true);
    return sj;
}

CStationJob* CStation::SplitJob(CStationJob* sj) {
    if (!Holds(this, sj)) return nullptr;
    CJob* job = sj->GetJob();
    CStationJobCont* c = &sj->cont_;
    const double x = c->splitQuan_;
    if (!job || x == 0 || !ChildFits(job)) return nullptr;
    CCheckList* checked = &c->checked_;
    // A record made by hand holds no accepted check: it is made here, and
    // a refusal ends the split before anything changed.
    if (checked->Length() == 0) {
        bool pending = false;
        if (SplitCheck(sj, &pending) != TsAble) {
            sj->CheckRollback(TsError);
            return nullptr;
        }
    }
    const ObjRef sjRef(sj);
    const ObjRef jobRef(job);
    auto* child = new CJob;
    const ObjRef childRef(child);
    job->CopyTo(child);
    child->PutParent(job)->PutSplitKind(c->splitKind_ == SmQuantity ? SmQuantity : SmSize);
    const double splittedBefore = c->splitted_;
    const int registeredBefore = c->splitRegistered_;
    CStationJob* link = child->GetCheckLink();
    // The part is undone when it could not be made or entered nowhere:
    // nothing of the split stays, the check's records go.
    auto undo = [&] {
        if (sjRef.IsAlive()) {
            c->splitted_ = splittedBefore;
            if (registeredBefore && !c->splitRegistered_) {
                c->splitRegistered_ = 1;
                IncSplit(1);
            }
            sj->CheckRollback(TsError);
        }
        // a script run while the part was named may have deleted it
        if (childRef.IsAlive()) Discard(child);
    };
    try {
        JobSplitted(child, sj);
        c->splitted_ += x;
        // the last part makes the whole exactly, whatever the rounding
        const double full = sj->GetFullSplit(0);
        if (c->splitted_ >= full - SplitSlack(full)) c->splitted_ = full;
        if (c->splitRegistered_) {
            c->splitRegistered_ = 0;
            IncSplit(-1);
        }
        // the check's records pass to the part: the places it enters hold it
        while (CStationJobCont* r = checked->First()) {
            checked->List()->ListRemoveElement(r);
            r->job_ = child;
            link->Checked(r);
        }
        child->RestsChanging();
        child->GetMonitor()->Dates()->PutSysEnter(Watch);
        if (c->splitKind_ == SmQuantity)
            child->PutQuantity(x);
        else
            child->PutSize(x);
        LogSingleEvent(EvChild, nullptr, nullptr, child);
    } catch (...) {
        undo();
        throw;
    }
    // the part's route: the job's, cut back to the level of its next pass
    CStack* stack = CStack::Clone(sj->GetStack());
    if (stack && stack->Length() > 0) {
        int counter = -1;
        sj->NextPass(&counter);
        for (int i = counter; i < -1; ++i) stack->Pop();
    }
    CStationJob* result = nullptr;
    std::exception_ptr failed;
    try {
        result = link->Transfer(false, stack, 0);
    } catch (...) {
        failed = std::current_exception();
    }
    if (!result && child->countStations() == 0) {
        undo();
        if (failed) std::rethrow_exception(failed);
        return nullptr;
    }
    if (!result) result = child->LastStation();
    // A failing enter handler of the part ends the step once the split is
    // complete.
    if (sjRef.IsAlive() && jobRef.IsAlive()) {
        const double value = c->splitKind_ == SmQuantity ? c->quantity_ : c->size_;
        child->setParentSplitValue(value);
        job->setSplitValue(value);
        try {
            sj->PutSplitStopp(false);
            sj->PutNextSplit();
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    }
    if (failed) std::rethrow_exception(failed);
    return result;
}

bool CStation::IsSplitCheck(const CStationJob* sj) {
    return sj && sj == splitChecked;
}

double CStation::MergeEntryLoad(CStationJob* sj, CPass* pass, CStationJobCont* record,
                                double load) const {
    const CStep* mergeStep = CPass::GetStep(pass);
    if (!mergeStep || mergeStep->GetSplit().GetMergeKind() == SmNone) return load;
    CJob* cur = CStationJob::GetJob(sj);
    CJob* parent = cur ? cur->GetLiveParentJob() : nullptr;
    if (!parent) return load;
    // the amount of job that its parent counts back, in the unit it was
    // split in (the merge step's for a parent linked by hand)
    auto amount = [&](CJob* job) {
        SplitMergeType unit = job->GetParent()->GetSplitKind();
        if (unit == SmNone) unit = mergeStep->GetSplit().GetMergeKind();
        return unit == SmSize
                   ? sj->CheckDouble(job->GetSize(), pass, record, &CPass::GetSize, -2.0)
                   : sj->CheckDouble(job->GetQuantity(), pass, record, &CPass::GetQuantity, -2.0);
    };
    // Up the family: a parent that stands here for pass takes the part in
    // and holds its whole load already; one that enters holds its own. A
    // parent the part makes whole that stands nowhere else merges on into
    // its own parent: one standing here gives its place up to it.
    double freed = 0.0;
    for (int depth = 0; parent && depth <= CJob::kMaxFamilyDepth; ++depth) {
        CStationJob* here = nullptr;
        for (CStationJob* p = parent->FirstStation(); p && !here; p = parent->NextStation(p))
            if (p->GetStation() == this && p->GetPass() == pass) here = p;
        CJob* above = parent->GetLiveParentJob();
        const double part = amount(cur);
        const double whole = parent->getSplitValue();
        if (here) {
            const bool mergesOn = above && parent->countStations() == 1 &&
                                  here->GetMergeKind() != SmNone &&
                                  here->GetSplitted() - part <= SplitSlack(whole);
            if (!mergesOn) return 0.0;
            freed += LoadOf(here);
        } else {
            const bool mergesOn =
                above && parent->countStations() == 0 && whole - part <= SplitSlack(whole);
            if (!mergesOn) break;
        }
        cur = parent;
        parent = above;
    }
    if (!parent) return load;
    double enters = 0.0;
    if (spaceUnit_ == SpaceQuantity)
        enters = sj->CheckDouble(parent->GetQuantity(), pass, record, &CPass::GetQuantity, -2.0);
    else if (parent->IsSupplied())
        enters = sj->CheckDouble(parent->GetSize(), pass, record, &CPass::GetSize, -2.0);
    return enters - freed > 0 ? enters - freed : 0.0;
}

void CStation::MergeLeftAlone(CJob* job) {
    if (!job || !job->GetLiveParentJob() || job->getSplitValue() <= 0 || job->countStations() != 1)
        return;
    CStationJob* sj = job->FirstStation();
    CStation* st = sj->IsPlaced() ? sj->GetStation() : nullptr;
    if (!st || sj->GetMergeKind() == SmNone || sj->GetSplitted() != 0) return;
    // the ancestor that comes in with it needs the room the stay leaves and more
    if (!st->kill_ && st->space_ >= 0) {
        const double load = st->MergeEntryLoad(sj, sj->GetPass(), nullptr, 0.0);
        const double own = st->LoadOf(sj);
        if (!std::isfinite(load) || st->total_.InfiniteCount() ||
            st->total_.Finite() + st->checkedLoad_ - own + load > st->space_)
            return;
    }
    const MergeHold hold;
    st->MergeJob(sj);
}

CStationJob* CStation::MergeJob(CStationJob* sj) {
    CStationJob* into = MergeOne(sj);
    // A parent that is itself a part, whole again at its merge step and
    // nowhere else, merges on into its own parent.
    while (into && into != sj && into->GetMergeKind() != SmNone && into->GetSplitted() == 0) {
        CJob* job = into->GetJob();
        if (!job || !job->GetLiveParentJob() || job->countStations() != 1) break;
        sj = into;
        into = MergeOne(sj);
    }
    return into;
}

CStationJob* CStation::MergeOne(CStationJob* sj) {
    if (!Holds(this, sj)) return nullptr;
    CJob* child = sj->GetJob();
    CJobChildCont* link = child ? child->GetParent() : nullptr;
    CJob* parent = link ? link->GetParentJob() : nullptr;
    // a part whose parent link went meanwhile, or that merged already (it
    // stands elsewhere too), stays as it entered
    if (!parent || !link->IsAlive()) return sj;
    // the part's amount in the unit its parent counts splitted in (the
    // merge kind's for a parent linked by hand): a merging stay holds no
    // size of its own
    SplitMergeType unit = link->GetSplitKind();
    if (unit == SmNone) unit = sj->GetMergeKind();
    const double q = unit == SmSize ? sj->GetStandardSize() : sj->GetQuantity();
    CStationJob* into = nullptr;
    for (CStationJob* p = parent->FirstStation(); p && !into; p = parent->NextStation(p))
        if (SamePasses(p->GetStack(), sj->GetStack())) into = p;
    // A handler failing while the parent enters ends the step once the
    // merge is complete.
    std::exception_ptr failed;
    if (!into) {
        try {
            into = Enter(parent, CStack::Clone(sj->GetStack()), EnterMerged);
        } catch (...) {
            failed = std::current_exception();
            CStationJob* last = parent->LastStation();
            if (last && last->GetStation() == this && SamePasses(last->GetStack(), sj->GetStack()))
                into = last;
        }
        if (!into) {
            if (failed) std::rethrow_exception(failed);
            return sj;
        }
        into->cont_.splitted_ = parent->getSplitValue();
    }
    Unlink(sj, LeaveMerged);
    LogSingleEvent(EvMerge, this, nullptr, child);
    LogSingleEvent(EvParent, this, into, nullptr);
    // a part the parent's split value never counted (a parent linked by
    // hand) leaves it at 0
    double& splitted = into->cont_.splitted_;
    const double rest = splitted - q;
    splitted = rest > SplitSlack(parent->getSplitValue()) ? rest : 0.0;
    link->PutAlive(false);
    // its command goes once the transfer that merged it has returned: the
    // callers still read it
    MergedParts().emplace_back(child);
    if (failed) std::rethrow_exception(failed);
    return into;
}

// ---- the split event ----

bool CEvent::ExecSplit(CStationJob* sj, CJob* job) {
    CStation* st = EventStation();
    if (sj) job = sj->GetJob();
    const ObjRef jobRef(job);
    const ObjRef lastChild(job ? job->Children()->ListLast() : nullptr);
    // The part becomes the to job and its places record this execution,
    // also when an enter handler of the part fails.
    auto record = [&] {
        CJob* parent = jobRef.GetAs<CJob>();
        CJobChildCont* l = parent ? parent->Children()->ListLast() : nullptr;
        if (!l || lastChild.Get() == l) return;
        CJob* part = l->GetChildJob();
        PutToJob(part);
        for (CStationJob* x = CJob::FirstStation(part); x; x = part->NextStation(x)) {
            x->PutEvent(this);
            x->PutEventNo(execNo_);
        }
    };
    CStationJob* made = nullptr;
    try {
        made = st ? st->SplitJob(sj) : nullptr;
    } catch (...) {
        record();
        throw;
    }
    if (!made) return false;
    record();
    return true;
}

}  // namespace tav
