// Calendars: the switch search and placement of shifts over every cursor
// position, the searches and answers of plans, and the clock's recalculation
// and tick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock.h"
#include "date.h"
#include "engine_fixture.h"
#include "krnlup.h"
#include "plan.h"
#include "shift.h"
#include "tavexceptions.h"

namespace {

using namespace tav;

// Inf is stored as a negative date, so it compares as smaller than any real date although it sorts
// last in a shift. Code that orders dates has to treat it separately.
constexpr long long kInf = -1;

// The type defaults to on, so {100} in a switch list means an on switch at 100 and {100, 0} an off
// switch.
struct Sw {
    long long date;
    int type = 1;
};

class CalendarTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // The loop ends because deleting an object takes it out of its registry, so First() moves
        // on until it is null. Plans go before shifts because their entries refer to shifts.
        for (CAdmin* admin : {PlanAdmin, ClockAdmin, ShiftAdmin})
            while (CObject* o = admin->First()) delete o;
        // Watch is a global that clocks read, so a value left by one test would shift the ticks of
        // the next.
        Watch = 0;
    }

    // The switches go in through addSwitch, which places them by date. The registry keeps the new
    // shift, so a test may drop the pointer and leave the deletion to TearDown.
    static CShift* Make(std::initializer_list<Sw> switches, bool cycle = false) {
        auto* s = new CShift;
        for (const Sw& sw : switches) s->addSwitch(sw.date, sw.type ? SwitchOn : SwitchOff);
        s->setCycle(cycle);
        return s;
    }

    static std::vector<long long> Dates(CShift* s) {
        std::vector<long long> out;
        for (CSwitch* w = s->FirstSwitch(); w; w = w->NextRight()) out.push_back(w->GetDate());
        return out;
    }

    // A plan of one entry with the shift.
    static CPlan* PlanOf(CShift* s, long long begin = 0, long long end = -1, unsigned period = 1) {
        // Entries count from 1, so the calls below address the one entry just appended. An end of
        // -1 leaves the entry without an end.
        auto* p = new CPlan;
        p->AppendPlan(s);
        p->PutPlanEnd(1, end);
        p->PutPlanBegin(1, begin);
        p->setShiftPeriod(1, period);
        return p;
    }
};

// Puts the cursor on switch c (none for 0).
void PutCursor(CShift* s, int c) {
    // The list keeps its cursor as a pointer and an index side by side. Both are set here, since a
    // search that starts from a pair that disagrees would count from the wrong place. Positions
    // start at 1, which leaves 0 for no cursor.
    CList<CSwitch>* list = s->GetSwitches();
    list->setCurrentElem(c == 0 ? nullptr : list->ListElement(c));
    list->setCurrentIdx(c);
}

// ---- shifts ----

struct IdxCase {
    std::vector<long long> dates;
    long long date;
    // With exact set, a switch must lie on the date itself; otherwise an earlier one will do. A
    // failed search is expected as -1.
    bool exact;
    int want;
};

TEST_F(CalendarTest, GetIdxOverEveryCursor) {
    // Without exact, the answer is the last switch before the date, or the first of those on the
    // date when there are several. In {100, 200, 200, 300}, 200 therefore gives 2, while 250 gives
    // 3. A date before the first switch gives -1.
    const IdxCase cases[] = {
        {{100, 200, 300}, 250, false, 2},
        {{100, 200, 300}, 250, true, -1},
        {{100, 200, 300}, 300, true, 3},
        {{100, 200, 300}, 400, true, -1},
        {{100, 200, 300}, 400, false, 3},
        {{100, 200, 300}, 50, false, -1},
        {{100, 200, 300}, 100, true, 1},
        {{100, 200, 300}, -5, false, -1},
        {{100, 200, 200, 300}, 200, false, 2},
        {{100, 200, 200, 300}, 200, true, 2},
        {{100, 200, 200, 300}, 250, false, 3},
        {{0, 0, 0}, 0, true, 1},
        {{}, 0, false, -1},
        // an Inf last switch is stored as -1: every date lies after it
        {{100, 200, kInf}, 150, false, 3},
        {{100, 200, kInf}, 100, true, -1},
        {{100, 200, kInf}, 50, false, -1},
        {{kInf, kInf}, 0, false, 2},
    };
    for (const IdxCase& c : cases) {
        CShift* s = new CShift;
        for (long long d : c.dates) s->addSwitch(d);
        // The search starts from the cursor, and the cursor may stand anywhere after earlier
        // calls. Each position, including none, has to lead to the same answer.
        for (int cursor = 0; cursor <= s->GetLength(); ++cursor) {
            SCOPED_TRACE("date " + std::to_string(c.date) + (c.exact ? " exact" : "") + " cursor " +
                         std::to_string(cursor) + " of " + std::to_string(c.dates.size()));
            // The cursor is put back for each round because getIdx may move it to the switch it
            // finds.
            PutCursor(s, cursor);
            CSwitch* out = nullptr;
            EXPECT_EQ(s->getIdx(c.date, c.exact, &out), c.want);
            if (c.want > 0) {
                EXPECT_EQ(out, s->GetSwitches()->ListElement(c.want));
            } else {
                EXPECT_EQ(out, nullptr);
            }
        }
        delete s;
    }
}

