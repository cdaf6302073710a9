// Station monitors: logging of loads into periods, counters, period dates and
// the clean-ups.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "date.h"
#include "station.h"
#include "statmon.h"
#include "tavexceptions.h"

namespace {

using namespace tav;

// A station's load tables built by hand: name -> CStationLoad.
class LoadTable {
  public:
    explicit LoadTable(std::initializer_list<std::pair<const char*, double>> loads) {
        for (const auto& [name, load] : loads) Set(name, load);
    }
    ~LoadTable() {
        // The table holds plain pointers, so the CStationLoad objects are owned here and must be
        // deleted by hand. The object goes first, because its pointer is reachable only through
        // the entry. Passing nullptr asks for the first entry again each round, so the walk never
        // continues from an entry that was just deleted.
        while (CHashEntry* e = table.NextHashEntry(nullptr)) {
            delete static_cast<CStationLoad*>(e->GetPointerValue());
            table.DeleteEntry(e);
        }
    }
    void Set(const char* name, double load) {
        int isNew = 0;
        // Create hands back the existing entry for a known name and leaves isNew at 0, so one
        // CStationLoad is allocated per name. A new entry needs its object before the next line
        // fetches the pointer and writes the load through it.
        CHashEntry* e = table.Create(name, &isNew);
        if (isNew) e->SetValue(new CStationLoad);
        static_cast<CStationLoad*>(e->GetPointerValue())->PutLoad(load);
    }
    CHashTable table{HashStringKeys};
};

class StationMonitorTest : public ::testing::Test {
  protected:
    // Watch is global and outlives the fixture, while m is built anew for each test. Without this
    // reset, a date set in one test would shift the periods that the next one opens implicitly.
    void TearDown() override { Watch = 0; }
    CStationMonitor m;
};

// Returning a std::string makes EXPECT_EQ compare the text; two char pointers would be compared by
// address.
std::string Message(const TavException& e) {
    return e.what();
}

TEST_F(StationMonitorTest, FirstLogOpensPeriodAtWatchMinusDt) {
    LoadTable on({{"busy", 1.0}});
    Watch = 100;
    EXPECT_EQ(m.GetLength(), 0);
    // With no period yet, the log opens one at the start of the logged span: Watch 100 minus dt
    // 100 gives date 0. The load counts as load times dt, here 1.0 * 100.
    m.LogOnLoad(1.0, &on.table, nullptr, 100, nullptr);
    ASSERT_EQ(m.GetLength(), 1);
    EXPECT_EQ(m.GetDate(1), 0);
    EXPECT_EQ(m.GetOnTime(1), 100);
    EXPECT_DOUBLE_EQ(m.GetOnLoad(1, "busy"), 100.0);
    // later logs go into the same period
    Watch = 150;
    m.LogOnLoad(1.0, &on.table, nullptr, 50, nullptr);
    EXPECT_EQ(m.GetLength(), 1);
    EXPECT_EQ(m.GetOnTime(1), 150);
    // counters open their first period at Watch itself
    CStationMonitor counted;
    // A counter has no time span to subtract, so the period it opens is dated 150, the current
    // Watch.
    counted.IncCountPass(CtLeft);
    ASSERT_EQ(counted.GetLength(), 1);
    EXPECT_EQ(counted.GetDate(1), 150);
    EXPECT_EQ(counted.GetCountPass(1, CtLeft), 1);
    EXPECT_EQ(counted.GetCountPass(1, CtEntered), 0);
}

TEST_F(StationMonitorTest, BlockedStationLogsIntoBlockRecord) {
    LoadTable on({{"ready", 0.0}, {"busy", 2.0}, {"setup", 0.5}});
    m.NewEntry(0);
    // With a block name given, all on loads are booked under that name: (0 + 2 + 0.5) * 10 = 25.
    // The return value is the sum of the down loads, which is 0 without a down table; DownRecords
    // gets 1.5 from the same call.
    const double d = m.LogOnLoad(3.0, &on.table, nullptr, 10, "block");
    EXPECT_EQ(d, 0.0);
    EXPECT_DOUBLE_EQ(m.GetOnLoad(1, "block"), 25.0);
    EXPECT_EQ(m.GetOnLoad(1, "busy"), 0.0);
    EXPECT_EQ(m.GetOnLoad(1, "setup"), 0.0);
    // the records of the load names exist all the same
    std::set<std::string> names;
    for (const char* n = m.GetNextState(1, 0, nullptr); n; n = m.GetNextState(1, 0, n))
        names.insert(n);
    EXPECT_EQ(names, (std::set<std::string>{"block", "busy", "ready", "setup"}));
    // Minimum and maximum of the block record come from the single loads 0, 2 and 0.5, not from
    // their sum. The sum 2.5 shows up in the monitor-wide values, read with a null name.
    EXPECT_DOUBLE_EQ(m.GetOnMax(1, "block"), 2.0);
    EXPECT_DOUBLE_EQ(m.GetOnMin(1, "block"), 0.0);
    EXPECT_DOUBLE_EQ(m.GetOnMax(1, nullptr), 2.5);
    EXPECT_DOUBLE_EQ(m.GetOnMin(1, nullptr), 2.5);
    EXPECT_DOUBLE_EQ(m.GetOnSpace(1), 30.0);
    // unblocked, the loads go to their own names again
    m.LogOnLoad(3.0, &on.table, nullptr, 4, nullptr);
    // Only the second log counts here: busy gets 2 * 4 = 8 and setup 0.5 * 4 = 2. Together with
    // the 25 kept under block, the total over all names is 35.
    EXPECT_DOUBLE_EQ(m.GetOnLoad(1, "busy"), 8.0);
    EXPECT_DOUBLE_EQ(m.GetOnLoad(1, "block"), 25.0);
    EXPECT_DOUBLE_EQ(m.GetOnLoad(1, nullptr), 35.0);
}

TEST_F(StationMonitorTest, UnlimitedSpaceMakesOnSpaceNegative) {
    LoadTable on({{"busy", 1.0}});
    m.NewEntry(0);
    m.LogOnLoad(5.0, &on.table, nullptr, 10, nullptr);
    m.NewEntry(10);
    // A negative space means unlimited. The second period exists so that the totals below have to
    // combine a limited period (5 * 10 = 50) with an unlimited one.
    m.LogOnLoad(-1.0, &on.table, nullptr, 10, nullptr);
    EXPECT_DOUBLE_EQ(m.GetOnSpace(1), 50.0);
    EXPECT_LT(m.GetOnSpace(2), 0.0);
    // Index 0 asks for the whole run. One unlimited period makes the total unlimited, and
    // GetOnSpace reports that as exactly -1 instead of adding 50 to a negative number.
    EXPECT_EQ(m.GetOnSpace(0), -1.0);
    // the total space reports the first negative period value itself
    EXPECT_EQ(m.GetSpace(0), m.GetOnSpace(2));
    EXPECT_EQ(m.GetSpace(1), 50.0);
}

TEST_F(StationMonitorTest, DownRecords) {
    LoadTable on({{"busy", 1.0}});
    LoadTable down({{"d1", 1.5}});
    m.NewEntry(0);
    // The down load 1.5 is taken off the on space and booked as both space and load of d1, 1.5 *
    // 10 = 15 each. No down time is added, since the ten units already count as on time.
    EXPECT_DOUBLE_EQ(m.LogOnLoad(4.0, &on.table, &down.table, 10, nullptr), 1.5);
    EXPECT_DOUBLE_EQ(m.GetDownLoad(1, "d1"), 15.0);
    EXPECT_DOUBLE_EQ(m.GetDownSpace(1, "d1"), 15.0);
    EXPECT_DOUBLE_EQ(m.GetDownMin(1, "d1"), 1.5);
    EXPECT_DOUBLE_EQ(m.GetDownMax(1, "d1"), 1.5);
    EXPECT_EQ(m.GetDownTime(1, "d1"), 0);
    EXPECT_DOUBLE_EQ(m.GetOnSpace(1), 25.0);  // 10 * (4 - 1.5)
    // Load and maximum combine both kinds of record: 1 * 10 on plus 15 down gives 25, and the
    // larger of 1.0 and 1.5 is the maximum.
    EXPECT_DOUBLE_EQ(m.GetLoad(1), 25.0);
    EXPECT_DOUBLE_EQ(m.GetMax(1), 1.5);

    // a down with output lock logs space, load and time of its own record
    CRecordCache cache;
    m.LogDownLoad(&cache, "off", 4.0, 2.0, 5);
    m.LogDownLoad(&cache, "off", 4.0, 3.0, 5);
    // Two logs of 5 add up: space 4 * 5 twice is 40, load 2 * 5 + 3 * 5 is 25. This time does
    // count as down time, so GetTime below is 10 on plus 10 down.
    EXPECT_DOUBLE_EQ(m.GetDownSpace(1, "off"), 40.0);
    EXPECT_DOUBLE_EQ(m.GetDownLoad(1, "off"), 25.0);
    EXPECT_EQ(m.GetDownTime(1, "off"), 10);
    EXPECT_DOUBLE_EQ(m.GetDownMin(1, "off"), 2.0);
    EXPECT_DOUBLE_EQ(m.GetDownMax(1, "off"), 3.0);
    EXPECT_DOUBLE_EQ(m.GetDownMax(1, nullptr), 3.0);
    EXPECT_EQ(m.GetTime(1), 20);
    // a new period gets its own record through the same cache
    m.NewEntry(20);
    // The cache was filled while period 1 was current. The load must land in period 2 and leave
    // the 25 of period 1 alone, so that the whole run gives 25 + 5 = 30.
    m.LogDownLoad(&cache, "off", 4.0, 1.0, 5);
    EXPECT_DOUBLE_EQ(m.GetDownLoad(2, "off"), 5.0);
    EXPECT_DOUBLE_EQ(m.GetDownLoad(1, "off"), 25.0);
    EXPECT_DOUBLE_EQ(m.GetDownLoad(0, "off"), 30.0);
    // names of the whole run
    std::set<std::string> names;
    // The second argument picks the down records with 1 and the on records with 0. The walk starts
    // at null and passes the last name back in until null is returned; index 0 covers all periods.
    for (const char* n = m.GetNextState(0, 1, nullptr); n; n = m.GetNextState(0, 1, n))
        names.insert(n);
    EXPECT_EQ(names, (std::set<std::string>{"d1", "off"}));
    // Period 2 holds only off, so asking for the name after d1 ends the walk. An index past the
    // last period gives null as well and does not throw.
    EXPECT_EQ(m.GetNextState(2, 1, "d1"), nullptr);
    EXPECT_EQ(m.GetNextState(5, 1, nullptr), nullptr);
}

// Cached records must never be used after their period lost them.
TEST_F(StationMonitorTest, CachesSurviveResetsAndCleanUps) {
    LoadTable on({{"busy", 1.0}});
    LoadTable down({{"d1", 1.0}});
    // The cache and both load tables are deliberately kept for the whole test, across every reset
    // and clean-up, since stale records could only be reached through them.
    CRecordCache cache;
    m.NewEntry(0);
    m.LogOnLoad(1.0, &on.table, &down.table, 10, nullptr);
    m.LogDownLoad(&cache, "off", 1.0, 1.0, 10);
    m.ResetCValues();
    EXPECT_EQ(m.GetLength(), 1);
    EXPECT_EQ(m.GetOnLoad(1, "busy"), 0.0);
    m.LogOnLoad(1.0, &on.table, &down.table, 3, nullptr);
    m.LogDownLoad(&cache, "off", 1.0, 1.0, 3);
    // A value of 3 shows that logging started from fresh records after the reset; 13 would mean
    // the 10 from before had survived.
    EXPECT_DOUBLE_EQ(m.GetOnLoad(1, "busy"), 3.0);
    EXPECT_DOUBLE_EQ(m.GetDownLoad(1, "d1"), 3.0);
    EXPECT_DOUBLE_EQ(m.GetDownLoad(1, "off"), 3.0);
    for (int round = 0; round < 3; round++) {
        // The clean-up removes the period itself, so the next log opens period 1 again, at 10 - 2
        // = 8. The loads stay at 1 * 2 = 2 in every round because nothing carries over.
        m.CleanUp();
        Watch = 10;
        m.LogOnLoad(1.0, &on.table, &down.table, 2, nullptr);
        m.LogDownLoad(&cache, "off", 1.0, 1.0, 2);
        EXPECT_EQ(m.GetLength(), 1);
        EXPECT_EQ(m.GetDate(1), 8);
        EXPECT_DOUBLE_EQ(m.GetOnLoad(1, "busy"), 2.0);
        EXPECT_DOUBLE_EQ(m.GetDownLoad(1, "off"), 2.0);
    }
}

TEST_F(StationMonitorTest, NewEntry) {
    m.NewEntry(100);
    // Equal dates are allowed and give two separate periods; only a date before the last one is
    // refused, and the refusal adds no period.
    m.NewEntry(100);
    EXPECT_EQ(m.GetLength(), 2);
    EXPECT_EQ(m.GetDate(2), 100);
    try {
        m.NewEntry(99);
        FAIL() << "no exception";
    } catch (const InternalErrorException& e) {
        EXPECT_EQ(Message(e), "date is after last entry");
    }
    EXPECT_EQ(m.GetLength(), 2);
    m.NewEntry(250);
    EXPECT_EQ(m.GetDate(3), 250);
    // Reading past the last period gives 0, but index 0 throws, because a date has no total over
    // the whole run.
    EXPECT_EQ(m.GetDate(4), 0);
    EXPECT_THROW(m.GetDate(0), IndexOutOfRangeException);
}

TEST_F(StationMonitorTest, CleanUpClampsDates) {
    struct Case {
        const char* what;
        // In first and last, -1 stands for a busy date that was never set. The clean-up date caps
        // every date: with 130, a last busy date of 150 becomes 130 while 120 stays. Busy dates
        // that are not set become the clean-up date too.
        long long enter, first, last, date;
        long long wantEnter, wantLeave, wantFirst, wantLast;
    } cases[] = {
        {"fresh monitor", 0, -1, -1, 50, 0, 50, 50, 50},
        {"busy, last busy after date", 100, 120, 150, 130, 100, 130, 120, 130},
        {"busy, last busy before date", 100, 110, 120, 130, 100, 130, 110, 120},
        {"enter after date", 200, -1, -1, 130, 130, 130, 130, 130},
        {"first busy at date", 100, 130, -1, 130, 100, 130, 130, 130},
    };
    // Watch lies after all dates in the table, so the expected leave dates can only come from the
    // date passed to CleanUp.
    Watch = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStationMonitor mon;
        mon.Dates().PutSysEnter(c.enter);
        if (c.first >= 0) mon.Dates().PutFirstBusyDate(c.first);
        if (c.last >= 0) mon.Dates().PutLastBusyDate(c.last);
        mon.NewEntry(0);
        mon.NewEntry(10);
        mon.CleanUp(c.date);
        EXPECT_EQ(mon.GetLength(), 0);
        EXPECT_EQ(mon.Dates().GetSysEnterDate(), c.wantEnter);
        EXPECT_EQ(mon.Dates().GetSysLeaveDate(), c.wantLeave);
        EXPECT_EQ(mon.Dates().GetFirstBusyDate(), c.wantFirst);
        EXPECT_EQ(mon.Dates().GetLastBusyDate(), c.wantLast);
    }
    // the plain clean-up resets the dates
    CStationMonitor mon;
    mon.Dates().PutSysEnter(5);
    mon.Dates().PutFirstBusyDate(6);
    mon.NewEntry(0);
    mon.CleanUp();
    EXPECT_EQ(mon.GetLength(), 0);
    EXPECT_EQ(mon.Dates().GetSysEnterDate(), 0);
    EXPECT_EQ(mon.Dates().GetFirstBusyDate(), -1);
}

