// Station downs: the list's caches, the first down by lock, the turn, the
// triggers, the removal rules and the scheduled lists of the down words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "date.h"
#include "distrib.h"
#include "csearch.h"
#include "engine_fixture.h"
#include "plan.h"
#include "shift.h"
#include "station.h"
#include "stdown.h"

namespace {

using namespace tav;

class DownTest : public ::testing::Test {
  protected:
    void TearDown() override {
        for (CAdmin* admin : {MachineAdmin, QueueAdmin, PlanAdmin, ShiftAdmin})
            while (CObject* o = admin->First()) delete o;
        while (CObject* o = DistribObjAdmin->First()) delete o;
        Watch = 0;
    }

    // A down of m with the given state, date, lock, trigger and scheduled flag.
    static CStationDown* Add(CStation* m, const char* name, bool down, long long date,
                             DownLockType lock = DlAll, DownTriggerType trigger = DtNone,
                             bool scheduled = false) {
        CStationDown* d = m->DownAdd(name);
        d->PutDate(date);
        d->PutLock(lock);
        d->PutTrigger(trigger);
        d->PutScheduled(scheduled);
        d->PutDown(down);
        return d;
    }

    // A deterministic distribution of value x, held by nothing yet.
    static CDistrib* Const(double x) {
        return new (DistribObjAdmin) CDistrib(1, RnDeterministic, 1, &x);
    }
};

TEST_F(DownTest, RestoreFillsEveryCacheFirstInListWinsTies) {
    CMachine* m = new CMachine;
    CStationDown* a = Add(m, "a", false, 50, DlAll, DtEnter, true);
    CStationDown* b = Add(m, "b", true, 30, DlInput, DtReady1st);
    CStationDown* c = Add(m, "c", true, 30, DlOutput, DtEnter);
    CStationDown* d = Add(m, "d", false, -1, DlAll, DtLeave, true);
    CStationDown* e = Add(m, "e", false, 50, DlAll, DtNone, true);
    CStationDownList* list = m->DownList();
    list->Restore(m);
    EXPECT_FALSE(list->IsMarked());
    EXPECT_EQ(list->CachedNextTurn(), b);  // 30 before 50; b before c
    EXPECT_EQ(list->NextScheduled(), d);   // -1 counts as the smallest
    EXPECT_EQ(list->CachedFirstDown(), b);
    EXPECT_EQ(list->TriggerDown(DtEnter), a);
    EXPECT_EQ(list->TriggerDown(DtLeave), d);
    EXPECT_EQ(list->TriggerDown(DtReady), nullptr);
    EXPECT_EQ(list->TriggerDown(DtReady1st), b);
    EXPECT_EQ(list->TriggerDown(DtNone), nullptr);
    EXPECT_EQ(list->Down1stReadyOnly(), b);
    // without the scheduled -1, the first of the equal dates
    d->PutScheduled(false);
    m->DownReset();
    EXPECT_EQ(m->DownNextScheduledDown(), a);
    (void)e;
    // the ready1st down only while it is the first active down
    c->MoveToIndex(1);
    m->DownReset();
    m->DownUpdate();
    EXPECT_EQ(list->CachedFirstDown(), c);
    EXPECT_EQ(list->Down1stReadyOnly(), nullptr);
}

TEST_F(DownTest, FirstDownPerLock) {
    CMachine* m = new CMachine;
    EXPECT_EQ(m->DownFirstDown(DlAll), nullptr);
    CStationDown* in = Add(m, "in", true, -1, DlInput);
    CStationDown* out = Add(m, "out", true, -1, DlOutput);
    CStationDown* all = Add(m, "all", true, -1, DlAll);
    struct Case {
        std::vector<CStationDown*> active;
        CStationDown* input;
        CStationDown* output;
        CStationDown* any;
    } cases[] = {
        {{in, out, all}, in, out, in}, {{out, all}, all, out, out}, {{in}, in, nullptr, in},
        {{in, all}, in, all, in},      {{out}, nullptr, out, out},  {{}, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        for (CStationDown* d : {in, out, all}) {
            bool on = false;
            for (CStationDown* x : c.active) on = on || x == d;
            d->PutDown(on);
        }
        EXPECT_EQ(m->DownFirstDown(DlInput), c.input);
        EXPECT_EQ(m->DownFirstDown(DlOutput), c.output);
        EXPECT_EQ(m->DownFirstDown(DlAll), c.any);
        EXPECT_EQ(m->GetBasicState(), c.output ? 1 : 0);
    }
}

TEST_F(DownTest, TurnByDrawsAndPlans) {
    struct Case {
        const char* what;
        bool down;       // state before the turn
        long long date;  // its date (due)
        double mttf, mttr;
        bool catchUp;
        bool down2;
        long long date2;
    } cases[] = {
        {"failure, repair drawn", false, 100, 30, 10, false, true, 110},
        {"overdue, catch-up off", false, 70, 30, 100, false, true, 170},
        {"overdue, catch-up on", false, 70, 30, 100, true, true, 200},
        {"overdue beyond the repair", false, 0, 30, 50, false, true, 100},
        {"repair, failure drawn", true, 100, 30, 10, false, false, 130},
        {"negative draw", true, 100, -5, 10, false, false, 100},
        {"draw beyond 32 bits", true, 100, 3e9, 10, false, false, -1},
        {"no repair distribution", false, 100, 30, 0, false, true, -1},
        {"no failure distribution", true, 100, 0, 10, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Watch = 100;
        CMachine* m = new CMachine;
        CStationDown* d = m->DownAdd("d");
        d->PutDown(c.down);
        d->PutDate(c.date);
        if (c.mttf != 0) d->PutMTTF(Const(c.mttf));
        if (c.mttr != 0) d->PutMTTR(Const(c.mttr));
        d->PutCatchUp(c.catchUp);
        const int switches = m->GetOnOffList()->ListLength();
        m->DownExecTurn();
        EXPECT_EQ(d->GetDown(), c.down2);
        EXPECT_EQ(d->GetDate(), c.date2);
        ASSERT_EQ(m->GetOnOffList()->ListLength(), switches + 1);
        EXPECT_EQ(m->GetOnOffList()->ListLast()->GetOnOff(), c.down2 ? OnOffTurnOff : OnOffTurnOn);
        delete m;
        while (CObject* o = DistribObjAdmin->First()) delete o;
    }
    // a plan off from 100 to 200: the turn takes the rest from Watch, or
    // with catch-up from the overdue date
    auto* sh = new CShift;
    sh->addSwitch(100, SwitchOff);
    sh->addSwitch(200, SwitchOn);
    auto* p = new CPlan;
    p->AppendPlan(sh);
    for (bool catchUp : {false, true}) {
        Watch = 0;
        CMachine* m = new CMachine;
        CStationDown* d = m->DownAdd("d");
        d->PutPlan(p);
        EXPECT_FALSE(d->GetDown());
        EXPECT_EQ(d->GetDate(), 100);
        d->PutCatchUp(catchUp);
        Watch = 130;
        m->DownExecTurn();
        EXPECT_TRUE(d->GetDown());
        EXPECT_EQ(d->GetDate(), catchUp ? 230 : 200);
        delete m;
    }
    EXPECT_EQ(p->RefCount(), 0);
}

TEST_F(DownTest, TriggersSetTheirDownsDue) {
    Watch = 40;
    CMachine* m = new CMachine;
    CStationDown* enter = Add(m, "enter", false, -1, DlAll, DtEnter);
    CStationDown* enter2 = Add(m, "enter2", true, 90, DlAll, DtEnter);
    CStationDown* leave = Add(m, "leave", false, -1, DlAll, DtLeave);
    CStationDown* first = Add(m, "first", false, 70, DlAll, DtReady1st);
    m->DownTriggered(nullptr, DtEnter);
    EXPECT_EQ(enter->GetDate(), 40);
    EXPECT_EQ(enter2->GetDate(), 90);  // active: left alone
    EXPECT_EQ(leave->GetDate(), -1);
    // ready1st without a station job: due when active, else never
    m->DownTriggered(nullptr, DtReady1st);
    EXPECT_EQ(first->GetDate(), -1);
    first->PutDown(true);
    m->DownTriggered(nullptr, DtReady1st);
    EXPECT_EQ(first->GetDate(), 40);
    EXPECT_TRUE(m->DownList()->IsMarked());
    EXPECT_EQ(m->DownNextTurn(), enter);  // 40 both: the first in the list
}

TEST_F(DownTest, RemovalEndsAnActiveDownAndForgetsIt) {
    CMachine* m = new CMachine;
    CStationDown* a = Add(m, "a", true, 10, DlAll, DtEnter);
    Add(m, "b", false, 20);
    CDistrib* r = Const(5);
    a->PutMTTR(r);
    EXPECT_EQ(m->DownFirstDown(DlAll), a);
    m->DownRemove(a);
    EXPECT_EQ(m->DownFirstDown(DlAll), nullptr);
    EXPECT_EQ(m->DownList()->TriggerDown(DtEnter), nullptr);
    EXPECT_EQ(m->DownNextTurn()->GetId(), std::string("b"));
    EXPECT_EQ(DistribObjAdmin->Count(), 0);  // the inline repair died with it
    m->DownClear();
    EXPECT_EQ(m->DownList()->Length(), 0);
    EXPECT_EQ(m->DownNextTurn(), nullptr);
    EXPECT_THROW(CStation::DownClear(nullptr), NullpointerException);
}

class DownWords : public EngineTest {};

// Every word that gives a plan, a trigger or a date, and rest reliability,
// adds the station once; the others and the removals do not.
TEST_F(DownWords, ScheduledLists) {
    Eval("machine create m; queue create q; plan create p");
    struct Case {
        const char* script;
        bool adds;
    } cases[] = {
        {"$s down id d", false},
        {"$s down id d state 1", false},
        {"$s down id d mttf 5", false},
        {"$s down id d mttr 5", false},
        {"$s down id d lock input", false},
        {"$s down id d scheduled 1", false},
        {"$s down id d catchup 1", false},
        {"$s down id d delay 5", false},
        {"$s state power 0", false},
        {"$s state down 1", false},
        {"$s rest reliability Inf", false},
        {"$s down id d date 100", true},
        {"$s down id d trigger enter", true},
        {"$s down id d plan p", true},
        {"$s plan p", true},
        {"$s rest reliability 10", true},
    };
    for (const char* s : {"m", "q"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.script);
            Eval(std::string("set s ") + s + "; $s down clear; $s down id d; " + c.script);
            auto* st = static_cast<CStation*>(Get_Object(interp, s));
            TavList<CStation>* own = st->ScheduledList();
            TavList<CStation>* other =
                st->IsMachine() ? CStation::ScheduledQueues : CStation::ScheduledMachines;
            EXPECT_EQ(own->contains(st), c.adds);
            EXPECT_FALSE(other->contains(st));
            // twice: once in the list; removals keep it
            Eval(std::string("$s down id d; ") + c.script);
            Eval("$s down clear");
            int n = 0;
            CStation* x = nullptr;
            for (ListIteraor<CStation> it(*own); it.iterate(&x);) n += x == st ? 1 : 0;
            EXPECT_EQ(n, c.adds ? 1 : 0);
            // leave it for the next case only when it got there
            if (c.adds) {
                st->Unschedule();
            }
        }
    }
}

}  // namespace
