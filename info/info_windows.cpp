/*
 * Builds the three info dialogs on top of the platform wrappers. TForm13 shows the stats text in a
 * memo. TForm15 gets and sets one Flash variable by path, and holds aside a value too long for its
 * box so that Set writes it back whole. TForm18 lists UpsRow entries: selection, Set, search and
 * sorting go through the info::Ups functions and their global sort state, and Rows() reads the
 * edited list back in display order.
 */
#include "info/info_windows.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <exception>

#include "platform/flash/shockwave_flash.h"
#include "platform/vcl/application.h"
#include "platform/vcl/list_view.h"
#include "platform/vcl/window_helpers.h"
#include "platform/win/text_excerpt.h"
#include "ui_edit_ups.h"
#include "ui_stats.h"
#include "ui_var_debug.h"

// The destructor resets this pointer when it points to that dialog, so it never outlives the
// window.
TForm15* Form15 = nullptr;

namespace {

// This reads the columns in the order AddRows writes them: caption is Index, sub-item 0 is Name,
// sub-item 1 is Value. The two must stay in step.
info::UpsRow RowOf(const vcl::TListItem* item) {
    return {item->Caption().toStdString(), item->SubItem(0).toStdString(),
            item->SubItem(1).toStdString()};
}

}  // namespace

// ---- Stats ----

TForm13::TForm13(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TForm13>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // This fixes the window at the size the form layout gave it.
    setFixedSize(size());
    Memo1 = ui_->Memo1;
}

TForm13::~TForm13() = default;

void TForm13::SetText(const std::string& text) {
    QString lines = QString::fromStdString(text);
    // The memo splits at '\n', so StatsText's seven lines come back from Lines() as seven entries.
    lines.replace("\r\n", "\n");
    Memo1->setPlainText(lines);
}

// An empty memo gives a list with one empty entry.
QStringList TForm13::Lines() const { return Memo1->toPlainText().split('\n'); }

void TForm13::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    vcl::CentreOnOwner(this);
}

// ---- Var Debug ----

TForm15::TForm15(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TForm15>()) {
    ui_->setupUi(this);
    // A sizeable tool window.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    LabeledEdit1 = ui_->LabeledEdit1;
    LabeledEdit2 = ui_->LabeledEdit2;
    // Longer texts are refused as typed (a step says why), and a longer value read is held
    // aside: a box never cuts what it was given.
    LabeledEdit1->setMaxLength(kMaxBoxChars);
    LabeledEdit2->setMaxLength(kMaxBoxChars);
    Button1 = ui_->Button1;
    Button2 = ui_->Button2;
    vcl::OnClick(Button1, this, &TForm15::Button1Click);
    vcl::OnClick(Button2, this, &TForm15::Button2Click);
    // Whatever the program puts into the box makes its text the value again.
    connect(LabeledEdit2, &QLineEdit::textChanged, this, [this] { ReleaseHeldValue(); });
    // Var Debug is centred once, here, while the other two windows centre on every showing.
    vcl::CentreOnOwner(this);
}

void TForm15::ReleaseHeldValue() {
    if (!heldValue_) return;
    heldValue_.reset();
    LabeledEdit2->setReadOnly(false);
    LabeledEdit2->setToolTip(QString());
}

TForm15::~TForm15() {
    if (Form15 == this) Form15 = nullptr;
}

void TForm15::Button1Click(QObject*) {
    // Any failure of the read shows in the box, never as a message.
    ReleaseHeldValue();
    std::string value;
    try {
        // A missing control goes through the same catch, so the box shows "Error..." in that case
        // too.
        if (!Flash) throw std::runtime_error("no Flash control");
        value = Flash->GetVariable(LabeledEdit1->text().toStdString());
    } catch (...) {
        LabeledEdit2->setText("Error...");
        return;
    }
    // No more characters than bytes: a value within the bound fits the box whole.
    if (value.size() <= static_cast<std::size_t>(kMaxBoxChars)) {
        LabeledEdit2->setText(QString::fromStdString(value));
        return;
    }
    LabeledEdit2->setText(QString::fromStdString(win::Excerpt(value, kMaxShownValueBytes)));
    LabeledEdit2->setReadOnly(true);
    LabeledEdit2->setToolTip(
        QString("The value is %1 bytes long; the box shows its start. Set writes it whole.")
            .arg(value.size()));
    heldValue_ = std::move(value);
}

void TForm15::Button2Click(QObject*) {
    if (!Flash) return;
    // While a value is held the box is read-only. Set then writes that whole value and not the
    // excerpt shown.
    const std::string value = heldValue_ ? *heldValue_ : LabeledEdit2->text().toStdString();
    Flash->SetVariable(LabeledEdit1->text().toStdString(), value);
}

// ---- Edit Ups ----

