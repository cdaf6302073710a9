// Value conversions of the command layer, driven with a real interpreter.
#include <gtest/gtest.h>
#include <tcl.h>

#include <string>

#include "ccommon.h"
#include "cconv.h"
#include "engine_fixture.h"

namespace {

using namespace tav;

// Fixture for the conversion tests, on top of the interpreter that EngineTest provides. Some
// converters report failure by return code and others by throwing, and Try turns both into one
// string, so a table row can state the expected outcome without knowing which way it arrives.
class Conv : public EngineTest {
  protected:
    // Runs f with the text as a Tcl value; returns "ok" or the error text.
    template <typename F>
    std::string Try(const char* text, F f) {
        // Clears what an earlier call left behind, so that a text found in the result afterwards
        // comes from this conversion. The check for an empty result in OutputsStatesUnits depends
        // on it.
        Tcl_ResetResult(interp);
        Tcl_Obj* v = Tcl_NewStringObj(text, -1);
        // A new Tcl value starts with a count of zero. Holding a reference keeps it alive if the
        // converter takes and drops one of its own.
        Tcl_IncrRefCount(v);
        std::string answer = "ok";
        try {
            if (f(v) != TCL_OK) answer = Tcl_GetStringResult(interp);
        } catch (...) {
            // Must run inside the catch block, while the exception is still the current one. It
            // leaves the message in the interpreter's result, which the next line reads.
            handleExceptions(interp, nullptr, 0);
            answer = Tcl_GetStringResult(interp);
        }
        // Reached on the failing paths too, since the catch takes every exception type. The answer
        // is already a copy in a std::string, so it does not depend on the value released here.
        Tcl_DecrRefCount(v);
        return answer;
    }
};

// The output starts at 7, so a 7 in the value column means that a failed conversion left the
// caller's variable untouched. Negative numbers are accepted here and become -1, the same value
// that "Inf" gives: "-5" reads as -1. The word is case sensitive, and one past INT64_MAX is
// refused, not wrapped.
TEST_F(Conv, Time64) {
    struct Case {
        const char* text;
        const char* answer;
        long long value;
    } cases[] = {
        {"0", "ok", 0},
        {"3600", "ok", 3600},
        {"Inf", "ok", -1},
        {"-5", "ok", -1},
        {"9223372036854775807", "ok", INT64_MAX},
        {"9223372036854775808", "error: expected time value but got 9223372036854775808", 7},
        {"0xFFFFFFFFFFFFFFFF", "error: expected time value but got 0xFFFFFFFFFFFFFFFF", 7},
        {"inf", "error: expected time value but got inf", 7},
        {"abc", "error: expected time value but got abc", 7},
        {"1e3", "error: expected time value but got 1e3", 7},
    };
    for (const Case& c : cases) {
        long long out = 7;
        EXPECT_EQ(Try(c.text,
                      [&](Tcl_Obj* v) {
                          // The return code is fixed at TCL_OK because this converter reports
                          // failure by throwing. The error texts in the table therefore arrive
                          // through the catch in Try.
                          tclObj2Time(interp, v, &out);
                          return TCL_OK;
                      }),
                  c.answer)
            << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
}

// The 32-bit reading is stricter than the 64-bit one: -1 still means Inf, but -2 is refused where
// the 64-bit form would store -1. The message depends on the size of the number. Up to 4294967295
// in magnitude it names the limit that was broken, and from 4294967296 on the text is reported as
// no time value at all.
TEST_F(Conv, Time32JudgedByValue) {
    struct Case {
        const char* text;
        const char* answer;
        int value;
    } cases[] = {
        {"2147483647", "ok", 2147483647},
        {"-1", "ok", -1},
        {"Inf", "ok", -1},
        {"-2", "invalid argument: time must be greater or equal 0", 7},
        {"-4294967295", "invalid argument: time must be greater or equal 0", 7},
        {"2147483648", "integer overflow error: 2147483648 must be less or equal than 2147483647",
         7},
        {"4294967295", "integer overflow error: 4294967295 must be less or equal than 2147483647",
         7},
        {"4294967296", "error: expected time value but got 4294967296", 7},
        {"-4294967296", "error: expected time value but got -4294967296", 7},
        {"99999999999999999999999", "error: expected time value but got 99999999999999999999999",
         7},
        {"x", "error: expected time value but got x", 7},
    };
    for (const Case& c : cases) {
        int out = 7;
        EXPECT_EQ(Try(c.text,
                      [&](Tcl_Obj* v) {
                          // The type of the output pointer selects the 32-bit conversion; the call
                          // is otherwise the same as in Time64.
                          tclObj2Time(interp, v, &out);
                          return TCL_OK;
                      }),
                  c.answer)
            << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
}

// The last argument decides which number is written as Inf. With true it is -1, and MAXTIME comes
// out as plain digits; with false it is MAXTIME, with MINTIME as -Inf, and -1 stays a number.
TEST_F(Conv, TimeToText) {
    char buf[kConvBufferSize];
    EXPECT_STREQ(ttoa(-1LL, buf, true), "Inf");
    EXPECT_STREQ(ttoa(-1LL, buf, false), "-1");
    EXPECT_STREQ(ttoa(MAXTIME, buf, false), "Inf");
    EXPECT_STREQ(ttoa(MINTIME, buf, false), "-Inf");
    EXPECT_STREQ(ttoa(MAXTIME, buf, true), "9223372036854775807");
    // INT64_MIN is not MINTIME: it is written in digits, next to the -Inf of the line for MINTIME.
    // The 32-bit pair below behaves alike, where -INT32_MAX is still an ordinary number.
    EXPECT_STREQ(ttoa(static_cast<long long>(INT64_MIN), buf, false), "-9223372036854775808");
    EXPECT_STREQ(ttoa(MINTIME32, buf, false), "-Inf");
    EXPECT_STREQ(ttoa(MAXTIME32, buf, false), "Inf");
    EXPECT_STREQ(ttoa(-INT32_MAX, buf, false), "-2147483647");
    EXPECT_STREQ(ttoa(42, buf, true), "42");
}

// The rows show how the flags combine. With 128 set, fractions are read, so "2.5" fails with 1 but
// passes with 129, which is 128 + 1. With 1 set, Inf is allowed and a negative number turns into
// it; with 2 set, job is allowed. A known word that the flags exclude gets the number error, while
// an unknown word gets the list of options.
TEST_F(Conv, Space) {
    struct Case {
        const char* text;
        int flags;
        const char* answer;
        const char* written;
    } cases[] = {
        {"2.5", 1, "bad option \"2.5\": must be Inf or job", nullptr},
        {"2.5", 129, "ok", "2.5"},
        {"3", 1, "ok", "3"},
        {"job", 129, "expected floating-point number but got \"job\"", nullptr},
        {"job", 130, "ok", "job"},
        {"-3", 128, "error: value must not be less than 0", nullptr},
        {"-3", 129, "ok", "Inf"},
        {"Inf", 1, "ok", "Inf"},
        {"Inf", 129, "ok", "Inf"},
        {"Inf", 2, "expected integer but got \"Inf\"", nullptr},
        {"job", 1, "expected integer but got \"job\"", nullptr},
        {"j", 2, "ok", "job"},
        {"xyz", 129, "bad option \"xyz\": must be Inf or job", nullptr},
        {"3000000000", 1, "bad option \"3000000000\": must be Inf or job", nullptr},
    };
    for (const Case& c : cases) {
        double out = 0;
        EXPECT_EQ(Try(c.text, [&](Tcl_Obj* v) { return tclObj2Space(interp, v, &out, c.flags); }),
                  c.answer)
            << c.text << " " << c.flags;
        // Failing rows have no written form. The others are written back with the flags they were
        // read with, which shows the normal form: "-3" returns as "Inf" and the abbreviation "j"
        // as "job".
        if (c.written) {
            Tcl_Obj* w = space2tclObj(out, c.flags);
            Tcl_IncrRefCount(w);
            EXPECT_STREQ(Tcl_GetString(w), c.written) << c.text;
            Tcl_DecrRefCount(w);
        }
    }
    // Without 128 the value is cut to an integer, not rounded: 7.9 gives 7, not 8.
    Tcl_Obj* t = space2tclObj(7.9, 1);
    Tcl_IncrRefCount(t);
    EXPECT_STREQ(Tcl_GetString(t), "7");
    Tcl_DecrRefCount(t);
}

TEST_F(Conv, EventTypes) {
    EventType t = EvNone;
    // "tu" begins both turnon and turnoff, so it is refused. The message lists the words in table
    // order, which differs from the order of the codes checked further down.
    EXPECT_EQ(
        Try("tu",
            [&](Tcl_Obj* v) {
                tclObj2EvType(interp, v, &t);
                return TCL_OK;
            }),
        "ambiguous event type \"tu\": must be stop, start, clock, ready, forward, split, "
        "child, merge, parent, transf, leave, enter, stack, supply, failure, repair, turnon, "
        "turnoff, jobfailure, jobrepair, jobon, joboff, block, unblock, create, kill, or init");
    // One letter more than the shared "turno" makes the abbreviation unique, so it is accepted.
    EXPECT_EQ(Try("turnof",
                  [&](Tcl_Obj* v) {
                      tclObj2EvType(interp, v, &t);
                      return TCL_OK;
                  }),
              "ok");
    EXPECT_EQ(t, EvTurnOff);
    // Empty text would be a prefix of every word, yet it reads as EvNone instead of being
    // ambiguous. The variable still holds EvTurnOff from the step before, so the check proves that
    // it is written.
    EXPECT_EQ(Try("",
                  [&](Tcl_Obj* v) {
                      tclObj2EvType(interp, v, &t);
                      return TCL_OK;
                  }),
              "ok");
    EXPECT_EQ(t, EvNone);
    // every word reads back as the code that writes it, "block" as 20
    for (int i = 0; evTypeWords[i]; i++) {
        char buf[kConvBufferSize];
        // The two tables run in parallel, a word and its code at the same index, and a null
        // pointer ends the words. An entry added to one needs its partner in the other.
        EXPECT_STREQ(evtype2a(evTypeCodes[i], buf), evTypeWords[i]);
    }
    char buf[kConvBufferSize];
    // the written word of each code, 0 to 28, as the log files hold them
    std::string written;
    // Each word is copied into a string before the next call reuses the buffer.
    for (int code = EvNone; code <= EvInit; code++)
        written += std::string(evtype2a(code, buf)) + "|";
    // The position in this text is the code, starting with the empty word of code 0. "block"
    // stands at both 8 and 20, so reading that word back can give just one of the two.
    EXPECT_EQ(written,
              "|start|stop|clock|forward|ready|split|child|block|merge|parent|transf|leave|enter|"
              "stack|supply|failure|repair|turnon|turnoff|block|unblock|jobfailure|jobrepair|jobon|"
              "joboff|create|kill|init|");
    EXPECT_STREQ(evtype2a(EvSplitStop, buf), "block");
    EXPECT_STREQ(evtype2a(0, buf), "");
    EXPECT_STREQ(evtype2a(99, buf), "");
    // Codes outside the table give "error" at both ends, whereas evtype2a answers an unknown code
    // with empty text.
    EXPECT_STREQ(transfer2a(31, buf), "error");
    EXPECT_STREQ(transfer2a(-1, buf), "error");
    EXPECT_STREQ(transfer2a(30, buf), "setup");
    EXPECT_STREQ(transfer2a(29, buf), "constrainterror");
}

// These words must match in full and in case, unlike the event types: "norm" and "bal" are refused
// although they are unambiguous prefixes.
TEST_F(Conv, ExactWords) {
    InputStrategy s = IsPctrl;
    EXPECT_EQ(Try("Normal", [&](Tcl_Obj* v) { return tclObj2QInput(interp, v, &s); }),
              "wrong input strategy: \"Normal\"");
    EXPECT_EQ(Try("normal", [&](Tcl_Obj* v) { return tclObj2QInput(interp, v, &s); }), "ok");
    EXPECT_EQ(s, IsNormal);
    EXPECT_EQ(Try("norm", [&](Tcl_Obj* v) { return tclObj2QInput(interp, v, &s); }),
              "wrong input strategy: \"norm\"");
    BranchType b = BtSort;
    EXPECT_EQ(Try("balance", [&](Tcl_Obj* v) { return tclObj2BType(interp, v, &b); }), "ok");
    EXPECT_EQ(b, BtBalance);
    EXPECT_EQ(Try("bal", [&](Tcl_Obj* v) { return tclObj2BType(interp, v, &b); }),
              "wrong branch type: \"bal\"");
    char buf[kConvBufferSize];
    EXPECT_STREQ(qin2a(0, buf), "unknown");
    EXPECT_STREQ(qin2a(IsEdd, buf), "edd");
    EXPECT_STREQ(btype2a(5, buf), "unknown");
    EXPECT_STREQ(objtype2a(0, buf), "");
    // 4 lies between codes that have a word, so the known codes are not one unbroken range. Code 0
    // is a case of its own and gives empty text, not "unknown".
    EXPECT_STREQ(objtype2a(4, buf), "unknown");
    EXPECT_STREQ(objtype2a(16, buf), "cost");
    EXPECT_STREQ(objtype2a(17, buf), "unknown");
}

// Covers converters that differ in how they treat abbreviations, empty text and unknown words;
// some report no error at all.
TEST_F(Conv, OutputsStatesUnits) {
    int out = 0;
    EXPECT_EQ(Try("a", [&](Tcl_Obj* v) { return tclObj2QOutput(interp, v, &out); }), "ok");
    EXPECT_EQ(out, -1);
    EXPECT_EQ(Try("first", [&](Tcl_Obj* v) { return tclObj2QOutput(interp, v, &out); }), "ok");
    EXPECT_EQ(out, 1);
    EXPECT_EQ(Try("5", [&](Tcl_Obj* v) { return tclObj2QOutput(interp, v, &out); }), "ok");
    EXPECT_EQ(out, 5);
    EXPECT_EQ(Try("x", [&](Tcl_Obj* v) { return tclObj2QOutput(interp, v, &out); }),
              "bad option \"x\": must be all or first");
    // Reading "all" stores -1, but -3 is written as "all" too.
    EXPECT_STREQ(Tcl_GetString(qout2tclobj(-3)), "all");
    // Cut to 32 bits, 3000000000 would become -1294967296 and 4294967295 would become -1, both
    // negative and so easily taken for "all". They have to be refused instead.
    for (const char* wraps : {"3000000000", "4294967295", "-2147483649"})
        EXPECT_EQ(Try(wraps, [&](Tcl_Obj* v) { return tclObj2QOutput(interp, v, &out); }),
                  "integer value too large to represent")
            << wraps;

    StationJobState sj = SjReady;
    EXPECT_EQ(Try("bogus", [&](Tcl_Obj* v) { return tclObj2StationJobState(interp, v, &sj); }),
              "ok");
    // An unknown word is no error here: the call succeeds with SjBusyType and leaves no message,
    // so a caller has to look at the value.
    EXPECT_EQ(sj, SjBusyType);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "");
    EXPECT_EQ(Try("se", [&](Tcl_Obj* v) { return tclObj2StationJobState(interp, v, &sj); }), "ok");
    EXPECT_EQ(sj, SjSetup);
    StationState ss = SsEmpty;
    EXPECT_EQ(Try("r", [&](Tcl_Obj* v) { return tclObj2StationState(interp, v, &ss); }), "ok");
    EXPECT_EQ(static_cast<int>(ss), 6);  // ambiguous: ready, rab
    // The code that the ambiguous "r" produced has no word, and the answer is a null pointer. It
    // must be checked before use as a Tcl value.
    EXPECT_EQ(stationState2tclObj(6), nullptr);
    EXPECT_STREQ(Tcl_GetString(stationState2tclObj(SsRab)), "rab");

    SplitMergeType sm = SmNone;
    EXPECT_EQ(Try("q", [&](Tcl_Obj* v) { return obj2SplitType(interp, v, &sm); }), "ok");
    EXPECT_EQ(sm, SmQuantity);
    EXPECT_EQ(Try("", [&](Tcl_Obj* v) { return obj2SplitType(interp, v, &sm); }), "ok");
    EXPECT_EQ(sm, SmNone);
    SpaceType u = SpaceSize;
    // Empty text means none for the split type above, but units have no such value. It is a prefix
    // of both words and therefore ambiguous.
    EXPECT_EQ(Try("", [&](Tcl_Obj* v) { return obj2Unit(interp, v, &u); }),
              "ambiguous unit \"\": must be size or quantity");
    // JsNone gives an empty Tcl value, not a null pointer as station state 6 does.
    Tcl_Obj* none = jobState2tclObj(JsNone);
    Tcl_IncrRefCount(none);
    EXPECT_STREQ(Tcl_GetString(none), "");
    Tcl_DecrRefCount(none);
}

// Indices count from 1 and both ends are included. An empty collection is refused first, whatever
// the indices are. Then the first index is held to 1...count and the last to first...count, so
// with 4 elements and indices 3 and 2 the message names the range 3...4.
TEST_F(Conv, VerifyIndices) {
    struct Case {
        long long count, first, last;
        const char* answer;
    } cases[] = {
        {0, 1, 1, "error: no elements are included"},
        {4, 0, 2, "index out of range: index1 should be in range of 1...4"},
        {4, 3, 2, "index out of range: index2 should be in range of 3...4"},
        {4, 2, 5, "index out of range: index2 should be in range of 2...4"},
        {4, 4, 4, "ok"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Try("",
                      [&](Tcl_Obj*) {
                          VerifyIndices(interp, c.count, c.first, c.last);
                          return TCL_OK;
                      }),
                  c.answer);
    }
}

// Each list element is run as a script of its own. An error ends the run: "a" was set before it,
// and "c", which comes after it, does not exist.
TEST_F(Conv, EvalCommandList) {
    Tcl_Obj* list = Tcl_NewStringObj("{set ::a 1} {error boom} {set ::c 3}", -1);
    Tcl_IncrRefCount(list);
    EXPECT_EQ(tcl_EvalCommandList(interp, list), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "boom");
    EXPECT_NE(Tcl_GetVar(interp, "a", TCL_GLOBAL_ONLY), nullptr);
    EXPECT_EQ(Tcl_GetVar(interp, "c", TCL_GLOBAL_ONLY), nullptr);
    Tcl_DecrRefCount(list);
    // break goes on; the result is the last script's
    list = Tcl_NewStringObj("break {set ::d 4}", -1);
    Tcl_IncrRefCount(list);
    EXPECT_EQ(tcl_EvalCommandList(interp, list), TCL_OK);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "4");
    Tcl_DecrRefCount(list);
    // a script that shimmers its own list away
    Tcl_SetVar(interp, "L", "{set ::L 5; expr {$::L + 1}} {set ::e 1}", TCL_GLOBAL_ONLY);
    list = Tcl_GetVar2Ex(interp, "L", nullptr, TCL_GLOBAL_ONLY);
    // The test takes no reference, so the variable L is the owner of this list. The first script
    // overwrites L and drops that reference, so the evaluator has to hold the list itself. The
    // result 1 comes from the second script; had the run ended after the first, it would be 6.
    EXPECT_EQ(tcl_EvalCommandList(interp, list), TCL_OK);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "1");
    list = Tcl_NewStringObj("{", -1);
    Tcl_IncrRefCount(list);
    // Text that does not parse as a list fails with Tcl's own message.
    EXPECT_EQ(tcl_EvalCommandList(interp, list), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "unmatched open brace in list");
    Tcl_DecrRefCount(list);
}

