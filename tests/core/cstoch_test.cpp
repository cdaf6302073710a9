// The distribution value seen from C++, as a holder uses it: conversion and
// read-back, the ownership of anonymous and named distributions, and the
// value check with its messages and fault positions.
#include <gtest/gtest.h>
#include <tcl.h>

#include <string>
#include <vector>

#include "ccommon.h"
#include "engine_fixture.h"
#include "cobject.h"
#include "csearch.h"
#include "cstoch.h"
#include "distrib.h"
#include "property.h"

namespace {

using namespace tav;

// Fixture for one round trip: Convert takes text through GetDistribFromObject, and Text takes the
// distribution back through GetObjFromDistrib. Neither helper takes a reference on the
// distribution, so a test that receives an anonymous one has to IncRef and DecRef it itself, or it
// stays behind in DistribObjAdmin.
class StochValue : public EngineTest {
  protected:
    CDistrib* Named(const char* name) { return static_cast<CDistrib*>(Get_Object(interp, name)); }

    // Converts text as a holder's command would; errors come back as the
    // message, with status TCL_ERROR.
    int Convert(const char* text, CDistrib** out, std::string* message) {
        Tcl_Obj* value = Tcl_NewStringObj(text, -1);
        Tcl_IncrRefCount(value);
        int code = TCL_ERROR;
        try {
            code = GetDistribFromObject(interp, value, out);
        } catch (...) {
            code = handleExceptions(interp, nullptr, 0);
        }
        Tcl_DecrRefCount(value);
        *message = Tcl_GetStringResult(interp);
        return code;
    }
    // The Tcl form of a held distribution as text ("<null>" for none).
    static std::string Text(CDistrib* d) {
        Tcl_Obj* value = GetObjFromDistrib(d);
        if (!value) return "<null>";
        // The object may be new with a count of 0 or shared with others; taking and dropping one
        // reference suits both, and the text is copied before the drop, which may free it.
        Tcl_IncrRefCount(value);
        std::string r = Tcl_GetString(value);
        Tcl_DecrRefCount(value);
        return r;
    }
};

// The canonical text has the full type word and each parameter as a floating-point number: "exp 3"
// reads back as "exponential 3.0", and a lone number such as 0x10 as "deterministic 16.0".
TEST_F(StochValue, InlineValuesReadBackCanonical) {
    struct Case {
        const char* value;
        const char* canonical;
    };
    const Case cases[] = {
        {"5", "deterministic 5.0"},
        {" 7 ", "deterministic 7.0"},
        {"-2.5", "deterministic -2.5"},
        {"0x10", "deterministic 16.0"},
        {"{5}", "deterministic 5.0"},
        {"exp 3", "exponential 3.0"},
        {"{u} 1 2", "uniform 1.0 2.0"},
        {"normal 5 1", "normal 5.0 1.0"},
        {"hyper 1 2 5", "hypergeometric 1.0 2.0 5.0"},
        {"list 0 1 2 3", "list 0.0 1.0 2.0 3.0"},
        {"select 4", "select 4.0"},
    };
    const int before = CAdmin::Count(DistribObjAdmin);
    for (const Case& c : cases) {
        // A stale result is planted first, so the empty message checked below proves that a
        // successful conversion clears it.
        Tcl_SetResult(interp, const_cast<char*>("left over"), TCL_STATIC);
        CDistrib* d = nullptr;
        std::string message;
        ASSERT_EQ(Convert(c.value, &d, &message), TCL_OK) << c.value << ": " << message;
        ASSERT_NE(d, nullptr) << c.value;
        EXPECT_EQ(message, "") << c.value;
        EXPECT_TRUE(DistribObjAdmin->Has(d)) << c.value;
        EXPECT_EQ(d->RefCount(), 0) << c.value;
        EXPECT_EQ(Text(d), c.canonical) << c.value;
        // the holder's reference is its ownership: dropping it destroys
        ObjRef ref(d);
        // The count goes from 0 to 1 and back, and the drop destroys the object. From then on d
        // dangles, so the question goes to ref, which was made while d was alive.
        d->IncRef();
        CDistrib::DecRef(d);
        EXPECT_FALSE(ref.IsAlive()) << c.value;
    }
    EXPECT_EQ(CAdmin::Count(DistribObjAdmin), before);
}

// White space alone is a valid value that means no distribution: the status is TCL_OK and the
// pointer null. In the other direction a null pointer has neither a Tcl form nor a value list.
TEST_F(StochValue, EmptyValuesAreNoDistribution) {
    for (const char* text : {"", " ", "\n"}) {
        auto* d = reinterpret_cast<CDistrib*>(this);  // must be overwritten
        std::string message;
        ASSERT_EQ(Convert(text, &d, &message), TCL_OK) << '"' << text << '"';
        EXPECT_EQ(d, nullptr);
    }
    EXPECT_EQ(GetObjFromDistrib(nullptr), nullptr);
    EXPECT_EQ(DistribGetValueList(nullptr), nullptr);
}

// Reading as type and parameters wins over reading as a name: an object called 5 exists here, yet
// the value 5 gives an anonymous distribution. A value that does not read that way, such as the
// bare word exponential, is looked up.
TEST_F(StochValue, NamesGiveTheSharedObjectAndReadBackItsName) {
    Eval("distrib create d; d type normal; d pars {1 2}; namespace eval ::a {distrib create e}");
    Eval("distrib create exponential; distrib create 5");
    struct Case {
        const char* value;
        const char* object;  // null: an anonymous distribution
        const char* text;
    };
    const Case cases[] = {
        {"d", "d", "d"},
        {"::d", "d", "d"},
        {"a::e", "a::e", "a::e"},
        // a bare type word lacks its parameter: the value is a name
        {"exponential", "exponential", "exponential"},
        // a number never names an object
        {"5", nullptr, "deterministic 5.0"},
    };
    for (const Case& c : cases) {
        CDistrib* d = nullptr;
        std::string message;
        ASSERT_EQ(Convert(c.value, &d, &message), TCL_OK) << c.value << ": " << message;
        EXPECT_EQ(Text(d), c.text) << c.value;
        if (c.object) {
            EXPECT_EQ(d, Named(c.object)) << c.value;
        } else {
            EXPECT_TRUE(DistribObjAdmin->Has(d)) << c.value;
            d->IncRef();
            CDistrib::DecRef(d);
        }
    }
    // a renamed distribution reads back under its new name
    CDistrib* d = Named("d");
    Eval("d rename x");
    EXPECT_EQ(Text(d), "x");
}

// A value that cannot be read as type and parameters is tried as an object name, so a negative
// sigma or an open brace ends in the same "does not exist" message as an unknown word. The last
// two rows name things that exist: another kind of object and a plain Tcl procedure.
TEST_F(StochValue, RefusedValuesCreateNothing) {
    Eval("comment create c1; proc plain {} {}");
    struct Case {
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"normal 5 -1", "object \"normal 5 -1\" does not exist"},
        {"normal 5", "object \"normal 5\" does not exist"},
        {"foo 1 2", "object \"foo 1 2\" does not exist"},
        {"{a b", "object \"{a b\" does not exist"},
        {"Inf", "object \"Inf\" does not exist"},
        {"c1", "c1: wrong object"},
        {"plain", "plain: wrong object"},
    };
    const int before = CAdmin::Count(DistribObjAdmin);
    for (const Case& c : cases) {
        // The fixture's address is a marker that is compared and not dereferenced: on failure the
        // output pointer must keep it.
        auto* sentinel = reinterpret_cast<CDistrib*>(this);
        CDistrib* d = sentinel;
        std::string message;
        EXPECT_EQ(Convert(c.value, &d, &message), TCL_ERROR) << c.value;
        EXPECT_EQ(message, c.message) << c.value;
        EXPECT_EQ(d, sentinel) << c.value;
    }
    EXPECT_EQ(CAdmin::Count(DistribObjAdmin), before);

