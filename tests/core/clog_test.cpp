// The event log seen from C++: the initial state, the step mark, the reduced
// recording of level 1 and the deferred refusal of a recording, which the run
// loop and the kernel reach without a Tcl command.
#include <gtest/gtest.h>
#include <tcl.h>

#include <string>
#include <vector>

#include "ccommon.h"
#include "clog.h"
#include "csearch.h"
#include "ctav.h"
#include "date.h"
#include "engine_fixture.h"
#include "krnlup.h"
#include "station.h"
#include "stjob.h"

namespace {

using namespace tav;

class LogTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_NE(logList, nullptr);
        logList->PutLogLevel(2);
        ASSERT_EQ(logList->GetLength(), 0);
    }
    void TearDown() override {
        logList->PutLogLevel(2);
        EngineTest::TearDown();
    }

    // The fields of entry i as their list.
    std::string Fields(int i, const char* fields) {
        return Eval(std::string("log {") + fields + "} " + std::to_string(i));
    }
    // "type station job" of every entry.
    std::vector<std::string> Entries() {
        std::vector<std::string> out;
        for (int i = 1; i <= logList->GetLength(); i++)
            out.push_back(Fields(i, "type station job"));
        return out;
    }
    CStation* Station(const char* name) { return static_cast<CStation*>(Get_Object(interp, name)); }
    // Machines m1 and m2, queues q1 and q2 (newest last), a technology t
    // through m1, q1 and m2.
    void Model() {
        Eval("machine create m1; machine create m2; queue create q1; queue create q2");
        Eval("tech create t; t pass append m1; t pass append q1; t pass append m2");
    }
};

using Rows = std::vector<std::string>;

TEST_F(LogTest, InitialStateWalksMachinesThenQueuesNewestFirst) {
    Model();
    Eval("job create a; job create b; job create c");
    Eval("a place t 1; b place t 1; c place t 2");
    Eval("log clear");
    EXPECT_EQ(logList->LogInitialState(), 0);
    // m2 and q2 are empty: one entry each without a job
    EXPECT_EQ(Entries(), (Rows{"init m2 {}", "init m1 a", "init m1 b", "init q2 {}", "init q1 c"}));
    // the rests of the station jobs at that moment
    EXPECT_EQ(Fields(2, "rest frest grest jstate"), "0 -1 0 ready");
}

TEST_F(LogTest, InitialStateSkipsUnsuppliedJobs) {
    Model();
    Eval("job create a; job create b; job create c");
    Eval("a place t 1; b place t 1; c place t 2");
    Eval("b date enter 100; c date enter 100");
    Eval("log clear");
    EXPECT_EQ(logList->LogInitialState(), 0);
    // q1 holds only the unsupplied c: no entry at all
    EXPECT_EQ(Entries(), (Rows{"init m2 {}", "init m1 a", "init q2 {}"}));
}

TEST_F(LogTest, InitialStateIsWrittenOncePerClear) {
    Model();
    Eval("log append 0");
    ASSERT_TRUE(logList->IsInitialStatePending());
    // pending: the log is cleared first
    EXPECT_EQ(logList->LogInitialState(), 0);
    EXPECT_FALSE(logList->IsInitialStatePending());
    EXPECT_EQ(logList->GetLength(), 4);
    // not pending: the log is kept
    EXPECT_EQ(logList->LogInitialState(), 2);
    EXPECT_EQ(logList->GetLength(), 4);
    // an empty log is written again even when nothing is pending
    Eval("log remove 1; log remove 1; log remove 1; log remove 1");
    EXPECT_EQ(logList->LogInitialState(), 0);
    EXPECT_EQ(logList->GetLength(), 4);
    // a clear makes it pending again
    logList->CleanUp();
    EXPECT_TRUE(logList->IsInitialStatePending());
    // below level 2 nothing is written
    logList->PutLogLevel(1);
    EXPECT_EQ(logList->LogInitialState(), 2);
    EXPECT_EQ(logList->GetLength(), 0);
    EXPECT_TRUE(logList->IsInitialStatePending());
}

TEST_F(LogTest, StepMarkAndFirstExecutedEvent) {
    // no mark: the first entry, none on an empty log
    logList->LogSchedEventStart();
    EXPECT_EQ(logList->GetStepMark(), nullptr);
    EXPECT_EQ(logList->GetFirstExecutedEvent(), nullptr);
    Eval("log append 0; log append 0");
    EXPECT_EQ(logList->GetFirstExecutedEvent(), logList->First());
    EXPECT_EQ(Eval("log last"), "1 2");
    // the mark is the last entry; the step's entries follow it
    logList->LogSchedEventStart();
    EXPECT_EQ(logList->GetStepMark(), logList->Last());
    EXPECT_EQ(logList->GetFirstExecutedEvent(), nullptr);
    EXPECT_EQ(Eval("log last"), "");
    Eval("log append 1; log append 1");
    EXPECT_EQ(logList->IndexOf(logList->GetFirstExecutedEvent()), 3);
    EXPECT_EQ(Eval("log last"), "3 4");
    // removing the marked entry forgets the mark
    Eval("log remove 2");
    EXPECT_EQ(logList->GetStepMark(), nullptr);
    EXPECT_EQ(Eval("log last"), "1 2 3");
}