TEST_F(CalendarTest, GetIdxLeavesTheCursorOnTheAnswer) {
    // The first search starts without a cursor, the next one from switch 2, where the first one
    // ended.
    CShift* s = Make({{100}, {200}, {300}});
    PutCursor(s, 0);
    CSwitch* out = nullptr;
    EXPECT_EQ(s->getIdx(250, false, &out), 2);
    EXPECT_EQ(s->GetSwitches()->currentIdx(), 2);
    EXPECT_EQ(s->GetSwitches()->currentElem(), out);
    EXPECT_EQ(s->getIdx(300, true, &out), 3);
    EXPECT_EQ(s->GetSwitches()->currentIdx(), 3);
    // after the last: the cursor stays
    PutCursor(s, 1);
    EXPECT_EQ(s->getIdx(400, false, &out), 3);
    EXPECT_EQ(s->GetSwitches()->currentIdx(), 1);
}

struct AddCase {
    std::vector<long long> dates;
    long long date;
    // The position expected from addSwitch, counted from 1, which is also where the cursor must
    // end up.
    int want;
    std::vector<long long> after;
};

// A switch added by date goes after every switch of its date; the cursor
// then stands on it, wherever it stood before.
TEST_F(CalendarTest, AddSwitchOverEveryCursor) {
    // A negative date such as -7 is stored as Inf and goes behind an Inf already there, to
    // position 4. A finite date goes in front of Inf, as 1000 does at position 3. Equal dates are
    // passed over, so another 200 in {100, 200, 200, 300} lands at 4.
    const AddCase cases[] = {
        {{}, 100, 1, {100}},
        {{100, 900, kInf}, 500, 2, {100, 500, 900, kInf}},
        {{100, 900, kInf}, 50, 1, {50, 100, 900, kInf}},
        {{100, 900, kInf}, 1000, 3, {100, 900, 1000, kInf}},
        {{100, 900}, kInf, 3, {100, 900, kInf}},
        {{100, 900, kInf}, -7, 4, {100, 900, kInf, kInf}},
        {{100, 200, 200, 300}, 200, 4, {100, 200, 200, 200, 300}},
        {{100, 200, 200, 300}, 100, 2, {100, 100, 200, 200, 300}},
        {{100, 200, 200, 300}, 300, 5, {100, 200, 200, 300, 300}},
        {{0, 0}, 0, 3, {0, 0, 0}},
        {{kInf}, 5, 1, {5, kInf}},
    };
    for (const AddCase& c : cases) {
        for (int cursor = 0; cursor <= static_cast<int>(c.dates.size()); ++cursor) {
            SCOPED_TRACE("add " + std::to_string(c.date) + " cursor " + std::to_string(cursor) +
                         " of " + std::to_string(c.dates.size()));
            // addSwitch changes the list, so each cursor position needs a fresh shift.
            CShift* s = new CShift;
            // The existing switches are off and the added one is on, so the type check below can
            // tell the new switch from others of the same date.
            for (long long d : c.dates) s->addSwitch(d, SwitchOff);
            PutCursor(s, cursor);
            EXPECT_EQ(s->addSwitch(c.date, SwitchOn), c.want);
            EXPECT_EQ(Dates(s), c.after);
            CList<CSwitch>* list = s->GetSwitches();
            EXPECT_EQ(list->currentIdx(), c.want);
            EXPECT_EQ(list->currentElem()->GetType(), SwitchOn);
            // ListIndex finds the position from the element, which checks the index kept with the
            // cursor against the actual order of the list.
            EXPECT_EQ(list->ListIndex(list->currentElem()), c.want);
            delete s;
        }
    }
}

