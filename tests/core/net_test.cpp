// Need networks in the core: the check walk with its list, the batch
// release, the pre-test, the debit, rings and long chains of networks, the
// debit of a technology record at transfer, and networks and technologies
// that end while in use.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "date.h"
#include "job.h"
#include "model_fixture.h"
#include "net.h"
#include "stack.h"
#include "station.h"
#include "stjob.h"
#include "tech.h"

namespace {

using namespace tav;

class NetTest : public ModelTest {
  protected:
    void TearDown() override {
        DeleteJobs();
        // the rings first, then the technologies (their steps let go of
        // their networks), then what is left
        for (const ObjRef& r : nets)
            if (auto* n = r.GetAs<CNet>()) n->CleanUp();
        DeleteTechs();
        DeleteStations();
        for (const ObjRef& r : nets)
            if (auto* n = r.GetAs<CNet>()) delete n;
        ModelTest::TearDown();
    }
    CNet* Net() {
        auto* n = new (NetAdmin) CNet;
        nets.emplace_back(n);
        return n;
    }
    // A need of net on step i of tech with quantity q; its position.
    static int AddNeed(CNet* net, CTech* tech, int i, double q = 1.0) {
        net->AppendNeed(tech);
        const int k = net->GetLength();
        net->PutStep(k, tech->GetStep(i));
        net->PutQuantity(k, q);
        return k;
    }
    static std::vector<CNetNeed*> Needs(const CNetNeedList& list) {
        std::vector<CNetNeed*> v;
        for (int i = 1; i <= list.Length(); ++i) v.push_back(list.Get(i));
        return v;
    }

