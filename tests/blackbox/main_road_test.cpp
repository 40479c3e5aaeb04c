// The real host driven through its movie peer as the game drives it: settings at Loaded,
// the save name and folder, a run start, random numbers, files, and quit with the settings
// written at close.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/movie_bridge.h"
#include "base/random_streams.h"
#include "blackbox/support/peer_link.h"
#include "tests/support/builders.h"

namespace {

using namespace std::chrono_literals;
using blackbox::PeerLink;
namespace fs = std::filesystem;

using test_support::Invoke;
using test_support::Num;
using test_support::Str;

using test_support::ReadWholeFile;

// Each test gets a fresh folder, handed to the host as its work folder and removed afterwards.
class MainRoad : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id in the name keeps concurrent test runs apart; remove_all first clears
        // what a run that stopped before TearDown left behind.
        work = fs::temp_directory_path() / ("quorvane-main-road-" + std::to_string(::getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
    }
    void TearDown() override { fs::remove_all(work); }
    fs::path work;
};

TEST_F(MainRoad, ARunAsTheGamePlaysIt) {
    // The settings use CRLF line ends. The [Mine] section is checked after quit to still stand in
    // the file the host rewrites, and Seed=42 is the seed the random-number checks below rebuild.
    std::ofstream(work / "QVSettings.ini", std::ios::binary)
        << "[SeedSettings]\r\nUseSeed=1\r\nSeed=42\r\n[Fixes]\r\nFixHabit=1\r\n[Mine]\r\nKeep="
           "me\r\n";
    // The text holds XML-special characters and lacks a final line end: LoadFile's reply is
    // expected escaped and ending in CRLF.
    std::ofstream(work / "in.txt", std::ios::binary) << "first <line> & more\r\nsecond";
    // This file exists only so DeleteFile has something to remove.
    std::ofstream(work / "gone.txt", std::ios::binary) << "x";

    PeerLink::Options options;
    options.workDir = work.string();
    PeerLink link(options);
    ASSERT_TRUE(link.Connected()) << link.HostStderr();
    ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
    // NewStart reads _root.chaps as the floor; 2 makes the stream numbers below follow the floor-2
    // rule.
    link.variables["_root.chaps"] = "2";

    // Loaded applies the stored options through their handlers: the same calls as a click.
    auto loaded = link.Request(Invoke("Loaded"));
    ASSERT_TRUE(loaded.done) << link.HostStderr();
    // Loaded gives no reply; its effect is only the calls it sends to the movie, compared in order
    // below.
    EXPECT_FALSE(loaded.reply);
    std::vector<std::string> calls;
    for (const auto& m : loaded.messages)
        if (m.kind == "call") calls.push_back(m.payload);
    EXPECT_EQ(
        calls,
        (std::vector<std::string>{
            "<invoke name=\"externalCallBackFixFlags\" returntype=\"xml\"><arguments><number>3"
            "</number><true/></arguments></invoke>",
            "<invoke name=\"externalCallBackUseControlRand\" "
            "returntype=\"xml\"><arguments><number>1"
            "</number></arguments></invoke>"}));

    EXPECT_EQ(link.Request(Invoke("GetSaveName")).reply, Str("so"));
    // The expected application path is the host binary's folder with links resolved and a trailing
    // slash.
    const std::string folder = fs::canonical(QUORVANE_HOST).parent_path().string() + "/";
    EXPECT_EQ(link.Request(Invoke("GetApplicationPath")).reply, Str(folder));

    // A new run: the floor is read, the streams reseeded with the stored seed, banner and status
    // shown.
    auto start = link.Request(Invoke("NewStart", "<true/>"));
    ASSERT_TRUE(start.done);
    std::vector<std::string> texts;
    bool readFloor = false;
    for (const auto& m : start.messages) {
        if (m.kind == "get" && m.payload == "_root.chaps") readFloor = true;
        if (m.kind == "call") texts.push_back(m.payload);
    }
    EXPECT_TRUE(readFloor);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("<string>Quorvane 0.9</string>"), std::string::npos);
    EXPECT_NE(texts[1].find("<string>Seed: 42; </string>"), std::string::npos);

