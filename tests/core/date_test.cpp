// Dates, periods, the stop and enter dates, and CString.
#include <gtest/gtest.h>
#include <tcl.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "date.h"
#include "def.h"
#include "tavexceptions.h"

namespace {

using namespace tav;

// Saves and restores the model clock around a test.
class DateTest : public ::testing::Test {
  protected:
    // Prepares the Tcl library once for the suite: no interpreter is made here, yet
    // CopiesShareTheTclFormByReference works with Tcl objects.
    static void SetUpTestSuite() { Tcl_FindExecutable(nullptr); }
    void SetUp() override {
        watch = Watch;
        start = Start;
        stop = Stop.Get();
    }
    void TearDown() override {
        Watch = watch;
        Start = start;
        Stop.Put(stop);
    }
    long long watch = 0, start = 0, stop = 0;
};

TEST_F(DateTest, NewDatesAndTheClockAtLoad) {
    CDate date;
    EXPECT_EQ(date.Get(), 0);
    EXPECT_FALSE(date.IsInf());
    EXPECT_TRUE(date.IsInfAllowed());
    EXPECT_EQ(date.GetObjType(), 23u);
    EXPECT_EQ(CPeriod().GetObjType(), 24u);
    CStopDate stopDate;
    EXPECT_EQ(stopDate.Get(), INFTIME);
    EXPECT_TRUE(Stop.IsInf());
    EXPECT_EQ(Watch, 0);
    EXPECT_EQ(Start, 0);
}

// Any negative value counts as Inf, and it is stored as given: -20 stays -20. Where Inf is not
// allowed, Put throws before it changes anything, so 100 survives.
TEST_F(DateTest, PutKeepsNegativesAndRefusesInfWhereNotAllowed) {
    CDate date;
    date.Put(-20);
    EXPECT_EQ(date.Get(), -20);
    EXPECT_TRUE(date.IsInf());

    CDate finite;
    finite.PutInfAllowed(false);
    finite.Put(100);
    try {
        finite.Put(-1);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Time must not be Inf");
    }
    EXPECT_EQ(finite.Get(), 100);
}

// add is 1 to add the step and 0 to subtract it. expectedCode 1 is a refusal, after which the date
// has its old value.
struct AddCase {
    long long value;
    long long step;
    int add;
    bool infAllowed;
    int expectedCode;
    long long expectedValue;
};

// Inf absorbs a finite step in both directions, while Inf minus Inf, and a finite date minus Inf,
// give 0. Where Inf is not allowed, 100 plus Inf is refused and stays 100.
TEST_F(DateTest, AddAndSubtract) {
    const AddCase cases[] = {
        {100, 30, 1, true, 0, 130},
        {100, 30, 0, true, 0, 70},
        {100, INFTIME, 0, true, 0, 0},
        {100, INFTIME, 1, true, 0, INFTIME},
        {INFTIME, 30, 1, true, 0, INFTIME},
        {INFTIME, 30, 0, true, 0, INFTIME},
        {INFTIME, INFTIME, 1, true, 0, INFTIME},
        {INFTIME, INFTIME, 0, true, 0, 0},
        // a finite subtraction below 0 stops at 0 instead of turning Inf
        {100, 120, 0, true, 0, 0},
        {100, 120, 0, false, 0, 0},
        {100, 100, 0, true, 0, 0},
        {100, INFTIME, 1, false, 1, 100},
        {0, MAXTIME, 1, true, 0, MAXTIME},
        {MAXTIME, 0, 1, true, 0, MAXTIME},
        {MAXTIME, MAXTIME, 0, true, 0, 0},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + (c.add ? " + " : " - ") + std::to_string(c.step) +
                     (c.infAllowed ? "" : " (finite)"));
        CDate date;
        date.Put(c.value);
        date.PutInfAllowed(c.infAllowed);
        EXPECT_EQ(date.Add(c.step, c.add), c.expectedCode);
        EXPECT_EQ(date.Get(), c.expectedValue);
    }
}

