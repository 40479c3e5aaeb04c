#include "capture/core/frame_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/imaging/png_codec.h"

namespace capture {

namespace {

// Several frames of a recording per read.
constexpr std::size_t kReadBuffer = 1 << 20;
// Larger PNGs are read through libpng's stream, without being held whole.
constexpr std::size_t kMaxWholeFrame = std::size_t{64} << 20;
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

std::string Absolute(const std::string& path) {
    std::error_code ec;
    const auto abs = std::filesystem::absolute(path, ec);
    return ec ? path : abs.lexically_normal().string();
}

}  // namespace

FrameFile::FrameFile(const std::string& path) : path_(Absolute(path)) {
    // Opened without emptying first: a file someone else holds must stay as it is.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) Fail(std::strerror(errno));
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd_);
        fd_ = -1;
        Fail(e == EWOULDBLOCK ? "the file is in use" : std::strerror(e));
    }
    if (::ftruncate(fd_, 0) != 0) {
        const int e = errno;
        ::close(fd_);
        fd_ = -1;
        Fail(std::strerror(e));
    }
    out_.reserve(1 << 20);
}

FrameFile::~FrameFile() {
    if (fd_ >= 0) ::close(fd_);
}

void FrameFile::Fail(const std::string& what) const { throw CaptureError(path_ + ": " + what); }

void FrameFile::Append(const imaging::ImageView& frame, int level) {
    out_.clear();
    // Rows filtered Up only: each tick and the rendering's reading are about twice as fast as
    // with libpng's per-row choice, for about the same size.
    imaging::WritePng(
        frame, level,
        [this](const std::uint8_t* d, std::size_t n) { out_.insert(out_.end(), d, d + n); },
        imaging::PngFilter::Up);
    std::size_t done = 0;
    while (done < out_.size()) {
        const ssize_t n =
            ::pwrite(fd_, out_.data() + done, out_.size() - done, static_cast<off_t>(size_ + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : ENOSPC;
            // Only whole PNGs stay in the file.
            if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0) {
            }
            Fail(std::strerror(e));
        }
        done += static_cast<std::size_t>(n);
    }
    size_ += out_.size();
}

void FrameFile::Flush() {
    if (::fsync(fd_) != 0 && errno != EINVAL) Fail(std::strerror(errno));
}

void FrameFile::Rewind() {
    position_ = 0;
    inSize_ = 0;
    inOffset_ = 0;
}

