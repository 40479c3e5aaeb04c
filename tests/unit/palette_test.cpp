// The colour reduction: Wu's palette and the nearest-colour map the dithering runs on.

#include "capture/core/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "capture/core/colour_map.h"

namespace {

using capture::ColourMap;
using capture::PaletteBuilder;
using imaging::GifColor;

int Brute(const std::vector<GifColor>& p, int r, int g, int b) {
    int best = INT_MAX, index = 0;
    for (int i = 0; i < static_cast<int>(p.size()); ++i) {
        const int d =
            (p[i].r - r) * (p[i].r - r) + (p[i].g - g) * (p[i].g - g) + (p[i].b - b) * (p[i].b - b);
        if (d < best) {
            best = d;
            index = i;
        }
    }
    return index;
}

int Dist(const GifColor& c, int r, int g, int b) {
    return (c.r - r) * (c.r - r) + (c.g - g) * (c.g - g) + (c.b - b) * (c.b - b);
}

TEST(Palette, KeepsTheExactColoursOfAPictureWithFewOfThem) {
    // Colours in distinct histogram cells come back exactly.
    const std::vector<GifColor> colours = {{0, 0, 0},     {40, 40, 40},    {255, 0, 0},
                                           {12, 200, 90}, {255, 255, 255}, {128, 64, 250}};
    std::vector<std::uint8_t> rgb;
    for (int rep = 0; rep < 50; ++rep)
        for (std::size_t i = 0; i < colours.size(); ++i)
            for (std::size_t n = 0; n <= i; ++n)
                rgb.insert(rgb.end(), {colours[i].r, colours[i].g, colours[i].b});
    PaletteBuilder builder;
    builder.AddPixels(rgb.data(), rgb.size() / 3);
    const auto pal = builder.Build(256);
    ASSERT_EQ(pal.size(), colours.size());
    for (const auto& c : colours)
        EXPECT_NE(std::find(pal.begin(), pal.end(), c), pal.end())
            << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

TEST(Palette, SplitsWhereTheColoursAre) {
    // A picture of two clusters gets one colour at each cluster's mean.
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < 100; ++i)
        rgb.insert(rgb.end(), {10, 10, static_cast<std::uint8_t>(10 + i % 2)});
    for (int i = 0; i < 300; ++i) rgb.insert(rgb.end(), {200, 100, 50});
    PaletteBuilder builder;
    builder.AddPixels(rgb.data(), rgb.size() / 3);
    const auto pal = builder.Build(2);
    ASSERT_EQ(pal.size(), 2u);
    std::set<std::tuple<int, int, int>> got;
    for (const auto& c : pal) got.insert({c.r, c.g, c.b});
    EXPECT_TRUE(got.count({200, 100, 50}));
    EXPECT_TRUE(got.count({10, 10, 11}));  // 10.5 rounds up
}

TEST(Palette, SkippedPixelsAndNothingAtAll) {
    const std::uint8_t rgb[] = {255, 0, 0, 0, 0, 255};
    const std::uint8_t only[] = {0, 1};
    PaletteBuilder builder;
    builder.AddPixels(rgb, 2, only);
    EXPECT_EQ(builder.Counted(), 1u);
    const auto pal = builder.Build(16);
    ASSERT_EQ(pal.size(), 1u);
    EXPECT_EQ(pal[0], (GifColor{0, 0, 255}));
    builder.Clear();
    EXPECT_EQ(builder.Build(16), (std::vector<GifColor>{GifColor{}}));
}

TEST(Palette, ANoisyPictureUsesEveryColourOnOffer) {
    std::mt19937 rng(3);
    std::vector<std::uint8_t> rgb(3 * 20000);
    for (auto& v : rgb) v = static_cast<std::uint8_t>(rng());
    PaletteBuilder builder;
    builder.AddPixels(rgb.data(), 20000);
    EXPECT_EQ(builder.Build(256).size(), 256u);
    EXPECT_EQ(builder.Counted(), 20000u);
}

// The squared error of a picture drawn with its nearest palette colours.
double MappedError(const std::vector<std::uint8_t>& rgb, const std::vector<GifColor>& pal) {
    double se = 0;
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        se += Dist(pal[Brute(pal, rgb[i], rgb[i + 1], rgb[i + 2])], rgb[i], rgb[i + 1], rgb[i + 2]);
    return se;
}

// A dark gradient of about 2,000 close colours, as a recording's background, and a few
// bright pixels far from it.
std::vector<std::uint8_t> Gradient() {
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool bright = (x * 7 + y * 13) % 97 == 0;
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>(bright ? 250 : 18 + x / 5),
                                   static_cast<std::uint8_t>(bright ? 160 : 20 + y / 4 + x / 40),
                                   static_cast<std::uint8_t>(bright ? 40 : 36 + (x + y) / 14)});
        }
    return rgb;
}

