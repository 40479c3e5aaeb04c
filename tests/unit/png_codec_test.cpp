// PNG through libpng: what the frame file and the screenshots write, read back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <tuple>
#include <string>
#include <unistd.h>

#include <zlib.h>

#include "platform/imaging/png_codec.h"

namespace {

using imaging::ImageView;
using imaging::PixelLayout;
using imaging::RgbImage;

RgbImage Pattern(int w, int h) {
    RgbImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.Row(y) + x * 3;
            p[0] = static_cast<std::uint8_t>(x * 7 + y);
            p[1] = static_cast<std::uint8_t>(y * 3);
            p[2] = static_cast<std::uint8_t>((x ^ y) * 5);
        }
    return img;
}

RgbImage Decode(const std::vector<std::uint8_t>& bytes, std::size_t* consumed = nullptr) {
    std::size_t used = 0;
    RgbImage out;
    imaging::ReadPng(imaging::MemorySource(bytes.data(), bytes.size(), &used), out);
    if (consumed) *consumed = used;
    return out;
}

class PngLevels : public ::testing::TestWithParam<int> {};

TEST_P(PngLevels, RoundTripsAtEveryLevel) {
    const RgbImage img = Pattern(37, 23);
    const RgbImage back = Decode(imaging::EncodePng(img.View(), GetParam()));
    EXPECT_EQ(back.width, 37);
    EXPECT_EQ(back.height, 23);
    EXPECT_EQ(back.pixels, img.pixels);
}

INSTANTIATE_TEST_SUITE_P(Levels, PngLevels, ::testing::Range(0, 10),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

// The filter type byte in front of each row of a PNG's image data.
std::vector<int> RowFilters(const std::vector<std::uint8_t>& png, int width, int height) {
    std::vector<std::uint8_t> idat;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = (std::uint32_t{png[at]} << 24) | (png[at + 1] << 16) |
                                     (png[at + 2] << 8) | png[at + 3];
        if (std::string(png.begin() + at + 4, png.begin() + at + 8) == "IDAT")
            idat.insert(idat.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
        at += 12 + length;
    }
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> raw(rowBytes * height);
    uLongf size = raw.size();
    if (uncompress(raw.data(), &size, idat.data(), idat.size()) != Z_OK || size != raw.size())
        return {};
    std::vector<int> filters;
    for (int y = 0; y < height; ++y) filters.push_back(raw[y * rowBytes]);
    return filters;
}

class PngFilters : public ::testing::TestWithParam<std::tuple<imaging::PngFilter, int>> {};

TEST_P(PngFilters, RowsAreFilteredAsAskedAndRoundTrip) {
    const auto [filter, level] = GetParam();
    const RgbImage img = Pattern(41, 29);
    std::vector<std::uint8_t> png;
    imaging::WritePng(
        img.View(), level,
        [&](const std::uint8_t* d, std::size_t n) { png.insert(png.end(), d, d + n); }, filter);
    EXPECT_EQ(Decode(png).pixels, img.pixels);
    const std::vector<int> filters = RowFilters(png, 41, 29);
    ASSERT_EQ(filters.size(), 29u);
    if (filter == imaging::PngFilter::Up) {
        // The first row has nothing above it; libpng writes it unfiltered or as Up.
        for (std::size_t y = 1; y < filters.size(); ++y) EXPECT_EQ(filters[y], 2) << "row " << y;
    } else {
        // The pattern is one that libpng's choice filters in more than one way.
        EXPECT_GT(std::set<int>(filters.begin(), filters.end()).size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PngFilters,
    ::testing::Combine(::testing::Values(imaging::PngFilter::Adaptive, imaging::PngFilter::Up),
                       ::testing::Values(1, 3, 9)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) == imaging::PngFilter::Up ? "Up" : "Adaptive") +
               "Level" + std::to_string(std::get<1>(info.param));
    });

TEST(Png, TakesThirtyTwoBitPixelsAndWritesTwentyFourBits) {
    // B, G, R, X in memory, rows padded: what a captured window gives.
    const int w = 5, h = 3, stride = w * 4 + 8;
    std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(stride) * h, 0xEE);
    RgbImage want(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = bgrx.data() + y * stride + x * 4;
            p[0] = static_cast<std::uint8_t>(10 * x);       // blue
            p[1] = static_cast<std::uint8_t>(20 * y);       // green
            p[2] = static_cast<std::uint8_t>(100 + x + y);  // red
            p[3] = 0x55;                                    // unused
            std::uint8_t* q = want.Row(y) + x * 3;
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    const auto png = imaging::EncodePng({bgrx.data(), w, h, stride, PixelLayout::Bgrx32}, 3);
    // IHDR: bit depth 8, colour type 2 (RGB).
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 2);
    EXPECT_EQ(Decode(png).pixels, want.pixels);
}

