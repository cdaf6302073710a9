// Setups from C++: the time table's pattern levels, group moves and their
// limits, work time over on/off histories filled by hand, the evaluation of
// one attribute and of a station's alternatives against a state source that
// the test programs, the start of changeovers by strategy and parallel
// children, and the recounts.
#include <gtest/gtest.h>
#include <tcl.h>

#include <string>
#include <vector>

#include "csearch.h"
#include "date.h"
#include "engine_fixture.h"
#include "job.h"
#include "setup.h"
#include "shift.h"
#include "stack.h"
#include "station.h"
#include "stjob.h"

namespace {

using namespace tav;

// A fresh state text.
Tcl_Obj* Text(const char* s) {
    return Tcl_NewStringObj(s, -1);
}

std::string Str(const char* s) {
    return s ? s : "(null)";
}

// The time found for from and to, "none" or the seconds ("Inf").
std::string TimeOf(CSetup* s, const char* from, const char* to, bool match) {
    CPeriod* p = s->GetSetupTime(from, to, match, false);
    if (!p) return "none";
    return p->IsInf() ? "Inf" : std::to_string(p->Get());
}

TEST(SetupTable, PatternLevelsAndRows) {
    auto* s = new CSetup;
    struct Entry {
        const char* from;
        const char* to;
        long long time;
    };
    for (const Entry& e : std::vector<Entry>{{"blue", "red", 30},
                                             {"*", "red", 60},
                                             {"b*", "*", 15},
                                             {"*", "*", 99},
                                             {"blue", "gr*", 5},
                                             {"red", "*", -1}})
        s->GetSetupTime(e.from, e.to, false, true)->Put(e.time);
    struct Case {
        const char* from;
        const char* to;
        bool match;
        const char* want;
    };
    const Case cases[] = {
        {"blue", "red", true, "30"},       // exact row, exact cell
        {"blue", "green", true, "5"},      // exact row, pattern cell
        {"blue", "white", true, "15"},     // exact row lacks it: the next level
        {"bx", "red", true, "15"},         // b* is more specific than *
        {"green", "red", true, "60"},      // only * matches
        {"green", "white", true, "99"},    // * row, * cell
        {"red", "white", true, "Inf"},     // exact row, pattern cell, infinite
        {"*", "red", true, "60"},          // a pattern key read as a state
        {"blue", "white", false, "none"},  // exact only
        {"*", "*", false, "99"},          {nullptr, "red", true, "60"},  // none reads as ""
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.from) + " -> " + c.to);
        EXPECT_EQ(TimeOf(s, c.from, c.to, c.match), c.want);
    }
    // a read creates nothing; removing the last cell of a row removes the row
    EXPECT_EQ(s->GetTimes()->Length(), 4);
    s->ClearTime("b*", "*");
    EXPECT_EQ(s->GetTimes()->Length(), 3);
    EXPECT_EQ(TimeOf(s, "bx", "red", true), "60");
    EXPECT_EQ(TimeOf(s, "blue", "white", true), "99");
    // rows listed in order of first entry
    std::vector<std::string> rows;
    for (CSetupEntry* r = s->GetTimes()->First(); r; r = r->NextRight())
        rows.push_back(r->GetKey());
    EXPECT_EQ(rows, (std::vector<std::string>{"blue", "*", "red"}));
    s->ClearTime();
    EXPECT_EQ(s->GetTimes()->Length(), 0);
    EXPECT_EQ(TimeOf(s, "blue", "red", true), "none");
    delete s;
}

// The group entry that SetupLimits holds under name; null when none.
CSetupEntry* Group(const char* name) {
    CHashEntry* e = SetupLimits().Find(name);
    return e ? static_cast<CSetupEntry*>(e->GetPointerValue()) : nullptr;
}

