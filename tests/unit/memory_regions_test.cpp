// The region query over /proc/self/maps: parsing, the query over parsed entries, and the own
// process's real mappings.

#include "platform/win/memory_regions.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using win::MapsEntry;
using win::MEMORY_BASIC_INFORMATION;

// The page size comes from sysconf, so the tests below build their addresses in pages and hold for
// any page size.
std::uintptr_t Page() { return static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)); }

struct ParseCase {
    const char* line;
    std::uint32_t protect;
    std::uint32_t type;
};

// Write without read maps to PAGE_NOACCESS, and a shared 's' line is MEM_MAPPED. /usr/bin/prog,
// which also has an executable line, is expected as MEM_IMAGE on all three of its lines. A private
// data mapping of another file (/data/a file.bin, with a space in its path) is MEM_MAPPED. [vdso]
// and [vvar] count as image, while [heap], [stack] and anonymous lines are private.
TEST(ParseProcMaps, ProtectionAndTypeOfEachLine) {
    const std::vector<ParseCase> cases = {
        {"00400000-00452000 r-xp 00000000 08:02 173521 /usr/bin/prog", win::PAGE_EXECUTE_READ,
         win::MEM_IMAGE},
        // Read-only and writable data of the same program are part of its image.
        {"00651000-00652000 r--p 00051000 08:02 173521 /usr/bin/prog", win::PAGE_READONLY,
         win::MEM_IMAGE},
        {"00652000-00655000 rw-p 00052000 08:02 173521 /usr/bin/prog", win::PAGE_READWRITE,
         win::MEM_IMAGE},
        {"00e03000-00e24000 rw-p 00000000 00:00 0 [heap]", win::PAGE_READWRITE, win::MEM_PRIVATE},
        {"01000000-01200000 rw-p 00000000 00:00 0", win::PAGE_READWRITE, win::MEM_PRIVATE},
        {"01300000-01301000 ---p 00000000 00:00 0", win::PAGE_NOACCESS, win::MEM_PRIVATE},
        {"01400000-01401000 rwxp 00000000 00:00 0", win::PAGE_EXECUTE_READWRITE, win::MEM_PRIVATE},
        {"01500000-01501000 --xp 00000000 00:00 0", win::PAGE_EXECUTE, win::MEM_PRIVATE},
        {"01600000-01601000 -w-p 00000000 00:00 0", win::PAGE_NOACCESS, win::MEM_PRIVATE},
        {"01700000-01701000 rw-s 00000000 00:05 4242 /dev/shm/shared", win::PAGE_READWRITE,
         win::MEM_MAPPED},
        {"01800000-01801000 rw-s 00000000 00:01 2048 /dev/zero (deleted)", win::PAGE_READWRITE,
         win::MEM_MAPPED},
        {"01900000-01901000 rw-p 00000000 08:02 999 /data/a file.bin", win::PAGE_READWRITE,
         win::MEM_MAPPED},
        {"7ffd1000-7ffd3000 r-xp 00000000 00:00 0 [vdso]", win::PAGE_EXECUTE_READ, win::MEM_IMAGE},
        {"7ffd3000-7ffd5000 r--p 00000000 00:00 0 [vvar]", win::PAGE_READONLY, win::MEM_IMAGE},
        {"7ffe0000-7fff0000 rw-p 00000000 00:00 0 [stack]", win::PAGE_READWRITE, win::MEM_PRIVATE},
    };
    std::string text;
    // The lines are joined with newlines, the way the maps file presents them.
    for (const ParseCase& c : cases) text += std::string(c.line) + "\n";
    const std::vector<MapsEntry> entries = win::ParseProcMaps(text);
    ASSERT_EQ(entries.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].line);
        EXPECT_EQ(entries[i].Protect, cases[i].protect);
        EXPECT_EQ(entries[i].Type, cases[i].type);
    }
    // Addresses are parsed as hex, and End is the first byte past the mapping.
    EXPECT_EQ(entries[0].Begin, 0x00400000u);
    EXPECT_EQ(entries[0].End, 0x00452000u);
}

