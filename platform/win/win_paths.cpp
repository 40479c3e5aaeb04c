#include "platform/win/win_paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace win {
namespace {

void SetError(std::string* error, const std::string& what, const std::string& path, int err) {
    if (error) *error = what + " " + path + ": " + std::strerror(err);
}

std::string StripTrailingSlashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string HomeFolder() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return found->pw_dir;
    return {};
}

// New files get the permissions a plain open() would give them: 0666 less the umask. The
// umask is read from /proc because umask() itself changes it, which would race other threads.
mode_t NewFileMode() {
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
            break;
        }
    }
    return 0666 & ~mask;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::string NativePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string GetModuleFileNameW() {
    std::vector<char> buf(512);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), n);
        if (buf.size() >= (1u << 20)) return {};
        buf.resize(buf.size() * 2);
    }
}

std::string ProgramFolder() {
    const std::string exe = GetModuleFileNameW();
    const auto slash = exe.rfind('/');
    if (slash == std::string::npos) return {};
    return exe.substr(0, slash + 1);
}

std::string SHGetSpecialFolderPathW_AppData() {
    if (const char* a = std::getenv("APPDATA"); a && *a) return StripTrailingSlashes(a);
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/')
        return StripTrailingSlashes(x);
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    return StripTrailingSlashes(home) + "/.local/share";
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(NativePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DeleteFileW(const std::string& path) { return ::unlink(NativePath(path).c_str()) == 0; }

bool ReadFileHead(const std::string& path, std::size_t max_bytes, std::string& bytes,
                  bool* truncated, std::string* error) {
    bytes.clear();
    if (truncated) *truncated = false;
    const std::string native = NativePath(path);
    // Non-blocking so that opening a pipe cannot wait for a writer; the type test follows.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        SetError(error, "Cannot open", native, errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        if (error) *error = "Cannot read " + native + ": " + std::strerror(err);
        return false;
    }
    bytes.reserve(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), max_bytes));
    char buf[65536];
    for (;;) {
        const std::size_t room = max_bytes - bytes.size();
        // One byte past the cap tells whether the file goes on.
        const std::size_t want = std::min(sizeof buf, room + 1);
        const ssize_t n = ::read(fd, buf, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            bytes.clear();
            SetError(error, "Cannot read", native, err);
            return false;
        }
        if (n == 0) break;
        const auto got = static_cast<std::size_t>(n);
        if (got > room) {
            bytes.append(buf, room);
            if (truncated) *truncated = true;
            break;
        }
        bytes.append(buf, got);
    }
    ::close(fd);
    return true;
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string* error) {
    std::string target = NativePath(path);
    if (target.empty()) {
        if (error) *error = "Cannot write a file without a name";
        return false;
    }
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        if (error) *error = "Cannot write " + target + ": not a regular file";
        return false;
    }
    struct stat lst {};
    if (::lstat(target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        // Replace the file behind the link, not the link itself.
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    const auto slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = (slash == std::string::npos ? std::string() : dir) + "." + base + ".XXXXXX";

    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        SetError(error, "Cannot write", target, errno);
        return false;
    }
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        SetError(error, "Cannot write", target, err);
        return false;
    };
    if (::fchmod(fd, exists ? (st.st_mode & 07777) : NewFileMode()) != 0) return fail(errno);
    if (!WriteAll(fd, bytes)) return fail(errno);
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        SetError(error, "Cannot write", target, err);
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        SetError(error, "Cannot write", target, err);
        return false;
    }
    // Make the rename itself durable; the data already is, so a failure here is not reported.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace win
