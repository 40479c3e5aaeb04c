#include "info/item_info_panel.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "info/core/item_info.h"
#include "info/item_browser.h"
#include "platform/vcl/application.h"
#include "platform/vcl/window_helpers.h"
#include "platform/win/async_key_state.h"

namespace info {
namespace {

const char* const kCloseBoxStyle = "background: black; color: rgb(128,128,128);";
const char* const kCloseBoxHotStyle = "background: rgb(50,50,50); color: rgb(128,128,128);";

constexpr int kVkTab = 9;

bool IsTab(const QKeyEvent* key) {
    return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
}

}  // namespace

ItemInfoPanel::ItemInfoPanel(QObject* owner, QWidget* panel, QLabel* titleBar, QWidget* closeBox)
    : QObject(owner), panel_(panel), titleBar_(titleBar), closeBox_(closeBox) {
    // The owner's tests find the hooks by this name.
    setObjectName("ItemInfoHooks");
    browser_ = CreateWebBrowser(panel_);
    browser_->setObjectName("WebBrowser1");
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    titleBar_->setFixedHeight(32);
    layout->addWidget(titleBar_);
    layout->addWidget(browser_, 1);
    // The close box keeps to the title bar's right edge, 9 from the top and 10 from the right.
    auto* bar = new QHBoxLayout(titleBar_);
    bar->setContentsMargins(0, 9, 10, 0);
    bar->addStretch(1);
    closeBox_->setFixedSize(23, 17);
    bar->addWidget(closeBox_, 0, Qt::AlignTop);
    closeBox_->setStyleSheet(kCloseBoxStyle);

    // One filter on the application sees the title bar's and close box's events as well.
    qApp->installEventFilter(this);
}

// Qt drops a deleted filter from the application's list.
ItemInfoPanel::~ItemInfoPanel() = default;

void ItemInfoPanel::Place() {
    const QWidget* client = panel_->parentWidget();
    const PanelGeometry g = PanelPlacement(client->width(), client->height());
    panel_->setGeometry(g.Left, g.Top, g.Width, g.Height);
}

void ItemInfoPanel::ShowPage(const QString& caption, const QString& url) {
    titleBar_->setText(caption);
    Place();
    panel_->show();
    panel_->raise();
    browser_->Navigate(url);
}

void ItemInfoPanel::Panel3Click() { panel_->hide(); }
void ItemInfoPanel::Panel3MouseEnter() { closeBox_->setStyleSheet(kCloseBoxHotStyle); }
void ItemInfoPanel::Panel3MouseLeave() { closeBox_->setStyleSheet(kCloseBoxStyle); }

void ItemInfoPanel::Panel2MouseDown(Qt::MouseButton, int X, int Y) {
    PanelDragging = true;
    titleBar_->grabMouse();
    PanelDragStart = QPoint(X, Y);
}

void ItemInfoPanel::Panel2MouseMove(int X, int Y) {
    if (!PanelDragging) return;
    panel_->move(panel_->x() + X - PanelDragStart.x(), panel_->y() + Y - PanelDragStart.y());
}

void ItemInfoPanel::Panel2MouseUp(Qt::MouseButton, int, int) {
    PanelDragging = false;
    titleBar_->releaseMouse();
}

void ItemInfoPanel::ApplicationEvents1Message(QObject* Receiver, QEvent* Msg, bool& Handled) {
    const QEvent::Type type = Msg->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::MouseButtonRelease)
        return;
    // A key or mouse event reaches the window first and then its widget: the widget's
    // delivery is the message. The toolkit's own list says which receivers are widgets, since
    // some of the browser engine's objects carry no type information to cast them by.
    const QWidgetList widgets = QApplication::allWidgets();
    const auto found = std::find(widgets.cbegin(), widgets.cend(), Receiver);
    if (found == widgets.cend()) return;
    QWidget* const widget = *found;
    switch (type) {
        case QEvent::KeyPress:
            if (IsTab(static_cast<QKeyEvent*>(Msg)) && panel_->isHidden()) {
                if (OnShowOwnedItems) OnShowOwnedItems();
                Handled = true;
            }
            break;
        case QEvent::KeyRelease: {
            // X11 sends a release before every repeated press, and the toolkit marks it as a
            // repeat only when the press has already arrived: a key still down is held.
            auto* key = static_cast<QKeyEvent*>(Msg);
            if (IsTab(key) && !key->isAutoRepeat() && win::GetAsyncKeyState(kVkTab) >= 0)
                panel_->hide();
            break;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(Msg)->button() == Qt::RightButton &&
                browser_->Holds(widget))
                Handled = true;
            break;
        default:
            break;
    }
}

bool ItemInfoPanel::eventFilter(QObject* watched, QEvent* event) {
    bool handled = false;
    vcl::Guarded([&] { handled = Dispatch(watched, event); });
    return handled;
}

bool ItemInfoPanel::Dispatch(QObject* watched, QEvent* event) {
    if (watched == titleBar_) return TitleBar(event);
    if (watched == closeBox_) return CloseBox(event);
    bool handled = false;
    ApplicationEvents1Message(watched, event, handled);
    return handled;
}

bool ItemInfoPanel::TitleBar(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(event);
            const QPoint p = m->position().toPoint();
            Panel2MouseDown(m->button(), p.x(), p.y());
            return true;
        }
        case QEvent::MouseMove: {
            const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
            Panel2MouseMove(p.x(), p.y());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(event);
            const QPoint p = m->position().toPoint();
            Panel2MouseUp(m->button(), p.x(), p.y());
            return true;
        }
        default:
            return false;
    }
}

bool ItemInfoPanel::CloseBox(QEvent* event) {
    switch (event->type()) {
        case QEvent::Enter:
            Panel3MouseEnter();
            return false;
        case QEvent::Leave:
            Panel3MouseLeave();
            return false;
        case QEvent::MouseButtonPress:
            // Kept here, so the title bar does not start a drag under the close box.
            return true;
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() == Qt::LeftButton &&
                closeBox_->rect().contains(m->position().toPoint()))
                Panel3Click();
            return true;
        }
        default:
            return false;
    }
}

}  // namespace info
