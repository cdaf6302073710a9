// Plan questions per second (items_per_second): rest until on, rest until
// off and down, asked once a minute over a simulated year, as a down asks
// its plan while the model time advances. Two plans: a weekly cyclic shift
// (five days 8 h to 16 h) and a non-cyclic shift of 100000 switches over the
// year; a third asks the weekly plan at random dates, so that every question
// recalculates from scratch.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "plan.h"
#include "shift.h"

namespace {

using namespace tav;

constexpr long long kDay = 86400;
constexpr long long kYear = 365 * kDay;
constexpr long long kStep = 60;

CShift* Weekly() {
    auto* s = new CShift;
    for (long long d = 0; d < 7; ++d) {
        s->addSwitch(d * kDay, SwitchOff);
        if (d < 5) {
            s->addSwitch(d * kDay + 8 * 3600, SwitchOn);
            s->addSwitch(d * kDay + 16 * 3600, SwitchOff);
        }
    }
    s->addSwitch(7 * kDay, SwitchOff);
    s->setCycle(true);
    return s;
}

CShift* Long() {
    auto* s = new CShift;
    constexpr int kSwitches = 100000;
    const long long spacing = kYear / kSwitches;
    for (int i = 0; i < kSwitches; ++i)
        s->addSwitch(i * spacing, i % 2 == 0 ? SwitchOn : SwitchOff);
    return s;
}

// Asks the plan three questions at every minute of the year.
void AskYear(benchmark::State& state, CShift* shift) {
    auto* plan = new CPlan;
    plan->AppendPlan(shift);
    long long questions = 0;
    for (auto _ : state) {
        // a new run begins at 0: the first question recalculates
        plan->ResetForTotalRecalc();
        for (long long t = 0; t < kYear; t += kStep) {
            benchmark::DoNotOptimize(plan->GetRest(true, t));
            benchmark::DoNotOptimize(plan->GetRest(false, t));
            benchmark::DoNotOptimize(plan->GetDown(t));
            questions += 3;
        }
    }
    state.SetItemsProcessed(questions);
    delete plan;
    delete shift;
}

void BM_PlanWeekly(benchmark::State& state) {
    AskYear(state, Weekly());
}
BENCHMARK(BM_PlanWeekly)->Unit(benchmark::kMillisecond);

void BM_PlanLongShift(benchmark::State& state) {
    AskYear(state, Long());
}
BENCHMARK(BM_PlanLongShift)->Unit(benchmark::kMillisecond);

// Random dates: every question is a full recalculation.
void BM_PlanWeeklyRandomDates(benchmark::State& state) {
    CShift* shift = Weekly();
    auto* plan = new CPlan;
    plan->AppendPlan(shift);
    std::mt19937_64 random(42);
    std::uniform_int_distribution<long long> date(0, kYear);
    std::vector<long long> dates(4096);
    for (long long& d : dates) d = date(random);
    std::size_t i = 0;
    for (auto _ : state) {
        plan->ResetForTotalRecalc();
        benchmark::DoNotOptimize(plan->GetRest(true, dates[i++ % dates.size()]));
    }
    state.SetItemsProcessed(state.iterations());
    delete plan;
    delete shift;
}
BENCHMARK(BM_PlanWeeklyRandomDates);

// Adding the switches of a year in date order, and at random places.
void BM_AddSwitch(benchmark::State& state) {
    std::mt19937_64 random(7);
    std::uniform_int_distribution<long long> date(0, kYear);
    const bool ordered = state.range(0) == 0;
    for (auto _ : state) {
        auto* s = new CShift;
        for (long long i = 0; i < 10000; ++i) s->addSwitch(ordered ? i * 60 : date(random));
        delete s;
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    state.SetLabel(ordered ? "in order" : "random");
}
BENCHMARK(BM_AddSwitch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
