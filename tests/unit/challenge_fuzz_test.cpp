// Both file readers on thousands of mutated files: every file either reads or fails with one of
// the readers' own errors; nothing else escapes, and nothing crashes or hangs (the sanitizer
// build runs the same cases).

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "base/movie_bridge.h"
#include "base/xml_reader.h"
#include "cheats/core/challenge.h"
#include "cheats/core/challenge_file.h"
#include "cheats/core/item_pools.h"
#include "tests/support/builders.h"
#include "tests/support/challenge_record.h"

using namespace cheats;

namespace fs = std::filesystem;

namespace {

constexpr int kMutantsPerKind = 3000;

std::string Fixture(const std::string& name) {
    return test_support::ReadWholeFile(fs::path(QUORVANE_FIXTURES) / "challenges" / name);
}

// Pieces that matter to the readers: markup, entity forms, numbers at and past their ranges,
// list entries that grow lists, and declarations libxml2 must refuse or bound.
const std::vector<std::string> kTokens = {
    "<",
    ">",
    "/>",
    "</",
    "&",
    "&amp;",
    "&lt;",
    "&#0;",
    "&#x110000;",
    "\"",
    "'",
    "=",
    " ",
    "\t",
    "\r\n",
    "\xEF\xBB\xBF",
    "\xFF\xFE",
    "\xC3",
    std::string(1, '\0'),
    "-",
    "0",
    "1",
    "9",
    "1.5",
    "1e400",
    "2147483647",
    "2147483648",
    "-2147483649",
    "4294967295",
    "4294967296",
    "0x7FFFFFFF",
    "$FF",
    "NaN",
    "INF",
    "id=\"",
    "count=\"",
    "value=\"",
    "<item id=\"1\" count=\"2147483647\"/>",
    "<item id=\"7\" count=\"1000\"/>",
    "<pool id=\"3\"><item id=\"1\"/></pool>",
    "<pool id=\"99\">",
    "<cheat name=\"x\"><edit value=\"2\"/></cheat>",
    "<startupTrinkets><t index=\"1\"/></startupTrinkets>",
    "<pill id=\"0\" value=\"7\"/>",
    "<stat id=\"9\" value=\"-1\"/>",
    "<!-- c -->",
    "<![CDATA[x]]>",
    "<?pi x?>",
    "<!DOCTYPE challenge [<!ENTITY a \"aaaaaaaaaa\">]>",
    "<!DOCTYPE r [<!ENTITY a \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY b \"xxxxxxxxxxxxxxxx\">]>",
    "<!DOCTYPE r SYSTEM \"file:///etc/passwd\">",
    "&a;",
    "xmlns=\"0\"",
    "xmlns:p=\"u\" p:",
    "<?xml version=\"1.0\" encoding=\"UTF-16\"?>",
    "<?xml version=\"1.0\" encoding=\"windows-1252\"?>",
};

// Attribute values that test the conversions and the ranges.
const std::vector<std::string> kValues = {
    "",           "0",          "-1",  "1",          "5",          "9",           "10",
    "11",         "198",        "199", "2147483647", "2147483648", "-2147483648", "-2147483649",
    "4294967295", "4294967296", "1.5", "-0",         "+3",         "0x10",        "$10",
    "abc",        "1e3",        " 1",  "1 ",         "NaN",        "&amp;",       "&lt;x&gt;",
    "&#65;"};

class Mutator {
  public:
    explicit Mutator(std::uint32_t seed) : random_(seed) {}

    std::string Mutate(std::string text) {
        for (int steps = Pick(1, 3); steps > 0; --steps) {
            const std::size_t at = text.empty() ? 0 : Pick(0, static_cast<int>(text.size()));
            switch (Pick(0, 9)) {
                case 0:  // one byte changed
                    if (!text.empty())
                        text[std::min(at, text.size() - 1)] = static_cast<char>(Pick(0, 255));
                    break;
                case 1:  // a range removed
                    text.erase(at, static_cast<std::size_t>(Pick(1, 40)));
                    break;
                case 2:  // a token inserted
                    text.insert(at, Any(kTokens));
                    break;
                case 3: {  // a range repeated: longer lists, deeper nesting
                    const std::size_t length =
                        std::min<std::size_t>(text.size() - std::min(at, text.size()),
                                              static_cast<std::size_t>(Pick(1, 80)));
                    const std::string piece = text.substr(at, length);
                    for (int i = Pick(1, 30); i > 0; --i) text.insert(at, piece);
                    break;
                }
                case 4:  // cut short
                    text.resize(at);
                    break;
                case 5:
                case 6:
                case 7: {  // an attribute value or a text replaced: the file stays well-formed
                    const bool attribute = Pick(0, 1) == 0;
                    std::size_t open = text.find(attribute ? "=\"" : ">", at);
                    // A text is what follows a tag's end when no tag follows at once.
                    while (
                        !attribute && open != std::string::npos && open + 1 < text.size() &&
                        (text[open + 1] == '<' || text[open + 1] == '\r' || text[open + 1] == '\n'))
                        open = text.find('>', open + 1);
                    if (open == std::string::npos) break;
                    const std::size_t from = open + (attribute ? 2 : 1);
                    const std::size_t close = text.find(attribute ? '"' : '<', from);
                    if (close == std::string::npos) break;
                    text.replace(from, close - from, Any(kValues));
                    break;
                }
                default: {  // a whole line repeated: more list entries of the same kind
                    const std::size_t start = text.rfind('\n', at);
                    const std::size_t from = start == std::string::npos ? 0 : start + 1;
                    const std::size_t end = text.find('\n', from);
                    if (end == std::string::npos) break;
                    const std::string line = text.substr(from, end - from + 1);
                    for (int i = Pick(1, 50); i > 0; --i) text.insert(from, line);
                    break;
                }
            }
        }
        return text;
    }

