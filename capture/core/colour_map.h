#pragma once
// The nearest palette colour of any RGB colour (squared RGB distance, which is what the
// picture's error is measured in), fast enough to run once per pixel.
//
// The colour cube is cut in halves again and again, down to cells of 8 x 8 x 8 colours. Each
// cell, when first asked for, keeps the palette colours that can be nearest to some colour
// inside it: those whose nearest point of the cell is no further than the furthest point of
// the cell is from some other candidate. A cell's candidates are found among its parent
// cell's, so each step looks at only a few colours, and most small cells end up with one.
// Candidates are looked at four at a time, so every list comes in whole fours, padded with
// copies of its first colour, which change no answer.

#include <emmintrin.h>  // SSE2: every x86-64 has it

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/imaging/gif_file.h"

namespace capture {

class ColourMap {
    struct Candidate {
        std::uint8_t r, g, b, index;
    };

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
        const Candidate* c = pool_.get() + (e & kOffset);
        return Scan(c, n, r, g, b);
    }

    // The nearest of the n candidates at c; ties go to the first.
    static int Scan(const Candidate* c, int n, int r, int g, int b) {
        const __m128i at = Twice(r, g, b);
        // Distance and index in one number, so the least is the nearest and the first.
        __m128i best = _mm_set1_epi32(INT_MAX);
        for (int i = 0; i < n; i += 4) {
            const Four f = Spread(c + i);
            const __m128i d = Squares(_mm_sub_epi16(f.lo, at), _mm_sub_epi16(f.hi, at));
            best = Min32(best, _mm_or_si128(_mm_slli_epi32(d, 8), f.index));
        }
        return _mm_cvtsi128_si32(Least(best)) & 0xFF;
    }

    // r, g, b, 0, r, g, b, 0 in 16-bit lanes.
    static __m128i Twice(int r, int g, int b) {
        const auto R = static_cast<short>(r), G = static_cast<short>(g), B = static_cast<short>(b);
        return _mm_set_epi16(0, B, G, R, 0, B, G, R);
    }
    // Four candidates in 16-bit lanes: r, g, b and 0 of candidates 0 and 1 in lo, of 2 and
    // 3 in hi; their indices in the 32-bit lanes of index.
    struct Four {
        __m128i lo, hi, index;
    };
    static Four Spread(const Candidate* c) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
        const __m128i colours = _mm_and_si128(four, _mm_set1_epi32(0xFFFFFF));
        return {_mm_unpacklo_epi8(colours, _mm_setzero_si128()),
                _mm_unpackhi_epi8(colours, _mm_setzero_si128()), _mm_srli_epi32(four, 24)};
    }
    // The squared lengths of four vectors, laid out as in Four, in 32-bit lanes.
    static __m128i Squares(__m128i lo, __m128i hi) {
        const __m128 sl = _mm_castsi128_ps(_mm_madd_epi16(lo, lo));
        const __m128 sh = _mm_castsi128_ps(_mm_madd_epi16(hi, hi));
        return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(sl, sh, _MM_SHUFFLE(2, 0, 2, 0))),
                             _mm_castps_si128(_mm_shuffle_ps(sl, sh, _MM_SHUFFLE(3, 1, 3, 1))));
    }
    static __m128i Min32(__m128i a, __m128i b) {
        const __m128i more = _mm_cmpgt_epi32(a, b);
        return _mm_or_si128(_mm_and_si128(more, b), _mm_andnot_si128(more, a));
    }
    // The least of the four lanes, in every lane.
    static __m128i Least(__m128i v) {
        v = Min32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
        return Min32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    }

    // Cells of 16 colours a side answer most colours: their table stays in the nearest
    // cache, and a few more candidates cost little four at a time. Crowded ones send them on
    // to cells of 8.
    static constexpr int kLookup = 4;
    static constexpr int kFinest = 5;
    static constexpr int kCrowded = 32;  // candidates that make a cell crowded
    // A cell: 0 until worked out; then its number of candidates in the top bits, and either
    // the one palette index that is nearest everywhere in the cell, or the offset of its
    // candidates in pool_; kDeeper marks a crowded cell.
    static constexpr int kCountShift = 23;
    static constexpr std::uint32_t kDeeper = 1u << 22;
    static constexpr std::uint32_t kOffset = kDeeper - 1;
    std::uint32_t Fill(int level, int key);

    int size_ = 0;
    static constexpr int kMemoBits = 12;
    std::vector<std::uint32_t> memoColour_;  // colour + 1 (0: nothing), by a hash of the colour
    std::vector<std::uint8_t> memoIndex_;
    std::vector<Candidate> colours_;
    std::vector<int> alone_;  // per colour: the squared distance to its nearest other colour
    int last_ = 0;
    std::unique_ptr<Candidate[]> pool_;
    std::size_t poolUsed_ = 0;
    std::size_t poolLimit_;
    std::vector<std::uint32_t> cells_[kFinest + 1];             // per level, (1 << level)^3 cells
    std::vector<std::uint32_t> filled_[kFinest + 1 - kLookup];  // cells worked out, per large level
};

}  // namespace capture
