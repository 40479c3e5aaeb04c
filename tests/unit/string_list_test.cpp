/*
 * Tests the text-file helpers behind the string lists. SplitLines and TextWithCrLfLines share one
 * line-end rule, and DecodeText turns file bytes into UTF-8 by byte order mark. LoadLines and
 * SaveLines apply these to files, with SaveTextLines taking a whole text. A save then load returns
 * the same lines, and loading must decode before splitting, as the UTF-16 file shows.
 * SplitDelimited is checked against the string list's delimited-text rules.
 */
#include "platform/win/string_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/builders.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class StringListFiles : public ::testing::Test {
  protected:
    // mkdtemp fills in the XXXXXX in place, hence t.data(); each test gets its own folder, removed
    // whole by TearDown.
    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "strlist.XXXXXX").string();
        dir_ = ::mkdtemp(t.data());
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Writes the bytes exactly in binary mode; the temporary stream closes at the end of the
    // statement, before the path is used.
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    std::string Read(const std::string& name) const {
        return test_support::ReadWholeFile(Path(name));
    }

    fs::path dir_;
};

struct SplitCase {
    std::string text;
    std::vector<std::string> lines;
};

// CR, LF and CRLF each end a line, and a final line end adds no empty line, so "a\n\n" gives {"a",
// ""}. "\r\r\n" gives two empty lines, and NUL bytes stay inside a line.
TEST(SplitLines, EndsLinesAtCrLfAndCrLf) {
    const SplitCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n\n", {"a", ""}},
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},  // LF CR is two line ends
        {"\r\r\n", {"", ""}},
        {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    };
    for (const SplitCase& c : cases) EXPECT_EQ(win::SplitLines(c.text), c.lines) << c.text;
}

struct DecodeCase {
    const char* what;
    std::string bytes;
    std::string utf8;
};

