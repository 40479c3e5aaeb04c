/*
 * Opens one X connection for the whole process, only on first need. It opens nothing when the Qt
 * platform is offscreen or minimal or DISPLAY is unset or empty, and a failed open is tried again
 * on the next call.
 */
#include "platform/win/x_connection.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

namespace win {

namespace {

bool OnAnXDisplay() {
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    // These are prefix matches, so a value with arguments after the platform name still counts.
    if (qpa && (std::strncmp(qpa, "offscreen", 9) == 0 || std::strncmp(qpa, "minimal", 7) == 0))
        return false;
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

}  // namespace

_XDisplay* OwnXDisplay() {
    static Display* display = nullptr;
    if (!display && OnAnXDisplay()) display = XOpenDisplay(nullptr);
    return display;
}

}  // namespace win
