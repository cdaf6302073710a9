// Route stacks, station jobs at stations, jobs and job monitors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "branch.h"
#include "date.h"
#include "distrib.h"
#include "job.h"
#include "jobmon.h"
#include "model_fixture.h"
#include "stack.h"
#include "station.h"
#include "stjob.h"
#include "tavexceptions.h"
#include "tech.h"

namespace {

using namespace tav;

// Model objects come from the ModelTest fixture; this class only adds a shorthand for route
// stacks. Where a test itself deletes a job or a station, it makes that object with plain new
// instead of Job() or Machine().
class JobsTest : public ModelTest {
  protected:
    // A stack from the outermost pass inward (the last given is innermost).
    static CStack* Stack(std::vector<CPass*> outermostFirst) {
        // Push puts a pass in front, so the last one given ends up as First() and the first one
        // given as Last(). The tests delete the stack themselves unless they hand it to Link.
        auto* s = new CStack;
        for (CPass* p : outermostFirst) s->Push(p);
        return s;
    }
};

// ---- route stack ----

TEST_F(JobsTest, NextPassIndexArithmetic) {
    CMachine* m = Machine();
    CTech* t1 = Tech({m, m, m});
    CTech* t2 = Tech({m});
    // t2 has a single step, so only the return flag lets the walk go on from its end to the
    // enclosing t1.
    P(t2, 1)->PutReturn(true);
    // A null index only reads. A negative index also only reads, starting at that entry counted
    // from the innermost, and moves down by one per entry read: from -1 over two entries to -3,
    // from -2 over the outer one alone to -3. A positive index counts up and pops: from 1 over two
    // entries to 3, with length 0 left.
    struct Case {
        bool withIndex;
        int index;
        CPass* want;
        int wantIndex;
        int wantLength;
    } cases[] = {
        {false, 0, P(t1, 2), 0, 2},  // reads only
        {true, -1, P(t1, 2), -3, 2},
        {true, 1, P(t1, 2), 3, 0},  // pops what it passes
        {true, -2, P(t1, 2), -3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Each case needs a fresh stack, because the positive index empties the one it walks.
        CStack* s = Stack({P(t1, 1), P(t2, 1)});
        int index = c.index;
        EXPECT_EQ(s->NextPass(c.withIndex ? &index : nullptr), c.want);
        if (c.withIndex) {
            EXPECT_EQ(index, c.wantIndex);
        }
        EXPECT_EQ(s->Length(), c.wantLength);
        delete s;
    }
    // the index error outside the stack, an empty stack included
    CStack* s = Stack({P(t1, 1)});
    // The stack has one entry, so a walk that starts at the second one has nothing to stand on.
    // For the empty stack even the plain read throws.
    int bad = 2;
    EXPECT_THROW(s->NextPass(&bad), IndexOutOfRangeException);
    delete s;
    CStack empty;
    EXPECT_THROW(empty.NextPass(nullptr), IndexOutOfRangeException);
}

TEST_F(JobsTest, NextPassEndsAndSkips) {
    CMachine* m = Machine();
    CTech* outer = Tech({m, m});
    CTech* t = Tech({m, m, m});
    // the last pass without return: no look outward
    CStack* s = Stack({P(outer, 1), P(t, 3)});
    // t's step 3 has no follower and no return flag, so the answer is null although outer still
    // has a step 2.
    EXPECT_EQ(s->NextPass(nullptr), nullptr);
    delete s;
    // a skipped pass is never the answer
    P(t, 2)->PutSkip(true);
    // Pass 1 alone on the stack: the walk steps over the skipped pass 2 inside the same technology
    // and lands on 3, without needing an outer entry.
    s = Stack({P(t, 1)});
    EXPECT_EQ(s->NextPass(nullptr), P(t, 3));
    delete s;
    // a direction pass without return ends the route
    CBranch* b = Branch({m, m});
    P(b, 1)->PutReturn(false);
    s = Stack({P(outer, 1), P(b, 1)});
    EXPECT_EQ(s->NextPass(nullptr), nullptr);
    // With the return flag set, direction 1 leads to the step behind the branch in outer, not to
    // direction 2 of the branch.
    P(b, 1)->PutReturn(true);
    EXPECT_EQ(s->NextPass(nullptr), P(outer, 2));
    // an entry without pass ends the route, its pass reads null
    s->First()->SetPass(nullptr);
    EXPECT_EQ(s->First()->GetPass(), nullptr);
    EXPECT_EQ(s->NextPass(nullptr), nullptr);
    delete s;
}

// A join walks from the innermost entry outward and takes the first value that differs from the
// unset mark given as last argument. The first argument is the answer when the walk finds none.
TEST_F(JobsTest, JoinsAndInheritValues) {
    CMachine* m = Machine();
    CTech* sub = Tech({m});
    CBranch* b = Branch({m});
    CTech* viaBranch = Tech({b});
    CTech* viaTech = Tech({sub});
    // -2.0 is the unset mark used in the joins below, so sub's own pass never supplies the size
    // and the result depends on the outer entry.
    P(sub, 1)->PutSize(-2.0);
    P(viaBranch, 1)->PutSize(3.0);
    P(viaTech, 1)->PutSize(3.0);
    CStack* s = Stack({P(viaBranch, 1), P(sub, 1)});
    // viaBranch's step is a branch, so the walk may pass from sub to it and finds 3.0.
    EXPECT_EQ(s->JoinDouble(7.0, &CPass::GetSize, -2.0), 3.0);
    delete s;
    s = Stack({P(viaTech, 1), P(sub, 1)});
    // viaTech's step calls a technology, which ends the walk before its 3.0 is read, and the
    // default 7.0 comes back.
    EXPECT_EQ(s->JoinDouble(7.0, &CPass::GetSize, -2.0), 7.0);
    // an entry without pass is skipped
    CStack* t = Stack({P(viaBranch, 1), P(sub, 1)});
    t->First()->SetPass(nullptr);
    EXPECT_EQ(t->JoinDouble(7.0, &CPass::GetSize, -2.0), 3.0);
    P(viaBranch, 1)->PutPriority(5);
    // t's innermost entry has lost its pass, so the priority is read from the viaBranch pass
    // directly.
    EXPECT_EQ(t->JoinInt(1, &CPass::GetPriority, -2), 5);
    delete t;
    delete s;
    CStack empty;
    EXPECT_EQ(empty.JoinDouble(7.0, &CPass::GetSize, -2.0), 7.0);
}

// The rest joins of one walk agree with each join walked alone: values met
// at different depths, a technology call ending the walk, a skipped entry.
TEST_F(JobsTest, RestJoinsMatchSeparateJoins) {
    CMachine* m = Machine();
    CTech* sub = Tech({m});
    CBranch* b = Branch({m});
    CTech* viaBranch = Tech({b});
    CTech* viaTech = Tech({sub});
    double x = 2.0;
    // One distribution serves both steps. The distribution joins answer with the step that holds
    // it, which is what tells the inner from the outer find.
    CDistrib* d = new (DistribObjAdmin) CDistrib(1, RnDeterministic, 1, &x);
    // Time 0, quantity dependence true and forward time -1 count as unset in these joins. sub
    // therefore leaves its time to the outer pass but answers the forward time itself.
    P(sub, 1)->PutTime(0);
    P(sub, 1)->PutForwardTime(4);
    P(sub, 1)->GetStep()->PutStoch(StochOffset, d);
    P(b, 1)->PutTime(9);
    P(b, 1)->PutQuantDep(false);
    P(viaBranch, 1)->PutTime(5);
    P(viaBranch, 1)->PutForwardTime(6);
    P(viaBranch, 1)->GetStep()->PutStoch(StochFactor, d);
    P(viaTech, 1)->PutTime(7);
    P(viaTech, 1)->PutQuantDep(false);
    const std::vector<std::vector<CPass*>> stacks = {{P(viaBranch, 1), P(sub, 1)},
                                                     {P(viaTech, 1), P(sub, 1)},
                                                     {P(viaBranch, 1), P(b, 1)},
                                                     {P(b, 1)},
                                                     {P(sub, 1)},
                                                     {}};
    for (std::size_t i = 0; i <= stacks.size(); ++i) {
        // the last case: the first stack with its innermost entry's pass gone
        CStack* s = Stack(i < stacks.size() ? stacks[i] : stacks[0]);
        if (i == stacks.size()) s->First()->SetPass(nullptr);
        // JoinRest gathers all five values in one walk, yet each value has to stop at its own
        // depth. Comparing with five separate walks shows a value that was overwritten further out
        // or given up too early.
        const CStackEntry::RestJoins r = s->JoinRest();
        EXPECT_EQ(r.time, s->JoinInt(0, &CPass::GetTime, 0)) << i;
        EXPECT_EQ(r.quantDep, s->JoinBool(true, &CPass::GetQuantDep, true)) << i;
        EXPECT_EQ(r.forward, s->JoinInt(-1, &CPass::GetForwardTime, -1)) << i;
        EXPECT_EQ(r.factor, s->JoinDistrib(StochFactor)) << i;
        EXPECT_EQ(r.offset, s->JoinDistrib(StochOffset)) << i;
        delete s;
    }
    // spot checks that the table reaches both ends
    CStack* s = Stack({P(viaBranch, 1), P(sub, 1)});
    // Traced on this stack: sub's time 0 is unset, so 5 comes from viaBranch, while sub's forward
    // time 4 is met before viaBranch's 6. The offset is found on the inner step and the factor on
    // the outer one.
    EXPECT_EQ(s->JoinRest().time, 5);
    EXPECT_EQ(s->JoinRest().forward, 4);
    EXPECT_EQ(s->JoinRest().factor, P(viaBranch, 1)->GetStep());
    EXPECT_EQ(s->JoinRest().offset, P(sub, 1)->GetStep());
    delete s;
    s = Stack({P(viaTech, 1), P(sub, 1)});
    // The technology call ends the walk, so viaTech's time 7 and its false quantity dependence are
    // not reached and the defaults 0 and true remain.
    EXPECT_EQ(s->JoinRest().time, 0);
    EXPECT_TRUE(s->JoinRest().quantDep);
    delete s;
}

TEST_F(JobsTest, CloneAndReferences) {
    CMachine* m = Machine();
    CTech* t = Tech({m, m, m});
    CStack* s = Stack({P(t, 3), P(t, 2), P(t, 1)});  // [A=1, B=2, C=3]
    EXPECT_EQ(P(t, 2)->RefCount(), 1);
    // The stack already exists here, so this number includes one reference to the technology for
    // each of its three entries. That is why techRefs - 3 is expected at the end.
    const int techRefs = t->RefCount();
    CStackEntry* b = s->First()->NextRight();
    // Cloning from an entry copies it and everything outward of it: from B that gives B and C,
    // without A. The copy has no parent and takes its own references to the passes, hence the
    // count of 2 on pass 2.
    CStack* c = s->Clone(b);
    ASSERT_EQ(c->Length(), 2);
    EXPECT_EQ(c->First()->GetPass(), P(t, 2));
    EXPECT_EQ(c->Last()->GetPass(), P(t, 3));
    EXPECT_EQ(c->GetParent(), nullptr);
    EXPECT_EQ(P(t, 2)->RefCount(), 2);
    CStack* whole = s->Clone();
    EXPECT_EQ(whole->Length(), 3);
    delete whole;
    delete c;
    // Pop hands back the pass and gives up the entry's reference to it. The clones were deleted
    // before, so the count drops to 0.
    EXPECT_EQ(s->Pop(), P(t, 1));
    EXPECT_EQ(P(t, 1)->RefCount(), 0);
    delete s;
    EXPECT_EQ(t->RefCount(), techRefs - 3);
    EXPECT_EQ(CStack::Pop(nullptr), nullptr);
}

TEST_F(JobsTest, ParallelChildRecords) {
    CMachine* m1 = Machine();
    CMachine* m2 = Machine();
    CTech* t = Tech({m1, m2});
    CJob* j = Job();
    CStationJob* a = m1->Link(j, Stack({P(t, 1)}), EnterPlaced);
    CStationJob* b = m2->Link(j, Stack({P(t, 2)}), EnterPlaced);
    CStackEntry* ea = a->GetStack()->First();
    CStackEntry* eb = b->GetStack()->First();
    // Link has already scanned the stacks and related these two stays as steps of one technology.
    // Both entries are freed of that and given their owner again, so that the counts below come
    // from AddParallelChild alone.
    ea->FreeReferences();
    eb->FreeReferences();
    ea->PutOwner(a);
    eb->PutOwner(b);
    // One relation is kept as two twin records, one at each entry, each naming the other entry.
    // The counts at the stays and at their machines rise on both sides, although the call is made
    // on one side only.
    ea->AddParallelChild(eb);
    EXPECT_EQ(a->GetParallelCount(), 1);
    EXPECT_EQ(b->GetParallelCount(), 1);
    EXPECT_EQ(m1->GetParallelCount(), 1);
    EXPECT_EQ(m2->GetParallelCount(), 1);
    ASSERT_NE(ea->NextParallelEntry(nullptr), nullptr);
    EXPECT_EQ(ea->NextParallelEntry(nullptr)->GetEntry(), eb);
    EXPECT_EQ(eb->NextParallelEntry(nullptr)->GetEntry(), ea);
    EXPECT_EQ(ea->NextParallelEntry(nullptr)->GetTwin()->GetEntry(), ea);
    ea->AddParallelChild(eb);  // a second relation counts no entry twice
    EXPECT_EQ(m1->GetParallelCount(), 1);
    // Two relations exist now while the entry is counted once. The count therefore stays at 1
    // after the first removal and falls to 0 only with the second.
    ea->RemoveParallelChild(ea->NextParallelEntry(nullptr));
    EXPECT_EQ(m1->GetParallelCount(), 1);
    ea->RemoveParallelChild(ea->NextParallelEntry(nullptr));
    EXPECT_EQ(a->GetParallelCount(), 0);
    EXPECT_EQ(b->GetParallelCount(), 0);
    EXPECT_EQ(m1->GetParallelCount(), 0);
    EXPECT_EQ(m2->GetParallelCount(), 0);
    EXPECT_FALSE(ea->IsParallel());
}

// ---- relations rebuilt from the stacks ----

TEST_F(JobsTest, ScanStackBranchDirectionsAreParallel) {
    CMachine* m1 = Machine();
    CMachine* m2 = Machine();
    CBranch* b = Branch({m1, m2});
    CTech* t = Tech({b});
    CJob* j = Job();
    CStationJob* s1 = m1->Link(j, Stack({P(t, 1), P(b, 1)}), EnterPlaced);
    CStationJob* s2 = m2->Link(j, Stack({P(t, 1), P(b, 2)}), EnterPlaced);
    CStackEntry* outer1 = s1->GetStack()->Last();
    CStackEntry* outer2 = s2->GetStack()->Last();
    EXPECT_TRUE(outer1->HasParallelChild(outer2));
    EXPECT_EQ(outer2->GetParallelParentLength(), 1);
    EXPECT_FALSE(s1->GetStack()->First()->IsParallel());
    EXPECT_EQ(s1->GetParallelCount(), 1);
    EXPECT_EQ(s2->GetParallelCount(), 1);
    EXPECT_EQ(m1->GetParallelCount(), 1);
    EXPECT_EQ(m2->GetParallelCount(), 1);
    // a rescan rebuilds, never doubles
    s1->ScanStack();
    EXPECT_EQ(outer1->GetParallelChildrenLength(), 1);
    EXPECT_EQ(m1->GetParallelCount(), 1);
    // leaving gives the counts back
    s2->UnPlace();
    EXPECT_EQ(m1->GetParallelCount(), 0);
    EXPECT_EQ(m2->GetParallelCount(), 0);
    EXPECT_EQ(s1->GetParallelCount(), 0);
}

TEST_F(JobsTest, ScanStackSequenceLinks) {
    CMachine* m1 = Machine();
    CMachine* m2 = Machine();
    CTech* t = Tech({m1, m2});
    // one entry each: the later stay follows the earlier one
    CJob* j = Job();
    CStationJob* s1 = m1->Link(j, Stack({P(t, 1)}), EnterPlaced);
    CStationJob* s2 = m2->Link(j, Stack({P(t, 2)}), EnterPlaced);
    CStackEntry* e1 = s1->GetStack()->First();
    CStackEntry* e2 = s2->GetStack()->First();
    EXPECT_EQ(e2->GetLastSequenceParent(), e1);
    // The link is kept at both ends: as predecessor in the later entry and as successor in the
    // earlier one. The ancestor is the stay at the start of the chain, the only one without a stay
    // before it.
    EXPECT_EQ(e1->getSuccessors()->getFirst(), e2);
    EXPECT_EQ(e2->GetSequenceParentLength(), 1);
    EXPECT_EQ(j->getSequenceAncestor(), s1);
    EXPECT_EQ(s1->SequenceSuccessor(), s2);
    EXPECT_FALSE(s2->SequenceSuccessorExists());
    // releasing the ancestor hands the part to its successor
    s1->UnPlace();
    EXPECT_EQ(j->getSequenceAncestor(), s2);

    // a shared enclosing pass: two steps of a branch run at once, unlinked;
    // two steps of a technology (a branch's direction) follow one another
    CBranch* both = Branch({m1, m2});
    CTech* outer = Tech({both});
    CJob* k = Job();
    CStationJob* a = m1->Link(k, Stack({P(outer, 1), P(both, 1)}), EnterPlaced);
    CStationJob* b = m2->Link(k, Stack({P(outer, 1), P(both, 2)}), EnterPlaced);
    // Both lists are checked empty. A sequence link here would claim that direction 2 waits for
    // direction 1.
    EXPECT_EQ(b->GetStack()->First()->getPredecessors()->getLength(), 0);
    EXPECT_EQ(a->GetStack()->First()->getSuccessors()->getLength(), 0);
    CTech* inner = Tech({m1, m2});
    CTech* around = Tech({inner});
    CJob* l = Job();
    CStationJob* c = m1->Link(l, Stack({P(around, 1), P(inner, 1)}), EnterPlaced);
    CStationJob* d = m2->Link(l, Stack({P(around, 1), P(inner, 2)}), EnterPlaced);
    // Here too the stays share their outer pass, but the inner passes are steps 1 and 2 of one
    // technology. They are linked in sequence, and the outer entries are not marked parallel.
    EXPECT_EQ(c->SequenceSuccessor(), d);
    EXPECT_FALSE(d->GetStack()->Last()->IsParallel());  // same route instance
}

// The kept next pass agrees with the walk after every change of what the
// walk reads, none of which moves the model epoch here (no command runs).
TEST_F(JobsTest, KeptNextPassFollowsTheRoute) {
    CMachine* m = Machine();
    CTech* outer = Tech({m, m, m, m});
    CTech* inner = Tech({m, m});
    outer->AppendSpec("a");
    CStack* s = Stack({P(outer, 1), P(inner, 1)});
    // The walk gets index -1, so it only reads and ends at -1 minus the number of entries read;
    // two reads give -3. NextPassKept has to report the same number. The second call, without a
    // counter, checks that asking does not change the answer.
    auto agree = [s](const char* what) {
        SCOPED_TRACE(what);
        int index = -1;
        CPass* walk = s->NextPass(&index);
        int reads = 0;
        EXPECT_EQ(s->NextPassKept(&reads), walk);
        EXPECT_EQ(-1 - reads, index);
        EXPECT_EQ(s->NextPassKept(), walk);
    };
    agree("first");
    EXPECT_EQ(s->NextPassKept(), P(inner, 2));
    // Step 2 was inner's only remaining step. Skipped, it leaves inner at its end without a return
    // flag, so the route ends although outer goes on.
    P(inner, 2)->PutSkip(true);
    agree("skip");
    EXPECT_EQ(s->NextPassKept(), nullptr);
    P(inner, 1)->PutReturn(true);
    agree("return");
    EXPECT_EQ(s->NextPassKept(), P(outer, 2));
    // The walk now answers with outer's step behind the first, so each edit of outer's steps below
    // can change which pass that is without touching the stack itself.
    outer->ExchangeStep(2, 3);
    agree("exchange");
    outer->MoveStep(2, 4);
    agree("move");
    outer->InsertStep(m, 2);
    agree("insert");
    EXPECT_TRUE(outer->RemoveStep(2));
    agree("remove");
    outer->CopySpec(outer->GetSpec(1), outer->GetSpec(2));
    agree("copy");
    // The outermost entry is moved to another pass while the inner entry stays the same. A kept
    // answer that watched only the innermost entry would be stale here.
    s->Last()->SetPass(outer->GetPass(2, 1));
    agree("entry's pass");
    s->Push(P(outer, 3));
    agree("push");
    s->Pop();
    agree("pop");
    // A positive index makes the walk pop the entries it leaves, so the stack is changed by
    // NextPass itself and not by a Pop from outside.
    int popAll = 1;
    s->Push(P(inner, 2));
    s->NextPass(&popAll);
    agree("popped by the walk");
    // the innermost technology ends: its entry keeps no pass
    s->Push(P(inner, 1));
    agree("pushed again");
    // The pointer leaves the fixture's list before the delete, otherwise techs would hold a
    // dangling one.
    techs.erase(std::find(techs.begin(), techs.end(), inner));
    delete inner;
    agree("technology ended");
    EXPECT_EQ(s->NextPassKept(), nullptr);
    s->Pop();
    agree("popped after the end");
    delete s;
}

// The last pass count holds the stays whose route has no next pass. It has to follow a flag change
// on a pass without the stay being placed anew.
TEST_F(JobsTest, ReturnFlagRecountsLastPasses) {
    CMachine* m = Machine();
    CTech* inner = Tech({m});
    CTech* outer = Tech({inner, m});
    m->Link(Job(), Stack({P(outer, 1), P(inner, 1)}), EnterPlaced);
    EXPECT_EQ(m->GetLastPassCount(), 1);  // inner's last pass, no return
    P(inner, 1)->PutReturn(true);
    EXPECT_EQ(m->GetLastPassCount(), 0);  // now outer's step 2 follows
    P(inner, 1)->PutReturn(false);
    EXPECT_EQ(m->GetLastPassCount(), 1);
    // a technology that ends under its stacks leaves entries without pass
    P(inner, 1)->PutReturn(true);
    EXPECT_EQ(m->GetLastPassCount(), 0);
    techs.erase(std::find(techs.begin(), techs.end(), outer));
    delete outer;
    EXPECT_EQ(m->GetLastPassCount(), 1);
    EXPECT_EQ(m->FirstJob()->GetStack()->Last()->GetPass(), nullptr);
}

// ---- station bookkeeping ----

TEST_F(JobsTest, LoadResidueZeroedInEitherOrder) {
    for (int order = 0; order < 2; order++) {
        SCOPED_TRACE(order);
        CMachine* m = Machine();
        m->PutSpace(-1);
        CJob* a = Job();
        CJob* b = Job();
        // 0.1 + 0.2 is slightly more than 0.3 in binary, and taking both off again leaves about
        // 2.8e-17 in either order. The exact comparisons with 0.0 below hold only if the totals
        // are set to zero when the last stay leaves.
        a->PutSize(0.1);
        b->PutSize(0.2);
        CStationJob* sa = m->Link(a, nullptr, EnterPlaced);
        CStationJob* sb = m->Link(b, nullptr, EnterPlaced);
        EXPECT_DOUBLE_EQ(m->GetTotalLoad(), 0.3);
        if (order == 0) {
            sa->UnPlace();
            sb->UnPlace();
        } else {
            sb->UnPlace();
            sa->UnPlace();
        }
        EXPECT_EQ(m->GetTotalLoad(), 0.0);
        EXPECT_EQ(m->GetLoadOn(BsqOn, PsqNotInProcess), 0.0);
        EXPECT_EQ(m->GetOnLoadOf("ready"), 0.0);
        EXPECT_TRUE(m->isEmpty());
    }
}

// The three loads read together are GetLoad's answers: an output down (an
// all-locks one too) shows the stay down, an input down does not.
TEST_F(JobsTest, StateLoadsAreGetLoadsAnswers) {
    CMachine* m = Machine();
    CJob* j = Job();
    j->PutSize(2.0);
    m->Link(j, nullptr, EnterPlaced);
    CStationDown* d = m->DownAdd("d");
    // The columns are the kind of lock, whether the down is active, and the load of 2.0 still
    // expected as on. The first row shows that an output lock without an active down moves
    // nothing.
    const struct {
        DownLockType lock;
        bool down;
        double on;
    } cases[] = {
        {DlOutput, false, 2.0}, {DlInput, true, 2.0}, {DlOutput, true, 0.0}, {DlAll, true, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lock << " " << c.down);
        d->PutLock(c.lock);
        d->PutDown(c.down);
        const CStation::StateLoads loads = m->GetStateLoads();
        EXPECT_EQ(loads.onInProcess, m->GetLoad(BsqOn, PsqInProcess));
        EXPECT_EQ(loads.onNotInProcess, m->GetLoad(BsqOn, PsqNotInProcess));
        EXPECT_EQ(loads.down, m->GetLoad(BsqDown, PsqAll));
        EXPECT_EQ(loads.onNotInProcess, c.on);
        // The load is in one of the two places: 2.0 - 2.0 = 0 down while the stay counts as on,
        // 2.0 - 0.0 = 2.0 once an output is down.
        EXPECT_EQ(loads.down, 2.0 - c.on);
    }
}

// The stay follows its job for both answers: changes made on the job after Link show at once in
// the stay.
TEST_F(JobsTest, SupplyAndEnableOfAStayAreItsJobs) {
    CMachine* m = Machine();
    CJob* j = Job();
    j->PutFBT(50);  // after Watch: unsupplied
    CStationJob* sj = m->Link(j, nullptr, EnterPlaced);
    EXPECT_FALSE(sj->IsSupplied());
    EXPECT_TRUE(sj->GetEnable());
    j->Supply();
    j->PutEnable(false);
    EXPECT_TRUE(sj->IsSupplied());
    EXPECT_FALSE(sj->GetEnable());
    j->UnSupply();
    j->PutEnable(true);
    EXPECT_FALSE(sj->IsSupplied());
    EXPECT_TRUE(sj->GetEnable());
    CStationJob loose;  // no job
    // Without a job to ask, both answers are false, even the enable flag that was true for the
    // freshly linked stay above.
    EXPECT_FALSE(loose.IsSupplied());
    EXPECT_FALSE(loose.GetEnable());
}

// An unsupplied job occupies its place but brings no load: it counts in the length, while the
// total load and the forward length leave it out. Supply and UnSupply move just these two and
// leave the length at 1.
TEST_F(JobsTest, SupplyMovesOnlyTheSuppliedShare) {
    CMachine* m = Machine();
    CJob* j = Job();
    j->PutSize(2.0);
    j->PutFBT(50);  // after Watch: unsupplied
    ASSERT_FALSE(j->IsSupplied());
    CStationJob* sj = m->Link(j, nullptr, EnterPlaced);
    EXPECT_EQ(m->GetLength(BsqOn, PsqNotInProcess), 1);
    EXPECT_EQ(m->GetTotalLoad(), 0.0);
    EXPECT_EQ(m->GetForwardLength(BsqAll), 0);
    EXPECT_EQ(m->NextUnsuppliedJob(nullptr), sj);
    j->Supply();
    EXPECT_EQ(m->GetLength(BsqOn, PsqNotInProcess), 1);
    EXPECT_EQ(m->GetTotalLoad(), 2.0);
    EXPECT_EQ(m->GetForwardLength(BsqAll), 1);
    j->UnSupply();
    EXPECT_EQ(m->GetLength(BsqOn, PsqNotInProcess), 1);
    // The load returns to exactly what it was before Supply, so the 2.0 is taken off once and the
    // job can be supplied and unsupplied in turn.
    EXPECT_EQ(m->GetTotalLoad(), 0.0);
    EXPECT_EQ(m->GetForwardLength(BsqAll), 0);
    EXPECT_EQ(m->UnSupplyJob(nullptr), 2);
}

TEST_F(JobsTest, SizeChangesKeepTheLoad) {
    CMachine* m = Machine();
    m->PutSpace(-1);
    CJob* j = Job();
    CStationJob* sj = m->Link(j, nullptr, EnterPlaced);
    // The rest changes the state the load is booked under, so a new size has to correct both the
    // total and the share of the current state.
    sj->PutRest(30);  // busy under "busy"
    j->PutSize(4.0);
    EXPECT_EQ(m->GetTotalLoad(), 4.0);
    EXPECT_EQ(m->GetOnLoadOf("busy"), 4.0);
    // Once the total is infinite, it cannot be corrected by the difference, since Inf - Inf is
    // NaN. The finite 1.5 expected next needs the old share dropped or the total summed anew.
    sj->PutSize(HUGE_VAL);
    EXPECT_TRUE(std::isinf(m->GetTotalLoad()));
    sj->PutSize(1.5);
    EXPECT_EQ(m->GetTotalLoad(), 1.5);
    EXPECT_EQ(m->GetOnLoadOf("busy"), 1.5);
    EXPECT_THROW(sj->PutQuantity(-1), std::invalid_argument);
}

TEST_F(JobsTest, NextRestTiesAndGo) {
    CMachine* m = Machine();
    m->PutSpace(-1);
    CJob* a = Job();
    CJob* b = Job();
    CStationJob* sa = m->Link(a, nullptr, EnterPlaced);
    CStationJob* sb = m->Link(b, nullptr, EnterPlaced);
    sa->PutRest(10);
    sb->PutRest(10);
    CStationJob* out = nullptr;
    EventType type = EvNone;
    bool pending = false;
    // Both rests end at 10. The stay linked first wins the tie, and pending reports that another
    // one is due at the same time.
    EXPECT_EQ(m->NextRest(&out, &type, &pending), 10);
    EXPECT_EQ(out, sa);
    EXPECT_EQ(type, EvReady);
    EXPECT_TRUE(pending);
    // setup runs first, busy waits
    sb->PutRestSetup(30);
    sb->PutRest(100);
    sa->PutRestForward(5);
    EXPECT_EQ(m->NextRest(&out, &type, &pending), 5);
    EXPECT_EQ(type, EvForward);
    // sb's setup takes 30 of the 40. The other 10 are not charged to the busy rest, which stays at
    // 100, and sa's rests of 10 and 5 stop at 0 instead of turning negative.
    m->Go(40);
    EXPECT_EQ(sb->GetRestSetup(), 0);
    EXPECT_EQ(sb->GetRest(), 100);
    EXPECT_EQ(sa->GetRest(), 0);
    EXPECT_EQ(sa->GetRestForward(), 0);
    // a step of 2^31 or more ends every running rest
    sb->TurnBusyEnd();
    EXPECT_EQ(sb->IsBusy(), SjBusy);
    // 2147483648 is one more than a 32-bit int can hold; cut down to that width it would turn
    // negative and lengthen the rest.
    m->Go(2147483648LL);
    EXPECT_EQ(sb->GetRest(), 0);
    EXPECT_EQ(m->GetMaxRestBusy(), 0);
    sb->TurnBusyEnd();
    EXPECT_EQ(sb->IsBusy(), SjReady);
    EXPECT_TRUE(sb->IsReady());
}

TEST_F(JobsTest, MaxRestBusyInSixtyFourBits) {
    CMachine* m = Machine();
    m->PutSpace(-1);
    CStationJob* sj = m->Link(Job(), nullptr, EnterPlaced);
    // Setup and busy time add up to 2 * 2147483647 = 4294967294, which a 32-bit sum could not
    // hold.
    sj->PutRestSetup(2147483647);
    sj->PutRest(2147483647);
    EXPECT_EQ(m->GetMaxRestBusy(), 4294967294LL);
}

TEST_F(JobsTest, JobOrderInsertionAndSort) {
    CMachine* m = Machine();
    m->PutSpace(-1);
    m->PutInput(IsInvPctrl);
    std::vector<CJob*> js;
    for (int prio : {5, 7, 0}) {
        CJob* j = Job();
        j->PutPriority(prio);
        js.push_back(j);
        // PlaceEntered puts the new stay where the input strategy wants it. With the inverse
        // priority order the lowest comes first, so priority 0, entered last, moves to the front.
        m->PlaceEntered(m->Link(j, nullptr, EnterPlaced));
    }
    EXPECT_EQ(m->FirstJob()->GetJob(), js[2]);
    m->PutInput(IsPctrl);
    // The order is checked after an explicit SortJobs, which arranges the stays already present by
    // the new strategy.
    m->SortJobs();
    std::vector<int> prios;
    for (CStationJob* sj = m->FirstJob(); sj; sj = sj->NextRight())
        prios.push_back(sj->GetJob()->GetPriority());
    EXPECT_EQ(prios, (std::vector<int>{7, 5, 0}));
    m->PutInput(IsInvers);
    m->SortJobs();
    EXPECT_EQ(m->FirstJob()->GetJob()->GetPriority(), 0);
}

// ---- jobs ----

TEST_F(JobsTest, JobStateRanking) {
    CMachine* m = Machine();
    CQueue* q = Queue();
    CJob* j = Job();
    CTech* t = Tech({m, q, m});
    // The queue is linked before the machine, so the ready machine stay chosen below wins by its
    // kind of station and not by the order of linking.
    CStationJob* atQueue = q->Link(j, Stack({P(t, 2)}), EnterPlaced);
    CStationJob* atMachine = m->Link(j, Stack({P(t, 1)}), EnterPlaced);
    CStationJob* out = nullptr;
    EXPECT_EQ(j->GetJobState(&out), JsReady);
    EXPECT_EQ(out, atMachine);  // machines rank first
    // A busy stay outranks a ready one, even when the busy one is at a queue and the ready one at
    // a machine.
    atQueue->PutRest(10);
    EXPECT_EQ(j->GetJobState(&out), JsBusy);
    EXPECT_EQ(out, atQueue);
    EXPECT_EQ(j->GetJobSubState(3), 1);
    // a child busy at a machine wins
    CJob* child = Job();
    // The state of a job takes in its children, so the stay handed out may belong to the child.
    child->PutParent(j);
    CStationJob* cm = m->Link(child, Stack({P(t, 3)}), EnterPlaced);
    cm->PutRest(5);
    EXPECT_EQ(j->GetJobState(&out), JsBusy);
    EXPECT_EQ(out, cm);
    // A job may not become the child of itself or of its own descendant. Such a loop would leave
    // the walk up the ancestors without an end.
    EXPECT_THROW(j->PutParent(child), std::invalid_argument);
    EXPECT_THROW(j->PutParent(j), std::invalid_argument);
    EXPECT_TRUE(j->IsSelfOrAncestor(j));
    EXPECT_TRUE(child->IsSelfOrAncestor(j));
    EXPECT_FALSE(j->IsSelfOrAncestor(child));
}

TEST_F(JobsTest, FamilyIdsAndDestruction) {
    CJob* p = Job();
    // c1 is made with plain new because the test deletes it to see its link vanish from the
    // parent.
    CJob* c1 = new CJob;
    CJob* c2 = Job();
    EXPECT_EQ(c1->PutParent(p)->GetId(), 1);
    CJobChildCont* l2 = c2->PutParent(p);
    EXPECT_EQ(l2->GetId(), 2);
    EXPECT_EQ(l2->PutId(1), 1);
    EXPECT_EQ(l2->PutId(0), 0);
    EXPECT_EQ(l2->PutId(-3), 1);
    EXPECT_EQ(CJobChildCont::PutId(nullptr, 2), 1);
    // a destroyed child leaves no link behind
    delete c1;
    EXPECT_EQ(p->Children()->ListLength(), 1);
    CJob* c3 = Job();
    EXPECT_EQ(c3->PutParent(p)->GetId(), 1);
}

TEST_F(JobsTest, DestroyedJobLeavesItsStations) {
    CMachine* m = Machine();
    CJob* j = new CJob;
    m->Link(j, nullptr, EnterPlaced);
    EXPECT_EQ(m->GetLength(BsqAll, PsqAll), 1);
    delete j;
    EXPECT_EQ(m->GetLength(BsqAll, PsqAll), 0);
    // The deleted job's stay also leaves the last pass count, not just the length.
    EXPECT_EQ(m->GetLastPassCount(), 0);
    // a station that goes releases its jobs properly
    CMachine* n = new CMachine;
    CJob* k = Job();
    n->Link(k, nullptr, EnterPlaced);
    // The stay holds one reference to the job. Deleting the station ends the stay and gives the
    // reference back, and the job itself lives on.
    EXPECT_EQ(k->RefCount(), 1);
    delete n;
    EXPECT_EQ(k->countStations(), 0);
    EXPECT_EQ(k->RefCount(), 0);
}

TEST_F(JobsTest, SpecChangeLeavesEntriesWithoutPass) {
    CMachine* m = Machine();
    CTech* t = Tech({m, m});
    t->AppendSpec("a");
    CJob* j = Job();
    j->PutSpec("a");
    CStationJob* sj = m->Link(j, Stack({t->Pass(t->GetStep(1), "a")}), EnterPlaced);
    // The route still has step 2 ahead, so the stay is not counted among the last passes.
    EXPECT_EQ(m->GetLastPassCount(), 0);
    t->RemoveSpec(1);  // "*" goes; "a" stays
    // No specification matches "zzz" now, so the entry loses its pass and counts as a route that
    // ends. The step stays known to the entry: setting "a" again finds the pass and takes the
    // count back to 0.
    j->PutSpec("zzz");
    EXPECT_EQ(sj->GetPass(), nullptr);
    EXPECT_EQ(m->GetLastPassCount(), 1);
    j->PutSpec("a");
    EXPECT_EQ(sj->GetPass(), t->Pass(t->GetStep(1), "a"));
    EXPECT_EQ(m->GetLastPassCount(), 0);
}

TEST_F(JobsTest, SystemEnterDateRules) {
    Watch = 100;
    CJob* j = Job();
    EXPECT_EQ(j->GetSysEnterDate(), 100);
    j->PutFBT(50);
    // 40 lies before the 50 just set, and an enter date earlier than that is refused.
    EXPECT_THROW(j->PutSysEnterDate(40), InternalErrorException);
    // 200 is still ahead of Watch, so the job has not entered yet: it becomes unsupplied and its
    // enter date reads -1.
    j->PutSysEnterDate(200);
    EXPECT_FALSE(j->IsSupplied());
    EXPECT_EQ(j->GetSysEnterDate(), -1);
    EXPECT_THROW(j->PutSysEnterDate(60), InternalErrorException);
    j->Supply();
    // Supply dates the entry at the current Watch, 100, and not at the 200 planned before.
    EXPECT_EQ(j->GetSysEnterDate(), 100);
    j->PutFBT(-1);
    EXPECT_FALSE(j->IsSupplied());
}

// ---- job monitor ----

TEST_F(JobsTest, MonitorTimesByStateAndPeriod) {
    CJobMonitor mon;
    Watch = 10;
    mon.SetStationAndState(StMachine, JsBusy, "busy");
    Watch = 30;
    // The first call opens period 2 at 30 and answers 0. A second period at the same date would be
    // empty and is refused with 1.
    EXPECT_EQ(mon.NewEntry(30), 0);
    EXPECT_EQ(mon.NewEntry(30), 1);
    Watch = 40;
    mon.SetStationAndState(StQueue, JsReady, "ready");
    Watch = 50;
    // Busy runs from 10 to 40 and is cut at 30: 20 in period 1, 10 in period 2, 30 over all
    // periods, which period 0 asks for. With the 10 at the queue since 40, all stations and states
    // together give 40.
    EXPECT_EQ(mon.GetCTime(JlOn, 1, StMachine, "busy"), 20);
    EXPECT_EQ(mon.GetCTime(JlOn, 2, StMachine, "busy"), 10);
    EXPECT_EQ(mon.GetCTime(JlOn, 0, StMachine, "busy"), 30);
    EXPECT_EQ(mon.GetCTime(JlOn, 0, StQueue, "ready"), 10);  // running interval
    EXPECT_EQ(mon.GetCTime(JlOn, 0, StBoth, nullptr), 40);
    EXPECT_EQ(mon.GetExtraCTime(JlDown, StBoth, nullptr), 0);
    // Period 2 cannot begin at 5, before the monitoring started at 10. 35 keeps the order of dates
    // and is taken.
    EXPECT_FALSE(mon.PutDate(2, 5));
    EXPECT_TRUE(mon.PutDate(2, 35));
    EXPECT_EQ(mon.GetDate(2), 35);
    // A negative time is accepted and makes the sum over all names answer -1. JlBoth is good for
    // reading only; writing needs one of the two kinds, hence the 1.
    EXPECT_EQ(mon.PutCTime(JlOn, 2, StMachine, "x", -5), 0);
    EXPECT_EQ(mon.GetCTime(JlOn, 2, StBoth, nullptr), -1);
    EXPECT_EQ(mon.PutCTime(JlBoth, 2, StMachine, "x", 5), 1);
    // the stay under way (ready at a queue since 40) counts on from 50
    mon.CleanUp(50);
    EXPECT_EQ(mon.GetLength(), 1);
    EXPECT_EQ(mon.GetDate(1), 50);
    EXPECT_EQ(mon.Dates()->GetSysLeaveDate(), 50);
    Watch = 65;
    EXPECT_EQ(mon.GetCTime(JlOn, 0, StQueue, "ready"), 15);
    // Ending the stay first leaves nothing under way, so this clean-up keeps no period at all,
    // unlike the one at 50.
    mon.SetStationAndState(StQueue, JsNone, nullptr);
    mon.CleanUp(70);
    EXPECT_EQ(mon.GetLength(), 0);
}

TEST_F(JobsTest, MonitorIdsOnceEach) {
    CJobMonitor mon;
    mon.PutCTime(JlOn, 1, StMachine, "A", 1);
    mon.PutCTime(JlOn, 1, StMachine, "B", 1);
    mon.PutCTime(JlDown, 1, StMachine, "B", 1);
    mon.PutCTime(JlDown, 1, StMachine, "C", 1);
    // "B" is booked under both kinds, and period 0 gathers over all periods; in either case it may
    // appear once only. The names are sorted first so that the check does not depend on their
    // order.
    for (int period : {1, 0}) {
        std::vector<std::string> names;
        for (const char* n : mon.Ids(period, JlBoth)) names.push_back(n);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"})) << period;
    }
    EXPECT_TRUE(mon.Ids(5, JlOn).empty());
}

}  // namespace
