// The animation encoder's colours and dithering: close colours kept apart, pixels the viewer
// already shows right left transparent, and frames drawn over the last one (only their
// changed pixels, the rest left transparent) at least as close to the recording as frames
// drawn whole, however long the recording.

#include "capture/core/gif_encoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/imaging/gif_file.h"
#include "tests/support/picture_psnr.h"

namespace {

namespace fs = std::filesystem;
using imaging::RgbImage;

class Dithering : public ::testing::Test {
  protected:
    void SetUp() override {
        path = (fs::temp_directory_path() /
                ("gif-encoder-test-" + std::to_string(::getpid()) + ".gif"))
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

// Pixels of a small picture of the given colours, each used by a run of pixels.
RgbImage Tiles(int w, int h, const std::vector<imaging::GifColor>& colours) {
    RgbImage img(w, h);
    for (int i = 0; i < w * h; ++i) {
        const imaging::GifColor& c = colours[(i / 3) % colours.size()];
        img.pixels[i * 3] = c.r;
        img.pixels[i * 3 + 1] = c.g;
        img.pixels[i * 3 + 2] = c.b;
    }
    return img;
}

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
            p[0] =
                static_cast<std::uint8_t>(std::clamp(x * 255 / w + int(rng() % 41) - 20, 0, 255));
            p[1] =
                static_cast<std::uint8_t>(std::clamp(y * 255 / h + int(rng() % 41) - 20, 0, 255));
            p[2] = static_cast<std::uint8_t>(
                std::clamp((x + y) * 255 / (w + h) + int(rng() % 41) - 20, 0, 255));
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

TEST_F(Dithering, APictureOfFewCloseColoursComesBackExactly) {
    // 250 colours a step apart: a histogram of 8 values a step holds them in 4 cells.
    std::vector<imaging::GifColor> colours;
    for (int i = 0; i < 250; ++i)
        colours.push_back({static_cast<std::uint8_t>(40 + i % 8),
                           static_cast<std::uint8_t>(40 + (i / 8) % 8),
                           static_cast<std::uint8_t>(40 + i / 64)});
    const RgbImage frame = Tiles(120, 50, colours);
    const std::vector<RgbImage> shown = Shown({frame, frame});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].pixels, frame.pixels);
    EXPECT_EQ(shown[1].pixels, frame.pixels);
}

TEST_F(Dithering, AChangedPixelTheViewerAlreadyShowsRightIsLeftTransparent) {
    // The first frame has more colours than a palette holds, so many pixels are shown a
    // little off. The second frame asks for just what the first one showed, except for a
    // patch of new colours in a corner.
    const RgbImage first = ShiftingFrames(1)[0];
    const RgbImage shownFirst = Shown({first})[0];
    ASSERT_NE(shownFirst.pixels, first.pixels);
    RgbImage second = shownFirst;
    for (int y = 48; y < 64; ++y)
        for (int x = 80; x < 96; ++x) {
            std::uint8_t* p = second.Row(y) + x * 3;
            p[0] = static_cast<std::uint8_t>(x * 2);
            p[1] = 200;
            p[2] = static_cast<std::uint8_t>(y * 3);
        }
    const std::vector<RgbImage> shown = Shown({first, second});
    ASSERT_EQ(shown.size(), 2u);
    const imaging::GifAnimation gif = imaging::ReadGifFile(path);
    ASSERT_EQ(gif.images.size(), 2u);
    const imaging::GifImage& img = gif.images[1];
    ASSERT_GE(img.transparent, 0);
    int drawn = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const int sx = img.left + x, sy = img.top + y;
            const bool patch = sx >= 80 && sy >= 48;
            const int index = img.indices[static_cast<std::size_t>(y) * img.width + x];
            if (!patch) {
                ASSERT_EQ(index, img.transparent) << sx << "," << sy;
            } else {
                drawn += index != img.transparent;
            }
        }
    EXPECT_GT(drawn, 0);
    // Outside the patch the second frame is shown exactly.
    for (int y = 0; y < 48; ++y)
        ASSERT_EQ(0, std::memcmp(shown[1].Row(y), second.Row(y), 96 * 3)) << "row " << y;
}

// One channel of one pixel changes, at either end of a row, in frames as narrow as a pixel:
// the change is found and shown exactly (a picture of few colours keeps them all), and the
// frame after it shows it still.
struct OnePixelChange {
    const char* name;
    int width, x, y, channel;
};

class OnePixelChanges : public Dithering, public ::testing::WithParamInterface<OnePixelChange> {};

TEST_P(OnePixelChanges, AreFoundAndShownExactly) {
    const OnePixelChange& c = GetParam();
    const RgbImage first = Tiles(c.width, 3, {{10, 20, 30}, {200, 100, 50}, {5, 250, 120}});
    RgbImage second = first;
    second.Row(c.y)[c.x * 3 + c.channel] ^= 1;
    const std::vector<RgbImage> shown = Shown({first, second, second});
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].pixels, first.pixels);
    EXPECT_EQ(shown[1].pixels, second.pixels);
    EXPECT_EQ(shown[2].pixels, second.pixels);
}

INSTANTIATE_TEST_SUITE_P(Ends, OnePixelChanges,
                         ::testing::Values(OnePixelChange{"OnePixelWideRed", 1, 0, 1, 0},
                                           OnePixelChange{"OnePixelWideBlue", 1, 0, 2, 2},
                                           OnePixelChange{"TwoWideLastGreen", 2, 1, 0, 1},
                                           OnePixelChange{"FirstBlue", 7, 0, 1, 2},
                                           OnePixelChange{"LastRed", 7, 6, 2, 0},
                                           OnePixelChange{"LastBlueOfTheLastRow", 7, 6, 2, 2},
                                           OnePixelChange{"MiddleGreen", 7, 3, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
