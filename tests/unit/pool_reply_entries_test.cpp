// Pool replies read entry by entry: the document element's children are handed over one at a
// time, exactly as the whole tree holds them, and a pool reply gives what it gave when read
// whole (ids, refusals, which error wins), while a reply far beyond a pool's limit costs no more
// memory than its own text.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/movie_bridge.h"
#include "base/xml_reader.h"
#include "cheats/core/challenge.h"
#include "cheats/core/item_pools.h"
#include "tests/support/peak_growth.h"

namespace {

using cheats::ChallengeLimitError;
using cheats::kMaxChallengeListEntries;
using cheats::PoolList;
using cheats::ReadPoolReply;
using quorvane::XmlDocument;
using quorvane::XmlError;
using quorvane::XmlNode;

// What the whole tree says: the root's name and its child elements' markup, or that it fails.
struct Whole {
    // Set when either reader throws XmlError. Root and children are then emptied, so two failures
    // compare equal whatever each had gathered before it threw.
    bool fails = false;
    std::string root;
    std::vector<std::string> children;
};

// A node and its subtree as the readers' callers see them: kinds, names, texts, attributes.
std::string Describe(XmlNode n) {
    // Prints the node kind as a number, then the name, then either the text (non-elements) or the
    // attributes and the described children. Two subtrees give the same string only if every node
    // matches in kind, name, text and attribute order.
    std::string out = std::to_string(static_cast<int>(n.Type())) + "[" + n.Name() + "|";
    if (!n.IsElement()) return out + n.Text() + "]";
    for (const auto& [k, v] : n.Attributes()) out += k + "=" + v + ";";
    for (const XmlNode c : n.Children()) out += Describe(c);
    return out + "]";
}

// Builds the whole tree with XmlDocument::Parse and describes only the root's child elements, so
// text and comments directly under the root are left out, as in the streamed reading.
Whole FromParse(const std::string& text) {
    Whole w;
    try {
        const XmlDocument doc = XmlDocument::Parse(text);
        w.root = doc.Root().Name();
        for (const XmlNode c : doc.Root().ChildElements()) w.children.push_back(Describe(c));
    } catch (const XmlError&) {
        // Drops whatever was gathered, so a failing text gives the same Whole from both readers.
        w = Whole{true, {}, {}};
    }
    return w;
}

// The callbacks' return values ask StreamXmlChildren to go on or stop. With stopAfter 0 no child
// is asked for; with N the reading stops after the Nth child. SIZE_MAX never stops.
Whole FromStream(const std::string& text, std::size_t stopAfter = SIZE_MAX) {
    Whole w;
    try {
        quorvane::StreamXmlChildren(
            text,
            [&](XmlNode root) {
                w.root = root.Name();
                return stopAfter > 0;
            },
            [&](XmlNode child) {
                w.children.push_back(Describe(child));
                // False once stopAfter children are held: with stopAfter 2 on <a><b/><c/><d/></a>,
                // b and c are recorded and d is not handed over.
                return w.children.size() < stopAfter;
            });
    } catch (const XmlError&) {
        w = Whole{true, {}, {}};
    }
    return w;
}

TEST(XmlChildren, AreTheChildrenOfTheWholeTree) {
    // Each ASCII character is followed by a zero byte, after the two leading bytes, so the same
    // small tree is also given two bytes per character.
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("<a><b>x</b></a>")) utf16 += {c, '\0'};
    const char* const texts[] = {
        "<array><property id=\"0\"><number>12</number></property><p><number>5</number></p></array>",
        "<array/>",
        "<a>\n  <b>\n    <c>1</c>\n  </b>\n  text <d> <e/> </d><!-- c --><?pi x?></a>",
        "<a><b>  </b><c><![CDATA[<x>]]></c></a>",
        "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY n \"<number>7</number>\">]><a><p>&n;</p>"
        "<p>&#53;</p></a>",
        "<x:a xmlns:x=\"urn:a\" k=\"v\"><x:b q=\"1\"/><c xmlns=\"0\"/></x:a>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><b>\xE9</b></a>",
        "<!-- before --><a><b/></a><!-- after -->",
        // Not well-formed, early or late, or refused by the reader's rules.
        "",
        "not xml",
        "<a><b/>",
        "<a><b/></a><c/>",
        "<a><b></c></a>",
        "<a><b>&undeclared;</b></a>",
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"/etc/passwd\">]><a><b>&x;</b></a>",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
    };
    // The C-string table cannot hold texts with zero bytes, so the two-byte text and the deep one
    // are added as std::string.
    std::vector<std::string> all(std::begin(texts), std::end(texts));
    all.push_back(utf16);
    // 300 nested d elements under the root: both readers must agree on a deep tree, whether both
    // read it or both refuse it.
    std::string deep = "<a>";
    for (int i = 0; i < 300; ++i) deep += "<d>";
    for (int i = 0; i < 300; ++i) deep += "</d>";
    all.push_back(deep + "</a>");
    for (const std::string& text : all) {
        // Every text goes through both readers. Whether it fails, the root name and each described
        // child must all match, including for the texts meant to fail.
        const Whole parsed = FromParse(text), streamed = FromStream(text);
        EXPECT_EQ(streamed.fails, parsed.fails) << text;
        EXPECT_EQ(streamed.root, parsed.root) << text;
        EXPECT_EQ(streamed.children, parsed.children) << text;
    }
}

