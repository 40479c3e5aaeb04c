// The real host's programs and files against what a movie may ask: many programs that keep
// running, file requests that fail in every way a path can, a text of nothing but line ends.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "blackbox/support/peer_link.h"
#include "tests/support/builders.h"
#include "tests/support/polling.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using blackbox::PeerLink;
using test_support::Invoke;
using test_support::ReadWholeFile;
using test_support::Str;

std::size_t OpenDescriptors(pid_t pid) {
    std::size_t n = 0;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd");
         it != fs::directory_iterator(); ++it)
        ++n;
    return n;
}

// A field of /proc/PID/status in its own unit (kB for memory); -1 when missing.
long long StatusField(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
    return -1;
}

// CreateProcess as the movie sends it: the seventh of eight arguments is the command line.
std::string CreateProcessRequest(const std::string& commandLine) {
    return Invoke("CreateProcess", Str("a") + Str("b") + Str("c") + Str("d") + Str("e") + Str("f") +
                                       Str(commandLine) + Str("unused"));
}

class ProcessFiles : public ::testing::Test {
  protected:
    void Start(PeerLink::Options options = {}) {
        link_ = std::make_unique<PeerLink>(std::move(options));
        ASSERT_TRUE(link_->Connected()) << link_->HostStderr();
        ASSERT_TRUE(link_->Expect("load")) << link_->HostStderr();
        work_ = link_->WorkDir();
    }
    void TearDown() override {
        for (const int pid : sleepers_) ::kill(pid, SIGKILL);
    }

    // A program that writes its pid beside itself and keeps running until it is killed.
    std::string Sleeper() {
        const fs::path script = work_ / "sleeper.sh";
        std::ofstream(script) << "#!/bin/sh\necho $$ >> \"$0.pids\"\nexec sleep 300\n";
        fs::permissions(script, fs::perms::owner_all);
        return script.string();
    }
    // The sleepers' pids once count of them run; they are killed at the end of the test.
    std::set<int> Sleepers(std::size_t count) {
        const fs::path list = work_ / "sleeper.sh.pids";
        std::set<int> pids;
        test_support::Until(
            [&] {
                pids.clear();
                std::ifstream in(list);
                for (int pid; in >> pid;) pids.insert(pid);
                return pids.size() >= count;
            },
            60s);
        sleepers_.insert(pids.begin(), pids.end());
        return pids;
    }

    std::unique_ptr<PeerLink> link_;
    fs::path work_;
    std::set<int> sleepers_;
};

TEST_F(ProcessFiles, ProgramsThatKeepRunningLeaveTheHostItsFilesAndItsPage) {
    // A small descriptor limit, so that a few hundred programs would use it all up.
    PeerLink::Options options;
    options.openFileLimit = 128;
    ASSERT_NO_FATAL_FAILURE(Start(options));
    PeerLink& link = *link_;
    const pid_t host = link.HostPid();
    const std::size_t before = OpenDescriptors(host);

    const std::string sleeper = Sleeper();
    const std::size_t kPrograms = 150;
    for (std::size_t i = 0; i < kPrograms; ++i)
        ASSERT_TRUE(link.Request(CreateProcessRequest(sleeper)).done) << link.HostStderr();
    const std::set<int> pids = Sleepers(kPrograms);
    ASSERT_EQ(pids.size(), kPrograms) << "the programs did not all start";
    std::size_t held = 0;
    for (const int pid : pids) {
        ASSERT_EQ(::kill(pid, 0), 0) << pid;
        if (StatusField(pid, "PPid") == host) ++held;
    }
    EXPECT_EQ(held, 0u) << "programs the host still holds";
    EXPECT_LE(OpenDescriptors(host), before + 4);

    // Every file request still works.
    std::ofstream(work_ / "in.txt") << "line\n";
    std::ofstream(work_ / "gone.txt") << "x";
    EXPECT_EQ(link.Request(Invoke("LoadFile", Str((work_ / "in.txt").string()))).reply,
              Str("line\r\n"));
    ASSERT_TRUE(
        link.Request(Invoke("SaveFile", Str((work_ / "out.txt").string()) + Str("a\nb"))).done);
    EXPECT_EQ(ReadWholeFile(work_ / "out.txt"), "a\r\nb\r\n");
    ASSERT_TRUE(link.Request(Invoke("DeleteFile", Str((work_ / "gone.txt").string()))).done);
    EXPECT_FALSE(fs::exists(work_ / "gone.txt"));

    // Show Owned Items starts the browser engine, which needs descriptors of its own.
    link.frame = 1;
    link.variables["_root.colit"] = "0";
    link.variables["_root.cols"] = "1,2,3";
    const auto shown = link.Click("ShowI1");
    ASSERT_TRUE(shown.done) << shown.error.value_or("") << link.HostStderr();
    EXPECT_TRUE(shown.Shown().empty());

    link.Request(Invoke("Quit"));
    EXPECT_EQ(link.WaitHostExit(60s), 0) << link.HostStderr();
    EXPECT_EQ(link.HostStderr().find("message:"), std::string::npos) << link.HostStderr();
    EXPECT_NE(ReadWholeFile(work_ / "QVSettings.ini").find("[SeedSettings]"), std::string::npos);
    for (const int pid : pids) EXPECT_EQ(::kill(pid, 0), 0) << "program " << pid << " ended";
}

