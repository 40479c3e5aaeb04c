#pragma once
// A private X server (Xvfb) with a small window manager (twm) for the black-box tests that
// need real window frames. Tests skip when either cannot be started.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace blackbox {

class XDisplay {
  public:
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // ":N" when the server and the window manager run; empty otherwise, with Why() saying so.
    const std::string& Name() const { return name_; }
    const std::string& Why() const { return why_; }

    // Runs an X client program against this display and returns what it printed on standard
    // output; nullopt when it could not run or failed.
    std::optional<std::string> Run(const std::vector<std::string>& argv) const;

  private:
    bool StartServer();
    bool StartWindowManager();

    std::string dir_;
    std::string name_;
    std::string why_;
    pid_t server_ = -1;
    pid_t wm_ = -1;
};

// The path of a program found on PATH; empty when there is none.
std::string FindProgram(const std::string& name);

}  // namespace blackbox