TEST_F(DateTest, AddBeyond64BitsThrows) {
    const long long values[] = {1, MAXTIME - 5, MAXTIME};
    for (long long v : values) {
        CDate date;
        date.Put(v);
        try {
            // The step is one more than the room left: for MAXTIME - 5 it is 6, and the message
            // names 6 and the limit 5.
            date.Add(MAXTIME - v + 1, 1);
            FAIL() << "no exception for " << v;
        } catch (const IntegerOverflowException& e) {
            EXPECT_EQ(std::string(e.what()), std::to_string(MAXTIME - v + 1) +
                                                 " must be less or equal than " +
                                                 std::to_string(MAXTIME - v));
        }
        EXPECT_EQ(date.Get(), v);
    }
}

TEST_F(DateTest, StopDateRefusesDatesBeforeWatchOrStart) {
    Watch = 500;
    Start = 0;
    CStopDate stopDate;
    // 480 lies before Watch at 500, but Put takes it. Add checks the resulting date: 480 + 10 =
    // 490 is refused with 1 and changes nothing, 480 + 30 = 510 is accepted.
    stopDate.Put(480);
    EXPECT_EQ(stopDate.Add(10, 1), 1);
    EXPECT_EQ(stopDate.Get(), 480);
    EXPECT_EQ(stopDate.Add(30, 1), 0);
    EXPECT_EQ(stopDate.Get(), 510);
    EXPECT_EQ(stopDate.Add(20, 0), 1);
    EXPECT_EQ(stopDate.Add(INFTIME, 0), 1);  // 0 lies before Watch
    EXPECT_EQ(stopDate.Get(), 510);
    EXPECT_EQ(stopDate.Add(INFTIME, 1), 0);
    EXPECT_TRUE(stopDate.IsInf());
    // Put is not checked
    stopDate.Put(400);
    EXPECT_EQ(stopDate.Get(), 400);

    // Start counts too; negative Watch and Start are not compared
    Watch = 100;
    Start = 300;
    // 260 is later than Watch at 100 but earlier than Start at 300, so the later of the two
    // decides; with both at -1 the same sum passes.
    stopDate.Put(250);
    EXPECT_EQ(stopDate.Add(10, 1), 1);
    Watch = -1;
    Start = -1;
    EXPECT_EQ(stopDate.Add(10, 1), 0);
    EXPECT_EQ(stopDate.Get(), 260);
}

// The bound runs the other way than for a stop date and includes Watch itself: 490 + 10 = 500
// passes, 501 does not.
TEST_F(DateTest, EnterDateStaysAtOrBeforeWatch) {
    Watch = 500;
    CEnterDate enter;
    enter.Put(490);
    EXPECT_EQ(enter.Add(10, 1), 0);
    EXPECT_EQ(enter.Get(), 500);
    EXPECT_EQ(enter.Add(1, 1), 1);
    EXPECT_EQ(enter.Get(), 500);
    EXPECT_EQ(enter.Add(INFTIME, 1), 0);  // Inf is negative, so accepted
    EXPECT_TRUE(enter.IsInf());
}

// The result says where x lies as seen from the date: 5 against 6 gives 1, 5 against 4 gives -1.
// Inf is later than any finite date, and two negative values are equal, whatever their numbers.
// The pointer form must agree.
TEST_F(DateTest, Compare) {
    struct {
        long long date, x;
        int expected;
    } cases[] = {
        {INFTIME, INFTIME, 0}, {INFTIME, 5, -1}, {5, INFTIME, 1}, {5, 4, -1}, {5, 5, 0}, {5, 6, 1},
        {-7, -1, 0},           {0, 0, 0},
    };
    for (const auto& c : cases) {
        CDate date;
        date.Put(c.date);
        EXPECT_EQ(date.Compare(c.x), c.expected) << c.date << " vs " << c.x;
        CDate other;
        other.Put(c.x);
        EXPECT_EQ(date.Compare(&other), c.expected) << c.date << " vs date " << c.x;
    }
}

