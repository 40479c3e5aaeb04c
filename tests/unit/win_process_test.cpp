/*
 * Tests the Windows process helpers in `win` against a Linux host. `SplitCommandLineWindows` is
 * checked against a table of command lines. `CreateProcessW` and `ShellExecuteW_Open` are checked
 * by starting real scripts in a fresh temporary directory per test and reading the files those
 * scripts leave behind. Started programs are not waited for, so every script writes under another
 * name and renames, and `Result` polls for the final name. Other tests read `/proc` to count
 * threads and descriptors and to find parent processes; tests that change PATH set it back before
 * they end.
 */
#include "platform/win/win_process.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "tests/support/builders.h"
#include "tests/support/polling.h"

namespace fs = std::filesystem;
using test_support::Until;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// One command line and the words it must split into, in order.
struct SplitCase {
    const char* cmdline;
    std::vector<std::string> words;
};

TEST(SplitCommandLineWindows, FollowsTheWindowsRules) {
    // A worked row: three backslashes before a quote give one backslash and a literal quote
    // (`a\"b`), while four before a quote give two backslashes and let the quote open a quoted
    // stretch (`a\\b c`).
    const SplitCase cases[] = {
        // The C runtime's documented examples.
        {R"(prog "abc" d e)", {"prog", "abc", "d", "e"}},
        {R"(prog a\\\b d"e f"g h)", {"prog", R"(a\\\b)", "de fg", "h"}},
        {R"(prog a\\\"b c d)", {"prog", R"(a\"b)", "c", "d"}},
        {R"(prog a\\\\"b c" d e)", {"prog", R"(a\\b c)", "d", "e"}},
        {R"(prog a"b"" c d)", {"prog", R"(ab" c d)"}},
        // Quoting and blanks.
        {"prog\ta\t\tb", {"prog", "a", "b"}},
        {R"(prog "" x)", {"prog", "", "x"}},
        {R"(prog "a b)", {"prog", "a b"}},
        {R"(prog "a""b")", {"prog", R"(a"b)"}},
        {R"(prog \"a)", {"prog", R"("a)"}},
        {R"(prog a\)", {"prog", R"(a\)"}},
        {"prog a   ", {"prog", "a"}},
        // The program name: quotes only toggle, backslashes stay, leading blanks skipped.
        {R"("C:\Program Files\app.exe" -x)", {R"(C:\Program Files\app.exe)", "-x"}},
        {R"(C:\Pro"gram Fi"les\app.exe a)", {R"(C:\Program Files\app.exe)", "a"}},
        {R"(dir\prog\"x y)", {R"(dir\prog\x y)"}},
        {R"(  prog a)", {"prog", "a"}},
        {R"("" a)", {"", "a"}},
        {"prog", {"prog"}},
        {"", {}},
        {" \t ", {}},
    };
    // Each failure prints its command line, which tells which row failed.
    for (const SplitCase& c : cases)
        EXPECT_EQ(win::SplitCommandLineWindows(c.cmdline), c.words) << c.cmdline;
}

class ProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // `mkdtemp` replaces the `XXXXXX` in `t`'s buffer in place, so every test gets a directory
        // of its own.
        std::string t = (fs::temp_directory_path() / "winproc.XXXXXX").string();
        dir_ = ::mkdtemp(t.data());
    }
    // This also deletes the scripts, the outputs and any `bin` directory a test adds.
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // The started programs are not waited for; give them a generous while to finish.
    static constexpr std::chrono::seconds kFinishTime{20};

    // Contents of a file once a program has finished writing it (it renames into place).
    std::optional<std::string> Result(const std::string& name) const {
        // Existence alone is enough because the scripts here rename a finished file into place. A
        // timeout gives nullopt, which then fails the caller's comparison.
        if (!Until([&] { return fs::exists(Path(name)); }, kFinishTime)) return std::nullopt;
        return test_support::ReadWholeFile(Path(name));
    }

    void WriteScript(const std::string& name, const std::string& body) const {
        // The temporary stream is flushed and closed at the end of this statement, before the mode
        // changes.
        std::ofstream(Path(name)) << "#!/bin/sh\n" << body << "\n";
        // `owner_all` replaces the mode with read, write and execute for the owner, so the script
        // can be started directly.
        fs::permissions(Path(name), fs::perms::owner_all);
    }

    fs::path dir_;
};

