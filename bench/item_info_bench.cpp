// "Show Items/Trinkets/Card Info" reads the ball items from the movie's reply: the cost of
// turning a reply of n items into their ids, reply parsing included.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/movie_bridge.h"
#include "info/core/item_info.h"

namespace {

std::string BallItemsReply(int count) {
    std::vector<std::string> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) values.push_back(quorvane::NumberValue(1 + i % 500));
    return quorvane::ArrayValue(values);
}

void BM_BallItemsFromReply(benchmark::State& state) {
    const std::string reply = BallItemsReply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::string> ids = info::BallItemsFromReply(reply);
        benchmark::DoNotOptimize(ids.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BallItemsFromReply)
    ->Arg(10000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
