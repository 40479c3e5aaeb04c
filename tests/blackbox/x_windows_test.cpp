// Where the host's windows stand on a real X server (a private Xvfb with twm), with real
// dialogs a person answers by keyboard (xdotool): the cheats window opens where it hides no
// menu and stays above the main window in full screen, the save replacement's "Backup"
// question stands on the main window, and a recording's save dialog waits for the message box
// that is open. Skips when the X server cannot start.

#include "blackbox/support/x_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "blackbox/support/peer_link.h"
#include "blackbox/support/x_display.h"
#include "tests/support/builders.h"

namespace {

using namespace std::chrono_literals;
using blackbox::PeerLink;
using blackbox::ScreenRect;
using blackbox::WindowId;
using blackbox::XDisplay;
using blackbox::XWindows;
using test_support::Invoke;
namespace fs = std::filesystem;

const char* const kTitle = "The Thornwake: Cinderfall 1.48 (Quorvane)";
const char* const kCheatsTitle = "Cheats";
constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

std::string Text(const ScreenRect& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.left) +
           "+" + std::to_string(r.top);
}

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

class HostWindows : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { display = new XDisplay; }
    static void TearDownTestSuite() {
        delete display;
        display = nullptr;
    }

    // The host with its main window's outer bounds from the settings file, showing its dialogs
    // for a person.
    void Start(int left, int top, int width, int height) {
        if (display->Name().empty()) GTEST_SKIP() << display->Why();
        if (blackbox::FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
        windows.emplace(display->Name());
        ASSERT_TRUE(windows->Connected());
        work = fs::temp_directory_path() / ("x_windows_" + std::to_string(::getpid()));
        fs::remove_all(work);
        fs::create_directories(work / "work");
        PeerLink::Options options;
        options.workDir = (work / "work").string();
        options.env = {{"DISPLAY", display->Name()},
                       {"QT_QPA_PLATFORM", "xcb"},
                       {"QUORVANE_UNATTENDED", "0"},
                       {"APPDATA", (work / "appdata").string()}};
        options.timeout = 60s;
        link.emplace(options);
        ASSERT_TRUE(link->Connected()) << link->HostStderr();
        ASSERT_TRUE(link->Expect("load")) << link->HostStderr();
        std::ofstream(work / "work" / "QVSettings.ini", std::ios::binary)
            << "[Window]\r\nPosX=" << left << "\r\nPosY=" << top << "\r\nWidth=" << width
            << "\r\nHeight=" << height << "\r\n";
        ASSERT_TRUE(link->Request(Invoke("Loaded")).done) << link->HostStderr();
        ASSERT_TRUE(link->ServeUntil([&] { return Only(kTitle).has_value(); }, 60s))
            << link->HostStderr();
        // The menu drawn: its bar is light, the stand-in's stage below it dark.
        ASSERT_TRUE(link->ServeUntil([&] { return MenuBottom().has_value(); }, 60s));
    }
    void TearDown() override {
        if (link) {
            link->Request(Invoke("Quit"));
            // A dialog still open holds the close; the test has failed already then.
            link->WaitHostExit(30s);
        }
        if (!work.empty()) fs::remove_all(work);
    }

    std::optional<unsigned long> Only(const char* title) const {
        const auto found = windows->Named(title);
        if (found.size() != 1) return std::nullopt;
        return found.front();
    }
    // The window's frame on the screen (the window manager's, around the window's inside).
    std::optional<ScreenRect> Frame(unsigned long window) const {
        const unsigned long top = windows->TopOf(window);
        return top ? windows->Geometry(top) : std::nullopt;
    }
    int StackPlace(unsigned long window) const {
        const auto order = windows->Stacking();
        const auto at = std::find(order.begin(), order.end(), windows->TopOf(window));
        return at == order.end() ? -1 : static_cast<int>(at - order.begin());
    }
    // The screen row just below the main window's menu bar: the first dark row of its inside.
    std::optional<int> MenuBottom() const {
        const auto main = Only(kTitle);
        if (!main) return std::nullopt;
        const auto g = windows->Geometry(*main);
        if (!g || g->height < 60) return std::nullopt;
        const std::vector<blackbox::Rgb> column = windows->Pixels({g->left + 3, g->top, 1, 60});
        if (column.empty() || column.front().r + column.front().g + column.front().b < 450)
            return std::nullopt;
        for (int y = 0; y < static_cast<int>(column.size()); ++y)
            if (column[y].r + column[y].g + column[y].b < 200) return g->top + y;
        return std::nullopt;
    }
    // The cheats window open, as the menu opens it.
    unsigned long OpenCheats() {
        const auto out = link->Click("EditCheats1");
        EXPECT_TRUE(out.done) << link->HostStderr();
        EXPECT_TRUE(link->ServeUntil([&] { return Only(kCheatsTitle).has_value(); }, 60s));
        const auto cheats = Only(kCheatsTitle);
        return cheats ? *cheats : 0;
    }
    // Keys to the window under the pointer (twm's focus follows it).
    void KeysTo(unsigned long window, const std::vector<std::string>& keys) {
        const auto g = windows->Geometry(window);
        ASSERT_TRUE(g);
        ASSERT_TRUE(display->Xdo({"mousemove", std::to_string(g->left + g->width / 2),
                                  std::to_string(g->top + g->height / 2)}));
        link->ServeUntil([] { return false; }, 300ms);
        for (const std::string& k : keys) {
            std::vector<std::string> args = {"key", "--clearmodifiers", k};
            if (k.rfind("type:", 0) == 0) args = {"type", "--delay", "20", k.substr(5)};
            ASSERT_TRUE(display->Xdo(args)) << k;
        }
    }
    // Whether the host answered done to a click sent with Send.
    bool DoneSince(std::size_t logged) const {
        const auto& log = link->Log();
        for (std::size_t i = logged; i < log.size(); ++i)
            if (log[i].kind == "done" || log[i].kind == "error") return true;
        return false;
    }

    static XDisplay* display;
    std::optional<XWindows> windows;
    std::optional<PeerLink> link;
    fs::path work;
};