// A period stops at 0 (100 - 150) and an infinite one does not run down. A negative step throws
// and leaves the period as it was.
TEST_F(DateTest, PeriodCountsDown) {
    struct {
        long long value, step, expected;
    } cases[] = {
        {100, 30, 70}, {100, 150, 0}, {100, 100, 0}, {100, 0, 100}, {INFTIME, 30, INFTIME}};
    for (const auto& c : cases) {
        CPeriod period;
        period.Put(c.value);
        period.Go(c.step);
        EXPECT_EQ(period.Get(), c.expected) << c.value << " - " << c.step;
    }
    CPeriod period;
    period.Put(100);
    try {
        period.Go(-1);
        FAIL() << "no exception";
    } catch (const InternalErrorException& e) {
        EXPECT_STREQ(e.what(), "step must not be less than 0");
    }
    EXPECT_EQ(period.Get(), 100);
}

TEST_F(DateTest, CopiesShareTheTclFormByReference) {
    Tcl_Obj* form = Tcl_NewStringObj("form", -1);
    // The count starts at 1 for the test itself, so the form outlives the block. date and copy
    // make it 3, assigned makes it 4.
    Tcl_IncrRefCount(form);
    {
        CDate date;
        date.Put(42);
        date.PutDateObj(form);
        CDate copy(date);
        EXPECT_EQ(copy.Get(), 42);
        EXPECT_EQ(form->refCount, 3);
        CDate assigned;
        assigned = copy;
        EXPECT_EQ(form->refCount, 4);
        // Assigning to itself must be neutral: dropping the old reference before taking the new
        // one could free a form that nobody else holds.
        assigned = assigned;
        EXPECT_EQ(form->refCount, 4);
        CDate other;
        other.Put(7);
        // other has no form, so assigned gives up its reference; date and copy give up theirs at
        // the end of the block.
        assigned = other;
        EXPECT_EQ(form->refCount, 3);
        EXPECT_EQ(assigned.Get(), 7);
    }
    EXPECT_EQ(form->refCount, 1);
    Tcl_DecrRefCount(form);
}

// Capacity counts the closing zero byte: 4 for "abc", 12 for the eleven characters of "longer
// text". A shorter text or null keeps the buffer, and null stays distinct from an empty text.
TEST(CStringTest, GrowsOnlyWhenNeededAndKnowsNull) {
    CString s;
    EXPECT_EQ(s.GetString(), nullptr);
    s = "abc";
    EXPECT_STREQ(s.GetString(), "abc");
    EXPECT_EQ(s.Capacity(), 4);
    char* buffer = s = "ab";
    EXPECT_STREQ(s.GetString(), "ab");
    EXPECT_EQ(s.Capacity(), 4);
    EXPECT_STREQ(buffer, "ab");
    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(s.GetString(), nullptr);
    EXPECT_EQ(s.Capacity(), 4);
    s = "longer text";
    EXPECT_STREQ(s.GetString(), "longer text");
    EXPECT_EQ(s.Capacity(), 12);
    s = "";
    EXPECT_STREQ(s.GetString(), "");
}

TEST(CStringTest, AssignsFromItselfAndCopiesDeep) {
    CString s;
    s = "hello world";
    // Source and target overlap, so the text must be read before the buffer is cleared, freed or
    // overwritten.
    s = s.GetString() + 6;  // a tail of its own buffer
    EXPECT_STREQ(s.GetString(), "world");

    CString copy(s);
    s = "x";
    EXPECT_STREQ(copy.GetString(), "world");
    CString nullCopy{CString()};
    EXPECT_EQ(nullCopy.GetString(), nullptr);
    copy = nullCopy;
    EXPECT_EQ(copy.GetString(), nullptr);
    CString moved(std::move(s));
    EXPECT_STREQ(moved.GetString(), "x");
    EXPECT_EQ(s.GetString(), nullptr);
}

}  // namespace
