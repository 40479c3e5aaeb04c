// The files a user makes while playing in demo/ stay out of the project's history: a copy of
// demo/ in a git repository of its own, the real host run there with each of its writers (the
// settings, a screenshot, a recording, the save dialogs of challenges, pools, floor layouts
// and the save backup, names typed with and without their extension), and git then sees no
// change.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "blackbox/support/peer_link.h"
#include "blackbox/support/x_display.h"
#include "tests/support/builders.h"
#include "tests/support/polling.h"

namespace {

using namespace std::chrono_literals;
using blackbox::CommandOutcome;
using blackbox::PeerLink;
using test_support::Array;
using test_support::Invoke;
using test_support::Until;
namespace fs = std::filesystem;

// What a command printed, and whether it ran and succeeded. Paths here are the test's own
// temporary folders, quoted whole.
bool Shell(const std::string& command, std::string* output = nullptr) {
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return false;
    std::string out;
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    const int status = ::pclose(pipe);
    if (output) *output = out;
    return status == 0;
}

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

std::string Git(const fs::path& repo) {
    // No user's or machine's configuration: the repository's own .gitignore files decide.
    return "GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null git -C " + Quoted(repo) +
           " -c user.name=test -c user.email=test@example.invalid -c commit.gpgsign=false ";
}

struct Writer {
    const char* item;                  // the menu item clicked
    std::vector<std::string> answers;  // queued before the click; "@" is the demo folder
    std::vector<std::string> written;  // the files it writes in the demo folder
};

class UserFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        if (blackbox::FindProgram("git").empty()) GTEST_SKIP() << "git is not installed";
        base = fs::temp_directory_path() / ("user_files_" + std::to_string(::getpid()));
        fs::remove_all(base);
        repo = base / "repo";
        demo = repo / "demo";
        fs::create_directories(repo);
        fs::copy(fs::path(QUORVANE_FIXTURES) / ".." / ".." / "demo", demo,
                 fs::copy_options::recursive);
        std::string out;
        ASSERT_TRUE(Shell(Git(repo) + "init -q", &out)) << out;
        ASSERT_TRUE(Shell(Git(repo) + "add -A", &out)) << out;
        ASSERT_TRUE(Shell(Git(repo) + "commit -qm demo", &out)) << out;
        ASSERT_TRUE(Shell(Git(repo) + "status --porcelain --untracked-files=all", &out)) << out;
        ASSERT_EQ(out, "") << "the copy is not clean before the host runs";

        const fs::path saves =
            base / "appdata/Macromedia/Flash Player/#SharedObjects/AB12/localhost";
        fs::create_directories(saves);
        std::string sol(40, '\0');
        sol.replace(16, 4, std::string("\0\x02so", 4));
        std::ofstream(saves / "so.sol", std::ios::binary) << sol;
    }
    void TearDown() override {
        if (!base.empty()) fs::remove_all(base);
    }

    fs::path base, repo, demo;
};

TEST_F(UserFiles, WhatTheHostWritesInTheDemoFolderStaysOutOfGit) {
    PeerLink::Options options;
    options.workDir = demo.string();
    options.env = {{"APPDATA", (base / "appdata").string()}};
    PeerLink link(options);
    ASSERT_TRUE(link.Connected()) << link.HostStderr();
    ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
    link.frame = 1;
    link.onCall = [](const std::string& call) -> std::string {
        if (PeerLink::FunctionName(call) == "externalCallBackGetPool") return Array({1, 2, 3});
        return "<undefined/>";
    };
    // A floor for the floor editor: a few rooms, the boss room and the rest empty.
    std::string levz;
    for (int c = 0; c < 100; ++c) {
        const bool room = c == 25 || (c >= 33 && c <= 37);
        levz += (c ? "," : "") + std::string(c == 38   ? "b1-0"
                                             : c >= 80 ? "undefined"
                                             : room    ? "1"
                                                       : "0");
    }
    link.variables = {{"_root.skiner", "1"},          {"_root.levz", levz},
                      {"_root.beenlev", "undefined"}, {"_root.lev", "35"},
                      {"_root.bossl", "38"},          {"_root.shopl", "25"},
                      {"_root.bosss", "1"},           {"_root.chaps", "1"},
                      {"_root.levz.166", "stan"},     {"_root.levz.169", "e1"}};
    ASSERT_TRUE(link.Request(Invoke("Loaded")).done) << link.HostStderr();

    const std::vector<Writer> writers = {
        {"SaveChallenge1", {"dialog\npress Button1", "file @/run"}, {"run.tovk"}},
        {"SaveChallenge1", {"dialog\npress Button1", "file @/Mine.TOVK"}, {"Mine.TOVK"}},
        {"PoolEditor1", {"dialog\npress Button4", "file @/pools"}, {"pools.tvkpol"}},
        {"FloorEditor1",
         {"dialog\npress Button3\npress Button2", "file @/floor"},
         {"floor.tvklvl"}},
        {"Backupsosol1", {"file @/mysave"}, {"mysave.sol"}},
        {"akeScreenshot1", {}, {}},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.item);
        for (std::string a : w.answers) {
            if (const auto at = a.find('@'); at != std::string::npos)
                a.replace(at, 1, demo.string());
            link.QueueAnswer(a);
        }
        const CommandOutcome out = link.Click(w.item);
        ASSERT_TRUE(out.done) << out.error.value_or("") << link.HostStderr();
        for (const std::string& f : w.written)
            EXPECT_TRUE(fs::exists(demo / f)) << f << " was not written\n" << link.HostStderr();
    }
    EXPECT_FALSE(fs::is_empty(demo / "Screenshots")) << "no screenshot was written";

    // A recording: its frame file while it records, then the GIF under a name of the user's.
    ASSERT_TRUE(link.Click("RecordGifAnimation1").done);
    ASSERT_TRUE(Until([&] { return fs::exists(demo / "Recording.rec"); }, 10s));
    ASSERT_TRUE(link.ServeUntil(
        [&] {
            std::error_code ec;
            return fs::file_size(demo / "Recording.rec", ec) > 0;
        },
        20s));
    link.QueueAnswer("file " + (demo / "clip.GIF.old").string());
    ASSERT_TRUE(link.Click("RecordGifAnimation1").done);
    ASSERT_TRUE(link.ServeUntil([&] { return fs::exists(demo / "clip.GIF.old"); }, 60s))
        << link.HostStderr();
    ASSERT_TRUE(Until([&] { return !fs::exists(demo / "Recording.rec"); }, 20s));

    // The settings at the close.
    link.Request(Invoke("Quit"));
    ASSERT_EQ(link.WaitHostExit(30s), 0) << link.HostStderr();
    ASSERT_TRUE(fs::exists(demo / "QVSettings.ini"));

    std::string status;
    ASSERT_TRUE(Shell(Git(repo) + "status --porcelain --untracked-files=all", &status)) << status;
    EXPECT_EQ(status, "") << "git sees the user's files";
    // Nothing the project keeps in demo/ is hidden by it: each tracked file is still tracked.
    std::string tracked;
    ASSERT_TRUE(Shell(Git(repo) + "ls-files demo", &tracked)) << tracked;
    for (const char* sample : {"demo/Cheats/StandInCheats.xml", "demo/Data/textureSheet.png",
                               "demo/LaunchApps.ini", "demo/Screenshots/.keep"})
        EXPECT_NE(tracked.find(sample), std::string::npos) << sample << " is not tracked";
}

}  // namespace