TEST_F(CalendarTest, EditsAndTheirRefusals) {
    CShift* s = Make({{100}, {200}, {kInf}, {kInf}});
    const std::vector<long long> before = Dates(s);
    // The starting dates are 100, 200, Inf, Inf. Switch 4 follows an Inf, so it can take no finite
    // date; switch 3 would fall below 200. Switch 1 can become neither Inf nor 250, because a
    // finite 200 follows it.
    const struct {
        int i;
        long long date;
        const char* message;
    } refused[] = {
        {4, 50, "error: date can not be after Inf"},
        {3, 50, "error: date must be greater or equal predecessor's date"},
        {1, kInf, "error: date after inf is not possible"},
        {1, 250, "error: date must be less or equal successor's date"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.message);
        try {
            s->PutSwitchDate(r.i, r.date);
            // Reached when the edit goes through without throwing. Without this line an accepted
            // date would pass unnoticed whenever the list happened to stay the same.
            ADD_FAILURE() << "accepted";
        } catch (const char* text) {
            EXPECT_STREQ(text, r.message);
        }
        // A refused edit must leave the dates as they were, which also lets the next case start
        // from the same list.
        EXPECT_EQ(Dates(s), before);
    }
    EXPECT_THROW(s->PutSwitchDate(5, 0), IndexOutOfRangeException);
    EXPECT_THROW(s->insertSwitch(6), IndexOutOfRangeException);
    EXPECT_THROW(CShift::PutSwitchDate(nullptr, 1, 0), NullpointerException);
    EXPECT_THROW(CShift::PutSwitchType(nullptr, 1, SwitchOn), NullpointerException);
    // A switch inserted at the front gets date 0, and one inserted further on gets its
    // predecessor's date. The insertion at 3 therefore adds a second 100, and the order by date
    // holds without a date being given.
    s->insertSwitch(1);
    s->insertSwitch(3);
    EXPECT_EQ(Dates(s), (std::vector<long long>{0, 100, 100, 200, kInf, kInf}));
    s->eraseSwitch(1);
    // The appended switch takes the date of the last one, here Inf, and its position is returned.
    EXPECT_EQ(s->appendSwitch(), 6);
    EXPECT_EQ(Dates(s), (std::vector<long long>{100, 100, 200, kInf, kInf, kInf}));
    SwitchProperties bad = {1, 4, 0};
    EXPECT_THROW(s->getSwitchlist(nullptr, bad), InternalErrorException);
}

// Asking for a cycle is not enough: the span from first to last switch must be finite and greater
// than zero. Two switches at 100, or a single one, span nothing, and an Inf at the end gives no
// length to repeat.
TEST_F(CalendarTest, CycleOnlyWithFiniteLength) {
    EXPECT_TRUE(Make({{0}, {100}}, true)->HasCycle());
    EXPECT_FALSE(Make({{0}, {100}}, false)->HasCycle());
    EXPECT_FALSE(Make({{100}, {100}}, true)->HasCycle());
    EXPECT_FALSE(Make({{0}, {100}, {kInf}}, true)->HasCycle());
    EXPECT_FALSE(Make({{100}}, true)->HasCycle());
}

// ---- plan searches ----

// on 0, off 28800, the cycle ending at 86400
CShift* Daily(CalendarTest*) {
    auto* s = new CShift;
    s->addSwitch(0, SwitchOn);
    s->addSwitch(28800, SwitchOff);
    // This switch closes the cycle and falls on the same instant as the first switch of the next
    // one. It has the same type, so the state does not depend on which of the two is read.
    s->addSwitch(86400, SwitchOn);
    s->setCycle(true);
    return s;
}

