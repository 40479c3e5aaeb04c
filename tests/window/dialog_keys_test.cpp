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

#include "cheats/challenge_dialogs.h"
#include "cheats/edit_value_dialog.h"
#include "floors/teleport_dialogs.h"
#include "items/item_pickers.h"
#include "items/startup_items.h"
#include "platform/vcl/application.h"
#include "shell/game_dialogs.h"

namespace {

struct KeyCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    const char* edit;  // where the person types
    int key;           // Qt key
    int result;        // the modal result it closes with; mrNone: stays open
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class DialogKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DialogKeys, CloseWithTheirResult) {
    const KeyCase& c = GetParam();
    const std::unique_ptr<QDialog> dialog = c.make();
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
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

template <typename T>
std::function<std::unique_ptr<QDialog>()> Make() {
    return [] { return std::unique_ptr<QDialog>(new T(nullptr)); };
}

// The challenge dialog in one of its modes.
std::function<std::unique_ptr<QDialog>()> Challenge(TForm19::Mode mode) {
    return [mode] {
        auto d = std::make_unique<TForm19>(nullptr);
        d->SetMode(mode, 0x03);
        return std::unique_ptr<QDialog>(std::move(d));
    };
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogKeys,
    ::testing::Values(
        KeyCase{"EditValueEnter", Make<TForm14>(), "Edit1", Qt::Key_Return, vcl::mrOk},
        KeyCase{"EditValueKeypadEnter", Make<TForm14>(), "Edit1", Qt::Key_Enter, vcl::mrOk},
        KeyCase{"EditValueEscape", Make<TForm14>(), "Edit1", Qt::Key_Escape, vcl::mrCancel},
        KeyCase{"AmountEnter", Make<TForm17>(), "Edit1", Qt::Key_Return, vcl::mrOk},
        KeyCase{"AmountEscape", Make<TForm17>(), "Edit1", Qt::Key_Escape, vcl::mrCancel},
        KeyCase{"SetSeedEnter", Make<TForm7>(), "Edit1", Qt::Key_Return, vcl::mrOk},
        KeyCase{"SetSeedEscape", Make<TForm7>(), "Edit1", Qt::Key_Escape, vcl::mrCancel},
        KeyCase{"AddItemEnter", Make<TForm3>(), "LabeledEdit1", Qt::Key_Return, vcl::mrOk},
        KeyCase{"AddItemEscape", Make<TForm3>(), "LabeledEdit1", Qt::Key_Escape, vcl::mrCancel},
        KeyCase{"AddTrinketEnter", Make<TForm4>(), "LabeledEdit1", Qt::Key_Return, vcl::mrOk},
        KeyCase{"AddTrinketEscape", Make<TForm4>(), "LabeledEdit1", Qt::Key_Escape, vcl::mrCancel},
        KeyCase{"StartupItemsEnterStaysOpen", Make<TForm2>(), "Edit1", Qt::Key_Return, vcl::mrNone},
        KeyCase{"StartupItemsEscape", Make<TForm2>(), "Edit1", Qt::Key_Escape, vcl::mrCancel},
        KeyCase{"FloorNrEnter", Make<TForm12>(), "Edit1", Qt::Key_Return, vcl::mrOk},
        KeyCase{"FloorNrKeypadEnter", Make<TForm12>(), "Edit1", Qt::Key_Enter, vcl::mrOk},
        KeyCase{"FloorNrEscape", Make<TForm12>(), "Edit1", Qt::Key_Escape, vcl::mrCancel},
        KeyCase{"ViewChallengeEnter", Challenge(TForm19::Mode::View), "LabeledEdit1",
                Qt::Key_Return, vcl::mrOk},
        KeyCase{"OpenChallengeEnter", Challenge(TForm19::Mode::Open), "LabeledEdit2",
                Qt::Key_Return, vcl::mrOk},
        KeyCase{"SaveChallengeEnter", Challenge(TForm19::Mode::Save), "LabeledEdit1",
                Qt::Key_Return, vcl::mrOk}),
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