TEST_F(ProcessTest, StartsTheProgramWithItsArgumentsIntact) {
    // The script writes each argument between brackets, then renames the result into place.
    WriteScript("args.sh",
                "out=\"$1\"; shift; for a in \"$@\"; do printf '[%s]' \"$a\"; done > "
                "\"$out.tmp\" && mv \"$out.tmp\" \"$out\"");
    // Traced: `c\"d` gives `c"d`, `""` gives an empty word, and `e\\f` keeps both backslashes
    // because no quote follows them. The shell characters come back literally, which shows the
    // words reach the script without a shell reading them.
    const std::string cmd =
        "\"" + Path("args.sh") + "\" \"" + Path("out") + R"(" "a b" c\"d "" e\\f;$(true)|*)";
    std::string error;
    ASSERT_TRUE(win::CreateProcessW(cmd, &error)) << error;
    EXPECT_EQ(Result("out"), R"([a b][c"d][][e\\f;$(true)|*])");
}

TEST_F(ProcessTest, ProgramNameMayUseBackslashes) {
    std::string error;
    ASSERT_TRUE(win::CreateProcessW("\\usr\\bin\\env touch \"" + Path("made") + "\"", &error))
        << error;
    EXPECT_TRUE(Result("made").has_value());
}

// Covers four ways to have nothing to start: a path that does not exist (the error names it), a
// bare name found in no PATH entry, a line of blanks that splits to no words, and an empty quoted
// program name.
TEST_F(ProcessTest, MissingOrEmptyProgramFails) {
    std::string error;
    EXPECT_FALSE(win::CreateProcessW(Path("no-such-program") + " x", &error));
    EXPECT_THAT(error, HasSubstr("no-such-program"));
    EXPECT_FALSE(win::CreateProcessW("quorvane-no-such-program-on-path", &error));
    EXPECT_FALSE(win::CreateProcessW("   ", &error));
    EXPECT_FALSE(win::CreateProcessW("\"\" x", &error));
}

// Windows starts no program with a line of 32,767 UTF-16 units or more; splitting one of
// one-letter words would cost many times its bytes, so it is refused before that.
TEST_F(ProcessTest, ALineAsLongAsWindowsTakesStartsAndALongerOneIsRefused) {
    struct Case {
        const char* name;
        std::string padding;  // after the program and its first argument
        std::size_t units;    // of the whole line
    };
    const std::string head = "/usr/bin/touch \"" + Path("made") + "\" ";
    const std::string euro = "\xE2\x82\xAC";       // one unit in three bytes
    const std::string emoji = "\xF0\x9F\x98\x80";  // two units in four bytes
    // Worked: if `head` is h bytes, all ASCII, then h plus `room` is `kMaxCommandLine - 1` units.
    // The emoji case uses `room / 2 + 1` characters of two units each; for `room` = 10 that is 6
    // characters, 12 units, two past the limit.
    const std::size_t room = win::kMaxCommandLine - 1 - head.size();
    const Case cases[] = {
        {"AsLongAsTaken", std::string(room, 'a'), win::kMaxCommandLine - 1},
        {"OneMoreUnit", std::string(room + 1, 'a'), win::kMaxCommandLine},
        {"ThreeByteCharactersCountOnce",
         [&] {
             std::string s;
             for (std::size_t i = 0; i < room; ++i) s += euro;
             return s;
         }(),
         win::kMaxCommandLine - 1},
        {"FourByteCharactersCountTwice",
         [&] {
             std::string s;
             for (std::size_t i = 0; i < room / 2 + 1; ++i) s += emoji;
             return s;
         }(),
         win::kMaxCommandLine - 1 + (room % 2 ? 1 : 2)},
        {"SixteenMegabytesOfWords",
         [] {
             std::string s;
             // `8 << 20` is 8,388,608 copies of two bytes, 16 MiB in all. A `units` of 0 means no
             // count is checked in the message.
             for (int i = 0; i < (8 << 20); ++i) s += "a ";
             return s;
         }(),
         0},
    };
    for (const Case& c : cases) {
        // Removed first, so a `made` left by an earlier case cannot pass a refused one.
        fs::remove(Path("made"));
        std::string error;
        const bool started = win::CreateProcessW(head + c.padding, &error);
        // Only a known count below `kMaxCommandLine` is expected to start; every other case must
        // be refused.
        if (c.units != 0 && c.units < win::kMaxCommandLine) {
            EXPECT_TRUE(started) << c.name << ": " << error;
            EXPECT_TRUE(Result("made").has_value()) << c.name;
            continue;
        }
        // Refused before anything was started.
        EXPECT_FALSE(started) << c.name;
        EXPECT_THAT(error, HasSubstr("more than the 32766 Windows takes")) << c.name;
        if (c.units) {
            EXPECT_THAT(error, HasSubstr(std::to_string(c.units) + " characters")) << c.name;
        }
        // The missing file shows that no program ran for a refused line.
        EXPECT_FALSE(fs::exists(Path("made"))) << c.name;
    }
}

