// Replies of the movie's requests that need no window.

#include "base/request_texts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

#include "base/movie_bridge.h"
#include "platform/win/string_list.h"

namespace {

using quorvane::LoadFileReply;

// The input text and the exact reply expected, or nullptr when LoadFileReply should return
// nothing.
struct ReplyCase {
    const char* name;
    std::string text;
    const char* reply;  // nullptr: no reply
};
// Lets gtest print a failing parameter by its name instead of its bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class LoadFileReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(LoadFileReplyTest, HoldsTheLinesEachWithCrLfEscaped) {
    // A limit of 1u << 20 bytes is far above every case, so only the text decides the reply.
    const auto reply = LoadFileReply(GetParam().text, 1u << 20);
    if (!GetParam().reply) {
        // gtest builds the streamed message only when the expectation fails, which is when reply
        // holds a value, so *reply is read only then.
        EXPECT_FALSE(reply.has_value()) << *reply;
    } else {
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(*reply, GetParam().reply);
    }
}

// The cases expect each line end (CR LF, lone CR or lone LF) to become CR LF. A last line without
// an end gains one, and empty text gets no reply.
INSTANTIATE_TEST_SUITE_P(
    Texts, LoadFileReplyTest,
    testing::Values(ReplyCase{"Empty", "", nullptr},
                    ReplyCase{"OneLineWithoutEnd", "A", "<string>A\r\n</string>"},
                    ReplyCase{"OneEmptyLine", "\n", "<string>\r\n</string>"},
                    ReplyCase{"EveryLineEnd", "a\r\nb\rc\nd",
                              "<string>a\r\nb\r\nc\r\nd\r\n</string>"},
                    ReplyCase{"CrThenCrLf", "a\r\r\n", "<string>a\r\n\r\n</string>"},
                    ReplyCase{"LfThenCr", "a\n\rb", "<string>a\r\n\r\nb\r\n</string>"},
                    ReplyCase{"Escaped", "a<b&c>d\n", "<string>a&lt;b&amp;c&gt;d\r\n</string>"}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST(LoadFileReply, ANulIsKeptAsIs) {
    // The 22 bytes are 8 for the opening tag, then a, NUL and b, 2 for CR LF, and 9 for the
    // closing tag.
    EXPECT_EQ(LoadFileReply(std::string("a\0b", 3), 100),
              std::string("<string>a\0b\r\n</string>", 22));
}

TEST(LoadFileReply, AReplyPastTheLimitIsRefusedByItsEscapedSize) {
    // 1000 '<' become 4000 bytes, plus the tags and the line end.
    const std::string text(1000, '<');
    const std::size_t size = 8 + 4000 + 2 + 9;
    ASSERT_TRUE(LoadFileReply(text, size).has_value());
    EXPECT_EQ(LoadFileReply(text, size)->size(), size);
    // One byte under the escaped size is refused, so a reply exactly at the limit passes.
    EXPECT_FALSE(LoadFileReply(text, size - 1).has_value());
    // Line ends count as the CR LF they become.
    EXPECT_TRUE(LoadFileReply(std::string(100, '\n'), 8 + 200 + 9).has_value());
    EXPECT_FALSE(LoadFileReply(std::string(100, '\n'), 8 + 200 + 8).has_value());
}

TEST(LoadFileReply, MatchesTheStringListsLinesJoinedAndEscaped) {
    std::mt19937 gen(3);
    for (int round = 0; round < 2000; ++round) {
        std::string text(gen() % 40, ' ');
        // The literal holds nine characters, the last an explicit NUL, so index 8 puts NULs into
        // the text.
        for (char& c : text) c = "ab\r\n<&> \0"[gen() % 9];
        std::string joined;
        for (const std::string& line : win::SplitLines(text)) joined += line + "\r\n";
        const auto reply = LoadFileReply(text, 1u << 20);
        // Text that splits into no lines must get no reply.
        if (joined.empty()) {
            EXPECT_FALSE(reply.has_value());
        } else {
            ASSERT_TRUE(reply.has_value());
            EXPECT_EQ(*reply, "<string>" + quorvane::EscapeXml(joined) + "</string>");
        }
    }
}

}  // namespace
