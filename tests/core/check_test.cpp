// Transfer checks: entry, leave and space checks of stations, the transfer
// check of a station job with its pre-test and rollback, the station's next
// transferable job, blocking, killing and the transfer itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "branch.h"
#include "date.h"
#include "job.h"
#include "model_fixture.h"
#include "stack.h"
#include "station.h"
#include "stjob.h"
#include "tech.h"

namespace {

using namespace tav;

class CheckTest : public ModelTest {
  protected:
    void TearDown() override {
        ModelTest::TearDown();
        while (CStation::GetTransfLevel() > 0) CStation::decrTransfLevel();
    }
    // A new job placed (linked without checks) with the route [pass].
    CStationJob* Placed(CPass* pass, CStation* at = nullptr) {
        auto* s = new CStack;
        s->Push(pass);
        return Job()->Place(s, at, -1);
    }
};

// ---- station entry checks ----

TEST_F(CheckTest, EntryClaimsSpaceUntilWithdrawn) {
    CMachine* m = Machine();
    CTech* t = Tech({m});
    CStationJob* a = Job()->GetCheckLink();
    CStationJob* b = Job()->GetCheckLink();
    CDate d;
    EXPECT_EQ(m->CheckEnter(a, P(t, 1), nullptr, &d, -1, nullptr), TsAble);
    EXPECT_EQ(m->GetCheckedLoad(), 1.0);
    EXPECT_EQ(m->GetCheckedJobs()->ListLength(), 1);
    EXPECT_EQ(a->GetCheckLength(), 1);
    // the second claim fails and is withdrawn again
    EXPECT_EQ(m->CheckEnter(b, P(t, 1), nullptr, &d, -1, nullptr), TsSpace);
    EXPECT_EQ(m->GetCheckedLoad(), 1.0);
    EXPECT_EQ(b->GetCheckLength(), 0);
    a->CheckRollback(TsError);
    EXPECT_EQ(m->GetCheckedLoad(), 0.0);
    EXPECT_EQ(m->GetCheckedJobs()->ListLength(), 0);
    EXPECT_EQ(m->CheckEnter(b, P(t, 1), nullptr, &d, -1, nullptr), TsAble);
    b->CheckRollback(TsError);
    // the kill flag accepts any load
    Placed(P(t, 1));
    m->PutKill(true);
    EXPECT_EQ(m->CheckEnter(a, P(t, 1), nullptr, &d, -1, nullptr), TsAble);
    a->CheckRollback(TsError);
}

TEST_F(CheckTest, EntryOutcomes) {
    struct Case {
        const char* what;
        void (*setup)(CMachine*, CTech*, CJob*);
        TransferStatus want;
    };
    const Case cases[] = {
        {"able", [](CMachine*, CTech*, CJob*) {}, TsAble},
        {"blocked", [](CMachine* m, CTech*, CJob*) { m->PutBlockState(true); }, TsToBlock},
        {"pass disabled", [](CMachine*, CTech* t, CJob*) { P(t, 1)->PutEnable(false); },
         TsPassDisable},
        {"not supplied", [](CMachine*, CTech*, CJob* j) { j->PutFBT(50); }, TsJobSupply},
        {"earliest begin Inf", [](CMachine*, CTech* t, CJob*) { P(t, 1)->PutFBT(-1); },
         TsPassSupply},
        {"size 2 on space 1", [](CMachine*, CTech*, CJob* j) { j->PutSize(2); }, TsSpace},
        {"pass size 0.5",
         [](CMachine*, CTech* t, CJob* j) {
             j->PutSize(2);
             P(t, 1)->PutSize(0.5);
         },
         TsAble},
        {"quantity unit",
         [](CMachine* m, CTech*, CJob* j) {
             j->PutQuantity(3);
             m->PutSpaceUnit(SpaceQuantity);
         },
         TsSpace},
        {"infinite size, unlimited",
         [](CMachine* m, CTech*, CJob* j) {
             j->PutSize(HUGE_VAL);
             m->PutSpace(-1);
         },
         TsAble},
        {"infinite size", [](CMachine*, CTech*, CJob* j) { j->PutSize(HUGE_VAL); }, TsSpace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMachine* m = Machine();
        CTech* t = Tech({m});
        CJob* j = Job();
        c.setup(m, t, j);
        CStationJob* link = j->GetCheckLink();
        CDate d;
        EXPECT_EQ(m->CheckEnter(link, P(t, 1), nullptr, &d, -1, nullptr), c.want);
        EXPECT_EQ(link->GetCheckLength(), c.want == TsAble ? 1 : 0);
        link->CheckRollback(TsError);
        EXPECT_EQ(m->GetCheckedLoad(), 0.0);
    }
}

TEST_F(CheckTest, EntryDates) {
    CMachine* m = Machine();
    CTech* t = Tech({m});
    CStationJob* link = Job()->GetCheckLink();
    // the rest gate moves the date to Watch + gate
    Watch = 100;
    m->setRestGate(30);
    CDate d;
    d.Put(110);
    EXPECT_EQ(m->CheckEnter(link, P(t, 1), nullptr, &d, -1, nullptr), TsAble);
    EXPECT_EQ(d.Get(), 130);
    link->CheckRollback(TsError);
    // a closed gate (-1) makes the date infinite
    m->setRestGate(-1);
    d.Put(110);
    EXPECT_EQ(m->CheckEnter(link, P(t, 1), nullptr, &d, -1, nullptr), TsAble);
    EXPECT_TRUE(d.IsInf());
    link->CheckRollback(TsError);
    m->setRestGate(0);
    // the pass's earliest begin, not before Watch, and the limit
    P(t, 1)->PutFBT(200);
    d.Put(50);
    EXPECT_EQ(m->CheckEnter(link, P(t, 1), nullptr, &d, -1, nullptr), TsAble);
    EXPECT_EQ(d.Get(), 200);
    link->CheckRollback(TsError);
    d.Put(50);
    EXPECT_EQ(m->CheckEnter(link, P(t, 1), nullptr, &d, 150, nullptr), TsPassSupply);
    P(t, 1)->PutFBT(10);
    d.Put(50);
    EXPECT_EQ(m->CheckEnter(link, P(t, 1), nullptr, &d, -1, nullptr), TsAble);
    EXPECT_EQ(d.Get(), 100);
    link->CheckRollback(TsError);
}

TEST_F(CheckTest, OwnLoadCountsWhenLeaving) {
    CMachine* m = Machine();
    CTech* t = Tech({m, m});
    CStationJob* sj = Placed(P(t, 1));
    CDate d;
    // can leave not set: its own load fills the machine
    EXPECT_EQ(m->CheckSpace(sj, nullptr, 1.0), TsSpace);
    EXPECT_EQ(sj->CheckTransfer(&d, nullptr, -1, TsAble), TsAble);
    EXPECT_TRUE(sj->CanLeave());
    EXPECT_TRUE(sj->CanEnter());
    ASSERT_EQ(sj->GetCheckLength(), 1);
    EXPECT_EQ(sj->GetCheckedStations()->First()->GetStation(), m);
    sj->CheckRollback(TsError);
    // another job on another station finds no space
    CQueue* q = Queue();
    CTech* u = Tech({q, m});
    CStationJob* other = Placed(P(u, 1));
    EXPECT_EQ(other->CheckTransfer(&d, nullptr, -1, TsAble), TsSpace);
    EXPECT_EQ(other->GetCheckLength(), 0);
}

TEST_F(CheckTest, LevelLoadsKeepOtherClaims) {
    CQueue* q = Queue();
    q->PutSpace(3);
    CTech* t = Tech({q});
    CStationJob* a = Job()->GetCheckLink();
    CStationJob* b = Job()->GetCheckLink();
    CStationJob* c = Job()->GetCheckLink();
    CDate d;
    CStation::incrTransfLevel();
    ASSERT_EQ(q->CheckEnter(a, P(t, 1), nullptr, &d, -1, nullptr), TsAble);
    ASSERT_EQ(q->CheckEnter(b, P(t, 1), nullptr, &d, -1, nullptr), TsAble);
    EXPECT_EQ(q->GetLevelLoad(1), 2.0);
    // withdrawing one record leaves the other's claim at the level
    a->CheckRollback(TsError);
    EXPECT_EQ(q->GetLevelLoad(1), 1.0);
    ASSERT_EQ(q->CheckEnter(a, P(t, 1), nullptr, &d, -1, nullptr), TsAble);
    ASSERT_EQ(q->CheckEnter(c, P(t, 1), nullptr, &d, -1, nullptr), TsAble);
    CStationJob* e = Job()->GetCheckLink();
    EXPECT_EQ(q->CheckEnter(e, P(t, 1), nullptr, &d, -1, nullptr), TsSpace);
    // a nested level claims on its own
    CStation::incrTransfLevel();
    EXPECT_EQ(q->CheckEnter(e, P(t, 1), nullptr, &d, -1, nullptr), TsAble);
    e->CheckRollback(TsError);
    CStation::decrTransfLevel();
    EXPECT_EQ(q->GetLevelLoad(2), 0.0);
    for (CStationJob* s : {a, b, c}) s->CheckRollback(TsError);
    EXPECT_EQ(q->GetLevelLoad(1), 0.0);
    EXPECT_EQ(q->GetCheckedLoad(), 0.0);
    CStation::decrTransfLevel();
}

TEST_F(CheckTest, LeaveCheckOrder) {
    CMachine* m = Machine();
    CQueue* q = Queue();
    CTech* t = Tech({m, q});
    CStationJob* sj = Placed(P(t, 1));
    CDate d;
    d.Put(77);
    EXPECT_EQ(m->CheckLeave(sj, &d), TsAble);
    EXPECT_EQ(d.Get(), 0);
    // busy and not forwardable: noforward before busy
    sj->TurnBusy(SjBusy, nullptr);
    EXPECT_EQ(m->CheckLeave(sj, &d), TsNoForward);
    sj->TurnReady(true);
    EXPECT_EQ(m->CheckLeave(sj, &d), TsBusy);
    sj->TurnBusy(SjReady, nullptr);
    EXPECT_EQ(q->CheckLeave(sj, &d), TsStation);
    sj->GetJob()->PutEnable(false);
    EXPECT_EQ(m->CheckLeave(sj, &d), TsJobDisable);
    sj->GetJob()->PutEnable(true);
    CStationJob* last = Placed(P(t, 2));
    EXPECT_EQ(q->CheckLeave(last, &d), TsLast);
    // blocked: only the first job may leave
    CStationJob* second = Placed(P(t, 1));
    m->PutSpace(2);
    m->PutBlockState(true);
    EXPECT_EQ(m->CheckLeave(sj, &d), TsAble);
    EXPECT_EQ(m->CheckLeave(second, &d), TsBlock);
}

TEST_F(CheckTest, SupplyCheck) {
    CMachine* m = Machine();
    m->PutSpace(2);
    CTech* t = Tech({m});
    CStationJob* sj = Placed(P(t, 1));
    sj->GetJob()->PutFBT(100);  // waits for its material: not in the load
    bool pending = false;
    EXPECT_EQ(m->CheckSupply(sj, &pending), TsAble);
    EXPECT_TRUE(pending);
    EXPECT_EQ(m->GetCheckedLoad(), 0.0);
    EXPECT_EQ(Machine()->CheckSupply(sj, &pending), TsError);
    m->PutBlockState(true);
    EXPECT_EQ(m->CheckSupply(sj, &pending), TsBlock);
    m->PutBlockState(false);
    // two supplied jobs fill the machine: the claim goes back
    Placed(P(t, 1));
    Placed(P(t, 1));
    EXPECT_EQ(m->CheckSupply(sj, &pending), TsSpace);
    EXPECT_FALSE(pending);
    EXPECT_EQ(m->GetCheckedLoad(), 0.0);
}

// ---- transfer check ----

TEST_F(CheckTest, CheckTransferStepByStep) {
    CMachine* m1 = Machine();
    CMachine* m2 = Machine();
    CTech* t = Tech({m1, m2});
    CDate d;

    CStationJob* sj = Placed(P(t, 1));
    ASSERT_EQ(sj->CheckTransfer(&d, nullptr, -1, TsAble), TsAble);
    EXPECT_TRUE(sj->CanLeave());
    EXPECT_TRUE(sj->CanEnter());
    ASSERT_EQ(sj->GetCheckLength(), 1);
    CStationJobCont* r = sj->GetCheckedStations()->First();
    EXPECT_EQ(r->GetStation(), m2);
    EXPECT_EQ(r->GetCheckedPass(), P(t, 2));
    // a successful check leaves the records but no claim at the station
    EXPECT_EQ(m2->GetCheckedJobs()->ListLength(), 0);
    EXPECT_EQ(m2->GetCheckedLoad(), 0.0);
    // a filled check list refuses and stays
    EXPECT_EQ(sj->CheckTransfer(&d, nullptr, -1, TsAble), TsError);
    EXPECT_EQ(sj->GetCheckLength(), 1);
    EXPECT_FALSE(sj->CanEnter());
    sj->CheckRollback(TsError);

    // busy but forwardable: it enters while it stays busy here
    sj->TurnBusy(SjBusy, nullptr);
    sj->TurnReady(true);
    EXPECT_EQ(sj->CheckTransfer(&d, nullptr, -1, TsAble), TsAble);
    EXPECT_FALSE(sj->CanLeave());
    EXPECT_TRUE(sj->CanEnter());
    sj->CheckRollback(TsError);
    sj->TurnBusy(SjReady, nullptr);

    // the split check skips the leave check and sets the date to Watch
    Watch = 5;
    sj->TurnBusy(SjBusy, nullptr);
    d.Put(99);
    EXPECT_EQ(sj->CheckTransfer(&d, nullptr, -1, TsSplitCheck), TsAble);
    EXPECT_EQ(d.Get(), 5);
    sj->CheckRollback(TsError);
    sj->TurnBusy(SjReady, nullptr);

    // a refused entry leaves nothing
    CStationJob* in2 = Placed(P(t, 2));
    EXPECT_EQ(sj->CheckTransfer(&d, nullptr, -1, TsAble), TsSpace);
    EXPECT_EQ(sj->GetCheckLength(), 0);
    EXPECT_FALSE(sj->CanEnter());
    EXPECT_EQ(m2->GetCheckedLoad(), 0.0);
    // the last pass: the leave check's answer
    EXPECT_EQ(in2->CheckTransfer(&d, nullptr, -1, TsAble), TsLast);
    in2->UnPlace();

    // accepted at an infinite date: 22, records stay for the caller
    m2->setRestGate(-1);
    EXPECT_EQ(sj->CheckTransfer(&d, nullptr, -1, TsAble), TsPassSupply);
    EXPECT_FALSE(sj->CanEnter());
    EXPECT_EQ(sj->GetCheckLength(), 1);
    sj->CheckRollback(TsError);
    m2->setRestGate(0);

    // the command form keeps its records and their claims: a second run
    // finds the machine taken
    EXPECT_EQ(sj->CheckTransferCmd(&d, nullptr, TsAble), TsAble);
    EXPECT_EQ(sj->CheckTransferCmd(&d, nullptr, TsAble), TsSpace);
    EXPECT_EQ(sj->GetCheckLength(), 1);
    EXPECT_EQ(m2->GetCheckedJobs()->ListLength(), 1);
    sj->CheckRollback(TsError);
    EXPECT_EQ(m2->GetCheckedLoad(), 0.0);
}

TEST_F(CheckTest, PreTestTable) {
    struct Case {
        const char* what;
        TransferStatus last;
        void (*setup)(CStationJob*, CMachine* next, CTech*);
        TransferStatus want;
    };
    auto none = [](CStationJob*, CMachine*, CTech*) {};
    const Case cases[] = {
        {"no obstacle", TsAble, none, TsAble},
        {"split check", TsSplitCheck, none, TsAble},
        {"pass disabled", TsPassDisable,
         [](CStationJob*, CMachine*, CTech* t) { P(t, 2)->PutEnable(false); }, TsPassDisable},
        {"pass enabled again", TsPassDisable, none, TsAble},
        {"not forwardable", TsNoForward,
         [](CStationJob* sj, CMachine*, CTech*) { sj->TurnBusy(SjBusy, nullptr); }, TsNoForward},
        {"forwardable again", TsNoForward, none, TsAble},
        {"job disabled", TsJobDisable,
         [](CStationJob* sj, CMachine*, CTech*) { sj->GetJob()->PutEnable(false); }, TsJobDisable},
        {"job unsupplied", TsJobSupply,
         [](CStationJob* sj, CMachine*, CTech*) { sj->GetJob()->PutFBT(100); }, TsJobSupply},
        {"blocked, not first", TsBlock,
         [](CStationJob* sj, CMachine*, CTech* t) {
             auto* s = new CStack;
             s->Push(P(t, 1));
             sj->GetStation()->PutSpace(2);
             sj->GetJob()->Place(s, nullptr, -1);  // a second stay there
             sj->GetStation()->MoveJob(1, 2);
             sj->GetStation()->PutBlockState(true);
         },
         TsBlock},
        {"busy with next pass", TsBusy,
         [](CStationJob* sj, CMachine*, CTech*) { sj->TurnBusy(SjBusy, nullptr); }, TsAble},
        {"next station full", TsSpace, [](CStationJob*, CMachine* n, CTech*) { n->PutSpace(0); },
         TsSpace},
        {"next station free", TsSpace, none, TsAble},
        {"earliest begin Inf", TsPassSupply,
         [](CStationJob*, CMachine*, CTech* t) { P(t, 2)->PutFBT(-1); }, TsPassSupply},
        {"gate closed", TsPassSupply, [](CStationJob*, CMachine* n, CTech*) { n->setRestGate(-1); },
         TsPassSupply},
        {"gate open", TsPassSupply, [](CStationJob*, CMachine* n, CTech*) { n->setRestGate(10); },
         TsAble},
        {"handler refusal", TsConstraint, none, TsAble},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMachine* m1 = Machine();
        CMachine* m2 = Machine();
        CTech* t = Tech({m1, m2});
        CStationJob* sj = Placed(P(t, 1));
        c.setup(sj, m2, t);
        sj->setLastTransferStatus(c.last);
        bool down = true;
        EXPECT_EQ(sj->precheckTransfer(&down, -1), c.want);
        EXPECT_FALSE(down);
    }
    // the limit against the pass's earliest begin
    CMachine* m1 = Machine();
    CMachine* m2 = Machine();
    CTech* t = Tech({m1, m2});
    CStationJob* sj = Placed(P(t, 1));
    P(t, 2)->PutFBT(50);
    sj->setLastTransferStatus(TsPassSupply);
    bool down = false;
    EXPECT_EQ(sj->precheckTransfer(&down, 40), TsPassSupply);
    EXPECT_EQ(sj->precheckTransfer(&down, 60), TsAble);
    EXPECT_EQ(sj->precheckTransfer(&down, -1), TsAble);
    // the last pass
    CStationJob* last = Placed(P(t, 2));
    last->setLastTransferStatus(TsLast);
    EXPECT_EQ(last->precheckTransfer(&down, -1), TsLast);
}

TEST_F(CheckTest, RollbackVariants) {
    std::vector<CQueue*> qs;
    for (int i = 0; i < 5; ++i) qs.push_back(Queue());
    CTech* t = Tech({qs[0], qs[1], qs[2], qs[3], qs[4]});
    CStationJob* link = Job()->GetCheckLink();
    auto fill = [&] {
        CDate d;
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(qs[i]->CheckEnter(link, P(t, i + 1), nullptr, &d, -1, nullptr), TsAble);
    };
    auto claimed = [&] {
        std::vector<double> r;
        for (CQueue* q : qs) r.push_back(q->GetCheckedLoad());
        return r;
    };
    fill();
    EXPECT_EQ(claimed(), (std::vector<double>{1, 1, 1, 1, 1}));
    // keep 2: the last three go
    link->CheckRollback(2);
    EXPECT_EQ(link->GetCheckLength(), 2);
    EXPECT_EQ(claimed(), (std::vector<double>{1, 1, 0, 0, 0}));
    EXPECT_EQ(link->GetCheckedStations()->Last()->GetStation(), qs[1]);
    link->CheckRollback(TsError);
    EXPECT_EQ(link->GetCheckLength(), 0);
    // status 0: withdrawn from the stations, the records stay
    fill();
    CStationJobCont* upTo = link->GetCheckedStations()->First()->NextRight();
    link->CheckRollback(upTo, TsAble);
    EXPECT_EQ(link->GetCheckLength(), 5);
    EXPECT_EQ(claimed(), (std::vector<double>{1, 1, 0, 0, 0}));
    // a non-zero status after upTo deletes them; withdrawing twice is harmless
    link->CheckRollback(upTo, TsError);
    EXPECT_EQ(link->GetCheckLength(), 2);
    EXPECT_EQ(claimed(), (std::vector<double>{1, 1, 0, 0, 0}));
    // a deleted station job rolls its list back
    fill();
    delete link->GetJob();
    jobs.erase(jobs.begin());
    EXPECT_EQ(claimed(), (std::vector<double>{0, 0, 0, 0, 0}));
    for (CQueue* q : qs) EXPECT_EQ(q->GetCheckedJobs()->ListLength(), 0);
}

TEST_F(CheckTest, AttributeLookupAlongRecordsAndStack) {
    CQueue* q = Queue();
    CTech* inner = Tech({q});
    CTech* outer = Tech({q, q});
    CJob* job = Job();
    job->PutQuantity(7);
    CStationJob* link = job->GetCheckLink();
    auto* s = new CStack;
    s->Push(P(outer, 1));
    s->Push(P(outer, 2));  // innermost: the pass being left
    link->AttachStack(s);
    auto q2 = [&](CPass* pass, CStationJobCont* r) {
        return link->CheckDouble(job->GetQuantity(), pass, r, &CPass::GetQuantity, -2.0);
    };
    EXPECT_EQ(q2(P(inner, 1), nullptr), 7.0);
    P(outer, 2)->PutQuantity(3);  // the pass being left does not count
    EXPECT_EQ(q2(P(inner, 1), nullptr), 7.0);
    P(outer, 1)->PutQuantity(4);
    EXPECT_EQ(q2(P(inner, 1), nullptr), 4.0);
    CStationJobCont* rec = link->CheckedTech(outer, P(outer, 2), nullptr);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->GetQuantity(), 3.0);
    EXPECT_EQ(q2(P(inner, 1), nullptr), 3.0);
    P(inner, 1)->PutQuantity(2);
    EXPECT_EQ(q2(P(inner, 1), nullptr), 2.0);
    link->CheckRollback(TsError);
    link->DetachStack();
    delete s;
}

// ---- the next transferable job ----

TEST_F(CheckTest, NextTransferableJobOutputAndResume) {
    CMachine* m = Machine();
    m->PutSpace(3);
    CQueue* q = Queue();
    CTech* t = Tech({m, q});
    CStationJob* a = Placed(P(t, 1));
    CStationJob* b = Placed(P(t, 1));
    CDate d;
    bool pending = false;
    // all free: the head, then resumed after it the second
    EXPECT_EQ(m->NextTransferableJob(nullptr, &d, &pending, -1, nullptr), a);
    EXPECT_TRUE(pending);
    a->CheckRollback(TsError);
    EXPECT_EQ(m->NextTransferableJob(a, &d, &pending, -1, nullptr), b);
    b->CheckRollback(TsError);
    // output 1: a head that cannot leave ends the walk
    m->PutOutput(1);
    a->TurnBusy(SjBusy, nullptr);
    EXPECT_EQ(m->NextTransferableJob(nullptr, &d, &pending, -1, nullptr), nullptr);
    EXPECT_EQ(a->GetLastTransferStatus(), TsNoForward);
    EXPECT_EQ(b->GetCheckLength(), 0);
    a->TurnBusy(SjReady, nullptr);
    // output 2: the resumed walk counts the head again and ends before b
    m->PutOutput(2);
    EXPECT_EQ(m->NextTransferableJob(nullptr, &d, &pending, -1, nullptr), a);
    a->CheckRollback(TsError);
    EXPECT_EQ(m->NextTransferableJob(a, &d, &pending, -1, nullptr), nullptr);
    // a held key that a job does not top stops the walk without pending
    m->PutOutput(-1);
    m->PutInput(IsPctrl);
    const long long key = 5;
    EXPECT_EQ(m->NextTransferableJob(nullptr, &d, &pending, -1, &key), nullptr);
    EXPECT_FALSE(pending);
    const long long low = -1;
    EXPECT_EQ(m->NextTransferableJob(nullptr, &d, &pending, -1, &low), a);
    a->CheckRollback(TsError);
}

// Stays refused at a full or down target are passed over while it refuses
// them all alike: the answers, statuses and pending flags are those of the
// walk that asks each (test builds pre-test every stay passed over).
TEST_F(CheckTest, NextTransferableJobPassesOverWaitingStays) {
    CQueue* q = Queue();
    CMachine* m = Machine();
    m->PutSpace(3);
    CTech* t = Tech({q, m});
    CTech* at = Tech({m});
    std::vector<CStationJob*> waiting;
    for (double size : {2.0, 2.0, 2.0, 1.0}) {
        waiting.push_back(Placed(P(t, 1)));
        waiting.back()->GetJob()->PutSize(size);
    }
    CStationJob* big = Placed(P(at, 1));
    big->GetJob()->PutSize(3);
    CDate d;
    bool pending = true;
    auto walk = [&] { return q->NextTransferableJob(nullptr, &d, &pending, -1, nullptr); };
    auto statuses = [&] {
        std::vector<TransferStatus> all;
        for (CStationJob* sj : waiting) all.push_back(sj->GetLastTransferStatus());
        return all;
    };
    const std::vector<TransferStatus> full(4, TsSpace);
    // full: every stay refused, once asked and then passed over
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(walk(), nullptr);
        EXPECT_FALSE(pending);
        EXPECT_EQ(statuses(), full);
    }
    // room for the least of them: the walk asks again and finds it
    big->GetJob()->PutSize(2);
    EXPECT_EQ(walk(), waiting[3]);
    waiting[3]->CheckRollback(TsError);
    EXPECT_EQ(walk(), waiting[3]);
    waiting[3]->CheckRollback(TsError);
    // full again, then down with an input lock: refused for the down, and
    // pending while the down has a next turn
    big->GetJob()->PutSize(3);
    EXPECT_EQ(walk(), nullptr);
    CStationDown* down = m->DownAdd("d");
    down->PutLock(DlInput);
    down->PutDate(40);
    down->PutDown(true);
    const std::vector<TransferStatus> downed(4, TsToDown);
    for (bool turns : {true, true, false, false}) {
        SCOPED_TRACE(turns);
        down->PutDate(turns ? 40 : -1);
        EXPECT_EQ(walk(), nullptr);
        EXPECT_EQ(pending, turns);
        EXPECT_EQ(statuses(), downed);
    }
    // up again, with room for one stay of two
    down->PutDown(false);
    big->GetJob()->PutSize(1);
    EXPECT_EQ(walk(), waiting[0]);
    waiting[0]->CheckRollback(TsError);
}

