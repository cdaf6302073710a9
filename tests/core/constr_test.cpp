// Handler lists run from C++ as the kernel runs them: the evaluation order,
// short-circuits, failing handlers, handlers that remove themselves or their
// list, objects deleted by a handler, and the context words a handler sees.
#include <gtest/gtest.h>
#include <tcl.h>

#include <string>
#include <vector>

#include "ccommon.h"
#include "ckrnlup.h"
#include "cobject.h"
#include "constr.h"
#include "date.h"
#include "engine_fixture.h"
#include "event.h"
#include "job.h"
#include "krnlup.h"
#include "station.h"
#include "stjob.h"

namespace {

using namespace tav;

// Runs a station's handler lists from C++ and checks what each handler does to the walk: a check
// list stops at the first refusal, an after list runs on whatever its scripts return. Handlers
// append their id to the Tcl variable ::ran, which serves as the record of who ran and in what
// order. Results are 0 for a pass, 28 for a refusal and 29 for a condition that is no boolean,
// while a failing handler raises its message as a C string. Further tests cover the pattern that
// names split-off jobs and the calls the kernel makes when jobs are created, split or killed.
class Handlers : public EngineTest {
  protected:
    // Placing A on step 1 of t gives m its first station job, which every run below hands to the
    // handlers. The technology has two steps on m, so the context words have a length other than 1
    // to report.
    void SetUp() override {
        EngineTest::SetUp();
        Eval("machine create m; m space Inf; tech create t; t pass append m; t pass append m");
        Eval("job create A; A place t 1; set ::ran {}");
    }

    // Takes the record straight from the command's client data. The cast is unchecked, so the name
    // must belong to a station; an unknown name gives null.
    CStation* Station(const char* name) {
        Tcl_CmdInfo info;
        if (!Tcl_GetCommandInfo(interp, name, &info)) return nullptr;
        return static_cast<CStation*>(info.objClientData);
    }