TEST_F(CalendarTest, CalcPeriod) {
    CPlan* p = PlanOf(Daily(this));
    CPlanContainer* e = p->GetEntry(1);
    const struct {
        long long t, length, count, position;
    } cases[] = {
        {0, 86400, 0, 0}, {90000, 86400, 1, 3600}, {172800, 86400, 2, 0}, {86399, 86400, 0, 86399}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        // The results are stored in the entry and read back through the getters, so they belong to
        // the date of the latest calculation.
        e->CalcPeriod(c.t);
        EXPECT_EQ(e->GetCycleLength(), c.length);
        EXPECT_EQ(e->GetCycleCount(), c.count);
        EXPECT_EQ(e->GetPosition(), c.position);
    }
    // The position stays on the shift's own scale, which begins at 1000 here. For 3500 the length
    // is 1000 and (3500 - 1000) / 1000 gives 2 whole cycles; the remaining 500 is added to 1000,
    // giving 1500. Before the first switch the count is 0 and the position is the date itself.
    CPlan* q = PlanOf(Make({{1000}, {2000}}, true));
    q->GetEntry(1)->CalcPeriod(500);
    EXPECT_EQ(q->GetEntry(1)->GetCycleCount(), 0);
    EXPECT_EQ(q->GetEntry(1)->GetPosition(), 500);
    q->GetEntry(1)->CalcPeriod(3500);
    EXPECT_EQ(q->GetEntry(1)->GetCycleCount(), 2);
    EXPECT_EQ(q->GetEntry(1)->GetPosition(), 1500);
    CPlan* n = PlanOf(Make({{1000}, {2000}}));
    n->GetEntry(1)->CalcPeriod(3500);
    // Without a cycle the length reads -1 and the date is used as the position unchanged.
    EXPECT_EQ(n->GetEntry(1)->GetCycleLength(), -1);
    EXPECT_EQ(n->GetEntry(1)->GetPosition(), 3500);
}

struct SwitchAnswer {
    long long t;
    int index;  // 0: none
    // The real instant of the switch, with whole cycles added, so it can differ from the date
    // stored in the switch. It is -1 when there is none.
    long long date;
};

void ExpectSwitch(CShift* s, CSwitch* got, long long gotDate, const SwitchAnswer& want) {
    SCOPED_TRACE("t " + std::to_string(want.t));
    if (want.index == 0) {
        EXPECT_EQ(got, nullptr);
    } else {
        // Switches are compared by address because two of them can share a date.
        EXPECT_EQ(got, s->GetSwitches()->ListElement(want.index));
    }
    EXPECT_EQ(gotDate, want.date);
}

TEST_F(CalendarTest, LastSwitch) {
    // the last switch of an instant is in effect
    CShift* n = Make({{1000, 0}, {1000, 1}, {1600, 0}});
    CPlanContainer* e = PlanOf(n)->GetEntry(1);
    // At 1000 two switches apply and the later one in the list, number 2, wins. At 999 nothing has
    // happened yet, so there is no switch and the date is -1.
    for (const SwitchAnswer& a :
         {SwitchAnswer{999, 0, -1}, SwitchAnswer{1000, 2, 1000}, SwitchAnswer{1599, 2, 1000},
          SwitchAnswer{1600, 3, 1600}, SwitchAnswer{9999, 3, 1600}, SwitchAnswer{-1, 0, -1}}) {
        // Starting from 0 makes sure that an expected -1 was written by the search.
        long long d = 0;
        CSwitch* s = e->getLastSwitch(a.t, &d);
        ExpectSwitch(n, s, d, a);
    }
    // at a cycle's end the first switch of the next cycle takes effect
    CShift* c = Daily(this);
    CPlanContainer* f = PlanOf(c)->GetEntry(1);
    // 90000 lies 3600 into the second cycle, so switch 1 is in effect since 86400. The off switch
    // follows at 86400 + 28800 = 115200. At 172800 the answer is switch 1 and not 3, although both
    // fall there.
    for (const SwitchAnswer& a :
         {SwitchAnswer{90000, 1, 86400}, SwitchAnswer{115200, 2, 115200},
          SwitchAnswer{172799, 2, 115200}, SwitchAnswer{172800, 1, 172800}}) {
        long long d = 0;
        CSwitch* s = f->getLastSwitch(a.t, &d);
        ExpectSwitch(c, s, d, a);
    }
}

