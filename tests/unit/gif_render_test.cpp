// The recording's frame file and its rendering into a GIF, read back with giflib.

#include "capture/core/gif_render.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "capture/core/frame_file.h"
#include "platform/imaging/gif_file.h"
#include "platform/imaging/png_codec.h"
#include "tests/support/builders.h"
#include "tests/support/picture_psnr.h"

namespace {

namespace fs = std::filesystem;
using capture::FrameFile;
using capture::RenderEnd;
using imaging::RgbImage;

// A smooth picture with a moving square, frame t.
RgbImage Picture(int w, int h, int t) {
    // Red ramps from 0 at the left to 255 at the right, green ramps from top to bottom, and blue
    // stays at 90. A 20x20 white square covers rows 10..29 and moves 7 pixels right per frame, so
    // at t=2 it spans x 19..38. max(1, w-1) keeps a width or height of 1 from dividing by zero.
    RgbImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.Row(y) + x * 3;
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1));
            p[2] = 90;
            if (x >= 5 + 7 * t && x < 25 + 7 * t && y >= 10 && y < 30) p[0] = p[1] = p[2] = 250;
        }
    return img;
}

// Each test gets a folder named by process id, holding the frame file and the output GIF; the
// folder is removed before and after the test.
class Recording : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("render-test-" + std::to_string(::getpid()));
        // Clearing first keeps files left by an earlier run with the same process id out of this
        // test.
        fs::remove_all(dir);
        fs::create_directories(dir);
        rec = (dir / "Recording.rec").string();
        out = (dir / "out.gif").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Renders the frame file into out.gif.
    RenderEnd Render(FrameFile& file, int delay, const capture::RenderHooks& hooks = {}) {
        // "w+b" truncates out.gif, so a render that writes nothing leaves a zero-byte file. fclose
        // runs before the test reads the file back.
        std::FILE* f = std::fopen(out.c_str(), "w+b");
        const RenderEnd end = capture::RenderAnimation(file, f, delay, hooks);
        std::fclose(f);
        return end;
    }

    fs::path dir;
    std::string rec, out;
};

// The frame file holds nothing but PNGs written back to back, so its bytes must equal what
// WritePng gives for the same three pictures at level 3 with Up filtering, and Size must equal
// that length.
TEST_F(Recording, ThreeTicksGiveThreePngsBackToBack) {
    FrameFile file(rec);
    std::string want;
    for (int t = 0; t < 3; ++t) {
        const RgbImage img = Picture(60, 40, t);
        file.Append(img.View(), 3);
        // Each a complete PNG at the level asked for, its rows filtered Up.
        imaging::WritePng(
            img.View(), 3, [&](const std::uint8_t* d, std::size_t n) { want.append(d, d + n); },
            imaging::PngFilter::Up);
    }
    const std::string got = test_support::ReadWholeFile(rec);
    EXPECT_EQ(got, want);
    EXPECT_EQ(file.Size(), want.size());
    const auto frames = file.Scan();
    ASSERT_EQ(frames.size(), 3u);
    // Frames are found by their lengths alone: the first starts at 0 and the second starts where
    // the first ends.
    EXPECT_EQ(frames[0].offset, 0u);
    EXPECT_EQ(frames[1].offset, frames[0].length);
    EXPECT_EQ(frames[2].width, 60);
    EXPECT_EQ(frames[2].height, 40);
    // ReadFrame reads from the current position. Rewind puts that position at the first frame, so
    // the three reads return the frames in order, and AtEnd holds after the last one.
    file.Rewind();
    RgbImage back;
    for (int t = 0; t < 3; ++t) {
        file.ReadFrame(back);
        EXPECT_EQ(back.pixels, Picture(60, 40, t).pixels) << "frame " << t;
    }
    EXPECT_TRUE(file.AtEnd());
}

