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
    // Reserved once, so candidate lists never move while a cell is worked out from its parent.
    pool_.reserve(poolLimit_);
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
    last_ = 0;
    pool_.clear();
    std::fill(memoColour_.begin(), memoColour_.end(), 0);
    // The small levels whole; of the large ones just the cells worked out.
    for (int level = 0; level < kLookup; ++level) std::fill(cells_[level].begin(), cells_[level].end(), 0);
    for (int level = kLookup; level <= kFinest; ++level) {
        for (const std::uint32_t key : filled_[level - kLookup]) cells_[level][key] = 0;
        filled_[level - kLookup].clear();
    }
}

int ColourMap::Search(int r, int g, int b) const {
    int best = INT_MAX, index = 0;
    for (const Candidate& c : colours_) {
        const int dr = c.r - r, dg = c.g - g, db = c.b - b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            index = c.index;
        }
    }
    return index;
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
        if (n == 1 || pool_.size() + n > poolLimit_) {
            cells_[level][key] = p;
            if (level >= kLookup) filled_[level - kLookup].push_back(static_cast<std::uint32_t>(key));
            return p;
        }
        from = pool_.data() + (p & kOffset);
    }
    // The cell holds the colours lo .. lo + last on each side.
    const int last = (256 >> level) - 1;
    const int r0 = cr * (last + 1), g0 = cg * (last + 1), b0 = cb * (last + 1);
    const int r1 = r0 + last, g1 = g0 + last, b1 = b0 + last;
    // Without branches: which way each comparison goes is anyone's guess.
    int bound = INT_MAX;
    for (int i = 0; i < n; ++i) {
        const int fr = std::max(from[i].r - r0, r1 - from[i].r);
        const int fg = std::max(from[i].g - g0, g1 - from[i].g);
        const int fb = std::max(from[i].b - b0, b1 - from[i].b);
        bound = std::min(bound, fr * fr + fg * fg + fb * fb);
    }
    const std::size_t at = pool_.size();
    pool_.resize(at + n);
    Candidate* out = pool_.data() + at;
    std::size_t kept = 0;
    for (int i = 0; i < n; ++i) {
        const int nr = std::max({r0 - from[i].r, from[i].r - r1, 0});
        const int ng = std::max({g0 - from[i].g, from[i].g - g1, 0});
        const int nb = std::max({b0 - from[i].b, from[i].b - b1, 0});
        out[kept] = from[i];
        kept += nr * nr + ng * ng + nb * nb <= bound;
    }
    std::uint32_t e;
    if (kept <= 1) {
        e = (1u << kCountShift) | (kept == 1 ? out[0].index : 0);
        pool_.resize(at);
    } else {
        pool_.resize(at + kept);
        e = (static_cast<std::uint32_t>(kept) << kCountShift) | static_cast<std::uint32_t>(at) |
            (kept > kCrowded ? kDeeper : 0);
    }
    cells_[level][key] = e;
    if (level >= kLookup) filled_[level - kLookup].push_back(static_cast<std::uint32_t>(key));
    return e;
}

}  // namespace capture
