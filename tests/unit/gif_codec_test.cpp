// GIF writing: our LZW against giflib's own compressor, and what giflib reads back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "capture/core/lzw_encoder.h"
#include "platform/imaging/gif_file.h"
#include "tests/support/builders.h"

namespace {

namespace fs = std::filesystem;
using imaging::GifColor;
using imaging::GifFrameHeader;

// One generated frame: its size, its palette size and the pattern its indices follow.
struct LzwCase {
    const char* name;
    int width, height, colours;
    int kind;  // 0 noise, 1 flat, 2 gradient, 3 stripes, 4 fan-out, 5 dithered
};

// What the renderer makes of a noisy picture: a fine gradient with noise, Floyd-Steinberg
// dithered to the palette's levels. Runs of two or three indices come back often, with many
// different neighbours, so the table has long lists of children and fills up quickly.
std::vector<std::uint8_t> Dithered(const LzwCase& c) {
    std::vector<std::uint8_t> v(static_cast<std::size_t>(c.width) * c.height);
    // A fixed seed, so Indices gives the same frame each time it is called. The decode check
    // relies on this when it builds the frame a second time.
    std::mt19937 rng(3);
    constexpr int kFull = 4095;  // the picture's range, finer than the palette's
    // The distance between palette levels in picture units. With 4 colours it is 4095 / 3 = 1365.
    // The max keeps a one-colour palette from dividing by zero.
    const int step = kFull / std::max(1, c.colours - 1);
    // Two rows of carried error, swapped by the parity of y. Each row is width + 2 long, so the
    // writes at x - 1 and x + 1 stay inside at both edges.
    std::vector<int> err(2 * static_cast<std::size_t>(c.width + 2), 0);
    for (int y = 0; y < c.height; ++y) {
        // The +1 offset makes index -1 valid, for the pixel left of column 0.
        int* here = err.data() + (y & 1) * (c.width + 2) + 1;
        int* below = err.data() + ((y + 1) & 1) * (c.width + 2) + 1;
        // The row below still holds error from two rows up, already spent, so it is cleared before
        // this row adds to it.
        std::fill(below - 1, below + c.width + 1, 0);
        for (int x = 0; x < c.width; ++x) {
            // Noise from -200 to 200.
            const int noise = static_cast<int>(rng() % 401) - 200;
            // A diagonal ramp from 0 at the top left to kFull at the bottom right, plus noise,
            // plus the error carried to this pixel.
            const int want =
                (x + y) * kFull / std::max(1, c.width + c.height - 2) + noise + here[x];
            // Rounds to the nearest level. With step 1365, a want of 2000 gives (2000 + 682) /
            // 1365 = 1, leaving e = 635.
            const int k = std::clamp((want + step / 2) / step, 0, c.colours - 1);
            const int e = want - k * step;
            // Floyd-Steinberg weights of 7, 3, 5 and 1 sixteenths. For e = 635 these give 277,
            // 119, 198 and 39. The truncating division drops the remainder.
            here[x + 1] += e * 7 / 16;
            below[x - 1] += e * 3 / 16;
            below[x] += e * 5 / 16;
            below[x + 1] += e / 16;
            v[static_cast<std::size_t>(y) * c.width + x] = static_cast<std::uint8_t>(k);
        }
    }
    return v;
}

std::vector<std::uint8_t> Indices(const LzwCase& c) {
    if (c.kind == 5) return Dithered(c);
    std::vector<std::uint8_t> v(static_cast<std::size_t>(c.width) * c.height);
    // A fixed seed, for the same reason as in Dithered.
    std::mt19937 rng(7);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            int k = 0;
            switch (c.kind) {
                case 0:
                    k = static_cast<int>(rng() % c.colours);
                    break;
                case 1:
                    k = c.colours - 1;
                    break;
                case 2:
                    // x + y never exceeds width + height - 2, so k stays below colours.
                    k = (x + y) * c.colours / (c.width + c.height);
                    break;
                case 3:
                    // Diagonal stripes: a new index every 3 columns and every 5 rows.
                    k = (x / 3 + y / 5) % c.colours;
                    break;
                // 0 0 k for every k in turn: the string 0 0 gets every index as a child.
                default:
                    k = x % 3 == 2 ? (x / 3 + y) % c.colours : 0;
                    break;
            }
            v[static_cast<std::size_t>(y) * c.width + x] = static_cast<std::uint8_t>(k);
        }
    return v;
}

