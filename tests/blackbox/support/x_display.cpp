/*
 * Starts a private Xvfb server and a window manager as child processes through posix_spawn, and
 * runs X client programs against that display. The constructor first checks that each needed
 * program is on PATH, then makes a temporary folder and starts the server, which reports its
 * display number through a pipe handed to it as fd 3. The window manager is started next and
 * counts as started only once it frames a probe window. After any later failure both children are
 * stopped and the name is cleared, so an empty Name() means no display and Why() holds the reason.
 */
#include "blackbox/support/x_display.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace blackbox {

namespace {

using Clock = std::chrono::steady_clock;
// kStartTimeout bounds the wait for the server's display number and, separately, the wait for the
// probe window to be framed; kClientTimeout bounds a client's output and then its exit, so Run can
// take up to twice it.
constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kClientTimeout = std::chrono::seconds(5);

// This process's environment with these settings put in.
std::vector<std::string> EnvWith(const std::vector<std::pair<std::string, std::string>>& set) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        // Matching uses the "KEY=" prefix, so DISPLAY does not replace DISPLAYX. Example: environ
        // holds DISPLAY=:0 and set is {DISPLAY, :7}; the old entry is dropped and DISPLAY=:7 is
        // appended at the end. EnvWith({}) copies the environment unchanged.
        for (const auto& [key, value] : set)
            replaced = replaced || std::strncmp(*e, (key + "=").c_str(), key.size() + 1) == 0;
        if (!replaced) env.emplace_back(*e);
    }
    for (const auto& [key, value] : set) env.push_back(key + "=" + value);
    return env;
}

// Starts argv with the given environment; fd `out` (or /dev/null) as standard output and
// `extra` (when not -1) passed on as fd 3. Standard error goes to the file `err`, or to
// /dev/null.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int out,
            int extra, const std::string& err = "") {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is always /dev/null, so a child never waits on this process's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&actions, out, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.empty() ? "/dev/null" : err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The pipes are made close-on-exec, so only this dup2 copy reaches the child; dup2 leaves the
    // copy at fd 3 without that flag.
    if (extra >= 0) posix_spawn_file_actions_adddup2(&actions, extra, 3);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Reads what fd delivers until it closes, the text holds `until` (when not empty) or the
// deadline passes.
std::string ReadUntil(int fd, Clock::time_point deadline, const std::string& until = "") {
    std::string text;
    char buf[4096];
    // A single read may go past `until`, so the returned text can hold more after it.
    while (Clock::now() < deadline && (until.empty() || text.find(until) == std::string::npos)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p = {fd, POLLIN, 0};
        // The remaining time is clamped at zero, so a deadline passed between checks gives a
        // non-blocking poll rather than a negative, infinite one.
        const int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

// SIGTERM first, then a reap check every 10 ms for up to 3 seconds, then SIGKILL and a blocking
// reap. Resetting pid to -1 makes a second call a no-op, as when the constructor has already
// stopped a child and the destructor stops it again.
void Stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid = -1;
}

// The last non-empty line of a log file, at most a line's worth of it.
std::string LastLine(const std::string& path) {
    // A missing file gives an empty result; the 200-character cut keeps Why() short.
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last.substr(0, 200);
}

// Returning 0 keeps Xlib's default handler, which ends the process, from acting on protocol errors
// during the probe.
int IgnoreXError(::Display*, XErrorEvent*) { return 0; }

}  // namespace

// An empty PATH entry means the current folder. Example: PATH "/usr/bin::/bin" checks
// /usr/bin/name, ./name, /bin/name. The <= bound lets a trailing colon yield a final empty entry;
// an unset PATH falls back to /usr/bin:/bin.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    while (from <= dirs.size()) {
        const std::size_t colon = std::min(dirs.find(':', from), dirs.size());
        const std::string dir = dirs.substr(from, colon - from);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        from = colon + 1;
    }
    return "";
}

XDisplay::XDisplay() : XDisplay(Options{}) {}