TEST(Palette, ASurveyedPictureOfFewColoursGetsTheCutsOfItsExactColours) {
    const std::vector<std::uint8_t> rgb = Gradient();
    const std::size_t n = rgb.size() / 3;
    PaletteBuilder plain;
    plain.AddPixels(rgb.data(), n);
    const double plainError = MappedError(rgb, plain.Build(256));

    PaletteBuilder surveyed;
    surveyed.Survey(rgb.data(), n);
    ASSERT_TRUE(surveyed.Listed());
    EXPECT_EQ(surveyed.Counted(), n);
    const auto pal = surveyed.Build(256);
    EXPECT_EQ(pal.size(), 256u);
    // The exact colours are cut far finer than 8 values a step allow.
    EXPECT_LT(MappedError(rgb, pal), plainError / 4);
}

TEST(Palette, ASurveyedPictureOfAtMostAsManyColoursAsOnOfferKeepsThemAll) {
    // 200 colours within one step of the plain histogram.
    std::vector<std::uint8_t> rgb;
    std::set<std::tuple<int, int, int>> want;
    for (int i = 0; i < 200; ++i) {
        const int r = 40 + i % 8, g = 40 + (i / 8) % 8, b = 40 + i / 64;
        want.insert({r, g, b});
        for (int k = 0; k <= i % 3; ++k)
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(b)});
    }
    PaletteBuilder builder;
    builder.Survey(rgb.data(), rgb.size() / 3);
    const auto pal = builder.Build(256);
    std::set<std::tuple<int, int, int>> got;
    for (const auto& c : pal) got.insert({c.r, c.g, c.b});
    EXPECT_EQ(got, want);
}

TEST(Palette, APictureOfTooManyColoursForTheSurveyNeedsItsPixelsCounted) {
    std::mt19937 rng(5);
    std::vector<std::uint8_t> rgb(3 * 40000);
    for (auto& v : rgb) v = static_cast<std::uint8_t>(rng());
    const std::size_t n = rgb.size() / 3;
    PaletteBuilder builder;
    builder.Survey(rgb.data(), n);
    EXPECT_FALSE(builder.Listed());
    builder.AddPixels(rgb.data(), n);
    EXPECT_EQ(builder.Counted(), n);
    EXPECT_EQ(builder.Build(256).size(), 256u);

    // Clear forgets the survey: the next picture is surveyed afresh.
    builder.Clear();
    const std::uint8_t one[] = {1, 2, 3};
    builder.Survey(one, 1);
    EXPECT_TRUE(builder.Listed());
    EXPECT_EQ(builder.Counted(), 1u);
    EXPECT_EQ(builder.Build(256), (std::vector<GifColor>{GifColor{1, 2, 3}}));
}

// Straightforward references for the builder's palettes: the same cuts, with every sum taken
// afresh from plain lists of the drawn pixels, so that a fault in how the builder counts,
// lists or sums shows as a different palette.
struct Sums {
    std::uint64_t w = 0, r = 0, g = 0, b = 0, s2 = 0;
    void Add(const Sums& o) {
        w += o.w;
        r += o.r;
        g += o.g;
        b += o.b;
        s2 += o.s2;
    }
};

using Pixels = std::vector<std::array<int, 3>>;

std::uint8_t RoundedMean(std::uint64_t sum, std::uint64_t w) {
    return static_cast<std::uint8_t>(std::min<std::uint64_t>((sum + w / 2) / w, 255));
}

