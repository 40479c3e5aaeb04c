/*
 * Tests XmlDocument::Parse and the nodes it returns. Documents in UTF-8, Latin-1, windows-1252 and
 * both UTF-16 byte orders, with or without a mark and a declaration, must give the root's text in
 * UTF-8. Malformed texts must throw XmlError saying the XML is not well-formed. A byte-order mark
 * that disagrees with the declaration must be named in the message along with the declared
 * encoding. Entities and DTDs outside the text must not be read: temporary files hold a marker
 * that must never reach a message. The tree tests walk children, attributes, markup and line
 * numbers, and cover deep nesting and thousands of documents kept alive at once.
 */
#include "base/xml_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

using namespace quorvane;
using namespace std::string_literals;
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

namespace {

// Writes each UTF-16 code unit as two bytes, the high byte first for big-endian. u"é" (0x00E9)
// gives E9 00 little-endian and 00 E9 big-endian. This keeps characters above 0xFF, such as the
// euro sign in a case below.
std::string Utf16(std::u16string_view text, bool bigEndian) {
    std::string out;
    for (const char16_t c : text) {
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

// ---- documents that read, and the root's text they give ----

struct GoodCase {
    const char* name;
    std::string bytes;
    // The root's expected Text(), as UTF-8 bytes.
    std::string rootText;
};

class XmlReaderGood : public ::testing::TestWithParam<GoodCase> {};

// Every case must read, have a root named a, and decode the root's text to the expected UTF-8
// bytes.
TEST_P(XmlReaderGood, ReadsAndDecodes) {
    const XmlDocument doc = XmlDocument::Parse(GetParam().bytes);
    EXPECT_EQ(doc.Root().Name(), "a");
    EXPECT_EQ(doc.Root().Text(), GetParam().rootText);
}

const std::string kLatin1Decl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
const std::string kCp1252Decl = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";

// Single-byte encodings come out as UTF-8: Latin-1 E9 becomes C3 A9, and windows-1252 80 becomes
// E2 82 AC. In InternalEntity, the declaration turns &#38;#38; into &#38;, and expansion turns
// that into &, so each &e; yields x&y. The root's text is only its own text: x<b>no</b>y gives xy,
// and blank-only text stays as the value.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlReaderGood,
    ::testing::Values(
        GoodCase{"Utf8NoDeclaration", "<a>Caf\xC3\xA9</a>", "Caf\xC3\xA9"},
        GoodCase{"Utf8ByteOrderMark", "\xEF\xBB\xBF<a>x</a>", "x"},
        GoodCase{"Latin1Declared", kLatin1Decl + "<a>Caf\xE9</a>", "Caf\xC3\xA9"},
        GoodCase{"Latin1LowerCaseName",
                 "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a>\xE8</a>", "\xC3\xA8"},
        GoodCase{"Windows1252Euro", kCp1252Decl + "<a>\x80\xE9</a>", "\xE2\x82\xAC\xC3\xA9"},
        GoodCase{"Utf16LittleEndian", "\xFF\xFE"s + Utf16(u"<a>K\u00e9</a>", false), "K\xC3\xA9"},
        GoodCase{"Utf16BigEndian", "\xFE\xFF"s + Utf16(u"<a>K\u00e9</a>", true), "K\xC3\xA9"},
        GoodCase{
            "Utf16Declared",
            "\xFF\xFE"s + Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\u20ac</a>", false),
            "\xE2\x82\xAC"},
        GoodCase{"Utf8MarkDeclaredUtf8",
                 "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>B\xC3\xA9</a>",
                 "B\xC3\xA9"},
        GoodCase{"Utf8MarkDeclaredUtf8LowerCaseSingleQuotes",
                 "\xEF\xBB\xBF<?xml version='1.0' encoding = 'utf-8' ?><a>B\xC3\xA9</a>",
                 "B\xC3\xA9"},
        GoodCase{"Utf8MarkDeclarationWithoutEncoding",
                 "\xEF\xBB\xBF<?xml version=\"1.0\" standalone=\"yes\"?><a>B\xC3\xA9</a>",
                 "B\xC3\xA9"},
        GoodCase{
            "Utf16BigEndianDeclared",
            "\xFE\xFF"s + Utf16(u"<?xml version=\"1.0\" encoding=\"utf-16\"?><a>\u00e9</a>", true),
            "\xC3\xA9"},
        GoodCase{"Utf16LittleEndianDeclaredWithItsOrder",
                 "\xFF\xFE"s +
                     Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16LE\"?><a>\u00e9</a>", false),
                 "\xC3\xA9"},
        GoodCase{"Utf16BigEndianDeclaredWithItsOrder",
                 "\xFE\xFF"s +
                     Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16BE\"?><a>\u00e9</a>", true),
                 "\xC3\xA9"},
        GoodCase{"PredefinedAndNumericReferences", "<a>&lt;&gt;&amp;&apos;&quot;&#65;&#x42;</a>",
                 "<>&'\"AB"},
        GoodCase{"InternalEntity", "<!DOCTYPE a [<!ENTITY e \"x&#38;#38;y\">]><a>&e;&e;</a>",
                 "x&yx&y"},
        GoodCase{"NestedInternalEntities",
                 "<!DOCTYPE a [<!ENTITY b \"1\"><!ENTITY c \"&b;&b;\">]><a>&c;</a>", "11"},
        GoodCase{"CdataIsText", "<a>x<![CDATA[<&>]]>y</a>", "x<&>y"},
        GoodCase{"ExternalSubsetNamedButNotLoaded", "<!DOCTYPE a SYSTEM \"nowhere.dtd\"><a>x</a>",
                 "x"},
        GoodCase{"RelativeNamespaceName", "<a xmlns=\"0\">x</a>", "x"},
        GoodCase{"CommentsAndPiAroundRoot", "<?pi x?><!--c--><a>x</a><!--d-->", "x"},
        GoodCase{"BlanksAroundRoot", "\n  <a>x</a>\n\n", "x"},
        GoodCase{"TextAroundChildren", "<a>x<b>no</b>y</a>", "xy"},
        GoodCase{"BlankOnlyTextIsTheValue", "<a>   </a>", "   "}),
    [](const ::testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.name); });