XDisplay::XDisplay(Options options) {
    std::vector<std::string> tools = {"Xvfb", "xprop", "xwininfo"};
    // For a custom window manager only the first word of its command line is looked up.
    tools.push_back(options.windowManager.empty() ? "twm" : options.windowManager.front());
    for (const std::string& tool : tools)
        if (FindProgram(tool).empty()) {
            why_ = "no X server for this test: " + tool + " is not installed";
            // This flag is set nowhere else, so every later failure leaves it false.
            toolMissing_ = true;
            return;
        }
    std::string templ = (std::filesystem::temp_directory_path() / "quorvane_x_XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so templ holds the created folder's path.
    if (!::mkdtemp(templ.data())) {
        why_ = "no X server for this test: no temporary folder";
        return;
    }
    dir_ = templ;
    // The server must come first, since the window manager's command line and environment use
    // name_.
    if (!StartServer() || !StartWindowManager(std::move(options.windowManager))) {
        Stop(wm_);
        Stop(server_);
        name_.clear();
    }
}

XDisplay::~XDisplay() {
    Stop(wm_);
    Stop(server_);
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

bool XDisplay::StartServer() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        why_ = "no X server could start: no pipe";
        return false;
    }
    // -displayfd: the server picks a free display and writes its number to fd 3.
    server_ = Spawn(
        {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
        EnvWith({}), -1, fds[1]);
    ::close(fds[1]);
    if (server_ <= 0) {
        ::close(fds[0]);
        why_ = "no X server could start: Xvfb did not run";
        return false;
    }
    // The parent closed its write end above, so if Xvfb exits without writing, the read ends at
    // end of file instead of waiting out the time-out. Example: Xvfb writes "7\n" and name_
    // becomes ":7".
    const std::string number = ReadUntil(fds[0], Clock::now() + kStartTimeout, "\n");
    ::close(fds[0]);
    const std::size_t end = number.find('\n');
    // end == 0 means an empty first line, which names no display.
    if (end == std::string::npos || end == 0) {
        why_ = "no X server could start: Xvfb gave no display";
        return false;
    }
    name_ = ":" + number.substr(0, end);
    return true;
}

bool XDisplay::StartWindowManager(std::vector<std::string> argv) {
    if (argv.empty()) {
        // Windows are placed where they ask to be, without the interactive placement.
        const std::string rc = dir_ + "/twmrc";
        std::ofstream(rc) << "RandomPlacement\nUsePPosition \"on\"\nNoGrabServer\n";
        argv = {"twm", "-display", name_, "-f", rc};
    }
    // twm opens its fonts as font sets, which fail in a UTF-8 locale with the fonts Xvfb has,
    // and then it exits: the C locale works everywhere.
    wm_ = Spawn(argv, EnvWith({{"DISPLAY", name_}, {"LC_ALL", "C"}}), -1, -1, dir_ + "/wm.log");
    if (wm_ <= 0) {
        why_ = "no window manager could start: " + argv.front() + " did not run";
        return false;
    }
    // Example of the failure text: "twm exited with code 1 before it framed a window (it said:
    // ...)".
    if (FramesAWindow()) return true;
    const std::string end = WindowManagerEnd();
    why_ = "no window manager could start: " + argv.front() +
           (end.empty() ? " framed no window" : " " + end + " before it framed a window");
    const std::string said = LastLine(dir_ + "/wm.log");
    if (!said.empty()) why_ += " (it said: " + said + ")";
    return false;
}

std::string XDisplay::WindowManagerEnd() const {
    if (wm_ <= 0) return "did not run";
    siginfo_t info{};
    // WNOWAIT leaves the process to Stop(), which reaps it.
    if (::waitid(P_PID, static_cast<id_t>(wm_), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return "could not be watched";
    // With WNOHANG, si_pid stays 0 when no exit has happened, that is while the process still
    // runs.
    if (info.si_pid == 0) return "";
    if (info.si_code == CLD_EXITED) return "exited with code " + std::to_string(info.si_status);
    // Any other code means a signal ended it, and si_status then holds the signal number.
    return "was ended by signal " + std::to_string(info.si_status);
}

bool XDisplay::FramesAWindow() const {
    if (name_.empty() || !WindowManagerEnd().empty()) return false;
    ::Display* d = ::XOpenDisplay(name_.c_str());
    if (!d) return false;
    // The previous handler is restored before the display is closed.
    const auto previous = ::XSetErrorHandler(IgnoreXError);
    const ::Window root = DefaultRootWindow(d);
    const ::Window probe = ::XCreateSimpleWindow(d, root, 10, 10, 40, 30, 0, 0, 0);
    ::XStoreName(d, probe, "XDisplay probe");
    ::XMapWindow(d, probe);
    ::XFlush(d);
    // A window mapped before the window manager took the screen is framed when it does.
    bool framed = false;
    const auto deadline = Clock::now() + kStartTimeout;
    while (!framed && Clock::now() < deadline && WindowManagerEnd().empty()) {
        ::Window r = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (::XQueryTree(d, probe, &r, &parent, &children, &n)) {
            if (children) ::XFree(children);
            // A reparenting window manager moves the window into a frame, so its parent stops
            // being the root. A failed XQueryTree just leads to another try.
            framed = parent != root && parent != 0;
        }
        if (!framed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::XDestroyWindow(d, probe);
    ::XSync(d, False);
    ::XSetErrorHandler(previous);
    ::XCloseDisplay(d);
    // Checked again after the probe is gone, since the window manager may have ended in the
    // meantime.
    return framed && WindowManagerEnd().empty();
}

std::optional<std::string> XDisplay::Run(const std::vector<std::string>& argv) const {
    if (name_.empty()) return std::nullopt;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    pid_t pid = Spawn(argv, EnvWith({{"DISPLAY", name_}}), fds[1], -1);
    ::close(fds[1]);
    if (pid <= 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    // Output is read to end of file before the exit is awaited, so a client writing more than a
    // pipe holds is not blocked on a full pipe.
    const std::string out = ReadUntil(fds[0], Clock::now() + kClientTimeout);
    ::close(fds[0]);
    int status = 0;
    const auto deadline = Clock::now() + kClientTimeout;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A nonzero exit or an end by signal discards whatever was printed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

bool XDisplay::Xdo(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    // Only success counts; xdotool's output is dropped.
    return Run(argv).has_value();
}

}  // namespace blackbox
