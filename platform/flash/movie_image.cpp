/*
 * Loads a movie file into a private read-write anonymous mapping that lies below
 * MovieImage::kAddressLimit and is preceded by one inaccessible guard page. FromFile reads a
 * regular file into memory and hands the bytes to FromBytes, which checks the signature and size,
 * maps a page-rounded region through MapLow, and then copies an uncompressed movie or inflates a
 * compressed one into it. Only a successfully filled region is wrapped in a MovieImage, whose
 * destructor releases it through UnmapLow. Each failure returns null and writes its reason through
 * the optional error string.
 */
#include "platform/flash/movie_image.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace flash {

namespace {

// Headers can claim up to 4 GiB; no movie of ours comes near this.
constexpr std::size_t kMaxMovie = 512u * 1024u * 1024u;
// MapLow tries candidate addresses starting here and moving up by kAddressStep until the region
// would no longer fit below the limit.
constexpr std::uintptr_t kFirstAddress = 0x01000000;
constexpr std::uintptr_t kAddressStep = 0x00100000;

bool SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

std::size_t PageSize() {
    const long p = sysconf(_SC_PAGESIZE);
    return p > 0 ? static_cast<std::size_t>(p) : 4096;
}

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

// A private read-write region of `size` bytes lying wholly below the limit. Kernels
// without MAP_FIXED_NOREPLACE take the address as a hint, so the result is checked.
std::uint8_t* MapLow(std::size_t size, std::string* error) {
    // Rejecting any size larger than the whole window up front keeps the loop's sum at + page +
    // size from wrapping.
    if (size > MovieImage::kAddressLimit - kFirstAddress) {
        SetError(error, "the movie (" + std::to_string(size) +
                            " bytes) does not fit below address 0x11000000");
        return nullptr;
    }
    // For a 1 MiB movie with 4096-byte pages, the first try is 0x01000000, and the loop continues
    // while at + 4096 + 0x100000 stays at or below 0x11000000.
    for (std::uintptr_t at = kFirstAddress; at + PageSize() + size <= MovieImage::kAddressLimit;
         at += kAddressStep) {
        // One inaccessible page in front keeps the kernel from merging the image with a
        // read-write neighbour below it: the image's region must begin with its signature.
        const std::size_t guard = PageSize();
        void* p = mmap(reinterpret_cast<void*>(at), guard + size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (p == MAP_FAILED) continue;
        const auto got = reinterpret_cast<std::uintptr_t>(p);
        // A region placed somewhere else, or a guard page that cannot be protected, is unmapped,
        // and the next step is tried.
        if (got == at && mprotect(p, guard, PROT_NONE) == 0)
            return static_cast<std::uint8_t*>(p) + guard;
        munmap(p, guard + size);
    }
    SetError(error, "no free memory below address 0x11000000 for the movie (" +
                        std::to_string(size) + " bytes)");
    return nullptr;
}

void UnmapLow(std::uint8_t* data, std::size_t size) {
    // This relies on data coming from MapLow, so the guard page sits directly in front of it and
    // belongs to the same mapping.
    munmap(data - PageSize(), PageSize() + size);
}

// The value is assembled byte by byte, so the result does not depend on the host's byte order.
std::uint32_t ReadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Inflates `in` into exactly `capacity` bytes at `out`.
bool InflateExact(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out,
                  std::size_t capacity, std::string* error) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return SetError(error, "cannot start zlib");
    std::size_t inLeft = inSize;
    std::size_t outLeft = capacity;
    z.next_out = out;
    int rc = Z_OK;
    // zlib counts in uInt; feed it in slices so no size is truncated.
    constexpr std::size_t kSlice = std::numeric_limits<uInt>::max() / 2;
    while (true) {
        // A new input slice is handed over only once zlib has consumed the previous one.
        if (z.avail_in == 0 && inLeft > 0) {
            z.avail_in = static_cast<uInt>(std::min(inLeft, kSlice));
            z.next_in = const_cast<Bytef*>(in + (inSize - inLeft));
            inLeft -= z.avail_in;
        }
        if (z.avail_out == 0 && outLeft > 0) {
            z.avail_out = static_cast<uInt>(std::min(outLeft, kSlice));
            outLeft -= z.avail_out;
        }
        const uInt inBefore = z.avail_in;
        const uInt outBefore = z.avail_out;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
            const std::string why = z.msg ? z.msg : "corrupt data";
            inflateEnd(&z);
            return SetError(error, "the compressed movie is corrupt (" + why + ")");
        }
        // Neither buffer moved, so the loop would spin; which side ran dry decides the message.
        const bool progress = z.avail_in != inBefore || z.avail_out != outBefore;
        if (!progress) {
            const bool outFull = z.avail_out == 0 && outLeft == 0;
            const bool inEmpty = z.avail_in == 0 && inLeft == 0;
            inflateEnd(&z);
            if (inEmpty) return SetError(error, "the compressed movie is truncated");
            if (outFull)
                return SetError(error, "the compressed movie is longer than its header says");
            return SetError(error, "the compressed movie is corrupt");
        }
    }
    const std::size_t produced = static_cast<std::size_t>(z.total_out);
    inflateEnd(&z);
    // The stream ended before the region was full. For example, if the header claims 1000 bytes
    // (capacity 992) and the stream yields 900, the message reads "908 of 1000 bytes".
    if (produced != capacity)
        return SetError(error, "the compressed movie is shorter than its header says (" +
                                   std::to_string(8 + produced) + " of " +
                                   std::to_string(8 + capacity) + " bytes)");
    return true;
}

}  // namespace

