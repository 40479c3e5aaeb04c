// The real host against what the system, a user or a peer may do to it: stop signals, the
// file-size limit, a read-only settings file, requests nested without end.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "blackbox/support/peer_link.h"
#include "tests/support/builders.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using blackbox::PeerLink;

using test_support::Invoke;

using test_support::ReadWholeFile;

// Counts every place `part` starts in `text`, and matches may overlap because the search goes on
// from `at + 1`: Count("aaa", "aa") is 2.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Files the settings writer left beside the settings file.
std::size_t Temporaries(const fs::path& dir) {
    // Counts the directory's entries whose names begin with ".QVSettings.ini", so a result of 0
    // means the settings writer left no temporary file behind.
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with(".QVSettings.ini")) ++n;
    return n;
}

// The whole line the host writes to stderr when a settings write fails; the tests below expect it
// exactly once per close.
const char* const kNotSaved = "message: Error: The settings could not be saved to QVSettings.ini";

struct SignalCase {
    const char* name;
    int signal;
};
// Lets gtest print the parameter by its name in failure messages instead of as raw bytes.
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class StopSignal : public testing::TestWithParam<SignalCase> {};

TEST_P(StopSignal, ClosesTheMainWindowThroughItsClosePath) {
    PeerLink link;
    ASSERT_TRUE(link.Connected()) << link.HostStderr();
    ASSERT_TRUE(link.Expect("load").has_value()) << link.HostStderr();
    // A request answered: the message loop runs, the window is up.
    ASSERT_TRUE(link.Request(Invoke("GetSaveName")).done) << link.HostStderr();
    // Sent only after a request has been answered, so the signal reaches a host whose window and
    // message loop are already running.
    ASSERT_TRUE(link.SignalHost(GetParam().signal));
    EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
    const std::string settings = ReadWholeFile(fs::path(link.WorkDir()) / "QVSettings.ini");
    EXPECT_NE(settings.find("[SeedSettings]\r\nUseSeed=0\r\nReSeedOnDie=0\r\nSeed=12345\r\n"),
              std::string::npos)
        << settings;
    // With one "=" per key, 29 means the close path wrote the full set of keys, not just the seed
    // section.
    EXPECT_EQ(Count(settings, "="), 29u) << settings;
}