XDisplay* HostWindows::display = nullptr;

enum class Place { Right, Left, BelowTheMenu };

struct PlaceCase {
    const char* name;
    int left, top, width, height;  // the main window's outer bounds
    Place place;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class CheatsWindowPlace : public HostWindows, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(CheatsWindowPlace, HidesNoMenu) {
    const PlaceCase& c = GetParam();
    Start(c.left, c.top, c.width, c.height);
    if (IsSkipped() || HasFatalFailure()) return;
    const unsigned long cheats = OpenCheats();
    ASSERT_NE(cheats, 0u);
    const unsigned long main = *Only(kTitle);
    ASSERT_TRUE(
        link->ServeUntil([&] { return Frame(cheats) && windows->TopOf(cheats) != cheats; }, 30s));
    const ScreenRect window = *Frame(cheats), owner = *Frame(main);
    const ScreenRect inside = *windows->Geometry(main);
    const int menuBottom = *MenuBottom();
    const std::string seen = "main " + Text(owner) + " (menu to row " + std::to_string(menuBottom) +
                             "), cheats " + Text(window);
    RecordProperty("placement", seen);
    std::cout << seen << "\n";

    // The menu bar, the main window's caption and its frame's top edge are never covered.
    const ScreenRect menu{owner.left, owner.top, owner.width, menuBottom - owner.top};
    EXPECT_FALSE(Overlap(window, menu)) << seen;
    EXPECT_GE(window.left, 0) << seen;
    EXPECT_LE(window.left + window.width, kScreenWidth) << seen;
    switch (c.place) {
        case Place::Right:
            EXPECT_GE(window.left, owner.left + owner.width) << seen;
            EXPECT_NEAR(window.top, owner.top, 4) << seen;
            break;
        case Place::Left:
            EXPECT_LE(window.left + window.width, owner.left) << seen;
            EXPECT_NEAR(window.top, owner.top, 4) << seen;
            break;
        case Place::BelowTheMenu:
            // Just below the bar (its frame's edge may take a row or two), across the middle.
            EXPECT_GE(window.top, menuBottom) << seen;
            EXPECT_LE(window.top, menuBottom + 8) << seen;
            EXPECT_NEAR(window.left + window.width / 2, inside.left + inside.width / 2, 8) << seen;
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    MainWindowPlaces, CheatsWindowPlace,
    ::testing::Values(PlaceCase{"RoomOnTheRight", 0, 0, 816, 658, Place::Right},
                      PlaceCase{"RoomOnTheLeftOnly", 460, 150, 816, 658, Place::Left},
                      PlaceCase{"NoRoomBeside", 200, 100, 816, 658, Place::BelowTheMenu},
                      PlaceCase{"WideMainWindow", 40, 60, 1200, 700, Place::BelowTheMenu}),
    [](const auto& info) { return std::string(info.param.name); });

// Full screen and back: the open cheats window stays above the main window all the while.
TEST_F(HostWindows, FullScreenKeepsTheCheatsWindowAbove) {
    Start(200, 100, 816, 658);
    if (IsSkipped() || HasFatalFailure()) return;
    const unsigned long cheats = OpenCheats();
    ASSERT_NE(cheats, 0u);
    ASSERT_TRUE(link->ServeUntil([&] { return windows->TopOf(cheats) != cheats; }, 30s));
    struct Step {
        const char* name;
        bool fullScreen;
    };
    for (const Step step : {Step{"into full screen", true}, Step{"back to the window", false}}) {
        SCOPED_TRACE(step.name);
        const auto out = link->Click("FullScreen1");
        ASSERT_TRUE(out.done) << link->HostStderr();
        ASSERT_TRUE(link->ServeUntil(
            [&] {
                const auto main = Only(kTitle);
                const auto g = main ? windows->Geometry(*main) : std::nullopt;
                return g &&
                       (g->width == kScreenWidth && g->height == kScreenHeight) == step.fullScreen;
            },
            30s));
        // The window manager has had its time to restack.
        link->ServeUntil([] { return false; }, 1500ms);
        const unsigned long main = *Only(kTitle);
        EXPECT_GT(StackPlace(cheats), StackPlace(main))
            << "cheats window at " << StackPlace(cheats) << ", main window " << WindowId(main)
            << " at " << StackPlace(main);
        EXPECT_EQ(Only(kCheatsTitle), std::optional<unsigned long>(cheats)) << "not shown";
    }
}

// File > TWK Save > Replace so.sol: the question after the file dialog stands centred on the
// main window, as every other message box does.
TEST_F(HostWindows, TheBackupQuestionStandsOnTheMainWindow) {
    const fs::path saves = fs::temp_directory_path() / ("x_windows_" + std::to_string(::getpid())) /
                           "appdata" / "Macromedia/Flash Player/#SharedObjects/AB12/localhost";
    // The main window well off the screen's centre.
    Start(40, 40, 816, 658);
    if (IsSkipped() || HasFatalFailure()) return;
    fs::create_directories(saves);
    std::string sol(40, '\0');
    sol.replace(16, 4, std::string("\0\x02so", 4));
    std::ofstream(saves / "so.sol", std::ios::binary) << sol;
    const fs::path chosen = work / "chosen.sol";
    std::ofstream(chosen, std::ios::binary) << sol;

    const std::size_t logged = link->Log().size();
    link->Send("click", "Replacesosol1");
    ASSERT_TRUE(link->ServeUntil([&] { return Only("Replace so.sol").has_value(); }, 30s))
        << link->HostStderr();
    KeysTo(*Only("Replace so.sol"), {"ctrl+a", "type:" + chosen.string(), "Return"});
    ASSERT_TRUE(link->ServeUntil([&] { return Only("Backup").has_value(); }, 30s))
        << link->HostStderr();
    const unsigned long box = *Only("Backup");
    ASSERT_TRUE(link->ServeUntil([&] { return windows->TopOf(box) != box; }, 30s));
    const ScreenRect question = *Frame(box), owner = *Frame(*Only(kTitle));
    const int dx = question.left + question.width / 2 - (owner.left + owner.width / 2);
    const int dy = question.top + question.height / 2 - (owner.top + owner.height / 2);
    const std::string seen = "main " + Text(owner) + ", question " + Text(question);
    std::cout << seen << "\n";
    EXPECT_LE(std::abs(dx), 12) << seen;
    EXPECT_LE(std::abs(dy), 24) << seen;
    // No: no backup; the save is replaced and the movie loaded again.
    KeysTo(box, {"n"});
    ASSERT_TRUE(link->ServeUntil([&] { return DoneSince(logged); }, 30s)) << link->HostStderr();
    EXPECT_FALSE(fs::exists(saves / "so.sol.bak"));
}

// F12, three seconds, F12, F12: the second recording cannot start while the first renders, and
// says so; the first's save dialog then waits until that message is answered, instead of
// opening over it and leaving its OK dead.
TEST_F(HostWindows, TheSaveDialogWaitsForTheOpenMessage) {
    Start(40, 40, 816, 658);
    if (IsSkipped() || HasFatalFailure()) return;
    const unsigned long main = *Only(kTitle);
    // The keys go to the main window, away from where the progress window opens.
    const auto inside = *windows->Geometry(main);
    ASSERT_TRUE(display->Xdo(
        {"mousemove", std::to_string(inside.left + 60), std::to_string(inside.top + 120)}));
    link->ServeUntil([] { return false; }, 300ms);
    ASSERT_TRUE(display->Xdo({"key", "F12"}));
    ASSERT_TRUE(link->ServeUntil([&] { return fs::exists(work / "work" / "Recording.rec"); }, 30s));
    link->ServeUntil([] { return false; }, 3s);
    ASSERT_TRUE(display->Xdo({"key", "F12", "F12"}));

    const char* const kBox = "Record Gif Animation";
    ASSERT_TRUE(link->ServeUntil([&] { return Only(kBox).has_value(); }, 30s))
        << "no message about the rendering\n"
        << link->HostStderr();
    // The rendering ends while the message is open: its progress window reaches 100 %.
    bool saveOverTheBox = false;
    ASSERT_TRUE(link->ServeUntil(
        [&] {
            saveOverTheBox = saveOverTheBox || Only("Save Recording").has_value();
            return windows->Named("Rendering... 100%").size() == 1 || saveOverTheBox;
        },
        120s))
        << link->HostStderr();
    link->ServeUntil([&] { return (saveOverTheBox = Only("Save Recording").has_value()); }, 2s);
    EXPECT_FALSE(saveOverTheBox) << "the save dialog opened over the open message";
    ASSERT_TRUE(Only(kBox).has_value());

    // The message answers Enter, and only then is the name asked for.
    KeysTo(*Only(kBox), {"Return"});
    ASSERT_TRUE(link->ServeUntil([&] { return !Only(kBox).has_value(); }, 30s))
        << "the message's OK does not answer";
    ASSERT_TRUE(link->ServeUntil([&] { return Only("Save Recording").has_value(); }, 30s))
        << link->HostStderr();
    const fs::path gif = work / "work" / "clip";
    KeysTo(*Only("Save Recording"), {"ctrl+a", "type:" + gif.string(), "Return"});
    ASSERT_TRUE(link->ServeUntil([&] { return fs::exists(work / "work" / "clip.gif"); }, 60s))
        << link->HostStderr();
    ASSERT_TRUE(
        link->ServeUntil([&] { return !fs::exists(work / "work" / "Recording.rec"); }, 30s));
}

// Open Challenge ends with the challenge-mode notice; a person closes it with Enter, and its
// box stays ticked.
TEST_F(HostWindows, TheChallengeNoticeClosesWithEnter) {
    Start(40, 40, 816, 658);
    if (IsSkipped() || HasFatalFailure()) return;
    const fs::path file = work / "seeded.tovk";
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<challenge>"
                           "<challengename>Seeded</challengename><author/><description/>"
                           "<flags>32</flags><seed number=\"7\"/></challenge>";
    link->QueueAnswer("file " + file.string());
    link->QueueAnswer("dialog\npress Button1");
    const std::size_t logged = link->Log().size();
    link->Send("click", "OpenChallenge1");
    const char* const kNotice = "Challenge Mode Info";
    ASSERT_TRUE(link->ServeUntil([&] { return Only(kNotice).has_value(); }, 30s))
        << link->HostStderr();
    const unsigned long notice = *Only(kNotice);
    ASSERT_TRUE(link->ServeUntil([&] { return windows->TopOf(notice) != notice; }, 30s));
    KeysTo(notice, {"Return"});
    ASSERT_TRUE(link->ServeUntil([&] { return DoneSince(logged); }, 30s))
        << "Enter did not close the notice";
    EXPECT_FALSE(Only(kNotice).has_value());
    EXPECT_TRUE(link->ServeUntil(
        [&] {
            return Only("The Thornwake: Cinderfall 1.48 (Quorvane) - Challenge Mode: Seeded")
                .has_value();
        },
        30s))
        << "the challenge is not in force";
}

}  // namespace