TEST_F(ProcessTest, FinishedProgramIsReapedLeavingNoZombie) {
    int pid = 0;
    std::string error;
    // The third argument receives the started pid.
    ASSERT_TRUE(win::CreateProcessW("/bin/true", &error, &pid)) << error;
    ASSERT_GT(pid, 0);
    // A zombie keeps its pid; a reaped process is gone.
    EXPECT_TRUE(Until([&] { return ::kill(pid, 0) != 0 && errno == ESRCH; }, kFinishTime));
}

TEST_F(ProcessTest, HostFilesAreNotHandedToTheProgram) {
    // The descriptor is opened without close-on-exec, so only the code that starts the program
    // keeps it out of the child.
    const int fd = ::open(Path("held").c_str(), O_CREAT | O_WRONLY, 0600);  // no close-on-exec
    ASSERT_GE(fd, 3);
    // The script tests the same descriptor number inside its own process.
    WriteScript("fd.sh", "if [ -e /proc/self/fd/" + std::to_string(fd) +
                             " ]; then echo open; else echo closed; fi > \"$1.tmp\" && mv "
                             "\"$1.tmp\" \"$1\"");
    std::string error;
    const bool ok = win::CreateProcessW(Path("fd.sh") + " " + Path("fd"), &error);
    ::close(fd);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(Result("fd"), "closed\n");
}