TEST_F(CheckTest, CandidatesNotReturnedKeepNoRecords) {
    CMachine* m = Machine();
    m->PutSpace(2);
    CMachine* closed = Machine();
    closed->setRestGate(-1);
    CTech* t = Tech({m, closed});
    CStationJob* a = Placed(P(t, 1));
    CDate d;
    bool pending = false;
    EXPECT_EQ(m->NextTransferableJob(nullptr, &d, &pending, -1, nullptr), nullptr);
    EXPECT_EQ(a->GetLastTransferStatus(), TsPassSupply);
    EXPECT_EQ(a->GetCheckLength(), 0);
    // the gate reopens: the job moves again
    closed->setRestGate(0);
    a->setLastTransferStatus(TsAble);
    EXPECT_EQ(m->NextTransferableJob(nullptr, &d, &pending, -1, nullptr), a);
    EXPECT_EQ(a->GetCheckLength(), 1);
    a->CheckRollback(TsError);
    // every job at its last pass: none
    CTech* u = Tech({closed});
    closed->setRestGate(0);
    CStationJob* at = Placed(P(u, 1));
    EXPECT_EQ(closed->NextTransferableJob(nullptr, &d, &pending, -1, nullptr), nullptr);
    EXPECT_EQ(at->GetCheckLength(), 0);
}

