/*
 * Checks the stats panel against a scripted movie. ComputeStats reads raw values, asks the movie
 * for each side's damage and then reads item counters. StatsText turns the result into seven
 * CRLF-separated memo lines. A table of cases drives the arithmetic through MemoLines, and the
 * StatsReads tests pin the exact order of reads and calls for each of the three modes and which
 * bad inputs raise. DamageFromReply and FormatStat, which parse each reply and format each memo
 * value, get their own tables.
 */
#include "info/core/stats_display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/movie_bridge.h"

namespace {

// A movie with the stats variables: every read and call is logged in order.
class FakeMovie : public info::StatsMovie {
  public:
    // Defaults give range 23.75, shot delay 10 and speed 1, and each case adds or overrides
    // entries. Counters not set here are absent, so reading them throws; the tests still expect
    // such a read to count as not owned, whereas a missing raw value must raise.
    std::map<std::string, std::string> vars{
        {"_root.firrr", "23.75"}, {"_root.firra", "10"}, {"_root.playsp", "1"}};
    // Replies to externalCallBackGetDmgDo with 1 (right side) and -1 (left side); MemoLines
    // replaces both from the case.
    std::string right = "<number>3.5</number>";
    std::string left = "<number>3.5</number>";
    // Each access appends "get <path>" or "call <text>" in the order made, which the StatsReads
    // tests compare whole.
    std::vector<std::string> log;

    // Logs before the lookup, so a read that throws still appears in the log.
    std::string GetVariable(const std::string& path) override {
        log.push_back("get " + path);
        const auto it = vars.find(path);
        if (it == vars.end()) throw std::runtime_error("no variable " + path);
        return it->second;
    }
    // Only the two damage calls, matched exactly against quorvane::CallText, are answered; any
    // other call text throws and fails the test.
    std::string CallFunction(const std::string& call) override {
        log.push_back("call " + call);
        if (call == quorvane::CallText("externalCallBackGetDmgDo", {"<number>1</number>"}))
            return right;
        if (call == quorvane::CallText("externalCallBackGetDmgDo", {"<number>-1</number>"}))
            return left;
        throw std::runtime_error("unexpected call " + call);
    }
};

struct StatsCase {
    const char* name;
    std::map<std::string, std::string> vars;  // on top of the fake's range, delay and speed
    const char* damageR;                      // externalCallBackGetDmgDo(1)
    const char* damageL;                      // externalCallBackGetDmgDo(-1)
    std::vector<std::string> lines;           // the memo, line by line
};

// Splits on CRLF only and always keeps the last piece, so "a\r\nb" gives {"a", "b"} but a trailing
// CRLF would add an empty line; the expected seven lines therefore require StatsText to end
// without a line break.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        out.push_back(text.substr(from, at - from));
    out.push_back(text.substr(from));
    return out;
}

// Expected memo in display order; each argument is already formatted text, so cases state cut
// values such as 18.89 rather than exact products.
std::vector<std::string> Memo(const char* r, const char* l, const char* tooth, const char* speed,
                              const char* delay, const char* range, const char* shotSpeed) {
    return {std::string("Damage R: ") + r,          std::string("Damage L: ") + l,
            std::string("Tooth Damage: ") + tooth,  std::string("Speed: ") + speed,
            std::string("Shot Delay: ") + delay,    std::string("Range: ") + range,
            std::string("Shot Speed: ") + shotSpeed};
}

// Path of an item counter: Ups(114) is "_root.ups.114".
std::string Ups(int id) { return "_root.ups." + std::to_string(id); }