TForm18::TForm18(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TForm18>()) {
    ui_->setupUi(this);
    Panel1 = ui_->Panel1;
    LabeledEdit1 = ui_->LabeledEdit1;
    Button3 = ui_->Button3;
    Button4 = ui_->Button4;
    LabeledEdit2 = ui_->LabeledEdit2;
    Panel2 = ui_->Panel2;
    ListView1 = ui_->ListView1;
    Panel3 = ui_->Panel3;
    Button1 = ui_->Button1;
    Button2 = ui_->Button2;

    ListView1->AddColumn("Index", 50);
    ListView1->AddColumn("Item Name", -1);
    ListView1->AddColumn("Value", 60);
    // Only Item Name and Value have centred headers; Index keeps the default alignment.
    ListView1->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    ListView1->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells can't be edited in place, so values change only through Set and Set to Zero.
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setMouseTracking(true);  // hot tracking

    ListView1->OnSelectItem = [this](QObject* sender, vcl::TListItem* item, bool selected) {
        ListView1SelectItem(sender, item, selected);
    };
    ListView1->OnColumnClick = [this](QObject* sender, int column) {
        ListView1ColumnClick(sender, column);
    };
    ListView1->OnCompare = [this](QObject* sender, vcl::TListItem* a, vcl::TListItem* b, int data,
                                  int& compare) { ListView1Compare(sender, a, b, data, compare); };

    vcl::OnClick(Button3, this, &TForm18::Button3Click);
    vcl::OnClick(Button4, this, &TForm18::Button4Click);
    // The mrOk or mrCancel code is what ShowModal returns, and that tells the caller whether to
    // write the rows back.
    connect(Button1, &QPushButton::clicked, this, [this] { done(vcl::mrOk); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(vcl::mrCancel); });
    vcl::OnChange(LabeledEdit2, this, &TForm18::LabeledEdit2Change);
}

TForm18::~TForm18() = default;

void TForm18::AddRows(const std::vector<info::UpsRow>& rows) {
    // The list can hold up to kUpsMaxRows rows, so repainting is held off until all of them are
    // added.
    ListView1->setUpdatesEnabled(false);
    for (const info::UpsRow& r : rows) {
        vcl::TListItem* item = ListView1->Add();
        item->SetCaption(QString::fromStdString(r.Index));
        item->SetSubItem(0, QString::fromStdString(r.Name));
        item->SetSubItem(1, QString::fromStdString(r.Value));
        item->setTextAlignment(1, Qt::AlignCenter);
        item->setTextAlignment(2, Qt::AlignCenter);
    }
    ListView1->setUpdatesEnabled(true);
}

std::vector<info::UpsRow> TForm18::Rows() const {
    std::vector<info::UpsRow> rows;
    // Items() follows the display order, so after a sort the rows, and UpsCallText built from
    // them, follow it too.
    for (const vcl::TListItem* item : ListView1->Items()) rows.push_back(RowOf(item));
    return rows;
}

void TForm18::FormShow(QObject*) {
    // The auto-width columns are laid out once the list has its size.
    ListView1->header()->resizeSections(QHeaderView::ResizeToContents);
    LabeledEdit2->setFocus();
}

int TForm18::ShowModal() {
    // Neither showEvent nor the constructor calls FormShow. Calling exec() directly would skip the
    // column sizing and the focus on the search box.
    FormShow(this);
    return vcl::Application().ShowModal(*this);
}

void TForm18::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    vcl::CentreOnOwner(this);
}

void TForm18::ListView1SelectItem(QObject*, vcl::TListItem* Item, bool) {
    // Item can be null, for example when the selection clears; then the Value box keeps its text.
    if (Item) LabeledEdit1->setText(Item->SubItem(1));
}

void TForm18::Button3Click(QObject*) {
    vcl::TListItem* row = ListView1->Selected();
    if (!row) return;
    const QString text = LabeledEdit1->text();
    // Text that is not a number is dropped without a message, and the row keeps its old value.
    if (info::UpsValueAccepted(text.toStdString())) row->SetSubItem(1, text);
}

void TForm18::Button4Click(QObject*) {
    // This goes through Set, so it needs a selected row, and the Value box keeps "0" afterwards.
    LabeledEdit1->setText("0");
    Button3Click(Button3);
}

void TForm18::LabeledEdit2Change(QObject*) {
    // Rows() is rebuilt on every keystroke in display order. The index found is therefore the
    // position that ListView1->Item expects.
    const auto found = info::UpsSearch(Rows(), LabeledEdit2->text().toStdString());
    if (!found) return;
    vcl::TListItem* row = ListView1->Item(static_cast<int>(*found));
    ListView1->SetSelected(row);
    row->MakeVisible();
}

void TForm18::ListView1ColumnClick(QObject*, int Column) {
    // The sort state must change before AlphaSort, because every comparison reads it.
    info::UpsColumnClicked(Column);
    ListView1->AlphaSort();
}

void TForm18::ListView1Compare(QObject*, vcl::TListItem* Item1, vcl::TListItem* Item2, int,
                               int& Compare) {
    // The sort's Data argument is ignored. Both items are copied into rows for each comparison.
    Compare = info::UpsCompare(RowOf(Item1), RowOf(Item2));
}
