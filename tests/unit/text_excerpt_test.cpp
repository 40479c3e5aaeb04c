// What of a long outside text a message or a control shows.

#include "platform/win/text_excerpt.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

struct HeadCase {
    const char* name;
    std::string text;
    std::size_t maxBytes;
    std::string head;
};
void PrintTo(const HeadCase& c, std::ostream* os) { *os << c.name; }

class Utf8HeadTest : public ::testing::TestWithParam<HeadCase> {};
TEST_P(Utf8HeadTest, Head) {
    EXPECT_EQ(win::Utf8Head(GetParam().text, GetParam().maxBytes), GetParam().head);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8HeadTest,
    ::testing::Values(HeadCase{"ShortTextWhole", "abc", 3, "abc"},
                      HeadCase{"AsciiCut", "abcdef", 4, "abcd"},
                      // "é" is two bytes, "€" three, "𝄞" four: none is split.
                      HeadCase{"TwoByteCharacterKeptOut", "ab\xC3\xA9z", 3, "ab"},
                      HeadCase{"TwoByteCharacterWhole", "ab\xC3\xA9z", 4, "ab\xC3\xA9"},
                      HeadCase{"ThreeByteCharacterKeptOut", "a\xE2\x82\xAC", 3, "a"},
                      HeadCase{"FourByteCharacterKeptOut", "a\xF0\x9D\x84\x9E", 4, "a"},
                      HeadCase{"NothingFits", "\xC3\xA9", 1, ""},
                      // Bytes that are no UTF-8 are cut where the bound is.
                      HeadCase{"StrayContinuationBytes", std::string(10, '\x80'), 6,
                               std::string(6, '\x80')}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExcerptCase {
    const char* name;
    std::string text;
    std::size_t maxBytes;
    std::size_t maxLines;
    std::string excerpt;
};
void PrintTo(const ExcerptCase& c, std::ostream* os) { *os << c.name; }

constexpr std::size_t kAnyLines = std::numeric_limits<std::size_t>::max();

class ExcerptTest : public ::testing::TestWithParam<ExcerptCase> {};
TEST_P(ExcerptTest, Excerpt) {
    const ExcerptCase& c = GetParam();
    EXPECT_EQ(win::Excerpt(c.text, c.maxBytes, c.maxLines), c.excerpt);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, ExcerptTest,
    ::testing::Values(
        ExcerptCase{"WithinBothWhole", "one\ntwo", 7, 2, "one\ntwo"},
        ExcerptCase{"BytesCut", std::string(100, 'j'), 5, kAnyLines, "jjjjj... (100 bytes)"},
        ExcerptCase{"CutBeforeACharacter", "ab\xE2\x82\xAC", 4, kAnyLines, "ab... (5 bytes)"},
        ExcerptCase{"LinesCutBeforeTheBreak", "a\nb\nc\nd", 100, 2, "a\nb... (7 bytes)"},
        ExcerptCase{"CrLfEndsOneLine", "a\r\nb\r\nc", 100, 3, "a\r\nb\r\nc"},
        // A cut at a CR LF drops the CR with the LF: the head has no more lines than allowed.
        ExcerptCase{"LinesCutBeforeACrLf", "a\r\nb", 80, 1, "a... (4 bytes)"},
        ExcerptCase{"LinesCutAfterCrLfLines", "a\r\nb\r\nc\r\nd", 100, 2, "a\r\nb... (10 bytes)"},
        ExcerptCase{"BytesCutBetweenCrAndLf", "ab\r\ncd", 3, kAnyLines, "ab... (6 bytes)"},
        ExcerptCase{"BytesCutAfterALoneCr", "ab\rcd", 3, kAnyLines, "ab\r... (5 bytes)"},
        ExcerptCase{"LoneCrEndsALine", "a\rb\rc", 100, 1, "a... (5 bytes)"},
        ExcerptCase{"TrailingBreakStartsALine", "a\n", 100, 1, "a... (2 bytes)"},
        ExcerptCase{"EmptyText", "", 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A text of CR LF lines keeps exactly the allowed number of lines, and no CR at its end.
TEST(Excerpt, CrLfLinesKeepTheLineCount) {
    std::string text;
    for (int i = 0; i < 1500; ++i) text += "line\r\n";
    const std::string excerpt = win::Excerpt(text, 1u << 20, 1000);
    const std::string head = excerpt.substr(0, excerpt.rfind("... ("));
    std::size_t breaks = 0;
    for (const char c : head) breaks += c == '\n';
    EXPECT_EQ(breaks, 999u);
    EXPECT_EQ(head.back(), 'e');
}

TEST(Excerpt, DefaultBoundIsForAQuotedValue) {
    const std::string value(60000000, 'j');
    const std::string excerpt = win::Excerpt(value);
    EXPECT_EQ(excerpt, std::string(win::kExcerptBytes, 'j') + "... (60000000 bytes)");
    EXPECT_EQ(win::Excerpt(std::string(win::kExcerptBytes, 'k')),
              std::string(win::kExcerptBytes, 'k'));
}

}  // namespace
