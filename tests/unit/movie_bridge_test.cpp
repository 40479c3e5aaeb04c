/*
 * Pins down the bridge's text helpers by their exact outputs and errors: number formatting and
 * parsing, truncation to integers, the XML value and call texts, entity escaping and decoding,
 * request-name and tag searches, and the XML request reader. Parameterised tables state fixed
 * cases. Seeded random property tests check round trips and the shape of the output. The last test
 * mutates sample requests and compares RequestName, FirstValue and SecondValue against plain
 * std::string restatements defined here, then loads what still parses with XmlRequest and walks
 * it. Fixed seeds keep every failure reproducible, and no test depends on another's state.
 */
#include "base/movie_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "base/utf16_order.h"

using namespace quorvane;

namespace {

// Infinity and quiet NaN feed the formatting and truncation cases that have no finite counterpart.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- number formatting ----

struct FloatCase {
    // One row of the formatting table: the double handed to FormatFloat and the exact text it must
    // return.
    double value;
    const char* text;
};
// gtest finds this overload by argument-dependent lookup, since FloatCase lives in the same
// anonymous namespace, and prints it to name a failing parameter instead of dumping raw bytes.
void PrintTo(const FloatCase& c, std::ostream* os) { *os << c.value << " -> \"" << c.text << '"'; }

class FormatFloatTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FormatFloatTest, WritesTheGeneralForm) {
    EXPECT_EQ(FormatFloat(GetParam().value), GetParam().text);
}

// The rows fix the notation rules. Fixed form covers magnitudes from 0.00001 up to just below
// 1e15. Exponent form has an uppercase E, no plus sign and no leading zeros. Negative zero prints
// as "0", and trailing zeros are dropped. For example, 999999999999999.9 rounds at 15 digits to
// 1000000000000000, which no longer fits the fixed range and so prints as "1E15".
INSTANTIATE_TEST_SUITE_P(
    Table, FormatFloatTest,
    ::testing::Values(
        FloatCase{1, "1"}, FloatCase{0.25, "0.25"}, FloatCase{-1, "-1"}, FloatCase{0.5, "0.5"},
        FloatCase{0, "0"}, FloatCase{-0.0, "0"}, FloatCase{100, "100"}, FloatCase{0.1, "0.1"},
        FloatCase{12.5, "12.5"}, FloatCase{-7.25, "-7.25"}, FloatCase{1234567.125, "1234567.125"},
        // 15 significant digits
        FloatCase{0.1 + 0.2, "0.3"}, FloatCase{1.0 / 3, "0.333333333333333"},
        FloatCase{-1.0 / 3, "-0.333333333333333"}, FloatCase{2.0 / 3, "0.666666666666667"},
        FloatCase{123456789012345.6, "123456789012346"},
        FloatCase{0.99999999976716935634613037109375, "0.999999999767169"},  // (2^32-1)/2^32
        // the fixed range ends at 15 digits before the point ...
        FloatCase{999999999999999, "999999999999999"}, FloatCase{1e15, "1E15"},
        FloatCase{999999999999999.9, "1E15"},  // rounds up into 16 digits
        FloatCase{123456789012345678.0, "1.23456789012346E17"},
        FloatCase{9007199254740992.0, "9.00719925474099E15"}, FloatCase{1e20, "1E20"},
        FloatCase{-2.5e21, "-2.5E21"}, FloatCase{1e100, "1E100"}, FloatCase{1.7e308, "1.7E308"},
        FloatCase{1.79769313486231e308, "1.79769313486231E308"},
        FloatCase{1.797693134862314e308, "1.79769313486231E308"},
        // past the largest double at 15 digits: the shortest form that reads back
        FloatCase{1.7976931348623157e308, "1.7976931348623157E308"},
        FloatCase{-1.7976931348623157e308, "-1.7976931348623157E308"},
        FloatCase{1.7976931348623155e308, "1.7976931348623155E308"},
        // ... and at 0.00001 below
        FloatCase{0.00001, "0.00001"}, FloatCase{0.000015, "0.000015"},
        FloatCase{0.0000123456, "0.0000123456"}, FloatCase{-0.00001, "-0.00001"},
        FloatCase{0.000001, "1E-6"}, FloatCase{0.0000099, "9.9E-6"},
        FloatCase{0x1p-32, "2.3283064365387E-10"}, FloatCase{-2.5e-10, "-2.5E-10"},
        FloatCase{1e-100, "1E-100"}, FloatCase{5e-324, "4.94065645841247E-324"},
        FloatCase{kNaN, "NAN"}, FloatCase{kInf, "INF"}, FloatCase{-kInf, "-INF"}));

