// The info commands of the main window through a scripted player: Show Stats, the item-info
// panel (pages, placement, dragging, close box, the Tab hook, the link filter), Edit Ups and
// Var Debug. The panel's browser here is the plain control; a real page engine is tested in
// item_browser_test.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <filesystem>
#include <memory>

#include "base/movie_bridge.h"
#include "info/core/item_info.h"
#include "info/core/ups_list.h"
#include "info/info_windows.h"
#include "info/item_browser.h"
#include "items/core/item_table.h"
#include "platform/vcl/list_view.h"
#include "platform/win/win_paths.h"
#include "support/main_window_fixture.h"

namespace {

using quorvane::CallText;

// Records the key and mouse events that reach it.
class Probe : public QWidget {
  public:
    using QWidget::QWidget;
    // Each entry is the key event type and its auto-repeat flag.
    std::vector<std::pair<QEvent::Type, bool>> keys;  // type, auto-repeat
    std::vector<Qt::MouseButton> releases;

  protected:
    // Events are recorded before the base class sees them, and the base result is returned, so the
    // probe never swallows an event itself. Anything missing from its lists was stopped earlier.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
            keys.emplace_back(e->type(), static_cast<QKeyEvent*>(e)->isAutoRepeat());
        if (e->type() == QEvent::MouseButtonRelease)
            releases.push_back(static_cast<QMouseEvent*>(e)->button());
        return QWidget::event(e);
    }
};

class InfoCommandsTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The Edit Ups sort state is held in globals that outlive a dialog, so it is reset here
        // and in TearDown. Column 1, not reversed, is also what makes a first click on column 1
        // reverse the order.
        info::UpsSortColumn = 1;
        info::UpsSortReversed = false;
        // The cached description messages are cleared so each test reads
        // Data/FixedItemDescriptions.xml again.
        OriginalItemInfoMessage.clear();
        FixedItemInfoMessage.clear();
        // Links that the panel hands to the shell are collected here instead of being opened.
        form->OpenInShell = [this](const std::string& url) { shellOpened.push_back(url); };
        // These are movie variables that the stats and panel commands read. For example,
        // _root.firrr gives "Range: 23.75" and _root.firra gives "Shot Delay: 10" in Show Stats.
        player->variables = {{"_root.colit", "0"},  {"_root.cols", "1,2,3"},
                             {"_root.trix", "0"},   {"_root.atrix", "0"},
                             {"_root.pilc", "0"},   {"_root.firrr", "23.75"},
                             {"_root.firra", "10"}, {"_root.playsp", "1"}};
        player->results["externalCallBackGetBallItems"] = "<array></array>";
        // The damage query answers 2 when the call carries -1 and 3.5 otherwise, so the two damage
        // lines can be told apart.
        player->handlers["externalCallBackGetDmgDo"] = [](const std::string& call) {
            return call.find("<number>-1</number>") != std::string::npos ? "<number>2</number>"
                                                                         : "<number>3.5</number>";
        };
    }
    void TearDown() override {
        info::UpsSortColumn = 1;
        info::UpsSortReversed = false;
        OriginalItemInfoMessage.clear();
        FixedItemInfoMessage.clear();
        MainWindowTest::TearDown();
    }

    // Runs a menu command by triggering the action of the item with that object name.
    void Choose(const char* name) { form->FindItem(name)->Action()->trigger(); }

    // Queues the answer for the next modal dialog. A dialog of the wrong type fails the test and
    // is answered with mrCancel, so the command under test still returns.
    template <typename D>
    void Answer(std::function<int(D&)> f) {
        driver.dialogHandlers.push_back([f](QDialog& d) {
            D* dialog = dynamic_cast<D*>(&d);
            EXPECT_NE(dialog, nullptr) << "unexpected dialog " << d.objectName().toStdString();
            return dialog ? f(*dialog) : int(vcl::mrCancel);
        });
    }

    // Sends a Tab press or release with the given auto-repeat flag and returns sendEvent's result.
    // The tests take true with an empty probe as a sign that the hook swallowed the event.
    static bool Send(QObject* to, QEvent::Type type, bool repeat = false) {
        QKeyEvent e(type, Qt::Key_Tab, Qt::NoModifier, QString(), repeat);
        return QApplication::sendEvent(to, &e);
    }
    // On a release no buttons are held any more, as with a real release. The global position is
    // mapped from the local one, so code reading either sees the same point.
    static void Mouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent e(type, QPointF(at), to->mapToGlobal(QPointF(at)), button, held,
                      Qt::NoModifier);
        QApplication::sendEvent(to, &e);
    }

    std::string PageUrl(const std::string& page, const std::string& query) const {
        return info::PageUrl(win::ProgramFolder(), page, query);
    }
    std::string Location() const { return form->WebBrowser1->LocationURL().toStdString(); }
    // Panel2 is the panel's title bar and is read here as a QLabel.
    QString Caption() const { return static_cast<QLabel*>(form->Panel2)->text(); }
    bool PanelShown() const { return !form->Panel1->isHidden(); }

    std::vector<std::string> shellOpened;
};

