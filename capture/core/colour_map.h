#pragma once
// The nearest palette colour of any RGB colour (squared RGB distance, which is what the
// picture's error is measured in), fast enough to run once per pixel.
//
// A cache over a 64 x 64 x 64 grid remembers, per grid cell of 4 x 4 x 4 colours, the palette
// colours that can be nearest to some colour of the cell: mostly just one, then the answer is
// known, else a short list to compare. A cell is worked out when first asked for, starting
// from what every palette colour knows: its nearest fellow colours, sorted by distance. A
// colour nearer to a point than a guess at distance d lies within 2d of that guess, so only
// the guess's nearest fellows need a look.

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
        std::uint32_t e = cache_[key];
        if ((e >> 24) != generation_) e = Fill(key);
        if (!(e & (kList | kWalk))) return static_cast<int>(e & 0xFF);
        if (e & kWalk) {
            int d;
            return Walk(static_cast<int>(e & 0xFF), r, g, b, 0, &d);
        }
        // Every colour that can be nearest somewhere in the cell, in palette order, so that
        // the first of equally near colours wins.
        const Candidate* c = pool_.data() + (e & kOffset);
        const int n = c->index;
        ++c;
        int best = 1 << 30, index = 0;
        for (int i = 0; i < n; ++i) {
            const int dr = c[i].r - r, dg = c[i].g - g, db = c[i].b - b;
            const int d = dr * dr + dg * dg + db * db;
            if (d < best) {
                best = d;
                index = c[i].index;
            }
        }
        return index;
    }

    // The same by looking at every palette colour.
    int Search(int r, int g, int b) const;

  private:
    // A cache entry: the palette's generation in the top byte; then either the one palette
    // index that is nearest to the whole cell, or the candidates at an offset of pool_ (its
    // first element holds their count), or a palette index to walk from.
    static constexpr std::uint32_t kList = 1u << 23;
    static constexpr std::uint32_t kWalk = 1u << 22;
    static constexpr std::uint32_t kOffset = kWalk - 1;
    struct Candidate {
        std::uint8_t r, g, b, index;
    };
    struct Fellow {
        int distance;  // squared
        int index;
    };
    std::uint32_t Fill(int key);
    // The colour nearest to (x, y, z), given in units of 1 / (1 << shift), starting from the
    // guess; its squared distance (in those units) goes to *distance.
    int Walk(int guess, int x, int y, int z, int shift, int* distance) const;

    int size_ = 0;
    int fellows_ = 0;       // per colour: its nearest fellows in fellow_
    bool everyFellow_ = true;  // fellows_ is every other colour
    std::vector<int> r_, g_, b_;
    std::vector<Fellow> fellow_;  // size_ x fellows_, nearest first
    std::vector<int> sorted_, sg_;  // the colours by green, and their green
    std::vector<Candidate> pool_;
    std::vector<int> found_;
    std::vector<std::uint32_t> cache_;
    int lastCentre_ = 0;     // the last cell's guess: the next cell is usually near it
    unsigned generation_ = 0;  // 1..255, in the top byte of every cache entry
};

}  // namespace capture
