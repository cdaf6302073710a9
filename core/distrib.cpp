/*
 * Draws random values for 26 distribution types and names, defaults and checks their parameters. A
 * CDistrib owns a type, a parameter vector and a generator state. Its NextRnd passes them to
 * DistribSample, which wraps them in a short-lived Sampler that writes the advanced state, and the
 * moved index of a list, straight back into the object. The type has to be set before the
 * parameters, because checks depend on it and a change of type reloads the defaults. The rejection
 * budget, the factorial table, the seeding flag and Random01 are process-wide and shared by all
 * distributions.
 */
#include "distrib.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "property.h"
#include "tavexceptions.h"

namespace tav {

// The position of a word is its RNTYPE code, so the order here and in the two parameter tables
// must follow the enum. Rejected() also takes the name in its messages from here.
const char* const DistribType[DistribNumTypes + 1] = {
    "deterministic", "uniform", "normal",    "truncnormal", "lognormal", "exponential",
    "erlang",        "gamma",   "chisquare", "beta",        "weibull",   "triangle",
    "student",       "cauchy",  "fisher",    "laplace",     "logistic",  "pareto",
    "rayleigh",      "list",    "binomial",  "negbinomial", "poisson",   "hypergeometric",
    "geometric",     "select",  nullptr,
};

// Column i - 1 names the 1-based parameter i. No row uses more than three names, which keeps the
// fourth slot null as the terminator.
const char* const DistribParName[DistribNumTypes][4] = {
    {"x0", nullptr, nullptr, nullptr},        // deterministic
    {"a", "b", nullptr, nullptr},             // uniform
    {"mu", "sigma", nullptr, nullptr},        // normal
    {"mu", "sigma", nullptr, nullptr},        // truncnormal
    {"mu", "sigma", nullptr, nullptr},        // lognormal
    {"1/lambda", nullptr, nullptr, nullptr},  // exponential
    {"a", "k", nullptr, nullptr},             // erlang
    {"b", "p", nullptr, nullptr},             // gamma
    {"n", nullptr, nullptr, nullptr},         // chisquare
    {"q", "p", nullptr, nullptr},             // beta
    {"a", "p", nullptr, nullptr},             // weibull
    {"a", "b", "c", nullptr},                 // triangle
    {"n", nullptr, nullptr, nullptr},         // student
    {"mu", "lambda", nullptr, nullptr},       // cauchy
    {"m", "n", nullptr, nullptr},             // fisher
    {"mu", "lambda", nullptr, nullptr},       // laplace
    {"mu", "sigma", nullptr, nullptr},        // logistic
    {"alpha", "x0", nullptr, nullptr},        // pareto: alpha scales, x0 is the exponent
    {"lambda", nullptr, nullptr, nullptr},    // rayleigh
    {"index", "a1", nullptr, nullptr},        // list
    {"n", "p", nullptr, nullptr},             // binomial
    {"v", "p", nullptr, nullptr},             // negbinomial
    {"lambda", nullptr, nullptr, nullptr},    // poisson
    {"n", "M", "N", nullptr},                 // hypergeometric
    {"p", nullptr, nullptr, nullptr},         // geometric
    {"a1", nullptr, nullptr, nullptr},        // select
};

// Shown to the user only; the values refused are DistribVerifyPar's.
const char* const DistribParRestrict[DistribNumTypes][3] = {
    {"", "", ""},                              // deterministic
    {"", "", ""},                              // uniform
    {"", "sigma > 0", ""},                     // normal
    {"", "sigma > 0", ""},                     // truncnormal
    {"", "sigma > 0", ""},                     // lognormal
    {"1/lambda > 0", "", ""},                  // exponential
    {"a > 0", "k > 0, integer", ""},           // erlang
    {"b > 0", "p > 0", ""},                    // gamma
    {"n > 0, integer", "", ""},                // chisquare
    {"p > 0", "q > 0", ""},                    // beta
    {"a > 0", "p > 0", ""},                    // weibull
    {"", "", ""},                              // triangle
    {"n > 0, integer", "", ""},                // student
    {"", "lambda > 0", ""},                    // cauchy
    {"m > 0, integer", "n > 0, integer", ""},  // fisher
    {"", "lambda > 0", ""},                    // laplace
    {"", "sigma >= 0", ""},                    // logistic
    {"alpha > 0", "x0 > 0", ""},               // pareto
    {"lambda > 0", "", ""},                    // rayleigh
    {"index >= 0, integer", "", ""},           // list
    {"n > 0, integer", "0 < p < 1", ""},       // binomial
    {"v > 0, integer", "0 < p < 1", ""},       // negbinomial
    {"lambda > 0", "", ""},                    // poisson
    {"0 <= n <= N, n integer", "0 <= M <= N, M integer",
     "N >= M >= 0, N >= n >= 0, N integer"},  // hypergeometric
    {"0 < p < 1", "", ""},                    // geometric
    {"", "", ""},                             // select
};

// Indexed by DistribParCode, in step with the long texts of DistribParError.
const char* const DistribParErrorType[DistribNumParCodes + 1] = {
    "ok", "neg", "neg0", "notint", "exceed", "number", "type", "error", nullptr,
};

const char* const DistribParError[DistribNumParCodes] = {
    "ok",
    "negative parameter not allowed",
    "negative parameter or 0 not allowed",
    "parameter is not integer",
    "parameter exceeds limit",
    "parameter number mismatch",
    "wrong parameter type, double expected",
    "general parameter error",
};

namespace {

// The candidates the draws under way may still discard (-1: unbounded).
long long rejectionBudget = -1;

constexpr double kPi = 3.14159265358979323846;

// Guards the table lookups: RnNone is -1 and would index before the first entry.
bool IsKnown(RNTYPE type) {
    return type >= 0 && type < DistribNumTypes;
}

// Integral: finite, inside the 32-bit range and equal to its truncation.
bool IsInt32(double x) {
    return std::isfinite(x) && x >= -2147483648.0 && x <= 2147483647.0 && x == std::trunc(x);
}

// Truncation towards 0, saturated at the 32-bit range; NaN gives 0.
int TruncInt(double x) {
    // NaN has to be caught first: it fails both comparisons below and would reach the cast, which
    // is undefined for it.
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(x);
}

}  // namespace

// A negative result marks an open-ended type by its minimum: a list needs its index and one value,
// a select one value. DistribValidIndex reads the sign, while PutType uses the magnitude as the
// initial parameter count.
int DistribNumPar(RNTYPE type) {
    switch (type) {
        case RnDeterministic:
        case RnExponential:
        case RnChiSquare:
        case RnStudent:
        case RnRayleigh:
        case RnPoisson:
        case RnGeometric:
            return 1;
        case RnTriangle:
        case RnHypergeometric:
            return 3;
        case RnList:
            return -2;
        case RnSelect:
            return -1;
        default:
            return IsKnown(type) ? 2 : 0;
    }
}

// The nonzero defaults belong to the parameters for which DistribVerifyPar refuses 0, so a fresh
// distribution passes its own checks.
double DistribDefaultPar(RNTYPE type, int i) {
    int n = DistribNumPar(type);
    // For list and select n is negative and sets no upper limit, so any position from 1 on gets
    // 0.0.
    if (i < 1 || (n >= 0 && i > n)) return 0.0;
    switch (type) {
        case RnGamma:
        case RnChiSquare:
        case RnBeta:
        case RnWeibull:
        case RnStudent:
        case RnFisher:
        case RnPareto:
        case RnRayleigh:
        case RnPoisson:
            return 1.0;
        case RnErlang:
            return i == 2 ? 1.0 : 0.0;
        case RnBinomial:
        case RnNegBinomial:
            return i == 1 ? 1.0 : 0.1;
        default:
            return 0.0;
    }
}

// Judges one value by itself. Relations between parameters, such as n <= N of the hypergeometric
// type, are not tested here; the sampler answers 0.0 when they fail. Sign tests come before
// integer tests, so -1.5 reports its sign.
int DistribVerifyPar(RNTYPE type, int i, double x) {
    // Inf and NaN would make the samplers answer nonsense or never return.
    if (!std::isfinite(x)) return DpExceed;
    switch (type) {
        case RnNormal:
        case RnTruncNormal:
        case RnLogNormal:
        case RnCauchy:
        case RnLaplace:
        case RnLogistic:
            return i == 2 && x < 0 ? DpNeg : DpOk;
        case RnExponential:
            return x < 0 ? DpNeg : DpOk;
        case RnErlang:
            if (i == 1) return x < 0 ? DpNeg : DpOk;
            if (i == 2) {
                // The order decides the code: 0 gives DpNeg0, 2.5 gives DpNotInt and 2e6 gives
                // DpExceed, but 3e9 gives DpNotInt because IsInt32 also refuses values outside the
                // 32-bit range.
                if (x <= 0) return DpNeg0;
                if (!IsInt32(x)) return DpNotInt;
                if (x > kDistribMaxErlang) return DpExceed;
            }
            return DpOk;
        case RnGamma:
        case RnBeta:
        case RnWeibull:
        case RnPareto:
        case RnRayleigh:
            return x <= 0 ? DpNeg0 : DpOk;
        case RnPoisson:
            if (x <= 0) return DpNeg0;
            return x > kDistribMaxPoisson ? DpExceed : DpOk;
        case RnChiSquare:
        case RnStudent:
        case RnFisher:
            if (x <= 0) return DpNeg0;
            return IsInt32(x) ? DpOk : DpNotInt;
        case RnList:
            if (i != 1) return DpOk;
            if (x < 0) return DpNeg;
            return IsInt32(x) ? DpOk : DpNotInt;
        case RnBinomial:
        case RnNegBinomial:
            if (x <= 0) return DpNeg0;
            // The first parameter of negbinomial may be fractional, since it serves as a gamma
            // shape; for binomial it is a number of trials.
            if (type == RnBinomial && i == 1 && !IsInt32(x)) return DpNotInt;
            if (i == 2 && x >= 1) return DpExceed;
            return DpOk;
        case RnHypergeometric:
            if (x < 0) return DpNeg;
            return IsInt32(x) ? DpOk : DpNotInt;
        case RnGeometric:
            if (x < 0) return DpNeg;
            return x > 1 ? DpExceed : DpOk;
        default:
            return DpOk;
    }
}

// For a list the minimum is 2, so i = 1 gives -1 and i = 2 gives 0. PutPar accepts the -1, as
// position 1 exists, but PutParList, which passes its count as i, refuses it.
int DistribValidIndex(RNTYPE type, int i) {
    if (i <= 0) return 2;
    int n = DistribNumPar(type);
    if (n >= 0) return i > n ? 1 : 0;
    if (i > kDistribMaxPar) return 1;
    return i < -n ? -1 : 0;
}

namespace {

bool LnFacInit = false;
// Entries 0 to 129, filled by the first LnFac call that needs them.
double LnFacTab[130];

const double cof[6] = {76.18009172947146,  -86.50532032941678,   24.01409824083091,
                       -1.231739572450155, 0.001208650973866179, -5.395239384953e-06};

}  // namespace

double LnFac(long long k) {
    if (k < 0) return 0.0;
    if (k <= 129) {
        if (!LnFacInit) {
            LnFacTab[0] = 0.0;
            for (int i = 1; i < 130; i++) LnFacTab[i] = LnFacTab[i - 1] + std::log(double(i));
            LnFacInit = true;
        }
        return LnFacTab[k];
    }
    // With a = k + 1 the series yields ln Gamma(a), which equals ln k!. The constant 0.9189... is
    // half of ln(2 pi).
    double a = double(k) + 1.0;
    double r = 1.0 / (a * a);
    return (a - 0.5) * std::log(a) - a + 0.9189385332046728 +
           (1.0 / 12.0 + (1.0 / 1260.0 * r - 1.0 / 360.0) * r) / a;
}

// Needs x > 0, since x = 0 would divide by zero in the first term. The samplers here pass at least
// 1. The factor 2.5066... is the square root of 2 pi.
double LogGamma(double x) {
    double y = x - 1.0;
    double t = y + 5.5;
    double s = 1.0;
    for (int j = 1; j <= 6; j++) s += cof[j - 1] / (y + j);
    return (y + 0.5) * std::log(t) - t + std::log(2.5066282746310007 * s);
}

// State 0 must not occur: multiplying it gives 0 again and the generator would stand still. As an
// example, seed 2147483648 reduces to 1.
int32_t RandomState(uint32_t seed) {
    uint32_t z = seed % static_cast<uint32_t>(kRandomModulus);
    return z == 0 ? kRandomZeroSeed : static_cast<int32_t>(z);
}

namespace {

// One draw. Each sampler takes its uniform numbers from U(), one call per
// number, in the order written; the early exits draw nothing.
class Sampler {
  public:
    // Keeps the caller's array and state by pointer and reference, so draws change them in place.
    // A null array or a negative count becomes count 0, which makes P() read 0.0 throughout.
    Sampler(RNTYPE type, double* par, int count, int32_t& z)
        : type_(type), par_(par), count_(par ? std::max(count, 0) : 0), z_(z) {}