TEST_F(ProcessTest, ShellOpenStartsAnExecutableWithoutArguments) {
    // `$0` is the script's own path, so the output lands in `run.sh.out`, and `$#` counts the
    // arguments it got.
    WriteScript("run.sh", "printf '%s' \"$#\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"");
    std::string error;
    ASSERT_TRUE(win::ShellExecuteW_Open(Path("run.sh"), &error)) << error;
    EXPECT_EQ(Result("run.sh.out"), "0");
}

TEST_F(ProcessTest, ShellOpenHandsEverythingElseToXdgOpen) {
    // A stand-in xdg-open on PATH records what it was asked to open.
    fs::create_directory(dir_ / "bin");
    std::ofstream(Path("bin/xdg-open"))
        << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << Path("opened.tmp") << "\" && /bin/mv \""
        << Path("opened.tmp") << "\" \"" << Path("opened") << "\"\n";
    fs::permissions(Path("bin/xdg-open"), fs::perms::owner_all);
    std::ofstream(Path("doc.html")) << "<p>x</p>";
    // PATH is saved to be restored after the loop. The script calls `/bin/mv` by full path because
    // PATH then holds only `bin`.
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", Path("bin").c_str(), 1);

    struct Case {
        std::string target;
        std::string opened;
    };
    // The cases cover a URL with blanks and `&`, expected as one unchanged argument; a document
    // that is not executable; and a backslash path, expected to reach xdg-open with forward
    // slashes.
    const Case cases[] = {
        {"https://example.org/a b?x=1&y=2", "https://example.org/a b?x=1&y=2"},
        {Path("doc.html"), Path("doc.html")},  // a document, not executable
        {dir_.string() + "\\doc.html", Path("doc.html")},
    };
    for (const Case& c : cases) {
        fs::remove(Path("opened"));
        std::string error;
        EXPECT_TRUE(win::ShellExecuteW_Open(c.target, &error)) << error;
        EXPECT_EQ(Result("opened"), c.opened) << c.target;
    }
    ::setenv("PATH", old_path.c_str(), 1);
}

TEST_F(ProcessTest, ShellOpenFailsWhenNothingCanBeStarted) {
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", Path("empty").c_str(), 1);  // no xdg-open anywhere
    std::string error;
    EXPECT_FALSE(win::ShellExecuteW_Open("https://example.org/", &error));
    EXPECT_THAT(error, HasSubstr("xdg-open"));
    ::setenv("PATH", old_path.c_str(), 1);
    // An empty target is expected to fail with PATH back in place.
    EXPECT_FALSE(win::ShellExecuteW_Open("", &error));
}

// Counts this process's threads, one entry each under `/proc/self/task`.
std::size_t ThreadCount() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

TEST_F(ProcessTest, ManyRunningChildrenAddAtMostOneThread) {
    // No thread watches a started program; one may watch xdg-open, started by other tests.
    int pid = 0;
    std::string error;
    // Started before the count is taken, so any thread the first start creates is already included
    // in `before`.
    ASSERT_TRUE(win::CreateProcessW("/bin/true", &error, &pid)) << error;
    const std::size_t before = ThreadCount();
    std::vector<int> pids;
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(win::CreateProcessW("/bin/sleep 0.5", &error, &pid)) << error;
        pids.push_back(pid);
    }
    // The bound allows one thread more, not 40 more, so the starts share at most one thread.
    EXPECT_LE(ThreadCount(), before + 1);
    for (const int p : pids)
        EXPECT_TRUE(Until([&] { return ::kill(p, 0) != 0 && errno == ESRCH; }, kFinishTime)) << p;
}

// Counts this process's open descriptors. The iterator's own descriptor is counted the same way on
// each call.
std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// The parent process id of a running process; -1 when it is gone.
int ParentOf(int pid) {
    // Reads `/proc/<pid>/status`; if that file cannot be opened, no line is read and -1 is
    // returned.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("PPid:", 0) == 0) return std::stoi(line.substr(5));
    return -1;
}

// The processes whose parent is this one.
std::vector<int> OwnChildren() {
    std::vector<int> pids;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        // Only the numeric entries of `/proc` are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process that ends between listing and reading gives -1, so it is not counted.
        if (ParentOf(std::stoi(name)) == ::getpid()) pids.push_back(std::stoi(name));
    }
    return pids;
}

TEST_F(ProcessTest, RunningProgramsCostTheHostNoDescriptorAndAreNotItsChildren) {
    const std::size_t before = OpenDescriptors();
    std::vector<int> pids;
    std::string error;
    for (int i = 0; i < 40; ++i) {
        int pid = 0;
        ASSERT_TRUE(win::CreateProcessW("/bin/sleep 60", &error, &pid)) << error;
        ASSERT_GT(pid, 0);
        pids.push_back(pid);
    }
    // Forty running programs must leave the descriptor count exactly as it was.
    EXPECT_EQ(OpenDescriptors(), before);
    for (const int p : pids) {
        EXPECT_NE(ParentOf(p), ::getpid()) << p;
        int status = 0;
        // `waitpid` failing with `ECHILD` confirms the process is not this one's child.
        EXPECT_EQ(::waitpid(p, &status, WNOHANG), -1) << p;
        EXPECT_EQ(errno, ECHILD) << p;
    }
    EXPECT_TRUE(OwnChildren().empty());
    // Killed here so the 60-second sleeps do not outlive the test.
    for (const int p : pids) ::kill(p, SIGKILL);
}