// Whatever the value, the text has at most 15 significant digits, the right notation for its
// magnitude, and reads back within the rounding of the 15th digit.
TEST(FormatFloatProperty, ReadsBackAndKeepsItsShape) {
    // Fixed form: an optional minus, an integer part with no leading zero unless it is 0, and an
    // optional fraction that never ends in 0.
    const std::regex fixed(R"(-?(0|[1-9][0-9]*)(\.[0-9]*[1-9])?)");
    // Exponent form: one nonzero digit, an optional fraction that doesn't end in 0, then E and an
    // optional minus before an exponent with no leading zero.
    const std::regex exponent(R"(-?[1-9](\.[0-9]*[1-9])?E-?[1-9][0-9]*)");
    std::mt19937_64 gen(20240611);
    for (int i = 0; i < 20000; ++i) {
        double v;
        // Random 64-bit patterns copied into a double spread the samples over every exponent,
        // subnormals included; memcpy reinterprets the bits without breaking aliasing rules.
        const std::uint64_t bits = gen();
        std::memcpy(&v, &bits, sizeof v);
        // Infinities and NaNs have fixed texts in the table and no meaningful relative error, so
        // they are skipped here.
        if (!std::isfinite(v)) continue;
        const std::string text = FormatFloat(v);
        SCOPED_TRACE(text);
        const double back = ParseFloat(text);
        // Rounding to 15 significant digits moves a value by at most half a unit in the 15th
        // digit, a relative 5e-15 when the leading digit is 1; 5.1e-15 adds slack for the
        // read-back rounding. Example: 1/3 reads back as 0.333333333333333, off by about 3.3e-16,
        // under the bound of about 1.7e-15.
        EXPECT_LE(std::fabs(back - v), std::fabs(v) * 5.1e-15);
        // Counts only mantissa digits; the loop stops at E so exponent digits never count.
        int digits = 0;
        for (char c : text) {
            if (c == 'E') break;
            if (c >= '0' && c <= '9') ++digits;
        }
        if (std::regex_match(text, fixed)) {
            // Zero is the one fixed-form value outside the 0.00001 to 1e15 range.
            EXPECT_TRUE(back == 0 || (std::fabs(back) >= 0.00001 && std::fabs(back) < 1e15));
            // leading zeros of a fraction are not significant
            const auto first = text.find_first_of("123456789");
            if (first != std::string::npos && text.find('.') != std::string::npos &&
                text.find('.') < first) {
                digits -= static_cast<int>(std::count(text.begin(), text.begin() + first, '0'));
            }
        } else {
            EXPECT_TRUE(std::regex_match(text, exponent));
            // Anything not in fixed form must be exponent form and lie outside the fixed range.
            EXPECT_TRUE(std::fabs(back) < 0.00001 || std::fabs(back) >= 1e15);
        }
        EXPECT_LE(digits, 15);
    }
}

// Next to the largest double: every value reads back, with 15 digits where they read back
// and exactly where they do not.
TEST(FormatFloatProperty, ValuesNextToTheLargestReadBack) {
    // Starts at the largest double and steps 12 representable values down toward zero, where
    // 15-digit rounding can land past the range.
    double v = std::numeric_limits<double>::max();
    for (int i = 0; i < 12; ++i, v = std::nextafter(v, 0.0)) {
        for (const double signedV : {v, -v}) {
            const std::string text = FormatFloat(signedV);
            SCOPED_TRACE(text);
            // TryParseFloat gives an empty optional where ParseFloat would throw, which lets the
            // loop check both outcomes without exceptions.
            const std::optional<double> back = TryParseFloat(text);
            ASSERT_TRUE(back.has_value());
            const std::string mantissa = text.substr(0, text.find('E'));
            const auto digits = std::count_if(mantissa.begin(), mantissa.end(),
                                              [](char c) { return c >= '0' && c <= '9'; });
            // A mantissa longer than 15 digits is used only when needed, so it must read back to
            // the exact value, sign included.
            if (digits > 15) {
                EXPECT_EQ(*back, signedV);
            }
            // The 15-digit form is kept wherever it reads back.
            char fifteen[32];
            // %.14e writes one digit before the point and 14 after, the same 15 significant
            // digits, in lowercase e with a signed exponent, a form ParseFloat accepts. At the
            // largest double this yields 1.79769313486232e+308, which overflows.
            std::snprintf(fifteen, sizeof fifteen, "%.14e", signedV);
            // The longer form must appear exactly when the 15-digit text fails to read, neither
            // more nor less often.
            EXPECT_EQ(digits > 15, !TryParseFloat(fifteen).has_value()) << fifteen;
        }
    }
}

// Covers the whole long long range, including the minimum, whose magnitude has no positive long
// long counterpart.
TEST(FormatIntTest, WholeNumbersInDecimal) {
    EXPECT_EQ(FormatInt(0), "0");
    EXPECT_EQ(FormatInt(-1), "-1");
    EXPECT_EQ(FormatInt(1234567), "1234567");
    EXPECT_EQ(FormatInt(std::numeric_limits<long long>::max()), "9223372036854775807");
    EXPECT_EQ(FormatInt(std::numeric_limits<long long>::min()), "-9223372036854775808");
}

// ---- number parsing ----

struct ParseCase {
    // One row of the parsing table: the input text and the exact double it must yield.
    const char* text;
    double value;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << "\" -> " << c.value; }

class ParseFloatTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseFloatTest, ReadsDecimalText) {
    EXPECT_EQ(ParseFloat(GetParam().text), GetParam().value);
}

