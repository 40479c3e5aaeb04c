#include "capture/core/palette.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace capture {

namespace {

constexpr int kSide = 33;  // 32 cells plus the zero plane of the cumulative sums
constexpr int kCells = kSide * kSide * kSide;

constexpr int At(int r, int g, int b) { return (r * kSide + g) * kSide + b; }

// Distinct colours a survey keeps before it gives up on the exact colours: the cuts over
// them take a few passes over the list each.
constexpr std::size_t kMaxListed = 8192;
constexpr int kSlotBits = 14;  // twice as many slots
constexpr std::uint32_t kSlotMask = (1u << kSlotBits) - 1;
// A survey finds runs with branches while a piece has fewer changes (each a mispredicted
// branch) than 1 in this many pixels, counting skipped pixels thrice: they cost the branches
// little, as they come in stretches, and the work without branches as much as any.
constexpr std::size_t kBranchyBelow = 8;

std::uint32_t SlotOf(std::uint32_t colour) { return (colour * 2654435761u) >> (32 - kSlotBits); }

enum Dir { kRed, kGreen, kBlue };

// A histogram cell's word: its pixels in bits 0-9, the sums of their red, green and blue low
// bits in 10-21, 22-33 and 34-45, and the sum of those bits' squares in 46-63. The top bit of
// each field is its guard: a pixel adds less than half a field's range, so while no guard is
// set no field can overflow.
constexpr int kAtR = 10, kAtG = 22, kAtB = 34, kAtSquares = 46;
constexpr std::uint64_t kGuards = (1ull << (kAtR - 1)) | (1ull << (kAtG - 1)) |
                                  (1ull << (kAtB - 1)) | (1ull << (kAtSquares - 1)) | (1ull << 63);

// What each channel's value adds to its cell's word (red counts the pixel) and to the index of
// the cell's first word, and a mask byte's word of ones for a pixel that is counted.
struct Adds {
    std::uint64_t r[256], g[256], b[256], on[256];
    std::uint32_t cellR[256], cellG[256], cellB[256];
};

constexpr Adds MakeAdds() {
    Adds a{};
    for (unsigned v = 0; v < 256; ++v) {
        const std::uint64_t low = v & 7, square = low * low << kAtSquares;
        a.r[v] = 1 + (low << kAtR) + square;
        a.g[v] = (low << kAtG) + square;
        a.b[v] = (low << kAtB) + square;
        a.on[v] = v != 0 ? ~std::uint64_t{0} : 0;
        a.cellR[v] = (v >> 3) << 11;
        a.cellG[v] = (v >> 3) << 6;
        a.cellB[v] = (v >> 3) << 1;
    }
    return a;
}

constexpr Adds kAdds = MakeAdds();

}  // namespace

PaletteBuilder::PaletteBuilder()
    : cells_(2 * 32 * 32 * 32),
      wide_(32 * 32 * 32),
      spilled_(32 * 32),
      wt_(kCells),
      mr_(kCells),
      mg_(kCells),
      mb_(kCells),
      m2_(kCells),
      slots_(std::size_t{1} << kSlotBits) {
    Clear();
}

void PaletteBuilder::Clear() {
    if (histogram_) {  // untouched by pictures that were listed
        std::fill(cells_.begin(), cells_.end(), 0);
        for (std::size_t row = 0; row < spilled_.size(); ++row)
            for (std::uint32_t bits = spilled_[row]; bits != 0; bits &= bits - 1)
                wide_[row * 32 + static_cast<unsigned>(std::countr_zero(bits))] = Wide{};
        std::fill(spilled_.begin(), spilled_.end(), 0);
        histogram_ = false;
    }
    counted_ = 0;
    surveyed_ = overflow_ = false;
    surveyedPixels_ = 0;
    if (listed_ > 0) std::fill(slots_.begin(), slots_.end(), Slot{});
    listed_ = 0;
}

