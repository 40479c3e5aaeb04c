#pragma once
// The nearest palette colour of any RGB colour (squared RGB distance, which is what the
// picture's error is measured in), fast enough to run once per pixel.
//
// The colour cube is cut in halves again and again, down to cells of 4 x 4 x 4 colours. Each
// cell, when first asked for, keeps the palette colours that can be nearest to some colour
// inside it: those whose nearest point of the cell is no further than the furthest point of
// the cell is from some other candidate. A cell's candidates are found among its parent
// cell's, so each step looks at only a few colours, and most small cells end up with one.

#include <cstdint>
#include <vector>

#include "platform/imaging/gif_file.h"

namespace capture {

class ColourMap {
  public:
    // poolLimit bounds the candidates kept over all cells; past it a cell shares its
    // parent's (longer) list.
    explicit ColourMap(std::size_t poolLimit = std::size_t{1} << 20);

    // A new palette (1..256 colours); forgets every cell.
    void SetPalette(const imaging::GifColor* palette, int size);

    // The index of the palette colour nearest to (r, g, b), each 0..255; ties go to the
    // lower index.
    int Nearest(int r, int g, int b) {
        // Neighbouring pixels want nearly the same colour: the last answer is the answer
        // again when it is nearer than half the way to any other colour.
        {
            const Candidate& c = colours_[last_];
            const int dr = c.r - r, dg = c.g - g, db = c.b - b;
            if (4 * (dr * dr + dg * dg + db * db) < alone_[last_]) return last_;
        }
        // Pictures ask for the same colours again and again: the last answers first.
        const std::uint32_t colour = (static_cast<std::uint32_t>(r) << 16) | (g << 8) | b;
        const std::uint32_t slot = (colour * 2654435761u) >> (32 - kMemoBits);
        if (memoColour_[slot] == colour + 1) return last_ = memoIndex_[slot];
        const int index = last_ = Look(r, g, b);
        memoColour_[slot] = colour + 1;
        memoIndex_[slot] = static_cast<std::uint8_t>(index);
        return index;
    }

    // The same by looking at every palette colour.
    int Search(int r, int g, int b) const;

  private:
    int Look(int r, int g, int b) {
        constexpr int s = 8 - kLookup;
        const int key = ((r >> s) << (2 * kLookup)) | ((g >> s) << kLookup) | (b >> s);
        std::uint32_t e = cells_[kLookup][key];
        if (e == 0) e = Fill(kLookup, key);
        if (e & kDeeper) {
            // Crowded with candidates: the cell's eighth of it has fewer.
            constexpr int f = 8 - kFinest;
            const int fine = ((r >> f) << (2 * kFinest)) | ((g >> f) << kFinest) | (b >> f);
            e = cells_[kFinest][fine];
            if (e == 0) e = Fill(kFinest, fine);
        }
        const int n = static_cast<int>(e >> kCountShift);
        if (n == 1) return static_cast<int>(e & 0xFF);
        // The candidates are in palette order, so the first of equally near colours wins.
        const Candidate* c = pool_.data() + (e & kOffset);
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

    // Cells of 8 colours a side answer most colours; crowded ones send them on to cells
    // of 4.
    static constexpr int kLookup = 5;
    static constexpr int kFinest = 6;
    static constexpr int kCrowded = 6;  // candidates that make a cell crowded
    // A cell: 0 until worked out; then its number of candidates in the top bits, and either
    // the one palette index that is nearest everywhere in the cell, or the offset of its
    // candidates in pool_; kDeeper marks a crowded cell.
    static constexpr int kCountShift = 23;
    static constexpr std::uint32_t kDeeper = 1u << 22;
    static constexpr std::uint32_t kOffset = kDeeper - 1;
    struct Candidate {
        std::uint8_t r, g, b, index;
    };
    std::uint32_t Fill(int level, int key);

    int size_ = 0;
    static constexpr int kMemoBits = 12;
    std::vector<std::uint32_t> memoColour_;  // colour + 1 (0: nothing), by a hash of the colour
    std::vector<std::uint8_t> memoIndex_;
    std::vector<Candidate> colours_;
    std::vector<int> alone_;  // per colour: the squared distance to its nearest other colour
    int last_ = 0;
    std::vector<Candidate> pool_;
    std::size_t poolLimit_;
    std::vector<std::uint32_t> cells_[kFinest + 1];  // per level, (1 << level)^3 cells
    std::vector<std::uint32_t> filled_[kFinest + 1 - kLookup];  // cells worked out, per large level
};

}  // namespace capture