    double Draw();

  private:
    // Parameter i (1-based); a parameter not held reads 0.0.
    double P(int i) const { return i >= 1 && i <= count_ ? par_[i - 1] : 0.0; }
    // The ends 0 and 1 do not occur, so both log(U()) and log(1 - U()) are finite and the tangent
    // in Cauchy() stays off its poles.
    double U() { return RandomNext(z_); }

    // Counts one discarded candidate; gives up after kDistribMaxTries, or
    // when the bound of the command drawing is used up.
    void Rejected(int& tries) const {
        const char* name = IsKnown(type_) ? DistribType[type_] : "unknown";
        // A budget of 2 lets two discards pass and throws at the third. The counter is then -1,
        // the unbounded mark, so later draws have no shared bound until DistribLimitRejections
        // sets one again.
        if (rejectionBudget >= 0 && --rejectionBudget < 0)
            throw std::string("error: too many values of the ") + name +
                " distribution discarded in one call";
        if (++tries < kDistribMaxTries) return;
        throw std::string("error: no value drawn from the ") + name + " distribution in " +
            std::to_string(kDistribMaxTries) + " tries";
    }

    double Normal(double mu, double sigma);
    double Cauchy(double mu, double lambda) { return mu + lambda * std::tan(kPi * (U() - 0.5)); }
    double StdGamma(double alpha);
    double Beta(double a, double b);
    double Poisson(double lambda);

