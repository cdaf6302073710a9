// Running sums of station loads. A sum holds loads that come and go one by
// one; it must always read as the sum of the loads it holds now, whatever
// their sizes. Two things break a plain running sum: a load about 2^53
// times the others absorbs them, so that they are gone once it has left;
// and rounding leaves a residue when the last load leaves. So:
//   - infinite loads are only counted (the sum reads infinite while one
//     stands), and so are the finite ones: a sum whose last load left reads
//     exactly 0;
//   - every step adds the exact rounding error it made (two-sum) to a bound,
//     and a removal after which the bound is no longer small against what
//     is left answers false: the owner then recounts from the loads present.
// Sums of loads that add exactly (whole numbers, as most sizes are) never
// pick up rounding and never recount.
#ifndef TAV_LOADSUM_H
#define TAV_LOADSUM_H

#include <cassert>
#include <cmath>
#include <cstdint>

namespace tav {

class CLoadSum {
  public:
    // A removal leaves the sum trusted while its rounding bound stays below
    // this share of it.
    static constexpr double kTolerance = 0x1p-36;

    // The sum; infinite while an infinite load stands.
    double Get() const { return infinite_ ? HUGE_VAL : sum_; }
    // The sum of the finite loads.
    double Finite() const { return sum_; }
    uint32_t InfiniteCount() const { return infinite_; }
    // Whether no load, finite or infinite, is held.
    bool IsEmpty() const { return finite_ == 0 && infinite_ == 0; }

    void Add(double load) {
        if (std::isinf(load)) {
            ++infinite_;
            return;
        }
        const double s = sum_ + load;
        error_ += RoundingOf(sum_, load, s);
        sum_ = s;
        ++finite_;
    }

    // Takes a load out that was added before. False when what is left can
    // no longer be trusted: the caller recounts (ClearFinite, then Add).
    bool Sub(double load) {
        if (std::isinf(load)) {
            assert(infinite_ > 0);
            if (infinite_ > 0) --infinite_;
            return true;
        }
        assert(finite_ > 0);
        if (finite_ <= 1) {
            finite_ = 0;
            sum_ = 0.0;
            error_ = 0.0;
            return true;
        }
        --finite_;
        const double s = sum_ - load;
        error_ += RoundingOf(sum_, -load, s);
        sum_ = s;
        return !(error_ > s * kTolerance);
    }

    // Forgets the finite loads (a recount adds them again).
    void ClearFinite() {
        sum_ = 0.0;
        error_ = 0.0;
        finite_ = 0;
    }
    void Clear() {
        ClearFinite();
        infinite_ = 0;
    }

  private:
    // The exact error of s = a + b rounded (Knuth's two-sum), as a magnitude.
    static double RoundingOf(double a, double b, double s) {
        const double bb = s - a;
        return std::fabs((a - (s - bb)) + (b - bb));
    }

    double sum_ = 0.0;
    double error_ = 0.0;
    uint32_t finite_ = 0;
    uint32_t infinite_ = 0;
};

}  // namespace tav

#endif
