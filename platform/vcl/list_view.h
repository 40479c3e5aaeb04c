#pragma once
// A VCL-style report list view over QTreeWidget: rows with an optional check box, the caption
// in column 0 and sub-item i in column i + 1, sorting by a compare callback, and rows that are
// the same objects before and after a sort (a row's Index() tells where it stands now).
// OnSelectItem fires for the program's selection changes too, as on Windows.

#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <cstdint>
#include <functional>
#include <vector>

namespace vcl {

class TListView;

class TListItem : public QTreeWidgetItem {
  public:
    static constexpr int Type = QTreeWidgetItem::UserType + 20;

    QString Caption() const { return text(0); }
    void SetCaption(const QString& text) { setText(0, text); }
    // Sub-item i is column i + 1; reading one past the columns gives an empty text.
    QString SubItem(int i) const;
    void SetSubItem(int i, const QString& text);

    bool Checked() const { return checkState(0) == Qt::Checked; }
    void SetChecked(bool on) { setCheckState(0, on ? Qt::Checked : Qt::Unchecked); }

    // The row's position in the list's current order; -1 once it has left the list.
    int Index() const;
    bool Selected() const { return isSelected(); }
    void MakeVisible();

    TListView* ListView() const;

    // The caller's value carried by the row (VCL's Data).
    std::intptr_t Data = 0;

  private:
    friend class TListView;
    TListItem();
};

class TListView : public QTreeWidget {
    Q_OBJECT
  public:
    explicit TListView(QWidget* parent = nullptr);
    ~TListView() override;

    // Appends a column; width < 0 makes it take the room the other columns leave.
    void AddColumn(const QString& caption, int width);
    // Rows added afterwards get a check box in column 0.
    void SetCheckboxes(bool on) { checkboxes_ = on; }

    // Appends a row (unchecked, empty texts).
    TListItem* Add();
    void Clear();
    int Count() const { return topLevelItemCount(); }
    TListItem* Item(int index) const;  // null when out of range
    std::vector<TListItem*> Items() const;

    TListItem* Selected() const;
    void SetSelected(TListItem* item);  // null clears the selection

    // Reorders the rows by OnCompare (VCL's AlphaSort). Stable: rows that compare equal keep
    // their order. The selection stays on its row and OnSelectItem does not fire. OnCompare
    // must give the same answer for the same pair while the sort runs. Without OnCompare
    // nothing happens.
    void AlphaSort();

    // compare: negative, zero or positive as item1 belongs before, with or after item2.
    std::function<void(QObject* sender, TListItem* item1, TListItem* item2, int data, int& compare)>
        OnCompare;
    // Once for the row that loses the selection (selected false), once for the row that
    // gains it (selected true).
    std::function<void(QObject* sender, TListItem* item, bool selected)> OnSelectItem;
    std::function<void(QObject* sender, int column)> OnColumnClick;
    std::function<void(QObject* sender)> OnDblClick;

    static TListItem* ItemOf(QTreeWidgetItem* item);

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

    bool checkboxes_ = false;
    bool sorting_ = false;
};

}  // namespace vcl