    double TruncNormal();
    double Erlang();
    double Triangle();
    double Student();
    double List();
    double Select();
    double Binomial();
    double Hypergeometric();
    double Geometric();

    RNTYPE type_;
    double* par_;
    int count_;
    int32_t& z_;
};

// Twelve uniforms sum to mean 6 and variance 1, so the shifted sum approximates a standard normal.
// Values stay within 6 sigma of mu, and twelve numbers are used even when sigma is 0.
double Sampler::Normal(double mu, double sigma) {
    double sum = 0.0;
    for (int i = 0; i < 12; i++) sum += U();
    return mu + sigma * (sum - 6.0);
}

// Cheng's rejection method for the standard gamma distribution of shape alpha.
double Sampler::StdGamma(double alpha) {
    static const double d = 1.0 + std::log(4.5);
    if (alpha <= 0) return 0.0;
    // below the smallest normal shape every candidate overflows; the value
    // itself underflows to 0 there
    if (alpha < DBL_MIN) return 0.0;
    double a = alpha <= 1      ? alpha
               : alpha < 1e300 ? std::sqrt(2.0 * alpha - 1.0)
                               : std::sqrt(2.0) * std::sqrt(alpha - 0.5);  // 2 alpha overflows
    // The constant is ln 4.
    double b = alpha - 1.3862943611198906;
    double q = alpha + a;
    // Rejected() sits in the step expression here and in the other rejection loops, so a continue
    // is counted just like falling off the end of the body.
    for (int tries = 0;; Rejected(tries)) {
        double u1 = U();
        double u2 = U();
        double v = std::log(u1 / (1.0 - u1)) / a;
        double y = alpha * std::exp(v);
        double z = u1 * u1 * u2;
        double w = b + q * v - y;
        // A shortcut that saves a logarithm: ln z <= 4.5 z - ln 4.5 - 1 for any z > 0, so passing
        // this test implies passing the exact one below.
        if (d + w - 4.5 * z >= 0) return y;
        if (w >= std::log(z)) return y;
    }
}

// The ratio of a gamma draw of shape a to the sum of it and one of shape b is beta distributed
// with mean a / (a + b).
double Sampler::Beta(double a, double b) {
    double g1 = StdGamma(a);
    double g2 = StdGamma(b);
    if (g1 + g2 == 0.0) {
        // both shapes out of domain: 0.0 rather than 0/0
        if (!(a > 0) || !(b > 0)) return 0.0;
        // both draws underflowed (tiny shapes): the value lies at 0 or 1,
        // at 1 with weight a / (a + b)
        return U() * (a + b) < a ? 1.0 : 0.0;
    }
    return g1 / (g1 + g2);
}

// Counts above the 32-bit range are never accepted.
double Sampler::Poisson(double lambda) {
    // Multiplies uniforms until the product falls to exp(-lambda) and returns the number of
    // factors less one. With lambda = 2 the limit is 0.135, and 0.6, 0.5, 0.3 give 0.6, 0.3, 0.09,
    // hence 2. A lambda of 0 or less ends at once with 0. Each further factor counts as a discard
    // and so uses the shared budget.
    if (lambda < 12) {
        double limit = std::exp(-lambda);
        int k = -1;
        double prod = 1.0;
        int tries = 0;
        do {
            k++;
            prod *= U();
            if (prod > limit) Rejected(tries);
        } while (prod > limit);
        return k;
    }
    // Larger means use rejection under a Cauchy curve centred on lambda. g is the log of the
    // Poisson probability at lambda without its exp(-lambda) factor, which cancels in the ratio
    // tested below.
    double g = lambda * std::log(lambda) - LogGamma(lambda + 1.0);
    double s = std::sqrt(2.0 * lambda);
    double lnl = std::log(lambda);
    for (int tries = 0;; Rejected(tries)) {
        double y, x;
        // Negative candidates are redrawn before the acceptance number u is taken, yet they count
        // towards the same tries.
        for (;;) {
            y = Cauchy(0.0, 1.0);
            x = s * y + lambda;
            if (x >= 0) break;
            Rejected(tries);
        }
        double k = std::floor(x);
        double u = U();
        if (k > 2147483647.0) continue;
        if (u <= 0.9 * (1.0 + y * y) * std::exp(k * lnl - LogGamma(k + 1.0) - g)) return k;
    }
}

double Sampler::TruncNormal() {
    double mu = P(1), sigma = P(2);
    // With the mean more than two sigma below 0, few candidates would reach 0, so the answer is
    // 0.0 without a draw: mu = -3, sigma = 1 gives -1 < 0.
    if (mu + 2.0 * std::fabs(sigma) < 0) return 0.0;
    for (int tries = 0;; Rejected(tries)) {
        double x = Normal(mu, sigma);
        if (x >= 0) return x;
        // The normal curve is symmetric about mu, so a candidate at or below 2 mu is mirrored into
        // the accepted range instead of being lost. With mu = -1, x = -3 becomes 1.
        if (mu <= 0 && x <= 2.0 * mu) return 2.0 * mu - x;
    }
}

double Sampler::Erlang() {
    if (P(2) <= 0) return 0.0;
    int n = TruncInt(P(2));
    // A k between 0 and 1 truncates to 0 and must leave here, before the division by n.
    if (n == 0) return 0.0;
    // The first parameter is the mean of the whole sum, so each phase gets an equal share: a = 6
    // and k = 3 make three exponential phases of mean 2.
    double mean = P(1) / n;
    double sum = 0.0;
    for (int i = 0; i < n; i++) sum += -mean * std::log(1.0 - U());
    return sum;
}

namespace {
// Inverts the distribution function; c is the probability left of the mode. For lo = 0, mode = 1,
// hi = 4, c is 0.25, and u = 0.16 gives sqrt(4 * 1 * 0.16) = 0.8. Needs lo < hi.
double TriangleOf(double lo, double mode, double hi, double u) {
    double c = (mode - lo) / (hi - lo);
    if (u <= c) return lo + std::sqrt((hi - lo) * (mode - lo) * u);
    return hi - std::sqrt((hi - lo) * (hi - mode) * (1.0 - u));
}
}  // namespace

double Sampler::Triangle() {
    double v[3] = {P(1), P(2), P(3)};
    // Sorting a copy lets the three parameters come in any order; the middle one is the mode.
    std::sort(v, v + 3);
    double lo = v[0], mode = v[1], hi = v[2];
    if (lo == hi) return lo;
    if (std::isinf(hi - lo)) {
        // a span beyond the double range: the same draw at half scale, its
        // products taken apart
        const double l = lo / 2, m = mode / 2, h = hi / 2, u = U();
        const double c = (m - l) / (h - l);
        if (u <= c) return 2.0 * (l + std::sqrt(h - l) * std::sqrt((m - l) * u));
        return 2.0 * (h - std::sqrt(h - l) * std::sqrt((h - m) * (1.0 - u)));
    }
    return TriangleOf(lo, mode, hi, U());
}

double Sampler::Student() {
    double n = P(1);
    if (n <= 0) return 0.0;
    // Few degrees of freedom use the definition, a normal over the root of a chi-square divided by
    // n. The chi-square is twice a gamma draw of shape n / 2.
    if (n <= 3) {
        double z = Normal(0.0, 1.0);
        return z / std::sqrt(StdGamma(n / 2.0) * 2.0 / n);
    }
    // ratio of uniforms
    for (int tries = 0;; Rejected(tries)) {
        double u1 = U();
        double u2 = U();
        double x = 0.866025404 * (2.0 * u2 - 1.0) / u1;
        double s = x * x;
        if ((3.0 + s) * u1 > 3.0) continue;
        double u3 = U();
        // The tests run from cheap to dear: no logarithm here, one in the next, and a second one
        // in the last, which is the one that brings in n.
        if (0.860081359786 - s / 8.59111293933 >= u3 * u3) return x;
        double t = 1.0 + s / 3.0;
        double f = 2.0 * std::log(t * t * 0.927405714769 / u3);
        if (f >= s) return x;
        if (f >= (n + 1.0) * std::log((s + n) / (n + 1.0)) + 1.0) return x;
    }
}

// The values a1... start at the second parameter; the first is the 1-based
// position of the next one and cycles.
double Sampler::List() {
    int i = TruncInt(P(1));
    // count_ includes the index itself, so valid positions are 1 to count_ - 1. An index of 0 or
    // past the end gives 0.0 and stays as it is.
    if (i < 1 || i >= count_) return 0.0;
    double x = par_[i];
    // For parameters (1, 10, 20) the first draw returns 10 and sets the index to 2; the next
    // returns 20 and sets it back to 1. No uniform number is used.
    par_[0] = i + 1 == count_ ? 1.0 : double(i + 1);
    return x;
}

double Sampler::Select() {
    double u = U();
    // As u < 1, the position stays below count_: four values and u = 0.7 give 2.8, hence the third
    // value. With no values the test below fails and 0.0 results, though one number has been used.
    long long i = static_cast<long long>(std::floor(u * count_));
    return i < count_ ? par_[i] : 0.0;
}

double Sampler::Binomial() {
    int n = TruncInt(P(1));
    double p = P(2);
    if (p < 0 || p > 1) return 0.0;
    // Works with the rarer of success and failure and mirrors the count at the end: n = 10, p =
    // 0.8 counts failures at 0.2, and 3 of them return 7.
    double pp = p < 0.5 ? p : 1.0 - p;
    double k = 0;
    if (n <= 24) {
        for (int i = 0; i < n; i++)
            if (U() < pp) k++;
    } else {
        double m = n * pp;
        if (m < 1) {
            // With under one expected event the Poisson law stands in for the binomial. It has no
            // upper end, hence the cap at n.
            k = std::min(Poisson(m), double(n));
        } else {
            // Cauchy envelope of width sqrt(2 m (1 - p'))
            double s = std::sqrt(2.0 * m * (1.0 - pp));
            double lgn = LogGamma(n + 1.0);
            double lp = std::log(pp), lq = std::log(1.0 - pp);
            for (int tries = 0;; Rejected(tries)) {
                double y = Cauchy(0.0, 1.0);
                double x = s * y + m;
                // Keeps k within 0..n, so the arguments of LogGamma below stay at 1 or more.
                if (!(x >= 0 && x < n + 1.0)) continue;
                k = std::floor(x);
                double u = U();
                if (u <= 1.2 * s * (1.0 + y * y) *
                             std::exp(lgn - LogGamma(k + 1.0) - LogGamma(n - k + 1.0) + k * lp +
                                      (n - k) * lq))
                    break;
            }
        }
    }
    return p > 0.5 ? n - k : k;
}

double Sampler::Hypergeometric() {
    // Wide integers, because the product that forms the mode further down can exceed 32 bits.
    long long n = TruncInt(P(1)), M = TruncInt(P(2)), N = TruncInt(P(3));
    if (M == 0 || n == 0) return 0.0;
    if (N - M == 0) return double(n);
    if (M < 0 || N - M < 0 || n < 0 || n > N) return 0.0;
    long long m1 = std::min(M, N - M);
    if (n <= 10) {
        double x = double(m1);
        // Simulates the n draws one by one: x is what remains of the smaller class, N - n + i the
        // size of the pool, and the floor is 1 with probability x / pool. For n = 2, M = 3, N =
        // 10, the numbers 0.8 and 0.5 give floor(1.1) = 1 and floor(0.72) = 0, hence k = 1.
        for (long long i = n; i >= 1 && x > 0; i--) x -= std::floor(x / double(N - n + i) + U());
        double k = double(m1) - x;
        return M > N - M ? double(n) - k : k;
    }
    // ratio of uniforms
    long long m2 = N - m1;
    // Sampling n items leaves N - n behind, so the smaller of the two groups is studied and the
    // result is mirrored at the end.
    long long nn = std::min(n, N - n);
    double p = double(m1) / double(N);
    double c = double(nn) * p + 0.5;
    double s = std::sqrt(double(N - nn) * double(nn) * p * (1.0 - p) / double(N - 1) + 0.5);
    double h = 1.71552777 * s + 0.898916162;
    long long mode = (nn + 1) * (m1 + 1) / (N + 2);
    double g = LnFac(mode) + LnFac(m1 - mode) + LnFac(nn - mode) + LnFac(m2 - nn + mode);
    // Exclusive upper limit for candidates. Staying at or below both nn and m1 keeps the factorial
    // arguments from going negative, which matters because LnFac answers 0.0 there.
    long long bound =
        std::min(std::min(nn, m1) + 1, static_cast<long long>(std::floor(c + 7.0 * s)));
    long long k = 0;
    for (int tries = 0;; Rejected(tries)) {
        double u1 = U();
        double u2 = U();
        double x = (u2 - 0.5) * h / u1 + c;
        if (!(x >= 0 && x < double(bound))) continue;
        k = static_cast<long long>(std::floor(x));
        // t is the log of the probability of k relative to that of the mode. The next two tests
        // accept or refuse without a logarithm; the last one decides exactly.
        double t = g - (LnFac(k) + LnFac(m1 - k) + LnFac(nn - k) + LnFac(m2 - nn + k));
        if (t >= u1 * (4.0 - u1) - 3.0) break;
        if (u1 * (u1 - t) >= 1.0) continue;
        if (t >= 2.0 * std::log(u1)) break;
    }
    // Undoes the two swaps in reverse order. For N = 100, M = 70, n = 80 the loop works with m1 =
    // 30 and nn = 20; k = 5 becomes 20 - 5 = 15, then 70 - 15 = 55. The other order would give a
    // wrong count.
    if (M > N - M) k = nn - k;
    if (nn < n) k = M - k;
    return double(k);
}

double Sampler::Geometric() {
    double p = P(1);
    if (p < 0 || p >= 1) return 0.0;
    double u = U();
    // Adds up the probabilities (1 - p) p^k until they reach u: p = 0.5 and u = 0.8 pass 0.5 and
    // 0.75, stop at 0.875 and return 2. Each step counts as a discard.
    if (p <= 0.9) {
        int k = 0;
        double term = 1.0 - p;
        double cum = 1.0 - p;
        for (int tries = 0; u > cum; Rejected(tries)) {
            k++;
            term *= p;
            cum += term;
        }
        return k;
    }
    // Near p = 1 the sum would take many steps, so the tail probability p^k is inverted directly,
    // from a second uniform number. The result is capped at the largest 32-bit integer.
    double q = std::log(U()) / std::log(p);
    return q < 2147483647.0 ? std::floor(q) : 2147483647.0;
}

double Sampler::Draw() {
    switch (type_) {
        case RnDeterministic:
            return P(1);
        case RnUniform: {
            // Equal ends return without a draw, so the generator state does not move.
            if (P(1) == P(2)) return P(1);
            const double u = U();
            const double span = P(2) - P(1);
            // a span beyond the double range: weighted ends instead
            if (std::isinf(span)) return P(1) * (1.0 - u) + P(2) * u;
            return P(1) + span * u;
        }
        case RnNormal:
            return Normal(P(1), P(2));
        case RnTruncNormal:
            return TruncNormal();
        case RnLogNormal:
            return std::exp(P(1) + P(2) * Normal(0.0, 1.0));
        case RnExponential:
            return -P(1) * std::log(1.0 - U());
        case RnErlang:
            return Erlang();
        case RnGamma:
            if (P(1) <= 0) return 0.0;
            // The first parameter divides, so it acts as a rate: the mean is p / b.
            return StdGamma(P(2)) / P(1);
        case RnChiSquare:
            if (P(1) <= 0) return 0.0;
            return 2.0 * StdGamma(P(1) / 2.0);
        case RnBeta:
            return Beta(P(1), P(2));
        case RnWeibull:
            if (P(2) <= 0) return 0.0;
            return P(1) * std::pow(-std::log(U()), 1.0 / P(2));
        case RnTriangle:
            return Triangle();
        case RnStudent:
            return Student();
        case RnCauchy:
            if (P(2) < 0) return 0.0;
            return Cauchy(P(1), P(2));
        case RnFisher: {
            if (P(1) <= 0 || P(2) <= 0) return 0.0;
            // If y is beta distributed with shapes m/2 and n/2, then n y / (m (1 - y)) has the F
            // distribution with m and n degrees of freedom.
            double y = Beta(P(1) / 2.0, P(2) / 2.0);
            return P(2) * y / (P(1) * (1.0 - y));
        }
        case RnLaplace: {
            if (P(2) < 0) return 0.0;
            double u = U();
            // Each half of the unit interval is inverted separately; u = 0.25 gives mu - 0.693
            // lambda.
            if (u < 0.5) return P(1) + P(2) * std::log(2.0 * u);
            return P(1) - P(2) * std::log(2.0 - 2.0 * u);
        }
        case RnLogistic: {
            if (P(2) < 0) return 0.0;
            double u = U();
            // The factor sqrt(3) / pi makes sigma the standard deviation of the result; u near 0.5
            // gives values near mu.
            return P(1) - P(2) * (std::sqrt(3.0) / kPi) * std::log((1.0 - u) / u);
        }
        case RnPareto:
            if (P(1) <= 0 || P(2) <= 0) return 0.0;
            // The power is above 1, so no value falls below the first parameter.
            return P(1) * std::pow(1.0 - U(), -1.0 / P(2));
        case RnRayleigh:
            if (P(1) < 0) return 0.0;
            return std::sqrt(-P(1) * std::log(1.0 - U()));
        case RnList:
            return List();
        case RnBinomial:
            return Binomial();
        case RnNegBinomial: {
            double v = P(1), p = P(2);
            if (p <= 0 || p >= 1 || v <= 0) return 0.0;
            // A Poisson draw whose mean is itself gamma distributed. The overall mean is v p / (1
            // - p), for example 1 for v = 3 and p = 0.25.
            return Poisson(StdGamma(v) / ((1.0 - p) / p));
        }
        case RnPoisson:
            return Poisson(P(1));
        case RnHypergeometric:
            return Hypergeometric();
        case RnGeometric:
            return Geometric();
        case RnSelect:
            return Select();
        default:
            return 0.0;
    }
}

}  // namespace

double DistribSample(RNTYPE type, double* par, int count, int32_t& z) {
    return Sampler(type, par, count, z).Draw();
}

// ---- CDistrib ----

CDistrib* Random01 = nullptr;

namespace {
bool first = false;  // the C library generator is seeded

// The process's seed: the wall clock's second, mixed with its sub-second
// part and the process id, so that processes started together (replications
// run side by side) draw differently.
unsigned ProcessSeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
#ifdef _WIN32
    const auto pid = static_cast<uint64_t>(_getpid());
#else
    const auto pid = static_cast<uint64_t>(getpid());
#endif
    uint64_t x = static_cast<uint64_t>(std::time(nullptr));
    x ^= static_cast<uint64_t>(nanos) + 0x9e3779b97f4a7c15ULL + (x << 6) + (x >> 2);
    x ^= pid * 0xbf58476d1ce4e5b9ULL;
    // a finaliser spreads every input bit over the result
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    x ^= x >> 31;
    // Folds the upper half into the lower one, since the cast drops the upper bits where unsigned
    // has 32 of them.
    return static_cast<unsigned>(x ^ (x >> 32));
}
}  // namespace