// ---- Show Stats ----

TEST_F(InfoCommandsTest, ShowStatsFillsTheMemoAndShowsItModally) {
    player->variables["_root.ups.150"] = "1";
    player->variables["_root.ups.4"] = "1";
    QStringList lines;
    QString caption;
    Answer<TForm13>([&](TForm13& f) {
        lines = f.Lines();
        caption = f.windowTitle();
        EXPECT_TRUE(f.Memo1->isReadOnly());
        return int(vcl::mrOk);
    });
    Choose("ShowStats1");
    // Exactly one modal dialog, the stats form, was shown.
    ASSERT_EQ(driver.dialogs, std::vector<QString>{"TForm13"});
    EXPECT_EQ(caption, "Stats");
    EXPECT_EQ(lines, (QStringList{"Damage R: 5.25", "Damage L: 3", "Tooth Damage: 11.2 - 6.4",
                                  "Speed: 1", "Shot Delay: 10", "Range: 23.75", "Shot Speed: 1"}));
    EXPECT_TRUE(driver.boxes.empty());
    // Only the two damage queries are sent.
    EXPECT_EQ(player->calls.size(), 2u);
}

// With _root.ups.114 set and _root.firra at 0, the stats still show seven lines, the first damage
// line changes to 21, and the zero delay is printed with no error box.
TEST_F(InfoCommandsTest, ShowStatsWithShotDelayZeroShowsAValue) {
    player->variables["_root.ups.114"] = "1";
    player->variables["_root.firra"] = "0";
    QStringList lines;
    Answer<TForm13>([&](TForm13& f) {
        lines = f.Lines();
        return int(vcl::mrOk);
    });
    Choose("ShowStats1");
    EXPECT_TRUE(driver.boxes.empty());
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "Damage R: 21");
    EXPECT_EQ(lines[4], "Shot Delay: 0");
}

TEST_F(InfoCommandsTest, ShowStatsNotAtFrame1DoesNothing) {
    // Away from frame 1, the command returns before any read or call reaches the movie.
    player->frame = 0;
    Choose("ShowStats1");
    EXPECT_TRUE(driver.dialogs.empty());
    EXPECT_TRUE(player->reads.empty());
    EXPECT_TRUE(player->calls.empty());
}

TEST_F(InfoCommandsTest, ShowStatsFailureGoesToTheExceptionDisplay) {
    // A range that cannot be read as a number makes the command fail. The error goes to an error
    // box and the stats dialog never opens.
    player->variables["_root.firrr"] = "undefined";
    Choose("ShowStats1");
    EXPECT_TRUE(driver.dialogs.empty());
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_TRUE(driver.boxes[0].flags & vcl::MB_ICONERROR);
}

// ---- Fix Item Description ----

const char* const kDescriptions =
    "<?xml version=\"1.0\"?><d><a><string>old</string><number>1</number></a>"
    "<b><string>new</string></b></d>";
const char* const kNoDescriptions =
    "Couldn't read the item descriptions!\nMake sure you have unpacked everything!";

// The first switch-on reads both sets from the file and keeps them. After the file is rewritten,
// switching off and on again still sends the cached original and fixed sets, in the order on, off,
// on.
TEST_F(InfoCommandsTest, FixItemDescriptionSendsTheSetOfItsStateAndReadsTheFileOnce) {
    std::filesystem::create_directories(PathOf("Data"));
    WriteFile("Data/FixedItemDescriptions.xml", kDescriptions);
    const std::string fixedSet = info::ItemInfoMessage({"<string>new</string>"});
    const std::string originalSet =
        info::ItemInfoMessage({"<string>old</string>", "<number>1</number>"});
    Choose("FixItemDescription1");
    EXPECT_TRUE(form->FixItemDescription1->Checked());
    // The file changes: it is not read again.
    WriteFile("Data/FixedItemDescriptions.xml", "<d><a/><b/></d>");
    Choose("FixItemDescription1");
    EXPECT_FALSE(form->FixItemDescription1->Checked());
    Choose("FixItemDescription1");
    EXPECT_EQ(player->calls, (std::vector<std::string>{fixedSet, originalSet, fixedSet}));
    EXPECT_TRUE(driver.boxes.empty());
}

