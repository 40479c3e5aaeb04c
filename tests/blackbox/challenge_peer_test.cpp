// The real host's challenge commands driven from the movie peer: the live set-up is saved as a
// challenge, changed, opened again with every part accepted, challenge mode is switched off and
// on, and the next run start carries the challenge's seed, character, stats, pills, colour and
// pools. A challenge opened and saved again keeps its trinkets, and the window's caption
// follows the mode when a save command switches it off.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/utf16_order.h"
#include "blackbox/support/peer_link.h"
#include "blackbox/support/x_display.h"
#include "items/core/item_table.h"
#include "tests/support/builders.h"

namespace {

using namespace std::chrono_literals;
using blackbox::CommandOutcome;
using blackbox::PeerLink;
namespace fs = std::filesystem;

using test_support::Array;
using test_support::Invoke;
using test_support::Num;

using test_support::ReadWholeFile;

// The row an item stands in while the starting-items list is sorted by name, as it is at first.
int RowOf(const std::string& name) {
    std::vector<std::string> names = ItemNames;
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return quorvane::CompareUtf16(a, b) < 0;
    });
    return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
}

// The movie's pools as the peer keeps them: pool k holds k and 100 + k.
std::vector<int> MoviePool(int k) { return {k, 100 + k}; }

std::vector<std::string> Calls(const std::vector<blackbox::PeerMessage>& messages) {
    std::vector<std::string> out;
    for (const auto& m : messages)
        if (m.kind == "call") out.push_back(m.payload);
    return out;
}

class ChallengesThroughThePeer : public ::testing::Test {
  protected:
    static PeerLink::Options WithCheats() {
        // The sample cheats of the stand-in loader movie, whose image the host loads.
        const fs::path work =
            fs::temp_directory_path() / ("quorvane-challenges-" + std::to_string(::getpid()));
        fs::remove_all(work);
        fs::create_directories(work / "Cheats");
        fs::copy_file(
            fs::path(QUORVANE_FIXTURES) / ".." / ".." / "demo" / "Cheats" / "StandInCheats.xml",
            work / "Cheats" / "StandInCheats.xml");
        PeerLink::Options options;
        options.workDir = work.string();
        return options;
    }

    void SetUp() override {
        ASSERT_TRUE(link.Connected()) << link.HostStderr();
        ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
        link.frame = 1;
        link.variables["_root.skiner"] = "3";
        link.variables["_root.mhp"] = "3";
        link.variables["_root.ups.15"] = "0";
        link.onCall = [](const std::string& call) -> std::string {
            if (PeerLink::FunctionName(call) != "externalCallBackGetPool") return "<undefined/>";
            const std::size_t at = call.find("<number>") + 8;
            return Array(MoviePool(std::stoi(call.substr(at, call.find('<', at) - at))));
        };
    }
    void TearDown() override {
        link.Request(Invoke("Quit"));
        EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
        fs::remove_all(link.WorkDir());
    }

    void Done(const CommandOutcome& out, const std::vector<std::string>& shown) {
        ASSERT_TRUE(out.done) << out.error.value_or("") << link.HostStderr();
        EXPECT_EQ(out.Shown(), shown);
    }

    PeerLink link{WithCheats()};
};

