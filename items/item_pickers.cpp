/*
 * Two modal picker dialogs share TPickerForm's search and keyboard logic. TForm3 lists the item
 * names sorted, and TForm4 lists the trinket-and-card entries in table order. Each constructor
 * fills ComboBox1 from its table and only then calls WirePicker, which selects the first entry and
 * installs the dialog as event filter on the edit box and the list. Typing in the edit box moves
 * the selection to the best match, Up and Down step it, Enter closes with mrOk and Escape with
 * mrCancel.
 */
#include "items/item_pickers.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/utf16_order.h"
#include "items/core/item_table.h"
#include "platform/vcl/application.h"
#include "platform/vcl/window_helpers.h"
#include "platform/win/keyboard_state.h"
#include "ui_add_item.h"
#include "ui_add_trinket.h"

namespace {

// Windows virtual-key codes for Return, Escape, Up and Down: the values the shared handlers
// compare against and the index cleared in the keyboard state.
constexpr int VK_RETURN = 13;
constexpr int VK_ESCAPE = 27;
constexpr int VK_UP = 38;
constexpr int VK_DOWN = 40;

// Only the keys the pickers look at need a Windows code.
int VirtualKey(int qtKey) {
    // Both Return and the keypad's Enter count as VK_RETURN. Every other key becomes 0, which
    // LabeledEdit1KeyDown ignores.
    switch (qtKey) {
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        default:
            return 0;
    }
}

// The character a key press types, as the VCL's OnKeyPress sees it; 0 for none.
char16_t TypedChar(const QKeyEvent& e) {
    // Return, Enter and Escape are given control characters 13 and 27 here, whatever text Qt
    // attaches to them, because KeyPress acts on exactly those.
    switch (e.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Escape:
            return 27;
        default:
            break;
    }
    // Otherwise the result is the first UTF-16 unit of the typed text. Keys that type nothing,
    // such as the arrows, give 0 and so never reach KeyPress.
    const QString t = e.text();
    return t.isEmpty() ? 0 : t.at(0).unicode();
}

// Letters a to z only: the search must not fold other letters.
QString AsciiUpper(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - (u'a' - u'A'));
    return out;
}

// The first entry that begins with text, else the first that contains it; -1 for none or
// an empty text.
int SearchEntries(const QComboBox& list, const QString& text) {
    // Both sides are upper-cased the same way, so the search ignores ASCII case only.
    const QString s = AsciiUpper(text);
    // An empty text selects nothing, so clearing the edit box leaves the current selection where
    // it is.
    if (s.isEmpty()) return -1;
    int contains = -1;
    for (int i = 0; i < list.count(); ++i) {
        const QString entry = AsciiUpper(list.itemText(i));
        // A prefix match returns at once, while the first entry that merely contains the text is
        // only remembered, so a later prefix match still beats an earlier contains match. In the
        // item list, "heart" begins no name, and "Sacred Heart" sorts before "Yum Heart", so it is
        // chosen.
        if (entry.startsWith(s)) return i;
        if (contains < 0 && entry.contains(s)) contains = i;
    }
    return contains;
}

}  // namespace

// ---- pickers ----

TPickerForm::TPickerForm(QWidget* parent) : vcl::TModalForm(parent) {}

void TPickerForm::WirePicker() {
    vcl::AsToolWindow(this);
    // Runs after the list is filled, so the first entry shows. An empty list gets -1, meaning no
    // selection.
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    vcl::OnChange(LabeledEdit1, this, &TPickerForm::LabeledEdit1Change);
    LabeledEdit1->installEventFilter(this);
    ComboBox1->installEventFilter(this);
}

void TPickerForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    vcl::Guarded([this] { FormShow(this); });
}

bool TPickerForm::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the two watched widgets are handled here; everything else takes the
    // dialog's normal path.
    if (event->type() != QEvent::KeyPress || (watched != LabeledEdit1 && watched != ComboBox1))
        return QDialog::eventFilter(watched, event);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (watched == LabeledEdit1) {
        // Only the edit box gets the key-down step, where Up and Down move the list's selection
        // while the focus stays in the edit box.
        int vk = VirtualKey(key.key());
        vcl::Guarded([&] { LabeledEdit1KeyDown(watched, vk); });
    }
    char16_t ch = TypedChar(key);
    // Keys that type nothing go on to the widget untouched, after any key-down step above.
    if (ch == 0) return false;
    // Only Enter and Escape are swallowed. Other characters reach KeyPress, which ignores them,
    // and then still go to the widget, so they are typed into the edit box and fire the search.
    const bool closes = ch == 13 || ch == 27;
    vcl::Guarded([&] {
        if (watched == LabeledEdit1)
            LabeledEdit1KeyPress(watched, ch);
        else
            ComboBox1KeyPress(watched, ch);
    });
    // Enter and Escape have closed the dialog; the dialog's own key handling must not
    // see them again.
    return closes;
}