TEST_F(LogTest, LevelOneRecordsReducedEntries) {
    Model();
    Eval("job create a; job create b; job create c");
    Eval("a place t 1; b place t 1; c place t 1");
    Eval("log clear; log level 1");
    // a station change with three jobs in a step: one entry, with the first
    // job and nothing of the station job
    CStation* m1 = Station("m1");
    {
        const KernelRun step;
        logList->LogSchedEventStart();
        LogSingleEvent(EvBlock, m1, m1->FirstJob(), nullptr);
        LogSingleEvent(EvBlock, m1, m1->FirstJob()->NextRight(), nullptr);
    }
    EXPECT_EQ(Entries(), (Rows{"block m1 a"}));
    EXPECT_EQ(Fields(1, "stype sname pass tech sdown sstate jdown jstate rest frest busy ready"),
              "machine {} {} {} {} {} {} {} 0 0 0.0 0.0");
    // a step that recorded an entry before gets none
    Eval("job create d");
    {
        const KernelRun step;
        logList->LogSchedEventStart();
        LogSingleEvent(EvSupply, m1, nullptr, static_cast<CJob*>(Get_Object(interp, "d")));
        LogSingleEvent(EvUnblock, m1, m1->FirstJob(), nullptr);
    }
    EXPECT_EQ(Entries(), (Rows{"block m1 a", "supply m1 d"}));
    // an enter keeps station, job, pass and rests, no states and loads
    LogSingleEvent(EvEnter, m1, m1->FirstJob(), nullptr);
    EXPECT_EQ(Fields(3, "type job pass tech rest frest grest sstate jstate jdown size busy"),
              "enter a 1 t 0 -1 0 {} {} {} 0.0 0.0");
}

TEST_F(LogTest, LevelZeroRecordsNothing) {
    Model();
    Eval("log level 0");
    Eval("job create a; a place t 1; m1 state block 1");
    EXPECT_EQ(logList->GetLength(), 0);
    EXPECT_EQ(logList->LogInitialState(), 2);
}

TEST_F(LogTest, RefusedRecordingIsDeferred) {
    Model();
    Eval("job create a; a place t 1");
    Eval("log append 50");
    const int before = logList->GetLength();
    const unsigned long long deferred = DeferredErrors;
    CStation* m1 = Station("m1");
    EXPECT_EQ(LogSingleEvent(EvReady, m1, m1->FirstJob(), nullptr), 2);
    EXPECT_EQ(logList->GetLength(), before);
    EXPECT_EQ(DeferredErrors, deferred + 1);
    // outside a command nothing reports it, and a later command is not hurt
    EXPECT_EQ(Eval("log length"), std::to_string(before));
    // at the date of the last entry it records
    Watch = 50;
    EXPECT_EQ(LogSingleEvent(EvReady, m1, m1->FirstJob(), nullptr), 0);
    Watch = 0;
}