TEST_F(ChallengesThroughThePeer, SavedChallengeOpensAgainAndGovernsTheNextRun) {
    // ---- the live set-up ----
    const std::string belt = std::to_string(RowOf("The Belt"));
    link.QueueAnswer("dialog\nListView1=" + belt + "\nUpDown1=2\nListView1.check=" + belt +
                     ":1\nComboBox1=1\npress Button1");
    Done(link.Click("EditStartingItems1"), {"dialog TForm2"});
    link.QueueAnswer("dialog\nUpDown1=4242\npress Button1");
    Done(link.Click("EditSeed1"), {"dialog TForm7"});
    link.QueueAnswer("colour #FF0000");
    Done(link.Click("SetColor1"), {});
    Done(link.Click("EditCheats1"), {});
    // Node 1 is "Infinite Health" (node 0 is its group); pill 1 "Puberty" and two stats.
    Done(link.Window("TForm5", "TreeView1.check=1:1\nComboBox1=2\nUpDown1=6\nUpDown4=-7"), {});

    // ---- save ----
    const fs::path saved = fs::path(link.WorkDir()) / "peer run";
    link.QueueAnswer(
        "dialog\nLabeledEdit1=Peer <run>\nLabeledEdit2=Tester\noptIncludeStartup=1\n"
        "optIncludeCheats=1\noptIncludePills=1\noptIncludeStats=1\noptIncludePools=1\n"
        "optIncludeSeed=1\noptIncludeColor=1\noptIncludeSkin=1\npress Button1");
    link.QueueAnswer("file " + saved.string());
    const CommandOutcome save = link.Click("SaveChallenge1");
    Done(save, {"dialog TForm19", "file Save Challenge"});
    const std::string file = ReadWholeFile(saved.string() + ".tovk");
    EXPECT_NE(file.find("<challengename>Peer &amp;lt;run&amp;gt;</challengename>"),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("<flags>255</flags>"), std::string::npos) << file;
    EXPECT_NE(file.find("<item id=\"28\" count=\"2\"/>"), std::string::npos) << file;
    EXPECT_NE(file.find("<cheat name=\"Infinite Health\"/>"), std::string::npos) << file;
    EXPECT_NE(file.find("<skin number=\"3\"/>"), std::string::npos) << file;

    // ---- the set-up changes meanwhile ----
    Done(link.Window("TForm5", "press Button24\nComboBox1=0\nUpDown1=0\nUpDown4=0"), {});
    link.QueueAnswer("dialog\nUpDown1=1\npress Button1");
    Done(link.Click("EditSeed1"), {"dialog TForm7"});
    link.variables["_root.skiner"] = "1";

    // ---- open, every offered box left checked, and the notice ----
    link.QueueAnswer("file " + saved.string() + ".tovk");
    link.QueueAnswer("dialog\npress Button1");
    link.QueueAnswer("dialog\npress Button1");
    const CommandOutcome open = link.Click("OpenChallenge1");
    Done(open, {"file Open Challenge", "dialog TForm19", "dialog TForm20"});
    // Seeded random and custom starting items come on; nothing of the run start is sent yet.
    EXPECT_EQ(Calls(open.messages),
              std::vector<std::string>{Invoke("externalCallBackUseControlRand", Num("1"))});

    // ---- challenge mode off and on again by hand ----
    const CommandOutcome off = link.Click("EnableChallengeMode1");
    Done(off, {});
    EXPECT_EQ(Calls(off.messages),
              std::vector<std::string>{Invoke("externalCallBackUseControlRand", Num("0"))});
    const CommandOutcome on = link.Click("EnableChallengeMode1");
    Done(on, {});
    EXPECT_EQ(Calls(on.messages),
              std::vector<std::string>{Invoke("externalCallBackUseControlRand", Num("1"))});

    // ---- the next run start ----
    const auto start = link.Request(Invoke("NewStart", "<true/>"));
    ASSERT_TRUE(start.done);
    const auto startCalls = Calls(start.messages);
    ASSERT_EQ(startCalls.size(), 3u);
    EXPECT_EQ(startCalls[0],
              Invoke("externalCallBackSetGlobal", "<string>skiner</string>" + Num("3")));
    EXPECT_NE(startCalls[2].find("Challenge Mode: ON; Seed: 4242; Cheats: ON; Starting Items: ON"),
              std::string::npos)
        << startCalls[2];

    const auto items = link.Request(Invoke("getStartupItems"));
    EXPECT_EQ(items.reply, Array({28, 28}));
    EXPECT_EQ(Calls(items.messages),
              std::vector<std::string>{Invoke("externalCallBackTrinkets", Num("29"))});

    const auto challenge = link.Request(Invoke("StartChallenge"));
    ASSERT_TRUE(challenge.done);
    std::vector<std::string> expected = {
        Invoke("externalCallBackStats", Num("2") + Num("3")),   // six containers, three held
        Invoke("externalCallBackStats", Num("3") + Num("-7")),  // luck
        Invoke("externalCallBackSetColor", Num("1") + Num("0") + Num("0")),
    };
    for (int k = 1; k <= 10; ++k) {
        const auto ids = MoviePool(k);
        expected.push_back(Invoke("externalCallBackSetPool", Num(std::to_string(k)) + Array(ids)));
    }
    EXPECT_EQ(Calls(challenge.messages), expected);
    EXPECT_EQ(link.variables["_root.piller.1"], "2");
    EXPECT_EQ(link.HostStderr().find("message:"), std::string::npos) << link.HostStderr();
}

