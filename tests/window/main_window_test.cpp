// The main window: its menu tree, start-up, and the movie's requests through a scripted player.

#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <functional>

#include "cheats/cheats_window.h"
#include "platform/vcl/application.h"
#include "support/main_window_fixture.h"

namespace {

// One row of kMenu: depth 0 is a menu on the bar, 1 a row inside it, 2 a row of a submenu; name is
// matched against the action's object name, or its submenu's for a menu row; key is the shortcut
// text, empty for none.
struct MenuRow {
    int depth;
    const char* name;
    const char* caption;
    const char* key;
    bool enabled;
};

// The menu in display order; a caption "-" is a separator.
const MenuRow kMenu[] = {
    {0, "File1", "&File", "", true},
    {1, "TWKSave1", "TWK Save", "", true},
    {2, "Backupsosol1", "Backup so.sol", "", true},
    {2, "Replacesosol1", "Replace so.sol (Will restart the game)", "", true},
    {1, "N5", "-", "", true},
    {1, "Exit1", "&Exit", "", true},
    {0, "Items1", "&Items", "", true},
    {1, "CustomChallange1", "Custom Starting Items", "", true},
    {1, "EditStartingItems1", "Edit Starting Items", "", true},
    {1, "RandomStartingItems1", "Random Starting Items", "", true},
    {1, "N1", "-", "", true},
    {1, "GiveItem1", "Give Item", "F4", true},
    {1, "GiveTrinket1", "Give Trinket/Card", "F3", true},
    {1, "GiveRandomPill1", "Give Random Pill", "F2", true},
    {1, "GiveRandomCardTrinket1", "Give Random Card", "F1", true},
    {1, "GiveRandomItem1", "Give Random Item", "F5", true},
    {1, "Reroll1", "Reroll D6", "F6", true},
    {1, "RerollD201", "Reroll D20", "F7", true},
    {0, "Random1", "Seed", "", true},
    {1, "EnableSeededRandom1", "Enable Seeded Random", "", true},
    {1, "N3", "-", "", true},
    {1, "RandomSeed1", "Random Seed", "", true},
    {1, "EditSeed1", "Set Seed", "", true},
    {1, "N2", "-", "", true},
    {1, "NewSeedEachRun1", "Reseed On Die/Restart", "", true},
    {1, "ConstantSpawnSeed1", "Constant Spawn Seed", "", false},
    {0, "Cheats1", "Cheats", "", true},
    {1, "EditCheats1", "Open Cheats Window", "", true},
    {1, "N6", "-", "", true},
    {1, "eleporttoRoom1", "Teleport to Room", "", true},
    {1, "eleporttoFloor1", "Go to Floor", "", true},
    {1, "SetColor1", "Set Player Color", "", true},
    {1, "ShowItemsInfo1", "Show Items/Trinkets/Card Info", "", true},
    {1, "ShowI1", "Show Owned Items", "", true},
    {1, "N13", "-", "", true},
    {1, "ShowDamageOnHit1", "Show Damage On Hit", "", true},
    {1, "ShowEnemyHPOnHit1", "Show Enemy HP On Hit", "", true},
    {1, "ShowEnemyHPNumbersOnHit1", "Show Enemy HP (Numbers) On Hit", "", true},
    {0, "Challenge1", "Challenges", "", true},
    {1, "EnableChallengeMode1", "Enable Challenge Mode", "", true},
    {1, "N8", "-", "", true},
    {1, "OpenChallenge1", "Open Challenge", "", true},
    {1, "SaveChallenge1", "Save Challenge", "", true},
    {1, "N9", "-", "", true},
    {1, "ShowInfo1", "Show Info", "", true},
    {0, "Fixes1", "Fixes", "", true},
    {1, "FixExplosiveDiharrea1", "Fix Explosive Diarrhea", "", true},
    {1, "FixChallangeRoomFlySpawn1", "Fix Challenge Room Fly Spawn", "", true},
    {1, "FixTheHabit1", "Fix The Habit", "", true},
    {1, "NewSecretMapGenAlgorithm1", "Fix Secret Room Placement", "", true},
    {1, "FixTelepillsCanTeleportToDevilRoom1", "Fix Telepills (Can Teleport To Devil Room)", "",
     true},
    {1, "FixItemDescription1", "Fix Item Description", "", true},
    {1, "N7", "-", "", true},
    {1, "DoubleBuffering1", "Double Buffering", "", true},
    {1, "BlackBackground1", "Black Background", "", true},
    {0, "Report1", "Internals", "", true},
    {1, "ShowStats1", "Show Stats", "", true},
    {1, "N11", "-", "", true},
    {1, "PoolEditor1", "Item Pools Editor", "", true},
    {1, "EditUps1", "Edit Ups (picked items)", "", true},
    {1, "FloorEditor1", "Floor Editor", "", true},
    {1, "CreateObjects1", "Create Objects", "", true},
    {1, "N10", "-", "", true},
    {1, "Debug1", "Var Debug", "", true},
    {1, "N2ndSave1", "2nd Save", "", true},
    {2, "Enable1", "Enable", "", true},
    {2, "N12", "-", "", true},
    {2, "Duplicateoriginalsave1", "Duplicate original save", "", true},
    {2, "Backup1", "Backup", "", true},
    {2, "Replace1", "Replace", "", true},
    {0, "ScreenShots1", "Screenshot", "", true},
    {1, "akeScreenshot1", "Take Screenshot", "F9", true},
    {1, "N4", "-", "", true},
    {1, "ShowItems1", "Show Items", "", true},
    {0, "Record1", "Record", "", true},
    {1, "RecordGifAnimation1", "Record Gif Animation", "F12", true},
    {1, "SetInterval1", "Settings", "", true},
    {0, "Controller1", "Controller", "", true},
    {1, "EnableXBoxControlelr1", "Enable XBox Controller", "", true},
    {1, "EnableVibration1", "Enable Vibration", "", true},
    {0, "Window1", "Window", "", true},
    {1, "MaintainRatio1", "Fixed Ratio", "", true},
    {1, "FullScreen1", "Full Screen", "", true},
    {1, "VectorResize1", "Vector Resize", "", true},
    {1, "UseWindowRenderingMode1", "Use \"Window\" Rendering Mode (requires restarting)", "", true},
    {1, "SetWindowSizeToDefault1", "Set Window Size To Default", "", true},
    {1, "LimitMouseMovementToScreen1", "Limit Mouse Movement To Screen (Alt or Esc to Exit)", "",
     true},
    {0, "Help1", "Help", "", true},
    {1, "About1", "About", "", true},
};

// Every action of the menu bar, submenus included, in display order.
std::vector<QAction*> MenuBarActions(const TForm1& form) {
    // Actions are gathered depth-first, each menu's own action before its rows, which is the order
    // of kMenu: "TWKSave1" (depth 1) comes before its depth-2 rows "Backupsosol1" and
    // "Replacesosol1".
    std::vector<QAction*> actions;
    // Held in a std::function so the lambda can call itself for nested submenus.
    std::function<void(QMenu*)> collect = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            actions.push_back(a);
            if (a->menu()) collect(a->menu());
        }
    };
    // Each top-level action is pushed and then its menu is walked, so the bar's menus come out one
    // after another in bar order.
    for (QAction* top : form.MainMenu1->actions()) {
        actions.push_back(top);
        collect(top->menu());
    }
    return actions;
}

