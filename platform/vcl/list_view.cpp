/*
 * Implements the VCL list view over QTreeWidget as a flat list of top-level rows: TListItem maps
 * sub-item i to column i + 1 and finds its index from its tree. TListView builds columns and rows,
 * recognises its own rows by item type through ItemOf, and forwards header clicks, double clicks
 * and selection changes to the On* callbacks inside Guarded. AlphaSort sorts a copy of the rows,
 * then puts the same row objects back with sorting_ set, so SelectionChanged stays silent while
 * the selection and current row are restored.
 */
#include "platform/vcl/list_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <algorithm>
#include <set>

#include "platform/vcl/window_helpers.h"

namespace vcl {

TListItem::TListItem() : QTreeWidgetItem(Type) {}

// Column 0 holds the caption, so sub-item 0 reads column 1; a negative index gives an empty string
// instead of reaching the caption.
QString TListItem::SubItem(int i) const { return i < 0 ? QString() : text(i + 1); }

void TListItem::SetSubItem(int i, const QString& text) {
    if (i >= 0) setText(i + 1, text);
}

int TListItem::Index() const {
    const QTreeWidget* tree = treeWidget();
    // A row not yet added, or taken out of its tree, has no treeWidget and gives -1.
    return tree ? tree->indexOfTopLevelItem(const_cast<TListItem*>(this)) : -1;
}

void TListItem::MakeVisible() {
    if (QTreeWidget* tree = treeWidget()) tree->scrollToItem(this);
}

TListView* TListItem::ListView() const { return qobject_cast<TListView*>(treeWidget()); }

TListView::TListView(QWidget* parent) : QTreeWidget(parent) {
    // Starts with no columns, so the first AddColumn makes column 0.
    setColumnCount(0);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    // Sorting is off, so a header click only reports the clicked section's index to OnColumnClick.
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (OnColumnClick) Guarded([this, column] { OnColumnClick(this, column); });
    });
    // Selection changes from the user and from code alike reach SelectionChanged, which turns them
    // into OnSelectItem.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TListView::SelectionChanged);
}

TListView::~TListView() = default;

void TListView::AddColumn(const QString& caption, int width) {
    // The new column's index is the old count: with two columns, a new one becomes column 2.
    const int column = columnCount();
    setColumnCount(column + 1);
    QTreeWidgetItem* head = headerItem();
    head->setText(column, caption);
    if (width < 0) {
        header()->setSectionResizeMode(column, QHeaderView::Stretch);
    } else {
        header()->setSectionResizeMode(column, QHeaderView::Fixed);
        header()->resizeSection(column, width);
    }
}

TListItem* TListView::Add() {
    auto* item = new TListItem();
    // Rows are selectable but not editable; with check boxes on, an explicit Unchecked state is
    // set because Qt draws the box only once a check state exists.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled |
                   (checkboxes_ ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
    if (checkboxes_) item->setCheckState(0, Qt::Unchecked);
    addTopLevelItem(item);
    return item;
}

void TListView::Clear() { clear(); }

TListItem* TListView::Item(int index) const {
    if (index < 0 || index >= topLevelItemCount()) return nullptr;
    // ItemOf gives null for an item of another type, so Item can be null even for an index in
    // range.
    return ItemOf(topLevelItem(index));
}

std::vector<TListItem*> TListView::Items() const {
    std::vector<TListItem*> rows;
    rows.reserve(static_cast<std::size_t>(topLevelItemCount()));
    for (int i = 0; i < topLevelItemCount(); ++i) rows.push_back(ItemOf(topLevelItem(i)));
    return rows;
}

TListItem* TListView::Selected() const {
    // Items that are not TListItem rows are skipped.
    for (QTreeWidgetItem* item : selectedItems())
        if (TListItem* row = ItemOf(item)) return row;
    return nullptr;
}

void TListView::SetSelected(TListItem* item) {
    // Null, or a row of another list, clears the selection instead of selecting.
    if (!item || item->treeWidget() != this) {
        clearSelection();
        return;
    }
    // ClearAndSelect drops the previous selection and selects the whole row, which fires
    // selectionChanged and so OnSelectItem.
    setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TListView::AlphaSort() {
    if (!OnCompare) return;
    std::vector<TListItem*> rows = Items();
    // Ordered on a copy: a failing compare leaves the list as it was.
    std::stable_sort(rows.begin(), rows.end(), [this](TListItem* a, TListItem* b) {
        // compare starts at 0, so a handler that leaves it untouched counts the pair as equal and
        // stable_sort keeps their order.
        int compare = 0;
        OnCompare(this, a, b, 0, compare);
        return compare < 0;
    });
    // Selected and current rows are kept as row objects because taking the rows out of the tree
    // clears both.
    TListItem* selected = Selected();
    TListItem* current = ItemOf(currentItem());
    // sorting_ keeps SelectionChanged silent while rows are removed, re-added and reselected, so a
    // sort raises no OnSelectItem.
    sorting_ = true;
    // The same row objects go back in their new order.
    invisibleRootItem()->takeChildren();
    QList<QTreeWidgetItem*> ordered;
    ordered.reserve(static_cast<qsizetype>(rows.size()));
    for (TListItem* row : rows) ordered.append(row);
    addTopLevelItems(ordered);
    // NoUpdate moves the current index without touching the selection, which the next line
    // restores on its own.
    if (current)
        selectionModel()->setCurrentIndex(indexFromItem(current), QItemSelectionModel::NoUpdate);
    if (selected) selected->setSelected(true);
    sorting_ = false;
}

TListItem* TListView::ItemOf(QTreeWidgetItem* item) {
    // Items made with another type give null, so the static_cast is only taken for rows made by
    // Add.
    return item && item->type() == TListItem::Type ? static_cast<TListItem*>(item) : nullptr;
}

void TListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt's own double-click handling runs first; OnDblClick then fires for any button, over empty
    // space too.
    QTreeWidget::mouseDoubleClickEvent(event);
    if (OnDblClick) Guarded([this] { OnDblClick(this); });
}

void TListView::SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    // Silent while AlphaSort reorders the rows, and when no handler is set.
    if (sorting_ || !OnSelectItem) return;
    // A set gives each row once, in ascending order, however the ranges overlap.
    auto rowsOf = [](const QItemSelection& selection) {
        std::set<int> rows;
        for (const QItemSelectionRange& range : selection)
            for (int r = range.top(); r <= range.bottom(); ++r) rows.insert(r);
        return rows;
    };
    // Rows are resolved to items before any handler runs, against the list as it stood when the
    // selection changed.
    std::vector<std::pair<TListItem*, bool>> events;
    // Deselected rows come first: a move from row 1 to row 3 gives (row 1, false) then (row 3,
    // true).
    for (int r : rowsOf(deselected))
        if (TListItem* row = Item(r)) events.emplace_back(row, false);
    for (int r : rowsOf(selected))
        if (TListItem* row = Item(r)) events.emplace_back(row, true);
    for (const auto& [row, on] : events)
        Guarded([&, row = row, on = on] { OnSelectItem(this, row, on); });
}

}  // namespace vcl
