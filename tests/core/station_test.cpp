// Stations: construction and deletion, the scan lists and the scan order,
// flags, blocking, the on/off history, loads and the clock advance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "date.h"
#include "distrib.h"
#include "shift.h"
#include "setup.h"
#include "station.h"
#include "tavexceptions.h"

namespace {

using namespace tav;

// The iterator writes each element through the pointer and returns false at the end, so the vector
// has the order of the list.
std::vector<CStation*> Members(TavList<CStation>* list) {
    std::vector<CStation*> out;
    CStation* s = nullptr;
    for (ListIteraor<CStation> it(*list); it.iterate(&s);) out.push_back(s);
    return out;
}

// Six pairs of lists, machines and queues for each purpose. The teardown and ListsHolding look at
// just these, so a list left out here would escape both checks.
TavList<CStation>* const kAllLists[] = {
    CStation::MachineList,       CStation::QueueList,         CStation::ScheduledMachines,
    CStation::ScheduledQueues,   CStation::BlockedMachines,   CStation::BlockedQueues,
    CStation::BlockableMachines, CStation::BlockableQueues,   CStation::KillingMachines,
    CStation::KillingQueues,     CStation::PreferredMachines, CStation::PreferredQueues,
};

int ListsHolding(const CStation* s) {
    int n = 0;
    for (TavList<CStation>* list : kAllLists) n += list->contains(s) ? 1 : 0;
    return n;
}

class StationTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // Deleting a station takes it out of its registry, so First moves on until nothing is
        // left. This also covers tests that deleted some of their stations themselves.
        for (CAdmin* admin : {MachineAdmin, QueueAdmin})
            while (CObject* o = admin->First()) delete o;
        // After the last station is gone no list may hold an entry; one left over would be a
        // dangling pointer.
        for (TavList<CStation>* list : kAllLists) EXPECT_EQ(list->getLength(), 0);
        Watch = 0;
    }
};

TEST_F(StationTest, NewMachineAndQueue) {
    // A clock other than 0 makes the creation date in the on/off history recognisable.
    Watch = 500;
    CMachine* m = new CMachine;
    CQueue* q = new CQueue;
    EXPECT_EQ(m->GetObjType(), OtMachine);
    EXPECT_EQ(q->GetObjType(), OtQueue);
    EXPECT_TRUE(MachineAdmin->Has(m));
    EXPECT_TRUE(QueueAdmin->Has(q));
    // The two kinds differ in their default space: a machine takes 1, a queue has no limit, which
    // is stored as -1.
    EXPECT_EQ(m->GetSpace(), 1.0);
    EXPECT_EQ(q->GetSpace(), -1.0);
    for (CStation* s : {static_cast<CStation*>(m), static_cast<CStation*>(q)}) {
        SCOPED_TRACE(s->IsMachine() ? "machine" : "queue");
        EXPECT_EQ(s->GetSpaceUnit(), SpaceSize);
        EXPECT_EQ(s->GetInput(), IsPctrl);
        EXPECT_EQ(s->GetOutput(), -1);
        EXPECT_FALSE(s->GetKill());
        EXPECT_FALSE(s->GetBlocking());
        EXPECT_FALSE(s->GetBlockState());
        EXPECT_FALSE(s->GetHold());
        EXPECT_FALSE(s->isPreferred());
        EXPECT_EQ(s->GetRestGate(), 0);
        EXPECT_EQ(s->GetState(), SsEmpty);
        EXPECT_TRUE(s->isEmpty());
        EXPECT_FALSE(s->isFull());
        EXPECT_EQ(s->GetLength(BsqAll, PsqAll), 0);
        EXPECT_EQ(s->GetLoad(BsqAll, PsqAll), 0.0);
        EXPECT_EQ(s->GetRest(), -1);
        EXPECT_EQ(s->GetMonitor()->GetLength(), 0);
        EXPECT_EQ(s->DownList()->Length(), 0);
        ASSERT_NE(s->GetSetupList(), nullptr);
        EXPECT_EQ(s->GetSetupList()->Length(), 0);
        EXPECT_EQ(s->GetSetupList()->GetStation(), s);
        // Handler lists are not made along with the station; each one reads null until it is
        // needed.
        for (int i = 0; i < ShCount; i++)
            EXPECT_EQ(s->GetConstraintList(static_cast<StationHandler>(i)), nullptr);
        for (StochType t : {StochFactor, StochOffset, StochGate})
            EXPECT_EQ(s->GetStoch(t), nullptr);
        // the on/off history starts with one turn-on at the creation time
        CList<CSwitch>* history = s->GetOnOffList();
        ASSERT_EQ(history->ListLength(), 1);
        EXPECT_EQ(history->ListFirst()->GetOnOff(), OnOffTurnOn);
        EXPECT_EQ(history->ListFirst()->GetDate(), 500);
        // the three standard load names exist
        EXPECT_EQ(s->GetOnLoads()->Length(), 3);
        // That one list is the sorted scan list of its kind; the flag lists are joined later.
        EXPECT_EQ(ListsHolding(s), 1);
    }
    // The flag starts with the opposite of the expected answer. The machine turns it to false and
    // the queue turns it back to true, so both calls have to write it.
    bool unlimited = true;
    EXPECT_EQ(m->GetAvailable(unlimited), 1.0);
    EXPECT_FALSE(unlimited);
    EXPECT_EQ(q->GetAvailable(unlimited), -1.0);
    EXPECT_TRUE(unlimited);
    EXPECT_EQ(Members(CStation::MachineList), std::vector<CStation*>{m});
    EXPECT_EQ(Members(CStation::QueueList), std::vector<CStation*>{q});
}