    std::vector<ObjRef> nets;
};

// ---- editing ----

TEST_F(NetTest, EditingRefusalsAndReferences) {
    CMachine* m = Machine();
    CTech* t = Tech({m, m});
    CNet* n = Net();
    CNet* inner = Net();
    auto invalid = [](auto f) {
        try {
            f();
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        } catch (const char* text) {
            return std::string("text: ") + text;
        }
        return std::string("none");
    };
    EXPECT_EQ(invalid([&] { n->AppendNeed(nullptr); }), "techCmd is null");
    EXPECT_EQ(invalid([&] { n->AppendNeed(m); }), "techCmd is neither a technology nor a need");
    EXPECT_EQ(invalid([&] { n->PutCollect(-1); }), "collect must be greater or equal 0");
    n->AppendNeed(t);
    n->AppendNeed(inner);
    EXPECT_EQ(invalid([&] { n->PutQuantity(1, -0.5); }), "quantity must not be less than 0");
    EXPECT_EQ(invalid([&] { n->GetNeed(2)->PutStep(t->GetStep(1)); }),
              "text: error: can not set pass for need object");
    EXPECT_EQ(invalid([&] { n->PutTech(1, m); }), "techCmd is neither a technology nor a need");
    EXPECT_EQ(t->RefCount(), 1);
    EXPECT_EQ(inner->RefCount(), 1);
    // a step watched once: a second need, or the same one, changes nothing
    n->AppendNeed(t);
    n->PutStep(1, t->GetStep(2));
    n->PutStep(3, t->GetStep(2));
    EXPECT_EQ(n->GetStep(3), nullptr);
    EXPECT_EQ(n->StepExists(t->GetStep(2)), n->GetNeed(1));
    EXPECT_EQ(t->GetStep(2)->RefCount(), 1);
    EXPECT_FALSE(t->RemoveStep(2));
    // a new target clears the step and moves the reference
    n->PutTech(1, inner);
    EXPECT_EQ(n->GetStep(1), nullptr);
    EXPECT_EQ(t->GetStep(2)->RefCount(), 0);
    EXPECT_EQ(inner->RefCount(), 2);
    EXPECT_THROW(n->GetQuantity(4), IndexOutOfRangeException);
    n->DelNeed(1);
    EXPECT_EQ(inner->RefCount(), 1);
    EXPECT_THROW(n->DelNeed(3), IndexOutOfRangeException);
    n->CleanUp();
    EXPECT_EQ(n->GetLength(), 0);
    n->DelNeed(1);  // nothing on an empty network
    EXPECT_EQ(inner->RefCount(), 0);
    EXPECT_EQ(t->RefCount(), 0);
    // null networks: neutral answers, edits throw
    EXPECT_EQ(CNet::CheckNeed(nullptr, 1, 0, nullptr, nullptr), TsAble);
    EXPECT_EQ(CNet::GetLength(nullptr), 0);
    EXPECT_THROW(CNet::AppendNeed(nullptr, t), NullpointerException);
    EXPECT_THROW(CNet::PutCollect(nullptr, 1), NullpointerException);
}

// ---- the check ----

// Each case: credits of s1 and s2 (needs of quantity 2 and 1), the operator,
// the job quantity; whether met, and the needs in the list after the walk.
TEST_F(NetTest, CheckFillsTheListAsTheWalkGoes) {
    CMachine* m = Machine();
    CTech* t = Tech({m, m});
    struct Case {
        double c1, c2;
        NetType op;
        double q;
        TransferStatus want;
        std::vector<int> listed;  // positions of the needs in the list
    };
    const Case cases[] = {
        {6, 3, NetAnd, 3, TsAble, {1, 2}}, {5.9, 3, NetAnd, 3, TsNeed, {}},
        {6, 2.9, NetAnd, 3, TsNeed, {1}},  {6, 3, NetOr, 3, TsAble, {1}},
        {5, 3, NetOr, 3, TsAble, {2}},     {5, 2, NetOr, 3, TsNeed, {}},
        {0, 0, NetAnd, 0, TsAble, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.c1 << " " << c.c2 << " op " << c.op << " q " << c.q);
        CNet* n = Net();
        AddNeed(n, t, 1, 2);
        AddNeed(n, t, 2, 1);
        n->PutOperator(c.op);
        t->GetStep(1)->SetCredit(c.c1);
        t->GetStep(2)->SetCredit(c.c2);
        CNetNeedList list;
        EXPECT_EQ(n->CheckNeed(c.q, 0, &list, nullptr), c.want);
        std::vector<CNetNeed*> want;
        for (int k : c.listed) want.push_back(n->GetNeed(k));
        EXPECT_EQ(Needs(list), want);
        EXPECT_FALSE(n->IsUnderCheck());
        // a check changes no credit
        EXPECT_EQ(t->GetStep(1)->GetCredit(), c.c1);
        n->CleanUp();
    }
}

TEST_F(NetTest, EntryDebitsTheNeedsFoundMet) {
    CMachine* m = Machine();
    CTech* parts = Tech({m, m});
    CTech* asm_ = Tech({m});
    CStep* a = asm_->GetStep(1);
    CNet* n = Net();
    AddNeed(n, parts, 1, 2);
    AddNeed(n, parts, 2, 1);
    n->AppendNeed(parts);  // a technology without step: met, never debited
    a->PutNetNeed(n);
    EXPECT_EQ(n->RefCount(), 1);
    parts->GetStep(1)->SetCredit(7);
    parts->GetStep(2)->SetCredit(3);
    CNetNeedList list;
    EXPECT_EQ(a->CheckNeed(3, &list), TsAble);
    EXPECT_EQ(list.Length(), 3);
    a->DebitNeed(3, &list);
    EXPECT_EQ(parts->GetStep(1)->GetCredit(), 1.0);
    EXPECT_EQ(parts->GetStep(2)->GetCredit(), 0.0);
    EXPECT_EQ(a->GetCollect(), 3.0);
    EXPECT_EQ(list.Length(), 0);
    // per-job mode: the next job is checked although collect exceeds credit
    CNetNeedList next;
    EXPECT_EQ(a->CheckNeed(1, &next), TsNeed);
    // debit off: checked, never debited; credits never go below 0
    n->PutDebit(1, false);
    parts->GetStep(1)->SetCredit(2);
    parts->GetStep(2)->SetCredit(1);
    CNetNeedList third;
    ASSERT_EQ(a->CheckNeed(1, &third), TsAble);
    a->DebitNeed(4, &third);
    EXPECT_EQ(parts->GetStep(1)->GetCredit(), 2.0);
    EXPECT_EQ(parts->GetStep(2)->GetCredit(), 0.0);
    // no debit for a quantity of 0
    parts->GetStep(2)->SetCredit(1);
    CNetNeedList fourth;
    ASSERT_EQ(a->CheckNeed(0, &fourth), TsAble);
    a->DebitNeed(0, &fourth);
    EXPECT_EQ(parts->GetStep(2)->GetCredit(), 1.0);
    EXPECT_EQ(fourth.Length(), 3);
    // a need removed between check and debit is skipped
    n->DelNeed(2);
    n->DebitNeed(1, &fourth);
    EXPECT_EQ(parts->GetStep(2)->GetCredit(), 1.0);
    EXPECT_EQ(fourth.Length(), 0);
    a->PutNetNeed(nullptr);
    EXPECT_EQ(n->RefCount(), 0);
}

TEST_F(NetTest, BatchReleasesAndLaterJobsPass) {
    CMachine* m = Machine();
    CTech* parts = Tech({m});
    CTech* asm_ = Tech({m});
    CStep* p = parts->GetStep(1);
    CStep* a = asm_->GetStep(1);
    CNet* n = Net();
    AddNeed(n, parts, 1, 1);
    n->PutCollect(10);
    a->PutNetNeed(n);
    // the first check wants the whole batch
    p->SetCredit(9);
    CNetNeedList list;
    EXPECT_EQ(a->CheckNeed(1, &list), TsNeed);
    EXPECT_EQ(n->precheckNeed(1, 0, a), TsNeed);
    p->SetCredit(12);
    EXPECT_EQ(n->precheckNeed(1, 0, a), TsAble);
    EXPECT_EQ(a->GetCollect(), 0.0);  // the pre-test releases nothing
    list.Clear();
    EXPECT_EQ(a->CheckNeed(1, &list), TsAble);
    EXPECT_EQ(p->GetCredit(), 2.0);
    EXPECT_EQ(a->GetCollect(), 10.0);
    EXPECT_EQ(list.Length(), 0);
    a->DebitNeed(1, &list);  // nothing more at entry
    EXPECT_EQ(a->GetCollect(), 10.0);
    // later jobs pass without check while the step's credit is below 10
    for (int done = 0; done < 10; ++done) {
        SCOPED_TRACE(done);
        a->SetCredit(done);
        CNetNeedList later;
        EXPECT_EQ(n->precheckNeed(1, 0, a), TsAble);
        EXPECT_EQ(a->CheckNeed(1, &later), TsAble);
        EXPECT_EQ(p->GetCredit(), 2.0);
    }
    // caught up: checked again
    a->SetCredit(10);
    CNetNeedList again;
    EXPECT_EQ(n->precheckNeed(1, 0, a), TsNeed);
    EXPECT_EQ(a->CheckNeed(1, &again), TsNeed);
    EXPECT_EQ(a->GetCollect(), 10.0);
    // the factor is the larger of quantity and collect
    p->SetCredit(14);
    EXPECT_EQ(a->CheckNeed(14, &again), TsAble);
    EXPECT_EQ(p->GetCredit(), 4.0);
    EXPECT_EQ(a->GetCollect(), 20.0);
    a->PutNetNeed(nullptr);
}

TEST_F(NetTest, NestedNetworksAndRings) {
    CMachine* m = Machine();
    CTech* t = Tech({m, m, m});
    CNet* top = Net();
    CNet* inner = Net();
    AddNeed(inner, t, 1, 1);
    AddNeed(inner, t, 2, 1);
    top->AppendNeed(inner);
    AddNeed(top, t, 3, 1);
    top->PutOperator(NetOr);
    t->GetStep(1)->SetCredit(5);
    t->GetStep(3)->SetCredit(5);
    // the nested network fails at its second need: its first leaves the
    // list again, and the "or" goes on to need 2
    CNetNeedList list;
    EXPECT_EQ(top->CheckNeed(1, 0, &list, nullptr), TsAble);
    EXPECT_EQ(Needs(list), std::vector<CNetNeed*>{top->GetNeed(2)});
    // met nested: its needs join the list before the need on it, and the
    // "or" stops there
    t->GetStep(2)->SetCredit(5);
    list.Clear();
    EXPECT_EQ(top->CheckNeed(1, 0, &list, nullptr), TsAble);
    EXPECT_EQ(Needs(list),
              (std::vector<CNetNeed*>{inner->GetNeed(1), inner->GetNeed(2), top->GetNeed(1)}));
    // each level checks with the larger of the factor and its own collect
    inner->PutCollect(6);
    list.Clear();
    EXPECT_EQ(top->CheckNeed(1, 0, &list, nullptr), TsAble);
    EXPECT_EQ(Needs(list), std::vector<CNetNeed*>{top->GetNeed(2)});
    inner->PutCollect(0);
    // a ring: the nested check finds the network under check, not met
    inner->AppendNeed(top);
    top->PutOperator(NetAnd);
    list.Clear();
    EXPECT_EQ(top->CheckNeed(1, 0, &list, nullptr), TsNeed);
    EXPECT_EQ(Needs(list), std::vector<CNetNeed*>{});
    EXPECT_EQ(inner->CheckNeed(1, 0, nullptr, nullptr), TsNeed);
    EXPECT_FALSE(top->IsUnderCheck());
    EXPECT_FALSE(inner->IsUnderCheck());
    // a network in itself
    CNet* self = Net();
    self->AppendNeed(self);
    EXPECT_EQ(self->CheckNeed(1, 0, nullptr, nullptr), TsNeed);
    self->PutOperator(NetOr);
    self->AppendNeed(t);
    EXPECT_EQ(self->CheckNeed(1, 0, nullptr, nullptr), TsAble);
    // empty: met
    EXPECT_EQ(Net()->CheckNeed(5, 0, nullptr, nullptr), TsAble);
}

TEST_F(NetTest, LongChainsWalkAndEndWithoutDeepening) {
    CMachine* m = Machine();
    CTech* t = Tech({m});
    constexpr int kDepth = 100000;
    std::vector<CNet*> chain;
    for (int i = 0; i < kDepth; ++i) chain.push_back(new (NetAdmin) CNet);
    for (int i = 0; i + 1 < kDepth; ++i) chain[i]->AppendNeed(chain[i + 1]);
    AddNeed(chain.back(), t, 1, 1);
    chain.back()->AppendNeed(chain.front());  // and a ring over all of them
    chain.back()->PutOperator(NetOr);
    t->GetStep(1)->SetCredit(3);
    CNetNeedList list;
    EXPECT_EQ(chain.front()->CheckNeed(3, 0, &list, nullptr), TsAble);
    EXPECT_EQ(list.Length(), kDepth);
    EXPECT_EQ(chain.front()->CheckNeed(4, 0, nullptr, nullptr), TsNeed);
    // unnamed, the ring is collected; each ends after the one before
    for (CNet* n : chain) n->PutUnnamed(true);
    NetCollectUnreachable();
    EXPECT_EQ(CAdmin::Count(NetAdmin), 0);
    EXPECT_EQ(t->RefCount(), 0);
}

TEST_F(NetTest, UnnamedNetworksDieWithTheirLastHolder) {
    CMachine* m = Machine();
    CTech* t = Tech({m});
    CNet* held = Net();
    CNet* nested = Net();
    held->AppendNeed(nested);
    t->GetStep(1)->PutNetNeed(held);
    nested->PutUnnamed(true);
    held->PutUnnamed(true);
    const ObjRef h(held), n(nested);
    // held by the step: kept, and what it holds too
    NetCollectUnreachable();
    EXPECT_TRUE(h.IsAlive());
    EXPECT_TRUE(n.IsAlive());
    t->GetStep(1)->PutNetNeed(nullptr);
    EXPECT_FALSE(h.IsAlive());
    EXPECT_FALSE(n.IsAlive());
    // a ring of two unnamed networks and one held from outside by a need of
    // a named one
    CNet* a = Net();
    CNet* b = Net();
    CNet* named = Net();
    CNet* kept = Net();
    a->AppendNeed(b);
    b->AppendNeed(a);
    named->AppendNeed(kept);
    for (CNet* x : {a, b, kept}) x->PutUnnamed(true);
    const ObjRef ra(a), rb(b), rk(kept);
    NetCollectUnreachable();
    EXPECT_FALSE(ra.IsAlive());
    EXPECT_FALSE(rb.IsAlive());
    EXPECT_TRUE(rk.IsAlive());
    named->DelNeed(1);
    EXPECT_FALSE(rk.IsAlive());
}

TEST_F(NetTest, TechnologyEndingLeavesTheNetworks) {
    CMachine* m = Machine();
    CTech* keep = Tech({m});
    CTech* gone = new (TechAdmin) CTech;
    gone->AppendStep(m);
    gone->AppendStep(m);
    CNet* n = Net();
    AddNeed(n, keep, 1);
    AddNeed(n, gone, 2);
    n->AppendNeed(gone);
    n->AppendNeed(keep);
    gone->GetStep(1)->PutNetNeed(n);
    delete gone;
    ASSERT_EQ(n->GetLength(), 2);
    EXPECT_EQ(n->GetTech(1), keep);
    EXPECT_EQ(n->GetTech(2), keep);
    EXPECT_EQ(n->RefCount(), 0);
    EXPECT_EQ(keep->RefCount(), 2);
}

// ---- the kernel's uses ----

TEST_F(NetTest, EntryCheckRollsBackAndPreTestReadsTheQuantity) {
    CMachine* m = Machine();
    m->PutSpace(5);
    CTech* parts = Tech({m});
    CTech* asm_ = Tech({m, m});
    CNet* n = Net();
    AddNeed(n, parts, 1, 2);
    asm_->GetStep(2)->PutNetNeed(n);
    CJob* job = Job();
    job->PutQuantity(2);
    auto* s = new CStack;
    s->Push(P(asm_, 1));
    CStationJob* sj = job->Place(s, nullptr, -1);
    ASSERT_NE(sj, nullptr);
    CDate d;
    parts->GetStep(1)->SetCredit(3);
    EXPECT_EQ(m->CheckEnter(sj, P(asm_, 2), nullptr, &d, -1, nullptr), TsNeed);
    EXPECT_EQ(sj->GetCheckLength(), 0);
    EXPECT_EQ(m->GetCheckedLoad(), 0.0);
    sj->setLastTransferStatus(TsNeed);
    EXPECT_EQ(sj->precheckTransfer(nullptr, -1), TsNeed);
    P(asm_, 2)->PutQuantity(1.5);  // the pass's quantity counts
    EXPECT_EQ(sj->precheckTransfer(nullptr, -1), TsAble);
    P(asm_, 2)->PutQuantity(-2);
    parts->GetStep(1)->SetCredit(4);
    EXPECT_EQ(sj->precheckTransfer(nullptr, -1), TsAble);
    ASSERT_EQ(m->CheckEnter(sj, P(asm_, 2), nullptr, &d, -1, nullptr), TsAble);
    EXPECT_EQ(sj->GetCheckedStations()->Last()->GetNetNeeds()->Length(), 1);
    sj->CheckRollback(TsError);
    EXPECT_EQ(parts->GetStep(1)->GetCredit(), 4.0);
}

TEST_F(NetTest, NeedCreditsOfAStayAreItsNextStepsPreTest) {
    CMachine* m = Machine();
    m->PutSpace(5);
    CTech* parts = Tech({m});
    CTech* asm_ = Tech({m, m});
    CNet* n = Net();
    AddNeed(n, parts, 1, 2);
    asm_->GetStep(2)->PutNetNeed(n);
    CJob* job = Job();
    auto* s = new CStack;
    s->Push(P(asm_, 1));
    CStationJob* sj = job->Place(s, nullptr, -1);
    ASSERT_NE(sj, nullptr);
    parts->GetStep(1)->SetCredit(1);
    EXPECT_FALSE(sj->HasNeedCredits());
    parts->GetStep(1)->SetCredit(2);
    EXPECT_TRUE(sj->HasNeedCredits());
    EXPECT_EQ(parts->GetStep(1)->GetCredit(), 2.0);  // nothing debited
    job->PutQuantity(2);                             // the need grows with the quantity
    EXPECT_FALSE(sj->HasNeedCredits());
    asm_->GetStep(2)->PutNetNeed(nullptr);
    EXPECT_TRUE(sj->HasNeedCredits());
    // at its last pass a stay needs nothing
    auto* last = new CStack;
    last->Push(P(asm_, 2));
    asm_->GetStep(2)->PutNetNeed(n);
    CStationJob* at2 = Job()->Place(last, nullptr, -1);
    ASSERT_NE(at2, nullptr);
    EXPECT_TRUE(at2->HasNeedCredits());
}

TEST_F(NetTest, TransferDebitsTheNeedsOfATechnologyRecord) {
    CMachine* m = Machine();
    m->PutSpace(5);
    CTech* parts = Tech({m});
    CTech* sub = Tech({m});
    CTech* t = Tech({m, sub});
    CNet* n = Net();
    AddNeed(n, parts, 1, 2);
    t->GetStep(2)->PutNetNeed(n);
    parts->GetStep(1)->SetCredit(10);
    CJob* job = Job();
    job->PutQuantity(3);
    CStationJob* link = job->GetCheckLink();
    auto* route = new CStack;
    route->Push(P(t, 1));  // the pass being left
    link->AttachStack(route);
    CStationJobCont* rec = link->CheckedTech(sub, P(t, 2), nullptr);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->GetQuantity(), 3.0);
    ASSERT_EQ(t->GetStep(2)->CheckNeed(rec->GetQuantity(), rec->GetNetNeeds()), TsAble);
    EXPECT_EQ(rec->GetNetNeeds()->Length(), 1);
    CDate d;
    ASSERT_EQ(m->CheckEnter(link, P(sub, 1), rec, &d, -1, nullptr), TsAble);
    CStack* e0 = link->DetachStack();
    e0->Pop();
    CStationJob* in = link->Transfer(false, e0, 0);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(parts->GetStep(1)->GetCredit(), 4.0);
    EXPECT_EQ(t->GetStep(2)->GetCredit(), 3.0);
    EXPECT_EQ(t->GetStep(2)->GetCollect(), 3.0);
    EXPECT_EQ(link->GetCheckLength(), 0);
}

}  // namespace
