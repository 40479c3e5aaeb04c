#pragma once
// TForm2, the "Startup Items" dialog: which items (and how many of each) and which two trinkets a
// run starts with. One instance, created on first need with the main window as owner and kept;
// between showings it keeps its rows, marks, counts and result fields. TForm17 is the "Amount"
// dialog, created and freed around each use.

#include <QDialog>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/vcl/modal_form.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class MTRand;

namespace vcl {
class TListItem;
class TListView;
class TUpDown;
}  // namespace vcl
namespace Ui {
class TForm2;
class TForm17;
}  // namespace Ui

class TForm2 : public vcl::TModalForm {
    Q_OBJECT
  public:
    // parent: the owner (the main window), which the dialog is centred on.
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    // Controls. ListView1's rows: caption empty (the check box), sub-item 0 the item name,
    // sub-item 1 the count as decimal text, Data the item id.
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button3 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    vcl::TUpDown* UpDown1 = nullptr;
    vcl::TListView* ListView1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    // Result fields. SelectedRows: positions (in the list's order) of the rows to check at the
    // next showing; a re-sort moves each position with its row. Trinket1/2: the trinket boxes'
    // indexes at the last OK.
    std::vector<std::int32_t> SelectedRows;
    std::int32_t Trinket1 = 0;
    std::int32_t Trinket2 = 0;

    // Runs FormShow and shows the dialog modally through the application object; returns the
    // modal result (vcl::mrOk, vcl::mrCancel).
    int ShowModal();

    // Sorts the rows by ItemSortColumn and ItemSortReversed; SelectedRows follows its rows.
    void SortList();

    // The row's count ("Nr") read as an integer; 0 when it is no number.
    static int RowCount(const vcl::TListItem* row);

    // The first row, in the list's current order, whose Data is item id; null for none.
    vcl::TListItem* RowOfItem(std::int32_t id) const;
    // What a challenge shows here, item by item: the first row carrying id gets count as its
    // "Nr" and its position appended to SelectedRows, so that it is checked at the next
    // showing. No such row: nothing changes.
    void ShowChallengeItem(std::int32_t id, std::int32_t count);
    // SelectedRows emptied, then ShowChallengeItem for each (id, count) run in order.
    void ShowChallengeItems(const std::vector<std::pair<std::int32_t, std::int32_t>>& runs);

    // The starting items the checked rows give, in the list's order: each row's item (by its
    // name) once per copy, at most kMaxStartingCopies copies.
    std::vector<std::int32_t> CheckedItems() const;
    // Every row unchecked with count 1 (Button3), SelectedRows emptied; then up to amount
    // distinct rows whose item random starting items may draw are drawn with rand (row
    // positions over the whole list, redrawn while checked or not eligible), checked and
    // appended to SelectedRows. Returns their items in draw order.
    std::vector<std::int32_t> CheckRandomItems(long long amount, MTRand& rand);

    // Events.
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void Edit1Change(QObject* Sender);
    void Edit1KeyUp(QObject* Sender, int Key);  // Key: Windows virtual-key code
    void Button3Click(QObject* Sender);
    void ListView1SelectItem(QObject* Sender, vcl::TListItem* Item, bool Selected);
    void Edit2Change(QObject* Sender);
    void ListView1DblClick(QObject* Sender);
    void ListView1ColumnClick(QObject* Sender, int Column);
    void ListView1Compare(QObject* Sender, vcl::TListItem* Item1, vcl::TListItem* Item2, int Data,
                          int& Compare);
    void ComboBox1Change(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::unique_ptr<Ui::TForm2> ui_;
};

// The one "Startup Items" dialog; null until first needed, null again once its owner is gone.
extern TForm2* StartupItemsForm;
namespace items {

// Sort state of the dialog's list (0 "On", 1 "Item Name", 2 "Nr"), shared by every showing.
extern std::int32_t ItemSortColumn;
extern bool ItemSortReversed;

// Creates StartupItemsForm, owned by the main window, when it does not exist yet.
TForm2* EnsureStartupItemsForm(QWidget* owner);

}  // namespace items

class TForm17 : public vcl::TModalForm {
    Q_OBJECT
  public:
    explicit TForm17(QWidget* parent = nullptr);
    ~TForm17() override;

    QLineEdit* Edit1 = nullptr;
    vcl::TUpDown* UpDown1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    // UpDown1's position: 1 to 1000.
    int Amount() const;

    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::unique_ptr<Ui::TForm17> ui_;
};