// The rows of the program's menu list (shell/menu_items.h).
struct ListRow {
    // hasHandler is true for rows made by LIST_ROW and false for LIST_ROW_NO_CLICK; the row test
    // compares it with whether the item's OnClick is set.
    const char* name;
    bool hasHandler;
};
void PrintTo(const ListRow& r, std::ostream* os) { *os << r.name; }
// QUORVANE_MENU_ITEMS hands each entry to one of these two macros, so kListRows gets one ListRow
// per entry with its name turned into a string; the trailing comma each adds is allowed in an
// array initializer. Both are undefined right after use.
#define LIST_ROW(name) ListRow{#name, true},
#define LIST_ROW_NO_CLICK(name) ListRow{#name, false},
const ListRow kListRows[] = {QUORVANE_MENU_ITEMS(LIST_ROW, LIST_ROW_NO_CLICK)};
#undef LIST_ROW
#undef LIST_ROW_NO_CLICK

// True only for a leaf row. With kMenu: "File1" (depth 0) is false, "TWKSave1" is false because
// the next row is deeper, "Backupsosol1" is true, and "N5" is false as a separator.
bool IsItemRow(const MenuRow& r, const std::vector<MenuRow>& table, std::size_t i) {
    // An item: no separator, and no submenu (a submenu's next row is deeper).
    return std::string(r.caption) != "-" &&
           !(i + 1 < table.size() && table[i + 1].depth > r.depth) && r.depth > 0;
}

}  // namespace

