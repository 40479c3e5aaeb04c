#include "platform/win/win_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/win/spawn.h"
#include "platform/win/win_paths.h"

namespace win {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reaps every child started here from one thread. Each child gets a pidfd, which becomes
// readable when it ends; the thread then waits for that one pid, so children that others
// started (QProcess's) are left alone. A child without a pidfd (too many open files) is
// looked at once a second instead.
class Reaper {
  public:
    using OnExit = std::function<void(int status)>;

    static Reaper* Instance() {
        static Reaper* const reaper = Start();
        return reaper;
    }

    void Watch(pid_t pid, OnExit onExit) {
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            added_.push_back({pid, fd, std::move(onExit)});
        }
        const char byte = 0;
        while (::write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }

  private:
    struct Child {
        pid_t pid;
        int pidfd;  // -1: none
        OnExit onExit;
    };

    // Lives as long as the process; null when no thread could be had, and then the
    // children stay zombies until the host ends.
    static Reaper* Start() {
        auto* r = new Reaper;
        if (::pipe2(r->wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
            delete r;
            return nullptr;
        }
        try {
            std::thread([r] { r->Run(); }).detach();
        } catch (const std::system_error&) {
            ::close(r->wake_[0]);
            ::close(r->wake_[1]);
            delete r;
            return nullptr;
        }
        return r;
    }

    void Run() {
        std::vector<Child> children;
        std::vector<pollfd> fds;
        while (true) {
            fds.assign(1, pollfd{wake_[0], POLLIN, 0});
            bool lookAgain = false;
            for (const Child& c : children) {
                fds.push_back(pollfd{c.pidfd, POLLIN, 0});  // -1 is skipped by poll
                lookAgain = lookAgain || c.pidfd < 0;
            }
            if (::poll(fds.data(), fds.size(), lookAgain ? 1000 : -1) < 0 && errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (fds[0].revents) {
                char buf[256];
                while (::read(wake_[0], buf, sizeof buf) > 0) {
                }
                const std::lock_guard<std::mutex> lock(mutex_);
                for (Child& c : added_) children.push_back(std::move(c));
                added_.clear();
            }
            for (std::size_t i = 0; i < children.size();) {
                int status = 0;
                pid_t r;
                do {
                    r = ::waitpid(children[i].pid, &status, WNOHANG);
                } while (r < 0 && errno == EINTR);
                if (r == 0) {
                    ++i;
                    continue;
                }
                Child done = std::move(children[i]);
                children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
                if (done.pidfd >= 0) ::close(done.pidfd);
                if (r == done.pid && done.onExit) {
                    try {
                        done.onExit(status);
                    } catch (...) {
                        // A report that fails changes nothing for the other children.
                    }
                }
            }
        }
    }

    int wake_[2] = {-1, -1};
    std::mutex mutex_;
    std::vector<Child> added_;
};

void ReapLater(pid_t pid, Reaper::OnExit onExit = {}) {
    if (Reaper* r = Reaper::Instance()) r->Watch(pid, std::move(onExit));
}

bool Spawn(const std::string& file, const std::vector<std::string>& words, bool search_path,
           std::string* error, int* pid_out, Reaper::OnExit onExit = {}) {
    for (const auto& w : words) {
        if (w.find('\0') != std::string::npos) {
            if (error) *error = "Cannot start " + file + ": the command line holds a NUL character";
            return false;
        }
    }
    SpawnOptions options;
    options.searchPath = search_path;
    options.ownSession = true;
    pid_t pid = 0;
    const int rc = SpawnProgram(words, options, &pid);
    if (rc != 0) {
        if (error) *error = "Cannot start " + file + ": " + std::strerror(rc);
        return false;
    }
    if (pid_out) *pid_out = pid;
    ReapLater(pid, std::move(onExit));
    return true;
}

}  // namespace

std::vector<std::string> SplitCommandLineWindows(const std::string& cmdline) {
    std::vector<std::string> words;
    const std::size_t n = cmdline.size();
    std::size_t i = 0;
    while (i < n && IsBlank(cmdline[i])) ++i;
    if (i == n) return words;

    std::string program;
    bool quoted = false;
    for (; i < n; ++i) {
        const char c = cmdline[i];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsBlank(c)) break;
        program += c;
    }
    words.push_back(std::move(program));

    for (;;) {
        while (i < n && IsBlank(cmdline[i])) ++i;
        if (i == n) break;
        std::string arg;
        quoted = false;
        for (;;) {
            std::size_t slashes = 0;
            while (i < n && cmdline[i] == '\\') ++i, ++slashes;
            bool copy = true;
            if (i < n && cmdline[i] == '"') {
                if (slashes % 2 == 0) {
                    if (quoted && i + 1 < n && cmdline[i + 1] == '"') {
                        ++i;  // "" inside quotes: a literal quote, still quoted
                    } else {
                        copy = false;
                        quoted = !quoted;
                    }
                }
                slashes /= 2;
            }
            arg.append(slashes, '\\');
            if (i >= n || (!quoted && IsBlank(cmdline[i]))) break;
            if (copy) arg += cmdline[i];
            ++i;
        }
        words.push_back(std::move(arg));
    }
    return words;
}

bool CreateProcessW(const std::string& cmdline, std::string* error, int* pid) {
    std::vector<std::string> words = SplitCommandLineWindows(cmdline);
    if (words.empty() || words[0].empty()) {
        if (error) *error = "Cannot start a program: the command line names none";
        return false;
    }
    words[0] = NativePath(words[0]);
    return Spawn(words[0], words, true, error, pid);
}

bool ShellExecuteW_Open(const std::string& target, std::string* error,
                        std::function<void(const std::string& message)> laterFailure) {
    if (target.empty()) {
        if (error) *error = "Cannot open an empty name";
        return false;
    }
    std::string native = NativePath(target);
    struct stat st {};
    const bool exists = ::stat(native.c_str(), &st) == 0;
    // A relative name means the current folder, as on Windows, never a PATH search; and a
    // leading "./" keeps a name starting with '-' from reading as an option.
    if (exists && native.find('/') == std::string::npos) native = "./" + native;
    if (exists && S_ISREG(st.st_mode) && ::access(native.c_str(), X_OK) == 0)
        return Spawn(native, {native}, false, error, nullptr);
    const std::string handed = exists ? native : target;
    Reaper::OnExit onExit;
    if (laterFailure)
        onExit = [handed, laterFailure = std::move(laterFailure)](int status) {
            if (!WIFEXITED(status) || WEXITSTATUS(status) == 0) return;
            // xdg-open's documented exit statuses.
            const int code = WEXITSTATUS(status);
            const std::string why = code == 2   ? "it does not exist"
                                    : code == 3 ? "no program to open it with was found"
                                    : code == 4
                                        ? "opening it failed"
                                        : "xdg-open ended with status " + std::to_string(code);
            laterFailure("Cannot open " + handed + ": " + why);
        };
    return Spawn("xdg-open", {"xdg-open", handed}, true, error, nullptr, std::move(onExit));
}

}  // namespace win
