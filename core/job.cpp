#include "job.h"

#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "branch.h"
#include "date.h"
#include "property.h"
#include "smallvec.h"
#include "stack.h"
#include "statename.h"
#include "station.h"
#include "stdown.h"
#include "tech.h"

namespace tav {

// ---- child links ----

int CJobChildCont::PutId(int id) {
    if (!parent_ || id < 0) return 1;
    if (id != 0) {
        for (CJobChildCont* l = parent_->Children()->ListFirst(); l; l = l->NextRight())
            if (l != this && l->id_ == id) return 1;
    }
    id_ = id;
    return 0;
}

void CJobChildCont::PutAlive(bool flag) {
    if (!parent_) throw NullpointerException("PutAlive", __LINE__);
    alive_ = flag;
}

// ---- construction ----

CJob::CJob() {
    PutObjType(OtJob);
    spec_ = "0";
    if (Start < Watch) monitor_.Dates()->PutSysEnter(Watch);
    getPropManager().setDefaults(this);
}

CJob::~CJob() {
    // No link is left behind: the samples that use the job leave their
    // sources, the stays go as `unplace` takes them, the parent forgets this
    // child, the children their parent.
    DropSamples();
    positionedTo_ = nullptr;
    if (CStationJobCont* first = stations_.ListFirst()) DropFold(first);
    while (CStationJobCont* c = stations_.ListFirst()) {
        CStationJob* sj = c->GetStationJob();
        CStation* s = sj->GetStation();
        if (s && sj->IsPlaced()) {
            s->Unlink(sj, LeaveRemoved);
        } else {
            if (sj->GetStack()) --stackedStays_;
            SuffixRemove(c);
            stations_.ListRemoveElement(c);
            delete sj;
        }
    }
    RemoveParent();
    while (CJobChildCont* l = children_.ListFirst()) {
        children_.ListRemoveElement(l);
        if (l->child_) l->child_->parent_ = nullptr;
        delete l;
    }
    CleanUp();
}

PropertyManager<CJob>& CJob::getPropManager() {
    return JobProperties();
}

void CJob::CleanUp() {
    if (CStationJob* link = checkLink_) {
        checkLink_ = nullptr;
        delete link;
    }
    sequenceAncestor_ = ObjRef();
    monitor_.CleanUp();
}

void CJob::CopyTo(CJob* other) const {
    if (!other) return;
    other->RestsChanging();
    other->enable_ = enable_;
    other->spec_ = GetSpec();
    need_.CopyTo(&other->need_);
}

void CJob::PutSpec(const char* value) {
    if (!value) throw std::invalid_argument("argument is null");
    for (CStationJobCont* c = stations_.ListFirst(); c; c = c->NextRight()) {
        CStack* stack = c->GetStationJob()->GetStack();
        if (!stack) continue;
        for (CStackEntry* e = stack->First(); e; e = e->NextRight()) {
            CStep* step = e->GetStep();
            CTech* tech = step ? step->GetTech() : nullptr;
            // No matching spec leaves the entry without a pass, in its place.
            e->SetPass(tech ? tech->Pass(step, value) : nullptr);
        }
    }
    ResolveSamples(value);
    spec_ = value;
    // The next passes changed: every station holding the job recounts.
    for (CStationJobCont* c = stations_.ListFirst(); c; c = c->NextRight())
        if (CStation* s = c->GetStationJob()->GetStation()) s->RecalcLastPassCount();
}

// ---- need ----

void CJob::PutSize(double x) {
    if (!(x >= 0)) throw std::invalid_argument("size must not be less than zero");
    need_.PutSize(x);
    for (CStationJobCont* c = stations_.ListFirst(); c; c = c->NextRight())
        if (CStation* s = c->GetStationJob()->GetStation()) s->ChangeLoad(c->GetStationJob());
}

void CJob::PutQuantity(double x) {
    if (!(x >= 0)) throw std::invalid_argument("quantity must not be less than zero");
    need_.PutQuantity(x);
    for (CStationJobCont* c = stations_.ListFirst(); c; c = c->NextRight())
        if (CStation* s = c->GetStationJob()->GetStation()) s->ChangeLoad(c->GetStationJob());
}

void CJob::PutEnable(bool flag) {
    RestsChanging();
    enable_ = flag;
    for (CStationJobCont* c = stations_.ListFirst(); c; c = c->NextRight())
        Mark(Change::Phase, c->GetStationJob());
}

void CJob::PutFBT(long long d) {
    const bool supplied = IsSupplied();
    need_.PutFBT(d < 0 ? -1 : d);
    if (d < 0 || d > Watch) UnSupply();
    // a job waiting for supply waits now for the new date: its stations'
    // supply candidates follow
    if (!supplied)
        for (CStationJobCont* c = stations_.ListFirst(); c; c = c->NextRight())
            if (CStation* s = c->GetStationJob()->GetStation())
                s->RecalcUnsupplied(c->GetStationJob());
}

// ---- monitor ----

void CJob::PutSysEnterDate(long long d) {
    const long long fbt = need_.GetFBT();
    if (d >= 0 && fbt >= 0 && d < fbt) throw InternalErrorException("invalid system enter date");
    if (!IsSupplied() && d >= 0 && d <= Watch)
        throw InternalErrorException("system enter date must be after watch");
    RestsChanging();
    if (d < 0 || d > Watch) {
        UnSupply();
        monitor_.Dates()->PutSysEnter(-1);
        return;
    }
    monitor_.Dates()->PutSysEnter(d);
}

void CJob::PutFirstBusyDate(long long d) {
    const bool before = GetFirstBusyDate() >= 0;
    monitor_.Dates()->PutFirstBusyDate(d);
    if (before == (GetFirstBusyDate() >= 0)) return;
    for (CStationJobCont* c = stations_.ListFirst(); c; c = c->NextRight())
        if (CStation* s = c->GetStationJob()->GetStation()) s->RecalcLoad();
}

void CJob::RestoreFirstBusyDate(long long d) {
    const bool before = GetFirstBusyDate() >= 0;
    monitor_.Dates()->PutFirstBusyDate(d);
    if (before == (GetFirstBusyDate() >= 0)) return;
    for (CStationJobCont* c = stations_.ListFirst(); c; c = c->NextRight())
        if (CStation* s = c->GetStationJob()->GetStation()) s->RecalcLoad(c->GetStationJob());
}

CStationJob* CJob::getSequenceAncestor() const {
    return sequenceAncestor_.GetAs<CStationJob>();
}

void CJob::setSequenceAncestor(CStationJob* sj) {
    sequenceAncestor_ = ObjRef(sj);
}

TransferStatus CJob::CheckSupply(bool* pending) {
    *pending = false;
    if (IsSupplied()) return TsError;
    *pending = true;
    // supply handlers may place the job again: the stays they add are not
    // checked in this walk
    int left = countStations();
    for (CStationJob* sj = FirstStation(); sj && left > 0; sj = NextStation(sj), --left) {
        bool own = false;
        const TransferStatus status = sj->GetStation()->CheckSupply(sj, &own);
        *pending = *pending && own;
        if (status != TsAble) return status;
    }
    return TsAble;
}

void CJob::Supply() {
    if (IsSupplied()) return;
    RestsChanging();
    monitor_.Dates()->PutSysEnter(Watch);
    // Every stay held now counts the job as supplied, also after a failing
    // after supply handler, whose error comes last; stays its handlers add
    // were counted when they were made. Every stay is supplied before the
    // first handler runs: a handler changing the job's size or supply finds
    // each stay counted as the job's supply says.
    CSmallVec<ObjRef, 4> stays;
    for (CStationJobCont* c = stations_.ListFirst(); c; c = c->NextRight()) {
        CStationJob* sj = c->GetStationJob();
        CStation::DropPassedOver(sj);
        stays.PushBack(ObjRef(sj));
        if (CStation* s = sj->GetStation()) s->SupplyShare(sj);
    }
    std::exception_ptr failure;
    for (const ObjRef& ref : stays) {
        CStationJob* sj = ref.GetAs<CStationJob>();
        CStation* s = sj ? sj->GetStation() : nullptr;
        if (!s) continue;
        try {
            s->SupplyAfter(sj);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

void CJob::UnSupply() {
    if (!IsSupplied()) return;
    RestsChanging();
    monitor_.PutSysEnter(-1);
    for (CStationJobCont* c = stations_.ListFirst(); c; c = c->NextRight())
        if (CStation* s = c->GetStationJob()->GetStation()) s->UnSupplyJob(c->GetStationJob());
}

void CJob::ClearCTime() {
    RestsChanging();
    const bool supplied = IsSupplied();
    monitor_.CleanUp();
    if (!supplied) monitor_.Dates()->PutSysEnter(-1);
}

void CJob::RestsChanging() {
    if (kept_detail::restLagStations == 0) return;
    for (CStationJobCont* c = stations_.ListFirst(); c; c = c->NextRight())
        c->GetStationJob()->RestsChanging();
}

void CJob::StopBusy(const CStationJob* except) {
    if (GetSysLeaveDate() >= 0 || HasUnfinished(except)) return;
    if (GetLastBusyDate() > Watch) return;
    monitor_.Dates()->PutSysLeaveDate(Watch);
}

namespace {

// A stay with work left: not ready, or with a next pass to go to.
bool Unfinished(const CStationJob* sj) {
    return sj->IsBusy() != SjReady || sj->NextPass();
}

}  // namespace

int CJob::CountUnfinished(const CStationJob* except) const {
    int n = 0;
    for (CStationJobCont* c = stations_.ListFirst(); c; c = c->NextRight()) {
        CStationJob* sj = c->GetStationJob();
        if (sj != except && Unfinished(sj)) ++n;
    }
    for (CJobChildCont* l = children_.ListFirst(); l; l = l->NextRight())
        if (l->child_) n += l->child_->CountUnfinished(except);
    return n;
}

bool CJob::StaysUnfinished(const CStationJob* except) const {
    for (CStationJobCont* c = stations_.ListFirst(); c; c = c->NextRight()) {
        CStationJob* sj = c->GetStationJob();
        if (sj != except && Unfinished(sj)) return true;
    }
    return false;
}

bool CJob::HasUnfinished(const CStationJob* except) const {
    if (StaysUnfinished(except)) return true;
    for (CJobChildCont* l = children_.ListFirst(); l; l = l->NextRight())
        if (l->child_ && l->child_->HasUnfinished(except)) return true;
    return false;
}

// ---- states ----

namespace {

// Machines rank before queues, queues before no station.
int KindRank(const CStationJob* sj) {
    const CStation* s = CStationJob::GetStation(sj);
    if (!s) return 2;
    return s->IsMachine() ? 0 : 1;
}

struct Held {
    JobState state = JsNone;
    CStationJob* sj = nullptr;
    int kind = 2;
    int process = 0;

    // True when the replacement is final: busy at a machine in the highest
    // process state, which nothing later can beat.
    bool Offer(JobState s, CStationJob* candidate) {
        const int kind2 = KindRank(candidate);
        const int process2 = CStationJob::IsBusy(candidate);
        const bool replace =
            s > state || (s == state && ((s == JsBusy && process2 > process) || kind2 < kind));
        if (!replace) return false;
        state = s;
        sj = candidate;
        kind = kind2;
        process = process2;
        return s == JsBusy && process2 == SjBusyType && kind2 == 0;
    }

    // The held value as a stay keeps it, and back.
    KeptFold Kept(bool final) const {
        return {sj,
                static_cast<signed char>(state),
                static_cast<signed char>(kind),
                static_cast<signed char>(process),
                final,
                true};
    }
    bool Take(const KeptFold& kept) {
        state = static_cast<JobState>(kept.state);
        sj = kept.sj;
        kind = kept.kind;
        process = kept.process;
        return kept.final;
    }
};

// A held value as far as Offer compares it: state, kind and, for a busy
// state, the process state.
constexpr int kHeldClasses = 24;
// Shorter lists are walked whole.
constexpr int kSuffixMin = 16;

int HeldClass(int state, int kind, int process) {
    if (state < JsNone || state > JsBusy || kind < 0 || kind > 2) return -1;
    if (state != JsBusy) return (state - JsNone) * 3 + kind;
    if (process < SjReady || process > SjBusyType) return -1;
    return 12 + kind * 4 + process;
}

// Whether Offer replaces a held value of class x by the candidate.
bool Replaces(int x, int s, int kind2, int process2) {
    const int state = x < 12 ? x / 3 + JsNone : JsBusy;
    const int kind = x < 12 ? x % 3 : (x - 12) / 4;
    const int process = x < 12 ? 0 : (x - 12) % 4;
    return s > state || (s == state && ((s == JsBusy && process2 > process) || kind2 < kind));
}

}  // namespace

inline JobState CJob::StateOf(CStationJob** out) const {
    if (out) *out = nullptr;
    if (!IsSupplied() || HasLeaved()) return JsNone;
    if (foldEpoch_ == StayStatesEpoch() && !children_.ListFirst()) {
        // the fold kept over every stay answers
        if (const CStationJobCont* to = foldTo_; to && to == stations_.ListLast()) {
            if (out) *out = to->fold_.sj;
            return static_cast<JobState>(to->fold_.state);
        }
    }
    return FoldState(out);
}

JobState CJob::GetJobState(CStationJob** out) const {
    return StateOf(out);
}

JobState CJob::FoldState(CStationJob** out) const {
    CStationJobCont* only = stations_.ListFirst();
    if (only && only == stations_.ListLast() && !children_.ListFirst()) {
        if (foldEpoch_ != StayStatesEpoch()) {
            DropFold(only);
            foldEpoch_ = StayStatesEpoch();
        }
        if (!foldTo_) {
            // one stay: its own state, kept as its fold
            const uint64_t epoch = foldEpoch_;
            CStationJob* sj = only->GetStationJob();
            Held held;
            const bool final = held.Offer(sj->GetJobState(), sj);
            if (StayStatesEpoch() == epoch) {
                only->fold_ = held.Kept(final);
                foldTo_ = only;
            }
            if (out) *out = held.sj;
            return held.state;
        }
    }
    Held held;
    bool final = false;
    // The kept folds read the stations as they stood: any change of a
    // down or a block since drops them all, and the walk below reads
    // every station again (bringing marked down lists up to date in the
    // same order as a full walk).
    if (foldEpoch_ != StayStatesEpoch()) {
        if (CStationJobCont* first = stations_.ListFirst()) DropFold(first);
        foldEpoch_ = StayStatesEpoch();
    }
    const uint64_t epoch = foldEpoch_;
    if (sufFrom_ && sufEpoch_ != epoch) DropSuffix(stations_.ListLast());
    bool complete = true;
    CStationJobCont* c = stations_.ListFirst();
    if (CStationJobCont* to = foldTo_) {
        final = held.Take(to->fold_);
        c = to->NextRight();
    }
    for (; c && !final; c = c->NextRight()) {
        final = held.Offer(c->GetStationJob()->GetJobState(), c->GetStationJob());
        // a down list brought up to date on the way may have changed
        // what the stays read: what follows is not kept
        if (StayStatesEpoch() != epoch || c->NextLeft() != foldTo_) continue;
        c->fold_ = held.Kept(final);
        foldTo_ = c;
        // held is this stay: its suffix fold is the rest of the walk
        if (c->suf_.valid && !final && held.sj == c->GetStationJob() &&
            StayStatesEpoch() == epoch) {
            final = held.Take(c->suf_);
            complete = false;
            break;
        }
    }
    if (wantSuffix_ && complete && !final && StayStatesEpoch() == epoch) BuildSuffix();
    for (CJobChildCont* l = children_.ListFirst(); l && !final; l = l->NextRight()) {
        if (!l->child_) continue;
        CStationJob* csj = nullptr;
        const JobState s = l->child_->GetJobState(&csj);
        final = held.Offer(s, csj);
    }
    if (out) *out = held.sj;
    return held.state;
}

JobState CJob::PlainState(CStationJob** out) const {
    if (out) *out = nullptr;
    if (!IsSupplied() || HasLeaved()) return JsNone;
    Held held;
    bool final = false;
    for (CStationJobCont* c = stations_.ListFirst(); c && !final; c = c->NextRight())
        final = held.Offer(c->GetStationJob()->GetJobState(), c->GetStationJob());
    for (CJobChildCont* l = children_.ListFirst(); l && !final; l = l->NextRight()) {
        if (!l->child_) continue;
        CStationJob* csj = nullptr;
        const JobState s = l->child_->PlainState(&csj);
        final = held.Offer(s, csj);
    }
    if (out) *out = held.sj;
    return held.state;
}

bool CJob::ReadsMarkedDowns() const {
    for (CStationJobCont* c = stations_.ListFirst(); c; c = c->NextRight()) {
        CStation* s = c->GetStationJob()->GetStation();
        if (s && s->DownList()->IsMarked()) return true;
    }
    for (CJobChildCont* l = children_.ListFirst(); l; l = l->NextRight())
        if (l->child_ && l->child_->ReadsMarkedDowns()) return true;
    return false;
}

bool CJob::FoldHolds() const {
    if (ReadsMarkedDowns()) return true;
    CStationJob* kept = nullptr;
    CStationJob* plain = nullptr;
    const JobState a = StateOf(&kept);
    const JobState b = PlainState(&plain);
    return a == b && kept == plain;
}

void CJob::BuildSuffix() const {
    wantSuffix_ = false;
    CStationJobCont* next[kHeldClasses] = {};
    for (CStationJobCont* c = stations_.ListLast(); c; c = c->NextLeft()) {
        CStationJob* sj = c->GetStationJob();
        const int s = sj->GetJobState();
        const int kind = KindRank(sj);
        const int process = CStationJob::IsBusy(sj);
        const int x = HeldClass(s, kind, process);
        if (x < 0) {
            // a value Offer never holds: keep none
            for (CStationJobCont* e = stations_.ListFirst(); e; e = e->NextRight())
                e->suf_.valid = false;
            sufFrom_ = nullptr;
            return;
        }
        CStationJobCont* d = next[x];
        const bool final = s == JsBusy && process == SjBusyType && kind == 0;
        c->suf_ = !final && d ? d->suf_
                              : KeptFold{sj,
                                         static_cast<signed char>(s),
                                         static_cast<signed char>(kind),
                                         static_cast<signed char>(process),
                                         final,
                                         true};
        for (int y = 0; y < kHeldClasses; ++y)
            if (Replaces(y, s, kind, process)) next[y] = c;
    }
    sufFrom_ = stations_.ListFirst();
    sufEpoch_ = StayStatesEpoch();
}

void CJob::DropSuffix(CStationJobCont* to) const {
    // the good suffix folds are those from sufFrom_ to the last stay
    if (!to || !to->suf_.valid) return;
    for (CStationJobCont* c = sufFrom_; c; c = c->NextRight()) {
        c->suf_.valid = false;
        if (c == to) break;
    }
    sufFrom_ = to->NextRight();
}

void CJob::SuffixRemove(CStationJobCont* c) {
    DropSuffix(c->NextLeft());
    if (c->suf_.valid) {
        c->suf_.valid = false;
        sufFrom_ = c->NextRight();
    }
    // the first stay of a long list went: the next complete walk keeps the
    // folds of the rest for the next removals
    if (!c->NextLeft() && stations_.ListLength() > kSuffixMin &&
        !(c->NextRight() && c->NextRight()->suf_.valid))
        wantSuffix_ = true;
}

void CJob::DropFold(CStationJobCont* from) const {
    // the good folds are those of the first stays up to foldTo_
    if (!from || !from->fold_.valid) return;
    CStationJobCont* last = foldTo_;
    foldTo_ = from->NextLeft();
    for (CStationJobCont* c = from; c; c = c->NextRight()) {
        c->fold_.valid = false;
        if (c == last) break;
    }
}

int CJob::GetJobSubState(int state) const {
    int n = 0;
    for (CStationJobCont* c = stations_.ListFirst(); c; c = c->NextRight()) {
        CStationJob* sj = c->GetStationJob();
        switch (state) {
            case 0:
                n += sj->GetDownObj() ? 1 : 0;
                break;
            case 1:
                n += CStation::GetBlockState(sj->GetStation()) ? 1 : 0;
                break;
            case 2:
                n += sj->IsBusy() == SjReady ? 1 : 0;
                break;
            case 3:
                n += sj->IsBusy() != SjReady ? 1 : 0;
                break;
            default:
                break;
        }
    }
    return n;
}

int CJob::GetJobReadyState() const {
    int n = 0;
    for (CStationJobCont* c = stations_.ListFirst(); c; c = c->NextRight())
        n += c->GetStationJob()->IsReady() ? 1 : 0;
    return n;
}

static_assert(int{SnReady} == int{SjReady} && int{SnSetup} == int{SjSetup} &&
              int{SnBusy} == int{SjBusy});

void CJob::LogMonitorState() {
    if (CJob* parent = GetParentJob()) parent->LogMonitorState();
    CStationJob* sj = nullptr;
    const JobState s = StateOf(&sj);
    // the kernel's own names have fixed ids
    int nameId = -1;
    auto idOf = [](const char* name) { return name ? InternStateName(name) : -1; };
    switch (s) {
        case JsDown:
            nameId = sj ? idOf(sj->GetDownName()) : -1;
            break;
        case JsBlock:
            nameId = SnBlock;
            break;
        case JsReady:
        case JsBusy:
            if (!sj) break;
            if (const int p = sj->IsBusy(); p >= SjReady && p <= SjBusy)
                nameId = p;
            else
                nameId = idOf(sj->GetBusyName());
            break;
        default:
            break;
    }
    const CStation* station = CStationJob::GetStation(sj);
    monitor_.SetStationAndStateId(station && station->IsMachine() ? StMachine : StQueue, s, nameId);
}

// ---- stations ----

void CJob::AppendStation(CStationJob* sj, int position) {
    if (!sj) return;
    CStationJobCont* cont = sj->GetJobCont();
    if (position < 0) {
        sj->PutStationOrder(-1);
        DropSuffix(stations_.ListLast());
        stations_.ListAppend(cont);
        if (sj->GetStack()) ++stackedStays_;
        if (stations_.ListLength() == 2) NoteStays();
        return;
    }
    sj->PutStationOrder(position);
    CStationJobCont* to = positionedTo_;
    const bool after = to && to->GetStationJob()->GetStationOrder() <= position;
    CStationJobCont* at = after ? to->NextRight() : stations_.ListFirst();
    while (at && at->GetStationJob()->GetStationOrder() >= 0 &&
           at->GetStationJob()->GetStationOrder() <= position)
        at = at->NextRight();
    DropFold(at);
    DropSuffix(at ? at->NextLeft() : stations_.ListLast());
    stations_.ListInsertBefore(cont, at);
    if (sj->GetStack()) ++stackedStays_;
    // the walk passed only stays positioned at or below position
    positionedTo_ = cont;
    for (CStationJobCont* c = cont; c; c = c->NextRight()) c->GetStationJob()->ScanStack();
    if (stations_.ListLength() == 2) NoteStays();
}

void CJob::RemoveStation(CStationJob* sj) {
    if (!sj) return;
    if (positionedTo_ == sj->GetJobCont()) positionedTo_ = nullptr;
    DropFold(sj->GetJobCont());
    if (sj->GetJobCont()->GetList() == &stations_) SuffixRemove(sj->GetJobCont());
    if (sj->GetJobCont()->GetList() == &stations_ && sj->GetStack()) --stackedStays_;
    stations_.ListRemoveElement(sj->GetJobCont());
    if (stations_.ListLength() == 1) NoteStays();
}

// The stays' stations learn whether the job has stays elsewhere.
void CJob::NoteStays() {
    for (CStationJobCont* c = stations_.ListFirst(); c; c = c->NextRight())
        if (CStation* s = c->GetStationJob()->GetStation()) s->NoteUnsupplied(c->GetStationJob());
}

CStationJob* CJob::NextStation(const CStationJob* sj) const {
    if (!sj) return FirstStation();
    CStationJobCont* c = const_cast<CStationJob*>(sj)->GetJobCont()->NextRight();
    return c ? c->GetStationJob() : nullptr;
}

CStationJob* CJob::FirstStation() const {
    CStationJobCont* c = stations_.ListFirst();
    return c ? c->GetStationJob() : nullptr;
}

CStationJob* CJob::LastStation() const {
    CStationJobCont* c = stations_.ListLast();
    return c ? c->GetStationJob() : nullptr;
}

CStationJob* CJob::GetJobContIndex(int i) {
    if (i < 1 || i > stations_.ListLength()) return nullptr;
    return stations_.ListElement(i)->GetStationJob();
}

int CJob::FindJobCont(const CStationJob* sj) {
    return sj ? stations_.ListIndex(const_cast<CStationJob*>(sj)->GetJobCont()) : 0;
}

CStationJob* CJob::IsInStation(const CStation* station) const {
    for (CStationJobCont* c = stations_.ListFirst(); c; c = c->NextRight())
        if (c->GetStationJob()->GetStation() == station) return c->GetStationJob();
    return nullptr;
}

CPass* CJob::GetPass() const {
    return CStationJob::GetPass(LastStation());
}

CTech* CJob::GetTech() const {
    CPass* p = GetPass();
    return p ? p->GetTech() : nullptr;
}

CStationJob* CJob::GetCheckLink() {
    if (!checkLink_) checkLink_ = new CStationJob(LinkTentative, this, nullptr);
    return checkLink_;
}

namespace {

bool IsStation(const CObject* o) {
    const unsigned t = CObject::GetObjType(o);
    return t == OtMachine || t == OtQueue;
}

// The check link holds the caller's route stack for the time of a check.
// A check nested in a handler of another check of the same job lends its
// own stack and gives the outer one back afterwards.
struct LentStack {
    CStationJob* link;
    CStack* outer;
    LentStack(CStationJob* l, CStack* stack) : link(l), outer(l->DetachStack()) {
        link->AttachStack(stack);
    }
    ~LentStack() {
        link->DetachStack();
        if (outer) link->AttachStack(outer);
    }
};

// Holds the records of a check the call is nested in apart from the check
// list while an entry of the same job runs, so that its rollback and its
// transfer take only the records it made; they go back in front afterwards.
struct LentRecords {
    CList<CStationJobCont>* list;
    CList<CStationJobCont> held;
    explicit LentRecords(CStationJob* link) : list(link->GetCheckedStations()->List()) {
        while (CStationJobCont* r = list->ListFirst()) {
            list->ListRemoveElement(r);
            held.ListAppend(r);
        }
    }
    ~LentRecords() {
        while (CStationJobCont* r = held.ListLast()) {
            held.ListRemoveElement(r);
            list->ListInsertBefore(r, list->ListFirst());
        }
    }
    LentRecords(const LentRecords&) = delete;
    LentRecords& operator=(const LentRecords&) = delete;
};

}  // namespace

TransferStatus CJob::CheckEnter(CStack* stack, CStation* station, CDate* date, bool* pending,
                                bool keep) {
    if (date) date->Put(Watch);
    if (pending) *pending = false;
    CPass* pass = stack && stack->First() ? stack->First()->GetPass() : nullptr;
    if (!pass && !station) return TsError;
    CObject* target = station ? station : pass->GetStation();
    CStationJob* link = GetCheckLink();
    link->canLeave_ = false;
    if (CObject::GetObjType(target) == OtBranch) {
        LentStack lent(link, stack);
        return static_cast<CBranch*>(target)->CheckEnter(link, &pass, nullptr, date, -1, pending,
                                                         false);
    }
    if (!IsStation(target)) return TsError;
    LentStack lent(link, stack);
    CDate d;
    d.Put(Watch);
    const TransferStatus s =
        static_cast<CStation*>(target)->CheckEnter(link, pass, nullptr, &d, -1, pending, keep);
    if (date) date->Put(d.Get());
    return s;
}

bool CJob::ResolveBranches(CStack* stack) {
    // Each branch hands out its active direction; meeting a branch twice in
    // one placement fails, as the walk would never reach a station, and so
    // does a chain deeper than a check may nest.
    std::vector<const CObject*> met;
    for (;;) {
        CObject* target = stack->First()->GetPass()->GetStation();
        if (CObject::GetObjType(target) != OtBranch) return true;
        if (met.size() >= static_cast<size_t>(kMaxBranchNesting)) return false;
        for (const CObject* b : met)
            if (b == target) return false;
        met.push_back(target);
        auto* branch = static_cast<CBranch*>(target);
        CDir* dir = nullptr;
        CStep* step = branch->Operate(0, &dir);
        if (!step) return false;
        // A direction into a technology keeps its own level on the stack, as
        // a transfer through it does: its pass bounds the joins and its
        // return flag decides whether the route goes on after the branch.
        if (step != dir) {
            CPass* dirPass = CTech::Pass(branch, dir, GetSpec());
            if (!dirPass) return false;
            stack->Push(dirPass);
        }
        CPass* pass = CTech::Pass(step->GetTech(), step, GetSpec());
        if (!pass) return false;
        stack->Push(pass);
    }
}

CStationJob* CJob::Place(CStack* stack, CStation* station, int position, bool check,
                         EnterType type) {
    const bool hasRoute = stack && stack->First();
    CObject* target = station;
    CPass* pass = hasRoute ? stack->First()->GetPass() : nullptr;
    if (!target && pass) target = pass->GetStation();
    if (!check && hasRoute && CObject::GetObjType(target) == OtBranch)
        target = ResolveBranches(stack) ? stack->First()->GetPass()->GetStation() : nullptr;
    const bool branch = check && hasRoute && CObject::GetObjType(target) == OtBranch;
    // A technology gives null; a station whose end is decided takes no job.
    if ((!IsStation(target) && !branch) || target->IsEnding()) {
        delete stack;
        return nullptr;
    }
    CStationJob* sj = nullptr;
    if (!check) {
        sj = static_cast<CStation*>(target)->Link(this, stack, type);
    } else {
        CStationJob* link = GetCheckLink();
        LentRecords outer(link);
        TransferStatus s = TsError;
        {
            // A failing handler leaves nothing behind: the check rolled its
            // record back, the stack goes with the call.
            struct Owned {
                CStack* stack;
                ~Owned() { delete stack; }
            } owned{stack};
            LentStack lent(link, stack);
            CDate d;
            d.Put(Watch);
            if (branch)
                s = static_cast<CBranch*>(target)->CheckEnter(link, &pass, nullptr, &d, -1, nullptr,
                                                              false);
            else
                s = static_cast<CStation*>(target)->CheckEnter(link, pass, nullptr, &d, -1,
                                                               nullptr);
            if (s == TsAble) owned.stack = nullptr;
        }
        if (s != TsAble) {
            link->CheckRollback(nullptr, TsError);
            return nullptr;
        }
        if (hasRoute) stack->Pop();
        try {
            sj = link->Transfer(false, stack, 0);
        } catch (...) {
            link->CheckRollback(nullptr, TsError);
            throw;
        }
        link->CheckRollback(nullptr, TsError);
    }
    // a merged part answers with its parent's stay, which keeps its place;
    // the places a branch gave keep theirs
    if (sj && position >= 0 && sj->GetJob() == this && !branch) {
        RemoveStation(sj);
        AppendStation(sj, position);
    }
    return sj;
}

// ---- family ----

CJobChildCont* CJob::PutParent(CJob* parent) {
    // A family chain never closes: every walk up or down it must end.
    if (parent && parent->IsSelfOrAncestor(this))
        throw std::invalid_argument("a job cannot be a child of itself or of its descendants");
    CJob* old = GetParentJob();
    RemoveParent();
    if (!parent) return nullptr;
    int id = 0;
    for (CJobChildCont* l = parent->children_.ListFirst(); l; l = l->NextRight())
        if (l->id_ > id) id = l->id_;
    auto* link = new CJobChildCont(parent, this);
    link->id_ = id + 1;
    parent_ = link;
    parent->children_.ListAppend(link);
    if (parent != old)
        if (CStationJob* first = parent->FirstStation()) first->ScanStack();
    return link;
}

void CJob::RemoveParent() {
    if (!parent_) return;
    if (parent_->parent_) parent_->parent_->children_.ListRemoveElement(parent_);
    delete parent_;
    parent_ = nullptr;
}

CJobChildCont* CJob::GetNextChild(const CJobChildCont* link, bool aliveOnly) const {
    CJobChildCont* next = link ? link->NextRight() : children_.ListFirst();
    while (aliveOnly && next && !next->alive_) next = next->NextRight();
    return next;
}

bool CJob::IsSelfOrAncestor(const CJob* other) const {
    // Bounded: family chains never close (PutParent callers refuse cycles).
    int guard = CAdmin::Count(JobAdmin) + 1;
    for (const CJob* j = this; j && guard-- > 0; j = j->GetParentJob())
        if (j == other) return true;
    return false;
}

bool CJob::FamilyFits(const CJob* parent) const {
    if (!parent) return true;
    int above = 0;
    int guard = CAdmin::Count(JobAdmin) + 1;
    for (const CJob* j = parent; j && guard-- > 0; j = j->GetParentJob()) ++above;
    // the generations from this job down, walked without recursion
    int below = 0;
    std::vector<std::pair<const CJob*, int>> open{{this, 1}};
    while (!open.empty()) {
        auto [job, depth] = open.back();
        open.pop_back();
        if (depth > below) below = depth;
        if (above + below > kMaxFamilyDepth) return false;
        for (CJobChildCont* l = job->children_.ListFirst(); l; l = l->NextRight())
            if (l->child_) open.emplace_back(l->child_, depth + 1);
    }
    return true;
}

void JobStatisticsClear() {
    for (CObject* o = JobAdmin->First(); o; o = o->Next())
        static_cast<CJob*>(o)->GetMonitor()->CleanUp(Watch);
}

}  // namespace tav