std::size_t FrameFile::ReadAt(std::uint64_t offset, std::uint8_t* buf, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd_, buf + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(std::strerror(errno));
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Makes the n bytes from the position on present in in_; false when the file holds fewer.
bool FrameFile::Have(std::size_t n) {
    const std::uint64_t end = inOffset_ + inSize_;
    if (position_ >= inOffset_ && position_ + n <= end) return true;
    if (position_ > size_ || n > size_ - position_) return false;
    // What the buffer holds of them moves to its front; the rest is read behind it.
    std::size_t keep = 0;
    if (position_ >= inOffset_ && position_ < end) {
        keep = static_cast<std::size_t>(end - position_);
        std::memmove(in_.data(), in_.data() + (position_ - inOffset_), keep);
    }
    const std::size_t want = std::max(
        n, static_cast<std::size_t>(std::min<std::uint64_t>(kReadBuffer, size_ - position_)));
    if (in_.size() < want) in_.resize(want);
    inOffset_ = position_;
    inSize_ = keep + ReadAt(position_ + keep, in_.data() + keep, want - keep);
    return inSize_ >= n;
}

// The PNG at the position whole in the buffer, found by its chunk headers alone, with its
// length; null when it is not there whole, or too large to hold.
const std::uint8_t* FrameFile::WholeFrame(std::size_t* length) {
    auto at = [this](std::size_t n) { return in_.data() + (position_ - inOffset_) + n; };
    if (!Have(8) || std::memcmp(at(0), kSignature, 8) != 0) return nullptr;
    std::size_t n = 8;
    for (bool end = false; !end;) {
        if (n > kMaxWholeFrame || !Have(n + 8)) return nullptr;
        const std::uint32_t chunk = Be32(at(n));
        if (chunk > 0x7FFFFFFFu) return nullptr;
        end = std::memcmp(at(n) + 4, "IEND", 4) == 0;
        n += 12 + std::size_t{chunk};
    }
    if (n > kMaxWholeFrame || !Have(n)) return nullptr;
    *length = n;
    return at(0);
}

// Hands out bytes from the position on, through a buffer.
std::size_t FrameFile::Fill(std::uint8_t* buf, std::size_t size) {
    std::size_t done = 0;
    while (done < size && position_ < size_) {
        if (position_ < inOffset_ || position_ >= inOffset_ + inSize_) {
            if (in_.size() < kReadBuffer) in_.resize(kReadBuffer);
            inOffset_ = position_;
            inSize_ = ReadAt(
                position_, in_.data(),
                static_cast<std::size_t>(std::min<std::uint64_t>(kReadBuffer, size_ - position_)));
            if (inSize_ == 0) break;
        }
        const std::size_t at = static_cast<std::size_t>(position_ - inOffset_);
        const std::size_t n = std::min(size - done, inSize_ - at);
        std::memcpy(buf + done, in_.data() + at, n);
        done += n;
        position_ += n;
    }
    return done;
}

void FrameFile::ReadFrame(imaging::RgbImage& out) {
    const std::uint64_t start = position_;
    try {
        // Held whole, the PNG is decoded where it lies. What cannot be held whole (a frame
        // cut short, a broken chunk length) goes through the stream, which tells what is wrong.
        std::size_t length = 0;
        if (const std::uint8_t* png = WholeFrame(&length)) {
            reader_.Read(png, length, out);
            position_ = start + length;
        } else {
            imaging::ReadPng([this](std::uint8_t* b, std::size_t n) { return Fill(b, n); }, out);
        }
    } catch (const imaging::ImagingError& e) {
        Fail("frame at byte " + std::to_string(start) + ": " + e.what());
    }
}

std::vector<FrameFile::FrameInfo> FrameFile::Scan() const {
    std::vector<FrameInfo> frames;
    std::uint64_t at = 0;
    while (at < size_) {
        FrameInfo info;
        info.offset = at;
        std::uint8_t head[16];
        if (ReadAt(at, head, 8) != 8 || std::memcmp(head, kSignature, 8) != 0)
            Fail("no PNG at byte " + std::to_string(at));
        at += 8;
        bool sawHeader = false, end = false;
        while (!end) {
            if (ReadAt(at, head, 8) != 8) Fail("a PNG ends early at byte " + std::to_string(at));
            const std::uint32_t length = Be32(head);
            if (length > 0x7FFFFFFFu) Fail("a broken PNG chunk at byte " + std::to_string(at));
            const std::uint64_t next = at + 12 + length;
            if (next > size_) Fail("a PNG ends early at byte " + std::to_string(at));
            if (std::memcmp(head + 4, "IHDR", 4) == 0) {
                if (sawHeader || length < 8 || ReadAt(at + 8, head + 8, 8) != 8)
                    Fail("a broken PNG header at byte " + std::to_string(at));
                info.width = static_cast<int>(std::min<std::uint32_t>(Be32(head + 8), 0x7FFFFFFF));
                info.height =
                    static_cast<int>(std::min<std::uint32_t>(Be32(head + 12), 0x7FFFFFFF));
                sawHeader = true;
            } else if (!sawHeader) {
                Fail("a PNG without header at byte " + std::to_string(at));
            }
            end = std::memcmp(head + 4, "IEND", 4) == 0;
            at = next;
        }
        info.length = at - info.offset;
        frames.push_back(info);
    }
    return frames;
}

bool FrameFile::CloseAndDelete() {
    // Removed while still held, so no new opener can slip in between.
    const bool removed = ::unlink(path_.c_str()) == 0;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    return removed;
}

}  // namespace capture
