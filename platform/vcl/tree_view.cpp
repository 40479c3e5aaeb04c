/*
 * Implements the VCL tree view over a single-column QTreeWidget whose nodes NodeDelegate paints
 * and measures. One geometry serves painting, sizing and hit tests: within a node's row, a
 * state-image slot (present only when StateIndex picks a non-null image) is followed by the label,
 * sized in the font OnCustomDrawItem chooses. TTreeNode answers index and rectangle questions
 * through its TTreeView, and absolute indices follow pre-order over all nodes, collapsed ones
 * included. Mouse events become OnClick and OnDblClick, with the event position held in eventPos_
 * for CursorPos while a handler runs.
 */
#include "platform/vcl/tree_view.h"

#include <QCursor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidgetItemIterator>
#include <algorithm>

#include "platform/vcl/window_helpers.h"

namespace vcl {

namespace {

// Draws a node as the Windows tree does: state image, then the label, only the label
// highlighted when selected.
class NodeDelegate : public QStyledItemDelegate {
  public:
    explicit NodeDelegate(TTreeView* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Items of another type are not painted at all, not even by the base delegate.
        const TTreeNode* node = TTreeView::NodeOf(view_->itemFromIndex(index));
        if (!node) return;
        painter->save();
        const QRect row = option.rect;
        if (view_->DrawsStateImage(node)) {
            // DrawsStateImage has checked that the index is in range and the pixmap is not null.
            const QPixmap& image = view_->StateImages()[node->StateIndex()];
            const QRect slot = view_->StateSlot(node, row);
            // deviceIndependentSize divides by the device pixel ratio, so a 32-px pixmap at ratio
            // 2 is centred as 16 px.
            const QSize size = image.deviceIndependentSize().toSize();
            painter->drawPixmap(slot.left() + (slot.width() - size.width()) / 2,
                                slot.top() + (slot.height() - size.height()) / 2, image);
        }
        const QFont font = view_->NodeFont(node);
        const QRect label = view_->LabelRect(node, row);
        const bool selected = option.state & QStyle::State_Selected;
        // The selection stays visible without focus, in the inactive colours.
        const QPalette::ColorGroup group =
            view_->hasFocus() ? QPalette::Active : QPalette::Inactive;
        if (selected) painter->fillRect(label, option.palette.brush(group, QPalette::Highlight));
        painter->setFont(font);
        painter->setPen(
            option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        // LabelRect adds kLabelPadding on both sides of the text width, so text indented by one
        // padding still fits.
        painter->drawText(label.adjusted(TTreeView::kLabelPadding, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, node->Text());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const TTreeNode* node = TTreeView::NodeOf(view_->itemFromIndex(index));
        if (!node) return QStyledItemDelegate::sizeHint(option, index);
        // A row starting at x = 0 makes the width run to the label's end: slot width + text width
        // + 2 * kLabelPadding; every row is RowHeight() tall whatever the node's font.
        const QRect label = view_->LabelRect(node, QRect(0, 0, 0, view_->RowHeight()));
        return {label.right() + 1, view_->RowHeight()};
    }

  private:
    TTreeView* view_;
};

}  // namespace

// ---- TTreeNode ----

TTreeNode::TTreeNode(const QString& text) : QTreeWidgetItem(Type) {
    setText(0, text);
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);  // read-only: no label editing
}

void TTreeNode::SetStateIndex(int index) {
    // An unchanged index does nothing; a change calls emitDataChanged so the view repaints and
    // remeasures the node.
    if (index == stateIndex_) return;
    stateIndex_ = index;
    emitDataChanged();
}

TTreeNode* TTreeNode::Item(int index) const {
    return index >= 0 && index < childCount() ? TTreeView::NodeOf(child(index)) : nullptr;
}

TTreeNode* TTreeNode::Parent() const { return TTreeView::NodeOf(parent()); }

// Top-level nodes are level 0; each step up to a parent adds one.
int TTreeNode::Level() const {
    int level = 0;
    for (const QTreeWidgetItem* p = parent(); p; p = p->parent()) ++level;
    return level;
}

int TTreeNode::AbsoluteIndex() const {
    const TTreeView* tree = TreeView();
    if (!tree) return -1;
    // Walks the whole tree on each call, so the cost grows with the node count.
    const std::vector<TTreeNode*> nodes = tree->Nodes();
    const auto it = std::find(nodes.begin(), nodes.end(), this);
    return it == nodes.end() ? -1 : static_cast<int>(it - nodes.begin());
}

void TTreeNode::Expand(bool recurse) {
    setExpanded(true);
    if (recurse)
        for (int i = 0; i < childCount(); ++i)
            if (TTreeNode* c = Item(i)) c->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
    setExpanded(false);
    if (recurse)
        for (int i = 0; i < childCount(); ++i)
            if (TTreeNode* c = Item(i)) c->Collapse(true);
}

void TTreeNode::MakeVisible() {
    // Ancestors are expanded first so the node has a row in the view before scrollToItem.
    for (QTreeWidgetItem* p = parent(); p; p = p->parent()) p->setExpanded(true);
    if (TTreeView* tree = TreeView()) tree->scrollToItem(this);
}

QRect TTreeNode::DisplayRect(bool textOnly) const {
    const TTreeView* tree = TreeView();
    if (!tree) return {};
    const QRect row = tree->visualItemRect(this);
    // A node without a visible row, such as one inside a collapsed parent, gives an empty
    // rectangle even for textOnly.
    if (row.isEmpty() || !textOnly) return row;
    return tree->LabelRect(this, row);
}

QRect TTreeNode::StateIconRect() const {
    const TTreeView* tree = TreeView();
    // Empty when the node draws no state image or has no visible row.
    if (!tree || !tree->DrawsStateImage(this)) return {};
    const QRect row = tree->visualItemRect(this);
    return row.isEmpty() ? QRect() : tree->StateSlot(this, row);
}

TTreeView* TTreeNode::TreeView() const { return qobject_cast<TTreeView*>(treeWidget()); }

// ---- TTreeView ----

TTreeView::TTreeView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    // The delegate takes its geometry from this view, so what is painted matches what
    // GetHitTestInfoAt reports.
    setItemDelegate(new NodeDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setRootIsDecorated(true);
    setExpandsOnDoubleClick(true);
    setIndentation(19);
}

TTreeView::~TTreeView() = default;

TTreeNode* TTreeView::NodeOf(QTreeWidgetItem* item) {
    return item && item->type() == TTreeNode::Type ? static_cast<TTreeNode*>(item) : nullptr;
}

TTreeNode* TTreeView::AddChild(TTreeNode* parent, const QString& text) {
    auto* node = new TTreeNode(text);
    // A null parent makes a top-level node.
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    return node;
}

// Calls do not nest: after two BeginUpdate calls, the first EndUpdate turns painting back on.
void TTreeView::BeginUpdate() { setUpdatesEnabled(false); }

void TTreeView::EndUpdate() { setUpdatesEnabled(true); }

std::vector<TTreeNode*> TTreeView::Nodes() const {
    std::vector<TTreeNode*> nodes;
    // The iterator walks pre-order through collapsed nodes too: the VCL's index order.
    for (QTreeWidgetItemIterator it(const_cast<TTreeView*>(this)); *it; ++it)
        if (TTreeNode* node = NodeOf(*it)) nodes.push_back(node);
    return nodes;
}

int TTreeView::Count() const {
    int count = 0;
    // Counts every item, including any that is not a TTreeNode, so it can exceed Nodes().size().
    for (QTreeWidgetItemIterator it(const_cast<TTreeView*>(this)); *it; ++it) ++count;
    return count;
}

// Pre-order: Item(0) is the first top-level node and Item(1) its first child if it has one,
// collapsed or not.
TTreeNode* TTreeView::Item(int absoluteIndex) const {
    if (absoluteIndex < 0) return nullptr;
    int i = 0;
    for (QTreeWidgetItemIterator it(const_cast<TTreeView*>(this)); *it; ++it, ++i)
        if (i == absoluteIndex) return NodeOf(*it);
    return nullptr;
}

TTreeNode* TTreeView::Selected() const {
    const QList<QTreeWidgetItem*> items = selectedItems();
    return items.isEmpty() ? nullptr : NodeOf(items.first());
}

void TTreeView::SetSelected(TTreeNode* node) {
    if (!node) {
        // The current item is dropped too, so currentItem() is null afterwards.
        clearSelection();
        setCurrentItem(nullptr);
        return;
    }
    setCurrentItem(node);
    node->setSelected(true);
}

TTreeNode* TTreeView::GetNodeAt(int x, int y) const {
    // itemAt works in viewport coordinates; points outside the viewport give null.
    if (!viewport()->rect().contains(x, y)) return nullptr;
    return NodeOf(itemAt(x, y));
}

THitTests TTreeView::GetHitTestInfoAt(int x, int y) const {
    const QRect client = viewport()->rect();
    THitTests outside = 0;
    // Outside flags combine: a point above and left of the viewport gives htAbove | htToLeft.
    if (y < client.top()) outside |= htAbove;
    if (y > client.bottom()) outside |= htBelow;
    if (x < client.left()) outside |= htToLeft;
    if (x > client.right()) outside |= htToRight;
    if (outside) return outside;

    const TTreeNode* node = NodeOf(itemAt(x, y));
    // Inside the viewport but below the last row.
    if (!node) return htNowhere;
    const QRect row = visualItemRect(node);
    // With indentation 19 and a row starting at x = 38, x from 19 to 37 is the button for a node
    // with children, below 19 plain indent.
    if (x < row.left()) {
        // The last indent step before a node holds its expand button.
        return node->HasChildren() && x >= row.left() - indentation() ? htOnButton : htOnIndent;
    }
    if (DrawsStateImage(node) && StateSlot(node, row).contains(x, y))
        return htOnItem | htOnStateIcon;
    const QRect label = LabelRect(node, row);
    // label.right() is inclusive, so the label's last pixel still counts as on the label.
    if (x <= label.right()) return htOnItem | htOnLabel;
    return htOnRight;
}

void TTreeView::SetStateImages(const QList<QPixmap>& images) {
    stateImages_ = images;
    // Which nodes draw an image decides where labels start and how wide rows are, so rows are laid
    // out again and repainted.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

bool TTreeView::DrawsStateImage(const TTreeNode* node) const {
    const int index = node->StateIndex();
    // Index 0 draws nothing, and so do an index past the list and a null pixmap.
    return index > 0 && index < stateImages_.size() && !stateImages_[index].isNull();
}

QRect TTreeView::StateSlot(const TTreeNode* node, const QRect& row) const {
    // Zero width when no image is drawn, so the label starts at the row's left edge.
    if (!DrawsStateImage(node)) return {row.left(), row.top(), 0, row.height()};
    return {row.left(), row.top(), kStateSlotWidth, row.height()};
}

QRect TTreeView::LabelRect(const TTreeNode* node, const QRect& row) const {
    const QRect slot = StateSlot(node, row);
    const int textWidth = QFontMetrics(NodeFont(node)).horizontalAdvance(node->Text());
    // For 50-px text the label is 50 + 2 * kLabelPadding wide, measured in the node's own font.
    return {slot.left() + slot.width(), row.top(), textWidth + 2 * kLabelPadding, row.height()};
}

int TTreeView::RowHeight() const {
    QFont bold = font();
    // Measured in bold so a node that OnCustomDrawItem makes bold still fits; kStateSlotWidth is
    // the least height, keeping room for a state image.
    bold.setBold(true);
    return std::max(kStateSlotWidth, QFontMetrics(bold).height() + 2);
}

QFont TTreeView::NodeFont(const TTreeNode* node) const {
    QFont f = font();
    // f starts as the view's font for each node; the handler runs on every paint, size hint and
    // hit test that measures a label.
    if (OnCustomDrawItem) {
        try {
            OnCustomDrawItem(const_cast<TTreeView*>(this), const_cast<TTreeNode*>(node), f);
        } catch (...) {
            // Runs while painting, where no message box may open: draw in the plain font.
            f = font();
        }
    }
    return f;
}

QPoint TTreeView::CursorPos() const {
    // While OnClick or OnDblClick runs, the position of the event that raised it; otherwise the
    // live cursor in viewport coordinates.
    if (eventPos_) return *eventPos_;
    return viewport()->mapFromGlobal(QCursor::pos());
}

void TTreeView::mousePressEvent(QMouseEvent* event) {
    // A new press ends a swallow left over from an earlier double click, so its release can be a
    // click.
    swallowRelease_ = false;
    QTreeWidget::mousePressEvent(event);
}

void TTreeView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // Qt sends one more release after a double click; swallowing it keeps the double click from
    // also raising OnClick.
    if (swallowRelease_) {
        swallowRelease_ = false;
        return;
    }
    if (!OnClick) return;
    eventPos_ = event->position().toPoint();
    Guarded([this] { OnClick(this); });
    // Cleared after the handler so CursorPos falls back to the live cursor.
    eventPos_.reset();
}

void TTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidget::mouseDoubleClickEvent(event);
    // The base handler, with expandsOnDoubleClick, may already have toggled the node's expansion.
    if (event->button() != Qt::LeftButton) return;
    // Set even without a handler, so the following release never becomes a click.
    swallowRelease_ = true;
    if (!OnDblClick) return;
    eventPos_ = event->position().toPoint();
    Guarded([this] { OnDblClick(this); });
    eventPos_.reset();
}

}  // namespace vcl