// Accepted input: a leading + or -, a missing integer or fraction part, leading zeros, e or E with
// a signed exponent, and surrounding spaces, tabs, CR and LF. Over-long digit strings round to the
// nearest double. Values below the double range underflow to zero rather than failing.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseFloatTest,
    ::testing::Values(ParseCase{"1", 1}, ParseCase{"-1", -1}, ParseCase{"+1", 1},
                      ParseCase{"7.9", 7.9}, ParseCase{"-7.9", -7.9}, ParseCase{".5", 0.5},
                      ParseCase{"5.", 5}, ParseCase{"-.5", -0.5}, ParseCase{"007", 7},
                      ParseCase{"1E5", 1e5}, ParseCase{"+1e+5", 1e5}, ParseCase{"2.5e-3", 2.5e-3},
                      ParseCase{"2.3283064365387E-10", 2.3283064365387e-10}, ParseCase{" 7 ", 7},
                      ParseCase{"\t-3.5\r\n", -3.5},
                      ParseCase{"123456789012345678901234567890", 1.2345678901234568e29},
                      ParseCase{"4.94065645841247E-324", 5e-324},
                      ParseCase{"1e-400", 0},  // below the double range
                      ParseCase{"0.1", 0.1}));

TEST(ParseFloatErrors, NonNumbersRaiseConversionErrors) {
    // Rejected input: empty or blank text, a second point or sign, an incomplete exponent, hex,
    // any spelling of infinity or NaN, inner spaces or commas, trailing junk and a fractional
    // exponent. Values past the double range are rejected rather than clamped. The std::string
    // built with length 2 keeps its embedded NUL, which a plain literal would cut off.
    const std::vector<std::string> bad = {
        "", " ", "abc", "1.2.3", "1e", "1e+", "e5", ".", "-", "+", "1 2", "1,5", "0x10", "inf",
        "INF", "NAN", "nan", "Infinity", "12abc", "--1", "+-1", "1e5.5", "<number>1",
        std::string("1\0", 2), "1e400", "-1e400",
        // the largest double's own text lies beyond the range once rounded to 15 digits
        "1.79769313486232E308"};
    for (const std::string& text : bad) {
        // Each failure must be EConvertError specifically; any other exception type fails the
        // expectation.
        EXPECT_THROW(ParseFloat(text), EConvertError) << "[" << text << "]";
    }
}

TEST(ParseFloatErrors, MessageNamesTheText) {
    try {
        ParseFloat("abc");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        // The message quotes the offending text exactly, so callers can show it as is.
        EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
    }
}

TEST(ParseFloatSign, NegativeZeroAndUnderflowKeepTheSign) {
    // The sign of "-0" survives, and so does the sign of a negative value that underflows to zero,
    // even though both compare equal to 0.
    EXPECT_TRUE(std::signbit(ParseFloat("-0")));
    EXPECT_TRUE(std::signbit(ParseFloat("-1e-400")));
    EXPECT_EQ(ParseFloat("-1e-400"), 0);
}

// ---- truncation ----

TEST(TruncTest, TowardZero) {
    // Each pair is checked against both the int and the 64-bit truncation. The extremes,
    // 2147483647.9 and -2147483648.9, truncate to exactly INT_MAX and INT_MIN, so they fit both.
    const std::vector<std::pair<double, int>> cases = {
        {7.9, 7},
        {-7.9, -7},
        {2.9, 2},
        {-2.9, -2},
        {0.99, 0},
        {-0.99, 0},
        {-0.0, 0},
        {0, 0},
        {2147483647.9, 2147483647},
        {-2147483648.9, std::numeric_limits<int>::min()}};
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(TruncToInt(value), expected) << value;
        EXPECT_EQ(TruncToInt64(value), expected) << value;
    }
    // 1e18 is exactly representable as a double, so its truncation must be exact.
    EXPECT_EQ(TruncToInt64(1e18 + 0.0), 1000000000000000000LL);
    // -2^63 is exactly representable and is the smallest long long, so it is accepted rather than
    // treated as overflow.
    EXPECT_EQ(TruncToInt64(-9223372036854775808.0), std::numeric_limits<long long>::min());
}

TEST(TruncTest, OutOfRangeAndNaNRaise) {
    // 2147483648 is one past INT_MAX and -2147483649 one below INT_MIN; both must raise, as must
    // NaN and both infinities.
    for (double v : {2147483648.0, -2147483649.0, 1e20, -1e20, kNaN, kInf, -kInf}) {
        EXPECT_THROW(TruncToInt(v), EConvertError) << v;
    }
    // 9223372036854775808 is 2^63, one past the long long maximum; -9223372036854777856 is the
    // next double below -2^63, since doubles are 2048 apart at that magnitude.
    for (double v : {9223372036854775808.0, -9223372036854777856.0, kNaN, kInf, -kInf}) {
        EXPECT_THROW(TruncToInt64(v), EConvertError) << v;
    }
    // The 64-bit truncation accepts values that overflow int.
    EXPECT_EQ(TruncToInt64(2147483648.0), 2147483648LL);
}

