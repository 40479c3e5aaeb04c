// GIF recording through the real host: the settings dialog, a recording of a few timer ticks,
// the save dialog the worker asks for, the GIF read back with giflib, and no frame file left.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "blackbox/support/peer_link.h"
#include "platform/imaging/gif_file.h"
#include "tests/support/builders.h"
#include "tests/support/polling.h"

namespace {

using namespace std::chrono_literals;
using blackbox::PeerLink;
namespace fs = std::filesystem;

using test_support::Invoke;
using test_support::Until;

TEST(RecordingThroughThePeer, RecordStopSaveAndTheFrameFileIsGone) {
    PeerLink link;
    ASSERT_TRUE(link.Connected()) << link.HostStderr();
    ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
    const fs::path work = link.WorkDir();

    link.QueueAnswer("dialog\nCSpinEdit1=4\nCSpinEdit3=40\npress ok");
    const auto settings = link.Click("SetInterval1");
    ASSERT_TRUE(settings.done) << settings.error.value_or("") << link.HostStderr();
    EXPECT_EQ(settings.Shown(), std::vector<std::string>{"dialog TForm10"});

    ASSERT_TRUE(link.Click("RecordGifAnimation1").done);
    EXPECT_TRUE(fs::exists(work / "Recording.rec"));
    // A few ticks of the 40 ms timer.
    ASSERT_TRUE(Until([&] { return fs::file_size(work / "Recording.rec") > 0; }, 10s));
    std::this_thread::sleep_for(300ms);

    const fs::path gif = work / "clip";
    link.QueueAnswer("file " + gif.string());
    ASSERT_TRUE(link.Click("RecordGifAnimation1").done);
    // The worker renders, then the main thread asks for the name on its behalf.
    EXPECT_EQ(link.Expect("shown", 20s), "file Save Recording") << link.HostStderr();
    ASSERT_TRUE(Until([&] { return !fs::exists(work / "Recording.rec"); }, 20s));
    ASSERT_TRUE(Until([&] { return fs::exists(work / "clip.gif"); }, 20s)) << link.HostStderr();

    const auto anim = imaging::ReadGifFile((work / "clip.gif").string());
    EXPECT_EQ(anim.signature, "GIF89a");
    EXPECT_EQ(anim.width, 800);
    EXPECT_EQ(anim.height, 600);
    EXPECT_EQ(anim.loops, 0);
    EXPECT_TRUE(anim.loopOnFirstImage);
    ASSERT_GE(anim.images.size(), 2u);
    for (const auto& img : anim.images) EXPECT_EQ(img.delay, 4);
    EXPECT_EQ(link.HostStderr().find("message:"), std::string::npos) << link.HostStderr();

    link.Request(Invoke("Quit"));
    EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
}

}  // namespace
