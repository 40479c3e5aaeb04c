// Mutated documents through the XML reader, a bounded number per run: every text either fails
// with XmlError or gives a tree that can be walked and that reads back the same from its own
// markup; and the reader that streams child by child takes exactly the texts the tree reader
// takes, with the same children.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/movie_bridge.h"
#include "base/xml_reader.h"
#include "tests/support/builders.h"

using namespace quorvane;
namespace fs = std::filesystem;

namespace {

// Both tests use this many inputs; the thresholds at their ends are fractions of it.
constexpr int kInputs = 20000;

// The seeds are built calls, hand-written documents and three fixture files from the `cheats`
// fixtures.
std::vector<std::string> Seeds() {
    std::vector<std::string> seeds = {
        CallText("genMap",
                 {NumberValue(0), NumberValue(2), ArrayValue({NumberValue(3), NumberValue(7)}),
                  TrueValue(), NumberValue(35), FalseValue(), NumberValue(44), NumberValue(1),
                  FalseValue(), NumberValue(5)}),
        CallText("CreateProcess", std::vector<std::string>(8, StringValue("a &amp;amp; b"))),
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><c><CHEAT><NAME>Caf\xE9</NAME>"
        "<EDIT title=\"t\" default=\"1\"><TARGET affect=\"0\" startat=\"$4\" type=\"SI32\"/>"
        "</EDIT></CHEAT></c>",
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?><c a='\x80' b=\"&quot;\">x\x96y</c>",
        "<!DOCTYPE r [<!ENTITY e \"<b>&#38;#38;</b>\"><!ENTITY f \"&e;&e;\">]><r k=\"&f;\">"
        "&f;<!--c--><?p q?><![CDATA[<&>]]></r>",
        "<challenge xmlns=\"0\">\n\t<challengename>a &amp;lt;b&amp;gt;</challengename>\n\t"
        "<startupTrinkets>\n\t\t<trinket index=\"1\"/>\n\t\t<trinket index=\"2\"/>\n\t"
        "</startupTrinkets>\n</challenge>\n",
        "<p:r xmlns:p=\"urn:x\" p:a=\"1\"><p:s/><t xml:lang=\"en\">\r\n text \r\n</t></p:r>"};
    for (const char* name : {"groups.xml", "utf16.xml", "records.xml"}) {
        seeds.push_back(test_support::ReadWholeFile(fs::path(QUORVANE_FIXTURES) / "cheats" / name));
    }
    return seeds;
}

// Pieces of markup, entities and raw bytes that `Mutator` inserts whole.
const std::vector<std::string> kPieces = {"<",
                                          ">",
                                          "/>",
                                          "</",
                                          "&",
                                          "&amp;",
                                          "&#",
                                          "&#x",
                                          ";",
                                          "\"",
                                          "'",
                                          "=",
                                          "<!--",
                                          "-->",
                                          "<?",
                                          "?>",
                                          "<![CDATA[",
                                          "]]>",
                                          "<a>",
                                          "</a>",
                                          " x=\"1\"",
                                          "<!DOCTYPE r [",
                                          "]>",
                                          "<!ENTITY e \"&e;\">",
                                          "&e;",
                                          "%",
                                          "\xC3",
                                          "\xA9",
                                          "\xFF\xFE",
                                          "\xEF\xBB\xBF",
                                          std::string(1, '\0'),
                                          "\x01",
                                          "\x80",
                                          "xmlns:",
                                          "<?xml version=\"1.0\" encoding=\"UTF-16\"?>",
                                          "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"};

// Applies one to three random edits to a seed. With a fixed seed, `std::mt19937` gives the same
// inputs on every run.
class Mutator {
  public:
    explicit Mutator(unsigned seed) : rng_(seed) {}
    // Returns 0 for n of 0, so no remainder by zero is taken.
    std::size_t Pick(std::size_t n) { return n == 0 ? 0 : rng_() % n; }
    std::string Mutate(std::string t) {
        const int edits = 1 + static_cast<int>(Pick(3));
        for (int e = 0; e < edits; ++e) {
            // Any position from 0 to `t.size()` inclusive, so edits can also land at the end.
            const std::size_t at = Pick(t.size() + 1);
            switch (Pick(7)) {
                case 0:
                    t.erase(at, 1 + Pick(8));
                    break;
                case 1:
                    t.insert(at, kPieces[Pick(kPieces.size())]);
                    break;
                case 2:
                    t.insert(at, 1, static_cast<char>(rng_()));
                    break;
                case 3:
                    t.resize(at);
                    break;
                case 4: {  // a stretch repeated, as in two roots or a repeated attribute
                    // `at` is never past the end, so `t.size() - at` cannot wrap; up to 40 bytes
                    // are copied in place after themselves.
                    const std::size_t len = Pick(std::min<std::size_t>(40, t.size() - at) + 1);
                    t.insert(at, t.substr(at, len));
                    break;
                }
                case 5:
                    // Flips one bit of one byte.
                    if (!t.empty()) t[Pick(t.size())] ^= static_cast<char>(1u << Pick(8));
                    break;
                default:
                    if (!t.empty()) t[Pick(t.size())] = static_cast<char>(rng_());
            }
        }
        return t;
    }