TEST_F(StationMonitorTest, CountersAndSetters) {
    // setting period 3 creates periods 1 to 3, dated like the last one
    m.NewEntry(40);
    m.PutCountPass(3, CtLeft, 5);
    ASSERT_EQ(m.GetLength(), 3);
    EXPECT_EQ(m.GetDate(2), 40);
    EXPECT_EQ(m.GetDate(3), 40);
    m.PutCountPass(1, CtLeft, 2);
    m.PutCountPass(1, CtEntered, 7);
    m.PutSetupCount(2, 4);
    // The increments go to the last period, here 3. That is why period 3 has one setup and the
    // total is 4 + 1 = 5, and why the entered total is 7 + 1 = 8.
    m.IncSetupCount();
    m.IncCountPass(CtEntered);
    EXPECT_EQ(m.GetCountPass(3, CtLeft), 5);
    EXPECT_EQ(m.GetCountPass(3, CtEntered), 1);
    EXPECT_EQ(m.GetCountPass(0, CtLeft), 7);
    EXPECT_EQ(m.GetCountPass(0, CtEntered), 8);
    EXPECT_EQ(m.GetSetupCount(0), 5);
    EXPECT_EQ(m.GetSetupCount(3), 1);
    EXPECT_EQ(m.GetCountPass(4, CtLeft), 0);

    // refusals leave the values unchanged
    struct Refusal {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers and receive the
        // monitor as an argument.
        void (*call)(CStationMonitor&);
        const char* message;  // null: the range error
    } refusals[] = {
        {"count", [](CStationMonitor& x) { x.PutCountPass(1, CtLeft, -1); },
         "count can not be less than zero"},
        {"setups", [](CStationMonitor& x) { x.PutSetupCount(1, -1); },
         "count can not be less than zero"},
        {"on time", [](CStationMonitor& x) { x.PutOnTime(1, -1); },
         "time can not be less than zero"},
        {"down time", [](CStationMonitor& x) { x.PutDownTime(1, "d", -1); },
         "time can not be less than zero"},
        {"on load", [](CStationMonitor& x) { x.PutOnLoad(1, "busy", -0.5); },
         "load can not be less than zero"},
        {"on min", [](CStationMonitor& x) { x.PutOnMin(1, "busy", -0.5); },
         "load can not be less than zero"},
        {"on max", [](CStationMonitor& x) { x.PutOnMax(1, "busy", -0.5); },
         "load can not be less than zero"},
        {"down load", [](CStationMonitor& x) { x.PutDownLoad(1, "d", -0.5); },
         "load can not be less than zero"},
        {"down min", [](CStationMonitor& x) { x.PutDownMin(1, "d", -0.5); },
         "min can not be less than zero"},
        {"down max", [](CStationMonitor& x) { x.PutDownMax(1, "d", -0.5); },
         "max can not be less than zero"},
        {"null name", [](CStationMonitor& x) { x.PutOnLoad(1, nullptr, 1.0); }, "argument is null"},
        {"null down name", [](CStationMonitor& x) { x.PutDownTime(1, nullptr, 1); },
         "argument is null"},
        {"index 0", [](CStationMonitor& x) { x.PutCountPass(0, CtLeft, 1); }, nullptr},
        {"index -1", [](CStationMonitor& x) { x.PutOnTime(-1, 1); }, nullptr},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        try {
            r.call(m);
            // ADD_FAILURE records the failure and goes on, so the remaining rows still run; FAIL
            // would leave the test at the first one.
            ADD_FAILURE() << "no exception";
        } catch (const IndexOutOfRangeException& e) {
            EXPECT_EQ(r.message, nullptr) << Message(e);
            // The upper bound in the text is the current number of periods, so it depends on the
            // three created above.
            EXPECT_EQ(Message(e), "index should be in range of 1...3");
        } catch (const InternalErrorException& e) {
            ASSERT_NE(r.message, nullptr);
            EXPECT_EQ(Message(e), r.message);
        }
        EXPECT_EQ(m.GetLength(), 3);
    }
    EXPECT_EQ(m.GetCountPass(1, CtLeft), 2);
    EXPECT_EQ(m.GetOnTime(1), 0);
    // The arguments are checked before a record is created: the refused calls for busy and d have
    // left no names behind in period 1.
    EXPECT_EQ(m.GetNextState(1, 0, nullptr), nullptr);
    EXPECT_EQ(m.GetNextState(1, 1, nullptr), nullptr);
    // the on maximum of the monitor ignores a null name
    m.PutOnMax(1, nullptr, 3.0);
    // negative spaces are stored as -1
    m.PutOnSpace(1, -7.0);
    m.PutDownSpace(1, "d", -0.25);
    EXPECT_EQ(m.GetOnSpace(1), -1.0);
    EXPECT_EQ(m.GetDownSpace(1, "d"), -1.0);
}

