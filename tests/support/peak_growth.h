#pragma once
// The peak memory a piece of work takes, measured in a forked child whose high-water mark is
// reset first, so that nothing the test held before counts. For memory bounds in tests.

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace test_support {

// A "Vm...:" line of a /proc/PID/status file, in kB; -1 when missing.
inline long StatusKb(const std::string& statusPath, const char* key) {
    std::ifstream status(statusPath);
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::stol(line.substr(n + 1));
    return -1;
}

// How far another process's resident size (a host the test started) rose above its size
// before the work, in bytes; -1 when its status could not be read. Its high-water mark is set
// back to the present first, so what it held before does not count.
inline long long ProcessPeakGrowth(pid_t pid, const std::function<void()>& work) {
    const std::string proc = "/proc/" + std::to_string(pid);
    { std::ofstream(proc + "/clear_refs") << "5"; }
    const long before = StatusKb(proc + "/status", "VmRSS");
    work();
    const long peak = StatusKb(proc + "/status", "VmHWM");
    return before > 0 && peak > 0 ? (peak - before) * 1024LL : -1;
}

// How far the child's resident size rose above its size before the work, in bytes; -1 when
// the child could not run or died. Exceptions from the work are caught in the child.
inline long long PeakGrowthBytes(const std::function<void()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        close(fds[0]);
        // Heap the parent freed but kept is resident here already: the work would reuse it
        // without growing. Give it back first, then mark the high water at what is left.
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = StatusKb("/proc/self/status", "VmRSS");
        try {
            work();
        } catch (...) {
        }
        const long long grown = (StatusKb("/proc/self/status", "VmHWM") - before) * 1024LL;
        (void)!write(fds[1], &grown, sizeof grown);
        _exit(0);
    }
    close(fds[1]);
    long long grown = -1;
    if (read(fds[0], &grown, sizeof grown) != static_cast<ssize_t>(sizeof grown)) grown = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? grown : -1;
}

// Address sanitizer keeps freed memory in quarantine: peak sizes say nothing there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPeakSizesMean = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kPeakSizesMean = false;
#else
inline constexpr bool kPeakSizesMean = true;
#endif
#else
inline constexpr bool kPeakSizesMean = true;
#endif

}  // namespace test_support
