// The windows' stacking on a real X server (a private Xvfb with twm): the first item-info
// panel, whichever way it opens, keeps the main window's X window, and a window that was
// above the main window stays above it. Skips when the X server cannot start.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "blackbox/support/peer_link.h"
#include "blackbox/support/x_display.h"
#include "blackbox/support/x_windows.h"
#include "tests/support/builders.h"

namespace {

using namespace std::chrono_literals;
using blackbox::PeerLink;
using blackbox::Rgb;
using blackbox::ScreenRect;
using blackbox::WindowId;
using blackbox::XDisplay;
using blackbox::XWindows;
using test_support::Invoke;

const char* const kTitle = "The Thornwake: Cinderfall 1.48 (Quorvane)";
const char* const kCheatsTitle = "Cheats";
// Lines the browser engine logs at error level: "[pid:tid:date:ERROR:file.cc(line)] ...".
std::vector<std::string> EngineErrors(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(":ERROR:") != std::string::npos) out.push_back(line);
    return out;
}

// What the toolkit says of each window tree that it composes through its GPU layer (QRhi):
// a window so composed redraws its whole picture through OpenGL at every repaint of the movie.
const char* const kPaintingLog = "qt.widgets.painting.debug=true";
const char* const kComposed = "flushing with QRhi";
std::vector<std::string> ComposedTrees(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(kComposed) != std::string::npos) out.push_back(line);
    return out;
}

// The info pages' background.
constexpr Rgb kPageBackground{0x11, 0x11, 0x11};

enum class Opening { Menu, TabInTheCheatsWindow };

struct StackCase {
    const char* name;
    Opening opening;
};

void PrintTo(const StackCase& c, std::ostream* os) { *os << c.name; }

class FirstPanel : public ::testing::TestWithParam<StackCase> {
  protected:
    static void SetUpTestSuite() { display = new XDisplay; }
    static void TearDownTestSuite() {
        delete display;
        display = nullptr;
    }

