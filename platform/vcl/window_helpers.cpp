#include "platform/vcl/window_helpers.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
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

namespace {

class Utf8BytesValidator : public QValidator {
  public:
    Utf8BytesValidator(std::size_t bytes, QObject* parent) : QValidator(parent), bytes_(bytes) {}
    State validate(QString& input, int&) const override {
        // No UTF-16 unit takes more than three bytes: only a long text needs counting.
        if (static_cast<std::size_t>(input.size()) * 3 <= bytes_) return Acceptable;
        return static_cast<std::size_t>(input.toUtf8().size()) <= bytes_ ? Acceptable : Invalid;
    }

  private:
    std::size_t bytes_;
};

}  // namespace

void LimitUtf8Bytes(QLineEdit* edit, std::size_t bytes) {
    edit->setMaxLength(static_cast<int>(std::min<std::size_t>(bytes, INT_MAX)));
    edit->setValidator(new Utf8BytesValidator(bytes, edit));
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace vcl