TEST_F(CalendarTest, ActiveSwitchAndItsSuccessors) {
    CShift* n = Make({{1000, 0}, {1600, 1}});
    CPlan* p = PlanOf(n);
    CPlanContainer* e = p->GetEntry(1);
    // This search looks forward: it gives the first switch on or after the date, where
    // getLastSwitch gives the one already in effect.
    for (const SwitchAnswer& a : {SwitchAnswer{500, 1, 1000}, SwitchAnswer{1000, 1, 1000},
                                  SwitchAnswer{1200, 2, 1600}, SwitchAnswer{1700, 0, -1}}) {
        long long d = 0;
        CSwitch* s = e->getActiveSwitch(a.t, &d);
        ExpectSwitch(n, s, d, a);
    }
    // The date is both input and output. It must hold the real instant of the switch passed in,
    // since the successor's instant is worked out from it.
    long long d = 1000;
    EXPECT_EQ(e->getNextActiveSwitch(n->FirstSwitch(), &d), n->GetSwitches()->ListLast());
    EXPECT_EQ(d, 1600);
    EXPECT_EQ(e->getNextActiveSwitch(n->GetSwitches()->ListLast(), &d), nullptr);
    EXPECT_EQ(d, -1);
    // the window: from the begin on, and none when the end is not after it
    p->PutPlanBegin(1, 1200);
    {
        // The question is about 0, but the entry begins at 1200, so the switch at 1000 is passed
        // over and the one at 1600 is found.
        CSwitch* s = e->getActiveSwitch(0, &d);
        ExpectSwitch(n, s, d, {0, 2, 1600});
    }
    p->PutPlanEnd(1, 1500);
    EXPECT_EQ(e->getActiveSwitch(0, &d), nullptr);
    // a cyclic shift wraps: the last switch and the next first share an instant
    CShift* c = Daily(this);
    CPlanContainer* f = PlanOf(c)->GetEntry(1);
    // 115201 is just past the second cycle's off switch, so the next one is the closing switch 3
    // at 86400 + 86400 = 172800. On the boundary 86400 itself, the search names switch 1.
    for (const SwitchAnswer& a : {SwitchAnswer{90000, 2, 115200}, SwitchAnswer{86400, 1, 86400},
                                  SwitchAnswer{115201, 3, 172800}}) {
        CSwitch* s = f->getActiveSwitch(a.t, &d);
        ExpectSwitch(c, s, d, a);
    }
    // From 115200 the steps go to switch 3 at 172800, to switch 1 at the same instant, then to
    // switch 2 at 172800 + 28800 = 201600. A caller that steps through a cyclic shift must expect
    // two switches in a row without time passing.
    d = 115200;
    CSwitch* s = f->getNextActiveSwitch(c->GetSwitches()->ListElement(2), &d);
    EXPECT_EQ(s, c->GetSwitches()->ListLast());
    EXPECT_EQ(d, 172800);
    s = f->getNextActiveSwitch(s, &d);
    EXPECT_EQ(s, c->FirstSwitch());
    EXPECT_EQ(d, 172800);
    s = f->getNextActiveSwitch(s, &d);
    EXPECT_EQ(d, 201600);
}

struct EntryAnswer {
    long long t;
    bool on;
    // Both are dates, not time spans, and -1 means that no such change comes.
    long long nextOff, nextOn;
};

void ExpectEntry(CPlanContainer* e, std::initializer_list<EntryAnswer> answers) {
    for (const EntryAnswer& a : answers) {
        SCOPED_TRACE("t " + std::to_string(a.t));
        EXPECT_EQ(e->isOn(a.t), a.on);
        EXPECT_EQ(e->getNextOffswitchTime(a.t), a.nextOff);
        EXPECT_EQ(e->getNextOnswitchTime(a.t), a.nextOn);
    }
}

// While an entry is off, its next off time is the date asked about, so 1599 gives 1599. While it
// is on, the next on time is the end of the coming off period: at 0 that is 1600, after the off at
// 1000. Before its first switch an entry is on.
TEST_F(CalendarTest, EntryStateAndNextTimes) {
    // non-cyclic: off from 1000 to 1600
    ExpectEntry(PlanOf(Make({{1000, 0}, {1600, 1}}))->GetEntry(1), {{0, true, 1000, 1600},
                                                                    {1000, false, 1000, 1600},
                                                                    {1599, false, 1599, 1600},
                                                                    {1600, true, -1, -1},
                                                                    {-1, true, -1, -1}});
    // cyclic
    ExpectEntry(PlanOf(Daily(this))->GetEntry(1), {{90000, true, 115200, 172800},
                                                   {115200, false, 115200, 172800},
                                                   {172800, true, 201600, 259200}});
    // the window: off from its begin, on from its end
    ExpectEntry(PlanOf(Make({{0, 0}}), 100, 200)->GetEntry(1),
                {{0, true, 100, 200}, {150, false, 150, 200}, {200, true, -1, -1}});
    // begin -1 and begin equal to end: always on
    CPlan* inactive = PlanOf(Make({{0, 0}}));
    inactive->PutPlanBegin(1, -1);
    ExpectEntry(inactive->GetEntry(1), {{0, true, -1, -1}});
    ExpectEntry(PlanOf(Make({{0, 0}}), 100, 100)->GetEntry(1), {{150, true, -1, -1}});
    // no shift: on
    auto* empty = new CPlan;
    // An entry can exist without a shift, and then it has nothing that could turn it off.
    empty->AppendPlan();
    ExpectEntry(empty->GetEntry(1), {{5, true, -1, -1}});
    // an Inf switch never takes effect
    ExpectEntry(PlanOf(Make({{100, 0}, {kInf, 1}}))->GetEntry(1), {{200, false, 200, -1}});
}

