#include "capture/core/colour_map.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace capture {

namespace {
// How many fellows each colour keeps: enough that a walk almost never runs past the list.
constexpr int kFellows = 48;
// How far a colour of a cell can be from the cell's centre, in units of half a step:
// 1.5 steps on each side.
const double kReach2 = 3.0 * std::sqrt(3.0);
}  // namespace

ColourMap::ColourMap() : cache_(1u << 18, 0) {}

void ColourMap::SetPalette(const imaging::GifColor* palette, int size) {
    size_ = size;
    r_.resize(size);
    g_.resize(size);
    b_.resize(size);
    for (int i = 0; i < size; ++i) {
        r_[i] = palette[i].r;
        g_[i] = palette[i].g;
        b_[i] = palette[i].b;
    }
    fellows_ = std::min(size - 1, kFellows);
    everyFellow_ = fellows_ == size - 1;
    fellow_.resize(static_cast<std::size_t>(size) * fellows_);
    std::vector<Fellow> all(size > 0 ? size - 1 : 0);
    for (int i = 0; i < size; ++i) {
        int k = 0;
        for (int j = 0; j < size; ++j) {
            if (j == i) continue;
            const int dr = r_[i] - r_[j], dg = g_[i] - g_[j], db = b_[i] - b_[j];
            all[k++] = {dr * dr + dg * dg + db * db, j};
        }
        auto less = [](const Fellow& a, const Fellow& b) {
            return a.distance < b.distance || (a.distance == b.distance && a.index < b.index);
        };
        if (fellows_ < k) std::nth_element(all.begin(), all.begin() + fellows_, all.end(), less);
        std::sort(all.begin(), all.begin() + fellows_, less);
        std::copy(all.begin(), all.begin() + fellows_,
                  fellow_.begin() + static_cast<std::ptrdiff_t>(i) * fellows_);
    }
    sorted_.resize(size);
    for (int i = 0; i < size; ++i) sorted_[i] = i;
    std::stable_sort(sorted_.begin(), sorted_.end(), [&](int a, int b) { return g_[a] < g_[b]; });
    sg_.resize(size);
    for (int i = 0; i < size; ++i) sg_[i] = g_[sorted_[i]];
    lastCentre_ = 0;
    pool_.clear();
    if (++generation_ > 255) {
        std::fill(cache_.begin(), cache_.end(), 0);
        generation_ = 1;
    }
}

int ColourMap::Search(int r, int g, int b) const {
    int best = INT_MAX, index = 0;
    for (int i = 0; i < size_; ++i) {
        const int dr = r_[i] - r, dg = g_[i] - g, db = b_[i] - b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            index = i;
        }
    }
    return index;
}

int ColourMap::Walk(int guess, int x, int y, int z, int shift, int* distance) const {
    auto dist = [&](int i) {
        const int dr = (r_[i] << shift) - x, dg = (g_[i] << shift) - y, db = (b_[i] << shift) - z;
        return dr * dr + dg * dg + db * db;
    };
    int index = guess, best = dist(guess);
    // Whatever is nearer than the current colour is within twice its distance of it; on
    // finding one, go on from there, with a shorter reach.
    for (bool moved = true; moved;) {
        moved = false;
        const long long reach = 4LL * best;
        const Fellow* f = fellow_.data() + static_cast<std::ptrdiff_t>(index) * fellows_;
        int k = 0;
        for (; k < fellows_; ++k) {
            if ((static_cast<long long>(f[k].distance) << (2 * shift)) > reach) break;
            const int d = dist(f[k].index);
            if (d < best || (d == best && f[k].index < index)) {
                best = d;
                index = f[k].index;
                moved = true;
                break;
            }
        }
        if (!moved && k == fellows_ && !everyFellow_) {
            // Past the fellows kept: every colour close enough in green.
            const int gs = y >> shift;
            int up = static_cast<int>(std::lower_bound(sg_.begin(), sg_.end(), gs) - sg_.begin());
            int down = up - 1;
            auto visit = [&](int at) {
                const int i = sorted_[at];
                const int d = dist(i);
                if (d < best || (d == best && i < index)) {
                    best = d;
                    index = i;
                }
            };
            while (up < size_ || down >= 0) {
                if (up < size_) {
                    const long long dg = (static_cast<long long>(sg_[up]) << shift) - y;
                    if (dg * dg > best)
                        up = size_;
                    else
                        visit(up++);
                }
                if (down >= 0) {
                    const long long dg = y - (static_cast<long long>(sg_[down]) << shift);
                    if (dg * dg > best)
                        down = -1;
                    else
                        visit(down--);
                }
            }
        }
    }
    *distance = best;
    return index;
}