CDistrib::CDistrib() : CDistrib(1) {}

CDistrib::CDistrib(int seedFactor) : CDistrib(seedFactor, RnDeterministic) {}

// type_ starts as RnNone, so PutType does not take its early return for a known type and loads the
// defaults. The shorter constructors all end up here.
CDistrib::CDistrib(int seedFactor, RNTYPE type) {
    Init(seedFactor);
    PutType(type);
}

CDistrib::CDistrib(int seedFactor, RNTYPE type, int count, const double* values)
    : CDistrib(seedFactor, type) {
    // If the values are refused, the object keeps the defaults of its type.
    PutParList(count, values);
}

CDistrib::~CDistrib() {
    getPropManager().clear(this);
}

PropertyManager<CDistrib>& CDistrib::getPropManager() {
    return DistribProperties();
}

void CDistrib::Init(int seedFactor) {
    if (!first) {
        std::srand(ProcessSeed());
        first = true;
    }
    // The unsigned product wraps without undefined behaviour. A factor of 0 gives seed 0, which
    // RandomState replaces by kRandomZeroSeed.
    state_ = RandomState(static_cast<uint32_t>(std::rand()) * static_cast<uint32_t>(seedFactor));
}

int CDistrib::PutType(RNTYPE type) {
    if (type == type_) return 0;
    int n = std::abs(DistribNumPar(type));
    // The new list is complete before anything is assigned, so a failed allocation leaves the old
    // type and parameters together.
    std::vector<double> par(static_cast<size_t>(n));
    for (int i = 1; i <= n; i++) par[static_cast<size_t>(i) - 1] = DistribDefaultPar(type, i);
    type_ = type;
    par_.swap(par);
    return 0;
}