// ---- documents that fail ----

struct BadCase {
    const char* name;
    std::string bytes;
};

class XmlReaderBad : public ::testing::TestWithParam<BadCase> {};

// Every bad case must throw XmlError with this phrase; a successful read adds a failure instead.
TEST_P(XmlReaderBad, Fails) {
    try {
        XmlDocument::Parse(GetParam().bytes);
        ADD_FAILURE() << "read without an error";
    } catch (const XmlError& e) {
        EXPECT_THAT(e.what(), HasSubstr("not well-formed XML"));
    }
}

// Ten levels of tenfold references mean l9 stands for 10^9 copies of l0's 30 characters, 3 × 10^10
// characters in all. The text must be refused rather than built.
const std::string kLaughs =
    "<!DOCTYPE a [<!ENTITY l0 \"lollollollollollollollollollol\">"
    "<!ENTITY l1 \"&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;\">"
    "<!ENTITY l2 \"&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;\">"
    "<!ENTITY l3 \"&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;\">"
    "<!ENTITY l4 \"&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;\">"
    "<!ENTITY l5 \"&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;\">"
    "<!ENTITY l6 \"&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;\">"
    "<!ENTITY l7 \"&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;\">"
    "<!ENTITY l8 \"&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;\">"
    "<!ENTITY l9 \"&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;\">]><a>&l9;</a>";

