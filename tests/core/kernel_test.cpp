// The kernel seen from C++: a scanned candidate's tentative records and their
// rollback, execution of records dated before the model time, the time
// advance, and the record after a transfer.
#include <gtest/gtest.h>
#include <tcl.h>

#include "cevent.h"
#include "csearch.h"
#include "date.h"
#include "engine_fixture.h"
#include "event.h"
#include "job.h"
#include "station.h"
#include "stjob.h"

namespace {

using namespace tav;

class Kernel : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Eval("init model");
        Eval("machine create m1; queue create q1; queue create q2");
        Eval(
            "tech create t; t pass append q1; t pass append m1; t pass 2 time 10;"
            " t pass append q2");
        Eval("job create a; a place t 1");
    }
    template <typename T>
    T* Object(const char* name) {
        return static_cast<T*>(Get_Object(interp, name));
    }
    // Tentative station jobs standing for stations.
    static int Tentatives() {
        int n = 0;
        for (CObject* o = CAdmin::First(JobContAdmin); o; o = o->Next())
            if (static_cast<CStationJob*>(o)->GetLinkType() == LinkTentative) ++n;
        return n;
    }
};

TEST_F(Kernel, ScannedTransferHoldsItsRecordsUntilReinitialised) {
    CEvent* e = new CEvent;
    e->Scanner();
    EXPECT_EQ(e->GetType(), EvTransf);
    EXPECT_EQ(e->GetStation(), Object<CObject>("q1"));
    EXPECT_EQ(e->GetJob(), Object<CJob>("a"));
    ASSERT_NE(e->GetStationJob(), nullptr);
    EXPECT_EQ(e->GetStationJob()->GetCheckLength(), 1);
    EXPECT_EQ(Tentatives(), 1);
    // the same station job again: nothing is rolled back
    e->SetStationJob(e->GetStationJob());
    EXPECT_EQ(Tentatives(), 1);
    e->CEventInit();
    EXPECT_EQ(Tentatives(), 0);
    EXPECT_EQ(Eval("q1 length"), "1");
    delete e;
}

TEST_F(Kernel, TransferLeavesTheRecordWithTheResultingStay) {
    CEvent* e = new CEvent;
    e->Scanner();
    CStationJob* leaving = e->GetStationJob();
    EXPECT_EQ(e->Exec(false), static_cast<unsigned>(EsExecuted));
    CStationJob* now = e->GetStationJob();
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, leaving);
    EXPECT_EQ(now->GetStation(), Object<CStation>("m1"));
    EXPECT_EQ(now->GetEvent(), e);
    EXPECT_EQ(now->GetEventNo(), e->GetExecNo());
    EXPECT_EQ(Tentatives(), 0);
    // re-initialising rolls back nothing of the placed stay
    e->CEventInit();
    EXPECT_EQ(Eval("m1 length"), "1");
    delete e;
}

TEST_F(Kernel, NothingHappensBeforeTheModelTime) {
    Eval("watch 20");
    CEvent* e = new CEvent;
    e->PutType(EvStop);
    e->GetDate().Put(10);
    EXPECT_EQ(e->Exec(false), static_cast<unsigned>(EsFailed));
    EXPECT_EQ(Watch, 20);
    e->GetDate().Put(INFTIME);
    EXPECT_EQ(e->Exec(false), static_cast<unsigned>(EsFailed));
    EXPECT_EQ(e->IsExecutable(), 0);
    e->GetDate().Put(30);
    EXPECT_EQ(e->IsExecutable(), 1);
    EXPECT_EQ(e->Exec(false), static_cast<unsigned>(EsExecuted));
    EXPECT_EQ(Watch, 30);
    EXPECT_EQ(e->GetStep(), 10);
    delete e;
    EXPECT_EQ(CEvent::Exec(nullptr, false), static_cast<unsigned>(EsFailed));
}

TEST_F(Kernel, TimeAdvanceRunsTheRestsDown) {
    Eval("step; step");
    EXPECT_EQ(Eval("m1 rest busy"), "10");
    go_model(0);
    EXPECT_EQ(Watch, 0);
    go_model(4);
    EXPECT_EQ(Watch, 4);
    EXPECT_EQ(Eval("m1 rest busy"), "6");
}

// A ready event at the end of a setup is performed when the setup ended,
// whatever busy state follows (here the busy phase of the pass).
TEST_F(Kernel, ReadyAtTheEndOfASetupIsPerformed) {
    Eval("step; step");
    CStationJob* sj = Object<CStation>("m1")->FirstJob();
    ASSERT_NE(sj, nullptr);
    sj->PutRestSetup(4);
    ASSERT_TRUE(sj->IsInSetup());
    CEvent* e = new CEvent;
    e->Scanner();
    EXPECT_EQ(e->GetType(), EvReady);
    EXPECT_EQ(e->GetDate().Get(), 4);
    EXPECT_EQ(e->Exec(false), static_cast<unsigned>(EsExecuted));
    EXPECT_EQ(Watch, 4);
    EXPECT_FALSE(sj->IsInSetup());
    EXPECT_EQ(sj->IsBusy(), SjBusy);
    // the busy phase then runs out as a second ready event
    e->CEventInit();
    e->Scanner();
    EXPECT_EQ(e->GetType(), EvReady);
    EXPECT_EQ(e->Exec(false), static_cast<unsigned>(EsExecuted));
    EXPECT_EQ(sj->IsBusy(), SjReady);
    delete e;
}

}  // namespace
