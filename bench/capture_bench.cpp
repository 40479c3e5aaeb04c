// One capture tick of a recording (the control's picture, 24-bit conversion, PNG at level 3,
// appended to the frame file) against libpng alone encoding the same frame; and the GIF
// renderer's frame rate on a recording of the stand-in movie.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "bench/noisy_frames.h"
#include "bench/standin_frames.h"
#include "capture/core/frame_file.h"
#include "capture/core/gif_render.h"
#include "capture/core/lzw_encoder.h"
#include "capture/core/palette.h"
#include "capture/image_view.h"
#include "platform/flash/shockwave_flash.h"
#include "platform/imaging/png_codec.h"
#include "standin/standin_movie.h"

namespace {

namespace fs = std::filesystem;

fs::path Scratch() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("capture-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// The control showing the stand-in movie's animation a few ticks in. Nothing runs the event
// loop while the benchmarks do, so its picture stays the same: the tick and libpng alone
// encode the very same frame.
flash::TShockwaveFlash& Control() {
    static flash::TShockwaveFlash* control = [] {
        auto* c = new flash::TShockwaveFlash(nullptr, standin::CreateStandInMovie());
        c->resize(800, 600);
        c->Player().Load("Data/TovikLoader.tvk", true);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        c->Grab();
        return c;
    }();
    return *control;
}

// libpng alone: the frame as 24-bit RGB rows, level 3, into memory; with libpng's own choice
// of row filters (arg 0), and with the Up filter the frame file uses (arg 1).
void BM_LibpngAlone(benchmark::State& state) {
    const auto filter = state.range(0) ? imaging::PngFilter::Up : imaging::PngFilter::Adaptive;
    const QImage rgb = Control().Grab().convertToFormat(QImage::Format_RGB888);
    const imaging::ImageView view{rgb.constBits(), rgb.width(), rgb.height(), rgb.bytesPerLine(),
                                  imaging::PixelLayout::Rgb24};
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        imaging::WritePng(
            view, 3, [&](const std::uint8_t*, std::size_t n) { bytes += n; }, filter);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LibpngAlone)
    ->ArgName("up")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The tick as the timer runs it, with the control's picture already painted (the window on
// screen paints it anyway): grab, PNG at level 3 straight from the 32-bit pixels, append.
void BM_CaptureTick(benchmark::State& state) {
    flash::TShockwaveFlash& control = Control();
    const std::string path = (Scratch() / "Recording.rec").string();
    auto file = std::make_unique<capture::FrameFile>(path);
    for (auto _ : state) {
        const QImage frame = control.Grab();
        file->Append(capture::ViewOf(frame), 3);
        if (file->Size() > (512u << 20)) {  // a long run starts a new file
            state.PauseTiming();
            file->CloseAndDelete();
            file = std::make_unique<capture::FrameFile>(path);
            state.ResumeTiming();
        }
    }
    file->CloseAndDelete();
}
BENCHMARK(BM_CaptureTick)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same with the stand-in movie drawing its picture anew first (nothing on screen did).
void BM_CaptureTickWithRepaint(benchmark::State& state) {
    auto movie = standin::CreateStandInMovie();
    flash::MoviePlayer* player = movie.get();
    player->Load("Data/TovikLoader.tvk", true);
    QImage frame(800, 600, QImage::Format_RGB32);
    const std::string path = (Scratch() / "Recording2.rec").string();
    auto file = std::make_unique<capture::FrameFile>(path);
    for (auto _ : state) {
        frame.fill(Qt::black);
        QPainter p(&frame);
        player->Paint(p, frame.rect());
        p.end();
        file->Append(capture::ViewOf(frame), 3);
        if (file->Size() > (512u << 20)) {
            state.PauseTiming();
            file->CloseAndDelete();
            file = std::make_unique<capture::FrameFile>(path);
            state.ResumeTiming();
        }
    }
    file->CloseAndDelete();
}
BENCHMARK(BM_CaptureTickWithRepaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Rendering 100 recorded frames of the stand-in movie into a GIF on one thread.
void BM_RenderStandInRecording(benchmark::State& state) {
    const fs::path rec = Scratch() / "Render.rec";
    auto file = std::make_unique<capture::FrameFile>(rec.string());
    bench::StandInFrames(100,
                         [&](int, const QImage& img) { file->Append(capture::ViewOf(img), 3); });
    std::size_t gifBytes = 0;
    for (auto _ : state) {
        std::FILE* out = std::tmpfile();
        capture::RenderAnimation(*file, out, 3, {});
        gifBytes = static_cast<std::size_t>(std::ftell(out));
        std::fclose(out);
    }
    state.counters["fps"] =
        benchmark::Counter(100.0 * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["gif_MB"] = static_cast<double>(gifBytes) / 1e6;
    file->CloseAndDelete();
}
BENCHMARK(BM_RenderStandInRecording)->Unit(benchmark::kMillisecond)->Iterations(3);

// The palette of one hard 800x600 frame as the GIF encoder makes it: the survey of its drawn
// pixels, the histogram once the survey gives up, and Wu's cuts. The picture blends test
// pattern gradients with a Mandelbrot's bands and has noise in a quarter of its pixels (about
// 56,000 colours, runs of one colour about two pixels long); about a third of the pixels are
// not drawn, in runs of one to five.
void PaletteHardFrame(std::vector<std::uint8_t>& rgb, std::vector<std::uint8_t>& drawn) {
    constexpr int kW = 800, kH = 600;
    rgb.assign(std::size_t{kW} * kH * 3, 0);
    drawn.assign(std::size_t{kW} * kH, 1);
    std::uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    auto clamp = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double cr = -2.2 + 3.0 * x / kW, ci = -1.2 + 2.4 * y / kH;
            double zr = 0, zi = 0;
            int it = 0;
            for (; it < 64 && zr * zr + zi * zi < 4; ++it) {
                const double t = zr * zr - zi * zi + cr;
                zi = 2 * zr * zi + ci;
                zr = t;
            }
            const int bar = x * 8 / kW;
            const int pr = (bar & 1) ? 255 * x / kW : 255 - 255 * y / kH;
            const int pg = (bar & 2) ? 255 * y / kH : (x + y) * 255 / (kW + kH);
            const int pb = (bar & 4) ? 200 : 255 * (kW - x) / kW;
            const unsigned n = next();
            const int d = (n & 3) == 0 ? static_cast<int>((n >> 2) % 5) - 2 : 0;
            std::uint8_t* p = &rgb[(std::size_t{static_cast<unsigned>(y)} * kW + x) * 3];
            p[0] = clamp((pr + it * 4 % 256) / 2 + d);
            p[1] = clamp((pg + it * 9 % 256) / 2 + ((n >> 6) & 1 ? d : 0));
            p[2] = clamp((pb + it * 17 % 256) / 2 - d);
        }
    for (std::size_t i = 0; i < drawn.size();) {
        const unsigned n = next();
        i += 1 + (n & 7) + ((n >> 3) & 3);
        const std::size_t skip = 1 + ((n >> 5) & 3) + ((n >> 7) & 1);
        for (std::size_t k = 0; k < skip && i < drawn.size(); ++k) drawn[i++] = 0;
    }
}

void BM_PaletteHardFrame(benchmark::State& state) {
    constexpr int kW = 800, kH = 600;
    std::vector<std::uint8_t> rgb, drawn;
    PaletteHardFrame(rgb, drawn);
    capture::PaletteBuilder builder;
    std::size_t colours = 0;
    for (auto _ : state) {
        builder.Clear();
        for (int y = 0; y < kH; ++y)
            builder.Survey(&rgb[std::size_t{kW} * 3 * y], kW, &drawn[std::size_t{kW} * y]);
        for (int y = 0; y < kH && !builder.Listed(); ++y)
            builder.AddPixels(&rgb[std::size_t{kW} * 3 * y], kW, &drawn[std::size_t{kW} * y]);
        colours = builder.Build(255).size();
        benchmark::DoNotOptimize(colours);
    }
    state.counters["drawn"] = static_cast<double>(builder.Counted());
    state.counters["colours"] = static_cast<double>(colours);
}
BENCHMARK(BM_PaletteHardFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Reading a recording's 100 frames back, as the renderer's worker does before each GIF frame:
// flat frames of the stand-in movie (arg 0), and noisy ones, gradients with a bit of noise in
// each channel (arg 1, about 0.4 MB each at level 3).
void BM_ReadFrames(benchmark::State& state) {
    const fs::path rec = Scratch() / "Read.rec";
    auto file = std::make_unique<capture::FrameFile>(rec.string());
    if (state.range(0) == 0) {
        bench::StandInFrames(
            100, [&](int, const QImage& img) { file->Append(capture::ViewOf(img), 3); });
    } else {
        imaging::RgbImage img;
        unsigned seed = 1;
        for (int t = 0; t < 100; ++t) {
            bench::NoisyFrame(t, seed, img);
            file->Append(img.View(), 3);
        }
    }
    imaging::RgbImage frame;
    for (auto _ : state) {
        file->Rewind();
        while (!file->AtEnd()) file->ReadFrame(frame);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.counters["per_frame"] = benchmark::Counter(
        100.0 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["file_MB"] = static_cast<double>(file->Size()) / 1e6;
    file->CloseAndDelete();
}
BENCHMARK(BM_ReadFrames)
    ->ArgName("noisy")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// LZW alone on the indices of one 800x600 frame at code size 8: a dithered-looking picture
// (a gradient with +-20 of noise per pixel, quantised to 256 levels; arg 0), and a flat one
// like a program's window (long runs, a few rectangles and thin lines; arg 1).
std::vector<std::uint8_t> LzwIndices(bool flat) {
    constexpr int kW = 800, kH = 600;
    std::vector<std::uint8_t> v(static_cast<std::size_t>(kW) * kH);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> noise(-20, 20);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            int k;
            if (!flat) {
                k = std::clamp((x * 255 / (kW - 1) + y * 255 / (kH - 1)) / 2 + noise(rng), 0, 255);
            } else {
                k = 200;                                                 // background
                if (y < 30) k = 40;                                      // title bar
                if (x >= 100 && x < 700 && y >= 80 && y < 520) k = 255;  // a panel
                if (x >= 120 && x < 400 && y >= 100 && y < 130) k = 17;  // a field
                if (y >= 150 && y < 500 && y % 20 == 0 && x >= 120 && x < 680) k = 90;  // lines
                if (x == 100 || x == 699) k = 0;  // panel border
            }
            v[static_cast<std::size_t>(y) * kW + x] = static_cast<std::uint8_t>(k);
        }
    return v;
}

void EncodeAgainAndAgain(benchmark::State& state, const std::vector<std::uint8_t>& indices) {
    capture::LzwEncoder lzw;
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        lzw.Encode(indices.data(), indices.size(), 8, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["lzw_bytes"] = static_cast<double>(out.size());
}

void BM_LzwEncode(benchmark::State& state) {
    EncodeAgainAndAgain(state, LzwIndices(state.range(0) != 0));
}
BENCHMARK(BM_LzwEncode)
    ->ArgName("flat")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// The renderer's hard case: an 800x600 colour gradient with noise, Floyd-Steinberg dithered
// to a 256-colour cube (8 red, 8 green, 4 blue levels). Short strings that recur with many
// different neighbours, and a table reset every 10000 indices or so.
std::vector<std::uint8_t> DitheredIndices() {
    constexpr int kW = 800, kH = 600;
    constexpr int kLevels[3] = {8, 8, 4};
    std::vector<std::uint8_t> v(static_cast<std::size_t>(kW) * kH);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> noise(-12, 12);
    // The error carried to the pixels to come, in 1/16 units, for this row and the next.
    std::vector<int> err(2 * 3 * static_cast<std::size_t>(kW + 2), 0);
    for (int y = 0; y < kH; ++y) {
        int* here = err.data() + (y & 1) * 3 * (kW + 2) + 3;
        int* below = err.data() + ((y + 1) & 1) * 3 * (kW + 2) + 3;
        std::fill(below - 3, below + 3 * (kW + 1), 0);
        for (int x = 0; x < kW; ++x) {
            const int base[3] = {x * 255 / (kW - 1), y * 255 / (kH - 1),
                                 (x + y) * 255 / (kW + kH - 2)};
            int index = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const int n = kLevels[ch] - 1;
                const int want = (base[ch] + noise(rng)) * 16 + here[3 * x + ch];
                const int q = std::clamp((want * n + 255 * 8) / (255 * 16), 0, n);
                const int e = want - q * 255 * 16 / n;
                here[3 * (x + 1) + ch] += e * 7 / 16;
                below[3 * (x - 1) + ch] += e * 3 / 16;
                below[3 * x + ch] += e * 5 / 16;
                below[3 * (x + 1) + ch] += e / 16;
                index = index * kLevels[ch] + q;
            }
            v[static_cast<std::size_t>(y) * kW + x] = static_cast<std::uint8_t>(index);
        }
    }
    return v;
}

void BM_LzwEncodeDithered(benchmark::State& state) {
    EncodeAgainAndAgain(state, DitheredIndices());
}
BENCHMARK(BM_LzwEncodeDithered)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(Scratch());
    return 0;
}
