#include "capture/core/colour_map.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

namespace capture {

namespace {
// How far a colour of a 4 x 4 x 4 grid cell can be from the point the cell is searched at.
const double kReach = std::sqrt(3.0 * 2 * 2);
}  // namespace

ColourMap::ColourMap() : cache_(1u << 18, 0) {}

void ColourMap::SetPalette(const imaging::GifColor* palette, int size) {
    std::vector<int> order(size);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return palette[a].g < palette[b].g; });
    g_.resize(size);
    r_.resize(size);
    b_.resize(size);
    index_.resize(size);
    for (int i = 0; i < size; ++i) {
        const imaging::GifColor& c = palette[order[i]];
        g_[i] = c.g;
        r_[i] = c.r;
        b_[i] = c.b;
        index_[i] = order[i];
    }
    if (++generation_ > 127) {
        std::fill(cache_.begin(), cache_.end(), 0);
        generation_ = 1;
    }
}

int ColourMap::Search(int r, int g, int b, int* bestDistance, int* secondDistance) const {
    const int n = static_cast<int>(g_.size());
    int best = INT_MAX, second = INT_MAX, bestIndex = 0;
    auto consider = [&](int i) {
        const int dr = r_[i] - r, dg = g_[i] - g, db = b_[i] - b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < best || (d == best && index_[i] < bestIndex)) {
            second = best;
            best = d;
            bestIndex = index_[i];
        } else if (d < second) {
            second = d;
        }
    };
    // Walk outwards from the first colour at or above g; a side ends once its green
    // difference alone reaches what still matters.
    int up = static_cast<int>(std::lower_bound(g_.begin(), g_.end(), g) - g_.begin());
    int down = up - 1;
    const bool wantSecond = secondDistance != nullptr;
    while (up < n || down >= 0) {
        const int bound = wantSecond ? second : best;
        if (up < n) {
            const int dg = g_[up] - g;
            if (dg * dg > bound)
                up = n;
            else
                consider(up++);
        }
        if (down >= 0) {
            const int dg = g - g_[down];
            if (dg * dg > (wantSecond ? second : best))
                down = -1;
            else
                consider(down--);
        }
    }
    if (bestDistance) *bestDistance = best;
    if (secondDistance) *secondDistance = second;
    return bestIndex;
}

std::uint16_t ColourMap::Fill(int key) {
    // A point of the cell (4k + 2 on each side, at most 2 from any of its values).
    const int r = ((key >> 12) << 2) + 2;
    const int g = (((key >> 6) & 63) << 2) + 2;
    const int b = ((key & 63) << 2) + 2;
    int best = 0, second = INT_MAX;
    const int index = Search(r, g, b, &best, &second);
    // Every colour of the cell is within h of that point, so its nearest palette colour is
    // the same one when the second nearest is more than 2h further away.
    const bool unique = second == INT_MAX ||
                        std::sqrt(static_cast<double>(second)) -
                                std::sqrt(static_cast<double>(best)) >
                            2 * kReach;
    const auto e =
        static_cast<std::uint16_t>((generation_ << 9) | (unique ? 0 : kAmbiguous) | index);
    cache_[key] = e;
    return e;
}

}  // namespace capture