TEST_F(ProcessFiles, ThePageSaysSoWhenTheHostIsOutOfDescriptors) {
    ASSERT_NO_FATAL_FAILURE(Start());
    PeerLink& link = *link_;
    const pid_t host = link.HostPid();
    link.frame = 1;
    link.variables["_root.colit"] = "0";
    link.variables["_root.cols"] = "1,2,3";

    // Nearly every descriptor in use: the browser engine would end the program.
    rlimit saved{};
    ASSERT_EQ(::prlimit(host, RLIMIT_NOFILE, nullptr, &saved), 0);
    rlimit few = saved;
    few.rlim_cur = OpenDescriptors(host) + 4;
    ASSERT_EQ(::prlimit(host, RLIMIT_NOFILE, &few, nullptr), 0);
    const auto refused = link.Click("ShowI1");
    ASSERT_TRUE(refused.done) << refused.error.value_or("") << link.HostStderr();
    ASSERT_EQ(refused.Shown().size(), 1u) << link.HostStderr();
    EXPECT_NE(refused.Shown()[0].find("too many files open"), std::string::npos)
        << refused.Shown()[0];

    // The host goes on; with its descriptors back it shows the page.
    ASSERT_EQ(::prlimit(host, RLIMIT_NOFILE, &saved, nullptr), 0);
    EXPECT_EQ(link.Request(Invoke("GetSaveName")).reply, Str("so"));
    const auto shown = link.Click("ShowI1");
    ASSERT_TRUE(shown.done) << shown.error.value_or("") << link.HostStderr();
    EXPECT_TRUE(shown.Shown().empty());
    link.Request(Invoke("Quit"));
    EXPECT_EQ(link.WaitHostExit(60s), 0) << link.HostStderr();
}