TEST(XmlChildren, WhatIsNotWantedIsStillChecked) {
    const std::string good = "<a><b/><c/><d/></a>";
    EXPECT_EQ(FromStream(good, 0).children.size(), 0u);
    // Stopping after two children gives exactly the children of a text that holds only those two.
    EXPECT_EQ(FromStream(good, 2).children, FromStream("<a><b/><c/></a>").children);
    // The caller stopping early does not end the check: the unclosed <d> after the stop point
    // still makes the text fail, whether the stop came at the root or after one child.
    for (const std::size_t stop : {std::size_t{0}, std::size_t{1}})
        EXPECT_TRUE(FromStream("<a><b/><c/><d></a>", stop).fails) << stop;
}

TEST(XmlChildren, AnExceptionFromAChildLeavesAtOnce) {
    // Counts the calls to show the exception leaves StreamXmlChildren at the first child instead
    // of being caught while the rest is handed over.
    int seen = 0;
    EXPECT_THROW(quorvane::StreamXmlChildren(
                     "<a><b/><c/><d/></a>", [](XmlNode) { return true; },
                     [&](XmlNode) -> bool {
                         ++seen;
                         throw std::logic_error("stop");
                     }),
                 std::logic_error);
    EXPECT_EQ(seen, 1);
}

// Entries(2) gives "<p><number>1</number></p><p><number>1</number></p>": n entries, each wrapping
// value.
std::string Entries(std::size_t n, const std::string& value = "<number>1</number>") {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += "<p>" + value + "</p>";
    return s;
}

// Which way ReadPoolReply ended: a list, nullopt, or one of the three exceptions caught below.
enum class Outcome { Ids, NoPool, Xml, Convert, Limit };

TEST(PoolReplyEntries, GiveWhatTheWholeReplyGave) {
    struct Case {
        const char* name;
        std::string reply;
        Outcome outcome;
        PoolList ids = {};
    };
    const std::size_t limit = kMaxChallengeListEntries;
    // The cases fix which error wins. A reply broken anywhere gives Xml even after a bad number or
    // the limit. A bad number before an entry without value gives Convert, but an entry without
    // value before a bad number gives Xml. Past the limit, a later entry without value still gives
    // Limit. Entries holding no number, including one whose first child is a comment, are skipped
    // and do not count toward the limit.
    const Case cases[] = {
        {"blanks around the value",
         "<array><p>\n  <number> 3 </number>\n</p><p><number>4</number>"
         "</p></array>",
         Outcome::Ids,
         {3, 4}},
        {"a comment first is no number",
         "<array><p><!-- x --><number>3</number></p><p><number>4"
         "</number></p></array>",
         Outcome::Ids,
         {4}},
        {"entities and character references",
         "<!DOCTYPE array [<!ENTITY n \"<number>8</number>\">]><array><p>&n;</p><p><number>&#57;"
         "</number></p></array>",
         Outcome::Ids,
         {8, 9}},
        {"text between entries", "<array>x<p><number>1</number></p>y</array>", Outcome::Ids, {1}},
        {"not an array, broken later", "<object><p/></obj>", Outcome::Xml},
        {"no value, broken later", "<array><p/><p><number>1</number></p>", Outcome::Xml},
        {"no value first, bad number later", "<array><p/><p><number>x</number></p></array>",
         Outcome::Xml},
        {"bad number first, no value later", "<array><p><number>x</number></p><p/></array>",
         Outcome::Convert},
        {"bad number, broken later", "<array><p><number>x</number></p><p>", Outcome::Xml},
        {"skipped entries do not count",
         "<array>" + Entries(limit, "<number>2</number>") + Entries(5, "<string>s</string>") +
             "</array>",
         Outcome::Ids, PoolList(limit, 2)},
        {"one past the limit", "<array>" + Entries(limit + 1) + "</array>", Outcome::Limit},
        {"past the limit, broken later", "<array>" + Entries(limit + 1) + "<p>", Outcome::Xml},
        {"past the limit, then no value", "<array>" + Entries(limit + 1) + "<p/></array>",
         Outcome::Limit},
    };
    for (const Case& c : cases) {
        Outcome got;
        std::optional<PoolList> ids;
        try {
            ids = ReadPoolReply(c.reply);
            got = ids ? Outcome::Ids : Outcome::NoPool;
        } catch (const ChallengeLimitError&) {
            got = Outcome::Limit;
        } catch (const quorvane::EConvertError&) {
            got = Outcome::Convert;
        } catch (const XmlError&) {
            got = Outcome::Xml;
        }
        EXPECT_EQ(got, c.outcome) << c.name;
        // Only when a list came back is *ids set, so the ids are compared just then.
        if (got == Outcome::Ids && c.outcome == Outcome::Ids) {
            EXPECT_EQ(*ids, c.ids) << c.name;
        }
    }
}

// The movie's reply to a pool request may be as long as a message can be: reading one of
// 1,430,000 entries, seven times the limit, is refused without its tree being held.
TEST(PoolReplyEntries, AReplyFarPastTheLimitCostsLessThanItsText) {
    if (!test_support::kPeakSizesMean) GTEST_SKIP() << "peak sizes mean nothing under ASan";
    std::string reply = "<array>";
    // Each entry is 45 bytes plus the digits of i, so the whole reply is about 74 million bytes.
    for (int i = 0; i < 1430000; ++i)
        reply += "<property id=\"" + std::to_string(i) + "\"><number>1</number></property>";
    reply += "</array>";
    bool refused = false;
    try {
        (void)ReadPoolReply(reply);
    } catch (const ChallengeLimitError&) {
        refused = true;
    }
    EXPECT_TRUE(refused);
    // A second call is measured after the first has shown the refusal. Reading the reply into a
    // tree first would grow by more than its text, and this check would fail.
    const long long grown = test_support::PeakGrowthBytes([&] { (void)ReadPoolReply(reply); });
    ASSERT_GE(grown, 0);
    EXPECT_LT(grown, static_cast<long long>(reply.size())) << reply.size() << " bytes of text";
}

}  // namespace