void PaletteBuilder::Survey(const std::uint8_t* rgb, std::size_t count, const std::uint8_t* only) {
    surveyed_ = true;
    // A piece at a time: first its runs of one colour among the pixels that count, then one
    // look in the listing per run. Where runs are short or skipped pixels many, as in a noisy
    // frame of changes, the runs are found without branches; elsewhere branches that go the
    // same way most of the time cost less.
    constexpr std::size_t kPiece = 256;
    std::uint32_t colours[kPiece + 1], pixels[kPiece + 1];
    for (std::size_t start = 0; start < count && !overflow_; start += kPiece) {
        const std::size_t n = std::min(kPiece, count - start);
        const std::uint8_t* const piece = rgb + 3 * start;
        std::size_t changes = 0;  // runs started, and skipped pixels after drawn ones
        std::size_t runs;
        if (only)
            runs = surveyBranches_
                       ? Runs<true, true>(piece, n, only + start, colours, pixels, changes)
                       : Runs<true, false>(piece, n, only + start, colours, pixels, changes);
        else
            runs = surveyBranches_
                       ? Runs<false, true>(piece, n, nullptr, colours, pixels, changes)
                       : Runs<false, false>(piece, n, nullptr, colours, pixels, changes);
        std::size_t drawn = 0;
        for (std::size_t k = 1; k <= runs; ++k) {
            const std::uint32_t key = colours[k];
            std::uint32_t i = SlotOf(key);
            while (int{slots_[i].colour != 0} & int{slots_[i].colour != key})
                i = (i + 1) & kSlotMask;
            Slot& slot = slots_[i];
            // New colours come often: no branch for them either.
            listed_ += slot.colour == 0;
            if (listed_ > kMaxListed) {
                overflow_ = true;  // the histogram it is, then
                break;
            }
            slot.colour = key;
            slot.count += pixels[k];
            drawn += pixels[k];
        }
        surveyedPixels_ += drawn;
        surveyBranches_ = changes * kBranchyBelow < n + 2 * (n - drawn);
    }
}

// The runs of one colour (colour + 1) among the pixels that count, and their lengths, in
// places 1 to the number returned (place 0 gets what came before the first: nothing); a
// skipped pixel does not end a run. Adds to changes the runs and the skipped pixels that
// follow a drawn one.
template <bool kMasked, bool kBranches>
std::size_t PaletteBuilder::Runs(const std::uint8_t* rgb, std::size_t count,
                                 const std::uint8_t* only, std::uint32_t* colours,
                                 std::uint32_t* pixels, std::size_t& changes) {
    std::size_t runs = 0, gaps = 0;
    std::uint32_t run = 0, length = 0;  // 0 is no colour: the first pixel that counts starts a run
    std::uint32_t drawn = 1;            // whether the pixel before was
    for (std::size_t i = 0; i < count; ++i) {
        if constexpr (kBranches) {
            if (kMasked && !only[i]) {
                gaps += drawn;
                drawn = 0;
                // Skipped pixels come in long stretches too: eight at a look.
                for (std::uint64_t eight; i + 8 < count; i += 8) {
                    std::memcpy(&eight, only + i + 1, 8);
                    if (eight != 0) break;
                }
                continue;
            }
            drawn = 1;
        }
        const std::uint8_t* p = rgb + 3 * i;
        const std::uint32_t key =
            ((std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]) + 1;
        if constexpr (kBranches) {
            if (key == run) {
                ++length;
                continue;
            }
            colours[runs] = run;
            pixels[runs] = length;
            ++runs;
            run = key;
            length = 1;
        } else {
            const std::uint32_t on = kMasked ? only[i] != 0 : 1;
            if constexpr (kMasked) {
                gaps += drawn & ~on;
                drawn = on;
            }
            const std::uint32_t starts = on & (key != run);
            // The run so far goes at runs; it stays there once the next one starts.
            colours[runs] = run;
            pixels[runs] = length;
            runs += starts;
            length = (length & (starts - 1)) + on;
            run = starts ? key : run;
        }
    }
    colours[runs] = run;
    pixels[runs] = length;
    changes += runs + gaps;
    return runs;
}

void PaletteBuilder::AddPixels(const std::uint8_t* rgb, std::size_t count,
                               const std::uint8_t* only) {
    histogram_ = true;
    if (only)
        Count<true>(rgb, count, only);
    else
        Count<false>(rgb, count, only);
}