// After a UTF-8 mark, bad bytes become U+FFFD; a UTF-16 mark selects the byte order, with U+FFFD
// for a lone surrogate or odd last byte. Without a mark, valid UTF-8 sequences are kept and every
// other byte is read as Windows-1252, so overlong forms and cut sequences come out byte by byte
// and 0x81 maps to U+0081.
TEST(DecodeText, ByteOrderMarkSelectsTheEncoding) {
    const DecodeCase cases[] = {
        {"plain ASCII", "abc", "abc"},
        {"UTF-8 without mark", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"UTF-8 mark removed",
         "\xEF\xBB\xBF"
         "abc",
         "abc"},
        {"UTF-8 mark, bad byte",
         "\xEF\xBB\xBF"
         "a\xE9",
         "a\xEF\xBF\xBD"},
        {"UTF-16 LE",
         std::string("\xFF\xFE"
                     "A\0\xE9\0",
                     6),
         "A\xC3\xA9"},
        {"UTF-16 BE", std::string("\xFE\xFF\0A\0\xE9", 6), "A\xC3\xA9"},
        {"UTF-16 LE pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
        {"UTF-16 LE lone surrogate",
         std::string("\xFF\xFE\x3D\xD8"
                     "A\0",
                     6),
         "\xEF\xBF\xBD"
         "A"},
        {"UTF-16 odd last byte",
         std::string("\xFF\xFE"
                     "A\0B",
                     5),
         "A\xEF\xBF\xBD"},
        {"UTF-16 LE line ends",
         std::string("\xFF\xFE"
                     "a\0\r\0\n\0",
                     8),
         "a\r\n"},
        {"Windows-1252 letter", "caf\xE9", "caf\xC3\xA9"},
        {"Windows-1252 euro and quotes", "\x80\x93\x94", "\xE2\x82\xAC\xE2\x80\x9C\xE2\x80\x9D"},
        {"Windows-1252 unassigned byte", "\x81", "\xC2\x81"},
        {"mixed UTF-8 and stray byte", "\xC3\xA9\xE9", "\xC3\xA9\xC3\xA9"},
        {"overlong form is not UTF-8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"encoded surrogate is not UTF-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"cut sequence at end", "a\xE2\x82", "a\xC3\xA2\xE2\x80\x9A"},
    };
    for (const DecodeCase& c : cases) EXPECT_EQ(win::DecodeText(c.bytes), c.utf8) << c.what;
}

// Rejects lone lead bytes, cut sequences, overlong forms and code points past U+10FFFF; empty text
// is valid.
TEST(IsValidUtf8, RejectsMalformedSequences) {
    EXPECT_TRUE(win::IsValidUtf8(""));
    EXPECT_TRUE(win::IsValidUtf8("a\xC3\xA9\xF0\x9F\x98\x80"));
    EXPECT_FALSE(win::IsValidUtf8("\xE9"));
    EXPECT_FALSE(win::IsValidUtf8("\xC0\xAF"));
    EXPECT_FALSE(win::IsValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
    EXPECT_FALSE(win::IsValidUtf8("\xC3"));
}

TEST_F(StringListFiles, LoadsLinesWhateverTheLineEnds) {
    // Seeded with "stale" to show LoadLines replaces the vector rather than appending.
    std::vector<std::string> lines{"stale"};
    std::string error;
    ASSERT_TRUE(win::LoadLines(Write("a.txt",
                                     "\xEF\xBB\xBF"
                                     "one\r\ntwo\rthree\nlast"),
                               lines, &error))
        << error;
    EXPECT_THAT(lines, ElementsAre("one", "two", "three", "last"));

    ASSERT_TRUE(win::LoadLines(Write("u16.txt", std::string("\xFF\xFE"
                                                            "x\0\r\0\n\0y\0",
                                                            10)),
                               lines, &error));
    EXPECT_THAT(lines, ElementsAre("x", "y"));
}

// An empty file, or one holding only the UTF-8 mark, gives no lines rather than one empty line.
TEST_F(StringListFiles, EmptyFileGivesNoLines) {
    std::vector<std::string> lines{"stale"};
    ASSERT_TRUE(win::LoadLines(Write("empty.txt", ""), lines, nullptr));
    EXPECT_THAT(lines, IsEmpty());
    ASSERT_TRUE(win::LoadLines(Write("bom.txt", "\xEF\xBB\xBF"), lines, nullptr));
    EXPECT_THAT(lines, IsEmpty());
}

// A missing file, a folder and a FIFO each fail with a message and leave the vector empty.
TEST_F(StringListFiles, UnreadablePathsFailWithAMessage) {
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    fs::create_directory(dir_ / "sub");
    for (const std::string& p : {Path("missing.txt"), Path("sub"), Path("pipe")}) {
        std::vector<std::string> lines{"stale"};
        std::string error;
        EXPECT_FALSE(win::LoadLines(p, lines, &error)) << p;
        EXPECT_FALSE(error.empty());
        EXPECT_THAT(lines, IsEmpty());
    }
}

TEST_F(StringListFiles, RefusesFilesPastTheSizeCap) {
    const std::string p = Write("huge.txt", "");
    // truncate extends the file to one byte past the cap without writing data; LoadLines refuses
    // it by size.
    ASSERT_EQ(::truncate(p.c_str(), static_cast<off_t>(win::kMaxTextFileBytes + 1)), 0);
    std::vector<std::string> lines;
    std::string error;
    EXPECT_FALSE(win::LoadLines(p, lines, &error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_THAT(lines, IsEmpty());
}

// Each line, the last included, ends with CRLF, and UTF-8 is written as is without a mark; an
// empty list writes an empty file.
TEST_F(StringListFiles, SavesEachLineWithCrLfAndNoMark) {
    std::string error;
    ASSERT_TRUE(win::SaveLines(Path("out.txt"), {"a", "", "caf\xC3\xA9"}, &error)) << error;
    EXPECT_EQ(Read("out.txt"), "a\r\n\r\ncaf\xC3\xA9\r\n");

    ASSERT_TRUE(win::SaveLines(Path("out.txt"), {}, &error));
    EXPECT_EQ(Read("out.txt"), "");
}

// The old file is truncated, so no tail of the longer text survives.
TEST_F(StringListFiles, SaveReplacesALongerFileCompletely) {
    Write("out.txt", "a much longer old text\r\nwith two lines\r\n");
    ASSERT_TRUE(win::SaveLines(Path("out.txt"), {"x"}, nullptr));
    EXPECT_EQ(Read("out.txt"), "x\r\n");
}

TEST_F(StringListFiles, SaveThenLoadGivesTheSameLines) {
    const std::vector<std::string> lines{"first", "  spaced  ", "", "\xE2\x82\xAC uro"};
    ASSERT_TRUE(win::SaveLines(Path("rt.txt"), lines, nullptr));
    std::vector<std::string> back;
    ASSERT_TRUE(win::LoadLines(Path("rt.txt"), back, nullptr));
    EXPECT_EQ(back, lines);
}

// The result always equals the split lines each followed by CRLF, so empty text writes nothing and
// a missing final line end is added.
TEST(TextWithCrLfLines, WritesWhatSavingTheSplitLinesWrites) {
    struct Case {
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        {"", ""},
        {"a", "a\r\n"},
        {"a\n", "a\r\n"},
        {"a\r", "a\r\n"},
        {"a\r\n", "a\r\n"},
        {"\n", "\r\n"},
        {"\r", "\r\n"},
        {"\n\n\n", "\r\n\r\n\r\n"},
        {"\r\r\n", "\r\n\r\n"},
        {"a\n\rb", "a\r\n\r\nb\r\n"},  // LF CR is two line ends
        {"a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
        {std::string("a\0b\n\0", 5), std::string("a\0b\r\n\0\r\n", 8)},
        {"caf\xC3\xA9\n", "caf\xC3\xA9\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win::TextWithCrLfLines(c.text), c.bytes) << c.text;
        // The same bytes as the lines joined: one rule for both.
        std::string joined;
        for (const std::string& line : win::SplitLines(c.text)) joined += line + "\r\n";
        EXPECT_EQ(win::TextWithCrLfLines(c.text), joined) << c.text;
    }
}

// The error message names the path that could not be written.
TEST_F(StringListFiles, SaveTextLinesWritesTheTextsLinesAndReportsFailure) {
    std::string error;
    ASSERT_TRUE(win::SaveTextLines(Path("out.txt"), "a\n\nb\rc", &error)) << error;
    EXPECT_EQ(Read("out.txt"), "a\r\n\r\nb\r\nc\r\n");
    ASSERT_TRUE(win::SaveTextLines(Path("out.txt"), "", &error)) << error;
    EXPECT_EQ(Read("out.txt"), "");
    EXPECT_FALSE(win::SaveTextLines(Path("nowhere/out.txt"), "a", &error));
    EXPECT_NE(error.find("nowhere"), std::string::npos) << error;
}

TEST_F(StringListFiles, SaveIntoAMissingFolderFails) {
    std::string error;
    // A missing parent folder is not created; the save fails instead.
    EXPECT_FALSE(win::SaveLines(Path("nowhere/out.txt"), {"a"}, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace

namespace {

struct DelimitedCase {
    const char* name;
    std::string text;
    std::vector<std::string> items;
};

class SplitDelimitedTest : public ::testing::TestWithParam<DelimitedCase> {};

// Items end at commas and also at an unquoted blank, and blanks around items are dropped. A
// trailing comma adds an empty item. Quotes keep commas and blanks, with a doubled quote as a
// literal one, and an unclosed quote runs to the end. A NUL ends the text.
TEST_P(SplitDelimitedTest, AsTheStringListsDelimitedText) {
    EXPECT_EQ(win::SplitDelimited(GetParam().text, ','), GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitDelimitedTest,
    ::testing::Values(DelimitedCase{"Plain", "0,1,0,2", {"0", "1", "0", "2"}},
                      DelimitedCase{"Empty", "", {}}, DelimitedCase{"BlanksOnly", "  ", {}},
                      DelimitedCase{"EmptyItems", "1,,2", {"1", "", "2"}},
                      DelimitedCase{"LeadingDelimiter", ",1", {"", "1"}},
                      DelimitedCase{"TrailingDelimiterAddsOne", "1,2,", {"1", "2", ""}},
                      DelimitedCase{"BlanksAroundSkipped", " 1 , 2 ", {"1", "2"}},
                      DelimitedCase{"BlankSplitsAnItem", "a b,c", {"a", "b", "c"}},
                      DelimitedCase{"Quoted", "\"a b\",\"c,d\"", {"a b", "c,d"}},
                      DelimitedCase{"DoubledQuote", "\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
                      DelimitedCase{"UnclosedQuoteRunsToTheEnd", "\"abc", {"abc"}},
                      DelimitedCase{"NulEndsTheText", std::string("1,2\0,3", 6), {"1", "2"}},
                      DelimitedCase{"Utf8Kept", "\xC3\xA9,x", {"\xC3\xA9", "x"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
