/*
 * Checks the random distributions against forms of the same arithmetic written out in the tests.
 * Stream is the generator with a 64-bit product and a draw counter; Sample runs the real sampler
 * from a given state and finds how many uniforms it took by stepping from the old state to the new
 * one. The sampler tests therefore compare two things, value and number of draws, so a changed
 * order or count of uniforms fails even when the results look plausible. The generator tests come
 * first because the others rest on Stream agreeing with RandomNext.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "distrib.h"
#include "property.h"
#include "tavexceptions.h"

namespace {

using namespace tav;

constexpr int32_t kSeedZero = 2096730329;  // the state of a seed product of 0
constexpr double kTwo24 = 16777216.0;
constexpr double kPi = 3.14159265358979323846;

// The generator in its single-step form, with the draws counted.
struct Stream {
    int32_t z;
    int draws = 0;
    static int32_t Step(int32_t z) {
        // The product needs 64 bits: a state below 2^31 times 630360016 stays below 2^61. The
        // modulus is prime, so a state from 1 to 2147483646 cannot turn into 0, from which the
        // generator would not get away.
        return static_cast<int32_t>(static_cast<int64_t>(z) * 630360016 % 2147483647);
    }
    double U() {
        z = Step(z);
        draws++;
        // The low 8 bits are dropped and the rest becomes an odd numerator, so 0 and 1 cannot come
        // out. State 630360016 gives 2462343 after the shift and then 4924687 / 2^24.
        return ((z >> 8) * 2 + 1) / kTwo24;
    }
};

// Number of generator steps from one state to another (-1 beyond max).
int StepsBetween(int32_t from, int32_t to, int max = 200000) {
    // Equal states at once mean that nothing was drawn. The -1 for a state not found matches no
    // draw count, so such a case fails.
    for (int n = 0; n <= max; n++) {
        if (from == to) return n;
        from = Stream::Step(from);
    }
    return -1;
}

struct Drawn {
    double value;
    int draws;
};

// par is a copy because DistribSample gets a writable pointer to the values; the row of the
// caller's table stays as it is for the next state.
Drawn Sample(RNTYPE type, std::vector<double> par, int32_t start) {
    int32_t z = start;
    double v = DistribSample(type, par.data(), static_cast<int>(par.size()), z);
    return {v, StepsBetween(start, z)};
}

// A spread of generator states to run samplers from.
std::vector<int32_t> States(int n) {
    std::vector<int32_t> out;
    Stream s{12345};
    for (int i = 0; i < n; i++) {
        s.U();
        out.push_back(s.z);
    }
    return out;
}

// ---- generator ----

TEST(DistribGenerator, FirstOutputsOfKnownStates) {
    struct Case {
        int32_t start;
        int32_t states[4];
        int32_t numerators[4];  // u * 2^24
    };
    const Case cases[] = {
        {1, {630360016, 1549035330, 264620982, 529512731}, {4924687, 12101839, 2067351, 4136819}},
        {kSeedZero,
         {1134122098, 2130210726, 2091674429, 1460067458},
         {8860329, 16642271, 16341207, 11406777}},
    };
    for (const Case& c : cases) {
        int32_t z = c.start;
        for (int i = 0; i < 4; i++) {
            double u = RandomNext(z);
            EXPECT_EQ(z, c.states[i]) << c.start << " step " << i;
            EXPECT_EQ(u, c.numerators[i] / kTwo24) << c.start << " step " << i;
        }
    }
}

TEST(DistribGenerator, TwoStepsEqualOneStep) {
    // edges of the 16-bit halves and of the range, then a long chain
    const int32_t edges[] = {1,     2,          255,        256,        65535,      65536,
                             65537, 1073741823, 1073741824, 2147418112, 2147483645, 2147483646};
    for (int32_t z0 : edges) {
        int32_t z = z0;
        RandomNext(z);
        EXPECT_EQ(z, Stream::Step(z0)) << z0;
    }
    int32_t z = 987654321;
    for (int i = 0; i < 200000; i++) {
        int32_t expect = Stream::Step(z);
        double u = RandomNext(z);
        ASSERT_EQ(z, expect);
        ASSERT_TRUE(z >= 1 && z <= 2147483646);
        double k = u * kTwo24;  // an odd integer: u is an odd multiple of 2^-24
        ASSERT_EQ(k, std::floor(k));
        ASSERT_EQ(std::fmod(k, 2.0), 1.0);
        ASSERT_TRUE(u > 0.0 && u < 1.0);
    }
}

// The seed is taken modulo 2147483647, and a remainder of 0, a state the generator could not
// leave, is replaced by kSeedZero. 4294967294 is twice the modulus and falls under this;
// 4294967295 leaves 1.
TEST(DistribGenerator, SeedsAreBroughtIntoRange) {
    const struct {
        uint32_t seed;
        int32_t state;
    } cases[] = {
        {0, kSeedZero},   {2147483647u, kSeedZero},  {4294967294u, kSeedZero},
        {1, 1},           {2147483646u, 2147483646}, {2147483648u, 1},
        {4294967295u, 1}, {123456789u, 123456789},
    };
    for (const auto& c : cases) EXPECT_EQ(RandomState(c.seed), c.state) << c.seed;
}

TEST(DistribGenerator, InitTakesTheNextValueOfTheLibraryGenerator) {
    // This one has to come first: the clock seeding happens at the first creation and would
    // otherwise undo the srand(42) below.
    CDistrib first(1);  // the library generator is seeded from the clock once
    EXPECT_GE(first.GetState(), 1);
    EXPECT_LE(first.GetState(), 2147483646);

    EXPECT_EQ(CDistrib(0).GetState(), kSeedZero);
    for (int factor : {1, 3, 7}) {
        std::srand(42);
        uint32_t r = static_cast<uint32_t>(std::rand());
        std::srand(42);
        CDistrib d(factor);
        EXPECT_EQ(d.GetState(), RandomState(r * static_cast<uint32_t>(factor))) << factor;
    }
    // each creation takes its own value of the sequence
    std::srand(7);
    uint32_t r1 = static_cast<uint32_t>(std::rand());
    uint32_t r2 = static_cast<uint32_t>(std::rand());
    std::srand(7);
    CDistrib a(1), b(1);
    EXPECT_EQ(a.GetState(), RandomState(r1));
    EXPECT_EQ(b.GetState(), RandomState(r2));
}

// ---- types, tables and checks ----

TEST(DistribTypes, CountsDefaultsAndNames) {
    // count and defaults per type, in code order
    const struct {
        // A negative count marks a list of variable length and gives its minimum: -2 stands for at
        // least two parameters, -1 for at least one.
        int count;
        std::vector<double> defaults;
    } rows[DistribNumTypes] = {
        {1, {0}},    {2, {0, 0}},  {2, {0, 0}},   {2, {0, 0}},   {2, {0, 0}}, {1, {0}},
        {2, {0, 1}}, {2, {1, 1}},  {1, {1}},      {2, {1, 1}},   {2, {1, 1}}, {3, {0, 0, 0}},
        {1, {1}},    {2, {0, 0}},  {2, {1, 1}},   {2, {0, 0}},   {2, {0, 0}}, {2, {1, 1}},
        {1, {1}},    {-2, {0, 0}}, {2, {1, 0.1}}, {2, {1, 0.1}}, {1, {1}},    {3, {0, 0, 0}},
        {1, {0}},    {-1, {0}},
    };
    for (int t = 0; t < DistribNumTypes; t++) {
        RNTYPE type = static_cast<RNTYPE>(t);
        SCOPED_TRACE(DistribType[t]);
        EXPECT_EQ(DistribNumPar(type), rows[t].count);
        for (size_t i = 0; i < rows[t].defaults.size(); i++)
            EXPECT_EQ(DistribDefaultPar(type, static_cast<int>(i) + 1), rows[t].defaults[i]);
        EXPECT_EQ(DistribDefaultPar(type, 0), 0.0);
        // one name per parameter (the variable lists name their first ones)
        int names = 0;
        while (names < 4 && DistribParName[t][names]) names++;
        EXPECT_EQ(names, std::abs(rows[t].count));
        // a new object of the type holds exactly the defaults
        CDistrib d(0, type);
        ASSERT_EQ(d.GetNumPar(), std::abs(rows[t].count));
        for (int i = 1; i <= d.GetNumPar(); i++) EXPECT_EQ(d.GetPar(i), rows[t].defaults[i - 1]);
    }
    // Numbers outside the types must be caught before they index a table. VerifyPar then answers
    // 0, as for a good value, so it does not show that a type is bad; ValidIndex does.
    for (RNTYPE bad : {RnNone, static_cast<RNTYPE>(26), static_cast<RNTYPE>(1000)}) {
        EXPECT_EQ(DistribNumPar(bad), 0);
        EXPECT_EQ(DistribDefaultPar(bad, 1), 0.0);
        EXPECT_EQ(DistribVerifyPar(bad, 1, -5.0), 0);
    }
    EXPECT_EQ(DistribType[DistribNumTypes], nullptr);
    EXPECT_EQ(DistribParErrorType[DistribNumParCodes], nullptr);
    EXPECT_STREQ(DistribType[RnHypergeometric], "hypergeometric");
    // the names and texts that look swapped are as they are meant
    EXPECT_STREQ(DistribParName[RnPareto][0], "alpha");
    EXPECT_STREQ(DistribParName[RnPareto][1], "x0");
    EXPECT_STREQ(DistribParName[RnBeta][0], "q");
    EXPECT_STREQ(DistribParRestrict[RnBeta][0], "p > 0");
    EXPECT_STREQ(DistribParRestrict[RnNormal][0], "");
    EXPECT_STREQ(DistribParRestrict[RnNormal][1], "sigma > 0");
    EXPECT_STREQ(DistribParErrorType[DpNeg0], "neg0");
    EXPECT_STREQ(DistribParError[DpNeg0], "negative parameter or 0 not allowed");
}

// The sign is tested before the whole number: -0.5 gives 1 for a hypergeometric parameter and 2
// for the trials of a binomial, not 3. The limits are inclusive for erlang (1e6) and poisson
// (1e9), while a binomial's p must stay below 1.
TEST(DistribTypes, VerifyPar) {
    const double inf = HUGE_VAL;
    const struct {
        RNTYPE type;
        int i;
        double x;
        // 0 accepts the value, 1 refuses a negative one where 0 is allowed, 2 refuses 0 as well, 3
        // asks for a whole number within int, and 4 is a value beyond its limit, Inf and NaN
        // included.
        int code;
    } cases[] = {
        // no checks
        {RnDeterministic, 1, -1e300, 0},
        {RnUniform, 2, -3, 0},
        {RnTriangle, 3, -1, 0},
        {RnSelect, 7, -1, 0},
        // Inf and NaN are refused everywhere
        {RnDeterministic, 1, inf, 4},
        {RnUniform, 1, -inf, 4},
        {RnNormal, 1, NAN, 4},
        {RnSelect, 1, inf, 4},
        {RnGamma, 2, inf, 4},
        {RnPoisson, 1, inf, 4},
        // sigma and lambda of the location-scale types
        {RnNormal, 1, -5, 0},
        {RnNormal, 2, -0.1, 1},
        {RnNormal, 2, 0, 0},
        {RnTruncNormal, 2, -1, 1},
        {RnLogNormal, 2, -1, 1},
        {RnCauchy, 2, -1, 1},
        {RnLaplace, 2, -1, 1},
        {RnLogistic, 2, -1, 1},
        {RnLogistic, 2, 0, 0},
        {RnExponential, 1, -1, 1},
        {RnExponential, 1, 0, 0},
        // erlang: a >= 0, k a positive integer up to the bound
        {RnErlang, 1, -1, 1},
        {RnErlang, 1, 0, 0},
        {RnErlang, 2, 0, 2},
        {RnErlang, 2, 0.5, 3},
        {RnErlang, 2, 3, 0},
        {RnErlang, 2, 1e6, 0},
        {RnErlang, 2, 1e6 + 1, 4},
        // strictly positive
        {RnGamma, 1, 0, 2},
        {RnGamma, 2, 0.001, 0},
        {RnBeta, 1, -1, 2},
        {RnWeibull, 2, 0, 2},
        {RnPareto, 1, 0, 2},
        {RnRayleigh, 1, 0, 2},
        {RnPoisson, 1, 0, 2},
        {RnPoisson, 1, 1e9, 0},
        {RnPoisson, 1, 1.5e9, 4},
        // strictly positive integers
        {RnChiSquare, 1, 0, 2},
        {RnChiSquare, 1, 2.5, 3},
        {RnStudent, 1, 4, 0},
        {RnFisher, 2, 1.5, 3},
        {RnFisher, 1, 2147483647.0, 0},
        {RnFisher, 1, 2147483648.0, 3},
        // list: the index only
        {RnList, 1, -1, 1},
        {RnList, 1, 0, 0},
        {RnList, 1, 1.5, 3},
        {RnList, 2, -7.5, 0},
        // binomial: the sign before the integer test; p below 1
        {RnBinomial, 1, -0.5, 2},
        {RnBinomial, 1, 2.5, 3},
        {RnBinomial, 1, 3e9, 3},
        {RnBinomial, 2, 0, 2},
        {RnBinomial, 2, 0.999, 0},
        {RnBinomial, 2, 1, 4},
        {RnNegBinomial, 1, 2.5, 0},
        {RnNegBinomial, 1, 0, 2},
        {RnNegBinomial, 2, 1, 4},
        // hypergeometric: non-negative integers
        {RnHypergeometric, 1, 0, 0},
        {RnHypergeometric, 2, -1, 1},
        {RnHypergeometric, 3, 2.5, 3},
        {RnHypergeometric, 3, -0.5, 1},
        // geometric: p = 1 passes the check
        {RnGeometric, 1, -0.1, 1},
        {RnGeometric, 1, 0, 0},
        {RnGeometric, 1, 1, 0},
        {RnGeometric, 1, 1.0001, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DistribVerifyPar(c.type, c.i, c.x), c.code)
            << DistribType[c.type] << " " << c.i << " " << c.x;
}

TEST(DistribTypes, ValidIndex) {
    const struct {
        RNTYPE type;
        int i;
        // 0 is a usable place, 1 lies beyond the last one, 2 below the first. -1 singles out place
        // 1 of a list, which has the position of the next value and not a value.
        int code;
    } cases[] = {
        {RnNormal, 0, 2},
        {RnNormal, -4, 2},
        {RnNormal, 1, 0},
        {RnNormal, 2, 0},
        {RnNormal, 3, 1},
        {RnTriangle, 3, 0},
        {RnExponential, 2, 1},
        {RnList, 1, -1},
        {RnList, 2, 0},
        {RnList, 500, 0},
        {RnSelect, 1, 0},
        {RnSelect, 0, 2},
        {RnSelect, kDistribMaxPar, 0},
        {RnSelect, kDistribMaxPar + 1, 1},
        {RnNone, 1, 1},
        {static_cast<RNTYPE>(40), 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DistribValidIndex(c.type, c.i), c.code) << c.type << " " << c.i;
}

// LnFac(k) is the logarithm of k!, the same as lgamma(k + 1). For k = 2147483647 that is about
// 4.4e10, so the tolerance is relative for large results and absolute for those below 1.
TEST(DistribSupport, LnFacAndLogGamma) {
    EXPECT_EQ(LnFac(-1), 0.0);
    EXPECT_EQ(LnFac(0), 0.0);
    EXPECT_EQ(LnFac(1), 0.0);
    EXPECT_NEAR(LnFac(5), std::log(120.0), 1e-13);
    // the table and Stirling's series meet at 129/130
    for (long long k : {20LL, 100LL, 129LL, 130LL, 131LL, 1000LL, 100000LL, 2147483647LL})
        EXPECT_NEAR(LnFac(k), std::lgamma(double(k) + 1.0),
                    1e-9 * std::max(1.0, std::lgamma(double(k) + 1.0)))
            << k;
    for (double x : {0.5, 1.0, 1.5, 2.0, 7.25, 12.0, 101.0, 1e6, 1e12})
        EXPECT_NEAR(LogGamma(x), std::lgamma(x), 1e-9 * std::max(1.0, std::fabs(std::lgamma(x))))
            << x;
}

// ---- the object ----

TEST(DistribObject, ConstructionAndType) {
    CDistrib d;
    EXPECT_EQ(d.GetType(), RnDeterministic);
    EXPECT_EQ(d.GetNumPar(), 1);
    EXPECT_EQ(d.GetPar(1), 0.0);
    EXPECT_EQ(d.GetObjType(), 0u);

    // the same type keeps the parameters, another resets them
    ASSERT_EQ(d.PutType(RnNormal), 0);
    ASSERT_EQ(d.PutPar(1, 5.0), 0);
    EXPECT_EQ(d.PutType(RnNormal), 0);
    EXPECT_EQ(d.GetPar(1), 5.0);
    // Normal and binomial both have two parameters, yet the 5.0 is not carried over: a change of
    // type brings in the defaults 1 and 0.1.
    EXPECT_EQ(d.PutType(RnBinomial), 0);
    EXPECT_EQ(d.GetNumPar(), 2);
    EXPECT_EQ(d.GetPar(1), 1.0);
    EXPECT_EQ(d.GetPar(2), 0.1);
    // outside the list: 0.0
    EXPECT_EQ(d.GetPar(0), 0.0);
    EXPECT_EQ(d.GetPar(-3), 0.0);
    EXPECT_EQ(d.GetPar(3), 0.0);

    const double values[] = {3.0, 4.0, 5.0};
    CDistrib t(0, RnTriangle, 3, values);
    EXPECT_EQ(t.GetNumPar(), 3);
    EXPECT_EQ(t.GetPar(3), 5.0);
    EXPECT_EQ(t.GetState(), kSeedZero);
}

TEST(DistribObject, PutParChecksAndGrows) {
    CDistrib d(0, RnNormal);
    ASSERT_EQ(d.PutPar(2, 3.0), 0);
    // refused: beyond a fixed count, below 1, a failing check; nothing changes
    for (auto [i, x] :
         std::vector<std::pair<int, double>>{{3, 1.0}, {0, 1.0}, {2, -1.0}, {2, HUGE_VAL}})
        EXPECT_EQ(d.PutPar(i, x), 1) << i << " " << x;
    EXPECT_EQ(d.GetNumPar(), 2);
    EXPECT_EQ(d.GetPar(2), 3.0);

    // a variable list grows to the index, the new places 0.0
    CDistrib s(0, RnSelect);
    ASSERT_EQ(s.PutPar(1, 9.0), 0);
    ASSERT_EQ(s.PutPar(5, 2.5), 0);
    ASSERT_EQ(s.GetNumPar(), 5);
    EXPECT_EQ(s.GetPar(1), 9.0);
    for (int i = 2; i <= 4; i++) EXPECT_EQ(s.GetPar(i), 0.0);
    EXPECT_EQ(s.GetPar(5), 2.5);
    EXPECT_EQ(s.PutPar(kDistribMaxPar + 1, 1.0), 1);
    EXPECT_EQ(s.GetNumPar(), 5);

    // a list's index (position 1) is checked, its values are not
    CDistrib l(0, RnList);
    EXPECT_EQ(l.PutPar(1, -1.0), 1);
    EXPECT_EQ(l.PutPar(1, 0.5), 1);
    EXPECT_EQ(l.PutPar(4, -8.0), 0);
    EXPECT_EQ(l.GetNumPar(), 4);
}

TEST(DistribObject, PutParList) {
    CDistrib d(0, RnNormal);
    const double good[] = {1.0, 2.0};
    // The first value is good and the second is not. That GetPar(1) is still 0.0 afterwards shows
    // that the whole list is checked before anything is stored.
    const double badSigma[] = {1.0, -2.0};
    const double three[] = {1.0, 2.0, 3.0};
    // refused counts and values leave the list as it was
    EXPECT_EQ(d.PutParList(3, three), 1);
    EXPECT_EQ(d.PutParList(2, badSigma), 1);
    EXPECT_EQ(d.PutParList(-1, good), 1);
    EXPECT_EQ(d.PutParList(2, nullptr), 1);
    EXPECT_EQ(d.GetPar(1), 0.0);
    EXPECT_EQ(d.GetPar(2), 0.0);
    ASSERT_EQ(d.PutParList(2, good), 0);
    EXPECT_EQ(d.GetPar(2), 2.0);

    // a shorter list is taken; missing parameters read 0.0 in the sampler
    ASSERT_EQ(d.PutParList(1, good), 0);
    EXPECT_EQ(d.GetNumPar(), 1);
    // s starts at the object's own state and predicts its next draws. A normal value is the sum of
    // twelve uniforms less 6; the missing sigma makes the factor 0, but the twelve uniforms are
    // still taken, as the state shows.
    Stream s{d.GetState()};
    double sum = 0;
    for (int i = 0; i < 12; i++) sum += s.U();
    EXPECT_DOUBLE_EQ(d.NextRnd(), 1.0 + 0.0 * (sum - 6.0));
    EXPECT_EQ(d.GetState(), s.z);
    // an empty list, and from there any count
    ASSERT_EQ(d.PutParList(0, nullptr), 0);
    EXPECT_EQ(d.GetNumPar(), 0);
    EXPECT_EQ(d.PutParList(3, three), 0);
    EXPECT_EQ(d.GetNumPar(), 3);

    // a variable list takes at least its minimum
    CDistrib l(0, RnList);
    const double one[] = {1.0};
    EXPECT_EQ(l.PutParList(1, one), 1);
    const double cyc[] = {1.0, 10.0, 20.0, 30.0};
    EXPECT_EQ(l.PutParList(4, cyc), 0);
    EXPECT_EQ(l.GetNumPar(), 4);

    try {
        CDistrib::PutParList(nullptr, 2, good);
        FAIL() << "no exception";
    } catch (const NullpointerException& e) {
        EXPECT_STREQ(e.what(), "PutParList");
    }
}

// The static forms let a holder without a distribution call them directly: a draw is 0.0, Modify
// gives its argument back unchanged, the setters report 1, and the two checks 2.
TEST(DistribObject, NullForms) {
    CDistrib* none = nullptr;
    EXPECT_EQ(CDistrib::GetType(none), RnNone);
    EXPECT_EQ(CDistrib::PutType(none, RnNormal), 1);
    EXPECT_EQ(CDistrib::PutPar(none, 1, 1.0), 1);
    EXPECT_EQ(CDistrib::GetNumPar(none), 0);
    EXPECT_EQ(CDistrib::GetPar(none, 1), 0.0);
    EXPECT_EQ(CDistrib::ValidIndex(none, 1), 2);
    EXPECT_EQ(CDistrib::VerifyPar(none, 1, 1.0), 2);
    EXPECT_EQ(CDistrib::NextRnd(none), 0.0);
    EXPECT_EQ(CDistrib::Modify(none, 3.5), 3.5);
    EXPECT_EQ(CDistrib::DecRef(none), 0);
}

TEST(DistribObject, ModifyMultipliesOneDraw) {
    const double ab[] = {2.0, 4.0};
    CDistrib d(0, RnUniform, 2, ab);
    Stream s{kSeedZero};
    double u = s.U();
    EXPECT_DOUBLE_EQ(d.Modify(10.0), 10.0 * (2.0 + 2.0 * u));
    EXPECT_EQ(d.GetState(), s.z);
    EXPECT_EQ(CDistrib::Modify(&d, 1.0), 2.0 + 2.0 * s.U());
    EXPECT_EQ(d.Random01(), s.U());
}

TEST(DistribObject, AnonymousDiesWithItsLastReference) {
    // The admin given to new decides the kind: objects of DistribObjAdmin are destroyed with their
    // last reference, those of DistribAdmin are not.
    CDistrib* anon = new (DistribObjAdmin) CDistrib;
    CDistrib* named = new (DistribAdmin) CDistrib;
    ObjRef anonRef(anon), namedRef(named);
    anon->IncRef();
    anon->IncRef();
    named->IncRef();
    // The 0 returned is not the remaining count: one reference is left here, and the object lives.
    EXPECT_EQ(anon->DecRef(), 0);
    EXPECT_TRUE(anonRef.IsAlive());
    EXPECT_EQ(CDistrib::DecRef(anon), 0);
    EXPECT_FALSE(anonRef.IsAlive());
    EXPECT_FALSE(DistribObjAdmin->Has(anon));
    // a named one stays until it is deleted itself
    named->DecRef();
    EXPECT_TRUE(namedRef.IsAlive());
    EXPECT_EQ(named->RefCount(), 0);
    delete named;
    EXPECT_FALSE(namedRef.IsAlive());
}

TEST(DistribObject, DeletionRemovesPropertyValues) {
    auto& store = CDistrib::getPropManager();
    store.createProp("weight", 5LL);
    CDistrib* d = new (DistribAdmin) CDistrib;
    ASSERT_TRUE(store.setProp(d, "weight", 9LL));
    EXPECT_EQ(store.getPropInt(d, "weight"), 9);
    delete d;
    // Should the value 9 survive the deletion, the new object at the same address would find it in
    // place of the default 5.
    CDistrib* e = new (DistribAdmin) CDistrib;  // takes the same block
    EXPECT_EQ(static_cast<void*>(e), static_cast<void*>(d));
    EXPECT_EQ(store.getPropInt(e, "weight"), 5);
    delete e;
    store.clearAll();
}

TEST(DistribObject, ProcessWideUniform) {
    // The first call creates Random01 if it is not there yet; the later call draws from the same
    // object, so its admin counts one.
    double u = NextRnd01();
    ASSERT_NE(Random01, nullptr);
    CDistrib* made = Random01;
    EXPECT_TRUE(Distrib01Admin->Has(made));
    EXPECT_EQ(made->GetType(), RnUniform);
    EXPECT_EQ(made->GetPar(1), 0.0);
    EXPECT_EQ(made->GetPar(2), 1.0);
    EXPECT_TRUE(u > 0.0 && u < 1.0);
    Stream s{made->GetState()};
    EXPECT_EQ(NextRnd01(), s.U());
    EXPECT_EQ(Random01, made);
    EXPECT_EQ(Distrib01Admin->Count(), 1);
}

// ---- samplers ----

// Paths that answer without drawing.
TEST(DistribSampler, EarlyExitsDrawNothing) {
    // DistribSample is called directly, so values that PutPar would refuse, such as a negative
    // scale, reach the sampler. It answers with a plain number and leaves the generator alone, so
    // the draws of other values do not shift.
    const struct {
        RNTYPE type;
        std::vector<double> par;
        double value;
    } cases[] = {
        {RnDeterministic, {7.5}, 7.5},
        {RnUniform, {3, 3}, 3},
        {RnTruncNormal, {-1, 0}, 0},
        {RnTruncNormal, {-5, 2}, 0},
        {RnErlang, {4, 0}, 0},
        {RnErlang, {4, 0.5}, 0},
        {RnGamma, {0, 2}, 0},
        {RnChiSquare, {0}, 0},
        {RnBeta, {0, 0}, 0},
        {RnWeibull, {1, 0}, 0},
        {RnTriangle, {2, 2, 2}, 2},
        {RnStudent, {0}, 0},
        {RnCauchy, {1, -1}, 0},
        {RnFisher, {0, 3}, 0},
        {RnLaplace, {1, -1}, 0},
        {RnLogistic, {1, -1}, 0},
        {RnPareto, {1, 0}, 0},
        {RnRayleigh, {-1}, 0},
        {RnList, {0, 1, 2}, 0},
        {RnList, {3, 1, 2}, 0},  // index beyond the values
        {RnBinomial, {10, -0.1}, 0},
        {RnBinomial, {10, 1.1}, 0},
        {RnNegBinomial, {2, 1}, 0},
        {RnNegBinomial, {0, 0.5}, 0},
        {RnHypergeometric, {5, 0, 20}, 0},
        {RnHypergeometric, {0, 5, 20}, 0},
        {RnHypergeometric, {5, 20, 20}, 5},  // N - M = 0
        {RnHypergeometric, {25, 5, 20}, 0},  // n > N
        {RnHypergeometric, {5, 30, 20}, 0},  // M > N
        {RnGeometric, {-0.1}, 0},
        {RnGeometric, {1}, 0},
        {static_cast<RNTYPE>(30), {1, 2}, 0},
        {RnNone, {}, 0},
    };
    for (const auto& c : cases) {
        Drawn d = Sample(c.type, c.par, 99991);
        EXPECT_EQ(d.value, c.value) << c.type;
        EXPECT_EQ(d.draws, 0) << c.type;
    }
}

// Samplers without rejection: value and draw count from the uniforms taken.
TEST(DistribSampler, DirectSamplers) {
    using Formula = std::function<double(Stream&)>;
    // Twelve uniforms have a mean of 6 and a variance of 1 in sum, so taking off 6 approximates a
    // standard normal value, bounded by -6 and 6.
    const auto normal01 = [](Stream& s) {
        double sum = 0;
        for (int i = 0; i < 12; i++) sum += s.U();
        return sum - 6.0;
    };
    const struct {
        RNTYPE type;
        std::vector<double> par;
        Formula expect;
    } cases[] = {
        {RnUniform, {2, 5}, [](Stream& s) { return 2 + 3 * s.U(); }},
        {RnUniform, {5, 2}, [](Stream& s) { return 5 - 3 * s.U(); }},
        {RnNormal, {3, 2}, [&](Stream& s) { return 3 + 2 * normal01(s); }},
        {RnNormal, {3, 0}, [&](Stream& s) { return 3 + 0 * normal01(s); }},
        {RnLogNormal, {0.5, 0.25}, [&](Stream& s) { return std::exp(0.5 + 0.25 * normal01(s)); }},
        {RnExponential, {4}, [](Stream& s) { return -4 * std::log(1 - s.U()); }},
        {RnErlang,
         {6, 3},
         [](Stream& s) {
             double sum = 0;
             for (int i = 0; i < 3; i++) sum += -2 * std::log(1 - s.U());
             return sum;
         }},
        {RnWeibull, {2, 0.5}, [](Stream& s) { return 2 * std::pow(-std::log(s.U()), 2.0); }},
        {RnCauchy, {1, 3}, [](Stream& s) { return 1 + 3 * std::tan(kPi * (s.U() - 0.5)); }},
        {RnLaplace,
         {1, 2},
         [](Stream& s) {
             double u = s.U();
             // Both branches meet at u = 0.5, where the logarithm is 0 and the value is the centre
             // 1.
             return u < 0.5 ? 1 + 2 * std::log(2 * u) : 1 - 2 * std::log(2 - 2 * u);
         }},
        {RnLogistic,
         {1, 2},
         [](Stream& s) {
             double u = s.U();
             // sigma is the standard deviation here, which the factor sqrt(3) / pi turns into the
             // scale of the logistic distribution.
             return 1 - 2 * (std::sqrt(3.0) / kPi) * std::log((1 - u) / u);
         }},
        {RnPareto, {2, 3}, [](Stream& s) { return 2 * std::pow(1 - s.U(), -1.0 / 3); }},
        {RnRayleigh, {2}, [](Stream& s) { return std::sqrt(-2 * std::log(1 - s.U())); }},
        {RnSelect, {4, 5, 6}, [](Stream& s) { return 4.0 + std::floor(s.U() * 3); }},
        {RnSelect, {}, [](Stream& s) { return s.U() * 0; }},  // draws, reads nothing
        // triangle: the parameters in any order
        {RnTriangle,
         {3, 0, 1},
         [](Stream& s) {
             // Sorted, the parameters are minimum 0, mode 1 and maximum 3, so a third of the
             // probability lies below the mode.
             double u = s.U(), c = 1.0 / 3;
             return u <= c ? std::sqrt(3 * 1 * u) : 3 - std::sqrt(3 * 2 * (1 - u));
         }},
        // binomial up to 24 trials: one uniform per trial, mirrored above 0.5
        {RnBinomial,
         {20, 0.3},
         [](Stream& s) {
             int k = 0;
             for (int i = 0; i < 20; i++) k += s.U() < 0.3;
             return double(k);
         }},
        {RnBinomial,
         {24, 0.7},
         [](Stream& s) {
             int k = 0;
             // The failures are counted with the smaller probability and taken from 24. 1 - 0.7 is
             // written out because it differs from 0.3 in the last bits of a double, which could
             // turn a comparison.
             for (int i = 0; i < 24; i++) k += s.U() < 1 - 0.7;
             return 24.0 - k;
         }},
        {RnBinomial,
         {24, 0.5},
         [](Stream& s) {
             int k = 0;
             for (int i = 0; i < 24; i++) k += s.U() < 0.5;
             return double(k);
         }},
        // more trials with a mean below 1: poisson(m), at most n
        {RnBinomial,
         {1000, 0.0005},
         [](Stream& s) {
             // The mean is 1000 * 0.0005 = 0.5. k starts at -1 because the uniform that brings the
             // product down to the limit is not counted.
             double limit = std::exp(-0.5), prod = 1;
             int k = -1;
             do {
                 k++;
                 prod *= s.U();
             } while (prod > limit);
             return double(std::min(k, 1000));
         }},
        {RnPoisson,
         {3.5},
         [](Stream& s) {
             double limit = std::exp(-3.5), prod = 1;
             int k = -1;
             do {
                 k++;
                 prod *= s.U();
             } while (prod > limit);
             return double(k);
         }},
        // hypergeometric with up to 10 items: one uniform per item while marks remain
        {RnHypergeometric,
         {8, 12, 30},
         [](Stream& s) {
             double x = 12;
             // x is the number of marked items left and 30 - 8 + i the number of all items left,
             // from 30 down to 23. Adding the uniform and cutting off takes a marked item with
             // probability x over that number; once x is 0 no uniform is needed.
             for (int i = 8; i >= 1 && x > 0; i--) x -= std::floor(x / (30 - 8 + i) + s.U());
             return 12 - x;
         }},
        {RnHypergeometric,
         {8, 25, 30},
         [](Stream& s) {
             double x = 5;
             // Of 30 items 25 are marked, so the smaller group of 5 unmarked ones is followed, and
             // the result is 8 less the unmarked items drawn.
             for (int i = 8; i >= 1 && x > 0; i--) x -= std::floor(x / (30 - 8 + i) + s.U());
             return 8 - (5 - x);
         }},
        // geometric: inversion with one uniform; above 0.9 the first is discarded
        {RnGeometric,
         {0.6},
         [](Stream& s) {
             double u = s.U(), term = 0.4, cum = 0.4;
             int k = 0;
             // term is the probability of k and cum the sum so far: 0.4, then 0.64. A uniform of
             // 0.5 gives k = 1.
             while (u > cum) {
                 k++;
                 term *= 0.6;
                 cum += term;
             }
             return double(k);
         }},
        {RnGeometric,
         {0.95},
         [](Stream& s) {
             s.U();
             return std::floor(std::log(s.U()) / std::log(0.95));
         }},
        // a quotient beyond int saturates
        {RnGeometric,
         {1 - 1e-12},
         [](Stream& s) {
             s.U();
             // The divisor is about -1e-12, so a uniform of 0.5 gives about 6.9e11, far above the
             // largest int.
             double q = std::log(s.U()) / std::log(1 - 1e-12);
             return q < 2147483647.0 ? std::floor(q) : 2147483647.0;
         }},
    };
    for (const auto& c : cases) {
        for (int32_t start : States(40)) {
            Stream s{start};
            double expect = c.expect(s);
            Drawn d = Sample(c.type, c.par, start);
            ASSERT_NEAR(d.value, expect, 1e-12 * std::max(1.0, std::fabs(expect)))
                << DistribType[c.type] << " from " << start;
            ASSERT_EQ(d.draws, s.draws) << DistribType[c.type] << " from " << start;
        }
    }
}

TEST(DistribSampler, ListCyclesWithoutDrawing) {
    CDistrib d(0, RnList);
    // Parameter 1 is the position of the next value, counted from 1 among 10, 20 and 30. A draw
    // returns that value and moves the position on, from 3 back to 1.
    const double par[] = {1, 10, 20, 30};
    ASSERT_EQ(d.PutParList(4, par), 0);
    const double values[] = {10, 20, 30, 10, 20};
    const double index[] = {2, 3, 1, 2, 3};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(d.NextRnd(), values[i]);
        EXPECT_EQ(d.GetPar(1), index[i]);
    }
    EXPECT_EQ(d.GetState(), kSeedZero);
    // a new list starts at index 0 and draws 0.0 until the index is set
    CDistrib fresh(0, RnList);
    EXPECT_EQ(fresh.NextRnd(), 0.0);
    EXPECT_EQ(fresh.NextRnd(), 0.0);
    EXPECT_EQ(fresh.GetPar(1), 0.0);
}

// Reference forms of the rejection samplers, written out step by step.
struct Ref {
    Stream s;

    double Normal01() {
        double sum = 0;
        for (int i = 0; i < 12; i++) sum += s.U();
        return sum - 6.0;
    }
    double Cauchy01() { return std::tan(kPi * (s.U() - 0.5)); }
    double StdGamma(double alpha) {
        if (alpha <= 0) return 0;
        double a = alpha > 1 ? std::sqrt(2 * alpha - 1) : alpha;
        double b = alpha - 1.3862943611198906, q = alpha + a, d = 1 + std::log(4.5);
        for (;;) {
            double u1 = s.U(), u2 = s.U();
            double v = std::log(u1 / (1 - u1)) / a;
            double y = alpha * std::exp(v), z = u1 * u1 * u2, w = b + q * v - y;
            // The first test is a quick one that spares the logarithm. Because log(z) <= 4.5 z -
            // d, whatever passes it passes the exact test too, so both ways lead to the same y.
            if (d + w - 4.5 * z >= 0 || w >= std::log(z)) return y;
        }
    }
    double Poisson(double lambda) {
        // Below 12 the number of uniforms grows with lambda; from 12 on, 12 included, a Cauchy
        // curve is used as envelope and values are accepted or rejected.
        if (lambda < 12) {
            double limit = std::exp(-lambda), prod = 1;
            int k = -1;
            do {
                k++;
                prod *= s.U();
            } while (prod > limit);
            return k;
        }
        double g = lambda * std::log(lambda) - LogGamma(lambda + 1), sq = std::sqrt(2 * lambda);
        for (;;) {
            double y, x;
            // A negative x is thrown away at the cost of one uniform; the acceptance test below
            // takes another one only for x >= 0.
            do {
                y = Cauchy01();
                x = sq * y + lambda;
            } while (x < 0);
            double k = std::floor(x);
            // The exponential is the poisson probability of k relative to the weight g at lambda,
            // and 0.9 (1 + y y) undoes the shape of the Cauchy envelope.
            if (s.U() <= 0.9 * (1 + y * y) * std::exp(k * std::log(lambda) - LogGamma(k + 1) - g))
                return k;
        }
    }
};

// Rejection samplers against their reference forms: same value, same draws.
TEST(DistribSampler, RejectionSamplers) {
    using Formula = std::function<double(Ref&)>;
    const struct {
        RNTYPE type;
        std::vector<double> par;
        Formula expect;
    } cases[] = {
        {RnGamma, {2, 3}, [](Ref& r) { return r.StdGamma(3) / 2; }},
        {RnGamma, {0.5, 0.4}, [](Ref& r) { return r.StdGamma(0.4) / 0.5; }},
        {RnChiSquare, {5}, [](Ref& r) { return 2 * r.StdGamma(2.5); }},
        {RnBeta,
         {2, 3},
         [](Ref& r) {
             // The two gamma values share one stream, so g1 has to be drawn before g2.
             double g1 = r.StdGamma(2), g2 = r.StdGamma(3);
             return g1 / (g1 + g2);
         }},
        {RnFisher,
         {4, 10},
         [](Ref& r) {
             double g1 = r.StdGamma(2), g2 = r.StdGamma(5), y = g1 / (g1 + g2);
             // y / (1 - y) equals g1 / g2, each gamma value having half the degrees of freedom, 2
             // and 5, as its parameter.
             return 10 * y / (4 * (1 - y));
         }},
        {RnTruncNormal,
         {-1, 1},
         [](Ref& r) {
             for (;;) {
                 double x = -1 + r.Normal01();
                 if (x >= 0) return x;
                 // For a negative mean the left tail is used too: a value at or below twice the
                 // mean is mirrored at the mean, so -2.5 becomes 0.5. Values between -2 and 0 are
                 // drawn again.
                 if (x <= -2) return -2 - x;
             }
         }},
        {RnTruncNormal,
         {0.5, 2},
         [](Ref& r) {
             for (;;) {
                 double x = 0.5 + 2 * r.Normal01();
                 if (x >= 0) return x;
             }
         }},
        {RnStudent,
         {3},
         [](Ref& r) {
             double z = r.Normal01();
             return z / std::sqrt(r.StdGamma(1.5) * 2 / 3);
         }},
        {RnStudent,
         {7},
         [](Ref& r) {
             double n = 7;
             for (;;) {
                 double u1 = r.s.U(), u2 = r.s.U();
                 double x = 0.866025404 * (2 * u2 - 1) / u1, sq = x * x;
                 // A try that leaves here has cost two uniforms, one that goes on costs three;
                 // this is why the place of the test matters and not just its outcome.
                 if ((3 + sq) * u1 > 3) continue;
                 double u3 = r.s.U();
                 if (0.860081359786 - sq / 8.59111293933 >= u3 * u3) return x;
                 double f = 2 * std::log(std::pow(1 + sq / 3, 2) * 0.927405714769 / u3);
                 if (f >= sq || f >= (n + 1) * std::log((sq + n) / (n + 1)) + 1) return x;
             }
         }},
        {RnPoisson, {50}, [](Ref& r) { return r.Poisson(50); }},
        {RnPoisson, {12}, [](Ref& r) { return r.Poisson(12); }},
        {RnNegBinomial,
         {3, 0.4},
         [](Ref& r) { return r.Poisson(r.StdGamma(3) / ((1 - 0.4) / 0.4)); }},
        // binomial beyond 24 trials: Cauchy envelope of width sqrt(2 m (1 - p'))
        {RnBinomial,
         {100, 0.7},
         [](Ref& r) {
             // 0.7 is mirrored to 0.3, which gives a mean of 30 and a width of sqrt(42), about
             // 6.5. The mirror is undone by n - k at the end.
             double n = 100, pp = 0.3, m = n * pp, sq = std::sqrt(2 * m * (1 - pp)), k;
             for (;;) {
                 double y = r.Cauchy01(), x = sq * y + m;
                 if (x < 0 || x >= n + 1) continue;
                 k = std::floor(x);
                 // t is the logarithm of the binomial probability of exactly k; working with
                 // logarithms keeps the factorials of a large n from overflowing.
                 double t = LogGamma(n + 1) - LogGamma(k + 1) - LogGamma(n - k + 1) +
                            k * std::log(pp) + (n - k) * std::log(1 - pp);
                 if (r.s.U() <= 1.2 * sq * (1 + y * y) * std::exp(t)) break;
             }
             return n - k;
         }},
        // hypergeometric beyond 10 items: ratio of uniforms, mirrored twice
        {RnHypergeometric,
         {30, 40, 50},
         [](Ref& r) {
             // 30 items are drawn from 50, of which 40 are marked. The sampler works with the
             // smaller halves: m1 = 10 unmarked items and nn = 20 items not drawn, so c is 20 *
             // 0.2 + 0.5 = 4.5.
             long long M = 40, N = 50, m1 = 10, m2 = 40, nn = 20;  // n = 30
             double p = double(m1) / N, c = nn * p + 0.5;
             double sq = std::sqrt((N - nn) * nn * p * (1 - p) / (N - 1) + 0.5);
             double h = 1.71552777 * sq + 0.898916162;
             // The division is in whole numbers: 21 * 11 / 52 gives 4. g belongs to this most
             // likely value, so t below is 0 there and not above 0 elsewhere.
             long long mode = (nn + 1) * (m1 + 1) / (N + 2);
             auto lnf = [](long long k) { return LnFac(k); };
             double g = lnf(mode) + lnf(m1 - mode) + lnf(nn - mode) + lnf(m2 - nn + mode);
             // bound is 11 here, one more than the 10 unmarked items, so k cannot exceed 10 and
             // the arguments of lnf stay at 0 or above.
             long long bound = std::min(std::min(nn, m1) + 1, (long long)std::floor(c + 7 * sq));
             long long k;
             for (;;) {
                 double u1 = r.s.U(), u2 = r.s.U();
                 double x = (u2 - 0.5) * h / u1 + c;
                 if (x < 0 || x >= bound) continue;
                 k = (long long)std::floor(x);
                 double t = g - (lnf(k) + lnf(m1 - k) + lnf(nn - k) + lnf(m2 - nn + k));
                 // The first two tests accept or reject without a logarithm of u1; the third
                 // decides what they leave open.
                 if (t >= u1 * (4 - u1) - 3) break;
                 if (u1 * (u1 - t) >= 1) continue;
                 if (t >= 2 * std::log(u1)) break;
             }
             // With k = 4 unmarked among the 20 items not drawn, 16 of those are marked, which
             // leaves 40 - 16 = 24 marked ones in the sample of 30.
             k = nn - k;            // M > N - M
             return double(M - k);  // nn < n
         }},
    };
    for (const auto& c : cases) {
        for (int32_t start : States(300)) {
            Ref r{{start}};
            double expect = c.expect(r);
            Drawn d = Sample(c.type, c.par, start);
            ASSERT_NEAR(d.value, expect, 1e-9 * std::max(1.0, std::fabs(expect)))
                << DistribType[c.type] << " from " << start;
            ASSERT_EQ(d.draws, r.s.draws) << DistribType[c.type] << " from " << start;
        }
    }
}

// Mean and variance of many draws, with wide bounds: a sampler of the wrong
// distribution (such as a binomial envelope without its square root) fails.
TEST(DistribSampler, Moments) {
    const struct {
        RNTYPE type;
        std::vector<double> par;
        double mean, var;
    } cases[] = {
        {RnBinomial, {100, 0.3}, 30, 21},
        {RnBinomial, {100, 0.7}, 70, 21},
        {RnBinomial, {5000, 0.02}, 100, 98},
        {RnBinomial, {1000, 0.0005}, 0.5, 0.49975},
        {RnPoisson, {50}, 50, 50},
        {RnNegBinomial, {3, 0.4}, 2, 10.0 / 3},
        {RnHypergeometric, {200, 300, 1000}, 60, 200 * 0.3 * 0.7 * 800 / 999.0},
        {RnGamma, {2, 3}, 1.5, 0.75},
        {RnGamma, {1, 0.5}, 0.5, 0.5},
        {RnBeta, {2, 3}, 0.4, 0.04},
        {RnStudent, {10}, 0, 1.25},
        {RnTruncNormal, {3, 1}, 3, 1},  // truncation at 0 is out of reach of the 12-sum
        {RnLogistic, {1, 2}, 1, 4},     // sigma is the standard deviation
    };
    const int n = 200000;
    // One state runs through all cases, so adding or reordering rows changes the draws of those
    // after them; with a constant start the outcome is the same in each run.
    int32_t z = 424242;
    for (const auto& c : cases) {
        std::vector<double> par = c.par;
        double sum = 0, sum2 = 0;
        for (int i = 0; i < n; i++) {
            double x = DistribSample(c.type, par.data(), static_cast<int>(par.size()), z);
            sum += x;
            sum2 += x * x;
        }
        double mean = sum / n, var = sum2 / n - mean * mean;
        double se = std::sqrt(c.var / n);
        // Five standard errors allow for chance: for the binomial with 100 and 0.3, sqrt(21 /
        // 200000) is about 0.0102, so the mean may be off by 0.051.
        EXPECT_NEAR(mean, c.mean, 5 * se + 1e-9) << DistribType[c.type] << " " << c.par[0];
        EXPECT_NEAR(var, c.var, 0.05 * c.var) << DistribType[c.type] << " " << c.par[0];
    }
}

TEST(DistribSampler, HugeMeansFailInsteadOfLooping) {
    // a negative binomial whose mean lies beyond the 32-bit counts
    std::vector<double> par = {1e10, 0.3};
    // The mean is 1e10 * 0.3 / 0.7, about 4.3e9, above 2147483647.
    int32_t z = 5;
    try {
        // The sampler gives up after a bounded number of tries and throws a std::string, not an
        // exception class, so a handler for std::exception would miss it.
        DistribSample(RnNegBinomial, par.data(), 2, z);
        FAIL() << "no error";
    } catch (const std::string& e) {
        EXPECT_EQ(e, "error: no value drawn from the negbinomial distribution in 1000000 tries");
    }
    // the largest poisson mean still draws counts
    par = {kDistribMaxPoisson};
    for (int i = 0; i < 20; i++) {
        double k = DistribSample(RnPoisson, par.data(), 1, z);
        // The standard deviation is about 31600, so 2e6 leaves very wide room for chance, while
        // counts cut off well below 1e9 would still be noticed.
        EXPECT_NEAR(k, 1e9, 2e6);
        EXPECT_EQ(k, std::floor(k));
    }
}

}  // namespace