    CDistrib* d = nullptr;
    Tcl_Obj* value = Tcl_NewStringObj("5", -1);
    Tcl_IncrRefCount(value);
    EXPECT_EQ(GetDistribFromObject(interp, nullptr, &d), TCL_ERROR);
    EXPECT_EQ(GetDistribFromObject(interp, value, nullptr), TCL_ERROR);
    Tcl_DecrRefCount(value);
}

// A reference blocks the del command for a named distribution: the command fails, and the object
// and its count of 1 stay as they were. Once the count is back at 0, del works.
TEST_F(StochValue, ReferencedNamedDistributionRefusesDel) {
    Eval("distrib create d");
    CDistrib* d = Named("d");
    d->IncRef();
    EXPECT_EQ(Error("d del"), "object \"d\" cannot be deleted, there are 1 references left");
    EXPECT_EQ(Eval("list [d refcount] [distrib count]"), "1 1");
    // dropping the holder's reference leaves a named distribution alive
    CDistrib::DecRef(d);
    EXPECT_TRUE(DistribAdmin->Has(d));
    EXPECT_EQ(Eval("d del; distrib count"), "0");
}

// A command deleted by other means than `del` must not leave its holders
// with a dangling pointer: the distribution stays theirs, without its name.
TEST_F(StochValue, HeldDistributionOutlivesItsCommand) {
    // Three ways to lose a command without del: renaming it to the empty name, which deletes a Tcl
    // command, the reset by init, and the deletion of its namespace.
    const char* removals[] = {"rename d {}", "init", "namespace delete ::a"};
    for (const char* removal : removals) {
        Eval("init; distrib create d; d type normal; d pars {1 2}; distrib property -integer p 0");
        Eval("namespace eval ::a {distrib create e; e type normal; e pars {1 2}}");
        CDistrib* held =
            std::string(removal).find("::a") != std::string::npos ? Named("a::e") : Named("d");
        ASSERT_NE(held, nullptr);
        Eval("d property p 4; a::e property p 4");
        held->IncRef();
        Eval(removal);
        ObjRef ref(held);
        ASSERT_TRUE(ref.IsAlive()) << removal;
        // The named distribution has turned into an anonymous one: it moved from DistribAdmin to
        // DistribObjAdmin, lost its features and its own value 4 of p, and reads back as type and
        // parameters because it has no name any more.
        EXPECT_FALSE(DistribAdmin->Has(held)) << removal;
        EXPECT_TRUE(DistribObjAdmin->Has(held)) << removal;
        EXPECT_EQ(GetFeatures(held), nullptr) << removal;
        EXPECT_EQ(Text(held), "normal 1.0 2.0") << removal;
        EXPECT_FALSE(DistribProperties().hasOwnValue(held, "p")) << removal;
        held->NextRnd();
        CDistrib::DecRef(held);
        EXPECT_FALSE(ref.IsAlive()) << removal;
        // the reset removes the declaration itself
        Eval("catch {distrib property -del p}; catch {namespace delete ::a}");
    }
}