    void SetUp() override {
        if (display->Name().empty()) GTEST_SKIP() << display->Why();
        if (blackbox::FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
        windows.emplace(display->Name());
        ASSERT_TRUE(windows->Connected());
        PeerLink::Options options;
        options.env = {{"DISPLAY", display->Name()},
                       {"QT_QPA_PLATFORM", "xcb"},
                       {"QT_LOGGING_RULES", kPaintingLog}};
        // The browser engine starts within the test's time.
        options.timeout = 60s;
        link.emplace(options);
        ASSERT_TRUE(link->Connected()) << link->HostStderr();
        ASSERT_TRUE(link->Expect("load")) << link->HostStderr();
        // The main window on the screen's right, the cheats window is moved to its left: the
        // panel stays in sight, so that the test sees the page drawn.
        std::ofstream(link->WorkDir() + "/QVSettings.ini", std::ios::binary)
            << "[Window]\r\nPosX=460\r\nPosY=150\r\nWidth=816\r\nHeight=658\r\n";
        ASSERT_TRUE(link->Request(Invoke("Loaded")).done) << link->HostStderr();
        link->frame = 1;
        link->variables = {{"_root.colit", "0"}, {"_root.cols", "4"}};
        link->callResults["externalCallBackGetBallItems"] = "<array></array>";
    }
    void TearDown() override {
        if (!link) return;
        display->Xdo({"keyup", "Tab"});
        link->Request(Invoke("Quit"));
        EXPECT_EQ(link->WaitHostExit(30s), 0) << link->HostStderr();
    }

    // The one shown window with this title.
    std::optional<unsigned long> Only(const char* title) const {
        const auto found = windows->Named(title);
        if (found.size() != 1) return std::nullopt;
        return found.front();
    }
    // Where in the stacking the window's frame is, bottom 0; -1 when it is not there.
    int StackPlace(unsigned long window) const {
        const auto order = windows->Stacking();
        const auto at = std::find(order.begin(), order.end(), windows->TopOf(window));
        return at == order.end() ? -1 : static_cast<int>(at - order.begin());
    }
    // The page is drawn in the panel, which is centred in the main window's client area.
    bool PageDrawn() const {
        const auto main = Only(kTitle);
        if (!main) return false;
        const auto g = windows->Geometry(*main);
        if (!g) return false;
        return windows->PixelAt(g->left + g->width / 2, g->top + g->height / 2) == kPageBackground;
    }

    static XDisplay* display;
    std::optional<XWindows> windows;
    std::optional<PeerLink> link;
};

XDisplay* FirstPanel::display = nullptr;

TEST_P(FirstPanel, KeepsTheMainWindowAndTheWindowsAboveIt) {
    ASSERT_TRUE(link->ServeUntil([&] { return Only(kTitle).has_value(); }, 60s))
        << link->HostStderr();
    ASSERT_TRUE(link->Click("EditCheats1").done) << link->HostStderr();
    ASSERT_TRUE(link->ServeUntil([&] { return Only(kCheatsTitle).has_value(); }, 60s))
        << link->HostStderr();
    const unsigned long cheats = *Only(kCheatsTitle);
    ASSERT_TRUE(display->Xdo({"windowmove", WindowId(cheats), "0", "0"}));
    ASSERT_TRUE(link->ServeUntil(
        [&] {
            const auto g = windows->Geometry(cheats);
            return g && g->left + g->width < 440;
        },
        60s));
    const unsigned long before = *Only(kTitle);
    const int mainBefore = StackPlace(before), cheatsBefore = StackPlace(cheats);
    ASSERT_GE(mainBefore, 0);
    ASSERT_GT(cheatsBefore, mainBefore) << "the cheats window opens above the main window";
    EXPECT_FALSE(PageDrawn()) << "the panel is shown before it is opened";

    switch (GetParam().opening) {
        case Opening::Menu:
            ASSERT_TRUE(link->Click("ShowItemsInfo1").done) << link->HostStderr();
            break;
        case Opening::TabInTheCheatsWindow: {
            // twm gives the keyboard to the window under the pointer.
            const auto g = windows->Geometry(cheats);
            ASSERT_TRUE(g);
            ASSERT_TRUE(display->Xdo({"mousemove", std::to_string(g->left + g->width / 2),
                                      std::to_string(g->top + g->height / 2)}));
            ASSERT_TRUE(display->Xdo({"keydown", "Tab"}));
            break;
        }
    }
    ASSERT_TRUE(link->ServeUntil([&] { return PageDrawn(); }, 60s)) << link->HostStderr();

    const std::vector<unsigned long> after = windows->Named(kTitle);
    const int mainAfter = after.size() == 1 ? StackPlace(after.front()) : -1;
    const int cheatsAfter = StackPlace(cheats);
    std::string seen = "main window " + WindowId(before) + " at " + std::to_string(mainBefore) +
                       ", cheats window " + WindowId(cheats) + " at " +
                       std::to_string(cheatsBefore) + "; after the panel: main window";
    for (unsigned long w : after) seen += " " + WindowId(w);
    seen +=
        " at " + std::to_string(mainAfter) + ", cheats window at " + std::to_string(cheatsAfter);
    RecordProperty("stacking", seen);
    std::cout << seen << "\n";
    EXPECT_EQ(after, std::vector<unsigned long>{before}) << seen;
    EXPECT_GT(cheatsAfter, mainAfter) << seen;
    // What the engine logs below what matters stays off the user's terminal.
    EXPECT_EQ(EngineErrors(link->HostStderr()), std::vector<std::string>{});
    // The page's own window is composed for the engine (which also shows that the toolkit
    // still tells), the main window never is: it stays a plain raster window.
    const std::vector<std::string> composed = ComposedTrees(link->HostStderr());
    EXPECT_FALSE(composed.empty()) << "the toolkit no longer says which windows it composes";
    for (const std::string& line : composed)
        EXPECT_EQ(line.find("TForm1"), std::string::npos) << line;
}

// A click into the page keeps the main window the one that takes the keys: its menu keys
// still work (F4 opens Give Item) and the panel does not take the program's focus.
class PanelClick : public FirstPanel {};

TEST_P(PanelClick, AClickIntoThePageLeavesTheKeysToTheMainWindow) {
    ASSERT_TRUE(link->ServeUntil([&] { return Only(kTitle).has_value(); }, 60s))
        << link->HostStderr();
    ASSERT_TRUE(link->Click("ShowI1").done) << link->HostStderr();
    ASSERT_TRUE(link->ServeUntil([&] { return PageDrawn(); }, 60s)) << link->HostStderr();
    const auto g = windows->Geometry(*Only(kTitle));
    ASSERT_TRUE(g);
    // X delivers the click and the key in this order.
    ASSERT_TRUE(display->Xdo({"mousemove", std::to_string(g->left + g->width / 2),
                              std::to_string(g->top + g->height / 2), "click", "1", "key", "F4"}));
    auto shownGiveItem = [&] {
        for (const auto& m : link->Log())
            if (m.kind == "shown" && m.payload.rfind("dialog TForm3", 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(link->ServeUntil(shownGiveItem, 30s)) << "F4 after a click into the page";
}

INSTANTIATE_TEST_SUITE_P(Openings, FirstPanel,
                         ::testing::Values(StackCase{"FromTheMenu", Opening::Menu},
                                           StackCase{"TabInTheCheatsWindow",
                                                     Opening::TabInTheCheatsWindow}),
                         [](const auto& info) { return std::string(info.param.name); });

// One opening is enough for the keys.
INSTANTIATE_TEST_SUITE_P(Openings, PanelClick,
                         ::testing::Values(StackCase{"FromTheMenu", Opening::Menu}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
