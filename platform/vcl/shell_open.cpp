#include "platform/vcl/shell_open.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>

#include "platform/vcl/application.h"
#include "platform/win/win_process.h"

namespace vcl {
namespace {

void ShowFailure(const std::string& message) {
    Application().MessageBox(QString::fromStdString(message), "Error", MB_OK | MB_ICONERROR);
}

}  // namespace

void ShellOpen(const std::string& target) {
    std::string error;
    // The opener's report comes on another thread; boxes belong to the main thread.
    const auto later = [](const std::string& message) {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [message] { ShowFailure(message); }, Qt::QueuedConnection);
    };
    if (!win::ShellExecuteW_Open(target, &error, later)) ShowFailure(error);
}

}  // namespace vcl
