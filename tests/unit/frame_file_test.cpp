// Reading a recording's frame file back: frames of any size in order, and a broken or cut
// frame refused with the file and the frame's place in it.

#include "capture/core/frame_file.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using capture::FrameFile;
using imaging::RgbImage;

// Gradients with a square, or noise (frames of noise are larger than a read of the file).
RgbImage Frame(int w, int h, int t, bool noisy) {
    RgbImage img(w, h);
    unsigned seed = 1234u + static_cast<unsigned>(t);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.Row(y) + x * 3;
            seed = seed * 1103515245u + 12345u;
            p[0] = static_cast<std::uint8_t>(noisy ? seed >> 16 : x + t);
            p[1] = static_cast<std::uint8_t>(noisy ? seed >> 8 : y);
            p[2] =
                static_cast<std::uint8_t>(x >= 10 + t && x < 30 + t && y >= 5 && y < 25 ? 250 : 60);
        }
    return img;
}

class FrameFileRead : public ::testing::Test {
  public:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("frame-file-test-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        rec = (dir / "Recording.rec").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    std::uint32_t Be32At(std::uint64_t at) {
        std::ifstream f(rec, std::ios::binary);
        f.seekg(static_cast<std::streamoff>(at));
        unsigned char b[4] = {};
        f.read(reinterpret_cast<char*>(b), 4);
        return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
               (std::uint32_t{b[2]} << 8) | b[3];
    }
    // Changes one byte of the file; with fixCrc, the chunk at chunk gets the CRC that fits.
    void Flip(std::uint64_t at, std::uint64_t chunk, bool fixCrc) {
        std::fstream f(rec, std::ios::binary | std::ios::in | std::ios::out);
        f.seekg(static_cast<std::streamoff>(at));
        const int old = f.get();
        f.seekp(static_cast<std::streamoff>(at));
        f.put(static_cast<char>(old ^ 0x10));
        if (!fixCrc) return;
        const std::uint32_t length = Be32At(chunk);
        std::vector<char> bytes(length + 4);
        f.seekg(static_cast<std::streamoff>(chunk + 4));
        f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const uLong crc =
            crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
        f.seekp(static_cast<std::streamoff>(chunk + 8 + length));
        for (int i = 0; i < 4; ++i) f.put(static_cast<char>(crc >> (24 - 8 * i)));
    }

    fs::path dir;
    std::string rec;
};

struct SizesCase {
    const char* name;
    std::vector<std::pair<int, int>> sizes;
    bool noisy;
    int level;
};

class FrameFileSizes : public FrameFileRead, public ::testing::WithParamInterface<SizesCase> {};