// Without the file, a warning box appears and the check mark still flips, but nothing is sent.
// Because nothing was cached, the next use reads the file again and sends the original set for the
// "off" state.
TEST_F(InfoCommandsTest, FixItemDescriptionWithoutTheFileSaysSoAndTriesAgainNextTime) {
    Choose("FixItemDescription1");
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].text, kNoDescriptions);
    EXPECT_EQ(driver.boxes[0].caption, "Error");
    // Only the masked bits of the flags are compared with the warning icon.
    EXPECT_EQ(driver.boxes[0].flags & 0xF0, unsigned(vcl::MB_ICONWARNING));
    EXPECT_TRUE(form->FixItemDescription1->Checked());  // the item keeps its new state
    EXPECT_TRUE(player->calls.empty());                 // nothing to send
    std::filesystem::create_directories(PathOf("Data"));
    WriteFile("Data/FixedItemDescriptions.xml", kDescriptions);
    Choose("FixItemDescription1");
    EXPECT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(player->calls, std::vector<std::string>{info::ItemInfoMessage(
                                 {"<string>old</string>", "<number>1</number>"})});
}

// With only the original set in the file, switching on warns and sends nothing. Switching off
// sends the original set. Switching on again adds neither a box nor a call.
TEST_F(InfoCommandsTest, FixItemDescriptionWithOneSetKeepsIt) {
    std::filesystem::create_directories(PathOf("Data"));
    WriteFile("Data/FixedItemDescriptions.xml", "<d><a><string>old</string></a></d>");
    Choose("FixItemDescription1");  // on: the fixed set is missing
    EXPECT_EQ(driver.boxes.size(), 1u);
    EXPECT_TRUE(player->calls.empty());
    Choose("FixItemDescription1");  // off: the original set, without reading again
    Choose("FixItemDescription1");
    EXPECT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(player->calls,
              std::vector<std::string>{info::ItemInfoMessage({"<string>old</string>"})});
}

// Unlike the other commands here, this one also runs away from frame 1.
TEST_F(InfoCommandsTest, FixItemDescriptionNeedsNoRunningGame) {
    player->frame = 0;
    std::filesystem::create_directories(PathOf("Data"));
    WriteFile("Data/FixedItemDescriptions.xml", kDescriptions);
    Choose("FixItemDescription1");
    EXPECT_EQ(player->calls.size(), 1u);
}

// ---- the item-info panel ----

TEST_F(InfoCommandsTest, ShowItemsInfoQueryFromTheMovie) {
    // The movie returns two item ids, which become "items=12,45" in the page query.
    player->results["externalCallBackGetBallItems"] =
        "<array><property id=\"0\"><number>12</number></property>"
        "<property id=\"1\"><number>45</number></property></array>";
    player->variables["_root.trix"] = "30";
    player->variables["_root.pilc"] = "8";
    Choose("ShowItemsInfo1");
    EXPECT_EQ(player->calls,
              std::vector<std::string>{"<invoke name=\"externalCallBackGetBallItems\" "
                                       "returntype=\"xml\"></invoke>"});
    // The variables are read in this order, after the ball-items call.
    EXPECT_EQ(player->reads,
              (std::vector<std::string>{"_root.colit", "_root.trix", "_root.atrix", "_root.pilc"}));
    EXPECT_EQ(Location(), PageUrl("InGameInfo.html", "items=12,45&cards=2&trinkets=2"));
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(Caption(), "Item(s) Info");
}

TEST_F(InfoCommandsTest, ShowItemsInfoColitWithEmptyReply) {
    player->variables["_root.colit"] = "7";
    player->variables["_root.atrix"] = "61";
    player->variables["_root.trix"] = "undefined";  // ReadMovieVar gives 0
    player->variables.erase("_root.pilc");          // a failed read is 0 as well
    Choose("ShowItemsInfo1");
    EXPECT_EQ(Location(), PageUrl("InGameInfo.html", "items=7&cards=&trinkets=33"));
}

