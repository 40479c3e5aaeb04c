// Screenshot composition: the owned-item list, the strip layout, the icon cells, the
// composed picture's pixels and the file name.

#include "capture/core/screenshot.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include "base/movie_bridge.h"
#include "capture/core/frame_file.h"

namespace {

using capture::IconCell;
using capture::LayoutStrip;
using capture::OwnedItems;
using imaging::RgbImage;

// Answers variable reads from a map and records each path in order; an unknown path throws, the
// same way a failing read would.
struct Movie {
    std::map<std::string, std::string> vars;
    std::vector<std::string> reads;
    std::string Read(const std::string& path) {
        reads.push_back(path);
        const auto it = vars.find(path);
        if (it == vars.end()) throw std::runtime_error("no variable " + path);
        return it->second;
    }
    // The lambda captures this, so the Movie must outlive every use of the reader.
    auto Reader() {
        return [this](const std::string& p) { return Read(p); };
    }
};

// The held item is read first, then the list length, then each element by index; the fractional
// 7.9 is cut to 7, not rounded.
TEST(OwnedItems, TheHeldItemFirstThenTheListInOrder) {
    Movie m;
    m.vars = {{"_root.colit", "5"},
              {"_root.cols.length", "3"},
              {"_root.cols.0", "12"},
              {"_root.cols.1", "7.9"},
              {"_root.cols.2", "198"}};
    EXPECT_EQ(OwnedItems(m.Reader()), (std::vector<long long>{5, 12, 7, 198}));
    EXPECT_EQ(m.reads, (std::vector<std::string>{"_root.colit", "_root.cols.length", "_root.cols.0",
                                                 "_root.cols.1", "_root.cols.2"}));
}

// A held item of 0 or below is left out, and a list length that is no number counts as an empty
// list.
TEST(OwnedItems, NoHeldItemAndNoList) {
    Movie m;
    m.vars = {{"_root.colit", "0"}, {"_root.cols.length", "0"}};
    EXPECT_TRUE(OwnedItems(m.Reader()).empty());
    m.vars = {{"_root.colit", "-3"}, {"_root.cols.length", "undefined"}};
    EXPECT_TRUE(OwnedItems(m.Reader()).empty()) << "a length that is no number lists nothing";
}

// Unlike the length, a held item or an element that is no number throws; a missing element lets
// the reader's own exception through; and a length of 1e9 is refused with CaptureError.
TEST(OwnedItems, WhatIsNoNumberOrFailsIsAnError) {
    Movie m;
    m.vars = {{"_root.colit", "undefined"}, {"_root.cols.length", "0"}};
    EXPECT_THROW(OwnedItems(m.Reader()), quorvane::EConvertError);
    m.vars = {{"_root.colit", "0"},
              {"_root.cols.length", "2"},
              {"_root.cols.0", "1"},
              {"_root.cols.1", "x"}};
    EXPECT_THROW(OwnedItems(m.Reader()), quorvane::EConvertError);
    m.vars = {{"_root.colit", "0"}, {"_root.cols.length", "2"}, {"_root.cols.0", "1"}};
    EXPECT_THROW(OwnedItems(m.Reader()), std::runtime_error) << "a failing read";
    m.vars = {{"_root.colit", "0"}, {"_root.cols.length", "1e9"}};
    EXPECT_THROW(OwnedItems(m.Reader()), capture::CaptureError) << "no endless reading";
}

// One layout case: the capture's size, the item count, and the expected icons per row, rows and
// total picture height.
struct StripCase {
    const char* name;
    int width, height;
    std::size_t count;
    int perRow, rows, total;
};

class Strips : public ::testing::TestWithParam<StripCase> {};

TEST_P(Strips, Layout) {
    const StripCase& c = GetParam();
    const auto s = LayoutStrip(c.width, c.height, c.count);
    EXPECT_EQ(s.perRow, c.perRow);
    EXPECT_EQ(s.rows, c.rows);
    EXPECT_EQ(s.totalHeight, c.total);
}

// An icon is 50 wide and 59 high, so 800 wide fits 16 per row; 17 items need 2 rows, giving 600 +
// 2 * 59 = 718. No items still take one row, and a width under 50 fits no icon, so no row is
// added.
INSTANTIATE_TEST_SUITE_P(
    Cases, Strips,
    ::testing::Values(StripCase{"seventeen_items_two_rows", 800, 600, 17, 16, 2, 718},
                      StripCase{"sixteen_items_one_row", 800, 600, 16, 16, 1, 659},
                      StripCase{"no_item_one_empty_row", 800, 600, 0, 16, 1, 659},
                      StripCase{"narrow_control", 120, 90, 5, 2, 3, 90 + 3 * 59},
                      StripCase{"narrower_than_an_icon", 49, 90, 5, 0, 0, 90}),
    [](const auto& info) { return std::string(info.param.name); });

struct CellCase {
    const char* name;
    long long id;
    std::optional<std::pair<long long, long long>> cell;  // x, y; none: no icon
};
// Lets gtest print a failing case by its name.
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class Cells : public ::testing::TestWithParam<CellCase> {};

// Id n maps to column (n - 1) % 40 and row (n - 1) / 40 with C++ truncating division, in 50 by 59
// cells; id 198 gives column 37, row 4.
TEST_P(Cells, OfItemId) {
    const auto c = IconCell(GetParam().id);
    ASSERT_EQ(c.has_value(), GetParam().cell.has_value());
    if (!c) return;
    EXPECT_EQ(c->x, GetParam().cell->first);
    EXPECT_EQ(c->y, GetParam().cell->second);
    EXPECT_EQ(c->width, 50);
    EXPECT_EQ(c->height, 59);
}

constexpr long long kMaxId = capture::kMaxIconId;
// The row of the largest id, by the same (n - 1) / 40.
constexpr long long kLastRow = (kMaxId - 1) / 40;

// Ids below 1 still get a cell, but off the sheet: id 0 gives (-1) % 40 = -1, so x -50 and y 0,
// while id -39 gives column 0, row -1. Ids beyond plus or minus kMaxId get no cell.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cells,
    ::testing::Values(CellCase{"first", 1, {{0, 0}}}, CellCase{"end_of_row", 40, {{1950, 0}}},
                      CellCase{"second_row", 41, {{0, 59}}},
                      CellCase{"last_item", 198, {{37 * 50, 4 * 59}}},
                      CellCase{"zero", 0, {{-50, 0}}}, CellCase{"minus39", -39, {{0, -59}}},
                      // The movie's ids at the 64-bit edges draw nothing; the signed arithmetic of
                      // a cell would overflow for them.
                      CellCase{"largest_cell", kMaxId, {{39 * 50, kLastRow * 59}}},
                      CellCase{"past_the_largest", kMaxId + 1, std::nullopt},
                      CellCase{"smallest_cell",
                               -kMaxId,
                               {{-((kMaxId + 1) % 40) * 50, -((kMaxId + 1) / 40) * 59}}},
                      CellCase{"past_the_smallest", -kMaxId - 1, std::nullopt},
                      CellCase{"seven_e18", 7000000000000000000LL, std::nullopt},
                      CellCase{"int64_min", std::numeric_limits<long long>::min(), std::nullopt},
                      CellCase{"int64_max", std::numeric_limits<long long>::max(), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Every pixel gets one colour; stepping by 3 assumes packed rows with no padding, which the
// pixel-count check further on confirms.
RgbImage Flat(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    RgbImage img(w, h);
    for (std::size_t i = 0; i < img.pixels.size(); i += 3) {
        img.pixels[i] = r;
        img.pixels[i + 1] = g;
        img.pixels[i + 2] = b;
    }
    return img;
}

// A sheet of two rows whose cell k (from 0) is filled with (k, 2k, 3k) and a marked corner.
RgbImage Sheet() {
    // The sheet has 40 cells per row, each 50 by 59, matching IconCell, so id n lands on sheet
    // cell n - 1.
    RgbImage s(40 * 50, 2 * 59);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            // k counts cells row by row; k is at most 79, so 3k is at most 237 and no channel
            // wraps.
            const int k = (y / 59) * 40 + x / 50;
            std::uint8_t* p = s.Row(y) + x * 3;
            p[0] = static_cast<std::uint8_t>(k);
            p[1] = static_cast<std::uint8_t>(2 * k);
            p[2] = static_cast<std::uint8_t>(3 * k);
            // The white top-left pixel of each cell shows exactly where a copied cell begins.
            if (x % 50 == 0 && y % 59 == 0) p[0] = p[1] = p[2] = 255;
        }
    return s;
}

std::array<int, 3> Px(const RgbImage& img, int x, int y) {
    const std::uint8_t* p = img.Row(y) + x * 3;
    return {p[0], p[1], p[2]};
}

// Without a sheet or items no strip is added, and the result matches the capture byte for byte.
TEST(Compose, WithoutItemsTheCaptureAlone) {
    const RgbImage cap = Flat(120, 80, 1, 2, 3);
    const RgbImage shot = capture::ComposeScreenshot(cap.View(), nullptr, {});
    EXPECT_EQ(shot.width, 120);
    EXPECT_EQ(shot.height, 80);
    EXPECT_EQ(shot.pixels, cap.pixels);
}

// The capture is 800 wide and 100 high, so 16 icons fit per row and the 17th item starts a second
// strip row.
TEST(Compose, TheStripHoldsEachItemsCellInTurn) {
    const RgbImage cap = Flat(800, 100, 9, 9, 9);
    const RgbImage sheet = Sheet();
    std::vector<long long> items;
    for (int i = 1; i <= 16; ++i) items.push_back(i);
    items.push_back(41);  // the 17th: second strip row, cell (0, 59) of the sheet
    const RgbImage shot = capture::ComposeScreenshot(cap.View(), &sheet, items);
    ASSERT_EQ(shot.height, 100 + 118);
    // (10, 10) lies in the capture, which is copied unchanged.
    EXPECT_EQ(Px(shot, 10, 10), (std::array<int, 3>{9, 9, 9}));
    // Item 2 is the second icon: cell 1 of the sheet at x 50.
    EXPECT_EQ(Px(shot, 50, 100), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(Px(shot, 51, 101), (std::array<int, 3>{1, 2, 3}));
    // The 17th icon at x 0, y H + 59 is cell 40.
    EXPECT_EQ(Px(shot, 0, 159), (std::array<int, 3>{255, 255, 255}));
    // (20, 170) lies 20 right and 11 down inside that cell, away from its white corner, so it
    // shows the fill 40, 80, 120.
    EXPECT_EQ(Px(shot, 20, 170), (std::array<int, 3>{40, 80, 120}));
    // The rest of the second strip row is the strip colour.
    EXPECT_EQ(Px(shot, 60, 170), (std::array<int, 3>{0x28, 0x28, 0x28}));
    // The image's last pixel, in the unused part of the second strip row.
    EXPECT_EQ(Px(shot, 799, 217), (std::array<int, 3>{0x28, 0x28, 0x28}));
}

// Without items the strip is still one row, so the height is 20 + 59 = 79.
TEST(Compose, NoItemGivesOneEmptyStripRowAndCellsOffTheSheetStayDark) {
    const RgbImage cap = Flat(100, 20, 200, 0, 0);
    const RgbImage sheet = Sheet();
    const RgbImage empty = capture::ComposeScreenshot(cap.View(), &sheet, {});
    ASSERT_EQ(empty.height, 79);
    for (int y = 20; y < 79; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(Px(empty, x, y), (std::array<int, 3>{0x28, 0x28, 0x28}));
    // Id 0 lies left of the sheet and id 500 below it: nothing to copy, no fault.
    const RgbImage off = capture::ComposeScreenshot(cap.View(), &sheet, {0, 500});
    // x 25 and 75 are the middles of places 0 and 1, and y 40 lies inside the strip.
    EXPECT_EQ(Px(off, 25, 40), (std::array<int, 3>{0x28, 0x28, 0x28}));
    EXPECT_EQ(Px(off, 75, 40), (std::array<int, 3>{0x28, 0x28, 0x28}));
}

// At 200 wide four places fit in one row; the three extreme ids have no cell, and item 2 still
// appears in the fourth place, so a missing cell neither stops drawing nor shifts later items.
TEST(Compose, IdsAtTheSixtyFourBitEdgesLeaveTheirPlaceDark) {
    const RgbImage cap = Flat(200, 20, 200, 0, 0);
    const RgbImage sheet = Sheet();
    const RgbImage shot =
        capture::ComposeScreenshot(cap.View(), &sheet,
                                   {std::numeric_limits<long long>::min(), 7000000000000000000LL,
                                    std::numeric_limits<long long>::max(), 2});
    ASSERT_EQ(shot.height, 79);
    for (int place = 0; place < 3; ++place)
        EXPECT_EQ(Px(shot, place * 50 + 20, 40), (std::array<int, 3>{0x28, 0x28, 0x28})) << place;
    EXPECT_EQ(Px(shot, 3 * 50 + 20, 40), (std::array<int, 3>{1, 2, 3})) << "item 2 after them";
}

// One row of two BGRX pixels with an 8-byte stride; the result is RGB with the channel order
// reversed and the padding byte dropped.
TEST(Compose, TakesThirtyTwoBitCaptures) {
    const std::uint8_t bgrx[] = {1, 2, 3, 0, 4, 5, 6, 0};
    const imaging::ImageView view{bgrx, 2, 1, 8, imaging::PixelLayout::Bgrx32};
    const RgbImage shot = capture::ComposeScreenshot(view, nullptr, {});
    EXPECT_EQ(shot.pixels, (std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4}));
}

// The strip is laid out for the picture handed in, so its rows always fit the result.
TEST(Compose, TheStripFollowsTheCapturesOwnSize) {
    const RgbImage sheet = Sheet();
    struct Case {
        int width, height;
        std::size_t count;
    };
    // The cases include a width below one icon, which adds no strip row, a capture one pixel high,
    // and an odd height.
    for (const Case c :
         {Case{120, 80, 5}, Case{800, 601, 17}, Case{49, 30, 3}, Case{50, 1, 0}, Case{50, 1, 2}}) {
        const RgbImage cap = Flat(c.width, c.height, 7, 7, 7);
        const std::vector<long long> items(c.count, 0);  // no cell: the strip stays dark
        const RgbImage shot = capture::ComposeScreenshot(cap.View(), &sheet, items);
        const auto layout = LayoutStrip(c.width, c.height, c.count);
        EXPECT_EQ(shot.width, c.width);
        ASSERT_EQ(shot.height, layout.totalHeight) << c.width << " x " << c.height;
        EXPECT_EQ(shot.pixels.size(), static_cast<std::size_t>(c.width) * shot.height * 3);
        // The capture's bottom-right pixel must survive, which shows the strip is placed below the
        // capture and not over it.
        EXPECT_EQ(Px(shot, c.width - 1, c.height - 1), (std::array<int, 3>{7, 7, 7}));
        if (layout.rows > 0) {
            EXPECT_EQ(Px(shot, c.width - 1, shot.height - 1),
                      (std::array<int, 3>{0x28, 0x28, 0x28}))
                << c.width << " x " << c.height;
        }
    }
}

// Four bytes per row cannot hold two 4-byte pixels, and a view without pixels is refused; a view
// one pixel wide with stride 4 uses exactly the 8 bytes.
TEST(Compose, AViewWhoseRowsAreShortOrTooManyItemsAreRefused) {
    const std::uint8_t bytes[8] = {};
    const imaging::ImageView shortRows{bytes, 2, 2, 4, imaging::PixelLayout::Bgrx32};
    EXPECT_THROW(capture::ComposeScreenshot(shortRows, nullptr, {}), capture::CaptureError);
    const imaging::ImageView noPixels{nullptr, 2, 2, 8, imaging::PixelLayout::Bgrx32};
    EXPECT_THROW(capture::ComposeScreenshot(noPixels, nullptr, {}), capture::CaptureError);
    const imaging::ImageView whole{bytes, 1, 2, 4, imaging::PixelLayout::Bgrx32};
    EXPECT_EQ(capture::ComposeScreenshot(whole, nullptr, {}).height, 2);
    // The most items OwnedItems gives (the held one and a full list) fit; one more does not.
    const RgbImage sheet = Sheet();
    const RgbImage cap = Flat(2000, 1, 0, 0, 0);
    std::vector<long long> items(capture::kMaxOwnedItems + 1, 0);
    // At 2000 wide, 40 icons fit per row, so the expected height is the capture's single row plus
    // 103 strip rows.
    EXPECT_EQ(capture::ComposeScreenshot(cap.View(), &sheet, items).height, 1 + 103 * 59);
    items.push_back(0);
    EXPECT_THROW(capture::ComposeScreenshot(cap.View(), &sheet, items), capture::CaptureError);
}

// Opaque red stays as it is, alpha 0 gives the strip grey 40, and white at alpha 128 gives 40 +
// 215 * 128 / 255 = 147.9, rounded to 148.
TEST(Sheet, TransparentPixelsBlendOverTheStripColour) {
    imaging::RgbaImage s;
    s.width = 3;
    s.height = 1;
    s.pixels = {255, 0, 0, 255, 255, 0, 0, 0, 255, 255, 255, 128};
    const RgbImage flat = capture::FlattenSheet(s);
    EXPECT_EQ(flat.pixels, (std::vector<std::uint8_t>{255, 0, 0, 40, 40, 40, 148, 148, 148}));
}

// std::tm counts months from 0 and years from 1900, so tm_mon 2 prints as 03; the name is the
// fields as year, month, day, hour, minute and second in fixed widths under Screenshots/.
TEST(ScreenshotName, IsTheLocalTimeStamp) {
    std::tm t{};
    t.tm_year = 2014 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 3;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    EXPECT_EQ(capture::ScreenshotName(t), "Screenshots/screenshot_20140303140509.png");
}

}  // namespace
