// Framing of the movie peer's pipe and the peer's command line.

#include "platform/flash/peer_protocol.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using flash::peer::Decoder;
using flash::peer::Encode;
using flash::peer::Message;

// Built with an explicit length of 3 so the embedded NUL stays; constructing from the bare literal
// would stop at the NUL and give just "a".
const std::string kNul("a\0b", 3);

// Messages whose payloads hold what a frame must not trip over.
std::vector<Message> Samples() {
    // Each payload tests a different hazard: quotes, an empty payload, embedded line feeds, a
    // payload that is only a line feed, text that looks like a following header, NUL bytes, and a
    // 5000-byte payload ending in NULs. Decoding them all correctly needs the header's length, not
    // a scan for line feeds.
    return {
        {"call",
         "<invoke name=\"displayTextInfo\" returntype=\"xml\"><arguments></arguments></invoke>"},
        {"done", ""},
        {"set", "_root.levz\n1,2,3"},
        {"value", "\n"},
        {"request", "line one\nline two\n\ncall 5\n"},  // a header inside a payload
        {"result", kNul},
        {"reply", std::string(5000, 'x') + "\n" + std::string(3, '\0')},
    };
}

// Joins the encoded frames in order, giving the bytes a pipe carries when messages are written
// back to back.
std::string Stream(const std::vector<Message>& ms) {
    std::string s;
    for (const Message& m : ms) s += Encode(m.kind, m.payload);
    return s;
}

// A frame is the kind, one blank, the decimal payload length and a line feed, then the payload,
// then one closing line feed. For example, "_root.a\n1" is 9 bytes, so its header is "set 9". The
// expected result for kNul is built with length 13 for the same reason as kNul.
TEST(PeerProtocolTest, EncodeWritesHeaderPayloadAndLineFeed) {
    EXPECT_EQ(Encode("frame", ""), "frame 0\n\n");
    EXPECT_EQ(Encode("set", "_root.a\n1"), "set 9\n_root.a\n1\n");
    EXPECT_EQ(Encode("result", kNul), std::string("result 3\na\0b\n", 13));
}

// Feed appends each completed message to out and returns true while nothing is wrong. Idle
// afterwards means no partial frame is left buffered.
TEST(PeerProtocolTest, WholeStreamDecodesInOrder) {
    Decoder d;
    std::deque<Message> out;
    ASSERT_TRUE(d.Feed(Stream(Samples()), out));
    EXPECT_EQ(std::vector<Message>(out.begin(), out.end()), Samples());
    EXPECT_TRUE(d.Idle());
}

// Whatever way the pipe cuts the bytes, the same messages come out.
TEST(PeerProtocolTest, SplitAtEveryByteBoundaryGivesTheSameMessages) {
    const std::vector<Message> want = Samples();
    const std::string s = Stream(want);
    // cut runs up to and including s.size(), so an empty first feed and an empty second feed are
    // both covered. A fresh Decoder per cut keeps state from carrying over, and the shared out
    // keeps messages finished by the first Feed ahead of the rest.
    for (std::size_t cut = 0; cut <= s.size(); ++cut) {
        Decoder d;
        std::deque<Message> out;
        ASSERT_TRUE(d.Feed(s.data(), cut, out)) << cut;
        ASSERT_TRUE(d.Feed(s.data() + cut, s.size() - cut, out)) << cut;
        ASSERT_EQ(std::vector<Message>(out.begin(), out.end()), want) << "cut at " << cut;
    }
}

// The frame "value 4\n12\n3\n" is 13 bytes. The message appears only at index 12, the closing line
// feed. Until then Idle stays false, even once all four payload bytes are in.
TEST(PeerProtocolTest, ByteByByteFeedCompletesEachMessageAtItsLastByte) {
    const std::string one = Encode("value", "12\n3");
    Decoder d;
    std::deque<Message> out;
    for (std::size_t i = 0; i < one.size(); ++i) {
        ASSERT_TRUE(d.Feed(one.data() + i, 1, out));
        EXPECT_EQ(out.size(), i + 1 == one.size() ? 1u : 0u) << i;
        EXPECT_EQ(d.Idle(), i + 1 == one.size()) << i;
    }
    EXPECT_EQ(out.front(), (Message{"value", "12\n3"}));
}

