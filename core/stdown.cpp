// Station downs: the downs, their list's caches, and the station's down
// operations (turns, changes of the first active down, triggers, removal).
#include "stdown.h"

#include <cmath>
#include <string>
#include <vector>

#include "constr.h"
#include "distrib.h"
#include "job.h"
#include "jobmon.h"
#include "krnlup.h"
#include "plan.h"
#include "shift.h"
#include "station.h"
#include "stjob.h"
#include "tavexceptions.h"

namespace tav {

namespace {

// Turns of one down at one model time: a failure and a repair that both
// take 0 seconds would turn it without end.
constexpr int kMaxTurnsAtOneTime = 10000;

std::string FormatTurnsMessage(CStationDown* d) {
    std::string text = "error: down \"";
    text += d->GetId() ? d->GetId() : "";
    text += "\" of \"";
    text += GetObjectCmd(d->GetStation());
    text += "\" turned ";
    text += std::to_string(kMaxTurnsAtOneTime);
    text += " times at ";
    text += std::to_string(Watch);
    return text;
}

// Watch plus a rest; -1 for a negative rest or a date beyond 64 bits.
long long DateFromRest(long long rest) {
    if (rest < 0) return -1;
    if (rest > MAXTIME - Watch) return -1;
    return Watch + rest;
}

// A drawn time in whole seconds: below 0 is 0, above 2147483647 (or not a
// number) is never (-1).
long long ClipDrawn(double r) {
    if (std::isnan(r) || r > 2147483647.0) return -1;
    if (r < 0.0) return 0;
    return static_cast<long long>(r);
}

}  // namespace

// ---- CStationDown ----

CStationDown::CStationDown() {
    delay_.PutInfAllowed(false);
}

CStationDown::~CStationDown() {
    while (!holders_.empty()) holders_.back()->LetGoParallelDown(this);
    Mark();
    if (CStationDownList* list = static_cast<CStationDownList*>(GetHashList())) list->Forget(this);
    Remove();
    CObject::DecRef(plan_);
    CDistrib::DecRef(mttf_);
    CDistrib::DecRef(mttr_);
}

void CStationDown::DropHolder(CStationJob* sj) {
    for (std::size_t i = holders_.size(); i-- > 0;)
        if (holders_[i] == sj) {
            holders_[i] = holders_.back();
            holders_.pop_back();
            --allHolders_;
            return;
        }
}

// The station's quiet spell, with its lagging rests, ends under the state
// it ran in, before that state changes.
void CStationDown::Changing() {
    if (station_) station_->Wake();
}

void CStationDown::Mark() {
    tav::Mark(Change::StayStates);
    if (station_) station_->DownReset();
}

void CStationDown::PutPlan(CPlan* plan, bool alone) {
    // the new plan's answer first: a search that fails leaves the down and
    // its list as they were
    if (plan) {
        if (!alone) plan->MarkStale();
        plan->GetDown(-1);
    }
    CPlan* old = plan_;
    if (plan != old) {
        CObject::IncRef(plan);
        plan_ = plan;
    }
    if (plan_ && !alone) {
        try {
            plan_->ResetForTotalRecalc();
        } catch (...) {
            if (plan != old) {
                plan_ = old;
                CObject::DecRef(plan);
            }
            throw;
        }
    }
    if (plan != old) CObject::DecRef(old);
    if (plan_)
        Synchronize();
    else {
        date_ = -1;
        Mark();
    }
}

void CStationDown::Synchronize() {
    if (!plan_) return;
    const bool down = plan_->GetDown(-1);
    const long long date = DateFromRest(plan_->GetRest(down, -1));
    Changing();
    down_ = down;
    date_ = date;
    Mark();
    if (station_) station_->DownFirstDown(DlAll);
}

void CStationDown::PutMTTF(CDistrib* distrib) {
    if (distrib == mttf_) return;
    CObject::IncRef(distrib);
    CDistrib* old = mttf_;
    mttf_ = distrib;
    CDistrib::DecRef(old);
}

void CStationDown::PutMTTR(CDistrib* distrib) {
    if (distrib == mttr_) return;
    CObject::IncRef(distrib);
    CDistrib* old = mttr_;
    mttr_ = distrib;
    CDistrib::DecRef(old);
}

void CStationDown::PutDown(bool flag) {
    Changing();
    down_ = flag;
    Mark();
    if (station_) station_->DownFirstDown(DlAll);
}

void CStationDown::PutDownByHand(bool flag) {
    const bool turns = flag != down_;
    PutDown(flag);
    // the station's history keeps the turn, as the log does
    if (turns) CStation::addSwitch(station_, down_ ? OnOffTurnOff : OnOffTurnOn);
}

void CStationDown::PutDate(long long date) {
    date_ = date < 0 ? -1 : date;
    Mark();
}

void CStationDown::PutLock(DownLockType lock) {
    Changing();
    lock_ = lock;
    Mark();
}

void CStationDown::PutTrigger(DownTriggerType trigger) {
    trigger_ = trigger;
    Mark();
}

long long CStationDown::GetRest() const {
    if (date_ < 0) return -1;
    return date_ < Watch ? 0 : date_ - Watch;
}

void CStationDown::Turn() {
    if (!turns_.Take(kMaxTurnsAtOneTime)) throw FormatTurnsMessage(this);
    // the next turn is worked out before the state flips: a plan search
    // that fails leaves the down and the history as they were
    const bool down = !down_;
    const long long old = date_;
    const long long overdue = old >= 0 && old < Watch ? Watch - old : 0;
    long long rest = -1;
    if (plan_) {
        if (down && catchUp_ && overdue > 0)
            rest = plan_->GetRest(down, old);
        else
            rest = plan_->GetRest(down, -1);
    } else if (down) {
        if (mttr_) {
            double r = mttr_->Modify(1.0);
            if (!catchUp_) r -= static_cast<double>(overdue);
            rest = ClipDrawn(r);
        }
    } else if (mttf_) {
        rest = ClipDrawn(mttf_->Modify(1.0));
    }
    down_ = down;
    CStation::addSwitch(station_, down_ ? OnOffTurnOff : OnOffTurnOn);
    date_ = DateFromRest(rest);
    Mark();
}

// ---- CStationDownList ----

CStationDownList::~CStationDownList() {
    // The station's clean-up deleted every down; nothing is left to detach.
    if (LiveOutput()) --liveOutputs_;
}

CStationDown* CStationDownList::FirstDown(DownLockType lock) const {
    if (!first_) return nullptr;
    if (lock == DlAll) return first_;
    for (CStationDown* d = first_; d; d = d->NextRight())
        if (d->GetDown() && (d->GetLock() == DlAll || d->GetLock() == lock)) return d;
    return nullptr;
}

void CStationDownList::Restore(CStation* station) {
    CStationDown* oldFirst = first_;
    CStationDown* oldReady = ready1st_;
    CStationDown* oldOutput = output_;
    nextTurn_ = nextScheduled_ = first_ = ready1st_ = nullptr;
    for (auto& t : triggers_) t = nullptr;
    for (CStationDown* d = ListFirst(); d; d = d->NextRight()) {
        const bool down = d->GetDown();
        const long long date = d->GetDate();
        if (!first_ && down) first_ = d;
        if (d->GetScheduled() && !down && (!nextScheduled_ || nextScheduled_->GetDate() > date))
            nextScheduled_ = d;
        if (date >= 0 && (!nextTurn_ || nextTurn_->GetDate() > date)) nextTurn_ = d;
        const DownTriggerType t = d->GetTrigger();
        if (t != DtNone && !triggers_[t]) triggers_[t] = d;
        if (down && t == DtReady1st && !ready1st_ && first_ == d) ready1st_ = d;
    }
    const bool wasLive = LiveOutput();
    marked_ = false;
    tav::Mark(Change::StayStates);
    output_ = FirstDown(DlOutput);
    liveOutputs_ += static_cast<long long>(LiveOutput()) - static_cast<long long>(wasLive);
    if (!station) return;
    if (oldFirst != first_ || oldReady != ready1st_) tav::Mark(Change::Counts, station);
    if (oldFirst != first_) {
        station->DownChange(oldFirst, first_);
    } else if (oldOutput != output_) {
        // behind an unchanged first down, the output lock turned: the
        // partners holding it, or that would, look again
        tav::Mark(Change::Counts, station);
        for (CStationJob* sj = station->FirstJob(); sj; sj = sj->NextRight())
            sj->UpdateParallelDown(true);
    }
}

void CStationDownList::Triggered(CStation* station, CStationJob* sj, DownTriggerType trigger) {
    Update(station);
    CStationDown* d = triggers_[trigger];
    if (!d) return;
    for (; d; d = d->NextRight()) {
        if (d->GetTrigger() != trigger) continue;
        if (trigger == DtReady1st) {
            if (!sj) {
                d->PutDate(d->GetDown() ? Watch : -1);
            } else if (sj == station->FirstJob()) {
                const bool busy = sj->IsBusy() > SjReady;
                d->PutDate(busy == d->GetDown() ? Watch : -1);
            }
        } else if (!d->GetDown()) {
            d->PutDate(Watch);
        }
    }
    SetMarked();
    tav::Mark(Change::StayStates);
}

void CStationDownList::Forget(CStationDown* d) {
    tav::Mark(Change::StayStates);
    // marked before output_ may go, so that the list stays counted
    SetMarked();
    if (nextTurn_ == d) nextTurn_ = nullptr;
    if (nextScheduled_ == d) nextScheduled_ = nullptr;
    if (first_ == d) first_ = nullptr;
    if (ready1st_ == d) ready1st_ = nullptr;
    if (output_ == d) output_ = nullptr;
    for (auto& t : triggers_)
        if (t == d) t = nullptr;
}

// ---- station operations ----

CStationDown* CStation::DownAdd(const char* name) {
    if (CStationDown* d = downList_.FindElement(name)) return d;
    auto* d = new CStationDown;
    if (!downList_.AddElement(name, d)) {
        delete d;
        throw InternalErrorException("duplicate names");
    }
    d->SetStation(this);
    DownReset();
    // a down may make the ready stage pending here
    Mark(Change::Counts, this);
    return d;
}

void CStation::DownUpdate() {
    Wake();
    downList_.Restore(this);
}

CStationDown* CStation::DownNextTurn() {
    downList_.Update(this);
    return downList_.CachedNextTurn();
}

CStationDown* CStation::DownNextScheduledDown() {
    downList_.Update(this);
    return downList_.NextScheduled();
}

void CStation::DownExecTurn(CStationDown* d) {
    Wake();
    downList_.Update(this);
    if (!d) d = downList_.CachedNextTurn();
    if (!d || d->GetStation() != this) return;
    const bool was = d->GetDown();
    d->Turn();
    downList_.Restore(this);
    CConstraintList::Check(handlers_[was ? ShOnAfter : ShOffAfter], d, nullptr);
}

void CStation::DownRemove(CStationDown* d) {
    Wake();
    if (!d || d->GetStation() != this) return;
    if (d->GetDown()) d->PutDown(false);
    downList_.Forget(d);
    d->SetStation(nullptr);
    d->Remove();
    downList_.Restore(this);
    // the station jobs that a partner's down held, and the partners they
    // hold, find their parallel down again while d still exists: a partner
    // holding it reads it when it lets go
    ReleaseParallelDowns();
    delete d;
}

void CStation::ReleaseParallelDowns() {
    for (CStationJob* sj = jobs_.ListFirst(); sj; sj = sj->NextRight())
        sj->UpdateParallelDown(true);
}

void CStation::DownClear() {
    while (CStationDown* d = downList_.ListLast()) DownRemove(d);
}

void CStation::DownDrop() {
    Wake();
    std::vector<CStationDown*> dropped;
    while (CStationDown* d = downList_.ListLast()) {
        downList_.Forget(d);
        d->SetStation(nullptr);
        d->Remove();
        dropped.push_back(d);
    }
    downList_.Restore(nullptr);
    // partners holding one of the downs let go of it quietly before it is
    // freed
    for (CStationDown* d : dropped) delete d;
}

void CStation::DownClear(CStation* s) {
    if (!s) throw NullpointerException("DownClear", __LINE__);
    s->DownClear();
}

void CStation::addSwitch(CStation* s, OnOffType type) {
    if (!s) return;
    s->onOffList_.ListAppend(new CSwitch(type, Watch));
}

void CStation::DownChange(CStationDown* old, CStationDown* now) {
    Wake();
    if (old == now) return;
    const bool busy = !blockState_ && loads_[0][1].Get() != 0;
    const bool goesDown = !old && now;
    const bool comesUp = old && !now;
    if (busy) {
        if (goesDown) monitor_.Dates().EndBusy();
        if (comesUp) monitor_.Dates().StartBusy();
    }
    const EventType type = old && !old->GetDown() ? EvTurnOn : EvTurnOff;
    if (!jobs_.ListFirst()) {
        LogSingleEvent(type, this, nullptr, nullptr);
        return;
    }
    for (CStationJob* sj = jobs_.ListFirst(); sj; sj = sj->NextRight()) {
        LogSingleEvent(type, this, sj, nullptr);
        CJob* job = sj->GetJob();
        if (job) job->LogMonitorState();
        sj->UpdateParallelDown(true);
        // a job held back (not supplied) has no busy time to end or start
        if (!busy || !job || sj->IsBusy() <= SjReady || sj->GetBasicState() != 0 ||
            !job->IsSupplied())
            continue;
        if (goesDown) job->GetMonitor()->Dates()->EndBusy();
        if (comesUp) job->GetMonitor()->Dates()->StartBusy();
    }
}

void StationAnswerPlans() {
    for (TavList<CStation>* list : {CStation::ScheduledMachines, CStation::ScheduledQueues}) {
        CStation* s = nullptr;
        for (ListIteraor<CStation> it(*list); it.iterate(&s);)
            for (CStationDown* d = s->DownList()->ListFirst(); d; d = d->NextRight())
                if (CPlan* p = d->GetPlan()) p->GetDown(-1);
    }
}

void StationSynchronizePlan() {
    static bool running = false;
    if (running) return;
    running = true;
    try {
        // every answer stands before the first down takes one
        StationAnswerPlans();
        for (TavList<CStation>* list : {CStation::ScheduledMachines, CStation::ScheduledQueues}) {
            CStation* s = nullptr;
            for (ListIteraor<CStation> it(*list); it.iterate(&s);)
                for (CStationDown* d = s->DownList()->ListFirst(); d; d = d->NextRight())
                    d->Synchronize();
        }
    } catch (...) {
        running = false;
        throw;
    }
    running = false;
}

void StationPlanGone(CPlan* plan) {
    for (CAdmin* admin : {MachineAdmin, QueueAdmin})
        for (CObject* o = CAdmin::First(admin); o; o = o->Next()) {
            auto* s = static_cast<CStation*>(o);
            for (CStationDown* d = s->DownList()->ListFirst(); d; d = d->NextRight())
                if (d->GetPlan() == plan) d->PutPlan(nullptr);
        }
}

}  // namespace tav