TEST(SetupGroup, MovesLimitsAndClear) {
    auto* a = new CSetup;
    auto* b = new CSetup;
    a->PutGroupName("tg");
    b->PutGroupName("tg");
    EXPECT_EQ(Group("tg")->RefCount(), 2);
    a->PutLimit("red", 1);
    a->PutLimit("r*", 4);
    EXPECT_EQ(b->GetLimit("red"), 1);
    EXPECT_EQ(b->GetLimit("rose"), 4);
    EXPECT_EQ(b->GetLimit("blue"), -1);
    // b leaves a shared group: its new one copies the limits
    b->PutGroupName("th");
    a->PutLimit("red", 2);
    EXPECT_EQ(b->GetLimit("red"), 1);
    EXPECT_EQ(Group("tg")->RefCount(), 1);
    // a, alone, moves to a free name: the group goes with its limits; the
    // counts are recounted (no station holds a state here)
    a->IncUsed("red");
    CSetupEntry* g = Group("tg");
    a->PutGroupName("tk");
    EXPECT_EQ(Group("tg"), nullptr);
    EXPECT_EQ(Group("tk"), g);
    EXPECT_EQ(a->GetLimit("red"), 2);
    EXPECT_EQ(a->GetUsed("red"), 0);
    EXPECT_EQ(g->Second()->Length(), 1);
    // b, alone in th, joins tk: tk keeps its limits and takes those it lacks
    b->PutLimit("blue", 7);
    b->PutGroupName("tk");
    EXPECT_EQ(Group("th"), nullptr);
    EXPECT_EQ(a->GetLimit("red"), 2);
    EXPECT_EQ(a->GetLimit("blue"), 7);
    EXPECT_EQ(Group("tk")->RefCount(), 2);
    // a forced clear keeps a group in use; counts of 0 go, others stay
    a->IncUsed("red");
    a->GetUsed("green");
    a->ClearLimit(1);
    EXPECT_EQ(a->GetLimit("red"), -1);
    EXPECT_EQ(Group("tk"), g);
    a->ClearUsed();
    EXPECT_EQ(g->Second()->Length(), 1);
    EXPECT_EQ(a->GetUsed("red"), 1);
    a->DecUsed("red");
    a->DecUsed("red");  // never below 0
    EXPECT_EQ(a->GetUsed("red"), 0);
    // the last attribute takes the group along
    delete a;
    EXPECT_EQ(Group("tk")->RefCount(), 1);
    delete b;
    EXPECT_EQ(Group("tk"), nullptr);
    EXPECT_THROW(CSetup().PutGroupName(nullptr), InternalErrorException);
}

