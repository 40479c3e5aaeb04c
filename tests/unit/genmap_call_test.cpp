// The genMap call: the ten arguments of a request read into the generator (kinds, defaults,
// out-of-range numbers, bad requests) and the reply text written from a generated floor.

#include "floors/core/genmap_call.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/xml_reader.h"
#include "tests/support/genmap_exchange.h"

using floors::GenMapReply;
using floors::GenMapReplyText;
using floors::ReadGenMapArguments;

namespace {

using Args = test_support::GenMapArgs;
using Floor = test_support::GenMapFloor;
using Rng = test_support::GenMapRng;
using test_support::GenMapRequest;
using test_support::Num;
using test_support::ParseGenMapReply;
using test_support::SameState;

// ---- the request table ---------------------------------------------------------------------

OriginalTovikMapGen Read(const Args& args) {
    // Static, so all three stay alive after Read returns the generator built from them; every call
    // to Read shares the same three.
    static MTRand main;
    static RandSession session(1, 1);
    static const cheats::CheatMapType cheats;
    OriginalTovikMapGen gen(main, session, cheats);
    // Only the request's arguments are read into the generator's fields here; GenMapRequest fills
    // every position not Set with its default value.
    ReadGenMapArguments(GenMapRequest(args), gen);
    return gen;
}

// Each case sets one argument position and leaves the other nine at their defaults. Numbers
// truncate toward zero (2.9 to 2, -7.9 to -7, " 14.5 " to 14), exponents are read (1e1 is 10), and
// element names match in any case. A value of the wrong kind gives the field's default: -1 at
// positions 0, 1 and 4, 10 at position 6, and 0 at position 9.
TEST(GenMapArguments, KindsAndDefaults) {
    struct Case {
        int position;
        std::string value;
        // A pointer to member lets one loop check whichever int32 field a case names.
        std::int32_t OriginalTovikMapGen::*field;
        std::int32_t expected;
    };
    const std::vector<Case> cases = {
        {0, Num(4), &OriginalTovikMapGen::TreasureRule, 4},
        {0, "<number>2.9</number>", &OriginalTovikMapGen::TreasureRule, 2},
        {0, "<string>4</string>", &OriginalTovikMapGen::TreasureRule, -1},
        {1, "<number>-7.9</number>", &OriginalTovikMapGen::FloorNumber, -7},
        {1, "<undefined/>", &OriginalTovikMapGen::FloorNumber, -1},
        {1, "<NUMBER>6</NUMBER>", &OriginalTovikMapGen::FloorNumber, 6},
        {4, Num(12), &OriginalTovikMapGen::StartCell, 12},
        {4, "<true/>", &OriginalTovikMapGen::StartCell, -1},
        {6, "<undefined/>", &OriginalTovikMapGen::RoomTarget, 10},
        {6, "<string>20</string>", &OriginalTovikMapGen::RoomTarget, 10},
        {6, "<number> 14.5 </number>", &OriginalTovikMapGen::RoomTarget, 14},
        {6, "<number>1e1</number>", &OriginalTovikMapGen::RoomTarget, 10},
        {9, Num(7), &OriginalTovikMapGen::ArcadeGate, 7},
        {9, "<array></array>", &OriginalTovikMapGen::ArcadeGate, 0},
    };
    for (const Case& c : cases) {
        // Labels any failure with the value text, since several cases share a field.
        SCOPED_TRACE(c.value);
        const OriginalTovikMapGen gen = Read(Args().Set(c.position, c.value));
        EXPECT_EQ(gen.*c.field, c.expected);
    }
}

TEST(GenMapArguments, Flags) {
    struct Case {
        int position;
        std::string value;
        bool OriginalTovikMapGen::*field;
        bool expected;
    };
    const std::vector<Case> cases = {
        {3, "<true/>", &OriginalTovikMapGen::SacrificeChallengeBonus, true},
        {3, "<True/>", &OriginalTovikMapGen::SacrificeChallengeBonus, true},
        {3, "<false/>", &OriginalTovikMapGen::SacrificeChallengeBonus, false},
        {3, Num(1), &OriginalTovikMapGen::SacrificeChallengeBonus, false},
        {5, "<true/>", &OriginalTovikMapGen::XlFloor, true},
        {5, "<string>true</string>", &OriginalTovikMapGen::XlFloor, false},
        {7, Num(1), &OriginalTovikMapGen::CurseBonus, true},
        {7, "<number>-3</number>", &OriginalTovikMapGen::CurseBonus, true},
        {7, "<number>0.9</number>", &OriginalTovikMapGen::CurseBonus, false},
        {7, "<true/>", &OriginalTovikMapGen::CurseBonus, false},
        {8, "<true/>", &OriginalTovikMapGen::LibraryBonus, true},
        {8, "<undefined/>", &OriginalTovikMapGen::LibraryBonus, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const OriginalTovikMapGen gen = Read(Args().Set(c.position, c.value));
        EXPECT_EQ(gen.*c.field, c.expected);
    }
}

// Argument 2 is the pool. Anything but an array gives an empty pool. Each entry truncates like a
// number (4.7 to 4), an entry of another kind becomes -1, and element names match in any case.
TEST(GenMapArguments, MinibossPoolEntries) {
    struct Case {
        std::string value;
        std::vector<std::int32_t> pool;
    };
    const std::vector<Case> cases = {
        {"<undefined/>", {}},
        {"<array></array>", {}},
        {"<number>3</number>", {}},
        {"<array><property id=\"0\"><number>4.7</number></property><property id=\"1\">"
         "<string>x</string></property><property id=\"2\"><false/></property></array>",
         {4, -1, -1}},
        {"<Array><property id=\"0\"><Number>-2</Number></property></Array>", {-2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Read(Args().Set(2, c.value)).MinibossPool, c.pool);
    }
}

// An eleventh argument after the ten expected ones must not change what the ten set.
TEST(GenMapArguments, ExtraArgumentsAndTextBetweenThemAreIgnored) {
    std::string request = GenMapRequest(Args().Set(6, Num(12)));
    // Inserting just before the closing tag makes the extra number the last argument.
    request.insert(request.find("</arguments>"), "<number>99</number>");
    MTRand main;
    RandSession session(1, 1);
    const cheats::CheatMapType cheats;
    OriginalTovikMapGen gen(main, session, cheats);
    ReadGenMapArguments(request, gen);
    EXPECT_EQ(gen.RoomTarget, 12);
}

// The arguments and the pool's entries are each walked once: one sibling step apiece.
TEST(GenMapArguments, ReadInOneWalk) {
    constexpr int kPool = 1000;
    std::string pool = "<array>";
    for (int i = 0; i < kPool; ++i)
        pool += "<property id=\"" + std::to_string(i) + "\">" + Num(i) + "</property>";
    pool += "</array>";
    const std::string request = GenMapRequest(Args().Set(2, pool));
    MTRand main;
    RandSession session(1, 1);
    const cheats::CheatMapType cheats;
    OriginalTovikMapGen gen(main, session, cheats);
    // The counter is global, so only the difference across this one read is compared.
    const std::uint64_t before = quorvane::XmlSiblingSteps();
    ReadGenMapArguments(request, gen);
    const std::uint64_t steps = quorvane::XmlSiblingSteps() - before;
    ASSERT_EQ(gen.MinibossPool.size(), static_cast<std::size_t>(kPool));
    EXPECT_EQ(gen.MinibossPool.back(), kPool - 1);
    // One step for each of the 1000 entries plus the ten arguments, with slack. A reader that
    // walked from the first child again for every entry would take about half a million steps.
    EXPECT_LE(steps, static_cast<std::uint64_t>(kPool + 10));
}

TEST(GenMapArguments, BadRequestsRaise) {
    // Only nine arguments: the tenth, position 9, is missing.
    const std::string nine = "<invoke name=\"genMap\" returntype=\"xml\"><arguments>" + Num(0) +
                             Num(1) + "<array></array><false/>" + Num(35) + "<false/>" + Num(10) +
                             Num(0) + "<false/></arguments></invoke>";
    // Broken XML, a wrong shape, pool entries with no value element, and number elements whose
    // text is not a number. Each of these must raise.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty text", ""},
        {"not XML", "genMap please"},
        {"unclosed", "<invoke name=\"genMap\" returntype=\"xml\"><arguments>"},
        {"two roots", GenMapRequest(Args()) + "<invoke/>"},
        {"no arguments", "<invoke name=\"genMap\" returntype=\"xml\"></invoke>"},
        {"nine arguments", nine},
        {"array entry without value",
         GenMapRequest(Args().Set(2, "<array><property id=\"0\"></property></array>"))},
        {"array entry with text only",
         GenMapRequest(Args().Set(2, "<array><property id=\"0\">3</property></array>"))},
        {"array entry not a number",
         GenMapRequest(
             Args().Set(2, "<array><property id=\"0\"><number>x</number></property></array>"))},
        {"treasure rule", GenMapRequest(Args().Set(0, "<number>abc</number>"))},
        {"floor", GenMapRequest(Args().Set(1, "<number></number>"))},
        {"start cell", GenMapRequest(Args().Set(4, "<number>1.2.3</number>"))},
        {"room target", GenMapRequest(Args().Set(6, "<number>ten</number>"))},
        {"curse bonus", GenMapRequest(Args().Set(7, "<number>-</number>"))},
        {"arcade gate", GenMapRequest(Args().Set(9, "<number>5x</number>"))},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        Rng rng(1);
        // A copy of the generator state before the call, compared by SameState after it.
        const MTRand before = rng.main;
        EXPECT_THROW(GenMapReply(text, false, false, rng.main, rng.session, rng.cheats),
                     FloorGenError);
        // The request must be refused before anything is drawn from the generator.
        EXPECT_TRUE(SameState(before, rng.main)) << "nothing is drawn for a bad request";
    }
}

// Numbers beyond the 32-bit range of their field: the request is answered, the field takes the
// nearest value of the range with the same evenness.
struct OutOfRangeCase {
    const char* name;
    int position;
    std::string value;
    std::int32_t OriginalTovikMapGen::*field;  // null: the first miniboss pool entry
    std::int32_t expected;
};

// Each OutOfRangeCase both reads the request and asks for a whole reply.
class GenMapOutOfRange : public ::testing::TestWithParam<OutOfRangeCase> {};

// The evenness rule, traced: 3e9 is even and becomes kMax32 - 1; 2147483649 is odd and becomes
// kMax32; -3000000001 is odd and becomes kMin32 + 1; -1e10 is even and becomes kMin32.
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();

TEST_P(GenMapOutOfRange, RequestIsAnswered) {
    const OutOfRangeCase& c = GetParam();
    Args args;
    // At position 2 the number is wrapped as the pool's only entry; elsewhere it stands as the
    // argument itself.
    args.Set(c.position, c.position == 2 ? "<array><property id=\"0\"><number>" + c.value +
                                               "</number></property></array>"
                                         : "<number>" + c.value + "</number>");
    // Field checks first. A null field pointer means the expected value is the pool's single
    // entry.
    const OriginalTovikMapGen read = Read(args);
    if (c.field)
        EXPECT_EQ(read.*c.field, c.expected);
    else
        EXPECT_EQ(read.MinibossPool, std::vector<std::int32_t>{c.expected});
    // The reply must come back for both values of GenMapReply's third argument.
    for (bool seeded : {false, true}) {
        Rng rng(5);
        const Floor f = ParseGenMapReply(
            GenMapReply(GenMapRequest(args), false, seeded, rng.main, rng.session, rng.cheats));
        // Property 1 is the start cell and property 3 the rooms placed, as laid out in
        // CellsAndRoles. The default room target is 10.
        EXPECT_EQ(f.Prop(1), 35);
        EXPECT_GE(f.Prop(3), 10);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GenMapOutOfRange,
    ::testing::Values(
        OutOfRangeCase{"TreasureRule3e9", 0, "3e9", &OriginalTovikMapGen::TreasureRule, kMax32 - 1},
        OutOfRangeCase{"TreasureRuleOddNegative", 0, "-3000000001",
                       &OriginalTovikMapGen::TreasureRule, kMin32 + 1},
        OutOfRangeCase{"Floor1e10", 1, "1e10", &OriginalTovikMapGen::FloorNumber, kMax32 - 1},
        OutOfRangeCase{"FloorOdd", 1, "10000000001", &OriginalTovikMapGen::FloorNumber, kMax32},
        OutOfRangeCase{"FloorMinus1e10", 1, "-1e10", &OriginalTovikMapGen::FloorNumber, kMin32},
        OutOfRangeCase{"StartCell1e10", 4, "1e10", &OriginalTovikMapGen::StartCell, kMax32 - 1},
        OutOfRangeCase{"ArcadeGate2147483648", 9, "2147483648", &OriginalTovikMapGen::ArcadeGate,
                       kMax32 - 1},
        OutOfRangeCase{"ArcadeGate2147483649", 9, "2147483649", &OriginalTovikMapGen::ArcadeGate,
                       kMax32},
        OutOfRangeCase{"ArcadeGateInRange", 9, "2147483647.9", &OriginalTovikMapGen::ArcadeGate,
                       kMax32},
        OutOfRangeCase{"PoolEntry1e12", 2, "1e12", nullptr, kMax32 - 1},
        OutOfRangeCase{"PoolEntryMinus1e300", 2, "-1e300", nullptr, kMin32}),
    [](const ::testing::TestParamInfo<OutOfRangeCase>& info) {
        // The case name becomes the test's suffix, so a failure names its case.
        return std::string(info.param.name);
    });

TEST(GenMapArguments, OutOfRangeFlagAndTarget) {
    // Argument 7 counts as a flag: any truncated value but 0 is true.
    EXPECT_TRUE(Read(Args().Set(7, "<number>1e300</number>")).CurseBonus);
    // -4294967296 has all low 32 bits zero. A plain wrap to 32 bits would make it 0 and false, so
    // the flag must be decided before any narrowing.
    EXPECT_TRUE(Read(Args().Set(7, "<number>-4294967296</number>")).CurseBonus);
    // A room target beyond the range is still one that no floor can meet.
    for (const char* target : {"1e10", "-1e10"}) {
        SCOPED_TRACE(target);
        Rng rng(6);
        // The reply raises FloorGenError instead of returning a floor.
        EXPECT_THROW(GenMapReply(GenMapRequest(
                                     Args().Set(6, std::string("<number>") + target + "</number>")),
                                 false, false, rng.main, rng.session, rng.cheats),
                     FloorGenError);
    }
}

// ---- the reply text ------------------------------------------------------------------------

TEST(GenMapReplyText, CellsAndRoles) {
    // A generator filled by hand, with no generation run, so the reply text can be checked cell by
    // cell.
    MTRand main;
    RandSession session(1, 1);
    const cheats::CheatMapType cheats;
    OriginalTovikMapGen gen(main, session, cheats);
    // 80 cells; the reply's first property lists them with ids 0 to 79.
    gen.Grid.assign(80, 0.0);
    gen.Grid[1] = 1;
    gen.Grid[2] = 0.75;
    // Cells of 100 and above are written as strings "hide" followed by the value less 100, so 100
    // and 104 become hide0 and hide4. Smaller values stay numbers, fractions included (0.75).
    gen.Grid[3] = 100;
    gen.Grid[4] = 104;
    gen.StartCell = gen.StartCellCopy = 35;
    gen.RoomsPlaced = 12;
    gen.BossCell = 57;
    // -1 is written as undefined (property 6), while 0 stays a number (property 8, and 17).
    gen.SecondBossCell = -1;
    gen.SecretCell = 3;
    gen.TopSecretCell = 0;
    gen.SpareValue17 = 0;
    const std::string reply = GenMapReplyText(gen);
    // rfind with start 0 can only match at 0, so this checks that the reply begins with this text.
    EXPECT_EQ(reply.rfind("<array><property id=\"0\"><array><property id=\"0\"><number>0</number>"
                          "</property><property id=\"1\"><number>1</number></property>"
                          "<property id=\"2\"><number>0.75</number></property>"
                          "<property id=\"3\"><string>hide0</string></property>"
                          "<property id=\"4\"><string>hide4</string></property>",
                          0),
              0u);
    // The properties after the grid: 1 and 2 are the two start cell copies, 3 the rooms placed, 5
    // the boss cell, 7 the secret cell and 8 the top secret cell. Property 4 is undefined here.
    EXPECT_NE(reply.find("<property id=\"79\"><number>0</number></property></array></property>"
                         "<property id=\"1\"><number>35</number></property>"
                         "<property id=\"2\"><number>35</number></property>"
                         "<property id=\"3\"><number>12</number></property>"
                         "<property id=\"4\"><undefined/></property>"
                         "<property id=\"5\"><number>57</number></property>"
                         "<property id=\"6\"><undefined/></property>"
                         "<property id=\"7\"><number>3</number></property>"
                         "<property id=\"8\"><number>0</number></property>"),
              std::string::npos);
    EXPECT_NE(reply.find("<property id=\"17\"><number>0</number></property>"
                         "<property id=\"18\"><undefined/></property>"
                         "<property id=\"19\"><undefined/></property>"
                         "<property id=\"20\"><undefined/></property></array>"),
              std::string::npos);
    // The outer array closes the reply: the last "</array>" sits exactly eight characters from the
    // end, so nothing follows it.
    EXPECT_EQ(reply.size() - reply.rfind("</array>"), 8u);
}

}  // namespace
