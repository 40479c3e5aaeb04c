// The layout reader against many damaged files: each is either read whole, with every cell and
// role in range, or refused with FloorLayoutError -- never another failure, never a crash.
// Bounded: a fixed seed and a fixed number of files, so the run is short and repeatable.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "floors/core/floor_layout_file.h"

namespace {

std::string Sample() {
    std::ifstream in(std::string(QUORVANE_FIXTURES) + "/floors/sample.tvklvl", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One damage of a few kinds: a byte changed, bytes cut out, a stretch doubled, a piece of
// markup dropped in, the text cut short.
std::string Damage(std::string s, std::mt19937& rng) {
    static const char* const kPieces[] = {"<",
                                          ">",
                                          "&",
                                          "\"",
                                          "<room value=\"1\"/>",
                                          "</rooms>",
                                          "<boss1 value=\"5\"/>",
                                          "<!--",
                                          "]]>",
                                          "&#0;",
                                          "\xC3",
                                          "<specialrooms>",
                                          "value=\"-7\"",
                                          "<floor>",
                                          "\xEF\xBB\xBF"};
    const int changes = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < changes && !s.empty(); ++k) {
        const std::size_t at = rng() % s.size();
        switch (rng() % 5) {
            case 0:
                s[at] = static_cast<char>(rng() % 256);
                break;
            case 1:
                s.erase(at, 1 + rng() % 40);
                break;
            case 2: {
                const std::size_t len = std::min<std::size_t>(1 + rng() % 200, s.size() - at);
                s.insert(at, s.substr(at, len));
                break;
            }
            case 3:
                s.insert(at, kPieces[rng() % std::size(kPieces)]);
                break;
            default:
                s.resize(at);
                break;
        }
    }
    return s;
}

TEST(FloorLayoutFuzz, DamagedFilesAreReadWholeOrRefused) {
    const std::string sample = Sample();
    ASSERT_FALSE(sample.empty());
    std::mt19937 rng(20240611);
    int read = 0, refused = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string text = Damage(sample, rng);
        try {
            const auto f = floors::ReadFloorLayoutText(text, "fuzz.tvklvl");
            ++read;
            if (!f) continue;
            EXPECT_LE(f->RoomValues.size(), 80u);
            for (std::int32_t cell : f->Roles) {
                EXPECT_GE(cell, -1);
                EXPECT_LT(cell, 80);
            }
        } catch (const floors::FloorLayoutError&) {
            ++refused;
        }
    }
    // Both outcomes occur: the damage is neither always harmless nor always fatal.
    EXPECT_GT(read, 5);
    EXPECT_GT(refused, 500);
}

}  // namespace
