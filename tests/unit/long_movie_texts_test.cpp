// What the readers of the movie's comma lists hold while they read a long text: the floor
// snapshot keeps only the entries it uses, and Edit Ups refuses a list too long to show before
// splitting it. Measured with this program's own operator new, which counts the bytes live.

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "floors/core/floor_snapshot.h"
#include "info/core/ups_list.h"

namespace {

std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void Count(long long delta) {
    const long long now = g_live += delta;
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

// The most the code under test held at once, beyond what was live when it started.
template <typename F>
long long PeakGrowth(F f) {
    const long long start = g_live.load();
    g_peak = start;
    f();
    return g_peak.load() - start;
}

constexpr long long kKiB = 1024;

}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    Count(static_cast<long long>(malloc_usable_size(p)));
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    Count(-static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// 81 rooms, then a long run of empty entries the snapshot never uses.
std::string RoomsThenCommas(std::size_t commas) {
    std::string text;
    for (int i = 0; i < 81; ++i) text += std::to_string(i % 4 == 0 ? 0 : i) + ",";
    text.append(commas, ',');
    return text;
}

TEST(LongMovieTexts, FloorSnapshotKeepsOnlyTheEntriesItUses) {
    const std::string shortText = RoomsThenCommas(0);
    // As long as the floor tools take it; past that the read is refused (floor_snapshot_test).
    const std::string longText = RoomsThenCommas(floors::kMaxLevzBytes - shortText.size());
    floors::FloorSnapshot expected;
    floors::SetRoomValues(expected, shortText);
    floors::SetVisitedMarks(expected, shortText);
    ASSERT_TRUE(expected.HasRoomValues);

    floors::FloorSnapshot floor;
    // Sixty thousand entries split whole would hold well over a megabyte.
    EXPECT_LT(PeakGrowth([&] { floors::SetRoomValues(floor, longText); }), 64 * kKiB);
    EXPECT_LT(PeakGrowth([&] { floors::SetVisitedMarks(floor, longText); }), 64 * kKiB);
    EXPECT_TRUE(floor.HasRoomValues);
    EXPECT_EQ(floor.RoomValues, expected.RoomValues);
    EXPECT_EQ(floor.VisitedMarks, expected.VisitedMarks);
}

TEST(LongMovieTexts, FloorSnapshotOfOnlyCommasStillCountsTheEntries) {
    // More than 80 entries, all empty: the room values are taken, every one empty.
    floors::FloorSnapshot floor;
    floor.RoomValues[3] = "stale";
    const std::string commas(floors::kMaxLevzBytes, ',');
    EXPECT_LT(PeakGrowth([&] { floors::SetRoomValues(floor, commas); }), 64 * kKiB);
    EXPECT_TRUE(floor.HasRoomValues);
    EXPECT_EQ(floor.RoomValues[3], "");
}

TEST(LongMovieTexts, EditUpsRefusesALongListBeforeSplittingIt) {
    const std::string commas(1u << 20, ',');
    bool refused = false;
    const long long growth = PeakGrowth([&] {
        try {
            info::UpsRowsFromText(commas);
        } catch (const std::length_error&) {
            refused = true;
        }
    });
    EXPECT_TRUE(refused);
    EXPECT_LT(growth, 64 * kKiB);
}

TEST(LongMovieTexts, EditUpsRefusesTooManyCountersWithBoundedMemory) {
    // Short enough to be split, too many rows to show: what the split holds passes, no row is
    // made.
    std::string text;
    for (std::size_t k = 0; k <= info::kUpsMaxRows; ++k) text += "0,";
    text.pop_back();
    ASSERT_LE(text.size(), info::kUpsMaxTextBytes);
    bool refused = false;
    const long long growth = PeakGrowth([&] {
        try {
            info::UpsRowsFromText(text);
        } catch (const std::length_error&) {
            refused = true;
        }
    });
    EXPECT_TRUE(refused);
    EXPECT_LT(growth, 2 * 1024 * kKiB);
}

}  // namespace
