// Enter and Escape in each dialog, typed where a person types: Enter presses OK (the default
// button, or the pickers' own key handling), Escape cancels; in "Startup Items" Enter belongs to
// the search box and closes nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>

#include "cheats/edit_value_dialog.h"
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
        KeyCase{"StartupItemsEscape", Make<TForm2>(), "Edit1", Qt::Key_Escape, vcl::mrCancel}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