    // Runs a list of m for its first station job; a raised message is
    // returned in *message.
    int Run(StationHandler list, CDate* date, std::string* message = nullptr) {
        CStation* s = Station("m");
        try {
            // The list may be null when the station has no handlers for that event; such a run
            // counts as passed and returns 0.
            return CConstraintList::Check(s->GetConstraintList(list), s->FirstJob(), date);
        } catch (const char* text) {
            // Copies the raised text into the caller's string, and -1 tells the failure apart from
            // the result codes. Without a message pointer the text is dropped.
            if (message) *message = text;
            return -1;
        }
    }
    std::string Ran() { return Eval("set ::ran"); }
};

// Each case: the check handlers of m's enter list (id and condition; an
// empty condition leaves the handler without one), the result, the handlers
// that ran, and the errors stored afterwards.
struct CheckCase {
    std::vector<std::pair<const char*, const char*>> handlers;
    int result;
    const char* ran;
    const char* errors;
};

TEST_F(Handlers, CheckListsRunInOrderAndStopAtTheFirstRefusal) {
    // A handler without a condition is passed over, and any number other than zero counts as true,
    // so 7 passes. In the third case b would raise an error, but a has already refused, so b never
    // runs and the result is 28.
    const CheckCase cases[] = {
        {{}, 0, "", ""},
        {{{"a", "[lappend ::ran a; expr 1]"}, {"b", "[lappend ::ran b; expr 0]"}},
         28,
         "a b",
         "{} {}"},
        {{{"a", "[lappend ::ran a; expr 0]"}, {"b", "[lappend ::ran b; error x]"}},
         28,
         "a",
         "{} {}"},
        {{{"a", "[lappend ::ran a; expr 7]"}}, 0, "a", "{}"},
        {{{"a", "[lappend ::ran a; list abc]"}, {"b", "[lappend ::ran b]"}},
         29,
         "a",
         "{condition must be a boolean expression, but returned \"abc\"} {}"},
        {{{"a", ""}, {"b", "[lappend ::ran b; expr {1 < 2}]"}}, 0, "b", "{} {}"},
        {{{"a", "[lappend ::ran a; string is true yes]"}, {"b", "[lappend ::ran b; expr 1]"}},
         0,
         "a b",
         "{} {}"},
    };
    for (const CheckCase& c : cases) {
        std::string script = "m check enter clear; set ::ran {};";
        for (auto& [id, condition] : c.handlers) {
            // Naming an id that is not in the list yet adds the handler; naming it again addresses
            // the same one.
            script += std::string(" m check enter id ") + id + ";";
            if (*condition)
                script +=
                    std::string(" m check enter id ") + id + " condition {" + condition + "};";
        }
        Eval(script);
        SCOPED_TRACE(script);
        CDate date;
        EXPECT_EQ(Run(ShEnterCheck, &date), c.result);
        EXPECT_EQ(Ran(), c.ran);
        // Gathers one stored error per handler in list order. A handler without an error
        // contributes an empty element, so two clean handlers read `{} {}` and an empty list reads
        // as nothing.
        EXPECT_EQ(Eval("lmap h [m check enter id] {m check enter id $h error}"), c.errors);
    }
}

TEST_F(Handlers, FailingHandlersStoreTheirTextAndRaiseTheMessage) {
    // the code a handler ends with, its stored text, and the message raised
    const struct {
        const char* condition;
        // Only the beginning of the stored text, since Tcl goes on with further lines of its stack
        // trace after an error.
        const char* stored;
    } cases[] = {
        {"[error boom]", "boom\n    while executing\n\"error boom\""},
        {"[break]", "handler ended with code 3 (break)"},
        {"[continue]", "handler ended with code 4 (continue)"},
        {"[return]", "handler ended with code 2 (return)"},
        {"[return -level 0 -code 7]", "handler ended with code 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        Eval(
            std::string("m check enter clear; m check enter id a; m check enter id a condition {") +
            c.condition + "}");
        // Cleared in each round so that the pointer found afterwards must come from this run.
        ErrorConstraint = nullptr;
        std::string message;
        CDate date;
        EXPECT_EQ(Run(ShEnterCheck, &date, &message), -1);
        const std::string stored = Eval("m check enter id a error");
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test.
        EXPECT_EQ(stored.rfind(c.stored, 0), 0u) << stored;
        EXPECT_EQ(message.rfind(
                      std::string("error in event handler \"m check enter id a\": ") + c.stored, 0),
                  0u)
            << message;
        ASSERT_NE(ErrorConstraint, nullptr);
        EXPECT_STREQ(ErrorConstraint->GetId(), "a");
        EXPECT_EQ(Eval("m events error"), "1");
        // the context entry went with the failure
        EXPECT_EQ(Error("::m::context date"), "unknown command \"date\"");
    }
    // the handler's destruction forgets it
    Eval("m check enter clear");
    // Clearing the list destroyed the handler, and a pointer left on it would dangle.
    EXPECT_EQ(ErrorConstraint, nullptr);
}

TEST_F(Handlers, AfterListsRunEveryScriptAndIgnoreTheirValues) {
    Eval("m after enter id a; m after enter id a condition {lappend ::ran a; expr 0}");
    Eval("m after enter id b; m after enter id b condition {lappend ::ran b; list abc}");
    CDate date;
    // The values 0 and abc would give 28 and 29 in a check list. In an after list they are
    // ignored, and b runs although a returned 0.
    EXPECT_EQ(Run(ShEnterAfter, &date), 0);
    EXPECT_EQ(Ran(), "a b");
}

TEST_F(Handlers, HandlersRemovingThemselvesOrTheirList) {
    CDate date;
    // after list: a removes itself by its id (code 10), b still runs
    Eval(
        "m after enter id a; m after enter id a condition {lappend ::ran a; m after enter id a "
        "remove}");
    Eval("m after enter id b; m after enter id b condition {lappend ::ran b}");
    EXPECT_EQ(Run(ShEnterAfter, &date), 0);
    EXPECT_EQ(Ran(), "a b");
    EXPECT_EQ(Eval("m after enter id"), "b");
    // b removes the next handler: the walk ends there
    Eval("set ::ran {}; m after enter id c; m after enter id c condition {lappend ::ran c}");
    // The walk must not step on to c, which no longer exists once b has run, so it ends at b and
    // still reports 0.
    Eval("m after enter id b condition {lappend ::ran b; m after enter id c remove}");
    EXPECT_EQ(Run(ShEnterAfter, &date), 0);
    EXPECT_EQ(Ran(), "b");
    // clearing the list from inside: the list goes, the walk ends
    Eval("set ::ran {}; m after enter id c; m after enter id c condition {lappend ::ran c}");
    Eval("m after enter id b condition {lappend ::ran b; m after enter clear}");
    EXPECT_EQ(Run(ShEnterAfter, &date), 0);
    EXPECT_EQ(Ran(), "b");
    EXPECT_EQ(Eval("m after enter length"), "0");
    // Clearing leaves no empty list behind: the station's pointer itself is null again.
    EXPECT_EQ(Station("m")->GetConstraintList(ShEnterAfter), nullptr);
    // a check handler removing itself by index keeps its value
    Eval("set ::ran {}; m check enter id a; m check enter id b");
    // Index 1 is a itself. The removal returns an empty string, so the comparison is true, the
    // walk goes on, and b then refuses with 28.
    Eval("m check enter id a condition {[lappend ::ran a; m check enter index 1 remove] eq {}}");
    Eval("m check enter id b condition {[lappend ::ran b; expr 0]}");
    EXPECT_EQ(Run(ShEnterCheck, &date), 28);
    EXPECT_EQ(Ran(), "a b");
    // removed by its id inside an expression: code 10 with no boolean
    Eval("m check enter clear; m check enter id a");
    Eval("m check enter id a condition {[m check enter id a remove]}");
    // With no comparison around it, the removal leaves the condition without a boolean value,
    // hence 29. The handler is gone all the same, as the length shows.
    EXPECT_EQ(Run(ShEnterCheck, &date), 29);
    EXPECT_EQ(Eval("m check enter length"), "0");
}

TEST_F(Handlers, AHandlerComingBackToItsListIsSkipped) {
    Eval("m after enter id a; m after enter id a condition {lappend ::ran a; ::tavtest_again}");
    CStation* s = Station("m");
    // The command runs the same list for the same station while handler a is still active. The
    // station travels as client data because a lambda passed as a plain C function cannot capture
    // it. The inner result becomes the Tcl return code, and 0 is TCL_OK, so a sees no error.
    Tcl_CreateObjCommand(
        interp, "::tavtest_again",
        [](ClientData cd, Tcl_Interp*, int, Tcl_Obj* const*) -> int {
            auto* st = static_cast<CStation*>(cd);
            CDate d;
            return CConstraintList::Check(st->GetConstraintList(ShEnterAfter), st->FirstJob(), &d);
        },
        s, nullptr);
    CDate date;
    EXPECT_EQ(Run(ShEnterAfter, &date), 0);
    // A single entry shows that the inner run passed over a instead of recursing without end.
    EXPECT_EQ(Ran(), "a");
}

TEST_F(Handlers, ObjectsDeletedByAHandlerLiveUntilTheCommandReturns) {
    // the station, its lists and the job stay whole while the list runs;
    // the destruction follows once the outermost command returns
    Eval("machine create m2; job create B");
    // The handler looks for m2 before and after deleting it. The second look finds nothing, so the
    // commands vanish at once, although the records behind them live on.
    Eval(
        "m after enter id a; m after enter id a condition {lappend ::ran [info commands m2]; m2 "
        "del; "
        "rename B {}; lappend ::ran [info commands m2]}");
    // Resetting the engine here would destroy the list being walked, so `init` is refused. The
    // text is caught and recorded, and the run ends normally.
    Eval(
        "m after enter id b; m after enter id b condition {lappend ::ran b; catch {init} e; "
        "lappend ::ran $e}");
    const int machines = CAdmin::Count(MachineAdmin);
    const int jobs = CAdmin::Count(JobAdmin);
    CDate date;
    std::string message;
    EXPECT_EQ(Run(ShEnterAfter, &date, &message), 0) << message;
    EXPECT_EQ(Ran(), "m2 {} b {init is not allowed while event handlers run}");
    // The run was started from C++ and no engine command has returned since, so both counts are
    // still the old ones.
    EXPECT_EQ(CAdmin::Count(MachineAdmin), machines);
    EXPECT_EQ(CAdmin::Count(JobAdmin), jobs);
    Eval("m length");  // an engine command returns: the deferred deletions run
    EXPECT_EQ(CAdmin::Count(MachineAdmin), machines - 1);
    EXPECT_EQ(CAdmin::Count(JobAdmin), jobs - 1);
    // Only the job the handler deleted is gone; A, for which the list ran, remains.
    EXPECT_EQ(Eval("job used"), "A");
}

TEST_F(Handlers, ContextWordsSeeTheSituation) {
    // The step and the job both define x, so the lookup order shows: the step's value wins. The
    // array z exists on the job only.
    Eval(
        "t pass 1 :: {variable x step}; A :: {variable x job; variable y jobonly; array set z {k "
        "1}}");
    // On the step y is an array, while the job has a scalar of that name. The expected result is
    // empty, so the array hides the job's value instead of letting the search go on.
    Eval("t pass 1 :: {array set y {k 1}}");
    const struct {
        // The order of the cases matters for the date. It starts at 300, `context date 200` leaves
        // it there because the word only raises it, and `context date 500` comes last so that the
        // earlier cases still see 300.
        const char* script;
        const char* result;
    } cases[] = {
        {"context job name", ""},
        {"context station length", "1"},
        {"context link", "1"},
        {"context stjob pass", "1"},
        {"context pass", "1"},
        {"context pass time", "0"},
        {"context tech pass length", "2"},
        {"context date", "300"},
        {"context date 200", "300"},
        {"context variable x", "step"},
        {"context variable y", ""},
        {"context variable nowhere", ""},
        {"context variable z", ""},
        {"catch {context variable} e; set e", "wrong # args: should be \"context variable name\""},
        {"catch {context date x} e; set e", "invalid argument: Date must have type int"},
        {"catch {context down} e; set e", "unknown command \"down\""},
        {"catch {context setup} e; set e", "unknown command \"setup\""},
        {"context date 500", "500"},
    };
    std::string script = "set ::ran {}";
    // Each result is appended as one list element, so that results containing spaces stay whole
    // when the list is taken apart below.
    for (const auto& c : cases) script += std::string("; lappend ::ran [") + c.script + "]";
    Eval("m after enter id a; m after enter id a condition {" + script + "}");
    CDate date;
    date.Put(300);
    EXPECT_EQ(Run(ShEnterAfter, &date), 0);
    std::vector<std::string> got;
    Tcl_Obj* list = Tcl_GetVar2Ex(interp, "::ran", nullptr, 0);
    int n = 0;
    Tcl_Obj** items = nullptr;
    ASSERT_EQ(Tcl_ListObjGetElements(interp, list, &n, &items), TCL_OK);
    // The loop below indexes the table with n, so a differing length has to end the test here.
    ASSERT_EQ(n, static_cast<int>(std::size(cases)));
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(Tcl_GetString(items[i]), std::string(cases[i].result)) << cases[i].script;
    // the date was raised for the caller
    EXPECT_EQ(date.Get(), 500);
}

TEST_F(Handlers, DateWordRaisesAnInfiniteDate) {
    Eval("m after enter id a; m after enter id a condition {set ::ran [context date 0]}");
    CDate date;
    // The value -1 stands for the infinite date. Asking for 0 replaces it, so the caller finds 0
    // afterwards.
    date.Put(-1);
    EXPECT_EQ(Run(ShEnterAfter, &date), 0);
    EXPECT_EQ(date.Get(), 0);
    // without a date the word is unknown
    Eval("m after enter id a condition {catch {context date} ::ran}");
    EXPECT_EQ(Run(ShEnterAfter, nullptr), 0);
    EXPECT_EQ(Ran(), "unknown command \"date\"");
}

// ---- the names of split-off jobs ----

TEST(SplitNames, PatternsExpandTheirConversionsOnly) {
    // `%p` inserts the parent's name and `%x` the number; flags, width and precision work as in
    // printf, so `%5p` pads A to five characters. Whatever is not a well-formed conversion of
    // these two is copied as it stands, such as `%q` or `%1.2.3p`. A doubled percent sign is no
    // escape: in `%%p` the first sign is copied and `%p` is expanded, giving `%A`.
    const struct {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {nullptr, ""},
        {"", ""},
        {"%p-%03x", "A-007"},
        {"100%", "100%"},
        {"%5p|%-3x|%q", "    A|7  |%q"},
        {"%%p", "%A"},
        {"%.0p|%+x|% x", "|+7| 7"},
        {"%1.2.3p", "%1.2.3p"},
        {"%3-p", "%3-p"},
        {"%#x", "7"},
        {"%n%s%d%*x", "%n%s%d%*x"},
        {"plain", "plain"},
        {"%-05x|", "7    |"},
    };
    for (const auto& c : cases) {
        // The first pattern is a null pointer, which the trace message must not print as a string.
        SCOPED_TRACE(c.pattern ? c.pattern : "(null)");
        EXPECT_EQ(FormatSplitName(c.pattern, "A", 7), c.expected);
    }
}

TEST(SplitNames, HostilePatternsStayWithinTheBuffer) {
    // Ten thousand digits overflow any integer type, so widths and precisions built from it have
    // to be limited while they are read.
    const std::string huge(10000, '9');
    const std::string patterns[] = {
        "%" + huge + "p",
        "%." + huge + "x",
        "%" + huge + "." + huge + "x",
        std::string(1000, 'a') + "%p",
        "%255p%255p%255x",
        "%-2147483648x",
        "%99999999999999999999p",
    };
    for (const std::string& p : patterns) {
        // The smallest int is written as a difference because 2147483648 by itself does not fit an
        // int.
        const std::string name = FormatSplitName(p.c_str(), "A", -2147483647 - 1);
        EXPECT_LE(name.size(), 255u) << p.substr(0, 40);
    }
    EXPECT_EQ(FormatSplitName("%p", nullptr, 1), "");
    // Despite its letter, `%x` writes a signed decimal number. A null parent name, in the line
    // above, counts as empty.
    EXPECT_EQ(FormatSplitName("%x", "A", -2147483647 - 1), "-2147483648");
}

// ---- up-calls for jobs made, split and killed by the kernel ----

class JobUpCalls : public EngineTest {
  protected:
    // The command's client data is cast to the type the caller names, with no check that it fits.
    template <typename T>
    T* Object(const char* name) {
        Tcl_CmdInfo info;
        if (!Tcl_GetCommandInfo(interp, name, &info)) return nullptr;
        return static_cast<T*>(info.objClientData);
    }
};

TEST_F(JobUpCalls, ASplitOffJobIsNamedByItsStepsPattern) {
    Eval(
        "machine create m; m space Inf; tech create t; t pass append m; job create A; A place t 1");
    Eval("A name part; A :: {variable v 5}");
    auto* station = Object<CStation>("m");
    CStationJob* sj = station->FirstJob();
    CJob* parent = sj->GetJob();
    // pattern, link id, expected display name
    const struct {
        const char* pattern;
        int id;
        const char* name;
    } cases[] = {
        {"", 0, ""},
        {"%p-%03x", 7, "part-007"},
        {"%s%n%d %p", 2, "%s%n%d part"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        Eval(std::string("t pass 1 split pattern {") + c.pattern + "}");
        auto* child = new CJob;
        // The link to the parent and its id must be in place before the up-call, because the name
        // is built from them: id 7 with `%p-%03x` gives `part-007`.
        CJobChildCont::PutId(child->PutParent(parent), c.id);
        // Called as the kernel does after a split. The station job leads to step 1, whose pattern
        // was set above, and the child gets its command, name and namespace here.
        JobSplitted(child, sj);
        Tcl_Obj* cmd = GetObjectCmdObj(child);
        ASSERT_NE(cmd, nullptr);
        // The expected names contain `part`, so `%p` stands for the parent's display name and not
        // for its command A.
        EXPECT_EQ(Eval(std::string(Tcl_GetString(cmd)) + " name"), c.name);
        // the parent's namespace came along
        EXPECT_EQ(Eval(std::string(Tcl_GetString(cmd)) + " :: {set v}"), "5");
        EXPECT_STREQ(GetObjName(child), c.name);
    }
}

TEST_F(JobUpCalls, KilledJobsLoseTheirCommandOnce) {
    Eval("job create A; job create B");
    auto* a = Object<CJob>("A");
    const int jobs = CAdmin::Count(JobAdmin);
    // The job is destroyed together with its command, so the pointer must not be used after this
    // call.
    JobKilled(a);
    EXPECT_EQ(Eval("info commands A"), "");
    EXPECT_EQ(CAdmin::Count(JobAdmin), jobs - 1);
    // a referenced job keeps its command
    auto* b = Object<CJob>("B");
    // The extra reference stands for another holder of the job; while it is held, the kill leaves
    // the command in place.
    b->IncRef();
    JobKilled(b);
    EXPECT_EQ(Eval("info commands B"), "B");
    b->DecRef();
    EXPECT_THROW(JobKilled(nullptr), InternalErrorException);
    // a job made by the kernel gets its command
    auto* made = new CJob;
    JobCreated(made, nullptr);
    ASSERT_NE(GetObjectCmdObj(made), nullptr);
    // Both accessors have to agree on the name, which the engine chose itself since no script
    // created this job.
    EXPECT_STREQ(GetObjectCmd(made), Tcl_GetString(GetObjectCmdObj(made)));
    SetObjName(made, "x");
    EXPECT_STREQ(GetObjName(made), "x");
    // Writing a name to a null object throws, whereas the two readers below answer with an empty
    // string, so callers can print their result without a test.
    EXPECT_THROW(SetObjName(nullptr, "x"), NullpointerException);
    EXPECT_STREQ(GetObjName(nullptr), "");
    EXPECT_STREQ(GetObjectCmd(nullptr), "");
}

}  // namespace
