// The stats panel's arithmetic (Get readings, Set texts, the box rule, the Ctrl jump) and the
// pills panel's tables (Set texts, Get readings, pictures).

#include "cheats/core/stats_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

#include "base/movie_bridge.h"
#include "cheats/core/pill_table.h"

using namespace cheats;

using quorvane::EConvertError;
using ::testing::ElementsAre;

namespace {

// Exact caption match, colon included; an unknown caption throws std::logic_error so a mistyped
// case fails instead of testing nothing.
const StatRow& RowByCaption(const std::string& caption) {
    for (const StatRow& row : kStatRows)
        if (caption == row.Caption) return row;
    throw std::logic_error("no row " + caption);
}

// Expected externalCallBackStats text for stat k; v is text so cases can state "-0.3" exactly.
std::string Stats(int k, const std::string& v) {
    return "<invoke name=\"externalCallBackStats\" returntype=\"xml\"><arguments><number>" +
           std::to_string(k) + "</number><number>" + v + "</number></arguments></invoke>";
}

// Tags 1 to 10 each find a row carrying that tag, and their ChallengeStat values, in tag order,
// use 0 to 9 once each; tags 0 and 11 find nothing.
TEST(StatRows, TagsNameTheRowsAndChallengeIdsCoverAllTen) {
    std::vector<int> ids;
    for (int tag = 1; tag <= 10; ++tag) {
        const StatRow* row = StatRowByTag(tag);
        ASSERT_NE(row, nullptr) << tag;
        EXPECT_EQ(row->Tag, tag);
        ids.push_back(row->ChallengeStat);
        EXPECT_LE(row->Min, 0) << row->Caption;  // 0 lies in every range (middle click)
        EXPECT_GE(row->Max, 0) << row->Caption;
    }
    EXPECT_THAT(ids, ElementsAre(0, 1, 2, 3, 4, 8, 9, 5, 6, 7));
    EXPECT_EQ(StatRowByTag(0), nullptr);
    EXPECT_EQ(StatRowByTag(11), nullptr);
}

struct GetCase {
    const char* row;
    const char* text;
    int position;
};

// Text is scaled by the row's fraction and cut toward zero before clamping. For example, 2.75 half
// hearts is 5.5, giving 5; -0.35 tenths is -3.5, giving -3; 1e300 clamps to that row's maximum of
// 100.
TEST(StatPositionFromText, ConvertsScalesTruncatesAndClamps) {
    const GetCase cases[] = {
        {"Heart Containers:", "3", 3},
        {"Hearts (1/2):", "2.5", 5},
        {"Hearts (1/2):", "2.75", 5},  // truncated
        {"Hearts (1/2):", "1e300", 100},
        {"Spirit Hearts (1/2):", "1.5", 3},
        {"Luck:", "-7", -7},
        {"Luck:", "-150", -100},
        {"Tears (1/10):", "0.7", 7},
        {"Tears (1/10):", "-0.35", -3},  // toward zero
        {"Range (1/10):", "6.5", 65},
        {"Speed (1/10):", "1.0", 10},
        {"Speed (1/10):", "-20000", -10000},
        {"Coins:", "150", 99},
        {"Bombs:", "0", 0},
        {"Keys:", "$10", 16},  // the platform's integer reading takes hexadecimal too
    };
    for (const GetCase& c : cases)
        EXPECT_EQ(StatPositionFromText(RowByCaption(c.row), c.text), c.position)
            << c.row << " " << c.text;
}

// Rows without a fraction accept integers only, so "2.5" raises for Luck. A whole number past the
// int range raises rather than clamping, unlike a huge decimal on a fractional row.
TEST(StatPositionFromText, TextsThatAreNotNumbersRaise) {
    EXPECT_THROW(StatPositionFromText(RowByCaption("Luck:"), "2.5"), EConvertError);
    EXPECT_THROW(StatPositionFromText(RowByCaption("Coins:"), "99999999999"), EConvertError);
    EXPECT_THROW(StatPositionFromText(RowByCaption("Keys:"), ""), EConvertError);
    EXPECT_THROW(StatPositionFromText(RowByCaption("Hearts (1/2):"), "abc"), EConvertError);
    EXPECT_THROW(StatPositionFromText(RowByCaption("Tears (1/10):"), "undefined"), EConvertError);
    try {
        StatPositionFromText(RowByCaption("Luck:"), "2.5");
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'2.5' is not a valid integer value");
    }
}

struct SetCase {
    const char* row;
    int position;
    StatSet expected;
};

// A row either sends a call (Path and Value empty) or writes a variable (Call empty). Fractional
// positions are divided back: 5 half hearts writes "2.5", -3 tenths sends "-0.3", and 4 half
// spirit hearts sends "2" with no decimal point.
TEST(StatSetFor, CallsAndVariablesWithExactTexts) {
    const SetCase cases[] = {
        {"Hearts (1/2):", 5, {"", "_root.a.player.hp", "2.5"}},
        {"Hearts (1/2):", 4, {"", "_root.a.player.hp", "2"}},
        {"Spirit Hearts (1/2):", 3, {Stats(1, "1.5"), "", ""}},
        {"Spirit Hearts (1/2):", 4, {Stats(1, "2"), "", ""}},
        {"Luck:", -100, {Stats(3, "-100"), "", ""}},
        {"Tears (1/10):", -3, {Stats(4, "-0.3"), "", ""}},
        {"Tears (1/10):", 7, {Stats(4, "0.7"), "", ""}},
        {"Range (1/10):", 1000, {Stats(5, "100"), "", ""}},
        {"Range (1/10):", -10000, {Stats(5, "-1000"), "", ""}},
        {"Speed (1/10):", 13, {Stats(6, "1.3"), "", ""}},
        {"Coins:", 12, {"", "_root.coins", "12"}},
        {"Bombs:", 0, {"", "_root.bombs", "0"}},
        {"Keys:", 99, {"", "_root.keys", "99"}},
    };
    // Any read fails the test, but "0" is still returned so StatSetFor can finish and the
    // remaining cases run.
    const auto noReads = [](const std::string& path) -> std::string {
        ADD_FAILURE() << "unexpected read of " << path;
        return "0";
    };
    for (const SetCase& c : cases) {
        const StatSet s = StatSetFor(RowByCaption(c.row), c.position, noReads);
        EXPECT_EQ(s.Call, c.expected.Call) << c.row << " " << c.position;
        EXPECT_EQ(s.Path, c.expected.Path) << c.row << " " << c.position;
        EXPECT_EQ(s.Value, c.expected.Value) << c.row << " " << c.position;
    }
    // The example of the tears row, whole.
    EXPECT_EQ(StatSetFor(RowByCaption("Tears (1/10):"), -3, noReads).Call,
              "<invoke name=\"externalCallBackStats\" returntype=\"xml\"><arguments><number>4"
              "</number><number>-0.3</number></arguments></invoke>");
}

// Heart Containers reads _root.mhp and then _root.ups.15 before sending, and the value depends on
// both. Position 5 with 3 and 1 sends 3; position 0 with 12 and 0 sends -12.
TEST(StatSetFor, HeartContainersReadMhpThenUps15) {
    std::map<std::string, std::string> vars = {{"_root.mhp", "3"}, {"_root.ups.15", "1"}};
    std::vector<std::string> reads;
    const auto read = [&](const std::string& path) {
        reads.push_back(path);
        return vars.at(path);
    };
    const StatRow& row = RowByCaption("Heart Containers:");
    EXPECT_EQ(StatSetFor(row, 5, read).Call, Stats(2, "3"));
    EXPECT_THAT(reads, ElementsAre("_root.mhp", "_root.ups.15"));

    vars = {{"_root.mhp", "12"}, {"_root.ups.15", "0"}};
    EXPECT_EQ(StatSetFor(row, 0, read).Call, Stats(2, "-12"));

    // Either read failing to give an integer raises: nothing to send.
    vars = {{"_root.mhp", "2.5"}, {"_root.ups.15", "1"}};
    EXPECT_THROW(StatSetFor(row, 5, read), EConvertError);
    vars = {{"_root.mhp", "3"}, {"_root.ups.15", "x"}};
    EXPECT_THROW(StatSetFor(row, 5, read), EConvertError);
    // Cleared so the next check sees only the failing reader's paths.
    reads.clear();
    const auto failing = [&](const std::string& path) -> std::string {
        reads.push_back(path);
        throw std::runtime_error("Error reading " + path);
    };
    // The first read's exception ends StatSetFor before _root.ups.15 is asked for.
    EXPECT_THROW(StatSetFor(row, 5, failing), std::runtime_error);
    EXPECT_THAT(reads, ElementsAre("_root.mhp"));
}

struct BoxCase {
    const char* text;
    int min, max;
    std::optional<std::string> replacement;
};

// nullopt leaves the typed text alone. A lone "-" or "-0" stays while typing even when min is 0,
// yet "-5" there becomes "0". Digit runs too long for an int clamp to the bound on their side.
// Anything not an optionally signed run of digits becomes "0", including a leading blank and a
// lone "+".
TEST(StatBoxReplacement, ClampsIntegersAndZeroesTheRest) {
    const BoxCase cases[] = {
        {"-", 0, 99, std::nullopt},  // a negative number being typed
        {"-", -100, 100, std::nullopt},
        {"-0", 0, 99, std::nullopt},
        {"50", 0, 99, std::nullopt},
        {"+5", 0, 99, std::nullopt},
        {"-100", -100, 100, std::nullopt},
        {"120", 0, 100, "100"},
        {"-5", 0, 99, "0"},
        {"-101", -100, 100, "-100"},
        {"99999999999999999999", 0, 99, "99"},
        {"-99999999999999999999", -10000, 10000, "-10000"},
        {"", 0, 99, "0"},
        {"abc", -100, 100, "0"},
        {"1.5", 0, 100, "0"},
        {" 5", 0, 99, "0"},
        {"--5", -100, 100, "0"},
        {"5-", -100, 100, "0"},
        {"+", 0, 99, "0"},
    };
    for (const BoxCase& c : cases)
        EXPECT_EQ(StatBoxReplacement(c.text, c.min, c.max), c.replacement) << '"' << c.text << '"';
}

// The Ctrl jump, with a position setter that runs the check again as the up-down does.
class StatJump : public ::testing::Test {
  protected:
    // StatJumpGuard is global; resetting it around each test keeps one that leaves it false from
    // affecting the next.
    void SetUp() override { StatJumpGuard = true; }
    void TearDown() override { StatJumpGuard = true; }

