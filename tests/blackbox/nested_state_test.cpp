// Nested requests that the peer sends while the host waits in one of its own movie calls, and
// that change what the running handler works on: the window grows while a screenshot reads the
// movie. Clicks and window messages sent meanwhile wait until the host is back in its event
// loop: another challenge opened while the loaded one is being applied is opened after it, and
// the pool editor's choice made while it reads a pool comes after the editor closed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "blackbox/support/peer_link.h"
#include "platform/imaging/png_codec.h"
#include "tests/support/builders.h"

namespace {

using namespace std::chrono_literals;
using blackbox::CommandOutcome;
using blackbox::PeerLink;
using blackbox::PeerMessage;
namespace fs = std::filesystem;

using test_support::Array;
using test_support::Invoke;
using test_support::Num;

std::vector<std::string> CallsTo(const std::vector<PeerMessage>& messages,
                                 const std::string& function) {
    std::vector<std::string> out;
    for (const PeerMessage& m : messages)
        if (m.kind == "call" && PeerLink::FunctionName(m.payload) == function)
            out.push_back(m.payload);
    return out;
}

// Whether the host still answers a request of its own.
bool HostAnswers(PeerLink& link) {
    return link.Request(Invoke("GetSaveName")).reply == "<string>so</string>";
}

// ---- the screenshot ----

// A screen far larger than the host's window, so that full screen grows the movie's frame.
class ScreenshotWhileTheWindowGrows : public ::testing::Test {
  protected:
    static fs::path ScreenConfig() {
        return fs::temp_directory_path() /
               ("quorvane-nested-screen-" + std::to_string(::getpid()) + ".json");
    }
    static PeerLink::Options BigScreen() {
        const fs::path config = ScreenConfig();
        std::ofstream(config) << R"({"screens": [{"name": "big", "x": 0, "y": 0, "width": 1600,)"
                              << R"( "height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96,)"
                              << R"( "dpr": 1}]})";
        PeerLink::Options options;
        options.env = {{"QT_QPA_PLATFORM", "offscreen:configfile=" + config.string()}};
        return options;
    }

    void SetUp() override {
        ASSERT_TRUE(link.Connected()) << link.HostStderr();
        ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
        const fs::path work = link.WorkDir();
        fs::create_directories(work / "Data");
        fs::create_directories(work / "Screenshots");
        // Forty icons a row; the icon of item 5 (the fifth cell) is red, the rest green.
        imaging::RgbImage sheet(40 * 50, 59);
        for (int y = 0; y < sheet.height; ++y)
            for (int x = 0; x < sheet.width; ++x) {
                std::uint8_t* p = sheet.Row(y) + x * 3;
                const bool five = x / 50 == 4;
                p[0] = five ? 255 : 0;
                p[1] = five ? 0 : 255;
                p[2] = 0;
            }
        imaging::SavePngFile((work / "Data" / "textureSheet.png").string(), sheet.View(), 1);
        link.variables["_root.colit"] = "5";
        link.variables["_root.cols.length"] = "0";
    }

    void TearDown() override {
        link.Request(Invoke("Quit"));
        EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
        fs::remove(ScreenConfig());
    }

    // The one screenshot written, read and removed.
    imaging::RgbImage TakeShot() {
        std::vector<fs::path> shots;
        for (const auto& e : fs::directory_iterator(fs::path(link.WorkDir()) / "Screenshots"))
            shots.push_back(e.path());
        if (shots.size() != 1) {
            ADD_FAILURE() << shots.size() << " screenshots written";
            return {};
        }
        imaging::RgbImage picture = imaging::LoadPngFile(shots[0].string());
        fs::remove(shots[0]);
        return picture;
    }

    static std::array<int, 3> Px(const imaging::RgbImage& img, int x, int y) {
        const std::uint8_t* p = img.Row(y) + x * 3;
        return {p[0], p[1], p[2]};
    }

    PeerLink link{BigScreen()};
};