std::uint32_t ColourMap::Fill(int key) {
    // The cell's colours are lo .. lo + 3 on each side; its centre (in half steps) is x, y, z.
    const int r0 = (key >> 12) << 2, g0 = ((key >> 6) & 63) << 2, b0 = (key & 63) << 2;
    const int x = 2 * r0 + 3, y = 2 * g0 + 3, z = 2 * b0 + 3;
    int d1 = 0;
    const int c1 = size_ > 0 ? Walk(lastCentre_, x, y, z, 1, &d1) : 0;
    lastCentre_ = c1;
    // A colour can be nearest somewhere in the cell only when it is within d1 + 2 reach of
    // the centre; such a colour is within 2 d1 + 2 reach of c1.
    const double near = std::sqrt(static_cast<double>(d1));
    const double limit = near + 2 * kReach2;
    const double fellowLimit = (near + limit) / 2;  // in whole steps
    found_.clear();
    found_.push_back(c1);
    const Fellow* f = fellow_.data() + static_cast<std::ptrdiff_t>(c1) * fellows_;
    int k = 0;
    for (; k < fellows_; ++k) {
        if (std::sqrt(static_cast<double>(f[k].distance)) > fellowLimit) break;
        const int i = f[k].index;
        const int dr = (r_[i] << 1) - x, dg = (g_[i] << 1) - y, db = (b_[i] << 1) - z;
        if (std::sqrt(static_cast<double>(dr * dr + dg * dg + db * db)) <= limit)
            found_.push_back(i);
    }
    std::uint32_t e;
    if (k == fellows_ && !everyFellow_) {
        e = kWalk | static_cast<std::uint32_t>(c1);  // more than the fellows kept: walk
    } else {
        // Closer: no candidate's nearest point of the cell may be further than the furthest
        // point of the cell is from another candidate.
        auto gap = [](int v, int lo) { return v < lo ? lo - v : (v > lo + 3 ? v - lo - 3 : 0); };
        auto far = [](int v, int lo) { return std::max(v - lo, lo + 3 - v); };
        int bound = INT_MAX;
        for (const int i : found_) {
            const int fr = far(r_[i], r0), fg = far(g_[i], g0), fb = far(b_[i], b0);
            bound = std::min(bound, fr * fr + fg * fg + fb * fb);
        }
        int kept = 0;
        for (const int i : found_) {
            const int nr = gap(r_[i], r0), ng = gap(g_[i], g0), nb = gap(b_[i], b0);
            if (nr * nr + ng * ng + nb * nb <= bound) found_[kept++] = i;
        }
        found_.resize(kept);
        if (kept == 1) {
            e = static_cast<std::uint32_t>(found_[0]);
        } else if (pool_.size() + kept + 1 > kOffset) {
            e = kWalk | static_cast<std::uint32_t>(c1);
        } else {
            std::sort(found_.begin(), found_.end());
            e = kList | static_cast<std::uint32_t>(pool_.size());
            pool_.push_back({0, 0, 0, static_cast<std::uint8_t>(kept)});
            for (const int i : found_)
                pool_.push_back({static_cast<std::uint8_t>(r_[i]), static_cast<std::uint8_t>(g_[i]),
                                 static_cast<std::uint8_t>(b_[i]), static_cast<std::uint8_t>(i)});
        }
    }
    e |= generation_ << 24;
    cache_[key] = e;
    return e;
}

}  // namespace capture
