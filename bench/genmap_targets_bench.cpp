// Rare room targets under the time bound: floor 2, seeded, session seeds 1000..1029, one
// genMap per seed and target 40..51. Reports per target how many of the 30 get a floor, the
// slowest of those that do, and how many needed more than the old bound of 100,000 attempts.
// Three seeds run at a time; a refused target costs the whole bound.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "floors/core/floor_generator.h"

namespace {

constexpr int kFirstSeed = 1000;
constexpr int kSeeds = 30;
constexpr int kThreads = 3;

struct Outcome {
    bool found = false;
    double seconds = 0;
    int attempts = 0;
};

Outcome OneFloor(int target, int seed) {
    MTRand main;
    RandSession session(2000, static_cast<std::uint32_t>(seed));
    const cheats::CheatMapType cheats;
    OriginalTovikMapGen gen(main, session, cheats);
    gen.FloorNumber = 2;
    gen.RoomTarget = target;
    gen.UseSeededStreams = true;
    Outcome out;
    const auto start = std::chrono::steady_clock::now();
    try {
        gen.Generate();
        out.found = true;
    } catch (const FloorGenError&) {
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out.attempts = gen.Attempts();
    return out;
}

void BM_RareTargets(benchmark::State& state) {
    const int target = static_cast<int>(state.range(0));
    std::vector<Outcome> outcomes(kSeeds);
    for (auto _ : state) {
        std::atomic<int> next{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t)
            workers.emplace_back([&] {
                for (int i = next++; i < kSeeds; i = next++)
                    outcomes[i] = OneFloor(target, kFirstSeed + i);
            });
        for (std::thread& w : workers) w.join();
    }
    int found = 0, beyondOldBound = 0;
    double slowest = 0, slowestAny = 0;
    for (const Outcome& o : outcomes) {
        slowestAny = std::max(slowestAny, o.seconds);
        if (!o.found) continue;
        ++found;
        slowest = std::max(slowest, o.seconds);
        if (o.attempts > 100000) ++beyondOldBound;
    }
    state.counters["floors_of_30"] = found;
    state.counters["slowest_found_s"] = slowest;
    state.counters["slowest_s"] = slowestAny;
    state.counters["over_100k_attempts"] = beyondOldBound;
}
BENCHMARK(BM_RareTargets)
    ->DenseRange(40, 51)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