TEST_F(ScreenshotWhileTheWindowGrows, ThePictureFitsTheFrameGrabbedAfterTheReads) {
    ASSERT_TRUE(link.Click("ShowItems1").done);
    ASSERT_TRUE(link.Click("akeScreenshot1").done) << link.HostStderr();
    const imaging::RgbImage before = TakeShot();
    ASSERT_GT(before.height, 59);

    // The movie answers the first read only after it asked for full screen.
    bool grown = false;
    link.onMessage = [&](const PeerMessage& m) {
        if (m.kind != "get" || m.payload != "_root.colit" || grown) return false;
        grown = true;
        EXPECT_TRUE(link.Request(Invoke("FullScreenToggle", "<true/>")).done);
        link.Send("value", "5");
        return true;
    };
    const CommandOutcome shot = link.Click("akeScreenshot1");
    link.onMessage = nullptr;
    ASSERT_TRUE(shot.done) << link.HostStderr();
    ASSERT_TRUE(grown);
    ASSERT_TRUE(HostAnswers(link)) << link.HostStderr();
    EXPECT_EQ(link.HostStderr().find("message:"), std::string::npos) << link.HostStderr();

    const imaging::RgbImage after = TakeShot();
    ASSERT_GT(after.height, 59);
    const int frameHeight = after.height - 59;
    EXPECT_GT(frameHeight, before.height - 59) << "the window did not grow";
    EXPECT_GT(after.width, before.width);
    // The frame (the peer's black stage) fills the picture down to one strip row of icons.
    const int right = after.width - 1;
    EXPECT_EQ(Px(after, right, 0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(Px(after, right, frameHeight - 1), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(Px(after, right, frameHeight), (std::array<int, 3>{0x28, 0x28, 0x28}));
    EXPECT_EQ(Px(after, right, after.height - 1), (std::array<int, 3>{0x28, 0x28, 0x28}));
    EXPECT_EQ(Px(after, 10, frameHeight + 10), (std::array<int, 3>{255, 0, 0})) << "item 5";
    EXPECT_EQ(Px(after, 60, frameHeight + 10), (std::array<int, 3>{0x28, 0x28, 0x28}));
}

// The same screen and icon sheet: owned ids at the 64-bit edges leave their places in the
// strip dark, and the host (built with the undefined-behaviour checks too) takes the shot.
class ScreenshotOfOwnedItems : public ScreenshotWhileTheWindowGrows {};

TEST_F(ScreenshotOfOwnedItems, IdsAtTheSixtyFourBitEdgesDrawNoIcon) {
    link.variables["_root.cols.length"] = "3";
    link.variables["_root.cols.0"] = "-9223372036854775808";
    link.variables["_root.cols.1"] = "7000000000000000000";
    link.variables["_root.cols.2"] = "5";
    ASSERT_TRUE(link.Click("ShowItems1").done);
    const CommandOutcome shot = link.Click("akeScreenshot1");
    ASSERT_TRUE(shot.done) << link.HostStderr();
    ASSERT_TRUE(HostAnswers(link)) << link.HostStderr();
    EXPECT_EQ(link.HostStderr().find("message:"), std::string::npos) << link.HostStderr();
    const imaging::RgbImage picture = TakeShot();
    ASSERT_GT(picture.height, 59);
    const int strip = picture.height - 59 + 10;
    // _root.colit (5) first, then the three of _root.cols.
    EXPECT_EQ(Px(picture, 10, strip), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(Px(picture, 60, strip), (std::array<int, 3>{0x28, 0x28, 0x28}));
    EXPECT_EQ(Px(picture, 110, strip), (std::array<int, 3>{0x28, 0x28, 0x28}));
    EXPECT_EQ(Px(picture, 160, strip), (std::array<int, 3>{255, 0, 0}));
}

// ---- the recording ----

// A person's box or file dialog runs the event loop, where the movie's requests are served: a
// Quit meanwhile closes the host and throws the rendering away while its own dialog is open.
// Stopped at once, the recording may hold no frame (a box says so) or one; once a frame is in
// the frame file, the rendering asks for a file name.
class RenderingClosedMeanwhile : public ::testing::TestWithParam<bool> {};

TEST_P(RenderingClosedMeanwhile, QuitWhileTheRenderingWaitsForAPersonEndsTheHostCleanly) {
    const bool withFrames = GetParam();
    PeerLink::Options options;
    options.env = {{"QUORVANE_UNATTENDED", "0"}};
    PeerLink link(options);
    ASSERT_TRUE(link.Connected()) << link.HostStderr();
    ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
    ASSERT_TRUE(link.Click("RecordGifAnimation1").done) << link.HostStderr();
    if (withFrames) {
        const fs::path frames = fs::path(link.WorkDir()) / "Recording.rec";
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        std::error_code ec;
        while (fs::file_size(frames, ec) == 0 || ec) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no frame was recorded";
            // The host answers while it records; each round trip lets its timer run.
            ASSERT_TRUE(HostAnswers(link)) << link.HostStderr();
        }
    }
    ASSERT_TRUE(link.Click("RecordGifAnimation1").done) << link.HostStderr();

    const auto shown = link.Expect("shown");
    ASSERT_TRUE(shown) << link.HostStderr();
    if (withFrames)
        EXPECT_EQ(*shown, "file Save Recording");
    else
        EXPECT_TRUE(*shown == "file Save Recording" ||
                    shown->rfind("box Record Gif Animation\n", 0) == 0)
            << *shown;
    link.QueueAnswer("box 6");  // "Close anyway?", asked while the rendering still runs
    link.Send("request", Invoke("Quit"));
    EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderingClosedMeanwhile, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "with_frames" : "stopped_at_once");
                         });

// ---- challenges ----

std::string ChallengeFile(const std::string& name, int flags, const std::string& parts) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<challenge>\n\t<challengename>" + name +
           "</challengename>\n\t<author>T</author>\n\t<description>x</description>\n\t<flags>" +
           std::to_string(flags) + "</flags>\n" + parts + "</challenge>\n";
}