// Malformed lines are dropped silently. A line overlapping the line kept before it is dropped as
// well. The three survivors come back sorted, although 30000 was given first. The last line parses
// even without a trailing newline.
TEST(ParseProcMaps, SkipsMalformedLinesAndSortsByAddress) {
    const std::string text =
        "30000-31000 rw-p 00000000 00:00 0\n"
        "garbage\n"
        "\n"
        "5000-4000 rw-p 00000000 00:00 0\n"  // ends before it begins
        "6000-7000 rwzp 00000000 00:00 0\n"  // unknown permission letter
        "8000-9000 rw-p 00000000 00:00\n"    // no inode
        "a000-b000 rw-p zz 00:00 0\n"        // offset not hex
        "10000-11000 r--p 00000000 00:00 0\n"
        "10800-12000 rw-p 00000000 00:00 0\n"  // overlaps the line before: dropped
        "20000-21000 r--p 00000000 00:00 0";   // no final line break
    const std::vector<MapsEntry> entries = win::ParseProcMaps(text);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Begin, 0x10000u);
    EXPECT_EQ(entries[1].Begin, 0x20000u);
    EXPECT_EQ(entries[2].Begin, 0x30000u);
    EXPECT_EQ(entries[0].End, 0x11000u);
}

struct QueryCase {
    const char* what;
    std::uintptr_t address;
    bool ok;
    std::uintptr_t base;
    std::size_t size;
    std::uint32_t state;
    std::uint32_t protect;
};

// Queries round down to a page and report up to the end of the mapping, so a + page + 5 gives base
// a + page and a size of 3 pages. Adjacent mappings with different protection stay separate
// regions. Gaps become free regions bounded by their neighbours, or by kUserAddressLimit at the
// top. Querying at or above the limit fails, yet an entry listed above the limit is still found.
TEST(QueryRegion, RegionsAndGapsAsTheWindowsQueryReportsThem) {
    const std::uintptr_t page = Page();
    const std::uintptr_t a = 0x100 * page, b = 0x200 * page, c = 0x300 * page;
    const std::vector<MapsEntry> entries = {
        {a, a + 4 * page, win::PAGE_READWRITE, win::MEM_PRIVATE},
        {a + 4 * page, a + 6 * page, win::PAGE_READONLY, win::MEM_IMAGE},
        {b, b + page, win::PAGE_EXECUTE_READ, win::MEM_IMAGE},
        {c, c + 2 * page, win::PAGE_READWRITE, win::MEM_PRIVATE},
        {0xffffffffff600000u, 0xffffffffff601000u, win::PAGE_EXECUTE, win::MEM_IMAGE},
    };
    const std::uintptr_t limit = win::kUserAddressLimit;
    const std::vector<QueryCase> cases = {
        {"below the first mapping", 0, true, 0, a, win::MEM_FREE, win::PAGE_NOACCESS},
        {"unaligned in a gap", 7, true, 0, a, win::MEM_FREE, win::PAGE_NOACCESS},
        {"a mapping's base", a, true, a, 4 * page, win::MEM_COMMIT, win::PAGE_READWRITE},
        {"inside a mapping", a + page + 5, true, a + page, 3 * page, win::MEM_COMMIT,
         win::PAGE_READWRITE},
        {"the next mapping, adjacent", a + 4 * page, true, a + 4 * page, 2 * page, win::MEM_COMMIT,
         win::PAGE_READONLY},
        {"the gap after them", a + 6 * page, true, a + 6 * page, b - (a + 6 * page), win::MEM_FREE,
         win::PAGE_NOACCESS},
        {"last byte of a mapping", b + page - 1, true, b, page, win::MEM_COMMIT,
         win::PAGE_EXECUTE_READ},
        {"the gap to the top", c + 2 * page, true, c + 2 * page, limit - (c + 2 * page),
         win::MEM_FREE, win::PAGE_NOACCESS},
        {"the top", limit, false, 0, 0, 0, 0},
        {"far above the top", 0xffff000000000000u, false, 0, 0, 0, 0},
        {"a mapping above the top", 0xffffffffff600010u, true, 0xffffffffff600000u, page,
         win::MEM_COMMIT, win::PAGE_EXECUTE},
    };
    for (const QueryCase& q : cases) {
        SCOPED_TRACE(q.what);
        MEMORY_BASIC_INFORMATION info;
        // 12345 is a sentinel: if it is still there after a failed query, nothing was written.
        info.RegionSize = 12345;
        ASSERT_EQ(win::QueryRegion(entries, q.address, info), q.ok);
        if (!q.ok) {
            EXPECT_EQ(info.RegionSize, 12345u) << "info untouched on failure";
            continue;
        }
        EXPECT_EQ(info.BaseAddress, q.base);
        EXPECT_EQ(info.RegionSize, q.size);
        EXPECT_EQ(info.State, q.state);
        EXPECT_EQ(info.Protect, q.protect);
        // Free regions report a Type of 0.
        if (q.state == win::MEM_FREE) {
            EXPECT_EQ(info.Type, 0u);
        }
    }
}

