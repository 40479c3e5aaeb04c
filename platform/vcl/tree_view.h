#pragma once
// A VCL-style tree view over QTreeWidget: nodes in index order, a state image per node drawn
// before its label, a hit test that tells the state icon from the label, and OnClick,
// OnDblClick and OnCustomDrawItem events as the VCL raises them.

#include <QFont>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <functional>
#include <optional>
#include <vector>

namespace vcl {

// VCL's THitTest values as bits; GetHitTestInfoAt returns a set of them (THitTests).
enum THitTest : unsigned {
    htAbove = 1u << 0,
    htBelow = 1u << 1,
    htNowhere = 1u << 2,
    htOnItem = 1u << 3,
    htOnButton = 1u << 4,
    htOnIcon = 1u << 5,
    htOnIndent = 1u << 6,
    htOnLabel = 1u << 7,
    htOnRight = 1u << 8,
    htOnStateIcon = 1u << 9,
    htToLeft = 1u << 10,
    htToRight = 1u << 11,
};
using THitTests = unsigned;

class TTreeView;

class TTreeNode : public QTreeWidgetItem {
  public:
    static constexpr int Type = QTreeWidgetItem::UserType + 19;

    QString Text() const { return text(0); }
    void SetText(const QString& text) { setText(0, text); }

    // Index into the tree's state images; 0 or less (or past the list) draws none, as on
    // Windows, where state image 0 means "no state image".
    int StateIndex() const { return stateIndex_; }
    void SetStateIndex(int index);

    bool HasChildren() const { return childCount() > 0; }
    int Count() const { return childCount(); }
    TTreeNode* Item(int index) const;
    TTreeNode* Parent() const;
    int Level() const;
    // Position in the tree's index order (top to bottom as if every node were expanded).
    int AbsoluteIndex() const;

    bool Expanded() const { return isExpanded(); }
    void Expand(bool recurse);
    void Collapse(bool recurse);
    // Expands the node's ancestors and scrolls the tree to it.
    void MakeVisible();
    bool Selected() const { return isSelected(); }

    // In the tree's client (viewport) coordinates; empty while the node is hidden in a
    // collapsed group. textOnly: the label alone, else the whole row right of the indent.
    QRect DisplayRect(bool textOnly) const;
    QRect StateIconRect() const;

    TTreeView* TreeView() const;

  private:
    friend class TTreeView;
    explicit TTreeNode(const QString& text);
    int stateIndex_ = -1;
};

class TTreeView : public QTreeWidget {
    Q_OBJECT
  public:
    explicit TTreeView(QWidget* parent = nullptr);
    ~TTreeView() override;

    // Adds a node as the last child of parent; a null parent adds it at the end of the top level.
    TTreeNode* AddChild(TTreeNode* parent, const QString& text);
    void Clear() { clear(); }
    // Painting stays off between the two (VCL's Items->BeginUpdate/EndUpdate).
    void BeginUpdate();
    void EndUpdate();

    // All nodes in index order, and the count of them.
    std::vector<TTreeNode*> Nodes() const;
    int Count() const;
    TTreeNode* Item(int absoluteIndex) const;  // null when out of range

    TTreeNode* Selected() const;
    void SetSelected(TTreeNode* node);  // null clears the selection

    TTreeNode* GetNodeAt(int x, int y) const;
    THitTests GetHitTestInfoAt(int x, int y) const;

    // The state images (the VCL's StateImages image list); StateIndex i draws images[i].
    void SetStateImages(const QList<QPixmap>& images);
    const QList<QPixmap>& StateImages() const { return stateImages_; }

    // The mouse cursor's position in client coordinates. While OnClick or OnDblClick runs from a
    // mouse event, that event's position (where the cursor was); otherwise the cursor's.
    QPoint CursorPos() const;

    // The font a node is drawn in: the tree's font as OnCustomDrawItem leaves it.
    QFont NodeFont(const TTreeNode* node) const;

    // Raised after a left click has been handled (selection done), anywhere in the client area,
    // once per click; the second click of a double click raises OnDblClick only.
    std::function<void(QObject* sender)> OnClick;
    std::function<void(QObject* sender)> OnDblClick;
    // Before a node is drawn: may change the font it is drawn (and measured) in.
    std::function<void(TTreeView* sender, TTreeNode* node, QFont& font)> OnCustomDrawItem;

    static TTreeNode* NodeOf(QTreeWidgetItem* item);

    // Row geometry shared by painting and the hit test.
    static constexpr int kStateSlotWidth = 16;
    static constexpr int kLabelPadding = 2;
    bool DrawsStateImage(const TTreeNode* node) const;
    QRect StateSlot(const TTreeNode* node, const QRect& row) const;
    QRect LabelRect(const TTreeNode* node, const QRect& row) const;
    int RowHeight() const;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    QList<QPixmap> stateImages_;
    std::optional<QPoint> eventPos_;
    bool swallowRelease_ = false;
};

}  // namespace vcl