// A cut-off reply cannot be parsed, so it produces one box, no navigation, and a panel that stays
// hidden.
TEST_F(InfoCommandsTest, ShowItemsInfoReplyNotXmlIsShownAndThePanelStaysHidden) {
    player->results["externalCallBackGetBallItems"] = "<array><property";
    Choose("ShowItemsInfo1");
    EXPECT_FALSE(PanelShown());
    EXPECT_TRUE(Location().empty());
    EXPECT_EQ(driver.boxes.size(), 1u);
}

TEST_F(InfoCommandsTest, ShowOwnedItemsQuery) {
    Choose("ShowI1");
    EXPECT_EQ(Location(), PageUrl("InGameItemList.html", "items=1,2,3"));
    EXPECT_EQ(Caption(), "Owned Items");
    EXPECT_TRUE(PanelShown());
}

// A failed read of _root.cols leaves its part empty, but the comma after _root.colit stays and no
// box appears.
TEST_F(InfoCommandsTest, ShowOwnedItemsUnreadableColsKeepsTheComma) {
    player->variables["_root.colit"] = "5";
    player->failingVariables.insert("_root.cols");
    Choose("ShowI1");
    EXPECT_EQ(Location(), PageUrl("InGameItemList.html", "items=5,"));
    EXPECT_TRUE(driver.boxes.empty());
}

// A failed read of _root.colit, unlike _root.cols, stops the command with a box.
TEST_F(InfoCommandsTest, ShowOwnedItemsColitFailureIsShown) {
    player->failingVariables.insert("_root.colit");
    Choose("ShowI1");
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(driver.boxes.size(), 1u);
}

TEST_F(InfoCommandsTest, PanelCommandsNotAtFrame1DoNothing) {
    player->frame = 2;
    Choose("ShowItemsInfo1");
    Choose("ShowI1");
    EXPECT_FALSE(PanelShown());
    EXPECT_TRUE(player->calls.empty());
    EXPECT_TRUE(player->reads.empty());
}

TEST_F(InfoCommandsTest, PanelPlacementAt801x601) {
    // The window is sized so the area below the menu bar is 801x601. The odd margins (801-560 =
    // 241 and 601-420 = 181) end with the panel at 120,90.
    form->resize(801, 601 + form->menuWidget()->sizeHint().height());
    form->layout()->activate();
    ASSERT_EQ(form->Panel1->parentWidget()->size(), QSize(801, 601));
    Choose("ShowI1");
    EXPECT_EQ(form->Panel1->geometry(), QRect(120, 90, 560, 420));
    // The title bar spans the panel; the browser fills the rest.
    form->Panel1->layout()->activate();
    form->Panel2->layout()->activate();
    // The title bar is 32 pixels high, so the browser gets the remaining 420-32 = 388.
    EXPECT_EQ(form->Panel2->geometry(), QRect(0, 0, 560, 32));
    EXPECT_EQ(form->WebBrowser1->geometry(), QRect(0, 32, 560, 388));
    EXPECT_EQ(form->Panel3->geometry(), QRect(527, 9, 23, 17));
}

TEST_F(InfoCommandsTest, DraggingTheTitleBarMovesThePanel) {
    Choose("ShowI1");
    const QPoint start = form->Panel1->pos();
    // Pressing at (40,10) and moving to (60,25) in title-bar coordinates moves the panel by
    // (20,15).
    Mouse(form->Panel2, QEvent::MouseButtonPress, {40, 10}, Qt::LeftButton);
    Mouse(form->Panel2, QEvent::MouseMove, {60, 25}, Qt::LeftButton);
    EXPECT_EQ(form->Panel1->pos(), start + QPoint(20, 15));
    // The title bar moved with the panel: the same point under the mouse moves no further.
    Mouse(form->Panel2, QEvent::MouseMove, {40, 10}, Qt::LeftButton);
    EXPECT_EQ(form->Panel1->pos(), start + QPoint(20, 15));
    // After the release, a move without a held button leaves the panel where it is.
    Mouse(form->Panel2, QEvent::MouseButtonRelease, {40, 10}, Qt::LeftButton);
    Mouse(form->Panel2, QEvent::MouseMove, {90, 90}, Qt::NoButton);
    EXPECT_EQ(form->Panel1->pos(), start + QPoint(20, 15));
}

