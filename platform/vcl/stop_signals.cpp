#include "platform/vcl/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <atomic>
#include <cerrno>

namespace vcl {
namespace {

int wakeRead = -1;
int wakeWrite = -1;
// Lock-free, so the handler may set it.
std::atomic<bool> signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int) {
    const int saved = errno;
    signalled.store(true);
    const char byte = 1;
    // Non-blocking: a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &byte, 1);
    errno = saved;
}

}  // namespace

void CloseOnStopSignals(QWidget* mainWindow) {
    if (wakeRead >= 0 || !mainWindow) return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    wakeRead = fds[0];
    wakeWrite = fds[1];

    auto* notifier = new QSocketNotifier(wakeRead, QSocketNotifier::Read, mainWindow);
    QObject::connect(notifier, &QSocketNotifier::activated, mainWindow, [notifier, mainWindow] {
        char buf[64];
        while (::read(wakeRead, buf, sizeof buf) > 0) {
        }
        notifier->setEnabled(false);  // once
        // Whatever other windows or dialogs are open, the program ends with its main window.
        if (mainWindow->close()) {
            QCoreApplication::quit();
        } else {
            signalled.store(false);
            notifier->setEnabled(true);
        }
    });

    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

bool StopSignalled() { return signalled.load(); }

int StopSignalFd() { return wakeRead; }

}  // namespace vcl
