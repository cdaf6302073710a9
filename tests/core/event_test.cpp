// The event record: construction, re-initialisation, copying, the step, the
// forms for a missing record, ErrorConstraint and the debugging print.
#include <gtest/gtest.h>

#include <string>

#include "date.h"
#include "event.h"
#include "job.h"
#include "object.h"
#include "station.h"

namespace {

using namespace tav;

// Distinct addresses standing for handlers, which the record only compares.
int dummies[8];
// Gives the address of one of the dummy ints under another pointer type. Such a pointer may be
// compared but must not be followed, and i has to stay within 0 to 7. The same index gives the
// same pointer, so Fake(6) equals itself and differs from Fake(7).
template <typename T>
T* Fake(int i) {
    return reinterpret_cast<T*>(&dummies[i]);
}

// Each test gets a machine and three separate jobs. Because job, sample and toJob differ, a record
// that mixes up these fields fails the comparisons.
class EventTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Watch is a global that the Step test overwrites, so its value is kept here and put back
        // in TearDown for the tests that follow.
        watch = Watch;
        machine = new CMachine;
        job = new CJob;
        sample = new CJob;
        toJob = new CJob;
    }
    void TearDown() override {
        Watch = watch;
        // A test may leave a Fake address here, which no later code may follow.
        ErrorConstraint = nullptr;
        delete toJob;
        delete sample;
        delete job;
        delete machine;
    }
    // Puts into each field it touches a value other than the one ExpectNew wants, so a reset that
    // skips one of them is noticed. The station job and the two passes are not set.
    void Fill(CEvent* e) {
        e->PutState(EsExecuted);
        e->PutType(EvTransf);
        e->GetDelta().Put(5);
        e->PutStation(machine);
        e->PutStationType(OtMachine);
        e->PutJob(job);
        e->PutSample(sample);
        e->PutToJob(toJob);
        e->GetDate().Put(700);
    }
    // Both times of a new record are INFTIME, not 0. The object type is not checked here, so tests
    // that care about it compare it themselves.
    static void ExpectNew(const CEvent* e) {
        EXPECT_EQ(e->GetState(), EsNotExecuted);
        EXPECT_EQ(e->GetType(), EvNone);
        EXPECT_EQ(e->GetDelta().Get(), INFTIME);
        EXPECT_EQ(e->GetStation(), nullptr);
        EXPECT_EQ(e->GetStationType(), 0u);
        EXPECT_EQ(e->GetJob(), nullptr);
        EXPECT_EQ(e->GetStationJob(), nullptr);
        EXPECT_EQ(e->GetSample(), nullptr);
        EXPECT_EQ(e->GetToJob(), nullptr);
        EXPECT_EQ(e->GetToPass(), nullptr);
        EXPECT_EQ(e->GetFromPass(), nullptr);
        EXPECT_EQ(e->GetDate().Get(), INFTIME);
    }
    long long watch = 0;
    CMachine* machine = nullptr;
    CJob* job = nullptr;
    CJob* sample = nullptr;
    CJob* toJob = nullptr;
};

TEST_F(EventTest, NewRecordLivesInEventAdmin) {
    // Set to a non-null value first, so that the null found after construction shows that the
    // constructor cleared it.
    ErrorConstraint = Fake<CConstraint>(6);
    const int before = EventAdmin->Count();
    CEvent* e = new CEvent;
    EXPECT_EQ(ErrorConstraint, nullptr);
    ExpectNew(e);
    EXPECT_EQ(e->GetObjType(), static_cast<unsigned>(OtEvent));
    EXPECT_TRUE(EventAdmin->Has(e));
    // A new record goes to the front of the list; Print relies on this order too.
    EXPECT_EQ(EventAdmin->First(), e);
    EXPECT_EQ(EventAdmin->Count(), before + 1);

    delete e;
    EXPECT_EQ(EventAdmin->Count(), before);
    CEvent* again = new CEvent;
    EXPECT_EQ(static_cast<void*>(again), static_cast<void*>(e));  // the block is reused
    ExpectNew(again);
    delete again;
}