// The flattened bar is compared with kMenu row by row; the size is asserted first so the loop
// cannot index past either list.
TEST_F(MainWindowTest, MenuTreeMatchesTheTableInDisplayOrder) {
    const std::vector<QAction*> actions = MenuBarActions(*form);
    ASSERT_EQ(actions.size(), std::size(kMenu));
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const MenuRow& row = kMenu[i];
        QAction* a = actions[i];
        SCOPED_TRACE(row.name);
        // A submenu's action is checked by the QMenu's object name, since the names in kMenu are
        // those of the menus.
        const QString name = a->menu() ? a->menu()->objectName() : a->objectName();
        EXPECT_EQ(name.toStdString(), row.name);
        if (std::string(row.caption) == "-") {
            EXPECT_TRUE(a->isSeparator());
            // The style would draw a separator's text beside its line.
            EXPECT_TRUE(a->text().isEmpty()) << a->text().toStdString();
            continue;
        }
        EXPECT_FALSE(a->isSeparator());
        EXPECT_EQ(a->text().toStdString(), row.caption);
        // An action with no shortcut gives an empty string here, which matches the "" rows.
        EXPECT_EQ(a->shortcut().toString().toStdString(), row.key);
        EXPECT_EQ(a->isEnabled(), row.enabled);
        // Menu-holding actions are skipped; only leaf options must start unchecked.
        if (!a->menu()) {
            EXPECT_FALSE(a->isChecked()) << "options start unchecked";
        }
    }
}

// The caption, the 800 by 600 movie area, the hidden panel and Direct mode are checked on the
// window as the fixture built it.
TEST_F(MainWindowTest, WindowHasCaptionClientSizeAndHiddenPanel) {
    EXPECT_EQ(form->windowTitle().toStdString(), "The Thornwake: Cinderfall 1.48 (Quorvane)");
    EXPECT_EQ(form->ShockwaveFlash1->width(), 800);
    EXPECT_EQ(form->ShockwaveFlash1->height(), 600);
    EXPECT_FALSE(form->Panel1->isVisibleTo(form.get()));
    EXPECT_EQ(form->ShockwaveFlash1->WMode().toStdString(), "Direct");
    // 800 * 0.95 / 600 is about 1.2667; it is compared within 1e-12 because the value is a double.
    EXPECT_NEAR(MovieAspect, 800 * 0.95 / 600, 1e-12);
    // Only the tail of the movie path is checked, so the folder in front of it may be anything.
    EXPECT_TRUE(form->ShockwaveFlash1->Movie().endsWith("Data\\TovikLoader.tvk"));
}

// The option starts unchecked, and a single trigger must leave it checked. If both the action's
// own toggle and the handler inverted it, it would end unchecked again and this test would fail.
TEST_F(MainWindowTest, AMenuItemClickInvertsItsOwnCheckOnce) {
    // The user's click goes through the QAction; the handler inverts the check itself.
    form->NewSeedEachRun1->Action()->trigger();
    EXPECT_TRUE(form->NewSeedEachRun1->Checked());
    form->NewSeedEachRun1->Click();
    EXPECT_FALSE(form->NewSeedEachRun1->Checked());
}

// The extra height is the framed outer height minus the movie height, e.g. 639 - 600 = 39. The
// window must be shown and exposed before a frame exists, which the ASSERT_GT checks first.
TEST_F(MainWindowTest, FrameExtraHeightIsTakenFromTheShownWindowWithItsFrame) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const int outer = form->frameGeometry().height();
    ASSERT_GT(outer, form->height()) << "the offscreen platform gives windows a frame";
    EXPECT_EQ(FrameExtraHeight, outer - form->ShockwaveFlash1->height());
    // Taken once: later sizes leave it.
    const int taken = FrameExtraHeight;
    form->resize(900, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(FrameExtraHeight, taken);
}

// Bounds set before the window is shown are kept and become the framed geometry once it appears.
TEST_F(MainWindowTest, OuterBoundsSetBeforeTheFrameArrivesAreTheFramesOnceShown) {
    // As the settings loader does when the movie reports Loaded before the window is up.
    form->SetOuterLeft(100);
    form->SetOuterTop(80);
    form->SetOuterWidth(902);
    form->SetOuterHeight(720);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QCoreApplication::processEvents();
    const WindowBounds b = form->OuterBounds();
    // Comparing arrays checks all four bounds at once and prints both sets when they differ.
    EXPECT_EQ((std::array{b.Left, b.Top, b.Width, b.Height}), (std::array{100, 80, 902, 720}));

    // Once framed, a bound applies at once.
    form->SetOuterWidth(850);
    EXPECT_EQ(form->frameGeometry().width(), 850);
}

