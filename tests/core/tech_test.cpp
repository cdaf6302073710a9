/*
 * Checks how technologies keep a grid of passes, with one row per spec and one column per step,
 * through edits, references, copies and lookups. The tests build their technologies with the
 * fixture's Make and fill them with stations as step targets, and then read the grid back by
 * position. Aligned is the shared check: it walks the steps and then the specs, and returns the
 * targets for comparison with an expected order. Reference counts decide which removals are
 * refused, so several tests raise a count, see the refusal and lower it again before going on. The
 * closing part needs no fixture, because it calls the static forms with null pointers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "branch.h"
#include "distrib.h"
#include "tavexceptions.h"
#include "tech.h"

namespace {

using namespace tav;

// A station stand-in: a live object of the machine registry.
struct Station : CObject {
    // The type code set here is what a step reports for its target: TargetsAreReferenced expects
    // GetStationType to give OtMachine.
    Station() { PutObjType(OtMachine); }
};

// The station is allocated through MachineAdmin, and the caller owns it and ends it with a plain
// delete.
Station* NewStation() {
    return new (MachineAdmin) Station;
}

// Turns the outcome of a call into text, so that one EXPECT_EQ checks both the exception type and
// its message. A call that throws nothing, or throws something else, yields a text that differs
// from the expected messages and shows in the failure output.
std::string InvalidArgument(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    } catch (...) {
        return "other exception";
    }
    return "no exception";
}

// The targets of the steps in order, after checking that every spec holds
// one pass per step and that pass i of every spec belongs to step i.
std::vector<CObject*> Aligned(CTech* t) {
    // The checks below are EXPECT and not ASSERT, because a fatal assertion returns without a
    // value and cannot stand in a function that returns a vector.
    std::vector<CObject*> targets;
    std::vector<CStep*> steps;
    for (CStep* s = t->FirstStep(); s; s = s->NextRight()) {
        steps.push_back(s);
        targets.push_back(s->GetStation());
        EXPECT_EQ(s->GetTech(), t);
    }
    EXPECT_EQ(static_cast<int>(steps.size()), t->CountStep());
    int specs = 0;
    for (CSpec* spec = t->FirstSpec(); spec; spec = spec->NextRight(), ++specs) {
        EXPECT_EQ(spec->ListLength(), t->CountStep()) << spec->GetSpecVal();
        std::size_t i = 0;
        for (CPass* p = spec->ListFirst(); p; p = p->NextRight(), ++i) {
            // A wrong list length has only been reported, not stopped, so a spec with too many
            // passes must not index beyond the steps.
            if (i >= steps.size()) break;
            EXPECT_EQ(p->GetStep(), steps[i]) << spec->GetSpecVal() << " pass " << i + 1;
            EXPECT_EQ(p->GetSpec(), spec);
        }
    }
    EXPECT_EQ(specs, t->CountSpec());
    return targets;
}

// Owns the stations and technologies of a test. A test that deletes one of them itself must also
// take it out of its vector, or TearDown deletes it a second time.
class TechTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < 4; i++) st.push_back(NewStation());
    }
    void TearDown() override {
        // Technologies go before the stations, so their steps give back their references while the
        // targets still exist.
        for (CTech* t : techs) delete t;
        for (Station* s : st) delete s;
    }
    // Creates a technology in the given registry and records it for TearDown. The default registry
    // suits CTmpTech and CTech; a CBranch is made with BranchAdmin passed explicitly.
    template <typename T = CTmpTech>
    T* Make(CAdmin* admin = TechAdmin) {
        T* t = new (admin) T;
        techs.push_back(t);
        return t;
    }
    std::vector<Station*> st;
    std::vector<CTech*> techs;
};

// Each kind of technology makes its own kind of step and pass, which shows in the type codes, the
// registries and the dynamic types.
TEST_F(TechTest, TypeCodesAndRegistries) {
    CTmpTech* tmp = Make();
    EXPECT_EQ(tmp->GetObjType(), OtTech);
    EXPECT_TRUE(TechAdmin->Has(tmp));
    tmp->AppendStep(st[0]);
    CStep* step = tmp->FirstStep();
    EXPECT_EQ(step->GetObjType(), OtTmpStep);
    EXPECT_TRUE(TechStepAdmin->Has(step));
    EXPECT_NE(dynamic_cast<CTmpStep*>(step), nullptr);
    // GetPass takes the spec position first and the step position second, both counted from 1.
    CPass* pass = tmp->GetPass(1, 1);
    EXPECT_EQ(pass->GetObjType(), OtPass);
    EXPECT_TRUE(TechPassAdmin->Has(pass));
    EXPECT_NE(dynamic_cast<CTmpPass*>(pass), nullptr);
    EXPECT_FALSE(pass->GetReturn());
    EXPECT_TRUE(TechSpecAdmin->Has(tmp->FirstSpec()));

    CBranch* branch = Make<CBranch>(BranchAdmin);
    EXPECT_EQ(branch->GetObjType(), OtBranch);
    branch->AppendStep(st[0]);
    EXPECT_EQ(branch->FirstStep()->GetObjType(), OtDir);
    EXPECT_TRUE(BranchDirAdmin->Has(branch->FirstStep()));
    EXPECT_TRUE(BranchPassAdmin->Has(branch->GetPass(1, 1)));
    EXPECT_TRUE(branch->GetPass(1, 1)->GetReturn());
    EXPECT_EQ(branch->GetType(), BtSort);
    EXPECT_EQ(branch->GetParallelMin(), 1);
    EXPECT_EQ(branch->GetParallelMax(), 1);
    EXPECT_FALSE(branch->IsConverted());

    CTech* plain = Make<CTech>();
    EXPECT_EQ(plain->GetObjType(), OtTech);
    plain->AppendStep(st[0]);
    // A plain technology's step carries no type code of its own, while its pass is still an
    // OtPass.
    EXPECT_EQ(plain->FirstStep()->GetObjType(), OtNone);
    EXPECT_EQ(plain->GetPass(1, 1)->GetObjType(), OtPass);

    // a technology and everything in it go back to their registries
    const int steps = TechStepAdmin->Count(), passes = TechPassAdmin->Count(),
              specs = TechSpecAdmin->Count();
    // The counts were taken before this call, which adds one spec and, with one step present, one
    // pass. Deleting tmp then frees one step, two passes and two specs, so each count ends one
    // below its saved value.
    tmp->AppendSpec("a");
    // tmp was the first technology made, so it is the first entry; it leaves the vector because
    // the test deletes it itself.
    techs.erase(techs.begin());
    delete tmp;
    EXPECT_EQ(TechStepAdmin->Count(), steps - 1);
    EXPECT_EQ(TechPassAdmin->Count(), passes - 1);
    EXPECT_EQ(TechSpecAdmin->Count(), specs - 1);
}

// A new technology has no steps but already one spec, "*", so the first AppendStep creates a pass
// at once.
TEST_F(TechTest, NewTechnologyAndPassDefaults) {
    CTmpTech* t = Make();
    EXPECT_EQ(t->CountStep(), 0);
    EXPECT_EQ(t->CountSpec(), 1);
    EXPECT_STREQ(t->FirstSpec()->GetSpecVal(), "*");
    t->AppendStep(st[0]);
    t->AppendStep(st[1]);
    EXPECT_EQ(Aligned(t), (std::vector<CObject*>{st[0], st[1]}));
    CPass* p = t->GetPass(1, 2);
    EXPECT_TRUE(p->GetEnable());
    EXPECT_FALSE(p->GetHold() || p->GetSkip() || p->GetReturn());
    EXPECT_EQ(p->GetTime(), 0);
    EXPECT_EQ(p->GetForwardTime(), -1);
    EXPECT_EQ(p->GetSize(), -2.0);
    EXPECT_EQ(p->GetQuantity(), -2.0);
    EXPECT_EQ(p->GetPriority(), -2);
    EXPECT_TRUE(p->GetQuantDep());
    EXPECT_EQ(p->GetBusyType(), SjBusy);
    EXPECT_EQ(p->GetFBT(), 0);
    EXPECT_EQ(p->GetEDD(), 0);
    EXPECT_EQ(p->GetLDD(), -1);
    EXPECT_EQ(p->GetStation(), st[1]);
    EXPECT_EQ(p->GetTech(), t);
}

// Random edits against a model of the step list; every spec must follow.
TEST_F(TechTest, AlignmentAfterEveryEdit) {
    // The three kinds run through the same edits, since the alignment rule does not depend on the
    // kind of step or pass.
    for (CTech* t : {static_cast<CTech*>(Make()), static_cast<CTech*>(Make<CTech>()),
                     static_cast<CTech*>(Make<CBranch>(BranchAdmin))}) {
        std::vector<CObject*> model;
        // The fixed seed restarts for each technology, so a failing round can be reproduced with
        // the same library.
        std::mt19937 rng(13);
        int specs = 0;
        for (int round = 0; round < 400; round++) {
            const int n = static_cast<int>(model.size());
            auto pick = [&](int lo, int hi) {
                return std::uniform_int_distribution<int>(lo, hi)(rng);
            };
            CObject* target = st[static_cast<std::size_t>(pick(0, 3))];
            switch (pick(0, 7)) {
                case 0:
                    t->AppendStep(target);
                    model.push_back(target);
                    break;
                case 1: {
                    int at = pick(-1, n + 1);
                    // Position 0 is refused with an exception, so it is replaced by 1. What
                    // remains is -1, which appends, and 1 to n + 1. With three steps, position 4
                    // becomes begin() + 3 in the model, which is also the end.
                    if (at == 0) at = 1;
                    t->InsertStep(target, at);
                    model.insert(at < 0 ? model.end() : model.begin() + (at - 1), target);
                    break;
                }
                case 2:
                    // An empty list has no position to draw, and a distribution from 1 to 0 would
                    // break its precondition.
                    if (n == 0) break;
                    {
                        int i = pick(1, n), j = pick(1, n);
                        t->ExchangeStep(i, j);
                        std::swap(model[static_cast<std::size_t>(i - 1)],
                                  model[static_cast<std::size_t>(j - 1)]);
                    }
                    break;
                case 3:
                    if (n == 0) break;
                    {
                        // The goal j is the position after the step has been taken out. Moving 1
                        // to 3 in A, B, C leaves B, C after the erase, and the insert at offset 2
                        // gives B, C, A.
                        int i = pick(1, n), j = pick(1, n);
                        t->MoveStep(i, j);
                        CObject* o = model[static_cast<std::size_t>(i - 1)];
                        model.erase(model.begin() + (i - 1));
                        model.insert(model.begin() + (j - 1), o);
                    }
                    break;
                case 4:
                    if (n == 0) break;
                    {
                        int i = pick(1, n);
                        ASSERT_TRUE(t->RemoveStep(i));
                        model.erase(model.begin() + (i - 1));
                    }
                    break;
                case 5:
                    if (n == 0) break;
                    // The position n is the last step, which is why the model changes its back.
                    t->ReplaceStep(target, n);
                    model.back() = target;
                    break;
                case 6:
                    // The counter only grows, so a name is not used twice even after its spec has
                    // been removed; AppendSpec throws on a name that exists.
                    t->AppendSpec(("s" + std::to_string(++specs)).c_str());
                    break;
                case 7:
                    // The result is ignored because removing the only spec is refused. That
                    // refusal also keeps CountSpec at 1 or more, so the range for pick stays
                    // valid.
                    t->RemoveSpec(pick(1, t->CountSpec()));
                    break;
            }
            // The model follows the targets only; the match between passes and steps is checked
            // inside Aligned. The assertion is fatal, so the first round that differs is the one
            // reported.
            ASSERT_EQ(Aligned(t), model) << "round " << round;
        }
    }
}

// The second spec is there so that a half-done edit would show as passes out of line in one of the
// rows.
TEST_F(TechTest, RefusedEditsChangeNothing) {
    CTmpTech* t = Make();
    for (int i = 0; i < 3; i++) t->AppendStep(st[static_cast<std::size_t>(i)]);
    t->AppendSpec("a");
    const std::vector<CObject*> before = Aligned(t);
    // With three steps an insertion accepts 1 to 4, so 0 and 5 lie just outside. The other edits
    // accept 1 to 3, hence the 4 in the calls below.
    EXPECT_THROW(t->InsertStep(st[3], 0), IndexOutOfRangeException);
    EXPECT_THROW(t->InsertStep(st[3], 5), IndexOutOfRangeException);
    EXPECT_THROW(t->MoveStep(1, 4), IndexOutOfRangeException);
    EXPECT_THROW(t->MoveStep(0, 1), IndexOutOfRangeException);
    EXPECT_THROW(t->ExchangeStep(1, 4), IndexOutOfRangeException);
    EXPECT_THROW(t->RemoveStep(4), IndexOutOfRangeException);
    EXPECT_THROW(t->ReplaceStep(st[3], 0), IndexOutOfRangeException);
    EXPECT_EQ(InvalidArgument([&] { t->AppendStep(nullptr); }), "argument is empty");
    EXPECT_EQ(InvalidArgument([&] { t->InsertStep(nullptr, 1); }), "argument is empty");
    EXPECT_EQ(InvalidArgument([&] { t->ReplaceStep(nullptr, 1); }), "argument is empty");
    EXPECT_EQ(Aligned(t), before);
    // a negative position appends
    t->InsertStep(st[3], -7);
    EXPECT_EQ(t->LastStep()->GetStation(), st[3]);
}

TEST_F(TechTest, MoveFirstToLast) {
    CTmpTech* t = Make();
    for (int i = 0; i < 3; i++) t->AppendStep(st[static_cast<std::size_t>(i)]);
    t->AppendSpec("x");
    // Keeps the pass object itself, to show that a move carries the existing pass along and does
    // not make a new one with default values.
    CPass* first = t->GetPass(2, 1);
    t->MoveStep(1, 3);
    EXPECT_EQ(Aligned(t), (std::vector<CObject*>{st[1], st[2], st[0]}));
    EXPECT_EQ(t->GetPass(2, 3), first);
}

TEST_F(TechTest, ReferencedStepsAndSpecsStay) {
    CTmpTech* t = Make();
    t->AppendStep(st[0]);
    t->AppendStep(st[1]);
    t->AppendSpec("a");
    CStep* s1 = t->GetStep(1);

    // the step's own reference (a need network, a direction)
    s1->IncRef();
    EXPECT_EQ(s1->RefCount(), 1);
    EXPECT_FALSE(t->RemoveStep(1));
    s1->DecRef();
    // a reference on one of its passes (a route stack)
    CPass* p = t->GetPass(2, 1);
    p->IncRef();
    // One reference on a pass counts for both the step and the spec it belongs to, so it blocks
    // the removal of either.
    EXPECT_EQ(s1->RefCount(), 1);
    EXPECT_EQ(t->GetSpec(2)->RefCount(), 1);
    EXPECT_FALSE(t->RemoveStep(1));
    EXPECT_FALSE(t->RemoveSpec(2));
    // Renaming a spec returns 2 when a reference blocks it and 0 when the new value is taken, as
    // SpecValues shows.
    EXPECT_EQ(t->GetSpec(2)->PutSpecVal("b"), 2);
    EXPECT_EQ(t->ReplaceSpec("b", 2), 2);
    EXPECT_STREQ(t->GetSpec(2)->GetSpecVal(), "a");
    EXPECT_EQ(Aligned(t), (std::vector<CObject*>{st[0], st[1]}));
    EXPECT_EQ(t->CountSpec(), 2);
    // the other spec and the other step are free
    EXPECT_TRUE(t->RemoveStep(2));
    // The pass belonged to both spec 2 and step 1, so this one release makes both removable.
    p->DecRef();
    EXPECT_TRUE(t->RemoveSpec(2));
    // the only spec, and missing ones
    EXPECT_FALSE(t->RemoveSpec(1));
    // A spec position that does not exist gives false, whereas RemoveStep throws for a position
    // beyond the last step.
    EXPECT_FALSE(t->RemoveSpec(0));
    EXPECT_FALSE(t->RemoveSpec(2));
    EXPECT_TRUE(t->RemoveStep(1));
    EXPECT_EQ(t->CountStep(), 0);
}

TEST_F(TechTest, SpecValues) {
    CTmpTech* t = Make();
    t->AppendStep(st[0]);
    t->AppendSpec("a");
    EXPECT_EQ(t->GetSpec(2)->PutSpecVal("b"), 0);
    EXPECT_EQ(t->FindSpecExact("a"), nullptr);
    EXPECT_EQ(t->FindSpecExact("b"), t->GetSpec(2));
    // These two errors are thrown as plain strings and not as exception objects, so
    // InvalidArgument could only answer "other exception" and the text is caught directly.
    try {
        t->GetSpec(2)->PutSpecVal("*");
        ADD_FAILURE() << "duplicate accepted";
    } catch (const char* text) {
        EXPECT_STREQ(text, "internal error: duplicate names");
    }
    try {
        t->AppendSpec("b");
        ADD_FAILURE() << "duplicate accepted";
    } catch (const char* text) {
        EXPECT_STREQ(text, "spec already exists");
    }
    EXPECT_EQ(t->CountSpec(), 2);
    // Position 0 answers null, but a position above the count throws.
    EXPECT_EQ(t->GetSpec(0), nullptr);
    EXPECT_THROW(t->GetSpec(3), IndexOutOfRangeException);
    EXPECT_EQ(InvalidArgument([&] { t->CopySpec(nullptr, t->GetSpec(1)); }), "argument is null");
    EXPECT_EQ(InvalidArgument([&] { t->CopySpec(t->GetSpec(1), nullptr); }), "argument is null");
}

TEST_F(TechTest, AppendSpecCopiesStarElseOldest) {
    CTmpTech* t = Make();
    t->AppendStep(st[0]);
    t->AppendStep(st[1]);
    // Only "*" exists at this point, so the values set here are what "a" must take over.
    t->GetPass(1, 2)->PutTime(30);
    t->GetPass(1, 2)->PutSkip(true);
    t->AppendSpec("a");
    EXPECT_EQ(t->GetPass(2, 2)->GetTime(), 30);
    EXPECT_TRUE(t->GetPass(2, 2)->GetSkip());
    // "*" wins even when it is not the oldest spec
    t->GetPass(2, 1)->PutTime(7);
    // The rename leaves the technology without "*". The "*" appended next is therefore third in
    // order and starts as a copy of "old".
    ASSERT_EQ(t->GetSpec(1)->PutSpecVal("old"), 0);
    t->AppendSpec("*");
    t->GetPass(3, 1)->PutTime(99);
    t->AppendSpec("c");
    EXPECT_EQ(t->GetPass(4, 1)->GetTime(), 99);
    // without "*" the oldest spec is the template
    ASSERT_TRUE(t->RemoveSpec(3));
    // The specs are now "old", "a" and "c", whose first passes hold times 0, 7 and 99. A time of 0
    // in the new spec proves that "old" was copied, and the 30 in its second pass confirms it.
    t->AppendSpec("d");
    EXPECT_EQ(t->GetPass(4, 1)->GetTime(), 0);
    EXPECT_EQ(t->GetPass(4, 2)->GetTime(), 30);
}

TEST_F(TechTest, PassChoiceAndSpecIndex) {
    CTmpTech* t = Make();
    t->AppendStep(st[0]);
    t->AppendStep(st[1]);
    CStep* s2 = t->GetStep(2);
    // only "*": every job spec gets its passes
    EXPECT_EQ(t->Pass(s2, "0"), t->GetPass(1, 2));
    t->AppendSpec("0");
    t->AppendSpec("ab*");
    t->AppendSpec("a*");
    struct Case {
        const char* value;
        int spec;
    };
    // "abc" fits "*", "ab*" and "a*" and must get spec 3; "axe" fits "*" and "a*" and must get
    // spec 4. Although "*" comes first in the list, it is used only for "b" and the empty value,
    // which nothing else fits. "ab" shows that the star also matches nothing.
    const Case cases[] = {{"0", 2}, {"abc", 3}, {"ab", 3}, {"axe", 4}, {"b", 1}, {"", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(t->GetSpecIndex(c.value), c.spec);
        EXPECT_EQ(t->Pass(s2, c.value), t->GetPass(c.spec, 2));
    }
    // no match at all once "*" is gone
    ASSERT_TRUE(t->RemoveSpec(1));
    // Index 0 means that no spec fits, and Pass then answers null.
    EXPECT_EQ(t->GetSpecIndex("b"), 0);
    EXPECT_EQ(t->Pass(s2, "b"), nullptr);
    // a step of another technology has no pass here
    CTmpTech* other = Make();
    other->AppendStep(st[0]);
    EXPECT_EQ(t->Pass(other->FirstStep(), "0"), nullptr);
}

TEST_F(TechTest, TargetsAreReferenced) {
    CTmpTech* t = Make();
    t->AppendStep(st[0]);
    EXPECT_EQ(st[0]->RefCount(), 1);
    // Replacing the target moves the reference: the old station drops to 0 and the new one rises
    // to 1.
    t->ReplaceStep(st[1], 1);
    EXPECT_EQ(st[0]->RefCount(), 0);
    EXPECT_EQ(st[1]->RefCount(), 1);
    EXPECT_EQ(t->FirstStep()->GetStationType(), static_cast<unsigned>(OtMachine));
    ASSERT_TRUE(t->RemoveStep(1));
    EXPECT_EQ(st[1]->RefCount(), 0);
    // a target that ends while referenced is let go, never read again
    t->AppendStep(st[2]);
    delete st[2];
    // The station is already deleted, so its pointer must leave the vector before TearDown runs.
    st.erase(st.begin() + 2);
    EXPECT_EQ(t->FirstStep()->GetStation(), nullptr);
    EXPECT_EQ(t->FirstStep()->GetStationType(), 0u);
    // A new station may land at the address of the deleted one. The step must still have no
    // target, and the newcomer must not receive a reference.
    Station* reuse = NewStation();
    st.push_back(reuse);
    EXPECT_EQ(t->FirstStep()->GetStation(), nullptr);
    EXPECT_EQ(reuse->RefCount(), 0);
}

TEST_F(TechTest, CreditAndCollect) {
    CTmpTech* t = Make();
    t->AppendStep(st[0]);
    CStep* s = t->FirstStep();
    // The setters refuse negative values, while the increments below stop at zero: 3 - 5 gives
    // 0.0, and 3.5 - 9 gives 0.0.
    EXPECT_EQ(InvalidArgument([&] { s->SetCredit(-0.5); }), "credit must not be less than 0.0");
    EXPECT_EQ(InvalidArgument([&] { s->PutCollect(-1); }), "collect must not be less than 0.0");
    s->SetCredit(3);
    s->IncCredit(-5);
    EXPECT_EQ(s->GetCredit(), 0.0);
    s->PutCollect(2);
    s->IncrCollect(1.5);
    EXPECT_EQ(s->GetCollect(), 3.5);
    s->IncrCollect(-9);
    EXPECT_EQ(s->GetCollect(), 0.0);
}

TEST_F(TechTest, DistributionsAndModifiers) {
    CTmpTech* t = Make();
    t->AppendStep(st[0]);
    CStep* s = t->FirstStep();
    // The split slot cannot be set through PutStoch, although GetStoch reads it further down.
    EXPECT_EQ(InvalidArgument([&] { s->PutStoch(StochSplit, nullptr); }), "invalid stoch");
    EXPECT_EQ(InvalidArgument([&] { s->PutStoch(-1, nullptr); }), "invalid stoch");
    // Without a distribution the modifier is the neutral factor 1.0, and a slot number out of
    // range gives the same.
    EXPECT_EQ(s->Modify(StochFactor), 1.0);
    EXPECT_EQ(s->Modify(7), 1.0);

    // a uniform draw from a fixed state, and a twin that shows the sequence
    auto* d = new (DistribObjAdmin) CDistrib(1, RnUniform);
    auto* twin = new (DistribObjAdmin) CDistrib(1, RnUniform);
    const double range[] = {0.0, 1.0};
    for (CDistrib* x : {d, twin}) {
        ASSERT_EQ(x->PutParList(2, range), 0);
        x->PutState(12345);
    }
    // No step ever holds twin, so the test takes a reference of its own and gives it back at the
    // end. The step's reference on d is the only one there.
    twin->IncRef();
    s->PutStoch(StochOffset, d);
    EXPECT_EQ(d->RefCount(), 1);
    const double first = s->Modify(StochOffset);
    EXPECT_EQ(first, twin->NextRnd());
    // The drawn value is kept until ModifyReset, so the second call must not advance the sequence.
    // twin is therefore drawn once per reset, not once per Modify.
    EXPECT_EQ(s->Modify(StochOffset), first);
    s->ModifyReset();
    const double second = s->Modify(StochOffset);
    EXPECT_EQ(second, twin->NextRnd());
    EXPECT_NE(second, first);
    EXPECT_EQ(s->GetStoch(StochOffset), d);

    // the split quantity distribution is slot 3 for reading
    auto* q = new (DistribObjAdmin) CDistrib;
    s->GetSplit().PutQuantityDistrib(q);
    EXPECT_EQ(s->GetStoch(StochSplit), q);
    EXPECT_EQ(s->GetSplit().GetSplitKind(), SmQuantity);
    EXPECT_EQ(s->GetStoch(4), nullptr);

    // the anonymous distributions die with their one holder
    const int anonymous = DistribObjAdmin->Count();
    ASSERT_TRUE(t->RemoveStep(1));
    // The step was the only holder of d and q, so both end with it; twin survives on the test's
    // reference, which makes the difference 2.
    EXPECT_EQ(DistribObjAdmin->Count(), anonymous - 2);
    CDistrib::DecRef(twin);
}

TEST_F(TechTest, RightPassAndPassId) {
    CTech* plain = Make<CTech>();
    CTmpTech* tmp = Make();
    CBranch* branch = Make<CBranch>(BranchAdmin);
    for (CTech* t : {static_cast<CTech*>(plain), static_cast<CTech*>(tmp)}) {
        for (int i = 0; i < 3; i++) t->AppendStep(st[static_cast<std::size_t>(i)]);
        // The skipped middle pass must be passed over, so the right neighbour of pass 1 is pass 3.
        // PassId of pass 3 leads back to the first pass of the row.
        t->GetPass(1, 2)->PutSkip(true);
        EXPECT_EQ(t->GetPass(1, 1)->RightPass(), t->GetPass(1, 3));
        EXPECT_EQ(t->GetPass(1, 3)->RightPass(), nullptr);
        EXPECT_EQ(t->GetPass(1, 3)->PassId(), t->GetPass(1, 1));
    }
    branch->AppendStep(st[0]);
    branch->AppendStep(st[1]);
    // Directions are alternatives and not a sequence: a pass has no right neighbour even though a
    // second direction follows, and it is its own PassId.
    EXPECT_EQ(branch->GetPass(1, 1)->RightPass(), nullptr);
    EXPECT_EQ(branch->GetPass(1, 2)->PassId(), branch->GetPass(1, 2));
    // a pass of a technology under construction behaves as a direction pass
    // once its step is a direction
    static_cast<CTmpStep*>(tmp->GetStep(1))->ConvertToDir(true);
    EXPECT_EQ(tmp->GetStep(1)->GetObjType(), OtDir);
    EXPECT_EQ(tmp->GetPass(1, 1)->RightPass(), nullptr);
    EXPECT_EQ(tmp->GetPass(1, 1)->PassId(), tmp->GetPass(1, 1));
    EXPECT_TRUE(tmp->GetPass(1, 1)->GetReturn());
    // Only the converted step changes its behaviour; the third pass still leads back to the first.
    EXPECT_EQ(tmp->GetPass(1, 3)->PassId(), tmp->GetPass(1, 1));
}

TEST_F(TechTest, BranchProbabilities) {
    CBranch* b = Make<CBranch>(BranchAdmin);
    b->AppendStep(st[0]);
    b->AppendStep(st[1]);
    b->InsertStep(st[2], 1);
    // C, A, B: the first direction made holds the whole probability
    EXPECT_EQ(b->GetProb(1), 0.0);
    EXPECT_EQ(b->GetProb(2), 1.0);
    EXPECT_EQ(b->GetProb(3), 0.0);
    static_cast<CDir*>(b->GetStep(3))->PutProb(0.3);
    static_cast<CDir*>(b->GetStep(2))->PutProb(0.7);
    // This removes A with its 0.7, which goes to C, now first with 0.0 before. Removing C next
    // leaves B alone with 0.3 + 0.7 = 1.0.
    ASSERT_TRUE(b->RemoveStep(2));
    EXPECT_EQ(b->GetProb(1), 0.7);
    ASSERT_TRUE(b->RemoveStep(1));
    EXPECT_EQ(b->GetProb(1), 1.0);
    b->PutParallelMin(-7);
    b->PutParallelMax(-2);
    // The lower limits differ: -7 becomes -1 for the minimum, while the maximum keeps -2.
    EXPECT_EQ(b->GetParallelMin(), -1);
    EXPECT_EQ(b->GetParallelMax(), -2);
}

TEST_F(TechTest, DirectionTargetStep) {
    CTmpTech* inner = Make();
    inner->AppendStep(st[0]);
    CBranch* b = Make<CBranch>(BranchAdmin);
    b->AppendStep(inner);
    auto* dir = static_cast<CDir*>(b->FirstStep());
    // The direction now refers to a step inside its target technology, and that reference keeps
    // the step from being removed.
    dir->PutDirStep(inner->FirstStep());
    EXPECT_EQ(inner->FirstStep()->RefCount(), 1);
    EXPECT_FALSE(inner->RemoveStep(1));
    // another target drops the target step
    dir->PutStation(st[1]);
    EXPECT_EQ(dir->GetDirStep(), nullptr);
    EXPECT_EQ(inner->FirstStep()->RefCount(), 0);
    EXPECT_EQ(inner->RefCount(), 0);
    dir->PutTag(-5);
    EXPECT_EQ(dir->GetTag(), -1);
}

TEST_F(TechTest, DueDateOrderAndCopy) {
    CTmpTech* t = Make();
    t->AppendStep(st[0]);
    t->AppendStep(st[1]);
    CPass* p = t->GetPass(1, 1);
    p->PutLDD(100);
    EXPECT_EQ(InvalidArgument([&] { p->PutEDD(200); }), "edd must be less than or equal to ldd");
    EXPECT_EQ(InvalidArgument([&] { p->PutEDD(-1); }), "edd must be less than or equal to ldd");
    // An ldd of -1 sets no upper limit, so the edd of 200 that was refused against 100 is accepted
    // next. An ldd of 100 is then refused in turn, because it would fall below that edd.
    p->PutLDD(-1);
    p->PutEDD(200);
    EXPECT_EQ(InvalidArgument([&] { p->PutLDD(100); }), "ldd must be greater than or equal to edd");
    p->PutHold(true);
    p->PutEnable(false);
    p->CopyTo(t->GetPass(1, 2));
    EXPECT_EQ(t->GetPass(1, 2)->GetEDD(), 200);
    EXPECT_TRUE(t->GetPass(1, 2)->GetHold());
    EXPECT_FALSE(t->GetPass(1, 2)->GetEnable());
    // The copy takes over dates and flags, but the receiving pass stays with its own step;
    // otherwise the grid would lose its alignment.
    EXPECT_EQ(t->GetPass(1, 2)->GetStep(), t->GetStep(2));
    EXPECT_EQ(InvalidArgument([&] { p->CopyTo(nullptr); }), "argument is null");
}

}  // namespace

namespace {

using namespace tav;

// Works like InvalidArgument for NullpointerException, whose text is expected to be the bare name
// of the method called.
std::string NullMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const NullpointerException& e) {
        return e.what();
    } catch (...) {
        return "other exception";
    }
    return "no exception";
}

TEST(TechNull, QueriesAnswerNeutrallyAndEditsNameThemselves) {
    CTech* t = nullptr;
    CStep* s = nullptr;
    CPass* p = nullptr;
    CSpec* spec = nullptr;
    EXPECT_EQ(CTech::CountStep(t), 0);
    EXPECT_EQ(CTech::GetStep(t, 1), nullptr);
    EXPECT_EQ(CTech::GetStepIndex(t, s), 0);
    EXPECT_EQ(CTech::FirstStep(t), nullptr);
    EXPECT_EQ(CTech::LastStep(t), nullptr);
    EXPECT_EQ(CTech::CountSpec(t), 0);
    EXPECT_EQ(CTech::GetSpec(t, 1), nullptr);
    EXPECT_EQ(CTech::FirstSpec(t), nullptr);
    EXPECT_EQ(CTech::LastSpec(t), nullptr);
    EXPECT_EQ(CTech::GetSpecIndex(t, "x"), 0);
    EXPECT_EQ(CTech::Pass(t, s, "x"), nullptr);
    EXPECT_EQ(CTech::GetPass(t, 1, 1), nullptr);
    EXPECT_EQ(CStep::GetStation(s), nullptr);
    EXPECT_EQ(CStep::GetTech(s), nullptr);
    EXPECT_EQ(CStep::GetStationType(s), 0u);
    EXPECT_EQ(CStep::GetCredit(s), 0.0);
    EXPECT_EQ(CStep::GetCollect(s), 0.0);
    EXPECT_EQ(CStep::GetConditional(s), 0);
    EXPECT_EQ(CStep::GetStoch(s, 0), nullptr);
    EXPECT_EQ(CStep::Modify(s, 0), 1.0);
    EXPECT_EQ(CPass::GetStep(p), nullptr);
    EXPECT_EQ(CPass::GetStation(p), nullptr);
    EXPECT_FALSE(CPass::GetEnable(p));
    EXPECT_FALSE(CPass::GetHold(p));
    EXPECT_EQ(CPass::GetSize(p), -2.0);
    EXPECT_EQ(CPass::GetQuantity(p), -2.0);
    // A null spec gives 1, distinct from 0 for a value taken and 2 for a spec that is referenced.
    EXPECT_EQ(CSpec::PutSpecVal(spec, "x"), 1);
    EXPECT_EQ(CSpec::GetSpecVal(spec), nullptr);

    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // Some of these calls pass a null target as well. The null object must be reported first, not
    // the "argument is empty" that a null target gives on a real technology.
    const Case cases[] = {
        {"AppendStep", [&] { CTech::AppendStep(t, nullptr); }},
        {"InsertStep", [&] { CTech::InsertStep(t, nullptr, 1); }},
        {"RemoveStep", [&] { CTech::RemoveStep(t, 1); }},
        {"ReplaceStep", [&] { CTech::ReplaceStep(t, nullptr, 1); }},
        {"ExchangeStep", [&] { CTech::ExchangeStep(t, 1, 2); }},
        {"MoveStep", [&] { CTech::MoveStep(t, 1, 2); }},
        {"AppendSpec", [&] { CTech::AppendSpec(t, "x"); }},
        {"RemoveSpec", [&] { CTech::RemoveSpec(t, 1); }},
        {"PutStation", [&] { CStep::PutStation(s, nullptr); }},
        {"SetCredit", [&] { CStep::SetCredit(s, 1.0); }},
        {"PutCollect", [&] { CStep::PutCollect(s, 1.0); }},
        {"PutStoch", [&] { CStep::PutStoch(s, 0, nullptr); }},
    };
    for (const Case& c : cases) EXPECT_EQ(NullMessage(c.call), c.name);
}

}  // namespace