TEST_F(StationTest, SwitchCodings) {
    // a shift's switch is on by default; the history reads the same field
    // with the opposite coding
    CSwitch* s = new CSwitch(70);
    EXPECT_EQ(s->GetType(), SwitchOn);
    EXPECT_EQ(s->GetOnOff(), OnOffTurnOff);
    // Written in the coding of the history and read back in that of the shift: turning the station
    // on there means SwitchOff here.
    s->SetOnOff(OnOffTurnOn);
    EXPECT_EQ(s->GetType(), SwitchOff);
    EXPECT_EQ(s->setSwitchDate(), 70);
    // The static form takes a null switch and answers 0.
    EXPECT_EQ(CSwitch::setSwitchDate(nullptr), 0);
    EXPECT_TRUE(SwitchAdmin->Has(s));
    delete s;
}

TEST_F(StationTest, SpaceAndOutputNormalisation) {
    const double inf = std::numeric_limits<double>::infinity();
    // Each negative, infinite or NaN space is stored as -1, the mark for no limit. 0 is a real
    // limit, so the machine is full with no job in it, and a huge finite value stays as given.
    struct {
        double given, stored;
        bool full;
    } cases[] = {
        {2.5, 2.5, false},  {0.0, 0.0, true},    {-5.0, -1.0, false},         {-0.5, -1.0, false},
        {inf, -1.0, false}, {-inf, -1.0, false}, {std::nan(""), -1.0, false}, {1e300, 1e300, false},
    };
    // One machine serves for all cases, so each value also has to replace the one before it, for
    // example a limit after none.
    CMachine* m = new CMachine;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        m->PutSpace(c.given);
        EXPECT_EQ(m->GetSpace(), c.stored);
        EXPECT_EQ(m->isFull(), c.full);
    }
    // Negative outputs collapse to -1, while 0 is a value of its own and is kept.
    m->PutOutput(-3);
    EXPECT_EQ(m->GetOutput(), -1);
    m->PutOutput(0);
    EXPECT_EQ(m->GetOutput(), 0);
    m->PutOutput(7);
    EXPECT_EQ(m->GetOutput(), 7);
    // null stations answer neutrally
    EXPECT_EQ(CStation::GetOutput(nullptr), -1);
    EXPECT_EQ(CStation::GetInput(nullptr), IsNormal);
    // A null station reads as full and, at the same time, as not empty. The calls that would
    // change a station throw instead of answering.
    EXPECT_TRUE(CStation::isFull(nullptr));
    EXPECT_FALSE(CStation::isEmpty(nullptr));
    EXPECT_EQ(static_cast<int>(CStation::GetState(nullptr)), 6);
    EXPECT_THROW(CStation::Go(nullptr, 1), NullpointerException);
    EXPECT_THROW(CStation::PutBlockState(nullptr, true), NullpointerException);
}