    // Random numbers from the streams of seed 42: s below 5 on floor 2 is stream 20 + s.
    RandSession expected(2000, 42);
    // Each draw takes the next number y of the expected stream and expects IRnd(n, s) to be (y *
    // n) >> 32, always below n: y = 2^31 with n = 100 gives 50. The host's streams advance with
    // each call, so the order of calls here must match the host's.
    auto irnd = [&](int n, int s, int stream) {
        const std::uint32_t y = expected.Stream(stream).Next();
        EXPECT_EQ(
            link.Request(Invoke("IRnd", Num(std::to_string(n)) + Num(std::to_string(s)))).reply,
            Num(std::to_string((static_cast<std::uint64_t>(y) * n) >> 32)))
            << "n=" << n << " s=" << s;
    };
    // s = 1 on floor 2 is stream 21; the second call takes that stream's next number.
    irnd(100, 1, 21);
    irnd(100, 1, 21);
    irnd(6, 7, 7);
    irnd(1000, 30, 230);
    irnd(1, 3, 23);
    // FRnd divides the next number of its stream by 2^32, giving a value in [0, 1); FormatFloat
    // sets the text compared.
    const std::uint32_t y = expected.Stream(50).Next();
    EXPECT_EQ(link.Request(Invoke("FRnd", Num("50"))).reply,
              Num(quorvane::FormatFloat(y / 4294967296.0)));
    // FRnd(4) draws from stream 24, following the same 20 + s rule for s below 5.
    const std::uint32_t y2 = expected.Stream(24).Next();
    EXPECT_EQ(link.Request(Invoke("FRnd", Num("4"))).reply,
              Num(quorvane::FormatFloat(y2 / 4294967296.0)));

    // Files named by the movie.
    EXPECT_EQ(link.Request(Invoke("LoadFile", Str((work / "in.txt").string()))).reply,
              Str("first &lt;line&gt; &amp; more\r\nsecond\r\n"));
    // A missing file gets no reply.
    EXPECT_FALSE(link.Request(Invoke("LoadFile", Str((work / "missing.txt").string()))).reply);
    auto saved =
        link.Request(Invoke("SaveFile", Str((work / "out.txt").string()) + Str("a&amp;b\nc&lt;d")));
    EXPECT_TRUE(saved.done);
    EXPECT_FALSE(saved.reply);
    // SaveFile unescapes the text and ends every line, the last included, with CRLF.
    EXPECT_EQ(ReadWholeFile(work / "out.txt"), "a&b\r\nc<d\r\n");
    EXPECT_TRUE(link.Request(Invoke("DeleteFile", Str((work / "gone.txt").string()))).done);
    EXPECT_FALSE(fs::exists(work / "gone.txt"));

    link.Request(Invoke("Quit"));
    EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
    // No "message:" line means the host showed no error box during the whole run.
    EXPECT_EQ(link.HostStderr().find("message:"), std::string::npos) << link.HostStderr();

    // The settings are written at close, so they are read only after the host has exited.
    const std::string ini = ReadWholeFile(work / "QVSettings.ini");
    for (const char* line :
         {"[Mine]\r\nKeep=me", "FixHabit=1", "UseSeed=1", "Seed=42", "ReSeedOnDie=0",
          "GifRecRecordDelay=33", "ShowChallangeWarning=1", "Use2ndSave=0"})
        EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;
}

TEST_F(MainRoad, BadRequestsShowOneMessageAndTheHostGoesOn) {
    PeerLink::Options options;
    options.workDir = work.string();
    PeerLink link(options);
    ASSERT_TRUE(link.Connected());
    ASSERT_TRUE(link.Expect("load"));
    // "ten" is no number: the request gets no reply, and the stderr check below expects the
    // message for it.
    auto bad = link.Request(Invoke("IRnd", Num("ten") + Num("1")));
    EXPECT_TRUE(bad.done);
    EXPECT_FALSE(bad.reply);
    // A cut-off invoke and text that is not XML follow; the test then checks only that GetSaveName
    // still answers.
    link.Request("<invoke name=\"IRnd");
    link.Request("not xml at all");
    EXPECT_EQ(link.Request(Invoke("GetSaveName")).reply, Str("so"));
    link.Request(Invoke("Quit"));
    EXPECT_EQ(link.WaitHostExit(15s), 0);
    const std::string err = link.HostStderr();
    EXPECT_NE(
        err.find("message: Thornwake CNF Quorvane: 'ten' is not a valid floating point value."),
        std::string::npos)
        << err;
}

}  // namespace
