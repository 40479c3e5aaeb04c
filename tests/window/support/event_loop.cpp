#include "support/event_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace window_support {

bool ProcessEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Short, so a test that waits often for a fast peer stays fast.
        QThread::usleep(200);
    }
    return true;
}

}  // namespace window_support
