// Floors from the real host through its movie peer: seeded floors replay, unseeded ones differ.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "blackbox/support/peer_link.h"
#include "tests/support/builders.h"

namespace {

using namespace std::chrono_literals;
using blackbox::PeerLink;
namespace fs = std::filesystem;

using test_support::Num;

// Each call of FloorsOfOneRun starts a fresh host in its own work directory, with a settings file
// that turns the seed option on or off. It sends Loaded and NewStart, then asks for three floors
// with genMap, the third with its xl flag true. ExpectFloorShape checks the shape of each reply.
// The test requires the same reply lists for an equal seed and different lists for another seed or
// when unseeded.
std::string GenMap(int floor, int target, bool xl) {
    return "<invoke name=\"genMap\" returntype=\"xml\"><arguments>" + Num(1) + Num(floor) +
           "<array><property id=\"0\"><number>2</number></property></array><false/>" + Num(35) +
           (xl ? "<true/>" : "<false/>") + Num(target) + Num(0) + "<false/>" + Num(0) +
           "</arguments></invoke>";
}

// Starts a host whose settings hold the seed option, starts a run and asks for three floors.
std::vector<std::string> FloorsOfOneRun(bool seeded, int seed) {
    // The pid, the seed and "s" or "u" go into the name, so each run gets its own directory, e.g.
    // "quorvane-floors-1234-4242s".
    const fs::path work =
        fs::temp_directory_path() / ("quorvane-floors-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(seed) + (seeded ? "s" : "u"));
    fs::remove_all(work);
    fs::create_directories(work);
    // The settings file is written before the link starts the host, so the seed option is already
    // there when the host reads it.
    std::ofstream(work / "QVSettings.ini")
        << "[SeedSettings]\r\nUseSeed=" << (seeded ? 1 : 0) << "\r\nSeed=" << seed << "\r\n";
    std::vector<std::string> replies;
    {
        PeerLink::Options options;
        options.workDir = work.string();
        PeerLink link(options);
        EXPECT_TRUE(link.Connected());
        EXPECT_TRUE(link.Expect("load"));
        link.variables["_root.chaps"] = "1";
        link.Request("<invoke name=\"Loaded\" returntype=\"xml\"></invoke>");
        link.Request(
            "<invoke name=\"NewStart\" returntype=\"xml\"><arguments><true/></arguments></invoke>");
        for (const std::string& r :
             {GenMap(1, 10, false), GenMap(2, 12, false), GenMap(3, 12, true)}) {
            auto outcome = link.Request(r);
            EXPECT_TRUE(outcome.done) << link.HostStderr();
            // A request that fails stores an empty reply, so every run still yields three entries
            // and the comparisons still run.
            replies.push_back(outcome.reply.value_or(""));
        }
        link.Request("<invoke name=\"Quit\" returntype=\"xml\"></invoke>");
        EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
    }
    fs::remove_all(work);
    return replies;
}

void ExpectFloorShape(const std::string& reply, bool xl) {
    ASSERT_EQ(reply.rfind("<array><property id=\"0\"><array>", 0), 0u) << reply;
    int cells = 0;
    for (std::size_t at = reply.find("<property id=\""); at != std::string::npos;
         at = reply.find("<property id=\"", at + 1))
        ++cells;
    // The outer property plus the 80 and 20 inner ones: 101 openings of "<property id=".
    EXPECT_EQ(cells, 1 + 80 + 20);
    EXPECT_NE(reply.find("<property id=\"1\"><number>35</number></property><property "
                         "id=\"2\"><number>35</number>"),
              std::string::npos);
    EXPECT_EQ(reply.find("<property id=\"6\"><undefined/></property>") != std::string::npos, !xl);
    // The prefix assert above means the reply is at least 8 bytes long, so this substr stays in
    // range.
    EXPECT_EQ(reply.substr(reply.size() - 8), "</array>");
}

TEST(FloorsThroughThePeer, SeededFloorsReplayAndUnseededOnesDiffer) {
    const auto first = FloorsOfOneRun(true, 4242);
    const auto again = FloorsOfOneRun(true, 4242);
    const auto other = FloorsOfOneRun(true, 4243);
    ASSERT_EQ(first.size(), 3u);
    // Only index 2, the floor asked for with xl true, is checked as xl.
    for (std::size_t i = 0; i < first.size(); ++i) ExpectFloorShape(first[i], i == 2);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);

    const auto u1 = FloorsOfOneRun(false, 4242);
    const auto u2 = FloorsOfOneRun(false, 4242);
    for (std::size_t i = 0; i < u1.size(); ++i) ExpectFloorShape(u1[i], i == 2);
    EXPECT_NE(u1, u2);  // MainRand is seeded from the clock: three floors in a row never all match
}

}  // namespace