const StatsCase kCases[] = {
    {"NothingOwned", {}, "3.5", "3.5", Memo("3.5", "3.5", "0 - 0", "1", "10", "23.75", "1")},
    {"SidesDiffer", {}, "3.5", "2", Memo("3.5", "2", "0 - 0", "1", "10", "23.75", "1")},
    // Mode 2 wins over mode 1; the mode 1 rules are not applied.
    {"KnifeBeatsTechnology",
     {{Ups(114), "1"}, {Ups(68), "1"}, {Ups(2), "1"}, {Ups(132), "1"}, {"_root.firrr", "23.5"}},
     "3.5",
     "3.5",
     Memo("21", "21", "0 - 0", "1", "10", "23.5", "1")},
    {"TechnologyAllFour",
     {{Ups(2), "1"}, {Ups(132), "1"}, {Ups(118), "1"}, {Ups(152), "1"}},
     "3.5",
     "3.5",
     Memo("7.5", "7.5", "0 - 0", "1", "10", "23.75", "1")},
    {"TechnologyAlone",
     {{Ups(68), "1"}},
     "3.5",
     "3.5",
     Memo("3.5", "3.5", "0 - 0", "1", "10", "23.75", "1")},
    {"TechnologyWithCoal",
     {{Ups(68), "1"}, {Ups(132), "1"}},
     "3.5",
     "3.5",
     Memo("5.5", "5.5", "0 - 0", "1", "10", "23.75", "1")},
    {"BrimstoneAlone",
     {{Ups(118), "1"}},
     "3.5",
     "2",
     Memo("10.5", "6", "0 - 0", "1", "10", "23.75", "1")},
    {"Technology2Alone",
     {{Ups(152), "1"}},
     "3.5",
     "3.5",
     Memo("0.7", "0.7", "0 - 0", "1", "10", "23.75", "1")},
    {"InnerEyeWithTechnology",
     {{Ups(68), "1"}, {Ups(2), "1"}},
     "3.5",
     "2",
     Memo("10.5", "6", "0 - 0", "1", "10", "23.75", "1")},
    // Tooth damage comes before the 1.5 factor and never includes it.
    {"ToughLoveAndMaxsHead",
     {{Ups(150), "1"}, {Ups(4), "1"}},
     "3.5",
     "2",
     Memo("5.25", "3", "11.2 - 6.4", "1", "10", "23.75", "1")},
    {"ToughLoveNegativeCountIsNotOwned",
     {{Ups(150), "-1"}},
     "3.5",
     "3.5",
     Memo("3.5", "3.5", "0 - 0", "1", "10", "23.75", "1")},
    {"MaxsHeadNegativeCountCounts",
     {{Ups(4), "-1"}},
     "3.5",
     "3.5",
     Memo("5.25", "5.25", "0 - 0", "1", "10", "23.75", "1")},
    {"MartyrWithoutDoubling",
     {{Ups(7), "1"}, {"_root.a.doub", "0"}},
     "3.5",
     "3.5",
     Memo("3.5", "3.5", "0 - 0", "1", "10", "23.75", "1")},
    {"MartyrDoubled",
     {{Ups(7), "1"}, {"_root.a.doub", "1"}},
     "3.5",
     "3.5",
     Memo("5.25", "5.25", "0 - 0", "1", "10", "23.75", "1")},
    {"DoublingWithoutMartyr",
     {{"_root.a.doub", "1"}},
     "3.5",
     "3.5",
     Memo("3.5", "3.5", "0 - 0", "1", "10", "23.75", "1")},
    {"MushroomAlone",
     {{Ups(12), "1"}},
     "3.5",
     "3.5",
     Memo("5.25", "5.25", "0 - 0", "1", "10", "23.75", "1")},
    {"CounterTrueIsOne",
     {{Ups(4), "true"}},
     "3.5",
     "3.5",
     Memo("5.25", "5.25", "0 - 0", "1", "10", "23.75", "1")},
    {"ToughLoveInMode1",
     {{Ups(150), "1"}, {Ups(68), "1"}},
     "3.5",
     "3.5",
     Memo("3.5", "3.5", "0 - 0", "1", "10", "23.75", "1")},
    {"ToughLoveInMode2",
     {{Ups(150), "1"}, {Ups(114), "1"}},
     "3.5",
     "3.5",
     Memo("21", "21", "0 - 0", "1", "10", "23.75", "1")},
    // t = 0.2, b = 0.2, r = 11.985, p = 4.0749, f = 6.
    {"KnifeFactorSix",
     {{Ups(114), "1"}, {"_root.firrr", "23.5"}},
     "2",
     "1",
     Memo("12", "6", "0 - 0", "1", "10", "23.5", "1")},
    // A short range counts as 10: p = 3.4, stored just below it, so 3.5 x f shows 18.89.
    {"KnifeShortRange",
     {{Ups(114), "1"}, {"_root.firrr", "5"}},
     "3.5",
     "3.5",
     Memo("18.89", "18.89", "0 - 0", "1", "10", "5", "1")},
    {"KnifeNegativeRange",
     {{Ups(114), "1"}, {"_root.firrr", "-100"}},
     "3.5",
     "3.5",
     Memo("18.89", "18.89", "0 - 0", "1", "10", "-100", "1")},
    // A fast shot: b is held at 0.35 (delay 2 gives t = 1).
    {"KnifeFastShot",
     {{Ups(114), "1"}, {"_root.firra", "2"}, {"_root.firrr", "5"}},
     "1",
     "1",
     Memo("5.7", "5.7", "0 - 0", "1", "2", "5", "1")},
    // The divisor: 0 gives an infinite t that the limit brings to 0.35; -0 gives 0.2.
    {"KnifeShotDelayZero",
     {{Ups(114), "1"}, {"_root.firra", "0"}, {"_root.firrr", "5"}},
     "1",
     "1",
     Memo("5.7", "5.7", "0 - 0", "1", "0", "5", "1")},
    {"KnifeShotDelayNegativeZero",
     {{Ups(114), "1"}, {"_root.firra", "-0"}, {"_root.firrr", "5"}},
     "1",
     "1",
     Memo("5.4", "5.4", "0 - 0", "1", "0", "5", "1")},
    {"KnifeShotDelayTiny",
     {{Ups(114), "1"}, {"_root.firra", "1e-320"}, {"_root.firrr", "5"}},
     "1",
     "1",
     Memo("5.7", "5.7", "0 - 0", "1", "0", "5", "1")},
    // Values that overflow are shown, not cut.
    {"DamageOverflows",
     {{Ups(114), "1"}, {"_root.firrr", "1e308"}},
     "1e308",
     "-1e308",
     Memo("INF", "-INF", "0 - 0", "1", "10", "1E308", "1")},
    {"HugeValuesShownWhole",
     {{"_root.playsp", "1e20"}},
     "123456789012345678",
     "3.5",
     Memo("1.23456789012346E17", "3.5", "0 - 0", "1E20", "10", "23.75", "1")},
    {"SixSpeedBallsCharacter6",
     {{Ups(143), "6"}, {"_root.skiner", "6"}},
     "3.5",
     "3.5",
     Memo("3.5", "3.5", "0 - 0", "1", "10", "23.75", "1.4")},
    {"CatONineTails",
     {{Ups(165), "1"}},
     "3.5",
     "3.5",
     Memo("3.5", "3.5", "0 - 0", "1", "10", "23.75", "1.23")},
    // 1 + 0.16 is stored just below 1.16: the cut shows 1.15.
    {"StemCellsCutBelow",
     {{Ups(176), "1"}},
     "3.5",
     "3.5",
     Memo("3.5", "3.5", "0 - 0", "1", "10", "23.75", "1.15")},
    {"ToothPicksAndEightBall",
     {{Ups(183), "1"}, {Ups(194), "1"}},
     "3.5",
     "3.5",
     Memo("3.5", "3.5", "0 - 0", "1", "10", "23.75", "1.32")},
    {"FourSacredHearts",
     {{Ups(182), "4"}},
     "3.5",
     "3.5",
     Memo("3.5", "3.5", "0 - 0", "1", "10", "23.75", "0")},
    {"FiveSacredHeartsNoLowerLimit",
     {{Ups(182), "5"}},
     "3.5",
     "3.5",
     Memo("3.5", "3.5", "0 - 0", "1", "10", "23.75", "-0.25")},
    {"CharacterSixAlone",
     {{"_root.skiner", "6"}},
     "3.5",
     "3.5",
     Memo("3.5", "3.5", "0 - 0", "1", "10", "23.75", "1.31")},
    {"CharacterNumberTruncated",
     {{"_root.skiner", "6.9"}},
     "3.5",
     "3.5",
     Memo("3.5", "3.5", "0 - 0", "1", "10", "23.75", "1.31")},
    {"CharacterSevenIsNotSix",
     {{"_root.skiner", "7"}},
     "3.5",
     "3.5",
     Memo("3.5", "3.5", "0 - 0", "1", "10", "23.75", "1")},
    {"CharacterNumberHuge",
     {{"_root.skiner", "1e300"}},
     "3.5",
     "3.5",
     Memo("3.5", "3.5", "0 - 0", "1", "10", "23.75", "1")},
    // 1.15 is stored just below itself.
    {"OneFifteenShowsOneFourteen",
     {{"_root.playsp", "1.15"}},
     "3.5",
     "3.5",
     Memo("3.5", "3.5", "0 - 0", "1.14", "10", "23.75", "1")},
};