// Position 0 is the type word or a lone value, 1 and up are the parameters. For a wrong number it
// is the number of parameters given: "normal 5" yields 1 and "triangle 1 2 3 4" yields 4. It is -1
// for a good value, for text that is no list, and for the non-number in "normal x 1".
TEST_F(StochValue, CheckCodesPositionsAndMessages) {
    struct Case {
        const char* value;
        int code;
        int index;
        const char* message;
    };
    const Case cases[] = {
        {"normal 5 1", DpOk, -1, ""},
        {"", DpOk, -1, ""},
        {"5", DpOk, -1, ""},
        {"{a b", DpError, -1, "unmatched open brace in list"},
        {"x", DpType, 0, "expected floating-point number but got \"x\""},
        {"NaN", DpType, 0, "floating point value is Not a Number"},
        {"n 1 2", DpType, 0, "ambiguous distribution \"n\": must be deterministic, "},
        {"foo 1 2", DpType, 0, "bad distribution \"foo\": must be deterministic, "},
        {"normal x 1", DpType, -1, "expected floating-point number but got \"x\""},
        {"normal 5", DpNumber, 1, "wrong number of parameters: expected 2 but got 1"},
        {"normal", DpNumber, 0, "wrong number of parameters: expected 2 but got 0"},
        {"select", DpNumber, 0, "wrong number of parameters: expected at least 1 but got 0"},
        {"list 1", DpNumber, 1, "wrong number of parameters: expected at least 2 but got 1"},
        {"triangle 1 2 3 4", DpNumber, 4, "wrong number of parameters: expected 3 but got 4"},
        {"normal 5 -1", DpNeg, 2, "negative parameter not allowed"},
        {"gamma 0 1", DpNeg0, 1, "negative parameter or 0 not allowed"},
        {"erlang 1 1.5", DpNotInt, 2, "parameter is not integer"},
        {"binomial 3 1", DpExceed, 2, "parameter exceeds limit"},
        {"Inf", DpExceed, 0, "parameter exceeds limit"},
        {"uniform 1 -Inf", DpExceed, 2, "parameter exceeds limit"},
        {"poisson 1e12", DpExceed, 1, "parameter exceeds limit"},
    };
    for (const Case& c : cases) {
        Tcl_Obj* value = Tcl_NewStringObj(c.value, -1);
        Tcl_IncrRefCount(value);
        Tcl_ResetResult(interp);
        // 99 is none of the expected positions, so a check that leaves index unwritten is noticed.
        int index = 99;
        EXPECT_EQ(CheckDistribObj(interp, value, &index), c.code) << c.value;
        EXPECT_EQ(index, c.index) << c.value;
        // rfind from position 0 can match at the start alone, which makes this a prefix test; the
        // rows for unknown type words give just the beginning of a longer list.
        EXPECT_EQ(std::string(Tcl_GetStringResult(interp)).rfind(c.message, 0), 0u)
            << c.value << ": " << Tcl_GetStringResult(interp);
        // without an interpreter: the same answer and no message anywhere
        Tcl_ResetResult(interp);
        EXPECT_EQ(CheckDistribObj(nullptr, value, nullptr), c.code) << c.value;
        EXPECT_STREQ(Tcl_GetStringResult(interp), "");
        Tcl_DecrRefCount(value);
    }
    int index = 99;
    EXPECT_EQ(CheckDistribObj(nullptr, nullptr, &index), DpError);
    EXPECT_EQ(index, 99);
}