// Only the bytes matter: both writers get the same palette, and the file bytes are compared. The
// casts wrap any value past 255.
std::vector<GifColor> Palette(int n) {
    std::vector<GifColor> p(n);
    for (int i = 0; i < n; ++i)
        p[i] = {static_cast<std::uint8_t>(i * 255 / std::max(1, n - 1)),
                static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)};
    return p;
}

using test_support::ReadWholeFile;

// Each test process gets its own temporary directory, named by its process id.
class GifFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gif-test-" + std::to_string(::getpid()));
        // Clears whatever a process with the same id may have left behind.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // One frame written by giflib's compressor, or by ours.
    std::string Write(const LzwCase& c, bool ours) {
        // Separate names, so the two files of one case exist side by side.
        const fs::path path = dir / (std::string(c.name) + (ours ? "_ours.gif" : "_giflib.gif"));
        std::FILE* f = std::fopen(path.c_str(), "wb");
        const auto pal = Palette(c.colours);
        const auto idx = Indices(c);
        {
            imaging::GifWriter gif(f, c.width, c.height);
            GifFrameHeader h;
            h.width = c.width;
            h.height = c.height;
            h.palette = pal.data();
            h.paletteSize = c.colours;
            if (ours) {
                capture::LzwEncoder lzw;
                std::vector<std::uint8_t> blocks;
                // The encoder's output is length-prefixed data sub-blocks (see the empty-input
                // tests), and AddFrameCompressed writes them as they are.
                lzw.Encode(idx.data(), idx.size(), imaging::GifCodeSize(c.colours), blocks);
                gif.AddFrameCompressed(h, blocks.data(), blocks.size());
            } else {
                gif.AddFrame(h, idx.data());
            }
            gif.Finish();
        }
        std::fclose(f);
        return path.string();
    }
    fs::path dir;
};

class LzwCases : public GifFiles, public ::testing::WithParamInterface<LzwCase> {};

