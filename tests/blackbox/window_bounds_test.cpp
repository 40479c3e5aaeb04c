// The stored window bounds are the frame's: under a real window manager the window opens with
// its frame at the stored place and size, and start-close cycles leave the settings file as it
// was. Runs on a private Xvfb with twm; skips when they are not installed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <thread>

#include "blackbox/support/peer_link.h"
#include "blackbox/support/x_display.h"
#include "tests/support/builders.h"

namespace {

using namespace std::chrono_literals;
using blackbox::PeerLink;
using blackbox::XDisplay;
namespace fs = std::filesystem;

const char* const kTitle = "The Thornwake: Cinderfall 1.48 (Quorvane)";

using test_support::Invoke;

using test_support::ReadWholeFile;

struct Bounds {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Bounds&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Bounds& b) {
    return os << b.left << "/" << b.top << "/" << b.width << "/" << b.height;
}

std::optional<int> Field(const std::string& text, const std::string& label) {
    const std::regex re(label + R"(:\s*(-?\d+))");
    std::smatch m;
    if (!std::regex_search(text, m, re)) return std::nullopt;
    return std::stoi(m[1]);
}

std::optional<Bounds> StoredBounds(const std::string& ini) {
    auto value = [&](const std::string& key) -> std::optional<int> {
        std::smatch m;
        if (!std::regex_search(ini, m, std::regex("\n" + key + R"(=(-?\d+))"))) return std::nullopt;
        return std::stoi(m[1]);
    };
    const auto l = value("PosX"), t = value("PosY"), w = value("Width"), h = value("Height");
    if (!l || !t || !w || !h) return std::nullopt;
    return Bounds{*l, *t, *w, *h};
}

// The host window's frame as the window manager drew it, border included; nullopt while the
// window is not yet mapped inside a frame.
std::optional<Bounds> FrameOnScreen(const XDisplay& x) {
    const auto tree = x.Run({"xwininfo", "-tree", "-name", kTitle});
    if (!tree) return std::nullopt;
    std::smatch m;
    if (!std::regex_search(*tree, m, std::regex(R"(Root window id:\s*(0x[0-9a-f]+))")))
        return std::nullopt;
    const std::string root = m[1];
    if (!std::regex_search(*tree, m, std::regex(R"(Parent window id:\s*(0x[0-9a-f]+))")))
        return std::nullopt;
    const std::string parent = m[1];
    if (parent == root) return std::nullopt;  // not framed yet
    const auto frame = x.Run({"xwininfo", "-id", parent});
    if (!frame || frame->find("IsViewable") == std::string::npos) return std::nullopt;
    const auto ax = Field(*frame, "Absolute upper-left X"),
               ay = Field(*frame, "Absolute upper-left Y"), w = Field(*frame, "Width"),
               h = Field(*frame, "Height"), bw = Field(*frame, "Border width");
    if (!ax || !ay || !w || !h || !bw) return std::nullopt;
    return Bounds{*ax, *ay, *w + 2 * *bw, *h + 2 * *bw};
}

struct CycleCase {
    const char* name;
    bool loadedAfterFrame;  // the movie's Loaded arrives once the window is framed
    Bounds stored;
};

void PrintTo(const CycleCase& c, std::ostream* os) { *os << c.name; }

class WindowBounds : public ::testing::TestWithParam<CycleCase> {
  protected:
    void SetUp() override {
        if (display.ToolMissing()) GTEST_SKIP() << display.Why();
        ASSERT_FALSE(display.Name().empty()) << display.Why();
        work = fs::temp_directory_path() / ("quorvane-bounds-" + std::to_string(::getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
    }
    void TearDown() override {
        if (!work.empty()) fs::remove_all(work);
    }

    // One start of the host: the movie loads, the window settles, the movie quits.
    // Returns the frame seen on screen once it settled.
    std::optional<Bounds> Cycle(const Bounds& expected) {
        PeerLink::Options options;
        options.workDir = work.string();
        options.env = {{"DISPLAY", display.Name()}, {"QT_QPA_PLATFORM", "xcb"}};
        PeerLink link(options);
        EXPECT_TRUE(link.Connected()) << link.HostStderr();
        EXPECT_TRUE(link.Expect("load")) << link.HostStderr();

        auto framed = [&] { return FrameOnScreen(display); };
        auto waitFor = [&](auto done) {
            std::optional<Bounds> seen;
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (std::chrono::steady_clock::now() < deadline) {
                seen = framed();
                if (done(seen)) break;
                std::this_thread::sleep_for(20ms);
            }
            return seen;
        };
        if (GetParam().loadedAfterFrame) waitFor([](const auto& b) { return b.has_value(); });
        EXPECT_TRUE(link.Request(Invoke("Loaded")).done) << link.HostStderr();
        const auto seen = waitFor([&](const auto& b) { return b && *b == expected; });
        // Round trips, so the host has taken in the window manager's last word.
        for (int i = 0; i < 3; ++i) {
            link.Request(Invoke("GetSaveName"));
            std::this_thread::sleep_for(50ms);
        }
        link.Request(Invoke("Quit"));
        EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
        EXPECT_EQ(link.HostStderr().find("message:"), std::string::npos) << link.HostStderr();
        return seen;
    }

    XDisplay display;
    fs::path work;
};

TEST_P(WindowBounds, ThreeStartsKeepTheStoredFrameAndTheFile) {
    const Bounds stored = GetParam().stored;
    std::ofstream(work / "QVSettings.ini", std::ios::binary)
        << "[Window]\r\nPosX=" << stored.left << "\r\nPosY=" << stored.top
        << "\r\nWidth=" << stored.width << "\r\nHeight=" << stored.height << "\r\n";
    std::string previous;
    for (int cycle = 1; cycle <= 3; ++cycle) {
        SCOPED_TRACE("start " + std::to_string(cycle));
        EXPECT_EQ(Cycle(stored), stored) << "the frame on screen";
        const std::string ini = ReadWholeFile(work / "QVSettings.ini");
        EXPECT_EQ(StoredBounds(ini), stored) << ini;
        if (cycle > 1) {
            EXPECT_EQ(ini, previous);
        }
        previous = ini;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, WindowBounds,
    ::testing::Values(CycleCase{"LoadedAtOnce", false, {100, 80, 902, 720}},
                      CycleCase{"LoadedAtOnceAtTheCorner", false, {0, 0, 660, 520}},
                      CycleCase{"LoadedOnceFramed", true, {100, 80, 902, 720}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