TEST_F(EventTest, InitReturnsToANewRecord) {
    CEvent* e = new CEvent;
    Fill(e);
    ErrorConstraint = Fake<CConstraint>(6);
    e->CEventInit();
    ExpectNew(e);
    EXPECT_EQ(ErrorConstraint, nullptr);
    EXPECT_EQ(e->GetObjType(), static_cast<unsigned>(OtEvent));

    // The first round left the record and the handler cleared, so both are set again before the
    // static form is tried.
    Fill(e);
    ErrorConstraint = Fake<CConstraint>(6);
    CEvent::CEventInit(e);
    ExpectNew(e);
    EXPECT_EQ(ErrorConstraint, nullptr);

    ErrorConstraint = Fake<CConstraint>(6);
    CEvent::CEventInit(nullptr);  // a missing record only clears the handler
    EXPECT_EQ(ErrorConstraint, nullptr);
    delete e;
}

TEST_F(EventTest, ErrorConstraintIsForgottenWithItsHandler) {
    CConstraint* held = Fake<CConstraint>(6);
    ErrorConstraint = held;
    // Only the pointer that is currently held clears the handler; another one, or null, leaves it
    // as it is.
    ForgetErrorConstraint(Fake<CConstraint>(7));
    EXPECT_EQ(ErrorConstraint, held);
    ForgetErrorConstraint(nullptr);
    EXPECT_EQ(ErrorConstraint, held);
    ForgetErrorConstraint(held);
    EXPECT_EQ(ErrorConstraint, nullptr);
}

TEST_F(EventTest, CopyTakesTheDescriptionOnly) {
    CEvent* from = new CEvent;
    CEvent* to = new CEvent;
    Fill(from);
    EXPECT_EQ(CEvent::Copy(from, to), 1);
    EXPECT_EQ(to->GetDate().Get(), 700);
    EXPECT_EQ(to->GetType(), EvTransf);
    EXPECT_EQ(to->GetJob(), job);
    EXPECT_EQ(to->GetStation(), machine);
    EXPECT_EQ(to->GetStationType(), static_cast<unsigned>(OtMachine));
    // not copied
    EXPECT_EQ(to->GetState(), EsNotExecuted);
    EXPECT_EQ(to->GetDelta().Get(), INFTIME);
    EXPECT_EQ(to->GetSample(), nullptr);
    EXPECT_EQ(to->GetToJob(), nullptr);

    // the copy has its own date
    from->GetDate().Put(800);
    EXPECT_EQ(to->GetDate().Get(), 700);

    CEvent* empty = new CEvent;
    // A null on either side returns 0. The target still has EvTransf from the first copy, so a
    // failed copy does not reset it.
    EXPECT_EQ(CEvent::Copy(nullptr, to), 0);
    EXPECT_EQ(CEvent::Copy(empty, nullptr), 0);
    EXPECT_EQ(to->GetType(), EvTransf);
    delete empty;
    delete to;
    delete from;
}

// A record not yet executed answers its date minus Watch: 150 - 100 gives 50, and 100 - 100 gives
// 0. A past date such as 90, or INFTIME, gives -1. In the other states listed the stored delta is
// returned, whatever the date.
TEST_F(EventTest, Step) {
    struct {
        unsigned state;
        long long date, watch, delta, expected;
    } cases[] = {
        {EsNotExecuted, 150, 100, INFTIME, 50}, {EsNotExecuted, 100, 100, INFTIME, 0},
        {EsNotExecuted, 90, 100, INFTIME, -1},  {EsNotExecuted, INFTIME, 100, INFTIME, -1},
        {EsExecuted, 90, 100, 30, 30},  // the delta, even for a past date
        {EsExecuting, 150, 100, 0, 0},          {EsFailed, 150, 100, 20, 20},
    };
    CEvent* e = new CEvent;
    for (const auto& c : cases) {
        // One record serves all cases, so state, date, delta and Watch are all set again on each
        // pass.
        e->PutState(c.state);
        e->GetDate().Put(c.date);
        e->GetDelta().Put(c.delta);
        Watch = c.watch;
        EXPECT_EQ(e->GetStep(), c.expected) << "state " << c.state << " date " << c.date;
        EXPECT_EQ(CEvent::GetStep(e), c.expected);
    }
    // A missing record gives the same -1 as a past date, so the result alone does not tell them
    // apart.
    EXPECT_EQ(CEvent::GetStep(nullptr), -1);
    delete e;
}