class StatsRulesTest : public ::testing::TestWithParam<StatsCase> {};

// Layers the case's variables over the defaults, replacing a default with the same path as the
// knife cases do for firrr. Wraps both damage texts as <number> replies and compares the memo line
// by line.
TEST_P(StatsRulesTest, MemoLines) {
    FakeMovie movie;
    for (const auto& [k, v] : GetParam().vars) movie.vars[k] = v;
    movie.right = std::string("<number>") + GetParam().damageR + "</number>";
    movie.left = std::string("<number>") + GetParam().damageL + "</number>";
    EXPECT_EQ(Lines(info::StatsText(info::ComputeStats(movie))), GetParam().lines);
}

// Names each instance after its case, so case names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Rules, StatsRulesTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Expected log entries for reading the given counters, in the given order.
std::vector<std::string> Gets(std::initializer_list<int> items) {
    std::vector<std::string> out;
    for (int id : items) out.push_back("get " + Ups(id));
    return out;
}

std::vector<std::string> Concat(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Accesses made before the mode is known: three raw values, the right then left damage call, then
// counters 68, 152, 118 and 114, all four read whatever their values.
const std::vector<std::string> kStart = {
    "get _root.firrr",
    "get _root.firra",
    "get _root.playsp",
    "call " + quorvane::CallText("externalCallBackGetDmgDo", {"<number>1</number>"}),
    "call " + quorvane::CallText("externalCallBackGetDmgDo", {"<number>-1</number>"}),
    "get _root.ups.68",
    "get _root.ups.152",
    "get _root.ups.118",
    "get _root.ups.114"};
// Shot-speed counters and the character number, read last in every mode.
const std::vector<std::string> kEnd =
    Concat({Gets({143, 165, 176, 183, 194, 182}), {"get _root.skiner"}});

// Mode 0, with none of the four owned, reads counters 150, 4, 7 and 12 and then _root.a.doub.
TEST(StatsReads, Mode0InOrder) {
    FakeMovie movie;
    info::ComputeStats(movie);
    EXPECT_EQ(movie.log, Concat({kStart, Gets({150, 4, 7, 12}), {"get _root.a.doub"}, kEnd}));
}

// Owning 152 selects mode 1, which reads only 2 and 132.
TEST(StatsReads, Mode1InOrder) {
    FakeMovie movie;
    movie.vars[Ups(152)] = "1";
    info::ComputeStats(movie);
    EXPECT_EQ(movie.log, Concat({kStart, Gets({2, 132}), kEnd}));
}

// Owning 114 selects mode 2, which reads no counters of its own.
TEST(StatsReads, Mode2ReadsNothingMore) {
    FakeMovie movie;
    movie.vars[Ups(114)] = "1";
    info::ComputeStats(movie);
    EXPECT_EQ(movie.log, Concat({kStart, kEnd}));
}

// A raw value that is not a number raises quorvane::EConvertError instead of counting as 0.
TEST(StatsReads, RawValueNotANumberRaises) {
    FakeMovie movie;
    movie.vars["_root.firra"] = "undefined";
    EXPECT_THROW(info::ComputeStats(movie), quorvane::EConvertError);
}

// The fake's std::runtime_error passes out of ComputeStats unchanged.
TEST(StatsReads, MissingRawValueRaisesFromTheRead) {
    FakeMovie movie;
    movie.vars.erase("_root.playsp");
    EXPECT_THROW(info::ComputeStats(movie), std::runtime_error);
}

// A counter must read as a number or "true" (see CounterTrueIsOne); other text raises.
TEST(StatsReads, CounterThatIsTextRaises) {
    FakeMovie movie;
    movie.vars[Ups(143)] = "lots";
    EXPECT_THROW(info::ComputeStats(movie), quorvane::EConvertError);
}

TEST(StatsReads, ReplyWithoutNumberRaises) {
    FakeMovie movie;
    movie.left = "<undefined/>";
    EXPECT_THROW(info::ComputeStats(movie), quorvane::EConvertError);
}

struct ReplyCase {
    const char* name;
    const char* reply;
    double damage;  // NaN: raises
};

class DamageReplyTest : public ::testing::TestWithParam<ReplyCase> {};

// Uses std::isnan because NaN compares unequal even to itself.
TEST_P(DamageReplyTest, TextBetweenTheFirstTags) {
    const ReplyCase& c = GetParam();
    if (std::isnan(c.damage))
        EXPECT_THROW(info::DamageFromReply(c.reply), quorvane::EConvertError);
    else
        EXPECT_EQ(info::DamageFromReply(c.reply), c.damage);
}

// The cut runs from just past the first "<number>" to the first "</number>", and blanks around the
// number are allowed. "FirstOfTwo" gives 1, while "EndTagFirst" raises because the end tag lies
// before the cut's start; an empty cut or no end tag raises too.
INSTANTIATE_TEST_SUITE_P(
    Replies, DamageReplyTest,
    ::testing::Values(ReplyCase{"Plain", "<number>3.5</number>", 3.5},
                      ReplyCase{"Blanks", "<number> 4 </number>", 4},
                      ReplyCase{"FirstOfTwo", "<number>1</number><number>2</number>", 1},
                      ReplyCase{"Undefined", "<undefined/>", std::nan("")},
                      ReplyCase{"Empty", "<number></number>", std::nan("")},
                      ReplyCase{"EndTagFirst", "x</number><number>2</number>", std::nan("")},
                      // No start tag: the cut begins at the 8th character.
                      ReplyCase{"NoStartTag", "1234567 8</number>", 8},
                      ReplyCase{"NoEndTag", "<number>3.5", std::nan("")}),
    [](const auto& info) { return std::string(info.param.name); });

struct FormatCase {
    const char* name;
    double value;
    const char* text;
};

class FormatStatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatStatTest, CutToTwoDecimals) {
    EXPECT_EQ(info::FormatStat(GetParam().value), GetParam().text);
}

// Special values print upper-case ("INF", "NAN") and 1e300 in exponent form, while 9e13 still
// prints whole. 1.15 gives "1.14" because the double nearest 1.15 lies just below it.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatStatTest,
    ::testing::Values(FormatCase{"Whole", 7, "7"}, FormatCase{"CutNotRounded", 2.999, "2.99"},
                      FormatCase{"NegativeCutTowardZero", -1.999, "-1.99"},
                      FormatCase{"BelowAHundredth", 0.009, "0"},
                      FormatCase{"Quarter", -0.25, "-0.25"},
                      FormatCase{"StoredBelow", 1.15, "1.14"},
                      FormatCase{"Infinite", std::numeric_limits<double>::infinity(), "INF"},
                      FormatCase{"NotANumber", std::nan(""), "NAN"},
                      FormatCase{"Huge", 1e300, "1E300"},
                      FormatCase{"LargestCut", 9e13, "90000000000000"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
