// Sources seen from C++: the earliest creation of a source (ties, the stop
// at the model time, the pending flag, nothing left behind), the creation,
// the timers, the core's refusals and the replay clause of the create event.
#include <gtest/gtest.h>
#include <tcl.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "cobject.h"
#include "csearch.h"
#include "date.h"
#include "engine_fixture.h"
#include "constr.h"
#include "event.h"
#include "job.h"
#include "source.h"
#include "stack.h"
#include "station.h"
#include "stjob.h"
#include "tavexceptions.h"

namespace {

using namespace tav;

// A machine m1 behind a queue q1 on the technology t (q1, m1 for 10 s), the
// template job tj and a source feed with two samples of tj starting at q1.
// Every entry check of q1 appends its date to ::calls.
class Source : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Eval("init model; log level 0");
        Eval("machine create m1; queue create q1");
        Eval("tech create t; t pass append q1; t pass append m1; t pass 2 time 10");
        Eval("job create tj; src create feed");
        Eval("feed sample append tj; feed sample append tj");
        Eval("feed sample 1 stack {{t 1}}; feed sample 2 stack {{t 1}}");
        Eval(
            "set ::calls {}; q1 check enter id h; q1 check enter id h condition"
            " {[llength [lappend ::calls [watch]]] > 0}");
        src = Object<CSource>("feed");
        first = src->GetIndex(1);
        second = src->GetIndex(2);
    }
    template <typename T>
    T* Object(const char* name) {
        return static_cast<T*>(Get_Object(interp, name));
    }
    int Calls() { return std::stoi(Eval("llength $::calls")); }
    // Tentative station jobs anywhere.
    static int Tentatives() {
        int n = 0;
        for (CObject* o = CAdmin::First(JobContAdmin); o; o = o->Next())
            if (static_cast<CStationJob*>(o)->GetLinkType() == LinkTentative &&
                static_cast<CStationJob*>(o)->GetStationObj())
                ++n;
        return n;
    }

    CSource* src = nullptr;
    CSample* first = nullptr;
    CSample* second = nullptr;
};

TEST_F(Source, EarliestCreationAndTies) {
    struct Case {
        long long t1, t2;      // timers
        int create1, create2;  // counts
        int winner;            // 1, 2 or 0 for none
        long long date;
        bool pending;
        int calls;  // entry checks run
    };
    const Case cases[] = {
        {0, 0, -1, -1, 1, 0, true, 1},      // both due now: the first, and the walk stops
        {5, 5, -1, -1, 1, 5, true, 2},      // a tie keeps the earlier sample
        {7, 3, -1, -1, 2, 3, true, 2},      // the earlier date wins
        {7, 0, -1, -1, 2, 0, true, 2},      // the second due now
        {0, 3, 0, -1, 2, 3, true, 1},       // create 0 is skipped
        {-1, 4, -1, -1, 2, 4, true, 1},     // an infinite timer is skipped
        {-1, -1, -1, -1, 0, -1, false, 0},  // nothing at all
        {2, 2, 0, 0, 0, -1, false, 0},      // both stopped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.t1) + " " + std::to_string(c.t2));
        first->PutTimer(c.t1);
        second->PutTimer(c.t2);
        first->PutCreate(c.create1);
        second->PutCreate(c.create2);
        Eval("set ::calls {}");
        long long date = 99;
        bool pending = true;
        CSample* got = src->CheckCreate(&date, &pending);
        EXPECT_EQ(got, c.winner == 1 ? first : c.winner == 2 ? second : nullptr);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(pending, c.pending);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(Tentatives(), 0);
        EXPECT_FALSE(src->IsWorking());
    }
}

TEST_F(Source, WaitingAndRefusedEntries) {
    second->PutCreate(0);
    // a full machine refuses without waiting: what frees it is pending
    // elsewhere
    Eval("tech create u; u pass append m1; u pass append q1; feed sample 1 stack {{u 1}}");
    Eval("job create a; a place u 1");
    long long date = 0;
    bool pending = true;
    EXPECT_EQ(src->CheckCreate(&date, &pending), nullptr);
    EXPECT_FALSE(pending);
    EXPECT_EQ(date, -1);
    // a refusing create check: nothing pending
    Eval(
        "feed sample 1 stack {{u 2}}; feed check create id no; feed check create id no condition "
        "0");
    EXPECT_EQ(src->CheckCreate(&date, &pending), nullptr);
    EXPECT_FALSE(pending);
    EXPECT_EQ(
        CConstraintList::Check(*src->ConstraintSlot(ShCreateCheck), first, &src->GetCreateDate()),
        28);
    // a sample without stack, or whose first entry lost its target, waits
    // for nothing
    Eval("feed check create id no remove; feed sample 1 stack {}");
    EXPECT_EQ(src->CheckCreate(&date, &pending), nullptr);
    EXPECT_FALSE(pending);
    Eval("feed sample 1 stack {{u 1}}; rename m1 {}");
    EXPECT_EQ(src->CheckCreate(&date, &pending), nullptr);
    EXPECT_FALSE(pending);
    EXPECT_EQ(Tentatives(), 0);
}