// ---- blocking and killing ----

TEST_F(CheckTest, BlockableAndUnblockable) {
    CMachine* m = Machine();
    CTech* t = Tech({m});
    EXPECT_FALSE(m->Blockable());
    m->PutBlocking(true);
    EXPECT_FALSE(m->Blockable());  // no job
    CStationJob* sj = Placed(P(t, 1));
    EXPECT_TRUE(m->Blockable());
    m->Block();
    EXPECT_TRUE(m->GetBlockState());
    EXPECT_FALSE(m->Blockable());
    EXPECT_FALSE(m->UnBlockable());
    sj->TurnBusy(SjBusy, nullptr);
    EXPECT_TRUE(m->UnBlockable());
    m->Block();
    EXPECT_FALSE(m->GetBlockState());
    sj->TurnBusy(SjReady, nullptr);
    m->Block();
    m->PutBlocking(false);
    EXPECT_TRUE(m->UnBlockable());
    m->Block();
    EXPECT_FALSE(m->GetBlockState());
}

TEST_F(CheckTest, BestKillableJob) {
    CMachine* m = Machine();
    m->PutSpace(5);
    CTech* t = Tech({m});
    EXPECT_EQ(m->BestKillableJob(), nullptr);
    CStationJob* a = Placed(P(t, 1));
    CStationJob* b = Placed(P(t, 1));
    a->TurnBusy(SjBusy, nullptr);
    EXPECT_EQ(m->BestKillableJob(), b);
    m->PutOutput(1);
    EXPECT_EQ(m->BestKillableJob(), a);
    m->PutOutput(-1);
    b->TurnBusy(SjBusy, nullptr);
    EXPECT_EQ(m->BestKillableJob(), a);
    // unsupplied and size 0 are no candidates
    a->GetJob()->PutFBT(100);
    b->GetJob()->PutSize(0);
    EXPECT_EQ(m->BestKillableJob(), nullptr);
}

