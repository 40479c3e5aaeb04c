#include "capture/core/palette.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace capture {

namespace {

constexpr int kSide = 33;  // 32 cells plus the zero plane of the cumulative sums
constexpr int kCells = kSide * kSide * kSide;

constexpr int At(int r, int g, int b) { return (r * kSide + g) * kSide + b; }

enum Dir { kRed, kGreen, kBlue };

const std::array<double, 256> kSquares = [] {
    std::array<double, 256> s{};
    for (int i = 0; i < 256; ++i) s[i] = static_cast<double>(i) * i;
    return s;
}();

}  // namespace

PaletteBuilder::PaletteBuilder()
    : wt_(kCells), mr_(kCells), mg_(kCells), mb_(kCells), m2_(kCells) {}

void PaletteBuilder::Clear() {
    std::fill(wt_.begin(), wt_.end(), 0);
    std::fill(mr_.begin(), mr_.end(), 0);
    std::fill(mg_.begin(), mg_.end(), 0);
    std::fill(mb_.begin(), mb_.end(), 0);
    std::fill(m2_.begin(), m2_.end(), 0.0);
    counted_ = 0;
}

void PaletteBuilder::AddPixels(const std::uint8_t* rgb, std::size_t count,
                               const std::uint8_t* only) {
    for (std::size_t i = 0; i < count; ++i, rgb += 3) {
        if (only && !only[i]) continue;
        const int r = rgb[0], g = rgb[1], b = rgb[2];
        const int k = At((r >> 3) + 1, (g >> 3) + 1, (b >> 3) + 1);
        ++wt_[k];
        mr_[k] += r;
        mg_[k] += g;
        mb_[k] += b;
        m2_[k] += kSquares[r] + kSquares[g] + kSquares[b];
        ++counted_;
    }
}

// Turns the cell counts into sums over the box from the origin to each cell.
void PaletteBuilder::Moments() {
    std::array<std::int64_t, kSide> aw, ar, ag, ab;
    std::array<double, kSide> a2;
    for (int r = 1; r < kSide; ++r) {
        aw.fill(0);
        ar.fill(0);
        ag.fill(0);
        ab.fill(0);
        a2.fill(0);
        for (int g = 1; g < kSide; ++g) {
            std::int64_t lw = 0, lr = 0, lg = 0, lb = 0;
            double l2 = 0;
            for (int b = 1; b < kSide; ++b) {
                const int k = At(r, g, b);
                lw += wt_[k];
                lr += mr_[k];
                lg += mg_[k];
                lb += mb_[k];
                l2 += m2_[k];
                aw[b] += lw;
                ar[b] += lr;
                ag[b] += lg;
                ab[b] += lb;
                a2[b] += l2;
                const int p = At(r - 1, g, b);
                wt_[k] = wt_[p] + aw[b];
                mr_[k] = mr_[p] + ar[b];
                mg_[k] = mg_[p] + ag[b];
                mb_[k] = mb_[p] + ab[b];
                m2_[k] = m2_[p] + a2[b];
            }
        }
    }
}

