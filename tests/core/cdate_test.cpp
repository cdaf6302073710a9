// The date command seen from C++: its index argument, a date that refuses Inf
// (no Tcl command has one yet), conversion without touching the result, and
// null arguments. What Tcl sees of the date grammar is tested through stop in
// tests/tcl/view.test.
#include <gtest/gtest.h>
#include <tcl.h>

#include <string>
#include <utility>

#include "ccommon.h"
#include "cdate.h"
#include "date.h"

namespace {

using namespace tav;

int TestDateCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return DateCmd(cd, interp, 1, objc, objv);
}

// One script of a table and what it must answer.
struct ScriptCase {
    const char* script;
    int code;
    const char* result;
};

class DateTcl : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Tcl_FindExecutable(nullptr); }
    void SetUp() override {
        watch = Watch;
        start = Start;
        interp = Tcl_CreateInterp();
        ASSERT_EQ(Tcl_Init(interp), TCL_OK) << Tcl_GetStringResult(interp);
        date_Init(interp);
        Bind(&stopDate);
    }
    void TearDown() override {
        Tcl_DeleteInterp(interp);
        Watch = watch;
        Start = start;
    }

    // Makes "d" work on date.
    void Bind(CDate* date) {
        Tcl_CreateObjCommand(interp, "d", Guarded<TestDateCmd>, date, nullptr);
    }

    std::pair<int, std::string> Run(const char* script) {
        int code = Tcl_Eval(interp, script);
        return {code, Tcl_GetStringResult(interp)};
    }

    template <size_t N>
    void RunCases(const ScriptCase (&cases)[N]) {
        for (const ScriptCase& c : cases) {
            auto [code, result] = Run(c.script);
            EXPECT_EQ(code, c.code) << c.script << " -> " << result;
            EXPECT_EQ(result, c.result) << c.script;
        }
    }

    Tcl_Interp* interp = nullptr;
    CStopDate stopDate;
    long long watch = 0, start = 0;
};

// The position of the first date word is the caller's: a caller whose
// position lies beyond its words gets the usage of its own word.
TEST_F(DateTcl, IndexBeyondTheWords) {
    Tcl_Obj* word = Tcl_NewStringObj("d", -1);
    Tcl_IncrRefCount(word);
    EXPECT_EQ(DateCmd(&stopDate, interp, 2, 1, &word), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "wrong # args: should be \"d ?value?\"");
    Tcl_DecrRefCount(word);
}

TEST_F(DateTcl, DateWithoutInf) {
    CDate finite;
    finite.PutInfAllowed(false);
    Bind(&finite);
    const ScriptCase cases[] = {
        {"d -5", TCL_ERROR, "error: inf is not allowed"},
        {"d Inf", TCL_ERROR, "unable to convert date-time string \"Inf\""},
        {"d 100", TCL_OK, "100"},
        {"d in Inf", TCL_ERROR, "invalid argument: Time must not be Inf"},
        {"d add Inf", TCL_ERROR, "can not add \"Inf\""},
        {"d subtract 500", TCL_OK, "0"},
        {"d validate Inf", TCL_OK, "1"},
        {"d value", TCL_OK, "0"},
    };
    RunCases(cases);
}

TEST_F(DateTcl, ConvertLeavesTheInterpreterResult) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("kept", -1));
    CDate date;
    Tcl_Obj* text = Tcl_NewStringObj("1970-01-02 00:00:00 UTC", -1);
    Tcl_IncrRefCount(text);
    EXPECT_EQ(date.Convert(text), 0);
    EXPECT_EQ(date.Get(), 86400);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "kept");
    Tcl_Obj* bad = Tcl_NewStringObj("xyz", -1);
    Tcl_IncrRefCount(bad);
    EXPECT_EQ(date.Convert(bad), 1);
    EXPECT_EQ(date.Get(), 86400);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "kept");
    Tcl_DecrRefCount(bad);
    Tcl_DecrRefCount(text);
}

