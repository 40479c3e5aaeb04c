// Every reader that goes through the XML reader, fed one document in each way a byte-order mark
// and an encoding declaration can meet: where they agree the document reads as in UTF-8, where
// they disagree the reader fails as for any document that is not well-formed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/movie_bridge.h"
#include "base/random_streams.h"
#include "base/utf16_order.h"
#include "cheats/core/challenge_file.h"
#include "cheats/core/cheat_file.h"
#include "cheats/core/item_pools.h"
#include "floors/core/floor_layout_file.h"
#include "floors/core/genmap_call.h"
#include "info/core/item_info.h"
#include "tests/support/builders.h"

using namespace cheats;

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ::testing::HasSubstr;

// Some readers below return a number, so their documents carry kBe in an XML comment instead; that
// way every document still holds bytes that only a right decoding reads back unchanged.
const std::string kBe = "B\xC3\xA9";  // "Bé": reads wrong in any single-byte decoding

using test_support::ReadWholeFile;

// ---- the readers ----

struct Reader {
    // Becomes the suffix of each instantiated test's name and is all that PrintTo shows, so it
    // must hold only letters, digits and underscores, as gtest requires of parameter names.
    const char* name;
    // Encode adds the declaration and the mark in front of this text, so it must not hold a
    // declaration of its own.
    std::string document;  // UTF-8, no declaration
    // What the reader made of the document that shows whether it decoded it right.
    std::function<std::string(const std::string& bytes)> read;
    // Compared with what read returns, both for the bare document and for every Encoding whose
    // agrees is true.
    std::string expected;
};

// Found by argument-dependent lookup in this namespace, so gtest prints a failing parameter by its
// name rather than as raw bytes of the struct and its std::function.
void PrintTo(const Reader& r, std::ostream* os) { *os << r.name; }

// Returns the first key of the filled map, the cheat's name in the other tests' maps. An empty map
// gives "", which never equals kBe. The tree is filled but not looked at.
std::string ReadCheats(const std::string& bytes) {
    CheatMapType map;
    std::vector<CheatTreeNode> tree;
    ReadCheatDocument(bytes, map, tree);
    return map.empty() ? "" : map.begin()->first;
}

// A document not taken as a challenge gives a fixed text, so the check fails visibly instead of
// reading a header from a document that is not one.
std::string ReadChallengeName(const std::string& bytes) {
    const ChallengeDocument doc = ChallengeDocument::FromBytes(bytes, "t.tovk");
    if (!doc.IsChallenge()) return "not a challenge";
    CHALLENGE c;
    doc.ReadHeader(c);
    return c.Name;
}

// The first pool's first item id as text, "7" for this document; an empty first pool gives "".
std::string ReadPools(const std::string& bytes) {
    const PoolSet pools = ReadPoolsText(bytes, "t.tvkpol");
    return pools[0].empty() ? "" : std::to_string(pools[0][0]);
}

// When nothing is returned, the fixed text makes the equality check fail visibly.
std::string ReadLayoutDevil(const std::string& bytes) {
    const auto layout = floors::ReadFloorLayoutText(bytes, "t.tvklvl");
    return layout ? layout->Devil : "not a layout";
}

// This reader takes a path, not bytes, so the bytes go through a fresh temporary file. mkstemp
// needs the six trailing X's and replaces them in place, which is why tmpl is passed as writable
// data.
std::string ReadDescriptions(const std::string& bytes) {
    std::string tmpl = (fs::temp_directory_path() / "descriptionsXXXXXX").string();
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    ::close(fd);
    // Binary mode writes the bytes untouched. The temporary stream is flushed and closed at the
    // end of this statement, before the reader opens the file.
    std::ofstream(tmpl, std::ios::binary) << bytes;
    std::string original, fixed;
    // The file is removed on both paths, and the error is rethrown so the test's catch still sees
    // the reader's message.
    try {
        info::ReadItemDescriptions(tmpl, original, fixed);
    } catch (...) {
        fs::remove(tmpl);
        throw;
    }
    fs::remove(tmpl);
    // Only the first output is checked; fixed is ignored.
    return original;
}

std::string ReadBallItems(const std::string& bytes) {
    const std::vector<std::string> ids = info::BallItemsFromReply(bytes);
    return ids.empty() ? "" : ids[0];
}