// Wu's cuts on the 32x32x32 histogram: the box of largest variance is cut next, where the
// two halves' squared sums over their weights are largest; ties go to red, then green, and to
// the first cut and box.
std::vector<GifColor> ReferenceHistogramPalette(const Pixels& pixels, int maxColours) {
    std::vector<Sums> cells(32 * 32 * 32);
    for (const auto& p : pixels) {
        Sums& c = cells[(p[0] / 8) * 1024 + (p[1] / 8) * 32 + p[2] / 8];
        ++c.w;
        c.r += p[0];
        c.g += p[1];
        c.b += p[2];
        c.s2 += p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
    }
    struct Box {
        int lo[3], hi[3];  // cells lo .. hi - 1 of each channel
    };
    // The box's sums by the cell index along dir.
    auto slices = [&](const Box& box, int dir) {
        std::vector<Sums> s(32);
        for (int r = box.lo[0]; r < box.hi[0]; ++r)
            for (int g = box.lo[1]; g < box.hi[1]; ++g)
                for (int b = box.lo[2]; b < box.hi[2]; ++b)
                    s[dir == 0 ? r : dir == 1 ? g : b].Add(cells[r * 1024 + g * 32 + b]);
        return s;
    };
    auto total = [&](const Box& box) {
        Sums t;
        for (const Sums& s : slices(box, 0)) t.Add(s);
        return t;
    };
    auto squares = [](const Sums& s) {
        return static_cast<double>(s.r) * static_cast<double>(s.r) +
               static_cast<double>(s.g) * static_cast<double>(s.g) +
               static_cast<double>(s.b) * static_cast<double>(s.b);
    };
    auto variance = [&](const Box& box) {
        if ((box.hi[0] - box.lo[0]) * (box.hi[1] - box.lo[1]) * (box.hi[2] - box.lo[2]) <= 1)
            return 0.0;
        const Sums t = total(box);
        if (t.w == 0) return 0.0;
        return static_cast<double>(t.s2) - squares(t) / static_cast<double>(t.w);
    };
    // Cuts a into a and b; false when no cut leaves both halves some pixels.
    auto cut = [&](Box& a, Box& b) {
        const Sums whole = total(a);
        double best[3];
        int at[3];
        for (int dir = 0; dir < 3; ++dir) {
            const std::vector<Sums> s = slices(a, dir);
            best[dir] = 0;
            at[dir] = -1;
            Sums lower;
            for (int i = a.lo[dir] + 1; i < a.hi[dir]; ++i) {
                lower.Add(s[i - 1]);
                if (lower.w == 0) continue;
                double t = squares(lower) / static_cast<double>(lower.w);
                const Sums upper{whole.w - lower.w, whole.r - lower.r, whole.g - lower.g,
                                 whole.b - lower.b, 0};
                if (upper.w == 0) continue;
                t += squares(upper) / static_cast<double>(upper.w);
                if (t > best[dir]) {
                    best[dir] = t;
                    at[dir] = i;
                }
            }
        }
        const int dir = best[0] >= best[1] && best[0] >= best[2] ? 0 : best[1] >= best[2] ? 1 : 2;
        if (at[dir] < 0) return false;
        b = a;
        a.hi[dir] = b.lo[dir] = at[dir];
        return true;
    };
    std::vector<Box> boxes{{{0, 0, 0}, {32, 32, 32}}};
    std::vector<double> vv{0.0};
    std::size_t next = 0;
    if (pixels.empty()) return {GifColor{}};
    while (static_cast<int>(boxes.size()) < maxColours) {
        Box b{};
        if (cut(boxes[next], b)) {
            boxes.push_back(b);
            vv.push_back(variance(b));
            vv[next] = variance(boxes[next]);
        } else {
            vv[next] = 0;
        }
        next = static_cast<std::size_t>(std::max_element(vv.begin(), vv.end()) - vv.begin());
        if (vv[next] <= 0) break;
    }
    std::vector<GifColor> palette;
    for (const Box& box : boxes) {
        const Sums t = total(box);
        if (t.w > 0)
            palette.push_back(
                {RoundedMean(t.r, t.w), RoundedMean(t.g, t.w), RoundedMean(t.b, t.w)});
    }
    return palette;
}

