#include "platform/vcl/window_helpers.h"

#include <QDialog>
#include <QWidget>

#include "platform/vcl/application.h"

namespace vcl {

void Guarded(const std::function<void()>& handler) { Application().Guard(handler); }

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