TEST_F(LogTest, LoggedDataOfTheCurrentStepSkipsStackEntries) {
    Model();
    Eval("job create a; a place t 1");
    Eval("log append 0");
    logList->LogSchedEventStart();
    CStation* m1 = Station("m1");
    CStation* m2 = Station("m2");
    CStation* q1 = Station("q1");
    CStationJob* sj = m1->FirstJob();
    LogSingleEvent(EvLeave, m1, sj, nullptr);
    LogSingleEvent(EvStack, q1, sj, nullptr);
    LogSingleEvent(EvEnter, m2, sj, nullptr);
    LogSingleEvent(EvStack, m1, sj, nullptr);
    LogSingleEvent(EvEnter, q1, sj, nullptr);
    Eval("log rest 5 7; log frest 5 8; log grest 5 9; log rest 7 3");
    // a leave pictures no job state, a stack no station state or loads
    EXPECT_EQ(Fields(3, "type sdown sstate jdown jstate busy ready size"),
              "leave on ready {} {} 0.0 1.0 1.0");
    EXPECT_EQ(Fields(4, "type sdown sstate jdown jstate busy ready size"),
              "stack {} {} on ready 0.0 0.0 1.0");
    struct Case {
        int n;
        CStation* station;
        int rest, readyRest, gateRest;
    };
    const Case cases[] = {{0, m1, 0, 0, 0}, {1, m2, 7, 8, 9}, {2, q1, 3, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        CStation* station = nullptr;
        CPass* pass = nullptr;
        int rest = -5, readyRest = -5, gateRest = -5;
        GetLoggedData(c.n, &station, &pass, &rest, &readyRest, &gateRest);
        EXPECT_EQ(station, c.station);
        EXPECT_EQ(pass, sj->GetPass());
        EXPECT_EQ(rest, c.rest);
        EXPECT_EQ(readyRest, c.readyRest);
        EXPECT_EQ(gateRest, c.gateRest);
    }
    // beyond the step's entries nothing is written; the optional outputs
    CStation* station = nullptr;
    int rest = -5;
    GetLoggedData(3, &station, nullptr, &rest, nullptr, nullptr);
    EXPECT_EQ(station, nullptr);
    EXPECT_EQ(rest, -5);
    GetLoggedData(0, &station, nullptr, &rest, nullptr, nullptr);
    EXPECT_EQ(station, m1);
    // a station gone since reads null
    Eval("rename m2 {}");
    station = m1;
    GetLoggedData(1, &station, nullptr, &rest, nullptr, nullptr);
    EXPECT_EQ(station, nullptr);
}

TEST_F(LogTest, EntriesWithoutStationHoldTypeAndDateOnly) {
    Model();
    Eval("job create a; a place t 1; log clear");
    CStation* m1 = Station("m1");
    CJob* a = static_cast<CJob*>(Get_Object(interp, "a"));
    struct Case {
        EventType type;
        CStationJob* sj;
        CJob* job;
        const char* fields;
    };
    // a child names its job, yet without a station nothing but type and date
    const Case cases[] = {{EvStart, nullptr, nullptr, "start 0 {} {} {} {} {} {} 0 0.0"},
                          {EvStop, nullptr, a, "stop 0 {} {} {} {} {} {} 0 0.0"},
                          {EvChild, nullptr, a, "child 0 {} {} {} {} {} {} 0 0.0"},
                          {EvChild, m1->FirstJob(), nullptr, "child 0 {} {} {} {} {} {} 0 0.0"}};
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i);
        EXPECT_EQ(LogSingleEvent(c.type, nullptr, c.sj, c.job), 0);
        EXPECT_EQ(Fields(++i, "type date station stype job pass tech sstate rest size"), c.fields);
    }
}

TEST_F(LogTest, TypeWordsReadBackAsTheirCodes) {
    Eval("log append 0");
    struct Case {
        const char* word;
        EventType type;
    };
    // "block" is also what a split stop writes; it reads back as the block
    const Case cases[] = {{"block", EvBlock}, {"unb", EvUnblock}, {"", EvNone}, {"init", EvInit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        Eval(std::string("log type 1 {") + c.word + "}");
        EXPECT_EQ(CLogEvent::GetType(logList->First()), c.type);
    }
}

TEST_F(LogTest, ListOperationsKeepTheDateOrder) {
    logList->ListAppend(5);
    logList->ListAppend(5);
    EXPECT_THROW(logList->ListAppend(4), std::invalid_argument);
    EXPECT_THROW(logList->ListAppend(-1), std::invalid_argument);
    // an insert compares with the entry at the index only
    EXPECT_THROW(logList->ListInsert(1, 6), std::invalid_argument);
    CLogEvent* e = logList->ListInsert(2, 0);
    EXPECT_EQ(logList->IndexOf(e), 2);
    EXPECT_EQ(CLogEvent::GetDate(e), 0);
    EXPECT_THROW(logList->ListInsert(4, 0), IndexOutOfRangeException);
    EXPECT_THROW(logList->ListInsert(0, 0), IndexOutOfRangeException);
    EXPECT_THROW(logList->ListDelete(4), IndexOutOfRangeException);
    EXPECT_EQ(logList->ListDelete(1), 0);
    EXPECT_EQ(logList->GetLength(), 2);
    logList->CleanUp();
    EXPECT_EQ(logList->ListDelete(1), 2);
    EXPECT_THROW(logList->PutLogLevel(3), IndexOutOfRangeException);
    EXPECT_EQ(logList->GetLogLevel(), 2);
}

TEST(LogEntry, NullEntryReadsNeutral) {
    const CLogEvent* e = nullptr;
    EXPECT_EQ(CLogEvent::GetType(e), EvNone);
    EXPECT_EQ(CLogEvent::GetStation(e), nullptr);
    EXPECT_EQ(CLogEvent::GetPass(e), nullptr);
    EXPECT_EQ(CLogEvent::GetSize(e), 0.0);
}

}  // namespace