// The cuts on the exact colours: the list of colours whose cut removes the most error is cut
// next, along the channel and at the value where it removes most (ties to red, then green,
// then the lower value, and to the first list).
std::vector<GifColor> ReferenceListedPalette(const Pixels& pixels, int maxColours) {
    struct Colour {
        std::array<std::uint64_t, 3> v;
        std::uint64_t n;
    };
    struct List {
        std::vector<Colour> colours;
        std::uint64_t w = 0, s[3] = {0, 0, 0};
        double gain = 0;
        int dir = -1, cut = 0;
    };
    auto measure = [](List& l) {
        l.w = 0;
        l.s[0] = l.s[1] = l.s[2] = 0;
        for (const Colour& c : l.colours) {
            l.w += c.n;
            for (int k = 0; k < 3; ++k) l.s[k] += c.n * c.v[k];
        }
        l.gain = 0;
        l.dir = -1;
        if (l.colours.size() < 2) return;
        auto squares = [](const double* s) { return s[0] * s[0] + s[1] * s[1] + s[2] * s[2]; };
        const double all[3] = {static_cast<double>(l.s[0]), static_cast<double>(l.s[1]),
                               static_cast<double>(l.s[2])};
        const double whole = squares(all) / static_cast<double>(l.w);
        for (int dir = 0; dir < 3; ++dir) {
            // The pixels by their value of dir, and then those up to each cut.
            std::vector<Sums> byValue(256);
            for (const Colour& c : l.colours)
                byValue[c.v[dir]].Add({c.n, c.n * c.v[0], c.n * c.v[1], c.n * c.v[2], 0});
            std::uint64_t lw = 0, ls[3] = {0, 0, 0};
            for (int cut = 0; cut < 255; ++cut) {
                lw += byValue[cut].w;
                ls[0] += byValue[cut].r;
                ls[1] += byValue[cut].g;
                ls[2] += byValue[cut].b;
                if (lw == 0) continue;
                if (lw == l.w) break;
                const double lower[3] = {static_cast<double>(ls[0]), static_cast<double>(ls[1]),
                                         static_cast<double>(ls[2])};
                const double upper[3] = {all[0] - lower[0], all[1] - lower[1], all[2] - lower[2]};
                const double t = squares(lower) / static_cast<double>(lw) +
                                 squares(upper) / static_cast<double>(l.w - lw) - whole;
                if (t > l.gain) {
                    l.gain = t;
                    l.dir = dir;
                    l.cut = cut;
                }
            }
        }
    };
    std::map<std::array<int, 3>, std::uint64_t> counts;
    for (const auto& p : pixels) ++counts[p];
    if (counts.empty()) return {GifColor{}};
    std::vector<List> lists(1);
    for (const auto& [v, n] : counts)
        lists[0].colours.push_back(
            {{static_cast<std::uint64_t>(v[0]), static_cast<std::uint64_t>(v[1]),
              static_cast<std::uint64_t>(v[2])},
             n});
    measure(lists[0]);
    while (static_cast<int>(lists.size()) < maxColours) {
        std::size_t best = 0;
        for (std::size_t k = 1; k < lists.size(); ++k)
            if (lists[k].gain > lists[best].gain) best = k;
        if (lists[best].dir < 0) break;
        List upper;
        std::vector<Colour> lower;
        for (const Colour& c : lists[best].colours)
            (c.v[lists[best].dir] <= static_cast<std::uint64_t>(lists[best].cut) ? lower
                                                                                 : upper.colours)
                .push_back(c);
        lists[best].colours = lower;
        measure(lists[best]);
        measure(upper);
        lists.push_back(upper);
    }
    std::vector<GifColor> palette;
    for (const List& l : lists)
        palette.push_back(
            {RoundedMean(l.s[0], l.w), RoundedMean(l.s[1], l.w), RoundedMean(l.s[2], l.w)});
    return palette;
}

