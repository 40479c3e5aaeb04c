// Item pools: the exact call texts, reading a pool reply, and the pools file's layout, reading
// rules and round trip.

#include "cheats/core/item_pools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "base/movie_bridge.h"
#include "base/xml_reader.h"
#include "cheats/core/challenge.h"

using namespace cheats;

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Folder of the challenge fixture files; the path comes from the QUORVANE_FIXTURES build macro.
const fs::path kFixtures = fs::path(QUORVANE_FIXTURES) / "challenges";

// Whatever ReadPoolsFile throws passes straight through, so the tests below can inspect the error
// and check that it names the fixture.
PoolSet ReadFixture(const std::string& name) { return ReadPoolsFile((kFixtures / name).string()); }

}  // namespace

// The call texts are compared byte for byte. The pool number is written exactly as given (3, 10)
// with no offset. Each list entry becomes a property whose id is its index, 0 then 1, and an empty
// list still writes an empty array element.
TEST(PoolCalls, GetAndSetTextsAreExact) {
    EXPECT_EQ(GetPoolCallText(3),
              "<invoke name=\"externalCallBackGetPool\" returntype=\"xml\"><arguments><number>3"
              "</number></arguments></invoke>");
    EXPECT_EQ(SetPoolCallText(3, {12, 5}),
              "<invoke name=\"externalCallBackSetPool\" returntype=\"xml\"><arguments><number>3"
              "</number><array><property id=\"0\"><number>12</number></property><property "
              "id=\"1\"><number>5</number></property></array></arguments></invoke>");
    EXPECT_EQ(SetPoolCallText(10, {}),
              "<invoke name=\"externalCallBackSetPool\" returntype=\"xml\"><arguments><number>10"
              "</number><array></array></arguments></invoke>");
}

// An ids of nullopt means the reply is turned down by returning nothing, not by throwing; name
// becomes the test name's suffix.
struct ReplyCase {
    const char* name;
    std::string reply;
    std::optional<PoolList> ids;
};

class PoolReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(PoolReplyTest, ReadsTheNumbersInOrder) {
    EXPECT_EQ(ReadPoolReply(GetParam().reply), GetParam().ids);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PoolReplyTest,
    ::testing::Values(
        ReplyCase{"TwoItems",
                  "<array><property id=\"0\"><number>12</number></property><property "
                  "id=\"1\"><number>5</number></property></array>",
                  PoolList{12, 5}},
        ReplyCase{"Empty", "<array></array>", PoolList{}},
        ReplyCase{"RootCase", "<ARRAY><p><NUMBER>7</NUMBER></p></ARRAY>", PoolList{7}},
        // Ids and property names are not looked at; other values are skipped.
        ReplyCase{"OtherValuesSkipped",
                  "<array><x id=\"9\"><string>3</string></x><y><number>4</number></y>"
                  "<z><true/></z></array>",
                  PoolList{4}},
        ReplyCase{"Truncated",
                  "<array><p><number>2.9</number></p><p><number>-2.9</number></p></array>",
                  PoolList{2, -2}},
        ReplyCase{"OutsideTheItemTable", "<array><p><number>250</number></p></array>",
                  PoolList{250}},
        ReplyCase{"NotAnArray", "<undefined/>", std::nullopt},
        ReplyCase{"NumberRoot", "<number>3</number>", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A property with no child element raises XmlError, while other child values are only skipped. A
// number that is not numeric, or that is too large for the list's type such as 1e10, raises
// EConvertError.
TEST(PoolReply, BadRepliesRaise) {
    EXPECT_THROW(ReadPoolReply("not xml"), quorvane::XmlError);
    EXPECT_THROW(ReadPoolReply("<array><property id=\"0\"/></array>"), quorvane::XmlError);
    EXPECT_THROW(ReadPoolReply("<array><p><number>abc</number></p></array>"),
                 quorvane::EConvertError);
    EXPECT_THROW(ReadPoolReply("<array><p><number>1e10</number></p></array>"),
                 quorvane::EConvertError);
}

TEST(PoolReply, AHugePoolIsRefused) {
    std::string reply = "<array>";
    // The loop runs from 0 through the limit inclusive, so it makes kMaxChallengeListEntries + 1
    // entries, one more than allowed.
    for (std::size_t i = 0; i <= kMaxChallengeListEntries; ++i)
        reply += "<p><number>1</number></p>";
    reply += "</array>";
    EXPECT_THROW(ReadPoolReply(reply), ChallengeLimitError);
}

// Pool index 0 is written with id 1 and index 9 with id 10. Every pool from 1 to 10 is written,
// and an empty one is a self-closed element. Lines end in CR LF and are indented with tabs.
TEST(PoolsFile, WriterLayout) {
    PoolSet pools;
    pools[0] = {12, 5};
    pools[9] = {198};
    EXPECT_EQ(PoolsFileText(pools),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<pools xmlns=\"0\">\r\n"
              "\t<pool id=\"1\">\r\n"
              "\t\t<item id=\"12\"/>\r\n"
              "\t\t<item id=\"5\"/>\r\n"
              "\t</pool>\r\n"
              "\t<pool id=\"2\"/>\r\n"
              "\t<pool id=\"3\"/>\r\n"
              "\t<pool id=\"4\"/>\r\n"
              "\t<pool id=\"5\"/>\r\n"
              "\t<pool id=\"6\"/>\r\n"
              "\t<pool id=\"7\"/>\r\n"
              "\t<pool id=\"8\"/>\r\n"
              "\t<pool id=\"9\"/>\r\n"
              "\t<pool id=\"10\">\r\n"
              "\t\t<item id=\"198\"/>\r\n"
              "\t</pool>\r\n"
              "</pools>\r\n");
}

// Pool k is read from the element whose id is k + 1, so every pool but index 3 must come out
// empty; the inline notes say what the fixture holds.
TEST(PoolsFile, ReadsPoolsByIdWhateverTheElementNames) {
    const PoolSet pools = ReadFixture("pools.tvkpol");
    for (std::size_t k = 0; k < pools.size(); ++k) {
        if (k == 3)
            EXPECT_THAT(pools[k], ElementsAre(12, 5, 6));  // both elements with id 4
        else
            EXPECT_THAT(pools[k], IsEmpty()) << "pool " << k + 1;  // 11 skipped
    }
}

// If the read succeeds, ADD_FAILURE records it. If it fails, the message must carry both the file
// name and the reason. Text shaped like a floor file, with a different root, is refused the same
// way.
TEST(PoolsFile, OtherRootsAreRefusedNamingTheFile) {
    for (const char* name : {"pools_wrong_root.tvkpol", "full.tovk"}) {
        try {
            ReadFixture(name);
            ADD_FAILURE() << name << " was read";
        } catch (const PoolsFileError& e) {
            EXPECT_THAT(e.what(), HasSubstr(name));
            EXPECT_THAT(e.what(), HasSubstr("no pools file"));
        }
    }
    EXPECT_THROW(ReadPoolsText("<floor xmlns=\"0\"><rooms chapter=\"1\"/></floor>", "f.tvklvl"),
                 PoolsFileError);
}

// Bad or fractional ids raise EConvertError that names the file. A truncated file and a missing
// file both surface as XmlError; a missing file has no error type of its own.
TEST(PoolsFile, BadIdsRaiseNamingTheFile) {
    for (const char* name : {"pools_bad_id.tvkpol", "pools_fraction.tvkpol"}) {
        try {
            ReadFixture(name);
            ADD_FAILURE() << name << " was read";
        } catch (const quorvane::EConvertError& e) {
            EXPECT_THAT(e.what(), HasSubstr(name));
        }
    }
    EXPECT_THROW(ReadFixture("truncated.tovk"), quorvane::XmlError);
    EXPECT_THROW(ReadFixture("missing.tvkpol"), quorvane::XmlError);
}

TEST(PoolsFile, RoundTrip) {
    PoolSet pools;
    // Pool k gets 3k entries valued k*31 + i*7 - 20. Pool 0 stays empty, pool 1 holds 11, 18, 25,
    // and the last pool reaches 441, past the item table, so that value must survive the round
    // trip too.
    for (std::size_t k = 0; k < pools.size(); ++k)
        for (std::size_t i = 0; i < k * 3; ++i)
            pools[k].push_back(static_cast<std::int32_t>(k * 31 + i * 7) - 20);
    EXPECT_EQ(ReadPoolsText(PoolsFileText(pools), "round.tvkpol"), pools);
}
