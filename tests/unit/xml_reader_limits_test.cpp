// What both XML readers refuse before libxml2 sees a text, with one verdict from the tree reader
// and the streamed one: elements with more attributes than the bound (written on them, or added
// by the document type declaration), more elements than the bound, and NUL characters, after
// which libxml2 reads no further. The files the program reads take the same verdict and name
// the file, and the cost of every shape stays linear in the text.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/xml_reader.h"
#include "cheats/core/cheat_file.h"
#include "cheats/core/item_pools.h"
#include "floors/core/floor_layout_file.h"

using namespace quorvane;
using namespace std::string_literals;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

std::string Attributes(std::size_t n, const char* between = " ") {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += between + ("a" + std::to_string(i)) + "=\"\"";
    return out;
}

// Wraps the attributes in one self-closing element named a. Element(65) is one past the default
// bound of 64 that the cases here expect.
std::string Element(std::size_t attributes, const char* between = " ") {
    return "<a" + Attributes(attributes, between) + "/>";
}

// Widens ASCII to UTF-16 by pairing each byte with a zero byte, the zero first for big-endian. 'a'
// becomes the bytes 'a',0 little-endian and 0,'a' big-endian. No byte-order mark is added; callers
// prepend one when the case needs it.
std::string Utf16(const std::string& ascii, bool bigEndian) {
    std::string out;
    for (const char c : ascii) {
        out += bigEndian ? '\0' : c;
        out += bigEndian ? c : '\0';
    }
    return out;
}

// ASCII in code page 037, for the characters these texts use.
std::string Ebcdic(const std::string& ascii) {
    // Each character starts from the byte set on the next line and keeps it when no branch
    // matches, so only digits, letters and the listed punctuation get a byte of their own. Letters
    // map in three runs per case, a–i, j–r and s–z, each from its own base byte.
    std::string out;
    for (const char c : ascii) {
        unsigned char e = 0x40;
        if (c >= '0' && c <= '9')
            e = static_cast<unsigned char>(0xF0 + (c - '0'));
        else if (c >= 'a' && c <= 'i')
            e = static_cast<unsigned char>(0x81 + (c - 'a'));
        else if (c >= 'j' && c <= 'r')
            e = static_cast<unsigned char>(0x91 + (c - 'j'));
        else if (c >= 's' && c <= 'z')
            e = static_cast<unsigned char>(0xA2 + (c - 's'));
        else if (c >= 'A' && c <= 'I')
            e = static_cast<unsigned char>(0xC1 + (c - 'A'));
        else if (c >= 'J' && c <= 'R')
            e = static_cast<unsigned char>(0xD1 + (c - 'J'));
        else if (c >= 'S' && c <= 'Z')
            e = static_cast<unsigned char>(0xE2 + (c - 'S'));
        else if (c == '<')
            e = 0x4C;
        else if (c == '>')
            e = 0x6E;
        else if (c == '=')
            e = 0x7E;
        else if (c == '"')
            e = 0x7F;
        else if (c == '?')
            e = 0x6F;
        else if (c == '/')
            e = 0x61;
        else if (c == '.')
            e = 0x4B;
        out += static_cast<char>(e);
    }
    return out;
}

// The declaration naming IBM037 is encoded along with the element. The reader can count the
// attributes only by decoding the text in the encoding it declares.
std::string EbcdicElement(std::size_t attributes) {
    return Ebcdic("<?xml version=\"1.0\" encoding=\"IBM037\"?>" + Element(attributes));
}

// A document type declaration that declares the given attribute definitions for <a>.
std::string Declaring(const std::string& subset) { return "<!DOCTYPE a [" + subset + "]><a/>"; }
// Declares n attributes, d0 upward, for element a, each CDATA with the given default form.
// Defaults(2, "\"v\"") gives <!ATTLIST a d0 CDATA "v" d1 CDATA "v">. Passed through Declaring,
// these reach a through the document type and not through its own tag.
std::string Defaults(std::size_t n, const char* form) {
    std::string out = "<!ATTLIST a";
    for (std::size_t i = 0; i < n; ++i) out += " d" + std::to_string(i) + " CDATA " + form;
    return out + ">";
}
// Concatenates n copies of part; n = 0 gives an empty string.
std::string Repeated(const std::string& part, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += part;
    return out;
}