// A daily shift (on 0, off 72000) that governs the first day of each week:
// on outside that day, on again at the day's end.
TEST_F(CalendarTest, GovernedDays) {
    auto* s = new CShift;
    s->addSwitch(0, SwitchOn);
    s->addSwitch(72000, SwitchOff);
    s->addSwitch(86400, SwitchOn);
    s->setCycle(true);
    // The week is 7 * 86400 = 604800 long, so after the first day the next off is 604800 + 72000 =
    // 676800 and the next on 604800 + 86400 = 691200. The shift's own off times on the six days
    // between do not count.
    ExpectEntry(PlanOf(s, 0, -1, 7)->GetEntry(1), {{0, true, 72000, 86400},
                                                   {72000, false, 72000, 86400},
                                                   {86399, false, 86399, 86400},
                                                   {86400, true, 676800, 691200},
                                                   {600000, true, 676800, 691200},
                                                   {676800, false, 676800, 691200}});
    // counted from the begin: governed days [43200, 129600), [216000, 302400)
    auto* d = new CShift;
    d->addSwitch(0, SwitchOff);
    d->addSwitch(36000, SwitchOn);
    d->addSwitch(86400, SwitchOff);
    d->setCycle(true);
    // The begin sets which days are governed, but the shift's cycle still counts from 0. It goes
    // off at 86400 and on at 86400 + 36000 = 122400. Its off at 172800 falls in an ungoverned day
    // and is skipped; the one at 259200 lies in [216000, 302400) and counts.
    ExpectEntry(PlanOf(d, 43200, -1, 2)->GetEntry(1), {{0, true, 86400, 122400},
                                                       {86400, false, 86400, 122400},
                                                       {122400, true, 259200, 295200},
                                                       {200000, true, 259200, 295200}});
}

// ---- plan answers ----

TEST_F(CalendarTest, TwoPassesAndTheQuickPath) {
    CShift* s = Make({{1000, 0}, {1600, 1}});
    CPlan* p = PlanOf(s);
    EXPECT_FALSE(p->GetDown(0));
    // The rest is the time left from the date asked about: with false until the plan goes down,
    // with true until it is up again.
    EXPECT_EQ(p->GetRest(false, 0), 1000);
    EXPECT_EQ(p->GetRest(true, 0), 1600);
    // moved behind the plan's back: the quick path does not search
    s->FirstSwitch()->SetSwitchDate(700);
    // The answers come from the dates found before, 1000 - 400 and 1600 - 400. A new search would
    // have seen the off switch at 700 and given 300.
    EXPECT_EQ(p->GetRest(false, 400), 600);
    EXPECT_EQ(p->GetRest(true, 400), 1200);
    EXPECT_EQ(p->GetLastDate(), 400);
    // at the rest's end the state is recalculated, and sees the change
    EXPECT_TRUE(p->GetDown(1000));
    EXPECT_EQ(p->GetRest(true, 1000), 600);
    EXPECT_EQ(p->GetRest(false, 1000), -1);
    // two entries: the until-on pass waits for both
    CPlan* q = PlanOf(Make({{1000, 0}, {2000, 1}}));
    // The plan is down while either entry is off. The first entry is on again at 2000, but the
    // second is off from 1500 to 3000, so the search has to go on to 3000. Asked at 1200, that
    // leaves 1800.
    q->AppendPlan(Make({{1500, 0}, {3000, 1}}));
    EXPECT_EQ(q->GetRest(false, 0), 1000);
    EXPECT_EQ(q->GetRest(true, 0), 3000);
    EXPECT_EQ(q->GetRest(true, 1200), 1800);
    // null and empty plans
    EXPECT_TRUE(CPlan::GetDown(nullptr, 0));
    EXPECT_EQ(CPlan::GetRest(nullptr, true, 0), -1);
    auto* empty = new CPlan;
    // An empty plan counts as up, whereas a null plan counts as down. Neither has a rest, so both
    // give -1.
    EXPECT_FALSE(empty->GetDown(0));
    EXPECT_EQ(empty->GetRest(true, 0), -1);
    EXPECT_THROW(empty->ErasePlan(1), NullpointerException);
    EXPECT_THROW(CPlan::InsertPlan(nullptr, 1), NullpointerException);
}

