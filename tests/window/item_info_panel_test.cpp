// The item-info panel on its own widgets, without the main window: its placement and layout,
// the drag by its title bar, the close box and the application hook (Tab, the browser's right
// button).

#include "info/item_info_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <memory>
#include <vector>

#include "info/item_browser.h"

namespace {

// The close box's style at rest, compared as an exact string with styleSheet(), so any change to
// the panel's sheet text, even in spacing, fails these checks.
const char* const kCloseBoxStyle = "background: black; color: rgb(128,128,128);";
// The style the close box takes while the pointer is inside it: Enter sets it and Leave restores
// the rest style.
const char* const kCloseBoxHotStyle = "background: rgb(50,50,50); color: rgb(128,128,128);";

// Records the key and mouse events that reach it.
class Probe : public QWidget {
  public:
    using QWidget::QWidget;
    // Counts presses and releases alike, autorepeats included, so it tells how many key events an
    // application-wide filter let through.
    int keys = 0;
    // The button of each release that arrives, in order, so a test can see which releases were
    // kept from this widget.
    std::vector<Qt::MouseButton> releases;

  protected:
    // Overriding event() sees every event that reaches the widget, before any type-specific
    // handler. Passing it on to the base keeps normal handling.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) ++keys;
        if (e->type() == QEvent::MouseButtonRelease)
            releases.push_back(static_cast<QMouseEvent*>(e)->button());
        return QWidget::event(e);
    }
};

// Builds the panel, its title bar and the close box as plain widgets under a client widget, then
// hands them to ItemInfoPanel. Tests act only through the widgets and the hooks object.
class ItemInfoPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        client.resize(800, 600);
        // The panel is a child of the client, so placement works from the client's size; 800x600
        // here gives the panel 120,90,560,420.
        auto* panel = new QWidget(&client);
        auto* bar = new QLabel(panel);
        auto* box = new QLabel(bar);
        hooks = std::make_unique<info::ItemInfoPanel>(nullptr, panel, bar, box);
        hooks->OnShowOwnedItems = [this] { ++shown; };
        // Each test starts with the panel hidden. isHidden() reports this explicit hide, even
        // though the client itself is never shown.
        panel->hide();
        // These raw pointers are owned by the client, through Qt parenting, and stay valid until
        // the fixture is destroyed.
        Panel = panel;
        TitleBar = bar;
        CloseBox = box;
    }
    // Reset here so the hooks object never outlives the widgets it was given.
    void TearDown() override {
        // The hooks go before the widgets they read.
        hooks.reset();
    }

    // For a release the button is no longer held, so the held set is empty; for a press or move
    // the button itself is held. sendEvent delivers synchronously through application event
    // filters, so the hooks see the event before the target does.
    static void Mouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent e(type, QPointF(at), to->mapToGlobal(QPointF(at)), button, held,
                      Qt::NoModifier);
        QApplication::sendEvent(to, &e);
    }
    // The repeat flag marks an autorepeat, which the Tab hook treats differently from the first
    // press and the real release.
    static void Key(QObject* to, QEvent::Type type, int key, bool repeat = false) {
        QKeyEvent e(type, key, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(to, &e);
    }
    // Activating the layouts applies their geometry at once, instead of waiting for a posted
    // layout request, so geometry checks see final sizes.
    void Layout() const {
        Panel->layout()->activate();
        TitleBar->layout()->activate();
    }

    QWidget client;
    std::unique_ptr<info::ItemInfoPanel> hooks;
    QWidget* Panel = nullptr;
    QLabel* TitleBar = nullptr;
    QWidget* CloseBox = nullptr;
    // Counts runs of the OnShowOwnedItems command.
    int shown = 0;
};

// ---- placement and layout ----

struct PlacementCase {
    QSize client;
    QRect panel;
};

class PanelPlacement : public ItemInfoPanelTest,
                       public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PanelPlacement, SevenTenthsCentredWithTheBarOnTopAndTheBrowserBelow) {
    client.resize(GetParam().client);
    // Wherever a drag left it, placing centres it again.
    Panel->move(-300, 700);
    // Place resets the position from the client size alone, so the earlier move to -300,700 has no
    // effect on the result.
    hooks->Place();
    const QRect p = GetParam().panel;
    EXPECT_EQ(Panel->geometry(), p);
    EXPECT_TRUE(Panel->isHidden());  // placing does not show
    Panel->show();
    Layout();
    // The bar spans the panel's full width at a fixed height of 32.
    EXPECT_EQ(TitleBar->geometry(), QRect(0, 0, p.width(), 32));
    // The browser fills what the bar leaves, so its height is the panel's height less 32.
    EXPECT_EQ(hooks->Browser()->geometry(), QRect(0, 32, p.width(), p.height() - 32));
    // 9 from the bar's top and 10 from its right edge.
    EXPECT_EQ(CloseBox->geometry(), QRect(p.width() - 33, 9, 23, 17));
}