TEST_F(EventTest, MissingRecordAnswersNeutrally) {
    CEvent* none = nullptr;
    EXPECT_EQ(CEvent::GetType(none), EvNone);
    EXPECT_EQ(CEvent::GetJob(none), nullptr);
    EXPECT_EQ(CEvent::GetStation(none), nullptr);
    // These calls have no result to check; the test is that they return at all when given null.
    CEvent::PutType(none, EvStop);
    CEvent::PutJob(none, job);
    CEvent::PutStation(none, nullptr);
    CEvent::PutStationType(none, OtQueue);
    CEvent::PutFromPass(none, nullptr);
    CEvent::PutToPass(none, nullptr);

    // The same static forms must reach a real record, which shows that they do more than ignore
    // their arguments.
    CEvent* e = new CEvent;
    CEvent::PutType(e, EvStop);
    CEvent::PutJob(e, job);
    CEvent::PutStationType(e, OtQueue);
    EXPECT_EQ(CEvent::GetType(e), EvStop);
    EXPECT_EQ(CEvent::GetJob(e), job);
    EXPECT_EQ(e->GetStationType(), static_cast<unsigned>(OtQueue));
    delete e;
}

// The record keeps no pointer to a deleted object: a job or station deleted
// after it was stored reads null, also when its block was reused.
TEST_F(EventTest, DeletedObjectsReadNull) {
    CEvent* e = new CEvent;
    CJob* gone = new CJob;
    e->PutJob(gone);
    e->PutToJob(gone);
    e->PutStation(machine);
    delete gone;
    EXPECT_EQ(e->GetJob(), nullptr);
    EXPECT_EQ(e->GetToJob(), nullptr);
    // The new job takes the address of the deleted one, so a record going by the bare address
    // would now return this unrelated job.
    CJob* reused = new CJob;
    EXPECT_EQ(static_cast<void*>(reused), static_cast<void*>(gone));
    EXPECT_EQ(e->GetJob(), nullptr);
    EXPECT_EQ(e->GetStation(), machine);
    delete reused;
    delete e;
}

TEST_F(EventTest, InitWithoutStationJobChangesNothingElse) {
    CEvent* e = new CEvent;
    e->SetStationJob(nullptr);
    EXPECT_EQ(e->GetStationJob(), nullptr);
    e->CEventInit();
    ExpectNew(e);
    delete e;
}

TEST_F(EventTest, Print) {
    // Creation order matters: new records go to the front, so newer stands before e and older
    // after it, as the pointer line below expects.
    CEvent* older = new CEvent;
    CEvent* e = new CEvent;
    CEvent* newer = new CEvent;
    e->PutType(EvTransf);
    e->GetDate().Put(3600);

    testing::internal::CaptureStdout();
    e->printev();
    std::string out = testing::internal::GetCapturedStdout();
    char pointers[128];
    // Addresses change from run to run, so the expected line is built from the live pointers.
    snprintf(pointers, sizeof pointers, "EventPtr\t%p <-- %p --> %p\n", static_cast<void*>(newer),
             static_cast<void*>(e), static_cast<void*>(older));
    EXPECT_NE(out.find("Event-No\t"), std::string::npos) << out;
    EXPECT_NE(out.find("EventType\ttransf\nTime\t\t3600\nJob\t\t"), std::string::npos) << out;
    EXPECT_NE(out.find("-----------------------------------------------------\n" +
                       std::string(pointers) + "\n"),
              std::string::npos)
        << out;

    // the counter counts every print; unnamed types read UNKNOWN
    e->PutType(EvSplit);
    testing::internal::CaptureStdout();
    e->printev();
    e->printev();
    out = testing::internal::GetCapturedStdout();
    const size_t first = out.find("Event-No\t");
    const size_t second = out.find("Event-No\t", first + 1);
    // Without a second match, second + 9 would wrap round to a small offset and the numbers
    // compared would be meaningless.
    ASSERT_NE(second, std::string::npos);
    // "Event-No" and its tab are 9 characters, so the number starts 9 past the match. Only the
    // difference is checked, since earlier prints have already moved the counter.
    EXPECT_EQ(std::stoi(out.substr(second + 9)), std::stoi(out.substr(first + 9)) + 1);
    EXPECT_NE(out.find("EventType\tUNKNOWN\n"), std::string::npos);

    testing::internal::CaptureStdout();
    CEvent::printev(nullptr);
    // The whole output is compared, so a missing record must not print an event number or any
    // other field.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: No Event\n-----------------------------------------------------\n");
    delete newer;
    delete e;
    delete older;
}

}  // namespace