// Equal whole files mean the code stream and its split into sub-blocks both match giflib's.
// Decoding then checks that the stream holds the frame.
TEST_P(LzwCases, MatchesGiflibByteForByteAndDecodes) {
    const LzwCase& c = GetParam();
    const std::string theirs = Write(c, false);
    const std::string ours = Write(c, true);
    EXPECT_EQ(ReadWholeFile(ours), ReadWholeFile(theirs));
    const auto gif = imaging::ReadGifFile(ours);
    ASSERT_EQ(gif.images.size(), 1u);
    // Indices is rebuilt here, which works only because its seeds are fixed.
    EXPECT_EQ(gif.images[0].indices, Indices(c));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LzwCases,
    ::testing::Values(LzwCase{"one_pixel", 1, 1, 2, 1}, LzwCase{"two_colours_noise", 64, 64, 2, 0},
                      LzwCase{"four_colours_gradient", 100, 37, 4, 2},
                      LzwCase{"sixteen_stripes", 257, 33, 16, 3},
                      LzwCase{"full_noise_many_resets", 800, 120, 256, 0},
                      LzwCase{"flat_long_strings", 800, 600, 256, 1},
                      LzwCase{"odd_palette_size", 50, 50, 100, 0},
                      // Code size 2: a clear after every few thousand indices, many in a row.
                      LzwCase{"four_colours_noise_many_resets", 400, 300, 4, 0},
                      LzwCase{"every_index_after_one_string", 768, 40, 256, 4},
                      LzwCase{"every_index_after_one_string_small", 48, 30, 16, 4},
                      // Many table resets on the kind of stream noisy recordings give.
                      LzwCase{"dithered_256_many_resets", 800, 150, 256, 5},
                      LzwCase{"dithered_16_many_resets", 640, 120, 16, 5},
                      LzwCase{"dithered_4_many_resets", 400, 100, 4, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// Every code size, on the shortest inputs and on a dithered frame.
struct SizeCase {
    int codeSize;
    int length;  // -1: a dithered frame of 320x60
};

class LzwSizes : public GifFiles, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(LzwSizes, MatchesGiflibByteForByte) {
    const SizeCase& s = GetParam();
    // Palettes of exactly 2^codeSize colours, so each code size from 2 to 8 is reached exactly.
    const int colours = 1 << s.codeSize;
    // Either a single row of 1 or 2 noise indices, or the dithered frame.
    const LzwCase c = s.length < 0 ? LzwCase{"sizes", 320, 60, colours, 5}
                                   : LzwCase{"sizes", s.length, 1, colours, 0};
    // Confirms the palette really selects the code size under test.
    ASSERT_EQ(imaging::GifCodeSize(colours), s.codeSize);
    EXPECT_EQ(ReadWholeFile(Write(c, true)), ReadWholeFile(Write(c, false)));
}

TEST(Lzw, NoIndicesIsAClearAndAnEndAtEverySize) {
    capture::LzwEncoder lzw;
    for (int size = 2; size <= 8; ++size) {
        // The clear then the end, codeSize + 1 bits each, least significant bit first.
        const unsigned clear = 1u << size;
        // Shift binds before |. At size 2: clear 4 (100) plus 5 shifted by 3 (40) gives 0x2C in
        // one byte. At size 8: 256 + (257 << 9) = 0x20300, in three bytes.
        const unsigned bits = clear | (clear + 1) << (size + 1);
        const std::size_t bytes = (2 * (size + 1) + 7) / 8;
        // The first byte is the sub-block's length.
        std::vector<std::uint8_t> want{static_cast<std::uint8_t>(bytes)};
        for (std::size_t i = 0; i < bytes; ++i)
            want.push_back(static_cast<std::uint8_t>(bits >> 8 * i));
        // Non-empty at the start, to show that Encode replaces out instead of adding to it.
        std::vector<std::uint8_t> out{1, 2, 3};
        lzw.Encode(nullptr, 0, size, out);
        EXPECT_EQ(out, want) << "code size " << size;
    }
}

INSTANTIATE_TEST_SUITE_P(AllSizes, LzwSizes,
                         ::testing::Values(SizeCase{2, 1}, SizeCase{2, 2}, SizeCase{2, -1},
                                           SizeCase{3, 1}, SizeCase{3, 2}, SizeCase{3, -1},
                                           SizeCase{4, 1}, SizeCase{4, -1}, SizeCase{5, 1},
                                           SizeCase{5, -1}, SizeCase{6, 1}, SizeCase{6, -1},
                                           SizeCase{7, 1}, SizeCase{7, -1}, SizeCase{8, 1},
                                           SizeCase{8, 2}, SizeCase{8, -1}),
                         [](const auto& info) {
                             const SizeCase& s = info.param;
                             return "size" + std::to_string(s.codeSize) + "_" +
                                    (s.length < 0 ? std::string("dithered")
                                                  : std::to_string(s.length) + "_indices");
                         });

// Inputs ending just before, at and just after the table's first reset: every index of noise
// at 256 colours is nearly always a new string, so the 3837 codes the table holds run out at
// 3933 indices.
TEST_F(GifFiles, LzwMatchesGiflibAroundTheFirstReset) {
    // Widths 3900 to 3999 place the end of the input on both sides of index 3933.
    for (int width = 3900; width < 4000; ++width) {
        const LzwCase c{"reset", width, 1, 256, 0};
        // ASSERT stops at the first width that differs, so only one width is reported.
        ASSERT_EQ(ReadWholeFile(Write(c, true)), ReadWholeFile(Write(c, false)))
            << width << " indices";
    }
}

// Streams around the 255-byte sub-block length, one index more each time.
TEST_F(GifFiles, LzwMatchesGiflibAcrossSubBlockLengths) {
    // Each extra index moves the stream's end by one code, so the split into full 255-byte
    // sub-blocks and a short last one is checked at each step.
    for (int width = 380; width < 460; ++width) {
        const LzwCase c{"blocks", width, 1, 16, 0};
        ASSERT_EQ(ReadWholeFile(Write(c, true)), ReadWholeFile(Write(c, false)))
            << width << " indices";
    }
}

TEST(Lzw, NoIndicesIsAClearAndAnEnd) {
    capture::LzwEncoder lzw;
    std::vector<std::uint8_t> out;
    lzw.Encode(nullptr, 0, 2, out);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 0x2C}));  // 100 then 101, three bits each
    // The same out is used again: it holds only this second stream.
    lzw.Encode(nullptr, 0, 8, out);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{3, 0x00, 0x03, 0x02}));  // 256 then 257, nine bits
}