TEST_F(StochValue, TypeWordsAndDefaults) {
    char word[kRnTypeWordSize];
    for (int t = 0; t < DistribNumTypes; t++) {
        Tcl_Obj* w = Tcl_NewStringObj(rntype2a(static_cast<RNTYPE>(t), word), -1);
        Tcl_IncrRefCount(w);
        RNTYPE back = RnNone;
        EXPECT_EQ(tclObj2RNtype(interp, w, &back), TCL_OK) << word;
        EXPECT_EQ(back, t);
        Tcl_DecrRefCount(w);
    }
    EXPECT_STREQ(rntype2a(RnNone, word), "unknown");
    EXPECT_STREQ(rntype2a(static_cast<RNTYPE>(26), word), "unknown");

    // the defaults of each type are what Tcl sees (tests/tcl/distrib.test)
    // defaults are appended to what the result holds
    Tcl_SetObjResult(interp, Tcl_NewStringObj("x", -1));
    DistribGetDefaultValues(interp, RnGamma, nullptr);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "x 1.0 1.0");
}

// The three inline values, a type with its parameter, a bare number and an empty one, must leave
// the number of anonymous distributions unchanged; the named d must come out alive and without a
// leftover reference.
TEST_F(StochValue, CalcDestroysWhatItMadeAndKeepsNamedOnes) {
    Eval("distrib create d; d par 1 2");
    const int before = CAdmin::Count(DistribObjAdmin);
    Eval("distrib calc {exp 3} 1 10; distrib calc 4; distrib calc {} 2 3; distrib calc d 1 2");
    EXPECT_EQ(CAdmin::Count(DistribObjAdmin), before);
    EXPECT_EQ(Named("d")->RefCount(), 0);
    EXPECT_TRUE(DistribAdmin->Has(Named("d")));
}

