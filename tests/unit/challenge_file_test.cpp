// Challenge files: the writer's exact layout, the run-length of starting items, the text
// escaping, the file-name rule, the reading rules on small fixture files, bad input, and
// write-read round trips.

#include "cheats/core/challenge_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "base/movie_bridge.h"
#include "base/xml_reader.h"
#include "cheats/core/challenge.h"
#include "tests/support/challenge_record.h"

using namespace cheats;

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Runs = std::vector<std::pair<std::int32_t, std::int32_t>>;
using test_support::ReadEveryPart;

namespace {

// QUORVANE_FIXTURES is a macro from the build that gives the fixture root. All challenge fixtures
// sit in its "challenges" folder.
const fs::path kFixtures = fs::path(QUORVANE_FIXTURES) / "challenges";

std::string Fixture(const std::string& name) { return (kFixtures / name).string(); }

// A failed ReadEveryPart is a non-fatal expectation that names the fixture. The partly filled
// record is still returned, so later assertions report what was read.
CHALLENGE Read(const std::string& fixture) {
    CHALLENGE c;
    EXPECT_TRUE(ReadEveryPart(ChallengeDocument::FromFile(Fixture(fixture)), c)) << fixture;
    return c;
}

// Reads from memory. "test.tovk" is only the name the reader puts in its messages.
CHALLENGE ReadText(const std::string& text) {
    CHALLENGE c;
    EXPECT_TRUE(ReadEveryPart(ChallengeDocument::FromBytes(text, "test.tovk"), c));
    return c;
}

EDITCT Edit(double value) {
    EDITCT e;
    e.Value = value;
    return e;
}

// "Two Values" has two edits and "God Mode" has none. "Unused" is never named in a challenge, so
// its edit value 9 must not appear in written files.
CheatMapType TwoCheats() {
    CheatMapType map;
    map["Two Values"].Edits = {Edit(1.5), Edit(-2)};
    map["God Mode"];
    map["Unused"].Edits = {Edit(9)};
    return map;
}

}  // namespace

