// The table of windows against the program: every row makes the window it names, and every
// window a menu item opens has its row, with that item among the ways the row says it opens.

#include "tests/support/window_table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "support/main_window_fixture.h"
#include "support/window_factory.h"

namespace {

using test_support::kWindows;
using test_support::Showing;
using test_support::WindowRow;

class WindowRows : public ::testing::TestWithParam<WindowRow> {};

TEST_P(WindowRows, MakeTheWindowTheyName) {
    const WindowRow& row = GetParam();
    const std::unique_ptr<QWidget> window = window_factory::MakeWindow(row.className);
    ASSERT_NE(window, nullptr) << "no factory for " << row.className;
    EXPECT_EQ(window->objectName().toStdString(), row.className);
    EXPECT_STREQ(window->metaObject()->className(), row.className);
    if (row.showing == Showing::Modal) {
        EXPECT_NE(qobject_cast<QDialog*>(window.get()), nullptr);
    }
    EXPECT_TRUE(!row.menuItems.empty() || *row.from) << "a row says how it is opened";
}

INSTANTIATE_TEST_SUITE_P(Table, WindowRows, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowTable, NamesEachClassAndNameOnce) {
    std::set<std::string> classes, names;
    for (const WindowRow& row : kWindows) {
        EXPECT_TRUE(classes.insert(row.className).second) << row.className;
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
    }
    EXPECT_EQ(window_factory::Factories().size(), kWindows.size())
        << "a factory for a window the table does not list";
}

// Every item of the main menu clicked at frame 1 with the movie answering every read: what
// opens is noted by class and closed again.
class MenuWindows : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The save commands write beside the shared objects: here, not in the test's folder.
        const char* old = std::getenv("APPDATA");
        if (old) oldAppData_ = old;
        hadAppData_ = old != nullptr;
        ::setenv("APPDATA", dir.path().toUtf8().constData(), 1);
        player->unknownVariable = "1";
        player->defaultResult = "<number>1</number>";
        cheats_ = std::make_unique<TForm5>();  // made at start, as the program does
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // A challenge to open, so that the commands that show the open one have one.
        WriteFile("open.tovk",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<challenge>\n"
                  "\t<challengename>Table</challengename>\n\t<author>Tester</author>\n"
                  "\t<description>x</description>\n\t<flags>160</flags>\n"
                  "\t<seed number=\"7\"/>\n\t<skin number=\"2\"/>\n</challenge>\n");
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != form.get()) w->hide();
        cheats_.reset();
        MainWindowTest::TearDown();
        if (hadAppData_)
            ::setenv("APPDATA", oldAppData_.c_str(), 1);
        else
            ::unsetenv("APPDATA");
    }

    // The class names of the windows one click opens: the modal ones the driver saw, and the
    // modeless ones left visible (then hidden).
    std::set<std::string> Opened(vcl::TMenuItem* item) {
        driver.dialogs.clear();
        // Questions are answered No and a file dialog is cancelled: nothing is overwritten.
        driver.boxAnswers.assign(8, vcl::IDNO);
        if (item == form->OpenChallenge1) {
            // The challenge is opened, and the dialog that shows it taken with OK.
            driver.fileAnswers.push_back(QString::fromStdString(PathOf("open.tovk")));
            driver.dialogHandlers.push_back([](QDialog&) { return int(vcl::mrOk); });
        }
        item->Click();
        QCoreApplication::processEvents();
        std::set<std::string> opened;
        for (const QString& d : driver.dialogs) opened.insert(d.toStdString());
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == form.get() || !w->isVisible() || !w->isWindow()) continue;
            if (w->inherits("QMenu")) continue;
            opened.insert(w->objectName().toStdString());
            w->hide();
        }
        return opened;
    }

  private:
    std::unique_ptr<TForm5> cheats_;
    std::string oldAppData_;
    bool hadAppData_ = false;
};

TEST_F(MenuWindows, EveryWindowAMenuItemOpensHasItsRow) {
    // Which items the table says open each window (the challenge commands in menu order, so
    // the ones that show the open challenge come after Open Challenge).
    std::map<std::string, std::set<std::string>> listed;  // item -> classes
    for (const WindowRow& row : kWindows)
        for (const char* item : row.menuItems) listed[item].insert(row.className);

    std::map<std::string, std::set<std::string>> seen;
    for (vcl::TMenuItem* item : form->MenuItems()) {
        const std::string name = item->Name().toStdString();
        if (name == "Exit1") continue;  // ends the program: it opens nothing
        SCOPED_TRACE(name);
        for (const std::string& opened : Opened(item)) {
            seen[name].insert(opened);
            bool inTable = false;
            for (const WindowRow& row : kWindows) inTable = inTable || opened == row.className;
            EXPECT_TRUE(inTable) << name << " opens " << opened
                                 << ", which the table of windows does not list";
            EXPECT_TRUE(listed[name].count(opened))
                << name << " opens " << opened << ", and its row does not say so";
        }
    }
    // And each item a row names opens that window.
    for (const auto& [item, classes] : listed)
        for (const std::string& c : classes)
            EXPECT_TRUE(seen[item].count(c)) << item << " did not open " << c;
}

}  // namespace
