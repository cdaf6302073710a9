// The need, monitor and split records and the busy words.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "date.h"
#include "distrib.h"
#include "logistic.h"
#include "tavexceptions.h"

namespace {

using namespace tav;

// A word is matched whole and in exact case. "bus", "Busy", an unknown word, the empty string and
// null all give state 3.
TEST(BusyWords, BothDirections) {
    struct {
        const char* text;
        int state;
    } cases[] = {{"ready", 0}, {"setup", 1}, {"busy", 2},  {"", 3},
                 {"Busy", 3},  {"bus", 3},   {"paint", 3}, {nullptr, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(busystringToBusystate(c.text), c.state) << (c.text ? c.text : "null");
    }
    // The array index is the state number, so state 3 stands for the empty word. The function and
    // the BusyString table have to agree at each index.
    const char* words[] = {"ready", "setup", "busy", ""};
    for (int state = 0; state < 4; state++) {
        EXPECT_STREQ(busystringToBusystate(state), words[state]);
        EXPECT_STREQ(BusyString[state], words[state]);
    }
    // A state just past either end of the table, 4 or -1, gives the empty word, so the result can
    // be compared as a string without a null check.
    EXPECT_STREQ(busystringToBusystate(4), "");
    EXPECT_STREQ(busystringToBusystate(-1), "");
}

TEST(Need, DefaultsAndConstructor) {
    CNeed need;
    EXPECT_EQ(need.GetTime(), 0);
    // -1 marks a date as unset here, while GetTime, GetFET and GetFBT start at 0.
    EXPECT_EQ(need.GetForwardTime(), -1);
    EXPECT_EQ(need.GetSize(), 0.0);
    EXPECT_EQ(need.GetQuantity(), 1.0);
    EXPECT_TRUE(need.GetQuantDep());
    EXPECT_EQ(need.GetBusyType(), SjBusy);
    EXPECT_EQ(need.GetSET(), -1);
    EXPECT_EQ(need.GetFET(), 0);
    EXPECT_EQ(need.GetFBT(), 0);
    EXPECT_EQ(need.GetPriority(), 0);

    // The arguments are quantity dependence, setup, quantity, size and priority. Quantity and size
    // are both doubles and a swap would compile, so they get different values, 3.0 and 2.5.
    CNeed setup(false, true, 3.0, 2.5, 7);
    EXPECT_FALSE(setup.GetQuantDep());
    EXPECT_TRUE(setup.GetSetup());
    const char* word = nullptr;
    EXPECT_EQ(setup.GetBusyType(&word), SjSetup);
    EXPECT_STREQ(word, "setup");
    EXPECT_EQ(setup.GetQuantity(), 3.0);
    EXPECT_EQ(setup.GetSize(), 2.5);
    EXPECT_EQ(setup.GetPriority(), 7);
    EXPECT_EQ(setup.GetTime(), 0);
    EXPECT_EQ(setup.GetSET(), -1);

    CNeed busy(true, false, 1.0, 0.0, 0);
    EXPECT_FALSE(busy.GetSetup());
    busy.PutSetup(true);
    EXPECT_EQ(busy.GetBusyType(), SjSetup);
    busy.PutSetup(false);
    EXPECT_EQ(busy.GetBusyType(), SjBusy);
}

TEST(Need, BusyTypeStaysInRange) {
    CNeed need;
    // 3 is the highest type accepted. Its word is empty, which the "x" preset in word makes
    // visible.
    need.PutBusyType(3);
    const char* word = "x";
    EXPECT_EQ(need.GetBusyType(&word), SjBusyType);
    EXPECT_STREQ(word, "");
    // A refused type must leave the stored one alone, so the need still reads 3 after each throw.
    for (int bad : {-1, 4, 1000}) {
        EXPECT_THROW(need.PutBusyType(bad), InternalErrorException) << bad;
        EXPECT_EQ(need.GetBusyType(), SjBusyType);
    }
}

// The due dates: the earliest may not lie after the latest.
TEST(Need, DueDates) {
    enum Op { SET, FET };
    // An unset SET of -1 puts no upper bound on FET, so both -5 and 1000 pass. An FET of -1 is not
    // compared as a plain number: it refuses SET 0 and SET 10, and of the values tried accepts
    // just -1. Equal dates are allowed, as in FET 100 on SET 100.
    struct {
        long long set, fet;  // start state
        Op op;
        long long value;
        const char* refusal;  // null when accepted
    } cases[] = {
        {100, 0, FET, 150, "edd must be less than or equal to ldd"},
        {100, 0, FET, -1, "edd must be less than or equal to ldd"},
        {100, 0, FET, 100, nullptr},
        {-1, 0, FET, -5, nullptr},
        {-1, 0, FET, 1000, nullptr},
        {-1, 50, SET, 40, "ldd must be greater than or equal to edd"},
        {-1, 50, SET, -1, nullptr},
        {-1, 50, SET, 50, nullptr},
        {-1, -1, SET, 10, "ldd must be greater than or equal to edd"},
        {-1, -1, SET, 0, "ldd must be greater than or equal to edd"},
        {-1, -1, SET, -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op == SET ? "SET " : "FET ") + std::to_string(c.value) +
                     " on SET " + std::to_string(c.set) + " FET " + std::to_string(c.fet));
        CNeed need;
        // FET goes in while SET is still -1, when it meets no upper bound. SET is then checked
        // against the FET of the row.
        need.PutFET(c.fet);
        need.PutSET(c.set);
        try {
            if (c.op == SET)
                need.PutSET(c.value);
            else
                need.PutFET(c.value);
            EXPECT_EQ(c.refusal, nullptr) << "accepted";
        } catch (const std::invalid_argument& e) {
            // ASSERT ends the test here on an unexpected refusal, before the null text reaches the
            // string comparison below.
            ASSERT_NE(c.refusal, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.refusal);
        }
        // A refused setter changes neither date, and an accepted one changes just its own, so both
        // are compared on each row.
        const bool accepted = c.refusal == nullptr;
        EXPECT_EQ(need.GetSET(), c.op == SET && accepted ? c.value : c.set);
        EXPECT_EQ(need.GetFET(), c.op == FET && accepted ? c.value : c.fet);
    }
}

// The static forms take a need that may be null. Getters then answer -1, 0.0 or false, and setters
// do nothing. GetFET shows the difference from a fresh need: -1 for null, 0 for a new one.
TEST(Need, NullNeedAnswersNeutrally) {
    CNeed* none = nullptr;
    EXPECT_EQ(CNeed::GetTime(none), -1);
    EXPECT_EQ(CNeed::GetForwardTime(none), -1);
    EXPECT_EQ(CNeed::GetQuantity(none), 0.0);
    EXPECT_FALSE(CNeed::GetQuantDep(none));
    EXPECT_EQ(CNeed::GetFET(none), -1);
    EXPECT_EQ(CNeed::GetFBT(none), -1);
    CNeed::PutSetup(none, true);
    CNeed::PutFBT(none, 5);
    CNeed::PutTime(none, 5);
    CNeed::PutForwardTime(none, 5);
    CNeed::PutSize(none, 5);
    CNeed::PutQuantity(none, 5);
    CNeed::PutQuantDep(none, false);
    CNeed::PutPriority(none, 5);

    // With a real need the same static forms reach the object. The last check shows that writing
    // FBT leaves FET at 0.
    CNeed need;
    CNeed::PutTime(&need, 12);
    CNeed::PutForwardTime(&need, 3);
    CNeed::PutQuantity(&need, 4.5);
    CNeed::PutQuantDep(&need, false);
    CNeed::PutFBT(&need, 77);
    EXPECT_EQ(CNeed::GetTime(&need), 12);
    EXPECT_EQ(CNeed::GetForwardTime(&need), 3);
    EXPECT_EQ(CNeed::GetQuantity(&need), 4.5);
    EXPECT_FALSE(CNeed::GetQuantDep(&need));
    EXPECT_EQ(CNeed::GetFBT(&need), 77);
    EXPECT_EQ(CNeed::GetFET(&need), 0);
}

TEST(Need, CopyTo) {
    CNeed from(false, true, 2.0, 3.0, 9);
    from.PutTime(60);
    from.PutForwardTime(5);
    from.PutFET(10);
    from.PutSET(20);
    from.PutFBT(15);
    CNeed to;
    to.PutFET(500);  // would refuse SET 20 if copied through the setters
    from.CopyTo(&to);
    EXPECT_EQ(to.GetTime(), 60);
    EXPECT_EQ(to.GetForwardTime(), 5);
    EXPECT_EQ(to.GetSize(), 3.0);
    EXPECT_EQ(to.GetQuantity(), 2.0);
    EXPECT_FALSE(to.GetQuantDep());
    EXPECT_EQ(to.GetBusyType(), SjSetup);
    EXPECT_EQ(to.GetSET(), 20);
    EXPECT_EQ(to.GetFET(), 10);
    EXPECT_EQ(to.GetFBT(), 15);
    EXPECT_EQ(to.GetPriority(), 9);

    // The two null cases differ: a null target raises InternalErrorException, while a null source
    // in the static form raises NullpointerException carrying the method name.
    try {
        from.CopyTo(nullptr);
        FAIL() << "no exception";
    } catch (const InternalErrorException& e) {
        EXPECT_STREQ(e.what(), "argument must not be null");
    }
    try {
        CNeed::CopyTo(nullptr, &to);
        FAIL() << "no exception";
    } catch (const NullpointerException& e) {
        EXPECT_STREQ(e.what(), "CopyTo");
    }
}

// Saves and restores the model clock.
class MonitorTest : public ::testing::Test {
  protected:
    // With Watch at 1000 the dates of Full(), 100 to 400, all lie in the past, so the getters
    // report them as they were put.
    void SetUp() override {
        watch = Watch;
        start = Start;
        Watch = 1000;
        Start = 0;
    }
    void TearDown() override {
        Watch = watch;
        Start = start;
    }
    // A monitor with enter 100, first busy 200, last busy 300 and leave 400.
    static CMonitor Full() {
        // The dates go in by rising time because the setters check against what is already stored:
        // a last busy date is refused while there is no first one.
        CMonitor m;
        m.PutSysEnter(100);
        m.PutFirstBusyDate(200);
        m.PutLastBusyDate(300);
        m.PutSysLeaveDate(400);
        return m;
    }
    // The expected values are not in time order: leave comes second, so Full() reads as 100, 400,
    // 200, 300.
    static void ExpectDates(const CMonitor& m, long long enter, long long leave, long long first,
                            long long last) {
        EXPECT_EQ(m.GetSysEnterDate(), enter);
        EXPECT_EQ(m.GetSysLeaveDate(), leave);
        EXPECT_EQ(m.GetFirstBusyDate(), first);
        EXPECT_EQ(m.GetLastBusyDate(), last);
    }
    // These keep the global Watch and Start, which differ from them just by the capital letter.
    long long watch = 0, start = 0;
};

TEST_F(MonitorTest, DefaultsAndReset) {
    CMonitor m;
    ExpectDates(m, 0, -1, -1, -1);
    m = Full();
    ExpectDates(m, 100, 400, 200, 300);
    m.Reset();
    ExpectDates(m, 0, -1, -1, -1);
    m = Full();
    m.CleanUp();
    ExpectDates(m, 0, -1, -1, -1);
}

TEST_F(MonitorTest, DatesAfterWatchMeanNotYet) {
    CMonitor m = Full();
    // A date later than Watch reads as -1 and hides the dates that follow it. With the first busy
    // date at 1001, the last busy date 300 and the leave date 400 read -1 too.
    m.PutFirstBusyDate(Watch + 1);
    ExpectDates(m, 100, -1, -1, -1);

    m = Full();
    // -1 is accepted and takes the last busy date back. The leave date then reads -1 as well, but
    // the first busy date before it stays visible.
    m.PutLastBusyDate(-1);
    ExpectDates(m, 100, -1, 200, -1);

    m = Full();
    m.PutSysLeaveDate(Watch + 1);
    ExpectDates(m, 100, -1, 200, 300);

    m = Full();
    m.PutSysEnter(Watch + 1);
    ExpectDates(m, -1, -1, -1, -1);
    // A date equal to Watch already counts as reached. The busy dates 200 and 300 now lie before
    // the entry at 1000 and still read -1.
    m.PutSysEnter(Watch);
    ExpectDates(m, Watch, -1, -1, -1);
}

TEST_F(MonitorTest, OutOfOrderDatesAreRefused) {
    // Each date falls below the one it must follow: 50 before enter 100, 150 before first busy
    // 200, 250 before last busy 300. The member pointer lets one loop drive all three setters.
    struct {
        void (CMonitor::*put)(long long);
        long long date;
        const char* message;
    } cases[] = {
        {&CMonitor::PutFirstBusyDate, 50, "invalid first busy date"},
        {&CMonitor::PutLastBusyDate, 150, "invalid last busy date"},
        {&CMonitor::PutSysLeaveDate, 250, "system leave date must be after last busy"},
    };
    for (const auto& c : cases) {
        CMonitor m = Full();
        try {
            (m.*c.put)(c.date);
            FAIL() << "no exception for " << c.message;
        } catch (const InternalErrorException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        ExpectDates(m, 100, 400, 200, 300);
    }
    // An enter date of -1 means not entered, so a first busy date of 10 is refused although 10 is
    // the larger number.
    CMonitor notEntered;
    notEntered.PutSysEnter(-1);
    EXPECT_THROW(notEntered.PutFirstBusyDate(10), InternalErrorException);
    CMonitor neverBusy;
    EXPECT_THROW(neverBusy.PutLastBusyDate(10), InternalErrorException);
    neverBusy.PutSysLeaveDate(10);  // no last busy date to lie before
    EXPECT_EQ(neverBusy.GetSysLeaveDate(), 10);
}

TEST_F(MonitorTest, StartBusy) {
    CMonitor m;
    m.PutSysEnter(100);
    Watch = 150;
    m.StartBusy();
    ExpectDates(m, 100, -1, 150, -1);
    // Closing the busy period first lets the second StartBusy show that it clears the last busy
    // date back to -1.
    m.PutLastBusyDate(150);
    Watch = 300;
    m.StartBusy();  // resumes: the first busy date stays
    ExpectDates(m, 100, -1, 150, -1);
}

TEST_F(MonitorTest, RealDatesAreClippedToTheRun) {
    // With Start 250, enter 100 and first busy 200 are raised to 250. With Watch 150, leave 400
    // and last busy 300 are cut to 150, but first busy 200 has not happened yet and gives -1. With
    // Start 500 all four collapse to 500.
    struct {
        long long start, watch;
        long long enter, leave, first, last;
    } cases[] = {
        {0, 1000, 100, 400, 200, 300},
        {250, 1000, 250, 400, 250, 300},
        {0, 150, 100, 150, -1, 150},
        {500, 1000, 500, 500, 500, 500},
    };
    // One constant monitor serves all rows, since clipping happens on reading and the stored dates
    // stay as they are.
    const CMonitor m = Full();
    for (const auto& c : cases) {
        Start = c.start;
        Watch = c.watch;
        SCOPED_TRACE("Start " + std::to_string(c.start) + " Watch " + std::to_string(c.watch));
        EXPECT_EQ(m.GetRealSysEnterDate(), c.enter);
        EXPECT_EQ(m.GetRealSysLeaveDate(), c.leave);
        EXPECT_EQ(m.GetRealFirstBusyDate(), c.first);
        EXPECT_EQ(m.GetRealLastBusyDate(), c.last);
        EXPECT_EQ(CMonitor::GetRealSysEnterDate(&m), c.enter);
        EXPECT_EQ(CMonitor::GetRealLastBusyDate(&m), c.last);
    }

    // unset dates
    Start = 0;
    Watch = 1000;
    // Unset starts stay -1, while unset ends read as Watch, so an open period runs up to the
    // present.
    CMonitor open;
    open.PutSysEnter(-1);
    EXPECT_EQ(open.GetRealSysEnterDate(), -1);
    EXPECT_EQ(open.GetRealSysLeaveDate(), 1000);
    EXPECT_EQ(open.GetRealFirstBusyDate(), -1);
    EXPECT_EQ(open.GetRealLastBusyDate(), 1000);
}

// On null the plain getters and the real start dates give 0, but the real end dates give -1.
TEST_F(MonitorTest, NullMonitorAnswersNeutrally) {
    const CMonitor* none = nullptr;
    EXPECT_EQ(CMonitor::GetSysEnterDate(none), 0);
    EXPECT_EQ(CMonitor::GetSysLeaveDate(none), 0);
    EXPECT_EQ(CMonitor::GetFirstBusyDate(none), 0);
    EXPECT_EQ(CMonitor::GetRealSysEnterDate(none), 0);
    EXPECT_EQ(CMonitor::GetRealSysLeaveDate(none), -1);
    EXPECT_EQ(CMonitor::GetRealFirstBusyDate(none), 0);
    EXPECT_EQ(CMonitor::GetRealLastBusyDate(none), -1);
}

TEST(Split, DefaultsAndNullSplit) {
    CSplit split;
    EXPECT_EQ(split.GetQuantityDistrib(), nullptr);
    EXPECT_FALSE(split.GetMergeKill());
    EXPECT_EQ(split.GetSplitKind(), SmNone);
    EXPECT_EQ(split.GetMergeKind(), SmNone);
    EXPECT_EQ(split.GetPattern(), nullptr);
    split.PutPattern("part%d");
    EXPECT_STREQ(split.GetPattern(), "part%d");
    CSplit::PutMergeKill(&split, true);
    EXPECT_TRUE(CSplit::GetMergeKill(&split));

    EXPECT_EQ(CSplit::GetQuantityDistrib(nullptr), nullptr);
    EXPECT_FALSE(CSplit::GetMergeKill(nullptr));
    // The getters above accept a null split, while these setters throw with their own name as the
    // message. The lambdas capture nothing and so convert to plain function pointers.
    struct {
        void (*call)();
        const char* name;
    } cases[] = {
        {[] { CSplit::PutQuantityDistrib(nullptr, nullptr); }, "PutQuantityDistrib"},
        {[] { CSplit::PutMergeKill(nullptr, true); }, "PutMergeKill"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            FAIL() << "no exception for " << c.name;
        } catch (const NullpointerException& e) {
            EXPECT_STREQ(e.what(), c.name);
        }
    }
}

// The split holds one counted reference on its distribution.
TEST(Split, DistributionReference) {
    // Distributions made in DistribAdmin outlive a count of 0, so the test deletes both itself at
    // the end.
    CDistrib* first = new (DistribAdmin) CDistrib;
    CDistrib* second = new (DistribAdmin) CDistrib;
    {
        CSplit split;
        // The first distribution also moves the split kind from SmNone to SmQuantity. Putting the
        // same one again must not count it twice.
        split.PutQuantityDistrib(first);
        EXPECT_EQ(first->RefCount(), 1);
        EXPECT_EQ(split.GetSplitKind(), SmQuantity);
        split.PutQuantityDistrib(first);
        EXPECT_EQ(first->RefCount(), 1);

        split.PutSplitKind(SmSize);
        split.PutQuantityDistrib(second);
        EXPECT_EQ(first->RefCount(), 0);
        EXPECT_EQ(second->RefCount(), 1);
        EXPECT_EQ(split.GetSplitKind(), SmSize);  // a set kind stays

        CSplit copy(split);
        EXPECT_EQ(second->RefCount(), 2);
        // Assignment has to release the old distribution as well as take the new one: first drops
        // to 0, and second reaches 3 for split, copy and assigned.
        CSplit assigned;
        assigned.PutQuantityDistrib(first);
        assigned = copy;
        EXPECT_EQ(first->RefCount(), 0);
        EXPECT_EQ(second->RefCount(), 3);
        EXPECT_EQ(assigned.GetSplitKind(), SmSize);

        split.CleanUp();
        EXPECT_EQ(split.GetQuantityDistrib(), nullptr);
        EXPECT_EQ(second->RefCount(), 2);
    }
    EXPECT_EQ(second->RefCount(), 0);  // the destructors released theirs
    delete second;
    delete first;
}

// An inline distribution belongs to its holders: the last release frees it.
TEST(Split, InlineDistributionGoesWithTheLastReference) {
    CDistrib* inlined = new (DistribObjAdmin) CDistrib;
    // The ObjRef watches the object without keeping it alive, so it can tell when the last holder
    // has gone.
    ObjRef ref(inlined);
    {
        CSplit split;
        split.PutQuantityDistrib(inlined);
        CSplit copy(split);
        // The copy still holds its reference here. Its destructor at the end of the block frees
        // the distribution, so a delete in this test would free it twice.
        split.PutQuantityDistrib(nullptr);
        EXPECT_TRUE(ref.IsAlive());
    }
    EXPECT_FALSE(ref.IsAlive());
}

}  // namespace