TEST_F(Source, TheStackComesBackEvenWhenAHandlerFails) {
    CStack* stack = first->GetStack();
    ASSERT_NE(stack, nullptr);
    Eval("q1 check enter id h condition {[error boom]}");
    long long date = 0;
    bool pending = false;
    EXPECT_ANY_THROW(src->CheckCreate(&date, &pending));
    EXPECT_EQ(first->GetStack(), stack);
    EXPECT_EQ(stack->GetParent(), first);
    EXPECT_EQ(Tentatives(), 0);
    EXPECT_FALSE(src->IsWorking());
    // the same for a failing create check
    Eval("q1 check enter id h remove");
    Eval("feed check create id f; feed check create id f condition {[error bang]}");
    EXPECT_ANY_THROW(src->CheckCreate(&date, &pending));
    EXPECT_EQ(first->GetStack(), stack);
    EXPECT_EQ(Tentatives(), 0);
    EXPECT_FALSE(src->IsWorking());
}

TEST_F(Source, TheCreateDateOverflowsNothing) {
    Eval("watch 10");
    first->PutTimer(std::numeric_limits<long long>::max() - 5);
    second->PutCreate(0);
    long long date = 0;
    bool pending = true;
    EXPECT_EQ(src->CheckCreate(&date, &pending), nullptr);
    EXPECT_FALSE(pending);
}

TEST_F(Source, CreatingAJob) {
    Eval("feed sample 1 distrib 7; feed sample 1 create 2; feed sample 1 count 4; tj name part");
    EXPECT_EQ(src->CreateJob(nullptr), nullptr);
    CSample* none = nullptr;
    EXPECT_EQ(src->CreateJob(&none), nullptr);
    // a sample of another source creates nothing
    Eval("src create other; other sample append tj");
    CSample* foreign = Object<CSource>("other")->GetIndex(1);
    EXPECT_EQ(src->CreateJob(&foreign), nullptr);
    EXPECT_EQ(Eval("job count"), "1");

    CStationJob* sj = src->CreateJob(&first);
    ASSERT_NE(sj, nullptr);
    EXPECT_EQ(sj->GetStation(), Object<CStation>("q1"));
    EXPECT_EQ(first->GetCreate(), 1);
    EXPECT_EQ(first->GetTimer().Get(), 7);
    EXPECT_EQ(first->GetEnumerate(), 5);
    EXPECT_EQ(Eval("[lindex [job used] 0] name"), "part4");
    EXPECT_EQ(Eval("q1 length"), "1");
    EXPECT_EQ(Tentatives(), 0);
    // unlimited stays unlimited; without distribution the sample stops
    CStationJob* again = src->CreateJob(&second);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(second->GetCreate(), -1);
    EXPECT_TRUE(second->GetTimer().IsInf());
    EXPECT_FALSE(src->IsWorking());
}

TEST_F(Source, TimersCountDown) {
    struct Case {
        long long timer;
        int create;
        long long elapsed;
        long long after;
    };
    const Case cases[] = {
        {10, -1, 4, 6}, {10, 3, 15, 0}, {10, 0, 4, 10}, {-1, -1, 4, -1}, {10, -1, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.timer) + " " + std::to_string(c.elapsed));
        first->PutTimer(c.timer);
        first->PutCreate(c.create);
        src->Go(c.elapsed);
        EXPECT_EQ(first->GetTimer().Get(), c.after);
    }
    // the clock's advance counts them down too
    first->PutTimer(10);
    first->PutCreate(-1);
    go_model(3);
    EXPECT_EQ(first->GetTimer().Get(), 7);
}

