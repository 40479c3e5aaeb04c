/*
 * One fake process memory holding a single 4096-byte movie image at kBase, starting with "FWS",
 * that the patcher can find, read and change. Query describes three regions: free memory below the
 * image, the committed read-write rest of the image from the queried address's page, and free
 * memory above it up to kMovieAddressLimit. Read hands out a pointer into bytes. Write both
 * applies and records each write, so tests can Put bytes, run the patcher, then compare writes or
 * read back with At.
 */
#pragma once
// One page-aligned movie image ("FWS" first) in a fake address space, so that the patcher really
// switches cheats; every write recorded.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "cheats/core/movie_patcher.h"
#include "platform/win/memory_regions.h"

class FakeMovieMemory : public cheats::ProcessMemory {
  public:
    static constexpr std::uintptr_t kBase = 0x200000;
    static constexpr std::size_t kSize = 0x1000;

    // The image starts zeroed except for its first three bytes, which read "FWS".
    FakeMovieMemory() : bytes(kSize, 0) { bytes[0] = 'F', bytes[1] = 'W', bytes[2] = 'S'; }
    // Put and At take offsets into the image, not addresses; neither checks the range.
    void Put(std::size_t offset, const cheats::ByteString& b) {
        std::copy(b.begin(), b.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    cheats::ByteString At(std::size_t offset, std::size_t n) const {
        return cheats::ByteString(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(offset + n));
    }

    bool Query(std::uintptr_t a, cheats::MemoryRegion& r) override {
        if (a < kBase) {
            r = {0, kBase, win::MEM_FREE, win::PAGE_NOACCESS, 0};
        } else if (a < kBase + kSize) {
            // Rounds the address down to its page, e.g. kBase + 0x123 gives kBase; the region runs
            // from there to the image's end.
            const std::uintptr_t page = a & ~std::uintptr_t(0xFFF);
            r = {page, kBase + kSize - page, win::MEM_COMMIT, win::PAGE_READWRITE,
                 win::MEM_PRIVATE};
        } else {
            r = {kBase + kSize, cheats::kMovieAddressLimit - (kBase + kSize), win::MEM_FREE,
                 win::PAGE_NOACCESS, 0};
        }
        return true;
    }
    const std::uint8_t* Read(std::uintptr_t a, std::size_t n) override {
        EXPECT_TRUE(a >= kBase && a + n <= kBase + kSize) << "read outside the image";
        return bytes.data() + (a - kBase);
    }
    void Write(std::uintptr_t a, const std::uint8_t* b, std::size_t n) override {
        const bool inside = a >= kBase && a + n <= kBase + kSize;
        EXPECT_TRUE(inside) << "write outside the image";
        // A write outside the image fails the test and is neither recorded nor applied.
        if (!inside) return;
        // Offsets are recorded relative to kBase so expectations need not repeat the base address.
        writes.push_back({a - kBase, cheats::ByteString(b, b + n)});
        std::memcpy(bytes.data() + (a - kBase), b, n);
    }

    struct WriteRecord {
        std::size_t offset;
        cheats::ByteString bytes;
        bool operator==(const WriteRecord&) const = default;
    };
    cheats::ByteString bytes;
    std::vector<WriteRecord> writes;
};

// gtest uses this to print a record as its hex offset followed by its bytes in decimal.
inline void PrintTo(const FakeMovieMemory::WriteRecord& w, std::ostream* os) {
    *os << "{0x" << std::hex << w.offset << ":";
    for (const std::uint8_t b : w.bytes) *os << " " << int(b);
    *os << "}";
}
