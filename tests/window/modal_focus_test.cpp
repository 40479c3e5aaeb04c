// After a modal dialog closes, the window that opened it is active again and its focused
// control has the keyboard back, whatever the window system did with the activation meanwhile:
// the next short-cut reaches the game at once.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include "support/main_window_fixture.h"

namespace {

class ModalFocusTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->ShockwaveFlash1->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), form->ShockwaveFlash1);
        elsewhere.setWindowTitle("elsewhere");
        elsewhere.show();
    }

    // Where a window system may leave the activation when a dialog goes away (a window manager
    // whose focus follows the pointer, another program's window).
    void ActivationGoesElsewhere() {
        elsewhere.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    }

    // The dialog is shown and made active as the window system would, then Enter is typed
    // into its search box.
    void ShowAndPressEnter() {
        driver.dialogHandlers.push_back([this](QDialog& d) {
            d.show();
            d.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            auto* edit = d.findChild<QLineEdit*>("LabeledEdit1");
            EXPECT_NE(edit, nullptr);
            if (edit) QTest::keyClick(edit, Qt::Key_Return);
            ActivationGoesElsewhere();
            return d.result();
        });
    }

    // F2 ("Give Random Pill") typed where the keyboard now is reaches the movie.
    void ExpectF2ReachesTheGame() {
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        EXPECT_EQ(QApplication::focusWidget(), form->ShockwaveFlash1);
        player->calls.clear();
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
        QTest::keyClick(target, Qt::Key_F2);
        EXPECT_EQ(player->CallsTo("externalCallBackTrinkets").size(), 1u);
    }

    QWidget elsewhere;
};

TEST_F(ModalFocusTest, AfterGiveItemByItsShortCut) {
    ShowAndPressEnter();
    QTest::keyClick(form->ShockwaveFlash1, Qt::Key_F4);
    ASSERT_EQ(driver.dialogs.size(), 1u);
    EXPECT_EQ(driver.dialogs[0], "TForm3");
    EXPECT_EQ(player->CallsTo("externalCallBackFunction").size(), 1u);
    ExpectF2ReachesTheGame();
}

TEST_F(ModalFocusTest, AfterGiveTrinketCancelled) {
    driver.dialogHandlers.push_back([this](QDialog& d) {
        d.show();
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        QTest::keyClick(d.findChild<QLineEdit*>("LabeledEdit1"), Qt::Key_Escape);
        ActivationGoesElsewhere();
        return d.result();
    });
    QTest::keyClick(form->ShockwaveFlash1, Qt::Key_F3);
    ASSERT_EQ(driver.dialogs.size(), 1u);
    EXPECT_TRUE(player->CallsTo("externalCallBackTrinkets").empty());
    ExpectF2ReachesTheGame();
}

}  // namespace