// name becomes the test name's suffix; errorPart must occur somewhere in Decoder::Error().
struct BadCase {
    const char* name;
    std::string bytes;
    const char* errorPart;
};

class PeerProtocolBadTest : public testing::TestWithParam<BadCase> {};

// Failure sticks: once a Feed returns false, Failed stays true and later feeds return false and
// deliver nothing. Messages already delivered before the fault stay in out.
TEST_P(PeerProtocolBadTest, MalformedFrameFailsAndKeepsFailing) {
    const BadCase& c = GetParam();
    Decoder d;
    std::deque<Message> out;
    // A good message first: it is still delivered.
    ASSERT_TRUE(d.Feed(Encode("done", ""), out));
    EXPECT_FALSE(d.Feed(c.bytes, out));
    EXPECT_TRUE(d.Failed());
    EXPECT_NE(d.Error().find(c.errorPart), std::string::npos) << d.Error();
    ASSERT_EQ(out.size(), 1u);
    // Nothing after the fault is read, not even a good message.
    EXPECT_FALSE(d.Feed(Encode("done", ""), out));
    EXPECT_EQ(out.size(), 1u);
}

// Taken together, the cases fix these rules. A kind is 1 to 16 lower-case letters. Exactly one
// blank separates it from a length of plain decimal digits, with nothing after them, not even a
// carriage return. 67108865 is over the limit while 67108864 passes, as the next test shows.
// Twenty-one digits are refused as a bad length even when their value is 1. A 100-byte header with
// no line feed is refused as too long.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeerProtocolBadTest,
    testing::Values(BadCase{"NoBlank", "call\n", "no blank"},
                    BadCase{"EmptyKind", " 3\nabc\n", "bad kind"},
                    BadCase{"UpperCaseKind", "CALL 1\nx\n", "bad kind"},
                    BadCase{"KindWithDigit", "call2 1\nx\n", "bad kind"},
                    BadCase{"KindTooLong", "abcdefghijklmnopq 1\nx\n", "bad kind"},
                    BadCase{"LengthNotDecimal", "call x\n", "bad length"},
                    BadCase{"NegativeLength", "call -1\n", "bad length"},
                    BadCase{"HexLength", "call 0x10\n", "bad length"},
                    BadCase{"EmptyLength", "call \n", "bad length"},
                    BadCase{"TrailingBlank", "call 1 \nx\n", "bad length"},
                    BadCase{"TwoBlanks", "call  1\nx\n", "bad length"},
                    BadCase{"CarriageReturn", "call 1\r\nx\n", "bad length"},
                    BadCase{"OverLimit", "call 67108865\n", "longer than the limit"},
                    BadCase{"HugeLength", "call 99999999999999999999\n", "longer than the limit"},
                    BadCase{"TooManyDigits", "call 000000000000000000001\n", "bad length"},
                    BadCase{"NoLineFeedInHeader", std::string(100, 'a'), "too long"},
                    BadCase{"PayloadLongerThanLength", "call 2\nabc\n",
                            "not followed by a line feed"},
                    BadCase{"BinaryHeader", std::string("\x01\x02 1\nx\n", 7), "bad kind"}),
    [](const testing::TestParamInfo<BadCase>& info) { return info.param.name; });

// At exactly the limit the header is taken, and the decoder then waits for the payload: it is
// neither failed nor idle, and nothing is delivered yet.
TEST(PeerProtocolTest, LengthAtTheLimitIsAcceptedWithoutTheData) {
    Decoder d;
    std::deque<Message> out;
    EXPECT_TRUE(d.Feed("result 67108864\n", out));
    EXPECT_FALSE(d.Failed());
    EXPECT_FALSE(d.Idle());
    EXPECT_TRUE(out.empty());
}

