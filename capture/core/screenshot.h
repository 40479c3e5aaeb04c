#pragma once
// A screenshot of the movie, optionally with a strip of the owned items' icons below it,
// taken from the icon sheet; and the file name it is saved under.

#include <climits>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/imaging/image.h"

namespace capture {

inline constexpr int kIconWidth = 50;
inline constexpr int kIconHeight = 59;
inline constexpr int kIconsPerSheetRow = 40;
inline constexpr std::uint8_t kStripGrey = 0x28;  // strip and sheet background 0x282828
inline constexpr const char* kIconSheetPath = "Data/textureSheet.png";
// More owned items than any game holds: a movie that claims more is refused.
inline constexpr long long kMaxOwnedItems = 4096;

// The owned item ids as the movie lists them: _root.colit first when above 0, then the
// _root.cols entries in order. read gives a variable's text (and raises when the movie
// fails). colit and the entries must be numbers (else quorvane::EConvertError); a length
// that is no number gives no entries; more than kMaxOwnedItems raise CaptureError.
std::vector<long long> OwnedItems(const std::function<std::string(const std::string&)>& read);

struct StripLayout {
    int perRow = 0;       // icons per strip row; 0 leaves the strip out
    int rows = 0;         // strip rows
    int totalHeight = 0;  // picture height with the strip
};

// The strip below a width x height picture for count icons: width div 50 icons a row, at
// least one row. A picture narrower than one icon gets no strip.
StripLayout LayoutStrip(int width, int height, std::size_t count);

struct CellRect {
    long long x = 0, y = 0;
    int width = kIconWidth, height = kIconHeight;
};
// Item ids whose sheet cell a picture can hold (its rows are counted in int); the movie's ids
// past these draw no icon, and no arithmetic is done on them.
inline constexpr long long kMaxIconId =
    static_cast<long long>(INT_MAX / kIconHeight) * kIconsPerSheetRow;
// The sheet cell of item id k: column (k - 1) mod 40, row (k - 1) div 40, both truncating;
// none for an id beyond kMaxIconId either way.
std::optional<CellRect> IconCell(long long id);

// The sheet drawn over the strip colour (alpha blended), as a 24-bit picture.
imaging::RgbImage FlattenSheet(const imaging::RgbaImage& sheet);

// The capture with the strip below it, laid out for the capture's own size (LayoutStrip):
// strip colour, then the cell of each item in turn (the parts of a cell outside the sheet stay
// strip colour). Without a sheet, or for a capture narrower than one icon, the capture alone.
// A view whose rows do not hold its width, or more items than OwnedItems can give, raise
// CaptureError.
imaging::RgbImage ComposeScreenshot(const imaging::ImageView& capture,
                                    const imaging::RgbImage* sheet,
                                    const std::vector<long long>& items);

// "Screenshots/screenshot_" + yyyymmddhhmmss of the local time + ".png".
std::string ScreenshotName(const std::tm& local);

}  // namespace capture