// Ten pools, pool k holding base + k and base + 20 + k.
std::vector<int> Pool(int base, int k) { return {base + k, base + 20 + k}; }

std::string PoolsElement(int base) {
    std::string s = "\t<pools>\n";
    for (int k = 1; k <= 10; ++k) {
        s += "\t\t<pool id=\"" + std::to_string(k) + "\">";
        for (const int id : Pool(base, k)) s += "<item id=\"" + std::to_string(id) + "\"/>";
        s += "</pool>\n";
    }
    return s + "\t</pools>\n";
}

std::string StartupElement(int id, int count) {
    return "\t<startupItems><item id=\"" + std::to_string(id) + "\" count=\"" +
           std::to_string(count) + "\"/></startupItems>\n";
}

class ChallengeReplacedMeanwhile : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(link.Connected()) << link.HostStderr();
        ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
        link.frame = 1;
    }
    void TearDown() override {
        link.onCall = nullptr;
        link.Request(Invoke("Quit"));
        EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
    }

    std::string Write(const std::string& file, const std::string& text) {
        const fs::path path = fs::path(link.WorkDir()) / file;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    static std::vector<std::string> OpenShows(bool notice) {
        std::vector<std::string> shown = {"file Open Challenge", "dialog TForm19"};
        if (notice) shown.push_back("dialog TForm20");
        return shown;
    }
    // The answers of an Open of the challenge file with every offered part accepted; the
    // notice, shown at the first Open only, is confirmed.
    void QueueOpenAnswers(const std::string& path, bool notice) {
        link.QueueAnswer("file " + path);
        link.QueueAnswer("dialog\npress Button1");
        if (notice) link.QueueAnswer("dialog\npress Button1");
    }
    CommandOutcome Open(const std::string& path, bool notice) {
        QueueOpenAnswers(path, notice);
        CommandOutcome out = link.Click("OpenChallenge1");
        EXPECT_TRUE(out.done) << out.error.value_or("") << link.HostStderr();
        EXPECT_EQ(out.Shown(), OpenShows(notice));
        return out;
    }
    // The user clicks Open inside a movie call: the click is sent, and its answers queued,
    // without waiting for its done, which comes once the host is back in its event loop.
    void OpenWithoutWaiting(const std::string& path) {
        QueueOpenAnswers(path, false);
        link.Send("click", "OpenChallenge1");
    }
    // The held Open's end: what it showed, from the host's messages since `from`.
    void ExpectHeldOpenDone(std::size_t from) {
        ASSERT_TRUE(link.Expect("done")) << link.HostStderr();
        std::vector<std::string> shown;
        for (std::size_t i = from; i < link.Log().size(); ++i)
            if (link.Log()[i].kind == "shown") shown.push_back(link.Log()[i].payload);
        EXPECT_EQ(shown, OpenShows(false));
    }

    PeerLink link;
};

