// The window helpers every window shares: a handler's exception goes to the error box and the
// handler runs at once; windows centre their frames on the owner, or on the screen without
// one; tool windows are fixed; a modeless window shown again comes to the front.

#include "platform/vcl/window_helpers.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "capture/gif_windows.h"
#include "support/recording_driver.h"

namespace {

QPoint ScreenCentre() { return QGuiApplication::primaryScreen()->availableGeometry().center(); }

// ---- Guarded ----

struct GuardCase {
    const char* name;
    std::function<void()> handler;
    bool boxShown;
    const char* text;  // of the error box
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

class GuardedHandler : public testing::TestWithParam<GuardCase> {};

TEST_P(GuardedHandler, RunsAtOnceAndShowsWhatItThrows) {
    const GuardCase& c = GetParam();
    RecordingDriver driver;
    bool ran = false;
    vcl::Guarded([&] {
        ran = true;
        c.handler();
    });
    EXPECT_TRUE(ran) << "the handler runs in the call, not later";
    if (!c.boxShown) {
        EXPECT_TRUE(driver.boxes.empty());
        return;
    }
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].text.toStdString(), c.text);
    EXPECT_EQ(driver.boxes[0].flags, unsigned(vcl::MB_OK | vcl::MB_ICONERROR));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GuardedHandler,
    testing::Values(
        GuardCase{"NothingThrown", [] {}, false, ""},
        // The exception display ends a message with a full stop, once.
        GuardCase{"StandardException", [] { throw std::runtime_error("Größe is not a number"); },
                  true, "Größe is not a number."},
        GuardCase{"EndsWithAStop", [] { throw std::invalid_argument("Bad."); }, true, "Bad."},
        GuardCase{"AnythingElse", [] { throw 42; }, true, ""}),
    [](const testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

// ---- Centring ----

class CentreOnOwnerTest : public testing::Test {
  protected:
    void SetUp() override {
        // Off the screen's centre, so that a window centred on the screen is told apart.
        owner.setGeometry(40, 30, 500, 400);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        ASSERT_NE(owner.frameGeometry().center(), ScreenCentre());
    }
    QWidget owner;
};

TEST_F(CentreOnOwnerTest, CentresTheFrameOnTheOwnersFrame) {
    QDialog dialog(&owner);
    dialog.resize(201, 97);
    dialog.move(0, 0);
    vcl::CentreOnOwner(&dialog);
    EXPECT_EQ(dialog.frameGeometry().center(), owner.frameGeometry().center());
}

TEST_F(CentreOnOwnerTest, CentresOnTheScreenWithoutAnOwner) {
    QDialog dialog;
    dialog.resize(201, 97);
    dialog.move(0, 0);
    vcl::CentreOnOwner(&dialog);
    EXPECT_EQ(dialog.frameGeometry().center(), ScreenCentre());
}

// The recording windows centred with a copy of their own, which left an ownerless window where
// it was.
TEST_F(CentreOnOwnerTest, RecordingSettingsOpenOnTheOwnerOrTheScreen) {
    auto owned = std::make_unique<TForm10>(&owner);
    owned->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owned.get()));
    EXPECT_EQ(owned->frameGeometry().center(), owner.frameGeometry().center());
    owned.reset();

    TForm10 ownerless(nullptr);
    ownerless.move(0, 0);
    ownerless.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ownerless));
    EXPECT_EQ(ownerless.frameGeometry().center(), ScreenCentre());
}

TEST_F(CentreOnOwnerTest, RenderingProgressStartsOnTheOwnerOrTheScreen) {
    TForm9 owned(&owner);
    EXPECT_EQ(owned.frameGeometry().center(), owner.frameGeometry().center());
    TForm9 ownerless(nullptr);
    EXPECT_EQ(ownerless.frameGeometry().center(), ScreenCentre());
}

// ---- Tool windows, show or raise, UTF-8 ----

TEST(AsToolWindow, MakesAFixedToolWindowWithTitleAndClose) {
    QDialog dialog;
    dialog.resize(230, 120);
    vcl::AsToolWindow(&dialog);
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinMaxButtonsHint));
    EXPECT_EQ(dialog.minimumSize(), QSize(230, 120));
    EXPECT_EQ(dialog.maximumSize(), QSize(230, 120));
}

TEST(ShowOrRaise, ShowsAHiddenWindowAndBringsAShownOneBack) {
    QWidget tool;
    QWidget other;
    vcl::ShowOrRaise(&tool);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tool));
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    vcl::ShowOrRaise(&tool);
    EXPECT_TRUE(tool.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&tool));
}

TEST(FromUtf8, ReadsTheWholeTextAsUtf8) {
    EXPECT_EQ(vcl::FromUtf8("Größe – 10 €"), QString::fromUtf16(u"Größe – 10 €"));
    EXPECT_EQ(vcl::FromUtf8(std::string("a\0b", 3)), QString::fromUtf16(u"a\0b", 3));
    EXPECT_TRUE(vcl::FromUtf8("").isEmpty());
}

}  // namespace