  private:
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    const std::string& Any(const std::vector<std::string>& list) {
        return list[static_cast<std::size_t>(Pick(0, static_cast<int>(list.size()) - 1))];
    }
    std::mt19937 random_;
};

template <typename Read>
void Fuzz(const std::vector<std::string>& seeds, std::uint32_t seed, Read read) {
    Mutator mutator(seed);
    int read_ok = 0;
    int refused = 0;
    int malformed = 0;  // refused by the XML layer: the rest reached the file's own rules
    for (int i = 0; i < kMutantsPerKind; ++i) {
        const std::string text = mutator.Mutate(seeds[static_cast<std::size_t>(i) % seeds.size()]);
        try {
            read(text);
            ++read_ok;
        } catch (const quorvane::XmlError&) {
            ++refused;
            ++malformed;
        } catch (const quorvane::EConvertError&) {
            ++refused;
        } catch (const ChallengeLimitError&) {
            ++refused;
        } catch (const PoolsFileError&) {
            ++refused;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "unexpected " << typeid(e).name() << ": " << e.what()
                          << "\non: " << text;
        }
    }
    std::cout << read_ok << " read, " << refused << " refused, " << malformed
              << " of them as no XML\n";
    // Every outcome must be common, or the mutations are not reaching the reader's rules.
    EXPECT_GT(read_ok, kMutantsPerKind / 10);
    EXPECT_GT(refused - malformed, kMutantsPerKind / 40);
    EXPECT_GT(malformed, kMutantsPerKind / 10);
}

}  // namespace

TEST(ChallengeFuzz, MutatedChallengeFilesReadOrFailCleanly) {
    const std::vector<std::string> seeds = {Fixture("full.tovk"), Fixture("lenient_lists.tovk"),
                                            Fixture("no_namespace.tovk")};
    for (const std::string& s : seeds) ASSERT_FALSE(s.empty());
    Fuzz(seeds, 1, [](const std::string& text) {
        const ChallengeDocument doc = ChallengeDocument::FromBytes(text, "fuzz.tovk");
        CHALLENGE c;
        if (!test_support::ReadEveryPart(doc, c)) return;
        // What a read may hold is bounded, whatever the file said.
        ASSERT_LE(c.Items.size(), kMaxChallengeItems);
        ASSERT_LE(c.CheatValues.size(), kMaxChallengeListEntries);
        for (const auto& pool : c.Pools) ASSERT_LE(pool.size(), kMaxChallengeListEntries);
        // And what was read writes a file that reads back the same.
        CHALLENGE again;
        ASSERT_TRUE(test_support::ReadEveryPart(
            ChallengeDocument::FromBytes(ChallengeFileText(c, {}), "again"), again));
        EXPECT_EQ(again.Name, c.Name);
        EXPECT_EQ(again.Description, c.Description);
    });
}

TEST(ChallengeFuzz, MutatedPoolFilesReadOrFailCleanly) {
    PoolSet pools;
    for (std::size_t k = 0; k < pools.size(); ++k)
        pools[k] = {static_cast<std::int32_t>(k + 1), 12, 198};
    const std::vector<std::string> seeds = {Fixture("pools.tvkpol"), PoolsFileText(pools)};
    Fuzz(seeds, 2, [](const std::string& text) {
        const PoolSet read = ReadPoolsText(text, "fuzz.tvkpol");
        for (const PoolList& pool : read) ASSERT_LE(pool.size(), kMaxChallengeListEntries);
        EXPECT_EQ(ReadPoolsText(PoolsFileText(read), "again"), read);
    });
}

TEST(ChallengeFuzz, MutatedPoolRepliesReadOrFailCleanly) {
    using quorvane::NumberValue;
    const std::vector<std::string> seeds = {
        quorvane::ArrayValue({NumberValue(12), NumberValue(5), NumberValue(198)}),
        "<array><property id=\"0\"><number>1</number></property></array>"};
    Fuzz(seeds, 3, [](const std::string& text) {
        const auto ids = ReadPoolReply(text);
        if (ids) {
            ASSERT_LE(ids->size(), kMaxChallengeListEntries);
        }
    });
}