// ---- value texts ----

TEST(ValueTexts, Forms) {
    // Doubles go through the 15-digit formatting, as the 2^-32 row shows; integer arguments print
    // every digit.
    EXPECT_EQ(NumberValue(1.0), "<number>1</number>");
    EXPECT_EQ(NumberValue(0.25), "<number>0.25</number>");
    EXPECT_EQ(NumberValue(0x1p-32), "<number>2.3283064365387E-10</number>");
    EXPECT_EQ(NumberValue(-1), "<number>-1</number>");
    EXPECT_EQ(NumberValue(std::int64_t{-9000000000}), "<number>-9000000000</number>");
    EXPECT_EQ(NumberValue(std::uint32_t{4294967295u}), "<number>4294967295</number>");
    // This value has 18 digits, more than a double keeps at 15, so it shows the integer overload
    // prints exactly.
    EXPECT_EQ(NumberValue(123456789012345678LL), "<number>123456789012345678</number>");
    // StringValue inserts the text unescaped; StringValueEscaped runs it through the same escaping
    // as EscapeXml.
    EXPECT_EQ(StringValue("a<b&c"), "<string>a<b&c</string>");
    EXPECT_EQ(StringValueEscaped("a<b&c>"), "<string>a&lt;b&amp;c&gt;</string>");
    EXPECT_EQ(StringValue(""), "<string></string>");
    EXPECT_EQ(TrueValue(), "<true/>");
    EXPECT_EQ(FalseValue(), "<false/>");
    EXPECT_EQ(UndefinedValue(), "<undefined/>");
}

TEST(ValueTexts, ArraysAreKeyedByIndex) {
    // An empty list still yields the open and close tags.
    EXPECT_EQ(ArrayValue({}), "<array></array>");
    // Each element is wrapped in a property whose id is its zero-based position, in input order.
    EXPECT_EQ(ArrayValue({NumberValue(5), StringValue("x"), TrueValue()}),
              "<array><property id=\"0\"><number>5</number></property>"
              "<property id=\"1\"><string>x</string></property>"
              "<property id=\"2\"><true/></property></array>");
    // Twelve elements reach a two-digit id, and the search checks that the last one is immediately
    // followed by the closing tag.
    std::vector<std::string> many(12, NumberValue(0));
    const std::string text = ArrayValue(many);
    EXPECT_NE(text.find("<property id=\"11\"><number>0</number></property></array>"),
              std::string::npos);
}

TEST(CallTextTest, WithAndWithoutArguments) {
    // With no arguments the arguments element is left out entirely; returntype is "xml" in both
    // forms.
    EXPECT_EQ(CallText("externalCallBackReroll"),
              "<invoke name=\"externalCallBackReroll\" returntype=\"xml\"></invoke>");
    // Arguments are concatenated in order inside a single arguments element, with no property
    // wrappers, unlike arrays.
    EXPECT_EQ(CallText("displayTextInfo", {NumberValue(450), NumberValue(400), NumberValue(20),
                                           StringValue("Quorvane 0.9"), NumberValue(16777215)}),
              "<invoke name=\"displayTextInfo\" returntype=\"xml\"><arguments>"
              "<number>450</number><number>400</number><number>20</number>"
              "<string>Quorvane 0.9</string><number>16777215</number>"
              "</arguments></invoke>");
}

// ---- escaping ----

