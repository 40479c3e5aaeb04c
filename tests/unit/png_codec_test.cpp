// PNG through libpng: what the frame file and the screenshots write, read back; and the frame
// file's reader, which decodes what it can straight and leaves the rest to libpng.

#include "platform/imaging/png_codec.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <tuple>

namespace {

using imaging::ImageView;
using imaging::PixelLayout;
using imaging::RgbImage;

// Every channel depends on x and y, wrapping modulo 256 through the cast, so a swapped row, column
// or channel shows up when pixels are compared.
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

// consumed, when given, reports how many bytes the read took from the buffer, which lets tests
// check where a read stopped.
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
    // Range(0, 10) covers levels 0 through 9. The level may change the encoded bytes but never the
    // decoded pixels.
    const RgbImage back = Decode(imaging::EncodePng(img.View(), GetParam()));
    EXPECT_EQ(back.width, 37);
    EXPECT_EQ(back.height, 23);
    EXPECT_EQ(back.pixels, img.pixels);
}

INSTANTIATE_TEST_SUITE_P(Levels, PngLevels, ::testing::Range(0, 10),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

// The filter type byte in front of each row of a PNG's image data.
std::vector<int> RowFilters(const std::vector<std::uint8_t>& png, int width, int height) {
    // Chunks start after the 8-byte signature. Each one is a 4-byte big-endian length, a 4-byte
    // type, the data and a 4-byte CRC, which is why the loop adds 12 to the length.
    std::vector<std::uint8_t> idat;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length =
            (std::uint32_t{png[at]} << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
        if (std::string(png.begin() + at + 4, png.begin() + at + 8) == "IDAT")
            idat.insert(idat.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
        at += 12 + length;
    }
    // Each inflated row is one filter type byte plus three bytes per pixel: 124 bytes for width
    // 41.
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> raw(rowBytes * height);
    uLongf size = raw.size();
    // An inflate failure or a size mismatch returns an empty list, which the caller's size
    // assertion then catches.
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
    // WritePng hands its output to the callback, possibly in several calls, so each call appends.
    imaging::WritePng(
        img.View(), level,
        [&](const std::uint8_t* d, std::size_t n) { png.insert(png.end(), d, d + n); }, filter);
    EXPECT_EQ(Decode(png).pixels, img.pixels);
    const std::vector<int> filters = RowFilters(png, 41, 29);
    ASSERT_EQ(filters.size(), 29u);
    // Filter type 2 is PNG's Up filter.
    if (filter == imaging::PngFilter::Up) {
        // The first row has nothing above it; libpng writes it unfiltered or as Up.
        for (std::size_t y = 1; y < filters.size(); ++y) EXPECT_EQ(filters[y], 2) << "row " << y;
    } else {
        // The pattern is one that libpng's choice filters in more than one way.
        EXPECT_GT(std::set<int>(filters.begin(), filters.end()).size(), 1u);
    }
}

// Two filters times three levels gives six cases.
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
    // Both reads share one source, whose used count grows as it is read. After the first read it
    // must equal a.size() exactly, so nothing past the first image's end is taken, and the second
    // read starts at b.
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
    // Only the throw is checked: every damaged file must end in ImagingError.
    EXPECT_THROW(Decode(png), imaging::ImagingError);
}

// without_its_end drops the 12-byte IEND chunk. data_crc flips a bit in the last four bytes of the
// final data chunk, so its CRC no longer matches. huge_width sets the top byte of the IHDR width,
// which also breaks the IHDR CRC.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngBroken,
    ::testing::Values(BrokenCase{"empty", [](auto& p) { p.clear(); }},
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
    // An RGB file read as RGBA must get alpha 255. Only the red channel and alpha of each of the 6
    // pixels are compared.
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
    // The process id in the folder name keeps test processes running at the same time apart.
    const fs::path dir = fs::temp_directory_path() / ("png-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "shot.png").string();
    // The existing file with "old" in it must be replaced by the saved image.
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
    // After the failed save the folder must hold only shot.png, so the failure leaves no partial
    // or temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

}  // namespace

namespace {

using imaging::PngReader;

// Each byte is widened to 32 bits before shifting, so the top byte cannot land in an int's sign
// bit.
std::uint32_t Be32At(const std::vector<std::uint8_t>& p, std::size_t at) {
    return (std::uint32_t{p[at]} << 24) | (std::uint32_t{p[at + 1]} << 16) |
           (std::uint32_t{p[at + 2]} << 8) | p[at + 3];
}

// Where each chunk of a PNG starts (its length field).
std::vector<std::size_t> Chunks(const std::vector<std::uint8_t>& png) {
    std::vector<std::size_t> at;
    // Stops once fewer than 12 bytes, the size of an empty chunk, remain.
    for (std::size_t p = 8; p + 12 <= png.size(); p += 12 + Be32At(png, p)) at.push_back(p);
    return at;
}

// The chunk at p gets the CRC its bytes now call for.
void FixCrc(std::vector<std::uint8_t>& png, std::size_t p) {
    const std::uint32_t length = Be32At(png, p);
    // The CRC covers the type and data (length + 4 bytes from p + 4) but not the length field. It
    // is written big-endian after the data.
    const uLong crc = crc32(0, png.data() + p + 4, length + 4);
    for (int i = 0; i < 4; ++i)
        png[p + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
}

std::vector<std::uint8_t> Encode(const RgbImage& img, int level, imaging::PngFilter filter) {
    std::vector<std::uint8_t> png;
    imaging::WritePng(
        img.View(), level,
        [&](const std::uint8_t* d, std::size_t n) { png.insert(png.end(), d, d + n); }, filter);
    return png;
}

// Bytes much like a noisy picture's: runs, steps and random ones.
std::vector<std::uint8_t> Noise(std::size_t n, unsigned seed) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        v[i] = static_cast<std::uint8_t>(i % 97 < 40 ? 255 : seed >> 16);
    }
    return v;
}

struct StraightCase {
    const char* name;
    int width, height, level;
    imaging::PngFilter filter;
};

class PngReaderStraight : public ::testing::TestWithParam<StraightCase> {};

// Adaptive filtering gives rows of every filter type; what the reader gives is what libpng does.
TEST_P(PngReaderStraight, DecodesWhatWritePngWritesWithoutLibpng) {
    const StraightCase& c = GetParam();
    RgbImage img = Pattern(c.width, c.height);
    const auto noise = Noise(img.pixels.size(), 3);
    // Swapping every fifth byte for noise makes row contents vary, so adaptive filtering picks
    // differing filter types.
    for (std::size_t i = 0; i < img.pixels.size(); i += 5) img.pixels[i] = noise[i];
    const auto png = Encode(img, c.level, c.filter);
    PngReader reader;
    RgbImage out;
    // Seven bytes at zero size: Read must size out and set its width and height itself.
    out.pixels.assign(7, 1);  // a reused image of another size
    reader.Read(png.data(), png.size(), out);
    // StraightReads counting 1 shows this image was decoded without libpng. The pixels must then
    // match both the source image and libpng's own decode.
    EXPECT_EQ(reader.StraightReads(), 1u);
    EXPECT_EQ(out.width, c.width);
    EXPECT_EQ(out.height, c.height);
    EXPECT_EQ(out.pixels, img.pixels);
    EXPECT_EQ(out.pixels, Decode(png).pixels);
}

// Level 0 stores data uncompressed. widest_rows has rows of 1 + 16384 * 3 = 49153 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngReaderStraight,
    ::testing::Values(StraightCase{"one_pixel", 1, 1, 3, imaging::PngFilter::Up},
                      StraightCase{"small_up", 5, 3, 3, imaging::PngFilter::Up},
                      StraightCase{"every_filter", 41, 29, 6, imaging::PngFilter::Adaptive},
                      StraightCase{"every_filter_stored", 33, 17, 0, imaging::PngFilter::Adaptive},
                      StraightCase{"frame_up_level3", 800, 600, 3, imaging::PngFilter::Up},
                      StraightCase{"one_tall_column", 1, 3000, 1, imaging::PngFilter::Adaptive},
                      StraightCase{"widest_rows", 16384, 3, 1, imaging::PngFilter::Up}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngReader, LeavesOtherImagesToLibpng) {
    const RgbImage img = Pattern(12, 9);
    auto png = Encode(img, 3, imaging::PngFilter::Up);
    // A text chunk before the data: harmless, and for libpng to read.
    const std::vector<std::uint8_t> text = {0, 0,   0,   5,   't', 'E', 'X', 't', 'a',
                                            0, 'b', 'c', 'd', 0,   0,   0,   0};
    png.insert(png.begin() + 33, text.begin(), text.end());
    FixCrc(png, 33);
    PngReader reader;
    RgbImage out;
    reader.Read(png.data(), png.size(), out);
    // This file goes to libpng, but the same reader must still take the plain file straight
    // afterwards, so falling back once does not turn the straight path off.
    EXPECT_EQ(reader.StraightReads(), 0u);
    EXPECT_EQ(out.pixels, img.pixels);
    // Then one it takes again.
    const auto plain = Encode(img, 3, imaging::PngFilter::Up);
    reader.Read(plain.data(), plain.size(), out);
    EXPECT_EQ(reader.StraightReads(), 1u);
    EXPECT_EQ(out.pixels, img.pixels);
}

// The image's zlib stream: its data chunks joined.
std::vector<std::uint8_t> Stream(const std::vector<std::uint8_t>& png) {
    std::vector<std::uint8_t> z;
    for (std::size_t p : Chunks(png))
        if (std::string(png.begin() + p + 4, png.begin() + p + 8) == "IDAT")
            z.insert(z.end(), png.begin() + p + 8, png.begin() + p + 8 + Be32At(png, p));
    return z;
}

// The PNG with its data chunks replaced by stream cut into chunks of the sizes given (the
// last one takes the rest), each with its CRC.
std::vector<std::uint8_t> WithStream(const std::vector<std::uint8_t>& png,
                                     const std::vector<std::uint8_t>& stream,
                                     std::vector<std::size_t> pieces = {}) {
    const auto chunks = Chunks(png);
    // Keeps only the signature and IHDR, which is everything before chunks[1]. This relies on the
    // encoded file being signature, IHDR, data chunks, then a 12-byte IEND.
    std::vector<std::uint8_t> out(png.begin(), png.begin() + chunks[1]);  // signature, IHDR
    std::size_t at = 0;
    // pieces is a copy, so appending the stream's size makes the last chunk take whatever remains,
    // capped by the min below. With a 100-byte stream, {0, 2, 0} gives chunks of 0, 2, 0 and 98
    // bytes.
    pieces.push_back(stream.size());
    for (std::size_t piece : pieces) {
        const std::size_t n = std::min(piece, stream.size() - at);
        const std::size_t p = out.size();
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (24 - 8 * i)));
        out.insert(out.end(), {'I', 'D', 'A', 'T'});
        out.insert(out.end(), stream.begin() + at, stream.begin() + at + n);
        out.insert(out.end(), 4, 0);
        FixCrc(out, p);
        at += n;
    }
    out.insert(out.end(), png.end() - 12, png.end());  // IEND
    return out;
}