// One encoder for frames of different code sizes gives what a new one gives each time.
TEST(Lzw, AnEncoderReusedAcrossCodeSizesMatchesAFreshOne) {
    // A single encoder for every frame. Its code sizes go 8, 2, 4, 8, 2, 8, 3, 8, so each change
    // in size follows a frame of another size.
    capture::LzwEncoder lzw;
    for (const LzwCase& c : {LzwCase{"a", 300, 100, 256, 0}, LzwCase{"b", 300, 100, 4, 0},
                             LzwCase{"c", 200, 50, 16, 3}, LzwCase{"d", 300, 100, 256, 4},
                             LzwCase{"e", 300, 100, 4, 2}, LzwCase{"f", 300, 100, 256, 5},
                             LzwCase{"g", 300, 100, 8, 5}, LzwCase{"h", 300, 100, 256, 5}}) {
        const auto idx = Indices(c);
        const int codeSize = imaging::GifCodeSize(c.colours);
        std::vector<std::uint8_t> fresh, reused;
        // A temporary encoder gives the fresh output to compare with.
        capture::LzwEncoder{}.Encode(idx.data(), idx.size(), codeSize, fresh);
        lzw.Encode(idx.data(), idx.size(), codeSize, reused);
        EXPECT_EQ(reused, fresh) << c.name;
    }
}

TEST(Lzw, AnEncodeRefusedHalfWayLeavesNothingForTheNext) {
    const LzwCase c{"noise", 120, 90, 16, 0};
    const auto idx = Indices(c);
    std::vector<std::uint8_t> fresh, again;
    capture::LzwEncoder{}.Encode(idx.data(), idx.size(), 4, fresh);
    capture::LzwEncoder lzw;
    // An index too large for the code size, far enough in that the table has filled up.
    std::vector<std::uint8_t> bad = idx;
    // 16 is one past the largest index of a code size 4 palette.
    bad[bad.size() / 2] = 16;
    EXPECT_THROW(lzw.Encode(bad.data(), bad.size(), 4, again), std::invalid_argument);
    // The same encoder, right after the refusal, must match a fresh one.
    lzw.Encode(idx.data(), idx.size(), 4, again);
    EXPECT_EQ(again, fresh);
}

// Where the bad index is and how far out of range it is, in a long frame.
struct RefusedCase {
    const char* name;
    int codeSize;
    double at;  // fraction of the frame
    std::uint8_t value;
};

class LzwRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(LzwRefused, WritesNothingAndLeavesNothingForTheNext) {
    const RefusedCase& r = GetParam();
    // 120000 indices, long enough that the table fills and resets several times.
    const LzwCase c{"noise", 800, 150, 1 << r.codeSize, 0};
    const auto idx = Indices(c);
    std::vector<std::uint8_t> fresh;
    capture::LzwEncoder{}.Encode(idx.data(), idx.size(), r.codeSize, fresh);

    capture::LzwEncoder lzw;
    std::vector<std::uint8_t> out;
    lzw.Encode(idx.data(), idx.size(), r.codeSize, out);  // a table left from a whole frame
    std::vector<std::uint8_t> bad = idx;
    // The min keeps a fraction of 1.0 on the last index.
    bad[std::min(bad.size() - 1, static_cast<std::size_t>(r.at * bad.size()))] = r.value;
    // A copy of out before the refused call, to show that the refusal leaves it as it was.
    const std::vector<std::uint8_t> before = out;
    EXPECT_THROW(lzw.Encode(bad.data(), bad.size(), r.codeSize, out), std::invalid_argument);
    EXPECT_EQ(out, before) << "a refused frame writes nothing";
    lzw.Encode(idx.data(), idx.size(), r.codeSize, out);
    EXPECT_EQ(out, fresh);
}

