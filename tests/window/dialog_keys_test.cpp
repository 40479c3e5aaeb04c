// Enter and Escape in each dialog, typed where a person types: Enter presses OK (the default
// button, or the pickers' own key handling), Escape cancels; in "Startup Items" Enter belongs to
// the search box and closes nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

#include "cheats/challenge_dialogs.h"
#include "platform/vcl/application.h"
#include "support/window_factory.h"
#include "tests/support/window_table.h"

namespace {

struct KeyCase {
    const char* name;
    const char* className;                   // the dialog, from the table of windows
    const char* edit;                        // where the person types
    int key;                                 // Qt key
    int result;                              // the modal result it closes with; mrNone: stays open
    std::optional<TForm19::Mode> mode = {};  // the challenge dialog's mode
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class DialogKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DialogKeys, CloseWithTheirResult) {
    const KeyCase& c = GetParam();
    std::unique_ptr<QWidget> window = window_factory::MakeWindow(c.className);
    auto* dialog = qobject_cast<QDialog*>(window.get());
    ASSERT_NE(dialog, nullptr) << c.className;
    if (c.mode) static_cast<TForm19*>(dialog)->SetMode(*c.mode, 0x03);
    dialog->show();
    QApplication::setActiveWindow(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto* edit = dialog->findChild<QLineEdit*>(c.edit);
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClick(edit, static_cast<Qt::Key>(c.key));
    if (c.result == vcl::mrNone) {
        EXPECT_TRUE(dialog->isVisible());
    } else {
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), c.result);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogKeys,
    ::testing::Values(
        KeyCase{"EditValueEnter", "TForm14", "Edit1", Qt::Key_Return, vcl::mrOk},
        KeyCase{"EditValueKeypadEnter", "TForm14", "Edit1", Qt::Key_Enter, vcl::mrOk},
        KeyCase{"EditValueEscape", "TForm14", "Edit1", Qt::Key_Escape, vcl::mrCancel},
        KeyCase{"AmountEnter", "TForm17", "Edit1", Qt::Key_Return, vcl::mrOk},
        KeyCase{"AmountEscape", "TForm17", "Edit1", Qt::Key_Escape, vcl::mrCancel},
        KeyCase{"SetSeedEnter", "TForm7", "Edit1", Qt::Key_Return, vcl::mrOk},
        KeyCase{"SetSeedEscape", "TForm7", "Edit1", Qt::Key_Escape, vcl::mrCancel},
        KeyCase{"AddItemEnter", "TForm3", "LabeledEdit1", Qt::Key_Return, vcl::mrOk},
        KeyCase{"AddItemEscape", "TForm3", "LabeledEdit1", Qt::Key_Escape, vcl::mrCancel},
        KeyCase{"AddTrinketEnter", "TForm4", "LabeledEdit1", Qt::Key_Return, vcl::mrOk},
        KeyCase{"AddTrinketEscape", "TForm4", "LabeledEdit1", Qt::Key_Escape, vcl::mrCancel},
        KeyCase{"StartupItemsEnterStaysOpen", "TForm2", "Edit1", Qt::Key_Return, vcl::mrNone},
        KeyCase{"StartupItemsEscape", "TForm2", "Edit1", Qt::Key_Escape, vcl::mrCancel},
        KeyCase{"FloorNrEnter", "TForm12", "Edit1", Qt::Key_Return, vcl::mrOk},
        KeyCase{"FloorNrKeypadEnter", "TForm12", "Edit1", Qt::Key_Enter, vcl::mrOk},
        KeyCase{"FloorNrEscape", "TForm12", "Edit1", Qt::Key_Escape, vcl::mrCancel},
        KeyCase{"ViewChallengeEnter", "TForm19", "LabeledEdit1", Qt::Key_Return, vcl::mrOk,
                TForm19::Mode::View},
        KeyCase{"OpenChallengeEnter", "TForm19", "LabeledEdit2", Qt::Key_Return, vcl::mrOk,
                TForm19::Mode::Open},
        KeyCase{"SaveChallengeEnter", "TForm19", "LabeledEdit1", Qt::Key_Return, vcl::mrOk,
                TForm19::Mode::Save}),
    [](const auto& info) { return std::string(info.param.name); });

// Enter presses the button that closes with OK: it is the dialog's default button.
TEST(DialogDefaultButtons, AreTheOkButtons) {
    TForm12 floorNr(nullptr);
    EXPECT_TRUE(floorNr.Button1->isDefault());
    EXPECT_EQ(floorNr.Button1->text(), "GO!");
    for (const TForm19::Mode mode :
         {TForm19::Mode::Save, TForm19::Mode::Open, TForm19::Mode::View}) {
        TForm19 challenge(nullptr);
        challenge.SetMode(mode, 0x01);
        EXPECT_TRUE(challenge.Button1->isDefault()) << challenge.Button1->text().toStdString();
        EXPECT_FALSE(challenge.Button2->isDefault());
    }
}

// The challenge-mode notice opens with the keyboard on OK: Enter closes it, also once the
// person has ticked or unticked its box, and the box keeps what was chosen.
TEST(ChallengeNotice, StartsOnOkSoThatEnterClosesIt) {
    struct Case {
        const char* name;
        bool toggleFirst;  // a click on "Don't Show This Again" before the key
        Qt::Key key;
    };
    for (const Case c :
         {Case{"Return", false, Qt::Key_Return}, Case{"KeypadEnter", false, Qt::Key_Enter},
          Case{"ReturnAfterTheBox", true, Qt::Key_Return}}) {
        SCOPED_TRACE(c.name);
        TForm20 notice(nullptr);
        notice.show();
        QApplication::setActiveWindow(&notice);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&notice));
        EXPECT_EQ(QApplication::focusWidget(), notice.Button1)
            << "focus in "
            << (QApplication::focusWidget()
                    ? QApplication::focusWidget()->objectName().toStdString()
                    : std::string("nothing"));
        if (c.toggleFirst) QTest::mouseClick(notice.chkDontShow, Qt::LeftButton);
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, c.key);
        EXPECT_FALSE(notice.isVisible());
        EXPECT_EQ(notice.result(), QDialog::Accepted);
        EXPECT_EQ(notice.chkDontShow->isChecked(), !c.toggleFirst);
    }
}

}  // namespace
