// The movie image: the movie's bytes in a private read-write region low in memory.

#include "platform/flash/movie_image.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using flash::MovieImage;
using Bytes = std::vector<std::uint8_t>;

// Writes v as four little-endian bytes at b[at..at+3]; b must already hold them, because nothing
// is appended.
void PutLe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Fills n bytes from a linear congruential sequence with a fixed seed, so every call with the same
// n gives the same bytes and expected images can be rebuilt; each byte is the state's top eight
// bits.
Bytes Body(std::size_t n) {
    Bytes b(n);
    std::uint32_t x = 12345;
    for (auto& c : b) {
        x = x * 1103515245u + 12345u;
        c = static_cast<std::uint8_t>(x >> 24);
    }
    return b;
}

// Builds an uncompressed movie: signature, version byte, then the total length including the
// 8-byte header as little-endian 32 bits. For example, Body(3000) gives a 3008-byte file whose
// bytes 4..7 hold 3008.
Bytes Fws(const Bytes& body, std::uint8_t version = 10) {
    // Sized first and copied into: GCC 12 warns falsely on inserting into the short vector.
    Bytes f(8 + body.size(), 0);
    f[0] = 'F', f[1] = 'W', f[2] = 'S', f[3] = version;
    std::copy(body.begin(), body.end(), f.begin() + 8);
    PutLe32(f, 4, static_cast<std::uint32_t>(f.size()));
    return f;
}

// Compresses at level 9 into a buffer sized by compressBound, then trims it to the length
// compress2 reports; the result is a zlib stream ending in its 4-byte Adler-32 trailer.
Bytes Deflate(const Bytes& body) {
    uLongf n = compressBound(static_cast<uLong>(body.size()));
    Bytes out(n);
    EXPECT_EQ(compress2(out.data(), &n, body.data(), static_cast<uLong>(body.size()), 9), Z_OK);
    out.resize(n);
    return out;
}

// A CWS file whose header claims `claimed` bytes (0: the true size).
Bytes Cws(const Bytes& body, std::uint32_t claimed = 0, std::uint8_t version = 10) {
    // With claimed left at 0, the header counts the inflated movie plus its header, not the
    // compressed length, so Cws(Body(1000)) claims 1008.
    Bytes f = {'C', 'W', 'S', version, 0, 0, 0, 0};
    PutLe32(f, 4, claimed ? claimed : static_cast<std::uint32_t>(body.size() + 8));
    const Bytes z = Deflate(body);
    f.insert(f.end(), z.begin(), z.end());
    return f;
}

// One line of /proc/self/maps: start inclusive, end exclusive, and permissions such as "rw-p".
struct Region {
    std::uintptr_t start = 0, end = 0;
    std::string perms;
};

// The /proc/self/maps line holding an address, if any.
std::optional<Region> RegionAt(const void* p) {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        Region r;
        char dash;
        // The stream reads "start-end perms" in hex; dash swallows the '-' between the two
        // addresses.
        std::istringstream in(line);
        in >> std::hex >> r.start >> dash >> r.end >> r.perms;
        if (a >= r.start && a < r.end) return r;
    }
    return std::nullopt;
}

// Checks that the whole mapping lies below kAddressLimit, is a whole number of pages and holds the
// movie, and that its region is private read-write. For example, a 3008-byte movie with 4096-byte
// pages maps 4096 bytes.
void ExpectLowPrivateRegion(const MovieImage& image) {
    const auto base = reinterpret_cast<std::uintptr_t>(image.Data());
    EXPECT_LE(base + image.MappedSize(), MovieImage::kAddressLimit);
    EXPECT_GE(image.MappedSize(), image.Size());
    EXPECT_EQ(image.MappedSize() % static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), 0u);
    const auto r = RegionAt(image.Data());
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->perms, "rw-p");
    EXPECT_LE(r->end, MovieImage::kAddressLimit);
    // The region begins at the image, so its signature is what the region walk sees first.
    EXPECT_EQ(r->start, base);
}