TEST_F(ProcessFiles, FileAndProgramRequestsLeaveNoDescriptorBehind) {
    ASSERT_NO_FATAL_FAILURE(Start());
    PeerLink& link = *link_;
    const pid_t host = link.HostPid();
    fs::create_directory(work_ / "folder");
    ASSERT_EQ(::mkfifo((work_ / "fifo").c_str(), 0600), 0);
    {
        std::ofstream big(work_ / "big.txt");
        big.seekp((64 << 20) + 10);  // past the text-file limit, without writing it all
        big << "x";
    }
    std::ofstream(work_ / "in.txt") << "a\r\nb";
    std::ofstream(work_ / "readonly.txt") << "old";
    fs::permissions(work_ / "readonly.txt", fs::perms::owner_read);
    const std::string sleeper = Sleeper();
    const auto at = [&](const char* name) { return Str((work_ / name).string()); };

    // Each request meets one way in which a path or a program can fail, or succeeds.
    const std::vector<std::string> requests = {
        Invoke("LoadFile", at("in.txt")),
        Invoke("LoadFile", at("missing.txt")),
        Invoke("LoadFile", at("folder")),
        Invoke("LoadFile", at("fifo")),
        Invoke("LoadFile", at("big.txt")),
        Invoke("SaveFile", at("out.txt") + Str("x")),
        Invoke("SaveFile", at("nowhere/out.txt") + Str("x")),
        Invoke("SaveFile", at("folder") + Str("x")),
        Invoke("SaveFile", at("fifo") + Str("x")),
        Invoke("SaveFile", at("readonly.txt") + Str("x")),
        Invoke("DeleteFile", at("missing.txt")),
        Invoke("DeleteFile", at("folder")),
        Invoke("DeleteFile", at("out.txt")),
        CreateProcessRequest((work_ / "no-such-program").string()),
        CreateProcessRequest(" "),
        CreateProcessRequest(sleeper),
    };
    const auto round = [&] {
        for (const std::string& r : requests) {
            const auto outcome = link.Request(r);
            ASSERT_TRUE(outcome.done) << r << link.HostStderr();
            // As the movie expects, failures are swallowed: no box, no reply.
            EXPECT_TRUE(outcome.messages.empty()) << r;
        }
    };
    ASSERT_NO_FATAL_FAILURE(round());  // whatever the host opens once and keeps
    const std::size_t before = OpenDescriptors(host);
    for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(round());
    EXPECT_EQ(OpenDescriptors(host), before);
    EXPECT_EQ(Sleepers(6).size(), 6u);
    EXPECT_EQ(ReadWholeFile(work_ / "readonly.txt"), "old");
    EXPECT_FALSE(fs::exists(work_ / "out.txt"));
    link.Request(Invoke("Quit"));
    EXPECT_EQ(link.WaitHostExit(60s), 0) << link.HostStderr();
    EXPECT_EQ(link.HostStderr().find("message:"), std::string::npos) << link.HostStderr();
}

TEST_F(ProcessFiles, SavingATextOfLineEndsCostsMemoryInProportion) {
    PeerLink::Options options;
    options.timeout = 120s;
    ASSERT_NO_FATAL_FAILURE(Start(options));
    PeerLink& link = *link_;
    const pid_t host = link.HostPid();
    struct Case {
        const char* name;
        std::string text;
        std::string bytes;  // what the file holds
    };
    const std::size_t n = 8u << 20;
    std::vector<Case> cases;
    cases.push_back({"line feeds", std::string(n, '\n'), ""});
    cases.push_back({"CR LF pairs", std::string(n, '\r'), ""});
    for (std::size_t i = 1; i < n; i += 2) cases.back().text[i] = '\n';
    cases.push_back({"one-letter lines", std::string(n, '\n'), ""});
    for (std::size_t i = 0; i < n; i += 2) cases.back().text[i] = 'x';
    for (Case& c : cases) {
        // Every line end becomes CR LF; none is lost and none added.
        for (const char ch : c.text) {
            if (ch == '\r') continue;
            if (ch == '\n')
                c.bytes += "\r\n";
            else
                c.bytes += ch;
        }
    }
    for (const Case& c : cases) {
        // The peak is taken over the request alone.
        const long long idleKb = StatusField(host, "VmRSS");
        std::ofstream(fs::path("/proc") / std::to_string(host) / "clear_refs") << "5";
        ASSERT_GT(idleKb, 0);
        const fs::path out = work_ / "lines.txt";
        ASSERT_TRUE(link.Request(Invoke("SaveFile", Str(out.string()) + Str(c.text))).done)
            << c.name << link.HostStderr();
        const long long growthKb = StatusField(host, "VmHWM") - idleKb;
        // Eight times the request and a little more; a string for each line took 50 times.
        EXPECT_LT(growthKb, static_cast<long long>(8 * c.text.size() / 1024 + 64 * 1024)) << c.name;
        EXPECT_TRUE(ReadWholeFile(out) == c.bytes) << c.name;
    }
    link.Request(Invoke("Quit"));
    EXPECT_EQ(link.WaitHostExit(60s), 0) << link.HostStderr();
}

}  // namespace
