// The stand-in movie reads value texts as the host reads them: what the host refuses it
// refuses, and what the host reads it reads the same.

#include "standin/standin_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "base/movie_bridge.h"
#include "base/xml_reader.h"
#include "standin/standin_movie.h"

namespace {

using standin::Value;

// What the host takes from a reply: the element's kind, its own text and, for a number, the
// number; nothing when its reader refuses the text.
struct HostReading {
    std::string kind;
    std::string text;
    std::optional<double> number;
};

std::optional<HostReading> HostReads(const std::string& text) {
    try {
        const quorvane::XmlRequest doc(text);
        HostReading r{quorvane::Kind(doc.DocumentElement()),
                      quorvane::TextOf(doc.DocumentElement()), std::nullopt};
        try {
            r.number = quorvane::NumberOf(doc.DocumentElement());
        } catch (const quorvane::EConvertError&) {
        }
        return r;
    } catch (const quorvane::XmlError&) {
        return std::nullopt;
    }
}

struct ValueCase {
    const char* label;
    std::string text;
    bool read;                     // false: both refuse it
    std::string text_read;         // the value's text
    std::optional<double> number;  // the value as a number
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.label; }

class ValueTexts : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueTexts, StandInReadsWhatTheHostReads) {
    const ValueCase& c = GetParam();
    const auto host = HostReads(c.text);
    const auto standIn = standin::ParseValue(c.text);
    ASSERT_EQ(host.has_value(), c.read) << "the host's reader";
    ASSERT_EQ(standIn.has_value(), c.read) << "the stand-in's reader";
    if (!c.read) return;
    EXPECT_EQ(host->text, c.text_read);
    EXPECT_EQ(standIn->text, c.text_read);
    EXPECT_EQ(host->number, c.number);
    EXPECT_EQ(standin::NumberOf(*standIn), c.number);
}