TEST_F(Recording, TheGifHasEveryFrameItsDelayAndEndlessLoop) {
    FrameFile file(rec);
    for (int t = 0; t < 3; ++t) file.Append(Picture(80, 50, t).View(), 3);
    std::vector<std::string> captions;
    capture::RenderHooks hooks;
    // frameDone gets the position and the file size after each frame. The captions are kept so
    // they can be compared with ones computed from Scan.
    hooks.frameDone = [&](std::uint64_t pos, std::uint64_t size) {
        captions.push_back(capture::ProgressCaption(pos, size));
    };
    ASSERT_EQ(Render(file, 25, hooks), RenderEnd::Written);

    const auto gif = imaging::ReadGifFile(out);
    EXPECT_EQ(gif.signature, "GIF89a");
    EXPECT_EQ(gif.width, 80);
    EXPECT_EQ(gif.height, 50);
    ASSERT_TRUE(gif.loops.has_value());
    // A loop count of 0 in the GIF application extension means the animation repeats endlessly.
    EXPECT_EQ(*gif.loops, 0);
    EXPECT_TRUE(gif.loopOnFirstImage);
    ASSERT_EQ(gif.images.size(), 3u);
    for (const auto& img : gif.images) {
        ASSERT_TRUE(img.delay.has_value());
        EXPECT_EQ(*img.delay, 25);
    }
    // What a viewer shows is each recorded frame, closely.
    imaging::ComposeGif(gif, [&](int i, const RgbImage& shown) {
        EXPECT_GT(Psnr(shown, Picture(80, 50, i)), 30.0) << "frame " << i;
    });
    // Only the moving square changes after the first frame.
    EXPECT_LT(gif.images[1].width * gif.images[1].height, 80 * 50 / 4);
    // A transparent index lets pixels inside the box that did not change keep showing the previous
    // frame.
    EXPECT_GE(gif.images[1].transparent, 0);
    // The part of the file read after each frame.
    const auto frames = file.Scan();
    std::vector<std::string> want;
    // The expected captions are each frame's end offset over the whole file size, so the last one
    // must read 100%.
    for (const auto& f : frames)
        want.push_back(capture::ProgressCaption(f.offset + f.length, file.Size()));
    EXPECT_EQ(captions, want);
    EXPECT_EQ(captions.back(), "Rendering... 100%");
}

// Identical frames still each get an image, which keeps one image per tick of timing. With nothing
// changed, each later image shrinks to a single pixel.
TEST_F(Recording, AStillRecordingKeepsOneFramePerTick) {
    FrameFile file(rec);
    for (int t = 0; t < 4; ++t) file.Append(Picture(40, 30, 0).View(), 1);
    ASSERT_EQ(Render(file, 0), RenderEnd::Written);
    const auto gif = imaging::ReadGifFile(out);
    ASSERT_EQ(gif.images.size(), 4u);
    EXPECT_EQ(gif.images[3].width * gif.images[3].height, 1) << "nothing changed: one pixel";
    imaging::ComposeGif(
        gif, [&](int, const RgbImage& shown) { EXPECT_GT(Psnr(shown, Picture(40, 30, 0)), 30.0); });
}

// The screen takes the largest width (64, from the second frame) and the largest height (30, from
// the first and third frames).
TEST_F(Recording, FramesOfDifferentSizesShareOneScreen) {
    FrameFile file(rec);
    file.Append(Picture(40, 30, 0).View(), 3);
    file.Append(Picture(64, 20, 1).View(), 3);
    file.Append(Picture(30, 30, 2).View(), 3);
    ASSERT_EQ(Render(file, 5), RenderEnd::Written);
    const auto gif = imaging::ReadGifFile(out);
    EXPECT_EQ(gif.width, 64);
    EXPECT_EQ(gif.height, 30);
    ASSERT_EQ(gif.images.size(), 3u);
    EXPECT_EQ(gif.images[0].disposal, imaging::kDisposeBackground);
    EXPECT_EQ(gif.images[1].width, 64);
    imaging::ComposeGif(gif, [&](int i, const RgbImage& shown) {
        if (i != 2) return;
        // The last frame alone, and black where the wider one was cleared.
        EXPECT_EQ(shown.Row(25)[50 * 3], 0);
        // At t=2, (10,25) is left of the square, where Picture's blue is 90. The tolerance of 24
        // allows for palette and dithering error.
        EXPECT_NEAR(shown.Row(25)[10 * 3 + 2], 90, 24);
    });
}

// With no frames, RenderAnimation reports NoFrames and writes no header or other bytes.
TEST_F(Recording, AnEmptyRecordingWritesNothing) {
    FrameFile file(rec);
    EXPECT_EQ(Render(file, 0), RenderEnd::NoFrames);
    EXPECT_EQ(fs::file_size(out), 0u);
}

