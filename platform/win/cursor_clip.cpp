#include "platform/win/cursor_clip.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace win {

namespace {

struct ClipState {
    std::mutex mutex;
    std::optional<RECT> rect;
    Display* display = nullptr;  // our own connection: barriers live as long as it does
    PointerBarrier walls[4] = {};
    int wallCount = 0;
};

ClipState& State() {
    static ClipState s;
    return s;
}

bool OnADisplay() {
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if (qpa && (std::strncmp(qpa, "offscreen", 9) == 0 || std::strncmp(qpa, "minimal", 7) == 0))
        return false;
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

void TearDownWalls(ClipState& s) {
    if (!s.display) return;
    for (int i = 0; i < s.wallCount; ++i) XFixesDestroyPointerBarrier(s.display, s.walls[i]);
    s.wallCount = 0;
    XFlush(s.display);
}

bool BuildWalls(ClipState& s, const RECT& r) {
    if (!s.display) {
        s.display = XOpenDisplay(nullptr);
        if (!s.display) return false;
    }
    int event = 0, error = 0, major = 5, minor = 0;
    if (!XFixesQueryExtension(s.display, &event, &error) ||
        !XFixesQueryVersion(s.display, &major, &minor) || major < 5)
        return false;
    const Window root = DefaultRootWindow(s.display);
    const int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
    // The pointer starts inside, as with the Windows call.
    Window rootReturn, child;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (XQueryPointer(s.display, root, &rootReturn, &child, &x, &y, &wx, &wy, &mask) &&
        (x < l || x > rr || y < t || y > b))
        XWarpPointer(s.display, None, root, 0, 0, 0, 0, std::clamp(x, l, rr), std::clamp(y, t, b));
    s.walls[0] = XFixesCreatePointerBarrier(s.display, root, l, t, l, b + 1, 0, 0, nullptr);
    s.walls[1] = XFixesCreatePointerBarrier(s.display, root, rr + 1, t, rr + 1, b + 1, 0, 0, nullptr);
    s.walls[2] = XFixesCreatePointerBarrier(s.display, root, l, t, rr + 1, t, 0, 0, nullptr);
    s.walls[3] = XFixesCreatePointerBarrier(s.display, root, l, b + 1, rr + 1, b + 1, 0, 0, nullptr);
    s.wallCount = 4;
    XFlush(s.display);
    return true;
}

}  // namespace

bool ClipCursor(const RECT* rect) {
    ClipState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    TearDownWalls(s);
    if (!rect) {
        s.rect.reset();
        return true;
    }
    RECT r = *rect;
    if (r.right <= r.left) r.right = r.left + 1;
    if (r.bottom <= r.top) r.bottom = r.top + 1;
    s.rect = r;
    return OnADisplay() && BuildWalls(s, r);
}

std::optional<RECT> GetClipCursor() {
    ClipState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.rect;
}

}  // namespace win