TEST(SetupWorkTime, OffsetsOverHistories) {
    struct Case {
        const char* what;
        std::vector<std::pair<OnOffType, long long>> history;
        long long from;
        long long duration;
        long long offset;
    };
    const Case cases[] = {
        {"always up", {{OnOffTurnOn, 0}}, 0, 10, 0},
        {"one down", {{OnOffTurnOn, 0}, {OnOffTurnOff, 5}, {OnOffTurnOn, 15}}, 0, 10, 10},
        {"from the down's start",
         {{OnOffTurnOn, 0}, {OnOffTurnOff, 5}, {OnOffTurnOn, 15}},
         5,
         3,
         10},
        {"inside a down", {{OnOffTurnOn, 0}, {OnOffTurnOff, 5}, {OnOffTurnOn, 15}}, 7, 3, 8},
        {"after the down", {{OnOffTurnOn, 0}, {OnOffTurnOff, 5}, {OnOffTurnOn, 15}}, 20, 3, 0},
        {"up time before the down",
         {{OnOffTurnOn, 0}, {OnOffTurnOff, 50}, {OnOffTurnOn, 60}},
         0,
         10,
         0},
        {"several downs",
         {{OnOffTurnOn, 0},
          {OnOffTurnOff, 5},
          {OnOffTurnOn, 15},
          {OnOffTurnOff, 20},
          {OnOffTurnOn, 30}},
         0,
         12,
         20},
        {"several downs, up time reached between them",
         {{OnOffTurnOn, 0},
          {OnOffTurnOff, 5},
          {OnOffTurnOn, 15},
          {OnOffTurnOff, 20},
          {OnOffTurnOn, 30}},
         0,
         9,
         10},
        {"an ongoing down counts to its start", {{OnOffTurnOn, 0}, {OnOffTurnOff, 5}}, 0, 10, 0},
        {"from inside an ongoing down", {{OnOffTurnOn, 0}, {OnOffTurnOff, 5}}, 8, 10, 0},
        {"before the history",
         {{OnOffTurnOn, 10}, {OnOffTurnOff, 12}, {OnOffTurnOn, 20}},
         5,
         10,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* m = new CMachine;
        CList<CSwitch>* h = m->GetOnOffList();
        while (CSwitch* s = h->ListFirst()) delete h->ListRemoveElement(s);
        for (const auto& [type, date] : c.history) h->ListAppend(new CSwitch(type, date));
        EXPECT_EQ(CSetup::getTimeOffset(m, c.from, c.duration), c.offset);
        EXPECT_EQ(CSetup::BoundEnd(m, c.from, static_cast<int>(c.duration), true),
                  c.from + c.duration + c.offset);
        EXPECT_EQ(CSetup::BoundEnd(m, c.from, static_cast<int>(c.duration), false),
                  c.from + c.duration);
        delete m;
    }
    EXPECT_EQ(CSetup::getTimeOffset(nullptr, 0, 10), 0);
    EXPECT_EQ(CSetup::BoundEnd(nullptr, -1, 10, false), -1);
    EXPECT_EQ(CSetup::BoundEnd(nullptr, LLONG_MAX - 2, 10, false), LLONG_MAX);
}

// ---- with the engine: a state source the test programs ----

// Machines m (attributes col and tool, both in group g; the wanted states
// come from ::want(col) and ::want(tool)) and m2 (col); queue q; a job a at
// q whose next pass is at m.
class SetupEval : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Eval("init model");
        Eval("machine create m; machine create m2; queue create q");
        Eval("tech create t; t pass append q; t pass append m; t pass 2 time 10");
        Eval("setup create col; col group g; col variable {set ::want(col)}");
        Eval("setup create tool; tool group g; tool variable {set ::want(tool)}");
        Eval("m setup append col; m setup append tool; m2 setup append col");
        Eval("job create a; a place t 1");
        m = Object<CStation>("m");
        list = m->GetSetupList();
        colSetup = Object<CSetup>("col");
        colAt = list->GetSetups()->ListElement(1);
        toolAt = list->GetSetups()->ListElement(2);
        at = Object<CStation>("q")->FirstJob();
    }
    void TearDown() override {
        delete target;
        EngineTest::TearDown();
    }
    template <typename T>
    T* Object(const char* name) {
        return static_cast<T*>(Get_Object(interp, name));
    }
    // A tentative record of a at m, as an entry check makes one.
    CStationJob* Target() {
        delete target;
        target = new CStationJob(LinkTentative, at->GetJob(), m);
        return target;
    }
    void Want(const char* attribute, const char* states) {
        Tcl_SetVar2(interp, "want", attribute, states, TCL_GLOBAL_ONLY);
    }
    int Used(const char* state) { return colSetup->GetUsed(state); }

    CStation* m = nullptr;
    CSetupList* list = nullptr;
    CSetup* colSetup = nullptr;
    CStationSetup* colAt = nullptr;
    CStationSetup* toolAt = nullptr;
    CStationJob* at = nullptr;
    CStationJob* target = nullptr;
};

TEST_F(SetupEval, OneAttribute) {
    Want("tool", "x");
    colAt->PutState(Text("red"));
    struct Case {
        const char* what;
        const char* want;  // null: no source value
        int alternative;
        const char* limit;  // {state limit} or ""
        long long date;
        bool required;
        int chosen;
        int alternatives;
        const char* state;
        bool holdsUse;
    };
    const Case cases[] = {
        {"the state it has", "red", 0, "", 0, false, 0, 1, "red", false},
        {"a change", "blue", 0, "", 0, true, 0, 1, "blue", true},
        {"first alternative", "blue red", 0, "", 0, true, 0, 2, "blue", true},
        {"second alternative", "blue red", 1, "", 0, false, 1, 2, "red", false},
        {"beyond the list: the last", "blue green", 5, "", 0, true, 5, 2, "green", true},
        {"an empty list is one empty state", "", 0, "", 0, true, 0, 0, "", true},
        {"at its limit", "blue", 0, "blue 0", -1, true, 0, 1, "blue", false},
        {"below its limit", "blue", 0, "blue 1", 0, true, 0, 1, "blue", true},
        {"a pattern limit", "blue", 0, "b* 0", -1, true, 0, 1, "blue", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Eval("col limit * remove; col limit blue remove; col limit b* remove");
        if (*c.limit) Eval(std::string("col limit ") + c.limit);
        Want("col", c.want);
        const int before = Used(c.state);
        CUsedSetup* u = colSetup->CheckSetup(at, Target(), colAt, c.alternative);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->GetDate(), c.date);
        EXPECT_EQ(u->ChangeRequired(), c.required);
        EXPECT_EQ(u->GetAlternative(), c.chosen);
        EXPECT_EQ(u->GetAlternatives(), c.alternatives);
        EXPECT_EQ(Str(u->GetStateChar()), c.state);
        EXPECT_EQ(u->HoldsUse(), c.holdsUse);
        EXPECT_EQ(Used(c.state), before + (c.holdsUse ? 1 : 0));
        delete target;
        target = nullptr;
        EXPECT_EQ(Used(c.state), before);
    }
}

