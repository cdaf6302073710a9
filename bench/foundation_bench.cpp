// Registry creation and deletion, and hash table lookups: they sit under the
// kernel's hot path.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "hash.h"
#include "object.h"
#include "tavlist.h"

namespace {

using namespace tav;

struct Job : CObject {
    double data[8] = {};
};

CAdmin* Jobs() {
    static NoDestroy<CAdmin>* admin = new NoDestroy<CAdmin>(-1);
    return &admin->value;
}

// One object created and deleted: the block comes from the free list.
void BM_RegistryNewDelete(benchmark::State& state) {
    // a populated registry, as in a running model
    std::vector<Job*> live;
    for (int i = 0; i < state.range(0); ++i) live.push_back(new (Jobs()) Job);
    for (auto _ : state) {
        Job* j = new (Jobs()) Job;
        benchmark::DoNotOptimize(j);
        delete j;
    }
    for (Job* j : live) delete j;
}
BENCHMARK(BM_RegistryNewDelete)->Arg(10)->Arg(10000);

void BM_RegistryHas(benchmark::State& state) {
    std::vector<Job*> live;
    for (int i = 0; i < state.range(0); ++i) live.push_back(new (Jobs()) Job);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Jobs()->Has(live[i]));
        if (++i == live.size()) i = 0;
    }
    for (Job* j : live) delete j;
}
BENCHMARK(BM_RegistryHas)->Arg(10)->Arg(10000);

void BM_HashFindString(benchmark::State& state) {
    CHashTable t;
    std::vector<std::string> keys;
    for (int i = 0; i < state.range(0); ++i) keys.push_back("machine" + std::to_string(i));
    for (const auto& k : keys) t.Create(k.c_str());
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.Find(keys[i].c_str()));
        if (++i == keys.size()) i = 0;
    }
}
BENCHMARK(BM_HashFindString)->Arg(16)->Arg(4096);

// Pattern lookup as the specs of a technology do it: a miss on the exact
// names, then the most specific pattern.
void BM_HashFindMatch(benchmark::State& state) {
    CHashTable t;
    for (const char* k : {"small", "medium", "large", "s*", "m*", "l*", "*"}) t.Create(k);
    for (auto _ : state) benchmark::DoNotOptimize(t.FindMatch("smart", nullptr));
}
BENCHMARK(BM_HashFindMatch);

struct Station {
    int id;
};

void BM_TavListAppendPop(benchmark::State& state) {
    Station s{1};
    TavList<Station> l;
    for (int i = 0; i < 64; ++i) l.append(&s);
    for (auto _ : state) {
        l.append(&s);
        benchmark::DoNotOptimize(l.pop(l.getLength()));
    }
}
BENCHMARK(BM_TavListAppendPop);

}  // namespace

BENCHMARK_MAIN();
