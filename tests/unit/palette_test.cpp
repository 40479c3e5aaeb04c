// The colour reduction: Wu's palette and the nearest-colour map the dithering runs on.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <set>
#include <tuple>

#include "capture/core/colour_map.h"
#include "capture/core/palette.h"

namespace {

using capture::ColourMap;
using capture::PaletteBuilder;
using imaging::GifColor;

int Brute(const std::vector<GifColor>& p, int r, int g, int b) {
    int best = INT_MAX, index = 0;
    for (int i = 0; i < static_cast<int>(p.size()); ++i) {
        const int d = (p[i].r - r) * (p[i].r - r) + (p[i].g - g) * (p[i].g - g) +
                      (p[i].b - b) * (p[i].b - b);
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
    const std::vector<GifColor> colours = {{0, 0, 0}, {40, 40, 40}, {255, 0, 0}, {12, 200, 90},
                                           {255, 255, 255}, {128, 64, 250}};
    std::vector<std::uint8_t> rgb;
    for (int rep = 0; rep < 50; ++rep)
        for (std::size_t i = 0; i < colours.size(); ++i)
            for (std::size_t n = 0; n <= i; ++n) rgb.insert(rgb.end(), {colours[i].r, colours[i].g, colours[i].b});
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
    for (int i = 0; i < 100; ++i) rgb.insert(rgb.end(), {10, 10, static_cast<std::uint8_t>(10 + i % 2)});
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
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)});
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
        p.push_back({static_cast<std::uint8_t>(100 + rng() % 12), static_cast<std::uint8_t>(60 + rng() % 12),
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
    ::testing::Combine(::testing::Values(PaletteShape{"Line", Line}, PaletteShape{"Cluster", Cluster},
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
    EXPECT_EQ(map.Nearest(10, 10, 10), 0);  // no palette yet
    for (int round = 0; round < 300; ++round) {  // past the cache's generation count
        map.SetPalette(a.data(), 2);
        ASSERT_EQ(map.Nearest(10, 10, 10), 0);
        map.SetPalette(b.data(), 2);
        ASSERT_EQ(map.Nearest(10, 10, 10), 1);
    }
}

}  // namespace
