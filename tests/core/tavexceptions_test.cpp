/*
 * Checks how exceptions thrown in a command become a Tcl error code and a result text. Each case
 * throws from a lambda, Translate catches it and lets handleExceptions write to the interpreter,
 * and the full text is compared. Messages are mostly appended to a result already present, so
 * cases that run in one interpreter reset it in between, except where replacing or keeping the old
 * text is the point.
 */
#include <gtest/gtest.h>
#include <tcl.h>

#include <stdexcept>
#include <string>

#include "tavexceptions.h"

namespace {

using namespace tav;

class HandleExceptions : public ::testing::Test {
  protected:
    void SetUp() override { interp = Tcl_CreateInterp(); }
    void TearDown() override { Tcl_DeleteInterp(interp); }

    // Throws through f, translates, and returns the result text.
    template <typename F>
    std::string Translate(F f, int objc = 3) {
        // New Tcl objects start without references. Taking one for each word here and dropping it
        // at the end keeps them alive for the call and frees them afterwards.
        Tcl_Obj* words[3] = {Tcl_NewStringObj("machine", -1), Tcl_NewStringObj("count", -1),
                             Tcl_NewStringObj("x", -1)};
        for (auto* w : words) Tcl_IncrRefCount(w);
        int code = TCL_OK;
        try {
            f();
        } catch (...) {
            // The exception is not passed on as an argument, so the call has to stand inside the
            // catch block, where it is still the current one.
            code = handleExceptions(interp, words, objc);
        }
        // code starts as TCL_OK, so an f that throws nothing fails here too.
        EXPECT_EQ(code, TCL_ERROR);
        for (auto* w : words) Tcl_DecrRefCount(w);
        return Tcl_GetStringResult(interp);
    }

    Tcl_Interp* interp = nullptr;
};

TEST_F(HandleExceptions, Messages) {
    EXPECT_EQ(Translate([] { throw IndexOutOfRangeException(1, 0); }),
              "index out of range: index should be in range of 1...0");
    Tcl_ResetResult(interp);
    EXPECT_EQ(Translate([] { throw IndexOutOfRangeException("index2", 3, 4); }),
              "index out of range: index2 should be in range of 3...4");
    Tcl_ResetResult(interp);
    EXPECT_EQ(Translate([] { throw InternalErrorException("step must not be less than 0"); }),
              "internal error: step must not be less than 0");
    Tcl_ResetResult(interp);
    EXPECT_EQ(Translate([] { throw std::invalid_argument("Time must not be Inf"); }),
              "invalid argument: Time must not be Inf");
    Tcl_ResetResult(interp);
    EXPECT_EQ(Translate([] { throw UnknownCommandException("name"); }), "unknown command \"name\"");
    Tcl_ResetResult(interp);
    // A type without a text of its own gets the general message.
    EXPECT_EQ(Translate([] { throw 42; }), "error occured");
    Tcl_ResetResult(interp);
    Tcl_Obj* v = Tcl_NewStringObj("99999999999", -1);
    Tcl_IncrRefCount(v);
    EXPECT_EQ(Translate([v] { throw IntegerOverflowException(v, 2147483647); }),
              "integer overflow error: 99999999999 must be less or equal than 2147483647");
    Tcl_DecrRefCount(v);
}

TEST_F(HandleExceptions, NullpointerResetsResult) {
    // This message replaces the old result instead of being appended. A line of -1 leaves out the
    // line part.
    Tcl_SetResult(interp, (char*)"old", TCL_STATIC);
    EXPECT_EQ(Translate([] { throw NullpointerException("ListAppend", 363); }),
              "fatal error, invalid memory access in ListAppend in line 363");
    Tcl_ResetResult(interp);
    EXPECT_EQ(Translate([] { throw NullpointerException("StoreData", -1); }),
              "fatal error, invalid memory access in StoreData");
}

TEST_F(HandleExceptions, AppendsBehindExistingResult) {
    Tcl_SetResult(interp, (char*)"lib: ", TCL_STATIC);
    EXPECT_EQ(Translate([] { throw InternalErrorException("x"); }), "lib: internal error: x");
}

TEST_F(HandleExceptions, PlainTexts) {
    EXPECT_EQ(Translate([] { throw "object-limit reached"; }), "object-limit reached");
    Tcl_SetResult(interp, (char*)"kept", TCL_STATIC);
    // An empty text adds nothing, and the result that was there stays.
    EXPECT_EQ(Translate([] { throw ""; }), "kept");
    static char modifiable[] = "modifiable text";
    Tcl_ResetResult(interp);
    EXPECT_EQ(Translate([] { throw static_cast<char*>(modifiable); }), "modifiable text");
    // The length of 5000 shows that a long text arrives uncut.
    std::string long_text(5000, 'x');
    Tcl_ResetResult(interp);
    EXPECT_EQ(Translate([&] { throw long_text; }), long_text);
}

TEST_F(HandleExceptions, WrongNumArgs) {
    // The number says how many words of the call are repeated before the usage. Of three words, -5
    // repeats the same two as 2 does. No reset is needed between the cases, since this message
    // replaces the result.
    EXPECT_EQ(Translate([] { throw WrongNumArgsException("name", 2); }),
              "wrong # args: should be \"machine count name\"");
    EXPECT_EQ(Translate([] { throw WrongNumArgsException("name", -5); }),
              "wrong # args: should be \"machine count name\"");
    // empty usage: the words alone, no trailing blank
    EXPECT_EQ(Translate([] { throw WrongNumArgsException("", 2); }),
              "wrong # args: should be \"machine count\"");
    // never repeats more words than the call had
    EXPECT_EQ(Translate([] { throw WrongNumArgsException("", 2); }, 1),
              "wrong # args: should be \"machine\"");
}

}  // namespace