TEST_F(ChallengeReplacedMeanwhile, AnOpenClickedDuringStartChallengeRunsAfterIt) {
    const std::string a = Write("a.tovk", ChallengeFile("A", 0x10, PoolsElement(0)));
    const std::string b = Write("b.tovk", ChallengeFile("B", 0x10, PoolsElement(100)));
    Open(a, true);

    // Inside the first pool call the user opens B.
    bool opened = false;
    link.onCall = [&](const std::string& call) -> std::string {
        if (PeerLink::FunctionName(call) == "externalCallBackSetPool" && !opened) {
            opened = true;
            OpenWithoutWaiting(b);
        }
        return "<undefined/>";
    };
    const auto first = link.Request(Invoke("StartChallenge"));
    ASSERT_TRUE(first.done) << link.HostStderr();
    ASSERT_TRUE(opened);
    // A's pools all went out, and nothing was shown meanwhile: the Open came after.
    std::vector<std::string> poolsOfA;
    for (int k = 1; k <= 10; ++k)
        poolsOfA.push_back(Invoke("externalCallBackSetPool", Num(k) + Array(Pool(0, k))));
    EXPECT_EQ(CallsTo(first.messages, "externalCallBackSetPool"), poolsOfA);
    for (const PeerMessage& m : first.messages) EXPECT_NE(m.kind, "shown") << m.payload;
    ExpectHeldOpenDone(link.Log().size());

    const auto second = link.Request(Invoke("StartChallenge"));
    ASSERT_TRUE(second.done) << link.HostStderr();
    std::vector<std::string> expected;
    for (int k = 1; k <= 10; ++k)
        expected.push_back(Invoke("externalCallBackSetPool", Num(k) + Array(Pool(100, k))));
    EXPECT_EQ(CallsTo(second.messages, "externalCallBackSetPool"), expected);
    EXPECT_TRUE(HostAnswers(link)) << link.HostStderr();
    EXPECT_EQ(link.HostStderr().find("message:"), std::string::npos) << link.HostStderr();
}

TEST_F(ChallengeReplacedMeanwhile, AnOpenClickedDuringChallengeModeOnRunsAfterIt) {
    // A: item 28 twice as starting items, and a seed; B: item 1 once.
    const std::string a = Write(
        "a.tovk", ChallengeFile("A", 0x21, StartupElement(28, 2) + "\t<seed number=\"77\"/>\n"));
    const std::string b = Write("b.tovk", ChallengeFile("B", 0x01, StartupElement(1, 1)));
    Open(a, true);
    ASSERT_TRUE(link.Click("EnableChallengeMode1").done) << link.HostStderr();  // off

    // Switching it on again tells the movie about seeded random; meanwhile the user opens B.
    bool opened = false;
    link.onCall = [&](const std::string& call) -> std::string {
        if (PeerLink::FunctionName(call) == "externalCallBackUseControlRand" && !opened) {
            opened = true;
            OpenWithoutWaiting(b);
        }
        return "<undefined/>";
    };
    const CommandOutcome on = link.Click("EnableChallengeMode1");
    ASSERT_TRUE(on.done) << on.error.value_or("") << link.HostStderr();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(on.Shown().empty()) << "the Open ran inside the switch";
    link.onCall = nullptr;
    ExpectHeldOpenDone(link.Log().size());

    // B, opened last, has its starting items in force.
    const auto items = link.Request(Invoke("getStartupItems"));
    EXPECT_EQ(items.reply, Array({1}));
    EXPECT_TRUE(HostAnswers(link)) << link.HostStderr();
    EXPECT_EQ(link.HostStderr().find("message:"), std::string::npos) << link.HostStderr();
}

// ---- the pool editor ----

TEST_F(ChallengeReplacedMeanwhile, PoolEditorChoiceSentDuringAReadWaitsForTheEventLoop) {
    // The movie's pool k holds items k and 20 + k. While the editor reads pool 1, the peer
    // chooses pool 4 in it: that comes only once the host is back in its event loop, and the
    // answered editor has closed by then.
    bool changed = false;
    link.onCall = [&](const std::string& call) -> std::string {
        if (PeerLink::FunctionName(call) != "externalCallBackGetPool") return "<undefined/>";
        const std::size_t at = call.find("<number>") + 8;
        const int k = std::stoi(call.substr(at, call.find('<', at) - at));
        if (k == 1 && !changed) {
            changed = true;
            link.Send("window", "TForm16\nComboBox1=3");
        }
        return Array(Pool(0, k));
    };
    // Apply sends the list back for the pool the box shows.
    link.QueueAnswer("dialog\nComboBox1=0\npress Button1");
    const CommandOutcome edit = link.Click("PoolEditor1");
    ASSERT_TRUE(edit.done) << edit.error.value_or("") << link.HostStderr();
    ASSERT_TRUE(changed);
    EXPECT_EQ(
        CallsTo(edit.messages, "externalCallBackSetPool"),
        std::vector<std::string>{Invoke("externalCallBackSetPool", Num(1) + Array(Pool(0, 1)))});
    EXPECT_EQ(link.Expect("error"), "no window TForm16 is open") << link.HostStderr();
}

}  // namespace
