#pragma once
// An animated GIF built frame by frame as the frames arrive, so that only the last frame and
// what a viewer shows after it are kept: each frame gets its own optimal palette (for the
// pixels that changed), Floyd-Steinberg dithering, and only the rectangle that changed,
// with unchanged pixels left transparent.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "capture/core/colour_map.h"
#include "capture/core/lzw_encoder.h"
#include "capture/core/palette.h"
#include "platform/imaging/gif_file.h"
#include "platform/imaging/image.h"

namespace capture {

class GifAnimationEncoder {
  public:
    // A GIF89a with a logical screen of width x height, endlessly looping, each frame
    // shown for delay hundredths of a second. out stays the caller's. Raises ImagingError.
    GifAnimationEncoder(std::FILE* out, int width, int height, int delay);

    // The next frame, placed at the top left corner. nextSameSize tells whether the frame
    // after it has the same size, so that it can be drawn over this one; otherwise this one is
    // cleared before the next is shown.
    void AddFrame(const imaging::RgbImage& frame, bool nextSameSize);
    int Frames() const { return frames_; }
    // Raises ImagingError when the file could not be written.
    void Finish();

  private:
    struct Rect {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    Rect Changes(const imaging::RgbImage& frame);
    void Dither(const imaging::RgbImage& frame, const Rect& r, bool useMask, int transparent);
    // changed_ of row y from column x, for frames w wide.
    std::uint8_t* Marks(int y, int x, int w) {
        return changed_.data() + static_cast<std::size_t>(y) * w + x;
    }

    imaging::GifWriter writer_;
    int width_, height_, delay_;
    int frames_ = 0;
    PaletteBuilder builder_;
    ColourMap map_;
    LzwEncoder lzw_;
    std::vector<imaging::GifColor> palette_;
    imaging::RgbImage previous_;         // the last frame as it came
    imaging::RgbImage canvas_;           // what a viewer shows after it
    bool drawOver_ = false;              // the next frame may be drawn over canvas_
    std::vector<std::uint8_t> changed_;  // per pixel of the frame: differs from previous_
    std::vector<std::uint8_t> indices_;
    std::vector<std::uint8_t> blocks_;
    std::vector<int> errors_;  // two rows of width x 3 errors passed on, and room in front
};

}  // namespace capture
