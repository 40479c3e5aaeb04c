// Keys and the pointer on a real X server (a private Xvfb), driven with xdotool: the key map
// that tells a held key from a released one, the item-info panel while Tab is held, and the
// cursor clip of "Limit Mouse Movement To Screen" against moves along and past its edges.
// Skips when the X server cannot start.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "blackbox/support/peer_link.h"
#include "blackbox/support/x_display.h"
#include "platform/win/async_key_state.h"
#include "tests/support/builders.h"

namespace {

using namespace std::chrono_literals;
using blackbox::PeerLink;
using blackbox::XDisplay;
using Clock = std::chrono::steady_clock;

// The window's title, "The Thornwake: Cinderfall 1.48 (Quorvane)", as xdotool's pattern.
const char* const kTitlePattern = "^The Thornwake: Cinderfall 1\\.48 \\(Quorvane\\)$";
constexpr int kVkTab = 9;

using test_support::Invoke;

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Point& p) { return os << p.x << "," << p.y; }

std::optional<int> Field(const std::string& text, const std::string& label) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(label + R"(:\s*(-?\d+))"))) return std::nullopt;
    return std::stoi(m[1]);
}

// One display for the suite: the platform's own connection, opened on first use, stays on it.
class XInput : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        display = new XDisplay;
        if (display->Name().empty() || blackbox::FindProgram("xdotool").empty()) return;
        ::setenv("DISPLAY", display->Name().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    static void TearDownTestSuite() {
        delete display;
        display = nullptr;
    }
    void SetUp() override {
        if (display->Name().empty()) GTEST_SKIP() << display->Why();
        if (blackbox::FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    }

    static std::optional<Point> Pointer() {
        const auto out = display->Run({"xdotool", "getmouselocation"});
        if (!out) return std::nullopt;
        std::smatch m;
        if (!std::regex_search(*out, m, std::regex(R"(x:(-?\d+) y:(-?\d+))"))) return std::nullopt;
        return Point{std::stoi(m[1]), std::stoi(m[2])};
    }

    static XDisplay* display;
};

XDisplay* XInput::display = nullptr;

TEST_F(XInput, TheKeyMapTellsAHeldKeyFromAReleasedOne) {
    EXPECT_GE(win::GetAsyncKeyState(kVkTab), 0);
    ASSERT_TRUE(display->Xdo({"keydown", "Tab"}));
    EXPECT_LT(win::GetAsyncKeyState(kVkTab), 0);
    EXPECT_GE(win::GetAsyncKeyState(27), 0) << "another key stays up";
    ASSERT_TRUE(display->Xdo({"keyup", "Tab"}));
    EXPECT_GE(win::GetAsyncKeyState(kVkTab), 0);
    EXPECT_EQ(win::GetAsyncKeyState(0x7F), 0) << "a key without a name here reads as up";
}

// The real host on the display, played by the link; its window shown and the pointer in it.
class HostOnX : public XInput {
  protected:
    void SetUp() override {
        XInput::SetUp();
        if (IsSkipped()) return;
        PeerLink::Options options;
        options.env = {{"DISPLAY", display->Name()}, {"QT_QPA_PLATFORM", "xcb"}};
        link.emplace(options);
        ASSERT_TRUE(link->Connected()) << link->HostStderr();
        ASSERT_TRUE(link->Expect("load")) << link->HostStderr();
        // Away from the screen's edges, which would stop the pointer on their own.
        std::ofstream(link->WorkDir() + "/QVSettings.ini", std::ios::binary)
            << "[Window]\r\nPosX=200\r\nPosY=150\r\nWidth=816\r\nHeight=658\r\n";
        ASSERT_TRUE(link->Request(Invoke("Loaded")).done) << link->HostStderr();
        link->frame = 1;
        link->variables = {{"_root.colit", "0"}, {"_root.cols", "1,2,3"}};
        ASSERT_TRUE(WaitShown()) << link->HostStderr();
        // The window manager gives the keyboard to the window under the pointer.
        ASSERT_TRUE(display->Xdo({"mousemove", std::to_string((client->left + client->right) / 2),
                                  std::to_string((client->top + client->bottom) / 2)}));
        ASSERT_TRUE(link->Request(Invoke("GetSaveName")).done);
    }
    void TearDown() override {
        if (!link) return;
        display->Xdo({"keyup", "Tab"});
        link->Request(Invoke("Quit"));
        EXPECT_EQ(link->WaitHostExit(15s), 0) << link->HostStderr();
        EXPECT_EQ(link->HostStderr().find("message:"), std::string::npos) << link->HostStderr();
    }

    // The host's window as shown now (it is made anew when its frame changes): its client
    // area on the screen.
    std::optional<Rect> Client() const {
        const auto id =
            display->Run({"xdotool", "search", "--onlyvisible", "--name", kTitlePattern});
        if (!id || id->empty()) return std::nullopt;
        const auto info = display->Run({"xwininfo", "-id", id->substr(0, id->find('\n'))});
        if (!info) return std::nullopt;
        const auto x = Field(*info, "Absolute upper-left X"),
                   y = Field(*info, "Absolute upper-left Y"), w = Field(*info, "Width"),
                   h = Field(*info, "Height");
        if (!x || !y || !w || !h) return std::nullopt;
        return Rect{*x, *y, *x + *w, *y + *h};
    }
    // Waits until the window is shown and has stayed in one place for a moment.
    bool WaitShown() {
        const auto deadline = Clock::now() + 15s;
        int same = 0;
        while (Clock::now() < deadline && same < 5) {
            const auto now = Client();
            same = now && client && *now == *client ? same + 1 : 0;
            client = now;
            link->Expect("none", 50ms);
        }
        return same >= 5;
    }

    int ColitReads() const {
        int n = 0;
        for (const auto& m : link->Log()) n += m.kind == "get" && m.payload == "_root.colit";
        return n;
    }
    // Serves the host until it has read _root.colit n times, or for the time given.
    bool WaitColitReads(int n, std::chrono::milliseconds timeout = 15s) {
        return link->ServeUntil([&] { return ColitReads() >= n; }, timeout);
    }
    void Serve(std::chrono::milliseconds time) { link->Expect("none", time); }

    std::optional<PeerLink> link;
    std::optional<Rect> client;
};

TEST_F(HostOnX, HoldingTabShowsTheOwnedItemsOnceAndItsReleaseHidesThem) {
    // Many repeats, so that some come as a release whose press is not there yet.
    display->Run({"xset", "r", "rate", "200", "80"});
    ASSERT_TRUE(display->Xdo({"keydown", "Tab"}));
    ASSERT_TRUE(WaitColitReads(1)) << link->HostStderr();
    // Held past the repeat delay: each repeat comes as a release and a press.
    Serve(2500ms);
    EXPECT_EQ(ColitReads(), 1) << "the panel was hidden and shown again while Tab was held";
    ASSERT_TRUE(display->Xdo({"keyup", "Tab"}));
    // The release hid it: a later Tab shows it again. A host slow enough to take the release
    // only once the next press is down keeps the panel for that press, hence the retries.
    bool shownAgain = false;
    for (int i = 0; i < 10 && !shownAgain; ++i) {
        ASSERT_TRUE(display->Xdo({"key", "Tab"}));
        shownAgain = WaitColitReads(2, 1s);
    }
    EXPECT_TRUE(shownAgain);
    display->Run({"xset", "r", "rate"});
}

// Tab's hook asks for the frame outside any request; the peer clicks an item before it answers.
// The click runs once the hook's command is over, and every answer reaches its question.
TEST_F(HostOnX, AClickThatCrossesTheTabHooksFrameRunsAfterIt) {
    bool crossed = false;
    link->onMessage = [&](const blackbox::PeerMessage& m) {
        if (m.kind != "frame" || crossed) return false;
        crossed = true;
        link->SendTogether({{"click", "ShowDamageOnHit1"}, {"value", "1"}});
        return true;
    };
    ASSERT_TRUE(display->Xdo({"keydown", "Tab"}));
    // Until the click's call and then its done have come.
    const auto clickDone = [&] {
        bool called = false;
        for (const auto& m : link->Log()) {
            if (m.kind == "call" && PeerLink::FunctionName(m.payload) == "externalCallBackFixFlags")
                called = true;
            else if (called && m.kind == "done")
                return true;
        }
        return false;
    };
    const bool clicked = link->ServeUntil(clickDone, 15s);
    ASSERT_TRUE(display->Xdo({"keyup", "Tab"}));
    link->onMessage = nullptr;
    ASSERT_TRUE(crossed) << link->HostStderr();
    ASSERT_TRUE(clicked) << link->HostStderr();
    // The hook's reads came between the frame and the click's call.
    std::vector<std::string> order;
    for (const auto& m : link->Log())
        if (m.kind == "frame" || m.kind == "done" ||
            (m.kind == "get" && m.payload == "_root.colit") ||
            (m.kind == "call" && PeerLink::FunctionName(m.payload) == "externalCallBackFixFlags"))
            order.push_back(m.kind == "call" ? "call" : m.kind + " " + m.payload);
    const auto at = std::find(order.begin(), order.end(), "frame ");
    ASSERT_NE(at, order.end());
    EXPECT_EQ(std::vector<std::string>(at, order.end()),
              (std::vector<std::string>{"frame ", "get _root.colit", "call", "done "}));
    EXPECT_EQ(link->HostStderr().find("ignored"), std::string::npos) << link->HostStderr();
}

// Where a user meets it: Var Debug reads a value past a line edit's own 32767 characters, the
// user clicks into the value box, goes to its end and types a character; Set writes the value
// with that character, whole.
TEST_F(HostOnX, VarDebugSetsALongValueAsTheUserEditedIt) {
    std::string value;
    for (int i = 0; value.size() < 40000; ++i) value += static_cast<char>('a' + i % 26);
    link->variables["_root.v"] = value;
    ASSERT_TRUE(link->Click("Debug1").done) << link->HostStderr();
    ASSERT_TRUE(link->Window("TForm15", "LabeledEdit1=_root.v\npress Button1").done);
    // The window on the screen; the value box is the lower of its two rows.
    std::optional<Rect> window;
    const auto deadline = Clock::now() + 15s;
    while (!window && Clock::now() < deadline) {
        const auto id =
            display->Run({"xdotool", "search", "--onlyvisible", "--name", "^Var Debug$"});
        const auto info = id && !id->empty()
                              ? display->Run({"xwininfo", "-id", id->substr(0, id->find('\n'))})
                              : std::nullopt;
        const auto x = info ? Field(*info, "Absolute upper-left X") : std::nullopt;
        const auto y = info ? Field(*info, "Absolute upper-left Y") : std::nullopt;
        const auto w = info ? Field(*info, "Width") : std::nullopt;
        const auto h = info ? Field(*info, "Height") : std::nullopt;
        if (x && y && w && h) window = Rect{*x, *y, *x + *w, *y + *h};
        if (!window) Serve(100ms);
    }
    ASSERT_TRUE(window) << "Var Debug is not on the screen";
    const int boxX = window->left + (window->right - window->left) * 45 / 100;
    const int boxY = window->top + (window->bottom - window->top) * 72 / 100;
    ASSERT_TRUE(display->Xdo({"mousemove", std::to_string(boxX), std::to_string(boxY)}));
    ASSERT_TRUE(display->Xdo({"click", "1"}));
    ASSERT_TRUE(display->Xdo({"key", "End"}));
    ASSERT_TRUE(display->Xdo({"type", "X"}));
    // The host takes the keys from its event loop, beside the peer's messages: Set until the
    // edit has arrived.
    const auto setDeadline = Clock::now() + 15s;
    while (link->variables["_root.v"] == value && Clock::now() < setDeadline) {
        Serve(100ms);
        ASSERT_TRUE(link->Window("TForm15", "press Button2").done) << link->HostStderr();
    }
    const std::string& written = link->variables["_root.v"];
    EXPECT_EQ(written.size(), value.size() + 1);
    EXPECT_TRUE(written == value + "X")
        << written.substr(written.size() > 40 ? written.size() - 40 : 0);
}

// A move from a point of the clip by a distance, and where the pointer ends: the nearest point
// inside. A coordinate counts from the clip's left or top edge, or when negative back from
// its right or bottom one (-1 the last column or row inside).
struct ClipMove {
    const char* name;
    Point from;
    Point by;
    Point to;
};

void PrintTo(const ClipMove& c, std::ostream* os) { *os << c.name; }

Point At(const Rect& r, Point p) {
    return {p.x >= 0 ? r.left + p.x : r.right + p.x, p.y >= 0 ? r.top + p.y : r.bottom + p.y};
}

class ClipMoves : public HostOnX, public ::testing::WithParamInterface<ClipMove> {};

TEST_P(ClipMoves, ThePointerStaysInside) {
    // Clipping brings a pointer at the screen's corner to the clip's top left.
    ASSERT_TRUE(display->Xdo({"mousemove", "0", "0"}));
    const auto clicked = link->Click("LimitMouseMovementToScreen1");
    ASSERT_TRUE(clicked.done) << clicked.error.value_or("") << link->HostStderr();
    const auto origin = Pointer();
    const auto area = Client();
    ASSERT_TRUE(origin && area);
    // The movie fills the client area below the menu bar.
    ASSERT_EQ(origin->x, area->left);
    ASSERT_GT(origin->y, area->top);
    const Rect clip{origin->x, origin->y, area->right, area->bottom};
    // Well inside the screen, whose edges would stop the pointer without any clip.
    ASSERT_GE(clip.left, 50);
    ASSERT_GE(clip.top, 50);
    ASSERT_LE(clip.right + 50, 1280);
    ASSERT_LE(clip.bottom + 50, 1024);
    ASSERT_GE(clip.right - clip.left, 600);
    ASSERT_GE(clip.bottom - clip.top, 400);

    const ClipMove& c = GetParam();
    const Point from = At(clip, c.from), to = At(clip, c.to);
    ASSERT_TRUE(display->Xdo({"mousemove", std::to_string(from.x), std::to_string(from.y)}));
    ASSERT_EQ(Pointer(), from);
    ASSERT_TRUE(
        display->Xdo({"mousemove_relative", "--", std::to_string(c.by.x), std::to_string(c.by.y)}));
    // The host may take a moment to bring a pointer back; then it stays where it is.
    std::optional<Point> seen = Pointer();
    const auto until = Clock::now() + 10s;
    while (seen != to && Clock::now() < until) {
        std::this_thread::sleep_for(20ms);
        seen = Pointer();
    }
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, to);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Pointer(), to);

    // Escape frees the pointer.
    ASSERT_TRUE(display->Xdo({"key", "Escape"}));
    ASSERT_TRUE(link->Request(Invoke("GetSaveName")).done);
    const Point inside{clip.left + 10, clip.top + 10}, outside{clip.left - 30, clip.top - 30};
    const auto freeFrom = Clock::now() + 10s;
    std::optional<Point> free;
    do {
        ASSERT_TRUE(
            display->Xdo({"mousemove", std::to_string(inside.x), std::to_string(inside.y)}));
        ASSERT_TRUE(display->Xdo({"mousemove_relative", "--", "-40", "-40"}));
        free = Pointer();
    } while (free != outside && Clock::now() < freeFrom);
    EXPECT_EQ(free, outside) << "Escape let the pointer go";
}