// Declares n internal entities, e0 through e(n-1), each replaced by the plain word text with no
// markup.
std::string ManyEntities(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += "<!ENTITY e" + std::to_string(i) + " \"text\">";
    return out;
}

// The verdict of one reader: empty when it read the text, else its message.
using Verdict = std::optional<std::string>;

// Returns nullopt when Parse builds a document, which is discarded, and the message when Parse
// throws XmlError. Any other exception leaves this function and fails the test.
Verdict TreeVerdict(const std::string& text, const XmlLimits& limits) {
    try {
        (void)XmlDocument::Parse(text, limits);
        return std::nullopt;
    } catch (const XmlError& e) {
        return std::string(e.what());
    }
}

// Runs the streamed reader with two callbacks that inspect nothing and return true for every node,
// so the verdict depends only on what the reader refuses. As with the tree reader, only XmlError
// becomes a message.
Verdict StreamVerdict(const std::string& text, const XmlLimits& limits) {
    try {
        StreamXmlChildren(
            text, [](XmlNode) { return true; }, [](XmlNode) { return true; }, limits);
        return std::nullopt;
    } catch (const XmlError& e) {
        return std::string(e.what());
    }
}

struct LimitCase {
    const char* name;
    std::string text;
    const char* refusal;  // in the message; null: the text reads
    // Default-constructed limits. Cases that leave this alone expect the attribute bound of 64
    // named in kTooMany.
    XmlLimits limits = {};
    const char* streamedRefusal = nullptr;  // when the streamed reader says it otherwise
};
// gtest prints a parameter through this overload. A failing case therefore shows its name rather
// than a text that can run to megabytes.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class XmlReaderLimits : public ::testing::TestWithParam<LimitCase> {};

// Runs both readers on the same text and limits, so a shape only one of them refuses shows up as a
// failure.
TEST_P(XmlReaderLimits, BothReadersGiveTheVerdict) {
    const LimitCase& c = GetParam();
    const Verdict tree = TreeVerdict(c.text, c.limits);
    const Verdict streamed = StreamVerdict(c.text, c.limits);
    // A null refusal means both readers must read the text without an error.
    if (!c.refusal) {
        EXPECT_EQ(tree, std::nullopt);
        EXPECT_EQ(streamed, std::nullopt);
        return;
    }
    // Asserts rather than expects, because the lines below dereference both verdicts.
    ASSERT_TRUE(tree) << "the tree reader took it";
    ASSERT_TRUE(streamed) << "the streamed reader took it";
    EXPECT_THAT(*tree, HasSubstr(c.refusal));
    EXPECT_THAT(*streamed, HasSubstr(c.streamedRefusal ? c.streamedRefusal : c.refusal));
}

// These substrings come from the default limits; the 64 in them is the default attribute bound.
constexpr const char* kTooMany = "an element carries more than 64 attributes";
constexpr const char* kDeclared = "the document type declaration may give elements more than 64";
constexpr const char* kNul = "a NUL character";
// A declaration without an encoding. The Utf16WithoutAMark case widens it, so only the zero bytes
// of the declaration show that the text is UTF-16.
const std::string kXmlDecl = "<?xml version=\"1.0\"?>";

