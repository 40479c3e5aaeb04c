// Files the real host writes and reads again: a settings file in the user's own encoding keeps
// every line the host does not write, and a challenge saved with an extreme cheat value opens
// again.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/profile_file.h"
#include "blackbox/support/peer_link.h"
#include "tests/support/builders.h"

namespace {

using namespace std::chrono_literals;
using blackbox::CommandOutcome;
using blackbox::PeerLink;
namespace fs = std::filesystem;

using test_support::Invoke;
using test_support::ReadWholeFile;

class HouseFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        work = fs::temp_directory_path() / ("quorvane-house-" + std::to_string(::getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
    }
    void TearDown() override { fs::remove_all(work); }

    PeerLink::Options Options() const {
        PeerLink::Options options;
        options.workDir = work.string();
        return options;
    }

    fs::path work;
};

// The lines of a text split at CR LF, the endings kept off.
std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// A settings file with a Latin-1 comment, a comment of the user's and blank lines: the host
// reads its keys at Loaded and at close changes only the keys it writes.
TEST_F(HouseFiles, SettingsInAnotherEncodingKeepEveryLineTheHostDoesNotWrite) {
    const std::string before =
        "; Einstellungen f\xFCr das Spiel\r\n"
        "; my settings\r\n"
        "\r\n"
        "[SeedSettings]\r\n"
        "; Startwert gew\xE4hlt\r\n"
        "UseSeed=1\r\n"
        "Seed=4711\r\n"
        "\r\n"
        "\r\n"
        "[Mine]\r\n"
        "Name=M\xFCller\r\n"
        "\r\n";
    std::ofstream(work / "QVSettings.ini", std::ios::binary) << before;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        PeerLink link(Options());
        ASSERT_TRUE(link.Connected()) << link.HostStderr();
        ASSERT_TRUE(link.Expect("load"));
        link.variables["_root.chaps"] = "1";
        EXPECT_TRUE(link.Request(Invoke("Loaded")).done);
        // The seed was read: the run start shows it.
        const auto run = link.Request(Invoke("NewStart", "<true/>"));
        bool seedShown = false;
        for (const auto& m : run.messages)
            if (m.kind == "call" && m.payload.find("Seed: 4711; ") != std::string::npos)
                seedShown = true;
        EXPECT_TRUE(seedShown);
        link.Request(Invoke("Quit"));
        ASSERT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
        EXPECT_EQ(link.HostStderr().find("message:"), std::string::npos) << link.HostStderr();
    }
    const std::string after = ReadWholeFile(work / "QVSettings.ini");
    // The user's lines stand as they were, in their order, between the host's.
    const std::vector<std::string> was = CrLfLines(before);
    const std::vector<std::string> now = CrLfLines(after);
    std::size_t found = 0;
    for (const std::string& line : now)
        if (found < was.size() && line == was[found]) ++found;
    EXPECT_EQ(found, was.size()) << "lost from line " << found << ": " << after;
    EXPECT_TRUE(after.starts_with(
        "; Einstellungen f\xFCr das Spiel\r\n; my settings\r\n\r\n[SeedSettings]\r\n"
        "; Startwert gew\xE4hlt\r\nUseSeed=1\r\nSeed=4711\r\n"))
        << after;
    // And the host's keys, all of them, read back.
    const quorvane::TIniFile ini((work / "QVSettings.ini").string());
    EXPECT_EQ(ini.ReadInteger("SeedSettings", "Seed", 0), 4711);
    EXPECT_EQ(ini.ReadInteger("Record", "GifRecRecordDelay", 0), 33);
    EXPECT_EQ(ini.ReadInteger("Challenge", "ShowChallangeWarning", 0), 1);
    EXPECT_EQ(ini.ReadString("Window", "UseWindowRenderingMode", "-"), "0");
}

// A cheat whose value is the largest double is saved in a form that opens again, and a second
// save writes the same value.
TEST_F(HouseFiles, AChallengeWithTheLargestCheatValueOpensAgain) {
    fs::create_directories(work / "Cheats");
    std::string cheats = ReadWholeFile(fs::path(QUORVANE_FIXTURES) / ".." / ".." / "demo" /
                                       "Cheats" / "StandInCheats.xml");
    const std::string multiplier = "<EDIT title=\"Multiplier\" default=\"2\">";
    const std::size_t at = cheats.find(multiplier);
    ASSERT_NE(at, std::string::npos);
    cheats.replace(at, multiplier.size(),
                   "<EDIT title=\"Multiplier\" default=\"1.7976931348623157e308\">");
    std::ofstream(work / "Cheats" / "StandInCheats.xml", std::ios::binary) << cheats;

    PeerLink link(Options());
    ASSERT_TRUE(link.Connected()) << link.HostStderr();
    ASSERT_TRUE(link.Expect("load"));
    link.frame = 1;
    const auto done = [&](const CommandOutcome& out, const std::vector<std::string>& shown) {
        EXPECT_TRUE(out.done) << out.error.value_or("") << link.HostStderr();
        EXPECT_EQ(out.Shown(), shown);
    };
    done(link.Click("EditCheats1"), {});
    // Node 3 is "Damage Multiplier" (0 is its group, 1 and 2 the cheats before it).
    done(link.Window("TForm5", "TreeView1.check=3:1"), {});

    const auto save = [&](const fs::path& name) {
        link.QueueAnswer("dialog\nLabeledEdit1=Huge\noptIncludeCheats=1\npress Button1");
        link.QueueAnswer("file " + name.string());
        done(link.Click("SaveChallenge1"), {"dialog TForm19", "file Save Challenge"});
        return ReadWholeFile(name.string() + ".tovk");
    };
    const std::string value = "<edit id=\"0\" value=\"1.7976931348623157E308\"/>";
    const std::string first = save(work / "huge");
    EXPECT_NE(first.find("<cheat name=\"Damage Multiplier\">"), std::string::npos) << first;
    EXPECT_NE(first.find(value), std::string::npos) << first;

    link.QueueAnswer("file " + (work / "huge.tovk").string());
    link.QueueAnswer("dialog\npress Button1");
    link.QueueAnswer("dialog\npress Button1");
    done(link.Click("OpenChallenge1"), {"file Open Challenge", "dialog TForm19", "dialog TForm20"});

    const std::string second = save(work / "again");
    EXPECT_NE(second.find(value), std::string::npos) << second;
    EXPECT_EQ(link.HostStderr().find("message:"), std::string::npos) << link.HostStderr();
    link.Request(Invoke("Quit"));
    EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
}

}  // namespace