// With no entries, the whole range from 0 to kUserAddressLimit is one free region.
TEST(QueryRegion, NoMappingsIsOneFreeRegion) {
    MEMORY_BASIC_INFORMATION info;
    ASSERT_TRUE(win::QueryRegion({}, 0, info));
    EXPECT_EQ(info.State, win::MEM_FREE);
    EXPECT_EQ(info.RegionSize, win::kUserAddressLimit);
}

// Three pages reserved inaccessible, the middle one given the protection under test, so that
// the kernel cannot merge it with a neighbour and the region is exactly one page.
class OwnMappings : public ::testing::Test {
  protected:
    void TearDown() override {
        // Each recorded reservation is three pages. Unmapping it also removes the middle page that
        // was mapped over it, and an already unmapped page in the range is not an error for
        // munmap.
        for (auto [p, n] : maps_) munmap(p, n);
    }
    std::uint8_t* MiddlePage(int prot, int flags = MAP_PRIVATE | MAP_ANONYMOUS, int fd = -1) {
        const std::size_t page = Page();
        // The reservation is recorded before the second mmap, so TearDown frees it even when that
        // mmap fails. MAP_FIXED then replaces only the middle page.
        void* r = mmap(nullptr, 3 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (r == MAP_FAILED) return nullptr;
        maps_.push_back({r, 3 * page});
        auto* mid = static_cast<std::uint8_t*>(r) + page;
        void* m = mmap(mid, page, prot, flags | MAP_FIXED, fd, 0);
        if (m == MAP_FAILED) return nullptr;
        return mid;
    }
    // EXPECT is used rather than ASSERT because a fatal assertion cannot return from a function
    // with a value.
    static MEMORY_BASIC_INFORMATION Query(const void* p) {
        MEMORY_BASIC_INFORMATION info;
        EXPECT_TRUE(win::VirtualQueryEx(reinterpret_cast<std::uintptr_t>(p), info));
        return info;
    }
    std::vector<std::pair<void*, std::size_t>> maps_;
};

TEST_F(OwnMappings, ProtectionsOfAnonymousPages) {
    struct Case {
        const char* what;
        int prot;
        std::uint32_t protect;
    };
    const std::vector<Case> cases = {
        {"read-write", PROT_READ | PROT_WRITE, win::PAGE_READWRITE},
        {"read-only", PROT_READ, win::PAGE_READONLY},
        {"execute-only", PROT_EXEC, win::PAGE_EXECUTE},
        {"read-execute", PROT_READ | PROT_EXEC, win::PAGE_EXECUTE_READ},
        {"read-write-execute", PROT_READ | PROT_WRITE | PROT_EXEC, win::PAGE_EXECUTE_READWRITE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t* page = MiddlePage(c.prot);
        // Only the read-write-execute case may be refused; any other failure breaks this
        // expectation.
        if (!page) {
            // Some systems refuse writable executable memory.
            EXPECT_EQ(c.prot, PROT_READ | PROT_WRITE | PROT_EXEC);
            continue;
        }
        // The query lands 123 bytes inside the page to show the base is rounded down to the page
        // start.
        const MEMORY_BASIC_INFORMATION info = Query(page + 123);
        EXPECT_EQ(info.BaseAddress, reinterpret_cast<std::uintptr_t>(page));
        EXPECT_EQ(info.RegionSize, Page());
        EXPECT_EQ(info.State, win::MEM_COMMIT);
        EXPECT_EQ(info.Protect, c.protect);
        EXPECT_EQ(info.Type, win::MEM_PRIVATE);
        // The reserved neighbours are their own regions.
        const MEMORY_BASIC_INFORMATION after = Query(page + Page());
        EXPECT_EQ(after.BaseAddress, reinterpret_cast<std::uintptr_t>(page + Page()));
        EXPECT_EQ(after.Protect, win::PAGE_NOACCESS);
    }
}

TEST_F(OwnMappings, SharedAndFileMappingsAreNotPrivate) {
    std::uint8_t* shared = MiddlePage(PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS);
    ASSERT_TRUE(shared);
    EXPECT_EQ(Query(shared).Type, win::MEM_MAPPED);
    EXPECT_EQ(Query(shared).Protect, win::PAGE_READWRITE);

    char path[] = "/tmp/memory_regions_testXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The path is unlinked at once, so the file disappears once the descriptor and mapping are
    // gone. ftruncate gives it one page to back the mapping.
    unlink(path);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(Page())), 0);
    std::uint8_t* file = MiddlePage(PROT_READ | PROT_WRITE, MAP_PRIVATE, fd);
    // Closing the descriptor after mmap leaves the mapping in place.
    close(fd);
    ASSERT_TRUE(file);
    EXPECT_EQ(Query(file).Type, win::MEM_MAPPED);
}

