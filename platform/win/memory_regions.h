#pragma once
// VirtualQueryEx on the own process, read from /proc/self/maps. Each line of the maps file is one
// region; the unmapped gaps between them are reported as free regions.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace win {

// Region states, protections and types, with the values Windows reports.
enum : std::uint32_t {
    MEM_COMMIT = 0x1000,
    MEM_FREE = 0x10000,
    MEM_PRIVATE = 0x20000,  // anonymous memory (heap, stack, anonymous mappings)
    MEM_MAPPED = 0x40000,   // shared mappings and private mappings of data files
    MEM_IMAGE = 0x1000000,  // mappings of programs and libraries, and the kernel's vdso pages
};
enum : std::uint32_t {
    PAGE_NOACCESS = 0x01,
    PAGE_READONLY = 0x02,
    PAGE_READWRITE = 0x04,
    PAGE_EXECUTE = 0x10,
    PAGE_EXECUTE_READ = 0x20,
    PAGE_EXECUTE_READWRITE = 0x40,
};

struct MEMORY_BASIC_INFORMATION {
    std::uintptr_t BaseAddress = 0;  // the queried address rounded down to its page
    std::size_t RegionSize = 0;      // from BaseAddress to the end of the region
    std::uint32_t State = 0;         // MEM_COMMIT or MEM_FREE
    std::uint32_t Protect = 0;       // PAGE_*; PAGE_NOACCESS for free regions
    std::uint32_t Type = 0;          // MEM_PRIVATE, MEM_MAPPED or MEM_IMAGE; 0 for free regions
};

// Addresses from here up that lie in no mapping are outside the process's address space.
inline constexpr std::uintptr_t kUserAddressLimit =
    sizeof(std::uintptr_t) >= 8 ? std::uintptr_t(1) << 47 : std::uintptr_t(0xFFFFF000u);

// The region holding address in the own process. False when the maps cannot be read or the
// address lies outside the address space; info is then untouched.
bool VirtualQueryEx(std::uintptr_t address, MEMORY_BASIC_INFORMATION& info);

// One line of a maps file.
struct MapsEntry {
    std::uintptr_t Begin = 0;
    std::uintptr_t End = 0;  // one past the last byte
    std::uint32_t Protect = 0;
    std::uint32_t Type = 0;
};

// Parses the text of a maps file; lines that do not parse are skipped. Sorted by address.
std::vector<MapsEntry> ParseProcMaps(std::string_view text);

// The region holding address among entries (sorted, not overlapping), as VirtualQueryEx
// reports it. False for an address at or above kUserAddressLimit that lies in no entry.
bool QueryRegion(const std::vector<MapsEntry>& entries, std::uintptr_t address,
                 MEMORY_BASIC_INFORMATION& info);

// Reads and parses /proc/self/maps; false when it cannot be read.
bool ReadOwnMaps(std::vector<MapsEntry>& entries);

}  // namespace win