// Each value is at least one past the largest index for its code size: 16 and 255 at size 4, 4 at
// size 2, 128 at size 7.
INSTANTIATE_TEST_SUITE_P(Positions, LzwRefused,
                         ::testing::Values(RefusedCase{"first_index", 4, 0.0, 16},
                                           RefusedCase{"last_index", 4, 1.0, 255},
                                           RefusedCase{"late_code_size_2", 2, 0.97, 4},
                                           RefusedCase{"late_code_size_7", 7, 0.99, 128}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GifFiles, AnAnimationReadsBackWithItsExtensions) {
    const fs::path path = dir / "anim.gif";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const auto pal = Palette(4);
    // Every pixel of every frame is index 3.
    const std::vector<std::uint8_t> idx(6 * 4, 3);
    {
        imaging::GifWriter gif(f, 10, 8);
        gif.AddLoop(0);
        for (int i = 0; i < 3; ++i) {
            GifFrameHeader h;
            // The frames move one pixel right each time, all starting at row 1.
            h.left = i;
            h.top = 1;
            h.width = 6;
            h.height = 4;
            h.palette = pal.data();
            h.paletteSize = 4;
            h.delay = 10 * (i + 1);
            // Only frame 1 has a transparent index, 2; -1 gives the others none.
            h.transparent = i == 1 ? 2 : -1;
            h.disposal = i == 2 ? imaging::kDisposeBackground : imaging::kDisposeKeep;
            gif.AddFrame(h, idx.data());
        }
        gif.Finish();
    }
    std::fclose(f);
    const auto gif = imaging::ReadGifFile(path.string());
    EXPECT_EQ(gif.signature, "GIF89a");
    EXPECT_EQ(gif.width, 10);
    EXPECT_EQ(gif.height, 8);
    ASSERT_TRUE(gif.loops.has_value());
    EXPECT_EQ(*gif.loops, 0);
    EXPECT_TRUE(gif.loopOnFirstImage);
    ASSERT_EQ(gif.images.size(), 3u);
    EXPECT_EQ(gif.images[1].left, 1);
    EXPECT_EQ(gif.images[1].top, 1);
    EXPECT_EQ(gif.images[2].delay, 30);
    EXPECT_EQ(gif.images[1].transparent, 2);
    EXPECT_EQ(gif.images[2].disposal, imaging::kDisposeBackground);
    EXPECT_EQ(gif.images[0].palette.size(), 4u);
    EXPECT_EQ(gif.images[0].palette[3], pal[3]);

    // Composition: after the first image its rectangle shows colour 3.
    int seen = 0;
    imaging::ComposeGif(gif, [&](int i, const imaging::RgbImage& canvas) {
        if (i == 0) {
            // Frame 0 covers column 0 of row 1, so that pixel's first byte is colour 3's red.
            EXPECT_EQ(canvas.Row(1)[0], pal[3].r);
            EXPECT_EQ(canvas.Row(0)[0], 0) << "outside every image: background";
        }
        ++seen;
    });
    EXPECT_EQ(seen, 3);
}

TEST_F(GifFiles, BadInputIsRefused) {
    const fs::path path = dir / "bad.gif";
    // The signature is right, but nothing after it is a valid GIF.
    std::ofstream(path) << "GIF89a but not really";
    EXPECT_THROW(imaging::ReadGifFile(path.string()), imaging::ImagingError);
    EXPECT_THROW(imaging::ReadGifFile((dir / "missing.gif").string()), imaging::ImagingError);
    std::FILE* f = std::fopen((dir / "x.gif").c_str(), "wb");
    {
        imaging::GifWriter gif(f, 4, 4);
        const auto pal = Palette(2);
        GifFrameHeader h;
        h.width = 4;
        h.height = 4;
        h.palette = pal.data();
        // 300 entries are more than a GIF palette holds.
        h.paletteSize = 300;
        const std::vector<std::uint8_t> idx(16, 0);
        EXPECT_THROW(gif.AddFrame(h, idx.data()), imaging::ImagingError);
        h.paletteSize = 2;
        h.width = 5;  // wider than the screen is allowed; a rectangle off the 16-bit range is not
        // 65535 + 5 goes past the 16-bit range for a frame's position.
        h.left = 65535;
        EXPECT_THROW(gif.AddFrame(h, idx.data()), imaging::ImagingError);
        h.width = 4;
        h.left = 0;
        const std::uint8_t broken[] = {5, 1, 2};  // says five bytes, holds two
        EXPECT_THROW(gif.AddFrameCompressed(h, broken, sizeof broken), imaging::ImagingError);
    }
    std::fclose(f);
    capture::LzwEncoder lzw;
    std::vector<std::uint8_t> out;
    // 9 is too large for code size 2, whose largest index is 3.
    const std::uint8_t tooBig[] = {0, 1, 9};
    EXPECT_THROW(lzw.Encode(tooBig, 3, 2, out), std::invalid_argument);
}

}  // namespace