// Only edits resynchronise the downs, and only those of plans that downs
// use (and every removal of an entry); a question never does.
TEST_F(CalendarTest, WhatCallsTheResynchronisation) {
    CShift* s = Make({{1000, 0}, {1600, 1}});
    CPlan* used = PlanOf(s);
    used->IncRef();  // as a down holds it
    CPlan* unused = PlanOf(s);
    // The counter is shared by all plans and keeps running, so the test works with the difference
    // from this point, after the setup is done.
    const unsigned long long start = CPlan::SynchronizeCount();
    auto calls = [start] { return CPlan::SynchronizeCount() - start; };
    EXPECT_TRUE(used->GetDown(1200));
    EXPECT_FALSE(used->GetDown(500));  // an earlier date
    EXPECT_FALSE(unused->GetDown(500));
    EXPECT_FALSE(used->IsMarked());
    EXPECT_EQ(calls(), 0u);
    // The edit marks the plan for recalculation even though no down holds it; only the
    // resynchronisation is left out.
    unused->PutPlanEnd(1, 5000);
    EXPECT_EQ(calls(), 0u);
    EXPECT_TRUE(unused->IsMarked());
    used->PutPlanEnd(1, 5000);
    EXPECT_EQ(calls(), 1u);
    // One edit of the shift reaches both plans through their entries but causes a single call, on
    // account of the plan that is held.
    s->PutSwitchType(1, SwitchOn);  // held by both plans
    EXPECT_EQ(calls(), 2u);
    EXPECT_TRUE(unused->IsMarked());
    unused->AppendPlan();
    // The removal raises the count even though no down holds this plan; appending the entry did
    // not.
    unused->ErasePlan(2);
    EXPECT_EQ(calls(), 3u);
    // Gives back the reference taken above, so the plan is no longer held when TearDown deletes
    // it.
    used->DecRef();
}

TEST_F(CalendarTest, AShiftThatGoesLetsItsEntriesGo) {
    CShift* s = Make({{100, 0}});
    CPlan* p = PlanOf(s);
    p->AppendPlan(s);
    // References are counted per entry, so two entries of the same plan hold the shift twice.
    EXPECT_EQ(s->RefCount(), 2);
    EXPECT_TRUE(p->GetDown(200));
    delete s;
    EXPECT_EQ(p->GetPlanShift(1), nullptr);
    EXPECT_EQ(p->GetPlanShift(2), nullptr);
    EXPECT_TRUE(p->IsMarked());
    // The date is the same as in the question before the deletion, so the new answer depends on
    // the mark: without it the plan could repeat the old state. Both entries now have no shift and
    // count as on.
    EXPECT_FALSE(p->GetDown(200));
}

// ---- clocks ----

struct WalkCase {
    long long watch;
    int start;  // PutNextIndex, 0 for none
    // 0 means that no switch is left, which goes with a tick of -1.
    int next;
    long long tick;
};

TEST_F(CalendarTest, ClockWalkFromEveryStart) {
    // From the start position the walk goes forward past switches before Watch and back while the
    // predecessor is still later than Watch. A switch exactly at Watch is therefore due only when
    // the start is not behind it: at 100, start 1 gives 100, while starts 2 and 3 give 200.
    const WalkCase cases[] = {
        {150, 3, 2, 200}, {150, 1, 2, 200}, {150, 0, 2, 200}, {100, 3, 2, 200}, {100, 2, 2, 200},
        {100, 1, 1, 100}, {100, 0, 1, 100}, {300, 1, 3, 300}, {301, 2, 0, -1},  {0, 3, 1, 100},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE("watch " + std::to_string(c.watch) + " start " + std::to_string(c.start));
        auto* k = new CClock;
        for (long long d : {100, 200, 300}) k->addSwitch(d);
        // The recalculation reads Watch, so it is set before the position is chosen and the next
        // tick is asked for.
        Watch = c.watch;
        if (c.start > 0) k->PutNextIndex(c.start);
        EXPECT_EQ(k->GetNextIndex(), c.next);
        EXPECT_EQ(k->GetNextClock(), c.tick);
        delete k;
    }
    Watch = 0;
}