// A picture and which of its pixels are drawn (none skipped when only is empty).
struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb, only;

    Pixels Drawn() const {
        Pixels p;
        for (std::size_t i = 0; i < rgb.size() / 3; ++i)
            if (only.empty() || only[i] != 0)
                p.push_back({rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
        return p;
    }
};

// Smooth gradients with noise in about a quarter of the pixels, the channels' values cut to
// steps of step; and where masked, about a third of the pixels skipped in scattered runs
// (mask bytes other than 1 count as drawn too).
Picture Gradients(int w, int h, int noise, int step, bool masked, unsigned seed) {
    Picture pic;
    pic.w = w;
    pic.h = h;
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned n = rng();
            const int d = (n & 3) == 0 ? static_cast<int>((n >> 2) % (2 * noise + 1)) - noise : 0;
            const int v[3] = {x * 255 / w + d, (y * 255 / h + x / 3) % 256 - d,
                              (x + 2 * y) * 255 / (w + 2 * h) + d / 2};
            for (int c : v)
                pic.rgb.push_back(static_cast<std::uint8_t>(std::clamp(c, 0, 255) / step * step));
        }
    if (masked) {
        pic.only.assign(static_cast<std::size_t>(w) * h, 0);
        for (std::size_t i = 0; i < pic.only.size();) {
            const unsigned n = rng();
            for (std::size_t k = 1 + n % 10; k > 0 && i < pic.only.size(); --k)
                pic.only[i++] = (n >> 8) % 7 == 0 ? 200 : 1;
            i += 1 + (n >> 4) % 5;
        }
    }
    return pic;
}

// A program's window: flat panels with a band of noisy gradients across them (in steps of
// step), and a skipped
// panel, scattered skips in the band, and drawn pixels' mask bytes 1 on the left, 7 on the
// right: long runs and short ones in one row.
Picture Window(int w, int h, int noise, int step, unsigned seed) {
    Picture pic;
    pic.w = w;
    pic.h = h;
    pic.only.assign(static_cast<std::size_t>(w) * h, 0);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned n = rng();
            const bool band = y >= h / 3 && y < h / 2 && x >= w / 5;
            int v[3] = {200, 200, 205};                                 // background
            if (y < h / 10) v[0] = v[1] = 40;                           // title bar
            if (x >= w / 4 && x < 3 * w / 4 && y >= h / 5) v[2] = 255;  // a panel
            if (y % 17 == 0) v[1] = 90;                                 // lines
            if (band) {
                const int d = static_cast<int>(n % (2 * noise + 1)) - noise;
                v[0] = (x * 255 / w + d) / step * step;
                v[1] = (y * 255 / h - d) / step * step;
                v[2] = (x + y) % 256 / step * step;
            }
            for (int c : v) pic.rgb.push_back(static_cast<std::uint8_t>(std::clamp(c, 0, 255)));
            const bool skipped =
                (x >= w / 3 && x < w / 2 && y >= h / 2) || (band && (n >> 12) % 3 == 0);
            pic.only[static_cast<std::size_t>(y) * w + x] = skipped ? 0 : x < w / 2 ? 1 : 7;
        }
    return pic;
}

// Many pixels in few cells: each cell far past any narrow sum a cell could keep.
Picture CrowdedCells(int pixels) {
    const int bases[][3] = {{0, 0, 0},      {248, 248, 248}, {8, 200, 64},
                            {120, 16, 240}, {64, 64, 64},    {200, 8, 8}};
    Picture pic;
    pic.w = 1000;
    pic.h = pixels / 1000;
    std::mt19937 rng(9);
    for (int i = 0; i < pic.w * pic.h; ++i) {
        // Cells by weights 1 .. 6; low bits up to 7 in each channel.
        const unsigned n = rng();
        int cell = 0;
        for (int pick = static_cast<int>(n % 21); pick > cell;) pick -= ++cell;
        for (int c = 0; c < 3; ++c)
            pic.rgb.push_back(static_cast<std::uint8_t>(bases[cell][c] + ((n >> (8 + 3 * c)) & 7)));
    }
    return pic;
}

struct PaletteCase {
    const char* name;
    Picture (*make)();
    bool survey;  // as the GIF encoder: surveyed first, counted only when the survey gives up
    bool listed;  // the survey's exact colours are cut (else the histogram)
};