void TPickerForm::FormShow(QObject*) { LabeledEdit1->setFocus(); }

void TPickerForm::LabeledEdit1Change(QObject*) {
    const int found = SearchEntries(*ComboBox1, LabeledEdit1->text());
    if (found >= 0) ComboBox1->setCurrentIndex(found);
}

void TPickerForm::LabeledEdit1KeyDown(QObject*, int& Key) {
    // Up stops at the first entry and Down at the last, so the selection never wraps or leaves the
    // list.
    const int index = ComboBox1->currentIndex();
    if (Key == VK_UP) {
        if (index > 0) ComboBox1->setCurrentIndex(index - 1);
    } else if (Key == VK_DOWN) {
        if (index < ComboBox1->count() - 1) ComboBox1->setCurrentIndex(index + 1);
    }
}

void TPickerForm::LabeledEdit1KeyPress(QObject*, char16_t& Key) { KeyPress(Key); }
void TPickerForm::ComboBox1KeyPress(QObject*, char16_t& Key) { KeyPress(Key); }

void TPickerForm::KeyPress(char16_t key) {
    if (key == 13) {
        OkClick();
    } else if (key == 27) {
        // The movie reads the same keyboard state: a held Escape must not reach the game
        // (its pause menu) once the dialog is gone.
        win::KeyboardState state{};
        // The whole state is read and written back with only Escape's entry cleared, so other held
        // keys keep their state.
        win::GetKeyboardState(state);
        state[VK_ESCAPE] = 0;
        win::SetKeyboardState(state);
        CancelClick();
    }
}

void TPickerForm::RandClick() {
    const int n = ComboBox1->count();
    // The n > 0 guard keeps the modulus from dividing by zero on an empty list.
    if (n > 0) ComboBox1->setCurrentIndex(std::rand() % n);
}

void TPickerForm::OkClick() { done(vcl::mrOk); }
void TPickerForm::CancelClick() { done(vcl::mrCancel); }

TForm3::TForm3(QWidget* owner) : TPickerForm(owner), ui_(std::make_unique<Ui::TForm3>()) {
    ui_->setupUi(this);
    LabeledEdit1 = ui_->LabeledEdit1;
    ComboBox1 = ui_->ComboBox1;
    Button1 = ui_->Button1;
    Button2 = ui_->Button2;
    Button3 = ui_->Button3;

    // A sorted list: item names in UTF-16 code-unit order, as everywhere else.
    std::vector<std::string> names = items::ItemNames;
    // Sorting a copy keeps ItemNames in id order, which means the positions in this list are not
    // ids.
    std::sort(names.begin(), names.end(), quorvane::Utf16Less{});
    for (const std::string& name : names) ComboBox1->addItem(QString::fromStdString(name));
    WirePicker();

    // In this dialog Button1 confirms, Button2 cancels and Button3 picks a random entry.
    vcl::OnClick(Button1, this, &TForm3::Button1Click);
    vcl::OnClick(Button2, this, &TForm3::Button2Click);
    vcl::OnClick(Button3, this, &TForm3::Button3Click);
}

TForm3::~TForm3() = default;

void TForm3::Button1Click(QObject*) { OkClick(); }
void TForm3::Button2Click(QObject*) { CancelClick(); }
void TForm3::Button3Click(QObject*) { RandClick(); }

// Empty when nothing is selected. Because the list is sorted, the name rather than the position
// leads back to the item id, through ItemIdFromName.
QString TForm3::SelectedName() const {
    return ComboBox1->currentIndex() >= 0 ? ComboBox1->currentText() : QString();
}
// A position in the sorted list, or -1 for none; it is not id - 1.
int TForm3::SelectedIndex() const { return ComboBox1->currentIndex(); }

TForm4::TForm4(QWidget* owner) : TPickerForm(owner), ui_(std::make_unique<Ui::TForm4>()) {
    ui_->setupUi(this);
    LabeledEdit1 = ui_->LabeledEdit1;
    ComboBox1 = ui_->ComboBox1;
    Button1 = ui_->Button1;
    Button2 = ui_->Button2;
    Button3 = ui_->Button3;

    // Added in table order and left unsorted, so a list position is the index
    // TrinketCardIdFromIndex expects.
    for (const char* entry : items::kTrinketCardEntries)
        ComboBox1->addItem(QString::fromUtf8(entry));
    WirePicker();

    // The buttons' roles differ from TForm3's: here Button1 draws at random, Button2 confirms and
    // Button3 cancels.
    vcl::OnClick(Button1, this, &TForm4::Button1Click);
    vcl::OnClick(Button2, this, &TForm4::Button2Click);
    vcl::OnClick(Button3, this, &TForm4::Button3Click);
}

TForm4::~TForm4() = default;

void TForm4::Button1Click(QObject*) { RandClick(); }
void TForm4::Button2Click(QObject*) { OkClick(); }
void TForm4::Button3Click(QObject*) { CancelClick(); }
