// Running load sums: an emptied sum reads exactly 0, a load that absorbed
// others asks for a recount when it leaves, and sums that add exactly never
// ask for one (an ordinary leave costs no walk over the stays).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "loadsum.h"

namespace {

using tav::CLoadSum;

// Loads added in order, then removed in the order of `leave` (indices),
// recounting from the loads still held whenever a removal asks for it: the
// index of the first removal that asked, -1 for none, and the sum at the end.
struct Played {
    int recountAt = -1;
    double after = 0.0;
};

Played Play(const std::vector<double>& loads, const std::vector<int>& leave) {
    CLoadSum sum;
    for (double x : loads) sum.Add(x);
    std::vector<bool> held(loads.size(), true);
    Played run;
    for (int k = 0; k < static_cast<int>(leave.size()); ++k) {
        held[leave[k]] = false;
        if (sum.Sub(loads[leave[k]])) continue;
        if (run.recountAt < 0) run.recountAt = k;
        sum.ClearFinite();
        for (std::size_t i = 0; i < loads.size(); ++i)
            if (held[i] && std::isfinite(loads[i])) sum.Add(loads[i]);
    }
    run.after = sum.Get();
    return run;
}

TEST(LoadSum, RecountOnlyWhenWhatIsLeftMayBeLost) {
    const double inf = HUGE_VAL;
    struct Case {
        const char* name;
        std::vector<double> loads;
        std::vector<int> leave;
        int recountAt;
        double after;
    } cases[] = {
        {"whole numbers", {1, 2, 3, 1}, {0, 2}, -1, 3.0},
        {"emptied fractions read 0", {0.1, 0.2, 0.7}, {1, 0, 2}, -1, 0.0},
        {"huge leaves", {1e17, 1}, {0}, 0, 1.0},
        {"huge after small", {1, 1e17, 3}, {1}, 0, 4.0},
        {"three scales", {1e34, 1e17, 1}, {0, 1}, 0, 1.0},
        {"huge stays, small leaves", {1e17, 1, 1}, {1}, -1, 1e17},
        {"infinite apart", {inf, 1, 0.5}, {0}, -1, 1.5},
        {"zero loads stay", {0, 0, 2}, {2}, -1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Played run = Play(c.loads, c.leave);
        EXPECT_EQ(run.recountAt, c.recountAt);
        EXPECT_EQ(run.after, c.after);
    }
}

TEST(LoadSum, InfiniteLoadsAreCountedApart) {
    CLoadSum sum;
    sum.Add(HUGE_VAL);
    sum.Add(2);
    EXPECT_TRUE(std::isinf(sum.Get()));
    EXPECT_EQ(sum.Finite(), 2.0);
    EXPECT_EQ(sum.InfiniteCount(), 1u);
    EXPECT_TRUE(sum.Sub(HUGE_VAL));
    EXPECT_EQ(sum.Get(), 2.0);
    EXPECT_TRUE(sum.Sub(2));
    EXPECT_TRUE(sum.IsEmpty());
}

// A long stream of ordinary sizes at a station that never empties: whole
// numbers never ask for a recount, fractions of like size seldom.
TEST(LoadSum, OrdinaryStreamsSeldomRecount) {
    for (bool fractions : {false, true}) {
        SCOPED_TRACE(fractions);
        std::mt19937 gen(7);
        std::uniform_int_distribution<int> pick(1, 40);
        CLoadSum sum;
        std::vector<double> held;
        int recounts = 0;
        for (int i = 0; i < 200000; ++i) {
            if (held.size() < 20 || gen() % 2) {
                const double x = fractions ? pick(gen) / 10.0 : pick(gen);
                held.push_back(x);
                sum.Add(x);
                continue;
            }
            const std::size_t k = gen() % held.size();
            const double x = held[k];
            held[k] = held.back();
            held.pop_back();
            if (!sum.Sub(x)) {
                ++recounts;
                sum.ClearFinite();
                for (double y : held) sum.Add(y);
            }
        }
        double exact = 0;
        for (double y : held) exact += y;
        EXPECT_NEAR(sum.Get(), exact, exact * 1e-12);
        if (fractions)
            EXPECT_LT(recounts, 100);
        else
            EXPECT_EQ(recounts, 0);
    }
}

}  // namespace