namespace {

template <class T>
T Volume(const std::vector<T>& m, int r0, int r1, int g0, int g1, int b0, int b1) {
    return m[At(r1, g1, b1)] - m[At(r1, g1, b0)] - m[At(r1, g0, b1)] + m[At(r1, g0, b0)] -
           m[At(r0, g1, b1)] + m[At(r0, g1, b0)] + m[At(r0, g0, b1)] - m[At(r0, g0, b0)];
}

// The part of a box's sum that does not depend on where it is cut along dir.
template <class T>
T Bottom(const std::vector<T>& m, int r0, int r1, int g0, int g1, int b0, int b1, int dir) {
    switch (dir) {
        case kRed:
            return -m[At(r0, g1, b1)] + m[At(r0, g1, b0)] + m[At(r0, g0, b1)] - m[At(r0, g0, b0)];
        case kGreen:
            return -m[At(r1, g0, b1)] + m[At(r1, g0, b0)] + m[At(r0, g0, b1)] - m[At(r0, g0, b0)];
        default:
            return -m[At(r1, g1, b0)] + m[At(r1, g0, b0)] + m[At(r0, g1, b0)] - m[At(r0, g0, b0)];
    }
}

// The rest of the sum for a cut at pos along dir.
template <class T>
T Top(const std::vector<T>& m, int r0, int r1, int g0, int g1, int b0, int b1, int dir, int pos) {
    switch (dir) {
        case kRed:
            return m[At(pos, g1, b1)] - m[At(pos, g1, b0)] - m[At(pos, g0, b1)] + m[At(pos, g0, b0)];
        case kGreen:
            return m[At(r1, pos, b1)] - m[At(r1, pos, b0)] - m[At(r0, pos, b1)] + m[At(r0, pos, b0)];
        default:
            return m[At(r1, g1, pos)] - m[At(r1, g0, pos)] - m[At(r0, g1, pos)] + m[At(r0, g0, pos)];
    }
}

}  // namespace

double PaletteBuilder::Variance(const Box& c) const {
    const double dr = static_cast<double>(Volume(mr_, c.r0, c.r1, c.g0, c.g1, c.b0, c.b1));
    const double dg = static_cast<double>(Volume(mg_, c.r0, c.r1, c.g0, c.g1, c.b0, c.b1));
    const double db = static_cast<double>(Volume(mb_, c.r0, c.r1, c.g0, c.g1, c.b0, c.b1));
    const double w = static_cast<double>(Volume(wt_, c.r0, c.r1, c.g0, c.g1, c.b0, c.b1));
    const double xx = Volume(m2_, c.r0, c.r1, c.g0, c.g1, c.b0, c.b1);
    if (w <= 0) return 0;
    return xx - (dr * dr + dg * dg + db * db) / w;
}

double PaletteBuilder::Maximize(const Box& c, int dir, int first, int last, int* cut,
                                std::int64_t wr, std::int64_t wg, std::int64_t wb,
                                std::int64_t ww) const {
    const std::int64_t br = Bottom(mr_, c.r0, c.r1, c.g0, c.g1, c.b0, c.b1, dir);
    const std::int64_t bg = Bottom(mg_, c.r0, c.r1, c.g0, c.g1, c.b0, c.b1, dir);
    const std::int64_t bb = Bottom(mb_, c.r0, c.r1, c.g0, c.g1, c.b0, c.b1, dir);
    const std::int64_t bw = Bottom(wt_, c.r0, c.r1, c.g0, c.g1, c.b0, c.b1, dir);
    double best = 0;
    *cut = -1;
    for (int i = first; i < last; ++i) {
        std::int64_t hr = br + Top(mr_, c.r0, c.r1, c.g0, c.g1, c.b0, c.b1, dir, i);
        std::int64_t hg = bg + Top(mg_, c.r0, c.r1, c.g0, c.g1, c.b0, c.b1, dir, i);
        std::int64_t hb = bb + Top(mb_, c.r0, c.r1, c.g0, c.g1, c.b0, c.b1, dir, i);
        std::int64_t hw = bw + Top(wt_, c.r0, c.r1, c.g0, c.g1, c.b0, c.b1, dir, i);
        if (hw == 0) continue;  // the lower half is empty
        double t = (static_cast<double>(hr) * hr + static_cast<double>(hg) * hg +
                    static_cast<double>(hb) * hb) /
                   static_cast<double>(hw);
        hr = wr - hr;
        hg = wg - hg;
        hb = wb - hb;
        hw = ww - hw;
        if (hw == 0) continue;  // the upper half is empty
        t += (static_cast<double>(hr) * hr + static_cast<double>(hg) * hg +
              static_cast<double>(hb) * hb) /
             static_cast<double>(hw);
        if (t > best) {
            best = t;
            *cut = i;
        }
    }
    return best;
}

