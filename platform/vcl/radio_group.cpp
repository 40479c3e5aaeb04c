#include "platform/vcl/radio_group.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <algorithm>

#include "platform/vcl/window_helpers.h"

namespace vcl {

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), group_(new QButtonGroup(this)) {
    group_->setExclusive(true);
    // The user's choice; the program's goes through SetItemIndex.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { Chosen(id); });
}

TRadioGroup::~TRadioGroup() = default;

void TRadioGroup::SetItems(const QStringList& captions) {
    for (QRadioButton* b : buttons_) {
        group_->removeButton(b);
        delete b;
    }
    buttons_.clear();
    index_ = -1;
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], this);
        b->setObjectName(objectName() + "Item" + QString::number(i));
        group_->addButton(b, i);
        buttons_.push_back(b);
        b->show();
    }
    Arrange();
}

void TRadioGroup::SetColumns(int columns) {
    columns_ = std::max(1, columns);
    Arrange();
}

QRadioButton* TRadioGroup::Button(int i) const {
    return i >= 0 && i < Count() ? buttons_[static_cast<std::size_t>(i)] : nullptr;
}

void TRadioGroup::SetItemIndex(int index) {
    if (index < 0 || index >= Count()) index = -1;
    if (index == index_) return;
    index_ = index;
    // An exclusive group cannot show none chosen while one of its buttons is checked.
    group_->setExclusive(false);
    for (int i = 0; i < Count(); ++i) buttons_[static_cast<std::size_t>(i)]->setChecked(i == index);
    group_->setExclusive(true);
    if (OnClick) OnClick(this);
}

void TRadioGroup::Chosen(int index) {
    if (index == index_) return;
    index_ = index;
    if (OnClick) Guarded([this] { OnClick(this); });
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    Arrange();
}

// As the VCL lays the items out: columns of equal width, rows of equal height filling the
// box below its caption, each button vertically centred in its row. The caption is the
// style's, which may stand taller than the font.
void TRadioGroup::Arrange() {
    if (buttons_.empty()) return;
    const int rows = (Count() + columns_ - 1) / columns_;
    const QFontMetrics fm(font());
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect caption =
        style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    const int top = std::max(fm.height(), caption.bottom() + 1);
    const int left = 8;
    const int columnWidth = std::max(1, (width() - 2 * left) / columns_);
    const int rowHeight = std::max(1, (height() - top - 4) / rows);
    const int buttonHeight = std::min(rowHeight, fm.height() + 4);
    for (int i = 0; i < Count(); ++i) {
        const int column = i / rows;
        const int row = i % rows;
        buttons_[static_cast<std::size_t>(i)]->setGeometry(
            left + column * columnWidth, top + row * rowHeight + (rowHeight - buttonHeight) / 2,
            columnWidth, buttonHeight);
    }
}

}  // namespace vcl
