// Reading the ten arguments of a genMap request as the movie sends it (target: under 20 us),
// the floor's generation left out.

#include <benchmark/benchmark.h>

#include <string>

#include "floors/core/genmap_call.h"

namespace {

const std::string kGenMap =
    "<invoke name=\"genMap\" returntype=\"xml\"><arguments><number>3</number><number>4</number>"
    "<array><property id=\"0\"><number>3</number></property><property id=\"1\"><number>7"
    "</number></property><property id=\"2\"><number>12</number></property></array><true/>"
    "<number>35</number><false/><number>14</number><number>1</number><false/><number>5</number>"
    "</arguments></invoke>";

void BM_GenMapRequestRead(benchmark::State& state) {
    MTRand main;
    RandSession session(1000, 1);
    cheats::CheatMapType cheats;
    OriginalTovikMapGen gen(main, session, cheats);
    for (auto _ : state) {
        floors::ReadGenMapArguments(kGenMap, gen);
        benchmark::DoNotOptimize(gen.RoomTarget);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenMapRequestRead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
