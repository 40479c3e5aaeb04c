// Long texts from outside (movie values, file contents) stay bounded where the host puts them:
// error texts, the item-info pages' queries, a challenge's description, the cheat files read.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/movie_bridge.h"
#include "base/xml_reader.h"
#include "cheats/core/challenge.h"
#include "cheats/core/challenge_file.h"
#include "cheats/core/cheat_file.h"
#include "cheats/core/stats_rules.h"
#include "cheats/core/xml_files.h"
#include "info/core/item_info.h"
#include "platform/win/text_excerpt.h"

namespace {

namespace fs = std::filesystem;

// Builds the string in one allocation, since the cases below repeat pieces hundreds of thousands
// of times.
std::string Repeat(const std::string& piece, std::size_t n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// ---- error texts ----

struct ErrorCase {
    const char* name;
    // Must throw; the test fails if it returns.
    std::function<void()> raise;
    std::string start;  // what the text begins with: the value's head, where it is quoted
};
// gtest prints a failing case by its name instead of its function object and multi-megabyte
// strings.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// Built once on first call: 8u << 20 is 8388608 bytes, far longer than any excerpt.
const std::string& Junk() {
    static const std::string junk(8u << 20, 'j');
    return junk;
}
// The excerpt each message is expected to quote: the first kExcerptBytes bytes, then "..." and the
// full length, here 8388608.
const std::string kJunkHead = std::string(win::kExcerptBytes, 'j') + "... (8388608 bytes)";
const std::string kLongName(40000, 'n');  // within the XML reader's bound for a name

class ErrorTextTest : public ::testing::TestWithParam<ErrorCase> {};
TEST_P(ErrorTextTest, QuotesAnExcerptOnly) {
    try {
        GetParam().raise();
        FAIL() << "nothing raised";
    } catch (const std::exception& e) {
        const std::string what = e.what();
        // Whatever the input size, the message must stay under 500 bytes; on failure only its
        // first 200 bytes are logged, so the log stays short as well.
        EXPECT_LT(what.size(), 500u) << what.substr(0, 200);
        EXPECT_EQ(what.substr(0, GetParam().start.size()), GetParam().start) << what.substr(0, 200);
    }
}
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorTextTest,
    ::testing::Values(
        ErrorCase{"MovieFloat", [] { quorvane::ParseFloat(Junk()); }, "'" + kJunkHead + "'"},
        ErrorCase{"StatInteger", [] { cheats::StatPositionFromText(cheats::kStatRows[6], Junk()); },
                  "'" + kJunkHead + "'"},
        ErrorCase{"ChallengeInt32", [] { cheats::ChallengeInt32(Junk()); }, "'" + kJunkHead + "'"},
        ErrorCase{"ChallengeUInt32", [] { cheats::ChallengeUInt32(Junk()); },
                  "'" + kJunkHead + "'"},
        ErrorCase{"ChallengeDouble", [] { cheats::ChallengeDouble(Junk()); },
                  "'" + kJunkHead + "'"},
        ErrorCase{"ChallengeAttribute",
                  [] {
                      cheats::ChallengeDocument::FromBytes(
                          "<challenge><seed number=\"" + Junk() + "\"/></challenge>", "t.tovk")
                          .Seed();
                  },
                  "Error in t.tovk, line 1: '" + kJunkHead + "'"},
        ErrorCase{"ElementWithoutChild",
                  [] {
                      // Asking for child 0 of an element that has none raises an error naming the
                      // element, its 40000-byte name cut like any other value and kept inside < >.
                      const quorvane::XmlRequest doc("<" + kLongName + "/>");
                      quorvane::Child(doc.DocumentElement(), 0);
                  },
                  "<" + std::string(win::kExcerptBytes, 'n') + "... (40000 bytes)>"},
        ErrorCase{"MalformedXml", [] { quorvane::XmlDocument::Parse("<" + kLongName + "></b>"); },
                  "not well-formed XML: "},
        ErrorCase{"CheatInteger",
                  [] {
                      // An 8 MiB affect value in a UI8 target must fail as a non-integer, quoted
                      // in double quotes.
                      cheats::CheatMapType map;
                      std::vector<cheats::CheatTreeNode> tree;
                      cheats::ReadCheatDocument(
                          "<c><CHEAT><EDIT title=\"t\" default=\"1\"><TARGET affect=\"" + Junk() +
                              "\" startat=\"0\" type=\"UI8\"/></EDIT></CHEAT></c>",
                          map, tree);
                  },
                  "\"" + kJunkHead + "\" is not an integer"},
        ErrorCase{"CheatNumber",
                  [] {
                      // Here the junk is the EDIT's default, which must be a number.
                      cheats::CheatMapType map;
                      std::vector<cheats::CheatTreeNode> tree;
                      cheats::ReadCheatDocument(
                          "<c><CHEAT><EDIT title=\"t\" default=\"" + Junk() + "\"/></CHEAT></c>",
                          map, tree);
                  },
                  "\"" + kJunkHead + "\" is not a number"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the item-info pages ----

struct OwnedCase {
    const char* name;
    long long colit;
    std::string (*cols)();  // made when the case runs
    std::string query;
};
void PrintTo(const OwnedCase& c, std::ostream* os) { *os << c.name; }

class OwnedItemsBoundTest : public ::testing::TestWithParam<OwnedCase> {};
TEST_P(OwnedItemsBoundTest, Query) {
    // A colit of 0 adds nothing to the list, while a non-zero colit leads it, as the
    // ColitAndTheLongestList case shows.
    EXPECT_EQ(info::OwnedItemsQuery(GetParam().colit, GetParam().cols()), GetParam().query);
}
// Worked cases: 20 MiB of '+' is cut to kMaxPageIdBytes bytes, each then written as %2B; a
// 24-character double keeps its '+' as %2B; 23 ones followed by the two-byte é must come out as
// the ones alone, with no half of the character kept; 2000 ids pass whole; kMaxPageIds ids, or
// colit plus kMaxPageIds - 1, exactly fill a page.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnedItemsBoundTest,
    ::testing::Values(
        OwnedCase{"OneLongEntryCut", 0, [] { return std::string(20u << 20, '+'); },
                  "items=" + Repeat("%2B", info::kMaxPageIdBytes)},
        OwnedCase{"LongestNumberWhole", 0, [] { return std::string("-1.7976931348623157e+308,2"); },
                  "items=-1.7976931348623157e%2B308,2"},
        OwnedCase{"CutBeforeACharacter", 0, [] { return std::string(23, '1') + "\xC3\xA9"; },
                  "items=" + std::string(23, '1')},
        // As many ids as the host deals in elsewhere reach the page, every one.
        OwnedCase{"TwoThousandWhole", 0, [] { return Repeat("7,", 1999) + "8"; },
                  "items=" + Repeat("7,", 1999) + "8"},
        OwnedCase{"LastEntryThatFits", 0, [] { return Repeat("7,", info::kMaxPageIds - 1) + "8"; },
                  "items=" + Repeat("7,", info::kMaxPageIds - 1) + "8"},
        OwnedCase{"ColitAndTheLongestList", 5,
                  [] { return Repeat("7,", info::kMaxPageIds - 2) + "8"; },
                  "items=5," + Repeat("7,", info::kMaxPageIds - 2) + "8"}),
    [](const auto& info) { return std::string(info.param.name); });

// A list longer than a page takes is refused, saying so, rather than shown with ids left out.
struct TooManyCase {
    const char* name;
    long long colit;
    std::string (*cols)();
    std::size_t count;  // what the message says the movie lists
};
void PrintTo(const TooManyCase& c, std::ostream* os) { *os << c.name; }

class OwnedItemsTooMany : public ::testing::TestWithParam<TooManyCase> {};
// Only PageIdsError is caught; any other exception fails the test on its own.
TEST_P(OwnedItemsTooMany, AreRefusedWithTheCount) {
    try {
        info::OwnedItemsQuery(GetParam().colit, GetParam().cols());
        ADD_FAILURE() << "no error";
    } catch (const info::PageIdsError& e) {
        // The message gives the count of ids, the page bound, and that nothing is shown.
        EXPECT_EQ(std::string(e.what()), "The movie lists " + std::to_string(GetParam().count) +
                                             " items, more than the " +
                                             std::to_string(info::kMaxPageIds) +
                                             " an item page shows; the page is not shown");
    }
}
// kMaxPageIds commas separate kMaxPageIds + 1 ids; kMaxPageIds ids plus colit 5 make kMaxPageIds +
// 1; 20u << 20 commas alone give 20971521 empty ids, and colit makes 20971522.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnedItemsTooMany,
    ::testing::Values(TooManyCase{"OnePastTheBound", 0,
                                  [] { return Repeat("7,", info::kMaxPageIds) + "8"; },
                                  info::kMaxPageIds + 1},
                      TooManyCase{"ColitCounts", 5,
                                  [] { return Repeat("7,", info::kMaxPageIds - 1) + "8"; },
                                  info::kMaxPageIds + 1},
                      TooManyCase{"CommasAloneCount", 5, [] { return std::string(20u << 20, ','); },
                                  (20u << 20) + 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Each id goes into the reply as it is, without escaping, e.g. {"9","12"} gives <array><property
// id="0"><number>9</number></property><property id="1"><number>12</number></property></array>.
std::string BallReply(const std::vector<std::string>& ids) {
    std::string reply = "<array>";
    for (std::size_t i = 0; i < ids.size(); ++i)
        reply +=
            "<property id=\"" + std::to_string(i) + "\"><number>" + ids[i] + "</number></property>";
    return reply + "</array>";
}

TEST(BallItemsBound, ALongItemIsCut) {
    // The 9 MiB item is cut to kMaxPageIdBytes nines while the short item after it is kept.
    const auto ids = info::BallItemsFromReply(BallReply({std::string(9u << 20, '9'), "12"}));
    EXPECT_EQ(ids, (std::vector<std::string>{std::string(info::kMaxPageIdBytes, '9'), "12"}));
    // With the last three arguments 0, the cards and trinkets lists come out empty.
    EXPECT_EQ(info::InGameInfoQuery(3, ids, 0, 0, 0),
              "items=3," + std::string(info::kMaxPageIdBytes, '9') + ",12&cards=&trinkets=");
}

TEST(BallItemsBound, EveryItemUpToTheBoundReachesTheQuery) {
    // kMaxPageIds - 1 items plus colit 9 is exactly kMaxPageIds ids, so all reach the query.
    const std::vector<std::string> most(info::kMaxPageIds - 1, "4");
    EXPECT_EQ(info::InGameInfoQuery(9, info::BallItemsFromReply(BallReply(most)), 0, 0, 0),
              "items=9," + Repeat("4,", info::kMaxPageIds - 2) + "4&cards=&trinkets=");
    const std::vector<std::string> all(info::kMaxPageIds, "4");
    // A colit of 0 takes no place, so a full kMaxPageIds items still fit.
    EXPECT_EQ(info::InGameInfoQuery(0, info::BallItemsFromReply(BallReply(all)), 0, 0, 0),
              "items=" + Repeat("4,", info::kMaxPageIds - 1) + "4&cards=&trinkets=");
}

TEST(BallItemsBound, PastTheBoundTheReplyOrTheQueryIsRefused) {
    // kMaxPageIds items pass the reply but, with colit 9, make one id too many for the query.
    const std::vector<std::string> all(info::kMaxPageIds, "4");
    // With colit, one more than a page takes.
    EXPECT_THROW(info::InGameInfoQuery(9, info::BallItemsFromReply(BallReply(all)), 0, 0, 0),
                 info::PageIdsError);
    // One item past the bound is refused already when the reply is read.
    const std::vector<std::string> more(info::kMaxPageIds + 1, "4");
    EXPECT_THROW(info::BallItemsFromReply(BallReply(more)), info::PageIdsError);
}

// ---- a challenge's description ----

struct DescriptionCase {
    const char* name;
    std::string (*description)();  // as in the file, made when the case runs
    std::string read;              // what the record holds
};
void PrintTo(const DescriptionCase& c, std::ostream* os) { *os << c.name; }

class DescriptionBoundTest : public ::testing::TestWithParam<DescriptionCase> {};
// Name and flags are checked as well, so a huge description must not disturb the elements read
// after it.
TEST_P(DescriptionBoundTest, Read) {
    cheats::CHALLENGE c;
    cheats::ChallengeDocument::FromBytes(
        "<challenge><challengename>n</challengename><description>" + GetParam().description() +
            "</description><flags>3</flags></challenge>",
        "t.tovk")
        .ReadHeader(c);
    EXPECT_EQ(c.Description, GetParam().read);
    EXPECT_EQ(c.Name, "n");
    EXPECT_EQ(c.Flags, 3u);
}
// Kept whole whatever its shape, up to the size of a file the host opens: the dialog shows a
// long one's head, and the record is what Save writes and a copy takes.
INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptionBoundTest,
    ::testing::Values(DescriptionCase{"LineBreaksAlone", [] { return std::string(4000000, '\n'); },
                                      std::string(4000000, '\n')},
                      // Written as references: the XML reader turns a plain CR into a line feed.
                      DescriptionCase{"CarriageReturnsAlone",
                                      [] { return Repeat("&#13;", 200000); },
                                      std::string(200000, '\r')},
                      DescriptionCase{"CrLfLines", [] { return Repeat("x&#13;\n", 5000); },
                                      Repeat("x\r\n", 5000)},
                      DescriptionCase{"OneLongLine", [] { return std::string(3u << 20, 'd'); },
                                      std::string(3u << 20, 'd')},
                      DescriptionCase{"EscapedText", [] { return Repeat("&amp;lt;", 400000); },
                                      std::string(400000, '<')}),
    [](const auto& info) { return std::string(info.param.name); });

// A description the host could not open again is not written: the file is refused by size.
TEST(DescriptionBound, ASaveTheHostCouldNotOpenAgainIsRefused) {
    cheats::CHALLENGE c;
    // 300 bytes short of the file bound leaves room for the markup, so this description is written
    // and read back unchanged.
    c.Description = std::string(cheats::kMaxXmlFileBytes - 300, 'd');
    const std::string text = cheats::ChallengeFileText(c, {});
    cheats::CHALLENGE back;
    cheats::ChallengeDocument::FromBytes(text, "t.tovk").ReadHeader(back);
    EXPECT_EQ(back.Description, c.Description);
    // Each "<" is written as eight bytes.
    c.Description = std::string(cheats::kMaxXmlFileBytes / 8, '<');
    EXPECT_THROW(cheats::ChallengeFileText(c, {}), cheats::ChallengeLimitError);
}

// ---- cheat files ----

class CheatFileCap : public ::testing::Test {
  protected:
    // mkdtemp replaces the XXXXXX in place, so it needs the writable buffer; a failed ASSERT here
    // stops the test before it runs. Files go under root_/Cheats while ReadCheatFiles is given
    // root_.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "cheatcapXXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        fs::create_directory(root_ / "Cheats");
    }
    // Removes every file the test wrote along with the directory.
    void TearDown() override { fs::remove_all(root_); }

    // A cheat file of exactly `bytes` bytes holding one cheat named `name`.
    void Write(const std::string& file, const std::string& name, std::size_t bytes) {
        // The padding sits inside an XML comment, and spaces never form the "--" a comment may not
        // hold, so the file stays well formed at any size.
        const std::string head = "<cheats><CHEAT><NAME>" + name + "</NAME></CHEAT><!--";
        const std::string tail = "--></cheats>";
        // The head and tail alone must fit inside the requested size.
        ASSERT_GT(bytes, head.size() + tail.size());
        std::ofstream(root_ / "Cheats" / file, std::ios::binary)
            << head << std::string(bytes - head.size() - tail.size(), ' ') << tail;
    }

    fs::path root_;
};

TEST_F(CheatFileCap, AFilePastTheCapIsRefusedWholeAndTheOthersRead) {
    Write("at_cap.xml", "At Cap", cheats::kMaxCheatFileBytes);
    Write("past_cap.xml", "Past Cap", cheats::kMaxCheatFileBytes + 1);
    cheats::CheatMapType map;
    std::vector<cheats::CheatTreeNode> tree;
    std::vector<std::pair<std::string, std::string>> failures;
    std::vector<bool> tooLarge;
    cheats::ReadCheatFiles(root_.string(), map, tree,
                           [&](const std::string& file, const std::string& reason, bool large) {
                               failures.emplace_back(file, reason);
                               tooLarge.push_back(large);
                           });
    // Only the file one byte past the cap fails; the file at the cap is read.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, "past_cap.xml");
    // The reason states the cap in both MiB and bytes.
    EXPECT_NE(failures[0].second.find("is larger than 1 MiB (1048576 bytes)"), std::string::npos)
        << failures[0].second;
    EXPECT_EQ(tooLarge, std::vector<bool>{true});
    EXPECT_EQ(map.count("At Cap"), 1u);
    EXPECT_EQ(map.count("Past Cap"), 0u);
    // The refused file adds nothing to the map or the tree.
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].Text, "At Cap");
}

TEST_F(CheatFileCap, OnlyAFilePastTheCapIsToldTooLarge) {
    Write("broken.xml", "Broken", 100);
    // Text appended after the root element closes makes the file malformed while it stays far
    // below the cap, so it fails for a reason other than size.
    std::ofstream(root_ / "Cheats" / "broken.xml", std::ios::app) << "<unclosed>";
    cheats::CheatMapType map;
    std::vector<cheats::CheatTreeNode> tree;
    std::vector<bool> tooLarge;
    cheats::ReadCheatFiles(
        root_.string(), map, tree,
        [&](const std::string&, const std::string&, bool large) { tooLarge.push_back(large); });
    EXPECT_EQ(tooLarge, std::vector<bool>{false});
}

struct ProblemCase {
    const char* name;
    bool tooLarge;
    std::string text;
};
void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.name; }

class CheatFileProblemText : public ::testing::TestWithParam<ProblemCase> {};
TEST_P(CheatFileProblemText, SaysWhatWentWrong) {
    // The plain message fits any failure, and the too-large one adds the cap.
    EXPECT_EQ(cheats::CheatFileProblem("Big.xml", GetParam().tooLarge), GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, CheatFileProblemText,
    ::testing::Values(ProblemCase{"AnyFailure", false,
                                  "There was a problem reading cheat file Big.xml"},
                      ProblemCase{"TooLarge", true,
                                  "There was a problem reading cheat file Big.xml: it is too "
                                  "large; a cheat file may hold at most 1 MiB (1048576 bytes)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
