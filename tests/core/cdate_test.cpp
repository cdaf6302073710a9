// The Tcl conversions of dates and the date sub-grammar, driven through a test
// command "d" that hands its words to DateCmd like the stop command does.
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


TEST_F(DateTcl, WrongNumberOfWords) {
    const ScriptCase cases[] = {
        {"d + 10 20", TCL_ERROR, "wrong # args: should be \"d + time\""},
        {"d add", TCL_ERROR, "wrong # args: should be \"d add time\""},
        {"d in", TCL_ERROR, "wrong # args: should be \"d in time\""},
        {"d value 1", TCL_ERROR, "wrong # args: should be \"d value\""},
        {"d validate", TCL_ERROR, "wrong # args: should be \"d validate time\""},
        {"d validate 1 2", TCL_ERROR, "wrong # args: should be \"d validate time\""},
    };
    RunCases(cases);

    // a caller whose position lies beyond its words
    Tcl_Obj* word = Tcl_NewStringObj("d", -1);
    Tcl_IncrRefCount(word);
    EXPECT_EQ(DateCmd(&stopDate, interp, 2, 1, &word), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "wrong # args: should be \"d ?value?\"");
    Tcl_DecrRefCount(word);
}

TEST_F(DateTcl, RefusedValuesLeaveTheDate) {
    const ScriptCase cases[] = {
        {"d 3600", TCL_OK, "3600"},
        {"d inf", TCL_ERROR, "unable to convert date-time string \"inf\""},
        {"d xyz", TCL_ERROR, "unable to convert date-time string \"xyz\""},
        {"d {2040-01-01 00:00:00 UTC}", TCL_ERROR,
         "unable to convert date-time string \"2040-01-01 00:00:00 UTC\""},
        {"d {1969-12-31 00:00:00 UTC}", TCL_ERROR,
         "unable to convert date-time string \"1969-12-31 00:00:00 UTC\""},
        {"d add xyz", TCL_ERROR, "expected period format but got \"xyz\""},
        {"d in xyz", TCL_ERROR, "expected period format but got \"xyz\""},
        {"d foo bar", TCL_ERROR,
         "bad option \"foo\": must be add, subtract, +, -, in, before, validate, or value"},
        {"d", TCL_OK, "3600"},
    };
    RunCases(cases);
    EXPECT_EQ(stopDate.Get(), 3600);
}

TEST_F(DateTcl, StopDateRefusesShiftsBeforeWatch) {
    Watch = 500;
    const ScriptCase cases[] = {
        {"d 480", TCL_OK, "480"},
        {"d add 10", TCL_ERROR, "can not add \"10\""},
        {"d + 10", TCL_ERROR, "can not add \"10\""},
        {"d 600", TCL_OK, "600"},
        {"d subtract 200", TCL_ERROR, "can not subtract \"200\""},
        {"d - 200", TCL_ERROR, "can not subtract \"200\""},
        {"d", TCL_OK, "600"},
        {"d 9223372036854775807", TCL_OK, "9223372036854775807"},
        {"d add 1", TCL_ERROR, "integer overflow error: 1 must be less or equal than 0"},
        {"d value", TCL_OK, "9223372036854775807"},
    };
    RunCases(cases);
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

TEST_F(DateTcl, ReadSetShiftAndValidate) {
    const ScriptCase cases[] = {
        {"d", TCL_OK, "Inf"},
        {"d value", TCL_OK, "-1"},
        {"d 3600", TCL_OK, "3600"},
        {"d value", TCL_OK, "3600"},
        {"d Inf", TCL_OK, "Inf"},
        {"d -5", TCL_OK, "Inf"},
        {"d value", TCL_OK, "-1"},
        {"d 3600", TCL_OK, "3600"},
        {"d add 60", TCL_OK, "3660"},
        {"d + 60", TCL_OK, "3720"},
        {"d - 20", TCL_OK, "3700"},
        {"d subtract 4000", TCL_OK, "0"},  // not Inf: the run must still end
        {"d ad Inf", TCL_OK, "Inf"},
        {"d 5000000000", TCL_OK, "5000000000"},
        {"d value", TCL_OK, "5000000000"},
        {"d validate 10", TCL_OK, "1"},
        {"d validate {1970-01-02 00:00:00 UTC}", TCL_OK, "1"},
        {"d validate xyz", TCL_OK, "0"},
        {"d validate -3", TCL_OK, "1"},
        {"d", TCL_OK, "5000000000"},
    };
    RunCases(cases);

    Watch = 50;
    const ScriptCase fromWatch[] = {
        {"d in 100", TCL_OK, "150"},
        {"d before 100", TCL_OK, "0"},
        {"d before 20", TCL_OK, "30"},
        {"d in Inf", TCL_OK, "Inf"},
        {"d before Inf", TCL_OK, "0"},
    };
    RunCases(fromWatch);
}

TEST_F(DateTcl, DateTextReadsBackAsWrittenOnceShown) {
    // never shown: the seconds
    ASSERT_EQ(Run("d {1970-01-02 00:00:00 UTC}"), std::make_pair(TCL_OK, std::string("86400")));
    // shown since the last change: the text as given
    const ScriptCase cases[] = {
        {"d {1970-01-03 00:00:00 UTC}", TCL_OK, "1970-01-03 00:00:00 UTC"},
        {"d", TCL_OK, "1970-01-03 00:00:00 UTC"},
        {"d value", TCL_OK, "172800"},
        {"d add 0", TCL_OK, "172800"},
        {"d 0x10", TCL_OK, "0x10"},
        {"d value", TCL_OK, "16"},
        {"d -7", TCL_OK, "Inf"},
    };
    RunCases(cases);
}

TEST_F(DateTcl, DateTextIsOneWordNeverAScript) {
    const ScriptCase cases[] = {
        {"d {[set ::hit 1]}", TCL_ERROR, "unable to convert date-time string \"[set ::hit 1]\""},
        {"d {$::hit}", TCL_ERROR, "unable to convert date-time string \"$::hit\""},
        {"d validate {[set ::hit 1]}", TCL_OK, "0"},
        {"info exists ::hit", TCL_OK, "0"},
    };
    RunCases(cases);
}

TEST_F(DateTcl, LongWordsAreCutInMessages) {
    std::string script = "d " + std::string(400, 'x');
    auto [code, result] = Run(script.c_str());
    EXPECT_EQ(code, TCL_ERROR);
    EXPECT_EQ(result.size(), 255u);
    EXPECT_EQ(result.rfind("unable to convert date-time string \"xxx", 0), 0u);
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
