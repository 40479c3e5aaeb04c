// The layout reader against many damaged files: each is either read whole, so that saving it
// again gives a file that loads as well, or refused with FloorLayoutError -- never another
// failure, never a crash.
// Bounded: a fixed seed and a fixed number of files, so the run is short and repeatable.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "floors/core/floor_layout_file.h"
#include "tests/support/builders.h"

namespace {

std::string Sample() {
    return test_support::ReadWholeFile(std::string(QUORVANE_FIXTURES) + "/floors/sample.tvklvl");
}

// What the editor would hold after loading the file, as Save writes it.
floors::FloorLayout AsLayout(const floors::LoadedFloorLayout& f) {
    floors::FloorLayout l;
    for (std::size_t i = 0; i < f.RoomValues.size(); ++i) l.RoomValues[i] = f.RoomValues[i];
    l.Roles = f.Roles;
    l.Chapter = f.Chapter;
    l.Special = {f.Devil,    f.IAmError, f.AngelRoom, f.XlFloor, f.AltChapter,
                 f.AltBoss1, f.AltBoss2, f.BossId1,   f.BossId2};
    return l;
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
        std::optional<floors::LoadedFloorLayout> f;
        try {
            f = floors::ReadFloorLayoutText(text, "fuzz.tvklvl");
            ++read;
        } catch (const floors::FloorLayoutError&) {
            ++refused;
        }
        if (!f) continue;
        EXPECT_LE(f->RoomValues.size(), 80u);
        // What was read is saved again as it came, and that file loads as well.
        const std::string once = floors::FloorLayoutText(AsLayout(*f));
        const auto again = floors::ReadFloorLayoutText(once, "again.tvklvl");
        ASSERT_TRUE(again);
        EXPECT_EQ(floors::FloorLayoutText(AsLayout(*again)), once);
    }
    // Both outcomes occur: the damage is neither always harmless nor always fatal.
    EXPECT_GT(read, 5);
    EXPECT_GT(refused, 500);
}

}  // namespace
