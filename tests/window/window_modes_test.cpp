// The "Window" menu: Vector Resize texts, Fixed Ratio widths, full screen and back, the
// rendering-mode message, the default size, the cursor clip, and the movie's full-screen
// request.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <cmath>

#include "platform/win/cursor_clip.h"
#include "support/main_window_fixture.h"

namespace {

// Resets the shared flags FullScreenActive and MouseClipped and the saved bounds before the base
// fixture builds the window, so every test starts windowed and unclipped even after one that left
// full screen or a clip on.
class WindowModesTest : public MainWindowTest {
  protected:
    void SetUp() override {
        FullScreenActive = false;
        MouseClipped = false;
        SavedWindowBounds = {};
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        // The real cursor clip is freed before the base teardown, so a failed test never leaves
        // the cursor confined for the next one.
        win::ClipCursor(nullptr);
        MainWindowTest::TearDown();
        FullScreenActive = false;
        MouseClipped = false;
    }

    // The client area made W x H, then the resize handler, as after a resize.
    void ClientSize(int w, int h) {
        // The movie's parent stands for the client area; calling FormResize directly runs the
        // handler at once instead of waiting for a resize event.
        form->ShockwaveFlash1->parentWidget()->resize(w, h);
        form->FormResize(form.get());
    }
    // Keeps only writes whose name starts with "_root._" (rfind at position 0 is a prefix test),
    // in the order they were made, so the expected lists below also check the order.
    std::vector<std::pair<std::string, std::string>> RootWrites() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& w : player->writes)
            if (w.first.rfind("_root._", 0) == 0) out.push_back(w);
        return out;
    }
    void Settle() {
        // A fixed five passes of the event loop let queued show, move and resize events reach the
        // window before the test reads its bounds.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

// The expected values are strings because the player receives them as text; a different number
// format fails the comparison.
struct VectorCase {
    const char* name;
    int w, h;
    const char *x, *y, *scale;
};

class VectorResizeTexts : public WindowModesTest,
                          public ::testing::WithParamInterface<VectorCase> {};

// Vector Resize on must set scale mode 3; the writes are cleared after the click so only those
// made by the resize are compared.
TEST_P(VectorResizeTexts, ForTheClientSize) {
    form->VectorResize1->Click();
    ASSERT_TRUE(form->VectorResize1->Checked());
    EXPECT_EQ(form->ShockwaveFlash1->ScaleMode(), 3);
    player->writes.clear();
    const VectorCase& c = GetParam();
    ClientSize(c.w, c.h);
    using W = std::pair<std::string, std::string>;
    EXPECT_EQ(RootWrites(), (std::vector<W>{{"_root._x", c.x},
                                            {"_root._y", c.y},
                                            {"_root._xscale", c.scale},
                                            {"_root._yscale", c.scale}}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, VectorResizeTexts,
                         ::testing::Values(VectorCase{"design_size", 800, 600, "0", "0", "125"},
                                           VectorCase{"wide", 1600, 900, "-200", "-150", "187.5"},
                                           VectorCase{"tall_smaller_factor_wins", 800, 1200, "0",
                                                      "0", "125"},
                                           VectorCase{"half", 400, 300, "200", "150", "62.5"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowModesTest, VectorResizeOffPutsTheRootBack) {
    form->VectorResize1->Click();
    player->writes.clear();
    // The second click turns the option off; it is the writes of this click alone that are
    // checked.
    form->VectorResize1->Click();
    EXPECT_FALSE(form->VectorResize1->Checked());
    using W = std::pair<std::string, std::string>;
    // Turning off writes "125.0" with a decimal, unlike the "125" written while on, and the
    // comparison is on exact strings.
    EXPECT_EQ(RootWrites(), (std::vector<W>{{"_root._x", "0"},
                                            {"_root._y", "0"},
                                            {"_root._xscale", "125.0"},
                                            {"_root._yscale", "125.0"}}));
    EXPECT_EQ(form->ShockwaveFlash1->ScaleMode(), 0);
    // Off, a resize writes nothing but still places the item-info panel.
    player->writes.clear();
    form->Panel1->show();
    ClientSize(1000, 500);
    EXPECT_TRUE(RootWrites().empty());
    // 70% of 1000 x 500 is 700 x 350, centred at (1000 - 700) / 2 = 150 and (500 - 350) / 2 = 75.
    EXPECT_EQ(form->Panel1->geometry(), QRect(150, 75, 700, 350));
}

TEST_F(WindowModesTest, ThePanelStaysCentredAtSeventyPercent) {
    form->Panel1->show();
    ClientSize(801, 603);
    // trunc(560.7) = 560, trunc(422.1) = 422; (801 - 560) / 2 = 120, (603 - 422) / 2 = 90
    EXPECT_EQ(form->Panel1->geometry(), QRect(120, 90, 560, 422));
}

// The parameter is the movie's height; the proposed outer height adds FrameExtraHeight, and the
// expected width is trunc(height * MovieAspect + FrameExtraHeight).
class FixedRatioWidths : public WindowModesTest, public ::testing::WithParamInterface<int> {};

TEST_P(FixedRatioWidths, FollowTheHeight) {
    const int h = GetParam() + FrameExtraHeight;
    form->MaintainRatio1->Click();
    // The width starts at an arbitrary 123 to show the handler overwrites it; the height must come
    // back unchanged.
    int w = 123, nh = h;
    bool allowed = true;
    form->FormCanResize(form.get(), w, nh, allowed);
    EXPECT_EQ(w, static_cast<int>(std::trunc(GetParam() * MovieAspect + FrameExtraHeight)));
    EXPECT_EQ(nh, h) << "the height stays as proposed";
    EXPECT_TRUE(allowed);
}

// 600 gives 600 * 760 / 600 = 760 plus the frame; 601 and 1 have fractional products that the
// expected value truncates.
INSTANTIATE_TEST_SUITE_P(Heights, FixedRatioWidths, ::testing::Values(600, 300, 601, 1080, 1),
                         [](const auto& info) { return "movie" + std::to_string(info.param); });

TEST_F(WindowModesTest, FixedRatioAtStartSizeAndOnADrag) {
    // MovieAspect is 760 / 600, the design width scaled by 0.95 over the design height.
    EXPECT_NEAR(MovieAspect, 800 * 0.95 / 600, 1e-12);
    int w = 1, h = 500;
    bool allowed = true;
    form->FormCanResize(form.get(), w, h, allowed);
    // With Fixed Ratio off the handler leaves the proposed width alone.
    EXPECT_EQ(w, 1) << "off: the width stays";

    form->show();
    Settle();
    form->MaintainRatio1->Click();
    Settle();
    const WindowBounds b = form->OuterBounds();
    // Turning the option on resizes the shown window at once to the ratio of its current height,
    // not only on the next drag.
    EXPECT_EQ(b.Width, static_cast<int>(std::trunc((b.Height - FrameExtraHeight) * MovieAspect +
                                                   FrameExtraHeight)));
    // A drag to another height: the width follows.
    form->SetOuterHeight(FrameExtraHeight + 600);
    Settle();
    EXPECT_EQ(form->OuterBounds().Width,
              static_cast<int>(std::trunc(600 * MovieAspect + FrameExtraHeight)));
}

TEST_F(WindowModesTest, FullScreenAndBackRestoresBoundsBorderAndMenu) {
    form->show();
    Settle();
    form->SetOuterLeft(30);
    form->SetOuterTop(40);
    form->SetOuterWidth(700);
    form->SetOuterHeight(500);
    Settle();
    // The bounds are taken after Settle so they are the ones the window actually got, which full
    // screen must save and restore.
    const WindowBounds before = form->OuterBounds();
    const QRect geometry = form->geometry();
    const Qt::WindowFlags flags = form->windowFlags();

    form->FullScreen1->Click();
    Settle();
    EXPECT_TRUE(form->FullScreen1->Checked());
    EXPECT_TRUE(FullScreenActive);
    EXPECT_TRUE(form->MainMenu1->isHidden());
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Frameless, the window's rectangle is its outer one.
    EXPECT_EQ(form->geometry(), QGuiApplication::primaryScreen()->geometry());
    // Entering full screen stores the windowed outer bounds, field by field, in SavedWindowBounds.
    EXPECT_EQ(SavedWindowBounds.Left, before.Left);
    EXPECT_EQ(SavedWindowBounds.Top, before.Top);
    EXPECT_EQ(SavedWindowBounds.Width, before.Width);
    EXPECT_EQ(SavedWindowBounds.Height, before.Height);

    // Alt takes the menu off and puts it back, in full screen only.
    int alt = 18;
    form->FormKeyDown(form.get(), alt);
    EXPECT_FALSE(form->MainMenu1->isHidden());
    form->FormKeyDown(form.get(), alt);
    EXPECT_TRUE(form->MainMenu1->isHidden());
    form->FormKeyDown(form.get(), alt);  // leave it shown: leaving must not add a second one

    form->FullScreen1->Click();
    Settle();
    EXPECT_FALSE(form->FullScreen1->Checked());
    EXPECT_FALSE(FullScreenActive);
    EXPECT_FALSE(form->MainMenu1->isHidden());
    // The flags are compared whole, so leaving full screen must restore the exact border and hint
    // set, not just drop FramelessWindowHint.
    EXPECT_EQ(form->windowFlags(), flags);
    EXPECT_EQ(form->geometry(), geometry);

    // The player is told of each switch: true on entering, then false on leaving, in that order.
    const auto calls = player->CallsTo("toggleSoDataFullScreen");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(calls[0].find("<true/>"), std::string::npos);
    EXPECT_NE(calls[1].find("<false/>"), std::string::npos);

    form->FormKeyDown(form.get(), alt);
    EXPECT_FALSE(form->MainMenu1->isHidden()) << "Alt outside full screen leaves the menu";
}

TEST_F(WindowModesTest, LeavingWithoutEnteringRestoresNothing) {
    // The item is checked by hand without entering full screen, so the click takes the leaving
    // path with nothing saved: the menu stays hidden and the width is kept, yet the player still
    // gets false.
    form->FullScreen1->SetChecked(true);
    const WindowBounds before = form->OuterBounds();
    form->MainMenu1->hide();
    form->FullScreen1->Click();
    EXPECT_FALSE(form->FullScreen1->Checked());
    EXPECT_TRUE(form->MainMenu1->isHidden());
    EXPECT_EQ(form->OuterBounds().Width, before.Width);
    ASSERT_EQ(player->CallsTo("toggleSoDataFullScreen").size(), 1u);
    EXPECT_NE(player->CallsTo("toggleSoDataFullScreen")[0].find("<false/>"), std::string::npos);
}

TEST_F(WindowModesTest, AFailingCallComesAfterTheSwitch) {
    // The player call is made to throw; full screen is still on and one message box appears, so
    // the switch is done before the call fails.
    player->failingCalls.insert("toggleSoDataFullScreen");
    form->FullScreen1->Click();
    EXPECT_TRUE(FullScreenActive);
    ASSERT_EQ(driver.boxes.size(), 1u) << "the exception display";
}

TEST_F(WindowModesTest, TheSettingsKeepTheWindowedBoundsWhileFullScreen) {
    form->show();
    Settle();
    form->SetOuterWidth(640);
    form->SetOuterHeight(480);
    Settle();
    const WindowBounds windowed = form->OuterBounds();
    form->FullScreen1->Click();
    Settle();
    form->close();
    // The settings written on close hold the windowed width and height with CRLF line ends, not
    // the full-screen size.
    const std::string ini = ReadFile("QVSettings.ini");
    EXPECT_NE(ini.find("Width=" + std::to_string(windowed.Width) + "\r\n"), std::string::npos)
        << ini;
    EXPECT_NE(ini.find("Height=" + std::to_string(windowed.Height) + "\r\n"), std::string::npos)
        << ini;
}

TEST_F(WindowModesTest, TheMoviesFullScreenRequest) {
    // A request for the state already held does nothing: two true requests make one call, and two
    // false requests bring the count to two.
    Request("FullScreenToggle", "<true/>");
    EXPECT_TRUE(form->FullScreen1->Checked());
    Request("FullScreenToggle", "<true/>");
    EXPECT_TRUE(form->FullScreen1->Checked());
    EXPECT_EQ(player->CallsTo("toggleSoDataFullScreen").size(), 1u) << "already on: nothing";
    Request("FullScreenToggle", "<false/>");
    EXPECT_FALSE(form->FullScreen1->Checked());
    Request("FullScreenToggle", "<false/>");
    EXPECT_FALSE(form->FullScreen1->Checked());
    EXPECT_EQ(player->CallsTo("toggleSoDataFullScreen").size(), 2u);
    // The resize handler runs after it: with Vector Resize on, the root is placed again.
    form->VectorResize1->Click();
    player->writes.clear();
    // Even a false request that changes nothing runs the resize handler, which with Vector Resize
    // on writes the four root values.
    Request("FullScreenToggle", "<false/>");
    EXPECT_EQ(RootWrites().size(), 4u);
}

TEST_F(WindowModesTest, RenderingModeSwitchTellsToRestart) {
    // Each click shows the restart box, and the movie's WMode stays "Direct" whichever way the
    // option is set.
    form->UseWindowRenderingMode1->Click();
    EXPECT_TRUE(form->UseWindowRenderingMode1->Checked());
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].caption, "Restart");
    EXPECT_EQ(driver.boxes[0].text, "Please restart Quorvane in order to apply the changes!");
    EXPECT_EQ(driver.boxes[0].flags, vcl::MB_OK | vcl::MB_ICONINFORMATION);
    EXPECT_EQ(form->ShockwaveFlash1->WMode(), "Direct") << "applied at the next start only";
    form->UseWindowRenderingMode1->Click();
    EXPECT_FALSE(form->UseWindowRenderingMode1->Checked());
    EXPECT_EQ(driver.boxes.size(), 2u);
}

TEST_F(WindowModesTest, DefaultSizeIsTheOuterSize) {
    form->show();
    Settle();
    form->SetWindowSizeToDefault1->Click();
    Settle();
    // The default size is set on the outer frame, so the test reads the outer bounds rather than
    // the client area.
    EXPECT_EQ(form->OuterBounds().Width, 816);
    EXPECT_EQ(form->OuterBounds().Height, 658);
}

// The options carry a check box; the two commands do not, and stay unchecked when chosen.
struct WindowItemCase {
    const char* name;
    bool option;
};

class WindowMenuItems : public WindowModesTest,
                        public ::testing::WithParamInterface<WindowItemCase> {};

TEST_P(WindowMenuItems, OptionsAreCheckItemsCommandsAreNot) {
    vcl::TMenuItem* item = nullptr;
    // The item is looked up by name among the six "Window" items; an unknown name fails the ASSERT
    // that follows.
    for (vcl::TMenuItem* i : {form->MaintainRatio1, form->FullScreen1, form->VectorResize1,
                              form->UseWindowRenderingMode1, form->SetWindowSizeToDefault1,
                              form->LimitMouseMovementToScreen1})
        if (i->Name() == GetParam().name) item = i;
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Action()->isCheckable(), GetParam().option);
    if (!GetParam().option) {
        // The command is fired through its action, the path a menu click takes, and must still
        // leave the item unchecked.
        item->Action()->trigger();
        EXPECT_FALSE(item->Checked());
    }
}

INSTANTIATE_TEST_SUITE_P(Window, WindowMenuItems,
                         ::testing::Values(WindowItemCase{"MaintainRatio1", true},
                                           WindowItemCase{"FullScreen1", true},
                                           WindowItemCase{"VectorResize1", true},
                                           WindowItemCase{"UseWindowRenderingMode1", true},
                                           WindowItemCase{"SetWindowSizeToDefault1", false},
                                           WindowItemCase{"LimitMouseMovementToScreen1", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowModesTest, TheCursorClipAndItsKeys) {
    form->show();
    Settle();
    // 27 is the Escape key code; without a clip the handler must change nothing.
    int esc = 27;
    form->FormKeyDown(form.get(), esc);  // without a clip: nothing
    EXPECT_FALSE(MouseClipped);
    EXPECT_FALSE(win::GetClipCursor());

    form->LimitMouseMovementToScreen1->Click();
    EXPECT_TRUE(MouseClipped);
    const QPoint o = form->ShockwaveFlash1->mapToGlobal(QPoint(0, 0));
    const auto clip = win::GetClipCursor();
    ASSERT_TRUE(clip);
    // The clip is the movie's rectangle in screen coordinates, right and bottom being the left and
    // top plus its width and height.
    EXPECT_EQ(*clip, (win::RECT{o.x(), o.y(), o.x() + form->ShockwaveFlash1->width(),
                                o.y() + form->ShockwaveFlash1->height()}));
    // Escape typed in the movie reaches the window first and frees the cursor.
    QTest::keyClick(form->ShockwaveFlash1, Qt::Key_Escape);
    EXPECT_FALSE(MouseClipped);
    EXPECT_FALSE(win::GetClipCursor());
    ASSERT_FALSE(player->keys.empty()) << "the key still reaches the movie";

    form->LimitMouseMovementToScreen1->Click();
    int alt = 18;
    // Alt also frees a clip that the second click set.
    form->FormKeyDown(form.get(), alt);
    EXPECT_FALSE(MouseClipped);
    EXPECT_FALSE(win::GetClipCursor());
}

}  // namespace