TEST_F(StationMonitorTest, AggregatesOverPeriods) {
    m.PutOnTime(1, 10);
    m.PutOnTime(2, 20);
    m.PutDownTime(2, "d", 5);
    m.PutOnLoad(1, "busy", 3.0);
    m.PutOnLoad(2, "busy", 4.0);
    m.PutOnLoad(2, "ready", 1.0);
    m.PutOnMin(1, "busy", 2.0);
    m.PutOnMin(2, "busy", 0.5);
    m.PutOnMax(1, "busy", 6.0);
    m.PutOnMax(2, "busy", 5.0);
    m.PutOnSpace(1, 10.0);
    m.PutOnSpace(2, 20.0);
    m.PutDownSpace(2, "d", 3.0);
    m.PutDownLoad(2, "d", 2.0);
    m.PutDownMin(2, "d", 0.25);
    EXPECT_EQ(m.GetOnTime(0), 30);
    EXPECT_EQ(m.GetDownTime(0, nullptr), 5);
    // Total time is on time plus down time, 30 + 5. Loads add up in the same way below: 3 + 4 + 1
    // on, plus 2 down, gives 10.
    EXPECT_EQ(m.GetTime(0), 35);
    EXPECT_DOUBLE_EQ(m.GetOnLoad(0, "busy"), 7.0);
    EXPECT_DOUBLE_EQ(m.GetOnLoad(0, nullptr), 8.0);
    EXPECT_DOUBLE_EQ(m.GetOnLoad(2, nullptr), 5.0);
    EXPECT_DOUBLE_EQ(m.GetLoad(0), 10.0);
    EXPECT_DOUBLE_EQ(m.GetOnMin(0, "busy"), 0.5);
    EXPECT_DOUBLE_EQ(m.GetOnMin(0, "ready"), 0.0);  // never had a minimum
    EXPECT_DOUBLE_EQ(m.GetOnMin(2, "ready"), 0.0);
    EXPECT_DOUBLE_EQ(m.GetOnMax(0, "busy"), 6.0);
    EXPECT_DOUBLE_EQ(m.GetDownMin(0, "d"), 0.25);
    // Space adds on and down space over the periods: 10 + 20 + 3. Period 2 alone has 20 + 3.
    EXPECT_DOUBLE_EQ(m.GetSpace(0), 33.0);
    EXPECT_DOUBLE_EQ(m.GetSpace(2), 23.0);
    // a negative down space replaces a positive on space in its period
    m.PutDownSpace(1, "e", -1.0);
    // Period 1 still has an on space of 10, but one negative record makes the period unlimited,
    // and through it the whole run, although d has a positive space of 3.
    EXPECT_EQ(m.GetSpace(1), -1.0);
    EXPECT_EQ(m.GetDownSpace(0, nullptr), -1.0);
    EXPECT_EQ(m.GetSpace(0), -1.0);
    // beyond the last period everything reads 0
    EXPECT_EQ(m.GetOnTime(3), 0);
    EXPECT_EQ(m.GetOnLoad(3, "busy"), 0.0);
    EXPECT_EQ(m.GetSpace(3), 0.0);
    // ResetCValues keeps the periods and their dates
    m.PutDate(2, 50);
    m.ResetCValues();
    EXPECT_EQ(m.GetLength(), 2);
    EXPECT_EQ(m.GetDate(2), 50);
    EXPECT_EQ(m.GetTime(0), 0);
    EXPECT_EQ(m.GetNextState(2, 0, nullptr), nullptr);
}

