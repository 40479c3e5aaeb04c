#include "platform/win/cursor_clip.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <mutex>

#include "platform/win/x_connection.h"

namespace win {

namespace {

struct ClipState {
    std::mutex mutex;
    std::optional<RECT> rect;
    PointerBarrier walls[4] = {};
    int wallCount = 0;
    bool watching = false;  // raw motion of every device is selected on the root window
};

ClipState& State() {
    static ClipState s;
    return s;
}

bool HasXInput2(Display* d) {
    int opcode = 0, event = 0, error = 0, major = 2, minor = 0;
    return XQueryExtension(d, "XInputExtension", &opcode, &event, &error) &&
           XIQueryVersion(d, &major, &minor) == Success;
}

// Raw motion comes for every move of a device, also one that a wall did not stop.
void Watch(Display* d, bool on) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) XISetMask(bits, XI_RawMotion);
    XIEventMask mask;
    mask.deviceid = XIAllDevices;
    mask.mask_len = sizeof bits;
    mask.mask = bits;
    XISelectEvents(d, DefaultRootWindow(d), &mask, 1);
}

// r is never empty (ClipCursor widens it).
void ClampIntoRect(const RECT& r, int& x, int& y) {
    x = std::clamp(x, r.left, r.right - 1);
    y = std::clamp(y, r.top, r.bottom - 1);
}

// Warps the pointer to the nearest point inside when it is outside.
void PullInside(Display* d, const RECT& r) {
    const Window root = DefaultRootWindow(d);
    Window rootReturn, child;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (!XQueryPointer(d, root, &rootReturn, &child, &x, &y, &wx, &wy, &mask)) return;
    int cx = x, cy = y;
    ClampIntoRect(r, cx, cy);
    if (cx != x || cy != y) XWarpPointer(d, None, root, 0, 0, 0, 0, cx, cy);
}

void TearDownWalls(ClipState& s, Display* d) {
    if (!d) return;
    for (int i = 0; i < s.wallCount; ++i) XFixesDestroyPointerBarrier(d, s.walls[i]);
    s.wallCount = 0;
    if (s.watching) Watch(d, false);
    s.watching = false;
    XFlush(d);
}

bool BuildWalls(ClipState& s, Display* d, const RECT& r) {
    int event = 0, error = 0, major = 5, minor = 0;
    if (!XFixesQueryExtension(d, &event, &error) || !XFixesQueryVersion(d, &major, &minor) ||
        major < 5)
        return false;
    const Window root = DefaultRootWindow(d);
    const int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
    // The pointer starts inside, as with the Windows call.
    PullInside(d, r);
    s.walls[0] = XFixesCreatePointerBarrier(d, root, l, t, l, b + 1, 0, 0, nullptr);
    s.walls[1] = XFixesCreatePointerBarrier(d, root, rr + 1, t, rr + 1, b + 1, 0, 0, nullptr);
    s.walls[2] = XFixesCreatePointerBarrier(d, root, l, t, rr + 1, t, 0, 0, nullptr);
    s.walls[3] = XFixesCreatePointerBarrier(d, root, l, b + 1, rr + 1, b + 1, 0, 0, nullptr);
    s.wallCount = 4;
    if (HasXInput2(d)) {
        Watch(d, true);
        s.watching = true;
    }
    XFlush(d);
    return true;
}

}  // namespace

bool ClipCursor(const RECT* rect) {
    ClipState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    Display* d = OwnXDisplay();
    TearDownWalls(s, d);
    if (!rect) {
        s.rect.reset();
        return true;
    }
    RECT r = *rect;
    if (r.right <= r.left) r.right = r.left + 1;
    if (r.bottom <= r.top) r.bottom = r.top + 1;
    s.rect = r;
    return d && BuildWalls(s, d, r);
}

std::optional<RECT> GetClipCursor() {
    ClipState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.rect;
}

int ClipCursorWatchFd() {
    Display* d = OwnXDisplay();
    return d ? ConnectionNumber(d) : -1;
}

void KeepCursorInClip() {
    ClipState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    Display* d = OwnXDisplay();
    if (!d) return;
    // Only the pointer's place matters, not what the motion says. The query reads in what
    // arrived meanwhile, which would not wake the caller again: it is taken in the next pass.
    for (;;) {
        bool moved = false;
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            moved = true;
        }
        if (!moved) break;
        if (s.rect) PullInside(d, *s.rect);
    }
    XFlush(d);
}

}  // namespace win
