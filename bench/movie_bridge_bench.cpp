#include <benchmark/benchmark.h>

#include <string>

#include "base/movie_bridge.h"

using namespace quorvane;

namespace {

const std::string kIRnd =
    "<invoke name=\"IRnd\" returntype=\"xml\"><arguments><number>100</number>"
    "<number>3</number></arguments></invoke>";

// The text work of one IRnd request, from the request text to the reply text; the draw
// itself is left out.
void BM_IRndRequestTexts(benchmark::State& state) {
    long long draw = 12345;
    for (auto _ : state) {
        const std::string_view name = RequestName(kIRnd);
        benchmark::DoNotOptimize(name.data());
        const int n = TruncToInt(ParseFloat(FirstValue(kIRnd, ValueKind::Number)));
        const int s = TruncToInt(ParseFloat(SecondValue(kIRnd, ValueKind::Number)));
        draw = (draw * 1103515245 + n + s) & 0x7fffffff;
        std::string reply = NumberValue(draw % 100);
        benchmark::DoNotOptimize(reply);
        std::string text = FormatInt(draw);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IRndRequestTexts);

// An FRnd reply: a fraction in the general floating form.
void BM_FRndReplyText(benchmark::State& state) {
    unsigned y = 0x9e3779b9u;
    for (auto _ : state) {
        y = y * 1664525u + 1013904223u;
        std::string reply = NumberValue(y * 0x1p-32);
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FRndReplyText);

}  // namespace

BENCHMARK_MAIN();
