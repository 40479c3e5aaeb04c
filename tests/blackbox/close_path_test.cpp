// The close path of the real host: whatever other windows are open, closing the main window
// ends the program and writes the settings.

#include <gtest/gtest.h>

#include <filesystem>

#include "blackbox/support/peer_link.h"
#include "tests/support/builders.h"

namespace {

using namespace std::chrono_literals;
using blackbox::PeerLink;
namespace fs = std::filesystem;

using test_support::ReadWholeFile;

struct CloseCase {
    const char* name;
    const char* opened;  // the menu item that opens the other window first
    bool byMenu;         // closed by Exit1 rather than by the movie's Quit
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class ClosePath : public ::testing::TestWithParam<CloseCase> {};

TEST_P(ClosePath, TheProgramEndsAndWritesTheSettings) {
    const CloseCase& c = GetParam();
    PeerLink link;
    ASSERT_TRUE(link.Connected()) << link.HostStderr();
    ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
    const fs::path ini = fs::path(link.WorkDir()) / "QVSettings.ini";
    ASSERT_FALSE(fs::exists(ini));

    const auto opened = link.Click(c.opened);
    ASSERT_TRUE(opened.done) << opened.error.value_or("") << link.HostStderr();
    if (c.byMenu)
        link.Click("Exit1");
    else
        link.Request("<invoke name=\"Quit\" returntype=\"xml\"></invoke>");

    EXPECT_EQ(link.WaitHostExit(15s), 0) << "the host ran on\n" << link.HostStderr();
    const std::string text = ReadWholeFile(ini);
    EXPECT_NE(text.find("[Window]\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nPosX="), std::string::npos) << text;
    EXPECT_NE(text.find("Seed=12345"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(OtherWindowOpen, ClosePath,
                         ::testing::Values(CloseCase{"CheatsWindowThenQuit", "EditCheats1", false},
                                           CloseCase{"CheatsWindowThenExit", "EditCheats1", true},
                                           CloseCase{"SpawnThenQuit", "CreateObjects1", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
