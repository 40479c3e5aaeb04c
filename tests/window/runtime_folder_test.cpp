// The program's own runtime folder when the session gives none: for this user alone, whatever
// already holds its name under TMPDIR.

#include "platform/vcl/runtime_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// What is there at the program's usual name before it starts.
enum class Before { Nothing, OwnFolderOpenToAll, Link, SomeoneElsesFolder, File, RuntimeSet };

struct FolderCase {
    const char* name;
    Before before;
    bool usualName;  // the folder in use is the usual one (else a fresh one beside it)
};

// Gives each case its own name in gtest's output rather than a dump of the struct's bytes.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class RuntimeFolder : public ::testing::TestWithParam<FolderCase> {
  protected:
    // Each case starts in a fresh, empty folder used as TMPDIR, with XDG_RUNTIME_DIR unset, so the
    // code under test has to make or choose its own runtime folder there.
    void SetUp() override {
        // Only variables that were set are saved, so TearDown can put back exactly what the
        // process had.
        for (const char* key : {"XDG_RUNTIME_DIR", "TMPDIR"})
            if (const char* v = std::getenv(key)) saved_.emplace_back(key, v);
        // The base is found from the outer environment, before TMPDIR is pointed at the new
        // folder.
        std::string name = (fs::temp_directory_path() / "runtime-XXXXXX").string();
        // mkdtemp overwrites the six X's in place, which is why it gets the string's writable
        // buffer rather than a copy.
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        base_ = name;
        ::setenv("TMPDIR", base_.c_str(), 1);
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    // Both variables are cleared first, so one that was absent before the test stays absent after
    // it.
    void TearDown() override {
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("TMPDIR");
        for (const auto& [k, v] : saved_) ::setenv(k.c_str(), v.c_str(), 1);
        // base_ is still empty when mkdtemp failed in SetUp, and then there is nothing to remove.
        if (!base_.empty()) fs::remove_all(base_);
    }
    // The usual name ends in the effective uid: with uid 1000 it is base_/quorvane-runtime-1000.
    fs::path Usual() const { return base_ / ("quorvane-runtime-" + std::to_string(::geteuid())); }

    fs::path base_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_P(RuntimeFolder, IsThisUsersAlone) {
    const FolderCase& c = GetParam();
    const fs::path elsewhere = base_ / "elsewhere";
    switch (c.before) {
        case Before::Nothing:
            break;
        case Before::OwnFolderOpenToAll:
            fs::create_directory(Usual());
            // Mode 0755 lets others in; the case expects this folder to be kept as the one in use
            // and to end at 0700.
            fs::permissions(Usual(), fs::perms(0755));
            break;
        case Before::Link:
            fs::create_directory(elsewhere);
            fs::permissions(elsewhere, fs::perms(0700));
            // The usual name is a link to a folder of this user's own with mode 0700, and still it
            // must not be used.
            fs::create_directory_symlink(elsewhere, Usual());
            break;
        case Before::SomeoneElsesFolder:
            // Giving the folder to another uid needs chown rights, so without root the case is
            // skipped.
            if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder away";
            fs::create_directory(Usual());
            fs::permissions(Usual(), fs::perms(0700));
            // Hands the folder to uid and gid 65534, which differ from root's 0, so it is not the
            // running user's.
            ASSERT_EQ(::chown(Usual().c_str(), 65534, 65534), 0);
            break;
        case Before::File:
            // A plain file takes the usual name, so no folder can be made under it.
            std::ofstream(Usual()) << "x";
            break;
        case Before::RuntimeSet:
            fs::create_directory(elsewhere);
            ::setenv("XDG_RUNTIME_DIR", elsewhere.c_str(), 1);
            break;
    }
    // The folder in use comes back as a path and is also exported as XDG_RUNTIME_DIR.
    const std::string used = vcl::EnsureRuntimeFolder();
    ASSERT_FALSE(used.empty());
    const char* env = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(used, env);
    if (c.before == Before::RuntimeSet) {
        EXPECT_EQ(fs::path(used), elsewhere) << "a folder the session set is kept";
        return;
    }
    // usualName says which outcome is expected: the usual name reused, or some other name.
    EXPECT_EQ(fs::path(used) == Usual(), c.usualName) << used;
    // Whichever it is, the folder lies directly under TMPDIR.
    EXPECT_EQ(fs::path(used).parent_path(), base_);
    struct stat st {};
    // lstat rather than stat, so a link at that path shows up as a link and fails the directory
    // check.
    ASSERT_EQ(::lstat(used.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    // Only the permission bits are compared; type bits are masked off.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

INSTANTIATE_TEST_SUITE_P(
    WhatIsThere, RuntimeFolder,
    ::testing::Values(FolderCase{"Nothing", Before::Nothing, true},
                      FolderCase{"OwnFolderOpenToAll", Before::OwnFolderOpenToAll, true},
                      FolderCase{"ALinkToAnotherFolder", Before::Link, false},
                      FolderCase{"SomeoneElsesFolder", Before::SomeoneElsesFolder, false},
                      FolderCase{"AFile", Before::File, false},
                      FolderCase{"SetByTheSession", Before::RuntimeSet, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
