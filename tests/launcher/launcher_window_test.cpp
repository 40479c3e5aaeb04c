// The launcher's window on the offscreen platform: settings, picture, the click rule through
// real mouse events, and closing.

#include "launcher/launcher_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/vcl/image.h"

namespace fs = std::filesystem;

namespace {

// Each test runs with its own temporary folder as the current directory, so the relative
// LaunchApps.ini that WriteIni writes, and the form reads, belongs to that test alone.
class LauncherWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Kept so TearDown can leave the folder before deleting it.
        old = fs::current_path();
        // A parameterised test's name holds a '/': one folder, so TearDown removes it all.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir = fs::temp_directory_path() / ("launcher_window_" + name);
        // Fails the test before anything is created or removed if the name would put the folder
        // anywhere but directly in the temporary directory.
        ASSERT_EQ(dir.parent_path(), fs::temp_directory_path());
        fs::create_directories(dir);
        // From here on, relative file names resolve inside the test's own folder.
        fs::current_path(dir);
    }
    void TearDown() override {
        // The old directory comes back first, so the process no longer stands in the folder being
        // removed.
        fs::current_path(old);
        fs::remove_all(dir);
    }
    // Overwrites any earlier file. A test that never calls this runs with no settings file and
    // gets the default names.
    void WriteIni(const std::string& text) { std::ofstream("LaunchApps.ini") << text; }

    // A form as WinMain makes it, with the shell stand-in replaced by a recorder.
    std::unique_ptr<launcher::TForm1> MakeForm() {
        auto form = std::make_unique<launcher::TForm1>();
        // Paths are only recorded, so no program is started, and each form made in a test adds to
        // the same list.
        form->OpenProgram = [this](const std::string& path) { opened.push_back(path); };
        // The form passes itself as the sender, and this runs before show, so the settings are
        // read before any click.
        form->FormCreate(form.get());
        form->show();
        return form;
    }
    // Every press and release lands at x 20 in Image1's own coordinates, with no modifiers; only
    // the row differs between tests.
    void Press(QWidget* w, Qt::MouseButton b, int y) { QTest::mousePress(w, b, {}, QPoint(20, y)); }
    void Release(QWidget* w, Qt::MouseButton b, int y) {
        QTest::mouseRelease(w, b, {}, QPoint(20, y));
    }

    fs::path old, dir;
    std::vector<std::string> opened;
};

// The window's inside is 319 by 345, but the picture widget is 321 by 345 and its pixmap 320 by
// 346, so the picture runs past the inside.
TEST_F(LauncherWindowTest, WindowHasTheCaptionSizeAndPicture) {
    auto form = MakeForm();
    EXPECT_EQ(form->windowTitle(), "The Thornwake Launcher");
    EXPECT_EQ(form->size(), QSize(319, 345));
    EXPECT_EQ(form->Image1->geometry(), QRect(0, 0, 321, 345));
    EXPECT_EQ(form->Image1->pixmap().size(), QSize(320, 346));
    EXPECT_EQ(form->cursor().shape(), Qt::PointingHandCursor);
}

// A tool window's border: small caption with the close box only, and a size the user cannot
// change.
TEST_F(LauncherWindowTest, WindowHasAToolWindowBorderOfFixedSize) {
    auto form = MakeForm();
    EXPECT_EQ(form->windowType(), Qt::Tool);
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // The minimum size equals the maximum size, so the resize to 500 by 500 that follows leaves
    // the size at 319 by 345.
    EXPECT_EQ(form->minimumSize(), QSize(319, 345));
    EXPECT_EQ(form->maximumSize(), QSize(319, 345));
    form->resize(500, 500);
    EXPECT_EQ(form->size(), QSize(319, 345));
}

// When upper is true, the click is expected to open OriginalTovik; otherwise it opens
// QuorvaneTovik.
struct ClickCase {
    const char* name;
    int y;
    bool upper;
};

class LauncherClickTest : public LauncherWindowTest,
                          public ::testing::WithParamInterface<ClickCase> {};

TEST_P(LauncherClickTest, LeftClickOpensTheProgramOfItsRowAndCloses) {
    WriteIni("[Settings]\nOriginalTovik=/games/plain/Tovik\nQuorvaneTovik=./host\n");
    auto form = MakeForm();
    QSignalSpy closed(form.get(), &launcher::TForm1::Closed);
    Press(form->Image1, Qt::LeftButton, GetParam().y);
    Release(form->Image1, Qt::LeftButton, GetParam().y);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], GetParam().upper ? "/games/plain/Tovik" : "./host");
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(form->isVisible());
}

// The cases lie on both sides of the split: rows 0 and 159 open the upper program, rows 160 and
// 340 the lower one.
INSTANTIATE_TEST_SUITE_P(
    Rows, LauncherClickTest,
    ::testing::Values(ClickCase{"Top", 0, true}, ClickCase{"Row159", 159, true},
                      ClickCase{"Row160", 160, false}, ClickCase{"Bottom", 340, false}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return info.param.name; });

TEST_F(LauncherWindowTest, WithoutASettingsFileTheDefaultNamesAreOpened) {
    auto form = MakeForm();
    Press(form->Image1, Qt::LeftButton, 10);
    Release(form->Image1, Qt::LeftButton, 10);
    // The first click closes the first form, so a second form is needed to click the lower row.
    auto second = MakeForm();
    Press(second->Image1, Qt::LeftButton, 300);
    Release(second->Image1, Qt::LeftButton, 300);
    EXPECT_EQ(opened, (std::vector<std::string>{"Tovik.exe", "Thornwake CNF Quorvane.exe"}));
}

TEST_F(LauncherWindowTest, RightPressRecordsItsRowButStartsNothing) {
    auto form = MakeForm();
    Press(form->Image1, Qt::RightButton, 10);
    Release(form->Image1, Qt::RightButton, 10);
    EXPECT_TRUE(opened.empty());
    // launcher::ClickY is global and holds the row of the last press, right button included.
    EXPECT_EQ(launcher::ClickY, 10);
    EXPECT_TRUE(form->isVisible());
    // The following left click uses the row of its own press.
    Press(form->Image1, Qt::LeftButton, 250);
    Release(form->Image1, Qt::LeftButton, 250);
    EXPECT_EQ(opened, (std::vector<std::string>{"Thornwake CNF Quorvane.exe"}));
}

// Row 900 is below the picture's 345 rows, so the release falls outside it and the window stays
// open.
TEST_F(LauncherWindowTest, ReleaseOutsideThePictureIsNoClick) {
    auto form = MakeForm();
    Press(form->Image1, Qt::LeftButton, 10);
    QTest::mouseRelease(form->Image1, Qt::LeftButton, {}, QPoint(20, 900));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(form->isVisible());
}

// Closing with no click emits Closed once and opens nothing.
TEST_F(LauncherWindowTest, CloseBoxEndsWithoutStartingAnything) {
    auto form = MakeForm();
    QSignalSpy closed(form.get(), &launcher::TForm1::Closed);
    form->close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(opened.empty());
}

}  // namespace

int main(int argc, char** argv) {
    // A QApplication must exist before any widget is made, so it is created before the tests run.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