// "" both when the reply yields nothing and when its list is empty.
std::string ReadPoolReplyText(const std::string& bytes) {
    const auto ids = ReadPoolReply(bytes);
    return ids && !ids->empty() ? std::to_string((*ids)[0]) : "";
}

// The generator gets fresh random objects and an empty cheat map, so RoomTarget can only come from
// the request's arguments. In GenMapRequest that is the seventh number, 12.
std::string ReadGenMapTarget(const std::string& bytes) {
    MTRand main;
    RandSession session(1, 1);
    const CheatMapType cheats;
    OriginalTovikMapGen gen(main, session, cheats);
    floors::ReadGenMapArguments(bytes, gen);
    return std::to_string(gen.RoomTarget);
}

// The document element is invoke; its first child is arguments, and that one's first child is the
// string whose text is returned.
std::string ReadRequestString(const std::string& bytes) {
    const quorvane::XmlRequest request(bytes);
    return quorvane::TextOf(quorvane::Child(quorvane::Child(request.DocumentElement(), 0), 0));
}

// Ten number arguments, all 1 except index 6, which is 12: for i == 6 the loop appends
// "<number>12</number>".
std::string GenMapRequest() {
    std::string args;
    for (int i = 0; i < 10; ++i) args += "<number>" + std::to_string(i == 6 ? 12 : 1) + "</number>";
    return "<invoke name=\"genMap\" returntype=\"xml\"><!-- " + kBe + " --><arguments>" + args +
           "</arguments></invoke>";
}

// Everything up to and including the fixture's "?>" is cut, so Encode's declaration is the only
// one. If the exact devil element is missing, find gives npos and replace throws
// std::out_of_range.
std::string LayoutDocument() {
    std::string text = ReadWholeFile(fs::path(QUORVANE_FIXTURES) / "floors" / "sample.tvklvl");
    text.erase(0, text.find("?>") + 2);  // the fixture's own declaration
    const std::string devil = "<devil value=\"stan\"/>";
    text.replace(text.find(devil), devil.size(), "<devil value=\"" + kBe + "\"/>");
    return text;
}

// ItemDescriptions compares against the message ItemInfoMessage builds from the string element.
std::vector<Reader> Readers() {
    return {
        {"CheatFile", "<cheats><CHEAT><NAME>" + kBe + "</NAME></CHEAT></cheats>", ReadCheats, kBe},
        {"ChallengeFile",
         "<challenge><challengename>" + kBe + "</challengename><flags>0</flags></challenge>",
         ReadChallengeName, kBe},
        {"PoolsFile", "<pools><!-- " + kBe + " --><pool id=\"1\"><item id=\"7\"/></pool></pools>",
         ReadPools, "7"},
        {"FloorLayoutFile", LayoutDocument(), ReadLayoutDevil, kBe},
        {"ItemDescriptions",
         "<d><set><string>" + kBe + "</string></set><set><string>x</string></set></d>",
         ReadDescriptions, info::ItemInfoMessage({"<string>" + kBe + "</string>"})},
        {"BallItemsReply",
         "<array><property id=\"0\"><string>" + kBe + "</string></property></array>", ReadBallItems,
         kBe},
        {"PoolReply",
         "<array><!-- " + kBe + " --><property id=\"0\"><number>7</number></property></array>",
         ReadPoolReplyText, "7"},
        {"GenMapRequest", GenMapRequest(), ReadGenMapTarget, "12"},
        {"Request",
         "<invoke name=\"x\" returntype=\"xml\"><arguments><string>" + kBe +
             "</string></arguments></invoke>",
         ReadRequestString, kBe},
    };
}

// ---- the ways mark and declaration meet ----

enum class Mark { Utf8, Utf16LittleEndian, Utf16BigEndian };

struct Encoding {
    const char* name;
    Mark mark;
    const char* declared;  // nullptr: a declaration without an encoding
    // Picks the branch in the test: agreeing pairs must read as the bare document, the others must
    // throw.
    bool agrees;
};

