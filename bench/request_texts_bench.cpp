// One IRnd request handled in process: name, both numbers, the draw and the reply text.

#include <benchmark/benchmark.h>

#include <string>

#include "base/movie_bridge.h"
#include "base/request_texts.h"

static void BM_IRndRequestToReply(benchmark::State& state) {
    // Made once, outside the loop, so the draws continue from one iteration to the next.
    RandSession session(2000, 12345);
    const std::string request =
        "<invoke name=\"IRnd\" "
        "returntype=\"xml\"><arguments><number>100</number><number>3</number></arguments>"
        "</invoke>";
    for (auto _ : state) {
        const std::string_view name = quorvane::RequestName(request);
        benchmark::DoNotOptimize(name.data());
        // Each iteration includes reading both numbers, the draw from the session and building the
        // reply text.
        std::string reply = quorvane::IRndReply(request, session, 2);
        benchmark::DoNotOptimize(reply.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IRndRequestToReply);

BENCHMARK_MAIN();
