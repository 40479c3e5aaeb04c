// The window helpers every window shares: a handler's exception goes to the error box and the
// handler runs at once; a control's event reaches its window's handler the same way, and not
// once the window is gone; windows centre their frames on the owner, or on the screen without
// one; tool windows are fixed; a modeless window shown again comes to the front.

#include "platform/vcl/window_helpers.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <memory>
#include <stdexcept>
#include <vector>

#include "capture/gif_windows.h"
#include "support/recording_driver.h"

namespace {

// The centre of the primary screen's available area, which an ownerless window's frame is expected
// to share.
QPoint ScreenCentre() { return QGuiApplication::primaryScreen()->availableGeometry().center(); }

// ---- Guarded ----

struct GuardCase {
    const char* name;
    std::function<void()> handler;
    // When false, no box may appear and text is not compared.
    bool boxShown;
    const char* text;  // of the error box
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

class GuardedHandler : public testing::TestWithParam<GuardCase> {};

// The driver is made inside the test, so its box list starts empty and it unregisters when the
// case ends.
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
    // Flags are compared exactly: an OK button with the error icon and nothing more.
    EXPECT_EQ(driver.boxes[0].flags, unsigned(vcl::MB_OK | vcl::MB_ICONERROR));
}

// Four cases. Nothing thrown shows no box. A standard exception's message gets a full stop added,
// with non-ASCII text kept. A message already ending in a stop keeps just that one. A thrown int
// shows an empty text.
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

// ---- OnClick, OnChange ----

// Stands in for a window: its handler records the sender, and throws when told to.
class Receiver : public QObject {
  public:
    // Holds a reference to a vector the test owns, so the record of calls outlives the receiver.
    explicit Receiver(std::vector<QObject*>& senders) : senders_(senders) {}
    void Handler(QObject* sender) {
        // Records before it throws, so a failing call still counts as a call.
        senders_.push_back(sender);
        if (fail) throw std::invalid_argument("Bad.");
    }
    bool fail = false;

  private:
    std::vector<QObject*>& senders_;
};

struct WireCase {
    const char* name;
    // Makes the control under parent and wires it to the receiver's handler.
    std::function<QWidget*(QWidget* parent, Receiver* receiver)> wire;
    // What the user or the program does that fires the event once.
    std::function<void(QWidget* control)> fire;
};

void PrintTo(const WireCase& c, std::ostream* os) { *os << c.name; }

class WiredControl : public testing::TestWithParam<WireCase> {};

// The event is fired four times: plain, throwing, plain again, and after the receiver is gone.
// senders must grow 1, 2, 3, 3 and boxes 0, 1, 1, 1.
TEST_P(WiredControl, RunsTheHandlerGuardedWithTheControlUntilTheReceiverGoes) {
    const WireCase& c = GetParam();
    RecordingDriver driver;
    QWidget parent;
    std::vector<QObject*> senders;
    auto receiver = std::make_unique<Receiver>(senders);
    // The control belongs to parent, which outlives the receiver, so the last fire reaches a live
    // control with no handler left to call.
    QWidget* control = c.wire(&parent, receiver.get());

    c.fire(control);
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], control) << "the control is the handler's sender";
    EXPECT_TRUE(driver.boxes.empty());

    receiver->fail = true;
    c.fire(control);
    ASSERT_EQ(senders.size(), 2u);
    ASSERT_EQ(driver.boxes.size(), 1u) << "what the handler throws is shown once";
    EXPECT_EQ(driver.boxes[0].text.toStdString(), "Bad.");
    EXPECT_EQ(driver.boxes[0].flags, unsigned(vcl::MB_OK | vcl::MB_ICONERROR));

    receiver->fail = false;
    c.fire(control);
    EXPECT_EQ(senders.size(), 3u) << "the control goes on working after a failed handler";
    EXPECT_EQ(driver.boxes.size(), 1u);

    receiver.reset();
    c.fire(control);
    EXPECT_EQ(senders.size(), 3u) << "no call once the receiver is destroyed";
    EXPECT_EQ(driver.boxes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WiredControl,
    testing::Values(WireCase{"ButtonClicked",
                             [](QWidget* parent, Receiver* receiver) -> QWidget* {
                                 auto* button = new QPushButton("Go", parent);
                                 vcl::OnClick(button, receiver, &Receiver::Handler);
                                 return button;
                             },
                             [](QWidget* control) { static_cast<QPushButton*>(control)->click(); }},
                    // The program's own changes count, as they do for the VCL's OnChange.
                    WireCase{"EditTextSet",
                             [](QWidget* parent, Receiver* receiver) -> QWidget* {
                                 auto* edit = new QLineEdit(parent);
                                 vcl::OnChange(edit, receiver, &Receiver::Handler);
                                 return edit;
                             },
                             [](QWidget* control) {
                                 auto* edit = static_cast<QLineEdit*>(control);
                                 // Appending x always changes the text, so each fire gives exactly
                                 // one change.
                                 edit->setText(edit->text() + "x");
                             }},
                    WireCase{"ListEntryChosen",
                             [](QWidget* parent, Receiver* receiver) -> QWidget* {
                                 auto* list = new QComboBox(parent);
                                 list->addItems({"one", "two"});
                                 vcl::OnChange(list, receiver, &Receiver::Handler);
                                 return list;
                             },
                             [](QWidget* control) {
                                 auto* list = static_cast<QComboBox*>(control);
                                 // 1 - index switches between 0 and 1, so each fire changes the
                                 // selection.
                                 list->setCurrentIndex(1 - list->currentIndex());
                             }},
                    WireCase{"CheckBoxSet",
                             [](QWidget* parent, Receiver* receiver) -> QWidget* {
                                 auto* box = new QCheckBox("Mini Boss Room", parent);
                                 vcl::OnChange(box, receiver, &Receiver::Handler);
                                 return box;
                             },
                             [](QWidget* control) {
                                 auto* box = static_cast<QCheckBox*>(control);
                                 // Toggled by the program rather than clicked; CheckBoxClicked
                                 // covers the user's path.
                                 box->setChecked(!box->isChecked());
                             }},
                    WireCase{"CheckBoxClicked",
                             [](QWidget* parent, Receiver* receiver) -> QWidget* {
                                 auto* box = new QCheckBox("Mini Boss Room", parent);
                                 vcl::OnChange(box, receiver, &Receiver::Handler);
                                 return box;
                             },
                             [](QWidget* control) { static_cast<QCheckBox*>(control)->click(); }}),
    [](const testing::TestParamInfo<WireCase>& info) { return std::string(info.param.name); });