// A challenge with starting trinkets 3 ("Push Pin") and 0, opened and saved again without the
// starting-items dialog ever being shown: the file keeps the trinkets in force.
TEST_F(ChallengesThroughThePeer, SavingAnOpenedChallengeKeepsItsTrinkets) {
    const fs::path opened = fs::path(link.WorkDir()) / "pinned.tovk";
    std::ofstream(opened, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<challenge>\n"
           "\t<challengename>Pinned</challengename>\n\t<author>T</author>\n"
           "\t<description>x</description>\n\t<flags>1</flags>\n"
           "\t<startupItems>\n\t\t<item id=\"28\" count=\"1\"/>\n\t</startupItems>\n"
           "\t<startupTrinkets>\n\t\t<trinket index=\"3\"/>\n\t\t<trinket index=\"0\"/>\n"
           "\t</startupTrinkets>\n</challenge>\n";
    link.QueueAnswer("file " + opened.string());
    link.QueueAnswer("dialog\npress Button1");
    link.QueueAnswer("dialog\npress Button1");
    Done(link.Click("OpenChallenge1"), {"file Open Challenge", "dialog TForm19", "dialog TForm20"});
    const auto items = link.Request(Invoke("getStartupItems"));
    EXPECT_EQ(items.reply, Array({28}));
    EXPECT_EQ(Calls(items.messages),
              std::vector<std::string>{Invoke("externalCallBackTrinkets", Num("31"))});

    const fs::path saved = fs::path(link.WorkDir()) / "again.tovk";
    link.QueueAnswer("dialog\nLabeledEdit1=Again\noptIncludeStartup=1\npress Button1");
    link.QueueAnswer("file " + saved.string());
    Done(link.Click("SaveChallenge1"), {"dialog TForm19", "file Save Challenge"});
    const std::string file = ReadWholeFile(saved);
    const std::size_t trinkets = file.find("<startupTrinkets>");
    ASSERT_NE(trinkets, std::string::npos) << file;
    const std::size_t first = file.find("<trinket index=\"3\"/>", trinkets);
    const std::size_t second = file.find("<trinket index=\"0\"/>", trinkets);
    EXPECT_TRUE(first != std::string::npos && second != std::string::npos && first < second &&
                second < file.find("</startupTrinkets>"))
        << file;
    EXPECT_NE(file.find("<item id=\"28\" count=\"1\"/>"), std::string::npos) << file;
    EXPECT_EQ(link.HostStderr().find("message:"), std::string::npos) << link.HostStderr();
}

// The host on a private X display, so that its caption can be read from outside.
class ChallengeCaption : public ::testing::Test {
  protected:
    static constexpr const char* kNormal = "The Thornwake: Cinderfall 1.48 (Quorvane)";

    void SetUp() override {
        if (display.Name().empty()) GTEST_SKIP() << display.Why();
        appData = fs::temp_directory_path() / ("quorvane-caption-" + std::to_string(::getpid()));
        fs::remove_all(appData);
        fs::create_directories(appData / "work");
        const fs::path saves = appData / "Macromedia/Flash Player/#SharedObjects/AB12/localhost";
        fs::create_directories(saves);
        const std::string so =
            std::string("\x00\xBF\x00\x00\x00\x30TCSO\x00\x04\x00\x00\x00\x00\x00\x02so", 20);
        std::ofstream(saves / "so.sol", std::ios::binary) << so << "game";
        std::ofstream(appData / "work" / "chosen.sol", std::ios::binary) << so << "chosen";
        PeerLink::Options options;
        options.workDir = (appData / "work").string();
        options.env = {
            {"DISPLAY", display.Name()}, {"QT_QPA_PLATFORM", "xcb"}, {"APPDATA", appData.string()}};
        link = std::make_unique<PeerLink>(options);
        ASSERT_TRUE(link->Connected()) << link->HostStderr();
        ASSERT_TRUE(link->Expect("load")) << link->HostStderr();
        link->frame = 1;
    }
    void TearDown() override {
        if (link) {
            link->Request(Invoke("Quit"));
            EXPECT_EQ(link->WaitHostExit(15s), 0) << link->HostStderr();
        }
        if (!appData.empty()) fs::remove_all(appData);
    }

    // Whether a window with exactly this title is on the display (the main window is the only
    // one with a caption of this kind); the server takes a new title shortly after the host
    // sets it, so it is looked for until a deadline.
    bool TitleShown(const std::string& title) {
        const std::string quoted = "\"" + title + "\"";
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        do {
            const auto tree = display.Run({"xwininfo", "-root", "-tree"});
            if (tree && tree->find(quoted) != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    void Click(const std::string& item, const std::vector<std::string>& shown) {
        const CommandOutcome out = link->Click(item);
        ASSERT_TRUE(out.done) << out.error.value_or("") << link->HostStderr();
        EXPECT_EQ(out.Shown(), shown);
    }

    blackbox::XDisplay display;
    fs::path appData;
    std::unique_ptr<PeerLink> link;
};

TEST_F(ChallengeCaption, FollowsTheModeWhenReplaceOrDuplicateSwitchesItOff) {
    const std::string challenge = std::string(kNormal) + " - Challenge Mode: Peer";
    const fs::path file = appData / "work" / "peer.tovk";
    std::ofstream(file, std::ios::binary)
        << "<challenge><challengename>Peer</challengename><flags>0</flags></challenge>";
    link->QueueAnswer("file " + file.string());
    link->QueueAnswer("dialog\npress Button1");
    link->QueueAnswer("dialog\npress Button1");
    Click("OpenChallenge1", {"file Open Challenge", "dialog TForm19", "dialog TForm20"});
    ASSERT_TRUE(TitleShown(challenge));

    // Duplicate reloads the movie (there is no second save yet: no question).
    Click("Duplicateoriginalsave1", {});
    EXPECT_TRUE(TitleShown(kNormal));

    // Switched on again by hand, then Replace, without a backup.
    Click("EnableChallengeMode1", {});
    ASSERT_TRUE(TitleShown(challenge));
    link->QueueAnswer("file " + (appData / "work" / "chosen.sol").string());
    link->QueueAnswer("box 7");
    Click("Replacesosol1",
          {"file Replace so.sol", "box Backup\nDo you want to backup it before replacing?"});
    EXPECT_TRUE(TitleShown(kNormal));
    EXPECT_EQ(link->HostStderr().find("answer:"), std::string::npos) << link->HostStderr();
}

}  // namespace