TEST(EscapeTest, AmpersandFirst) {
    // & must be replaced before < and >; otherwise the & of a freshly written &lt; would be
    // escaped again. "<<&&>>" catches that order. Quotes, apostrophes and backslashes pass through
    // unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"plain", "plain"},
        {"a<b>&c", "a&lt;b&gt;&amp;c"},
        {"&lt;", "&amp;lt;"},
        {"<<&&>>", "&lt;&lt;&amp;&amp;&gt;&gt;"},
        {"\"'", "\"'"},
        {"C:\\Games\\", "C:\\Games\\"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(EscapeXml(in), out) << in;
}

TEST(DecodeTest, SixReplacementsInOrder) {
    // The expected row shows that &nbsp; decodes to a plain space, and that &amp; is handled after
    // the other five.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"no entities", "no entities"},
        {"&lt;&gt;&nbsp;&apos;&quot;&amp;", "<> '\"&"},
        // "&amp;" goes last, so what it leaves is not decoded again
        {"&amp;lt;", "&lt;"},
        {"&amp;quot;", "&quot;"},
        {"&amp;amp;", "&amp;"},
        // each replacement scans once, left to right
        {"&&lt;lt;", "&<lt;"},
        {"&lt;lt;", "<lt;"},
        // case-sensitive; unknown entities stay
        {"&LT;&Amp;&copy;", "&LT;&Amp;&copy;"},
        {"a&b", "a&b"},
        {"&", "&"},
        {"&lt", "&lt"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(DecodeEntities(in), out) << in;
}

TEST(DecodeTest, UndoesEscaping) {
    std::mt19937 gen(7);
    // The alphabet holds the letters and punctuation of every entity name, so random strings often
    // build or nearly build entities.
    const std::string alphabet = "ab<>&;ltgmpquo \"'";
    for (int i = 0; i < 2000; ++i) {
        std::string s;
        // Lengths run from 0 to 19, so the empty string is covered too.
        const int n = static_cast<int>(gen() % 20);
        for (int k = 0; k < n; ++k) s += alphabet[gen() % alphabet.size()];
        // text holding no entity survives escaping and decoding
        if (DecodeEntities(s) != s) continue;
        EXPECT_EQ(DecodeEntities(EscapeXml(s)), s) << s;
    }
}

// ---- request names ----

TEST(RequestNameTest, Cases) {
    // RequestName skips 14 UTF-16 characters, the length of the opening invoke-name prefix, and
    // returns what lies before the first quote-returntype marker. It returns empty when the text
    // is shorter or the marker is missing or starts before the name. Example: in the first row the
    // marker starts at index 18, so the name is characters 14 to 17, "IRnd".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<invoke name=\"IRnd\" returntype=\"xml\"><arguments><number>1</number></arguments>"
         "</invoke>",
         "IRnd"},
        {"<invoke name=\"getStartupItems\" returntype=\"xml\"></invoke>", "getStartupItems"},
        {"", ""},
        {"<invoke name=", ""},           // 13 characters
        {"<invoke name=\"", ""},         // exactly 14
        {"<invoke name=\"IRnd", ""},     // cut off
        {"<invoke name=\"IRnd\">", ""},  // no returntype
        {"<invoke name=\"IRnd\" returntype", ""},
        {"<invoke name='IRnd' returntype='xml'>", ""},
        {"<invoke name=\"\" returntype=\"xml\">", ""},  // the quote pair starts before 14
        {"<invoke name=\"a\" returntype=\"b\" returntype=\"c\">", "a"},
        {"<invoke name=\"irnd\" returntype=\"xml\">", "irnd"},
        // the prefix is not checked, only skipped
        {"xxxxxxxxxxxxxxAbc\" returntype=\"xml\">", "Abc"},
        {"<invoke name=\"x\" returntype=", "x"},
        // 14 UTF-16 characters before the name, however many bytes they take
        {"<invoke n\xC3\xA4me=\"IRnd\" returntype=\"xml\">", "IRnd"},
        {"<invoke nam\xE2\x82\xAC=\"IRnd\" returntype=\"xml\">", "IRnd"},
        {"<invoke na\xF0\x9F\x98\x80=\"IRnd\" returntype=\"xml\">", "IRnd"},  // two units
        {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", ""},     // 14 bytes, 7 units
        {"<invoke n\xC3\xA4me=\" returntype=\"xml\">", ""},  // the quote pair is character 13
        // an invalid byte counts as one character, as its replacement does
        {"<invoke n\xFFme=\"IRnd\" returntype=\"xml\">", "IRnd"},
        // a character split by index 14 is skipped whole
        {"<invoke name=\xF0\x9F\x98\x80IRnd\" returntype=\"xml\">", "IRnd"}};
    for (const auto& [request, name] : cases) EXPECT_EQ(RequestName(request), name) << request;
}

TEST(RequestNameTest, FindsTheFirstReturnTypeEvenWhenEarly) {
    // `" returntype=` at index 3 lies before the name: no name, not a later match.
    EXPECT_EQ(RequestName("<a\" returntype=\"xml\">name\" returntype=\"xml\">"), "");
}

// ---- text search ----

struct SearchCase {
    // Expected FirstValue and SecondValue results for the given text and tag kind; an empty string
    // means nothing was found.
    const char* text;
    ValueKind kind;
    const char* first;
    const char* second;
};
// Only the text is printed; the kind and expectations show up in the failing EXPECT_EQ output.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class SearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchTest, FirstAndSecondValue) {
    const std::string text = GetParam().text;
    const std::string_view first = FirstValue(text, GetParam().kind);
    const std::string_view second = SecondValue(text, GetParam().kind);
    EXPECT_EQ(first, GetParam().first);
    EXPECT_EQ(second, GetParam().second);
}

// Short aliases keep the table rows on one line.
constexpr ValueKind N = ValueKind::Number;
constexpr ValueKind S = ValueKind::String;