TEST_F(StationMonitorTest, PutDateOrderingRule) {
    struct Case {
        const char* what;
        int index;
        long long date;
        bool accepted;
    } cases[] = {
        {"first period, any date", 1, 500, true},
        {"not before the predecessor", 2, 100, true},
        {"before the predecessor", 2, 50, false},
        {"before the predecessor but after the successor", 2, 350, true},
        {"last period before its predecessor", 3, 150, false},
        {"last period after its predecessor", 3, 250, true},
        {"index 0", 0, 100, false},
        {"beyond the last: extends, not before the last", 5, 300, true},
        {"beyond the last: extends, before the last", 5, 299, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStationMonitor mon;
        mon.NewEntry(100);
        mon.NewEntry(200);
        mon.NewEntry(300);
        // PutDate compares the date only with the preceding period, so 350 is accepted for period
        // 2 although period 3 starts at 300. Past the end, the missing periods are created first
        // with the last date, so index 5 is checked against 300.
        EXPECT_EQ(mon.PutDate(c.index, c.date), c.accepted);
        // GetDate throws for index 0, so that row can check only the return value and the length.
        if (c.index > 0) {
            EXPECT_EQ(mon.GetDate(c.index) == c.date, c.accepted);
        }
        // The periods added for an index past the end stay even when the date is refused: index 5
        // with 299 returns false but leaves five periods.
        EXPECT_EQ(mon.GetLength(), c.index > 3 ? c.index : 3);
    }
    CStationMonitor one;
    EXPECT_TRUE(one.PutDate(1, 70));
    EXPECT_EQ(one.GetDate(1), 70);
}

TEST_F(StationMonitorTest, PutSysEnterKeepsPeriodsOnlyForDatesUpToWatch) {
    Watch = 100;
    m.NewEntry(0);
    // An enter date equal to Watch still counts as reached and keeps the periods. One unit later,
    // or a negative date, removes them all.
    m.PutSysEnter(100);
    EXPECT_EQ(m.GetLength(), 1);
    EXPECT_EQ(m.Dates().GetSysEnterDate(), 100);
    m.PutSysEnter(101);
    EXPECT_EQ(m.GetLength(), 0);
    // The previous call emptied the monitor, so a new period is needed for the negative date to
    // have something to remove.
    m.NewEntry(0);
    m.PutSysEnter(-1);
    EXPECT_EQ(m.GetLength(), 0);
}

}  // namespace
