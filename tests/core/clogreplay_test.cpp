// Replay of the event log seen from C++: an entry's names resolved to live
// objects, the logged data a transfer reads back, and the scratch event of
// the cursor's search.
#include <gtest/gtest.h>
#include <tcl.h>

#include <string>

#include "ccommon.h"
#include "clog.h"
#include "csearch.h"
#include "date.h"
#include "engine_fixture.h"
#include "krnlup.h"
#include "station.h"
#include "stjob.h"
#include "tech.h"

namespace {

using namespace tav;

class ReplayTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_NE(logList, nullptr);
        logList->PutLogLevel(2);
        Eval(
            "machine create m1; queue create q1; tech create t; t pass append q1;"
            "t pass append m1; t spec append y; job create a; job create b; b spec y;"
            "clk create k; log clear");
    }
    void TearDown() override {
        logList->PutLogControl(false);
        logList->CleanUp();
        EngineTest::TearDown();
    }
    CObject* Object(const char* name) { return static_cast<CObject*>(Get_Object(interp, name)); }
};

// Each case: the entry's fields (the log's index form), its station kind,
// and what resolves: result, failure word and name, and the pointers.
TEST_F(ReplayTest, UpdatePointersResolvesEachNameOrFails) {
    CTech* t = static_cast<CTech*>(Object("t"));
    CPass* a2 = t->Pass(t->GetStep(2), "0");
    CPass* b2 = t->Pass(t->GetStep(2), "y");
    ASSERT_NE(a2, b2);
    struct Case {
        const char* fields;  // type station job tech pass clk branch
        const char* kind;    // "machine", "queue" or "" (station type 0)
        int result;
        const char* what;
        const char* name;
        const char* station;
        const char* job;
        CPass* pass;
        const char* clock;
    };
    const Case cases[] = {
        {"enter m1 a t 2 {} {}", "machine", 0, "", "", "m1", "a", a2, nullptr},
        {"enter m1 b t 2 {} {}", "", 0, "", "", "m1", "b", b2, nullptr},
        {"enter q1 a {} {} {} {}", "", 0, "", "", "q1", "a", nullptr, nullptr},
        {"enter q1 a {} {} {} {}", "machine", 1, "station", "q1", nullptr, "a", nullptr, nullptr},
        {"enter m9 a t 2 {} {}", "", 1, "station", "m9", nullptr, "a", nullptr, nullptr},
        {"leave m1 x t 2 {} {}", "", 1, "job", "x", nullptr, nullptr, nullptr, nullptr},
        {"create m1 x t 2 {} {}", "", 0, "", "", "m1", nullptr, nullptr, nullptr},
        {"create m1 a t 2 {} {}", "", 0, "", "", "m1", "a", a2, nullptr},
        {"enter m1 a u 2 {} {}", "", 1, "technology", "u", "m1", "a", nullptr, nullptr},
        {"enter m1 a t x {} {}", "", 1, "step", "x", "m1", "a", nullptr, nullptr},
        {"enter m1 a t 3 {} {}", "", 1, "step", "3", "m1", "a", nullptr, nullptr},
        {"clock {} {} {} {} k {}", "", 0, "", "", nullptr, nullptr, nullptr, "k"},
        {"clock {} {} {} {} k2 {}", "", 1, "clock", "k2", nullptr, nullptr, nullptr, nullptr},
        {"enter m1 a {} {} {} b9", "", 1, "branch", "b9", nullptr, "a", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        Eval("log clear; log append 0");
        Eval(std::string("log {type station job tech pass clk branch} 1 {") + c.fields + "}");
        if (*c.kind) Eval(std::string("log ") + c.kind + " 1 [log station 1]");
        CLogEvent* e = logList->First();
        const char* what = "";
        Tcl_Obj* name = nullptr;
        EXPECT_EQ(e->UpdatePointers(false, &what, &name), c.result);
        EXPECT_STREQ(what, c.what);
        EXPECT_STREQ(name ? Tcl_GetString(name) : "", c.name);
        // keepGoing false stops at the first failure: later names stay null
        if (c.result == 0 || std::string(c.what) != "station") {
            EXPECT_EQ(CLogEvent::GetStation(e), c.station ? Object(c.station) : nullptr);
        }
        EXPECT_EQ(CLogEvent::GetJob(e), c.job ? Object(c.job) : nullptr);
        EXPECT_EQ(CLogEvent::GetPass(e), c.pass);
        EXPECT_EQ(CLogEvent::GetClock(e), c.clock ? Object(c.clock) : nullptr);
    }
}

TEST_F(ReplayTest, UpdatePointersKeepsGoingWhenAsked) {
    Eval("log append 0; log {type station job tech pass} 1 {enter m1 x t 2}");
    CLogEvent* e = logList->First();
    const char* what = "";
    Tcl_Obj* name = nullptr;
    // the first failure is reported; the station resolves all the same
    EXPECT_EQ(e->UpdatePointers(true, &what, &name), 1);
    EXPECT_STREQ(what, "job");
    EXPECT_EQ(CLogEvent::GetStation(e), Object("m1"));
    EXPECT_EQ(CLogEvent::GetStationType(e), unsigned{OtMachine});
    // without keepGoing the station stays null
    EXPECT_EQ(e->UpdatePointers(false, &what, &name), 1);
    EXPECT_EQ(CLogEvent::GetStation(e), nullptr);
}

// A transfer's own ready entries (the phase its entries start in) do not
// count, and nothing at or beyond the replay cursor is read.
TEST_F(ReplayTest, LoggedDataPassesOverReadyEntriesUpToTheCursor) {
    Eval("a place t 1; log clear; log append 0");
    logList->LogSchedEventStart();
    CStation* m1 = static_cast<CStation*>(Object("m1"));
    CStation* q1 = static_cast<CStation*>(Object("q1"));
    CStationJob* sj = q1->FirstJob();
    LogSingleEvent(EvLeave, q1, sj, nullptr);
    LogSingleEvent(EvStack, m1, sj, nullptr);
    LogSingleEvent(EvReady, m1, sj, nullptr);
    LogSingleEvent(EvEnter, m1, sj, nullptr);
    LogSingleEvent(EvReady, q1, sj, nullptr);
    LogSingleEvent(EvEnter, q1, sj, nullptr);
    LogSingleEvent(EvLeave, m1, sj, nullptr);
    Eval("log rest 4 3; log rest 5 4; log rest 7 5; log rest 8 6");
    logList->PutCurrentEvent(logList->GetEvent(8));
    struct Case {
        int n;
        CStation* station;
        int rest;
    };
    const Case cases[] = {{0, q1, 0}, {1, m1, 4}, {2, q1, 5}, {3, nullptr, -5}, {4, nullptr, -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        CStation* station = nullptr;
        int rest = -5;
        GetLoggedData(c.n, &station, nullptr, &rest, nullptr, nullptr);
        EXPECT_EQ(station, c.station);
        EXPECT_EQ(rest, c.rest);
    }
    // without a cursor the walk goes to the end of the log
    logList->PutCurrentEvent(nullptr);
    CStation* station = nullptr;
    int rest = -5;
    GetLoggedData(3, &station, nullptr, &rest, nullptr, nullptr);
    EXPECT_EQ(station, m1);
    EXPECT_EQ(rest, 6);
}

// The search for the first event makes one scratch event and releases it,
// whether it finds a group, runs out of entries or fails on a name.
TEST_F(ReplayTest, SetFirstEventReleasesItsScratchEvent) {
    Eval("a place t 1; log clear");
    const char* logs[] = {
        "log append 0; log {type job tech pass} 1 {leave a t 1}; log queue 1 q1",
        "log append 0; log {type job tech pass} 1 {supply a t 1}; log queue 1 q1",
        "log append 0; log {type job tech pass} 1 {leave x t 1}; log queue 1 q1",
        "log append 5; log type 1 start",
    };
    const int expected[] = {1, 0, 1, 1};
    int i = 0;
    for (const char* log : logs) {
        SCOPED_TRACE(log);
        Eval(std::string("log clear; ") + log);
        const int events = CAdmin::Count(EventAdmin);
        logList->SetFirstEvent();
        EXPECT_EQ(CAdmin::Count(EventAdmin), events);
        EXPECT_EQ(logList->GetCurrentEvent() ? logList->IndexOf(logList->GetCurrentEvent()) : 0,
                  expected[i++]);
        // no tentative record of the search stays behind
        EXPECT_EQ(Eval("q1 length"), "1");
        EXPECT_EQ(Eval("m1 length"), "0");
    }
}

}  // namespace
