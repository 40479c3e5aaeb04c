// Where each window opens: the cheats window, the game command dialogs, the starting-items
// dialogs and "Edit Value" all open centred on the main window, wherever that stands.

#include <gtest/gtest.h>

#include <QDialog>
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

}  // namespace
