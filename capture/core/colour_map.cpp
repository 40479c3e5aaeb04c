#include "capture/core/colour_map.h"

#include <algorithm>
#include <climits>

namespace capture {

ColourMap::ColourMap(std::size_t poolLimit)
    : memoColour_(std::size_t{1} << kMemoBits, 0),
      memoIndex_(std::size_t{1} << kMemoBits, 0),
      poolLimit_(std::clamp<std::size_t>(poolLimit, 512, kOffset + 1)) {  // the palette always fits
    for (int level = 0; level <= kFinest; ++level)
        cells_[level].assign(std::size_t{1} << (3 * level), 0);
    // Allocated once, so candidate lists never move while a cell is worked out from its parent,
    // and not cleared, so memory is taken only as lists fill it.
    pool_ = std::make_unique_for_overwrite<Candidate[]>(poolLimit_);
    SetPalette(nullptr, 0);
}

void ColourMap::SetPalette(const imaging::GifColor* palette, int size) {
    size_ = std::clamp(size, 0, 256);
    colours_.resize(size_);
    for (int i = 0; i < size_; ++i)
        colours_[i] = {palette[i].r, palette[i].g, palette[i].b, static_cast<std::uint8_t>(i)};
    // A lone colour is nearest everywhere; without any, index 0 is the answer.
    alone_.assign(std::max(size_, 1), INT_MAX);
    for (int i = 0; i < size_; ++i)
        for (int j = i + 1; j < size_; ++j) {
            const int dr = colours_[i].r - colours_[j].r, dg = colours_[i].g - colours_[j].g,
                      db = colours_[i].b - colours_[j].b;
            const int d = dr * dr + dg * dg + db * db;
            alone_[i] = std::min(alone_[i], d);
            alone_[j] = std::min(alone_[j], d);
        }
    if (size_ == 0) colours_.push_back({0, 0, 0, 0});
    // Whole fours, as every list.
    const Candidate first = colours_[0];
    colours_.resize((colours_.size() + 3) & ~std::size_t{3}, first);
    last_ = 0;
    poolUsed_ = 0;
    std::fill(memoColour_.begin(), memoColour_.end(), 0);
    // The small levels whole; of the large ones just the cells worked out.
    for (int level = 0; level < kLookup; ++level)
        std::fill(cells_[level].begin(), cells_[level].end(), 0);
    for (int level = kLookup; level <= kFinest; ++level) {
        for (const std::uint32_t key : filled_[level - kLookup]) cells_[level][key] = 0;
        filled_[level - kLookup].clear();
    }
}

std::uint32_t ColourMap::Fill(int level, int key) {
    const int mask = (1 << level) - 1;
    const int cr = key >> (2 * level), cg = (key >> level) & mask, cb = key & mask;
    const Candidate* from = colours_.data();
    int n = size_;
    if (level > 0) {
        const int up = level - 1;
        const int parentKey = ((cr >> 1) << (2 * up)) | ((cg >> 1) << up) | (cb >> 1);
        std::uint32_t p = cells_[up][parentKey];
        if (p == 0) p = Fill(up, parentKey);
        n = static_cast<int>(p >> kCountShift);
        // One candidate in the parent is the one everywhere in it; with no room left, the
        // parent's list serves the cell as well, only longer.
        if (n == 1 || poolUsed_ + n + 3 > poolLimit_) {
            cells_[level][key] = p;
            if (level >= kLookup)
                filled_[level - kLookup].push_back(static_cast<std::uint32_t>(key));
            return p;
        }
        from = pool_.get() + (p & kOffset);
    }
    // The cell holds the colours lo .. hi on each side.
    const int side = 256 >> level;
    const __m128i lo = Twice(cr * side, cg * side, cb * side);
    const __m128i hi = _mm_add_epi16(lo, Twice(side - 1, side - 1, side - 1));
    // A candidate can be nearest somewhere in the cell only when its nearest point of the cell
    // is no further than the furthest point of the cell is from some candidate.
    __m128i bound = _mm_set1_epi32(INT_MAX);
    for (int i = 0; i < n; i += 4) {
        const Four c = Spread(from + i);
        const __m128i flo = _mm_max_epi16(_mm_sub_epi16(c.lo, lo), _mm_sub_epi16(hi, c.lo));
        const __m128i fhi = _mm_max_epi16(_mm_sub_epi16(c.hi, lo), _mm_sub_epi16(hi, c.hi));
        bound = Min32(bound, Squares(flo, fhi));
    }
    bound = Least(bound);
    const __m128i zero = _mm_setzero_si128();
    const std::size_t at = poolUsed_;
    Candidate* out = pool_.get() + at;
    std::size_t kept = 0;
    for (int i = 0; i < n; i += 4) {
        const Four c = Spread(from + i);
        const __m128i nlo =
            _mm_max_epi16(_mm_max_epi16(_mm_sub_epi16(lo, c.lo), _mm_sub_epi16(c.lo, hi)), zero);
        const __m128i nhi =
            _mm_max_epi16(_mm_max_epi16(_mm_sub_epi16(lo, c.hi), _mm_sub_epi16(c.hi, hi)), zero);
        // Near enough: not further than the bound. The copies past the list's end are not kept.
        int near =
            _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(Squares(nlo, nhi), bound))) ^ 0xF;
        if (n - i < 4) near &= (1 << (n - i)) - 1;
        for (int j = 0; j < 4; ++j) {
            out[kept] = from[i + j];
            kept += (near >> j) & 1;
        }
    }
    std::uint32_t e;
    if (kept <= 1) {
        e = (1u << kCountShift) | (kept == 1 ? out[0].index : 0);
    } else {
        const std::size_t padded = (kept + 3) & ~std::size_t{3};
        for (std::size_t i = kept; i < padded; ++i) out[i] = out[0];
        poolUsed_ = at + padded;
        e = (static_cast<std::uint32_t>(kept) << kCountShift) | static_cast<std::uint32_t>(at) |
            (kept > kCrowded ? kDeeper : 0);
    }
    cells_[level][key] = e;
    if (level >= kLookup) filled_[level - kLookup].push_back(static_cast<std::uint32_t>(key));
    return e;
}

}  // namespace capture