int CDistrib::PutPar(int i, double x) {
    if (ValidIndex(i) > 0 || VerifyPar(i, x) != 0) return 1;
    // A select with one value that is given parameter 4 grows to four, with 0.0 at positions 2 and
    // 3.
    if (i > GetNumPar()) par_.resize(static_cast<size_t>(i), 0.0);
    par_[static_cast<size_t>(i) - 1] = x;
    return 0;
}

int CDistrib::PutParList(int count, const double* values) {
    // A negative or oversized count, or no values, would break the list.
    if (count < 0 || count > kDistribMaxPar || (count > 0 && !values)) return 1;
    // The count is tested as if it were an index. Fewer values than a fixed type takes are
    // accepted, and the samplers read the absent ones as 0.0; a count of 0 empties the list.
    if (count != 0 && GetNumPar() != 0 && ValidIndex(count) != 0) return 1;
    // All values are checked before the first is stored, so a refusal leaves the old list whole.
    for (int i = 0; i < count; i++)
        if (VerifyPar(i + 1, values[i]) != 0) return 1;
    par_.assign(values, values + count);
    return 0;
}

int CDistrib::PutParList(CDistrib* d, int count, const double* values) {
    if (!d) throw NullpointerException("PutParList", -1);
    return d->PutParList(count, values);
}

int CDistrib::DecRef() {
    CObject::DecRef();
    // The admin test keeps distributions of other admins alive at a count of 0. After the delete
    // no member may be touched, and the caller's pointer is dead.
    if (RefCount() == 0 && GetAdmin() == DistribObjAdmin) delete this;
    return 0;
}

double NextRnd01() {
    if (!Random01) {
        const double range[2] = {0.0, 1.0};
        Random01 = new (Distrib01Admin) CDistrib(1, RnUniform, 2, range);
    }
    return Random01->NextRnd();
}

void DistribLimitRejections(long long n) {
    // All negative values become -1, the mark Rejected() skips. A limit of 0 makes the first
    // discard throw.
    rejectionBudget = n < 0 ? -1 : n;
}

}  // namespace tav