TEST_F(StationTest, ScanOrderExamples) {
    CMachine* a = new CMachine;
    CMachine* b = new CMachine;
    CMachine* c = new CMachine;
    // With equal strategies the newest station comes first, so creating a, b, c gives c, b, a.
    EXPECT_EQ(Members(CStation::MachineList), (std::vector<CStation*>{c, b, a}));
    a->PutInput(IsInvers);
    // A new strategy moves that station alone; c and b keep their order to each other.
    EXPECT_EQ(Members(CStation::MachineList), (std::vector<CStation*>{a, c, b}));
    a->PutInput(IsNormal);
    EXPECT_EQ(Members(CStation::MachineList), (std::vector<CStation*>{c, b, a}));
    // Equal strategies are decided by age, so the comparison holds in one direction only: c is
    // newer than b. A null station never comes first.
    EXPECT_TRUE(CStation::leqInput(c, b));
    EXPECT_FALSE(CStation::leqInput(b, c));
    EXPECT_FALSE(CStation::leqInput(a, b));
    EXPECT_FALSE(CStation::leqInput(nullptr, b));
    // queues have their own list
    CQueue* q = new CQueue;
    q->PutInput(IsInvers);
    EXPECT_EQ(Members(CStation::QueueList), std::vector<CStation*>{q});
    EXPECT_EQ(Members(CStation::MachineList).size(), 3u);
}

// Random creations, deletions, strategy changes and preferred flags against a
// model: the sorted list is ordered by strategy, newer first among equals;
// the preferred list keeps the order of becoming preferred.
TEST_F(StationTest, ScanOrderAgainstModel) {
    // A fixed seed makes each run perform the same steps, so the step number in a failure message
    // can be reproduced.
    std::mt19937 rng(12);
    struct Entry {
        CStation* station;
        // Grows with each creation and stands for the age of a station in the model.
        int serial;
    };
    std::vector<Entry> live;
    std::vector<CStation*> preferred;
    int serial = 0;
    // Builds the list from scratch at each step. Preferred stations are left out, because they
    // stand in the preferred list instead of the sorted one.
    auto expected = [&]() {
        std::vector<Entry> sorted;
        for (const Entry& e : live)
            if (std::find(preferred.begin(), preferred.end(), e.station) == preferred.end())
                sorted.push_back(e);
        // Serials are unique, so no two entries compare equal and the result does not depend on
        // the sort being stable.
        std::sort(sorted.begin(), sorted.end(), [](const Entry& x, const Entry& y) {
            if (x.station->GetInput() != y.station->GetInput())
                return x.station->GetInput() < y.station->GetInput();
            return x.serial > y.serial;
        });
        std::vector<CStation*> out;
        for (const Entry& e : sorted) out.push_back(e.station);
        return out;
    };
    for (int step = 0; step < 400; step++) {
        // With nothing alive the step has to create a station; otherwise creation, strategy
        // change, both settings of the flag and deletion are equally likely.
        const int op = live.empty() ? 0 : static_cast<int>(rng() % 5);
        if (op == 0) {
            live.push_back({new CMachine, ++serial});
        } else {
            const size_t k = rng() % live.size();
            CStation* s = live[k].station;
            if (op == 1) {
                // Gives the strategies 1 to 14. Equal ones come up often enough to exercise the
                // order by age as well.
                s->PutInput(static_cast<InputStrategy>(1 + rng() % 14));
            } else if (op == 2) {
                s->setPreferred(true);
                // A station that is already preferred keeps its place, so the model appends it
                // only when it is missing.
                if (std::find(preferred.begin(), preferred.end(), s) == preferred.end())
                    preferred.push_back(s);
            } else if (op == 3) {
                s->setPreferred(false);
                // Does nothing in the model for a station that was not preferred, just as clearing
                // a clear flag must leave the lists alone.
                preferred.erase(std::remove(preferred.begin(), preferred.end(), s),
                                preferred.end());
            } else {
                // From here on s serves only as a value to look up in the model; the object is
                // gone.
                delete s;
                live.erase(live.begin() + static_cast<long>(k));
                preferred.erase(std::remove(preferred.begin(), preferred.end(), s),
                                preferred.end());
            }
        }
        // An assertion, not an expectation: once the list and the model differ, the later steps
        // would only repeat the failure.
        ASSERT_EQ(Members(CStation::MachineList), expected()) << "step " << step;
        ASSERT_EQ(Members(CStation::PreferredMachines), preferred) << "step " << step;
        for (const Entry& e : live) {
            const bool isPreferred =
                std::find(preferred.begin(), preferred.end(), e.station) != preferred.end();
            ASSERT_EQ(e.station->isPreferred(), isPreferred);
        }
    }
}