    // An up-down of range [min, max] whose every change runs StatChanging first.
    struct UpDown {
        UpDown(int lo, int hi, int at = 0, bool ctrlDown = false)
            : min(lo), max(hi), position(at), ctrl(ctrlDown) {}
        int min, max, position;
        bool ctrl;
        std::vector<int> attempts;
        // Mimics the control: an unchanged value is ignored and not logged. A move within range
        // gets a direction, and one past a bound gets None. The clamped value is kept only if
        // StatChanging allows it, and StatChanging may call Set again to jump.
        void Set(int value) {
            if (value == position) return;
            attempts.push_back(value);
            const StatDirection d = value > position && value <= max   ? StatDirection::Up
                                    : value < position && value >= min ? StatDirection::Down
                                                                       : StatDirection::None;
            if (StatChanging(d, min, max, ctrl, [this](int v) { Set(v); }))
                position = std::clamp(value, min, max);
        }
    };
};

TEST_F(StatJump, WithoutCtrlEveryChangeGoesAhead) {
    UpDown u{-10000, 10000};
    u.Set(1);
    u.Set(-5);
    EXPECT_EQ(u.position, -5);
    EXPECT_TRUE(StatJumpGuard);
}

// The step to 1 is refused and StatChanging jumps to the bound instead. The nested Set(10000) must
// be allowed without jumping again, so the guard is off during the jump and back on afterwards.
TEST_F(StatJump, CtrlJumpsToTheBoundInOneStep) {
    UpDown range{-10000, 10000, 0, true};
    range.Set(1);  // the up arrow
    EXPECT_EQ(range.position, 10000);
    EXPECT_THAT(range.attempts, ElementsAre(1, 10000));
    EXPECT_TRUE(StatJumpGuard);

    UpDown coins{0, 99, 50, true};
    coins.Set(49);  // the down arrow
    EXPECT_EQ(coins.position, 0);
    EXPECT_TRUE(StatJumpGuard);
}

// At the maximum there is no direction, so the change is refused and no jump is tried.
TEST_F(StatJump, CtrlWithoutADirectionRefusesAndStays) {
    UpDown coins{0, 99, 99, true};
    coins.Set(100);  // the up arrow at the maximum
    EXPECT_EQ(coins.position, 99);
    EXPECT_THAT(coins.attempts, ElementsAre(100));
    EXPECT_TRUE(StatJumpGuard);
}

// With the guard off, StatChanging allows the change, calls no jump and leaves the guard off.
TEST_F(StatJump, TheGuardLetsChangesThrough) {
    StatJumpGuard = false;
    int jumps = 0;
    EXPECT_TRUE(StatChanging(StatDirection::Up, 0, 99, true, [&](int) { ++jumps; }));
    EXPECT_EQ(jumps, 0);
    EXPECT_FALSE(StatJumpGuard);
}

// From 30, the 0 is a downward step with Ctrl held, which would otherwise jump to -100.
TEST_F(StatJump, MiddleClickResetsToZeroPastTheJump) {
    UpDown luck{-100, 100, 30, true};
    StatMiddleClick([&](int v) { luck.Set(v); });
    EXPECT_EQ(luck.position, 0);
    EXPECT_TRUE(StatJumpGuard);
}

// The guard is restored when the setter throws, and the exception still reaches the caller.
TEST_F(StatJump, TheGuardIsSetAgainWhenTheJumpRaises) {
    EXPECT_THROW(
        StatChanging(StatDirection::Up, 0, 99, true, [](int) { throw std::runtime_error("boom"); }),
        std::runtime_error);
    EXPECT_TRUE(StatJumpGuard);
    EXPECT_THROW(StatMiddleClick([](int) { throw std::runtime_error("boom"); }),
                 std::runtime_error);
    EXPECT_TRUE(StatJumpGuard);
}

// ---- pills ----

TEST(PillTable, SetTextsCarryTheSinglePrecisionError) {
    // Fractional entries are single-precision values printed as doubles, so 7.1 is written
    // "7.09999990463257"; entry 0 writes nothing.
    const char* const texts[kPillEntryCount] = {
        "",
        "1",
        "2",
        "3",
        "4",
        "5",
        "6",
        "7.09999990463257",
        "7",
        "8",
        "9.10000038146973",
        "9",
        "10.1000003814697",
        "10",
        "11.1000003814697",
        "11",
        "12",
        "13",
        "14.1000003814697",
        "14",
        "126",
    };
    for (int i = 0; i < kPillEntryCount; ++i) EXPECT_EQ(PillSetText(i), texts[i]) << i;
    EXPECT_EQ(PillSetText(-1), "");  // no selection
    // One past the end also gives an empty text rather than reading beyond the table.
    EXPECT_EQ(PillSetText(kPillEntryCount), "");
}

struct PillGetCase {
    const char* text;
    const char* entry;
};

TEST(PillTable, GetReadsTheEntryForAValue) {
    const PillGetCase cases[] = {
        {"1", "Full Health"},
        {"6", "Bad Trip!"},
        {"7.09999990463257", "Health Up"},
        {"7.1", "Health Up"},
        {"7", "Health Down"},
        {"7.00005", "Health Down"},  // within 0.0001 of the whole number
        {"7.0002", "Health Up"},
        {"8", "Bombs are Key"},
        {"9.1", "Tears Up"},
        {"10.1", "Range Up"},
        {"11.1", "Speed Up"},
        {"13", "Friends till the end!"},
        {"14.1", "Luck Up"},
        {"14", "Luck Down"},
        {"126", "TelePills"},
        {" 12 ", "Bad Gas"},
        // Unreadable texts and values the table has no entry for.
        {"", "???"},
        {"abc", "???"},
        {"undefined", "???"},
        {"0", "???"},
        {"0.5", "???"},
        {"-3", "???"},
        {"17", "???"},
        {"126.5", "???"},
        {"1e300", "???"},
    };
    for (const PillGetCase& c : cases) {
        const int index = PillIndexFromText(c.text);
        ASSERT_GE(index, 0) << c.text;
        ASSERT_LT(index, kPillEntryCount) << c.text;
        EXPECT_STREQ(kPillEntries[static_cast<std::size_t>(index)], c.entry) << c.text;
    }
}

TEST(PillTable, EverySetTextReadsBackAsItsEntry) {
    // Starts at 1 because entry 0's text is empty.
    for (int i = 1; i < kPillEntryCount; ++i) EXPECT_EQ(PillIndexFromText(PillSetText(i)), i) << i;
}

// Looks without a picture of their own give 0. PillLookFromText cuts toward zero and raises for
// text that is not a number or lies past the int range.
TEST(PillTable, PictureMap) {
    const std::map<int, int> pictures = {{1, 7},   {2, 2},   {3, 8},   {4, 1}, {6, 3},
                                         {101, 5}, {102, 6}, {103, 4}, {0, 0}, {5, 0},
                                         {7, 0},   {100, 0}, {-1, 0}};
    for (const auto& [look, picture] : pictures) EXPECT_EQ(PillPictureIndex(look), picture) << look;
    EXPECT_EQ(PillLookFromText("101"), 101);
    EXPECT_EQ(PillLookFromText("101.9"), 101);
    EXPECT_EQ(PillLookFromText("-2.5"), -2);
    EXPECT_THROW(PillLookFromText("x"), EConvertError);
    EXPECT_THROW(PillLookFromText("1e300"), EConvertError);
}

}  // namespace
