// Random distributions: the 31-bit generator that every distribution object
// carries, the 26 distribution types with their parameter counts, defaults and
// checks, the samplers, and the tables by which the command layer names them.
#ifndef TAV_DISTRIB_H
#define TAV_DISTRIB_H

#include <cstdint>
#include <vector>

#include "def.h"
#include "object.h"

namespace tav {

template <typename T>
class PropertyManager;

// Distribution type; a code outside 0..25 has no parameters and draws 0.0.
enum RNTYPE : int32_t {
    RnNone = -1,
    RnDeterministic = 0,
    RnUniform = 1,
    RnNormal = 2,
    RnTruncNormal = 3,
    RnLogNormal = 4,
    RnExponential = 5,
    RnErlang = 6,
    RnGamma = 7,
    RnChiSquare = 8,
    RnBeta = 9,
    RnWeibull = 10,
    RnTriangle = 11,
    RnStudent = 12,
    RnCauchy = 13,
    RnFisher = 14,
    RnLaplace = 15,
    RnLogistic = 16,
    RnPareto = 17,
    RnRayleigh = 18,
    RnList = 19,
    RnBinomial = 20,
    RnNegBinomial = 21,
    RnPoisson = 22,
    RnHypergeometric = 23,
    RnGeometric = 24,
    RnSelect = 25,
};
constexpr int DistribNumTypes = 26;

// Parameter check results (DistribVerifyPar gives 0 to 4); 5 to 7 are the
// faults of a whole distribution value found by the command layer.
enum DistribParCode {
    DpOk = 0,
    DpNeg = 1,     // x < 0
    DpNeg0 = 2,    // x <= 0
    DpNotInt = 3,  // not an integer of the 32-bit range
    DpExceed = 4,  // beyond a limit (also: Inf or NaN)
    DpNumber = 5,  // wrong number of parameters
    DpType = 6,    // not a number, or not a type word
    DpError = 7,   // anything else
};
constexpr int DistribNumParCodes = 8;

// Largest number of parameters a "list" or "select" distribution may hold.
constexpr int kDistribMaxPar = 1 << 22;
// Largest mean of a "poisson" distribution: larger ones give counts beyond int.
constexpr double kDistribMaxPoisson = 1e9;
// Largest phase count k of an "erlang" distribution (k draws per value).
constexpr double kDistribMaxErlang = 1e6;
// Candidates a rejection sampler may discard in one draw before it gives up.
constexpr int kDistribMaxTries = 1000000;

// Bounds the candidates all draws together may discard from now on, so that
// one command drawing many values ends (n < 0: no bound beyond each draw's
// own). A draw that exceeds it throws as one that exceeds kDistribMaxTries.
TAV_API void DistribLimitRejections(long long n);

// Word tables of the command layer, all fixed. DistribType and
// DistribParErrorType end in a null entry and serve directly as keyword
// tables for Tcl's index lookup; so does each row of DistribParName, whose
// names end at the first null slot. DistribParRestrict holds "" where a
// parameter has no restriction.
TAV_API extern const char* const DistribType[DistribNumTypes + 1];
TAV_API extern const char* const DistribParName[DistribNumTypes][4];
TAV_API extern const char* const DistribParRestrict[DistribNumTypes][3];
TAV_API extern const char* const DistribParErrorType[DistribNumParCodes + 1];
TAV_API extern const char* const DistribParError[DistribNumParCodes];

// Parameter count of a type: n fixed, -m at least m, 0 for an unknown type.
TAV_API int DistribNumPar(RNTYPE type);
// Default of the 1-based parameter i, as a new distribution of the type holds it.
TAV_API double DistribDefaultPar(RNTYPE type, int i);
// Check of value x for the 1-based parameter i: a DistribParCode from 0 to 4.
TAV_API int DistribVerifyPar(RNTYPE type, int i, double x);
// 2 when i <= 0; 1 when i exceeds a fixed count (or kDistribMaxPar);
// -1 when i is below the minimum of a variable count; 0 otherwise.
TAV_API int DistribValidIndex(RNTYPE type, int i);

// ln k!: a table up to 129!, Stirling's series above, 0.0 for k < 0.
TAV_API double LnFac(long long k);
// ln Gamma(x) by the Lanczos series.
TAV_API double LogGamma(double x);

// The generator. The state z lies in 1..2^31-2 and advances by
// z <- 630360016 z mod (2^31 - 1), done as two multiplications (24112, then
// 26143) in 32-bit arithmetic on 16-bit halves.
constexpr int32_t kRandomModulus = 2147483647;
// The state that a seed of 0 (or of the modulus) is replaced by.
constexpr int32_t kRandomZeroSeed = 2096730329;

// One multiplicative step z <- m z mod (2^31 - 1) for 1 <= z <= 2^31 - 2 and
// m < 2^15; no intermediate leaves the 32-bit range.
inline int32_t RandomMultiply(int32_t z, int32_t m) {
    int32_t hi = z / 65536;
    int32_t lowprd = (z % 65536) * m;
    int32_t hi31 = hi * m + lowprd / 65536;
    z = ((lowprd % 65536) - kRandomModulus) + (hi31 % 32768) * 65536 + hi31 / 32768;
    if (z < 0) z += kRandomModulus;
    return z;
}

// Advances the state and returns an odd multiple of 2^-24 in (0, 1).
inline double RandomNext(int32_t& z) {
    z = RandomMultiply(z, 24112);
    z = RandomMultiply(z, 26143);
    return ((z / 256) * 2 + 1) / 16777216.0;
}

// Brings any 32-bit value into 1..2^31-2: reduced modulo 2^31 - 1, and a
// result of 0 becomes kRandomZeroSeed.
TAV_API int32_t RandomState(uint32_t seed);

// One draw of the type with the parameters par[0..count-1] from the state z.
// Parameters the sampler reads beyond count read 0.0. A "list" distribution
// moves its index par[0]. Throws a plain message text (std::string) when a
// rejection sampler discards kDistribMaxTries candidates in a row.
TAV_API double DistribSample(RNTYPE type, double* par, int count, int32_t& z);

// A distribution: its type, its parameters and a generator of its own.
// Named distributions live in DistribAdmin, the anonymous ones made for an
// inline value in DistribObjAdmin (owned by their holders through the
// reference count), the one behind NextRnd01 in Distrib01Admin.
// The setters answer 0 when done and 1 when refused; a refusal changes nothing.
class TAV_API CDistrib : public CObject {
  public:
    // Deterministic with the single parameter 0.0, seed factor 1.
    CDistrib();
    explicit CDistrib(int seedFactor);
    CDistrib(int seedFactor, RNTYPE type);
    CDistrib(int seedFactor, RNTYPE type, int count, const double* values);
    ~CDistrib() override;
    CDistrib(const CDistrib&) = delete;
    CDistrib& operator=(const CDistrib&) = delete;

