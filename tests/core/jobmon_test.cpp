// Job monitor records over interned state names: the order names are listed
// in, many names per period, and the current name across new periods.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "date.h"
#include "hash.h"
#include "jobmon.h"
#include "smallvec.h"
#include "statename.h"

namespace {

using namespace tav;

// Watch is a global clock that the tests set by hand, and recorded times are differences of it. It
// is reset on both sides so that no test starts from, or leaves behind, a shifted time.
class JobMonitorTest : public ::testing::Test {
  protected:
    void SetUp() override { Watch = 0; }
    void TearDown() override { Watch = 0; }
};

TEST_F(JobMonitorTest, InternedNamesKeepTheirIds) {
    const int a = InternStateName("jobmon-test-a");
    const int b = InternStateName("jobmon-test-b");
    EXPECT_NE(a, b);
    EXPECT_EQ(InternStateName("jobmon-test-a"), a);
    EXPECT_EQ(FindStateName("jobmon-test-b"), b);
    EXPECT_EQ(FindStateName("jobmon-test-never"), -1);
    EXPECT_EQ(FindStateName(nullptr), -1);
    EXPECT_STREQ(StateNameText(a), "jobmon-test-a");
    EXPECT_EQ(StateNameText(-1), nullptr);
    // Valid ids run from 0 to the count minus 1, so the count itself is the first one outside.
    EXPECT_EQ(StateNameText(StateNameCount()), nullptr);
    // an address used again for another text finds that text's id
    char buffer[32] = "jobmon-test-a";
    EXPECT_EQ(InternStateName(buffer), a);
    // The buffer keeps its address while its text changes, so a lookup that goes by the pointer
    // alone would return the id of a.
    std::strcpy(buffer, "jobmon-test-c");
    const int c = InternStateName(buffer);
    EXPECT_NE(c, a);
    EXPECT_STREQ(StateNameText(c), "jobmon-test-c");
    std::strcpy(buffer, "jobmon-test-");
    EXPECT_STREQ(StateNameText(InternStateName(buffer)), "jobmon-test-");
    // reading a name does not intern it
    CJobMonitor mon;
    mon.PutCTime(JlOn, 1, StMachine, "jobmon-test-a", 5);
    // Reading has to use the lookup that does not create names; otherwise queries would make the
    // shared table grow.
    EXPECT_EQ(mon.GetCTime(JlOn, 1, StMachine, "jobmon-test-unread"), 0);
    EXPECT_EQ(FindStateName("jobmon-test-unread"), -1);
}

// Names come in the order a string-keyed hash table filled in their order
// walks them, past the growth of its buckets and past the linear search.
TEST_F(JobMonitorTest, KernelNamesHaveFixedIds) {
    // These names have constants as ids, so they must hold whatever other tests have interned
    // before.
    EXPECT_EQ(FindStateName("ready"), SnReady);
    EXPECT_EQ(FindStateName("setup"), SnSetup);
    EXPECT_EQ(FindStateName("busy"), SnBusy);
    EXPECT_EQ(FindStateName("block"), SnBlock);
    EXPECT_EQ(InternStateName(BusyString[SjSetup]), SnSetup);
    EXPECT_STREQ(StateNameText(SnBlock), "block");
    // Not an exact count, because the table is shared and other tests add names to it.
    EXPECT_GE(StateNameCount(), SnKernelNames);
    // states set by id and by name count alike
    CJobMonitor byName;
    CJobMonitor byId;
    byName.SetStationAndState(StMachine, JsBusy, "busy");
    byId.SetStationAndStateId(StMachine, JsBusy, SnBusy);
    // A state is charged when the next one replaces it: busy runs from 0 to 7, block from 7 to 10,
    // giving 7 and 3.
    Watch = 7;
    byName.SetStationAndState(StQueue, JsBlock, "block");
    byId.SetStationAndStateId(StQueue, JsBlock, SnBlock);
    Watch = 10;
    byName.SetStationAndState(StQueue, JsNone, nullptr);
    // The id -1 is the counterpart of a null name.
    byId.SetStationAndStateId(StQueue, JsNone, -1);
    for (const CJobMonitor* m : {&byName, &byId}) {
        EXPECT_EQ(m->GetCTime(JlOn, 1, StMachine, "busy"), 7);
        EXPECT_EQ(m->GetCTime(JlOn, 1, StQueue, "block"), 3);
        EXPECT_EQ(m->GetCTime(JlOn, 1, StQueue, "busy"), 0);
    }
}

// The expected order is not written down but taken from real hash tables that receive the same
// names in the same sequence as the monitor.
TEST_F(JobMonitorTest, IdsInHashTableOrder) {
    for (int count : {1, 3, 12, 17, 50, 200}) {
        SCOPED_TRACE(count);
        CJobMonitor mon;
        CHashTable on(HashStringKeys), down(HashStringKeys);
        for (int k = 0; k < count; ++k) {
            // 7919 and 1000 share no factor, so the names stay distinct for k below 1000 while
            // arriving unsorted: s0, s919, s838.
            const std::string name = std::string("s").append(std::to_string((k * 7919) % 1000));
            mon.PutCTime(JlOn, 1, StMachine, name.c_str(), k);
            on.Create(name.c_str());
            // Every third name gets a down time too, so the two kinds overlap without being equal.
            if (k % 3 == 0) {
                mon.PutCTime(JlDown, 1, StQueue, name.c_str(), 1);
                down.Create(name.c_str());
            }
        }
        mon.PutCTime(JlDown, 1, StQueue, "only-down", 2);
        down.Create("only-down");
        std::vector<std::string> want;
        for (CHashEntry* e = on.NextHashEntry(nullptr); e; e = on.NextHashEntry(e))
            want.push_back(e->GetKey());
        std::vector<std::string> wantDown;
        for (CHashEntry* e = down.NextHashEntry(nullptr); e; e = down.NextHashEntry(e))
            wantDown.push_back(e->GetKey());
        // All times were put into period 1; asking for period 0 must list the same names.
        for (int period : {1, 0}) {
            std::vector<std::string> gotOn, gotDown, gotAll;
            for (const char* n : mon.Ids(period, JlOn)) gotOn.push_back(n);
            for (const char* n : mon.Ids(period, JlDown)) gotDown.push_back(n);
            for (const char* n : mon.Ids(period, JlBoth)) gotAll.push_back(n);
            EXPECT_EQ(gotOn, want);
            EXPECT_EQ(gotDown, wantDown);
            // JlBoth gives the JlOn names first, then those found only under JlDown, and a name in
            // both appears once. With count 3 that makes four names.
            std::vector<std::string> all = want;
            all.push_back("only-down");
            EXPECT_EQ(gotAll, all);
        }
        for (int k = 0; k < count; ++k) {
            const std::string name = std::string("s").append(std::to_string((k * 7919) % 1000));
            EXPECT_EQ(mon.GetCTime(JlOn, 1, StMachine, name.c_str()), k) << name;
        }
        EXPECT_EQ(mon.GetCTime(JlDown, 1, StQueue, "only-down"), 2);
    }
}

// Periods appended by hand leave the current name in its period; a period
// opened later takes it over as the same kind of name.
TEST_F(JobMonitorTest, CurrentNameKeepsItsKindInANewPeriod) {
    for (JobState state : {JsBusy, JsDown}) {
        SCOPED_TRACE(state);
        // JsDown is logged under JlDown, and the other state tried here under JlOn.
        const JobLogType same = state == JsDown ? JlDown : JlOn;
        const JobLogType other = state == JsDown ? JlOn : JlDown;
        CJobMonitor mon;
        Watch = 10;
        mon.SetStationAndState(StMachine, state, "cur");
        // Writing to period 2 creates it while "cur" is still running in period 1.
        mon.PutCTime(JlOn, 2, StMachine, "x", 0);
        Watch = 20;
        EXPECT_EQ(mon.NewEntry(20), 0);
        Watch = 30;
        // "cur" starts at 10 and NewEntry closes its period at 20, so period 1 gets 10. The 10
        // from 20 to 30 go to period 3, not to the hand-made period 2.
        EXPECT_EQ(mon.GetCTime(same, 1, StMachine, "cur"), 10);
        EXPECT_EQ(mon.GetCTime(same, 3, StMachine, "cur"), 10);
        EXPECT_EQ(mon.GetCTime(other, 3, StBoth, nullptr), 0);
        // The size is asserted because the next line reads element 0.
        ASSERT_EQ(mon.Ids(3, same).size(), 1u);
        EXPECT_STREQ(mon.Ids(3, same)[0], "cur");
        EXPECT_TRUE(mon.Ids(3, other).empty());
    }
}

// Model-based: the small vector against std::vector, past its inline part
// and across moves.
TEST(SmallVecTest, AgreesWithVector) {
    CSmallVec<long long, 3> v;
    std::vector<long long> model;
    for (int k = 0; k < 40; ++k) {
        v.PushBack(k * 11);
        model.push_back(k * 11);
        // The moves happen at 2, 6 and 21 elements, below and above the inline capacity of 3. Each
        // time the vector is moved out and back, covering construction and assignment.
        if (k == 1 || k == 5 || k == 20) {
            CSmallVec<long long, 3> moved(std::move(v));
            EXPECT_TRUE(v.Empty());
            v = std::move(moved);
        }
        // Sizes are asserted first because std::equal takes the length from v alone and would read
        // past a shorter model.
        ASSERT_EQ(v.Size(), static_cast<int>(model.size()));
        EXPECT_TRUE(std::equal(v.begin(), v.end(), model.begin()));
    }
    v.Clear();
    EXPECT_TRUE(v.Empty());
    // A cleared vector must accept new elements from index 0 again.
    v.PushBack(7);
    EXPECT_EQ(v[0], 7);
}

}  // namespace