TEST_F(StationTest, PreferredStations) {
    CMachine* a = new CMachine;
    CMachine* b = new CMachine;
    CQueue* q = new CQueue;
    a->setPreferred(true);
    // Setting the flag a second time must not enter the station twice.
    a->setPreferred(true);
    EXPECT_TRUE(a->isPreferred());
    EXPECT_EQ(Members(CStation::PreferredMachines), std::vector<CStation*>{a});
    EXPECT_EQ(Members(CStation::MachineList), std::vector<CStation*>{b});
    // a strategy change keeps a preferred station out of the sorted list
    a->PutInput(IsInvers);
    EXPECT_EQ(Members(CStation::MachineList), std::vector<CStation*>{b});
    EXPECT_EQ(Members(CStation::PreferredMachines), std::vector<CStation*>{a});
    // The place in the sorted list follows from the strategy set while the station was preferred:
    // a now has IsInvers and comes before b, although b is newer.
    a->setPreferred(false);
    EXPECT_FALSE(a->isPreferred());
    EXPECT_EQ(Members(CStation::MachineList), (std::vector<CStation*>{a, b}));
    EXPECT_EQ(CStation::PreferredMachines->getLength(), 0);
    q->setPreferred(true);
    EXPECT_EQ(Members(CStation::PreferredQueues), std::vector<CStation*>{q});
    EXPECT_EQ(CStation::QueueList->getLength(), 0);
    // deleting a preferred station leaves no trace in any list
    b->setPreferred(true);
    // b is deleted while it stands in the preferred list, so its removal has to look there and not
    // in the sorted list.
    delete b;
    delete q;
    EXPECT_EQ(CStation::PreferredMachines->getLength(), 0);
    EXPECT_EQ(CStation::PreferredQueues->getLength(), 0);
    EXPECT_EQ(Members(CStation::MachineList), std::vector<CStation*>{a});
}

TEST_F(StationTest, FlagsJoinTheirListsByKind) {
    CMachine* m = new CMachine;
    CQueue* q = new CQueue;
    struct {
        const char* what;
        // A pointer to the setter lets one loop run the same steps for the three flags.
        void (CStation::*put)(bool);
        TavList<CStation>* machines;
        TavList<CStation>* queues;
    } flags[] = {
        {"blocking", &CStation::PutBlocking, CStation::BlockableMachines,
         CStation::BlockableQueues},
        {"kill", &CStation::PutKill, CStation::KillingMachines, CStation::KillingQueues},
        {"block state", &CStation::PutBlockState, CStation::BlockedMachines,
         CStation::BlockedQueues},
    };
    for (const auto& f : flags) {
        SCOPED_TRACE(f.what);
        (m->*f.put)(true);
        (m->*f.put)(true);
        (q->*f.put)(true);
        // The flag was set twice on the machine, yet the list holds it once.
        EXPECT_EQ(Members(f.machines), std::vector<CStation*>{m});
        EXPECT_EQ(Members(f.queues), std::vector<CStation*>{q});
        (m->*f.put)(false);
        // The queue's flag is still set; clearing the machine's flag touches the machine's list
        // alone. Afterwards the flag is set again, so the deletion below meets a station with all
        // three.
        EXPECT_EQ(f.machines->getLength(), 0);
        (m->*f.put)(true);
    }
    EXPECT_TRUE(m->GetBlocking());
    EXPECT_TRUE(m->GetKill());
    EXPECT_TRUE(m->GetBlockState());
    // Three flag lists and the sorted scan list. The station is then deleted with its flags set,
    // and the teardown checks that the lists are empty.
    EXPECT_EQ(ListsHolding(m), 4);
    delete m;
    delete q;
}