// The keyword objects: pinned by the entry, so a result that is one of them
// outlives the reset of the result.
TEST_F(Conv, KeywordObjects) {
    int count = 0;
// TAV_KEYWORDS applies the given macro to its entries, so this expands to one increment per
// keyword. Adding or removing a keyword changes the expected number below.
#define TAV_COUNT_KEYWORD(suffix, word) count++;
    TAV_KEYWORDS(TAV_COUNT_KEYWORD)
#undef TAV_COUNT_KEYWORD
    EXPECT_EQ(count, 131);
    // Several names do not match their text, for example OBJ_SET holds "ldd" and OBJ_NET holds
    // "need". The table pins the words, since the names are no guide to them.
    struct {
        Tcl_Obj* obj;
        const char* word;
    } named[] = {{OBJ_, ""},
                 {OBJ_INF, "Inf"},
                 {OBJ_OBJCONTEXT, "::"},
                 {OBJ_1STREADY, "ready1st"},
                 {OBJ_SET, "ldd"},
                 {OBJ_FET, "edd"},
                 {OBJ_FBT, "esd"},
                 {OBJ_STOCH, "distrib"},
                 {OBJ_SOURCE, "src"},
                 {OBJ_NET, "need"},
                 {OBJ_MAXIDLETIME, "maxidletime"}};
    for (auto& k : named) EXPECT_STREQ(Tcl_GetString(k.obj), k.word);
    Tcl_SetObjResult(interp, OBJ_INF);
    Tcl_ResetResult(interp);
    // Setting the result added a reference and the reset dropped it again. What remains is the
    // entry's own; without it the object would have been freed by now.
    EXPECT_GE(OBJ_INF->refCount, 1);
    EXPECT_STREQ(Tcl_GetString(OBJ_INF), "Inf");
}

// Takes the codes 9 to 13 and 32. 0 is not a space, so a scan that skips spaces stops at the end
// of a string, and codes above 127 such as 160 are not spaces either.
TEST(Common, IsSpace) {
    for (int c : {9, 10, 11, 12, 13, 32}) EXPECT_TRUE(is_space(c)) << c;
    for (int c : {0, 8, 14, 31, 33, 160, 255, 97}) EXPECT_FALSE(is_space(c)) << c;
}

}  // namespace