// Besides syntax errors, these cases cover bytes invalid in the declared or implied encoding and
// an unknown encoding name. They also cover an unpaired UTF-16 surrogate written as the bytes 00
// D8, a declaration that is not at the very start, an undeclared prefix, and entities that expand
// too far or refer to themselves. An undefined entity is refused even when an external subset is
// named.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlReaderBad,
    ::testing::Values(
        BadCase{"Empty", ""}, BadCase{"BlanksOnly", " \n "}, BadCase{"TwoRoots", "<a/><b/>"},
        BadCase{"TwoRootsWithContent", "<a><x/></a><b><y/></b>"},
        BadCase{"DuplicateAttribute", "<a x=\"1\" x=\"2\"/>"},
        BadCase{"BareAmpersand", "<a>x & y</a>"},
        BadCase{"BareAmpersandInAttribute", "<a x=\"&\"/>"},
        BadCase{"LessThanInAttribute", "<a x=\"<\"/>"}, BadCase{"UndefinedEntity", "<a>&nope;</a>"},
        BadCase{"UndefinedEntityWithExternalSubset",
                "<!DOCTYPE a SYSTEM \"nowhere.dtd\"><a>&nope;</a>"},
        BadCase{"UndefinedEntityInAttribute", "<a x=\"&nope;\"/>"},
        BadCase{"ControlCharacter", "<a>\x01</a>"}, BadCase{"NulCharacter", "<a>\0</a>"s},
        BadCase{"ControlCharacterReference", "<a>&#1;</a>"}, BadCase{"TextBeforeRoot", "junk<a/>"},
        BadCase{"TextAfterRoot", "<a/>junk"}, BadCase{"Unclosed", "<a><b></a>"},
        BadCase{"Truncated", "<a>x"},
        BadCase{"DeclarationNotFirst", " <?xml version=\"1.0\"?><a/>"},
        BadCase{"UndeclaredPrefix", "<p:a/>"}, BadCase{"Latin1Undeclared", "<a>Caf\xE9</a>"},
        BadCase{"Latin1DeclaredUtf8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>Caf\xE9</a>"},
        BadCase{"OverlongUtf8", "<a>\xC0\xAF</a>"},
        BadCase{"Windows1252Undefined", kCp1252Decl + "<a>\x81</a>"},
        BadCase{"UnknownEncoding", "<?xml version=\"1.0\" encoding=\"x-no-such\"?><a/>"},
        BadCase{"Utf16LoneSurrogate",
                "\xFF\xFE"s + Utf16(u"<a>", false) + "\x00\xD8"s + Utf16(u"</a>", false)},
        BadCase{"EntityExpansionBlowUp", kLaughs},
        BadCase{"RecursiveEntity", "<!DOCTYPE a [<!ENTITY e \"&e;\">]><a>&e;</a>"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// ---- a byte-order mark and a declaration that disagree ----

struct MarkConflict {
    const char* name;
    std::string bytes;
    const char* mark;      // what the message says the mark is
    const char* declared;  // and the declaration
};

void PrintTo(const MarkConflict& c, std::ostream* os) { *os << c.name; }

class XmlReaderMarkConflict : public ::testing::TestWithParam<MarkConflict> {};

// If the text reads, the failure prints the markup the reader made, so a silent misreading is
// visible. A refusal must carry the general reason, the mark's encoding and the declared name in
// quotes.
TEST_P(XmlReaderMarkConflict, FailsNamingBoth) {
    try {
        const XmlDocument doc = XmlDocument::Parse(GetParam().bytes);
        ADD_FAILURE() << "read as " << doc.Root().Markup();
    } catch (const XmlError& e) {
        EXPECT_THAT(e.what(), HasSubstr("not well-formed XML"));
        EXPECT_THAT(e.what(), HasSubstr(std::string("byte-order mark says ") + GetParam().mark));
        EXPECT_THAT(e.what(), HasSubstr(std::string("\"") + GetParam().declared + "\""));
    }
}

// Builds an ASCII declaration naming the given encoding.
std::string Declared(const char* encoding) {
    return std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>";
}
// Keeps a UTF-8 mark and UTF-8 text whatever the declaration names, so the mark is correct and
// only the declaration disagrees.
std::string Utf8Marked(const char* encoding) {
    return "\xEF\xBB\xBF" + Declared(encoding) + "<a>B\xC3\xA9</a>";
}
// Widens the ASCII declaration character by character into char16_t. It then writes the
// declaration and a root holding é in the mark's byte order. The declaration can therefore name an
// order or encoding the bytes do not use.
std::string Utf16Marked(const char* encoding, bool bigEndian) {
    const std::string ascii = Declared(encoding);
    const std::u16string decl(ascii.begin(), ascii.end());
    return (bigEndian ? "\xFE\xFF"s : "\xFF\xFE"s) + Utf16(decl + u"<a>B\u00e9</a>", bigEndian);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlReaderMarkConflict,
    ::testing::Values(
        // libxml2 alone reads these two as "B\xC3\x83\xC2\xA9" without a word.
        MarkConflict{"Utf8MarkLatin1", Utf8Marked("ISO-8859-1"), "UTF-8", "ISO-8859-1"},
        MarkConflict{"Utf8MarkWindows1252", Utf8Marked("windows-1252"), "UTF-8", "windows-1252"},
        MarkConflict{"Utf8MarkUtf16", Utf8Marked("UTF-16"), "UTF-8", "UTF-16"},
        MarkConflict{"Utf8MarkAscii", Utf8Marked("US-ASCII"), "UTF-8", "US-ASCII"},
        // and this one as if the declaration were not there.
        MarkConflict{"Utf16LittleEndianMarkUtf8", Utf16Marked("UTF-8", false),
                     "UTF-16 (little-endian)", "UTF-8"},
        MarkConflict{"Utf16LittleEndianMarkLatin1", Utf16Marked("ISO-8859-1", false),
                     "UTF-16 (little-endian)", "ISO-8859-1"},
        MarkConflict{"Utf16LittleEndianMarkBigEndian", Utf16Marked("UTF-16BE", false),
                     "UTF-16 (little-endian)", "UTF-16BE"},
        MarkConflict{"Utf16BigEndianMarkLittleEndian", Utf16Marked("UTF-16LE", true),
                     "UTF-16 (big-endian)", "UTF-16LE"},
        MarkConflict{"Utf16BigEndianMarkWindows1252", Utf16Marked("windows-1252", true),
                     "UTF-16 (big-endian)", "windows-1252"}),
    [](const ::testing::TestParamInfo<MarkConflict>& info) {
        return std::string(info.param.name);
    });

// ---- nothing from outside ----

class XmlReaderOutside : public ::testing::Test {
  protected:
    // Three files hold SECRET: as plain text, as an entity in a DTD, and as a parameter-entity
    // file. Reading any of them would let SECRET into the entity e and so into the result or the
    // message.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "xmlreaderXXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        std::ofstream(dir_ / "secret.txt") << "SECRET";
        std::ofstream(dir_ / "outside.dtd") << "<!ENTITY e \"SECRET\">";
        std::ofstream(dir_ / "param.ent") << "<!ENTITY e \"SECRET\">";
    }
    // Removes the directory and its files after each test.
    void TearDown() override { fs::remove_all(dir_); }
    std::string Url(const char* name) const { return "file://" + (dir_ / name).string(); }

    // A successful read counts as a failure and prints the markup made. A refusal passes only if
    // its message leaves out SECRET.
    static void ExpectRefused(const std::string& text) {
        try {
            const XmlDocument doc = XmlDocument::Parse(text);
            ADD_FAILURE() << "read: " << doc.Root().Markup();
        } catch (const XmlError& e) {
            EXPECT_THAT(e.what(), ::testing::Not(HasSubstr("SECRET")));
        }
    }

    fs::path dir_;
};

// The same file is named once as a file URL and once as a plain path.
TEST_F(XmlReaderOutside, ExternalEntityIsNotLoaded) {
    ExpectRefused("<!DOCTYPE a [<!ENTITY e SYSTEM \"" + Url("secret.txt") + "\">]><a>&e;</a>");
    ExpectRefused("<!DOCTYPE a [<!ENTITY e SYSTEM \"" + (dir_ / "secret.txt").string() +
                  "\">]><a>&e;</a>");
}

// The parameter entity would declare e. Left unloaded, &e; stays undefined and the text must be
// refused.
TEST_F(XmlReaderOutside, ExternalParameterEntityIsNotLoaded) {
    ExpectRefused("<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + Url("param.ent") + "\">%p;]><a>&e;</a>");
}

// Naming an external DTD is allowed by itself. A text that uses nothing from the DTD reads, while
// &e;, which only the DTD defines, is refused.
TEST_F(XmlReaderOutside, ExternalDtdIsNotLoaded) {
    ExpectRefused("<!DOCTYPE a SYSTEM \"" + Url("outside.dtd") + "\"><a>&e;</a>");
    const XmlDocument doc =
        XmlDocument::Parse("<!DOCTYPE a SYSTEM \"" + Url("outside.dtd") + "\"><a>x</a>");
    EXPECT_EQ(doc.Root().Text(), "x");
}

TEST_F(XmlReaderOutside, NetworkEntityIsNotFetched) {
    // The entity's system identifier is an http URL on the loopback address, and the text must
    // still be refused.
    ExpectRefused("<!DOCTYPE a [<!ENTITY e SYSTEM \"http://127.0.0.1:9/x\">]><a>&e;</a>");
}

// ---- the tree ----

TEST(XmlReaderTree, ChildrenInDocumentOrderWithoutBlankText) {
    // Blank-only text between children is dropped. The text holding "text" keeps its surrounding
    // line feeds and spaces, so the six children are b, the comment, that text, a, the pi and b.
    const XmlDocument doc = XmlDocument::Parse(
        "<r>\n  <b/>\n  <!--c-->\n  text\n  <a k=\"1\"/>\n  <?p d?>\n  <b/>\n</r>");
    std::vector<std::string> seen;
    for (const XmlNode n : doc.Root().Children()) {
        switch (n.Type()) {
            case XmlNodeType::Element:
                seen.push_back("<" + n.Name() + ">");
                break;
            case XmlNodeType::Text:
                seen.push_back("text:" + n.Text());
                break;
            case XmlNodeType::Comment:
                seen.push_back("comment:" + n.Text());
                break;
            case XmlNodeType::ProcessingInstruction:
                seen.push_back("pi:" + n.Name());
                break;
            case XmlNodeType::Other:
                seen.push_back("other");
                break;
        }
    }
    EXPECT_THAT(seen, ElementsAre("<b>", "comment:c", "text:\n  text\n  ", "<a>", "pi:p", "<b>"));
    EXPECT_EQ(doc.Root().ChildCount(), 6u);
    std::vector<std::string> elements;
    for (const XmlNode n : doc.Root().ChildElements()) elements.push_back(n.Name());
    EXPECT_THAT(elements, ElementsAre("b", "a", "b"));
    // ChildElementAt counts elements only, so index 1 is a. ChildAt counts every child and reaches
    // a at index 3.
    EXPECT_EQ(doc.Root().ChildElementAt(1).Attribute("k"), "1");
    EXPECT_EQ(doc.Root().ChildAt(3).Name(), "a");
    // Past the end, both return an empty node: index 6 of six children and index 3 of three
    // elements.
    EXPECT_FALSE(doc.Root().ChildAt(6));
    EXPECT_FALSE(doc.Root().ChildElementAt(3));
    EXPECT_EQ(doc.Root().ChildElementAt(1).Parent(), doc.Root());
    // The root element has no parent node.
    EXPECT_FALSE(doc.Root().Parent());
}

// Lookup is by exact, case-sensitive name, so title, Title and TITLE differ. Values come with
// references resolved, so &e; gives é in UTF-8. A prefixed attribute is found by its qualified
// name. The namespace declaration is not listed as an attribute, and Attributes() gives the rest
// in document order.
TEST(XmlReaderTree, AttributesByExactNameInOrder) {
    const XmlDocument doc = XmlDocument::Parse(
        "<!DOCTYPE r [<!ENTITY e \"&#233;\">]>"
        "<r z=\"last&amp;\" title=\"T &e;\" Title=\"other\" empty=\"\" xmlns:p=\"u\" p:q=\"pq\"/>");
    const XmlNode r = doc.Root();
    EXPECT_EQ(r.Attribute("title"), "T \xC3\xA9");
    EXPECT_EQ(r.Attribute("Title"), "other");
    EXPECT_EQ(r.Attribute("empty"), "");
    EXPECT_EQ(r.Attribute("p:q"), "pq");
    EXPECT_EQ(r.Attribute("TITLE"), std::nullopt);
    EXPECT_EQ(r.Attribute("xmlns:p"), std::nullopt);
    EXPECT_THAT(r.Attributes(),
                ElementsAre(Pair("z", "last&"), Pair("title", "T \xC3\xA9"), Pair("Title", "other"),
                            Pair("empty", ""), Pair("p:q", "pq")));
}

// Markup in the entity's replacement builds elements of its own, x and y, which come before z.
TEST(XmlReaderTree, EntityWithMarkupBuildsElements) {
    const XmlDocument doc =
        XmlDocument::Parse("<!DOCTYPE r [<!ENTITY e \"<x>1</x><y/>\">]><r>&e;<z/></r>");
    std::vector<std::string> names;
    for (const XmlNode n : doc.Root().ChildElements()) names.push_back(n.Name());
    EXPECT_THAT(names, ElementsAre("x", "y", "z"));
    EXPECT_EQ(doc.Root().FirstChildElement().Text(), "1");
}

// A default-constructed node tests false, and every accessor returns an empty value.
TEST(XmlReaderTree, EmptyNodeHasNothing) {
    const XmlNode none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.Name(), "");
    EXPECT_EQ(none.Text(), "");
    EXPECT_FALSE(none.FirstChild());
    EXPECT_EQ(none.ChildCount(), 0u);
    EXPECT_EQ(none.Attribute("x"), std::nullopt);
    EXPECT_EQ(none.Markup(), "");
}