TEST_F(StationTest, BlockStateReportsAndDates) {
    Watch = 40;
    CMachine* m = new CMachine;
    m->PutBlockState(true);
    EXPECT_EQ(m->GetState(), SsBlock);
    EXPECT_FALSE(m->IsAvailable());
    // The change of the block state stamps the check date with the clock.
    EXPECT_EQ(m->GetCheckDate()->Get(), 40);
    EXPECT_EQ(m->GetRest(), -1);
    Watch = 60;
    // an unchanged state leaves the check date
    m->PutBlockState(true);
    // Still 40 although the clock reads 60: a repeated value is no change and must not move the
    // date.
    EXPECT_EQ(m->GetCheckDate()->Get(), 40);
    m->PutBlockState(false);
    EXPECT_EQ(m->GetCheckDate()->Get(), 60);
    EXPECT_EQ(m->GetState(), SsEmpty);
    EXPECT_TRUE(m->IsAvailable());
}

TEST_F(StationTest, GoLogsLoadsAndRunsTheGate) {
    Watch = 100;
    CMachine* m = new CMachine;
    m->setRestGate(30);
    // The clock is moved before Go, whose argument is the time that has passed: from 100 to 110
    // are 10.
    Watch = 110;
    m->Go(10);
    // 30 - 10 leaves 20 on the gate.
    EXPECT_EQ(m->GetRestGate(), 20);
    CStationMonitor* mon = m->GetMonitor();
    ASSERT_EQ(mon->GetLength(), 1);
    // The period is dated from its start at 100, not from the moment of logging at 110.
    EXPECT_EQ(mon->GetDate(1), 100);
    EXPECT_EQ(mon->GetOnTime(1), 10);
    // Space 1 over a time of 10 gives 10.
    EXPECT_DOUBLE_EQ(mon->GetOnSpace(1), 10.0);
    // a transfer's Go(0) logs no time and leaves the gate
    m->Go(0);
    EXPECT_EQ(m->GetRestGate(), 20);
    EXPECT_EQ(mon->GetOnTime(1), 10);
    // blocked: the gate still runs, the loads go to "block"
    m->PutBlockState(true);
    Watch = 150;
    m->Go(40);
    // The gate had 20 left and 40 have passed, so it stops at 0 and does not go below. The on time
    // still grows, from 10 to 50, although the station is blocked.
    EXPECT_EQ(m->GetRestGate(), 0);
    EXPECT_EQ(mon->GetOnTime(1), 50);
    EXPECT_NE(mon->GetNextState(1, 0, nullptr), nullptr);
    bool sawBlock = false;
    // Null starts the walk and each name found leads to the next; null again ends it.
    for (const char* n = mon->GetNextState(0, 0, nullptr); n; n = mon->GetNextState(0, 0, n))
        sawBlock = sawBlock || std::string(n) == "block";
    EXPECT_TRUE(sawBlock);
    // an infinite gate (-1) does not run
    m->setRestGate(-1);
    m->Go(5);
    EXPECT_EQ(m->GetRestGate(), -1);
    // a queue logs a negative on space
    CQueue* q = new CQueue;
    q->Go(10);
    // A queue without a limit has no space to multiply by the time, so the result is the mark -1
    // and not -10.
    EXPECT_EQ(q->GetMonitor()->GetOnSpace(0), -1.0);
}