// FirstValue takes the first opening and the first closing tag of the kind anywhere in the text
// and returns what lies between them; it returns empty when either is missing or the closing tag
// starts before the opening tag ends. SecondValue repeats the search from five characters past the
// start of that first closing tag. Example: in "</number><number>5</number>" the closing tag at 0
// comes first, so the first value is empty; the second search starts at 5 and finds "5".
INSTANTIATE_TEST_SUITE_P(
    Table, SearchTest,
    ::testing::Values(
        SearchCase{"<invoke name=\"IRnd\" returntype=\"xml\"><arguments><number>100</number>"
                   "<number>3</number></arguments></invoke>",
                   N, "100", "3"},
        // the second search starts inside the first closing tag
        SearchCase{"<number>5</number>", N, "5", ""},
        SearchCase{"<string>a</string><string>b</string>", S, "a", "b"},
        SearchCase{"<string>a</string><string>b</string>", N, "", ""},
        // a value of the other kind in the expected place is not found
        SearchCase{"<arguments><string>p</string><number>7</number></arguments>", N, "7", ""},
        SearchCase{"<arguments><number>7</number><string>p</string></arguments>", S, "p", ""},
        SearchCase{"<number>5", N, "", ""}, SearchCase{"5</number>", N, "", ""},
        // closing tag before the opening tag: no first value, the second is found
        SearchCase{"</number><number>5</number>", N, "", "5"},
        SearchCase{"5</number><number>6</number>", N, "", "6"},
        SearchCase{"<number></number><number>2</number>", N, "", "2"},
        SearchCase{"<number><number>1</number></number>", N, "<number>1", ""},
        SearchCase{"<number>1</number>x<number>2</number><number>3</number>", N, "1", "2"},
        SearchCase{"<string>&lt;number&gt;</string>", S, "&lt;number&gt;", ""},
        SearchCase{"", N, "", ""}, SearchCase{"</number>", N, "", ""},
        SearchCase{"<string>C:\\a b\\</string>", S, "C:\\a b\\", ""}));

// Index 8 is just past the opening tag. The first closing tag starts at 10, so the second search
// begins at 15, finds the next opening tag at 19 and the value at 27; both views alias the text
// rather than copying it.
TEST(SearchTest, ViewsPointIntoTheText) {
    const std::string text = "<number>12</number><number>34</number>";
    const std::string_view first = FirstValue(text, N);
    const std::string_view second = SecondValue(text, N);
    EXPECT_EQ(first.data(), text.data() + 8);
    EXPECT_EQ(second.data(), text.data() + 27);
}

TEST(SearchTest, NumbersAndStrings) {
    const std::string irnd = "<arguments><number>7.9</number><number>-2.5</number></arguments>";
    // FirstNumber and SecondNumber parse the found value, so a missing value, an empty one or
    // non-numeric text all raise EConvertError.
    EXPECT_EQ(FirstNumber(irnd), 7.9);
    EXPECT_EQ(SecondNumber(irnd), -2.5);
    EXPECT_THROW(FirstNumber("<string>1</string>"), EConvertError);
    EXPECT_THROW(SecondNumber("<number>1</number>"), EConvertError);
    EXPECT_THROW(FirstNumber("<number>abc</number>"), EConvertError);
    const std::string save = "<string>a.txt</string><string>x &amp; y</string>";
    EXPECT_EQ(FirstString(save), "a.txt");
    EXPECT_EQ(SecondString(save), "x &amp; y");  // unchanged: decoding is the caller's
}

// ---- XML reader ----

TEST(XmlReaderTest, RejectsWhatIsNotOneWellFormedElement) {
    // XmlRequest demands exactly one well-formed root element: empty text, text outside the root,
    // two roots, unclosed or crossed tags, a bare attribute and a truncated request all raise
    // XmlError.
    const std::vector<std::string> bad = {"",
                                          "   ",
                                          "not xml",
                                          "<a>",
                                          "<a></b>",
                                          "<a/><b/>",
                                          "text<a/>",
                                          "<a/>text",
                                          "<a x=></a>",
                                          "<a><b></a></b>",
                                          "<invoke name=\"IRnd\" returntype=\"xml\"><arguments>"};
    // Braces construct a temporary inside EXPECT_THROW, so the object exists only for the check.
    for (const std::string& text : bad) EXPECT_THROW(XmlRequest{text}, XmlError) << text;
}

TEST(XmlReaderTest, MessageSaysWhy) {
    try {
        XmlRequest request("<a></b>");
        FAIL() << "no error";
    } catch (const XmlError& e) {
        // Only the substring is checked, so the rest of the message may vary.
        EXPECT_NE(std::string(e.what()).find("not well-formed"), std::string::npos) << e.what();
    }
}

TEST(XmlReaderTest, ReadsArgumentsByIndex) {
    std::vector<std::string> args;
    // Multiples of 1.5 are exact in binary and in their short decimal text, so the exact equality
    // below holds.
    for (int i = 0; i < 10; ++i) args.push_back(NumberValue(i * 1.5));
    const XmlRequest request(CallText("genMap", args));
    const XmlNode invoke = request.DocumentElement();
    EXPECT_EQ(Kind(invoke), "invoke");
    // The first child of invoke is the arguments element.
    const XmlNode arguments = Child(invoke, 0);
    ASSERT_EQ(ChildCount(arguments), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(Kind(Child(arguments, i)), "number");
        EXPECT_EQ(NumberOf(Child(arguments, i)), static_cast<double>(i) * 1.5);
    }
    // Child raises XmlError for an index one past the end and for a default-constructed node, and
    // ChildCount reports 0 for the latter, so walkers can stop without raising.
    EXPECT_THROW(Child(arguments, 10), XmlError);
    EXPECT_THROW(Child(invoke, 1), XmlError);
    EXPECT_THROW(Child(XmlNode(), 0), XmlError);
    EXPECT_EQ(ChildCount(XmlNode()), 0u);
}

