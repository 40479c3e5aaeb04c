/*
 * Writes a file under a unique name made by mkstemp beside the target, through a stdio stream, and
 * only Commit flushes, syncs, closes and renames it over the target. Until Commit's rename
 * succeeds, the destructor closes and unlinks the new file, so any throw from the constructor's
 * end onward leaves the target as it was.
 */
#include "platform/imaging/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/imaging/image.h"

namespace imaging {

WholeFileWriter::WholeFileWriter(const std::string& path) : path_(path) {
    std::vector<char> name(path.begin(), path.end());
    const char suffix[] = ".part-XXXXXX";
    // sizeof suffix counts the terminating NUL too, so name ends as a C string that mkstemp can
    // rewrite in place, its six X becoming the unique part.
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    const int fd = ::mkstemp(name.data());
    if (fd < 0) throw ImagingError(path + ": " + std::strerror(errno));
    // Taken only after mkstemp, which has put the real name into the buffer.
    temp_ = name.data();
    // New files get the usual permissions, not mkstemp's private ones.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        const int e = errno;
        ::close(fd);
        ::unlink(temp_.c_str());
        throw ImagingError(path + ": " + std::strerror(e));
    }
}

WholeFileWriter::~WholeFileWriter() {
    if (file_) std::fclose(file_);
    if (!committed_) ::unlink(temp_.c_str());
}

void WholeFileWriter::Fail(const std::string& what) { throw ImagingError(path_ + ": " + what); }

void WholeFileWriter::Write(const std::uint8_t* data, std::size_t size) {
    if (size && std::fwrite(data, 1, size, file_) != size) Fail(std::strerror(errno));
}

void WholeFileWriter::Commit() {
    if (std::fflush(file_) != 0) Fail(std::strerror(errno));
    if (::fsync(::fileno(file_)) != 0) Fail(std::strerror(errno));
    const int rc = std::fclose(file_);
    // Cleared before rc is checked, so that when Fail throws the destructor does not close the
    // stream a second time.
    file_ = nullptr;
    if (rc != 0) Fail(std::strerror(errno));
    if (::rename(temp_.c_str(), path_.c_str()) != 0) Fail(std::strerror(errno));
    // Set only once the rename succeeded; any earlier failure leaves the destructor to unlink the
    // new file.
    committed_ = true;
}

}  // namespace imaging