TEST_F(StationTest, RecalcHistoryAfterTimeSetBack) {
    Watch = 500;
    CMachine* m = new CMachine;
    CList<CSwitch>* history = m->GetOnOffList();
    // Together with the turn-on at the creation time the history reads on at 500, off at 600, on
    // at 700.
    history->ListAppend(new CSwitch(OnOffTurnOff, 600));
    history->ListAppend(new CSwitch(OnOffTurnOn, 700));
    Watch = 650;
    StationRecalcHistory();
    // At 650 only the switch of 700 lies in the future and is dropped.
    ASSERT_EQ(history->ListLength(), 2);
    EXPECT_EQ(history->ListLast()->GetDate(), 600);
    Watch = 200;
    StationRecalcHistory();
    // At 200 all switches lie in the future. The history must not become empty, so one turn-on
    // remains, dated to the present.
    ASSERT_EQ(history->ListLength(), 1);
    EXPECT_EQ(history->ListFirst()->GetDate(), 200);
    EXPECT_EQ(history->ListFirst()->GetOnOff(), OnOffTurnOn);
    // a history within the time stays
    Watch = 300;
    m->RecalcHistory();
    EXPECT_EQ(history->ListFirst()->GetDate(), 200);
    // a first switch after the time becomes a turn-on at the time
    history->ListFirst()->SetOnOff(OnOffTurnOff);
    // A turn-off at 900 is wrong in both respects at time 300, in its date and in its direction,
    // and both have to be corrected.
    history->ListFirst()->SetSwitchDate(900);
    m->RecalcHistory();
    EXPECT_EQ(history->ListFirst()->GetDate(), 300);
    EXPECT_EQ(history->ListFirst()->GetOnOff(), OnOffTurnOn);
    // the switches go back to their registry with the station
    const int before = SwitchAdmin->Count();
    delete m;
    // The history was cut down to one switch, so the registry loses exactly one.
    EXPECT_EQ(SwitchAdmin->Count(), before - 1);
}

TEST_F(StationTest, MoveJobPositions) {
    CMachine* m = new CMachine;
    try {
        // With no jobs the range in the message is empty, 1...0, so each position is refused.
        m->MoveJob(0, 1);
        FAIL() << "no exception";
    } catch (const IndexOutOfRangeException& e) {
        EXPECT_STREQ(e.what(), "index should be in range of 1...0");
    }
    std::vector<CStationJob*> sj;
    for (int i = 0; i < 4; i++) {
        // Bare stays without a job are enough here, since only their order in the list matters.
        sj.push_back(new CStationJob);
        m->GetJobList()->ListAppend(sj.back());
    }
    // Gives the present order as creation indexes, so {1, 2, 3, 0} means that the first stay now
    // stands last.
    auto order = [&]() {
        std::vector<int> out;
        for (CStationJob* j = m->FirstJob(); j; j = j->NextRight())
            out.push_back(static_cast<int>(std::find(sj.begin(), sj.end(), j) - sj.begin()));
        return out;
    };
    // The moves build on each other. Moving 1 to 4 turns 0 1 2 3 into 1 2 3 0, and moving 4 to 1
    // turns it back; 3 to 2 and 2 to 3 undo each other in the same way.
    struct {
        int from, to;
        std::vector<int> want;
    } moves[] = {
        {2, 2, {0, 1, 2, 3}}, {1, 4, {1, 2, 3, 0}}, {4, 1, {0, 1, 2, 3}},
        {3, 2, {0, 2, 1, 3}}, {2, 3, {0, 1, 2, 3}},
    };
    for (const auto& mv : moves) {
        SCOPED_TRACE(std::to_string(mv.from) + "->" + std::to_string(mv.to));
        m->MoveJob(mv.from, mv.to);
        EXPECT_EQ(order(), mv.want);
    }
    // Positions run from 1 to 4 here, and each pair has one outside. Both the source and the
    // target have to be checked before anything moves.
    for (auto [from, to] : {std::pair{0, 1}, {1, 5}, {5, 1}, {-1, 2}}) {
        try {
            m->MoveJob(from, to);
            ADD_FAILURE() << from << "->" << to;
        } catch (const IndexOutOfRangeException& e) {
            EXPECT_STREQ(e.what(), "index should be in range of 1...4");
        }
    }
    // Given two stays, the first takes the place of the second: 3 goes in front of 0. The result
    // also shows that the refused moves left the order alone.
    m->MoveJob(sj[3], sj[0]);
    EXPECT_EQ(order(), (std::vector<int>{3, 0, 1, 2}));
    m->ExchangeJobs(sj[3], sj[2]);
    // Only the two stays named change places, those at positions 1 and 4; what stands between them
    // stays.
    EXPECT_EQ(order(), (std::vector<int>{2, 0, 1, 3}));
    // Positions are counted from 1: in the order 2, 0, 1, 3 the stay with index 1 is the third.
    EXPECT_EQ(m->FindJobCont(sj[1]), 3);
    EXPECT_EQ(m->GetJobContIndex(1), sj[2]);
    EXPECT_THROW(m->MoveJob(sj[0], nullptr), NullpointerException);
    // the station's jobs go with it
    const int before = JobContAdmin->Count();
    delete m;
    EXPECT_EQ(JobContAdmin->Count(), before - 4);
}