TEST(XmlReaderTest, KindsTextsAndEntities) {
    const XmlRequest reply(
        "<array><property id=\"0\"><NUMBER>5</NUMBER></property><property id=\"1\"><true/>"
        "</property><property id=\"2\"><string>a&amp;amp;b&#65;</string></property>"
        "<property id=\"3\"><number></number></property></array>");
    const XmlNode array = reply.DocumentElement();
    ASSERT_EQ(ChildCount(array), 4u);
    EXPECT_EQ(Kind(array), "array");
    // Kind reports the element name in lowercase, so <NUMBER> reads as "number".
    EXPECT_EQ(Kind(Child(Child(array, 0), 0)), "number");
    EXPECT_EQ(NumberOf(Child(Child(array, 0), 0)), 5);
    EXPECT_EQ(Kind(Child(Child(array, 1), 0)), "true");
    // An element with no content gives empty text.
    EXPECT_EQ(TextOf(Child(Child(array, 1), 0)), "");
    // the reader resolves one level; the second is DecodeEntities' job
    const std::string text = TextOf(Child(Child(array, 2), 0));
    // The reader turns &amp;amp; into &amp; and the character reference &#65; into A.
    EXPECT_EQ(text, "a&amp;bA");
    EXPECT_EQ(DecodeEntities(text), "a&bA");
    // An empty number element reaches the number parser and fails there, so the error is
    // EConvertError, not XmlError.
    EXPECT_THROW(NumberOf(Child(Child(array, 3), 0)), EConvertError);
}

TEST(XmlReaderTest, NeverLoadsExternalEntities) {
    // The entity cannot be loaded, so its reference fails the text like an undefined one.
    try {
        // A SYSTEM entity names a local file. Any successful read is itself a failure, since the
        // entity must never be loaded.
        const XmlRequest request(
            "<!DOCTYPE invoke [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><invoke>&x;</invoke>");
        ADD_FAILURE() << "read: " << TextOf(request.DocumentElement());
    } catch (const XmlError& e) {
        // If the read fails, the message must not carry the file's text, which the check looks for
        // by its "root:" marker.
        EXPECT_EQ(std::string(e.what()).find("root:"), std::string::npos);
    }
}

TEST(XmlReaderTest, CreateProcessCommandLine) {
    // The seventh argument is a command line escaped twice: once for the XML text and once as
    // entities inside it.
    const std::string request =
        "<invoke name=\"CreateProcess\" returntype=\"xml\"><arguments>"
        "<string>a</string><string>b</string><string>c</string><string>d</string>"
        "<string>e</string><string>f</string>"
        "<string>\"C:\\x y\\game.exe\" -a &amp;amp; b &amp;quot;q&amp;quot;</string>"
        "<string>h</string></arguments></invoke>";
    const XmlRequest xml(request);
    const XmlNode args = Child(xml.DocumentElement(), 0);
    // The reader undoes the outer level and DecodeEntities the inner one, leaving quotes,
    // backslashes and spaces as typed.
    EXPECT_EQ(DecodeEntities(TextOf(Child(args, 6))), "\"C:\\x y\\game.exe\" -a & b \"q\"");
    EXPECT_EQ(TextOf(Child(args, 7)), "h");
}

// ---- randomized: mutated requests never crash and follow the plain search ----

// Independent restatements of the search rules over std::string.
// The name is compared in UTF-16, where the rule counts.
std::u16string RefRequestName(const std::string& request) {
    // Working in UTF-16 lets the 14-character skip count units the way the rule does, whatever
    // their byte lengths.
    const std::u16string r = ToUtf16(request);
    if (r.size() < 14) return u"";
    const std::size_t q = r.find(u"\" returntype=");
    std::size_t start = 14;
    // Size is at least 14 here, so r[13] is in range; a high surrogate at 13 means the pair
    // straddles the cut, so the name starts one unit later.
    if (r[13] >= 0xD800 && r[13] <= 0xDBFF) ++start;  // split pair: skipped whole
    // Only the first marker counts; if it starts before the name, the result is empty even when a
    // later marker exists.
    if (q == std::u16string::npos || q < start) return u"";
    return r.substr(start, q - start);
}

std::string RefFirst(const std::string& t, const std::string& o, const std::string& c) {
    const std::size_t p = t.find(o), q = t.find(c);
    // A closing tag that starts before the opening tag ends gives empty, matching FirstValue's
    // overlap rule.
    if (p == std::string::npos || q == std::string::npos || q < p + o.size()) return "";
    return t.substr(p + o.size(), q - p - o.size());
}

std::string RefSecond(const std::string& t, const std::string& o, const std::string& c) {
    const std::size_t q = t.find(c);
    if (q == std::string::npos) return "";
    // The closing tags are at least nine characters long, so q + 5 never passes the end and substr
    // cannot throw.
    return RefFirst(t.substr(q + 5), o, c);
}

