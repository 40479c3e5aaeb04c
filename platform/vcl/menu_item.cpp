#include "platform/vcl/menu_item.h"

#include <QMenu>
#include <QMenuBar>

#include "platform/vcl/window_helpers.h"

namespace vcl {

TMenuItem::TMenuItem(QAction* action) : QObject(action), action_(action) {
    connect(action_, &QAction::triggered, this, &TMenuItem::Triggered);
}

void TMenuItem::SetChecked(bool on) {
    const bool blocked = action_->blockSignals(true);
    action_->setChecked(on);
    action_->blockSignals(blocked);
}

void TMenuItem::Triggered() {
    if (action_->isCheckable()) SetChecked(!action_->isChecked());  // undo Qt's own toggle
    Click();
}

void TMenuItem::Click() {
    if (!OnClick) return;
    Guarded([this] { OnClick(this); });
}

namespace {
void FixMenu(QMenu* menu) {
    for (QAction* a : menu->actions()) {
        // A separator keeps no text: styles draw a separator's text as a section title.
        if (a->text() == "-") {
            a->setSeparator(true);
            a->setText(QString());
        }
        if (a->menu()) FixMenu(a->menu());
    }
}
}  // namespace

void MakeSeparators(QMenuBar* bar) {
    for (QAction* a : bar->actions())
        if (a->menu()) FixMenu(a->menu());
}

}  // namespace vcl
