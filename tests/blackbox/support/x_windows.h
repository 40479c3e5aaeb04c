#pragma once
// What a private X display shows, read with Xlib: top-level windows by title, their frames'
// stacking order, their place on the screen and the colour of a pixel there.

#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace blackbox {

struct ScreenRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

class XWindows {
  public:
    // Connects to the display named (":N"); Connected() says whether it could.
    explicit XWindows(const std::string& display);
    ~XWindows();
    XWindows(const XWindows&) = delete;
    XWindows& operator=(const XWindows&) = delete;
    bool Connected() const { return display_ != nullptr; }

    // The viewable windows whose title (WM_NAME) is exactly this, anywhere below the root.
    std::vector<unsigned long> Named(const std::string& title) const;
    // The child of the root that holds the window (the window manager's frame, or the
    // window itself when it has none); 0 when it is gone.
    unsigned long TopOf(unsigned long window) const;
    // The root's children, bottom first, as the server stacks them.
    std::vector<unsigned long> Stacking() const;
    // Where the window is on the screen (its inside, without a frame).
    std::optional<ScreenRect> Geometry(unsigned long window) const;
    // The colour shown at a point of the screen.
    std::optional<Rgb> PixelAt(int x, int y) const;
    // Each pixel of a screen area, row by row; empty when it cannot be read.
    std::vector<Rgb> Pixels(const ScreenRect& area) const;

  private:
    ::_XDisplay* display_ = nullptr;
};

// Hex as xwininfo writes window ids ("0x40000a").
std::string WindowId(unsigned long window);

}  // namespace blackbox
