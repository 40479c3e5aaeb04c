/*
 * Reads a private X display through Xlib: one connection, opened in the constructor and closed in
 * the destructor, backs every query, and each query gives an empty, zero or nullopt result when
 * that connection failed. Named walks the window tree depth first from the root. TopOf climbs
 * parents until the root's child. Geometry maps a window's origin to root coordinates. Pixels
 * grabs a screen area as one image and splits each pixel into red, green and blue. The error
 * handler set first lets a request on a vanished window just fail instead of ending the process.
 */
#include "blackbox/support/x_windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <functional>

namespace blackbox {
namespace {

// A window can go at any moment; a request on it then fails, which is no reason to end.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Children come bottom first, as XQueryTree stacks them; a failed query gives an empty list and
// leaves *parent untouched.
std::vector<Window> Children(Display* d, Window w, Window* parent = nullptr) {
    Window root = 0, up = 0;
    Window* kids = nullptr;
    unsigned n = 0;
    std::vector<Window> out;
    if (XQueryTree(d, w, &root, &up, &kids, &n)) {
        out.assign(kids, kids + n);
        if (parent) *parent = up;
    }
    if (kids) XFree(kids);
    return out;
}

}  // namespace

XWindows::XWindows(const std::string& display) {
    XSetErrorHandler(IgnoreErrors);
    display_ = XOpenDisplay(display.c_str());
}

XWindows::~XWindows() {
    if (display_) XCloseDisplay(display_);
}

std::vector<unsigned long> XWindows::Named(const std::string& title) const {
    std::vector<unsigned long> found;
    if (!display_) return found;
    XSync(display_, False);
    const std::function<void(Window)> walk = [&](Window w) {
        XWindowAttributes a{};
        // An unviewable window is skipped with its whole subtree, since IsViewable needs every
        // ancestor mapped.
        if (!XGetWindowAttributes(display_, w, &a) || a.map_state != IsViewable) return;
        char* name = nullptr;
        if (XFetchName(display_, w, &name) && name) {
            if (title == name) found.push_back(w);
            XFree(name);
        }
        for (Window c : Children(display_, w)) walk(c);
    };
    walk(DefaultRootWindow(display_));
    return found;
}

unsigned long XWindows::TopOf(unsigned long window) const {
    if (!display_) return 0;
    const Window root = DefaultRootWindow(display_);
    Window w = window;
    // A client inside a twm frame has the frame as parent, whose parent is the root, so the frame
    // is returned; an unframed window returns itself; 64 levels bound the climb.
    for (int depth = 0; depth < 64; ++depth) {
        Window parent = 0;
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display_, w, &a)) return 0;
        Children(display_, w, &parent);
        // A failed query leaves parent at 0, read as the window being gone.
        if (!parent) return 0;
        if (parent == root) return w;
        w = parent;
    }
    return 0;
}

std::vector<unsigned long> XWindows::Stacking() const {
    if (!display_) return {};
    XSync(display_, False);
    const std::vector<Window> kids = Children(display_, DefaultRootWindow(display_));
    return {kids.begin(), kids.end()};
}

std::optional<ScreenRect> XWindows::Geometry(unsigned long window) const {
    if (!display_) return std::nullopt;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, window, &a)) return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    // Point (0,0) is the inside's corner, past the border, so a frame never counts.
    if (!XTranslateCoordinates(display_, window, a.root, 0, 0, &x, &y, &child)) return std::nullopt;
    return ScreenRect{x, y, a.width, a.height};
}

std::vector<Rgb> XWindows::Pixels(const ScreenRect& area) const {
    std::vector<Rgb> out;
    if (!display_ || area.width <= 0 || area.height <= 0) return out;
    // An area reaching off the screen makes XGetImage return null, giving an empty result.
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.left, area.top,
                              static_cast<unsigned>(area.width), static_cast<unsigned>(area.height),
                              AllPlanes, ZPixmap);
    if (!image) return out;
    out.reserve(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) {
            // A pixel 0x123456 splits into r 0x12, g 0x34, b 0x56.
            const unsigned long p = XGetPixel(image, x, y);
            // The 24-bit true-colour screen the tests' server has.
            out.push_back(Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                              static_cast<int>(p & 0xFF)});
        }
    XDestroyImage(image);
    return out;
}

std::optional<Rgb> XWindows::PixelAt(int x, int y) const {
    // A single-pixel area, so a point off the screen gives nullopt.
    const std::vector<Rgb> one = Pixels(ScreenRect{x, y, 1, 1});
    if (one.empty()) return std::nullopt;
    return one.front();
}

std::string WindowId(unsigned long window) {
    // "0x", 16 hex digits of a 64-bit id and the terminator need 19 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

}  // namespace blackbox