// Markup escapes & and < > again in text, reproducing each child's source.
TEST(XmlReaderTree, MarkupOfOneNode) {
    const XmlDocument doc =
        XmlDocument::Parse("<r><number>1</number><string>a &amp; &lt;b&gt;</string></r>");
    EXPECT_EQ(doc.Root().ChildAt(0).Markup(), "<number>1</number>");
    EXPECT_EQ(doc.Root().ChildAt(1).Markup(), "<string>a &amp; &lt;b&gt;</string>");
}

TEST(XmlReaderTree, LinesForMessages) {
    const XmlDocument doc = XmlDocument::Parse("<r>\n<a/>\n\n<b/></r>");
    EXPECT_EQ(doc.Root().Line(), 1);
    EXPECT_EQ(doc.Root().ChildElementAt(1).Line(), 4);
}

TEST(XmlReaderTree, ErrorSaysWhere) {
    try {
        XmlDocument::Parse("<r>\n<a x=\"1\" x=\"2\"/></r>");
        FAIL();
    } catch (const XmlError& e) {
        EXPECT_THAT(e.what(), HasSubstr("line 2"));
    }
}

TEST(XmlReaderTree, DeepDocumentFailsWithoutCrash) {
    // The text is nested 100,000 deep and never closed; either way, reading it must end in
    // XmlError.
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    EXPECT_THROW(XmlDocument::Parse(deep), XmlError);
}

TEST(XmlReaderTree, DocumentsOutliveEachOther) {
    // Many reads on one thread share a parser context; each document stands alone.
    std::vector<XmlDocument> docs;
    for (int i = 0; i < 30000; ++i)
        docs.push_back(XmlDocument::Parse("<n" + std::to_string(i) + ">" + std::to_string(i) +
                                          "</n" + std::to_string(i) + ">"));
    // Checks every 997th document, 31 of them from 0 to 29,910, after all 30,000 exist.
    for (int i = 0; i < 30000; i += 997) {
        EXPECT_EQ(docs[i].Root().Name(), "n" + std::to_string(i));
        EXPECT_EQ(docs[i].Root().Text(), std::to_string(i));
    }
}

}  // namespace