// Skipped pixels add nothing to their cell rather than branch: drawn and skipped pixels mix
// freely in a frame of changes.
template <bool kMasked>
void PaletteBuilder::Count(const std::uint8_t* rgb, std::size_t count, const std::uint8_t* only) {
    std::uint64_t* const words = cells_.data();
    // Neighbours often share a cell: alternate pixels add to the cell's two words, so that
    // each add waits less for the one before.
    auto add = [&](std::size_t i, unsigned word) {
        const std::uint8_t* p = rgb + 3 * i;
        const unsigned r = p[0], g = p[1], b = p[2];
        std::uint64_t a = kAdds.r[r] + kAdds.g[g] + kAdds.b[b];
        if constexpr (kMasked) a &= kAdds.on[only[i]];
        word += kAdds.cellR[r] + kAdds.cellG[g] + kAdds.cellB[b];
        const std::uint64_t v = words[word] + a;
        words[word] = v;
        if (v & kGuards) [[unlikely]]
            Spill(word);
    };
    std::size_t i = 0;
    for (; i + 1 < count; i += 2) {
        add(i, 0);
        add(i + 1, 1);
    }
    if (i < count) add(i, 0);
    std::size_t drawn = count;
    if constexpr (kMasked) {
        drawn = 0;
        for (std::size_t i = 0; i < count;) {  // in bytes, that many at a time
            const std::size_t end = std::min(count, i + 240);
            std::uint8_t n = 0;
            for (; i < end; ++i) n = static_cast<std::uint8_t>(n + (only[i] != 0));
            drawn += n;
        }
    }
    counted_ += drawn;
}

void PaletteBuilder::Spill(unsigned word) {
    const std::uint64_t v = cells_[word];
    const unsigned cell = word >> 1;
    Wide& s = wide_[cell];
    s.w += v & ((1u << kAtR) - 1);
    s.r += (v >> kAtR) & ((1u << (kAtG - kAtR)) - 1);
    s.g += (v >> kAtG) & ((1u << (kAtB - kAtG)) - 1);
    s.b += (v >> kAtB) & ((1u << (kAtSquares - kAtB)) - 1);
    s.s2 += v >> kAtSquares;
    cells_[word] = 0;
    spilled_[cell >> 5] |= 1u << (cell & 31);
}

