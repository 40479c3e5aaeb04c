// Reading a floor layout file whose special rooms hold many elements the reader does not
// know, all inside the size cap: the duplicate check must stay linear in their number.

#include <benchmark/benchmark.h>

#include <string>

#include "floors/core/floor_edits.h"
#include "floors/core/floor_layout_file.h"

namespace {

std::string LayoutWithUnknownElements(int n) {
    floors::FloorLayout layout;
    for (int i = 0; i < floors::kGridCells; ++i) layout.RoomValues[i] = "0";
    std::string text = floors::FloorLayoutText(layout);
    std::string extra;
    for (int i = 0; i < n; ++i) extra += "<u" + std::to_string(i) + "/>";
    text.insert(text.find("</specialrooms>"), extra);
    return text;
}

void BM_FloorLayoutUnknownSpecialRooms(benchmark::State& state) {
    const std::string text = LayoutWithUnknownElements(static_cast<int>(state.range(0)));
    if (text.size() > floors::kMaxFloorLayoutBytes) state.SkipWithError("above the size cap");
    for (auto _ : state) benchmark::DoNotOptimize(floors::ReadFloorLayoutText(text, "b.tvklvl"));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_FloorLayoutUnknownSpecialRooms)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
