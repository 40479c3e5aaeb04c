// The helper of bench/gif_compare.py: makes the stand-in movie's frame set, renders a frame
// set with our renderer on one thread (timed, with its peak memory), and measures a GIF
// against the frames it was made from.
//
//   gif_tool standin DIR N          N frames of the stand-in animation as DIR/001.png ...
//   gif_tool render DIR OUT DELAY [N]  DIR/*.png (the first N) recorded into a frame file,
//                                      then rendered
//   gif_tool psnr GIF DIR           PSNR of each shown frame against DIR/*.png

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/standin_frames.h"
#include "capture/core/frame_file.h"
#include "capture/core/gif_render.h"
#include "platform/imaging/gif_file.h"
#include "platform/imaging/png_codec.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> Frames(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".png") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
    return -1;
}

int Standin(int argc, char** argv) {
    if (argc < 4) return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const fs::path dir = argv[2];
    fs::create_directories(dir);
    bench::StandInFrames(std::atoi(argv[3]), [&](int i, const QImage& img) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d.png", i + 1);
        imaging::SavePngFile((dir / name).string(),
                             {img.constBits(), img.width(), img.height(), img.bytesPerLine(),
                              imaging::PixelLayout::Bgrx32},
                             3);
    });
    return 0;
}

int Render(int argc, char** argv) {
    if (argc < 5) return 2;
    const fs::path dir = argv[2];
    const std::string rec = (fs::path(argv[3]).parent_path() / "Recording.rec").string();
    capture::FrameFile file(rec);
    std::vector<fs::path> frames = Frames(dir);
    if (argc > 5) frames.resize(std::min<std::size_t>(frames.size(), std::atoi(argv[5])));
    for (const auto& f : frames) file.Append(imaging::LoadPngFile(f.string()).View(), 3);
    std::FILE* out = std::fopen(argv[3], "w+b");
    if (!out) return 1;
    // Peak memory from here on only: the frames above are not the renderer's.
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long before = StatusKb("VmRSS:");
    const auto t0 = std::chrono::steady_clock::now();
    capture::RenderAnimation(file, out, std::atoi(argv[4]), {});
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const long peak = StatusKb("VmHWM:");
    std::fclose(out);
    file.CloseAndDelete();
    std::printf("seconds %.3f frames %zu rss_before_kb %ld peak_kb %ld\n", s, frames.size(), before,
                peak);
    return 0;
}

int Psnr(int argc, char** argv) {
    if (argc < 4) return 2;
    const auto gif = imaging::ReadGifFile(argv[2]);
    const auto frames = Frames(argv[3]);
    std::vector<double> values;
    imaging::ComposeGif(gif, [&](int i, const imaging::RgbImage& shown) {
        if (i >= static_cast<int>(frames.size())) return;
        const imaging::RgbImage want = imaging::LoadPngFile(frames[i].string());
        double se = 0;
        const int w = std::min(want.width, shown.width), h = std::min(want.height, shown.height);
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* a = want.Row(y);
            const std::uint8_t* b = shown.Row(y);
            for (int x = 0; x < w * 3; ++x) {
                const double d = double(a[x]) - b[x];
                se += d * d;
            }
        }
        const double mse = se / (3.0 * w * h);
        values.push_back(mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse));
    });
    double sum = 0, lo = 1e9, hi = 0;
    for (double v : values) {
        sum += v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    std::printf("frames %zu images %zu psnr_mean %.2f psnr_min %.2f psnr_max %.2f\n", values.size(),
                gif.images.size(), values.empty() ? 0 : sum / values.size(), lo, hi);
    std::printf("per_frame");
    for (double v : values) std::printf(" %.2f", v);
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    try {
        if (mode == "standin") return Standin(argc, argv);
        if (mode == "render") return Render(argc, argv);
        if (mode == "psnr") return Psnr(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gif_tool: %s\n", e.what());
        return 1;
    }
    return 2;
}