// Each of these the stand-in's former reader (QXmlStreamReader over the text as UTF-8, numbers
// by from_chars) took differently from the host.
INSTANTIATE_TEST_SUITE_P(
    Differences, ValueTexts,
    ::testing::Values(
        // Nested elements' text is not the string's (the former reader took "axc").
        ValueCase{"NestedElementInString", "<string>a<b>x</b>c</string>", true, "ac", std::nullopt},
        // The declared encoding counts (the former reader saw a replacement character).
        ValueCase{"DeclaredEncoding",
                  "<?xml version=\"1.0\" encoding=\"windows-1252\"?><string>caf\xE9</string>", true,
                  "caf\xC3\xA9", std::nullopt},
        // Bytes that are no UTF-8 are refused (the former reader replaced them).
        ValueCase{"InvalidUtf8", "<string>a\xFF\xFE</string>", false, "", std::nullopt},
        ValueCase{"BlanksRoundANumber", "<number> 5 </number>", true, " 5 ", 5.0},
        ValueCase{"PlusSign", "<number>+1E5</number>", true, "+1E5", 1e5},
        // Not numbers to the host (the former reader took infinity and NaN).
        ValueCase{"Inf", "<number>inf</number>", true, "inf", std::nullopt},
        ValueCase{"NaN", "<number>nan</number>", true, "nan", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

// Texts both readers always agreed on, kept so that they go on agreeing.
INSTANTIATE_TEST_SUITE_P(
    Agreements, ValueTexts,
    ::testing::Values(
        ValueCase{"Escapes", "<string>a&amp;b&lt;c&gt;&#233;</string>", true, "a&b<c>\xC3\xA9",
                  std::nullopt},
        // A string of blanks is that string, not an empty one.
        ValueCase{"BlanksOnlyString", "<string>   </string>", true, "   ", std::nullopt},
        ValueCase{"InternalEntity", "<!DOCTYPE string [<!ENTITY e \"hello\">]><string>&e;</string>",
                  true, "hello", std::nullopt},
        ValueCase{"UndeclaredEntity", "<string>a&nbsp;b</string>", false, "", std::nullopt},
        ValueCase{"ExternalEntity",
                  "<!DOCTYPE string [<!ENTITY e SYSTEM \"/etc/hostname\">]><string>&e;</string>",
                  false, "", std::nullopt},
        ValueCase{"TwoRoots", "<number>1</number><number>2</number>", false, "", std::nullopt},
        ValueCase{"Unclosed", "<number>1", false, "", std::nullopt},
        ValueCase{"Empty", "", false, "", std::nullopt},
        ValueCase{"Number", "<number>-2.5e-3</number>", true, "-2.5e-3", -2.5e-3},
        ValueCase{"Hexadecimal", "<number>0x10</number>", true, "0x10", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(StandInValues, NestedObjectsKeepTheirIdsAndTexts) {
    const auto v = standin::ParseValue(
        "<object><property id=\"a\"><object><property id=\"b\"><string>x&amp;y</string>"
        "</property><property id=\"c\"></property></object></property>"
        "<property id=\"n\"><array><property id=\"0\"><number>7</number></property></array>"
        "</property></object>");
    ASSERT_TRUE(v);
    ASSERT_EQ(v->kind, Value::Kind::Object);
    const Value* a = v->Item("a");
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->Item("b"));
    EXPECT_EQ(a->Item("b")->text, "x&y");
    ASSERT_TRUE(a->Item("c"));
    EXPECT_EQ(a->Item("c")->kind, Value::Kind::Undefined) << "an empty property holds nothing";
    const Value* n = v->Item("n");
    ASSERT_TRUE(n && n->Item("0"));
    EXPECT_EQ(standin::NumberOf(*n->Item("0")), 7.0);
    EXPECT_FALSE(v->Item("zz"));
}

TEST(StandInValues, InvokesNeedTheInvokeElementAndAName) {
    const auto call = standin::ParseInvoke(quorvane::CallText(
        "f",
        {quorvane::NumberValue(3), quorvane::StringValueEscaped("<&>"), quorvane::TrueValue()}));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->name, "f");
    ASSERT_EQ(call->args.size(), 3u);
    EXPECT_EQ(standin::NumberOf(call->args[0]), 3.0);
    EXPECT_EQ(call->args[1].text, "<&>");
    EXPECT_EQ(call->args[2].kind, Value::Kind::True);

    EXPECT_FALSE(standin::ParseInvoke("<call name=\"f\"/>"));
    EXPECT_FALSE(standin::ParseInvoke("<invoke returntype=\"xml\"/>"));
    EXPECT_FALSE(
        standin::ParseInvoke("<invoke name=\"f\"><arguments><string>\xFF"
                             "</string></arguments></invoke>"));
    // Deeper than any call of the host.
    std::string deep;
    for (int i = 0; i < 100; ++i) deep += "<array><property id=\"0\">";
    deep += "<number>1</number>";
    for (int i = 0; i < 100; ++i) deep += "</property></array>";
    EXPECT_FALSE(standin::ParseInvoke(quorvane::CallText("f", {deep})));
}

// A call the host's reader refuses fails in the movie too, as the real control reports a call
// it cannot take; the stand-in does not act on it.
TEST(StandInValues, TheMovieRefusesACallTheHostCouldNotHaveRead) {
    const auto movie = standin::CreateStandInMovie();
    movie->Load("/opt/game/Data/TovikLoader.tvk", true);
    EXPECT_THROW(movie->CallFunction("<invoke name=\"externalCallBackSetGlobal\" "
                                     "returntype=\"xml\"><arguments><string>skiner</string>"
                                     "<string>\xFF</string></arguments></invoke>"),
                 flash::EFlashError);
    EXPECT_EQ(movie->GetVariable("_root.skiner"), "0");
}

// What the movie writes, the host reads back unchanged.
TEST(StandInValues, RepliesReadBackThroughTheHostsReader) {
    const auto movie = standin::CreateStandInMovie();
    movie->Load("/opt/game/Data/TovikLoader.tvk", true);
    movie->SetVariable("_root.cols", "12,a&b<c>");
    const quorvane::XmlRequest doc(
        movie->CallFunction(quorvane::CallText("externalCallBackGetBallItems")));
    const quorvane::XmlNode root = doc.DocumentElement();
    ASSERT_EQ(quorvane::ChildCount(root), 2u);
    EXPECT_EQ(quorvane::Kind(quorvane::Child(quorvane::Child(root, 0), 0)), "number");
    EXPECT_EQ(quorvane::NumberOf(quorvane::Child(quorvane::Child(root, 0), 0)), 12.0);
    EXPECT_EQ(quorvane::TextOf(quorvane::Child(quorvane::Child(root, 1), 0)), "a&b<c>");

    const quorvane::XmlRequest damage(
        movie->CallFunction(quorvane::CallText("externalCallBackGetDmgDo")));
    EXPECT_EQ(quorvane::NumberOf(damage.DocumentElement()), 3.5);
}

}  // namespace