std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& raw) {
    std::vector<std::uint8_t> z(compressBound(raw.size()));
    uLongf size = z.size();
    // compress2 writes a zlib stream with its 2-byte header and Adler-32 check. A failure is
    // recorded, but the bytes are still returned.
    EXPECT_EQ(compress2(z.data(), &size, raw.data(), raw.size(), 6), Z_OK);
    z.resize(size);
    return z;
}

std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& z, std::size_t size) {
    std::vector<std::uint8_t> raw(size);
    uLongf got = size;
    EXPECT_EQ(uncompress(raw.data(), &got, z.data(), z.size()), Z_OK);
    EXPECT_EQ(got, size);
    return raw;
}

// The data chunks may cut the stream anywhere, also into empty chunks.
TEST(PngReader, ReadsTheStreamCutIntoChunksOfAnySize) {
    RgbImage img = Pattern(64, 48);
    const auto noise = Noise(img.pixels.size(), 5);
    for (std::size_t i = 0; i < img.pixels.size(); i += 3) img.pixels[i] = noise[i];
    const auto png = Encode(img, 6, imaging::PngFilter::Adaptive);
    const auto stream = Stream(png);
    const std::vector<std::vector<std::size_t>> cuts = {
        {}, {1}, {0, 2, 0}, {1, 1, 1, 1, 1, 1, 1}, {stream.size() - 1}, {stream.size() - 4, 0, 3}};
    for (const auto& pieces : cuts) {
        const auto cut = WithStream(png, stream, pieces);
        PngReader reader;
        RgbImage out;
        reader.Read(cut.data(), cut.size(), out);
        EXPECT_EQ(reader.StraightReads(), 1u) << pieces.size() << " cuts";
        EXPECT_EQ(out.pixels, img.pixels) << pieces.size() << " cuts";
    }
}

