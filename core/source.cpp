#include "source.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "constr.h"
#include "distrib.h"
#include "job.h"
#include "kept.h"
#include "krnlup.h"
#include "station.h"
#include "setup.h"
#include "transmemo.h"
#include "property.h"
#include "stack.h"
#include "stjob.h"
#include "tavexceptions.h"
#include "tech.h"

namespace tav {

namespace {

// Jobs an unlimited sample makes at one model time before the run stops:
// times that draw 0 would make them without end.
constexpr int kMaxMadeAtOneTime = 100000;

// When a sample can create: the later of the entry check's date and the
// timer's. A template supplied by hand before its earliest start gives its
// copies that start, so they wait for it.
long long CreateDate(const CJob* job, long long entry, long long due) {
    const long long d = entry > due ? entry : due;
    return job->GetFBT() > d ? job->GetFBT() : d;
}

// A stack destroyed while a sample owns it leaves the sample without one.
[[maybe_unused]] const bool kStackHook = (
    CStack::DetachFromSample =
        [](CObject* owner, CStack* stack) {
            if (!CAdmin::Has(SampleAdmin, owner)) return;
            auto* s = static_cast<CSample*>(owner);
            if (s->GetStack() == stack) s->DetachStack();
        },
    true);

// The samples of a source when a walk begins, kept by identity: handlers
// run by the walk may add samples, which wait for the next walk. Walks nest
// (a handler's command may walk another source); each takes the pool's top.
class SampleWalk {
  public:
    explicit SampleWalk(const CList<CSample>& list) : base_(Pool().size()) {
        for (CSample* s = list.ListFirst(); s; s = s->NextRight()) Pool().emplace_back(s);
        end_ = Pool().size();
    }
    ~SampleWalk() { Pool().resize(base_); }
    SampleWalk(const SampleWalk&) = delete;
    SampleWalk& operator=(const SampleWalk&) = delete;

    std::size_t Size() const { return end_ - base_; }
    CSample* At(std::size_t i) const { return Pool()[base_ + i].GetAs<CSample>(); }

