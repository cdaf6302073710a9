// Branch entry checks: candidates by date and load, the rollback of what a
// check recorded, the pre-tests, cycles, and branch targets in the transfer
// check, the transfer and job placement.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "branch.h"
#include "csearch.h"
#include "date.h"
#include "distrib.h"
#include "engine_fixture.h"
#include "event.h"
#include "job.h"
#include "model_fixture.h"
#include "net.h"
#include "stack.h"
#include "station.h"
#include "stdown.h"
#include "stjob.h"
#include "tech.h"

namespace {

using namespace tav;

class BranchCheckTest : public ModelTest {
  protected:
    void TearDown() override {
        BranchResetCheck();
        DeleteJobs();
        DeleteStations();
        // later ones reference earlier ones
        for (auto t = techs.rbegin(); t != techs.rend(); ++t) delete *t;
        techs.clear();
        ModelTest::TearDown();
    }
    CMachine* Machine(double space = 1) {
        CMachine* m = ModelTest::Machine();
        m->PutSpace(space);
        return m;
    }
    // A branch of the type and parallel values over targets; conditional
    // positions marked.
    CBranch* Branch(BranchType type, int min, int max, std::vector<CObject*> targets,
                    std::vector<int> conditional = {}) {
        CBranch* b = ModelTest::Branch(targets);
        for (int i : conditional) b->GetStep(i)->PutConditional(1);
        b->PutType(type);
        b->PutParallelMin(min);
        b->PutParallelMax(max);
        return b;
    }
    // A job placed at the first step of a new technology over at.
    CStationJob* Occupy(CStation* at, double size = 1) {
        auto* s = new CStack;
        s->Push(P(Tech({at}), 1));
        CJob* j = Job();
        j->PutSize(size);
        return j->Place(s, nullptr, -1);
    }
    // The entry check of b reached by the route step of a new technology.
    TransferStatus Check(CBranch* b, CStationJob* link, CDate* date, bool reentry = false) {
        CPass* pass = P(Tech({b}), 1);
        bool pending = false;
        return b->CheckEnter(link, &pass, nullptr, date, -1, &pending, reentry);
    }
    // The stations of the station records in check order.
    static std::vector<CObject*> Recorded(CStationJob* link) {
        std::vector<CObject*> got;
        for (CStationJobCont* r = link->GetCheckedStations()->First(); r; r = r->NextRight())
            got.push_back(r->GetStation());
        return got;
    }
};

TEST_F(BranchCheckTest, SortTriesTheActiveDirectionOnlyAndRollbackRestoresIt) {
    CMachine* a = Machine();
    CMachine* b = Machine();
    CMachine* c = Machine();
    CBranch* br = Branch(BtSort, 1, 1, {a, b, c});
    Occupy(a);
    CStationJob* link = Job()->GetCheckLink();
    CDate d;
    d.Put(0LL);
    EXPECT_EQ(Check(br, link, &d), TsSpace);
    EXPECT_EQ(br->GetActiveDir(), 2);
    EXPECT_FALSE(br->IsUnderCheck());
    link->CheckRollback(TsError);
    EXPECT_EQ(br->GetActiveDir(), 1);
    EXPECT_EQ(link->GetCheckLength(), 0);
    // the next direction takes the job: the branch's record, then the
    // station's under it
    br->SetActiveDir(2);
    ASSERT_EQ(Check(br, link, &d), TsAble);
    ASSERT_EQ(Recorded(link), (std::vector<CObject*>{br, b}));
    CStationJobCont* own = link->GetCheckedStations()->First();
    EXPECT_EQ(own->NextRight()->GetStackParent(), own);
    EXPECT_EQ(b->GetCheckedLoad(), 1.0);
    EXPECT_EQ(br->GetActiveDir(), 3);
    link->CheckRollback(TsError);
    EXPECT_EQ(b->GetCheckedLoad(), 0.0);
    EXPECT_EQ(br->GetActiveDir(), 2);
}

TEST_F(BranchCheckTest, LoadBranchPicksDateThenLoadThenFirstTried) {
    struct Case {
        const char* what;
        int gate[3];
        int jobs[3];
        int want;
    };
    const Case cases[] = {
        {"earliest date", {30, 10, 20}, {0, 0, 0}, 2},
        {"equal dates: lower load", {0, 0, 0}, {2, 1, 3}, 2},
        {"equal date and load: first tried", {0, 0, 0}, {1, 1, 1}, 1},
        {"date before load", {0, 5, 0}, {3, 0, 2}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CObject*> ms;
        for (int i = 0; i < 3; i++) {
            CMachine* m = Machine(10);
            m->setRestGate(c.gate[i]);
            for (int k = 0; k < c.jobs[i]; k++) Occupy(m);
            ms.push_back(m);
        }
        CBranch* br = Branch(BtLoad, 1, 1, ms);
        CStationJob* link = Job()->GetCheckLink();
        CDate d;
        d.Put(0LL);
        ASSERT_EQ(Check(br, link, &d), TsAble);
        EXPECT_EQ(Recorded(link), (std::vector<CObject*>{br, ms[c.want - 1]}));
        EXPECT_EQ(d.Get(), c.gate[c.want - 1]);
        link->CheckRollback(TsError);
        for (CObject* m : ms) EXPECT_EQ(static_cast<CStation*>(m)->GetCheckedLoad(), 0.0);
    }
}

TEST_F(BranchCheckTest, AllDirectionsAndTheirFailures) {
    // all/all with one refusing direction: its status, the rest for the
    // caller's rollback
    CMachine* a = Machine();
    CMachine* b = Machine();
    CMachine* c = Machine();
    Occupy(b);
    CBranch* br = Branch(BtLoad, -1, -1, {a, b, c});
    CStationJob* link = Job()->GetCheckLink();
    CDate d;
    d.Put(0LL);
    EXPECT_EQ(Check(br, link, &d), TsSpace);
    link->CheckRollback(TsError);
    for (CMachine* m : {a, b, c}) EXPECT_EQ(m->GetCheckedLoad(), 0.0);
    // a direction that can never be entered is dropped without failure:
    // too few candidates then give branchzero
    b->FirstJob()->UnPlace();
    b->setRestGate(-1);
    EXPECT_EQ(Check(br, link, &d), TsBranchZero);
    link->CheckRollback(TsError);
    // all never enterable: branchzero as well
    CBranch* one = Branch(BtSort, 1, 1, {b});
    EXPECT_EQ(Check(one, link, &d), TsBranchZero);
    link->CheckRollback(TsError);
    EXPECT_EQ(b->GetCheckedLoad(), 0.0);
    // all/all over working directions: a record per direction
    b->setRestGate(0);
    ASSERT_EQ(Check(br, link, &d), TsAble);
    EXPECT_EQ(Recorded(link), (std::vector<CObject*>{br, a, b, c}));
    link->CheckRollback(TsError);
}

TEST_F(BranchCheckTest, UnderCheckAnswersRecursionUnlessReentered) {
    CMachine* a = Machine();
    CBranch* br = Branch(BtSort, 1, 1, {a});
    CStationJob* link = Job()->GetCheckLink();
    CDate d;
    d.Put(0LL);
    br->PutUnderCheck(true);
    EXPECT_EQ(Check(br, link, &d), TsRecursion);
    EXPECT_EQ(link->GetCheckLength(), 0);
    EXPECT_EQ(Check(br, link, &d, true), TsAble);
    // the outer check's mark stays
    EXPECT_TRUE(br->IsUnderCheck());
    link->CheckRollback(TsError);
    br->CheckReset();
    // no pass, no job
    CPass* none = nullptr;
    EXPECT_EQ(br->CheckEnter(link, &none, nullptr, &d, -1, nullptr, false), TsError);
    EXPECT_EQ(br->CheckEnter(link, nullptr, nullptr, &d, -1, nullptr, false), TsError);
    auto* bare = new CStationJob;
    CPass* pass = P(Tech({br}), 1);
    EXPECT_EQ(br->CheckEnter(bare, &pass, nullptr, &d, -1, nullptr, false), TsError);
    delete bare;
    // a job not yet supplied
    CJob* later = Job();
    later->PutFBT(100);
    EXPECT_EQ(Check(br, later->GetCheckLink(), &d), TsJobSupply);
    later->GetCheckLink()->CheckRollback(TsError);
}

TEST_F(BranchCheckTest, FullListWithinTheDateStopsTheAttempts) {
    CMachine* a = Machine();
    CMachine* b = Machine();
    CMachine* c = Machine();
    CBranch* br = Branch(BtLoad, 1, 1, {a, b, c});
    CStationJob* link = Job()->GetCheckLink();
    // with a date: the first direction fits at once, the rest is not tried
    CDate d;
    d.Put(0LL);
    ASSERT_EQ(Check(br, link, &d), TsAble);
    EXPECT_EQ(br->GetActiveDir(), 2);
    link->CheckRollback(TsError);
    // without one every direction is tried
    ASSERT_EQ(Check(br, link, nullptr), TsAble);
    EXPECT_EQ(br->GetActiveDir(), 1);
    EXPECT_EQ(Recorded(link), (std::vector<CObject*>{br, a}));
    link->CheckRollback(TsError);
}

TEST_F(BranchCheckTest, DirectionTriedTwiceIsKeptOnce) {
    // load over A (conditional), B, C (conditional), D: the attempts go
    // A, B, D, B
    CMachine* a = Machine();
    CMachine* b = Machine(5);
    CMachine* c = Machine();
    CMachine* dm = Machine(5);
    Occupy(a);
    // B's second try has the lower load than D
    Occupy(dm);
    CBranch* br = Branch(BtLoad, -1, -1, {a, b, c, dm}, {1, 3});
    CStationJob* link = Job()->GetCheckLink();
    ASSERT_EQ(Check(br, link, nullptr), TsAble);
    EXPECT_EQ(Recorded(link), (std::vector<CObject*>{br, b, dm}));
    EXPECT_EQ(b->GetCheckedLoad(), 1.0);
    link->CheckRollback(TsError);
    EXPECT_EQ(b->GetCheckedLoad(), 0.0);
}

TEST_F(BranchCheckTest, DroppedCandidateWithdrawsNestedRecords) {
    // the outer load branch first keeps the direction into the inner
    // branch, then a direction with an earlier date displaces it
    CMachine* m1 = Machine();
    CMachine* m2 = Machine();
    CMachine* m3 = Machine();
    m1->setRestGate(50);
    CBranch* inner = Branch(BtSort, 1, 1, {m1, m3});
    CBranch* outer = Branch(BtLoad, 1, 1, {inner, m2});
    CStationJob* link = Job()->GetCheckLink();
    ASSERT_EQ(Check(outer, link, nullptr), TsAble);
    EXPECT_EQ(Recorded(link), (std::vector<CObject*>{outer, m2}));
    EXPECT_EQ(m1->GetCheckedLoad(), 0.0);
    EXPECT_EQ(m1->GetCheckedJobs()->ListLength(), 0);
    // the inner branch has its direction back
    EXPECT_EQ(inner->GetActiveDir(), 1);
    EXPECT_FALSE(inner->IsUnderCheck());
    link->CheckRollback(TsError);
    // kept, the nested records stand under the inner branch's record
    m1->setRestGate(0);
    m2->setRestGate(50);
    ASSERT_EQ(Check(outer, link, nullptr), TsAble);
    ASSERT_EQ(Recorded(link), (std::vector<CObject*>{outer, inner, m1}));
    CStationJobCont* r = link->GetCheckedStations()->First()->NextRight();
    EXPECT_EQ(r->GetStackParent(), link->GetCheckedStations()->First());
    EXPECT_EQ(r->NextRight()->GetStackParent(), r);
    EXPECT_EQ(inner->GetActiveDir(), 2);
    link->CheckRollback(TsError);
    EXPECT_EQ(inner->GetActiveDir(), 1);
}

TEST_F(BranchCheckTest, InfiniteLoadSaturatesTheLoadFigure) {
    CMachine* a = Machine(-1);
    CMachine* b = Machine(5);
    Occupy(a, HUGE_VAL);
    Occupy(b);
    CBranch* br = Branch(BtLoad, 1, 1, {a, b});
    CStationJob* link = Job()->GetCheckLink();
    ASSERT_EQ(Check(br, link, nullptr), TsAble);
    EXPECT_EQ(Recorded(link), (std::vector<CObject*>{br, b}));
    link->CheckRollback(TsError);
}

TEST_F(BranchCheckTest, CyclesAnswerAsRecursionAndLeaveNoMark) {
    CMachine* m = Machine();
    CBranch* b1 = Branch(BtSort, 1, 1, {});
    CBranch* b2 = Branch(BtSort, 1, 1, {b1});
    b1->AppendStep(b2);
    b1->AppendStep(m);
    b1->PutParallelMin(1);
    CStationJob* link = Job()->GetCheckLink();
    CDate d;
    d.Put(0LL);
    EXPECT_EQ(Check(b1, link, &d), TsRecursion);
    EXPECT_FALSE(b1->IsUnderCheck());
    EXPECT_FALSE(b2->IsUnderCheck());
    link->CheckRollback(TsError);
    // the pre-tests count the cycle's direction as failed, the station's as
    // fine
    std::vector<CSpaceClaim> claims;
    b1->PutParallelMin(2);
    EXPECT_EQ(b1->precheckSpace(link, &claims), TsSpace);
    EXPECT_EQ(m->GetCheckedLoad(), 0.0);
    bool pending = true;
    EXPECT_EQ(b1->precheckStationDown(link, &pending), TsToDown);
    EXPECT_FALSE(pending);
    b1->PutParallelMin(1);
    b1->PutType(BtLoad);
    EXPECT_EQ(b1->precheckSpace(link, &claims), TsAble);
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(claims[0].station, m);
    m->uncheckLoad(claims[0].load);
    EXPECT_EQ(b1->precheckStationDown(link, &pending), TsAble);
    // kept marks stay until the reset
    BranchKeepCheck();
    b1->SetActiveDir(2);
    b1->PutType(BtSort);
    EXPECT_EQ(Check(b1, link, &d), TsAble);
    EXPECT_TRUE(b1->IsUnderCheck());
    EXPECT_EQ(Check(b1, link, &d), TsRecursion);
    BranchResetCheck();
    EXPECT_FALSE(b1->IsUnderCheck());
    link->CheckRollback(TsError);
}

TEST_F(BranchCheckTest, DeepChainAnswersAsACycle) {
    CMachine* m = Machine(100);
    CObject* target = m;
    for (int i = 0; i < 1100; i++) target = Branch(BtSort, 1, 1, {target});
    auto* top = static_cast<CBranch*>(target);
    CStationJob* link = Job()->GetCheckLink();
    CDate d;
    d.Put(0LL);
    EXPECT_EQ(Check(top, link, &d), TsRecursion);
    link->CheckRollback(TsError);
    std::vector<CSpaceClaim> claims;
    EXPECT_EQ(top->precheckSpace(link, &claims), TsSpace);
    EXPECT_EQ(m->GetCheckedLoad(), 0.0);
    // within the bound the chain is checked through
    CObject* short_ = m;
    for (int i = 0; i < 50; i++) short_ = Branch(BtSort, 1, 1, {short_});
    EXPECT_EQ(Check(static_cast<CBranch*>(short_), link, &d), TsAble);
    EXPECT_EQ(link->GetCheckLength(), 51);
    link->CheckRollback(TsError);
}

TEST_F(BranchCheckTest, PrecheckSpaceGivesBackEachClaim) {
    CMachine* m = Machine(3);
    CMachine* full = Machine();
    Occupy(full);
    // another check's claim stays
    CStationJob* other = Job()->GetCheckLink();
    CDate d;
    ASSERT_EQ(m->CheckEnter(other, P(Tech({m}), 1), nullptr, &d, -1, nullptr), TsAble);
    CBranch* br = Branch(BtSort, -1, -1, {m, m});
    CStationJob* link = Job()->GetCheckLink();
    std::vector<CSpaceClaim> claims;
    EXPECT_EQ(br->precheckSpace(link, &claims), TsAble);
    EXPECT_EQ(claims.size(), 2u);
    EXPECT_EQ(m->GetCheckedLoad(), 3.0);
    for (const CSpaceClaim& c : claims) c.station->uncheckLoad(c.load);
    EXPECT_EQ(m->GetCheckedLoad(), 1.0);
    // a failed direction gives its claim back at once
    claims.clear();
    m->PutSpace(2);
    EXPECT_EQ(br->precheckSpace(link, &claims), TsSpace);
    EXPECT_EQ(m->GetCheckedLoad() - claims.size(), 1.0);
    for (const CSpaceClaim& c : claims) c.station->uncheckLoad(c.load);
    EXPECT_EQ(m->GetCheckedLoad(), 1.0);
    // inside a load branch that keeps one direction the check counts the
    // job at a station once: so does the pre-test
    claims.clear();
    EXPECT_EQ(Branch(BtLoad, 1, 1, {m, m})->precheckSpace(link, &claims), TsAble);
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(m->GetCheckedLoad(), 2.0);
    m->uncheckLoad(claims[0].load);
    // one that keeps them all puts the job there twice
    claims.clear();
    EXPECT_EQ(Branch(BtLoad, -1, -1, {m, m})->precheckSpace(link, &claims), TsSpace);
    for (const CSpaceClaim& c : claims) c.station->uncheckLoad(c.load);
    EXPECT_EQ(m->GetCheckedLoad(), 1.0);
    // a sort branch looks past a full first direction (its check may take
    // the next), and fails only when none has space
    claims.clear();
    CBranch* sort = Branch(BtSort, 1, 1, {full, m});
    EXPECT_EQ(sort->precheckSpace(link, &claims), TsAble);
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(claims[0].station, m);
    m->uncheckLoad(claims[0].load);
    claims.clear();
    EXPECT_EQ(Branch(BtSort, 1, 1, {full, full})->precheckSpace(link, &claims), TsSpace);
    EXPECT_TRUE(claims.empty());
    // the entry of a technology is not pre-tested: after a full direction
    // it still counts as free
    claims.clear();
    CBranch* through = Branch(BtLoad, 1, 1, {full, Tech({full})});
    EXPECT_EQ(through->precheckSpace(link, &claims), TsAble);
    EXPECT_TRUE(claims.empty());
    other->CheckRollback(TsError);
    EXPECT_EQ(m->GetCheckedLoad(), 0.0);
}

TEST_F(BranchCheckTest, PrecheckDownCountsDirectionsWithoutInputDown) {
    CMachine* a = Machine();
    CMachine* b = Machine();
    CStationDown* down = a->DownAdd("d");
    down->PutDate(40);
    down->PutLock(DlInput);
    down->PutDown(true);
    CStationJob* link = Job()->GetCheckLink();
    struct Case {
        int min;
        TransferStatus want;
    };
    for (const Case& c : {Case{1, TsAble}, Case{2, TsToDown}}) {
        CBranch* br = Branch(BtLoad, c.min, 2, {a, b});
        bool pending = false;
        EXPECT_EQ(br->precheckStationDown(link, &pending), c.want);
        EXPECT_TRUE(pending);
    }
    down->PutDate(-1);
    bool pending = true;
    EXPECT_EQ(Branch(BtSort, 2, 2, {a, b})->precheckStationDown(link, &pending), TsToDown);
    EXPECT_FALSE(pending);
    // a sort branch's check may start at the second direction
    EXPECT_EQ(Branch(BtSort, 1, 1, {a, b})->precheckStationDown(link, &pending), TsAble);
    EXPECT_FALSE(pending);
    EXPECT_EQ(Branch(BtSort, 1, 1, {a, a})->precheckStationDown(link, &pending), TsToDown);
    EXPECT_FALSE(pending);
    // a technology's entry counts as free, also after a direction that is down
    EXPECT_EQ(Branch(BtLoad, 2, 2, {a, Tech({a})})->precheckStationDown(link, &pending), TsToDown);
    EXPECT_EQ(Branch(BtLoad, 1, 1, {a, Tech({a})})->precheckStationDown(link, &pending), TsAble);
}

TEST_F(BranchCheckTest, RandomDrawsOncePerAttemptAndRollbackKeepsTheGenerator) {
    CMachine* a = Machine();
    CMachine* b = Machine();
    CBranch* br = Branch(BtRandom, 1, 1, {a, b});
    br->PutProb(2, 0.5);
    NextRnd01();
    CStationJob* link = Job()->GetCheckLink();
    const int32_t seed = 12345;
    Random01->PutState(seed);
    NextRnd01();
    const int32_t afterOne = Random01->GetState();
    Random01->PutState(seed);
    br->SetActiveDir(1);
    CDate d;
    d.Put(0LL);
    ASSERT_EQ(Check(br, link, &d), TsAble);
    const int moved = br->GetActiveDir();
    EXPECT_EQ(Random01->GetState(), afterOne);
    link->CheckRollback(TsError);
    EXPECT_EQ(br->GetActiveDir(), 1);
    EXPECT_EQ(Random01->GetState(), afterOne);
    EXPECT_GE(moved, 1);
    // a full first direction: the one attempt fails
    Occupy(a);
    Random01->PutState(seed);
    EXPECT_EQ(Check(br, link, &d), TsSpace);
    link->CheckRollback(TsError);
    EXPECT_EQ(Random01->GetState(), afterOne);
}

// ---- branch targets of the transfer check, transfer and placement ----

TEST_F(BranchCheckTest, TransferIntoParallelDirections) {
    CQueue* q = new CQueue;
    stations.push_back(q);
    CMachine* a = Machine();
    CMachine* b = Machine();
    CBranch* br = Branch(BtLoad, -1, -1, {a, b});
    CTech* t = Tech({q, br});
    auto* s = new CStack;
    s->Push(P(t, 1));
    CJob* job = Job();
    CStationJob* sj = job->Place(s, nullptr, -1);
    ASSERT_NE(sj, nullptr);
    CDate d;
    ASSERT_EQ(sj->CheckTransfer(&d, nullptr, -1, TsAble), TsAble);
    EXPECT_EQ(Recorded(sj), (std::vector<CObject*>{br, a, b}));
    // the pre-test of a space obstacle claims nothing for good
    sj->setLastTransferStatus(TsSpace);
    bool down = false;
    EXPECT_EQ(sj->precheckTransfer(&down, -1), TsAble);
    EXPECT_EQ(a->GetCheckedLoad(), 0.0);
    Occupy(b);
    EXPECT_EQ(sj->precheckTransfer(&down, -1), TsSpace);
    EXPECT_EQ(b->GetCheckedLoad(), 0.0);
    sj->CheckRollback(TsError);
    b->FirstJob()->UnPlace();
    ASSERT_EQ(sj->CheckTransfer(&d, nullptr, -1, TsAble), TsAble);
    CStack* rest = sj->Release()->DetachStack();
    int counter = 1;
    rest->NextPass(&counter);
    CStationJob* last = sj->Transfer(false, rest, 0);
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(job->countStations(), 2);
    // each stay: the direction's pass, then the branch's pass
    for (int i = 1; i <= 2; i++) {
        CStationJob* at = job->GetJobContIndex(i);
        ASSERT_EQ(at->GetStack()->Length(), 2);
        EXPECT_EQ(at->GetStack()->First()->GetPass(), P(br, i));
        EXPECT_EQ(at->GetStack()->Last()->GetPass(), P(t, 2));
        EXPECT_EQ(at->GetParallelCount(), 1);
    }
    delete sj;
    // an output-lock down at one direction holds the partner
    CStationDown* down2 = a->DownAdd("o");
    down2->PutLock(DlOutput);
    down2->PutDate(0);
    a->DownExecTurn();
    ASSERT_TRUE(down2->GetDown());
    CStationJob* atB = job->IsInStation(b);
    EXPECT_EQ(atB->GetParallelDown(), down2);
    EXPECT_EQ(b->CheckLeave(atB, nullptr), TsPDown);
}

TEST_F(BranchCheckTest, ParallelPartnersReturnOrHold) {
    CQueue* q = new CQueue;
    CQueue* q2 = new CQueue;
    stations.push_back(q);
    stations.push_back(q2);
    CMachine* a = Machine();
    CMachine* b = Machine();
    CBranch* br = Branch(BtLoad, -1, -1, {a, b});
    CTech* t = Tech({q, br, q2});
    auto* s = new CStack;
    s->Push(P(t, 1));
    CJob* job = Job();
    CStationJob* sj = job->Place(s, nullptr, -1);
    CDate d;
    ASSERT_EQ(sj->CheckTransfer(&d, nullptr, -1, TsAble), TsAble);
    CStack* rest = sj->Release()->DetachStack();
    int counter = 1;
    rest->NextPass(&counter);
    ASSERT_NE(sj->Transfer(false, rest, 0), nullptr);
    delete sj;
    CStationJob* atA = job->IsInStation(a);
    CStationJob* atB = job->IsInStation(b);
    // a partner still busy holds the other where the station holds
    atB->PutRest(50);
    a->PutHold(true);
    EXPECT_EQ(atA->CheckTransfer(&d, nullptr, -1, TsAble), TsHold);
    a->PutHold(false);
    // the first to go returns into nothing; the last goes on
    atB->TurnBusy(SjReady, nullptr);
    ASSERT_EQ(atA->CheckTransfer(&d, nullptr, -1, TsAble), TsAble);
    EXPECT_TRUE(atA->CanLeave());
    EXPECT_EQ(atA->GetCheckLength(), 0);
    delete atA->Release();
    ASSERT_EQ(atB->CheckTransfer(&d, nullptr, -1, TsAble), TsAble);
    EXPECT_EQ(Recorded(atB), (std::vector<CObject*>{q2}));
    atB->CheckRollback(TsError);
}

TEST_F(BranchCheckTest, LoadsHeldByAPartnersDownSurviveARecount) {
    CQueue* q = new CQueue;
    stations.push_back(q);
    CMachine* a = Machine();
    CMachine* b = Machine(-1);
    CBranch* br = Branch(BtLoad, -1, -1, {a, b});
    CTech* t = Tech({q, br});
    auto* s = new CStack;
    s->Push(P(t, 1));
    CJob* job = Job();
    CStationJob* sj = job->Place(s, nullptr, -1);
    CDate d;
    ASSERT_EQ(sj->CheckTransfer(&d, nullptr, -1, TsAble), TsAble);
    CStack* rest = sj->Release()->DetachStack();
    int counter = 1;
    rest->NextPass(&counter);
    ASSERT_NE(sj->Transfer(false, rest, 0), nullptr);
    delete sj;
    CStationDown* down = a->DownAdd("o");
    down->PutLock(DlOutput);
    down->PutDate(0);
    a->DownExecTurn();
    ASSERT_EQ(job->IsInStation(b)->GetParallelDown(), down);
    auto held = [&] {
        CHashEntry* e = b->GetDownLoads()->Find(down->GetId());
        return e ? static_cast<CStationLoad*>(e->GetPointerValue())->GetLoad() : -1.0;
    };
    EXPECT_EQ(held(), 1.0);
    // a huge load leaves a rounding residue: taking it out recounts
    CStationJob* huge = Occupy(b, 1e17);
    Occupy(b);
    huge->UnPlace();
    EXPECT_EQ(b->GetLoad(BsqAll, PsqAll), 2.0);
    EXPECT_EQ(held(), 1.0);
}

TEST_F(BranchCheckTest, PlaceAndCheckThroughABranch) {
    CMachine* a = Machine();
    CMachine* b = Machine();
    CBranch* br = Branch(BtSort, 1, 1, {a, b});
    CTech* t = Tech({br});
    auto route = [&] {
        auto* s = new CStack;
        s->Push(P(t, 1));
        return s;
    };
    CJob* job = Job();
    CDate d;
    CStack* s = route();
    bool pending = false;
    EXPECT_EQ(job->CheckEnter(s, nullptr, &d, &pending), TsAble);
    EXPECT_EQ(Recorded(job->GetCheckLink()), (std::vector<CObject*>{br, a}));
    job->GetCheckLink()->CheckRollback(TsError);
    delete s;
    // placing with check: the direction's station, the branch's pass around
    CStationJob* sj = job->Place(route(), nullptr, 5, true);
    ASSERT_NE(sj, nullptr);
    EXPECT_EQ(sj->GetStation(), a);
    EXPECT_EQ(sj->GetStack()->Length(), 2);
    EXPECT_EQ(job->GetCheckLink()->GetCheckLength(), 0);
    // a refused branch leaves nothing behind
    CJob* other = Job();
    Occupy(b);
    EXPECT_EQ(other->Place(route(), nullptr, -1, true), nullptr);
    EXPECT_EQ(other->countStations(), 0);
    EXPECT_EQ(other->GetCheckLink()->GetCheckLength(), 0);
    EXPECT_EQ(br->GetActiveDir(), 2);
}

TEST_F(BranchCheckTest, EventIntoABranchIsTestedAndRolledBack) {
    CMachine* a = Machine();
    CMachine* b = Machine();
    CBranch* br = Branch(BtSort, 1, 1, {a, b});
    CTech* t = Tech({br});
    CJob* job = Job();
    auto* e = new CEvent;
    e->PutType(EvTransf);
    e->PutJob(job);
    e->PutToPass(P(t, 1));
    e->GetDate().Put(0LL);
    EXPECT_EQ(e->IsExecutable(), 1);
    EXPECT_EQ(job->GetCheckLink()->GetCheckLength(), 0);
    EXPECT_EQ(br->GetActiveDir(), 1);
    EXPECT_EQ(a->GetCheckedLoad(), 0.0);
    // the active direction full: not executable, nothing left behind
    Occupy(a);
    EXPECT_EQ(e->IsExecutable(), 0);
    EXPECT_EQ(job->GetCheckLink()->GetCheckLength(), 0);
    EXPECT_EQ(br->GetActiveDir(), 1);
    delete e;
}

TEST_F(BranchCheckTest, NeedOfTheBranchStepIsCheckedCreditedAndDebited) {
    CMachine* a = Machine();
    CMachine* m = Machine(10);
    CTech* parts = Tech({m});
    CBranch* br = Branch(BtSort, 1, 1, {a});
    CTech* t = Tech({br});
    auto* n = new (NetAdmin) CNet;
    const ObjRef net(n);
    n->AppendNeed(parts);
    n->PutStep(1, parts->GetStep(1));
    n->PutQuantity(1, 2);
    t->GetStep(1)->PutNetNeed(n);
    auto route = [&] {
        auto* s = new CStack;
        s->Push(P(t, 1));
        return s;
    };
    CJob* job = Job();
    CDate d;
    d.Put(0LL);
    // not met: the branch's record stays for the rollback
    CPass* pass = P(t, 1);
    EXPECT_EQ(br->CheckEnter(job->GetCheckLink(), &pass, nullptr, &d, -1, nullptr, false), TsNeed);
    EXPECT_EQ(Recorded(job->GetCheckLink()), (std::vector<CObject*>{br}));
    job->GetCheckLink()->CheckRollback(TsError);
    EXPECT_EQ(job->Place(route(), nullptr, -1, true), nullptr);
    // met: the entry credits the branch's step and debits the need
    parts->GetStep(1)->SetCredit(3);
    ASSERT_NE(job->Place(route(), nullptr, -1, true), nullptr);
    EXPECT_EQ(parts->GetStep(1)->GetCredit(), 1.0);
    EXPECT_EQ(t->GetStep(1)->GetCredit(), 1.0);
    // the pre-test of a need obstacle at a branch target
    CQueue* q = new CQueue;
    stations.push_back(q);
    CTech* u = Tech({q});
    u->AppendStep(br);
    u->GetStep(2)->PutNetNeed(n);
    auto* s = new CStack;
    s->Push(P(u, 1));
    CStationJob* sj = Job()->Place(s, nullptr, -1);
    sj->setLastTransferStatus(TsNeed);
    bool down = false;
    EXPECT_EQ(sj->precheckTransfer(&down, -1), TsNeed);
    parts->GetStep(1)->SetCredit(2);
    EXPECT_EQ(sj->precheckTransfer(&down, -1), TsAble);
    for (CJob* j : jobs) j->UnPlace();
    n->CleanUp();
    for (auto it = techs.rbegin(); it != techs.rend(); ++it) delete *it;
    techs.clear();
    if (auto* alive = net.GetAs<CNet>()) delete alive;
}

// ---- with the engine ----

class BranchRun : public EngineTest {
  protected:
    template <typename T>
    T* Object(const char* name) {
        return static_cast<T*>(Get_Object(interp, name));
    }
};

TEST_F(BranchRun, ASplitPartEntersTheBranch) {
    Eval("init model; log level 2");
    Eval("machine create m1; m1 space Inf; machine create m2; machine create m3");
    Eval("tech create T; T pass append m1; T pass 1 time 10; T pass 1 split 4");
    auto* b = new (BranchAdmin) CBranch;
    const ObjRef held(b);
    b->AppendStep(Object<CStation>("m2"));
    b->AppendStep(Object<CStation>("m3"));
    Object<CTech>("T")->AppendStep(b);
    Eval("job create J; J quantity 10; J enter T 1; watch 40");
    CStation* m1 = Object<CStation>("m1");
    CStationJob* sj = m1->GetJobContIndex(1);
    // the sort branch hands its directions to the parts in turn
    for (const char* at : {"m2", "m3"}) {
        CStationJob* part = m1->SplitJob(sj);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->GetStation(), Object<CStation>(at));
        EXPECT_EQ(part->GetQuantity(), 4.0);
        ASSERT_EQ(part->GetStack()->Length(), 2);
        EXPECT_EQ(part->GetStack()->Last()->GetPass()->GetStep()->GetStation(), b);
    }
    EXPECT_EQ(Eval("m2 job"), "job1");
    EXPECT_EQ(Eval("m3 job"), "job2");
    EXPECT_EQ(Eval("set n 0; for {set i 1} {$i <= [log length]} {incr i} {"
                   "if {[log {type} $i] eq {stack}} {incr n}}; set n"),
              "2");
    EXPECT_EQ(sj->GetSplitted(), 8.0);
    // both directions full: the part is not made
    CStationJob* none = m1->SplitJob(sj);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(sj->GetSplitted(), 8.0);
    EXPECT_EQ(b->GetActiveDir(), 1);
    Eval("init model");
    if (auto* alive = held.GetAs<CBranch>()) delete alive;
}

TEST_F(BranchRun, ConditionalDirectionsJoinASetupChange) {
    Eval("init model");
    Eval("machine create m; machine create c");
    Eval("setup create col; col group g; col variable {set ::want}");
    Eval("m setup append col; m setup 1 state red; col time * * 5");
    auto* b = new (BranchAdmin) CBranch;
    const ObjRef held(b);
    b->AppendStep(Object<CStation>("m"));
    b->AppendStep(Object<CStation>("c"));
    b->GetStep(2)->PutConditional(1);
    CTech* t = new (TechAdmin) CTech;
    t->AppendStep(b);
    Eval("job create J");
    CStationJob* link = Object<CJob>("J")->GetCheckLink();
    auto check = [&] {
        CPass* pass = t->GetPass(1, 1);
        CDate d;
        d.Put(0LL);
        const TransferStatus s = b->CheckEnter(link, &pass, nullptr, &d, -1, nullptr, false);
        std::vector<CObject*> got;
        for (CStationJobCont* r = link->GetCheckedStations()->First(); r; r = r->NextRight())
            got.push_back(r->GetStation());
        link->CheckRollback(TsError);
        return std::make_pair(s, got);
    };
    CObject* m = Object<CStation>("m");
    CObject* c = Object<CStation>("c");
    struct Case {
        const char* want;
        bool full;
        TransferStatus status;
        std::vector<CObject*> records;
    };
    const Case cases[] = {
        {"red", false, TsAble, {b, m}},
        {"blue", false, TsAble, {b, m, c}},
        {"blue", true, TsSpace, {b, m}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.want) + (k.full ? " full" : ""));
        Eval(std::string("set ::want ") + k.want);
        if (k.full) Eval("job create K; K place -station c");
        b->SetActiveDir(1);
        const auto [status, records] = check();
        EXPECT_EQ(status, k.status);
        EXPECT_EQ(records, k.records);
    }
    Eval("init model");
    delete t;
    if (auto* alive = held.GetAs<CBranch>()) delete alive;
}

}  // namespace