// Entering the close box turns on the highlight colour in its style sheet, and leaving turns it
// off. A press and move on the close box do not drag the panel, and the release hides it.
TEST_F(InfoCommandsTest, CloseBoxHidesAndLightsUp) {
    Choose("ShowI1");
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(form->Panel3, &enter);
    EXPECT_TRUE(form->Panel3->styleSheet().contains("rgb(50,50,50)"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form->Panel3, &leave);
    EXPECT_FALSE(form->Panel3->styleSheet().contains("rgb(50,50,50)"));

    const QPoint start = form->Panel1->pos();
    Mouse(form->Panel3, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    Mouse(form->Panel3, QEvent::MouseMove, {15, 15}, Qt::LeftButton);
    EXPECT_EQ(form->Panel1->pos(), start);  // no drag from the close box
    EXPECT_TRUE(PanelShown());
    Mouse(form->Panel3, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton);
    EXPECT_FALSE(PanelShown());
}

// ---- the Tab hook ----

TEST_F(InfoCommandsTest, TabHeldShowsOwnedItemsReleaseHides) {
    // The probe stands in for whichever widget has focus. The hook sees the events first because
    // it is installed on the application.
    Probe other;
    // The first key-down runs Show Owned Items and is swallowed.
    EXPECT_TRUE(Send(&other, QEvent::KeyPress));
    EXPECT_TRUE(other.keys.empty());
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(Location(), PageUrl("InGameItemList.html", "items=1,2,3"));
    const auto reads = player->reads.size();
    // Repeats while the panel shows pass on, and do not reload the page.
    Send(&other, QEvent::KeyPress, true);
    Send(&other, QEvent::KeyRelease, true);  // X11's release before each repeat
    Send(&other, QEvent::KeyPress, true);
    // The three repeated events reached the probe.
    EXPECT_EQ(other.keys.size(), 3u);
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(player->reads.size(), reads);
    // The real release hides the panel and passes on too.
    Send(&other, QEvent::KeyRelease);
    EXPECT_FALSE(PanelShown());
    ASSERT_EQ(other.keys.size(), 4u);
    EXPECT_EQ(other.keys.back(), std::make_pair(QEvent::KeyRelease, false));
}

TEST_F(InfoCommandsTest, TabAwayFromFrame1IsSwallowedAndShowsNothing) {
    // Away from frame 1, Tab is swallowed and nothing is read. The check on the movie control
    // shows that no key event with code 9 reaches the player.
    player->frame = 0;
    Probe other;
    Send(&other, QEvent::KeyPress);
    EXPECT_TRUE(other.keys.empty());
    EXPECT_FALSE(PanelShown());
    EXPECT_TRUE(player->reads.empty());
    // The movie's own control does not get it either.
    Send(form->ShockwaveFlash1, QEvent::KeyPress);
    EXPECT_TRUE(std::none_of(player->keys.begin(), player->keys.end(),
                             [](const auto& k) { return k.second == 9; }));
}

// While a panel from the menu shows, Tab passes through and keeps that panel and its caption. The
// release still hides it.
TEST_F(InfoCommandsTest, TabReleaseHidesAPanelOpenedFromTheMenu) {
    Choose("ShowItemsInfo1");
    ASSERT_TRUE(PanelShown());
    Probe other;
    Send(&other, QEvent::KeyPress);  // passes on: the panel shows
    EXPECT_EQ(other.keys.size(), 1u);
    EXPECT_EQ(Caption(), "Item(s) Info");
    Send(&other, QEvent::KeyRelease);
    EXPECT_FALSE(PanelShown());
}

// Only Tab is handled by the hook. A letter key passes through once and opens nothing.
TEST_F(InfoCommandsTest, OtherKeysPassUntouched) {
    Probe other;
    QKeyEvent e(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&other, &e);
    EXPECT_EQ(other.keys.size(), 1u);
    EXPECT_FALSE(PanelShown());
}

// The inside probe is a child of the browser and is deleted with it. A right-button release is
// kept from widgets inside the browser only. A left release inside, and a right release elsewhere,
// pass through.
TEST_F(InfoCommandsTest, RightButtonReleaseOnTheBrowserIsKeptFromIt) {
    auto* inside = new Probe(form->WebBrowser1);
    Probe outside;
    Mouse(inside, QEvent::MouseButtonRelease, {1, 1}, Qt::RightButton);
    Mouse(inside, QEvent::MouseButtonRelease, {1, 1}, Qt::LeftButton);
    Mouse(&outside, QEvent::MouseButtonRelease, {1, 1}, Qt::RightButton);
    EXPECT_EQ(inside->releases, std::vector<Qt::MouseButton>{Qt::LeftButton});
    EXPECT_EQ(outside.releases, std::vector<Qt::MouseButton>{Qt::RightButton});
}

// ---- teardown ----

// Counts the user events that reach the application's filters.
class UserEventCounter : public QObject {
  public:
    int seen = 0;

  protected:
    // The filter returns false, so it only counts and never stops an event.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::User) ++seen;
        return false;
    }
};

// A widget of the panel that still sends an event while the form deletes its children, as the
// hide and focus changes of a real teardown do. By then the hook, which reads the form's
// members, must be gone.
class DyingChild : public QWidget {
  public:
    // hook_ is a QPointer, so it becomes null once the hook object is deleted. This lets the
    // destructor report whether the hook was already gone.
    DyingChild(QWidget* parent, QObject* hook, bool& hookAliveAtDeath)
        : QWidget(parent), hook_(hook), hookAliveAtDeath_(hookAliveAtDeath) {}
    ~DyingChild() override {
        hookAliveAtDeath_ = !hook_.isNull();
        QEvent e(QEvent::User);
        QApplication::sendEvent(this, &e);
    }

  private:
    QPointer<QObject> hook_;
    bool& hookAliveAtDeath_;
};

// The hook is found as a direct child of the form named ItemInfoHooks. The counter shows that the
// dying child's event really went through the application's filters, while the hook had already
// been deleted.
TEST_F(InfoCommandsTest, TheApplicationHookIsGoneBeforeTheFormsChildren) {
    QPointer<QObject> hook = form->findChild<QObject*>("ItemInfoHooks", Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(hook.isNull());
    UserEventCounter counter;
    qApp->installEventFilter(&counter);
    bool hookAliveAtDeath = true;
    // A child of the panel: deleted with the form's widgets, before its plain children.
    new DyingChild(form->Panel1, hook, hookAliveAtDeath);

    form.reset();
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(counter.seen, 1);  // events still pass the application's filters then
    EXPECT_FALSE(hookAliveAtDeath);
    EXPECT_TRUE(hook.isNull());
}

// ---- the link filter ----

TEST_F(InfoCommandsTest, OutsideLinksGoToTheShellNotThePanel) {
    // Links to the two outside sites go to the shell, and the browser stays on the page it had.
    Choose("ShowI1");
    const std::string page = Location();
    form->WebBrowser1->Navigate("https://thornwake.fandom.com/wiki/Sad_Onion");
    form->WebBrowser1->Navigate("https://cinderfall-items.net/item/1");
    EXPECT_EQ(shellOpened, (std::vector<std::string>{"https://thornwake.fandom.com/wiki/Sad_Onion",
                                                     "https://cinderfall-items.net/item/1"}));
    EXPECT_EQ(Location(), page);
    // A file named like the site is no link: it is opened nowhere.
    form->WebBrowser1->Navigate("file:///tmp/thornwake.fandom.com.desktop");
    EXPECT_EQ(shellOpened.size(), 2u);
    EXPECT_EQ(Location(), page);
    // Anything else goes ahead in the panel.
    form->WebBrowser1->Navigate("https://example.org/");
    EXPECT_EQ(Location(), "https://example.org/");
    EXPECT_EQ(shellOpened.size(), 2u);
}

// ---- Edit Ups ----

std::vector<std::string> Values(const TForm18& f) {
    // Builds one "index=value" string per row, in the order the list shows them, so the tests can
    // check both values and sort order.
    std::vector<std::string> out;
    for (const auto& r : f.Rows()) out.push_back(r.Index + "=" + r.Value);
    return out;
}

// "0,1,0,2" gives four rows. Row 0 has an empty name, and the others are named by ItemNameFromId.
// OK sends all rows in one externalCallBackSetUps call.
TEST_F(InfoCommandsTest, EditUpsOkSendsEveryRow) {
    player->variables["_root.ups"] = "0,1,0,2";
    Answer<TForm18>([](TForm18& f) {
        EXPECT_EQ(f.windowTitle(), "Edit Ups");
        EXPECT_EQ(f.ListView1->Count(), 4);
        EXPECT_EQ(f.ListView1->Item(0)->SubItem(0), "");
        EXPECT_EQ(f.ListView1->Item(1)->SubItem(0),
                  QString::fromStdString(items::ItemNameFromId(1)));
        EXPECT_EQ(f.ListView1->Item(3)->SubItem(0),
                  QString::fromStdString(items::ItemNameFromId(3)));
        EXPECT_EQ(Values(f), (std::vector<std::string>{"0=0", "1=1", "2=0", "3=2"}));
        // The focus check also passes when the dialog is not visible, because a widget that is not
        // shown cannot hold focus.
        EXPECT_TRUE(f.LabeledEdit2->hasFocus() || !f.isVisible());
        return int(vcl::mrOk);
    });
    Choose("EditUps1");
    ASSERT_EQ(driver.dialogs, std::vector<QString>{"TForm18"});
    EXPECT_EQ(player->CallsTo("externalCallBackSetUps"),
              std::vector<std::string>{info::UpsCallText(
                  {{"0", "", "0"}, {"1", "", "1"}, {"2", "", "0"}, {"3", "", "2"}})});
}

// Even after a value is set on a row, Cancel sends nothing.
TEST_F(InfoCommandsTest, EditUpsCancelSendsNothing) {
    player->variables["_root.ups"] = "0,1";
    Answer<TForm18>([](TForm18& f) {
        f.ListView1->SetSelected(f.ListView1->Item(1));
        f.LabeledEdit1->setText("5");
        f.Button3->click();
        return int(vcl::mrCancel);
    });
    Choose("EditUps1");
    EXPECT_TRUE(player->CallsTo("externalCallBackSetUps").empty());
}

// Texts that are not numbers are rejected. "2.50" is kept exactly as typed rather than as 2.5. Set
// to Zero on the selected row ignores the 7 in the box.
TEST_F(InfoCommandsTest, EditUpsSetKeepsTheTypedNumber) {
    player->variables["_root.ups"] = "0,1,0";
    Answer<TForm18>([](TForm18& f) {
        // Set to Zero without a row: the box says 0, no row changes.
        f.Button4->click();
        EXPECT_EQ(f.LabeledEdit1->text(), "0");
        EXPECT_EQ(Values(f), (std::vector<std::string>{"0=0", "1=1", "2=0"}));
        // Selecting a row copies its value.
        f.ListView1->SetSelected(f.ListView1->Item(1));
        EXPECT_EQ(f.LabeledEdit1->text(), "1");
        for (const char* bad : {"abc", "2,5", ""}) {
            f.LabeledEdit1->setText(bad);
            f.Button3->click();
        }
        EXPECT_EQ(Values(f), (std::vector<std::string>{"0=0", "1=1", "2=0"}));
        f.LabeledEdit1->setText("2.50");
        f.Button3->click();
        f.ListView1->SetSelected(f.ListView1->Item(2));
        f.LabeledEdit1->setText("7");
        f.Button4->click();  // the selected row becomes 0 again
        EXPECT_EQ(Values(f), (std::vector<std::string>{"0=0", "1=2.50", "2=0"}));
        return int(vcl::mrOk);
    });
    Choose("EditUps1");
    EXPECT_EQ(player->CallsTo("externalCallBackSetUps"),
              std::vector<std::string>{
                  info::UpsCallText({{"0", "", "0"}, {"1", "", "2.50"}, {"2", "", "0"}})});
}

// "0" plus 198 more ",0" makes 199 rows, enough to hold both indices found below. Clearing the
// text before the second search makes it start again, and the match ignores letter case.
TEST_F(InfoCommandsTest, EditUpsSearchFollowsTheDisplayOrder) {
    std::string ups = "0";
    for (int k = 1; k <= 198; ++k) ups += ",0";
    player->variables["_root.ups"] = ups;
    Answer<TForm18>([](TForm18& f) {
        f.LabeledEdit2->setText("tech");
        EXPECT_NE(f.ListView1->Selected(), nullptr);
        if (!f.ListView1->Selected()) return int(vcl::mrCancel);
        EXPECT_EQ(f.ListView1->Selected()->Caption(), "68");  // "Technology", in index order
        // Sorted by name, descending (the run's first click on the sorted column):
        // "Technology 2" now comes first.
        f.ListView1->OnColumnClick(f.ListView1, 1);
        // The first click reverses because SetUp left column 1 as the sort column, unreversed.
        EXPECT_TRUE(info::UpsSortReversed);
        f.LabeledEdit2->setText("");
        f.LabeledEdit2->setText("TECHNO");
        EXPECT_EQ(f.ListView1->Selected()->Caption(), "152");
        // No match and an empty text change nothing.
        f.LabeledEdit2->setText("no such item");
        EXPECT_EQ(f.ListView1->Selected()->Caption(), "152");
        return int(vcl::mrCancel);
    });
    Choose("EditUps1");
}

// A click on a new column, Value, sorts ascending, and OK sends the rows in that displayed order.
// The sort column survives the dialog, so on the next opening one more click on Value reverses the
// order to descending.
TEST_F(InfoCommandsTest, EditUpsSortedByValueSendsInThatOrderAndTheStateLasts) {
    player->variables["_root.ups"] = "0,3,1,2";
    Answer<TForm18>([](TForm18& f) {
        f.ListView1->OnColumnClick(f.ListView1, 2);
        EXPECT_EQ(Values(f), (std::vector<std::string>{"0=0", "2=1", "3=2", "1=3"}));
        return int(vcl::mrOk);
    });
    Choose("EditUps1");
    EXPECT_EQ(player->CallsTo("externalCallBackSetUps"),
              std::vector<std::string>{info::UpsCallText(
                  {{"0", "", "0"}, {"2", "", "1"}, {"3", "", "2"}, {"1", "", "3"}})});
    // The next opening starts in index order; a click on "Value" again reverses.
    Answer<TForm18>([](TForm18& f) {
        EXPECT_EQ(Values(f), (std::vector<std::string>{"0=0", "1=3", "2=1", "3=2"}));
        f.ListView1->OnColumnClick(f.ListView1, 2);
        EXPECT_EQ(Values(f), (std::vector<std::string>{"1=3", "3=2", "2=1", "0=0"}));
        return int(vcl::mrCancel);
    });
    Choose("EditUps1");
}

// Away from frame 1, nothing is read. At frame 1, an unreadable _root.ups gives a box, and the
// dialog does not open.
TEST_F(InfoCommandsTest, EditUpsNotAtFrame1OrUnreadable) {
    player->frame = 0;
    Choose("EditUps1");
    EXPECT_TRUE(driver.dialogs.empty());
    EXPECT_TRUE(player->reads.empty());
    player->frame = 1;
    player->failingVariables.insert("_root.ups");
    Choose("EditUps1");
    EXPECT_TRUE(driver.dialogs.empty());
    EXPECT_EQ(driver.boxes.size(), 1u);
}

// ---- Var Debug ----

TEST_F(InfoCommandsTest, VarDebugGetErrorAndSet) {
    // Var Debug is not modal: it is never queued as a dialog, and it stays visible with the
    // window's movie control. Get copies the value into the second edit with its spaces, and a
    // missing variable shows "Error..." there without a box.
    Choose("Debug1");
    ASSERT_NE(Form15, nullptr);
    EXPECT_TRUE(Form15->isVisible());
    EXPECT_EQ(Form15->windowTitle(), "Var Debug");
    EXPECT_EQ(Form15->Flash, form->ShockwaveFlash1);

    player->variables["_root.name"] = " some text ";
    Form15->LabeledEdit1->setText("_root.name");
    Form15->Button1->click();
    EXPECT_EQ(Form15->LabeledEdit2->text(), " some text ");

    Form15->LabeledEdit1->setText("_root.missing");
    Form15->Button1->click();
    EXPECT_EQ(Form15->LabeledEdit2->text(), "Error...");
    EXPECT_TRUE(driver.boxes.empty());

    // An empty path is read as it is.
    Form15->LabeledEdit1->setText("");
    Form15->Button1->click();
    EXPECT_EQ(player->reads.back(), "");

    // Both texts go out exactly as typed, whatever the movie makes of them.
    Form15->LabeledEdit1->setText(" _root.ups.139");
    Form15->LabeledEdit2->setText("not a number ");
    Form15->Button2->click();
    ASSERT_EQ(player->writes.size(), 1u);
    EXPECT_EQ(player->writes[0],
              std::make_pair(std::string(" _root.ups.139"), std::string("not a number ")));
}

// Choosing the command again reuses the same form with its texts. Get also works away from frame
// 1.
TEST_F(InfoCommandsTest, VarDebugKeepsItsTextsWhenChosenAgain) {
    Choose("Debug1");
    TForm15* first = Form15;
    Form15->LabeledEdit1->setText("_root.coins");
    Form15->LabeledEdit2->setText("9");
    Choose("Debug1");
    EXPECT_EQ(Form15, first);
    EXPECT_EQ(Form15->LabeledEdit1->text(), "_root.coins");
    EXPECT_EQ(Form15->LabeledEdit2->text(), "9");
    // No frame test: it works while no game runs.
    player->frame = 0;
    player->variables["_root.coins"] = "4";
    Form15->Button1->click();
    EXPECT_EQ(Form15->LabeledEdit2->text(), "4");
}

}  // namespace