TEST_F(Source, TimerOfADraw) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double draw;
        long long timer;
    } cases[] = {
        {12.9, 12},
        {-3.7, 0},
        {0.0, 0},
        {-0.0, 0},
        {std::nan(""), -1},
        {inf, -1},
        {-inf, -1},
        {1e19, -1},
        {9.2e18, 9200000000000000000LL},
        {9223372036854775807.0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.draw);
        EXPECT_EQ(TimerOfDraw(c.draw), c.timer);
    }
}

TEST_F(Source, RefusalsOfTheCore) {
    first->PutEnumerate(3);
    first->PutEnumerate(-1);
    EXPECT_EQ(first->GetEnumerate(), 3);
    EXPECT_THROW(first->PutJob(nullptr), std::invalid_argument);
    EXPECT_THROW(CSample::PutJob(nullptr, first->GetJob()), NullpointerException);
    EXPECT_THROW(CSample::PutCreate(nullptr, 1), NullpointerException);
    EXPECT_THROW(CSample::PutEnumerate(nullptr, 1), NullpointerException);
    EXPECT_THROW(CSample::PutStoch(nullptr, nullptr), NullpointerException);
    // a job of a spec without the stack's pass: nothing changes
    Eval("tech create u; u pass append q1; u spec append x; u spec * remove; tj spec x");
    Eval("feed sample 1 stack {{u 1}}; job create other; other spec z");
    CPass* pass = first->GetPass();
    CJob* before = first->GetJob();
    EXPECT_THROW(first->PutJob(Object<CJob>("other")), NullpointerException);
    EXPECT_EQ(first->GetJob(), before);
    EXPECT_EQ(first->GetPass(), pass);
    EXPECT_EQ(Object<CJob>("other")->GetSampleLength(), 0);
    // null sources and samples
    EXPECT_EQ(src->Link(nullptr), nullptr);
    EXPECT_EQ(src->UnLink(nullptr), nullptr);
    EXPECT_EQ(Object<CSource>("feed")->NextSample(nullptr), first);
    EXPECT_EQ(src->Find(nullptr), 0);
}

// During a replay the time to the next creation is the first logged rest
// of the step; without an entry the drawn timer stays.
TEST_F(Source, ReplayTakesTheTimerFromTheLog) {
    Eval("feed sample 1 distrib 7");
    for (int logged : {1, 0}) {
        SCOPED_TRACE(logged);
        // level 0 records nothing: the step finds no entry
        Eval(logged ? "log level 2; log append 0; log rest 1 25" : "log level 0");
        CEvent* e = new CEvent;
        e->PutType(EvCreate);
        e->PutStation(src);
        e->PutSample(first);
        e->GetDate().Put(Watch);
        EXPECT_EQ(e->IsExecutable(), 1);
        EXPECT_EQ(e->Exec(true), static_cast<unsigned>(EsExecuted));
        EXPECT_EQ(first->GetTimer().Get(), logged ? 25 : 7);
        // the made job is the record's now: not executable again
        EXPECT_EQ(e->IsExecutable(), 0);
        delete e;
    }
}

// A record naming no source, or a sample of another source, is not
// executable and fails.
TEST_F(Source, ACreateRecordNeedsItsSourceAndSample) {
    Eval("src create other; other sample append tj");
    CSample* foreign = Object<CSource>("other")->GetIndex(1);
    struct {
        CObject* object;
        CObject* sample;
    } cases[] = {{nullptr, first}, {src, nullptr}, {src, foreign}, {Object<CObject>("m1"), first}};
    for (const auto& c : cases) {
        CEvent* e = new CEvent;
        e->PutType(EvCreate);
        e->PutStation(c.object);
        e->PutSample(c.sample);
        e->GetDate().Put(Watch);
        EXPECT_EQ(e->IsExecutable(), 0);
        EXPECT_EQ(e->Exec(false), static_cast<unsigned>(EsFailed));
        delete e;
    }
    EXPECT_EQ(Eval("job count"), "1");
}

// The jobs a create event places count for no exit table: only stations
// keep one.
TEST_F(Source, ACreateKeepsNoExitTable) {
    Eval("log level 2; feed sample 2 create 0; step; step");
    ASSERT_EQ(Eval("lastev type"), "create");
    CObjectFeatures* f = GetFeatures(src);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->GetToStations().empty());
    // a transfer counts for its station
    Eval("step");
    EXPECT_EQ(Eval("lastev type"), "transf");
    EXPECT_EQ(Eval("q1 cval exit"), "m1 1");
}

}  // namespace