// A stand-in xdg-open on PATH that ends with the given status.
class ShellOpenLater : public ProcessTest {
  protected:
    void SetUp() override {
        // The base `SetUp` runs first because `dir_` must exist before `bin` can be made in it.
        ProcessTest::SetUp();
        fs::create_directory(dir_ / "bin");
        oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", Path("bin").c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", oldPath_.c_str(), 1);
        ProcessTest::TearDown();
    }
    void XdgOpenEndingWith(int status) {
        std::ofstream(Path("bin/xdg-open"))
            << "#!/bin/sh\n: > \"" << Path("ran") << "\"\nexit " << status << "\n";
        fs::permissions(Path("bin/xdg-open"), fs::perms::owner_all);
    }
    // Opens the target; the messages of a later failure land in messages.
    bool Open(const std::string& target) {
        std::string error;
        // The callback may run later, after `Open` has returned, so each message is added under
        // `mutex_`.
        return win::ShellExecuteW_Open(target, &error, [this](const std::string& m) {
            const std::lock_guard<std::mutex> lock(mutex_);
            messages_.push_back(m);
        });
    }
    std::vector<std::string> Messages() {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Returns a copy taken under the lock, so callers can poll it while messages arrive.
        return messages_;
    }

    std::string oldPath_;
    std::mutex mutex_;
    std::vector<std::string> messages_;
};

TEST_F(ShellOpenLater, AFailingXdgOpenIsReportedWithItsReason) {
    XdgOpenEndingWith(3);
    // `Open` returns true at once; the failure arrives only as a later message.
    ASSERT_TRUE(Open("https://example.org/"));
    ASSERT_TRUE(Until([&] { return !Messages().empty(); }, kFinishTime));
    EXPECT_EQ(Messages()[0],
              "Cannot open https://example.org/: no program to open it with was found");
}

TEST_F(ShellOpenLater, WatchedOpenersAreBoundedAndEachIsReportedOnce) {
    // Each waits for the go-ahead (a lock this test holds until then), then fails.
    const int lock = ::open(Path("lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    std::ofstream(Path("bin/xdg-open"))
        << "#!/bin/sh\n/usr/bin/flock -s \"" << Path("lock") << "\" /bin/true\nexit 4\n";
    fs::permissions(Path("bin/xdg-open"), fs::perms::owner_all);
    const std::size_t before = OpenDescriptors();
    const int kOpeners = 100;
    for (int i = 0; i < kOpeners; ++i)
        ASSERT_TRUE(Open("https://example.org/" + std::to_string(i)));
    // Past the bound they are started detached: the host watches fewer than it started.
    const std::size_t watched = OwnChildren().size();
    EXPECT_GT(watched, 0u);
    EXPECT_LT(watched, static_cast<std::size_t>(kOpeners));
    EXPECT_LE(OpenDescriptors(), before + 2);  // the watcher's wake pipe, once
    ::close(lock);
    // Every watched opener must give exactly one message and then leave no child behind.
    EXPECT_TRUE(
        Until([&] { return Messages().size() == watched && OwnChildren().empty(); }, kFinishTime))
        << Messages().size() << " of " << watched;
    for (const std::string& m : Messages()) EXPECT_THAT(m, HasSubstr("opening it failed"));
    // Detached ones end as well; none is left waiting.
    EXPECT_TRUE(Until(
        [&] {
            // Any process whose command line names the script is an opener still running.
            for (const auto& e : fs::directory_iterator("/proc")) {
                std::ifstream cmd(e.path() / "cmdline");
                std::string text((std::istreambuf_iterator<char>(cmd)),
                                 std::istreambuf_iterator<char>());
                if (text.find(Path("bin/xdg-open")) != std::string::npos) return false;
            }
            return true;
        },
        kFinishTime));
}

TEST_F(ShellOpenLater, ASucceedingXdgOpenIsNotReported) {
    XdgOpenEndingWith(0);
    ASSERT_TRUE(Open("https://example.org/"));
    ASSERT_TRUE(Result("ran").has_value());
    // Leaves time for a message that must not come.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(Messages().empty());
}

}  // namespace