TEST_F(SetupEval, WhatKeepsAChangeWaiting) {
    Want("col", "blue");
    colAt->PutState(Text("red"));
    // no source value: the attribute does not concern the job
    Eval("col variable {error oops}");
    EXPECT_EQ(colSetup->CheckSetup(at, Target(), colAt, 0), nullptr);
    EXPECT_EQ(target->GetSetups()->ListLength(), 0);
    Eval("col variable {set ::want(col)}");
    // a job placed here relies on the state: never while it stays
    colAt->IncRef();
    CUsedSetup* u = colSetup->CheckSetup(at, Target(), colAt, 0);
    EXPECT_EQ(u->GetDate(), -1);
    EXPECT_TRUE(u->HoldsUse());
    colAt->DecRef();
    // a changeover of the attribute in progress: never, and nothing wanted
    CStationJob* other = Target();
    target = nullptr;
    CUsedSetup* running = other->GetSetups()->AppendSetupElement(colAt, other);
    running->PutState(Text("green"));
    colAt->PutInSetup(running);
    EXPECT_EQ(Used("green"), 1);
    u = colSetup->CheckSetup(at, Target(), colAt, 0);
    EXPECT_EQ(u->GetDate(), -1);
    EXPECT_FALSE(u->ChangeRequired());
    EXPECT_EQ(u->GetState(), nullptr);
    delete other;
    EXPECT_EQ(colAt->GetInSetup(), nullptr);
    EXPECT_EQ(Used("green"), 0);
    // the dates of the bounds: the latest setup at 100, now 130
    Eval("watch 130");
    colAt->PutSetupDate(100);
    struct Case {
        const char* bounds;
        long long date;
    };
    const Case cases[] = {
        {"col minstatetime 0", 100},
        {"col minstatetime 50", 150},
        {"col minstatetime -1", -1},
        {"col minstatetime 50; col maxleadtime 10", 10},
        // idle since the last busy date; never busy: since the start date;
        // busy now: no change for being idle
        {"col minstatetime -1; col maxidletime 5; m date fbusy 110; m date lbusy 120", 125},
        {"col minstatetime -1; col maxidletime 5; m date fbusy Inf; m date lbusy Inf", 5},
        {"col minstatetime -1; col maxidletime 5; m date fbusy 110; m date lbusy Inf", -1},
        {"col minstatetime 50; col maxidletime 5; m date fbusy 110; m date lbusy 120", 125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bounds);
        Eval("col minstatetime 0; col maxleadtime Inf; col maxidletime Inf");
        Eval(c.bounds);
        EXPECT_EQ(colSetup->CheckSetup(at, Target(), colAt, 0)->GetDate(), c.date);
    }
}

