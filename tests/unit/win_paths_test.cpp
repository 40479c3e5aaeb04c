#include "platform/win/win_paths.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <thread>

#include "tests/support/builders.h"

namespace fs = std::filesystem;

namespace {

class TempDir {
  public:
    TempDir() {
        std::string t = (fs::temp_directory_path() / "winpaths.XXXXXX").string();
        path_ = ::mkdtemp(t.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

using test_support::ReadWholeFile;

// Sets or clears an environment variable for one test and puts it back afterwards.
class EnvVar {
  public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(NativePath, BackslashesBecomeSlashes) {
    EXPECT_EQ(win::NativePath("Data\\TovikLoader.tvk"), "Data/TovikLoader.tvk");
    EXPECT_EQ(win::NativePath("Cheats\\sub\\a.xml"), "Cheats/sub/a.xml");
    EXPECT_EQ(win::NativePath("./QVSettings.ini"), "./QVSettings.ini");
    EXPECT_EQ(win::NativePath(""), "");
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgramWithTrailingSlash) {
    const std::string exe = win::GetModuleFileNameW();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.front(), '/');
    EXPECT_EQ(fs::path(exe).filename(), "win_paths_test");
    EXPECT_TRUE(fs::equivalent(exe, "/proc/self/exe"));

    const std::string folder = win::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder + "win_paths_test", exe);
}

struct AppDataCase {
    const char* appdata;
    const char* xdg;
    const char* home;
    const char* expected;
};

TEST(AppDataFolder, FollowsAppDataThenXdgThenHome) {
    const AppDataCase cases[] = {
        {"/srv/appdata", "/xdg", "/home/u", "/srv/appdata"},
        {"/srv/appdata/", nullptr, "/home/u", "/srv/appdata"},
        {"", "/xdg/data", "/home/u", "/xdg/data"},
        {nullptr, "/xdg/data/", "/home/u", "/xdg/data"},
        {nullptr, "relative/data", "/home/u", "/home/u/.local/share"},  // not absolute: ignored
        {nullptr, "", "/home/u/", "/home/u/.local/share"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share"},
    };
    for (const AppDataCase& c : cases) {
        EnvVar a("APPDATA", c.appdata), x("XDG_DATA_HOME", c.xdg), h("HOME", c.home);
        EXPECT_EQ(win::SHGetSpecialFolderPathW_AppData(), c.expected)
            << "APPDATA=" << (c.appdata ? c.appdata : "(unset)")
            << " XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(FileExists, TellsFilesFromFoldersAndAcceptsBackslashes) {
    TempDir dir;
    WriteBytes(dir / "a.txt", "x");
    fs::create_directory(dir.path() / "sub");
    WriteBytes(dir / "sub/b.txt", "y");

    EXPECT_TRUE(win::FileExists(dir / "a.txt"));
    EXPECT_TRUE(win::FileExists(dir.path().string() + "\\sub\\b.txt"));
    EXPECT_FALSE(win::FileExists(dir / "sub"));
    EXPECT_FALSE(win::FileExists(dir / "missing.txt"));
    EXPECT_FALSE(win::FileExists(""));
}

TEST(DeleteFileW, RemovesFilesOnly) {
    TempDir dir;
    WriteBytes(dir / "a.txt", "x");
    fs::create_directory(dir.path() / "sub");

    EXPECT_TRUE(win::DeleteFileW(dir.path().string() + "\\a.txt"));
    EXPECT_FALSE(fs::exists(dir / "a.txt"));
    EXPECT_FALSE(win::DeleteFileW(dir / "a.txt"));
    EXPECT_FALSE(win::DeleteFileW(dir / "sub"));
    EXPECT_TRUE(fs::is_directory(dir / "sub"));
}

TEST(ReadFileHead, ReadsUpToTheCapAndTellsWhetherMoreFollowed) {
    TempDir dir;
    WriteBytes(dir / "f", "0123456789");
    struct Case {
        std::size_t cap;
        const char* bytes;
        bool truncated;
    };
    for (const Case& c : {Case{100, "0123456789", false}, Case{10, "0123456789", false},
                          Case{9, "012345678", true}, Case{0, "", true}}) {
        std::string bytes = "stale";
        bool truncated = !c.truncated;
        std::string error;
        ASSERT_TRUE(win::ReadFileHead(dir / "f", c.cap, bytes, &truncated, &error)) << error;
        EXPECT_EQ(bytes, c.bytes) << "cap " << c.cap;
        EXPECT_EQ(truncated, c.truncated) << "cap " << c.cap;
    }
}

TEST(ReadFileHead, RefusesMissingFilesFoldersAndPipesWithoutBlocking) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (const std::string& p : {dir / "missing", dir.path().string(), dir / "pipe"}) {
        std::string bytes;
        std::string error;
        EXPECT_FALSE(win::ReadFileHead(p, 100, bytes, nullptr, &error)) << p;
        EXPECT_NE(error.find(p), std::string::npos) << error;
        EXPECT_TRUE(bytes.empty());
    }
}

TEST(ReplaceFileContents, CreatesAndReplacesFiles) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(win::ReplaceFileContents(dir / "new.txt", "first\r\n", &error)) << error;
    EXPECT_EQ(ReadWholeFile(dir / "new.txt"), "first\r\n");

    ASSERT_TRUE(win::ReplaceFileContents(dir.path().string() + "\\new.txt", "2", &error)) << error;
    EXPECT_EQ(ReadWholeFile(dir / "new.txt"), "2");
    // Nothing but the target is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ReplaceFileContents, KeepsPermissionsAndWritesThroughLinks) {
    TempDir dir;
    WriteBytes(dir / "real.ini", "old");
    ASSERT_EQ(::chmod((dir / "real.ini").c_str(), 0640), 0);
    fs::create_symlink(dir / "real.ini", dir / "link.ini");

    std::string error;
    ASSERT_TRUE(win::ReplaceFileContents(dir / "link.ini", "new", &error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
    EXPECT_EQ(ReadWholeFile(dir / "real.ini"), "new");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "real.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(ReplaceFileContents, FailedWriteLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    WriteBytes(dir / "keep.ini", "old contents");
    // A file-size limit makes the write itself fail, also for root.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* old_handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool ok = win::ReplaceFileContents(dir / "keep.ini", "much longer new contents", &error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("keep.ini"), std::string::npos) << error;
    EXPECT_EQ(ReadWholeFile(dir / "keep.ini"), "old contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ReplaceFileContents, RefusesFoldersAndMissingFolders) {
    TempDir dir;
    fs::create_directory(dir.path() / "sub");
    std::string error;
    EXPECT_FALSE(win::ReplaceFileContents(dir / "sub", "x", &error));
    EXPECT_TRUE(fs::is_directory(dir / "sub"));
    EXPECT_FALSE(win::ReplaceFileContents(dir / "nowhere/x.ini", "x", &error));
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_FALSE(win::ReplaceFileContents("", "x", &error));
}

TEST(ReplaceFileContents, UnwritableFolderLeavesTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    WriteBytes(dir / "keep.ini", "old");
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    std::string error;
    EXPECT_FALSE(win::ReplaceFileContents(dir / "keep.ini", "new", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadWholeFile(dir / "keep.ini"), "old");
}

std::size_t FilesIn(const fs::path& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Modes without write permission for anyone: the read-only attribute, which holds for an
// administrator as well.
struct ReadOnlyCase {
    const char* name;
    mode_t mode;
};
void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.name; }

class ReplaceReadOnly : public testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReplaceReadOnly, AReadOnlyFileIsNotReplaced) {
    TempDir dir;
    WriteBytes(dir / "QVSettings.ini", "old");
    ASSERT_EQ(::chmod((dir / "QVSettings.ini").c_str(), GetParam().mode), 0);
    std::string error;
    EXPECT_FALSE(win::ReplaceFileContents(dir / "QVSettings.ini", "new", &error));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_EQ(ReadWholeFile(dir / "QVSettings.ini"), "old");
    EXPECT_EQ(FilesIn(dir.path()), 1u);
    // Through a link the file behind it counts.
    fs::create_symlink(dir / "QVSettings.ini", dir / "link.ini");
    EXPECT_FALSE(win::ReplaceFileContents(dir / "link.ini", "new", &error));
    EXPECT_EQ(ReadWholeFile(dir / "QVSettings.ini"), "old");
}

INSTANTIATE_TEST_SUITE_P(Modes, ReplaceReadOnly,
                         testing::Values(ReadOnlyCase{"ReadForAll", 0444},
                                         ReadOnlyCase{"ReadForOwner", 0400},
                                         ReadOnlyCase{"NoPermissions", 0000}),
                         [](const testing::TestParamInfo<ReadOnlyCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ReplaceFileContents, WritesStoppedByTheSystemLeaveAtMostOneTemporaryFile) {
    TempDir dir;
    WriteBytes(dir / "QVSettings.ini", "old");
    // Each child is killed by the file-size signal in the middle of its write, as a host
    // without the signal ignored would be.
    for (int i = 0; i < 3; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_DFL);
            rlimit small{};
            ::getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = 16;
            ::setrlimit(RLIMIT_FSIZE, &small);
            win::ReplaceFileContents(dir / "QVSettings.ini", std::string(4096, 'x'), nullptr);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    }
    EXPECT_EQ(ReadWholeFile(dir / "QVSettings.ini"), "old");
    EXPECT_LE(FilesIn(dir.path()), 2u);
    // The next write takes the leftover over and leaves nothing beside the file.
    std::string error;
    ASSERT_TRUE(win::ReplaceFileContents(dir / "QVSettings.ini", "new", &error)) << error;
    EXPECT_EQ(ReadWholeFile(dir / "QVSettings.ini"), "new");
    EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST(ReplaceFileContents, ALeftoverTemporaryThatIsALinkIsNotFollowed) {
    TempDir dir;
    WriteBytes(dir / "victim", "untouched");
    fs::create_symlink(dir / "victim", dir / ".s.ini.tmp");
    std::string error;
    ASSERT_TRUE(win::ReplaceFileContents(dir / "s.ini", "new", &error)) << error;
    EXPECT_EQ(ReadWholeFile(dir / "victim"), "untouched");
    EXPECT_EQ(ReadWholeFile(dir / "s.ini"), "new");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / ".s.ini.tmp")));
}

TEST(ReplaceFileContents, WritersOfTheSameFileTakeTurns) {
    TempDir dir;
    const std::string a(100000, 'a');
    const std::string b(100000, 'b');
    std::atomic<int> failures{0};
    auto writer = [&](const std::string& text) {
        for (int i = 0; i < 30; ++i)
            if (!win::ReplaceFileContents(dir / "s.ini", text, nullptr)) ++failures;
    };
    std::thread first(writer, std::cref(a));
    std::thread second(writer, std::cref(b));
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
    const std::string result = ReadWholeFile(dir / "s.ini");
    EXPECT_TRUE(result == a || result == b) << "a mix of both writers";
    EXPECT_EQ(FilesIn(dir.path()), 1u);
}

// A name holding a NUL must not reach the file its first part names.
TEST(NulInNames, NameNoFileAndAreRefused) {
    TempDir dir;
    WriteBytes(dir / "present.txt", "here");
    const std::string withNul = dir / "present.txt" + std::string("\0.bogus", 7);
    EXPECT_FALSE(win::FileExists(withNul));
    EXPECT_FALSE(win::DeleteFileW(withNul));
    std::string bytes;
    std::string error;
    EXPECT_FALSE(win::ReadFileHead(withNul, 100, bytes, nullptr, &error));
    EXPECT_NE(error.find("NUL"), std::string::npos) << error;
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(win::ReplaceFileContents(withNul, "overwritten", &error));
    EXPECT_NE(error.find("NUL"), std::string::npos) << error;
    EXPECT_EQ(ReadWholeFile(dir / "present.txt"), "here");
    EXPECT_EQ(FilesIn(dir.path()), 1u);
}

}  // namespace