// ---- placing through branches ----

TEST_F(CheckTest, PlacingWithoutCheckTakesTheHandedOutDirections) {
    CMachine* m1 = Machine();
    CMachine* m2 = Machine();
    CQueue* q = Queue();
    auto* inner = new (BranchAdmin) CBranch;
    auto* outer = new (BranchAdmin) CBranch;
    techs.push_back(inner);
    techs.push_back(outer);
    inner->AppendStep(m1);
    inner->AppendStep(m2);
    outer->AppendStep(inner);
    outer->AppendStep(q);
    CTech* t = Tech({outer});
    // outer hands out inner, then q; inner hands out m1, then m2
    const CObject* expected[] = {m1, q, m2, q};
    for (const CObject* at : expected) {
        CStationJob* sj = Placed(P(t, 1));
        ASSERT_NE(sj, nullptr);
        EXPECT_EQ(sj->GetStation(), at);
        // the route: the directions taken above the step into the branch
        EXPECT_EQ(sj->GetStack()->Last()->GetPass(), P(t, 1));
        EXPECT_EQ(sj->GetStack()->Length(), at == q ? 2 : 3);
    }
    // a branch met twice in one placement, or one handing out nothing,
    // places nothing
    auto* loop = new (BranchAdmin) CBranch;
    techs.push_back(loop);
    loop->AppendStep(outer);
    outer->SetActiveDir(1);
    inner->ReplaceStep(loop, 1);
    inner->SetActiveDir(1);
    EXPECT_EQ(Placed(P(t, 1)), nullptr);
    auto* empty = new (BranchAdmin) CBranch;
    techs.push_back(empty);
    EXPECT_EQ(Placed(P(Tech({empty}), 1)), nullptr);
}

