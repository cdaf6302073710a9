/*
 * Carries one stay of a job at a station: its phase, its route stack, its ties to other stays and
 * its move to the next station. A check first asks the current station for leave and then the
 * target of the next pass for entry, and collects tentative stays in checked_; Transfer walks that
 * list and turns the station records into placed stays. A change to phase or parallel down is
 * bracketed by DecBusy and IncBusy while the stay is placed. Once a route stack has changed,
 * ScanStack must rebuild the ties from it.
 */
#include "stjob.h"

#include <climits>
#include <exception>
#include <stdexcept>
#include <vector>

#include "branch.h"
#include "constr.h"
#include "date.h"
#include "event.h"
#include "job.h"
#include "krnlup.h"
#include "stack.h"
#include "station.h"
#include "stdown.h"
#include "tech.h"

namespace tav {

namespace {

// Saturates instead of wrapping, so a time beyond the int range keeps its sign and still sorts at
// the right end.
int ClampInt(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// How often a transfer check checks the route again after its entry checks'
// handlers changed it; past that it refuses as a handler does.
constexpr int kRouteRechecks = 3;

}  // namespace

// ---- place record ----

CStationJobCont::~CStationJobCont() {
    PutCheckedPass(nullptr);
}

// The record holds one counted reference on its pass for as long as it keeps it; passing null
// gives the count back, which the destructor relies on.
void CStationJobCont::PutCheckedPass(CPass* pass) {
    CObject::DecRef(checkedPass_);
    checkedPass_ = pass;
    CObject::IncRef(pass);
}

// ---- construction ----

CStationJob::CStationJob() : CStationJob(LinkPlaced, nullptr, nullptr) {}

CStationJob::CStationJob(LinkType type) : CStationJob(type, nullptr, nullptr) {}

CStationJob::CStationJob(CJob* job, CStation* station) : CStationJob(LinkPlaced, job, station) {}

// The other constructors all end here. The station comes as a plain CObject because a tentative
// record may stand at a technology or a branch.
CStationJob::CStationJob(LinkType type, CJob* job, CObject* station)
    : cont_(this, job, station), linkType_(type) {
    PutObjType(OtStationJob);
}

// Unties the stay from what still points at it: the station's lists, the partners reached through
// the stack, its tentative records and the down it is held by.
CStationJob::~CStationJob() {
    CStation::DropPassedOver(this);
    if (cont_.unsuppliedSeq_ != 0)
        if (CStation* s = GetStation()) s->DropUnsupplied(this);
    // A stack tied to partners takes the longer way, because a partner may be held by a down only
    // through this stay and has to look again once the tie is gone.
    if (cont_.parallelCount_ && cont_.stack_)
        DeleteTiedStack();
    else if (CStack* s = cont_.stack_)
        delete s;  // detaches itself first
    // TsError makes the rollback delete the records; with TsAble it would only withdraw their
    // claims and leave them in the list.
    if (cont_.checked_.Length()) CheckRollback(nullptr, TsError);
    canLeave_ = canEnter_ = false;
    if (CStationDown* d = cont_.parallelDown_) {
        cont_.parallelDown_ = nullptr;
        d->DropHolder(this);
    }
}

// The partners are collected before the delete, since the parallel entries that lead to them go
// with the stack.
void CStationJob::DeleteTiedStack() {
    const HeldPartners held = PartnersHeld();
    delete cont_.stack_;  // detaches itself first
    LookAgain(held);
}

// Notes the partners that hold a parallel down at this moment, as ObjRef, so that one deleted
// before it is looked at again can be told.
CStationJob::HeldPartners CStationJob::PartnersHeld() const {
    HeldPartners held;
    for (CStackEntry* e = cont_.stack_ ? cont_.stack_->First() : nullptr; e; e = e->NextRight())
        for (CStackChild* r = e->NextParallelEntry(nullptr); r; r = e->NextParallelEntry(r))
            if (CStationJob* p = r->GetEntry()->GetStationJob())
                if (p != this && p->cont_.parallelDown_) held.PushBack(ObjRef(p));
    return held;
}

// Passes over a partner that is gone or ending, or whose job or station is ending; the others look
// up their parallel down anew.
void CStationJob::LookAgainAll(const HeldPartners& held) {
    for (const ObjRef& r : held) {
        auto* p = r.GetAs<CStationJob>();
        if (!p || p->IsEnding() || CObject::IsEnding(p->GetJob()) ||
            CObject::IsEnding(p->GetStation()))
            continue;
        p->UpdateParallelDown(false);
    }
}

bool CStationJob::IsSupplied() const {
    return CJob::IsSupplied(cont_.job_);
}

bool CStationJob::GetEnable() const {
    return CJob::GetEnable(cont_.job_);
}

// Follows the list the record hangs in: the job's stays once it is listed there, the records of
// the checking stay while it is tentative. Null at the end.
CStationJob* CStationJob::NextStation() const {
    CStationJobCont* c = cont_.NextRight();
    return c ? c->owner_ : nullptr;
}

CStationJob* CStationJob::BeforeStation() const {
    CStationJobCont* c = cont_.NextLeft();
    return c ? c->owner_ : nullptr;
}

// Takes dates from 0 up to the current time Watch. A ready date must not lie before the enter
// date, so it is pulled up: with ready date 50, an enter date of 80 makes both 80, while -1 (not
// ready) is left alone.
void CStationJob::PutEnterDate(long long date, Tcl_Obj* given) {
    if (date < 0 || date > Watch) throw InternalErrorException("invalid enter date");
    cont_.enterDate_ = date;
    cont_.enterGiven_.reset(given);
    if (cont_.readyDate_ >= 0 && cont_.readyDate_ < date) cont_.readyDate_ = date;
}

// A negative date of whatever size is stored as -1, the one mark for not ready; other dates must
// not lie before the enter date.
void CStationJob::PutReadyDate(long long date) {
    if (date >= 0 && date < cont_.enterDate_)
        throw std::invalid_argument("ready date must not be before enter date");
    cont_.readyDate_ = date < 0 ? -1 : date;
}

// ---- queries ----

CPass* CStationJob::GetPass() const {
    // A tentative record has no route stack yet and answers with its checked pass; after Transfer
    // has attached a stack, the innermost entry answers instead.
    if (!cont_.stack_) return cont_.checkedPass_;
    CStackEntry* e = cont_.stack_->First();
    return e ? e->GetPass() : nullptr;
}

CStep* CStationJob::GetNameStep() const {
    // The name step found by the last scan goes first; without one the step of the current pass
    // serves.
    if (CStep* s = nameStep_.GetAs<CStep>()) return s;
    CPass* p = GetPass();
    return p ? p->GetStep() : nullptr;
}

// The job's size is the default, which passes in the stack may override; -2.0 is the value by
// which a pass leaves the question to the entries outside it.
double CStationJob::GetStandardSize() const {
    const double def = cont_.job_ ? cont_.job_->GetSize() : 0.0;
    return cont_.stack_ ? cont_.stack_->JoinDouble(def, &CPass::GetSize, -2.0) : def;
}

double CStationJob::GetStandardQuantity() const {
    const double def = cont_.job_ ? cont_.job_->GetQuantity() : 0.0;
    return cont_.stack_ ? cont_.stack_->JoinDouble(def, &CPass::GetQuantity, -2.0) : def;
}

int CStationJob::GetLeadTime() const {
    if (cont_.readyDate_ < 0) {
        RestsCurrent();
        if (cont_.busyRest_ == -1 || cont_.setupRest_ == -1) return -1;
        // Summed in long long so that two large rests cannot overflow. A stay not yet ready
        // answers with the negated sum: 30 busy and 10 setup give -40.
        const long long sum = static_cast<long long>(cont_.busyRest_) + cont_.setupRest_;
        return sum < 0 ? -1 : ClampInt(-sum);
    }
    const long long d = Watch - cont_.readyDate_;
    return d <= 0 ? ClampInt(d) : -1;
}

// The phases from SjReady to SjBusy have fixed names; in other phases the name is the key of the
// stay's load entry, or null if it has none.
const char* CStationJob::GetBusyName() const {
    if (cont_.processState_ >= SjReady && cont_.processState_ <= SjBusy)
        return BusyString[cont_.processState_];
    return cont_.busyLoadEntry_ ? cont_.busyLoadEntry_->GetKey() : nullptr;
}

// An output down of the stay's own station goes before one that reaches it through a partner.
CStationDown* CStationJob::GetDownObj() const {
    if (CStation* s = GetStation())
        if (CStationDown* d = s->DownFirstDown(DlOutput)) return d;
    return cont_.parallelDown_;
}

const char* CStationJob::GetDownName() const {
    return CStationDown::GetName(GetDownObj());
}

bool CStationJob::IsBlocked() const {
    return cont_.splitStopped_ || CStation::GetBlockState(GetStation());
}

// The tests run in order of precedence: a down hides a block, and a block hides the phase. A ready
// stay at a blocked station is therefore JsBlock, not JsReady.
JobState CStationJob::GetJobState() const {
    CJob* job = cont_.job_;
    if (!job || !job->IsSupplied() || job->HasLeaved()) return JsNone;
    CStation* s = GetStation();
    if ((s && s->DownFirstDown(DlOutput)) || cont_.parallelDown_) return JsDown;
    if (CStation::GetBlockState(s) || cont_.splitStopped_) return JsBlock;
    if (cont_.processState_ == SjReady) return JsReady;
    if (cont_.processState_ <= SjBusyType) return JsBusy;
    return JsNone;
}

// Lets the job drop the fold and suffix values it has cached at this record. It has to follow a
// change of processState_ or parallelDown_, or the job would go on answering from the old state.
void CStationJob::StateChanged() {
    if (!cont_.job_) return;
    if (cont_.fold_.valid) cont_.job_->DropFold(&cont_);
    if (cont_.suf_.valid) cont_.job_->DropSuffix(&cont_);
}

CStationJob* CStationJob::SequenceAncestor() const {
    return cont_.job_ ? cont_.job_->getSequenceAncestor() : nullptr;
}

// Searches from the innermost entry outward; the first entry that has a successor decides, and
// entries further out are not asked.
CStationJob* CStationJob::SequenceSuccessor() const {
    for (CStackEntry* e = cont_.stack_ ? cont_.stack_->First() : nullptr; e; e = e->NextRight())
        if (CStackEntry* succ = e->getSuccessors()->getFirst()) return succ->GetStationJob();
    return nullptr;
}

bool CStationJob::SequenceSuccessorExists() const {
    for (CStackEntry* e = cont_.stack_ ? cont_.stack_->First() : nullptr; e; e = e->NextRight())
        if (e->getSuccessors()->getLength()) return true;
    return false;
}

CPass* CStationJob::NextPass(int* index) {
    // the common form: the walk from the innermost entry, read only
    if (index && *index == -1 && cont_.stack_ && cont_.stack_->First()) {
        // The index counts down from -1 by one for each read the walk reports: 2 reads give -3.
        // WaitsForPartners compares this number with the depth of the parallel entry.
        int reads = 0;
        CPass* pass = cont_.stack_->NextPassKept(&reads);
        *index = -1 - reads;
        return pass;
    }
    return CStack::NextPass(cont_.stack_, index);
}

// Replaces the whole route by a new stack holding just this pass; AttachStack takes ownership of
// it, frees the old stack and rescans.
void CStationJob::SetPass(CPass* pass) {
    auto* stack = new CStack;
    stack->Push(pass);
    AttachStack(stack);
}

namespace {

// The station's contribution of sj is taken out around a change and put back
// with the busy name it had.
template <typename F>
void Reload(CStationJob* sj, F change) {
    CStation* s = sj->IsPlaced() ? sj->GetStation() : nullptr;
    if (!s) {
        change();
        return;
    }
    // The name is fetched before DecBusy and matters in the SjBusyType phase alone; in other
    // phases null is passed.
    const char* name = sj->IsBusy() == SjBusyType ? sj->GetBusyName() : nullptr;
    s->DecBusy(sj);
    change();
    s->IncBusy(sj, name);
}

}  // namespace

// Written as a negated comparison so that NaN is refused along with negative values. The change
// runs inside Reload because the station must take out the old size and put in the new one.
void CStationJob::PutSize(double x) {
    if (!(x >= 0)) throw std::invalid_argument("size must not be less than 0.0");
    Reload(this, [&] { cont_.size_ = x; });
}

void CStationJob::PutQuantity(double x) {
    if (!(x >= 0)) throw std::invalid_argument("quan must not be less than 0.0");
    Reload(this, [&] { cont_.quantity_ = x; });
}

// ---- job order keys ----

int CStationJob::GetPriority() const {
    const int def = cont_.job_ ? cont_.job_->GetPriority() : 0;
    return cont_.stack_ ? cont_.stack_->JoinPriority(def) : def;
}

// A job without a due time (negative SET) gets INT_MAX and sorts last under IsSlack; an unknown
// rest gives INT_MIN and sorts first. Otherwise SET 500 at time 300 with a rest of 50 gives a
// slack of 150.
long long CStationJob::SlackTime() const {
    const long long set = cont_.job_ ? cont_.job_->GetSET() : -1;
    if (set < 0) return INT_MAX;
    const int rest = GetRest();
    if (rest < 0) return INT_MIN;
    return ClampInt(set - Watch - rest);
}

// Starts at 1 for the step being done if the stay is at a machine or count is set, then adds what
// the step finds still ahead in the route.
long long CStationJob::RemainingSteps(bool count) const {
    CStation* s = GetStation();
    long long n = (s && s->IsMachine()) || count ? 1 : 0;
    if (CPass* p = GetPass())
        if (CStep* step = p->GetStep())
            n += step->NextRemainingSteps(cont_.job_, cont_.stack_, count);
    return n;
}

// Gives the key that the station's input strategy orders by. Opposite strategies share one key, as
// IsSpt and IsLpt share the operation time; the direction is decided in Tops, so both switches
// must be changed together.
long long CStationJob::GetPassValue() const {
    switch (CStation::GetInput(GetStation())) {
        case IsInvers:
        case IsNormal:
            return cont_.readyDate_;
        case IsPctrl:
        case IsInvPctrl:
            return GetPriority();
        case IsEdd:
            return cont_.job_ ? cont_.job_->GetSET() : 0;
        case IsSlack:
            return SlackTime();
        case IsSpt:
        case IsLpt:
            return OperationTime();
        case IsStrpt:
        case IsStpt:
        case IsLtrpt:
        case IsLtpt:
            return RemainingTime(false);
        case IsMinSteps:
        case IsMaxSteps:
            return RemainingSteps(false);
    }
    return 0;
}

// The order tests of each strategy, in the order they are made: v is the
// own key, a the other's; 1 before, -1 after, 0 equal, +-2 unconditionally.
int CStationJob::Tops(long long a) const {
    CStation* s = GetStation();
    if (!s) return 0;
    const long long v = GetPassValue();
    switch (s->GetInput()) {
        case IsInvers:
            // The latest ready date goes first: 80 against 50 gives 1. The tests for negative and
            // 0 come first because those keys are ranked apart from real dates.
            if (a < 0 || v == 0) return 2;
            if (v < 0 || a == 0) return -2;
            if (v == a) return 0;
            return v < a ? -1 : 1;
        case IsPctrl:
        case IsMaxSteps:
            if (v == a) return 0;
            return v > a ? 1 : -1;
        case IsInvPctrl:
            // The smaller priority goes first, 2 against 5 giving 1, except that 0 is put ahead of
            // the rest.
            if (a == 0) return -2;
            if (v == 0) return 2;
            if (v == a) return 0;
            return v < a ? 1 : -1;
        case IsEdd:
        case IsSpt:
        case IsStrpt:
        case IsStpt:
            // The smaller key goes first, but 0 is ahead of the rest and a negative key behind it:
            // 30 against -1 gives 1, 30 against 10 gives -1. The sign tests must come before the
            // plain comparison, which would put negative keys in front.
            if (a == 0) return -2;
            if (v == 0) return 2;
            if (v == a) return 0;
            if (v < 0) return -1;
            if (a < 0) return 1;
            return v < a ? 1 : -1;
        case IsSlack:
            if (v == a) return 0;
            return v < a ? 1 : -1;
        case IsMinSteps:
            if (a == 0) return -2;
            if (v == 0) return 2;
            if (v < a) return 1;
            return v == a ? 0 : -1;
        case IsLpt:
        case IsLtrpt:
        case IsLtpt:
            // The larger key goes first, yet a negative one is ahead of it unconditionally; if
            // both are negative, the other's test comes first and the result is -2.
            if (a < 0) return -2;
            if (v < 0) return 2;
            if (v == a) return 0;
            return v > a ? 1 : -1;
        case IsNormal:
            // Earliest ready date first: 40 against 60 gives 1. A stay with a negative date, not
            // ready yet, keeps its place ahead of the ready ones.
            if (a < 0) return -2;
            if (v < 0) return 2;
            if (v == a) return 0;
            return v < a ? 1 : -1;
    }
    return 0;
}

// ---- phases ----

namespace {

// The busy type of the innermost pass whose busy type is not plain busy.
StationJobState PassBusyType(const CStack* stack, const char** name) {
    *name = nullptr;
    CPass* p = stack ? stack->JoinId(SjBusy) : nullptr;
    if (!p) return SjBusy;
    const StationJobState t = p->GetBusyType(name);
    // Only SjBusyType carries a name. It is cleared for other types because TurnBusy takes a
    // non-null name as a reason to act even when the phase is unchanged.
    if (t != SjBusyType) *name = nullptr;
    return t;
}

}  // namespace

// Sets the full process time and the rest to the same value, then turns to the busy type of the
// pass. A time of 0 changes no phase here, and during a setup the phase waits for TurnBusyEnd.
void CStationJob::PutRest(int t) {
    RestsChanging();
    cont_.time_ = t;
    cont_.busyRest_ = t;
    Mark(Change::Phase, this);
    if (t == 0) return;
    const char* name = nullptr;
    const StationJobState type = PassBusyType(cont_.stack_, &name);
    if (type != cont_.processState_ && !cont_.inSetup_) TurnBusy(type, name);
}

// Starts the setup phase on the first call with a time other than 0; a further call during the
// same setup replaces the rest without turning the phase again.
void CStationJob::PutRestSetup(int t) {
    RestsChanging();
    cont_.setupRest_ = t;
    Mark(Change::Phase, this);
    if (t == 0) return;
    if (!cont_.inSetup_) TurnBusy(cont_.usedSetups_.SetupPhase(), nullptr);
    cont_.inSetup_ = true;
}

// Moves the stay to phase s and keeps the station's counts, ready_ and readyDate_ in step with it.
// With restored set, becoming ready does not credit the step.
void CStationJob::TurnBusy(StationJobState s, const char* name, bool restored) {
    RestsChanging();
    CStation* station = cont_.placed_ ? GetStation() : nullptr;
    // Any phase below SjSetup is taken as ready; a stay that is already ready is left as it is, so
    // its ready date and the step's credit are not touched twice.
    if (s < SjSetup) {
        if (cont_.processState_ <= SjReady) return;
        // The station must take the stay out under the old phase and take it in again under the
        // new one, so processState_ may change only between the two calls.
        if (station) station->DecBusy(this);
        cont_.processState_ = SjReady;
        StateChanged();
        cont_.ready_ = true;
        cont_.busyRest_ = 0;
        cont_.readyDate_ = Watch;
        // a stay under check (not placed yet) logs and credits nothing
        if (!station) return;
        station->IncBusy(this, name);
        LogSingleEvent(EvReady, station, this, nullptr);
        // Becoming ready is the moment at which the stay's quantity counts as done for its step.
        if (CPass* p = GetPass())
            if (CStep* step = p->GetStep(); step && !restored) step->IncCredit(cont_.quantity_);
        station->DownTriggered(this, DtReady);
        station->DownTriggered(this, DtReady1st);
        return;
    }
    // The same phase with a name still goes on, because the name may differ from the one the stay
    // was loaded under.
    if (s == cont_.processState_ && !name) return;
    if (station) station->DecBusy(this);
    cont_.processState_ = s;
    StateChanged();
    cont_.ready_ = false;
    // -1 marks the stay as no longer ready, which GetLeadTime and the order keys read.
    cont_.readyDate_ = -1;
    if (!station) return;
    station->IncBusy(this, name);
    station->DownTriggered(this, DtReady1st);
    LogSingleEvent(EvReady, station, this, nullptr);
}

namespace {

// Runs an after list of the station for sj (null lists give 0 at once).
void RunAfter(CStation* station, StationHandler kind, CStationJob* sj) {
    if (!station) return;
    if (CConstraintList* list = station->GetConstraintList(kind))
        CConstraintList::Check(list, sj, nullptr);
}

}  // namespace

// Ends the phase whose rest has run out and tells whether one ended. With setup rest 0 and busy
// rest 30, the setup ends, the stay turns to the busy type of its pass and the result is true;
// with both at 0 it turns ready.
bool CStationJob::TurnBusyEnd() {
    RestsChanging();
    // Both states are read before any handler runs, since the result is judged against how the
    // stay stood on entry.
    const bool inSetup = cont_.inSetup_;
    const bool busy = cont_.processState_ != SjReady;
    bool ended = false;
    if (cont_.setupRest_ == 0 && cont_.inSetup_) {
        cont_.inSetup_ = false;
        Mark(Change::Phase, this);
        // judged here: a "setup" after handler may start another phase
        ended = true;
        CSetupList::EndSetups(this);
    }
    if (cont_.inSetup_ || cont_.busyRest_ != 0) {
        const char* name = nullptr;
        const StationJobState type = PassBusyType(cont_.stack_, &name);
        TurnBusy(type, name);
    } else {
        TurnBusy(SjReady, nullptr);
    }
    // Outside a setup, an end means that the stay was busy and is ready now; a stay that was ready
    // already gives false.
    if (!inSetup) ended = busy && cont_.processState_ == SjReady;
    // This list runs on each call for a placed stay, also when only a setup has ended.
    RunAfter(cont_.placed_ ? GetStation() : nullptr, ShReadyAfter, this);
    return ended;
}

// Has no effect on a stay whose phase is ready. A positive time takes back ready_, so the stay
// cannot go on ahead of its processing until TurnReady(true).
void CStationJob::PutRestForward(int t) {
    if (cont_.processState_ <= SjReady) return;
    RestsChanging();
    cont_.forwardRest_ = t;
    Mark(Change::Phase, this);
    if (t > 0) TurnReady(false);
}

// ready_ is separate from the phase: a stay still in process may have it set and so be allowed to
// move on early. It cannot be taken back once the phase itself is ready.
void CStationJob::TurnReady(bool on) {
    if (!on && cont_.processState_ <= SjReady) return;
    CStation* station = cont_.placed_ ? GetStation() : nullptr;
    if (on) {
        if (cont_.ready_) return;
        if (station) station->IncReady(this);
        // Set before the after list runs, so that its handlers already see the stay as ready.
        cont_.ready_ = true;
        RunAfter(station, ShForwardAfter, this);
        LogSingleEvent(EvForward, station, this, nullptr);
    } else if (cont_.ready_) {
        if (station) station->DecReady(this);
        cont_.ready_ = false;
    }
}

CStationJob* CStationJob::Release() {
    CStation* s = GetStation();
    if (!s) throw NullpointerException("Release", __LINE__);
    return s->Release(this, LeaveNormal);
}

void CStationJob::FindParallelDown(bool recurse) {
    // Without an output down anywhere, the walk below finds none and, not
    // recursing, does nothing else: partners tied by the hundred would make
    // it quadratic in them.
    if (!recurse && CStationDownList::NoOutputDowns() && !cont_.parallelDown_) return;
    // Partners are searched from the outermost entry inward, and the first whose station has an
    // output down supplies it. With recurse set, the partners are updated too, with false, so that
    // two partners do not call each other without end.
    CStationDown* found = nullptr;
    for (CStackEntry* e = cont_.stack_ ? cont_.stack_->Last() : nullptr; e; e = e->NextLeft()) {
        if (!e->IsParallel()) continue;
        // Reached without output downs only if a down is still held from before; found then stays
        // null and the part below lets that down go.
        if (!recurse && CStationDownList::NoOutputDowns()) break;
        for (CStackChild* r = e->NextParallelEntry(nullptr); r; r = e->NextParallelEntry(r)) {
            CStationJob* p = r->GetEntry()->GetStationJob();
            if (!p) continue;
            if (!found && !CStationDownList::NoOutputDowns())
                if (CStation* ps = p->GetStation()) found = ps->DownFirstDown(DlOutput);
            if (recurse)
                p->UpdateParallelDown(false);
            else if (found)
                break;
        }
    }
    // Without a change nothing is taken out, put back or logged, so repeated scans leave no extra
    // events.
    if (found == cont_.parallelDown_) return;
    RestsChanging();
    CStation* station = cont_.placed_ ? GetStation() : nullptr;
    if (station) station->DecBusy(this);
    // The stay leaves the holder list of the old down before it joins that of the new one, so it
    // is a holder of at most the down in parallelDown_.
    if (cont_.parallelDown_) cont_.parallelDown_->DropHolder(this);
    cont_.parallelDown_ = found;
    StateChanged();
    if (found) found->AddHolder(this);
    if (station) station->IncBusy(this, nullptr);
    LogSingleEvent(found ? EvTurnOff : EvTurnOn, station, this, nullptr);
}

// Called for a down the stay is not held by, it merely takes the stay off that down's holder list.
// Otherwise the stay's load is renewed as in FindParallelDown, but no event is logged.
void CStationJob::LetGoParallelDown(CStationDown* d) {
    if (cont_.parallelDown_ != d) {
        if (d) d->DropHolder(this);
        return;
    }
    RestsChanging();
    CStation* station = cont_.placed_ ? GetStation() : nullptr;
    if (station) station->DecBusy(this);
    d->DropHolder(this);
    cont_.parallelDown_ = nullptr;
    StateChanged();
    if (station) station->IncBusy(this, nullptr);
}

// ---- relations ----

// A stay listed by its job keeps the job's count of stacked stays.
bool CStationJob::IsListedByJob() const {
    return cont_.job_ && cont_.GetList() == cont_.job_->Stations();
}

// Takes ownership of the stack. Attaching the stack already held leaves the job's count alone but
// sets the owners and scans again.
void CStationJob::AttachStack(CStack* stack) {
    // The old stack detaches itself in its destructor, which clears cont_.stack_ and lowers the
    // job's count; the test below can then count the new stack as an added one.
    if (cont_.stack_ && cont_.stack_ != stack) delete cont_.stack_;
    if (stack && !cont_.stack_ && IsListedByJob()) cont_.job_->StackedStaysChanged(1);
    cont_.stack_ = stack;
    if (!stack) return;
    stack->PutParent(this);
    for (CStackEntry* e = stack->First(); e; e = e->NextRight()) e->PutOwner(this);
    ScanStack();
}

// Hands the stack to the caller, who owns it from then on. The entries drop their links first, so
// that no other stay keeps a partner or neighbour in a stack that has left.
CStack* CStationJob::DetachStack() {
    CStack* stack = cont_.stack_;
    if (!stack) return nullptr;
    for (CStackEntry* e = stack->First(); e; e = e->NextRight()) e->FreeReferences();
    stack->PutParent(nullptr);
    cont_.stack_ = nullptr;
    if (IsListedByJob()) cont_.job_->StackedStaysChanged(-1);
    return stack;
}

namespace {

CPass* IdOf(const CStackEntry* e) {
    CPass* p = e ? e->GetPass() : nullptr;
    return p ? p->PassId() : nullptr;
}

// The entries outside a and outside s carry the same passes pairwise until
// one of the two stacks ends.
bool OuterMatch(const CStackEntry* a, const CStackEntry* s) {
    // Compares as many entries as the shorter stack has: outer passes B, C against B alone match,
    // and so does an entry with nothing outside it.
    for (a = a->NextRight(), s = s->NextRight(); a && s; a = a->NextRight(), s = s->NextRight())
        if (a->GetPass() != s->GetPass()) return false;
    return true;
}

// Walking both stacks pairwise from their outermost entries inward, stopping
// before either reaches its innermost entry: a pair with the same pass. Two
// steps of one technology (not a branch, whose steps run at once) inside
// the same entries follow one route: they share nothing.
bool SharedOuter(const CStack* p, const CStack* s) {
    const CStackEntry* pf = p->First();
    const CStackEntry* sf = s->First();
    const CStackEntry* pe = p->Last();
    const CStackEntry* se = s->Last();
    bool shared = false;
    bool same = true;
    // The loop compares pairs from the outside inward; same records whether none of them differed,
    // which is needed to tell one common route from two that merely touch.
    for (; pe && se && pe != pf && se != sf; pe = pe->NextLeft(), se = se->NextLeft()) {
        if (pe->GetPass() && pe->GetPass() == se->GetPass())
            shared = true;
        else
            same = false;
    }
    if (!shared) return false;
    // Unequal passes or depths, or an innermost entry without a pass, leave the two stays as
    // sharing. Only with identical surroundings does the technology of the innermost passes
    // decide.
    if (!same || pe != pf || se != sf || !pf->GetPass() || !sf->GetPass()) return true;
    const CTech* tech = pf->GetPass()->GetTech();
    // Two steps of one technology come out as false and are linked one after the other; steps of
    // different technologies, or directions of one branch, count as running side by side.
    return !tech || sf->GetPass()->GetTech() != tech || CObject::GetObjType(tech) == OtBranch;
}

bool Has(TavList<CStackEntry>* list, const CStackEntry* e) {
    return list->contains(e);
}

// A link is always entered on both sides, because the tests for an existing link look at the
// successors of one entry or the predecessors of the other.
void LinkBefore(CStackEntry* pred, CStackEntry* succ) {
    pred->addSuccessor(succ);
    succ->addPredecessor(pred);
}

// The sequence link between the innermost entries pF (earlier stay) and xF.
void SequenceLink(TavList<CStackEntry>& G, bool& found, const CStack* prevStack,
                  const CStack* stack) {
    // G gathers innermost entries that run side by side until a stay follows that does not belong
    // to them. If A and B share an outer pass and C comes after both, G holds A and B, and C gets
    // both as predecessors.
    CStackEntry* pF = prevStack->First();
    CStackEntry* xF = stack->First();
    found = SharedOuter(prevStack, stack);
    if (found) {
        if (!G.contains(pF)) G.append(pF);
        G.append(xF);
        CStackEntry* pred = nullptr;
        // An entry that joins the group starts after the same entries as pF, so it takes over pF's
        // predecessors instead of being linked behind pF.
        for (ListIteraor<CStackEntry> it(*pF->getPredecessors()); it.iterate(&pred);) {
            if (pred == xF || Has(xF->getPredecessors(), pred)) continue;
            LinkBefore(pred, xF);
        }
        return;
    }
    if (G.getLength() == 0) {
        if (!Has(pF->getSuccessors(), xF) && !Has(xF->getPredecessors(), pF)) LinkBefore(pF, xF);
    } else {
        CStackEntry* g = nullptr;
        for (ListIteraor<CStackEntry> it(G); it.iterate(&g);) {
            if (g == xF || Has(pF->getSuccessors(), xF) || Has(xF->getPredecessors(), g)) continue;
            LinkBefore(g, xF);
        }
        // The group ends with the stay that follows it; left filled, it would become the
        // predecessor of later stays as well.
        G.clear();
    }
}

bool HasEntries(const CStationJobCont* c) {
    return c->GetStationJob()->GetStack() && c->GetStationJob()->GetStack()->First();
}

}  // namespace

// Drops the relations of this stay and those after it and builds them anew from the stacks:
// parallel partners, sequence links, parallel downs, and also the station's last pass count and
// the name step. Does nothing for a stay that is not placed.
void CStationJob::ScanStack() {
    TavList<CStackEntry> G;
    if (!cont_.placed_) return;
    CStation* xs = GetStation();
    // The stack may have changed before this call, so the count need not
    // hold this stay yet; it never goes below 0 (callers that changed the
    // route recount the station).
    if (xs && xs->GetLastPassCount() > 0) xs->DecLastPass(this);
    CJob* job = cont_.job_;
    // Without a route stack among the stays of the job and of its parent,
    // there is nothing to drop or link: each stay from this one on only
    // looks for its parallel down.
    const CJob* parentJob = job ? job->GetParentJob() : nullptr;
    const bool bare = job && IsListedByJob() && job->CountStackedStays() == 0 &&
                      (!parentJob || parentJob->CountStackedStays() == 0);
    // 3: every stay from this one on drops its relations
    for (CStationJobCont* c = bare ? nullptr : &cont_; c; c = c->NextRight()) {
        if (!c->stack_) continue;
        for (CStackEntry* e = c->stack_->First(); e; e = e->NextRight()) {
            // Dropping is a pass of its own ahead of the linking, so that a link made for one stay
            // is not wiped when a later stay's turn comes.
            e->FreeReferences();
            e->PutOwner(c->owner_);
        }
    }
    // 4: the children rescan against this job's stays
    if (job) {
        for (CJobChildCont* l = job->GetNextChild(nullptr, false); l;
             l = job->GetNextChild(l, false))
            if (CStationJob* first = CJob::FirstStation(l->GetChildJob())) first->ScanStack();
    }
    bool found = false;
    for (CStationJobCont* A = &cont_; A; A = A->NextRight()) {
        if (bare) {
            A->owner_->UpdateParallelDown(true);
            continue;
        }
        CJob* ajob = A->job_;
        CJob* parent = ajob ? ajob->GetParentJob() : nullptr;
        CStationJobCont* S = nullptr;
        bool inParent = false;
        // With a parent job, its stays are walked first and the job's own after them, since a part
        // may run beside or behind a stay of its parent.
        if (parent && parent->Stations()->ListFirst()) {
            S = parent->Stations()->ListFirst();
            inParent = true;
        } else if (ajob) {
            S = ajob->Stations()->ListFirst();
        }
        CStationJobCont* prev = nullptr;
        while (S && S != A) {
            // parallel partners
            if (A->stack_ && S->stack_ && S->stack_->First()) {
                // Partners are sought from the second entry outward, because the innermost entry
                // is the stay's own work and not a place shared with others.
                CStackEntry* start = S->stack_->First()->NextRight();
                CStackEntry* first = A->stack_->First();
                for (CStackEntry* a = first ? first->NextRight() : nullptr; a; a = a->NextRight()) {
                    for (CStackEntry* s = start; s; s = s->NextRight()) {
                        if (!a->GetPass() || a->GetPass() != s->GetPass() || !OuterMatch(a, s))
                            continue;
                        // The search goes on outside a match, so one entry of S is not paired
                        // twice with entries of A.
                        start = s->NextRight();
                        // Two stays are partners where the pass is the same but the entry just
                        // inside differs. If the inner passes have the same id, the stays stand in
                        // the same place and the split lies further in.
                        if (IdOf(s->NextLeft()) != IdOf(a->NextLeft())) {
                            s->AddParallelChild(a);
                            break;
                        }
                    }
                }
            }
            // sequence link
            CStackEntry* sF = S->stack_ ? S->stack_->First() : nullptr;
            if (prev && prev->job_ == S->job_ && HasEntries(prev) && sF)
                SequenceLink(G, found, prev->stack_, S->stack_);
            // A stay outside a group and without predecessors begins the sequence, and the job
            // remembers it as the ancestor that PredecessorCanLeave asks.
            if (!found && sF && sF->getPredecessors()->getLength() == 0 && S->job_)
                S->job_->setSequenceAncestor(S->owner_);
            // a stay without a route is in no sequence: the stays around it
            // link past it (else a stay behind it would never get the stays
            // it sends ahead as successors, and would send them again)
            if (HasEntries(S)) prev = S;
            S = S->NextRight();
            // The parent's list is done; the walk goes on with the job's own stays until it meets
            // A.
            if (!S && inParent) {
                S = ajob->Stations()->ListFirst();
                inParent = false;
            }
        }
        CStackEntry* aF = A->stack_ ? A->stack_->First() : nullptr;
        if (prev && prev->job_ == A->job_ && HasEntries(prev) && aF) {
            CStackEntry* pF = prev->stack_->First();
            // The link from the last stay with a route to A itself comes after the walk and is
            // left out if both sides already have it.
            if (!(Has(pF->getSuccessors(), aF) && Has(aF->getPredecessors(), pF)))
                SequenceLink(G, found, prev->stack_, A->stack_);
        }
        if (!found && aF && aF->getPredecessors()->getLength() == 0 && ajob)
            ajob->setSequenceAncestor(A->owner_);
        A->owner_->UpdateParallelDown(true);
    }
    if (CStationDown::AnyHolder()) LetGoEarlierHolds();
    // Counts the stay under its present route, as the counterpart of the DecLastPass at the start.
    if (xs) xs->IncLastPass(this);
    nameStep_ = ObjRef(cont_.stack_ ? cont_.stack_->JoinName() : nullptr);
}

// A stay before this one (or of the parent job) that holds a parallel down
// may have lost the partner that held it: the relink above reaches only the
// stays from this one on.
void CStationJob::LetGoEarlierHolds() {
    CJob* job = cont_.job_;
    if (!job || !IsListedByJob()) return;
    // Noted as ObjRef first and updated afterwards, so a stay that goes during an earlier update
    // is skipped.
    CSmallVec<ObjRef, 4> held;
    auto note = [&](CJob* j, const CStationJobCont* until) {
        if (!j) return;
        for (const CStationJobCont* c = j->Stations()->ListFirst(); c && c != until;
             c = c->NextRight())
            if (c->parallelDown_) held.PushBack(ObjRef(c->owner_));
    };
    // The parent's stays are noted to the end of the list, but the job's own only up to this stay.
    note(job->GetParentJob(), nullptr);
    note(job, &cont_);
    for (const ObjRef& r : held)
        if (auto* p = r.GetAs<CStationJob>()) p->UpdateParallelDown(false);
}

// The part of ScanStack that concerns this stay alone: last pass count and name step. Links to
// other stays are not touched, so it suffices only where those still hold.
void CStationJob::RescanOwn() {
    if (!cont_.placed_) return;
    CStation* xs = GetStation();
    if (xs && xs->GetLastPassCount() > 0) xs->DecLastPass(this);
    if (xs) xs->IncLastPass(this);
    nameStep_ = ObjRef(cont_.stack_ ? cont_.stack_->JoinName() : nullptr);
}

namespace {

void MixIn(uint64_t& h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
}

// Takes in partners, predecessors and successors with a different small tag each, so that one
// entry in another role changes the digest.
void DigestStays(uint64_t& h, CJob* job) {
    if (!job) return;
    for (CStationJobCont* c = job->Stations()->ListFirst(); c; c = c->NextRight()) {
        const CStationJob* sj = c->GetStationJob();
        MixIn(h, reinterpret_cast<uintptr_t>(sj));
        MixIn(h, static_cast<uint64_t>(sj->GetParallelCount()));
        MixIn(h, reinterpret_cast<uintptr_t>(sj->GetParallelDown()));
        MixIn(h, reinterpret_cast<uintptr_t>(sj->GetNameStep()));
        if (!sj->GetStack()) continue;
        for (CStackEntry* e = sj->GetStack()->First(); e; e = e->NextRight()) {
            MixIn(h, reinterpret_cast<uintptr_t>(e));
            for (CStackChild* r = e->NextParallelEntry(nullptr); r; r = e->NextParallelEntry(r))
                MixIn(h, reinterpret_cast<uintptr_t>(r->GetEntry()) ^ 1);
            CStackEntry* x = nullptr;
            for (ListIteraor<CStackEntry> it(*e->getPredecessors()); it.iterate(&x);)
                MixIn(h, reinterpret_cast<uintptr_t>(x) ^ 2);
            for (ListIteraor<CStackEntry> it(*e->getSuccessors()); it.iterate(&x);)
                MixIn(h, reinterpret_cast<uintptr_t>(x) ^ 3);
        }
    }
}

}  // namespace

// Condenses the relations of the job, its parent and its children into one number for comparing
// before and after. It is built from addresses, so two values can be compared only within one run,
// and it is 0 without a job.
uint64_t CStationJob::RelationDigest() const {
    uint64_t h = 0;
    CJob* job = cont_.job_;
    if (!job) return h;
    DigestStays(h, job->GetParentJob());
    DigestStays(h, job);
    for (CJobChildCont* l = job->GetNextChild(nullptr, false); l; l = job->GetNextChild(l, false))
        DigestStays(h, l->GetChildJob());
    return h;
}

// Tells whether the work inside the given entry is done; for null, the innermost parallel entry is
// taken. The stay must be ready or released for forwarding.
bool CStationJob::IsSequenceReady(CStackEntry* entry) const {
    if (cont_.processState_ != SjReady && !cont_.ready_) return false;
    if (!cont_.stack_) return true;
    if (!entry) {
        for (CStackEntry* e = cont_.stack_->First(); e && !entry; e = e->NextRight())
            if (e->IsParallel()) entry = e;
    }
    for (CStackEntry* e = cont_.stack_->First(); e; e = e->NextRight()) {
        if (e == entry) return true;
        CPass* p = e->GetPass();
        // A pass that has a follower and does not return means that steps are still to be made
        // before the given entry is reached.
        if (p && !p->GetReturn() && p->RightPass()) return false;
    }
    return true;
}

// The stay itself must be ready, and then each partner must have done its work inside the entry
// the two share. Without partners its own ready_ is enough.
bool CStationJob::IsParallelReady() const {
    if (!cont_.ready_) return false;
    if (cont_.parallelCount_ == 0 || !cont_.stack_) return true;
    for (CStackEntry* e = cont_.stack_->First(); e; e = e->NextRight()) {
        for (CStackChild* r = e->NextParallelEntry(nullptr); r; r = e->NextParallelEntry(r)) {
            CStackEntry* partner = r->GetEntry();
            CStationJob* p = partner->GetStationJob();
            if (p && !p->IsSequenceReady(partner)) return false;
        }
    }
    return true;
}

}  // namespace tav

// ---- transfer checks ----

namespace tav {

namespace {

bool IsStationType(const CObject* o) {
    const unsigned t = CObject::GetObjType(o);
    return t == OtMachine || t == OtQueue;
}

}  // namespace

bool CStationJob::PredecessorCanLeave() {
    CStack* stack = cont_.stack_;
    const ObjRef stackRef(stack);
    for (CStackEntry* e = stack ? stack->First() : nullptr; e;) {
        CStationJob* owner = e->GetStationJob();
        CStationJob* anc = owner ? owner->SequenceAncestor() : nullptr;
        CStation* at = anc ? anc->GetStation() : nullptr;
        // leave handlers may change or drop the route stack walked here
        const ObjRef next(e->NextRight());
        // A date of its own for each question keeps the caller's date as the check left it.
        CDate fresh;
        if (at && at->CheckLeave(anc, &fresh) == TsAble) return true;
        // Once the stack is gone or replaced, its entries lead nowhere, so the question is
        // answered with false.
        if (!stackRef.IsAlive() || cont_.stack_ != stack) return false;
        e = next.GetAs<CStackEntry>();
        if (e && e->GetList() != stack->Entries()) return false;
    }
    return false;
}

bool CStationJob::HasLivingChild() const {
    return cont_.job_ && cont_.job_->GetNextChild(nullptr, true);
}

// Walks outward as long as the passes return. With including false it is enough to reach the
// parallel entry; with true its own pass must return as well. If all passes return without meeting
// one, the answer is true too.
bool CStationJob::ReturnsToParallel(bool including) const {
    for (CStackEntry* e = cont_.stack_ ? cont_.stack_->First() : nullptr; e; e = e->NextRight()) {
        if (e->IsParallel() && !including) return true;
        CPass* p = e->GetPass();
        if (!p || !p->GetReturn()) return false;
        if (e->IsParallel()) return true;
    }
    return true;
}

// Compares how far NextPass has walked with the number of entries inside the parallel one. With
// one entry inside, index -3 lies beyond it and the partners must be ready, while -2 does not.
bool CStationJob::WaitsForPartners(int index) const {
    int inside = 0;
    for (CStackEntry* e = cont_.stack_ ? cont_.stack_->First() : nullptr; e && !e->IsParallel();
         e = e->NextRight())
        ++inside;
    return index < -1 - inside && !IsParallelReady();
}

// From here on the list of this stay has charge of the record, and a rollback deletes it.
// checkedBy_ lets the record find the route of the stay that checks.
void CStationJob::Checked(CStationJobCont* record) {
    if (!record) return;
    cont_.checked_.List()->ListAppend(record);
    record->owner_->checkedBy_ = this;
}

CStationJobCont* CStationJob::CheckedTech(CTech* tech, CPass* pass, CStationJobCont* record) {
    if (!tech) return nullptr;
    auto* t = new CStationJob(LinkTentative, cont_.job_, tech);
    const double def = cont_.job_ ? cont_.job_->GetQuantity() : 1.0;
    // Looked up before the record joins the list: for a null record the lookup begins at the last
    // one, which must still be the place outside the new record.
    t->cont_.quantity_ = CheckDouble(def, pass, record, &CPass::GetQuantity, -2.0);
    t->cont_.PutCheckedPass(pass);
    Checked(&t->cont_);
    return &t->cont_;
}

CStationJobCont* CStationJob::CheckedBranch(CBranch* branch, CPass* pass, CStationJobCont* record) {
    CStationJobCont* c = CheckedTech(branch, pass, record);
    if (c) c->size_ = 0.0;
    return c;
}

// Keeps the active direction so that Withdraw can restore it if the check fails. In a branch
// record size_ serves as the mark for this, and 0 means there is nothing to restore.
CStationJobCont* CStationJob::CheckedBranch(CStationJobCont* record) {
    if (!record || CObject::GetObjType(record->station_) != OtBranch) return nullptr;
    auto* branch = static_cast<CBranch*>(record->station_);
    record->size_ = branch->GetActiveDir();
    record->savedDir_ = ObjRef(branch->GetActiveDirection());
    return record;
}

namespace {

// The walk of the attribute lookup: the pass, the records from record (the
// last one for null) along their stack parents or list predecessors, then
// the route stack from its second entry with the entry join.
template <typename T, typename Join>
T LookUp(CCheckList* list, CStack* stack, T def, CPass* pass, CStationJobCont* record,
         T (CPass::*get)() const, T inherit, Join join) {
    if (pass) {
        // The first value that is not inherit wins, so a nearer pass overrides those outside it.
        const T v = (pass->*get)();
        if (v != inherit) return v;
    }
    // Stack parents stand earlier in the list; the guard only bounds a
    // broken chain.
    int guard = list->Length() + 1;
    for (CStationJobCont* r = record ? record : list->Last(); r && guard-- > 0;
         r = r->GetStackParent() ? r->GetStackParent() : r->NextLeft()) {
        if (CPass* p = r->GetCheckedPass()) {
            // a pass that calls a technology ends the lookup, as it ends the
            // joins of the stay that enters
            if (CObject::GetObjType(p->GetStation()) == OtTech) return def;
            const T v = (p->*get)();
            if (v != inherit) return v;
        }
    }
    CStackEntry* e = stack ? stack->First() : nullptr;
    // The innermost entry belongs to the pass being left and must not decide attributes of the
    // next station.
    e = e ? e->NextRight() : nullptr;
    return e ? join(e) : def;
}

}  // namespace

int CStationJob::CheckInt(int def, CPass* pass, CStationJobCont* record, int (CPass::*get)() const,
                          int inherit) {
    return LookUp<int>(&cont_.checked_, cont_.stack_, def, pass, record, get, inherit,
                       [&](CStackEntry* e) { return e->JoinInt(def, get, inherit); });
}

int CStationJob::CheckTime32(int def, CPass* pass, CStationJobCont* record,
                             int (CPass::*get)() const, int inherit) {
    return CheckInt(def, pass, record, get, inherit);
}

double CStationJob::LookUpDouble(double def, CStationJobCont* record, double (CPass::*get)() const,
                                 double inherit) {
    return LookUp<double>(&cont_.checked_, cont_.stack_, def, nullptr, record, get, inherit,
                          [&](CStackEntry* e) { return e->JoinDouble(def, get, inherit); });
}

// With two possible values a pass can only speak up by the opposite of inherit: if inherit is
// false, a pass that says false is passed over and one that says true ends the lookup.
bool CStationJob::CheckBool(bool def, CPass* pass, CStationJobCont* record,
                            bool (CPass::*get)() const, bool inherit) {
    return LookUp<bool>(&cont_.checked_, cont_.stack_, def, pass, record, get, inherit,
                        [&](CStackEntry* e) { return e->JoinBool(def, get, inherit); });
}

// Takes back what a record has claimed. Stations give back their claim in any case, while a branch
// gets its old direction only when the check has failed.
void CStationJob::Withdraw(CStationJobCont* record, bool restore) {
    CObject* target = record->station_;
    if (IsStationType(target)) {
        static_cast<CStation*>(target)->Unchecked(record->owner_);
    } else if (restore && CObject::GetObjType(target) == OtBranch && record->size_ > 0) {
        static_cast<CBranch*>(target)->RestoreActiveDir(record->savedDir_.GetAs<CDir>());
    }
}

// Goes back from the last record to upTo, which itself stays. TsAble withdraws the claims but
// keeps the records for Transfer; any other status deletes them too. Going backward leaves a
// branch recorded twice with the direction saved first.
void CStationJob::CheckRollback(CStationJobCont* upTo, TransferStatus status) {
    CList<CStationJobCont>* list = cont_.checked_.List();
    CStationJobCont* r = list->ListLast();
    while (r && r != upTo) {
        // Read ahead of the delete, since the record is part of the owner that goes.
        CStationJobCont* before = r->NextLeft();
        Withdraw(r, status != TsAble);
        if (status != TsAble) {
            list->ListRemoveElement(r);
            delete r->owner_;
        }
        r = before;
    }
}

void CStationJob::CheckRollback(int keep) {
    CList<CStationJobCont>* list = cont_.checked_.List();
    while (list->ListLength() > keep && list->ListLast()) {
        CStationJobCont* r = list->ListLast();
        Withdraw(r, true);
        list->ListRemoveElement(r);
        delete r->owner_;
    }
}

// The range runs from first to the next record with the same stack parent; the records between
// hang below other parents. Null means that it reaches the end of the list.
CStationJobCont* CStationJob::CheckRangeEnd(CStationJobCont* first) const {
    CStationJobCont* r = first ? first->NextRight() : nullptr;
    while (r && r->stackParent_ != first->stackParent_) r = r->NextRight();
    return r;
}

void CStationJob::CheckDropRange(CStationJobCont* first) {
    // A record that belongs to another stay's check, or to none, is left alone, as its list is not
    // the one changed here.
    if (!first || first->owner_->checkedBy_ != this) return;
    CList<CStationJobCont>* list = cont_.checked_.List();
    CStationJobCont* end = CheckRangeEnd(first);
    // from the last record of the range back, as a rollback goes
    CStationJobCont* r = end ? end->NextLeft() : list->ListLast();
    for (;;) {
        CStationJobCont* before = r->NextLeft();
        // Decided before the delete, because first is removed in the last round.
        const bool last = r == first;
        Withdraw(r, true);
        list->ListRemoveElement(r);
        delete r->owner_;
        if (last) break;
        r = before;
    }
}

SplitMergeType CStationJob::TransferIsMerge() const {
    for (CStationJobCont* r = cont_.checked_.First(); r; r = r->NextRight())
        if (r->mergeKind_ != SmNone) return r->mergeKind_;
    return SmNone;
}

TransferStatus CStationJob::CheckTransfer(CDate* date, bool* downFlag, long long limit,
                                          TransferStatus status) {
    return CheckTransferRun(date, downFlag, limit, status, false);
}

TransferStatus CStationJob::CheckTransferCmd(CDate* date, bool* downFlag, TransferStatus status) {
    // The steps use the job without a test in the command form, so a missing one is stopped here.
    if (!cont_.job_) throw NullpointerException("CheckTransferCmd", __LINE__);
    return CheckTransferRun(date, downFlag, -1, status, true);
}

// A handler that fails with an error ends the check by an exception: what the
// check made on the way goes, so that no record outlives it.
TransferStatus CStationJob::CheckTransferRun(CDate* date, bool* downFlag, long long limit,
                                             TransferStatus status, bool cmd) {
    // The command form may begin with records in the list; on an exception only those added since
    // are dropped.
    const int keep = cont_.checked_.Length();
    const CheckMark mark(this);
    try {
        return CheckTransferSteps(date, downFlag, limit, status, cmd);
    } catch (...) {
        CheckRollback(keep);
        if (!cmd) canLeave_ = canEnter_ = false;
        throw;
    }
}

// R is the answer to leaving and E the answer to entering. The entry is checked for some refusals
// to leave as well, so that the result names the obstacle ahead. Without cmd, canLeave_ and
// canEnter_ keep the two answers apart.
TransferStatus CStationJob::CheckTransferSteps(CDate* date, bool* downFlag, long long limit,
                                               TransferStatus status, bool cmd) {
    if (downFlag) *downFlag = false;
    CJob* job = cont_.job_;
    if (cmd) {
        if (!GetPass()) return TsPass;
    } else {
        canLeave_ = canEnter_ = false;
        if (!job || cont_.checked_.Length()) return TsError;
    }
    // a job whose end is decided stays where it is
    if (job->IsEnding()) return TsError;
    CStation* station = GetStation();
    TransferStatus R = TsError;
    TransferStatus E = TsError;
    // A status other than TsAble given by the caller stands for the answer to leaving; the station
    // is then not asked again.
    if (status != TsAble) {
        R = status;
        if (date) date->Put(Watch);
    } else {
        R = station ? station->CheckLeave(this, date) : TsError;
    }
    if (R == TsAble) {
        canLeave_ = true;
        // A stay that merely returns to its partners needs no next station, so leaving is the
        // whole transfer.
        if (job->countStations() > 1 && ReturnsToParallel(false)) return TsAble;
    }
    // Busy, hold, split check and wait may pass while the next station is asked; any other refusal
    // is final at this point.
    if (R != TsAble && R != TsBusy && R != TsHold && R != TsSplitCheck && R != TsWait) {
        if (downFlag && R == TsDown)
            if (CStationDown* d = CStation::GetDownFirstDown(GetStation(), DlOutput))
                if (d->GetDate() >= 0) *downFlag = true;
        return R;
    }
    if (R == TsWait && PredecessorCanLeave()) return TsWait;
    // A stay with parts still to split off stays, also past its forward
    // time: the parts go on, the job follows them once its split has ended.
    // One whose split stopped before any part went goes on whole.
    if (status == TsAble && WaitsForSplit()) {
        if (R != TsAble) return R;
        canLeave_ = false;
        return TsSplit;
    }
    if (status == TsAble && HasLivingChild()) return R;
    // The leave check found a next pass before its handlers ran: a handler
    // that ended the route leaves the job standing at its last pass, as a
    // route ended before the check does (it never leaves into nothing).
    auto routeEnded = [&] {
        if (R != TsAble) return R;
        canLeave_ = false;
        return TsLast;
    };
    if (!cont_.stack_ || !cont_.stack_->First()) return routeEnded();
    // The entry checks' handlers may change the route (skip, remove, move or
    // disable steps, the job's spec): a check whose next pass is then another
    // one, or disabled, drops its records and checks the route as it stands,
    // a few times at most, so that the transfer never takes a pass the route
    // no longer leads to.
    const int keep = cont_.checked_.Length();
    // The entry check moves the date forward, so the value from the leave check is kept for a
    // repeated round.
    const long long from = date ? date->Get() : 0;
    for (int tries = 0;; ++tries) {
        int index = -1;
        CPass* next = NextPass(&index);
        if (!next) return routeEnded();
        if (cont_.parallelCount_ != 0 && status != TsSplitCheck && WaitsForPartners(index))
            return R;
        if (status == TsAble && SequenceSuccessorExists()) return R;
        if (job->GetParent() && (R == TsBusy || R == TsWait) &&
            (WaitsToMerge(next) || WaitsAtMerge())) {
            canLeave_ = false;
            return TsBusy;
        }
        // Taken as able to leave for the entry check; the test after the loop allows it finally
        // only if the way leads through the same station.
        if (R == TsWait) canLeave_ = true;
        bool entered = false;
        CPass* const checked = next;
        // The two counters show cheaply whether a handler has touched the route or the model;
        // unchanged, the result stands without walking the route again.
        const uint64_t route = RouteEpoch();
        const uint64_t model = ModelEpoch();
        CObject* target = next->GetStation();
        if (IsStationType(target)) {
            E = static_cast<CStation*>(target)->CheckEnter(this, next, nullptr, date,
                                                           cmd ? -1 : limit, &entered);
        } else if (CObject::GetObjType(target) == OtBranch) {
            E = static_cast<CBranch*>(target)->CheckEnter(this, &next, nullptr, date,
                                                          cmd ? -1 : limit, &entered, cmd);
        }
        if (entered && downFlag) *downFlag = true;
        if (!cont_.stack_ || !cont_.stack_->First()) break;
        if (E != TsAble) {
            // refused where the route no longer leads: the new next pass is
            // asked instead
            if (RouteEpoch() == route) break;
            int now = -1;
            // Both the pass and its index must agree, since the same pass may be reached by
            // another way through the stack.
            if (NextPass(&now) == checked && now == index) break;
        } else {
            // a handler placed the job further on: the stay leaves for that
            // stay, as it would have before the check (placed again at this
            // stay's own step, the job moves on as checked)
            if (ModelEpoch() != model && status == TsAble && SequenceSuccessorExists() &&
                SequenceSuccessor()->GetPass() != GetPass()) {
                CheckRollback(keep);
                if (date) date->Put(from);
                if (downFlag) *downFlag = false;
                return R;
            }
            if (checked->GetEnable()) {
                if (RouteEpoch() == route) break;
                int now = -1;
                if (NextPass(&now) == checked && now == index) break;
            }
        }
        CheckRollback(keep);
        if (date) date->Put(from);
        if (downFlag) *downFlag = false;
        // Tested after the round: the first check and three repeats make four in all before
        // TsConstraint is given.
        if (tries == kRouteRechecks) return TsConstraint;
    }
    // a part whose move enters its merge step further in (a technology or
    // a branch direction) waits as it does for a step of its own route
    if (E == TsAble && (R == TsBusy || R == TsWait) && job->GetLiveParentJob() &&
        TransferIsMerge() != SmNone) {
        CheckRollback(keep);
        if (date) date->Put(from);
        if (downFlag) *downFlag = false;
        canLeave_ = false;
        return TsBusy;
    }
    // On success the claims are withdrawn but the records remain for Transfer; on refusal both go.
    // The command form leaves them to its caller.
    if (!cmd) CheckRollback(E);
    if (E != TsAble) {
        if (R != TsAble) return E;
        if (job->countStations() > 1 && ReturnsToParallel(true)) return TsAble;
    }
    // A stay that waits for a predecessor may move only if one of the records leads back to the
    // station it stands at.
    if (E == TsAble && R == TsWait) {
        canLeave_ = false;
        for (CStationJobCont* r = cont_.checked_.Last(); r; r = r->NextLeft()) {
            if (r->station_ == cont_.station_) {
                canLeave_ = true;
                break;
            }
        }
    }
    // An infinite date means the entry would never come about, so the success is turned into a
    // supply refusal.
    if (date && date->IsInf()) E = TsPassSupply;
    if (!cmd) canEnter_ = E == TsAble;
    return E;
}

// Looks only at the obstacle named by the last check. The same status means it still stands;
// TsAble means no more than that a full check is worthwhile, not that the transfer will succeed.
TransferStatus CStationJob::precheckTransfer(bool* downFlag, long long limit, CPass** nextRead) {
    if (downFlag) *downFlag = false;
    const TransferStatus last = lastTransferStatus_;
    if (last == TsAble) return TsAble;
    CJob* job = cont_.job_;
    CStation* station = GetStation();
    auto noNext = [this] { return !cont_.stack_ || !cont_.stack_->First() || !NextPass(); };
    switch (last) {
        case TsPass:
            return GetPass() ? TsAble : last;
        case TsJobDisable:
            return CJob::GetEnable(job) ? TsAble : last;
        case TsBlock:
            // The block still holds for stays behind the first one, while the first at the station
            // may try again.
            return CStation::GetBlockState(station) && station->FirstJob() != this ? last : TsAble;
        case TsSplit:
            // Waits while parts are outstanding: a split value of 4 with 1 part gone leaves 3, so
            // the status stays.
            return (cont_.splitted_ != 0 && job && job->getSplitValue() - cont_.splitted_ != 0) ||
                           WaitsForSplit()
                       ? last
                       : TsAble;
        case TsPDown:
            return cont_.parallelDown_ ? last : TsAble;
        case TsNoForward:
            return cont_.ready_ ? TsAble : last;
        case TsBusy:
            // Being busy is the lasting answer only where the full check would stop before it asks
            // the next station; otherwise that station may give another answer.
            return cont_.processState_ != SjReady &&
                           (WaitsForSplit() || HasLivingChild() || SequenceSuccessorExists() ||
                            noNext() || WaitsToMerge(NextPass()) || WaitsAtMerge())
                       ? last
                       : TsAble;
        case TsHold: {
            CPass* pass = GetPass();
            if (cont_.parallelCount_ == 0 || !pass || !pass->GetReturn() || !cont_.stack_)
                return TsAble;
            const bool r = IsParallelReady();
            const bool hold =
                cont_.stack_->JoinBool(station && station->GetHold(), &CPass::GetHold, false);
            if (hold && !r) return last;
            CStackEntry* first = nullptr;
            for (CStackEntry* e = cont_.stack_->First(); e && !first; e = e->NextRight())
                if (e->IsParallel()) first = e;
            if (!first || !IsSequenceReady(first)) return TsAble;
            bool returns = false;
            for (CStackChild* c = first->NextParallelEntry(nullptr); c && !returns;
                 c = first->NextParallelEntry(c)) {
                CStationJob* p = c->GetEntry()->GetStationJob();
                // Bounds the walk along the partner's passes, so that it ends even if they lead in
                // a circle.
                int guard = 100000;
                for (CPass* q = p ? p->GetPass() : nullptr; q && guard-- > 0; q = q->RightPass())
                    if (q->GetReturn()) returns = true;
            }
            if (returns || r) return TsAble;
            return WaitsForSplit() || HasLivingChild() || SequenceSuccessorExists() || noNext()
                       ? last
                       : TsAble;
        }
        case TsSplitCheck:
            return TsAble;
        case TsWait: {
            CStackEntry* first = cont_.stack_ ? cont_.stack_->First() : nullptr;
            if (!first || first->getPredecessors()->getLength() == 0) return TsAble;
            if (WaitsForSplit() || SequenceSuccessorExists() || HasLivingChild() || noNext())
                return last;
            return PredecessorCanLeave() ? last : TsAble;
        }
        case TsLast:
            return noNext() ? last : TsAble;
        case TsJobSupply:
            return CJob::IsSupplied(job) ? TsAble : last;
        default:
            break;
    }
    if (SequenceSuccessor()) return TsAble;
    // The full check lets the stay go without asking its next station while
    // it has a part still to split off, while the job has a part out, while
    // the stay returns to a partner stay, or while it waits for its partners:
    // the obstacle there is no answer then.
    if (WaitsForSplit() || (job && job->Children()->ListFirst() && HasLivingChild())) return TsAble;
    // (the return only after a leave: not busy, no predecessor to wait for)
    if (job && job->countStations() > 1 && IsBusy() <= SjReady &&
        !(cont_.stack_ && cont_.stack_->First() &&
          cont_.stack_->First()->getPredecessors()->getLength() != 0) &&
        ReturnsToParallel(false))
        return TsAble;
    CPass* next = nullptr;
    if (cont_.stack_ && cont_.stack_->First()) {
        if (cont_.parallelCount_ == 0) {
            next = NextPass();
        } else {
            int index = -1;
            next = NextPass(&index);
            if (WaitsForPartners(index)) return TsAble;
        }
    }
    if (!next) return TsAble;
    // Gives the caller the next pass already found, sparing it a second walk.
    if (nextRead) *nextRead = next;
    if (last == TsPassSupply) {
        const long long fbt = next->GetFBT();
        // Without a possible start, or with one after the limit, nothing has changed: limit 100
        // and 150 still refuse. A negative limit sets no bound.
        if (fbt < 0 || (limit >= 0 && fbt > limit)) return TsPassSupply;
    }
    if (last == TsPassDisable) return next->GetEnable() ? TsAble : TsPassDisable;
    CObject* target = next->GetStation();
    if (IsStationType(target)) {
        auto* s = static_cast<CStation*>(target);
        if (s->precheckStationDown(downFlag) != TsAble) return TsToDown;
        if (last == TsSpace) return s->precheckSpace(this, next);
        if (last == TsPassSupply) return s->GetRestGate() < 0 ? TsPassSupply : TsAble;
        return last == TsNeed ? PrecheckNeed(next) : TsAble;
    }
    if (CObject::GetObjType(target) == OtBranch) {
        auto* b = static_cast<CBranch*>(target);
        if (b->precheckStationDown(this, downFlag) != TsAble) return TsToDown;
        if (last == TsSpace) {
            std::vector<CSpaceClaim> claims;
            const TransferStatus r = b->precheckSpace(this, &claims);
            // The question alone must not occupy space, so the claims the branch made on the way
            // are given back at once.
            for (const CSpaceClaim& c : claims) c.station->uncheckLoad(c.load);
            return r;
        }
        return last == TsNeed ? PrecheckNeed(next) : TsAble;
    }
    return TsAble;
}

// ---- check stacks ----

CObject* CStationJob::NextCheckStackEntry(CObject* at) const {
    // Walks the place a check has reached from the inside out: this record, its stack parent or
    // the record before it, then the route of the checking stay. Null as start gives the stay
    // itself.
    if (linkType_ != LinkTentative) return nullptr;
    if (!at) return const_cast<CStationJob*>(this);
    const unsigned t = CObject::GetObjType(at);
    if (t == OtStationJob) {
        const CStationJobCont* c = &static_cast<CStationJob*>(at)->cont_;
        if (c->stackParent_) return c->stackParent_->owner_;
        if (CStationJobCont* before = c->NextLeft()) return before->owner_;
        // the first record of a check list: the owner's route from its
        // second entry (the pass being left is skipped)
        CStationJob* owner = static_cast<CStationJob*>(at)->checkedBy_;
        CStack* stack = owner ? owner->cont_.stack_ : nullptr;
        CStackEntry* e = stack ? stack->First() : nullptr;
        return e ? e->NextRight() : nullptr;
    }
    if (t == kStackEntryType) return static_cast<CStackEntry*>(at)->NextRight();
    return nullptr;
}

int CStationJob::GetCheckStackLength() const {
    int n = 0;
    // Every step goes outward or to an earlier record: the walk ends.
    for (CObject* o = NextCheckStackEntry(nullptr); o && n < 1000000; o = NextCheckStackEntry(o))
        ++n;
    return n;
}

// Counts from 1: n = 1 gives the stay itself and n = 3 the result of two steps outward. Null if
// the walk ends earlier.
CObject* CStationJob::GetCheckStackEntry(int n) const {
    CObject* o = NextCheckStackEntry(nullptr);
    for (int i = 2; i <= n && o; ++i) o = NextCheckStackEntry(o);
    return o;
}

// Counts the records directly below this one beyond the first: three give 2, and one or none gives
// 0.
int CStationJob::GetCheckStackParallel() const {
    if (linkType_ != LinkTentative) return 0;
    int n = 0;
    for (CStationJobCont* r = cont_.NextRight(); r; r = r->NextRight())
        if (r->stackParent_ == &cont_) ++n;
    return n > 0 ? n - 1 : 0;
}

// ---- the technology's check station job ----

void CStationJob::PrepareAsCheck(CPass* pass, CObject* tech, CJob* job) {
    cont_.PutCheckedPass(pass);
    cont_.station_ = tech;
    cont_.job_ = job;
    cont_.size_ = 0.0;
    cont_.quantity_ = 0.0;
}

// Gives back the counted pass and forgets the job, so the technology's own check stay holds on to
// neither between checks.
void CStationJob::ReleaseCheck() {
    cont_.PutCheckedPass(nullptr);
    cont_.job_ = nullptr;
}

// ---- transfer ----

bool CStationJob::RestoreLogged(CStation* station, int logIndex) {
    CStation* loggedStation = nullptr;
    CPass* loggedPass = nullptr;
    int rest = 0;
    int restForward = 0;
    int gate = 0;
    GetLoggedData(logIndex, &loggedStation, &loggedPass, &rest, &restForward, &gate);
    // A different station or pass means that this run has left the recorded course; Transfer then
    // gives up.
    if (loggedStation != station || loggedPass != GetPass()) return false;
    // The logged rest restores the phase: a rest of 0 was ready at once in
    // the recorded run, whatever this run drew.
    if (rest == 0 && IsBusy() != SjReady && !IsInSetup()) {
        TurnBusy(SjReady, nullptr);
    } else if (rest != 0 && IsBusy() == SjReady && !IsInSetup()) {
        // the entry counted it as done; its ready event counts it again
        if (CStep* step = CPass::GetStep(GetPass())) step->IncCredit(-GetQuantity());
    }
    // The phase has to be right by now for a rest of 0, which PutRest stores without turning it.
    // The forward rest must follow, because it is ignored as long as the stay counts as ready.
    PutRest(rest);
    PutRestForward(restForward);
    station->setRestGate(gate);
    return true;
}

// Walks the records in the order they were checked. Technologies and branches are booked, and each
// station record gets a full route stack and enters its station. The given stack is the outer
// route and is taken over; the result is the last stay reached, or null on failure.
CStationJob* CStationJob::Transfer(bool replay, CStack* stack, int logIndex) {
    CStationJob* result = nullptr;
    const CStation::MergeHold hold;
    if (!stack) stack = new CStack;
    // a handler run by an entry may give a station job another stack, which
    // frees the one in hand
    ObjRef held(stack);
    CStackEntry* e0 = stack->First();
    CJob* job = cont_.job_;
    // Remembers where the job's list ended, so that the closing loop touches just the steps of the
    // stays added here.
    const ObjRef lastBefore(job ? job->LastStation() : nullptr);
    CList<CStationJobCont>* list = cont_.checked_.List();
    // a failing after enter handler of a technology ends the step once the
    // job stands at its station
    std::exception_ptr handlerFailed;
    for (CStationJobCont* r = list->ListFirst(); r;) {
        // Read first, because the record leaves the list when its station is entered.
        CStationJobCont* following = r->NextRight();
        CObject* target = r->station_;
        // These records stay in the list until the end, as later station records collect their
        // outer passes from them.
        if (!IsStationType(target)) {
            CPass* pass = r->checkedPass_;
            if (CStep* step = pass ? pass->GetStep() : nullptr) {
                step->IncCredit(r->quantity_);
                step->DebitNeed(r->quantity_, r->GetNetNeeds());
            }
            if (pass) pass->AfterEnterHeld(r->owner_, stack, handlerFailed);
            LogSingleEvent(EvStack, target, r->owner_, nullptr);
            r = following;
            continue;
        }
        // Copied before the passes are inserted, so that the next station starts from the outer
        // route alone and each stay owns a stack of its own.
        CStack* copy = following ? stack->Clone(e0) : nullptr;
        // Inserting always right before e0 puts the passes in order from inside out: pass C below
        // parent pass B gives C, B, then the outer route.
        if (r->checkedPass_) stack->InsertBefore(r->checkedPass_, e0);
        int guard = list->ListLength() + 1;
        for (CStationJobCont* up = r->stackParent_ ? r->stackParent_ : r->NextLeft();
             up && guard-- > 0; up = up->stackParent_ ? up->stackParent_ : up->NextLeft())
            if (up->checkedPass_) stack->InsertBefore(up->checkedPass_, e0);
        CStationJob* S = r->owner_;
        auto* station = static_cast<CStation*>(target);
        // The tentative claim is given up before Enter takes the place for real, or the stay would
        // be counted twice.
        station->Unchecked(S);
        list->ListRemoveElement(r);
        // From here the stay is no longer a check record, so its ties to the check are cut before
        // the stack is attached and the station entered.
        r->stackParent_ = nullptr;
        S->checkedBy_ = nullptr;
        S->AttachStack(stack);
        // The route stack holds the pass from now on; a placed station job
        // keeps no counted pointer that would outlive its technology.
        r->PutCheckedPass(nullptr);
        const EnterType type = r->mergeKind_ != SmNone ? EnterMerged : EnterTransfer;
        if (!station->Enter(S, type, &handlerFailed)) {
            delete copy;
            return nullptr;
        }
        if (copy) {
            stack = copy;
            held = ObjRef(stack);
            e0 = copy->First();
        }
        if (replay && !S->RestoreLogged(station, logIndex++)) return nullptr;
        // a merge entry merges the part into its parent: the parent's stay
        // takes its place as the result
        bool merged = false;
        if (type == EnterMerged)
            if (CStationJob* into = station->MergeJob(S)) {
                merged = into != S;
                S = into;
            }
        station->Go(0);
        result = S;
        // a part merged goes no further: what its check holds beyond is let go
        if (merged) {
            delete copy;
            // Withdraws and deletes all records left, since the parent's stay carries on in place
            // of the part.
            CheckRollback(0);
            break;
        }
        r = following;
    }
    while (CStationJobCont* r = list->ListLast()) {
        list->ListRemoveElement(r);
        delete r->owner_;
    }
    if (job) {
        // If the former last stay has gone or belongs to another job, the walk starts at the job's
        // first stay instead.
        CStationJob* last = lastBefore.GetAs<CStationJob>();
        CStationJob* from =
            last && last->GetJob() == job ? job->NextStation(last) : job->FirstStation();
        for (CStationJob* sj = from; sj; sj = job->NextStation(sj)) {
            for (CStackEntry* e = sj->GetStack() ? sj->GetStack()->First() : nullptr; e;
                 e = e->NextRight())
                if (CPass* p = e->GetPass())
                    if (CStep* step = p->GetStep()) step->ModifyReset();
        }
    }
    // A stack without a parent was never attached, such as the copy made when no further station
    // record followed, and is still to be freed here.
    if (CStack* s = held.GetAs<CStack>())
        if (!s->GetParent()) delete s;
    // Thrown last, after the records and the spare stack are cleared away, so the job stands at
    // its station when the error goes out.
    if (handlerFailed) std::rethrow_exception(handlerFailed);
    return result;
}

}  // namespace tav
