#pragma once
// The movie patcher: finds a cheat's byte patterns in the movie image in the host's own memory,
// caches where they were found, verifies them and writes the switch-on or switch-off bytes.
// Toolkit-free: the cheat tree is reached through CheatNode, memory through ProcessMemory.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "cheats/core/cheat_records.h"

namespace cheats {

// A memory region as the region query reports it (win::MEMORY_BASIC_INFORMATION's fields).
struct MemoryRegion {
    std::uintptr_t Base = 0;
    std::size_t Size = 0;
    std::uint32_t State = 0;    // win::MEM_COMMIT, win::MEM_FREE
    std::uint32_t Protect = 0;  // win::PAGE_*
    std::uint32_t Type = 0;     // win::MEM_PRIVATE, ...
};

// What the patcher needs of memory. The process's own memory in production; tests use a fake
// that records every read and write.
class ProcessMemory {
  public:
    virtual ~ProcessMemory() = default;
    // The region holding address (its base is the address's page); false when the query fails.
    virtual bool Query(std::uintptr_t address, MemoryRegion& region) = 0;
    // The size bytes at address, readable through the returned pointer until the next call.
    // Callers only ask for bytes inside a region they have queried.
    virtual const std::uint8_t* Read(std::uintptr_t address, std::size_t size) = 0;
    // Stores size bytes at address. Callers only write inside a committed read-write region.
    virtual void Write(std::uintptr_t address, const std::uint8_t* bytes, std::size_t size) = 0;
};

// The host process's own memory (regions from win::VirtualQueryEx, plain loads and stores).
ProcessMemory& OwnProcessMemory();

// What the patcher needs of a node of the cheat tree. The window adapts its tree nodes to it.
class CheatNode {
  public:
    virtual ~CheatNode() = default;
    virtual std::string Text() const = 0;  // the cheat's name
    virtual bool HasChildren() const = 0;  // group nodes with cheats under them
    virtual int StateIndex() const = 0;    // 1 off, 2 on; none (0 or less) for groups
    virtual void SetStateIndex(int index) = 0;
};

// Regions at or above this base address are never searched.
inline constexpr std::uintptr_t kMovieAddressLimit = 0x11000000;

// First occurrence of pattern in buffer (Boyer-Moore-Horspool, with a vector filter where the
// processor has one); null when there is none, patternLength is 0 or either address is null.
const std::uint8_t* HorspoolFind(const std::uint8_t* buffer, std::uint32_t length,
                                 const std::uint8_t* pattern, std::uint32_t patternLength);

// The search kernels behind HorspoolFind, each with its contract; for tests and benchmarks.
// Plain is the textbook Horspool loop, the others filter candidates with vector compares of
// two of the pattern's rarest bytes and verify each candidate in full.
enum class SearchKernel { Plain, Sse2, Avx2 };
bool SearchKernelAvailable(SearchKernel kernel);
const std::uint8_t* HorspoolFindWith(SearchKernel kernel, const std::uint8_t* buffer,
                                     std::uint32_t length, const std::uint8_t* pattern,
                                     std::uint32_t patternLength);

// First occurrence of pattern in the movie image: the regions from start upwards whose base lies
// below 0x11000000 and that are committed, exactly read-write, private and begin with "FWS",
// in ascending address order. Null when not found or when a region query fails.
std::uint8_t* FindInMovieImage(const ByteString& pattern, std::uintptr_t start,
                               ProcessMemory& memory = OwnProcessMemory());

// Switches the cheat named by the node's text on or off and sets the node's state image to the
// outcome (2 on, 1 off) and the record's Active flag with it. A null node or one with children
// is ignored; an unknown name acts on an empty record. Only pattern indexes below
// PatternCount(cheat) are used. A cached address is used only while it still lies in a
// committed read-write region; a write that would reach past the end of that region is never
// made: switching on then fails as a mismatch does (nothing written), switching off skips that
// pattern.
void SetCheatState(CheatNode* node, bool on, CheatMapType& cheats = CheatMap,
                   ProcessMemory& memory = OwnProcessMemory());

// Memory as one run of switches sees it: every region a query answered is remembered and
// answers the later queries inside it. Reading the process's region list costs far more than
// searching a small movie image, and a walk for each pattern of a run would read it again and
// again. Keep one only while nothing maps or unmaps the movie image (one command's switches).
class RememberedRegions final : public ProcessMemory {
  public:
    explicit RememberedRegions(ProcessMemory& memory) : memory_(memory) {}
    ProcessMemory& Underlying() const { return memory_; }
    bool Query(std::uintptr_t address, MemoryRegion& region) override;
    const std::uint8_t* Read(std::uintptr_t address, std::size_t size) override {
        return memory_.Read(address, size);
    }
    void Write(std::uintptr_t address, const std::uint8_t* bytes, std::size_t size) override {
        memory_.Write(address, bytes, size);
    }

  private:
    ProcessMemory& memory_;
    // By the end of each region (one past its last byte).
    std::map<std::uintptr_t, MemoryRegion> known_;
};

// One run of switches (a challenge's cheats, "Uncheck All"): the patterns its switch-ons
// searched the movie image for and did not find, and the regions it has seen. A challenge may
// name one cheat many times; switching its cheats on with one of these searches the image for
// each pattern once. A pattern that the bytes of a cheat switched on later in the same run
// would make appear is not looked for again: keep one only for such a run. Holds addresses of
// the map's patterns, so the map must not change while it is used.
class PatternSearches {
  public:
    bool Missed(const ByteString* pattern) const { return missed_.contains(pattern); }
    void AddMissed(const ByteString* pattern) { missed_.insert(pattern); }
    // memory with the regions this run has seen remembered (RememberedRegions).
    ProcessMemory& Remembering(ProcessMemory& memory);

  private:
    std::unordered_set<const ByteString*> missed_;
    std::unique_ptr<RememberedRegions> regions_;
};

// SetCheatState, for one run of switches sharing the searches and the regions.
void SetCheatState(CheatNode* node, bool on, CheatMapType& cheats, ProcessMemory& memory,
                   PatternSearches& searches);

// Forgets the movie image: every cheat off with all its cached addresses null, and every node
// showing state image 2 set to 1. Nothing is written to memory. Call whenever the movie is
// reloaded.
void ResetCheats(const std::vector<CheatNode*>& nodes, CheatMapType& cheats = CheatMap);

}  // namespace cheats