constexpr int R = -1, B = -1;  // the last column and row inside

INSTANTIATE_TEST_SUITE_P(
    EdgesAndCorners, ClipMoves,
    ::testing::Values(
        // Along each edge, starting on it and just inside it, both ways.
        ClipMove{"LeftEdgeDownOut", {0, 300}, {-20, 40}, {0, 340}},
        ClipMove{"LeftEdgeUpOutFromInside", {3, 300}, {-20, -40}, {0, 260}},
        ClipMove{"RightEdgeDownOut", {R, 300}, {20, 40}, {R, 340}},
        ClipMove{"RightEdgeUpOutFromInside", {R - 3, 300}, {20, -40}, {R, 260}},
        ClipMove{"TopEdgeRightOut", {400, 0}, {20, -40}, {420, 0}},
        ClipMove{"TopEdgeLeftOutFromInside", {400, 3}, {-20, -40}, {380, 0}},
        ClipMove{"BottomEdgeRightOut", {400, B}, {20, 40}, {420, B}},
        ClipMove{"BottomEdgeLeftOutFromInside", {400, B - 3}, {-20, 40}, {380, B}},
        // Starting on one wall's line and crossing the other's near the corner.
        ClipMove{"FromTheLeftWallThroughTheBottom", {0, B - 14}, {20, 40}, {20, B}},
        ClipMove{"FromTheLeftWallThroughTheTop", {0, 14}, {20, -40}, {20, 0}},
        ClipMove{"FromTheRightWallThroughTheBottom", {R, B - 14}, {-20, 40}, {R - 20, B}},
        ClipMove{"FromTheRightWallThroughTheTop", {R, 14}, {-20, -40}, {R - 20, 0}},
        ClipMove{"FromTheTopWallThroughTheLeft", {14, 0}, {-40, 20}, {0, 20}},
        ClipMove{"FromTheBottomWallThroughTheRight", {R - 14, B}, {40, -20}, {R, B - 20}},
        // Past each corner.
        ClipMove{"PastTopLeft", {10, 10}, {-40, -30}, {0, 0}},
        ClipMove{"PastTopRight", {R - 10, 10}, {40, -30}, {R, 0}},
        ClipMove{"PastBottomLeft", {10, B - 10}, {-40, 30}, {0, B}},
        ClipMove{"PastBottomRight", {R - 10, B - 10}, {40, 30}, {R, B}},
        ClipMove{"FromTheBottomRightCornerOut", {R, B}, {30, 40}, {R, B}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
