// Time per genMap floor (request read, generation, reply), seeded, over 10,000 floors: the
// mean, the 99th percentile, the slowest, and the mean number of attempts.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "floors/core/floor_generator.h"
#include "floors/core/genmap_call.h"

namespace {

std::string Request(int floor, bool xl, int target) {
    return "<invoke name=\"genMap\" returntype=\"xml\"><arguments><number>0</number><number>" +
           std::to_string(floor) + "</number><array><property id=\"0\"><number>3</number>" +
           "</property></array><true/><number>35</number>" + (xl ? "<true/>" : "<false/>") +
           "<number>" + std::to_string(target) +
           "</number><number>1</number><false/><number>5</number></arguments></invoke>";
}

// Ten floors per session seed, as in a run.
void Floors(benchmark::State& state, bool xl, int target, int firstFloor, int lastFloor) {
    // Each benchmark runs a single pass (see the registrations below), so micros is filled exactly
    // once.
    constexpr int kFloors = 10000;
    // The main generator is seeded and twisted once, outside the timed loop, and is handed to
    // every generator.
    MTRand main;
    main.Seed(5489);
    main.Twist();
    RandSession session(2000, 1);
    cheats::CheatMapType cheats;
    std::vector<std::string> requests;
    // For floors 1..10 this builds ten requests; for a range like 2..2 it builds only one.
    for (int f = firstFloor; f <= lastFloor; ++f) requests.push_back(Request(f, xl, target));

    std::vector<double> micros(kFloors);
    long long attempts = 0;
    for (auto _ : state) {
        attempts = 0;
        std::uint32_t seed = 1;
        for (int i = 0; i < kFloors; ++i) {
            // With ten requests, the index cycles 0..9 in step with the reseed every ten floors,
            // so each session seed covers floors 1..10 once. With one request, every floor reuses
            // it.
            const std::size_t floor = i % requests.size();
            // This uses seeds 1..1000 across the 10,000 floors.
            if (i % 10 == 0) session.Reseed(seed++);
            // The timed span covers constructing the generator, reading the request, generating
            // and writing the reply.
            const auto start = std::chrono::steady_clock::now();
            OriginalTovikMapGen gen(main, session, cheats);
            floors::ReadGenMapArguments(requests[floor], gen);
            gen.UseSeededStreams = true;
            // Odd i turns FixSecretPlacement on and even i leaves it off, so each setting gets
            // half the floors.
            gen.FixSecretPlacement = (i & 1) != 0;
            gen.Generate();
            std::string reply = floors::GenMapReplyText(gen);
            benchmark::DoNotOptimize(reply);
            const auto stop = std::chrono::steady_clock::now();
            micros[i] = std::chrono::duration<double, std::micro>(stop - start).count();
            // The attempts counter is reset at the start of each pass, so the mean below covers
            // one pass.
            attempts += gen.Attempts();
        }
    }
    std::vector<double> sorted = micros;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double m : sorted) sum += m;
    state.counters["mean_us"] = sum / kFloors;
    // This is index 9,900 of the sorted 0..9,999.
    state.counters["p99_us"] = sorted[kFloors * 99 / 100];
    state.counters["max_us"] = sorted.back();
    state.counters["mean_attempts"] = static_cast<double>(attempts) / kFloors;
    // Only the timed spans are summed, so untimed work between floors does not lower this rate.
    state.counters["floors_per_s"] = kFloors / (sum * 1e-6);
}

void BM_Target10(benchmark::State& state) { Floors(state, false, 10, 1, 10); }
void BM_Target15(benchmark::State& state) { Floors(state, false, 15, 1, 10); }
void BM_XlTarget12(benchmark::State& state) { Floors(state, true, 12, 1, 10); }
// The smallest target of floors other than 1 needs the most attempts.
void BM_Target8Floor2(benchmark::State& state) { Floors(state, false, 8, 2, 2); }
void BM_XlTarget11Floor3(benchmark::State& state) { Floors(state, true, 11, 3, 3); }
void BM_Target30(benchmark::State& state) { Floors(state, false, 30, 1, 10); }

}  // namespace

BENCHMARK(BM_Target10)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Target15)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlTarget12)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Target8Floor2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlTarget11Floor3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Target30)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