// ---- transfer ----

TEST_F(CheckTest, TransferBuildsTheStacks) {
    CQueue* q = Queue();
    CMachine* m1 = Machine();
    CMachine* m2 = Machine();
    CTech* call = Tech({q});     // an outer routing
    CTech* t = Tech({m1, m2});   // the routing the job stands in
    CTech* sub = Tech({m2, q});  // a sub-routing entered on the way
    // job at m1: [t/1, call/1]
    auto* s = new CStack;
    s->Push(P(call, 1));
    s->Push(P(t, 1));
    CStationJob* sj = Job()->Place(s, nullptr, -1);
    ASSERT_NE(sj, nullptr);
    CDate d;
    ASSERT_EQ(sj->CheckTransfer(&d, nullptr, -1, TsAble), TsAble);
    CStack* rest = CStack::Clone(sj->GetStack());
    int index = 1;
    ASSERT_EQ(rest->NextPass(&index), P(t, 2));
    CStationJob* in = sj->Transfer(false, rest, 0);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->GetStation(), m2);
    ASSERT_EQ(in->GetStack()->Length(), 2);
    EXPECT_EQ(in->GetStack()->First()->GetPass(), P(t, 2));
    EXPECT_EQ(in->GetStack()->Last()->GetPass(), P(call, 1));
    EXPECT_EQ(sj->GetCheckLength(), 0);
    EXPECT_EQ(m2->GetCheckedLoad(), 0.0);
    EXPECT_EQ(m2->GetLengthOn(BsqAll, PsqAll), 1);

    // a technology record with two station records nested in it: each
    // station gets its own stack [station pass, technology pass, E0...]
    CJob* job = Job();
    CStationJob* link = job->GetCheckLink();
    auto* route = new CStack;
    route->Push(P(call, 1));
    route->Push(P(t, 1));  // the pass being left
    link->AttachStack(route);
    CStationJobCont* rec = link->CheckedTech(sub, P(t, 2), nullptr);
    m2->PutSpace(3);
    ASSERT_EQ(m2->CheckEnter(link, P(sub, 1), rec, &d, -1, nullptr), TsAble);
    ASSERT_EQ(q->CheckEnter(link, P(sub, 2), rec, &d, -1, nullptr), TsAble);
    EXPECT_EQ(link->GetCheckLength(), 3);
    CStationJob* tentative = link->GetCheckedStations()->Last()->GetStationJob();
    EXPECT_EQ(tentative->GetCheckStackLength(), 3);  // itself, the record, call/1
    EXPECT_EQ(tentative->GetCheckStackEntry(2), rec->GetStationJob());
    EXPECT_EQ(rec->GetStationJob()->GetCheckStackParallel(), 1);
    EXPECT_EQ(sj->NextCheckStackEntry(nullptr), nullptr);  // placed: no check stack
    CStack* e0 = link->DetachStack();
    e0->Pop();
    CStationJob* last = link->Transfer(false, e0, 0);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetStation(), q);
    ASSERT_EQ(job->countStations(), 2);
    std::vector<std::vector<CPass*>> got;
    for (CStationJob* x = job->FirstStation(); x; x = job->NextStation(x)) {
        std::vector<CPass*> passes;
        for (CStackEntry* e = x->GetStack()->First(); e; e = e->NextRight())
            passes.push_back(e->GetPass());
        got.push_back(passes);
    }
    EXPECT_EQ(got[0], (std::vector<CPass*>{P(sub, 1), P(t, 2), P(call, 1)}));
    EXPECT_EQ(got[1], (std::vector<CPass*>{P(sub, 2), P(t, 2), P(call, 1)}));
    EXPECT_EQ(link->GetCheckLength(), 0);
    EXPECT_EQ(q->GetCheckedLoad(), 0.0);
}

TEST_F(CheckTest, EnterWithCheckAndCreated) {
    CMachine* m = Machine();
    CTech* t = Tech({m});
    P(t, 1)->PutTime(20);
    auto* s = new CStack;
    s->Push(P(t, 1));
    CJob* job = Job();
    CStationJob* sj = job->Place(s, nullptr, -1, true);
    ASSERT_NE(sj, nullptr);
    EXPECT_EQ(sj->GetRest(), 20);
    EXPECT_EQ(sj->IsBusy(), SjBusy);
    EXPECT_EQ(job->GetCheckLink()->GetCheckLength(), 0);
    // a refused check enters nothing
    auto* s2 = new CStack;
    s2->Push(P(t, 1));
    EXPECT_EQ(Job()->Place(s2, nullptr, -1, true), nullptr);
    EXPECT_EQ(m->GetLengthOn(BsqAll, PsqAll), 1);
    EXPECT_EQ(m->GetCheckedLoad(), 0.0);
    // a created entry completes like a transfer
    m->PutSpace(2);
    CStationJob* c = m->Enter(Job(), nullptr, EnterCreated);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(m->GetLengthOn(BsqAll, PsqAll), 2);
}

}  // namespace