// Each size is seven tenths of the client, cut down to a whole number, and the panel is centred
// with the halved margin also cut down. For 801x603: the width is 560.7, giving 560, and x is
// (801-560)/2 = 120.5, giving 120. The height is 422.1, giving 422, and y is 90. For 333x211, a
// height of 147.7 gives 147, so the cut is not rounding.
INSTANTIATE_TEST_SUITE_P(ClientSizes, PanelPlacement,
                         ::testing::Values(PlacementCase{{800, 600}, {120, 90, 560, 420}},
                                           PlacementCase{{801, 603}, {120, 90, 560, 422}},
                                           PlacementCase{{1000, 500}, {150, 75, 700, 350}},
                                           PlacementCase{{333, 211}, {50, 32, 233, 147}}));

TEST_F(ItemInfoPanelTest, ShowPageSetsTheCaptionShowsOnTopAndNavigates) {
    // A child made later stacks above earlier ones, so the panel only ends up on top if ShowPage
    // raises it.
    auto* cover = new QWidget(&client);  // made after the panel: above it until raised
    cover->show();
    hooks->ShowPage("Owned Items", "file:///x/InGameItemList.html?items=1");
    EXPECT_EQ(TitleBar->text(), "Owned Items");
    EXPECT_FALSE(Panel->isHidden());
    // ShowPage also places the panel, giving the same geometry as Place for an 800x600 client.
    EXPECT_EQ(Panel->geometry(), QRect(120, 90, 560, 420));
    // Raising a widget moves it to the end of its parent's children, which is the topmost place.
    EXPECT_EQ(client.children().last(), Panel);
    EXPECT_EQ(hooks->Browser()->LocationURL(), "file:///x/InGameItemList.html?items=1");
    EXPECT_EQ(hooks->Browser()->objectName(), "WebBrowser1");
}

// ---- dragging by the title bar ----

struct MouseStep {
    QEvent::Type type;
    QPoint at;  // in title-bar coordinates
    Qt::MouseButton button;
};

struct DragCase {
    const char* name;
    std::vector<MouseStep> steps;
    QPoint travel;  // of the panel, over all steps
    bool dragging;  // still dragging after them
};

class PanelDrag : public ItemInfoPanelTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(PanelDrag, MovesByThePointersTravelUntilRelease) {
    // ShowPage places and shows the panel, so the drag acts on a visible panel with a known start.
    hooks->ShowPage("Item(s) Info", "about:blank");
    const QPoint start = Panel->pos();
    // Positions are in title-bar coordinates. The bar moves with the panel, so each move shifts
    // the panel by the pointer's offset from the grabbed point.
    for (const MouseStep& s : GetParam().steps) Mouse(TitleBar, s.type, s.at, s.button);
    EXPECT_EQ(Panel->pos(), start + GetParam().travel);
    EXPECT_EQ(hooks->PanelDragging, GetParam().dragging);
    // The bar holds the mouse for as long as the drag lasts.
    EXPECT_EQ(QWidget::mouseGrabber(), GetParam().dragging ? TitleBar : nullptr);
    // The mouse grab is application-wide, so it is let go here to keep it from reaching the next
    // case.
    if (QWidget::mouseGrabber() == TitleBar) TitleBar->releaseMouse();
}

constexpr auto kPress = QEvent::MouseButtonPress;
constexpr auto kMove = QEvent::MouseMove;
constexpr auto kRelease = QEvent::MouseButtonRelease;

