// Job splitting from C++: the split plan of a station job, the station's count
// of registered splits through every way a stay leaves, the search for the
// next split, the split stop's log entries, and the bookkeeping of a split
// and of a merge.
#include <gtest/gtest.h>
#include <tcl.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "csearch.h"
#include "date.h"
#include "distrib.h"
#include "engine_fixture.h"
#include "job.h"
#include "stack.h"
#include "station.h"
#include "stjob.h"
#include "tavexceptions.h"
#include "tech.h"

namespace {

using namespace tav;

// Station jobs that stand for a station in a check.
int Tentatives() {
    // Walks the registry of stays. Some records there, such as a job's own check record, stand for
    // no station, so the type of the station object is tested along with the link type. The checks
    // below use the sum to show that a finished or refused split check left nothing behind.
    int n = 0;
    for (CObject* o = CAdmin::First(JobContAdmin); o; o = o->Next()) {
        auto* sj = static_cast<CStationJob*>(o);
        const unsigned t = CObject::GetObjType(sj->GetStationObj());
        if (sj->GetLinkType() == LinkTentative && (t == OtMachine || t == OtQueue)) ++n;
    }
    return n;
}

// ---- the core alone (no interpreter: a part cannot get its command) ----

class SplitCore : public ::testing::Test {
  protected:
    // Watch is the global clock. Each test starts from 0, whatever an earlier test left in it.
    void SetUp() override { Watch = 0; }
    void TearDown() override {
        // Jobs go first: deleting a job also takes its stays away, and those still refer to a
        // station and to a pass. Distributions go last because the steps of a tech may still hold
        // them.
        for (CJob* j : jobs) delete j;
        for (CStation* s : stations) delete s;
        for (CTech* t : techs) delete t;
        for (CDistrib* d : distribs) delete d;
        Watch = 0;
    }
    CMachine* Machine() {
        auto* m = new CMachine;
        // A new machine has space 1. With -1 it has no limit, so that several jobs can stand at it
        // in one test.
        m->PutSpace(-1);
        stations.push_back(m);
        return m;
    }
    CQueue* Queue() {
        auto* q = new CQueue;
        stations.push_back(q);
        return q;
    }
    // The job has no command. Ownership stays with the fixture, so a test must not delete a job
    // made here.
    CJob* Job(double quantity = 1.0, double size = 1.0) {
        auto* j = new CJob;
        j->PutQuantity(quantity);
        j->PutSize(size);
        jobs.push_back(j);
        return j;
    }
    CTech* Tech(std::vector<CObject*> targets) {
        CTech* t = new (TechAdmin) CTech;
        techs.push_back(t);
        // Each target becomes one step, in order, so the first target is step 1, where the tests
        // split.
        for (CObject* o : targets) t->AppendStep(o);
        return t;
    }
    static CPass* P(CTech* t, int step) { return t->GetPass(1, step); }
    // Parts of a fixed amount drawn at step 1, split by unit.
    void SplitBy(CTech* t, double amount, SplitMergeType unit) {
        // The distribution is deterministic: each draw gives exactly this amount, which lets the
        // tests state the expected parts as plain numbers.
        auto* d = new (DistribAdmin) CDistrib(1, RnDeterministic, 1, &amount);
        distribs.push_back(d);
        CSplit& split = P(t, 1)->GetStep()->GetSplit();
        split.PutQuantityDistrib(d);
        split.PutSplitKind(unit);
    }
    // job placed (linked without rests) at the first step's station.
    CStationJob* Placed(CJob* job, CTech* t) {
        auto* s = new CStack;
        // The stack holds just the pass of step 1, so the job stands at the first target of the
        // tech.
        s->Push(P(t, 1));
        return job->Place(s, nullptr, -1);
    }
    std::vector<CJob*> jobs;
    std::vector<CStation*> stations;
    std::vector<CTech*> techs;
    std::vector<CDistrib*> distribs;
};

TEST_F(SplitCore, PlanOfTheNextPart) {
    // NaN marks a case without a distribution. It compares unequal even to itself, hence the isnan
    // tests below.
    const double none = NAN;
    struct Case {
        const char* what;
        double draw;  // NaN: no split distribution
        SplitMergeType unit;
        double quantity, size;
        int busy, setup;
        // Amount already split off before the plan is made. With quantity 10 and 8 split off, 2
        // are left, so the draw of 4 is lowered to 2.
        double splitted;
        double part;
        // Time until the split, or -1 for none. By quantity it is the part's share of the busy
        // time: 100 * 4 / 10 = 40, and 100 * 2 / 10 = 20 for the lowered part. By size it is the
        // whole time including setup: 30 + 5 = 35. A sum of 4000000000 does not fit into a signed
        // 32-bit time and gives -1.
        int rest;
    } cases[] = {
        {"no split distribution", none, SmQuantity, 10, 1, 100, 0, 0, 0, -1},
        {"first part of 4", 4, SmQuantity, 10, 1, 100, 0, 0, 4, 40},
        {"third part lowered", 4, SmQuantity, 10, 1, 100, 0, 8, 2, 20},
        {"all split", 4, SmQuantity, 10, 1, 100, 0, 10, 0, -1},
        {"by size: busy plus setup", 4, SmSize, 1, 10, 30, 5, 0, 4, 35},
        {"negative draw", -1, SmQuantity, 10, 1, 100, 0, 0, 0, -1},
        {"kind none", 4, SmNone, 10, 1, 100, 0, 0, 0, -1},
        {"operation time without end", 4, SmQuantity, 10, 1, -1, 0, 0, 4, -1},
        {"by size: busy without end", 4, SmSize, 1, 10, -1, 0, 0, 4, -1},
        {"by size: sum beyond 32 bits", 4, SmSize, 1, 10, 2000000000, 2000000000, 0, 4, -1},
        {"by size: infinite size", 4, SmSize, 1, INFINITY, 30, 0, 0, 0, -1},
        {"quantity 0", 4, SmQuantity, 0, 1, 100, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A machine of its own for each case, so that its split count starts at 0 and shows this
        // case alone.
        CMachine* m = Machine();
        CTech* t = Tech({m, Queue()});
        if (!std::isnan(c.draw)) SplitBy(t, c.draw, c.unit);
        CStationJob* sj = Placed(Job(c.quantity, c.size), t);
        ASSERT_NE(sj, nullptr);
        sj->PutRest(c.busy);
        if (c.setup) sj->PutRestSetup(c.setup);
        if (c.splitted != 0) sj->PutSplitted(c.splitted);
        // The plan is derived from the rests and the amount split off, so these have to be set
        // before this call.
        sj->PutNextSplit();
        EXPECT_EQ(sj->GetSplitQuan(), c.part);
        EXPECT_EQ(sj->GetRestSplit(), c.rest);
        // A part alone does not register the stay. When the operation has no end, the part is 4
        // but the rest is -1, and the station counts nothing.
        const bool pending = c.rest >= 0 && c.part != 0;
        EXPECT_EQ(sj->IsSplitRegistered(), pending);
        EXPECT_EQ(m->GetSplitCount(), pending ? 1 : 0);
        if (std::isnan(c.draw)) {
            EXPECT_EQ(sj->GetSplitKind(), SmQuantity);
        }
    }
}

TEST_F(SplitCore, NoPartBeyondTheFamilyDepth) {
    CMachine* m = Machine();
    CTech* t = Tech({m, Queue()});
    SplitBy(t, 4, SmQuantity);
    CJob* j = Job(10);
    CJob* below = j;
    // Links kMaxFamilyDepth - 1 ancestors above the job, one per round. With the job itself the
    // family has the full depth, and a part would be one generation too many. At the end "below"
    // is the topmost ancestor.
    for (int i = 1; i < CJob::kMaxFamilyDepth; ++i) {
        CJob* a = Job();
        below->PutParent(a);
        below = a;
    }
    CStationJob* sj = Placed(j, t);
    sj->PutRest(100);
    sj->PutNextSplit();
    // The distribution would draw 4 here; the depth of the family alone brings the part down to 0.
    EXPECT_EQ(sj->GetSplitQuan(), 0.0);
    EXPECT_EQ(sj->GetRestSplit(), -1);
    EXPECT_EQ(m->GetSplitCount(), 0);
    // one generation less leaves room for a part
    below->PutParent(nullptr);
    // Cuts the chain right above the job's parent, which leaves the job with a single ancestor.
    j->GetParent()->GetParentJob()->RemoveParent();
    sj->PutNextSplit();
    EXPECT_EQ(sj->GetSplitQuan(), 4.0);
    EXPECT_EQ(m->GetSplitCount(), 1);
}

TEST_F(SplitCore, SettersRefuseWithoutChange) {
    CMachine* m = Machine();
    CTech* t = Tech({m, Queue()});
    CStationJob* sj = Placed(Job(10), t);
    // The part has to come before the rest, because a rest without a part is refused, as the end
    // of this test shows. Part 3 and rest 5 together register the stay, and these are the values
    // that must survive each refusal.
    sj->PutSplitQuan(3);
    sj->PutRestSplit(5);
    EXPECT_EQ(m->GetSplitCount(), 1);
    struct Case {
        const char* what;
        void (*call)(CStationJob*);
        const char* message;
    } cases[] = {
        {"part beyond", [](CStationJob* s) { s->PutSplitQuan(10.5); }, "put split failed"},
        {"part Inf", [](CStationJob* s) { s->PutSplitQuan(INFINITY); }, "put split failed"},
        {"part negative", [](CStationJob* s) { s->PutSplitQuan(-1); },
         "quan must not be less than 0.0"},
        {"splitted beyond", [](CStationJob* s) { s->PutSplitted(11); }, "put splitted failed"},
        {"splitted Inf", [](CStationJob* s) { s->PutSplitted(INFINITY); }, "put splitted failed"},
        {"splitted NaN", [](CStationJob* s) { s->PutSplitted(NAN); },
         "quan must not be less than 0.0"},
    };
    // The amounts are measured against the job's quantity of 10. NaN is reported like a negative
    // amount, since it fails a test for being at least 0 in the same way.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stays in place if the call returns normally, so a missing refusal shows up as a wrong
        // message.
        std::string got = "no refusal";
        try {
            c.call(sj);
        } catch (const TavException& e) {
            got = e.what();
        } catch (const std::invalid_argument& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.message);
        // A setter has to check before it stores: after the refusal the part, the amount split
        // off, the rest and the count all read as before.
        EXPECT_EQ(sj->GetSplitQuan(), 3.0);
        EXPECT_EQ(sj->GetSplitted(), 0.0);
        EXPECT_EQ(sj->GetRestSplit(), 5);
        EXPECT_EQ(m->GetSplitCount(), 1);
    }
    // the remainder shrinks with what was split off
    sj->PutSplitted(8);
    // 10 - 8 leaves 2, so a part of 3 is too large while a part of 2 fits exactly.
    EXPECT_THROW(sj->PutSplitQuan(3), InternalErrorException);
    sj->PutSplitQuan(2);
    // a negative rest stores none and withdraws the registration
    sj->PutRestSplit(-7);
    EXPECT_EQ(sj->GetRestSplit(), -1);
    EXPECT_EQ(m->GetSplitCount(), 0);
    // A rest of 0 is a split that is due now, not a missing one, so the stay is registered again.
    sj->PutRestSplit(0);
    EXPECT_EQ(m->GetSplitCount(), 1);
    // Registering a stay that is already registered must not count it twice.
    sj->RegisterSplit();
    EXPECT_EQ(m->GetSplitCount(), 1);
    // Taking the part away also drops the rest and the registration, since a rest has no meaning
    // without a part.
    sj->PutSplitQuan(0);
    EXPECT_EQ(sj->GetRestSplit(), -1);
    EXPECT_EQ(m->GetSplitCount(), 0);
    EXPECT_THROW(sj->PutRestSplit(5), InternalErrorException);
    // a check record stands at no station and is never counted
    CStationJob* link = jobs[0]->GetCheckLink();
    link->PutSplitQuan(1);
    // On a stay at a station a part with a rest of 0 would register at once, as seen above.
    link->PutRestSplit(0);
    EXPECT_FALSE(link->IsSplitRegistered());
    // null station jobs
    EXPECT_THROW(CStationJob::PutNextSplit(nullptr), NullpointerException);
    EXPECT_THROW(CStationJob::PutSplitQuan(nullptr, 1), NullpointerException);
    EXPECT_THROW(CStationJob::PutSplitted(nullptr, 1), NullpointerException);
    EXPECT_THROW(CStationJob::PutRestSplit(nullptr, 1), NullpointerException);
}

TEST_F(SplitCore, EveryWayOutWithdrawsTheRegistration) {
    struct Case {
        const char* what;
        // Receives the station, the stay and the job; each way out uses those it needs.
        void (*leave)(CStation*, CStationJob*, CJob*);
    } cases[] = {
        {"released",
         [](CStation* s, CStationJob* sj, CJob*) {
             s->Release(sj, LeaveNormal);
             // Release takes the stay out of the station, and the record is then deleted here. The
             // other ways out need no such delete in this test.
             delete sj;
         }},
        {"killed", [](CStation* s, CStationJob* sj, CJob*) { s->Unlink(sj, LeaveKilled); }},
        {"merged", [](CStation* s, CStationJob* sj, CJob*) { s->Unlink(sj, LeaveMerged); }},
        {"unplaced", [](CStation*, CStationJob* sj, CJob*) { sj->UnPlace(); }},
        {"cleared", [](CStation* s, CStationJob*, CJob*) { s->Clear(); }},
        {"job unplaced", [](CStation*, CStationJob*, CJob* j) { j->UnPlace(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMachine* m = Machine();
        CTech* t = Tech({m, Queue()});
        CJob* j = Job(10);
        CStationJob* sj = Placed(j, t);
        // A second registered stay shows that a departure withdraws exactly one registration and
        // does not just reset the count.
        CStationJob* other = Placed(Job(10), t);
        for (CStationJob* s : {sj, other}) {
            s->PutSplitQuan(3);
            s->PutRestSplit(5);
        }
        EXPECT_EQ(m->GetSplitCount(), 2);
        c.leave(m, sj, j);
        // Clearing the station removes both stays, so the count is 0; after the other ways out the
        // second stay is still there and counts 1.
        EXPECT_EQ(m->GetSplitCount(), m->FirstJob() ? 1 : 0);
        bool p = false;
        TransferStatus status = TsAble;
        CStationJob* found = nullptr;
        // The search must cope with the stay that has gone and meet just the one that remains, if
        // there is one.
        m->NextSplit(&found, &status, &p);
        // A stay found by the search still holds the records of its check; they are given back
        // before the next case.
        if (found) found->CheckRollback(TsError);
    }
    // a job deleted with its stay
    CMachine* m = Machine();
    CTech* t = Tech({m, Queue()});
    // Made without Job(), because the test deletes it and the fixture would otherwise delete it a
    // second time.
    auto* j = new CJob;
    j->PutQuantity(10);
    CStationJob* sj = Placed(j, t);
    sj->PutSplitQuan(3);
    sj->PutRestSplit(5);
    EXPECT_EQ(m->GetSplitCount(), 1);
    delete j;
    EXPECT_EQ(m->GetSplitCount(), 0);
}

TEST_F(SplitCore, APartWithoutCommandUndoesTheSplit) {
    CMachine* m = Machine();
    // The machine was made first, so this queue is stations[1], which serves below as the station
    // where the stay does not stand.
    CTech* t = Tech({m, Queue()});
    SplitBy(t, 4, SmQuantity);
    CJob* j = Job(10);
    CStationJob* sj = Placed(j, t);
    sj->PutRest(100);
    sj->PutNextSplit();
    // The part is counted in the registry as soon as it exists, so an unchanged count after the
    // failure shows that it was removed again.
    const int before = CAdmin::Count(JobAdmin);
    // without an interpreter the part gets no command: nothing of it stays
    EXPECT_THROW(m->SplitJob(sj), InternalErrorException);
    EXPECT_EQ(CAdmin::Count(JobAdmin), before);
    // The plan survives the failed attempt: 4 is still the next part and still registered, nothing
    // counts as split off, and the check's records are gone.
    EXPECT_EQ(sj->GetSplitted(), 0.0);
    EXPECT_EQ(sj->GetSplitQuan(), 4.0);
    EXPECT_EQ(m->GetSplitCount(), 1);
    EXPECT_EQ(sj->GetCheckLength(), 0);
    EXPECT_EQ(Tentatives(), 0);
    EXPECT_EQ(j->Children()->ListLength(), 0);
    EXPECT_EQ(j->GetQuantity(), 10.0);
    // no split on a stay of another station, none without a part
    EXPECT_EQ(stations[1]->SplitJob(sj), nullptr);
    EXPECT_EQ(m->SplitJob(nullptr), nullptr);
    sj->PutSplitQuan(0);
    EXPECT_EQ(m->SplitJob(sj), nullptr);
    EXPECT_EQ(CAdmin::Count(JobAdmin), before);
}

// ---- with the engine ----

class Splitting : public EngineTest {
  protected:
    void SetUp() override {
        // The base fixture has to come first, since the Eval calls below need its interpreter.
        EngineTest::SetUp();
        Eval("init model; log level 2");
        Eval("machine create m1; m1 space Inf; queue create q1");
        Eval("tech create T; T pass append m1; T pass 1 time 10; T pass append q1");
        Eval("T pass 1 split 4");
    }
    template <typename T>
    T* Object(const char* name) {
        // The cast is not checked, so the name must belong to an object of type T.
        return static_cast<T*>(Get_Object(interp, name));
    }
    CStation* M1() { return Object<CStation>("m1"); }
    // Positions count from 1 and shift when a stay leaves, so a stay is looked up again or kept as
    // a pointer.
    CStationJob* Stay(int i) { return M1()->GetJobContIndex(i); }
};

TEST_F(Splitting, TheSmallestRestWinsAndTheOthersGiveBack) {
    Eval("foreach j {A B C} {job create $j; $j quantity 10; $j enter T 1}");
    // The rests are set by hand, so that B and C tie at 20 behind the larger rest of A.
    Eval("m1 job 1 rest split 30; m1 job 2 rest split 20; m1 job 3 rest split 20");
    CStationJob* sj = nullptr;
    TransferStatus status = TsError;
    bool pending = false;
    // ties go to the earlier stay; the candidate before gave its loads back
    EXPECT_EQ(M1()->NextSplit(&sj, &status, &pending), 20);
    // The walk first takes stay 1 with 30, then stay 2 with 20, which makes stay 1 give up its
    // records. Stay 3 has the same rest of 20 and does not displace stay 2.
    EXPECT_EQ(sj, Stay(2));
    EXPECT_EQ(status, TsAble);
    EXPECT_EQ(Stay(1)->GetCheckLength(), 0);
    EXPECT_EQ(Stay(2)->GetCheckLength(), 1);
    EXPECT_EQ(Tentatives(), 1);
    // The winner keeps its check records until they are rolled back; without this the next search
    // would start with them in place.
    sj->CheckRollback(TsError);
    // a rest of 0 ends the walk: the stays after it are not checked
    Eval("set ::checks 0; q1 check enter id n; q1 check enter id n condition {[incr ::checks]}");
    Eval("m1 job 1 rest split 0");
    EXPECT_EQ(M1()->NextSplit(&sj, &status, &pending), 0);
    EXPECT_EQ(sj, Stay(1));
    // The handler increments the counter at each check, so 1 means that just the first stay was
    // checked.
    EXPECT_EQ(Eval("set ::checks"), "1");
    sj->CheckRollback(TsError);
    // a stopped split counts only when its part can move; one that is not
    // stopped counts with its refusal
    Eval("m1 job 1 rest split 30; m1 job 3 rest split Inf; q1 space 0");
    // The rests are now 30, 20 and none, and the full queue refuses each part. Stay 2 is stopped
    // and refused, so it is passed over, and stay 1 wins with its refusal TsSpace.
    Stay(2)->PutSplitStopp(true);
    EXPECT_EQ(M1()->NextSplit(&sj, &status, &pending), 30);
    EXPECT_EQ(sj, Stay(1));
    EXPECT_EQ(status, TsSpace);
    EXPECT_EQ(Tentatives(), 0);
    Eval("q1 space Inf");
    EXPECT_EQ(M1()->NextSplit(&sj, &status, &pending), 20);
    EXPECT_EQ(sj, Stay(2));
    EXPECT_EQ(status, TsAble);
    sj->CheckRollback(TsError);
    // a failing handler: the need as it was, no record left
    Eval("q1 check enter id n condition {[error boom]}");
    EXPECT_ANY_THROW(M1()->NextSplit(&sj, &status, &pending));
    // A script returns the result of its last command, which here is the quantity of C; B is read
    // directly below.
    EXPECT_EQ(Eval("A quantity; B quantity; C quantity"), "10.0");
    EXPECT_EQ(Object<CJob>("B")->GetQuantity(), 10.0);
    EXPECT_EQ(Tentatives(), 0);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Stay(i)->GetCheckLength(), 0);
}

TEST_F(Splitting, TheSplitStopLogsBlockAndUnblockOnlyWhenTheJobStateChanges) {
    Eval("job create J; J quantity 10; J enter T 1; log clear");
    CStationJob* sj = Stay(1);
    sj->PutSplitStopp(true);
    // Stopping a stopped split again changes no state, so it must add no second "block" entry to
    // the two expected below.
    sj->PutSplitStopp(true);
    EXPECT_EQ(Eval("m1 job 1 state"), "block");
    // While its split is stopped the job counts as down: the load of 1 leaves the "on" share and
    // is booked under "block".
    EXPECT_EQ(M1()->GetLengthOn(BsqDown, PsqAll), 1);
    EXPECT_EQ(M1()->GetLoadOn(BsqOn, PsqAll), 0.0);
    EXPECT_EQ(M1()->GetOnLoadOf("block"), 1.0);
    sj->PutSplitStopp(false);
    EXPECT_EQ(Eval("log length"), "2");
    EXPECT_EQ(Eval("log {type station job} 1"), "block m1 J");
    EXPECT_EQ(Eval("log {type station job} 2"), "unblock m1 J");
    EXPECT_EQ(M1()->GetLengthOn(BsqOn, PsqInProcess), 1);
    // at a blocked station the job reads blocked all along
    Eval("m1 state block 1; log clear");
    // The job's state is the same before and after both calls, so neither of them has a change to
    // log.
    sj->PutSplitStopp(true);
    sj->PutSplitStopp(false);
    EXPECT_EQ(Eval("log length"), "0");
}

TEST_F(Splitting, ASplitMakesAChildAndAMergeTakesItBack) {
    Eval("queue create qm; T pass append qm; T pass 3 merge unit quantity");
    Eval("job create J; J priority 2; J quantity 10; J enter T 1");
    // Sets the clock to a value that can be recognised below as the part's date of entering the
    // system.
    Eval("watch 40");
    CStationJob* sj = Stay(1);
    CJob* j = Object<CJob>("J");
    // made by hand: the check is made here
    CStationJob* part = M1()->SplitJob(sj);
    ASSERT_NE(part, nullptr);
    CJob* child = part->GetJob();
    EXPECT_EQ(Eval("J children"), "job1");
    EXPECT_EQ(child->GetParentJob(), j);
    // The link to the parent numbers the children; the first part gets 1.
    EXPECT_EQ(child->GetParent()->GetId(), 1);
    EXPECT_EQ(child->GetQuantity(), 4.0);
    EXPECT_EQ(child->GetPriority(), 2);
    EXPECT_EQ(child->GetSysEnterDate(), 40);
    EXPECT_EQ(Eval("q1 job"), "job1");
    EXPECT_EQ(sj->GetSplitted(), 4.0);
    // The parent's split value still reads 10; the 4 split off are booked on its stay.
    EXPECT_EQ(j->getSplitValue(), 10.0);
    EXPECT_EQ(sj->GetSplitQuan(), 4.0);
    // The split plans its successor at once. Of 10 there are 6 left, so the part is 4 again, and
    // at time 10 per unit that takes 40.
    EXPECT_EQ(sj->GetRestSplit(), 40);
    EXPECT_EQ(M1()->GetSplitCount(), 1);
    EXPECT_EQ(Tentatives(), 0);
    // the parts stand at the merge station as merging stays
    part = M1()->SplitJob(sj);
    ASSERT_NE(part, nullptr);
    // Moves both parts by hand to step 3, past the queue of step 2, so that they stand at the
    // merge station.
    Eval("job1 unplace; job1 place T 3; job2 unplace; job2 place T 3");
    CStation* qm = Object<CStation>("qm");
    ASSERT_EQ(qm->GetJobList()->ListLength(), 2);
    EXPECT_EQ(qm->GetJobContIndex(1)->GetMergeKind(), SmQuantity);
    EXPECT_EQ(qm->GetJobContIndex(1)->GetSize(), 0.0);
    // the first merge places the parent there with what it split off
    CStationJob* into = qm->MergeJob(qm->GetJobContIndex(1));
    ASSERT_NE(into, nullptr);
    EXPECT_EQ(into->GetJob(), j);
    // 10 less the merged part of 4 leaves 6 that the parent is still missing here.
    EXPECT_EQ(into->GetSplitted(), 6.0);
    EXPECT_FALSE(j->Children()->ListFirst()->IsAlive());
    EXPECT_EQ(Eval("qm job"), "job2 J");
    // the part keeps its command until no transfer is under way
    {
        // While this object is in scope, KillMergedParts leaves the merged part alone. The braces
        // end its life before the next call.
        CStation::MergeHold hold;
        CStation::KillMergedParts();
        EXPECT_EQ(Eval("info commands job1"), "job1");
    }
    CStation::KillMergedParts();
    EXPECT_EQ(Eval("info commands job1"), "");
    // the second merges into the same stay; splitted never goes below 0 (set
    // here directly: the stay's word refuses it while the job is being split)
    into->PutSplitted(2.0);
    // 2 - 4 would be -2 and is held at 0. The parent already stands here, so its stay is returned
    // and no second one is made.
    EXPECT_EQ(qm->MergeJob(qm->GetJobContIndex(1)), into);
    EXPECT_EQ(into->GetSplitted(), 0.0);
    EXPECT_EQ(Eval("qm job"), "J");
    CStation::KillMergedParts();
    EXPECT_EQ(Eval("J children"), "");
    // a stay whose job lost its parent merges nothing
    CStationJob* third = M1()->SplitJob(sj);
    ASSERT_NE(third, nullptr);
    Eval("job3 parent job {}; job3 unplace; job3 place T 3");
    CStationJob* alone = qm->GetJobContIndex(2);
    // A stay that has nothing to merge into comes back unchanged, whereas null or a stay of
    // another station gives null.
    EXPECT_EQ(qm->MergeJob(alone), alone);
    EXPECT_EQ(Eval("qm job"), "J job3");
    EXPECT_EQ(qm->MergeJob(nullptr), nullptr);
    EXPECT_EQ(M1()->MergeJob(alone), nullptr);
}

}  // namespace
