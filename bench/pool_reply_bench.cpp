// Pool arrays from the movie: a pool reply of n entries (the pool limit is 198,000; a longer
// reply is refused) and a genMap request whose miniboss pool has n entries. Time per read and,
// as a counter, the peak memory growth of one read in MB.

#include <benchmark/benchmark.h>

#include <string>

#include "cheats/core/item_pools.h"
#include "floors/core/genmap_call.h"
#include "tests/support/peak_growth.h"

namespace {

std::string Entries(std::int64_t n) {
    std::string s;
    s.reserve(static_cast<std::size_t>(n) * 48);
    for (std::int64_t i = 0; i < n; ++i)
        s += "<property id=\"" + std::to_string(i) + "\"><number>" + std::to_string(1 + i % 198) +
             "</number></property>";
    return s;
}

void ReadReply(const std::string& reply) {
    try {
        benchmark::DoNotOptimize(cheats::ReadPoolReply(reply));
    } catch (const std::exception&) {  // refused: more entries than a pool holds
    }
}

void BM_PoolReply(benchmark::State& state) {
    const std::string reply = "<array>" + Entries(state.range(0)) + "</array>";
    for (auto _ : state) ReadReply(reply);
    state.counters["MB_in"] = static_cast<double>(reply.size()) / (1 << 20);
    state.counters["peak_MB"] =
        static_cast<double>(test_support::PeakGrowthBytes([&] { ReadReply(reply); })) / (1 << 20);
}
BENCHMARK(BM_PoolReply)
    ->Arg(200)
    ->Arg(198000)
    ->Arg(1430000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void ReadGenMap(const std::string& request) {
    MTRand main;
    RandSession session(1000, 1);
    cheats::CheatMapType cheats;
    OriginalTovikMapGen gen(main, session, cheats);
    try {
        floors::ReadGenMapArguments(request, gen);
        benchmark::DoNotOptimize(gen.MinibossPool.size());
    } catch (const std::exception&) {  // refused
    }
}

void BM_GenMapPool(benchmark::State& state) {
    const std::string request =
        "<invoke name=\"genMap\" returntype=\"xml\"><arguments><number>3</number><number>4"
        "</number><array>" +
        Entries(state.range(0)) +
        "</array><true/><number>35</number><false/><number>14</number><number>1</number><false/>"
        "<number>5</number></arguments></invoke>";
    for (auto _ : state) ReadGenMap(request);
    state.counters["MB_in"] = static_cast<double>(request.size()) / (1 << 20);
    state.counters["peak_MB"] =
        static_cast<double>(test_support::PeakGrowthBytes([&] { ReadGenMap(request); })) /
        (1 << 20);
}
BENCHMARK(BM_GenMapPool)
    ->Arg(3)
    ->Arg(20000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
