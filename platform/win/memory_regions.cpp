/*
 * Turns the text of /proc/self/maps into address-sorted entries carrying Windows protections and
 * region types, and answers queries by binary search over them. ReadOwnMaps reads the whole file
 * and ParseProcMaps parses it. QueryRegion then reports either the mapping that holds an address
 * or the free gap up to the next mapping or kUserAddressLimit. VirtualQueryEx rereads the maps on
 * each call, so every answer shows the mappings at that moment.
 */
#include "platform/win/memory_regions.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <set>
#include <string>
#include <utility>

namespace win {

namespace {

std::uintptr_t PageSize() {
    static const std::uintptr_t page = [] {
        const long p = sysconf(_SC_PAGESIZE);
        // If sysconf fails, the size falls back to 4096, so the page mask in QueryRegion is never
        // built from zero or a negative value.
        return p > 0 ? static_cast<std::uintptr_t>(p) : std::uintptr_t(4096);
    }();
    return page;
}

// A run of spaces counts as one separator. When only blanks remain, the field is empty and line is
// cleared.
std::string_view NextField(std::string_view& line) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const std::size_t end = line.find(' ');
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return field;
}

template <class T>
bool ParseNumber(std::string_view text, T& value, int base) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole field must be the number: "1f" parses in base 16, but "1fz", an empty field or a
    // value too large for T fails.
    return ec == std::errc() && end == text.data() + text.size();
}

// Windows has no write-only pages, and reading them is not guaranteed everywhere, so a
// mapping without read access counts as inaccessible unless it may be executed.
std::uint32_t ProtectionOf(bool r, bool w, bool x) {
    if (x) {
        if (r && w) return PAGE_EXECUTE_READWRITE;
        if (r) return PAGE_EXECUTE_READ;
        return PAGE_EXECUTE;
    }
    if (r && w) return PAGE_READWRITE;
    if (r) return PAGE_READONLY;
    return PAGE_NOACCESS;
}

struct RawLine {
    MapsEntry entry;
    bool shared = false;
    bool executable = false;
    std::pair<std::string, std::uint64_t> file;  // device and inode; inode 0 = anonymous
    bool kernelPages = false;                    // [vdso], [vvar], [vsyscall]
};

// The name is everything after the inode, so a path containing spaces stays whole. A bad range, an
// empty range, or permissions other than [r-][w-][x-][ps] rejects the line.
bool ParseLine(std::string_view line, RawLine& out) {
    const std::string_view range = NextField(line);
    const std::string_view perms = NextField(line);
    const std::string_view offset = NextField(line);
    const std::string_view device = NextField(line);
    const std::string_view inode = NextField(line);
    const std::size_t nameAt = line.find_first_not_of(' ');
    const std::string_view name =
        nameAt == std::string_view::npos ? std::string_view() : line.substr(nameAt);

    const std::size_t dash = range.find('-');
    if (dash == std::string_view::npos) return false;
    std::uintptr_t begin = 0, end = 0;
    std::uint64_t off = 0, ino = 0;
    if (!ParseNumber(range.substr(0, dash), begin, 16) ||
        !ParseNumber(range.substr(dash + 1), end, 16) || end <= begin)
        return false;
    if (perms.size() != 4 || !ParseNumber(offset, off, 16) || device.empty() ||
        !ParseNumber(inode, ino, 10))
        return false;
    const bool r = perms[0] == 'r', w = perms[1] == 'w', x = perms[2] == 'x';
    if ((perms[0] != 'r' && perms[0] != '-') || (perms[1] != 'w' && perms[1] != '-') ||
        (perms[2] != 'x' && perms[2] != '-') || (perms[3] != 'p' && perms[3] != 's'))
        return false;
    out.entry.Begin = begin;
    out.entry.End = end;
    out.entry.Protect = ProtectionOf(r, w, x);
    out.shared = perms[3] == 's';
    out.executable = x;
    out.file = {std::string(device), ino};
    out.kernelPages =
        name == "[vdso]" || name == "[vvar]" || name == "[vsyscall]" || name == "[vvar_vclock]";
    return true;
}

}  // namespace