TEST_F(StationTest, DistributionsAreCountedReferences) {
    // The two distributions live in different registries, and this decides what happens when the
    // last reference goes: the named one stays, the anonymous one is deleted.
    CDistrib* named = new (DistribAdmin) CDistrib;
    CDistrib* anonymous = new (DistribObjAdmin) CDistrib;
    CMachine* m = new CMachine;
    m->PutStoch(StochFactor, named);
    m->PutStoch(StochOffset, named);
    m->PutStoch(StochGate, anonymous);
    // Each use counts, even two by the same station.
    EXPECT_EQ(named->RefCount(), 2);
    EXPECT_EQ(anonymous->RefCount(), 1);
    EXPECT_EQ(m->GetStoch(StochOffset), named);
    m->PutStoch(StochFactor, named);
    // Putting the same distribution again must neither lose a reference nor add one.
    EXPECT_EQ(named->RefCount(), 2);
    // A station has no place for a split distribution, so this kind is refused.
    EXPECT_THROW(m->PutStoch(StochSplit, named), InternalErrorException);
    m->PutStoch(StochOffset, nullptr);
    EXPECT_EQ(named->RefCount(), 1);
    // Watches the object without keeping it alive, so its end can be seen after the station is
    // deleted.
    const ObjRef anon(anonymous);
    delete m;
    // No station refers to it any more, yet it still exists, so the test has to delete it.
    EXPECT_EQ(named->RefCount(), 0);
    EXPECT_FALSE(anon.IsAlive());  // nothing held it any more
    delete named;
}

TEST_F(StationTest, StatisticsClearAndWalkers) {
    Watch = 10;
    CMachine* m = new CMachine;
    CQueue* q = new CQueue;
    m->Go(10);
    q->Go(10);
    // A date that clearing must keep, set apart from the clock values 10 and 30.
    m->GetMonitor()->Dates().PutSysEnter(5);
    Watch = 30;
    StationStatisticsClear();
    for (CStation* s : {static_cast<CStation*>(m), static_cast<CStation*>(q)}) {
        EXPECT_EQ(s->GetMonitor()->GetLength(), 0);
        // Clearing starts the statistics anew at the present time, so this date moves to 30, while
        // the date of entering the system stays at 5 below.
        EXPECT_EQ(s->GetMonitor()->Dates().GetFirstBusyDate(), 30);
    }
    EXPECT_EQ(m->GetMonitor()->Dates().GetSysEnterDate(), 5);
    // the next log starts a fresh period
    Watch = 40;
    m->Go(10);
    // The clock reads 40 and 10 have passed, so the new period starts at 30, the time of clearing.
    EXPECT_EQ(m->GetMonitor()->GetDate(1), 30);
    // These two calls go over the stations as a whole. On stations without jobs they must change
    // nothing: three load names and a load of 0.
    StationRecalcLoad();
    StationSynchronizePlan();
    EXPECT_EQ(m->GetOnLoads()->Length(), 3);
    EXPECT_EQ(m->GetLoad(BsqAll, PsqAll), 0.0);
    // a change of the space unit recounts
    m->PutSpaceUnit(SpaceQuantity);
    EXPECT_EQ(m->GetSpaceUnit(), SpaceQuantity);
}

// The hook is a plain function and can carry no state of its own, so it records into these
// globals.
CStation* released[4];
int releasedCount = 0;
void NoteRelease(CStation* s) {
    // the station is still whole when the hooks run
    EXPECT_NE(
        CStation::MachineList->contains(s) || CStation::QueueList->contains(s) || s->isPreferred(),
        false);
    // The bound protects the array if the hook runs more often than the test expects.
    if (releasedCount < 4) released[releasedCount++] = s;
}