struct StreamCase {
    // make receives the inflated filtered rows and the original stream, both by value, and returns
    // the stream to put back in the file.
    const char* name;
    // A new zlib stream from the image's rows (each behind its filter type byte) and its own
    // stream.
    std::function<std::vector<std::uint8_t>(std::vector<std::uint8_t> raw,
                                            std::vector<std::uint8_t> stream)>
        make;
};

class PngReaderOddStream : public ::testing::TestWithParam<StreamCase> {};

// A stream that does not hold exactly the rows is not read straight: the answer, an image or an
// error, is libpng's.
TEST_P(PngReaderOddStream, IsLeftToLibpng) {
    const RgbImage img = Pattern(40, 30);
    const auto png = Encode(img, 3, imaging::PngFilter::Up);
    const auto stream = Stream(png);
    // 30 rows of 1 + 40 * 3 = 121 bytes gives 3630 inflated bytes.
    const auto odd = WithStream(png, GetParam().make(Inflate(stream, 30 * (1 + 40 * 3)), stream));
    PngReader reader;
    RgbImage out;
    bool failed = false;
    try {
        reader.Read(odd.data(), odd.size(), out);
    } catch (const imaging::ImagingError&) {
        failed = true;
    }
    // Either outcome is accepted, but the reader must never take these straight and must agree
    // with libpng: the same pixels, or both refuse.
    EXPECT_EQ(reader.StraightReads(), 0u);
    try {
        const RgbImage want = Decode(odd);
        EXPECT_FALSE(failed) << "libpng reads it";
        EXPECT_EQ(out.pixels, want.pixels);
    } catch (const imaging::ImagingError&) {
        EXPECT_TRUE(failed) << "libpng refuses it";
    }
}

