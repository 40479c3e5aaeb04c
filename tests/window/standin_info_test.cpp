// The info commands on our own stand-in movie: it answers what they read, so each can be tried
// on it.

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "base/movie_bridge.h"
#include "info/core/item_info.h"
#include "info/info_windows.h"
#include "info/item_browser.h"
#include "platform/vcl/list_view.h"
#include "platform/win/win_paths.h"
#include "shell/main_window.h"
#include "standin/standin_movie.h"
#include "support/recording_driver.h"
#include "support/standin_movie_file.h"

namespace {

namespace fs = std::filesystem;

class StandInInfoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const std::string movie = (fs::path(dir.path().toStdString()) / "TovikLoader.tvk").string();
        ASSERT_TRUE(window_support::WriteStandInMovie(movie));
        oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        form = std::make_unique<TForm1>(nullptr, standin::CreateStandInMovie());
        form->ShockwaveFlash1->SetMovie(QString::fromStdString(movie));
        // The stand-in starts its run from the event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->ShockwaveFlash1->FrameNum() == 1; }, 10000));
    }
    void TearDown() override {
        // The variable debug form is created by Debug1's click, not by this fixture, so it is
        // deleted here before the main form.
        delete Form15;
        form.reset();
        QDir::setCurrent(oldDir);
    }

    std::string Var(const std::string& path) { return form->ShockwaveFlash1->GetVariable(path); }
    // Sends externalCallBackFunction with the item number. After Give(2), the test reads
    // _root.ups.2 as "1".
    void Give(int item) {
        form->ShockwaveFlash1->CallFunction(
            quorvane::CallText("externalCallBackFunction", {quorvane::NumberValue(item)}));
    }
    std::string Location() const { return form->WebBrowser1->LocationURL().toStdString(); }

    QTemporaryDir dir;
    QString oldDir;
    RecordingDriver driver;
    std::unique_ptr<TForm1> form;
};

TEST_F(StandInInfoTest, StatsFromTheStandInAndAVariableSetInVarDebug) {
    QStringList lines;
    // Each pushed handler answers one dialog. It copies the stats lines and closes the dialog with
    // mrOk.
    auto read = [&](QDialog& d) {
        lines = static_cast<TForm13&>(d).Lines();
        return int(vcl::mrOk);
    };
    driver.dialogHandlers.push_back(read);
    form->ShowStats1->Click();
    EXPECT_EQ(lines, (QStringList{"Damage R: 3.5", "Damage L: 3.5", "Tooth Damage: 0 - 0",
                                  "Speed: 1", "Shot Delay: 10", "Range: 23.75", "Shot Speed: 1"}));

    // Mom's Knife through Var Debug: mode 2 multiplies by 6.
    form->Debug1->Click();
    Form15->LabeledEdit1->setText("_root.ups.114");
    Form15->LabeledEdit2->setText("1");
    // Button2 writes the edited value to the path. The edit is then cleared, and Button1 reads the
    // value back, so "1" can only come from the movie.
    Form15->Button2->click();
    Form15->LabeledEdit2->clear();
    Form15->Button1->click();
    EXPECT_EQ(Form15->LabeledEdit2->text(), "1");
    driver.dialogHandlers.push_back(read);
    form->ShowStats1->Click();
    ASSERT_EQ(lines.size(), 7);
    // The first stats showed 3.5, and 3.5 x 6 gives 21.
    EXPECT_EQ(lines[0], "Damage R: 21");
    EXPECT_TRUE(driver.boxes.empty());
}

TEST_F(StandInInfoTest, EditUpsChangesTheStandInsCounters) {
    Give(2);
    // The handler edits the ups list while the dialog is open. Item 2 already shows 1 from
    // Give(2); item 3 is selected and given 4 through Button3.
    driver.dialogHandlers.push_back([](QDialog& d) {
        auto& f = static_cast<TForm18&>(d);
        EXPECT_EQ(f.ListView1->Count(), 199);
        EXPECT_EQ(f.ListView1->Item(2)->SubItem(1), "1");
        f.ListView1->SetSelected(f.ListView1->Item(3));
        f.LabeledEdit1->setText("4");
        f.Button3->click();
        return int(vcl::mrOk);
    });
    form->EditUps1->Click();
    EXPECT_EQ(Var("_root.ups.2"), "1");
    EXPECT_EQ(Var("_root.ups.3"), "4");
    EXPECT_TRUE(driver.boxes.empty());
}

TEST_F(StandInInfoTest, PanelPagesFromTheStandInsItems) {
    // Items appear in the page query in the order they were given, 12 then 45. The info page also
    // carries empty cards and trinkets lists.
    Give(12);
    Give(45);
    form->ShowI1->Click();
    EXPECT_EQ(Location(),
              info::PageUrl(win::ProgramFolder(), "InGameItemList.html", "items=12,45"));
    form->ShowItemsInfo1->Click();
    EXPECT_EQ(Location(), info::PageUrl(win::ProgramFolder(), "InGameInfo.html",
                                        "items=12,45&cards=&trinkets="));
    EXPECT_TRUE(driver.boxes.empty());
}

}  // namespace
