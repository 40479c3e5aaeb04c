#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "base/random_streams.h"

namespace {

// With --benchmark_repetitions, the least mean of the repetitions: the figure least disturbed
// by other load on the machine.
double Least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// The run-start reseed of MainRandSession.
void BM_Reseed2000(benchmark::State& state) {
    RandSession session(2000, 12345);
    std::uint32_t seed = 1;
    for (auto _ : state) {
        session.Reseed(seed++);
        benchmark::DoNotOptimize(session.Stream(1999).state[623]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Reseed2000)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Least);

// Yardstick: the same number of standard generators, each seeded and drawn once.
void BM_StdMt19937x2000(benchmark::State& state) {
    std::vector<std::mt19937> generators;
    generators.reserve(2000);
    std::uint32_t seed = 1;
    for (auto _ : state) {
        generators.clear();
        for (int i = 0; i < 2000; ++i) {
            generators.emplace_back(seed++);
            benchmark::DoNotOptimize(generators.back()());
        }
        benchmark::DoNotOptimize(generators.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StdMt19937x2000)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Least);

}  // namespace

BENCHMARK_MAIN();