MovieImage::~MovieImage() {
    if (data_) UnmapLow(data_, mapped_);
}

std::unique_ptr<MovieImage> MovieImage::FromBytes(const std::vector<std::uint8_t>& file,
                                                  std::string* error) {
    if (file.size() < 8) {
        SetError(error, "the movie is too short (" + std::to_string(file.size()) + " bytes)");
        return nullptr;
    }
    const bool fws = file[0] == 'F' && file[1] == 'W' && file[2] == 'S';
    const bool cws = file[0] == 'C' && file[1] == 'W' && file[2] == 'S';
    if (!fws && !cws) {
        SetError(error, "the file is no uncompressed or zlib-compressed movie");
        return nullptr;
    }
    // An uncompressed movie's size is the file's real length and not its header's claim; a
    // compressed one trusts its header, checked below.
    const std::size_t size = fws ? file.size() : ReadLe32(file.data() + 4);
    if (size > kMaxMovie) {
        SetError(error, "the movie's header claims " + std::to_string(size) +
                            " bytes, more than the limit of " + std::to_string(kMaxMovie));
        return nullptr;
    }
    // The check stops size - 8 from wrapping in the inflate call.
    if (size < 8) {
        SetError(error, "the movie's header claims only " + std::to_string(size) + " bytes");
        return nullptr;
    }
    const std::size_t page = PageSize();
    // Rounded up to whole pages: a size of 5000 with 4096-byte pages maps 8192.
    const std::size_t mapped = (size + page - 1) / page * page;
    std::uint8_t* data = MapLow(mapped, error);
    if (!data) return nullptr;
    if (fws) {
        // Bytes between size and mapped stay zero, because anonymous mappings start zero-filled.
        std::memcpy(data, file.data(), size);
    } else {
        data[0] = 'F';
        data[1] = 'W';
        data[2] = 'S';
        // The length field is copied unchanged, so it still equals size.
        std::memcpy(data + 3, file.data() + 3, 5);  // version and the file length
        if (!InflateExact(file.data() + 8, file.size() - 8, data + 8, size - 8, error)) {
            // No MovieImage owns the region yet, so it is released here.
            UnmapLow(data, mapped);
            return nullptr;
        }
    }
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<MovieImage>(new MovieImage(data, size, mapped));
}

std::unique_ptr<MovieImage> MovieImage::FromFile(const std::string& path, std::string* error) {
    // Non-blocking, so a FIFO under the movie's name cannot hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        SetError(error, "cannot open " + path + ": " + std::strerror(errno));
        return nullptr;
    }
    std::vector<std::uint8_t> bytes;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    if (!ok) {
        SetError(error, "cannot read " + path + ": " + std::strerror(errno));
    } else if (!S_ISREG(st.st_mode)) {
        // SetError returns false, which marks the open as failed.
        ok = SetError(error, path + " is not a file");
    } else if (static_cast<std::uintmax_t>(st.st_size) > kMaxMovie) {
        ok = SetError(
            error, path + " is larger than the limit of " + std::to_string(kMaxMovie) + " bytes");
    } else {
        // st_size has already been checked against kMaxMovie, so the cast cannot truncate.
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ok = SetError(error, "cannot read " + path + ": " + std::strerror(errno));
                break;
            }
            if (n == 0) break;  // shrank while we read: take what is there
            got += static_cast<std::size_t>(n);
        }
        // The buffer is trimmed to what was actually read, which FromBytes then validates again.
        bytes.resize(got);
    }
    ::close(fd);
    if (!ok) return nullptr;
    return FromBytes(bytes, error);
}

}  // namespace flash
