#include "platform/vcl/window_helpers.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QWidget>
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

void ShowOrRaise(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace vcl