TEST_P(StopSignal, AStormOfSignalsClosesOnce) {
    // A settings file that cannot be written says so once per close.
    PeerLink::Options options;
    // The test's pid is part of the name, so runs at the same time each get their own directory.
    const fs::path dir =
        fs::temp_directory_path() / ("quorvane_bb_stop_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    options.workDir = dir.string();
    const fs::path settings = dir / "QVSettings.ini";
    std::ofstream(settings) << "[SeedSettings]\r\nSeed=5\r\n";
    // Read-only for everyone, so the save at close fails and its message can be counted.
    fs::permissions(settings,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    {
        PeerLink link(options);
        ASSERT_TRUE(link.Expect("load").has_value()) << link.HostStderr();
        ASSERT_TRUE(link.Request(Invoke("GetSaveName")).done) << link.HostStderr();
        // Five signals sent back to back without waiting; a single kNotSaved line shows the close
        // path ran once, not once per signal.
        for (int i = 0; i < 5; ++i) link.SignalHost(GetParam().signal);
        EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
        EXPECT_EQ(Count(link.HostStderr(), kNotSaved), 1u) << link.HostStderr();
    }
    EXPECT_EQ(ReadWholeFile(settings), "[SeedSettings]\r\nSeed=5\r\n");
    EXPECT_EQ(Temporaries(dir), 0u);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// The third argument names each case from SignalCase::name, giving tests such as
// Signals/StopSignal.AStormOfSignalsClosesOnce/Terminate.
INSTANTIATE_TEST_SUITE_P(Signals, StopSignal,
                         testing::Values(SignalCase{"Interrupt", SIGINT},
                                         SignalCase{"Terminate", SIGTERM}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(SettingsWrite, AReadOnlySettingsFileIsNotReplacedAndTheUserIsTold) {
    PeerLink::Options options;
    const fs::path dir =
        fs::temp_directory_path() / ("quorvane_bb_ro_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    options.workDir = dir.string();
    const fs::path settings = dir / "QVSettings.ini";
    // The file is then set to mode 0444; the host must keep its text as it was and say "read-only"
    // in its message.
    std::ofstream(settings) << "[SeedSettings]\r\nSeed=5\r\n";
    ::chmod(settings.c_str(), 0444);
    {
        PeerLink link(options);
        ASSERT_TRUE(link.Expect("load").has_value()) << link.HostStderr();
        link.Request(Invoke("Quit"));
        EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
        const std::string err = link.HostStderr();
        EXPECT_EQ(Count(err, kNotSaved), 1u) << err;
        EXPECT_NE(err.find("read-only"), std::string::npos) << err;
    }
    EXPECT_EQ(ReadWholeFile(settings), "[SeedSettings]\r\nSeed=5\r\n");
    EXPECT_EQ(Temporaries(dir), 0u);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST(SettingsWrite, TheFileSizeLimitMakesTheWriteFailWithTheMessageAndNoLeftovers) {
    PeerLink::Options options;
    const fs::path dir =
        fs::temp_directory_path() / ("quorvane_bb_fsz_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    options.workDir = dir.string();
    options.fileSizeLimit = 128;  // the settings take some 700 bytes
    // Two runs in the same directory: the second starts after a failed write, and it must fail the
    // same way with the same single message.
    for (int run = 0; run < 2; ++run) {
        PeerLink link(options);
        ASSERT_TRUE(link.Expect("load").has_value()) << link.HostStderr();
        link.Request(Invoke("Quit"));
        EXPECT_EQ(link.WaitHostExit(15s), 0) << "run " << run << ": " << link.HostStderr();
        const std::string err = link.HostStderr();
        EXPECT_EQ(Count(err, kNotSaved), 1u) << err;
        EXPECT_NE(err.find("File too large"), std::string::npos) << err;
    }
    // The write cut off at 128 bytes must not be left in place as the settings file.
    EXPECT_FALSE(fs::exists(dir / "QVSettings.ini"));
    EXPECT_EQ(Temporaries(dir), 0u);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST(PeerNesting, RequestsNestedWithoutEndLeaveTheHostUp) {
    PeerLink link;
    ASSERT_TRUE(link.Expect("load").has_value()) << link.HostStderr();
    // Each NewStart reads _root.chaps; the peer answers every read with one more NewStart,
    // and gives the values only once the host stops nesting.
    constexpr int kAttempts = 10000;
    // Counts the first request as well, so at the end it can be compared with the number of "done"
    // messages.
    int sent = 1;
    int pendingGets = 0;
    int dones = 0;
    link.Send("request", Invoke("NewStart", "<false/>"));
    // Ends at the break, or when no message comes within 15 s.
    while (auto m = link.Receive(15s)) {
        // A "get" is a NewStart reading _root.chaps. Until the cap is reached, the peer answers it
        // with one more nested NewStart and leaves the read unanswered.
        if (m->kind == "get") {
            ++pendingGets;
            if (sent < kAttempts) {
                link.Send("request", Invoke("NewStart", "<false/>"));
                ++sent;
            } else {
                link.Send("value", "1");
                --pendingGets;
            }
        } else if (m->kind == "done") {
            ++dones;
            if (pendingGets == 0) break;
            link.Send("value", "1");
            --pendingGets;
        }
    }
    // Every request sent must have received its "done", including any the host turned away without
    // reading.
    EXPECT_EQ(dones, sent) << link.HostStderr();
    // Staying below the peer's cap shows that the host stopped the nesting itself; the "nested
    // more than" text on stderr confirms it.
    EXPECT_LT(sent, kAttempts);
    // A zero wait only checks that the host is still running.
    EXPECT_FALSE(link.WaitHostExit(0ms).has_value()) << link.HostStderr();
    const auto name = link.Request(Invoke("GetSaveName"));
    EXPECT_TRUE(name.done) << link.HostStderr();
    EXPECT_EQ(name.reply, "<string>so</string>");
    EXPECT_NE(link.HostStderr().find("nested more than"), std::string::npos) << link.HostStderr();
}

}  // namespace
