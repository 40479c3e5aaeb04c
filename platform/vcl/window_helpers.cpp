/*
 * Holds helpers shared by the host's windows. Guarded is the single place where exceptions thrown
 * from Qt signals and events are caught and handed to the application's exception display. Every
 * event wiring helper runs its handler through Guarded, with the control as sender. The rest
 * place, size or raise windows, and limit an edit by the UTF-8 size of its text.
 */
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
#include <QValidator>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <utility>

#include "platform/vcl/application.h"

namespace vcl {

void Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        Application().ShowException(e);
    } catch (...) {
        Application().ShowException(QString());
    }
}

namespace {

// The signal's own arguments are not passed on: the handlers read the control.
template <class Control, class Signal>
void Wire(Control* control, Signal signal, QObject* receiver,
          std::function<void(QObject*)> handler) {
    // The receiver is the connection's context, so Qt drops the connection when the receiver is
    // destroyed. The signal's arguments are ignored.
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
    // Fixes whatever size the dialog has now, so call it once the layout has set its size.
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
    // Borders come from frame minus inside. For a 300×200 window with 1-pixel sides, a 30-pixel
    // top and a 1-pixel bottom, the frame is 302×231.
    const int width = window->width() + (g.left() - f.left()) + (f.right() - g.right());
    const int height = window->height() + (g.top() - f.top()) + (f.bottom() - g.bottom());

    // A window not framed yet is placed by its inside: the window manager adds the frame
    // around it.
    const QPoint inside =
        framed == window ? QPoint() : QPoint(g.left() - f.left(), g.top() - f.top());
    QPoint at;
    // Owner frame right at 1500, width 302 and screen right at 1919: 1802 ≤ 1919, so the window
    // goes at x 1501.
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
        // The upper bound never falls below area.left(), so a window wider than the screen starts
        // at the screen's left edge. This branch places the window below the owner's menu with no
        // vertical clamp.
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
    // Only direct children are raised, in the order findChildren returns them.
    for (QWidget* child : owner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow() && child->isVisible() &&
            !(child->windowType() == Qt::Popup || child->windowType() == Qt::ToolTip))
            child->raise();
}

void ShowOrRaise(QWidget* window) {
    window->show();
    // Raising and activating after show brings a window that is already shown to the front and
    // gives it focus.
    window->raise();
    window->activateWindow();
}

namespace {

class Utf8BytesValidator : public QValidator {
  public:
    Utf8BytesValidator(std::size_t bytes, QObject* parent) : QValidator(parent), bytes_(bytes) {}
    State validate(QString& input, int&) const override {
        // No UTF-16 unit takes more than three bytes: only a long text needs counting.
        if (static_cast<std::size_t>(input.size()) * 3 <= bytes_) return Acceptable;
        // Invalid rejects the whole edit, so the previous text stays.
        return static_cast<std::size_t>(input.toUtf8().size()) <= bytes_ ? Acceptable : Invalid;
    }

  private:
    std::size_t bytes_;
};

}  // namespace

void LimitUtf8Bytes(QLineEdit* edit, std::size_t bytes) {
    // Each UTF-16 unit takes at least one byte, so more units than bytes can never fit. The count
    // is capped because setMaxLength takes an int.
    edit->setMaxLength(static_cast<int>(std::min<std::size_t>(bytes, INT_MAX)));
    // The validator is parented to the edit, so it is deleted with it.
    edit->setValidator(new Utf8BytesValidator(bytes, edit));
}

QString FromUtf8(const std::string& text) {
    // Passing the size keeps embedded NUL bytes and needs no terminator.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace vcl