// Reads the kind and text of every node, recursing through children down to depth 50, and at each
// visited node checks that one index past the last child raises.
void Walk(XmlNode node, int depth) {
    (void)Kind(node);
    (void)TextOf(node);
    // Nodes deeper than 50 are neither descended into nor checked past their last child, which
    // bounds recursion on deeply nested mutants.
    if (depth > 50) return;
    const std::size_t n = ChildCount(node);
    for (std::size_t i = 0; i < n; ++i) Walk(Child(node, i), depth + 1);
    EXPECT_THROW(Child(node, n), XmlError);
}

// An empty view may point anywhere; a non-empty one must lie wholly inside the text's buffer,
// which shows the searches return views into their input.
bool Within(std::string_view view, const std::string& text) {
    return view.empty() ||
           (view.data() >= text.data() && view.data() + view.size() <= text.data() + text.size());
}

TEST(RandomizedRequests, MutationsNeverCrash) {
    // Seed requests cover number, string, escaped and boolean arguments and a ten-argument call,
    // so mutants stay close to real traffic.
    const std::vector<std::string> seeds = {
        "<invoke name=\"IRnd\" returntype=\"xml\"><arguments><number>100</number><number>3"
        "</number></arguments></invoke>",
        "<invoke name=\"FRnd\" returntype=\"xml\"><arguments><number>12</number></arguments>"
        "</invoke>",
        "<invoke name=\"SaveFile\" returntype=\"xml\"><arguments><string>a.txt</string><string>"
        "x &amp;lt; y</string></arguments></invoke>",
        CallText("genMap", std::vector<std::string>(10, NumberValue(2.5))),
        "<invoke name=\"NewStart\" returntype=\"xml\"><arguments><true/></arguments></invoke>"};
    // Fragments that matter to the searches and the reader: tag delimiters, entity starts, the
    // search markers themselves, a NUL and a high byte, and CDATA and comment openers.
    const std::vector<std::string> pieces = {"<",
                                             ">",
                                             "\"",
                                             "/",
                                             "&",
                                             "<number>",
                                             "</number>",
                                             "<string>",
                                             "</string>",
                                             "\" returntype=",
                                             "<invoke name=\"",
                                             "&amp;",
                                             "E",
                                             "-",
                                             ".",
                                             "9",
                                             std::string(1, '\0'),
                                             "\xff",
                                             "<![CDATA[",
                                             "]]>",
                                             "<!--"};
    std::mt19937 gen(424242);
    // Returns 0 for an empty range, avoiding a modulo by zero when a string has been cut to
    // nothing.
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(gen() % n); };
    std::size_t loaded = 0, names = 0;
    for (int i = 0; i < 100000; ++i) {
        std::string t = seeds[pick(seeds.size())];
        const int edits = 1 + static_cast<int>(gen() % 4);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the length, so inserts can append; an erase there removes
            // nothing, and erase clamps its count at the end.
            const std::size_t at = pick(t.size() + 1);
            switch (gen() % 5) {
                case 0:
                    t.erase(at, 1 + pick(8));
                    break;
                case 1:
                    t.insert(at, pieces[pick(pieces.size())]);
                    break;
                case 2:
                    // The random value is cut to its low byte, so any char, NUL included, can
                    // appear.
                    t.insert(at, 1, static_cast<char>(gen()));
                    break;
                case 3:
                    t.resize(at);
                    break;
                default:
                    if (!t.empty()) t[pick(t.size())] = static_cast<char>(gen());
            }
        }
        // The name must match the UTF-16 reference and stay inside the mutated text.
        const std::string_view name = RequestName(t);
        ASSERT_TRUE(ToUtf16(name) == RefRequestName(t)) << t;
        ASSERT_TRUE(Within(name, t));
        if (!name.empty()) ++names;
        for (const auto& [kind, o, c] :
             {std::tuple{N, "<number>", "</number>"}, std::tuple{S, "<string>", "</string>"}}) {
            const std::string_view first = FirstValue(t, kind);
            const std::string_view second = SecondValue(t, kind);
            ASSERT_EQ(std::string(first), RefFirst(t, o, c)) << t;
            ASSERT_EQ(std::string(second), RefSecond(t, o, c)) << t;
            ASSERT_TRUE(Within(first, t) && Within(second, t));
            // Arbitrary found values must either parse or raise EConvertError; any other exception
            // escapes and fails the test.
            for (std::string_view v : {first, second}) {
                try {
                    (void)ParseFloat(v);
                } catch (const EConvertError&) {
                }
            }
        }
        // The optional holds a request only when construction succeeds; emplace builds it in
        // place, and an XmlError leaves it empty.
        std::optional<XmlRequest> xml;
        try {
            xml.emplace(t);
        } catch (const XmlError&) {
        }
        if (xml) {
            ++loaded;
            Walk(xml->DocumentElement(), 0);
        }
    }
    // the mutations leave enough texts intact to reach the deeper paths
    EXPECT_GT(loaded, 1000u);
    // About ten percent of mutants must still yield a name, or the comparison above would mostly
    // test empty results.
    EXPECT_GT(names, 10000u);
}

}  // namespace