// Exactly 64 attributes read and 65 are refused, wherever the element sits and whatever the
// encoding, and namespace declarations count as attributes. Equals signs in text, comments, CDATA
// and a processing instruction are not counted. Neither are the 70 attribute-like pieces inside a
// quoted value that holds "/>". A caller's bound of 8 replaces the default: 8 attributes read and
// 9 are refused.
INSTANTIATE_TEST_SUITE_P(
    Attributes, XmlReaderLimits,
    ::testing::Values(
        LimitCase{"AsManyAsTheBound", Element(64), nullptr},
        LimitCase{"OneMore", Element(65), kTooMany},
        LimitCase{"HundredsOfThousands", Element(160000), kTooMany},
        LimitCase{"EachOnALineOfItsOwn", Element(65, "\n"), "line 66: an element carries"},
        LimitCase{"OnAnInnerElement", "<r><b/><c" + Attributes(65) + "/></r>", kTooMany},
        LimitCase{"NamespaceDeclarations",
                  "<a" +
                      [] {
                          std::string s;
                          for (int i = 0; i < 65; ++i)
                              s += " xmlns:p" + std::to_string(i) + "=\"u" + std::to_string(i) +
                                   "\"";
                          return s;
                      }() +
                      "/>",
                  kTooMany},
        LimitCase{"ManyElementsEachWithinTheBound", "<r>" + Repeated(Element(64), 1000) + "</r>",
                  nullptr},
        LimitCase{"EqualsSignsOutsideTags",
                  "<a x=\"" + std::string(200, '=') + "\">" + std::string(200, '=') + "<!--" +
                      std::string(200, '=') + "--><![CDATA[" + std::string(200, '=') + "]]><?p " +
                      std::string(200, '=') + "?></a>",
                  nullptr},
        LimitCase{"QuotesHoldingTagEnds", "<a x='/>" + Attributes(70) + "'/>", nullptr},
        LimitCase{"Utf16LittleEndian", "\xFF\xFE"s + Utf16(Element(65), false), kTooMany},
        LimitCase{"Utf16BigEndian", "\xFE\xFF"s + Utf16(Element(65), true), kTooMany},
        LimitCase{"Utf16WithoutAMark", Utf16(kXmlDecl + Element(65), false), kTooMany},
        LimitCase{"Utf16WithinTheBound", "\xFF\xFE"s + Utf16(Element(64), false), nullptr},
        LimitCase{"EbcdicWithinTheBound", EbcdicElement(64), nullptr},
        LimitCase{"Ebcdic", EbcdicElement(65), kTooMany},
        LimitCase{"ABoundOfTheCaller", Element(9), "more than 8 attributes", XmlLimits{8}},
        LimitCase{"WithinABoundOfTheCaller", Element(8), nullptr, XmlLimits{8}}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// Defaults that the document type gives a are also refused past 64; 13 declarations of 5 each make
// 65. A general entity whose replacement holds a tag of 65 attributes is refused with the same
// message. So are forty references to one parameter entity. By contrast, 200 plain-text entities
// read, and so does an entity holding a small tag used twice.
INSTANTIATE_TEST_SUITE_P(
    Declarations, XmlReaderLimits,
    ::testing::Values(
        LimitCase{"DefaultsWithinTheBound", Declaring(Defaults(30, "\"v\"")), nullptr},
        LimitCase{"Defaults", Declaring(Defaults(65, "\"v\"")), kDeclared},
        LimitCase{"ImpliedAttributes", Declaring(Defaults(65, "#IMPLIED")), kDeclared},
        LimitCase{"DefaultsSpreadOverDeclarations", Declaring(Repeated(Defaults(5, "\"v\""), 13)),
                  kDeclared},
        LimitCase{"AnEntityHoldingATag",
                  "<!DOCTYPE a [<!ENTITY e \"<b" +
                      [] {
                          std::string s;
                          for (int i = 0; i < 65; ++i) s += " b" + std::to_string(i) + "='1'";
                          return s;
                      }() +
                      "/>\">]><a>&e;</a>",
                  kDeclared},
        LimitCase{"AParameterEntityRepeated",
                  Declaring("<!ENTITY % p \"<!ATTLIST a x CDATA 'v'>\">" + Repeated("%p;", 40)),
                  kDeclared},
        LimitCase{"EntitiesOfText", "<!DOCTYPE a [" + ManyEntities(200) + "]><a>&e7;</a>", nullptr},
        LimitCase{"TagsInAnEntityWithinTheBound",
                  "<!DOCTYPE a [<!ENTITY e \"<b x='1' y='2'/>\">]><a>&e;&e;</a>", nullptr}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// The second limit bounds all elements of the document. The third bounds each child of the
// document element, counted together with its descendants, and the maximum size_t leaves the total
// unbounded. <p><n>1</n><m/></p> counts p, n and m, which is 3; adding <y/> under x makes the
// second child 4. An element written inside a comment is not counted.
INSTANTIATE_TEST_SUITE_P(
    Elements, XmlReaderLimits,
    ::testing::Values(
        LimitCase{"AsManyAsTheBound", "<a><b/><c></c><!--<x>--></a>", nullptr, XmlLimits{64, 3}},
        LimitCase{"OneMore", "<a><b/><c/><d/></a>", "more than 3 elements", XmlLimits{64, 3}},
        LimitCase{"Tiny", Repeated("<a/>", 1000), "more than 10 elements", XmlLimits{64, 10}},
        LimitCase{"AsManyInAChildAsTheBound", "<r><p><n>1</n><m/></p><p><n/><x/></p></r>", nullptr,
                  XmlLimits{64, static_cast<std::size_t>(-1), 3}},
        LimitCase{"OneMoreInAChild", "<r><p><n>1</n><m/></p><p><n/><x><y/></x></p></r>",
                  "a child of the document element holds more than 3 elements",
                  XmlLimits{64, static_cast<std::size_t>(-1), 3}},
        LimitCase{"TinyInOneChild", "<r><p>" + Repeated("<a/>", 100000) + "</p></r>",
                  "holds more than 64 elements", XmlLimits{64, static_cast<std::size_t>(-1), 64}}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// libxml2 takes a long text whole and refuses it in pieces, which is how the streamed reader
// reads; both refuse it.
const std::string kLongText(10000001, 'x');
// The line falls at 10,000,000 characters of text. One character fewer than kLongText reads, and
// the full string is refused, whether it sits in an element or directly under the root. The
// streamed reader's message carries "huge text node" instead of the tree reader's wording.
INSTANTIATE_TEST_SUITE_P(
    Texts, XmlReaderLimits,
    ::testing::Values(LimitCase{"AsLongAsLibxml2Takes", "<r><a>" + kLongText.substr(1) + "</a></r>",
                                nullptr},
                      LimitCase{"Longer",
                                "<r><a>" + kLongText + "</a></r>",
                                "a text longer than",
                                {},
                                "huge text node"},
                      LimitCase{"LongerUnderTheRoot",
                                "<r>" + kLongText + "</r>",
                                "a text longer than",
                                {},
                                "huge text node"}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// The s suffix keeps each embedded NUL in the string; a plain literal would end the text at the
// NUL. A NUL is refused after the root, inside a comment or an attribute, and as a whole UTF-16
// code unit. Big-endian UTF-16, whose zero bytes belong to ordinary characters, still reads.
INSTANTIATE_TEST_SUITE_P(
    Nul, XmlReaderLimits,
    ::testing::Values(LimitCase{"AfterAnArray", "<array/>\0anything"s, kNul},
                      LimitCase{"BeforeMarkup", "<a/>\0<b>not xml"s, kNul},
                      LimitCase{"AloneAfterTheRoot", "<a/>\0"s, kNul},
                      LimitCase{"InAComment", "<a><!--\0--></a>"s, kNul},
                      LimitCase{"InAnAttribute", "<a x=\"\0\"/>"s, kNul},
                      LimitCase{"InUtf16",
                                "\xFF\xFE"s + Utf16("<a/>", false) + "\0\0"s + Utf16("junk", false),
                                kNul},
                      LimitCase{"Utf16WithoutOne", "\xFE\xFF"s + Utf16("<a>x</a>", true), nullptr},
                      LimitCase{"OnTheSecondLine", "<a>\n</a>\0"s, "line 2: a NUL"}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// ---- the files the program reads ----

// Each reader of a file, fed a text made from one it takes: its message names the file.
struct FileCase {
    const char* name;
    // Turns a text that the reader takes into one it must refuse.
    std::string (*spoil)(const std::string& good);
    const char* refusal;
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class XmlFiles : public ::testing::TestWithParam<FileCase> {};

// Inserts 80,000 attributes into the first tag after any declaration, right after the element's
// name. When the text has no "?>", find returns npos and npos + 1 wraps to 0, so the search starts
// at the beginning. For the cheat text starting "<c>", the first space, slash or > is the > at
// index 2, which gives <c a0="" ...>.
std::string WithAttributes(const std::string& good) {
    // On the root element, after its name: 0.87 MB, within every file bound.
    const std::size_t end = good.find_first_of(" />", good.find('<', good.find("?>") + 1));
    return good.substr(0, end) + Attributes(80000) + good.substr(end);
}

// Each of the three readers must first take the good text, so a refusal after spoiling comes from
// the spoil alone. Each message must name the file and carry the case's refusal.
TEST_P(XmlFiles, AreRefusedNamingTheFile) {
    cheats::PoolSet pools;
    pools[0] = {1, 2};
    const std::string poolsText = cheats::PoolsFileText(pools);
    // Shows that the generated pools text reads before it is spoilt.
    ASSERT_NO_THROW(cheats::ReadPoolsText(poolsText, "p.tvkpol"));
    try {
        cheats::ReadPoolsText(GetParam().spoil(poolsText), "p.tvkpol");
        ADD_FAILURE() << "the pools file was read";
    } catch (const XmlError& e) {
        EXPECT_THAT(e.what(), HasSubstr("Error in p.tvkpol"));
        EXPECT_THAT(e.what(), HasSubstr(GetParam().refusal));
    }

    // A default floor layout, written out by FloorLayoutText, serves as the good text.
    const std::string layout = floors::FloorLayoutText(floors::FloorLayout{});
    ASSERT_TRUE(floors::ReadFloorLayoutText(layout, "f.tvklvl"));
    try {
        (void)floors::ReadFloorLayoutText(GetParam().spoil(layout), "f.tvklvl");
        ADD_FAILURE() << "the floor layout was read";
    } catch (const floors::FloorLayoutError& e) {
        EXPECT_THAT(e.what(), HasSubstr("Cannot load the floor layout f.tvklvl"));
        EXPECT_THAT(e.what(), HasSubstr(GetParam().refusal));
    }

    // mkdtemp replaces the XXXXXX in place, so afterwards tmpl holds the path of the new
    // directory.
    std::string tmpl = (fs::temp_directory_path() / "xmlfilesXXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    fs::create_directory(dir / "Cheats");
    const std::string cheat = "<c><CHEAT><NAME>n</NAME><SEARCH>01</SEARCH></CHEAT></c>";
    std::ofstream(dir / "Cheats" / "good.xml", std::ios::binary) << cheat;
    std::ofstream(dir / "Cheats" / "bad.xml", std::ios::binary) << GetParam().spoil(cheat);
    cheats::CheatMapType map;
    std::vector<cheats::CheatTreeNode> tree;
    std::vector<std::pair<std::string, std::string>> errors;
    // The callback records each file name with its reason and ignores its third argument.
    cheats::ReadCheatFiles(dir.string(), map, tree,
                           [&](const std::string& name, const std::string& reason, bool) {
                               errors.emplace_back(name, reason);
                           });
    // The directory is removed before the assertions, because a failing ASSERT returns at once and
    // would leave it behind.
    fs::remove_all(dir);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, "bad.xml");
    EXPECT_THAT(errors[0].second, HasSubstr(GetParam().refusal));
    EXPECT_EQ(map.size(), 1u) << "the good file is read all the same";
}

// JunkAfterANul appends a NUL and then markup; the s suffix keeps the NUL in the appended string.
INSTANTIATE_TEST_SUITE_P(
    Spoilt, XmlFiles,
    ::testing::Values(FileCase{"JunkAfterANul",
                               [](const std::string& good) { return good + "\0<b>not xml"s; },
                               kNul},
                      FileCase{"AnElementOf80000Attributes", &WithAttributes, kTooMany}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// ---- the cost of every shape ----

// The best of a few runs, in seconds: the machine may be busy.
double Seconds(const std::function<void()>& work) {
    // 1e9 seconds exceeds any run, so the first timing replaces it. steady_clock is used so that
    // clock adjustments cannot bend a timing.
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

struct Shape {
    const char* name;
    // Builds a text from a unit count; the test asks for 20,000 and 160,000 units.
    std::function<std::string(std::size_t units)> text;
};
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

class XmlReaderCost : public ::testing::TestWithParam<Shape> {};

// Eight times the text costs at most about eight times the time: libxml2's check of each
// attribute against the earlier ones made one element of 160,000 take minutes.
TEST_P(XmlReaderCost, GrowsInProportionToTheText) {
    const std::string small = GetParam().text(20000);
    const std::string large = GetParam().text(160000);
    // Returns a closure that holds the text by reference. This is sound because small and large
    // outlive every call to Seconds.
    auto read = [](const std::string& text) {
        return [&text] {
            (void)TreeVerdict(text, {});
            (void)StreamVerdict(text, {});
        };
    };
    const double tSmall = Seconds(read(small));
    // tLarge must stay under 24 times tSmall, which is three times the eightfold growth a linear
    // reader shows. With the floor, the bound is never below 24 ms.
    const double tLarge = Seconds(read(large));
    // A quadratic shape takes 64 times as long; the floor keeps timer noise out.
    EXPECT_LT(tLarge, 24 * std::max(tSmall, 1e-3)) << small.size() << " bytes: " << tSmall << " s, "
                                                   << large.size() << " bytes: " << tLarge << " s";
}

// Each shape grows in proportion to its units. AttributesWithinTheBound makes n / 64 elements of
// 64 attributes, so 20,000 units give 312 elements. LineFeeds and OneLongToken use 4 characters
// per unit. Shapes past the bound time a refusal; shapes within it time a full read.
INSTANTIATE_TEST_SUITE_P(
    Shapes, XmlReaderCost,
    ::testing::Values(
        Shape{"AttributesOnOneElement", [](std::size_t n) { return Element(n); }},
        Shape{"AttributesOnLinesOfTheirOwn", [](std::size_t n) { return Element(n, "\n"); }},
        Shape{"AttributesWithinTheBound",
              [](std::size_t n) { return "<r>" + Repeated(Element(64), n / 64) + "</r>"; }},
        Shape{"TinyElements", [](std::size_t n) { return "<r>" + Repeated("<a/>", n) + "</r>"; }},
        Shape{"LineFeeds", [](std::size_t n) { return "<r>" + std::string(n * 4, '\n') + "</r>"; }},
        Shape{"OneLongToken",
              [](std::size_t n) { return "<r x=\"" + std::string(n * 4, 'x') + "\"/>"; }},
        Shape{"DeclaredDefaults", [](std::size_t n) { return Declaring(Defaults(n, "\"v\"")); }},
        Shape{"NamespaceDeclarations",
              [](std::size_t n) {
                  std::string s = "<a";
                  for (std::size_t i = 0; i < n; ++i)
                      s += " xmlns:p" + std::to_string(i) + "=\"u\"";
                  return s + "/>";
              }}),
    [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

}  // namespace