TEST_P(FrameFileSizes, FramesComeBackInOrderWithTheirSizes) {
    const SizesCase& c = GetParam();
    FrameFile file(rec);
    for (std::size_t i = 0; i < c.sizes.size(); ++i)
        file.Append(Frame(c.sizes[i].first, c.sizes[i].second, int(i), c.noisy).View(), c.level);
    const auto frames = file.Scan();
    ASSERT_EQ(frames.size(), c.sizes.size());
    // Twice: a rewound file reads the same again.
    for (int pass = 0; pass < 2; ++pass) {
        file.Rewind();
        RgbImage back;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            ASSERT_FALSE(file.AtEnd());
            EXPECT_EQ(file.Position(), frames[i].offset) << "frame " << i;
            file.ReadFrame(back);
            const RgbImage want = Frame(c.sizes[i].first, c.sizes[i].second, int(i), c.noisy);
            EXPECT_EQ(back.width, want.width) << "frame " << i;
            EXPECT_EQ(back.height, want.height) << "frame " << i;
            EXPECT_TRUE(back.pixels == want.pixels) << "frame " << i;
        }
        EXPECT_TRUE(file.AtEnd());
        EXPECT_EQ(file.Position(), file.Size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameFileSizes,
    ::testing::Values(
        SizesCase{
            "growing_and_shrinking", {{40, 30}, {200, 120}, {1, 1}, {64, 20}, {40, 30}}, false, 3},
        // Noise at level 0: each frame larger than one read, and frames across reads' ends.
        SizesCase{
            "frames_larger_than_a_read", {{700, 500}, {20, 10}, {640, 480}, {30, 700}}, true, 0},
        SizesCase{"many_small_frames_across_reads",
                  std::vector<std::pair<int, int>>(60, {300, 200}), true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct BrokenCase {
    const char* name;
    // Damages the frame at frame, whose first data chunk is at idat.
    std::function<void(FrameFileRead&, std::uint64_t frame, std::uint64_t idat)> damage;
};

class FrameFileBroken : public FrameFileRead, public ::testing::WithParamInterface<BrokenCase> {};

// The frame before the broken one reads; the broken one is an error naming the file and where
// the frame starts.
TEST_P(FrameFileBroken, IsAnErrorNamingTheFileAndTheFrame) {
    FrameFile file(rec);
    for (int t = 0; t < 3; ++t) file.Append(Frame(50, 40, t, t == 1).View(), t == 1 ? 0 : 3);
    const auto frames = file.Scan();
    ASSERT_EQ(frames.size(), 3u);
    // Signature, then the 25 bytes of the header chunk, then the first data chunk.
    const std::uint64_t idat = frames[1].offset + 8 + 25;
    GetParam().damage(*this, frames[1].offset, idat);
    file.Rewind();
    RgbImage back;
    file.ReadFrame(back);
    EXPECT_TRUE(back.pixels == Frame(50, 40, 0, false).pixels);
    try {
        file.ReadFrame(back);
        ADD_FAILURE() << "no error";
    } catch (const capture::CaptureError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(rec), std::string::npos) << what;
        EXPECT_NE(what.find("frame at byte " + std::to_string(frames[1].offset)), std::string::npos)
            << what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameFileBroken,
    ::testing::Values(
        // The frame is stored (level 0): a changed pixel byte still inflates, only the zlib
        // check sees it once the CRC fits again.
        BrokenCase{"data_byte_crc_fixed",
                   [](FrameFileRead& t, std::uint64_t, std::uint64_t idat) {
                       t.Flip(idat + 8 + 500, idat, true);
                   }},
        BrokenCase{"check_value_crc_fixed",
                   [](FrameFileRead& t, std::uint64_t, std::uint64_t idat) {
                       t.Flip(idat + 8 + t.Be32At(idat) - 1, idat, true);
                   }},
        // The zlib header, the stored block's header, then the first row's filter type.
        BrokenCase{"filter_type_crc_fixed",
                   [](FrameFileRead& t, std::uint64_t, std::uint64_t idat) {
                       t.Flip(idat + 8 + 7, idat, true);
                   }},
        BrokenCase{"data_byte_crc_not_fixed",
                   [](FrameFileRead& t, std::uint64_t, std::uint64_t idat) {
                       t.Flip(idat + 8 + 500, idat, false);
                   }},
        BrokenCase{"chunk_type", [](FrameFileRead& t, std::uint64_t,
                                    std::uint64_t idat) { t.Flip(idat + 7, idat, false); }},
        BrokenCase{
            "chunk_length_beyond_the_file",
            [](FrameFileRead& t, std::uint64_t, std::uint64_t idat) { t.Flip(idat, idat, false); }},
        BrokenCase{"signature", [](FrameFileRead& t, std::uint64_t frame,
                                   std::uint64_t) { t.Flip(frame + 1, frame, false); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameFileRead, ATruncatedLastFrameIsAnErrorNamingTheFileAndTheFrame) {
    FrameFile file(rec);
    for (int t = 0; t < 3; ++t) file.Append(Frame(60, 50, t, true).View(), 3);
    const auto frames = file.Scan();
    // The file loses the second half of its last frame behind the reader's back.
    fs::resize_file(rec, frames[2].offset + frames[2].length / 2);
    file.Rewind();
    RgbImage back;
    for (int t = 0; t < 2; ++t) {
        file.ReadFrame(back);
        EXPECT_TRUE(back.pixels == Frame(60, 50, t, true).pixels) << "frame " << t;
    }
    try {
        file.ReadFrame(back);
        ADD_FAILURE() << "no error";
    } catch (const capture::CaptureError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(rec), std::string::npos) << what;
        EXPECT_NE(what.find("frame at byte " + std::to_string(frames[2].offset)), std::string::npos)
            << what;
    }
}

}  // namespace