// ---- Centring ----

class CentreOnOwnerTest : public testing::Test {
  protected:
    void SetUp() override {
        // Off the screen's centre, so that a window centred on the screen is told apart.
        owner.setGeometry(40, 30, 500, 400);
        // Waits until the owner is exposed, so its frame geometry is settled before the tests
        // compare with it.
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        // If the owner sat at the screen's centre, centring on the owner and centring on the
        // screen could not be told apart.
        ASSERT_NE(owner.frameGeometry().center(), ScreenCentre());
    }
    QWidget owner;
};

TEST_F(CentreOnOwnerTest, CentresTheFrameOnTheOwnersFrame) {
    QDialog dialog(&owner);
    // The width and height are odd, so halving them does not come out even.
    dialog.resize(201, 97);
    // Moved to the corner first, so a call that did nothing would leave the centre elsewhere.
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
    // No CentreOnOwner call here: showing the window must centre it on its own.
    auto owned = std::make_unique<TForm10>(&owner);
    owned->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owned.get()));
    EXPECT_EQ(owned->frameGeometry().center(), owner.frameGeometry().center());
    owned.reset();

    TForm10 ownerless(nullptr);
    // Moved to the corner first, so only centring on show can bring it back to the screen's
    // centre.
    ownerless.move(0, 0);
    ownerless.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ownerless));
    EXPECT_EQ(ownerless.frameGeometry().center(), ScreenCentre());
}

TEST_F(CentreOnOwnerTest, RenderingProgressStartsOnTheOwnerOrTheScreen) {
    TForm9 owned(&owner);
    // Nothing is shown before the comparison, so TForm9 must already be centred once it is
    // constructed.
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
    // WindowType_Mask separates the window type from the hint bits.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinMaxButtonsHint));
    // Minimum and maximum both equal the size at the time of the call, which fixes it.
    EXPECT_EQ(dialog.minimumSize(), QSize(230, 120));
    EXPECT_EQ(dialog.maximumSize(), QSize(230, 120));
}

TEST(ShowOrRaise, ShowsAHiddenWindowAndBringsAShownOneBack) {
    QWidget tool;
    QWidget other;
    // The first call, on a hidden window, must show it and make it active.
    vcl::ShowOrRaise(&tool);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tool));
    other.show();
    // Another window takes activation, so the second call has to bring tool back rather than find
    // it already active.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    vcl::ShowOrRaise(&tool);
    EXPECT_TRUE(tool.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&tool));
}

TEST(FromUtf8, ReadsTheWholeTextAsUtf8) {
    EXPECT_EQ(vcl::FromUtf8("Größe – 10 €"), QString::fromUtf16(u"Größe – 10 €"));
    // A three-byte string with an embedded NUL, so a conversion that stopped at the NUL would give
    // just a.
    EXPECT_EQ(vcl::FromUtf8(std::string("a\0b", 3)), QString::fromUtf16(u"a\0b", 3));
    // An empty input gives an empty QString.
    EXPECT_TRUE(vcl::FromUtf8("").isEmpty());
}

}  // namespace