bool PaletteBuilder::Cut(Box& a, Box& b) {
    const std::int64_t wr = Volume(mr_, a.r0, a.r1, a.g0, a.g1, a.b0, a.b1);
    const std::int64_t wg = Volume(mg_, a.r0, a.r1, a.g0, a.g1, a.b0, a.b1);
    const std::int64_t wb = Volume(mb_, a.r0, a.r1, a.g0, a.g1, a.b0, a.b1);
    const std::int64_t ww = Volume(wt_, a.r0, a.r1, a.g0, a.g1, a.b0, a.b1);
    int cutR, cutG, cutB;
    const double maxR = Maximize(a, kRed, a.r0 + 1, a.r1, &cutR, wr, wg, wb, ww);
    const double maxG = Maximize(a, kGreen, a.g0 + 1, a.g1, &cutG, wr, wg, wb, ww);
    const double maxB = Maximize(a, kBlue, a.b0 + 1, a.b1, &cutB, wr, wg, wb, ww);
    int dir;
    if (maxR >= maxG && maxR >= maxB) {
        dir = kRed;
        if (cutR < 0) return false;  // the box cannot be split
    } else if (maxG >= maxR && maxG >= maxB) {
        dir = kGreen;
    } else {
        dir = kBlue;
    }
    b.r1 = a.r1;
    b.g1 = a.g1;
    b.b1 = a.b1;
    switch (dir) {
        case kRed:
            b.r0 = a.r1 = cutR;
            b.g0 = a.g0;
            b.b0 = a.b0;
            break;
        case kGreen:
            b.g0 = a.g1 = cutG;
            b.r0 = a.r0;
            b.b0 = a.b0;
            break;
        default:
            b.b0 = a.b1 = cutB;
            b.r0 = a.r0;
            b.g0 = a.g0;
            break;
    }
    a.vol = (a.r1 - a.r0) * (a.g1 - a.g0) * (a.b1 - a.b0);
    b.vol = (b.r1 - b.r0) * (b.g1 - b.g0) * (b.b1 - b.b0);
    return true;
}

std::vector<imaging::GifColor> PaletteBuilder::Build(int maxColours) {
    maxColours = std::clamp(maxColours, 1, 256);
    if (counted_ == 0) return {imaging::GifColor{}};
    Moments();
    std::vector<Box> boxes(maxColours);
    std::vector<double> vv(maxColours, 0.0);
    boxes[0] = {0, kSide - 1, 0, kSide - 1, 0, kSide - 1, 0};
    int n = 1;
    int next = 0;
    while (n < maxColours) {
        if (Cut(boxes[next], boxes[n])) {
            vv[next] = boxes[next].vol > 1 ? Variance(boxes[next]) : 0.0;
            vv[n] = boxes[n].vol > 1 ? Variance(boxes[n]) : 0.0;
            ++n;
        } else {
            vv[next] = 0.0;  // never try this box again
        }
        next = 0;
        double best = vv[0];
        for (int k = 1; k < n; ++k)
            if (vv[k] > best) {
                best = vv[k];
                next = k;
            }
        if (best <= 0.0) break;
    }
    std::vector<imaging::GifColor> palette;
    palette.reserve(n);
    for (int k = 0; k < n; ++k) {
        const Box& c = boxes[k];
        const std::int64_t w = Volume(wt_, c.r0, c.r1, c.g0, c.g1, c.b0, c.b1);
        if (w <= 0) continue;
        auto mean = [w](std::int64_t s) {
            return static_cast<std::uint8_t>(std::clamp<std::int64_t>((s + w / 2) / w, 0, 255));
        };
        palette.push_back({mean(Volume(mr_, c.r0, c.r1, c.g0, c.g1, c.b0, c.b1)),
                           mean(Volume(mg_, c.r0, c.r1, c.g0, c.g1, c.b0, c.b1)),
                           mean(Volume(mb_, c.r0, c.r1, c.g0, c.g1, c.b0, c.b1))});
    }
    if (palette.empty()) palette.push_back({});
    return palette;
}

}  // namespace capture