  private:
    std::mt19937 rng_;
};

// The tree as text: kinds, names, attributes and texts, adjacent texts joined (serialising
// may join them). Walked without recursion.
std::string Canonical(XmlNode root) {
    // Walks the tree with an explicit stack of frames, so a deeply nested input cannot overflow
    // the call stack.
    std::string out;
    struct Frame {
        XmlNode node;
        bool closing;
    };
    std::vector<Frame> stack = {{root, false}};
    bool lastWasText = false;
    while (!stack.empty()) {
        const Frame f = stack.back();
        stack.pop_back();
        if (f.closing) {
            out += "}";
            lastWasText = false;
            continue;
        }
        const XmlNode n = f.node;
        switch (n.Type()) {
            case XmlNodeType::Element: {
                out += "E(" + n.Name();
                for (const auto& [name, value] : n.Attributes()) out += " " + name + "=" + value;
                out += "){";
                lastWasText = false;
                // The closing frame goes under the children, so `}` is written after all of them.
                stack.push_back({n, true});
                std::vector<XmlNode> children;
                for (const XmlNode c : n.Children()) children.push_back(c);
                // Children are pushed in reverse, so the first child is popped first.
                for (auto it = children.rbegin(); it != children.rend(); ++it)
                    stack.push_back({*it, false});
                break;
            }
            case XmlNodeType::Text:
                // Only the first text of a run gets `T:`, so `a` followed by `b` gives `T:ab`
                // either way.
                out += (lastWasText ? "" : "T:") + n.Text();
                lastWasText = true;
                break;
            case XmlNodeType::Comment:
                out += "C:" + n.Text() + ";";
                lastWasText = false;
                break;
            case XmlNodeType::ProcessingInstruction:
                out += "P:" + n.Name() + ";";
                lastWasText = false;
                break;
            case XmlNodeType::Other:
                ADD_FAILURE() << "a node of no known kind in the tree";
                break;
        }
    }
    return out;
}

TEST(XmlReaderFuzz, MutatedDocumentsFailCleanlyOrReadBackTheSame) {
    const std::vector<std::string> seeds = Seeds();
    // The fixed seed lets a failing input number be reproduced.
    Mutator m(9002);
    int read = 0, failed = 0;
    for (int i = 0; i < kInputs; ++i) {
        const std::string text = m.Mutate(seeds[m.Pick(seeds.size())]);
        std::optional<XmlDocument> doc;
        try {
            doc.emplace(XmlDocument::Parse(text));
        } catch (const XmlError& e) {
            ++failed;
            // A rejected text must fail with this message and nothing else.
            ASSERT_NE(std::string(e.what()).find("not well-formed XML"), std::string::npos)
                << e.what();
            continue;
        }
        ++read;
        const XmlNode root = doc->Root();
        ASSERT_TRUE(root.IsElement());
        ASSERT_FALSE(root.Parent());
        const std::string canonical = Canonical(root);
        // The tree is written back out and read again; both canonical forms must match.
        const std::string markup = root.Markup();
        try {
            const XmlDocument again = XmlDocument::Parse(markup);
            ASSERT_EQ(Canonical(again.Root()), canonical) << "input " << i << ": " << text;
        } catch (const XmlError& e) {
            FAIL() << "input " << i << ": its own markup does not read: " << e.what() << "\n"
                   << markup;
        }
    }
    // Both outcomes are exercised.
    EXPECT_GT(read, kInputs / 40);
    // With 20000 inputs, more than 500 must be read and more than 10000 rejected.
    EXPECT_GT(failed, kInputs / 2);
}

// Its children as the streamed reader hands them over (blank text dropped as Parse drops it),
// or its error.
struct Streamed {
    bool read = false;
    std::string root;
    std::vector<std::string> children;
    std::string error;
};
// Records the root's name and each child's canonical form, or the error text if reading fails.
Streamed Stream(const std::string& text) {
    Streamed s;
    try {
        StreamXmlChildren(
            text,
            [&](XmlNode root) {
                s.root = root.Name();
                return true;
            },
            [&](XmlNode child) {
                s.children.push_back(Canonical(child));
                return true;
            });
        s.read = true;
    } catch (const XmlError& e) {
        s.error = e.what();
    }
    return s;
}

TEST(XmlReaderFuzz, MutatedDocumentsGetOneVerdictFromBothReaders) {
    const std::vector<std::string> seeds = Seeds();
    Mutator m(4711);
    int read = 0;
    for (int i = 0; i < kInputs; ++i) {
        const std::string text = m.Mutate(seeds[m.Pick(seeds.size())]);
        // Each text goes through both readers, and one verdict is expected from both.
        const Streamed streamed = Stream(text);
        try {
            const XmlDocument doc = XmlDocument::Parse(text);
            ASSERT_TRUE(streamed.read) << "input " << i << " only the tree reader takes ("
                                       << streamed.error << "): " << text;
            ++read;
            std::vector<std::string> children;
            for (const XmlNode c : doc.Root().ChildElements()) children.push_back(Canonical(c));
            EXPECT_EQ(streamed.root, doc.Root().Name()) << "input " << i;
            // The streamed children must match the root's child elements, in the same order.
            EXPECT_EQ(streamed.children, children) << "input " << i << ": " << text;
        } catch (const XmlError& e) {
            ASSERT_FALSE(streamed.read) << "input " << i << " only the streamed reader takes ("
                                        << e.what() << "): " << text;
        }
    }
    EXPECT_GT(read, kInputs / 40);
}

}  // namespace