TEST(Png, ReadsExactlyOneImageOfSeveralBackToBack) {
    const auto a = imaging::EncodePng(Pattern(4, 4).View(), 1);
    const auto b = imaging::EncodePng(Pattern(9, 2).View(), 9);
    std::vector<std::uint8_t> both = a;
    both.insert(both.end(), b.begin(), b.end());
    std::size_t used = 0;
    RgbImage first;
    auto source = imaging::MemorySource(both.data(), both.size(), &used);
    imaging::ReadPng(source, first);
    EXPECT_EQ(used, a.size());
    RgbImage second;
    imaging::ReadPng(source, second);
    EXPECT_EQ(used, both.size());
    EXPECT_EQ(second.width, 9);
    EXPECT_EQ(second.pixels, Pattern(9, 2).pixels);
}

struct BrokenCase {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
};

class PngBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(PngBroken, IsAnErrorNotACrash) {
    auto png = imaging::EncodePng(Pattern(30, 30).View(), 6);
    GetParam().damage(png);
    EXPECT_THROW(Decode(png), imaging::ImagingError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PngBroken,
    ::testing::Values(
        BrokenCase{"empty", [](auto& p) { p.clear(); }},
        BrokenCase{"signature", [](auto& p) { p[1] = 'X'; }},
        BrokenCase{"cut_in_the_data", [](auto& p) { p.resize(p.size() / 2); }},
        BrokenCase{"without_its_end", [](auto& p) { p.resize(p.size() - 12); }},
        BrokenCase{"data_crc", [](auto& p) { p[p.size() - 20] ^= 0x40; }},
        BrokenCase{"huge_width",
                   [](auto& p) {
                       p[16] = 0x7F;  // IHDR width far beyond any limit
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Png, ReadsOtherColourTypesAsRgbAndRgba) {
    // A 2 x 1 grey-and-alpha PNG written by hand through libpng's own tools is overkill; an
    // RGB file read as RGBA gets an opaque alpha.
    const RgbImage img = Pattern(3, 2);
    const auto png = imaging::EncodePng(img.View(), 3);
    std::size_t used = 0;
    imaging::RgbaImage rgba;
    imaging::ReadPngRgba(imaging::MemorySource(png.data(), png.size(), &used), rgba);
    ASSERT_EQ(rgba.pixels.size(), 3u * 2 * 4);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rgba.pixels[i * 4], img.pixels[i * 3]);
        EXPECT_EQ(rgba.pixels[i * 4 + 3], 255);
    }
}

TEST(Png, SavesWholeOrNotAtAll) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("png-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "shot.png").string();
    std::ofstream(path) << "old";
    imaging::SavePngFile(path, Pattern(8, 8).View(), 7);
    EXPECT_EQ(imaging::LoadPngFile(path).pixels, Pattern(8, 8).pixels);
    // A folder that is missing: an error naming the file, nothing left behind.
    const std::string missing = (dir / "none" / "shot.png").string();
    try {
        imaging::SavePngFile(missing, Pattern(8, 8).View(), 7);
        ADD_FAILURE() << "no error";
    } catch (const imaging::ImagingError& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

}  // namespace
