/*
 * Builds a screenshot with an optional strip of owned-item icons below the captured picture.
 * OwnedItems reads the item ids through a caller-supplied variable reader, and LayoutStrip sizes
 * the strip. ComposeScreenshot converts the capture to packed RGB rows, fills the strip grey, then
 * copies each item's 50 x 59 sheet cell into its slot, clipped to both the sheet and the output.
 * The sheet should first go through FlattenSheet, so that each copy is a plain 3-byte move over
 * the same grey.
 */
#include "capture/core/screenshot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/movie_bridge.h"
#include "capture/core/frame_file.h"

namespace capture {

std::vector<long long> OwnedItems(const std::function<std::string(const std::string&)>& read) {
    std::vector<long long> items;
    // Not guarded, so a colit that is no number raises EConvertError out of this function.
    const long long colit = quorvane::TruncToInt64(quorvane::ParseFloat(read("_root.colit")));
    if (colit > 0) items.push_back(colit);
    long long n = 0;
    try {
        n = quorvane::TruncToInt64(quorvane::ParseFloat(read("_root.cols.length")));
    } catch (const quorvane::EConvertError&) {
        n = 0;  // a length that is no number lists nothing
    }
    // Checked before the loop, so an absurd length reads no entries at all.
    if (n > kMaxOwnedItems)
        throw CaptureError("the movie lists " + std::to_string(n) +
                           " owned items, more than a screenshot can show");
    for (long long k = 0; k < n; ++k)
        items.push_back(
            quorvane::TruncToInt64(quorvane::ParseFloat(read("_root.cols." + std::to_string(k)))));
    return items;
}

StripLayout LayoutStrip(int width, int height, std::size_t count) {
    StripLayout s;
    s.perRow = width / kIconWidth;
    if (s.perRow <= 0) {
        s.perRow = 0;
        s.totalHeight = height;
        return s;
    }
    // (count - 1) div perRow + 1 in signed arithmetic: no item still gives one row.
    s.rows = static_cast<int>((static_cast<long long>(count) - 1) / s.perRow + 1);
    s.totalHeight = height + s.rows * kIconHeight;
    return s;
}

std::optional<CellRect> IconCell(long long id) {
    // The bound keeps c.y within int once multiplied by kIconHeight. Ids of 0 or below pass and
    // give negative cells: id 0 gives x = -50, y = 0, which the copy in ComposeScreenshot clips
    // away entirely. Id 41 gives x = 0, y = 59.
    if (id < -kMaxIconId || id > kMaxIconId) return std::nullopt;
    CellRect c;
    c.x = ((id - 1) % kIconsPerSheetRow) * kIconWidth;
    c.y = ((id - 1) / kIconsPerSheetRow) * kIconHeight;
    return c;
}

imaging::RgbImage FlattenSheet(const imaging::RgbaImage& sheet) {
    imaging::RgbImage out(sheet.width, sheet.height);
    const std::size_t n = static_cast<std::size_t>(sheet.width) * sheet.height;
    const std::uint8_t* s = sheet.pixels.data();
    std::uint8_t* d = out.pixels.data();
    for (std::size_t i = 0; i < n; ++i, s += 4, d += 3) {
        const int a = s[3];
        for (int c = 0; c < 3; ++c)
            d[c] = static_cast<std::uint8_t>((s[c] * a + kStripGrey * (255 - a) + 127) / 255);
    }
    return out;
}

imaging::RgbImage ComposeScreenshot(const imaging::ImageView& capture,
                                    const imaging::RgbImage* sheet,
                                    const std::vector<long long>& items) {
    const int w = capture.width, h = capture.height;
    // Every layout other than Rgb24 is read as 4-byte pixels in B, G, R, x order (see the swap
    // below).
    const std::ptrdiff_t pixelBytes = capture.layout == imaging::PixelLayout::Rgb24 ? 3 : 4;
    // An empty picture (h == 0) may have no data; otherwise every row must hold w whole pixels.
    if (w < 0 || h < 0 || (h > 0 && (!capture.data || capture.stride < w * pixelBytes)))
        throw CaptureError("the captured picture is not a whole " + std::to_string(w) + " x " +
                           std::to_string(h) + " picture");
    // As many icons as OwnedItems gives at most, so that the strip's height stays in range.
    if (items.size() > static_cast<std::size_t>(kMaxOwnedItems) + 1)
        throw CaptureError("a screenshot shows at most " + std::to_string(kMaxOwnedItems + 1) +
                           " owned items");
    // The strip follows the picture that was grabbed, whatever size was asked for before.
    const StripLayout layout = LayoutStrip(w, h, items.size());
    const bool strip = sheet && layout.perRow > 0;
    imaging::RgbImage out(w, strip ? layout.totalHeight : h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = capture.Row(y);
        std::uint8_t* d = out.Row(y);
        if (capture.layout == imaging::PixelLayout::Rgb24) {
            std::memcpy(d, s, static_cast<std::size_t>(w) * 3);
        } else {
            for (int x = 0; x < w; ++x, s += 4, d += 3) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
        }
    }
    if (!strip) return out;
    // The bytes from row h onward are the strip; every slot whose item draws nothing keeps this
    // grey.
    std::fill(out.pixels.begin() + static_cast<std::ptrdiff_t>(h) * w * 3, out.pixels.end(),
              kStripGrey);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::optional<CellRect> found = IconCell(items[i]);
        if (!found) continue;  // its place stays strip colour
        const CellRect& cell = *found;
        const long long dx = static_cast<long long>(i % layout.perRow) * kIconWidth;
        // Computed in long long, so slot offsets cannot overflow before the bounds checks below.
        const long long dy = h + static_cast<long long>(i / layout.perRow) * kIconHeight;
        // Only what lies inside both the sheet and the picture is copied.
        for (int y = 0; y < kIconHeight; ++y) {
            const long long sy = cell.y + y, ty = dy + y;
            // A negative or oversized cell row is skipped rather than read outside the sheet.
            if (sy < 0 || sy >= sheet->height || ty < 0 || ty >= out.height) continue;
            for (int x = 0; x < kIconWidth; ++x) {
                const long long sx = cell.x + x, tx = dx + x;
                if (sx < 0 || sx >= sheet->width || tx < 0 || tx >= w) continue;
                std::memcpy(out.Row(static_cast<int>(ty)) + tx * 3,
                            sheet->Row(static_cast<int>(sy)) + sx * 3, 3);
            }
        }
    }
    return out;
}

std::string ScreenshotName(const std::tm& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Screenshots/screenshot_%04d%02d%02d%02d%02d%02d.png",
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

}  // namespace capture