// A payload that arrives in pieces grows with them, but never holds more room than its header
// gave: a doubling string would hold up to twice the bytes of a long message.
TEST(PeerProtocolTest, APayloadInPiecesHoldsNoMoreThanItsLength) {
    // The lengths are 3145729 and 5242873 bytes, fed in 65536-byte pieces. The capacity check
    // allows only 16 bytes over the length, so the payload's room must come from the header's
    // length rather than from growing as pieces arrive.
    for (const std::size_t length : {std::size_t{3u << 20} + 1, std::size_t{5u << 20} - 7}) {
        const std::string bytes = Encode("request", std::string(length, 'r'));
        Decoder d;
        std::deque<Message> out;
        for (std::size_t at = 0; at < bytes.size(); at += 65536)
            ASSERT_TRUE(d.Feed(std::string_view(bytes).substr(at, 65536), out));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].payload.size(), length);
        EXPECT_LE(out[0].payload.capacity(), length + 16) << length;
    }
}

// "003" reads as 3. Leading zeros pass as long as the digit count stays within bounds (compare
// TooManyDigits).
TEST(PeerProtocolTest, LeadingZerosAreStillDecimal) {
    Decoder d;
    std::deque<Message> out;
    ASSERT_TRUE(d.Feed("value 003\nabc\n", out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].payload, "abc");
}

// Sixteen letters is the longest accepted kind. Digits, underscores, capitals and the empty string
// are all refused.
TEST(PeerProtocolTest, ValidKindsAreShortLowerCaseWords) {
    EXPECT_TRUE(flash::peer::ValidKind("fscommand"));
    EXPECT_TRUE(flash::peer::ValidKind("abcdefghijklmnop"));
    EXPECT_FALSE(flash::peer::ValidKind("abcdefghijklmnopq"));
    EXPECT_FALSE(flash::peer::ValidKind(""));
    EXPECT_FALSE(flash::peer::ValidKind("Call"));
    EXPECT_FALSE(flash::peer::ValidKind("fs_command"));
}

// Because an empty words list means refusal, an input that splits into no words cannot be expected
// to succeed; blank and empty lines are listed as refused.
struct SplitCase {
    const char* line;
    std::vector<std::string> words;  // empty: refused
};
// Gives gtest a readable form for a failing case; without it gtest would print the struct's raw
// bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class SplitCommandLineTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, Splits) {
    const SplitCase& c = GetParam();
    std::string error;
    const auto words = flash::peer::SplitCommandLine(c.line, &error);
    // A refusal must also leave a message in error; on success, error is printed only if the
    // assertion fails.
    if (c.words.empty()) {
        EXPECT_FALSE(words.has_value());
        EXPECT_FALSE(error.empty());
    } else {
        ASSERT_TRUE(words.has_value()) << error;
        EXPECT_EQ(*words, c.words);
    }
}

// Blanks and tabs separate words. Double quotes group text and may sit mid-word, so a"b c"d gives
// "ab cd". Inside quotes a backslash escapes a quote or a backslash but leaves \n as two
// characters; outside quotes it escapes a blank. $, * and single quotes stay literal. An unclosed
// quote is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLineTest,
    testing::Values(SplitCase{"peer", {"peer"}},
                    SplitCase{"  python3\t script.py  movie ", {"python3", "script.py", "movie"}},
                    SplitCase{"\"/tmp/my dir/peer\" --peer-relay \"/tmp/a b\"",
                              {"/tmp/my dir/peer", "--peer-relay", "/tmp/a b"}},
                    SplitCase{"a\"b c\"d", {"ab cd"}}, SplitCase{"\"\"", {""}},
                    SplitCase{"x \"\" y", {"x", "", "y"}},
                    SplitCase{"\"say \\\"hi\\\" \\\\ \\n\"", {"say \"hi\" \\ \\n"}},
                    SplitCase{"a\\ b c", {"a b", "c"}},
                    SplitCase{"$HOME *.txt 'q'",
                              {"$HOME", "*.txt", "'q'"}},  // no expansion, no shell
                    SplitCase{"\"open", {}}, SplitCase{"   ", {}}, SplitCase{"", {}}));

}  // namespace