// The cheats window has no parent, so it stays open while the main window closes; the test needs
// the message loop to end anyway.
TEST_F(MainWindowTest, ClosingTheMainWindowEndsTheProgramWhileTheCheatsWindowIsOpen) {
    TForm5 cheats;  // parentless, as the program creates it at start
    form->show();
    form->EditCheats1->Click();
    ASSERT_TRUE(cheats.isVisible());

    // The message loop as WinMain runs it; a guard ends it should the close not.
    bool ended = true;
    // If the loop is still running after 5 seconds, the guard clears ended and quits it, so a hang
    // fails the test instead of stalling it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        ended = false;
        QCoreApplication::quit();
    });
    guard.start(5000);
    // The Exit click is queued with a zero delay, so it runs inside exec() below rather than
    // before the loop starts.
    QTimer::singleShot(0, form.get(), [this] { form->Exit1->Click(); });
    QCoreApplication::exec();
    EXPECT_TRUE(ended) << "the message loop ran on after the main window closed";
    EXPECT_FALSE(form->isVisible());
    // Closing is expected to have written the settings file with a [Window] section.
    EXPECT_NE(ReadFile("QVSettings.ini").find("[Window]"), std::string::npos);
}

// Each row of the menu list has its action in the layout, in the menu bar, and its row in the
// menu table above, and a handler where the list gives it one.
class MenuListRow : public MainWindowTest, public ::testing::WithParamInterface<ListRow> {};

// Each list row must resolve through FindItem to an item with a layout action that is in the menu
// bar and has a leaf row in kMenu, and its handler must be set exactly when hasHandler says so.
TEST_P(MenuListRow, HasItsActionInTheMenuAndItsRowInTheTable) {
    const ListRow& row = GetParam();
    const vcl::TMenuItem* item = form->FindItem(row.name);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->Action(), nullptr) << "main_window.ui has no action " << row.name;
    EXPECT_EQ(item->Name().toStdString(), row.name);
    const std::vector<QAction*> bar = MenuBarActions(*form);
    EXPECT_NE(std::find(bar.begin(), bar.end(), item->Action()), bar.end())
        << "the action is not in the menu bar";
    const std::vector<MenuRow> table(std::begin(kMenu), std::end(kMenu));
    bool inTable = false;
    // Every row of the table is scanned; once a match is found, the || keeps inTable true.
    for (std::size_t i = 0; i < table.size(); ++i)
        inTable =
            inTable || (table[i].name == std::string(row.name) && IsItemRow(table[i], table, i));
    EXPECT_TRUE(inTable) << "the menu table has no item row " << row.name;
    EXPECT_EQ(static_cast<bool>(item->OnClick), row.hasHandler);
}

// Each instance is named after its row, so a failure reports the item's name.
INSTANTIATE_TEST_SUITE_P(EveryRow, MenuListRow, ::testing::ValuesIn(kListRows),
                         [](const auto& info) { return std::string(info.param.name); });

// This is the reverse of the row test: comparing the two vectors checks order and duplicates as
// well as membership.
TEST(MenuList, HasARowForEveryItemOfTheMenuTable) {
    const std::vector<MenuRow> table(std::begin(kMenu), std::end(kMenu));
    std::vector<std::string> items, rows;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (IsItemRow(table[i], table, i)) items.push_back(table[i].name);
    for (const ListRow& r : kListRows) rows.push_back(r.name);
    EXPECT_EQ(rows, items) << "the menu list and the menu table differ";
}

// found tells whether MenuAction should return the action or throw for this name.
struct ActionCase {
    const char* name;
    bool found;
};
void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

class MenuActionLookup : public ::testing::TestWithParam<ActionCase> {};

// A row whose action the layout lacks refuses the start with the row's name.
TEST_P(MenuActionLookup, FindsTheNamedActionOrRefusesWithItsName) {
    // A bare widget owning one action named "GiveItem1"; the action is parented to form, so it is
    // freed with it.
    QWidget form;
    auto* action = new QAction("Give Item", &form);
    action->setObjectName("GiveItem1");
    const ActionCase& c = GetParam();
    if (c.found) {
        // When found, the reference must be to that very QAction object.
        EXPECT_EQ(&shell::MenuAction(form, c.name), action);
        return;
    }
    // When the name is missing, the thrown vcl::Exception's text must contain "no item " followed
    // by the name.
    try {
        shell::MenuAction(form, c.name);
        ADD_FAILURE() << "no refusal";
    } catch (const vcl::Exception& e) {
        EXPECT_NE(std::string(e.what()).find(std::string("no item ") + c.name), std::string::npos)
            << e.what();
    }
}

// "giveitem1" differs from the real name only in case and is expected not to be found, so the
// lookup must be case-sensitive.
INSTANTIATE_TEST_SUITE_P(Names, MenuActionLookup,
                         ::testing::Values(ActionCase{"GiveItem1", true},
                                           ActionCase{"GiveItem2", false},
                                           ActionCase{"giveitem1", false}),
                         [](const auto& info) { return std::string(info.param.name); });
