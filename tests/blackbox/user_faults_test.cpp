// What a user of the real host meets on standard error and when an outside link cannot be
// opened: the start and the first item-info panel say nothing but what matters, warnings
// included; a link of the item-info panel that the desktop cannot open is told in a message
// box, and one it opens is not. The links are clicked on a private X display (Xvfb, twm).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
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
using blackbox::XDisplay;
using blackbox::XWindows;
using test_support::Invoke;

// A fresh temporary folder for one test, removed afterwards.
class TempFolder {
  public:
    TempFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "faults-XXXXXX").string();
        if (::mkdtemp(name.data())) path_ = name;
    }
    ~TempFolder() {
        if (!path_.empty()) std::filesystem::remove_all(path_);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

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
    const std::filesystem::path& Temp() const { return temp_.Path(); }

  private:
    TempFolder temp_;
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

// ---- Outside links ----

const char* const kTitle = "The Thornwake: Cinderfall 1.48 (Quorvane)";
constexpr Rgb kPageBackground{0x11, 0x11, 0x11};

// The links' colour (#9cf) drawn over the page's background: blue well above red.
bool LinkPixel(const Rgb& p) { return p.b - p.r >= 60 && p.b >= 150; }

struct LinkCase {
    const char* name;
    // The desktop's opener put on the host's PATH (a shell script's body); null: none there.
    const char* opener;
    // The message boxes' texts after a click on the item's wiki link and then on its item
    // database link, in order.
    std::vector<std::string> boxes;
    // The box's text after a click on the About dialog's first link.
    std::string aboutBox;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class OutsideLinks : public ::testing::TestWithParam<LinkCase> {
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
        ASSERT_FALSE(temp.Path().empty());
        // The host's PATH holds the opener alone, or nothing.
        const std::filesystem::path bin = temp.Path() / "bin";
        std::filesystem::create_directory(bin);
        if (const char* body = GetParam().opener) {
            std::ofstream(bin / "xdg-open")
                << "#!/bin/sh\necho \"$$ $1\" >> '" << OpenerLog() << "'\n"
                << body << "\n";
            std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms(0755));
        }
    }
    // The host with that PATH; unattended, or with modal windows left open for the test.
    void StartHost(bool unattended) {
        PeerLink::Options options;
        options.env = {{"DISPLAY", display->Name()},
                       {"QT_QPA_PLATFORM", "xcb"},
                       {"PATH", (temp.Path() / "bin").string()},
                       {"QUORVANE_UNATTENDED", unattended ? "1" : "0"}};
        options.timeout = 60s;  // the browser engine starts within it
        link.emplace(options);
        ASSERT_TRUE(link->Connected()) << link->HostStderr();
        ASSERT_TRUE(link->Expect("load")) << link->HostStderr();
        link->frame = 1;
        link->variables = {{"_root.colit", "0"}, {"_root.cols", "4"}};
    }
    void TearDown() override {
        if (!link) return;
        link->Request(Invoke("Quit"));
        EXPECT_EQ(link->WaitHostExit(30s), 0) << link->HostStderr();
    }

    std::string OpenerLog() const { return (temp.Path() / "opened").string(); }
    std::vector<std::string> OpenerLines() const {
        std::vector<std::string> lines;
        std::ifstream in(OpenerLog());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The page's area in the panel: from the main window's centre, which the panel covers,
    // out to where the page's background ends.
    std::optional<ScreenRect> PageArea() const {
        const auto found = windows->Named(kTitle);
        if (found.size() != 1) return std::nullopt;
        const auto g = windows->Geometry(found.front());
        if (!g) return std::nullopt;
        const int cx = g->left + g->width / 2, cy = g->top + g->height / 2;
        if (windows->PixelAt(cx, cy) != kPageBackground) return std::nullopt;
        int left = cx, top = cy;
        while (left > g->left && windows->PixelAt(left - 1, cy) == kPageBackground) --left;
        while (top > g->top && windows->PixelAt(cx, top - 1) == kPageBackground) --top;
        return ScreenRect{left, top, cx - left, cy - top};
    }
    // The first item's two links: its name (the wiki) and, right of it, its number (the item
    // database); each as a point drawn in the link's colour.
    struct Links {
        int wikiX = 0, wikiY = 0, databaseX = 0, databaseY = 0;
    };
    std::optional<Links> FindLinks() const {
        const auto area = PageArea();
        if (!area) return std::nullopt;
        const std::vector<Rgb> pixels = windows->Pixels(*area);
        std::optional<Links> links;
        for (int y = 0; y < area->height; ++y)
            for (int x = 0; x < area->width; ++x) {
                if (!LinkPixel(pixels[static_cast<std::size_t>(y * area->width + x)])) continue;
                const int sx = area->left + x, sy = area->top + y;
                if (!links) links = Links{sx, sy, sx, sy};
                if (sx < links->wikiX) links->wikiX = sx, links->wikiY = sy;
                if (sx > links->databaseX) links->databaseX = sx, links->databaseY = sy;
            }
        return links;
    }

    bool ClickAt(int x, int y) {
        return display->Xdo({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
    }
    // After a click that started the opener: waits until it has ended and the host has
    // reaped it, so that what it makes the host say comes before what the next click does.
    bool WaitOpenerEnded(std::size_t runs) {
        if (!link->ServeUntil([&] { return OpenerLines().size() >= runs; }, 60s)) return false;
        const std::string pid =
            OpenerLines()[runs - 1].substr(0, OpenerLines()[runs - 1].find(' '));
        return link->ServeUntil([&] { return !std::filesystem::exists("/proc/" + pid); }, 60s);
    }

    static XDisplay* display;
    TempFolder temp;
    std::optional<XWindows> windows;
    std::optional<PeerLink> link;
};

XDisplay* OutsideLinks::display = nullptr;

TEST_P(OutsideLinks, AFailedLinkIsToldInAMessageBox) {
    const LinkCase& c = GetParam();
    StartHost(true);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(link->Click("ShowI1").done) << link->HostStderr();
    std::optional<Links> links;
    ASSERT_TRUE(link->ServeUntil([&] { return (links = FindLinks()).has_value(); }, 60s))
        << "the page with its links is not shown\n"
        << link->HostStderr();
    ASSERT_GT(links->databaseX, links->wikiX + 20) << "two links side by side";

    std::vector<std::string> boxes;
    const auto collect = [&](const std::vector<blackbox::PeerMessage>& messages) {
        for (const auto& m : messages)
            if (m.kind == "shown" && m.payload.starts_with("box ")) boxes.push_back(m.payload);
    };
    std::size_t served = link->Log().size();
    const auto take = [&] {
        collect({link->Log().begin() + static_cast<std::ptrdiff_t>(served), link->Log().end()});
        served = link->Log().size();
    };

    ASSERT_TRUE(ClickAt(links->wikiX, links->wikiY));
    if (c.opener) {
        ASSERT_TRUE(WaitOpenerEnded(1)) << link->HostStderr();
        EXPECT_NE(OpenerLines()[0].find("https://thornwake.fandom.com/wiki/Max"), std::string::npos)
            << OpenerLines()[0];
    } else {
        ASSERT_TRUE(link->ServeUntil(
            [&] { return link->HostStderr().find("message:") != std::string::npos; }, 60s))
            << link->HostStderr();
    }
    ASSERT_TRUE(ClickAt(links->databaseX, links->databaseY));
    ASSERT_TRUE(link->ServeUntil(
        [&] {
            take();
            return boxes.size() >= c.boxes.size();
        },
        60s))
        << link->HostStderr();
    // The host's own request round: a box still on its way would come before its done.
    ASSERT_TRUE(link->Request(Invoke("GetSaveName")).done);
    take();
    std::vector<std::string> expected;
    for (const std::string& text : c.boxes) expected.push_back("box Error\n" + text);
    EXPECT_EQ(boxes, expected) << link->HostStderr();
}

TEST_P(OutsideLinks, AFailedLinkOfTheAboutDialogIsToldInAMessageBox) {
    StartHost(false);
    if (HasFatalFailure()) return;
    // The dialog stays open until the test closes it; the click ends once it has.
    link->Send("click", "About1");
    ASSERT_EQ(link->Expect("shown"), "dialog TForm6") << link->HostStderr();
    std::optional<blackbox::ScreenRect> about;
    ASSERT_TRUE(link->ServeUntil(
        [&] {
            const auto found = windows->Named("About");
            if (found.size() == 1) about = windows->Geometry(found.front());
            return about && about->width >= 590;
        },
        60s))
        << link->HostStderr();
    link->QueueAnswer("box 1");
    // Inside the first link's caption, "Visit Mod Site", where the layout puts it.
    ASSERT_TRUE(ClickAt(about->left + 8 + 20, about->top + 348 + 8));
    const auto box = link->Expect("shown");
    ASSERT_TRUE(box) << link->HostStderr();
    EXPECT_EQ(*box, "box Error\n" + GetParam().aboutBox);
    const auto closed = link->Window("TForm6", "press cancel");
    ASSERT_TRUE(closed.done) << closed.error.value_or("") << link->HostStderr();
    ASSERT_TRUE(link->Expect("done")) << "the click on About1 ended";
}

INSTANTIATE_TEST_SUITE_P(
    Openers, OutsideLinks,
    ::testing::Values(
        // xdg-open's status 3: no program for the address; the wiki one it opens.
        LinkCase{"NoBrowserForOneSite",
                 "case \"$1\" in *fandom*) exit 0 ;; esac\nexit 3",
                 {"Cannot open https://cinderfall-items.net/item/4: no program to open it with was "
                  "found"},
                 "Cannot open https://github.com/search?q=Quorvane&type=repositories: no program "
                 "to open it with was found"},
        LinkCase{"NoOpenerInstalled",
                 nullptr,
                 {"Cannot start xdg-open: No such file or directory",
                  "Cannot start xdg-open: No such file or directory"},
                 "Cannot start xdg-open: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