TEST(MovieImageTest, ImagesMappedSideBySideStayRegionsOfTheirOwn) {
    // Consecutive images land next to each other; read-write neighbours must not merge.
    std::vector<std::unique_ptr<MovieImage>> images;
    for (int i = 0; i < 4; ++i) images.push_back(MovieImage::FromBytes(Fws(Body(5000))));
    for (const auto& image : images) {
        ASSERT_TRUE(image);
        // If the kernel merged two neighbouring mappings, the upper image's line would start at
        // the lower image's base, and the start check below would fail.
        const auto r = RegionAt(image->Data());
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->start, reinterpret_cast<std::uintptr_t>(image->Data()));
    }
}

TEST(MovieImageTest, UncompressedMovieIsKeptAsIs) {
    const Bytes file = Fws(Body(3000));
    std::string error;
    const auto image = MovieImage::FromBytes(file, &error);
    ASSERT_TRUE(image) << error;
    ASSERT_EQ(image->Size(), file.size());
    // An uncompressed movie comes back byte for byte, header included.
    EXPECT_EQ(Bytes(image->Data(), image->Data() + image->Size()), file);
    ExpectLowPrivateRegion(*image);
}

TEST(MovieImageTest, CompressedMovieIsInflatedAndGivenTheFwsSignature) {
    const Bytes body = Body(200000);
    const Bytes want = Fws(body, 9);
    std::string error;
    // Version 9 must survive inflation; only the signature changes, and the size becomes 200008.
    const auto image = MovieImage::FromBytes(Cws(body, 0, 9), &error);
    ASSERT_TRUE(image) << error;
    ASSERT_EQ(image->Size(), want.size());
    EXPECT_EQ(Bytes(image->Data(), image->Data() + image->Size()), want);
    ExpectLowPrivateRegion(*image);
}