TEST_F(DateTcl, NullArguments) {
    CDate date;
    try {
        date.Convert(nullptr);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "argument is null");
    }
    Tcl_Obj* word = Tcl_NewStringObj("d", -1);
    Tcl_IncrRefCount(word);
    EXPECT_EQ(DateCmd(nullptr, interp, 1, 1, &word), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "fatal error, invalid memory access in DateCmd");
    Tcl_DecrRefCount(word);
}

// Without a remembered interpreter (none yet, or it was deleted) a date text
// fails; numbers and "Inf" still convert.
TEST(DateTclNoInterp, DateTextsFailCleanly) {
    Tcl_FindExecutable(nullptr);
    Tcl_Interp* gone = Tcl_CreateInterp();
    date_Init(gone);
    Tcl_DeleteInterp(gone);

    struct {
        const char* text;
        int code;
        long long value;
    } cases[] = {{"1970-01-02 00:00:00 UTC", 1, 7}, {"86400", 0, 86400}, {"Inf", 0, INFTIME}};
    for (const auto& c : cases) {
        CDate date;
        date.Put(7);
        Tcl_Obj* text = Tcl_NewStringObj(c.text, -1);
        Tcl_IncrRefCount(text);
        EXPECT_EQ(date.Put(text), c.code) << c.text;
        EXPECT_EQ(date.Get(), c.value) << c.text;
        Tcl_DecrRefCount(text);
    }
    long long seconds = 5;
    EXPECT_FALSE(ScanDateText("1970-01-02", &seconds));
    EXPECT_EQ(seconds, 5);
}

// A date keeps the value it was given for the files while the value stays
// what it was (reading it, a count down by 0, a copy); any change gives the
// seconds again.
TEST_F(DateTcl, HeldValueIsTheValueGivenUntilTheValueChanges) {
    const char* text = "1970-01-01 00:01:40 UTC";
    struct {
        const char* what;
        void (*op)(CPeriod&);
        const char* held;
    } cases[] = {
        {"as given", [](CPeriod&) {}, text},
        {"shown", [](CPeriod& d) { d.GetObj(); }, text},
        {"counted down by 0", [](CPeriod& d) { d.Go(0); }, text},
        {"copied", [](CPeriod& d) { d = CPeriod(d); }, text},
        {"restored", [](CPeriod& d) { d.Restore(d.Get(), d.GetGiven()); }, text},
        {"counted down", [](CPeriod& d) { d.Go(10); }, "90"},
        {"added to", [](CPeriod& d) { d.Add(0, 1); }, "100"},
        {"set as a number", [](CPeriod& d) { d.Put(100); }, "100"},
        {"set to Inf", [](CPeriod& d) { d.Put(-1); }, "Inf"},
        {"converted",
         [](CPeriod& d) {
             TclObjPtr seven(Tcl_NewIntObj(7));
             d.Convert(seven.get());
         },
         "7"},
    };
    for (const auto& c : cases) {
        CPeriod date;
        TclObjPtr given(Tcl_NewStringObj(text, -1));
        ASSERT_EQ(date.Put(given.get()), 0);
        c.op(date);
        EXPECT_STREQ(Tcl_GetString(date.GetHeldObj().get()), c.held) << c.what;
    }
}

// A second date_Init replaces the interpreter; deleting the old one then does
// not forget the new one.
TEST(DateTclNoInterp, LaterInitReplacesTheInterpreter) {
    Tcl_FindExecutable(nullptr);
    Tcl_Interp* first = Tcl_CreateInterp();
    Tcl_Interp* second = Tcl_CreateInterp();
    ASSERT_EQ(Tcl_Init(second), TCL_OK);
    date_Init(first);
    date_Init(second);
    Tcl_DeleteInterp(first);
    long long seconds = 0;
    EXPECT_TRUE(ScanDateText("1970-01-02 00:00:00 UTC", &seconds));
    EXPECT_EQ(seconds, 86400);
    Tcl_DeleteInterp(second);
    EXPECT_FALSE(ScanDateText("1970-01-02 00:00:00 UTC", &seconds));
}

}  // namespace
