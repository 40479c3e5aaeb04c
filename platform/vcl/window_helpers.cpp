#include "platform/vcl/window_helpers.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "platform/vcl/application.h"

namespace vcl {

void Guarded(const std::function<void()>& handler) { Application().Guard(handler); }

namespace {

// The signal's own arguments are not passed on: the handlers read the control.
template <class Control, class Signal>
void Wire(Control* control, Signal signal, QObject* receiver,
          std::function<void(QObject*)> handler) {
    QObject::connect(control, signal, receiver, [control, handler = std::move(handler)] {
        Guarded([&] { handler(control); });
    });
}

}  // namespace

void OnClick(QAbstractButton* button, QObject* receiver, std::function<void(QObject*)> handler) {
    Wire(button, &QAbstractButton::clicked, receiver, std::move(handler));
}

void OnChange(QLineEdit* edit, QObject* receiver, std::function<void(QObject*)> handler) {
    Wire(edit, &QLineEdit::textChanged, receiver, std::move(handler));
}

void OnChange(QComboBox* list, QObject* receiver, std::function<void(QObject*)> handler) {
    Wire(list, &QComboBox::currentIndexChanged, receiver, std::move(handler));
}

void OnChange(QCheckBox* box, QObject* receiver, std::function<void(QObject*)> handler) {
    Wire(box, &QCheckBox::toggled, receiver, std::move(handler));
}

void AsToolWindow(QDialog* dialog) {
    dialog->setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->setFixedSize(dialog->size());
}

void CentreOnOwner(QWidget* window) { CentreOn(window, window->parentWidget()); }

void PlaceClearOfMenu(QWidget* window, const QWidget* owner) {
    if (!owner || owner == window) return CentreOn(window, owner);
    const QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) return CentreOn(window, owner);
    const QRect area = screen->availableGeometry();
    const QRect ownerFrame = owner->frameGeometry();
    // The frame around the window's inside: its own once framed, else as the owner's.
    const QWidget* framed = window->frameGeometry() != window->geometry() ? window : owner;
    const QRect f = framed->frameGeometry(), g = framed->geometry();
    const int width = window->width() + (g.left() - f.left()) + (f.right() - g.right());
    const int height = window->height() + (g.top() - f.top()) + (f.bottom() - g.bottom());

    // A window not framed yet is placed by its inside: the window manager adds the frame
    // around it.
    const QPoint inside =
        framed == window ? QPoint() : QPoint(g.left() - f.left(), g.top() - f.top());
    QPoint at;
    if (ownerFrame.right() + width <= area.right()) {
        at = {ownerFrame.right() + 1, ownerFrame.top()};
    } else if (ownerFrame.left() - width >= area.left()) {
        at = {ownerFrame.left() - width, ownerFrame.top()};
    } else {
        // The owner's inside starts below its caption; a main window's menu bar is on top.
        int top = owner->mapToGlobal(QPoint(0, 0)).y();
        if (const auto* main = qobject_cast<const QMainWindow*>(owner))
            if (const QWidget* menu = main->menuWidget(); menu && menu->isVisible())
                top = menu->mapToGlobal(QPoint(0, menu->height())).y();
        const int left = ownerFrame.center().x() - width / 2;
        at = {std::clamp(left, area.left(), std::max(area.left(), area.right() + 1 - width)), top};
        window->move(at + inside);
        return;
    }
    // Beside the owner: level with it, inside the screen from top to bottom where it fits.
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height)));
    window->move(at + inside);
}

void RaiseOwnedWindows(const QWidget* owner) {
    if (!owner) return;
    for (QWidget* child : owner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow() && child->isVisible() &&
            !(child->windowType() == Qt::Popup || child->windowType() == Qt::ToolTip))
            child->raise();
}

void ShowOrRaise(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace vcl