TEST(MovieImageTest, HeaderOnlyCompressedMovie) {
    // An empty body claims 8 bytes, so the image is the header alone with its signature rewritten.
    const auto image = MovieImage::FromBytes(Cws({}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Size(), 8u);
    EXPECT_EQ(image->Data()[0], 'F');
}

TEST(MovieImageTest, ImagesLieApartAndTheRegionIsFreedWithTheImage) {
    auto a = MovieImage::FromBytes(Fws(Body(5000)));
    auto b = MovieImage::FromBytes(Fws(Body(2 * 1024 * 1024)));
    ASSERT_TRUE(a && b);
    const auto lo = std::min(a->Data(), b->Data());
    const auto hi = std::max(a->Data(), b->Data());
    // The gap between the two starts must be at least the lower image's mapped size, so the
    // mappings cannot overlap.
    EXPECT_GE(static_cast<std::size_t>(hi - lo),
              lo == a->Data() ? a->MappedSize() : b->MappedSize());
    // The image is writable, for the patcher.
    b->Data()[100] ^= 0xFF;

    // The address and size are saved before reset, because a no longer exists afterwards.
    void* const where = a->Data();
    const std::size_t size = a->MappedSize();
    a.reset();
    // The address is free again: a fixed mapping that must not replace anything succeeds.
    void* p =
        mmap(where, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    // MAP_FIXED_NOREPLACE fails rather than replacing an existing mapping, so getting the same
    // address back shows the image's mapping was removed.
    EXPECT_EQ(p, where);
    if (p != MAP_FAILED) munmap(p, size);
}

// name becomes the test's suffix; errorPart must appear somewhere in the error text.
struct BadMovie {
    const char* name;
    Bytes bytes;
    const char* errorPart;
};

class MovieImageBadTest : public testing::TestWithParam<BadMovie> {};

TEST_P(MovieImageBadTest, GivesNoImageAndAnError) {
    std::string error;
    EXPECT_EQ(MovieImage::FromBytes(GetParam().bytes, &error), nullptr);
    EXPECT_NE(error.find(GetParam().errorPart), std::string::npos) << error;
}

// Cuts the end of the compressed stream, so inflation runs out of input.
Bytes Truncated() {
    Bytes f = Cws(Body(50000));
    f.resize(f.size() - 100);
    return f;
}

// Flips 40 bytes lying past the 8-byte header and the 2-byte zlib header, inside the deflate data.
Bytes Corrupt() {
    Bytes f = Cws(Body(50000));
    for (std::size_t i = 20; i < 60; ++i) f[i] ^= 0x5A;
    return f;
}

// Drops only the Adler-32 trailer. The data still inflates fully, yet the movie counts as
// truncated.
Bytes WithoutChecksum() {
    Bytes f = Cws(Body(1000));
    f.resize(f.size() - 4);
    return f;
}

// The header checks come before any inflation. Seven bytes is one short of a header. A claim of 7
// is below the header's own 8, while 500 and 2000 miss the true 1008 from either side.
INSTANTIATE_TEST_SUITE_P(
    Cases, MovieImageBadTest,
    testing::Values(
        BadMovie{"Empty", {}, "too short"},
        BadMovie{"SevenBytes", {'F', 'W', 'S', 10, 7, 0, 0}, "too short"},
        BadMovie{"NoMovie", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "no uncompressed"},
        BadMovie{"LzmaMovie", {'Z', 'W', 'S', 13, 20, 0, 0, 0, 0, 0, 0, 0}, "no uncompressed"},
        BadMovie{"ClaimsFourGigabytes", Cws(Body(100), 0xFFFFFFFFu), "more than the limit"},
        BadMovie{"ClaimsLessThanItsHeader", Cws({}, 7), "claims only"},
        BadMovie{"TooBigForLowMemory", Cws(Body(100), 300u * 1024 * 1024), "does not fit"},
        BadMovie{"Truncated", Truncated(), "truncated"},
        BadMovie{"ChecksumMissing", WithoutChecksum(), "truncated"},
        BadMovie{"Corrupt", Corrupt(), "corrupt"},
        BadMovie{"NoDeflateData", {'C', 'W', 'S', 10, 20, 0, 0, 0, 1, 2, 3, 4}, "corrupt"},
        BadMovie{"LongerThanHeaderSays", Cws(Body(1000), 500), "longer than its header says"},
        BadMovie{"ShorterThanHeaderSays", Cws(Body(1000), 2000), "shorter than its header says"}),
    [](const testing::TestParamInfo<BadMovie>& info) { return info.param.name; });

class MovieImageFileTest : public testing::Test {
  protected:
    // The directory name carries the process id, so concurrent test processes use separate
    // folders; TearDown deletes it with everything inside.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("movie_image_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Write(const std::string& name, const Bytes& bytes) {
        const auto p = dir_ / name;
        // The temporary ofstream is closed at the end of this statement, so the file is complete
        // before FromFile opens it.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    std::filesystem::path dir_;
};

TEST_F(MovieImageFileTest, ReadsACompressedMovieFile) {
    const Bytes body = Body(10000);
    // Reading from a file gives the same inflated image as FromBytes: version 10, signature
    // rewritten.
    const auto image = MovieImage::FromFile(Write("m.tvk", Cws(body)));
    ASSERT_TRUE(image);
    EXPECT_EQ(Bytes(image->Data(), image->Data() + image->Size()), Fws(body));
}

TEST_F(MovieImageFileTest, MissingFileFolderFifoAndBadFileGiveNoImage) {
    std::string error;
    EXPECT_EQ(MovieImage::FromFile((dir_ / "missing.tvk").string(), &error), nullptr);
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    // A directory is rejected as "not a file" rather than as an open failure.
    EXPECT_EQ(MovieImage::FromFile(dir_.string(), &error), nullptr);
    EXPECT_NE(error.find("not a file"), std::string::npos) << error;
    // A FIFO with no writer would block a plain open and read.
    const std::string fifo = (dir_ / "fifo.tvk").string();
    // Mode 0600 lets only this user open the FIFO; if mkfifo fails, the rest of the test stops.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(MovieImage::FromFile(fifo, &error), nullptr);
    EXPECT_NE(error.find("not a file"), std::string::npos) << error;
    // Three bytes can be written and opened, so the check fails on length instead.
    EXPECT_EQ(MovieImage::FromFile(Write("bad.tvk", {'C', 'W', 'S'}), &error), nullptr);
    EXPECT_NE(error.find("too short"), std::string::npos) << error;
}

}  // namespace
