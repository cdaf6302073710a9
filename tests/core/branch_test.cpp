/*
 * Checks the branch type on its own, without jobs or transfers: shares, tags, target steps, the
 * order in which directions are handed out, check marks, and the conversion of nested technologies
 * into branches. Each test builds branches and technologies over four bare stations through the
 * fixture's helpers, drives them by 1-based position and compares the position, share or exception
 * text that comes back. The fixture keeps everything it made and deletes it at the end, so a test
 * that deletes an object itself must also take it off the list. The random tests share the global
 * generator Random01.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "branch.h"
#include "distrib.h"
#include "tavexceptions.h"

namespace {

using namespace tav;

struct Station : CObject {
    Station() { PutObjType(OtMachine); }
};

// The text of what f throws: invalid arguments and plain texts as such.
std::string Thrown(const std::function<void()>& f) {
    // Turns the outcome into text so that one comparison covers both the kind of exception and its
    // message. The index and null pointer exceptions carry fixed words here, and an unforeseen
    // type gives a text that no test expects, so it fails the comparison instead of ending the
    // run.
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    } catch (const char* text) {
        return text;
    } catch (const IndexOutOfRangeException&) {
        return "index";
    } catch (const NullpointerException&) {
        return "null";
    } catch (...) {
        return "other exception";
    }
    return "no exception";
}

class BranchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < 4; i++) st.push_back(new (MachineAdmin) Station);
        NextRnd01();
    }
    void TearDown() override {
        // Branches and technologies go first, because their steps refer to the stations deleted
        // after them.
        for (CTech* t : techs) delete t;
        for (Station* s : st) delete s;
    }
    template <typename T = CBranch>
    T* Make(CAdmin* admin = BranchAdmin) {
        // The placement argument names the registry the object is created in; recording it in
        // techs hands its deletion to TearDown.
        T* t = new (admin) T;
        techs.push_back(t);
        return t;
    }
    // A branch over the first n stations; conditional positions marked.
    CBranch* Branch(BranchType type, int n, std::vector<int> conditional = {}) {
        CBranch* b = Make();
        for (int i = 0; i < n; i++) b->AppendStep(st[i]);
        // Steps must exist before they can be marked, and the marks are set before the type, so
        // the type is chosen with the final set of eligible directions in place.
        for (int i : conditional) b->GetStep(i)->PutConditional(1);
        b->PutType(type);
        return b;
    }
    // Positions handed out by n calls of Operate(0).
    static std::vector<int> HandOut(CBranch* b, int n) {
        std::vector<int> got;
        // Position 0 in the result means that the call handed out no direction, as in the case
        // where all three are conditional.
        for (int i = 0; i < n; i++) got.push_back(b->GetStepIndex(b->Operate(0)));
        return got;
    }
    std::vector<Station*> st;
    std::vector<CTech*> techs;
};

TEST_F(BranchTest, ProbabilityEdits) {
    CBranch* b = Branch(BtSort, 3);
    // The first direction holds whatever the others leave: it starts at 1.0 and gives up 0.3,
    // which leaves 0.7.
    b->PutProb(2, 0.3);
    EXPECT_EQ(b->GetProb(1), 0.7);
    EXPECT_EQ(b->GetProb(2), 0.3);
    struct Case {
        int i;
        double x;
        const char* error;
    } cases[] = {
        {3, 0.8, "probability could not be set, the value is too high"},
        {1, 0.5, "the probability of the first branch cannot be set"},
        {0, 0.5, "the probability of the first branch cannot be set"},
        {-3, 0.5, "the probability of the first branch cannot be set"},
        {2, -0.1, "probability must not be less than 0.0"},
        {4, 0.1, "index"},
    };
    // A refused edit must change nothing, so the shares are read again after each case. Asking 0.8
    // for position 3 fails because the first direction has only 0.7 to give; positions 0 and -3
    // get the message of the first branch, while 4, past the end, is an index error.
    for (const Case& c : cases) {
        EXPECT_EQ(Thrown([&] { b->PutProb(c.i, c.x); }), c.error) << c.i << " " << c.x;
        EXPECT_EQ(b->GetProb(1), 0.7);
        EXPECT_EQ(b->GetProb(2), 0.3);
        EXPECT_EQ(b->GetProb(3), 0.0);
    }
    // lowering gives back to the first direction
    b->PutProb(2, 0.1);
    EXPECT_DOUBLE_EQ(b->GetProb(1), 0.9);
    // The second direction moves up to first place and takes the remainder: 0.1 becomes 1.0, since
    // the other one left has 0.0.
    ASSERT_TRUE(b->RemoveStep(1));
    EXPECT_DOUBLE_EQ(b->GetProb(1), 1.0);
    // The static forms accept a null branch: the setter throws, the getters answer with neutral
    // values.
    EXPECT_EQ(Thrown([] { CBranch::PutProb(nullptr, 2, 0.1); }), "null");
    EXPECT_EQ(CBranch::GetProb(nullptr, 2), 0.0);
    EXPECT_EQ(CBranch::GetTag(nullptr, 2), -1);
    EXPECT_EQ(CBranch::GetType(nullptr), 0);
}

TEST_F(BranchTest, TagsTargetStepsAndType) {
    CTmpTech* tech = Make<CTmpTech>(TechAdmin);
    tech->AppendStep(st[0]);
    tech->AppendStep(st[1]);
    CTmpTech* other = Make<CTmpTech>(TechAdmin);
    other->AppendStep(st[0]);
    CBranch* b = Make();
    b->AppendStep(tech);
    b->AppendStep(st[2]);
    b->PutTag(2, 7);
    // A negative tag is stored as -1, whatever its size.
    b->PutTag(1, -9);
    EXPECT_EQ(b->GetTag(2), 7);
    EXPECT_EQ(b->GetTag(1), -1);
    EXPECT_EQ(Thrown([&] { b->PutDirStep(3, nullptr); }), "invalid position");
    EXPECT_EQ(Thrown([&] { b->PutDirStep(0, nullptr); }), "invalid position");
    // The target step must belong to the very technology the direction leads to. The step of the
    // other technology is refused although it stands at the same station, and direction 2 leads to
    // a plain station, so it can take no step at all.
    EXPECT_EQ(Thrown([&] { b->PutDirStep(1, other->FirstStep()); }),
              "error: incompatible stations");
    EXPECT_EQ(Thrown([&] { b->PutDirStep(2, tech->FirstStep()); }), "error: incompatible stations");
    b->PutDirStep(1, tech->GetStep(2));
    EXPECT_EQ(b->GetDirStep(1), tech->GetStep(2));
    // The direction counts as a reference on its target step, and clearing the target gives it
    // back.
    EXPECT_EQ(tech->GetStep(2)->RefCount(), 1);
    b->PutDirStep(1, nullptr);
    EXPECT_EQ(tech->GetStep(2)->RefCount(), 0);
    EXPECT_EQ(b->GetDirStep(2), nullptr);
    EXPECT_EQ(Thrown([&] { b->PutType(5); }), "invalid branch type");
    EXPECT_EQ(Thrown([&] { b->PutType(-1); }), "invalid branch type");
    EXPECT_EQ(b->GetType(), BtSort);
}

TEST_F(BranchTest, ActiveStepIntoTechnology) {
    CTmpTech* tech = Make<CTmpTech>(TechAdmin);
    tech->AppendStep(st[0]);
    CBranch* b = Make();
    b->AppendStep(tech);
    EXPECT_EQ(b->GetActiveStep(), nullptr);
    EXPECT_EQ(b->GetActiveDir(), 0);
    b->SetActiveDir(1);
    EXPECT_EQ(b->GetActiveDir(), 1);
    // the technology's first step, then stored as the target step
    EXPECT_EQ(b->GetActiveStep(), tech->FirstStep());
    EXPECT_EQ(b->GetDirStep(1), tech->FirstStep());
    // Zero is accepted here and leaves no direction active; 2 is past the only direction.
    b->SetActiveDir(0);
    EXPECT_EQ(b->GetActiveDir(), 0);
    EXPECT_EQ(Thrown([&] { b->SetActiveDir(2); }), "index");
}

TEST_F(BranchTest, HandOutByType) {
    struct Case {
        BranchType type;
        std::vector<int> conditional;
        std::vector<int> expected;
    } cases[] = {
        {BtSort, {2}, {1, 3, 1, 3}}, {BtSort, {}, {1, 2, 3, 1}},   {BtBalance, {1}, {2, 3, 2, 3}},
        {BtLoad, {3}, {1, 2, 1, 2}}, {BtStatic, {}, {1, 1, 1, 1}}, {BtStatic, {1}, {2, 2, 2, 2}},
        {BtSort, {1, 2, 3}, {0, 0}},
    };
    // Sort, balance and load go round the unconditional directions in turn, while static stays on
    // the first of them. With position 2 conditional, sort gives 1, 3, 1, 3.
    for (const Case& c : cases) {
        CBranch* b = Branch(c.type, 3, c.conditional);
        EXPECT_EQ(HandOut(b, static_cast<int>(c.expected.size())), c.expected) << c.type;
    }
    // a given index hands that direction out first
    CBranch* b = Branch(BtSort, 3);
    // After direction 3 of 3 the active direction wraps round to 1.
    EXPECT_EQ(b->GetStepIndex(b->Operate(3)), 3);
    EXPECT_EQ(b->GetActiveDir(), 1);
    EXPECT_EQ(b->CountConditional(), 0);
    EXPECT_EQ(b->CountFix(), 3);
    CBranch* empty = Make();
    EXPECT_EQ(empty->Operate(0), nullptr);
    EXPECT_EQ(empty->IncActiveDir(nullptr), nullptr);
}

TEST_F(BranchTest, RandomWalkNeverPicksZeroShares) {
    // A 0.5, B 0.3 conditional, C 0.2: A or C in the proportion 5:2
    CBranch* b = Branch(BtRandom, 3, {2});
    b->PutProb(2, 0.3);
    b->PutProb(3, 0.2);
    int count[4] = {};
    // Slot 0 counts calls that handed out nothing. About 5000 of the 7000 calls should give A and
    // 2000 give C, hence the ratio 2.5 with some tolerance.
    for (int i = 0; i < 7000; i++) ++count[b->GetStepIndex(b->Operate(0))];
    EXPECT_EQ(count[0], 0);
    EXPECT_EQ(count[2], 0);
    EXPECT_NEAR(static_cast<double>(count[1]) / count[3], 2.5, 0.4);
    // visited directions are passed over; none left: no active direction
    std::vector<CDir*> visited{static_cast<CDir*>(b->GetStep(1))};
    // With A visited and B conditional, C is the only choice left, whatever the draw.
    for (int i = 0; i < 20; i++) EXPECT_EQ(b->GetStepIndex(b->IncActiveDir(&visited)), 3);
    visited.push_back(static_cast<CDir*>(b->GetStep(3)));
    EXPECT_EQ(b->IncActiveDir(&visited), nullptr);
    EXPECT_EQ(b->GetActiveDir(), 0);
}

TEST_F(BranchTest, RandomWalkFollowsTheDraw) {
    // A 0.0 (after the edits), B 0.6, C 0.4: a draw below 0.6 gives B
    CBranch* b = Branch(BtRandom, 3);
    b->PutProb(2, 0.6);
    b->PutProb(3, 0.4);
    for (int32_t seed : {1, 77, 123456, 99999999}) {
        Random01->PutState(seed);
        const double draw = NextRnd01();
        // Putting the seed back makes the advance use the same draw that was just read, so the
        // expected direction can be computed from it.
        Random01->PutState(seed);
        b->IncActiveDir(nullptr);
        EXPECT_EQ(b->GetActiveDir(), draw * 1.0 <= 0.6 ? 2 : 3) << seed;
        // exactly one draw per advance
        EXPECT_NE(Random01->GetState(), seed);
    }
    // a direction of probability 0 is never taken, even by index
    b->SetActiveDir(2);
    // Choosing the direction without a share raises no error, but direction 2 is the active one
    // afterwards.
    b->SetActiveDir(1);
    EXPECT_EQ(b->GetActiveDir(), 2);
    EXPECT_EQ(Thrown([&] { b->SetActiveDir(0); }), "index");
    // the active direction losing its share moves on
    b->PutProb(2, 0.0);
    EXPECT_NE(b->GetActiveDir(), 2);
    EXPECT_NE(b->GetActiveDir(), 0);
    // a branch without a positive share hands out nothing
    CBranch* zero = Branch(BtRandom, 2, {1});
    EXPECT_EQ(zero->Operate(0), nullptr);
}

TEST_F(BranchTest, KeptCheckMarks) {
    CBranch* a = Branch(BtSort, 1);
    CBranch* c = Branch(BtSort, 1);
    EXPECT_TRUE(BranchClearsCheck());
    BranchKeepCheck();
    EXPECT_FALSE(BranchClearsCheck());
    a->PutUnderCheck(true);
    c->PutUnderCheck(true);
    // The branch is deleted while still marked, and the reset below must work without it. It was
    // made last, so pop_back removes exactly its entry and TearDown does not delete it twice.
    delete c;
    techs.pop_back();
    BranchResetCheck();
    EXPECT_FALSE(a->IsUnderCheck());
    EXPECT_TRUE(BranchClearsCheck());
}

}  // namespace

namespace {

TEST_F(BranchTest, ConversionAlongTheNesting) {
    auto tech = [&](std::vector<CObject*> targets) {
        CTmpTech* t = Make<CTmpTech>(TechAdmin);
        for (CObject* o : targets) t->AppendStep(o);
        return t;
    };
    CTmpTech* c = tech({st[0]});
    CTmpTech* inPlain = tech({st[1]});
    CBranch* plain = Make();
    plain->AppendStep(inPlain);  // a plain branch converts nothing
    EXPECT_EQ(inPlain->GetObjType(), OtTech);
    // Appending c converts it at once, as a technology inside a technology; b itself is converted
    // only when a takes it as a step.
    CTmpTech* b = tech({st[0], c, plain});
    CTmpTech* a = tech({st[2]});
    a->AppendStep(b);
    // Conversion keeps the object and its address but moves it from the technology registry to the
    // branch registry, turns its steps into directions and makes their passes return.
    for (CTmpTech* t : {b, c}) {
        EXPECT_EQ(t->GetObjType(), OtBranch);
        EXPECT_TRUE(t->IsConverted());
        EXPECT_TRUE(BranchAdmin->Has(t));
        EXPECT_FALSE(TechAdmin->Has(t));
        EXPECT_EQ(t->GetType(), BtLoad);
        EXPECT_EQ(t->GetParallelMin(), -1);
        EXPECT_EQ(t->GetParallelMax(), -1);
        EXPECT_EQ(t->FirstStep()->GetObjType(), OtDir);
        EXPECT_TRUE(t->GetPass(1, 1)->GetReturn());
    }
    EXPECT_EQ(a->GetObjType(), OtTech);
    EXPECT_EQ(inPlain->GetObjType(), OtTech);
    // a step added to a converted branch is a direction at once
    b->AppendStep(st[3]);
    EXPECT_EQ(b->LastStep()->GetObjType(), OtDir);
    EXPECT_TRUE(b->GetPass(1, 4)->GetReturn());
    // Converting a second time leaves the type as it was.
    b->ConvertToBranch();
    EXPECT_EQ(b->GetType(), BtLoad);
}

TEST_F(BranchTest, ConversionRefusesCycles) {
    auto tech = [&] {
        CTmpTech* t = Make<CTmpTech>(TechAdmin);
        t->AppendStep(st[0]);
        return t;
    };
    // T into T; A into B then B into A; through a converted branch
    CTmpTech* t = tech();
    // Comparing rfind from position 0 with 0 tests that the message begins with these words. The
    // refusal must come before any change: the step count and the type are checked next.
    EXPECT_EQ(Thrown([&] { t->AppendStep(t); }).rfind("cannot convert", 0), 0u);
    EXPECT_EQ(t->CountStep(), 1);
    EXPECT_EQ(t->GetObjType(), OtTech);
    CTmpTech* a = tech();
    CTmpTech* b = tech();
    a->AppendStep(b);
    EXPECT_EQ(Thrown([&] { b->AppendStep(a); }).rfind("cannot convert", 0), 0u);
    // Replacing a step is held to the same rule as appending one, and the old step stays in place.
    EXPECT_EQ(Thrown([&] { b->ReplaceStep(a, 1); }).rfind("cannot convert", 0), 0u);
    EXPECT_EQ(b->GetStep(1)->GetStation(), st[0]);
    EXPECT_EQ(a->GetObjType(), OtTech);
    // a diamond is no cycle: d is reached twice and converted once
    CTmpTech* d = tech();
    CTmpTech* e = tech();
    CTmpTech* f = tech();
    e->AppendStep(d);
    f->AppendStep(d);
    CTmpTech* top = tech();
    top->AppendStep(e);
    top->AppendStep(f);
    EXPECT_EQ(d->GetObjType(), OtBranch);
    EXPECT_TRUE(BranchAdmin->Has(d));
    // a loop through a plain branch stays allowed
    CBranch* rework = Make();
    CTmpTech* g = tech();
    rework->AppendStep(g);
    // The search for cycles does not go on through a plain branch, so this loop is neither refused
    // nor endless, and g can still be converted when h takes it.
    g->AppendStep(rework);
    CTmpTech* h = tech();
    h->AppendStep(g);
    EXPECT_EQ(g->GetObjType(), OtBranch);
}

}  // namespace
