#include "platform/win/win_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/win/win_paths.h"

extern char** environ;

namespace win {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One waiting thread per child: it blocks in waitpid on that pid only, so it cannot take
// the exit status of a process someone else (QProcess) started.
void ReapLater(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the program still runs; it stays a zombie until the host ends.
    }
}

bool Spawn(const std::string& file, const std::vector<std::string>& words, bool search_path,
           std::string* error, int* pid_out) {
    for (const auto& w : words) {
        if (w.find('\0') != std::string::npos) {
            if (error) *error = "Cannot start " + file + ": the command line holds a NUL character";
            return false;
        }
    }
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Windows hands no handles to a program started without inheritance; keep only 0..2.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    // Its own session, so that the terminal's signals to the host do not reach it.
    flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attr, flags);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);

    pid_t pid = 0;
    const int rc = search_path
                       ? posix_spawnp(&pid, file.c_str(), &actions, &attr, argv.data(), environ)
                       : posix_spawn(&pid, file.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (error) *error = "Cannot start " + file + ": " + std::strerror(rc);
        return false;
    }
    if (pid_out) *pid_out = pid;
    ReapLater(pid);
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

bool ShellExecuteW_Open(const std::string& target, std::string* error) {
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
    return Spawn("xdg-open", {"xdg-open", exists ? native : target}, true, error, nullptr);
}

}  // namespace win