class BuilderPalettes : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(BuilderPalettes, AreThoseOfTheReferenceCuts) {
    const PaletteCase& c = GetParam();
    const Picture pic = c.make();
    const Pixels drawn = pic.Drawn();
    PaletteBuilder builder;
    // Dirty first: what a previous picture left must not count.
    const Picture before = CrowdedCells(20000);
    builder.Survey(before.rgb.data(), before.rgb.size() / 3);
    builder.AddPixels(before.rgb.data(), before.rgb.size() / 3);
    builder.Clear();
    // A row at a time, as the encoder gives them.
    auto row = [&](int y) { return pic.rgb.data() + static_cast<std::size_t>(y) * pic.w * 3; };
    auto only = [&](int y) {
        return pic.only.empty() ? nullptr : pic.only.data() + static_cast<std::size_t>(y) * pic.w;
    };
    if (c.survey) {
        for (int y = 0; y < pic.h; ++y)
            builder.Survey(row(y), static_cast<std::size_t>(pic.w), only(y));
        ASSERT_EQ(builder.Listed(), c.listed);
    }
    for (int y = 0; y < pic.h && !builder.Listed(); ++y)
        builder.AddPixels(row(y), static_cast<std::size_t>(pic.w), only(y));
    EXPECT_EQ(builder.Counted(), drawn.size());
    for (int colours : {256, 255, 7}) {
        const auto want = c.listed ? ReferenceListedPalette(drawn, colours)
                                   : ReferenceHistogramPalette(drawn, colours);
        EXPECT_EQ(builder.Build(colours), want) << colours << " colours";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, BuilderPalettes,
    ::testing::Values(
        // A hard frame of changes: noisy, tens of thousands of colours, scattered skips.
        PaletteCase{"HardFrameOfChanges", [] { return Gradients(400, 300, 3, 1, true, 1); }, true,
                    false},
        PaletteCase{"NoisyAllDrawn", [] { return Gradients(256, 160, 6, 1, false, 2); }, true,
                    false},
        // Rows of odd and single pixels.
        PaletteCase{"OddRows", [] { return Gradients(333, 97, 2, 1, true, 3); }, true, false},
        PaletteCase{"OnePixelRows", [] { return Gradients(1, 20000, 40, 1, true, 4); }, false,
                    false},
        PaletteCase{"CrowdedCells", [] { return CrowdedCells(600000); }, false, false},
        // A few thousand colours: the survey keeps them all.
        PaletteCase{"ListedFrameOfChanges", [] { return Gradients(400, 300, 3, 6, true, 5); }, true,
                    true},
        PaletteCase{"ListedAllDrawn", [] { return Gradients(300, 200, 2, 5, false, 6); }, true,
                    true},
        PaletteCase{"ListedOnePixelRows", [] { return Gradients(1, 9000, 4, 2, true, 7); }, true,
                    true},
        // Flat panels and a noisy band.
        PaletteCase{"WindowWithANoisyBand", [] { return Window(500, 240, 30, 1, 8); }, true, false},
        PaletteCase{"ListedWindowWithANoisyBand", [] { return Window(500, 240, 2, 6, 8); }, true,
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// A cell's sums stay exact however many pixels it holds, and Clear forgets all of them.
TEST(Palette, ACellOfMillionsOfPixelsKeepsItsExactMean) {
    constexpr std::uint64_t kWhite = 3'000'001, kGrey = 1'500'000;  // both in the top cell
    std::vector<std::uint8_t> rgb(3 * (kWhite + kGrey), 255);
    for (std::size_t i = 3 * kWhite; i < rgb.size(); i += 3) {
        rgb[i] = 249;
        rgb[i + 1] = 250;
        rgb[i + 2] = 248;
    }
    PaletteBuilder builder;
    builder.AddPixels(rgb.data(), rgb.size() / 3);
    EXPECT_EQ(builder.Counted(), kWhite + kGrey);
    const std::uint64_t n = kWhite + kGrey;
    auto mean = [&](std::uint64_t v) { return RoundedMean(255 * kWhite + v * kGrey, n); };
    EXPECT_EQ(builder.Build(256), (std::vector<GifColor>{{mean(249), mean(250), mean(248)}}));

    builder.Clear();
    const std::uint8_t few[] = {249, 250, 248, 255, 255, 255, 249, 250, 248};
    builder.AddPixels(few, 3);
    EXPECT_EQ(builder.Build(256), (std::vector<GifColor>{{251, 252, 250}}));
}

class MapPalettes : public ::testing::TestWithParam<int> {};

TEST_P(MapPalettes, NearestIsTheTrueNearestColour) {
    const int n = GetParam();
    std::mt19937 rng(n);
    std::vector<GifColor> pal(n);
    for (auto& c : pal)
        c = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
             static_cast<std::uint8_t>(rng())};
    ColourMap map;
    map.SetPalette(pal.data(), n);
    for (int i = 0; i < 200000; ++i) {
        const int r = rng() & 255, g = rng() & 255, b = rng() & 255;
        const int k = map.Nearest(r, g, b);
        // The same distance as the brute force answer (ties may pick either).
        ASSERT_EQ(Dist(pal[k], r, g, b), Dist(pal[Brute(pal, r, g, b)], r, g, b))
            << r << "," << g << "," << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MapPalettes, ::testing::Values(1, 2, 3, 5, 16, 255, 256),
                         [](const auto& info) { return "colours" + std::to_string(info.param); });

// Palettes of the shapes that stress the map: colours packed along a line (a gradient, where
// many colours are near every pixel), a tight cluster (more near colours than each colour
// keeps as fellows), and duplicated colours (ties, which go to the lower index).
struct PaletteShape {
    const char* name;
    std::vector<GifColor> (*make)(std::mt19937& rng);
};

std::vector<GifColor> Line(std::mt19937&) {
    std::vector<GifColor> p;
    for (int i = 0; i < 256; ++i)
        p.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(40 + i / 2),
                     static_cast<std::uint8_t>(255 - i)});
    return p;
}

std::vector<GifColor> Cluster(std::mt19937& rng) {
    std::vector<GifColor> p;
    for (int i = 0; i < 250; ++i)
        p.push_back({static_cast<std::uint8_t>(100 + rng() % 12),
                     static_cast<std::uint8_t>(60 + rng() % 12),
                     static_cast<std::uint8_t>(200 + rng() % 12)});
    for (int i = 0; i < 6; ++i)
        p.push_back({static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                     static_cast<std::uint8_t>(rng())});
    return p;
}

std::vector<GifColor> Duplicates(std::mt19937& rng) {
    std::vector<GifColor> p;
    for (int i = 0; i < 64; ++i)
        p.push_back({static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                     static_cast<std::uint8_t>(rng())});
    for (int i = 0; i < 64; ++i) p.push_back(p[63 - i]);
    return p;
}

// Each shape with room for every cell's candidates, and with so little room that most cells
// share a coarser cell's list.
class MapShapes : public ::testing::TestWithParam<std::tuple<PaletteShape, std::size_t>> {};

TEST_P(MapShapes, NearestIsTheTrueNearestAndTiesGoToTheLowerIndex) {
    std::mt19937 rng(11);
    const std::vector<GifColor> pal = std::get<0>(GetParam()).make(rng);
    ColourMap map(std::get<1>(GetParam()));
    map.SetPalette(pal.data(), static_cast<int>(pal.size()));
    for (int i = 0; i < 60000; ++i) {
        // Half the points near a palette colour, as dithered pixels mostly are.
        int r = rng() & 255, g = rng() & 255, b = rng() & 255;
        if (i % 2) {
            const GifColor& c = pal[rng() % pal.size()];
            r = std::clamp(c.r + static_cast<int>(rng() % 17) - 8, 0, 255);
            g = std::clamp(c.g + static_cast<int>(rng() % 17) - 8, 0, 255);
            b = std::clamp(c.b + static_cast<int>(rng() % 17) - 8, 0, 255);
        }
        ASSERT_EQ(map.Nearest(r, g, b), Brute(pal, r, g, b)) << r << "," << g << "," << b;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, MapShapes,
    ::testing::Combine(::testing::Values(PaletteShape{"Line", Line},
                                         PaletteShape{"Cluster", Cluster},
                                         PaletteShape{"Duplicates", Duplicates}),
                       ::testing::Values(std::size_t{1} << 20, std::size_t{0})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == 0 ? "LittleRoom" : "");
    });

TEST(ColourMap, ANewPaletteForgetsTheOldAnswers) {
    const std::vector<GifColor> a = {{0, 0, 0}, {255, 255, 255}};
    const std::vector<GifColor> b = {{255, 255, 255}, {0, 0, 0}};
    ColourMap map;
    EXPECT_EQ(map.Nearest(10, 10, 10), 0);       // no palette yet
    for (int round = 0; round < 300; ++round) {  // past the cache's generation count
        map.SetPalette(a.data(), 2);
        ASSERT_EQ(map.Nearest(10, 10, 10), 0);
        map.SetPalette(b.data(), 2);
        ASSERT_EQ(map.Nearest(10, 10, 10), 1);
    }
}

}  // namespace
