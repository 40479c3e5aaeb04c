// The room map's cost per pointer move (the front buffer from the kept base map, the two
// marks) against drawing the base map again, which only an edit needs.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include "floors/room_map_view.h"

namespace {

floors::FloorSnapshot Floor() {
    floors::FloorSnapshot f;
    // Cells with i % 3 == 0 get "0", all others "1". Roles take the values 20, 23, 26 and so on.
    for (int i = 0; i < floors::kGridCells; ++i) f.RoomValues[i] = i % 3 ? "1" : "0";
    for (int i = 0; i < floors::kRoleCount; ++i) f.RoomRoles[i] = 20 + i * 3;
    f.CurrentRoom = 35;
    f.HasRoomValues = true;
    return f;
}

void PointerMove(benchmark::State& state) {
    const floors::RoomIconList icons;
    const floors::FloorSnapshot floor = Floor();
    QImage back(floors::kMapWidth, floors::kMapHeight, QImage::Format_RGB888);
    QImage front(back.size(), back.format());
    // The base map is drawn once, before the loop. Each move redraws only the front buffer from
    // it.
    floors::DrawBaseMap(back, floor, icons);
    int x = 0;
    for (auto _ : state) {
        floors::DrawFrontBuffer(front, back, 37, QPoint(x, 50), icons);
        // The pointer moves 7 pixels to the right each time and wraps at the map width, so its
        // mark crosses the whole map.
        x = (x + 7) % floors::kMapWidth;
        benchmark::DoNotOptimize(front.constBits());
    }
}
BENCHMARK(PointerMove);

void BaseMapRedraw(benchmark::State& state) {
    const floors::RoomIconList icons;
    const floors::FloorSnapshot floor = Floor();
    QImage back(floors::kMapWidth, floors::kMapHeight, QImage::Format_RGB888);
    for (auto _ : state) {
        floors::DrawBaseMap(back, floor, icons);
        benchmark::DoNotOptimize(back.constBits());
    }
}
BENCHMARK(BaseMapRedraw);

}  // namespace

int main(int argc, char** argv) {
    // Set before QGuiApplication is created, so the benchmark runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