std::vector<MapsEntry> ParseProcMaps(std::string_view text) {
    std::vector<RawLine> lines;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        RawLine raw;
        if (ParseLine(line, raw)) lines.push_back(std::move(raw));
    }
    // A file with an executable mapping is a program or library (an image); other file
    // mappings are data files mapped into memory.
    std::set<std::pair<std::string, std::uint64_t>> images;
    // Keying by device and inode makes every mapping of an image file MEM_IMAGE, including its
    // non-executable data parts. Anonymous lines (inode 0) never enter the set.
    for (const RawLine& raw : lines)
        if (raw.file.second != 0 && raw.executable) images.insert(raw.file);
    std::vector<MapsEntry> entries;
    entries.reserve(lines.size());
    for (RawLine& raw : lines) {
        // The tests run in order: the kernel's pages and image files come first, then shared or
        // file-backed lines. Only anonymous private memory ends up MEM_PRIVATE.
        if (raw.kernelPages || images.count(raw.file))
            raw.entry.Type = MEM_IMAGE;
        else if (raw.shared || raw.file.second != 0)
            raw.entry.Type = MEM_MAPPED;
        else
            raw.entry.Type = MEM_PRIVATE;
        entries.push_back(raw.entry);
    }
    // The stable sort keeps text order among equal starts, so the filter below keeps the earlier
    // line. Any line that starts before the kept line's end is dropped.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const MapsEntry& a, const MapsEntry& b) { return a.Begin < b.Begin; });
    // The kernel never reports overlapping lines; should a text do so, the first one wins.
    std::vector<MapsEntry> sorted;
    sorted.reserve(entries.size());
    for (const MapsEntry& e : entries)
        if (sorted.empty() || e.Begin >= sorted.back().End) sorted.push_back(e);
    return sorted;
}

bool QueryRegion(const std::vector<MapsEntry>& entries, std::uintptr_t address,
                 MEMORY_BASIC_INFORMATION& info) {
    const std::uintptr_t base = address & ~(PageSize() - 1);
    // First entry that ends above the address.
    const auto it =
        std::upper_bound(entries.begin(), entries.end(), address,
                         [](std::uintptr_t a, const MapsEntry& e) { return a < e.End; });
    if (it != entries.end() && it->Begin <= address) {
        info.BaseAddress = base;
        info.RegionSize = it->End - base;
        info.State = MEM_COMMIT;
        info.Protect = it->Protect;
        info.Type = it->Type;
        return true;
    }
    // A mapping above the limit is still reported by the branch above. Only an unmapped address at
    // or past the limit fails.
    if (address >= kUserAddressLimit) return false;
    std::uintptr_t gapEnd = kUserAddressLimit;
    // Gap example: with entries 0x1000-0x2000 and 0x5000-0x6000, address 0x3010 gives base 0x3000,
    // a gap ending at 0x5000, and size 0x2000.
    if (it != entries.end()) gapEnd = std::min(gapEnd, it->Begin);
    info.BaseAddress = base;
    info.RegionSize = gapEnd - base;
    info.State = MEM_FREE;
    info.Protect = PAGE_NOACCESS;
    info.Type = 0;
    return true;
}

bool ReadOwnMaps(std::vector<MapsEntry>& entries) {
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string text;
    char chunk[16384];
    bool ok = true;
    // The file is read in chunks until end of file, because its size cannot be known beforehand.
    // Reads interrupted by a signal are retried; any other error fails the call and leaves entries
    // untouched.
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok) return false;
    entries = ParseProcMaps(text);
    return true;
}

bool VirtualQueryEx(std::uintptr_t address, MEMORY_BASIC_INFORMATION& info) {
    std::vector<MapsEntry> entries;
    if (!ReadOwnMaps(entries)) return false;
    return QueryRegion(entries, address, info);
}

}  // namespace win
