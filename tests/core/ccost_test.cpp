// Cost objects seen from C++: the walks over jobs, machines and queues (the
// registry oldest first, or the resources in append order), the jobs in use,
// unresolved and lost resources, and the lookup after the links went invalid.
#include <gtest/gtest.h>
#include <tcl.h>

#include <string>
#include <vector>

#include "ccost.h"
#include "cobject.h"
#include "csearch.h"
#include "engine_fixture.h"
#include "job.h"
#include "station.h"

namespace {

using namespace tav;

class Costs : public EngineTest {
  protected:
    CCost* Cost(const char* name) { return static_cast<CCost*>(Get_Object(interp, name)); }
    CObject* Object(const char* name) { return static_cast<CObject*>(Get_Object(interp, name)); }
    std::string Name(const CObject* o) {
        Tcl_Obj* name = GetObjectCmdObj(o);
        return name ? Tcl_GetString(name) : "?";
    }
    template <typename Step>
    std::vector<std::string> Walk(Step step) {
        std::vector<std::string> names;
        CResSearch cursor;
        while (CObject* o = step(cursor)) names.push_back(Name(o));
        return names;
    }
    std::vector<std::string> Jobs(CCost* c) {
        return Walk([&](CResSearch& s) { return c->GetNextJob(s); });
    }
    std::vector<std::string> UsedJobs(CCost* c) {
        return Walk([&](CResSearch& s) { return c->GetNextUsedJob(s); });
    }
    std::vector<std::string> Machines(CCost* c) {
        return Walk([&](CResSearch& s) { return c->GetNextMachine(s); });
    }
    std::vector<std::string> Queues(CCost* c) {
        return Walk([&](CResSearch& s) { return c->GetNextQueue(s); });
    }
    using Names = std::vector<std::string>;
};

TEST_F(Costs, WalksWithAllGoOldestFirst) {
    Eval("machine create m2; machine create m1; queue create q2; queue create q1");
    Eval("job create b; job create c; job create a; cost create k; k all 1");
    Eval("tech create t; t pass append q1; c place t 1; a place t 1");
    CCost* c = Cost("k");
    EXPECT_EQ(Jobs(c), (Names{"b", "c", "a"}));
    EXPECT_EQ(UsedJobs(c), (Names{"c", "a"}));
    EXPECT_EQ(Machines(c), (Names{"m2", "m1"}));
    EXPECT_EQ(Queues(c), (Names{"q2", "q1"}));
    EXPECT_EQ(c->GetJobLength(), 3);
    EXPECT_EQ(c->GetJobLengthUsed(), 2);
    EXPECT_EQ(c->GetMachineLength(), 2);
    // a cursor set back starts again
    CResSearch cursor;
    c->GetNextJob(cursor);
    cursor.Init();
    EXPECT_EQ(Name(c->GetNextJob(cursor)), "b");
}

TEST_F(Costs, ListWalksFollowTheAppendOrder) {
    Eval("job create a; job create b; job create c; machine create m; queue create q");
    Eval("cost create k; k append c; k append a; k append b; k append m; k append ::m");
    Eval("tech create t; t pass append q; b place t 1; c place t 1");
    CCost* c = Cost("k");
    EXPECT_EQ(Jobs(c), (Names{"c", "a", "b"}));
    EXPECT_EQ(UsedJobs(c), (Names{"c", "b"}));
    // the same machine under two names is walked twice
    EXPECT_EQ(Machines(c), (Names{"m", "m"}));
    EXPECT_EQ(Queues(c), Names{});
    EXPECT_EQ(Object("m")->RefCount(), 2);
}

TEST_F(Costs, LostObjectsAreSkippedAndLookedUpAgain) {
    Eval("job create a; job create b; job create c; cost create k");
    Eval("k append a; k append b; k append c");
    CCost* c = Cost("k");
    Eval("rename b {}");
    EXPECT_FALSE(c->GetLinksInvalid());
    EXPECT_EQ(Jobs(c), (Names{"a", "c"}));
    // the walk that met the lost object asks for a lookup
    EXPECT_TRUE(c->GetLinksInvalid());
    EXPECT_EQ(c->GetJobLength(), 3);
    // still missing: the flag stays
    c->FindRessources(interp);
    EXPECT_TRUE(c->GetLinksInvalid());
    Eval("job create b");
    c->FindRessources(interp);
    EXPECT_FALSE(c->GetLinksInvalid());
    EXPECT_EQ(Jobs(c), (Names{"a", "b", "c"}));
    EXPECT_EQ(Object("b")->RefCount(), 1);
}

TEST_F(Costs, InitLinksDropsTheReferences) {
    Eval("job create a; machine create m; queue create q; cost create k");
    Eval("k append a; k append m; k append q");
    CCost* c = Cost("k");
    EXPECT_EQ(Object("a")->RefCount(), 1);
    c->InitLinks();
    EXPECT_TRUE(c->GetLinksInvalid());
    for (const char* name : {"a", "m", "q"}) EXPECT_EQ(Object(name)->RefCount(), 0) << name;
    EXPECT_EQ(Jobs(c), Names{});
    // the objects may now be made anew; the lookup takes them by name
    Eval("a del; job create a");
    c->FindRessources(interp);
    EXPECT_FALSE(c->GetLinksInvalid());
    for (const char* name : {"a", "m", "q"}) EXPECT_EQ(Object(name)->RefCount(), 1) << name;
    EXPECT_EQ(Jobs(c), (Names{"a"}));
    EXPECT_EQ(Machines(c), (Names{"m"}));
    EXPECT_EQ(Queues(c), (Names{"q"}));
    // a name of another kind stays unresolved: a machine is no job
    c->InitLinks();
    Eval("a del; machine create a");
    c->FindRessources(interp);
    EXPECT_TRUE(c->GetLinksInvalid());
    EXPECT_EQ(Jobs(c), Names{});
    EXPECT_EQ(Object("a")->RefCount(), 0);
}

TEST_F(Costs, ResourcesOfADeletedCostGiveTheirReferencesBack) {
    Eval("job create a; cost create k; k append a; cost create l; l append a");
    EXPECT_EQ(Object("a")->RefCount(), 2);
    Eval("k del");
    EXPECT_EQ(Object("a")->RefCount(), 1);
    Eval("l clear job");
    EXPECT_EQ(Object("a")->RefCount(), 0);
}

}  // namespace
