// The animation encoder's dithering over many frames: frames drawn over the last one (only
// their changed pixels, the rest left transparent) must look at least as close to the
// recording as frames drawn whole, however long the recording.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "capture/core/gif_encoder.h"
#include "platform/imaging/gif_file.h"

namespace {

namespace fs = std::filesystem;
using imaging::RgbImage;

double Psnr(const RgbImage& a, const RgbImage& b) {
    double se = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const double d = double(a.pixels[i]) - b.pixels[i];
        se += d * d;
    }
    if (se == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 * a.pixels.size() / se);
}

class Dithering : public ::testing::Test {
  protected:
    void SetUp() override {
        path = (fs::temp_directory_path() / ("gif-encoder-test-" + std::to_string(::getpid()) +
                                             ".gif"))
                   .string();
    }
    void TearDown() override { fs::remove(path); }

    // What a viewer shows of each frame, for frames encoded as one animation.
    std::vector<RgbImage> Shown(const std::vector<RgbImage>& frames) {
        std::FILE* f = std::fopen(path.c_str(), "w+b");
        {
            capture::GifAnimationEncoder gif(f, frames[0].width, frames[0].height, 4);
            for (const auto& frame : frames) gif.AddFrame(frame, true);
            gif.Finish();
        }
        std::fclose(f);
        std::vector<RgbImage> shown;
        imaging::ComposeGif(imaging::ReadGifFile(path),
                            [&](int, const RgbImage& img) { shown.push_back(img); });
        return shown;
    }

    std::string path;
};

// A noisy colourful picture in which, from frame to frame, about half of the pixels change a
// little and the others stay exactly as they were: the unchanged ones are scattered among
// the changed ones, as in a recording of slowly shifting colours.
std::vector<RgbImage> ShiftingFrames(int count) {
    const int w = 96, h = 64;
    std::mt19937 rng(7);
    RgbImage frame(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = frame.Row(y) + x * 3;
            p[0] = static_cast<std::uint8_t>(std::clamp(x * 255 / w + int(rng() % 41) - 20, 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp(y * 255 / h + int(rng() % 41) - 20, 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp((x + y) * 255 / (w + h) + int(rng() % 41) - 20, 0, 255));
        }
    std::vector<RgbImage> frames{frame};
    for (int t = 1; t < count; ++t) {
        for (std::size_t i = 0; i < frame.pixels.size(); i += 3)
            if (rng() % 2)
                for (int c = 0; c < 3; ++c)
                    frame.pixels[i + c] = static_cast<std::uint8_t>(
                        std::clamp(frame.pixels[i + c] + int(rng() % 13) - 6, 0, 255));
        frames.push_back(frame);
    }
    return frames;
}

TEST_F(Dithering, FramesDrawnOverTheLastStayAsCloseAsFramesDrawnWhole) {
    const std::vector<RgbImage> frames = ShiftingFrames(16);
    const std::vector<RgbImage> shown = Shown(frames);
    ASSERT_EQ(shown.size(), frames.size());
    for (std::size_t t = 1; t < frames.size(); ++t) {
        // The same frame as the first of an animation of its own: drawn whole.
        const std::vector<RgbImage> alone = Shown({frames[t]});
        ASSERT_EQ(alone.size(), 1u);
        // Unchanged pixels are shown exactly as before, so drawing over the last frame is
        // no worse than drawing the frame whole.
        EXPECT_GE(Psnr(shown[t], frames[t]), Psnr(alone[0], frames[t])) << "frame " << t;
    }
}

}  // namespace