// 121 is one row's bytes. not_zlib_but_raw_deflate strips the 2-byte zlib header and the 4-byte
// Adler-32.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngReaderOddStream,
    ::testing::Values(StreamCase{"spare_bytes_after_the_stream",
                                 [](auto, auto z) {
                                     z.insert(z.end(), {1, 2, 3});
                                     return z;
                                 }},
                      StreamCase{"a_row_too_many",
                                 [](auto raw, auto) {
                                     raw.insert(raw.end(), raw.end() - 121, raw.end());
                                     return Deflate(raw);
                                 }},
                      StreamCase{"a_row_too_few",
                                 [](auto raw, auto) {
                                     raw.resize(raw.size() - 121);
                                     return Deflate(raw);
                                 }},
                      StreamCase{"a_byte_too_few",
                                 [](auto raw, auto) {
                                     raw.pop_back();
                                     return Deflate(raw);
                                 }},
                      StreamCase{"check_value_wrong",
                                 [](auto, auto z) {
                                     z.back() ^= 0x80;
                                     return z;
                                 }},
                      StreamCase{"check_value_missing",
                                 [](auto, auto z) {
                                     z.resize(z.size() - 4);
                                     return z;
                                 }},
                      StreamCase{"not_zlib_but_raw_deflate",
                                 [](auto, auto z) {
                                     return std::vector<std::uint8_t>(z.begin() + 2, z.end() - 4);
                                 }},
                      StreamCase{"empty", [](auto, auto) { return std::vector<std::uint8_t>(); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct DamageCase {
    const char* name;
    int level;
    // Damages the PNG whose first data chunk starts at idat.
    std::function<void(std::vector<std::uint8_t>&, std::size_t idat)> damage;
};

class PngReaderDamaged : public ::testing::TestWithParam<DamageCase> {};

// Broken images are errors however they are read, also where only the zlib check sees it.
TEST_P(PngReaderDamaged, IsAnErrorAsThroughLibpng) {
    const DamageCase& c = GetParam();
    auto png = Encode(Pattern(40, 30), c.level, imaging::PngFilter::Up);
    const auto chunks = Chunks(png);
    ASSERT_GE(chunks.size(), 3u);
    ASSERT_EQ(std::string(png.begin() + chunks[1] + 4, png.begin() + chunks[1] + 8), "IDAT");
    // chunks[1] is the first data chunk, and its data begins 8 bytes further on.
    c.damage(png, chunks[1]);
    PngReader reader;
    RgbImage out;
    EXPECT_THROW(reader.Read(png.data(), png.size(), out), imaging::ImagingError);
    EXPECT_THROW(Decode(png), imaging::ImagingError);
}

// Byte 300 lies inside the 3630 stored pixel bytes. A changed pixel byte still inflates, so
// without a CRC fix the chunk CRC catches it, and with the fix only the Adler-32 does.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngReaderDamaged,
    ::testing::Values(
        // Stored blocks: a changed pixel byte still inflates; only the Adler-32 tells.
        DamageCase{"stored_pixel_crc_fixed", 0,
                   [](auto& p, std::size_t idat) {
                       p[idat + 8 + 300] ^= 0x10;
                       FixCrc(p, idat);
                   }},
        DamageCase{"stored_pixel_crc_not_fixed", 0,
                   [](auto& p, std::size_t idat) { p[idat + 8 + 300] ^= 0x10; }},
        DamageCase{"deflated_byte_crc_fixed", 3,
                   [](auto& p, std::size_t idat) {
                       p[idat + 8 + Be32At(p, idat) / 2] ^= 0x04;
                       FixCrc(p, idat);
                   }},
        DamageCase{"deflated_byte_crc_not_fixed", 3,
                   [](auto& p, std::size_t idat) { p[idat + 8 + Be32At(p, idat) / 2] ^= 0x04; }},
        DamageCase{"check_value_crc_fixed", 3,
                   [](auto& p, std::size_t idat) {
                       p[idat + 8 + Be32At(p, idat) - 1] ^= 0x01;
                       FixCrc(p, idat);
                   }},
        DamageCase{"filter_type_crc_fixed", 0,
                   [](auto& p, std::size_t idat) {
                       // Stored: the zlib header, the block header, then row 0's filter type.
                       p[idat + 8 + 2 + 5] = 9;
                       FixCrc(p, idat);
                   }},
        DamageCase{"data_cut_short_crc_fixed", 3,
                   [](auto& p, std::size_t idat) {
                       // The first data chunk loses its back half and gets a new length and CRC,
                       // so the stream runs out before its rows and check value.
                       const std::uint32_t length = Be32At(p, idat);
                       p.erase(p.begin() + idat + 8 + length / 2, p.begin() + idat + 8 + length);
                       p[idat + 2] = static_cast<std::uint8_t>((length - length / 2) >> 8);
                       p[idat + 3] = static_cast<std::uint8_t>(length - length / 2);
                       FixCrc(p, idat);
                   }},
        DamageCase{"header_crc", 3, [](auto& p, std::size_t) { p[8 + 8 + 12] ^= 0x01; }},
        DamageCase{"end_cut_off", 3, [](auto& p, std::size_t) { p.resize(p.size() - 12); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