TEST_F(CalendarTest, CyclicClockRecalc) {
    auto* k = new CClock;
    k->addSwitch(0);
    k->addSwitch(3600);
    k->setCycle(true);
    Watch = 7300;
    // 7300 is two cycles of 3600 plus 100. The next switch at or after position 100 is number 2,
    // at 2 * 3600 + 3600 = 10800.
    EXPECT_EQ(k->GetNextClock(), 10800);
    EXPECT_EQ(k->GetCycleLength(), 3600);
    EXPECT_EQ(k->GetCycleCount(), 2);
    EXPECT_EQ(k->GetPosition(), 100);
    EXPECT_EQ(k->GetNextIndex(), 2);
    EXPECT_THROW(k->PutNextIndex(3), IndexOutOfRangeException);
    EXPECT_THROW(CClock::PutNextIndex(nullptr, 1), NullpointerException);
    EXPECT_THROW(CClock::DoClock(nullptr), NullpointerException);
    // A null clock has no next tick and answers -1, while the calls that would change a clock
    // throw.
    EXPECT_EQ(CClock::GetNextClock(nullptr), -1);
    // the copy finds its next tick anew
    auto* copy = new CClock(k);
    EXPECT_TRUE(copy->IsMarked());
    EXPECT_EQ(copy->GetNextClock(), 10800);
    Watch = 0;
}

// At the end of a cycle the last switch and the next cycle's first fall on
// one instant: a tick due there stays due when the clock is edited before
// it, and its restart position is the first switch.
TEST_F(CalendarTest, CyclicClockTickDueAtCycleEnd) {
    auto* k = new CClock;
    k->addSwitch(0);
    k->addSwitch(100);
    k->setCycle(true);
    Watch = 50;
    EXPECT_EQ(k->GetNextClock(), 100);
    Watch = 100;
    // The tick was worked out at 50 and still names the last switch, now that Watch has reached
    // it. The restart index names the first switch instead, since a restart from the last one
    // would lose the tick, as the end of this test shows.
    EXPECT_EQ(k->GetNextIndex(), 2);
    EXPECT_EQ(k->GetRestartIndex(), 1);
    // an edit before the tick keeps it
    k->PutSwitchDate(2, 100);
    // The date written is the one already there, so the edit changes nothing but the need to
    // recalculate. That must not move the due tick on to 200.
    EXPECT_EQ(k->GetNextClock(), 100);
    // the position chosen decides alone: the last switch reads as the next
    // cycle's, the first as due now
    k->PutNextIndex(2);
    // At 100 the second cycle has begun, so switch 2 stands for 100 + 100 = 200 and switch 1 for
    // 100 + 0 = 100.
    EXPECT_EQ(k->GetNextClock(), 200);
    EXPECT_EQ(k->GetRestartIndex(), 2);
    k->PutNextIndex(1);
    EXPECT_EQ(k->GetNextClock(), 100);
    delete k;
    Watch = 0;
}

class ClockEngineTest : public EngineTest {
  protected:
    void TearDown() override {
        // Watch is reset before the base class takes the engine down, and the base call has to
        // stay because this override replaces it.
        Watch = 0;
        EngineTest::TearDown();
    }
};

// A tick snapshots every queue, then every machine, then every job (each
// registry newest first), moves on and logs once.
TEST_F(ClockEngineTest, DoClockOrder) {
    // Two objects of each kind are needed to show the order within a registry as well as the order
    // of the kinds.
    Eval(
        "log level 2; queue create q1; queue create q2; machine create m1; machine create m2;"
        " job create j1; job create j2; clk create c; foreach d {0 100} {c append $d}; c trigger "
        "1");
    std::vector<std::string> order;
    // The callback records the names in the order in which the objects are visited, before the
    // tick below is run.
    ClockSnapshotOrder([&order](CObject* o) { order.push_back(GetObjectCmd(o)); });
    EXPECT_EQ(order, (std::vector<std::string>{"q2", "q1", "m2", "m1", "j2", "j1"}));
    auto* clock = static_cast<CClock*>(ClockAdmin->First());
    // The setup may have logged entries of its own, so the tick is checked by the growth of the
    // log and not by its total length.
    const std::string before = Eval("log length");
    EXPECT_EQ(clock->GetNextClock(), 0);
    clock->DoClock();
    EXPECT_EQ(std::stoi(Eval("log length")), std::stoi(before) + 1);
    // The newest entry carries the date of the tick that was due, 0, and the name of the clock.
    EXPECT_EQ(Eval("log {type date clk} [log length]"), "clock 0 c");
    EXPECT_EQ(Eval("list [q1 cval length] [m2 cval length] [j1 ctime length]"), "1 1 1");
    // After the tick the clock has moved on to its second switch, so the same instant is not due
    // twice.
    EXPECT_EQ(clock->GetNextClock(), 100);
}

}  // namespace