TEST_F(OwnMappings, UnmappedPageIsAFreeRegionBetweenItsNeighbours) {
    std::uint8_t* page = MiddlePage(PROT_READ | PROT_WRITE);
    ASSERT_TRUE(page);
    // The PROT_NONE neighbours stay mapped, so the freed gap is exactly one page.
    ASSERT_EQ(munmap(page, Page()), 0);
    const MEMORY_BASIC_INFORMATION info = Query(page + 1);
    EXPECT_EQ(info.State, win::MEM_FREE);
    EXPECT_EQ(info.BaseAddress, reinterpret_cast<std::uintptr_t>(page));
    EXPECT_EQ(info.RegionSize, Page());
    EXPECT_EQ(info.Protect, win::PAGE_NOACCESS);
}

TEST(OwnProcess, WalkFromZeroTilesTheAddressSpace) {
    std::uintptr_t a = 0;
    int regions = 0;
    bool sawStack = false;
    int local = 0;
    const auto stackAddress = reinterpret_cast<std::uintptr_t>(&local);
    MEMORY_BASIC_INFORMATION info;
    // Each region must start where the last one ended, so the walk shows no gaps or overlaps up to
    // the limit. The cap of a million regions stops a loop that never advances.
    while (a < win::kUserAddressLimit && win::VirtualQueryEx(a, info)) {
        ASSERT_EQ(info.BaseAddress, a);
        ASSERT_GT(info.RegionSize, 0u);
        // Subtracting instead of comparing with a + RegionSize keeps the check from overflowing
        // near the top of the address space.
        if (stackAddress >= a && stackAddress - a < info.RegionSize) {
            sawStack = true;
            EXPECT_EQ(info.State, win::MEM_COMMIT);
            EXPECT_EQ(info.Protect, win::PAGE_READWRITE);
            EXPECT_EQ(info.Type, win::MEM_PRIVATE);
        }
        a += info.RegionSize;
        ASSERT_LT(++regions, 1000000);
    }
    EXPECT_EQ(a, win::kUserAddressLimit);
    EXPECT_TRUE(sawStack);
    EXPECT_GT(regions, 3);
}

}  // namespace