TEST_F(Recording, CancelStopsAfterTheFrameInHand) {
    FrameFile file(rec);
    for (int t = 0; t < 5; ++t) file.Append(Picture(40, 30, t).View(), 3);
    int done = 0;
    capture::RenderHooks hooks;
    hooks.frameDone = [&](std::uint64_t, std::uint64_t) { ++done; };
    // cancelled is consulted after frameDone. Returning true once two frames are done ends the
    // render with exactly two, so the frame in hand is finished before stopping.
    hooks.cancelled = [&] { return done == 2; };
    EXPECT_EQ(Render(file, 0, hooks), RenderEnd::Cancelled);
    EXPECT_EQ(done, 2);
    // CloseAndDelete still works after a cancelled render and removes the recording from disk.
    EXPECT_TRUE(file.CloseAndDelete());
    EXPECT_FALSE(fs::exists(rec));
}

TEST_F(Recording, ABrokenFrameIsAnErrorNamingTheFile) {
    FrameFile file(rec);
    file.Append(Picture(40, 30, 0).View(), 3);
    {
        // The first data chunk's type damaged.
        std::fstream f(rec, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(40);
        f.put('\x7F');
    }
    try {
        Render(file, 0);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        // The error text must contain the recording's file name.
        EXPECT_NE(std::string(e.what()).find("Recording.rec"), std::string::npos) << e.what();
    }
}

// A second FrameFile on a held path throws a CaptureError mentioning "in use". The unchanged size
// shows that opening it did not truncate the file.
TEST_F(Recording, ASecondOpenerCannotEmptyAHeldFile) {
    FrameFile file(rec);
    file.Append(Picture(20, 20, 0).View(), 3);
    const auto size = fs::file_size(rec);
    try {
        FrameFile second(rec);
        ADD_FAILURE() << "opened twice";
    } catch (const capture::CaptureError& e) {
        EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << e.what();
    }
    EXPECT_EQ(fs::file_size(rec), size);
}

TEST_F(Recording, AFailedWriteLeavesOnlyWholeFrames) {
    FrameFile file(rec);
    // At level 0 a 100x100 frame is far larger than the 1000 spare bytes, so the second Append
    // hits the limit part-way through.
    file.Append(Picture(100, 100, 0).View(), 0);
    const auto whole = file.Size();
    // The file may not grow past what it holds plus a little: the next frame fails half-way.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of killing the
    // test process.
    auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = whole + 1000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW(file.Append(Picture(100, 100, 1).View(), 0), capture::CaptureError);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    // After the failed Append, the recorded size, the size on disk and Scan all show only the
    // first frame; the partial frame is not kept.
    EXPECT_EQ(file.Size(), whole);
    EXPECT_EQ(fs::file_size(rec), whole);
    EXPECT_EQ(file.Scan().size(), 1u);
}

struct NameCase {
    const char* chosen;
    const char* saved;
};

class SaveNames : public ::testing::TestWithParam<NameCase> {};

// ".gif" is appended unless the name already ends in it, in any letter case. "my.gif.old" is kept
// as given, while "/tmp/a.png" gains ".gif".
TEST_P(SaveNames, FollowTheGifRule) {
    EXPECT_EQ(capture::GifSaveName(GetParam().chosen), GetParam().saved);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveNames,
                         ::testing::Values(NameCase{"clip", "clip.gif"},
                                           NameCase{"clip.GIF", "clip.GIF"},
                                           NameCase{"my.gif.old", "my.gif.old"},
                                           NameCase{"/tmp/a.png", "/tmp/a.png.gif"},
                                           NameCase{"Recording.gif", "Recording.gif"}),
                         [](const auto& info) {
                             // Test names are built from the chosen name with each
                             // non-alphanumeric character replaced by '_', so "/tmp/a.png" becomes
                             // "_tmp_a_png".
                             std::string n = info.param.chosen;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST(ProgressCaption, IsTheWholePercent) {
    // The percent is truncated to a whole number, so 1 of 3 gives 33, not 33.3.
    EXPECT_EQ(capture::ProgressCaption(1, 3), "Rendering... 33%");
    EXPECT_EQ(capture::ProgressCaption(0, 10), "Rendering... 0%");
    EXPECT_EQ(capture::ProgressCaption(10, 10), "Rendering... 100%");
    // Positions of several gigabytes do not overflow.
    EXPECT_EQ(capture::ProgressCaption(3'000'000'000ull, 6'000'000'000ull), "Rendering... 50%");
}

}  // namespace
