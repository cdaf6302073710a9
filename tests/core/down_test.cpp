// Station downs: the list's caches, the first down by lock, the turn, the
// triggers, the removal rules and the scheduled lists of the down words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "date.h"
#include "distrib.h"
#include "csearch.h"
#include "engine_fixture.h"
#include "job.h"
#include "plan.h"
#include "shift.h"
#include "station.h"
#include "stack.h"
#include "statmon.h"
#include "stdown.h"
#include "stjob.h"
#include "tech.h"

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

// Partners of one job at m1, m2 and m3 (a at m1 parent of b at m2 and c at
// m3): a station job's parallel down is the first active output-locked down
// of a partner's station; every change of a station's first down, and a
// removal, reaches the partners.
TEST_F(DownTest, ParallelDownFollowsThePartnersStations) {
    CMachine* m1 = new CMachine;
    CMachine* m2 = new CMachine;
    CMachine* m3 = new CMachine;
    CTech* t = new (TechAdmin) CTech;
    for (CStation* s : {m1, m2, m3}) t->AppendStep(s);
    CJob* j = new CJob;
    auto stay = [&](CStation* s, int step) {
        auto* stack = new CStack;
        stack->Push(t->GetPass(1, step));
        CStationJob* sj = s->Link(j, stack, EnterPlaced);
        sj->GetStack()->First()->FreeReferences();
        sj->GetStack()->First()->PutOwner(sj);
        return sj;
    };
    CStationJob* a = stay(m1, 1);
    CStationJob* b = stay(m2, 2);
    CStationJob* c = stay(m3, 3);
    a->GetStack()->First()->AddParallelChild(b->GetStack()->First());
    a->GetStack()->First()->AddParallelChild(c->GetStack()->First());
    CStationDown* d1 = Add(m1, "d1", false, -1, DlOutput);
    CStationDown* d2 = Add(m2, "d2", false, -1, DlOutput);
    CStationDown* in3 = Add(m3, "in3", false, -1, DlInput);
    CStationDown* d3 = Add(m3, "d3", false, -1, DlAll);
    struct Case {
        const char* what;
        CStationDown* turn;  // put down (true) or up
        bool down;
        CStationDown *a, *b, *c;
    } cases[] = {
        {"a partner's output down", d2, true, d2, nullptr, nullptr},
        {"an input lock holds nothing", in3, true, d2, nullptr, nullptr},
        {"the first partner's down wins", d3, true, d2, nullptr, nullptr},
        {"it ends: the other partner's", d2, false, d3, nullptr, nullptr},
        {"the parent's down holds both children", d1, true, d3, d1, d1},
        {"the last one ends", d3, false, nullptr, d1, d1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.turn->PutDown(k.down);
        EXPECT_EQ(a->GetParallelDown(), k.a);
        EXPECT_EQ(b->GetParallelDown(), k.b);
        EXPECT_EQ(c->GetParallelDown(), k.c);
    }
    // a removed down is held by no partner
    m1->DownRemove(d1);
    EXPECT_EQ(b->GetParallelDown(), nullptr);
    EXPECT_EQ(c->GetParallelDown(), nullptr);
    d3->PutDown(true);
    EXPECT_EQ(a->GetParallelDown(), d3);
    m3->DownClear();
    EXPECT_EQ(a->GetParallelDown(), nullptr);
    (void)in3;
    for (CStation* s : {m1, m2, m3}) s->Clear();
    delete j;
    delete t;
}

// DownChange as the log and the monitors record it: two busy jobs at m1,
// downs d before e; each row turns one and names the entries it writes
// (type and sstate per station job) and the last busy dates after it.
class DownChangeLog : public EngineTest {};

TEST_F(DownChangeLog, EntriesAndMonitorDates) {
    Eval(
        "init model; log level 2; machine create m1; m1 space 3; queue create q1; "
        "tech create t; t pass append q1; t pass append m1; t pass 2 time 100; "
        "job create j1; j1 place t 1; job create j2; j2 place t 1; step; step; step; "
        "m1 down id d; m1 down id e");
    ASSERT_EQ(Eval("list [m1 job] [m1 state]"), "{j1 j2} busy");
    auto* m = static_cast<CStation*>(Get_Object(interp, "m1"));
    auto* j1 = static_cast<CJob*>(Get_Object(interp, "j1"));
    CStationDown* d = m->DownList()->FindElement("d");
    CStationDown* e = m->DownList()->FindElement("e");
    struct Case {
        const char* what;
        long long date;
        CStationDown* turn;
        bool down;
        const char* entries;  // {type station job sdown sstate} per new entry
        long long stationLast, jobLast;
    } cases[] = {
        {"the station goes down", 40, d, true, "{turnoff m1 j1 down d} {turnoff m1 j2 down d}", 40,
         40},
        {"a second down behind the first: no change", 45, e, true, "", 40, 40},
        {"the first ends while the second holds: turnon", 50, d, false,
         "{turnon m1 j1 down e} {turnon m1 j2 down e}", 40, 40},
        {"the earlier one again, the other still active: turnoff", 55, d, true,
         "{turnoff m1 j1 down d} {turnoff m1 j2 down d}", 40, 40},
        {"it ends again", 58, d, false, "{turnon m1 j1 down e} {turnon m1 j2 down e}", 40, 40},
        {"the station comes up", 60, e, false, "{turnon m1 j1 on busy} {turnon m1 j2 on busy}", -1,
         -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Watch = k.date;
        const int before = std::stoi(Eval("log length"));
        k.turn->PutDown(k.down);
        std::string got;
        const int after = std::stoi(Eval("log length"));
        for (int i = before + 1; i <= after; ++i) {
            if (!got.empty()) got += ' ';
            got += '{';
            got += Eval("log {type station job sdown sstate} " + std::to_string(i));
            got += '}';
        }
        EXPECT_EQ(got, k.entries);
        EXPECT_EQ(m->GetMonitor()->Dates().GetLastBusyDate(), k.stationLast);
        EXPECT_EQ(j1->GetLastBusyDate(), k.jobLast);
    }
    // an empty station writes one entry without a job
    Eval("machine create m2");
    auto* m2 = static_cast<CStation*>(Get_Object(interp, "m2"));
    CStationDown* x = m2->DownAdd("x");
    const int before = std::stoi(Eval("log length"));
    x->PutDown(true);
    EXPECT_EQ(std::stoi(Eval("log length")), before + 1);
    EXPECT_EQ(Eval("log {type station job sstate} [log length]"), "turnoff m2 {} x");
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