// The alternatives of the list: which one is kept, and which uses stay.
TEST_F(SetupEval, AlternativesAndUses) {
    colAt->PutState(Text("red"));
    toolAt->PutState(Text("x"));
    Want("tool", "x");
    struct Case {
        const char* what;
        const char* want;
        const char* setting;
        int status;
        const char* state;
        bool required;
        long long date;
    };
    const Case cases[] = {
        // a no-change alternative kept after a change was tried: no use stays
        {"change, then none", "blue red", "", 0, "red", false, 100},
        // the best needs no change though a change was tried last
        {"none, then change", "red blue", "", 0, "red", false, 100},
        // a no-change alternative that can never be served does not win
        {"never, then change", "red blue", "col maxstatetime 50", 0, "blue", true, 100},
        {"change, then never", "blue red", "col maxstatetime 50", 0, "blue", true, 100},
        {"a change at its limit gives way", "blue green", "col limit blue 0", 0, "green", true,
         100},
        {"every alternative at its limit", "blue green", "col limit * 0", 30, "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Eval("col maxstatetime Inf; col clear limit");
        Eval("watch 100");
        colAt->PutSetupDate(0);
        Eval(c.setting);
        Want("col", c.want);
        CDate date;
        date.Put(Watch);
        bool pending = true;
        CStationJob* t = Target();
        const int status = list->CheckSetup(at, t, &date, &pending, false, -1);
        EXPECT_EQ(status, c.status);
        if (status != 0) {
            EXPECT_EQ(t->GetSetups()->ListLength(), 0);
            EXPECT_FALSE(pending);
            EXPECT_EQ(Used("blue") + Used("green"), 0);
            continue;
        }
        EXPECT_EQ(date.Get(), c.date);
        CUsedSetup* u = t->GetSetups()->Find(colAt);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(Str(u->GetStateChar()), c.state);
        EXPECT_EQ(u->ChangeRequired(), c.required);
        // a use for the chosen change only; the tool needs none
        EXPECT_EQ(u->HoldsUse(), c.required);
        EXPECT_FALSE(t->GetSetups()->Find(toolAt)->HoldsUse());
        EXPECT_EQ(Used("blue") + Used("green"), c.required ? 1 : 0);
        if (c.required) {
            EXPECT_EQ(Used(c.state), 1);
        }
        EXPECT_EQ(Used("red"), 1);
        delete target;
        target = nullptr;
        EXPECT_EQ(Used("blue") + Used("green"), 0);
    }
}

// The recounts: what each station holds, from scratch, and a re-evaluation
// of its jobs that keeps the changeover in progress.
TEST_F(SetupEval, UpdateReferencesUsedAndReset) {
    Want("col", "blue");
    Want("tool", "x");
    Eval("col time * * 5; tool time * * 5");
    Eval("m setup 1 state red; m setup 2 state x; m2 setup 1 state red");
    Eval("step; step");  // a enters m and changes over to blue
    CStationJob* sj = m->FirstJob();
    ASSERT_NE(sj, nullptr);
    ASSERT_TRUE(sj->IsInSetup());
    CUsedSetup* u = sj->GetSetups()->Find(colAt);
    ASSERT_EQ(colAt->GetInSetup(), u);
    EXPECT_EQ(colAt->RefCount(), 1);
    EXPECT_EQ(Used("red"), 2);
    EXPECT_EQ(Used("blue"), 1);
    EXPECT_EQ(Used("x"), 1);
    // a job placed by hand at m2 wants its state
    Want("col", "red");
    Eval("job create b; b place -station m2");
    EXPECT_EQ(Used("red"), 2);
    // the counts go to 0 and the used setups forget their cells
    CSetup::ResetUsed();
    EXPECT_EQ(Used("red") + Used("blue") + Used("x"), 0);
    EXPECT_FALSE(u->HoldsUse());
    list->UpdateUsed();
    EXPECT_EQ(Used("red"), 1);
    EXPECT_EQ(Used("blue"), 1);
    EXPECT_TRUE(u->HoldsUse());
    Object<CStation>("m2")->GetSetupList()->UpdateUsed();
    EXPECT_EQ(Used("red"), 2);
    // the job re-evaluated while it changes over keeps the mark; the state
    // source now asks for green, the mark follows the new used setup
    Want("col", "green");
    list->UpdateReferences();
    CUsedSetup* v = sj->GetSetups()->Find(colAt);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(colAt->GetInSetup(), v);
    EXPECT_EQ(Str(v->GetStateChar()), "green");
    EXPECT_EQ(Used("blue"), 0);
    EXPECT_EQ(Used("green"), 1);
    EXPECT_EQ(colAt->RefCount(), 1);
    EXPECT_FALSE(sj->GetSetups()->Find(toolAt)->HoldsUse());
    StationRecalcSetupsUsed(nullptr);
    EXPECT_EQ(Used("red"), 2);
    EXPECT_EQ(Used("green"), 1);
    EXPECT_EQ(Used("x"), 1);
    EXPECT_THROW(CSetupList::UpdateReferences(nullptr), NullpointerException);
}

// ---- the start of changeovers ----

class SetupEnter : public ::testing::Test {
  protected:
    // the states are Tcl values
    static void SetUpTestSuite() { Tcl_FindExecutable(nullptr); }
    void SetUp() override {
        Watch = 0;
        m = new CMachine;
        m2 = new CMachine;
        for (int i = 0; i < 3; ++i) {
            setups[i] = new CSetup;
            m->GetSetupList()->AppendSetup(setups[i]);
        }
    }
    void TearDown() override {
        delete m;
        delete m2;
        for (CJob* j : jobs) delete j;
        for (CSetup* s : setups) delete s;
        Watch = 0;
    }
    CStationJob* Place(CStation* at) {
        auto* j = new CJob;
        jobs.push_back(j);
        return at->Link(j, nullptr, EnterPlaced);
    }
    // Attribute i of m changes from a to b in time (-1: infinite), or needs
    // no change with time -2.
    void Want(CStationJob* sj, int i, long long time) {
        CStationSetup* ss = m->GetSetupList()->GetSetups()->ListElement(i + 1);
        ss->PutState(Text("a"));
        CUsedSetup* u = sj->GetSetups()->AppendSetupElement(ss, sj);
        u->PutState(Text(time == -2 ? "a" : "b"));
        u->PutRequired(time != -2);
        if (time != -2) setups[i]->GetSetupTime("a", "b", false, true)->Put(time);
    }

    CMachine* m = nullptr;
    CMachine* m2 = nullptr;
    CSetup* setups[3] = {};
    std::vector<CJob*> jobs;
};

TEST_F(SetupEnter, StrategiesAndParallelChildren) {
    struct Case {
        const char* what;
        SetupTimeStrategy strategy;
        std::vector<long long> times;  // per attribute; -2 no change
        int childRest;                 // a parallel child's setup rest; 0 none
        int rest;
        bool counted;
    };
    const Case cases[] = {
        {"max", StsMax, {20, 30}, 0, 30, true},
        {"min", StsMin, {20, 30}, 0, 20, true},
        {"plus", StsPlus, {20, 30}, 0, 50, true},
        {"null", StsNull, {20, 30}, 0, 20, true},
        {"null with one unchanged", StsNull, {20, 30, -2}, 0, 0, true},
        {"max with one unchanged", StsMax, {20, 30, -2}, 0, 30, true},
        {"max, one infinite", StsMax, {20, -1}, 0, -1, true},
        {"plus, one infinite", StsPlus, {-1, 30}, 0, -1, true},
        {"min, one infinite", StsMin, {-1, 30}, 0, 30, true},
        {"min, all infinite", StsMin, {-1, -1}, 0, -1, true},
        {"plus beyond 32 bits", StsPlus, {2147483647, 10}, 0, -1, true},
        {"no change", StsMax, {-2, -2}, 0, 0, false},
        {"a longer child", StsMax, {20, 30}, 40, 40, true},
        {"a shorter child", StsMax, {20, 30}, 10, 30, true},
        {"an endless child", StsMax, {20, 30}, -1, -1, true},
        {"a child alone", StsMax, {-2}, 15, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSetupList* list = m->GetSetupList();
        list->PutTimeStrategy(c.strategy);
        CStationJob* sj = Place(m);
        auto* stack = new CStack;
        stack->Push(nullptr);
        sj->AttachStack(stack);
        CStationJob* child = nullptr;
        if (c.childRest != 0) {
            child = Place(m2);
            auto* cs = new CStack;
            cs->Push(nullptr);
            child->AttachStack(cs);
            stack->First()->AddParallelChild(cs->First());
            child->PutRestSetup(c.childRest);
        }
        for (std::size_t i = 0; i < c.times.size(); ++i) Want(sj, static_cast<int>(i), c.times[i]);
        const int before = m->GetMonitor()->GetSetupCount(0);
        list->Enter(sj);
        EXPECT_EQ(sj->GetRestSetup(), c.rest);
        EXPECT_EQ(sj->IsInSetup(), c.rest != 0);
        EXPECT_EQ(m->GetMonitor()->GetSetupCount(0) - before, c.counted ? 1 : 0);
        for (std::size_t i = 0; i < c.times.size(); ++i)
            EXPECT_EQ(list->GetSetups()->ListElement(static_cast<int>(i) + 1)->GetCount() > 0,
                      c.times[i] != -2);
        for (CStationSetup* ss = list->GetSetups()->ListFirst(); ss; ss = ss->NextRight())
            ss->PutCount(0);
        sj->UnPlace();
        if (child) child->UnPlace();
        for (CSetup* s : setups) s->ClearTime();
    }
}

}  // namespace
