/*
 * Builds the "Startup Items" dialog (TForm2) and the "Amount" dialog (TForm17). TForm2 fills its
 * list once, when it is constructed: one row per item name, with count "1" and Data k+1. It sorts
 * that list and keeps it for later showings. SelectedRows and the trinket indexes carry the result
 * between showings. Button1Click writes them on OK, and ShowChallengeItems and CheckRandomItems
 * write them too; FormShow turns them back into check marks. Each sort goes through SortList,
 * which reads the shared sort state and moves SelectedRows to the rows' new positions. TForm17
 * only holds an amount from 1 to kMaxAmount.
 */
#include "items/startup_items.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "base/random_streams.h"
#include "base/utf16_order.h"
#include "items/core/item_table.h"
#include "platform/vcl/application.h"
#include "platform/vcl/list_view.h"
#include "platform/vcl/up_down.h"
#include "platform/vcl/window_helpers.h"
#include "ui_amount.h"
#include "ui_startup_items.h"

// Set by items::EnsureStartupItemsForm and reset by TForm2's destructor.
TForm2* StartupItemsForm = nullptr;
// The list starts sorted by column 1 (item name), not reversed.
std::int32_t items::ItemSortColumn = 1;
bool items::ItemSortReversed = false;

namespace {

// eventFilter passes this value for Return and keypad Enter, and 0 for every other key, so
// Edit1KeyUp reacts only to Enter.
constexpr int kVkReturn = 13;
// The count up-down's range: at most the copies the starting items hold.
constexpr int kMinCount = 1;
// The "Amount" dialog's largest amount: items drawn or added at once, not copies of one item.
constexpr int kMaxAmount = 1000;

// Upper case for a to z only, as the search compares.
QString AsciiUpper(const QString& text) {
    // Other characters pass unchanged, so "abÇ1" becomes "ABÇ1" and the search ignores case only
    // for ASCII letters.
    QString out = text;
    for (QChar& c : out)
        if (c >= QChar('a') && c <= QChar('z')) c = QChar(c.unicode() - ('a' - 'A'));
    return out;
}

// Keeps a comparison in -1..1, so ListView1Compare can negate it for a reversed sort without
// overflow.
int Sign(int v) { return (v > 0) - (v < 0); }

// A row's item as the starting-items commands read it: by its name.
std::int32_t RowItemId(const vcl::TListItem* row) {
    // Goes by the name in sub-item 0, not by the row's Data.
    return items::ItemIdFromName(row->SubItem(0).toStdString());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TForm2

TForm2::TForm2(QWidget* parent) : vcl::TModalForm(parent), ui_(std::make_unique<Ui::TForm2>()) {
    // setupUi creates the controls as children of this dialog; the public fields below only point
    // at them.
    ui_->setupUi(this);
    Label1 = ui_->Label1;
    Edit1 = ui_->Edit1;
    Button3 = ui_->Button3;
    Label2 = ui_->Label2;
    Edit2 = ui_->Edit2;
    UpDown1 = ui_->UpDown1;
    ListView1 = ui_->ListView1;
    GroupBox1 = ui_->GroupBox1;
    ComboBox1 = ui_->ComboBox1;
    ComboBox2 = ui_->ComboBox2;
    Button1 = ui_->Button1;
    Button2 = ui_->Button2;

    // Enter in the search box toggles a row; it must not press a button.
    for (QPushButton* b : {Button1, Button2, Button3}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // Associated before Edit2's own handler is connected, so that handler reads the new position.
    UpDown1->SetRange(kMinCount, items::kMaxStartingCopies);
    UpDown1->SetAssociate(Edit2);
    // Matches the count "1" that FormCreate gives every row.
    UpDown1->SetPosition(1);

    ListView1->SetCheckboxes(true);
    ListView1->AddColumn("On", 30);
    ListView1->AddColumn("Item Name", -1);
    ListView1->AddColumn("Nr", 30);

    for (QComboBox* box : {ComboBox1, ComboBox2}) {
        // Both trinket boxes get the same list. ComboBox2 is usable only when ComboBox1 is off
        // index 0 (ComboBox1Change, FormShow).
        for (const std::string& name : items::TrinketNames)
            box->addItem(QString::fromStdString(name));
        box->setCurrentIndex(0);
    }
    ComboBox2->setEnabled(false);

    ListView1->OnCompare = [this](QObject* sender, vcl::TListItem* a, vcl::TListItem* b, int data,
                                  int& compare) { ListView1Compare(sender, a, b, data, compare); };
    ListView1->OnSelectItem = [this](QObject* sender, vcl::TListItem* item, bool selected) {
        ListView1SelectItem(sender, item, selected);
    };
    ListView1->OnColumnClick = [this](QObject* sender, int column) {
        ListView1ColumnClick(sender, column);
    };
    ListView1->OnDblClick = [this](QObject* sender) { ListView1DblClick(sender); };

    vcl::OnChange(Edit1, this, &TForm2::Edit1Change);
    vcl::OnChange(Edit2, this, &TForm2::Edit2Change);
    vcl::OnClick(Button1, this, &TForm2::Button1Click);
    vcl::OnClick(Button2, this, &TForm2::Button2Click);
    vcl::OnClick(Button3, this, &TForm2::Button3Click);
    vcl::OnChange(ComboBox1, this, &TForm2::ComboBox1Change);
    // Lets eventFilter turn Edit1's key releases into Edit1KeyUp calls.
    Edit1->installEventFilter(this);

    // The rows are built once, here; later showings reuse them with their counts.
    FormCreate(this);
}

TForm2::~TForm2() {
    // Only when this object is the shared instance, so deleting any other TForm2 leaves the
    // pointer alone.
    if (StartupItemsForm == this) StartupItemsForm = nullptr;
    // The edit goes first among the children; the up-down must not watch it while it dies.
    UpDown1->SetAssociate(nullptr);
}

int TForm2::ShowModal() {
    // Runs before the modal loop, so the check marks and trinket boxes show the stored result
    // fields.
    FormShow(this);
    return vcl::Application().ShowModal(*this);
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    vcl::CentreOnOwner(this);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    // One key-up per key press, as on Windows: auto-repeat releases are not key-ups.
    if (watched == Edit1 && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) {
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            const int vk = enter ? kVkReturn : 0;
            vcl::Guarded([this, vk] { Edit1KeyUp(Edit1, vk); });
        }
    }
    // The key release is not consumed; Edit1 still receives it.
    return QDialog::eventFilter(watched, event);
}

int TForm2::RowCount(const vcl::TListItem* row) {
    bool ok = false;
    const int n = row->SubItem(1).toInt(&ok);
    // For example, "3" gives 3, while "" or "x" gives 0.
    return ok ? n : 0;
}

vcl::TListItem* TForm2::RowOfItem(std::int32_t id) const {
    // A linear scan in the current order. Data holds the 1-based position in ItemNames that
    // FormCreate gave it.
    for (vcl::TListItem* row : ListView1->Items())
        if (row->Data == id) return row;
    return nullptr;
}

void TForm2::ShowChallengeItem(std::int32_t id, std::int32_t count) {
    if (vcl::TListItem* row = RowOfItem(id)) {
        row->SetSubItem(1, QString::number(count));
        // The row's position in the current order; SortList moves it if the list is re-sorted
        // before the next showing.
        SelectedRows.push_back(row->Index());
    }
}

void TForm2::ShowChallengeItems(const std::vector<std::pair<std::int32_t, std::int32_t>>& runs) {
    // An id listed twice appends the same position twice.
    SelectedRows.clear();
    for (const auto& [id, count] : runs) ShowChallengeItem(id, count);
}

std::vector<std::int32_t> TForm2::CheckedItems() const {
    std::vector<std::int32_t> items;
    for (const vcl::TListItem* row : ListView1->Items()) {
        if (!row->Checked()) continue;
        const std::int32_t id = RowItemId(row);
        // A count of 0 or less adds nothing. A count of 3 adds the id three times, or
        // kMaxStartingCopies times if that is smaller.
        const int copies = std::min(RowCount(row), items::kMaxStartingCopies);
        for (int i = 0; i < copies; ++i) items.push_back(id);
    }
    return items;
}

std::vector<std::int32_t> TForm2::CheckRandomItems(long long amount, MTRand& rand) {
    SelectedRows.clear();
    // Clears every earlier check and count, so only the drawn rows end up checked.
    Button3Click(Button3);

    const std::vector<vcl::TListItem*> rows = ListView1->Items();
    const auto eligible = std::count_if(rows.begin(), rows.end(), [](const vcl::TListItem* row) {
        return items::IsRandomStartingItem(RowItemId(row));
    });
    // More than the eligible rows cannot be drawn without repeats: stop once all are checked.
    const long long draws = std::min<long long>(amount, eligible);
    std::vector<std::int32_t> items;
    for (long long n = 0; n < draws; ++n) {
        std::uint32_t p = 0;
        std::int32_t id = 0;
        do {
            // Each draw checks one eligible row, and draws never exceed eligible, so an unchecked
            // eligible row is always left and the loop ends. With no rows, eligible is 0 and this
            // line never runs.
            p = rand.DrawUpTo(static_cast<std::uint32_t>(rows.size() - 1));
            id = RowItemId(rows[p]);
        } while (rows[p]->Checked() || !items::IsRandomStartingItem(id));
        rows[p]->SetChecked(true);
        // The position in list order, which is what SelectedRows holds. For example, amount 10
        // with 4 eligible rows gives 4 entries.
        SelectedRows.push_back(static_cast<std::int32_t>(p));
        items.push_back(id);
    }
    return items;
}

void TForm2::SortList() {
    // Rows keep their identity through a sort; re-read each stored row's new position.
    std::vector<vcl::TListItem*> held;
    held.reserve(SelectedRows.size());
    // A stored position with no row gives null here and keeps its old value below.
    for (std::int32_t p : SelectedRows) held.push_back(ListView1->Item(p));
    ListView1->AlphaSort();
    for (std::size_t i = 0; i < held.size(); ++i)
        if (held[i]) SelectedRows[i] = held[i]->Index();
}

void TForm2::FormCreate(QObject*) {
    // Stops repaints while the rows are added, so the list is not redrawn once per row.
    ListView1->setUpdatesEnabled(false);
    for (std::size_t k = 0; k < items::ItemNames.size(); ++k) {
        vcl::TListItem* row = ListView1->Add();
        row->SetSubItem(0, QString::fromStdString(items::ItemNames[k]));
        row->SetSubItem(1, "1");
        // Ids start at 1 and follow ItemNames order; RowOfItem matches on this value.
        row->Data = static_cast<std::intptr_t>(k + 1);
    }
    ListView1->setUpdatesEnabled(true);
    // Applies the shared sort state from the first showing on.
    SortList();
    Trinket1 = Trinket2 = 0;
}

void TForm2::FormShow(QObject*) {
    Edit1->setFocus();
    // Check marks are rebuilt from SelectedRows, so checks changed and then cancelled are dropped.
    // Counts are written into the rows directly and stay.
    for (vcl::TListItem* row : ListView1->Items()) row->SetChecked(false);
    for (std::int32_t p : SelectedRows)
        if (vcl::TListItem* row = ListView1->Item(p)) row->SetChecked(true);
    // An index past the list (from a challenge file) leaves the box without a choice.
    ComboBox1->setCurrentIndex(Trinket1);
    ComboBox2->setCurrentIndex(Trinket2);
    // Disabled when ComboBox1 is at index 0 or has no choice.
    ComboBox2->setEnabled(ComboBox1->currentIndex() > 0);
}

void TForm2::Edit1Change(QObject*) {
    const QString wanted = AsciiUpper(Edit1->text());
    // An empty search leaves the selection where it is.
    if (wanted.isEmpty()) return;
    for (vcl::TListItem* row : ListView1->Items()) {
        // The first row in the current order whose name contains the text anywhere.
        if (AsciiUpper(row->SubItem(0)).contains(wanted)) {
            ListView1->SetSelected(row);
            row->MakeVisible();
            return;
        }
    }
}

void TForm2::Edit1KeyUp(QObject*, int Key) {
    if (Key != kVkReturn) return;
    // With no row selected, Enter does nothing.
    if (vcl::TListItem* row = ListView1->Selected()) row->SetChecked(!row->Checked());
}

void TForm2::Button3Click(QObject*) {
    for (vcl::TListItem* row : ListView1->Items()) {
        row->SetChecked(false);
        // Counts go back to 1, the value FormCreate gave them.
        row->SetSubItem(1, "1");
    }
}

void TForm2::ListView1SelectItem(QObject*, vcl::TListItem* Item, bool Selected) {
    // Only the row that gains the selection: taking the count of the row that loses it would
    // write that count into the new row through Edit2's change event.
    if (!Item || !Selected) return;
    UpDown1->SetPosition(RowCount(Item));
}

void TForm2::Edit2Change(QObject*) {
    if (vcl::TListItem* row = ListView1->Selected())
        row->SetSubItem(1, QString::number(UpDown1->Position()));
}

void TForm2::ListView1DblClick(QObject*) {
    // A double-click only checks a row; it never unchecks one.
    if (vcl::TListItem* row = ListView1->Selected()) row->SetChecked(true);
}

void TForm2::ListView1ColumnClick(QObject*, int Column) {
    // Clicking column 1 while sorted by 1 ascending reverses the sort, and clicking it again
    // restores it. Clicking column 2 sorts by 2, not reversed.
    items::ItemSortReversed = Column == items::ItemSortColumn && !items::ItemSortReversed;
    items::ItemSortColumn = Column;
    SortList();
}

void TForm2::ListView1Compare(QObject*, vcl::TListItem* Item1, vcl::TListItem* Item2, int,
                              int& Compare) {
    int c = 0;
    switch (items::ItemSortColumn) {
        case 0:  // checked rows first
            // Checked reads as 1. If Item2 is checked and Item1 is not, c is 1 and Item1 goes
            // after.
            c = int(Item2->Checked()) - int(Item1->Checked());
            break;
        case 1:
            c = Sign(quorvane::CompareUtf16(Item1->SubItem(0).toStdString(),
                                            Item2->SubItem(0).toStdString()));
            break;
        case 2: {  // larger counts first
            const int n1 = RowCount(Item1), n2 = RowCount(Item2);
            // n1 = 5 and n2 = 2 give c = -1, so Item1 comes first.
            c = (n1 < n2) - (n1 > n2);
            break;
        }
        default:
            // Any other column makes all rows compare equal.
            break;
    }
    Compare = items::ItemSortReversed ? -c : c;
}

void TForm2::ComboBox1Change(QObject*) { ComboBox2->setEnabled(ComboBox1->currentIndex() != 0); }

void TForm2::Button1Click(QObject*) {
    // SelectedRows changes only here on OK, rebuilt from the check marks in the current order.
    SelectedRows.clear();
    for (vcl::TListItem* row : ListView1->Items())
        if (row->Checked()) SelectedRows.push_back(row->Index());
    Trinket1 = ComboBox1->currentIndex();
    Trinket2 = ComboBox2->currentIndex();
    accept();
}

void TForm2::Button2Click(QObject*) { reject(); }

TForm2* items::EnsureStartupItemsForm(QWidget* owner) {
    // Only the first call creates the dialog; owners passed later are ignored.
    if (!StartupItemsForm) StartupItemsForm = new TForm2(owner);
    return StartupItemsForm;
}

// ---------------------------------------------------------------------------------------------
// TForm17

TForm17::TForm17(QWidget* parent)
    : vcl::TModalForm(parent, Qt::Tool), ui_(std::make_unique<Ui::TForm17>()) {
    ui_->setupUi(this);
    Edit1 = ui_->Edit1;
    UpDown1 = ui_->UpDown1;
    Button1 = ui_->Button1;
    Button2 = ui_->Button2;
    // The amount can range from 1 to kMaxAmount and starts at 1.
    UpDown1->SetRange(1, kMaxAmount);
    UpDown1->SetAssociate(Edit1);
    UpDown1->SetPosition(1);
    vcl::OnClick(Button1, this, &TForm17::Button1Click);
    vcl::OnClick(Button2, this, &TForm17::Button2Click);
}

// As in TForm2, the up-down stops watching the edit before the children are destroyed.
TForm17::~TForm17() { UpDown1->SetAssociate(nullptr); }

int TForm17::Amount() const { return UpDown1->Position(); }

void TForm17::Button1Click(QObject*) { accept(); }
void TForm17::Button2Click(QObject*) { reject(); }

void TForm17::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    vcl::CentreOnOwner(this);
}
