#pragma once
// A private X server (Xvfb) with a small window manager (twm) for the black-box tests that
// need real window frames. The display counts as ready only while the window manager runs and
// has put a window of ours into a frame. Tests skip only when a program is not installed; any
// other failure to start is theirs.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace blackbox {

class XDisplay {
  public:
    struct Options {
        // The window manager's command line, run with DISPLAY naming the server and in the C
        // locale; empty: twm with a small configuration of its own.
        std::vector<std::string> windowManager;
    };

    XDisplay();
    explicit XDisplay(Options options);
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // ":N" when the server and the window manager run; empty otherwise, with Why() saying so.
    const std::string& Name() const { return name_; }
    const std::string& Why() const { return why_; }
    // No display because a program it needs is not installed: the one reason to skip.
    bool ToolMissing() const { return toolMissing_; }

    // The window manager still runs and puts a newly mapped window into a frame (a parent
    // other than the root) within the start time-out.
    bool FramesAWindow() const;

    // Runs an X client program against this display and returns what it printed on standard
    // output; nullopt when it could not run or failed.
    std::optional<std::string> Run(const std::vector<std::string>& argv) const;
    // Runs xdotool with these arguments; false when it could not run or failed.
    bool Xdo(const std::vector<std::string>& args) const;

  private:
    bool StartServer();
    bool StartWindowManager(std::vector<std::string> argv);
    // Empty while the window manager runs; otherwise how it ended.
    std::string WindowManagerEnd() const;

    std::string dir_;
    std::string name_;
    std::string why_;
    bool toolMissing_ = false;
    pid_t server_ = -1;
    pid_t wm_ = -1;
};

// The path of a program found on PATH; empty when there is none.
std::string FindProgram(const std::string& name);

}  // namespace blackbox