// The class word's dice at a tie: the first element that reaches the uniform
// draw (the object word's tie is in tests/tcl/distrib.test).
TEST_F(StochValue, DiceBoundaries) {
    NextRnd01();
    ASSERT_NE(Random01, nullptr);
    const int32_t start = 123456789;
    int32_t z = start;
    // u is the draw that follows the state start. RandomNext moves the local z here, not Random01,
    // and dice puts Random01 back to start each time, so each list meets this same u.
    const double u = RandomNext(z);
    auto dice = [&](const std::string& list) {
        Random01->PutState(start);
        return Eval(("distrib dice {" + list + "}").c_str());
    };
    char at[64], below[64];
    // Seventeen significant digits carry a double through text unchanged, so at is exactly u.
    // below is smaller by 2^-24, half the distance between neighbouring draws.
    snprintf(at, sizeof at, "%.17g", u);
    snprintf(below, sizeof below, "%.17g", u - 1.0 / 16777216.0);
    // An element equal to u counts as reached, giving index 0; a smaller one is passed over. If no
    // element reaches u, the answer is the index after the last, here 1.
    EXPECT_EQ(dice(std::string(at)), "0");
    EXPECT_EQ(dice(std::string(below) + " " + at), "1");
    EXPECT_EQ(dice(std::string(below)), "1");
}

TEST_F(StochValue, CommandsForExistingDistributions) {
    auto* d = new (DistribAdmin) CDistrib;
    ASSERT_EQ(CreateStochCmd(d, interp), TCL_OK);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "distrib1");
    EXPECT_EQ(Named("distrib1"), d);
    EXPECT_EQ(Eval("distrib"), "distrib2");
    // one command per distribution, and only for named ones
    EXPECT_EQ(CreateStochCmd(d, interp), TCL_ERROR);
    auto* anonymous = new (DistribObjAdmin) CDistrib;
    EXPECT_EQ(CreateStochCmd(anonymous, interp), TCL_ERROR);
    delete anonymous;
    EXPECT_EQ(CreateStochCmd(nullptr, interp), TCL_ERROR);

    Init_Stoch(interp);
    // Init_Stoch removes the named distributions, d among them, and starts the automatic names
    // again at 1.
    EXPECT_EQ(CAdmin::Count(DistribAdmin), 0);
    EXPECT_EQ(Eval("distrib"), "distrib1");
    StochIdReset();
    // The name distrib1 is still taken after StochIdReset, and the new one becomes distrib2.
    EXPECT_EQ(Eval("distrib"), "distrib2");
    DeleteStoch(nullptr);
}

// One calc is bounded by its uniform draws (count times an erlang's order);
// a refused call draws nothing, so the sequence goes on as if it had not
// been made.
TEST_F(StochValue, CalcWorkIsBoundedAndARefusalDrawsNothing) {
    // An erlang of order 1000000 takes that many uniforms per value, so 10 values cost 10000000
    // draws and are the most that is allowed; 11 are refused.
    Eval("distrib create e; e type erlang; e pars {1 1000000}");
    CDistrib* e = Named("e");
    ASSERT_NE(e, nullptr);
    const int32_t state = e->GetState();
    for (const char* script : {"e calc 1 11", "distrib calc e 1 11"}) {
        EXPECT_EQ(Error(script), "count must be <= 10 for this distribution") << script;
        EXPECT_EQ(e->GetState(), state) << script;
    }
    const std::string first = Eval("e calc 1 2");
    EXPECT_NE(e->GetState(), state);
    // The same state gives the same values: putting it back and repeating the call must reproduce
    // first.
    e->PutState(state);
    EXPECT_EQ(Eval("e calc 1 2"), first);
    EXPECT_EQ(Eval("llength [distrib calc e 1 10]"), "10");
}

}  // namespace