// Turns the cell counts into sums over the box from the origin to each cell (the zero planes
// in front stay zero).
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
            const unsigned row = static_cast<unsigned>((r - 1) * 32 + g - 1);
            const std::uint64_t* cell = &cells_[row * 64];
            const std::uint32_t spilled = spilled_[row];
            // The cell's lowest values: its pixels' values are these plus the low bits.
            const std::uint64_t r0 = 8u * (r - 1), g0 = 8u * (g - 1);
            for (int b = 1; b < kSide; ++b) {
                const int k = At(r, g, b);
                // Below its guards each field of a word holds less than half its room: the
                // two words' sum is the cell's word.
                const std::uint64_t v = cell[2 * b - 2] + cell[2 * b - 1];
                const bool wide = spilled >> (b - 1) & 1;
                std::uint64_t n = 0, sr = 0, sg = 0, sb = 0, s2 = 0;
                if (v != 0 || wide) {  // most cells are empty
                    n = v & ((1u << kAtR) - 1);
                    sr = (v >> kAtR) & ((1u << (kAtG - kAtR)) - 1);
                    sg = (v >> kAtG) & ((1u << (kAtB - kAtG)) - 1);
                    sb = (v >> kAtB) & ((1u << (kAtSquares - kAtB)) - 1);
                    s2 = v >> kAtSquares;
                    if (wide) {
                        const Wide& s = wide_[row * 32 + static_cast<unsigned>(b - 1)];
                        n += s.w;
                        sr += s.r;
                        sg += s.g;
                        sb += s.b;
                        s2 += s.s2;
                    }
                    // (c0 + low)^2 = c0^2 + 2 c0 low + low^2, summed over the pixels.
                    const std::uint64_t b0 = 8u * (b - 1);
                    s2 += (r0 * r0 + g0 * g0 + b0 * b0) * n + 2 * (r0 * sr + g0 * sg + b0 * sb);
                    sr += r0 * n;
                    sg += g0 * n;
                    sb += b0 * n;
                }
                lw += static_cast<std::int64_t>(n);
                lr += static_cast<std::int64_t>(sr);
                lg += static_cast<std::int64_t>(sg);
                lb += static_cast<std::int64_t>(sb);
                l2 += static_cast<double>(s2);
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
            return m[At(pos, g1, b1)] - m[At(pos, g1, b0)] - m[At(pos, g0, b1)] +
                   m[At(pos, g0, b0)];
        case kGreen:
            return m[At(r1, pos, b1)] - m[At(r1, pos, b0)] - m[At(r0, pos, b1)] +
                   m[At(r0, pos, b0)];
        default:
            return m[At(r1, g1, pos)] - m[At(r1, g0, pos)] - m[At(r0, g1, pos)] +
                   m[At(r0, g0, pos)];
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

void PaletteBuilder::Sum(Span& span) const {
    span.w = 0;
    span.s[0] = span.s[1] = span.s[2] = 0;
    for (std::size_t i = span.begin; i < span.end; ++i) {
        const Listing& c = listing_[i];
        const double n = c.n;
        span.w += n;
        for (int k = 0; k < 3; ++k) span.s[k] += n * c.v[k];
    }
    FindCut(span);
}

// Wu's cut on exact colours: along the channel and at the value where the two halves' sums
// of squared means, and so the error removed, are largest.
void PaletteBuilder::FindCut(Span& a) const {
    a.gain = 0;
    a.dir = -1;
    if (a.end - a.begin < 2) return;
    const double whole = (a.s[0] * a.s[0] + a.s[1] * a.s[1] + a.s[2] * a.s[2]) / a.w;
    for (int dir = 0; dir < 3; ++dir) {
        double w[256] = {}, s[256][3] = {};
        int lo = 255, hi = 0;
        for (std::size_t i = a.begin; i < a.end; ++i) {
            const Listing& c = listing_[i];
            const int v = c.v[dir];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            w[v] += c.n;
            for (int k = 0; k < 3; ++k) s[v][k] += static_cast<double>(c.n) * c.v[k];
        }
        double lw = 0, ls[3] = {0, 0, 0};
        for (int v = lo; v < hi; ++v) {  // the lower half holds lo .. v
            lw += w[v];
            for (int k = 0; k < 3; ++k) ls[k] += s[v][k];
            if (lw <= 0) continue;
            const double uw = a.w - lw;
            if (uw <= 0) break;
            const double u0 = a.s[0] - ls[0], u1 = a.s[1] - ls[1], u2 = a.s[2] - ls[2];
            const double t = (ls[0] * ls[0] + ls[1] * ls[1] + ls[2] * ls[2]) / lw +
                             (u0 * u0 + u1 * u1 + u2 * u2) / uw - whole;
            if (t > a.gain) {
                a.gain = t;
                a.dir = dir;
                a.cut = v;
            }
        }
    }
}

void PaletteBuilder::Split(Span& a, Span& b) {
    const int dir = a.dir, cut = a.cut;
    const auto mid = std::partition(listing_.begin() + static_cast<std::ptrdiff_t>(a.begin),
                                    listing_.begin() + static_cast<std::ptrdiff_t>(a.end),
                                    [&](const Listing& c) { return c.v[dir] <= cut; });
    b.begin = static_cast<std::size_t>(mid - listing_.begin());
    b.end = a.end;
    a.end = b.begin;
    Sum(a);
    Sum(b);
}

std::vector<imaging::GifColor> PaletteBuilder::BuildListed(int maxColours) {
    listing_.clear();
    for (const Slot& slot : slots_) {
        if (slot.colour == 0) continue;
        const std::uint32_t c = slot.colour - 1;
        listing_.push_back({{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                             static_cast<std::uint8_t>(c)},
                            slot.count});
    }
    std::vector<imaging::GifColor> palette;
    if (listing_.empty()) return {imaging::GifColor{}};
    std::vector<Span> spans(1);
    spans[0].begin = 0;
    spans[0].end = listing_.size();
    Sum(spans[0]);
    // Always the cut that removes the most error, wherever it is.
    while (static_cast<int>(spans.size()) < maxColours) {
        std::size_t best = 0;
        for (std::size_t k = 1; k < spans.size(); ++k)
            if (spans[k].gain > spans[best].gain) best = k;
        if (spans[best].dir < 0) break;
        Span next{};
        Split(spans[best], next);
        spans.push_back(next);
    }
    palette.reserve(spans.size());
    for (const Span& sp : spans) {
        auto mean = [&sp](double sum) {
            return static_cast<std::uint8_t>(std::clamp(std::floor(sum / sp.w + 0.5), 0.0, 255.0));
        };
        palette.push_back({mean(sp.s[0]), mean(sp.s[1]), mean(sp.s[2])});
    }
    return palette;
}

std::vector<imaging::GifColor> PaletteBuilder::Build(int maxColours) {
    maxColours = std::clamp(maxColours, 1, 256);
    if (Listed()) return BuildListed(maxColours);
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