    static PropertyManager<CDistrib>& getPropManager();

    // Seeds the generator: rand() times the factor, brought into 1..2^31-2.
    // The C library generator is seeded once per process, on the first call,
    // from the clock and the process id.
    void Init(int seedFactor);
    int32_t GetState() const { return state_; }
    // Sets the generator state, brought into 1..2^31-2 like a seed.
    void PutState(int32_t state) { state_ = RandomState(static_cast<uint32_t>(state)); }

    // Nothing changes when the type is the current one; otherwise the
    // parameters become the new type's defaults.
    int PutType(RNTYPE type);
    // Sets the 1-based parameter i, growing the list to i with 0.0 in between.
    int PutPar(int i, double x);
    // Replaces all parameters after checking each for its position.
    int PutParList(int count, const double* values);
    RNTYPE GetType() const { return type_; }
    int GetNumPar() const { return static_cast<int>(par_.size()); }
    // Parameter i (1-based); 0.0 outside 1..GetNumPar().
    double GetPar(int i) const {
        return i >= 1 && i <= GetNumPar() ? par_[static_cast<size_t>(i) - 1] : 0.0;
    }
    // The parameters held (GetNumPar() of them).
    const double* GetParList() const { return par_.data(); }
    int ValidIndex(int i) const { return DistribValidIndex(type_, i); }
    int VerifyPar(int i, double x) const { return DistribVerifyPar(type_, i, x); }

    // The next value; may throw (see DistribSample).
    double NextRnd() { return DistribSample(type_, par_.data(), GetNumPar(), state_); }
    // x times the next value.
    double Modify(double x) { return x * NextRnd(); }
    // The next uniform number of this generator, in (0, 1).
    double Random01() { return RandomNext(state_); }

    // Drops one reference; an anonymous distribution (DistribObjAdmin) left
    // without references is destroyed. Returns 0.
    int DecRef();

    // Forms for a distribution that may be null.
    static RNTYPE GetType(const CDistrib* d) { return d ? d->type_ : RnNone; }
    static int PutType(CDistrib* d, RNTYPE type) { return d ? d->PutType(type) : 1; }
    static int PutPar(CDistrib* d, int i, double x) { return d ? d->PutPar(i, x) : 1; }
    // Throws NullpointerException("PutParList") for null.
    static int PutParList(CDistrib* d, int count, const double* values);
    static int GetNumPar(const CDistrib* d) { return d ? d->GetNumPar() : 0; }
    static double GetPar(const CDistrib* d, int i) { return d ? d->GetPar(i) : 0.0; }
    static int ValidIndex(const CDistrib* d, int i) { return d ? d->ValidIndex(i) : 2; }
    static int VerifyPar(const CDistrib* d, int i, double x) { return d ? d->VerifyPar(i, x) : 2; }
    static double NextRnd(CDistrib* d) { return d ? d->NextRnd() : 0.0; }
    // x unchanged for null (nothing drawn).
    static double Modify(CDistrib* d, double x) { return d ? d->Modify(x) : x; }
    static int DecRef(CDistrib* d) { return d ? d->DecRef() : 0; }

  private:
    RNTYPE type_ = RnNone;
    int32_t state_ = kRandomZeroSeed;
    std::vector<double> par_;
};

// The process-wide uniform (0, 1) distribution behind NextRnd01, made on its
// first use in Distrib01Admin; null before.
TAV_API extern CDistrib* Random01;
// One draw from Random01.
TAV_API double NextRnd01();

}  // namespace tav

#endif