  private:
    static std::vector<ObjRef>& Pool() {
        static std::vector<ObjRef>* pool = new std::vector<ObjRef>;
        return *pool;
    }
    std::size_t base_;
    std::size_t end_;
};

// The entries of stack get the passes of their steps for spec; null where
// none matches (the entry keeps its step).
void ResolveEntries(CStack* stack, const char* spec) {
    for (CStackEntry* e = stack ? stack->First() : nullptr; e; e = e->NextRight()) {
        CStep* step = e->GetStep();
        CTech* tech = step ? step->GetTech() : nullptr;
        e->SetPass(tech ? tech->Pass(step, spec) : nullptr);
    }
}

}  // namespace

long long TimerOfDraw(double draw) {
    if (!std::isfinite(draw)) return INFTIME;
    if (draw < 0) return 0;
    const double t = std::trunc(draw);
    // 2^63: the first value beyond 64-bit seconds
    if (t >= 9223372036854775808.0) return INFTIME;
    return static_cast<long long>(t);
}

// ---- samples ----

CSample::CSample(CSource* source) : source_(source) {
    CObject::IncRef(source_);
    timerAt_ = source_ ? source_->goClock_ : 0;
}

void CSample::SyncTimer() {
    if (!source_) return;
    const long long now = source_->goClock_;
    if (now == timerAt_) return;
    if (create_ != 0) timer_.Go(now - timerAt_);
    timerAt_ = now;
}

CSample::~CSample() {
    if (CList<CSample>* list = GetList()) {
        if (source_) source_->OrderDrop();
        list->ListRemoveElement(this);
    }
    CObject::DecRef(source_);
    source_ = nullptr;
    DropJob();
    CDistrib::DecRef(std::exchange(stoch_, nullptr));
    lent_ = nullptr;
    delete DetachStack();
}

void CSample::SetJob(CJob* job) {
    DropJob();
    job_ = job;
    if (!job) return;
    job->IncRef();
    job->AppendSample(this);
}

void CSample::DropJob() {
    if (!job_) return;
    job_->RemoveSample(this);
    job_->DecRef();
    job_ = nullptr;
}

void CSample::PutJob(CJob* job) {
    if (!job) throw std::invalid_argument("argument is null");
    // every entry finds its pass for the new spec before anything changes
    CStack* stack = GetStack();
    std::vector<CPass*> passes;
    for (CStackEntry* e = stack ? stack->First() : nullptr; e; e = e->NextRight()) {
        CStep* step = e->GetStep();
        CTech* tech = step ? step->GetTech() : nullptr;
        CPass* pass = tech ? tech->Pass(step, job->GetSpec()) : nullptr;
        if (!pass) throw NullpointerException("PutJob", -1);
        passes.push_back(pass);
    }
    if (job != job_) SetJob(job);
    std::size_t i = 0;
    for (CStackEntry* e = stack ? stack->First() : nullptr; e; e = e->NextRight())
        e->SetPass(passes[i++]);
}

void CSample::PutCreate(int count) {
    SyncTimer();
    create_ = count;
    if (source_) source_->OrderUpdate(this);
}

void CSample::PutTimer(const CPeriod& timer) {
    SyncTimer();
    timer_ = timer;
    if (source_) source_->OrderUpdate(this);
}

void CSample::PutTimer(long long seconds) {
    SyncTimer();
    timer_.Put(seconds);
    if (source_) source_->OrderUpdate(this);
}

void CSample::PutStoch(CDistrib* distrib) {
    if (distrib == stoch_) return;
    CObject::IncRef(distrib);
    CDistrib::DecRef(std::exchange(stoch_, distrib));
}

void CSample::AttachStack(CStack* stack) {
    if (stack_ && stack_ != stack) delete DetachStack();
    stack_ = stack;
    if (!stack) return;
    stack->PutParent(this);
    for (CStackEntry* e = stack->First(); e; e = e->NextRight()) e->PutOwner(this);
}

CStack* CSample::DetachStack() {
    CStack* stack = stack_;
    if (!stack) return nullptr;
    stack->PutParent(nullptr);
    for (CStackEntry* e = stack->First(); e; e = e->NextRight()) e->PutOwner(nullptr);
    stack_ = nullptr;
    return stack;
}

CStack* CSample::Lend() {
    lent_ = DetachStack();
    return lent_;
}

void CSample::GiveBack(CStack* stack) {
    lent_ = nullptr;
    // nothing replaces a lent stack (the command layer refuses it); should
    // something have, the new one stays
    if (stack_)
        delete stack;
    else
        AttachStack(stack);
    if (resolvePending_) {
        resolvePending_ = false;
        if (job_) ResolveStack(job_->GetSpec());
    }
}

CPass* CSample::GetPass() const {
    CStack* stack = GetStack();
    CStackEntry* e = stack ? stack->First() : nullptr;
    return e ? e->GetPass() : nullptr;
}

CTech* CSample::GetTech() const {
    CPass* pass = GetPass();
    return pass ? pass->GetTech() : nullptr;
}

void CSample::ResolveStack(const char* spec) {
    if (lent_) {
        resolvePending_ = true;
        return;
    }
    ResolveEntries(stack_, spec ? spec : "0");
}

void CSample::PutJob(CSample* s, CJob* job) {
    if (!s) throw NullpointerException("PutJob", -1);
    s->PutJob(job);
}
void CSample::PutStoch(CSample* s, CDistrib* distrib) {
    if (!s) throw NullpointerException("PutStoch", -1);
    s->PutStoch(distrib);
}
void CSample::PutCreate(CSample* s, int count) {
    if (!s) throw NullpointerException("PutCreate", -1);
    s->PutCreate(count);
}
void CSample::PutEnumerate(CSample* s, int n) {
    if (!s) throw NullpointerException("PutEnumerate", -1);
    s->PutEnumerate(n);
}

// ---- the samples of a job ----

void CJob::AppendSample(CSample* sample) {
    if (sample && !sample->GetJobSample()->IsListed()) samples_.ListAppend(sample->GetJobSample());
}

void CJob::RemoveSample(CSample* sample) {
    if (sample && sample->GetJobSample()->GetList() == &samples_)
        samples_.ListRemoveElement(sample->GetJobSample());
}

CSample* CJob::NextSample(const CSample* sample) const {
    const CJobSample* link = nullptr;
    if (!sample) {
        link = samples_.ListFirst();
    } else {
        if (sample->GetJobSample()->GetList() != &samples_) return nullptr;
        link = sample->GetJobSample()->NextRight();
    }
    return link ? link->GetSample() : nullptr;
}

CSample* CJob::GetSample(int i) {
    return samples_.ListElement(i)->GetSample();
}

int CJob::FindSample(const CSample* sample) {
    return sample ? samples_.ListIndex(sample->GetJobSample()) : 0;
}

void CJob::DropSamples() {
    while (CJobSample* link = samples_.ListFirst()) {
        CSample* sample = link->GetSample();
        if (CSource* source = sample->GetSource())
            source->UnLink(sample);
        else
            delete sample;
    }
}

void CJob::ResolveSamples(const char* spec) {
    for (CJobSample* link = samples_.ListFirst(); link; link = link->NextRight())
        link->GetSample()->ResolveStack(spec);
}

// ---- sources ----

// The kernel works on the source while one lives.
struct CSource::Working {
    explicit Working(CSource* s) : source(s), ref(s) { ++source->working_; }
    ~Working() {
        if (ref.IsAlive()) --source->working_;
    }
    Working(const Working&) = delete;
    Working& operator=(const Working&) = delete;
    CSource* source;
    ObjRef ref;
};

CSource::CSource() {
    PutObjType(OtSource);
    getPropManager().setDefaults(this);
}

CSource::~CSource() {
    Cleanup();
    for (CConstraintList*& list : handlers_) CConstraintList::Dispose(std::exchange(list, nullptr));
}

PropertyManager<CSource>& CSource::getPropManager() {
    return SourceProperties();
}

void CSource::Cleanup() {
    while (CSample* s = samples_.ListFirst()) UnLink(s);
}

CSample* CSource::Link(CJob* job, int position) {
    if (!job) return nullptr;
    auto* sample = new CSample(this);
    sample->SetJob(job);
    OrderDrop();
    if (position < 1 || position > samples_.ListLength())
        samples_.ListAppend(sample);
    else
        samples_.ListInsert(sample, position);
    return sample;
}

CJob* CSource::UnLink(CSample* sample) {
    if (!sample || sample->source_ != this) return nullptr;
    CJob* job = sample->job_;
    OrderDrop();
    samples_.ListRemoveElement(sample);
    delete sample;
    return job;
}

CSample* CSource::NextSample(const CSample* sample) const {
    if (!sample) return samples_.ListFirst();
    if (sample->source_ != this || sample->GetList() != &samples_) return nullptr;
    return sample->NextRight();
}

int CSource::Find(const CSample* sample) const {
    return const_cast<CList<CSample>&>(samples_).ListIndex(sample);
}

namespace {

// The sample's stack lent to the template job's entry check: given back,
// and the check link's records rolled back, on every path.
class StackLoan {
  public:
    StackLoan(CSample* sample, CJob* job)
        : sample_(sample),
          ref_(sample),
          link_(job->GetCheckLink()),
          linkRef_(link_),
          mark_(link_->CheckFreeze()),
          stack_(sample->Lend()) {}
    ~StackLoan() {
        if (linkRef_.IsAlive()) link_->CheckRollback(mark_, TsError);
        if (ref_.IsAlive())
            sample_->GiveBack(stack_);
        else
            delete stack_;
    }
    StackLoan(const StackLoan&) = delete;
    StackLoan& operator=(const StackLoan&) = delete;
    CStack* Stack() const { return stack_; }

