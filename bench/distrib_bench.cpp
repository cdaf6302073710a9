// Draws per second (items_per_second) of the generator and of some
// distribution types, drawn through CDistrib as the kernel does.
#include <benchmark/benchmark.h>

#include <vector>

#include "distrib.h"

namespace {

using namespace tav;

void BM_Generator(benchmark::State& state) {
    // The state is set up once before the loop, so the timed part holds nothing but the draws.
    int32_t z = kRandomZeroSeed;
    for (auto _ : state) benchmark::DoNotOptimize(RandomNext(z));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Generator);

void BM_NextRnd01(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(NextRnd01());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NextRnd01);

struct Case {
    const char* label;
    RNTYPE type;
    std::vector<double> par;
};

// Each row is picked by its index. The length of par gives the parameter count, so exponential
// passes 1 and triangle 3.
const Case kCases[] = {
    {"uniform", RnUniform, {0, 10}},
    {"normal", RnNormal, {100, 10}},
    {"exponential", RnExponential, {60}},
    {"triangle", RnTriangle, {10, 20, 40}},
    {"erlang k=3", RnErlang, {60, 3}},
    {"gamma p=2.5", RnGamma, {1, 2.5}},
    {"poisson 4", RnPoisson, {4}},
    {"poisson 200", RnPoisson, {200}},
    {"binomial 100 0.3", RnBinomial, {100, 0.3}},
    {"hypergeometric 30 40 100", RnHypergeometric, {30, 40, 100}},
};

void BM_Modify(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    // Built before the loop to keep construction out of the timing; the parameters stay valid
    // because they live in the static table.
    CDistrib d(0, c.type, static_cast<int>(c.par.size()), c.par.data());
    for (auto _ : state) benchmark::DoNotOptimize(d.Modify(1.0));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(c.label);
}
// DenseRange includes both ends, hence the -1: ten rows give arguments 0 to 9, and a new row needs
// no change here.
BENCHMARK(BM_Modify)->DenseRange(0, static_cast<int>(sizeof kCases / sizeof kCases[0]) - 1);

}  // namespace

BENCHMARK_MAIN();
