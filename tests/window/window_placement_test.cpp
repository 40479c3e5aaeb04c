// Where each window opens: the game command dialogs, the starting-items dialogs and "Edit
// Value" open centred on the main window, wherever that stands; the cheats window opens where
// it hides none of the main window's menu.

#include <gtest/gtest.h>

#include <QDialog>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cheats/cheats_window.h"
#include "platform/vcl/tree_view.h"
#include "shell/game_dialogs.h"
#include "support/main_window_fixture.h"
#include "tests/support/window_table.h"

namespace {

namespace fs = std::filesystem;
using test_support::WindowRow;

const char* const kCheatWithAValue = R"(<cheats>
  <CHEAT><NAME>God Mode</NAME><SEARCH>11 22</SEARCH><ENABLED>11 23</ENABLED>
    <DISABLED>11 22</DISABLED>
    <EDIT title="Amount" default="5"><TARGET affect="0" startat="1" type="UI8"/></EDIT></CHEAT>
</cheats>)";

class WindowPlacementTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        fs::create_directories(fs::path(dir.path().toStdString()) / "Cheats");
        WriteFile("Cheats/one.xml", kCheatWithAValue);
        // Off the screen's centre, so a window centred on the screen is told apart.
        form->move(40, 30);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        cheats = std::make_unique<TForm5>();  // parentless, as the program makes it
    }
    void TearDown() override {
        cheats.reset();
        MainWindowTest::TearDown();
    }

    // The next modal dialog is shown for real, its frame's centre noted, and cancelled.
    void NoteTheNextDialog() {
        driver.dialogHandlers.push_back([this](QDialog& d) {
            d.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            seen.push_back({d.objectName(), d.frameGeometry().center()});
            d.hide();
            return int(vcl::mrCancel);
        });
    }

    struct Seen {
        QString name;
        QPoint centre;
    };
    std::unique_ptr<TForm5> cheats;
    std::vector<Seen> seen;
};

// The windows another window opens, by class: how the test gets there.
const std::map<std::string, std::function<void(TForm1&, TForm5&)>> kOpenedFromWindows = {
    {"TForm14",
     [](TForm1& f, TForm5& c) {
         f.EditCheats1->Click();
         ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
         vcl::TTreeNode* node = c.TreeView1->Nodes().front();
         node->MakeVisible();
         const QPoint at = node->DisplayRect(true).center();
         QWidget* viewport = c.TreeView1->viewport();
         QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
         QTest::mousePress(viewport, Qt::LeftButton, {}, at);
         QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
         QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
     }},
};

// The windows of the table that open centred on the main window.
std::vector<WindowRow> CentredWindows() {
    std::vector<WindowRow> rows;
    for (const WindowRow& row : test_support::kWindows)
        if (row.opens == test_support::Opens::CentredOnMain) rows.push_back(row);
    return rows;
}

class WindowPlacement : public WindowPlacementTest,
                        public ::testing::WithParamInterface<WindowRow> {};

TEST_P(WindowPlacement, OpensCentredOnTheMainWindow) {
    const WindowRow& row = GetParam();
    NoteTheNextDialog();
    if (!row.menuItems.empty()) {
        vcl::TMenuItem* item = form->FindItem(row.menuItems.front());
        ASSERT_NE(item, nullptr) << row.menuItems.front();
        item->Click();
    } else {
        const auto opener = kOpenedFromWindows.find(row.className);
        ASSERT_NE(opener, kOpenedFromWindows.end()) << "no way to open " << row.className;
        opener->second(*form, *cheats);
    }
    // Modeless windows are looked at where they stand.
    for (QWidget* w : {static_cast<QWidget*>(cheats.get()), static_cast<QWidget*>(Form23)})
        if (w && w->isVisible() && w->objectName() == row.className) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
            seen.push_back({w->objectName(), w->frameGeometry().center()});
        }
    ASSERT_FALSE(seen.empty()) << "nothing opened";
    const Seen& s = seen.back();
    EXPECT_EQ(s.name.toStdString(), row.className);
    const QPoint main = form->frameGeometry().center();
    // Qt's own centring of a dialog guesses the frame: a few pixels are allowed.
    EXPECT_LE((s.centre - main).manhattanLength(), 4)
        << "centre " << s.centre.x() << "," << s.centre.y() << " main " << main.x() << ","
        << main.y();
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowPlacement, ::testing::ValuesIn(CentredWindows()),
                         [](const auto& info) { return std::string(info.param.name); });

// The cheats window is used while playing: beside the main window where the screen has room,
// else just below its menu bar, never over it.
TEST_F(WindowPlacementTest, CheatsWindowOpensClearOfTheMenu) {
    const QRect screen = form->screen()->availableGeometry();
    struct Case {
        const char* name;
        QPoint at;  // of the main window's frame
        int width;
        bool beside;
    };
    const std::vector<Case> cases = {
        {"RoomOnTheRight", screen.topLeft(), 300, true},
        {"RoomOnTheLeft", {screen.right() + 1 - 300, screen.top()}, 300, true},
        {"NoRoom", {screen.left() + 40, screen.top() + 30}, screen.width() - 80, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cheats = std::make_unique<TForm5>();
        form->resize(c.width, form->height());
        form->move(c.at);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->EditCheats1->Click();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(cheats.get()));
        const QRect window = cheats->frameGeometry(), owner = form->frameGeometry();
        const QRect menu(form->MainMenu1->mapToGlobal(QPoint(0, 0)), form->MainMenu1->size());
        EXPECT_FALSE(window.intersects(menu))
            << "cheats " << window.x() << "," << window.y() << " menu " << menu.x() << ","
            << menu.y() << " " << menu.width() << "x" << menu.height();
        if (c.beside) {
            EXPECT_FALSE(window.intersects(owner));
            EXPECT_EQ(window.top(), owner.top());
        } else {
            EXPECT_EQ(window.top(), menu.bottom() + 1);
            EXPECT_LE(std::abs(window.center().x() - owner.center().x()), 2);
        }
        EXPECT_TRUE(screen.contains(QRect(window.topLeft(), QSize(window.width(), 1))));
    }
}

}  // namespace
