// The real host driven through its movie peer: start, load, one request, quit.

#include <gtest/gtest.h>

#include <filesystem>

#include "blackbox/support/peer_link.h"
#include "tests/support/builders.h"

namespace {

using namespace std::chrono_literals;
using blackbox::PeerLink;

using test_support::Invoke;

TEST(PeerSmokeTest, HostLoadsTheMovieAnswersGetSaveNameAndQuits) {
    PeerLink link;
    ASSERT_TRUE(link.Connected()) << link.HostStderr();

    // The loader movie beside the program, named as the host names it.
    const auto load = link.Expect("load");
    ASSERT_TRUE(load.has_value()) << link.HostStderr();
    const std::string folder = std::filesystem::canonical(QUORVANE_HOST).parent_path().string();
    EXPECT_EQ(*load, folder + "/Data\\TovikLoader.tvk");

    const auto name = link.Request(Invoke("GetSaveName"));
    EXPECT_TRUE(name.done) << link.HostStderr();
    EXPECT_EQ(name.reply, "<string>so</string>");

    // The host may close before it can say done; either way it ends, and well.
    link.Request(Invoke("Quit"));
    EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
    EXPECT_TRUE(link.Expect("done", 1s) == std::nullopt);
    EXPECT_TRUE(link.Closed());
}

}  // namespace
