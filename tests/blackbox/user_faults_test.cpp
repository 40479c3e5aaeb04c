// What a user of the real host meets on standard error and when an outside link cannot be
// opened: the start and the first item-info panel say nothing but what matters, warnings
// included.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "blackbox/support/peer_link.h"
#include "tests/support/builders.h"

namespace {

using namespace std::chrono_literals;
using blackbox::PeerLink;
using test_support::Invoke;

// The unattended line of the box that "Fix Item Description" shows without its file: written
// after everything the start and the panel wrote.
const char* const kMarker = "message: Error: Couldn't read the item descriptions!";

enum class Runtime { Unset, OpenToAll };

struct NoiseCase {
    const char* name;
    Runtime runtime;
    std::vector<std::string> absent;   // texts standard error must not hold
    std::vector<std::string> present;  // and the ones it must
};

void PrintTo(const NoiseCase& c, std::ostream* os) { *os << c.name; }

class StartAndFirstPanel : public ::testing::TestWithParam<NoiseCase> {
  protected:
    std::filesystem::path Temp() {
        if (dir_.empty()) {
            std::string name = (std::filesystem::temp_directory_path() / "noise-XXXXXX").string();
            if (::mkdtemp(name.data())) dir_ = name;
        }
        return dir_;
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

  private:
    std::filesystem::path dir_;
};

TEST_P(StartAndFirstPanel, StandardErrorHoldsOnlyWhatMatters) {
    const NoiseCase& c = GetParam();
    ASSERT_FALSE(Temp().empty());
    PeerLink::Options options;
    options.timeout = 60s;  // the browser engine starts within it
    const std::filesystem::path open = Temp() / "open";
    switch (c.runtime) {
        case Runtime::Unset:
            // Empty counts as unset, for Qt as for the host; the host's folder goes under TMPDIR.
            options.env = {{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", Temp().string()}};
            break;
        case Runtime::OpenToAll:
            std::filesystem::create_directory(open);
            std::filesystem::permissions(open, std::filesystem::perms(0755));
            options.env = {{"XDG_RUNTIME_DIR", open.string()}, {"TMPDIR", Temp().string()}};
            break;
    }
    PeerLink link(options);
    ASSERT_TRUE(link.Connected()) << link.HostStderr();
    ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
    link.frame = 1;
    link.variables = {{"_root.colit", "0"}, {"_root.cols", "4"}};
    ASSERT_TRUE(link.Click("ShowI1").done) << link.HostStderr();
    ASSERT_TRUE(link.Click("FixItemDescription1").done) << link.HostStderr();
    ASSERT_TRUE(link.WaitStderr(kMarker, 30s)) << link.HostStderr();
    const std::string seen = link.HostStderr();
    const std::string before = seen.substr(0, seen.find(kMarker));
    for (const std::string& text : c.absent)
        EXPECT_EQ(before.find(text), std::string::npos) << text << " in:\n" << seen;
    for (const std::string& text : c.present)
        EXPECT_NE(before.find(text), std::string::npos) << text << " not in:\n" << seen;

    if (c.runtime == Runtime::Unset) {
        // The host's own folder, for this user alone.
        struct stat st {};
        const std::string own =
            (Temp() / ("quorvane-runtime-" + std::to_string(::geteuid()))).string();
        ASSERT_EQ(::lstat(own.c_str(), &st), 0) << own;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
    link.Request(Invoke("Quit"));
    EXPECT_EQ(link.WaitHostExit(30s), 0) << link.HostStderr();
}

// The engine's set-up lines as it writes them at its first page.
const std::vector<std::string> kEngineSetUp = {"qt.webenginecontext", "GL Type", "Init Parameters"};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    RuntimeFolders, StartAndFirstPanel,
    ::testing::Values(NoiseCase{"Unset",
                                Runtime::Unset,
                                With({"XDG_RUNTIME_DIR", "QStandardPaths"}, kEngineSetUp),
                                {}},
                      // A folder the user set is the user's: what is wrong with it is still said.
                      NoiseCase{"SetButOpenToAll",
                                Runtime::OpenToAll,
                                kEngineSetUp,
                                {"QStandardPaths: wrong permissions on runtime directory"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