// Agreeing pairs: a UTF-8 mark with no encoding or with UTF-8 in either case, a little-endian mark
// with no encoding, UTF-16 or UTF-16LE, and a big-endian mark with utf-16 or UTF-16BE; every other
// pairing disagrees.
const Encoding kEncodings[] = {
    {"Utf8MarkAlone", Mark::Utf8, nullptr, true},
    {"Utf8MarkUtf8", Mark::Utf8, "UTF-8", true},
    {"Utf8MarkUtf8LowerCase", Mark::Utf8, "utf-8", true},
    {"Utf8MarkLatin1", Mark::Utf8, "ISO-8859-1", false},
    {"Utf8MarkWindows1252", Mark::Utf8, "windows-1252", false},
    {"Utf8MarkUtf16", Mark::Utf8, "UTF-16", false},
    {"Utf16LittleEndianMarkAlone", Mark::Utf16LittleEndian, nullptr, true},
    {"Utf16LittleEndianMarkUtf16", Mark::Utf16LittleEndian, "UTF-16", true},
    {"Utf16LittleEndianMarkUtf16LE", Mark::Utf16LittleEndian, "UTF-16LE", true},
    {"Utf16LittleEndianMarkUtf8", Mark::Utf16LittleEndian, "UTF-8", false},
    {"Utf16LittleEndianMarkLatin1", Mark::Utf16LittleEndian, "ISO-8859-1", false},
    {"Utf16LittleEndianMarkUtf16BE", Mark::Utf16LittleEndian, "UTF-16BE", false},
    {"Utf16BigEndianMarkUtf16", Mark::Utf16BigEndian, "utf-16", true},
    {"Utf16BigEndianMarkUtf16BE", Mark::Utf16BigEndian, "UTF-16BE", true},
    {"Utf16BigEndianMarkUtf16LE", Mark::Utf16BigEndian, "UTF-16LE", false},
    {"Utf16BigEndianMarkWindows1252", Mark::Utf16BigEndian, "windows-1252", false},
};

// The declaration is encoded together with the document, so for UTF-16 a reader must act on the
// mark before it can read the declaration at all. EF BB BF is the UTF-8 mark; FE FF and FF FE are
// the UTF-16 big- and little-endian marks.
std::string Encode(const std::string& document, const Encoding& e) {
    const std::string text = std::string("<?xml version=\"1.0\"") +
                             (e.declared ? std::string(" encoding=\"") + e.declared + "\"" : "") +
                             "?>" + document;
    if (e.mark == Mark::Utf8) return "\xEF\xBB\xBF" + text;
    const bool big = e.mark == Mark::Utf16BigEndian;
    std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t c : quorvane::ToUtf16(text)) {
        // Each code unit is split into its two bytes and written in the mark's order. For example,
        // '<' (0x003C) becomes 3C 00 after FF FE, and 00 3C after FE FF.
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out += big ? hi : lo;
        out += big ? lo : hi;
    }
    return out;
}

class XmlReaders : public ::testing::TestWithParam<Reader> {};

// Baseline: plain UTF-8, no mark and no declaration.
TEST_P(XmlReaders, TheDocumentInUtf8WithoutAMarkReads) {
    EXPECT_EQ(GetParam().read(GetParam().document), GetParam().expected);
}

// A disagreeing pair that reads without throwing is reported together with what it read. The error
// must name both the well-formedness failure and the mark, and an exception not derived from
// std::exception leaves the test as an error.
TEST_P(XmlReaders, AMarkReadsWhereTheDeclarationAgreesAndFailsWhereItDoesNot) {
    for (const Encoding& e : kEncodings) {
        // All sixteen pairs run inside one test, so this labels each failure with its pair's name.
        SCOPED_TRACE(e.name);
        const std::string bytes = Encode(GetParam().document, e);
        if (e.agrees) {
            EXPECT_EQ(GetParam().read(bytes), GetParam().expected);
            continue;
        }
        try {
            const std::string read = GetParam().read(bytes);
            ADD_FAILURE() << "read as [" << read << "]";
        } catch (const std::exception& error) {
            EXPECT_THAT(error.what(), HasSubstr("not well-formed XML"));
            EXPECT_THAT(error.what(), HasSubstr("byte-order mark"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, XmlReaders, ::testing::ValuesIn(Readers()),
                         [](const ::testing::TestParamInfo<Reader>& info) {
                             // Gives names such as
                             // All/XmlReaders.TheDocumentInUtf8WithoutAMarkReads/CheatFile.
                             return std::string(info.param.name);
                         });

}  // namespace
