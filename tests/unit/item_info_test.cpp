/*
 * These tests cover the info pages' helpers. Trinket and card ids are mapped to page numbers, and
 * a movie's XML array reply is read into item id strings. Those values are escaped into query
 * strings, which are joined onto file URLs for pages in a Data folder. Other tests cover whether a
 * clicked link is navigated, opened outside or refused; the XML invoke message carrying
 * descriptions; the panel rectangle for a window size; and reading two description sets from an
 * XML file.
 */
#include "info/core/item_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/movie_bridge.h"

namespace {

// out is nullopt where the id has no number.
struct MapCase {
    const char* name;
    long long in;
    std::optional<long long> out;
};

class TrinketNumberTest : public ::testing::TestWithParam<MapCase> {};
// Ids 29..61 map to 1..33 (id minus 28), so 30 gives 2. Ids 28 and 62 and negative ids give none.
TEST_P(TrinketNumberTest, Maps) { EXPECT_EQ(info::TrinketNumber(GetParam().in), GetParam().out); }
INSTANTIATE_TEST_SUITE_P(Ids, TrinketNumberTest,
                         ::testing::Values(MapCase{"None", 0, std::nullopt},
                                           MapCase{"BelowFirst", 28, std::nullopt},
                                           MapCase{"First", 29, 1}, MapCase{"Second", 30, 2},
                                           MapCase{"Last", 61, 33},
                                           MapCase{"PastLast", 62, std::nullopt},
                                           MapCase{"Negative", -29, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

class CardNumberTest : public ::testing::TestWithParam<MapCase> {};
TEST_P(CardNumberTest, Maps) { EXPECT_EQ(info::CardNumber(GetParam().in), GetParam().out); }
// Ids 7..69 map to id minus 6, so 7 gives 1 and 69 gives 63. 70 and 74 give 23 and 27 (id minus
// 47); 0 and 6 give none.
INSTANTIATE_TEST_SUITE_P(Ids, CardNumberTest,
                         ::testing::Values(MapCase{"None", 0, std::nullopt},
                                           MapCase{"Six", 6, std::nullopt}, MapCase{"Seven", 7, 1},
                                           MapCase{"Eight", 8, 2}, MapCase{"SixtyNine", 69, 63},
                                           MapCase{"Seventy", 70, 23},
                                           MapCase{"SeventyFour", 74, 27}),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds a reply the way the bridge formats one: each id as a number value, and the list wrapped
// as an array value.
std::string Reply(const std::vector<double>& ids) {
    std::vector<std::string> values;
    for (double id : ids) values.push_back(quorvane::NumberValue(id));
    return quorvane::ArrayValue(values);
}

// Ids come back as text, in the order of the reply.
TEST(BallItems, NumbersInReplyOrder) {
    EXPECT_EQ(info::BallItemsFromReply(Reply({45, 12, 198})),
              (std::vector<std::string>{"45", "12", "198"}));
}

// A long reply is read in one walk over its entries, not by looking each entry up from the
// first (which took minutes at 160,000 items, the window frozen meanwhile).
TEST(BallItems, ALongReplyIsReadInOneWalk) {
    // Ids cycle through 1..700, so the texts repeat across a reply of the page's largest size.
    constexpr std::size_t kCount = info::kMaxPageIds;
    std::vector<double> ids;
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < kCount; ++i) {
        ids.push_back(static_cast<double>(1 + i % 700));
        texts.push_back(quorvane::FormatInt(static_cast<long long>(1 + i % 700)));
    }
    const std::string reply = Reply(ids);
    // XmlSiblingSteps is a running counter, read before and after the call. At most one step per
    // entry plus one keeps the read linear in the reply's length.
    const std::uint64_t before = quorvane::XmlSiblingSteps();
    const std::vector<std::string> read = info::BallItemsFromReply(reply);
    const std::uint64_t steps = quorvane::XmlSiblingSteps() - before;
    EXPECT_EQ(read, texts);
    EXPECT_LE(steps, kCount + 1);
}

TEST(BallItems, EmptyArrayAndUndefinedGiveNone) {
    EXPECT_TRUE(info::BallItemsFromReply("<array></array>").empty());
    EXPECT_TRUE(info::BallItemsFromReply("<undefined/>").empty());
}

TEST(BallItems, NotXmlRaises) {
    // An unclosed array and an empty string both raise XmlError.
    EXPECT_THROW(info::BallItemsFromReply("<array><property id=\"0\">"), quorvane::XmlError);
    EXPECT_THROW(info::BallItemsFromReply(""), quorvane::XmlError);
}

// An entry with no value element inside it raises.
TEST(BallItems, ChildWithoutChildRaises) {
    EXPECT_THROW(info::BallItemsFromReply("<array><property id=\"0\"/></array>"),
                 quorvane::XmlError);
}

// Read entry by entry, the reply keeps the rule of reading its children by position: every
// child the reader keeps (blank text between entries is dropped, blank text alone is kept) is
// an entry, and one that is no element has no first child.
TEST(BallItems, EveryChildIsAnEntry) {
    // Only blank text between entries is dropped. Text, a comment or a processing instruction
    // counts as a child that is not an element, so the reply raises. An array of blanks alone
    // keeps its blank text as a child and raises, unlike the empty array, which gives no ids.
    const std::string entry = "<property id=\"0\"><number>7</number></property>";
    struct Case {
        const char* name;
        std::string reply;
        std::optional<std::vector<std::string>> ids;  // none: raises
    };
    const Case cases[] = {
        {"BlanksBetweenEntries", "<array>\n " + entry + "\n " + entry + "\n</array>",
         std::vector<std::string>{"7", "7"}},
        {"TextBeforeAnEntry", "<array>x" + entry + "</array>", std::nullopt},
        {"TextAfterTheEntries", "<array>" + entry + "x</array>", std::nullopt},
        {"AComment", "<array><!--c-->" + entry + "</array>", std::nullopt},
        {"AProcessingInstruction", "<array>" + entry + "<?p q?></array>", std::nullopt},
        {"BlanksAlone", "<array>   </array>", std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.ids) {
            EXPECT_EQ(info::BallItemsFromReply(c.reply), *c.ids) << c.name;
        } else {
            EXPECT_THROW(info::BallItemsFromReply(c.reply), quorvane::XmlError) << c.name;
        }
    }
}

// trix and atrix are trinket ids and pilc is a card id; query is the expected result.
struct InfoQueryCase {
    const char* name;
    long long colit;
    std::vector<std::string> ballItems;
    long long trix, atrix, pilc;
    const char* query;
};

class InGameInfoQueryTest : public ::testing::TestWithParam<InfoQueryCase> {};
TEST_P(InGameInfoQueryTest, Query) {
    const InfoQueryCase& c = GetParam();
    EXPECT_EQ(info::InGameInfoQuery(c.colit, c.ballItems, c.trix, c.atrix, c.pilc), c.query);
}
// colit leads the items only when it is positive: 0 and -2 are left out. Trinkets and cards pass
// through TrinketNumber and CardNumber, and ids with no number are dropped. For example, trix 30
// gives 2 and pilc 8 gives 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, InGameInfoQueryTest,
    ::testing::Values(
        InfoQueryCase{
            "TwoItemsCardTrinket", 0, {"12", "45"}, 30, 0, 8, "items=12,45&cards=2&trinkets=2"},
        InfoQueryCase{"ColitAlone", 7, {}, 0, 0, 0, "items=7&cards=&trinkets="},
        InfoQueryCase{"ColitFirst", 3, {"12"}, 0, 0, 0, "items=3,12&cards=&trinkets="},
        InfoQueryCase{"NegativeColitLeftOut", -2, {"12"}, 0, 0, 0, "items=12&cards=&trinkets="},
        InfoQueryCase{"BothTrinketEnds", 0, {}, 29, 61, 0, "items=&cards=&trinkets=1,33"},
        InfoQueryCase{"TrinketsOutOfRange", 0, {}, 28, 62, 0, "items=&cards=&trinkets="},
        InfoQueryCase{"SecondTrinketAlone", 0, {}, 0, 40, 0, "items=&cards=&trinkets=12"},
        InfoQueryCase{"CardSix", 0, {}, 0, 0, 6, "items=&cards=&trinkets="},
        InfoQueryCase{"CardSeven", 0, {}, 0, 0, 7, "items=&cards=1&trinkets="},
        InfoQueryCase{"CardSixtyNine", 0, {}, 0, 0, 69, "items=&cards=63&trinkets="},
        InfoQueryCase{"CardSeventy", 0, {}, 0, 0, 70, "items=&cards=23&trinkets="},
        InfoQueryCase{"CardSeventyFour", 0, {}, 0, 0, 74, "items=&cards=27&trinkets="},
        // What the movie sends cannot add parameters or end the address.
        InfoQueryCase{"MovieTextEscaped",
                      0,
                      {"1&cards=5#x", "2.5"},
                      0,
                      0,
                      0,
                      "items=1%26cards%3D5%23x,2.5&cards=&trinkets="}),
    [](const auto& info) { return std::string(info.param.name); });

struct OwnedQueryCase {
    const char* name;
    long long colit;
    std::optional<std::string> cols;
    const char* query;
};

// A positive colit comes first, followed by a comma. When cols cannot be read (nullopt) that comma
// stays, giving "items=5,". With colit 0 and no cols the value is empty.
class OwnedItemsQueryTest : public ::testing::TestWithParam<OwnedQueryCase> {};
TEST_P(OwnedItemsQueryTest, Query) {
    EXPECT_EQ(info::OwnedItemsQuery(GetParam().colit, GetParam().cols), GetParam().query);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnedItemsQueryTest,
    ::testing::Values(OwnedQueryCase{"ColsAsGiven", 0, "1,2,3", "items=1,2,3"},
                      OwnedQueryCase{"ColitAndCols", 5, "1,2", "items=5,1,2"},
                      OwnedQueryCase{"UnreadableColsKeepsComma", 5, std::nullopt, "items=5,"},
                      OwnedQueryCase{"NothingAtAll", 0, std::nullopt, "items="},
                      OwnedQueryCase{"EmptyCols", 0, "", "items="},
                      OwnedQueryCase{"ColsEscaped", 0, "1&x=2#", "items=1%26x%3D2%23"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageUrl, ProgramFolderThenData) {
    EXPECT_EQ(info::PageUrl("/opt/quorvane/", "InGameInfo.html", "items=1&cards=&trinkets="),
              "file:///opt/quorvane/./Data/InGameInfo.html?items=1&cards=&trinkets=");
    EXPECT_EQ(info::PageUrl("C:\\Games\\Q\\", "InGameItemList.html", "items="),
              "file:///C:\\Games\\Q\\./Data/InGameItemList.html?items=");
}

// A space, '#', '?' and '%' are escaped as %20, %23, %3F and %25; slashes stay.
TEST(PageUrl, FolderCharactersThatWouldEndThePathAreEscaped) {
    EXPECT_EQ(info::PageUrl("/a b/#1?/%/", "InGameInfo.html", "items="),
              "file:///a%20b/%231%3F/%25/./Data/InGameInfo.html?items=");
}

struct LinkCase {
    const char* name;
    const char* url;
    info::LinkAction action;
};

// A file URL to a page navigates, but a file or javascript URL that merely contains one of the two
// listed site names is refused. An http(s) URL containing either name anywhere, in lower case,
// opens in the shell; any other web URL, including one with an upper-case name, navigates.
class OutsideLinkTest : public ::testing::TestWithParam<LinkCase> {};
TEST_P(OutsideLinkTest, Action) {
    EXPECT_EQ(info::OutsideLinkAction(GetParam().url), GetParam().action);
}
INSTANTIATE_TEST_SUITE_P(
    Links, OutsideLinkTest,
    ::testing::Values(
        LinkCase{"OwnPage", "file:///opt/q/Data/InGameInfo.html?items=1",
                 info::LinkAction::Navigate},
        LinkCase{"Wiki", "https://thornwake.fandom.com/wiki/Sad_Onion",
                 info::LinkAction::OpenInShell},
        LinkCase{"ItemDatabase", "http://cinderfall-items.net/item/1",
                 info::LinkAction::OpenInShell},
        LinkCase{"OtherSite", "https://example.org/", info::LinkAction::Navigate},
        LinkCase{"CaseCounts", "https://THORNWAKE.fandom.com/wiki/", info::LinkAction::Navigate},
        LinkCase{"AnywhereInTheUrl", "https://example.org/?ref=thornwake.fandom.com",
                 info::LinkAction::OpenInShell},
        LinkCase{"LocalFileNamedLikeTheSite", "file:///tmp/thornwake.fandom.com.desktop",
                 info::LinkAction::Refuse},
        LinkCase{"ScriptNamedLikeTheSite", "javascript:'cinderfall-items.net'",
                 info::LinkAction::Refuse}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ItemInfoMessage, OnePropertyPerDescription) {
    // One property per description, numbered from 0, each inserted as given, since each
    // description is already markup.
    EXPECT_EQ(info::ItemInfoMessage({"<string>a</string>", "<number>2</number>"}),
              "<invoke name=\"externalCallBackItemInfo\" returntype=\"xml\"><arguments><array>"
              "<property id=\"0\"><string>a</string></property>"
              "<property id=\"1\"><number>2</number></property>"
              "</array></arguments></invoke>");
}

struct PlacementCase {
    const char* name;
    int w, h;
    info::PanelGeometry g;
};

class PanelPlacementTest : public ::testing::TestWithParam<PlacementCase> {};
// The panel is 7/10 of each side, truncated, and centred. For 801x601 the size is 560x420 and the
// position is (801-560)/2=120, (601-420)/2=90. For 3x1 the size is 2x0 at (0,0).
TEST_P(PanelPlacementTest, SevenTenthsCentred) {
    const auto g = info::PanelPlacement(GetParam().w, GetParam().h);
    EXPECT_EQ(g.Left, GetParam().g.Left);
    EXPECT_EQ(g.Top, GetParam().g.Top);
    EXPECT_EQ(g.Width, GetParam().g.Width);
    EXPECT_EQ(g.Height, GetParam().g.Height);
}
INSTANTIATE_TEST_SUITE_P(
    Sizes, PanelPlacementTest,
    ::testing::Values(PlacementCase{"Odd801x601", 801, 601, {120, 90, 560, 420}},
                      PlacementCase{"Design800x600", 800, 600, {120, 90, 560, 420}},
                      PlacementCase{"Tiny", 3, 1, {0, 0, 2, 0}},
                      PlacementCase{"Empty", 0, 0, {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Fixture paths are built from the fixtures folder given at build time plus "info/".
std::string Fixture(const std::string& name) {
    return std::string(QUORVANE_FIXTURES) + "/info/" + name;
}

// Each output is a complete ItemInfoMessage. Escaped text stays escaped, and object values are
// kept as markup.
TEST(ItemDescriptions, BothSetsInDocumentOrder) {
    std::string original, fixed;
    info::ReadItemDescriptions(Fixture("descriptions.xml"), original, fixed);
    EXPECT_EQ(original,
              info::ItemInfoMessage(
                  {"<string>Triple shot</string>",
                   "<object><property id=\"item\"><number>4</number></property></object>"}));
    EXPECT_EQ(fixed, info::ItemInfoMessage({"<string>Triple shot &amp; tears down</string>"}));
}

TEST(ItemDescriptions, TheDemoFileHasTwoDifferentSets) {
    std::string original, fixed;
    info::ReadItemDescriptions(
        std::string(QUORVANE_FIXTURES) + "/../../demo/Data/FixedItemDescriptions.xml", original,
        fixed);
    // The demo file's original set has at least six entries, since property id 5 appears.
    EXPECT_NE(original.find("<property id=\"5\">"), std::string::npos);
    EXPECT_NE(original, fixed);
}

// With only one set, original is filled before the raise and fixed stays empty, so a failure can
// still leave output written.
TEST(ItemDescriptions, OneSetFillsTheOriginalAndRaises) {
    std::string original, fixed;
    EXPECT_ANY_THROW(info::ReadItemDescriptions(Fixture("one_set.xml"), original, fixed));
    EXPECT_EQ(original, info::ItemInfoMessage({"<string>Only this</string>"}));
    EXPECT_EQ(fixed, "");
}

TEST(ItemDescriptions, FilesThatCannotServeRaise) {
    // With no set, a malformed file or a missing file, the call raises before original is filled.
    for (const char* name : {"no_set.xml", "not_wellformed.xml", "missing.xml"}) {
        std::string original, fixed;
        EXPECT_ANY_THROW(info::ReadItemDescriptions(Fixture(name), original, fixed)) << name;
        EXPECT_EQ(original, "") << name;
    }
}

TEST(ItemDescriptions, BackslashPathsAreAccepted) {
    std::string original, fixed;
    // Backslash separators in the path are accepted as well as slashes.
    info::ReadItemDescriptions(std::string(QUORVANE_FIXTURES) + "\\info\\descriptions.xml",
                               original, fixed);
    EXPECT_FALSE(fixed.empty());
}

}  // namespace

namespace {

TEST(ItemDescriptions, DeclaredEncodingGivesUtf8Markup) {
    std::string original, fixed;
    // The file's text, in the encoding it declares, comes back as UTF-8 markup, with '&' still
    // escaped.
    info::ReadItemDescriptions(Fixture("windows1252.xml"), original, fixed);
    EXPECT_EQ(original, info::ItemInfoMessage({"<string>caf\xC3\xA9 &amp; more</string>"}));
    EXPECT_EQ(fixed, info::ItemInfoMessage({"<string>\xE2\x82\xAC sign</string>"}));
}

}  // namespace
