// The bytes a saved text becomes: one pass over the text against a string for each line
// joined again, on texts of short lines, where the per-line cost shows.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/win/string_list.h"

namespace {

std::string Text(int kind, std::size_t bytes) {
    std::string text(bytes, '\n');
    if (kind == 1)
        for (std::size_t i = 0; i < bytes; i += 2) text[i] = 'x';
    if (kind == 2)
        for (std::size_t i = 0; i < bytes; ++i) text[i] = i % 40 == 39 ? '\n' : 'a';
    return text;
}

void SetLabel(benchmark::State& state) {
    const char* const kinds[] = {"line feeds", "one-letter lines", "40-byte lines"};
    state.SetLabel(kinds[state.range(0)]);
    // The byte count comes from range(1), the input size, not the output.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(1));
}

void BM_TextWithCrLfLines(benchmark::State& state) {
    const std::string text =
        Text(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        std::string out = win::TextWithCrLfLines(text);
        benchmark::DoNotOptimize(out.data());
    }
    SetLabel(state);
}

void BM_SplitLinesJoined(benchmark::State& state) {
    const std::string text =
        Text(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        // The baseline splits the text into one string per line and joins them again with "\r\n",
        // growing out as it goes.
        std::string out;
        for (const std::string& line : win::SplitLines(text)) {
            out += line;
            out += "\r\n";
        }
        benchmark::DoNotOptimize(out.data());
    }
    SetLabel(state);
}

}  // namespace

// Three kinds of text, each 8 MiB (8 << 20 = 8,388,608 bytes).
BENCHMARK(BM_TextWithCrLfLines)->ArgsProduct({{0, 1, 2}, {8 << 20}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitLinesJoined)->ArgsProduct({{0, 1, 2}, {8 << 20}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