// Every field is first set away from its reset value, so each assertion shows that ResetChallenge
// really wrote that field. Note that the reset colour is white (0xFFFFFF) and the reset skin is 1,
// not zero.
TEST(ChallengeRecord, ResetStateIsWhiteCharacterOneAndEmpty) {
    CHALLENGE c;
    c.Flags = 0xFF;
    c.Items = {1, 2};
    c.CheatNames = {"x"};
    c.CheatValues = {1};
    c.Pills[3] = 4;
    c.Stats[9] = -1;
    c.Seed = 5;
    c.Name = c.Author = c.Description = "t";
    c.Pools[9] = {1};
    c.Color = 0;
    c.Skin = 4;
    c.TrinketIndex1 = c.TrinketIndex2 = 2;
    ResetChallenge(c);
    EXPECT_EQ(c.Flags, 0u);
    EXPECT_THAT(c.Items, IsEmpty());
    EXPECT_THAT(c.CheatNames, IsEmpty());
    EXPECT_THAT(c.CheatValues, IsEmpty());
    // Pills hold six entries, Stats ten, and Pools ten, the last matching pool ids 1 to 10 in the
    // written file.
    EXPECT_THAT(c.Pills, ElementsAre(0, 0, 0, 0, 0, 0));
    EXPECT_THAT(c.Stats, ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(c.Seed, 0);
    EXPECT_EQ(c.Name + c.Author + c.Description, "");
    for (const auto& pool : c.Pools) EXPECT_THAT(pool, IsEmpty());
    EXPECT_EQ(c.Color, 0xFFFFFF);
    EXPECT_EQ(c.Skin, 1);
    EXPECT_EQ(c.TrinketIndex1, 0);
    EXPECT_EQ(c.TrinketIndex2, 0);
}

// ---- run-length ----

struct RunCase {
    const char* name;
    std::vector<std::int32_t> items;
    Runs runs;
};

class ItemRunsTest : public ::testing::TestWithParam<RunCase> {};

// ItemRuns turns the item list into (id, count) pairs in order. Only adjacent equal ids merge, so
// equal ids that are not neighbours make separate runs.
TEST_P(ItemRunsTest, GroupsEqualNeighbours) {
    EXPECT_EQ(ItemRuns(GetParam().items), GetParam().runs);
}

// For example, {5, 5, 7, 5} gives (5,2), (7,1), (5,1): the last 5 follows a 7 and starts a new
// run.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemRunsTest,
    ::testing::Values(RunCase{"Empty", {}, {}}, RunCase{"One", {9}, {{9, 1}}},
                      RunCase{"SplitRun", {5, 5, 7, 5}, {{5, 2}, {7, 1}, {5, 1}}},
                      RunCase{"LongRun", {3, 3, 3, 3}, {{3, 4}}},
                      // The walk's "no previous id" is -1, so a run of -1 ids is never written.
                      RunCase{"LeadingMinusOne", {-1, -1, 4}, {{4, 1}}},
                      RunCase{"MinusOneLast", {4, -1}, {{4, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- escaping and names ----

struct EscapeCase {
    // The case's name for gtest, the text put in Name, the result EscapeChallengeText must give,
    // and the Name read back after a write and a read.
    const char* name;
    std::string text;
    std::string escaped;
    std::string readBack;
};

class ChallengeTextTest : public ::testing::TestWithParam<EscapeCase> {};

// EscapeChallengeText only turns < and > into entities, leaving &, quotes and non-ASCII text
// alone. An entity the user typed therefore survives the escape unchanged and reads back as the
// character it names, so "a&lt;b" comes back as "a<b".
TEST_P(ChallengeTextTest, EscapesAndReadsBack) {
    const EscapeCase& p = GetParam();
    EXPECT_EQ(EscapeChallengeText(p.text), p.escaped);
    CHALLENGE c;
    c.Name = p.text;
    const CHALLENGE back = ReadText(ChallengeFileText(c, {}));
    EXPECT_EQ(back.Name, p.readBack);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChallengeTextTest,
    ::testing::Values(EscapeCase{"Plain", "Run & gun", "Run & gun", "Run & gun"},
                      EscapeCase{"Angles", "<b>x</b>", "&lt;b&gt;x&lt;/b&gt;", "<b>x</b>"},
                      // The user's own entity texts come back as the characters they name.
                      EscapeCase{"LiteralLt", "a&lt;b", "a&lt;b", "a<b"},
                      EscapeCase{"LiteralGt", "a&gt;b", "a&gt;b", "a>b"},
                      EscapeCase{"Quotes", "\"'", "\"'", "\"'"},
                      EscapeCase{"Unicode", "Ærø – ☠", "Ærø – ☠", "Ærø – ☠"}),
    [](const auto& info) { return std::string(info.param.name); });

// The name is escaped twice. EscapeChallengeText gives "&lt;x&gt;", and the XML writing then
// escapes each & again to "&amp;".
TEST(ChallengeText, FileHoldsTheDoubleEscape) {
    CHALLENGE c;
    c.Name = "<x>";
    EXPECT_THAT(ChallengeFileText(c, {}),
                HasSubstr("<challengename>&amp;lt;x&amp;gt;</challengename>"));
}

// CR LF and a lone LF both survive the round trip. The \x01 control character cannot appear in XML
// 1.0 text and is gone when the file is read back.
TEST(ChallengeText, DescriptionKeepsLineBreaksAndDropsWhatXmlCannotHold) {
    CHALLENGE c;
    c.Description = "one\r\ntwo\nthree\x01";
    EXPECT_EQ(ReadText(ChallengeFileText(c, {})).Description, "one\r\ntwo\nthree");
}

struct NameCase {
    const char* name;
    std::string chosen;
    std::string challenge;
    std::string pools;
};

class SaveNameTest : public ::testing::TestWithParam<NameCase> {};

// ".tovk" is appended unless the name already ends with it, in any case: "run.TOVK" stays as it
// is. A dot in a folder name or another extension does not count, so "run.xml" becomes
// "run.xml.tovk".
TEST_P(SaveNameTest, AppendsTheExtensionUnlessPresent) {
    EXPECT_EQ(ChallengeFileName(GetParam().chosen), GetParam().challenge);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveNameTest,
    ::testing::Values(NameCase{"Bare", "run", "run.tovk", "run.tvkpol"},
                      NameCase{"UpperCase", "run.TOVK", "run.TOVK", "run.TOVK.tvkpol"},
                      NameCase{"OtherExtension", "run.xml", "run.xml.tovk", "run.xml.tvkpol"},
                      NameCase{"Folder", "/tmp/a.b/run", "/tmp/a.b/run.tovk",
                               "/tmp/a.b/run.tvkpol"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the writer ----

TEST(ChallengeWriter, WritesEveryPartInItsOrderAndForm) {
    // Flags 0xFF sets every part's bit, so the expected text covers every element the writer can
    // produce.
    CHALLENGE c;
    c.Name = "Hard <one>";
    c.Author = "Me & you";
    c.Description = "";
    c.Flags = 0xFF;
    c.Items = {5, 5, 7, 5};
    c.TrinketIndex1 = 3;
    // A trinket index of -1 is written as it stands: the writer does not check the range.
    c.TrinketIndex2 = -1;
    c.CheatNames = {"Two Values", "God Mode", "Missing"};
    c.CheatValues = {99};  // not written: the values come from the cheat map
    c.Seed = -42;
    // kNoPill is written as 4294967295 in the first pill's value, as the expected text shows.
    c.Pills = {kNoPill, 0, 1, 2, 3, 4};
    c.Stats = {1, 2, 3, -4, 5, 6, 7, 8, 9, -10};
    // 0x4080FF is 64·65536 + 128·256 + 255 = 4227327, the decimal number in <color value>.
    c.Color = 0x4080FF;
    c.Skin = 3;
    // Pools are written with ids from 1, so Pools[0] becomes pool id 1. The nine empty pools are
    // each still written, as empty elements.
    c.Pools[0] = {12, 5};
    // The layout is exact: an XML declaration, CR LF line ends, tab indentation and an xmlns="0"
    // root. The empty description is a self-closing element. Items are written as runs, cheat
    // edits are numbered from 0, and a named cheat absent from the map is an empty element.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<challenge xmlns=\"0\">\r\n"
        "\t<challengename>Hard &amp;lt;one&amp;gt;</challengename>\r\n"
        "\t<author>Me &amp; you</author>\r\n"
        "\t<description/>\r\n"
        "\t<flags>255</flags>\r\n"
        "\t<startupItems>\r\n"
        "\t\t<item id=\"5\" count=\"2\"/>\r\n"
        "\t\t<item id=\"7\" count=\"1\"/>\r\n"
        "\t\t<item id=\"5\" count=\"1\"/>\r\n"
        "\t</startupItems>\r\n"
        "\t<startupTrinkets>\r\n"
        "\t\t<trinket index=\"3\"/>\r\n"
        "\t\t<trinket index=\"-1\"/>\r\n"
        "\t</startupTrinkets>\r\n"
        "\t<cheats>\r\n"
        "\t\t<cheat name=\"Two Values\">\r\n"
        "\t\t\t<edit id=\"0\" value=\"1.5\"/>\r\n"
        "\t\t\t<edit id=\"1\" value=\"-2\"/>\r\n"
        "\t\t</cheat>\r\n"
        "\t\t<cheat name=\"God Mode\"/>\r\n"
        "\t\t<cheat name=\"Missing\"/>\r\n"
        "\t</cheats>\r\n"
        "\t<seed number=\"-42\"/>\r\n"
        "\t<pills>\r\n"
        "\t\t<pill id=\"0\" value=\"4294967295\"/>\r\n"
        "\t\t<pill id=\"1\" value=\"0\"/>\r\n"
        "\t\t<pill id=\"2\" value=\"1\"/>\r\n"
        "\t\t<pill id=\"3\" value=\"2\"/>\r\n"
        "\t\t<pill id=\"4\" value=\"3\"/>\r\n"
        "\t\t<pill id=\"5\" value=\"4\"/>\r\n"
        "\t</pills>\r\n"
        "\t<stats>\r\n"
        "\t\t<stat id=\"0\" value=\"1\"/>\r\n"
        "\t\t<stat id=\"1\" value=\"2\"/>\r\n"
        "\t\t<stat id=\"2\" value=\"3\"/>\r\n"
        "\t\t<stat id=\"3\" value=\"-4\"/>\r\n"
        "\t\t<stat id=\"4\" value=\"5\"/>\r\n"
        "\t\t<stat id=\"5\" value=\"6\"/>\r\n"
        "\t\t<stat id=\"6\" value=\"7\"/>\r\n"
        "\t\t<stat id=\"7\" value=\"8\"/>\r\n"
        "\t\t<stat id=\"8\" value=\"9\"/>\r\n"
        "\t\t<stat id=\"9\" value=\"-10\"/>\r\n"
        "\t</stats>\r\n"
        "\t<color value=\"4227327\"/>\r\n"
        "\t<skin number=\"3\"/>\r\n"
        "\t<pools>\r\n"
        "\t\t<pool id=\"1\">\r\n"
        "\t\t\t<item id=\"12\"/>\r\n"
        "\t\t\t<item id=\"5\"/>\r\n"
        "\t\t</pool>\r\n"
        "\t\t<pool id=\"2\"/>\r\n"
        "\t\t<pool id=\"3\"/>\r\n"
        "\t\t<pool id=\"4\"/>\r\n"
        "\t\t<pool id=\"5\"/>\r\n"
        "\t\t<pool id=\"6\"/>\r\n"
        "\t\t<pool id=\"7\"/>\r\n"
        "\t\t<pool id=\"8\"/>\r\n"
        "\t\t<pool id=\"9\"/>\r\n"
        "\t\t<pool id=\"10\"/>\r\n"
        "\t</pools>\r\n"
        "</challenge>\r\n";
    EXPECT_EQ(ChallengeFileText(c, TwoCheats()), expected);
}

// Only the startup and cheat bits are set. The startup part always writes both trinkets, even
// though the item list is empty. Every part whose bit is clear must leave no element at all.
TEST(ChallengeWriter, WritesOnlyTheFlaggedParts) {
    CHALLENGE c;
    c.Flags = kChallengeStartup | kChallengeCheats;
    const std::string text = ChallengeFileText(c, {});
    // An empty list is an empty element; the trinkets are written all the same.
    EXPECT_THAT(text, HasSubstr("\t<startupItems/>\r\n\t<startupTrinkets>\r\n"));
    EXPECT_THAT(text, HasSubstr("\t<cheats/>\r\n"));
    for (const char* absent : {"<seed", "<pills", "<stats", "<color", "<skin", "<pools"})
        EXPECT_THAT(text, ::testing::Not(HasSubstr(absent))) << absent;
}

// The name must survive quotes, angle brackets, an ampersand and a tab. An XML reader turns a raw
// tab in an attribute into a space, so the tab coming back shows that the writer encodes it in a
// form that survives.
TEST(ChallengeWriter, CheatNamesAreEscapedAsAttributes) {
    CHALLENGE c;
    c.Flags = kChallengeCheats;
    c.CheatNames = {"A \"quoted\" <&> name\tx"};
    const CHALLENGE back = ReadText(ChallengeFileText(c, {}));
    EXPECT_THAT(back.CheatNames, ElementsAre("A \"quoted\" <&> name\tx"));
}

// ---- reading rules ----

TEST(ChallengeReader, ReadsEveryPartOfAFullFile) {
    // This one fixture feeds every part, so any part the reader skips shows up here. The pool ids
    // are 1-based in the file, so Pools[1] is pool 2.
    const CHALLENGE c = Read("full.tovk");  // with a byte-order mark and CR LF line ends
    EXPECT_EQ(c.Name, "<Hard> & fast");
    EXPECT_EQ(c.Author, "Tester");
    EXPECT_EQ(c.Description, "Line one\nLine two");
    EXPECT_EQ(c.Flags, 255u);
    EXPECT_THAT(c.Items, ElementsAre(5, 5, 7, 5));
    EXPECT_EQ(c.TrinketIndex1, 3);
    EXPECT_EQ(c.TrinketIndex2, 0);
    EXPECT_THAT(c.CheatNames, ElementsAre("Two Values", "God Mode"));
    EXPECT_THAT(c.CheatValues, ElementsAre(1.5, -2.0));
    EXPECT_EQ(c.Seed, -42);
    EXPECT_THAT(c.Pills, ElementsAre(kNoPill, 0, 0, 0, 0, 3));
    EXPECT_THAT(c.Stats, ElementsAre(6, 0, 0, 0, 0, 0, 0, 0, 0, -15));
    EXPECT_EQ(c.Color, 4227327);
    EXPECT_EQ(c.Skin, 3);
    EXPECT_THAT(c.Pools[1], ElementsAre(12, 250));
    EXPECT_THAT(c.Pools[9], IsEmpty());
}

// Files the writer produces carry xmlns="0". A root without that declaration must read the same.
TEST(ChallengeReader, NamespaceDeclarationMakesNoDifference) {
    const CHALLENGE c = Read("no_namespace.tovk");
    EXPECT_EQ(c.Name, "Plain");
    EXPECT_EQ(c.Flags, 0x20u);
    EXPECT_EQ(c.Seed, 7);
}

// A missing flags element reads as 0 and is not an error. The elements that are present are still
// read into the record.
TEST(ChallengeReader, MissingFlagsReadAsNone) {
    const CHALLENGE c = Read("no_flags.tovk");
    EXPECT_EQ(c.Flags, 0u);
    EXPECT_EQ(c.Skin, 2);  // present elements still read; Open offers none of them
}

// A set bit whose element is absent gives empty pools and no error.
TEST(ChallengeReader, BitWithoutItsElementLeavesThePartEmpty) {
    const CHALLENGE c = Read("missing_pools.tovk");
    EXPECT_EQ(c.Flags, 0x10u);
    for (const auto& pool : c.Pools) EXPECT_THAT(pool, IsEmpty());
}

// Entries are taken in file order, and an id outside a part's range drops only that entry.
// Pools[2] is pool id 3.
TEST(ChallengeReader, ListsArePositionalAndSkipIdsOutOfRange) {
    const CHALLENGE c = Read("lenient_lists.tovk");
    EXPECT_EQ(c.Flags, 0x1Fu);  // the first flags element, in the platform's integer form
    EXPECT_EQ(c.Seed, 1);       // "Seed" is another name; the first "seed" counts
    EXPECT_THAT(c.Items, ElementsAre(4, 4, 4, 9, 9));
    EXPECT_EQ(c.TrinketIndex1, 1);
    EXPECT_EQ(c.TrinketIndex2, 33);
    EXPECT_THAT(c.CheatNames, ElementsAre("Unknown Cheat"));
    EXPECT_THAT(c.CheatValues, ElementsAre(1.0, 25.0, 3.0));
    EXPECT_THAT(c.Pills, ElementsAre(0, 0, 9, 0, 0, 0));
    EXPECT_THAT(c.Stats, ElementsAre(0, 0, 0, -100, 0, 0, 0, 0, 0, 0));
    for (std::size_t k = 0; k < 10; ++k)
        EXPECT_EQ(c.Pools[k],
                  (k == 2 ? std::vector<std::int32_t>{1, 2} : std::vector<std::int32_t>{}))
            << "pool " << k + 1;
}

// Neither fixture's root is a challenge. ReadEveryPart must return false before touching the
// record, so the prefilled Name and Items remain.
TEST(ChallengeReader, OtherRootsAreIgnoredAndTheRecordKept) {
    for (const char* fixture : {"wrong_root.tovk", "pools_root.tovk"}) {
        const ChallengeDocument doc = ChallengeDocument::FromFile(Fixture(fixture));
        EXPECT_FALSE(doc.IsChallenge()) << fixture;
        CHALLENGE c;
        c.Name = "kept";
        c.Items = {1};
        EXPECT_FALSE(ReadEveryPart(doc, c));
        EXPECT_EQ(c.Name, "kept");
        EXPECT_THAT(c.Items, ElementsAre(1));
    }
}

// Entries before the bad stat reach the callback before the throw, and nothing is undone. The
// message names the file, the line and the bad text in quotes. ReadEveryPart on the same document
// has already stored the flags (8) and the first two stats when it throws.
TEST(ChallengeReader, AnErrorStopsTheReadingWithEarlierEntriesKept) {
    const ChallengeDocument doc = ChallengeDocument::FromFile(Fixture("stop_midway.tovk"));
    std::vector<std::pair<int, int>> seen;
    try {
        doc.ForEachStat([&](std::int32_t id, std::int32_t v) { seen.emplace_back(id, v); });
        FAIL() << "no error";
    } catch (const quorvane::EConvertError& e) {
        EXPECT_THAT(e.what(), HasSubstr("stop_midway.tovk"));
        EXPECT_THAT(e.what(), HasSubstr("line 6"));
        EXPECT_THAT(e.what(), HasSubstr("'five'"));
    }
    EXPECT_THAT(seen, ElementsAre(std::pair{0, 4}, std::pair{1, 5}));

    CHALLENGE c;
    EXPECT_THROW(ReadEveryPart(doc, c), quorvane::EConvertError);
    EXPECT_EQ(c.Flags, 8u);
    EXPECT_THAT(c.Stats, ElementsAre(4, 5, 0, 0, 0, 0, 0, 0, 0, 0));
}

// Having fewer than two trinket elements breaks the list's shape. It is an XmlError, unlike the
// EConvertError a bad value gives.
TEST(ChallengeReader, FewerThanTwoTrinketsIsAListError) {
    const ChallengeDocument doc = ChallengeDocument::FromFile(Fixture("one_trinket.tovk"));
    EXPECT_THROW(doc.StartupTrinkets(), quorvane::XmlError);
}

// A truncated file, a non-XML file and a missing file all fail inside FromFile, each with the
// file's name in the message.
TEST(ChallengeReader, UnreadableFilesNameTheFile) {
    for (const char* fixture : {"truncated.tovk", "not_xml.tovk", "does_not_exist.tovk"}) {
        try {
            ChallengeDocument::FromFile(Fixture(fixture));
            ADD_FAILURE() << fixture << " was read";
        } catch (const quorvane::XmlError& e) {
            EXPECT_THAT(e.what(), HasSubstr(fixture));
        }
    }
}

// The count is checked before the callback runs, so an oversized count adds no items at all.
TEST(ChallengeReader, AHugeCountIsRefusedBeforeAnythingIsAdded) {
    const ChallengeDocument doc = ChallengeDocument::FromFile(Fixture("huge_count.tovk"));
    int calls = 0;
    EXPECT_THROW(doc.ForEachStartupItem([&](std::int32_t, std::int32_t) { ++calls; }),
                 ChallengeLimitError);
    EXPECT_EQ(calls, 0);
}

// Counts add up across items. kMaxChallengeItems−1 plus 1 is exactly the limit and is read in
// full, while one more in the first count throws ChallengeLimitError.
TEST(ChallengeReader, CountsAddUpToTheLimitExactly) {
    const auto file = [](std::size_t count) {
        return "<challenge><startupItems><item id=\"1\" count=\"" + std::to_string(count - 1) +
               "\"/><item id=\"2\" count=\"1\"/></startupItems></challenge>";
    };
    EXPECT_EQ(ReadText(file(kMaxChallengeItems)).Items.size(), kMaxChallengeItems);
    CHALLENGE c;
    EXPECT_THROW(ReadEveryPart(ChallengeDocument::FromBytes(file(kMaxChallengeItems + 1), "t"), c),
                 ChallengeLimitError);
}

// body is placed inside <challenge>, and message is a substring the error text must contain.
struct BadCase {
    const char* name;
    std::string body;  // inside <challenge>
    std::string message;
};

class ChallengeBadValueTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(ChallengeBadValueTest, IsAConversionErrorNamingTheFile) {
    const std::string text = "<challenge>" + GetParam().body + "</challenge>";
    CHALLENGE c;
    try {
        ReadEveryPart(ChallengeDocument::FromBytes(text, "bad.tovk"), c);
        FAIL() << "read without error";
    } catch (const quorvane::EConvertError& e) {
        EXPECT_THAT(e.what(), HasSubstr("bad.tovk"));
        EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
    }
}

// Flags and pill values are unsigned 32-bit, so 2^32 and -1 fail, and stats are signed 32-bit, so
// 2^31 fails. Ids must be whole numbers, and edit values refuse a decimal comma and INF. A missing
// attribute gives "no attribute <name>", and an empty value is quoted as ''.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChallengeBadValueTest,
    ::testing::Values(
        BadCase{"FlagsLetters", "<flags>all</flags>", "'all'"},
        BadCase{"FlagsTooBig", "<flags>4294967296</flags>", "'4294967296'"},
        BadCase{"PillValueTooBig", "<pills><pill id=\"0\" value=\"4294967296\"/></pills>",
                "'4294967296'"},
        BadCase{"PillValueNegative", "<pills><pill id=\"0\" value=\"-1\"/></pills>", "'-1'"},
        BadCase{"StatTooBig", "<stats><stat id=\"0\" value=\"2147483648\"/></stats>",
                "'2147483648'"},
        BadCase{"ItemIdFraction", "<startupItems><item id=\"1.5\" count=\"1\"/></startupItems>",
                "'1.5'"},
        BadCase{"MissingCount", "<startupItems><item id=\"1\"/></startupItems>",
                "no attribute count"},
        BadCase{"MissingCheatName", "<cheats><cheat/></cheats>", "no attribute name"},
        BadCase{"EditNotANumber",
                "<cheats><cheat name=\"a\"><edit value=\"1,5\"/></cheat></cheats>", "'1,5'"},
        BadCase{"EditInfinite", "<cheats><cheat name=\"a\"><edit value=\"INF\"/></cheat></cheats>",
                "'INF'"},
        BadCase{"PoolItemMissingId", "<pools><pool id=\"1\"><item/></pool></pools>",
                "no attribute id"},
        BadCase{"ColorLetters", "<color value=\"white\"/>", "'white'"},
        BadCase{"SkinMissing", "<skin/>", "no attribute number"},
        BadCase{"SeedEmpty", "<seed number=\"\"/>", "''"}),
    [](const auto& info) { return std::string(info.param.name); });

// Pool 11 is outside 1 to 10 and is dropped before its items are converted, so the id "x" raises
// no error. Pool 1 still lands in Pools[0].
TEST(ChallengeReader, PoolOutOfRangeIsSkippedWithoutReadingItsItems) {
    // Item ids of a skipped pool are not even converted.
    const CHALLENGE c = ReadText(
        "<challenge><pools><pool id=\"11\"><item id=\"x\"/></pool>"
        "<pool id=\"1\"><item id=\"3\"/></pool></pools></challenge>");
    EXPECT_THAT(c.Pools[0], ElementsAre(3));
}

// ---- round trips ----

TEST(ChallengeRoundTrip, WrittenFilesReadBackTheSame) {
    // The fixed seed makes every round, and any failure, reproducible.
    std::mt19937 random(20240611);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // A part is filled only when its flag bit is set. An unflagged part is not written and reads
    // back as its reset value, so filling it would make the comparison fail.
    for (int round = 0; round < 50; ++round) {
        CheatMapType cheats;
        CHALLENGE c;
        c.Flags = static_cast<std::uint32_t>(pick(0, 255));
        c.Name = "Name " + std::to_string(round) + (round % 3 ? " <tag>" : " & co");
        c.Author = round % 2 ? "" : "Author\twith tab";
        c.Description = "line\nline " + std::to_string(round);
        if (c.Flags & kChallengeStartup) {
            // Ids from 1 to 4 make equal neighbours common, so runs with counts above 1 get
            // written and merged back.
            for (int i = pick(0, 12); i > 0; --i) c.Items.push_back(pick(1, 4));
            c.TrinketIndex1 = pick(0, 33);
            c.TrinketIndex2 = pick(0, 33);
        }
        if (c.Flags & kChallengeCheats) {
            for (int i = pick(0, 4); i > 0; --i) {
                // i counts down and is different in each pass, so cheat names within a round are
                // unique and each owns its own edits.
                const std::string name = "Cheat " + std::to_string(i);
                c.CheatNames.push_back(name);
                for (int j = pick(0, 3); j > 0; --j) {
                    const double v = std::uniform_real_distribution<double>(-1e6, 1e6)(random);
                    cheats[name].Edits.push_back(Edit(v));
                }
            }
        }
        c.Seed = (c.Flags & kChallengeSeed) ? pick(INT32_MIN, INT32_MAX) : 0;
        if (c.Flags & kChallengePills)
            for (auto& p : c.Pills)
                p = pick(0, 3) == 0 ? kNoPill : static_cast<std::uint32_t>(pick(0, 12));
        if (c.Flags & kChallengeStats)
            for (auto& s : c.Stats) s = pick(-10000, 10000);
        if (c.Flags & kChallengePools)
            for (auto& pool : c.Pools)
                for (int i = pick(0, 5); i > 0; --i) pool.push_back(pick(-5, 300));
        if (c.Flags & kChallengeColor) c.Color = pick(0, 0xFFFFFF);
        if (c.Flags & kChallengeSkin) c.Skin = pick(0, 10);

        const CHALLENGE back = ReadText(ChallengeFileText(c, cheats));
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(back.Flags, c.Flags);
        EXPECT_EQ(back.Name, c.Name);
        EXPECT_EQ(back.Author, c.Author);
        EXPECT_EQ(back.Description, c.Description);
        EXPECT_EQ(back.Items, c.Items);
        EXPECT_EQ(back.TrinketIndex1, c.TrinketIndex1);
        EXPECT_EQ(back.TrinketIndex2, c.TrinketIndex2);
        EXPECT_EQ(back.CheatNames, c.CheatNames);
        // The expected values pass through the same FormatFloat and ParseFloat as the file does.
        // The comparison therefore holds whatever precision the written text keeps, rather than
        // demanding an exact double.
        std::vector<double> values;
        for (const std::string& name : c.CheatNames)
            for (const EDITCT& e : cheats[name].Edits)
                values.push_back(quorvane::ParseFloat(quorvane::FormatFloat(e.Value)));
        EXPECT_EQ(back.CheatValues, values);
        EXPECT_EQ(back.Seed, c.Seed);
        EXPECT_EQ(back.Pills, c.Pills);
        EXPECT_EQ(back.Stats, c.Stats);
        EXPECT_EQ(back.Pools, c.Pools);
        EXPECT_EQ(back.Color, c.Color);
        EXPECT_EQ(back.Skin, c.Skin);
    }
}

// ---- colour at run start ----

struct ColorCase {
    const char* name;
    std::int32_t color;
    RgbBytes rgb;
    std::string call;
};

class ChallengeColorTest : public ::testing::TestWithParam<ColorCase> {};

// ColorToRGB reads red from the low byte, so 0x0000FF is red 255. SetColorCallText then sends each
// byte divided by 255 as a number, in red, green, blue order.
TEST_P(ChallengeColorTest, SendsTheBytesOverTwoHundredFiftyFive) {
    const ColorCase& p = GetParam();
    const RgbBytes rgb = ColorToRGB(p.color);
    EXPECT_EQ(rgb.Red, p.rgb.Red);
    EXPECT_EQ(rgb.Green, p.rgb.Green);
    EXPECT_EQ(rgb.Blue, p.rgb.Blue);
    EXPECT_EQ(SetColorCallText(p.color),
              "<invoke name=\"externalCallBackSetColor\" returntype=\"xml\"><arguments>" + p.call +
                  "</arguments></invoke>");
}

// White sends 1 1 1 and black 0 0 0. A low byte of 0xFF sends 1 for red only, showing the byte
// order reaches the call.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChallengeColorTest,
    ::testing::Values(
        ColorCase{"White",
                  0xFFFFFF,
                  {255, 255, 255},
                  "<number>1</number><number>1</number><number>1</number>"},
        ColorCase{"Black", 0, {0, 0, 0}, "<number>0</number><number>0</number><number>0</number>"},
        ColorCase{"RedInTheLowByte",
                  0x0000FF,
                  {255, 0, 0},
                  "<number>1</number><number>0</number><number>0</number>"},
        // 128 / 255 in single precision, written with 15 digits.
        ColorCase{"Half",
                  0x800000,
                  {0, 0, 128},
                  "<number>0</number><number>0</number><number>0.501960813999176</number>"},
        // clBtnFace: a system colour, resolved to the default button face first.
        ColorCase{"SystemColour",
                  static_cast<std::int32_t>(0x8000000Fu),
                  {240, 240, 240},
                  "<number>0.941176474094391</number><number>0.941176474094391</number>"
                  "<number>0.941176474094391</number>"}),
    [](const auto& info) { return std::string(info.param.name); });
