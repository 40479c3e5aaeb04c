// The special rooms of a floor layout file among many elements the reader does not know: every
// known one is found, and a name given twice is refused, wherever the two stand.

#include <gtest/gtest.h>

#include <string>

#include "floors/core/floor_layout_file.h"
#include "tests/support/builders.h"

namespace {

using floors::Role;
using floors::RoleCell;

std::string Sample() {
    return test_support::ReadWholeFile(std::string(QUORVANE_FIXTURES) + "/floors/sample.tvklvl");
}

// `before` goes in front of the sample's special rooms, `after` behind them.
std::string WithSpecialRooms(const std::string& before, const std::string& after) {
    std::string s = Sample();
    const std::size_t open = s.find("<specialrooms>");
    const std::size_t close = s.find("</specialrooms>");
    EXPECT_NE(open, std::string::npos);
    EXPECT_NE(close, std::string::npos);
    s.insert(close, after);
    s.insert(open + 14, before);
    return s;
}

// n elements of distinct names that no layout uses, each small enough that 50,000 fit the
// size cap.
std::string Unknown(int n, int from = 0) {
    std::string out;
    for (int i = from; i < from + n; ++i) out += "<u" + std::to_string(i) + "/>";
    return out;
}

struct Case {
    const char* name;
    std::string before, after;
    const char* twice;  // the name the refusal gives; null when the file reads
};

TEST(FloorLayoutSpecialRooms, ManyUnknownElementsAreSkippedAndAnyNameGivenTwiceIsRefused) {
    const Case cases[] = {
        {"unknown ones before and after", Unknown(25000), Unknown(25000, 25000), nullptr},
        {"an unknown one twice, far apart", Unknown(25000), Unknown(1, 0) + Unknown(100, 25000),
         "u0"},
        {"a known one twice behind many", Unknown(50000), "<shop value=\"3\"/>", "shop"},
        {"a known one twice in front", "<topsecret value=\"3\"/>" + Unknown(50000), "",
         "topsecret"},
        {"a prefix does not make it another", "",
         Unknown(1000) + "<p:bossid2 xmlns:p=\"urn:x\" value=\"4\"/>", "bossid2"},
        // The first name whose second one comes first in the file is the one refused.
        {"two doubled: the earlier second", Unknown(3), "<u1/><u0/>" + Unknown(40000, 10), "u1"},
    };
    for (const Case& c : cases) {
        const std::string text = WithSpecialRooms(c.before, c.after);
        ASSERT_LE(text.size(), floors::kMaxFloorLayoutBytes) << c.name;
        if (!c.twice) {
            const auto layout = floors::ReadFloorLayoutText(text, "many.tvklvl");
            ASSERT_TRUE(layout) << c.name;
            EXPECT_EQ(RoleCell(layout->Roles, Role::Boss1), 37) << c.name;
            EXPECT_EQ(RoleCell(layout->Roles, Role::Shop), 25) << c.name;
            EXPECT_EQ(layout->Devil, "stan") << c.name;
            EXPECT_EQ(layout->BossId1, "21") << c.name;
            continue;
        }
        try {
            (void)floors::ReadFloorLayoutText(text, "many.tvklvl");
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const floors::FloorLayoutError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("many.tvklvl"), std::string::npos) << c.name << ": " << what;
            EXPECT_NE(what.find("<" + std::string(c.twice) + "> twice"), std::string::npos)
                << c.name << ": " << what;
        }
    }
}

}  // namespace
