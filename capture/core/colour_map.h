#pragma once
// The nearest palette colour of any RGB colour (squared RGB distance, which is what the
// picture's error is measured in), fast enough to run once per pixel: a cache over a
// 64 x 64 x 64 grid remembers, per grid cell, the colour nearest to the cell's centre and
// whether every colour of the cell has that same nearest colour; only cells on a boundary
// between two palette colours are searched pixel by pixel.

#include <cstdint>
#include <vector>

#include "platform/imaging/gif_file.h"

namespace capture {

class ColourMap {
  public:
    ColourMap();

    // A new palette (1..256 colours); forgets the cache.
    void SetPalette(const imaging::GifColor* palette, int size);

    // The index of the palette colour nearest to (r, g, b), each 0..255; ties go to the
    // lower index.
    int Nearest(int r, int g, int b) {
        const int key = ((r >> 2) << 12) | ((g >> 2) << 6) | (b >> 2);
        std::uint16_t e = cache_[key];
        if ((e >> 9) != generation_) e = Fill(key);
        if (!(e & kAmbiguous)) return e & 0xFF;
        return Search(r, g, b, nullptr, nullptr);
    }

    // The exact search the cache stands in for; the squared distances of the nearest and
    // second nearest colours go where asked (INT_MAX when there is no second).
    int Search(int r, int g, int b, int* bestDistance, int* secondDistance) const;

  private:
    static constexpr std::uint16_t kAmbiguous = 0x100;
    std::uint16_t Fill(int key);

    // The palette sorted by green, for a search that stops once green alone is too far.
    std::vector<int> g_, r_, b_, index_;
    std::vector<std::uint16_t> cache_;
    unsigned generation_ = 0;  // 1..127, in the top seven bits of every cache entry
};

}  // namespace capture