TEST_F(StationTest, ReleaseHooksRunBeforeTheStationGoes) {
    // The counter outlives a test, so it is reset before the hook is added.
    releasedCount = 0;
    ASSERT_TRUE(CStation::AddReleaseHook(NoteRelease));
    ASSERT_TRUE(CStation::AddReleaseHook(NoteRelease));  // once only
    CMachine* m = new CMachine;
    CQueue* q = new CQueue;
    // A preferred queue is not in the sorted list, so the hook's check has to succeed through the
    // flag.
    q->setPreferred(true);
    delete m;
    delete q;
    // The hooks belong to the class and not to a station. Left in place, this one would also run
    // when other tests delete their stations.
    CStation::RemoveReleaseHook(NoteRelease);
    // Two deletions give two calls; had the second registration counted, there would be four.
    ASSERT_EQ(releasedCount, 2);
    EXPECT_EQ(released[0], static_cast<CStation*>(m));
    EXPECT_EQ(released[1], static_cast<CStation*>(q));
    // With the hook removed, a further deletion leaves the counter at 2.
    delete new CMachine;
    EXPECT_EQ(releasedCount, 2);
}

// A scan filter against an ordered map under random joins and leaves: the
// entries stay in key order, a walk's next place after a key is the map's,
// and every change, but no other call, counts in Changes.
TEST(FilterSetTest, AgainstModel) {
    std::mt19937 rng(26);
    CStation::FilterSet set;
    std::map<CStation::FilterKey, CStation*> model;
    // Makes up distinct addresses that are not null, to serve as values for comparison only. They
    // point to no station and must never be dereferenced.
    auto station = [](uint64_t n) { return reinterpret_cast<CStation*>((n + 1) * 64); };
    // Only 120 different keys exist, so over 4000 steps keys that are present and keys that are
    // missing both come up often.
    auto randomKey = [&rng] { return CStation::FilterKey{rng() % 3, rng() % 40}; };
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(step);
        const uint64_t before = set.Changes();
        const CStation::FilterKey key = randomKey();
        bool changed = false;
        switch (rng() % 3) {
            case 0:
                // A key already present is skipped, so insert is only tried here with new keys.
                if (model.count(key)) break;
                set.insert(key, station(key.first * 100 + key.second));
                model[key] = station(key.first * 100 + key.second);
                changed = true;
                break;
            case 1:
                // The key may be missing. Then erase must leave the set alone and not count as a
                // change.
                changed = model.erase(key) != 0;
                set.erase(key);
                break;
            default: {
                if (model.empty()) break;
                auto at = set.After(key);
                // No entry lies behind the key, so the first one is taken instead; the set is not
                // empty at this point.
                if (at == set.end()) at = set.begin();
                // The model is changed first, because the key is read through the iterator, and
                // EraseAt may make that iterator invalid.
                model.erase(at->first);
                const auto next = model.upper_bound(at->first);
                const auto left = set.EraseAt(at);
                // The place returned must be the successor of the erased entry, or the end if it
                // was the last, so that a walk can go on from there.
                EXPECT_EQ(left == set.end() ? model.end() : model.find(left->first), next);
                changed = true;
                break;
            }
        }
        EXPECT_EQ(set.Changes(), before + (changed ? 1 : 0));
        // The loop below moves through the model in step with the set, so equal sizes have to be
        // certain before it starts.
        ASSERT_EQ(set.size(), model.size());
        auto it = model.begin();
        for (const auto& entry : set) {
            EXPECT_EQ(entry.first, it->first);
            EXPECT_EQ(entry.second, it->second);
            ++it;
        }
        const CStation::FilterKey probe = randomKey();
        const auto after = model.upper_bound(probe);
        const auto found = set.After(probe);
        // Iterators of two different containers cannot be compared, so their distances from the
        // beginning are. The probe need not be present itself.
        ASSERT_EQ(std::distance(set.begin(), found), std::distance(model.begin(), after));
        EXPECT_EQ(set.Find(probe) != set.end(), model.count(probe) != 0);
    }
}

}  // namespace