  private:
    CSample* sample_;
    ObjRef ref_;
    CStationJob* link_;
    ObjRef linkRef_;
    CStationJobCont* mark_;
    CStack* stack_;
};

}  // namespace

// ---- the order of the samples ----

void CSource::OrderPlace(CSample* s, std::set<SampleKey>::node_type node) {
    s->slot_ = 0;
    s->SyncTimer();
    if (s->create_ == 0 || s->timer_.IsInf()) return;
    const long long timer = s->timer_.Get();
    s->slot_ = timer == 0 ? 2 : 1;
    s->orderDate_ = timer == 0 ? 0 : timer > MAXTIME - orderClock_ ? MAXTIME : orderClock_ + timer;
    std::set<SampleKey>& set = timer == 0 ? overdue_ : byDue_;
    const SampleKey key{s->orderDate_, s->order_, s};
    // the node of its old place, when there is one, saves an allocation
    if (node) {
        node.value() = key;
        set.insert(std::move(node));
    } else {
        set.insert(key);
    }
}

void CSource::OrderBuild() {
    byDue_.clear();
    overdue_.clear();
    orderClock_ = Watch;
    std::uint64_t order = 0;
    for (CSample* s = samples_.ListFirst(); s; s = s->NextRight()) {
        s->order_ = ++order;
        OrderPlace(s);
    }
    ordered_ = true;
}

void CSource::OrderUpdate(CSample* s) {
    if (!ordered_ || s->GetList() != &samples_) return;
    if (orderClock_ != Watch) {
        ordered_ = false;
        return;
    }
    std::set<SampleKey>* set = s->slot_ == 1 ? &byDue_ : s->slot_ == 2 ? &overdue_ : nullptr;
    OrderPlace(
        s, set ? set->extract({s->orderDate_, s->order_, s}) : std::set<SampleKey>::node_type());
}

bool CSource::Plain() {
    const std::uint64_t epoch = ModelEpoch();
    if (plainKnown_ && plainEpoch_ == epoch) return plain_;
    plainKnown_ = true;
    plainEpoch_ = epoch;
    plain_ = false;
    if (CConstraintList::Length(handlers_[ShCreateCheck]) != 0) return false;
    for (CSample* s = samples_.ListFirst(); s; s = s->NextRight()) {
        CPass* pass = s->GetPass();
        CObject* target = pass ? pass->GetStation() : nullptr;
        if (!target) continue;
        const unsigned type = CObject::GetObjType(target);
        if (type == OtBranch) return false;
        if (type != OtMachine && type != OtQueue) continue;
        auto* station = static_cast<CStation*>(target);
        if (CConstraintList::Length(station->GetConstraintList(ShEnterCheck)) != 0) return false;
        if (station->GetSetupList() && station->GetSetupList()->HasSetups()) return false;
        if (station->DownList()->Length() != 0) return false;
        CTech* tech = pass->GetTech();
        if (tech && CConstraintList::Length(tech->GetEnterCheck()) != 0) return false;
        if (CStep::GetNetNeed(pass->GetStep())) return false;
    }
    plain_ = true;
    return true;
}

CJob* CSource::DueJob(CSample* s, long long w, long long* due) {
    s->SyncTimer();
    if (s->create_ == 0 || s->timer_.IsInf()) return nullptr;
    CJob* job = s->job_;
    if (!job || IsGone(job)) return nullptr;
    // a first entry that lost its pass or its target waits for nothing
    CPass* pass = s->GetPass();
    if (!pass || !pass->GetStation()) return nullptr;
    const long long timer = s->timer_.Get();
    if (timer > MAXTIME - w) return nullptr;
    *due = w + timer;
    return job;
}

CSample* CSource::CheckCreate(long long* date, bool* pending) {
    // the plain scan asks every sample; the order is built again after it
    if (PlainScan()) {
        OrderDrop();
        return CheckCreateAll(date, pending);
    }
    if (!IsGone(this) && Plain()) {
        if (!ordered_ || orderClock_ != Watch) OrderBuild();
        return CheckCreateOrdered(date, pending);
    }
    return CheckCreateAll(date, pending);
}

// No check runs a handler or draws: the samples are asked by (earliest
// possible date, list order), and those that cannot beat the best found are
// left out. The answer is the full walk's.
CSample* CSource::CheckCreateOrdered(long long* date, bool* pending) {
    TAV_ASSERT(!PlainScan());
    *date = INFTIME;
    *pending = false;
    const long long w = Watch;
    // samples whose timers ran out are due now: they go by list order
    while (!byDue_.empty() && byDue_.begin()->date <= w) {
        auto node = byDue_.extract(byDue_.begin());
        CSample* s = node.value().sample;
        s->orderDate_ = 0;
        s->slot_ = 2;
        node.value().date = 0;
        overdue_.insert(std::move(node));
    }
    CSample* result = nullptr;
    std::uint64_t resultOrder = 0;
    Working working(this);
    bool fromOverdue = true;
    SampleKey at{0, 0, nullptr};
    for (;;) {
        std::set<SampleKey>& set = fromOverdue ? overdue_ : byDue_;
        auto it = at.sample ? set.upper_bound(at) : set.begin();
        if (it == set.end()) {
            if (!fromOverdue) break;
            fromOverdue = false;
            at = {0, 0, nullptr};
            continue;
        }
        at = *it;
        CSample* s = at.sample;
        const long long bound = fromOverdue ? w : at.date;
        if (result && (bound > *date || (bound == *date && at.order > resultOrder))) break;
        long long due = 0;
        CJob* job = DueJob(s, w, &due);
        if (!job) continue;
        CDate entry;
        bool waiting = false;
        TransferStatus status = TsError;
        {
            StackLoan loan(s, job);
            status = job->CheckEnter(loan.Stack(), nullptr, &entry, &waiting, false);
        }
        createDate_.Put(due);
        if (status == TsAble)
            status = static_cast<TransferStatus>(
                CConstraintList::Check(handlers_[ShCreateCheck], s, &createDate_));
        if (status != TsAble) {
            if (waiting) *pending = true;
            continue;
        }
        if (entry.IsInf()) continue;
        const long long candidate = CreateDate(job, entry.Get(), due);
        *pending = true;
        if (!result || candidate < *date || (candidate == *date && at.order < resultOrder)) {
            result = s;
            resultOrder = at.order;
            *date = candidate;
        }
    }
    return result;
}

CSample* CSource::CheckCreateAll(long long* date, bool* pending) {
    *date = INFTIME;
    *pending = false;
    if (IsGone(this)) return nullptr;
    const long long w = Watch;
    CSample* result = nullptr;
    Working working(this);
    SampleWalk walk(samples_);
    for (std::size_t i = 0; i < walk.Size(); ++i) {
        CSample* s = walk.At(i);
        if (!s || s->source_ != this) continue;
        long long due = 0;
        CJob* job = DueJob(s, w, &due);
        if (!job) continue;
        CDate entry;
        bool waiting = false;
        TransferStatus status = TsError;
        // handlers run from here on: whatever they take away is skipped
        const ObjRef sampleRef(s);
        const ObjRef jobRef(job);
        {
            StackLoan loan(s, job);
            status = job->CheckEnter(loan.Stack(), nullptr, &entry, &waiting);
        }
        if (IsGone(this)) break;
        if (!sampleRef.IsAlive() || !jobRef.IsAlive()) continue;
        createDate_.Put(due);
        if (status == TsAble && !IsGone(job))
            status = static_cast<TransferStatus>(
                CConstraintList::Check(handlers_[ShCreateCheck], s, &createDate_));
        if (IsGone(this)) break;
        if (!sampleRef.IsAlive() || !jobRef.IsAlive() || IsGone(job)) continue;
        if (status != TsAble) {
            if (waiting) *pending = true;
            continue;
        }
        // a handler that raised the create date does not move the creation
        if (entry.IsInf()) continue;
        const long long candidate = CreateDate(job, entry.Get(), due);
        *pending = true;
        if (!result || candidate < *date) {
            result = s;
            *date = candidate;
        }
        if (*date == w) break;
    }
    // a source whose command went while its handlers ran offers nothing
    if (IsGone(this)) {
        *date = INFTIME;
        *pending = false;
        return nullptr;
    }
    return result;
}

CStationJob* CSource::MakeJob(CSample* sample, CJob** made) {
    if (made) *made = nullptr;
    if (!sample || sample->source_ != this || !sample->job_) return nullptr;
    CJob* model = sample->job_;
    Working working(this);
    // the job enters the system now: a template whose earliest start is
    // later cannot give it that date (checked before anything changes)
    if (model->GetFBT() > Watch) throw InternalErrorException("invalid system enter date");
    if (!sample->made_.Take(kMaxMadeAtOneTime) && sample->create_ < 0)
        throw std::string("error: a sample of \"") + GetObjectCmd(this) + "\" made " +
            std::to_string(kMaxMadeAtOneTime) + " jobs at " + std::to_string(Watch);
    sample->SyncTimer();
    sample->timer_.Put(sample->stoch_ ? TimerOfDraw(sample->stoch_->Modify(1.0)) : INFTIME);
    auto* job = new CJob;
    model->CopyTo(job);
    if (sample->create_ > 0) --sample->create_;
    OrderUpdate(sample);
    const ObjRef jobRef(job);
    const ObjRef sampleRef(sample);
    try {
        JobCreated(job, sample);
    } catch (...) {
        // a job left without command would stay in its registry for good
        if (jobRef.IsAlive() && !job->GetData()) delete job;
        throw;
    }
    if (!jobRef.IsAlive()) return nullptr;
    if (made) *made = job;
    job->PutSysEnterDate(Watch);
    // the whole route position: the first entry is the pass entered, the
    // others stay outside it
    CStack* route = sampleRef.IsAlive() ? CStack::Clone(sample->GetStack()) : nullptr;
    return job->Place(route, nullptr, -1, true);
}

CStationJob* CSource::AfterCreate(CStationJob* stationJob) {
    if (!stationJob) return nullptr;
    const ObjRef ref(stationJob);
    CJob* job = stationJob->GetJob();
    const ObjRef jobRef(job);
    CConstraintList::Check(handlers_[ShCreateAfter], stationJob, nullptr);
    if (ref.IsAlive()) return stationJob;
    // a handler moved the job on: its stay now
    return jobRef.IsAlive() ? job->LastStation() : nullptr;
}

CStationJob* CSource::CreateJob(CSample** sample) {
    CStationJob* sj = MakeJob(sample ? *sample : nullptr, nullptr);
    return sj ? AfterCreate(sj) : nullptr;
}

void CSource::Go(long long elapsed) {
    if (elapsed == 0) return;
    if (ordered_) orderClock_ += elapsed;
    goClock_ += elapsed;
    // ordered, each timer catches up when it is read
    if (ordered_) return;
    for (CSample* s = samples_.ListFirst(); s; s = s->NextRight()) s->SyncTimer();
}

}  // namespace tav
