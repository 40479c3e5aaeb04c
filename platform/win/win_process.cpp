#include "platform/win/win_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/win/spawn.h"
#include "platform/win/win_paths.h"

namespace win {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Waits for the few children whose end someone wants to hear of (xdg-open, whose failure is
// reported later), holding no descriptor per child: one thread looks at each of them a few
// times a second while there are any, and sleeps on its wake pipe while there are none. It
// waits for those pids only, so children that others started (the movie peer, the browser's)
// are left alone. Every other program is started detached and never watched.
class Reaper {
  public:
    using OnExit = std::function<void(int status)>;

    // Past this many, a program is started detached and its end goes unreported.
    static constexpr std::size_t kMaxWatched = 64;

    // Null when no thread could be had.
    static Reaper* Instance() {
        static Reaper* const reaper = Start();
        return reaper;
    }

    // Makes room for one more child; false when there is none.
    bool Reserve() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (watched_ >= kMaxWatched) return false;
        ++watched_;
        return true;
    }
    void Unreserve() {
        const std::lock_guard<std::mutex> lock(mutex_);
        --watched_;
    }

    // The child takes the room Reserve made.
    void Watch(pid_t pid, OnExit onExit) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            added_.push_back({pid, std::move(onExit)});
        }
        const char byte = 0;
        while (::write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }

  private:
    struct Child {
        pid_t pid;
        OnExit onExit;
    };

    static constexpr int kLookEveryMs = 100;

    // Lives as long as the process.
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
        while (true) {
            pollfd wake{wake_[0], POLLIN, 0};
            if (::poll(&wake, 1, children.empty() ? -1 : kLookEveryMs) < 0 && errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(kLookEveryMs));
            if (wake.revents) {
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
                children[i] = std::move(children.back());
                children.pop_back();
                Unreserve();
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
    std::size_t watched_ = 0;
};

// A program whose end nobody asked about is started detached; one with onExit is watched
// while there is room, else started detached and its end goes unreported.
bool Spawn(const std::string& file, const std::vector<std::string>& words, bool search_path,
           std::string* error, int* pid_out, Reaper::OnExit onExit = {}) {
    for (const auto& w : words) {
        if (w.find('\0') != std::string::npos) {
            if (error) *error = "Cannot start " + file + ": the command line holds a NUL character";
            return false;
        }
    }
    Reaper* const reaper = onExit ? Reaper::Instance() : nullptr;
    const bool watched = reaper && reaper->Reserve();
    SpawnOptions options;
    options.searchPath = search_path;
    options.ownSession = true;
    options.detached = !watched;
    pid_t pid = 0;
    const int rc = SpawnProgram(words, options, &pid);
    if (rc != 0) {
        if (watched) reaper->Unreserve();
        if (error) *error = "Cannot start " + file + ": " + std::strerror(rc);
        return false;
    }
    if (pid_out) *pid_out = pid;
    if (watched) reaper->Watch(pid, std::move(onExit));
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

namespace {

// The UTF-16 units of a UTF-8 text: one per character, two past U+FFFF. Only
// UTF-8 lead bytes are counted, stray continuation bytes are not.
std::size_t Utf16Units(std::string_view text) {
    std::size_t units = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c & 0xC0) != 0x80) ++units;
        if (c >= 0xF0) ++units;
    }
    return units;
}

}  // namespace

bool CreateProcessW(const std::string& cmdline, std::string* error, int* pid) {
    // Splitting a line of one-letter words costs many times its bytes; Windows takes none
    // this long.
    if (const std::size_t units = Utf16Units(cmdline); units >= kMaxCommandLine) {
        if (error)
            *error = "Cannot start a program: the command line is " + std::to_string(units) +
                     " characters long, more than the " + std::to_string(kMaxCommandLine - 1) +
                     " Windows takes";
        return false;
    }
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

std::size_t DescriptorsLeft() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return static_cast<std::size_t>(-1);
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return errno == EMFILE || errno == ENFILE ? 0 : static_cast<std::size_t>(-1);
    std::size_t open = 0;
    while (const dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.') ++open;
    ::closedir(dir);
    if (open > 0) --open;  // the listing's own
    return open >= limit.rlim_cur ? 0 : static_cast<std::size_t>(limit.rlim_cur) - open;
}

}  // namespace win
