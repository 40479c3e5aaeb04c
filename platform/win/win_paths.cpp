#include "platform/win/win_paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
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

// The system's calls end a name at its first NUL, so a name holding one would reach some
// other file: it names none.
bool HoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

std::string NulMessage(const std::string& what, const std::string& path) {
    return what + " " + path.substr(0, path.find('\0')) + "...: the name holds a NUL character";
}

// A file that may not be written: the read-only attribute (no write permission for anyone,
// which binds even the administrator, as on Windows) or no write permission for us.
bool ReadOnly(const std::string& path, const struct stat& st) {
    return (st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

// Opens and locks the one temporary file of a target, made or left over from a write that
// was stopped. The lock keeps two writers of the same file apart; a name that is no plain
// file of ours (a link, a folder, a pipe, a second link to another file) is removed first.
int OpenTemporary(const std::string& temp, int* err) {
    using Clock = std::chrono::steady_clock;
    const auto giveUp = Clock::now() + std::chrono::seconds(2);
    *err = EBUSY;
    for (int attempt = 0; attempt < 1000 && Clock::now() < giveUp; ++attempt) {
        const int fd = ::open(
            temp.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
        if (fd < 0) {
            *err = errno;
            if (errno == ELOOP && ::unlink(temp.c_str()) == 0) continue;
            return -1;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            *err = errno;
            ::close(fd);
            if (*err != EWOULDBLOCK) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        struct stat mine {};
        struct stat named {};
        const bool same = ::fstat(fd, &mine) == 0 && ::lstat(temp.c_str(), &named) == 0 &&
                          mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
        if (same && S_ISREG(mine.st_mode) && mine.st_nlink == 1) return fd;
        // Renamed away by the writer we waited for, or no file to write into.
        if (same) ::unlink(temp.c_str());
        ::close(fd);
        *err = EBUSY;
    }
    return -1;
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
    if (HoldsNul(path)) return false;
    struct stat st {};
    return ::stat(NativePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DeleteFileW(const std::string& path) {
    return !HoldsNul(path) && ::unlink(NativePath(path).c_str()) == 0;
}

bool ReadFileHead(const std::string& path, std::size_t max_bytes, std::string& bytes,
                  bool* truncated, std::string* error) {
    bytes.clear();
    if (truncated) *truncated = false;
    const std::string native = NativePath(path);
    if (HoldsNul(native)) {
        if (error) *error = NulMessage("Cannot open", native);
        return false;
    }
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
    if (HoldsNul(target)) {
        if (error) *error = NulMessage("Cannot write", target);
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
    if (exists && ReadOnly(target, st)) {
        if (error) *error = "Cannot write " + target + ": the file is read-only";
        return false;
    }
    const auto slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // One name for every write of this file, so a write the system stops (a signal, the
    // file-size limit) leaves at most this one file, which the next write takes over.
    const std::string temp =
        (slash == std::string::npos ? std::string() : dir) + "." + base + ".tmp";

    int err = 0;
    const int fd = OpenTemporary(temp, &err);
    if (fd < 0) {
        SetError(error, "Cannot write", target, err);
        return false;
    }
    // The lock is held until the temporary file has its final name.
    auto fail = [&](int e) {
        ::unlink(temp.c_str());
        ::close(fd);
        SetError(error, "Cannot write", target, e);
        return false;
    };
    if (::ftruncate(fd, 0) != 0) return fail(errno);
    if (::fchmod(fd, exists ? (st.st_mode & 07777) : NewFileMode()) != 0) return fail(errno);
    if (!WriteAll(fd, bytes)) return fail(errno);
    if (::fsync(fd) != 0) return fail(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);
    ::close(fd);  // the data is on disk and in place: a late close error changes nothing
    // Make the rename itself durable; the data already is, so a failure here is not reported.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace win