// Traces: PressAndMove grabs at 40,10 and moves to 60,25, a travel of 20,15. In MovesAddUp the
// first move shifts the panel by 5,0, so 15,12 lies 5,2 from the grabbed point, a total of 10,2.
// In ASecondDragStartsAtItsOwnPress the first drag gives 10,0 and the second, from 100,20 to
// 100,25, gives 0,5, a total of 10,5.
INSTANTIATE_TEST_SUITE_P(
    Steps, PanelDrag,
    ::testing::Values(
        DragCase{"PressAndMove",
                 {{kPress, {40, 10}, Qt::LeftButton}, {kMove, {60, 25}, Qt::LeftButton}},
                 {20, 15},
                 true},
        // The bar moved with the panel: the grabbed point under the pointer moves no further.
        DragCase{"BackToTheGrabbedPoint",
                 {{kPress, {40, 10}, Qt::LeftButton},
                  {kMove, {60, 25}, Qt::LeftButton},
                  {kMove, {40, 10}, Qt::LeftButton}},
                 {20, 15},
                 true},
        DragCase{"MovesAddUp",
                 {{kPress, {10, 10}, Qt::LeftButton},
                  {kMove, {15, 10}, Qt::LeftButton},
                  {kMove, {15, 12}, Qt::LeftButton}},
                 {10, 2},
                 true},
        DragCase{"ReleaseStopsIt",
                 {{kPress, {40, 10}, Qt::LeftButton},
                  {kMove, {60, 25}, Qt::LeftButton},
                  {kRelease, {60, 25}, Qt::LeftButton},
                  {kMove, {90, 90}, Qt::NoButton}},
                 {20, 15},
                 false},
        DragCase{"AnyButtonDrags",
                 {{kPress, {5, 5}, Qt::RightButton}, {kMove, {0, 0}, Qt::RightButton}},
                 {-5, -5},
                 true},
        DragCase{"NoPressNoDrag", {{kMove, {50, 50}, Qt::NoButton}}, {0, 0}, false},
        // The panel is not kept inside the window.
        DragCase{"PastTheWindowsEdge",
                 {{kPress, {10, 10}, Qt::LeftButton}, {kMove, {-500, -400}, Qt::LeftButton}},
                 {-510, -410},
                 true},
        DragCase{"ASecondDragStartsAtItsOwnPress",
                 {{kPress, {40, 10}, Qt::LeftButton},
                  {kMove, {50, 10}, Qt::LeftButton},
                  {kRelease, {50, 10}, Qt::LeftButton},
                  {kPress, {100, 20}, Qt::LeftButton},
                  {kMove, {100, 25}, Qt::LeftButton}},
                 {10, 5},
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemInfoPanelTest, APressOnTheCloseBoxStartsNoDrag) {
    hooks->ShowPage("Item(s) Info", "about:blank");
    const QPoint start = Panel->pos();
    // The close box is a child of the bar, yet a press on it must not become a grab, so the later
    // move on the bar shifts nothing.
    Mouse(CloseBox, kPress, {5, 5}, Qt::LeftButton);
    Mouse(TitleBar, kMove, {40, 40}, Qt::LeftButton);
    EXPECT_FALSE(hooks->PanelDragging);
    EXPECT_EQ(Panel->pos(), start);
}

// ---- the close box ----

struct CloseBoxCase {
    const char* name;
    std::vector<MouseStep> steps;  // on the close box
    bool hidden;
};

class CloseBoxClicks : public ItemInfoPanelTest,
                       public ::testing::WithParamInterface<CloseBoxCase> {};

TEST_P(CloseBoxClicks, HidesOnALeftClickInside) {
    hooks->ShowPage("Owned Items", "about:blank");
    // Steps go to the close box in its own coordinates. ReleasedOutside lets go at x 30, past the
    // box's right edge.
    for (const MouseStep& s : GetParam().steps) Mouse(CloseBox, s.type, s.at, s.button);
    EXPECT_EQ(Panel->isHidden(), GetParam().hidden);
    // Hiding leaves the browser's page loaded.
    EXPECT_EQ(hooks->Browser()->LocationURL(), "about:blank");  // the page stays loaded
}

// Only a left press followed by a left release inside the box hides the panel. A right click, a
// release outside, or a press alone keeps it shown.
INSTANTIATE_TEST_SUITE_P(
    Clicks, CloseBoxClicks,
    ::testing::Values(
        CloseBoxCase{"LeftClick",
                     {{kPress, {5, 5}, Qt::LeftButton}, {kRelease, {5, 5}, Qt::LeftButton}},
                     true},
        CloseBoxCase{"RightClick",
                     {{kPress, {5, 5}, Qt::RightButton}, {kRelease, {5, 5}, Qt::RightButton}},
                     false},
        CloseBoxCase{"ReleasedOutside",
                     {{kPress, {5, 5}, Qt::LeftButton}, {kRelease, {30, 5}, Qt::LeftButton}},
                     false},
        CloseBoxCase{"PressOnly", {{kPress, {5, 5}, Qt::LeftButton}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemInfoPanelTest, TheCloseBoxLightsUpUnderThePointer) {
    // The rest style is already in place before any Enter arrives.
    EXPECT_EQ(CloseBox->styleSheet(), kCloseBoxStyle);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(CloseBox, &enter);
    EXPECT_EQ(CloseBox->styleSheet(), kCloseBoxHotStyle);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(CloseBox, &leave);
    EXPECT_EQ(CloseBox->styleSheet(), kCloseBoxStyle);
}

// ---- the application hook ----

struct KeyStep {
    QEvent::Type type;
    int key;
    bool repeat;
};

struct HookCase {
    const char* name;
    bool shownBefore;
    std::vector<KeyStep> steps;  // to a widget elsewhere in the program
    int commands;                // runs of "Show Owned Items"
    int passed;                  // key events that reached the widget
    bool shownAfter;
};

class TabHook : public ItemInfoPanelTest, public ::testing::WithParamInterface<HookCase> {};

TEST_P(TabHook, ShowsOwnedItemsWhileHiddenAndHidesOnRelease) {
    // The command shows the panel, as the owner's does at frame 1.
    hooks->OnShowOwnedItems = [this] {
        ++shown;
        hooks->ShowPage("Owned Items", "about:blank");
    };
    if (GetParam().shownBefore) hooks->ShowPage("Item(s) Info", "about:blank");
    // A widget outside the panel. Key events sent to it pass the application hook first, so its
    // count shows what the hook let through.
    Probe other;
    for (const KeyStep& s : GetParam().steps) Key(&other, s.type, s.key, s.repeat);
    EXPECT_EQ(shown, GetParam().commands);
    EXPECT_EQ(other.keys, GetParam().passed);
    EXPECT_EQ(!Panel->isHidden(), GetParam().shownAfter);
}

constexpr auto kDown = QEvent::KeyPress;
constexpr auto kUp = QEvent::KeyRelease;

// TabHeld: the first press runs the command and is swallowed; then a repeat press, a repeat
// release and a repeat press all pass, for 3, and the panel stays. TabReleased: the press is
// swallowed, and the real release hides the panel and passes, for 1. Backtab counts as a Tab
// press.
INSTANTIATE_TEST_SUITE_P(
    Keys, TabHook,
    ::testing::Values(
        // The first press is swallowed; its repeats pass; X11's release before each repeat
        // keeps the panel; the real release hides it and passes on.
        HookCase{"TabHeld",
                 false,
                 {{kDown, Qt::Key_Tab, false},
                  {kDown, Qt::Key_Tab, true},
                  {kUp, Qt::Key_Tab, true},
                  {kDown, Qt::Key_Tab, true}},
                 1,
                 3,
                 true},
        HookCase{"TabReleased",
                 false,
                 {{kDown, Qt::Key_Tab, false}, {kUp, Qt::Key_Tab, false}},
                 1,
                 1,
                 false},
        HookCase{"Backtab", false, {{kDown, Qt::Key_Backtab, false}}, 1, 0, true},
        HookCase{"ShownPanelPassesThePress", true, {{kDown, Qt::Key_Tab, false}}, 0, 1, true},
        HookCase{"ReleaseHidesAnyPage", true, {{kUp, Qt::Key_Tab, false}}, 0, 1, false},
        HookCase{
            "OtherKeys", false, {{kDown, Qt::Key_A, false}, {kUp, Qt::Key_A, false}}, 0, 2, false},
        HookCase{"OtherKeysKeepAShownPanel", true, {{kUp, Qt::Key_Space, false}}, 0, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// With the default command nothing is shown, yet the first Tab press still runs the command once
// and never reaches the widget.
TEST_F(ItemInfoPanelTest, TabIsSwallowedEvenWhenTheCommandShowsNothing) {
    // Away from frame 1 the command shows nothing; the press is kept from its widget anyway.
    Probe other;
    Key(&other, kDown, Qt::Key_Tab);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(other.keys, 0);
    EXPECT_TRUE(Panel->isHidden());
}

TEST_F(ItemInfoPanelTest, RightButtonReleasesOnTheBrowserAreKeptFromIt) {
    // A child of the browser. Its right-button releases are kept from it while left ones arrive; a
    // widget outside the browser gets its right release.
    auto* inside = new Probe(hooks->Browser());
    Probe outside;
    Mouse(inside, kRelease, {1, 1}, Qt::RightButton);
    Mouse(inside, kRelease, {1, 1}, Qt::LeftButton);
    Mouse(hooks->Browser(), kRelease, {1, 1}, Qt::RightButton);
    Mouse(&outside, kRelease, {1, 1}, Qt::RightButton);
    EXPECT_EQ(inside->releases, std::vector<Qt::MouseButton>{Qt::LeftButton});
    EXPECT_EQ(outside.releases, std::vector<Qt::MouseButton>{Qt::RightButton});
}

// Once the hooks object is destroyed, Tab runs no command and reaches the widget. No application
// hook is left in place.
TEST_F(ItemInfoPanelTest, GoneHooksSeeNothing) {
    hooks.reset();
    Probe other;
    Key(&other, kDown, Qt::Key_Tab);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(other.keys, 1);
}

}  // namespace
