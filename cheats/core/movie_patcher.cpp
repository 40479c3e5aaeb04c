#include "cheats/core/movie_patcher.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "cheats/core/cheat_file.h"
#include "platform/win/memory_regions.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace cheats {
#define QUORVANE_X86 1
#endif

namespace {

// ---------------------------------------------------------------------------------------------
// Searching

// The plain Boyer-Moore-Horspool search: compare from the window's last byte backwards, shift
// by the skip of the buffer byte under the pattern's last byte.
const std::uint8_t* PlainHorspool(const std::uint8_t* s, std::size_t n, const std::uint8_t* p,
                                  std::size_t m) {
    std::array<std::size_t, 256> skip;
    skip.fill(m);
    for (std::size_t i = 0; i + 1 < m; ++i) skip[p[i]] = m - 1 - i;
    std::size_t at = 0;
    while (n - at >= m) {
        std::size_t k = m;
        while (k > 0 && s[at + k - 1] == p[k - 1]) --k;
        if (k == 0) return s + at;
        at += skip[s[at + m - 1]];
    }
    return nullptr;
}

#ifdef QUORVANE_X86

// How common each byte is in a movie's byte code and data, roughly: zeros and small integers
// everywhere, identifier letters, the frequent action codes. The vector filter tests the
// pattern's rarest bytes, so runs of zeros or text rarely pass it.
int Commonness(std::uint8_t b) {
    if (b == 0x00) return 100;
    if (b == 0xFF) return 40;
    if (b <= 0x0F) return 50;
    if (b >= 'a' && b <= 'z') return 30;
    if ((b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' || b == '.' || b == ' ')
        return 20;
    // push, get/set variable and member, call, pop, constant pool, jump, if, not, ...
    static constexpr std::uint8_t kActions[] = {0x96, 0x1C, 0x1D, 0x4E, 0x4F, 0x3D, 0x52,
                                                0x17, 0x88, 0x99, 0x9D, 0x12, 0x47, 0x3F};
    if (std::find(std::begin(kActions), std::end(kActions), b) != std::end(kActions)) return 20;
    if (b <= 0x1F) return 15;
    if (b >= 0x80) return 3;
    return 6;
}

// The filter: the pattern's offsets whose bytes every candidate must match before it is
// compared in full.
struct Filter {
    std::array<std::size_t, 2> at{};
};

// The rarest bytes of the pattern, at distinct offsets: a different value where the pattern has
// one (equal bytes pass together in runs), and far from the bytes already chosen (neighbouring
// bytes of byte code go together, distant ones much less).
Filter ChooseFilter(const std::uint8_t* p, std::size_t m) {
    Filter f;
    for (int k = 0; k < 2; ++k) {
        std::size_t best = 0;
        long bestScore = std::numeric_limits<long>::max();
        for (std::size_t i = 0; i < m; ++i) {
            bool usedAt = false, usedValue = false;
            std::size_t distance = m;
            for (int j = 0; j < k; ++j) {
                usedAt = usedAt || f.at[j] == i;
                usedValue = usedValue || p[f.at[j]] == p[i];
                distance = std::min(distance, f.at[j] > i ? f.at[j] - i : i - f.at[j]);
            }
            if (usedAt) continue;
            // Rarity first; among equals, distance; the last offset wins a full tie.
            const long score = (Commonness(p[i]) + (usedValue ? 1000L : 0L)) * 4096L -
                               static_cast<long>(std::min<std::size_t>(distance, 4095));
            if (score <= bestScore) {
                bestScore = score;
                best = i;
            }
        }
        f.at[k] = best;
    }
    return f;
}

// Candidates from `from` up to (not including) `to`, one at a time.
const std::uint8_t* ScalarRange(const std::uint8_t* s, const std::uint8_t* p, std::size_t m,
                                std::size_t from, std::size_t to, const Filter& f) {
    const std::size_t a0 = f.at[0];
    const std::uint8_t c0 = p[a0];
    for (std::size_t i = from; i < to; ++i)
        if (s[i + a0] == c0 && std::memcmp(s + i, p, m) == 0) return s + i;
    return nullptr;
}

// Starts to take one at a time so that the first filter byte's loads are aligned: an
// unaligned load that crosses a cache line costs two.
std::size_t HeadToAlign(const std::uint8_t* q0, std::size_t starts, std::size_t alignment) {
    const std::size_t mis = reinterpret_cast<std::uintptr_t>(q0) & (alignment - 1);
    return std::min(starts, mis ? alignment - mis : 0);
}

// Verifies each candidate start of the 64-bit mask, lowest first, so the first hit is the
// first occurrence.
inline const std::uint8_t* Verify(const std::uint8_t* s, std::size_t i, std::uint64_t mask,
                                  const std::uint8_t* p, std::size_t m) {
    while (mask) {
        const int bit = __builtin_ctzll(mask);
        if (std::memcmp(s + i + bit, p, m) == 0) return s + i + bit;
        mask &= mask - 1;
    }
    return nullptr;
}

// The hardware prefetcher alone leaves the loop waiting on memory: asking for every cache line
// this far ahead keeps more of them on the way.
constexpr std::size_t kPrefetchAhead = 2048;

// Which of the 32 starts from i pass both byte tests.
__attribute__((target("avx2"))) inline __m256i Pass32(const std::uint8_t* q0,
                                                      const std::uint8_t* q1, std::size_t i,
                                                      __m256i c0, __m256i c1) {
    const __m256i e0 =
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q0 + i)), c0);
    const __m256i e1 =
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q1 + i)), c1);
    return _mm256_and_si256(e0, e1);
}

__attribute__((target("avx2"))) inline std::uint64_t Mask64(__m256i lo, __m256i hi) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(lo)) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))) << 32;
}

// 128 candidate starts per step while they last, then 64. No load reaches s + n: the
// farthest byte a step reads is its last start plus m - 1.
__attribute__((target("avx2"))) const std::uint8_t* FilterFindAvx2(const std::uint8_t* s,
                                                                   std::size_t n,
                                                                   const std::uint8_t* p,
                                                                   std::size_t m) {
    const Filter f = ChooseFilter(p, m);
    const std::uint8_t* q0 = s + f.at[0];
    const std::uint8_t* q1 = s + f.at[1];
    const __m256i c0 = _mm256_set1_epi8(static_cast<char>(p[f.at[0]]));
    const __m256i c1 = _mm256_set1_epi8(static_cast<char>(p[f.at[1]]));
    const std::size_t starts = n - m + 1;  // candidate starts 0 .. n - m
    std::size_t i = HeadToAlign(q0, starts, 32);
    if (const std::uint8_t* hit = ScalarRange(s, p, m, 0, i, f)) return hit;
    for (; starts >= 128 && i <= starts - 128; i += 128) {
        _mm_prefetch(reinterpret_cast<const char*>(q0 + i + kPrefetchAhead), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(q0 + i + kPrefetchAhead + 64), _MM_HINT_T0);
        const __m256i a = Pass32(q0, q1, i, c0, c1), b = Pass32(q0, q1, i + 32, c0, c1);
        const __m256i c = Pass32(q0, q1, i + 64, c0, c1), d = Pass32(q0, q1, i + 96, c0, c1);
        const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
        if (_mm256_testz_si256(any, any)) continue;
        if (const std::uint8_t* hit = Verify(s, i, Mask64(a, b), p, m)) return hit;
        if (const std::uint8_t* hit = Verify(s, i + 64, Mask64(c, d), p, m)) return hit;
    }
    for (; starts >= 64 && i <= starts - 64; i += 64) {
        const __m256i a = Pass32(q0, q1, i, c0, c1), b = Pass32(q0, q1, i + 32, c0, c1);
        if (const std::uint8_t* hit = Verify(s, i, Mask64(a, b), p, m)) return hit;
    }
    return ScalarRange(s, p, m, i, starts, f);
}

inline __m128i Pass16(const std::uint8_t* q0, const std::uint8_t* q1, std::size_t i, __m128i c0,
                      __m128i c1) {
    const __m128i e0 =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q0 + i)), c0);
    const __m128i e1 =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q1 + i)), c1);
    return _mm_and_si128(e0, e1);
}

inline std::uint64_t Mask16(__m128i v, int shift) {
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(v))) << shift;
}

const std::uint8_t* FilterFindSse2(const std::uint8_t* s, std::size_t n, const std::uint8_t* p,
                                   std::size_t m) {
    const Filter f = ChooseFilter(p, m);
    const std::uint8_t* q0 = s + f.at[0];
    const std::uint8_t* q1 = s + f.at[1];
    const __m128i c0 = _mm_set1_epi8(static_cast<char>(p[f.at[0]]));
    const __m128i c1 = _mm_set1_epi8(static_cast<char>(p[f.at[1]]));
    const std::size_t starts = n - m + 1;
    std::size_t i = HeadToAlign(q0, starts, 16);
    if (const std::uint8_t* hit = ScalarRange(s, p, m, 0, i, f)) return hit;
    for (; starts >= 64 && i <= starts - 64; i += 64) {
        _mm_prefetch(reinterpret_cast<const char*>(q0 + i + kPrefetchAhead), _MM_HINT_T0);
        const __m128i a = Pass16(q0, q1, i, c0, c1), b = Pass16(q0, q1, i + 16, c0, c1);
        const __m128i c = Pass16(q0, q1, i + 32, c0, c1), d = Pass16(q0, q1, i + 48, c0, c1);
        const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
        if (_mm_movemask_epi8(any) == 0) continue;
        const std::uint64_t mask = Mask16(a, 0) | Mask16(b, 16) | Mask16(c, 32) | Mask16(d, 48);
        if (const std::uint8_t* hit = Verify(s, i, mask, p, m)) return hit;
    }
    return ScalarRange(s, p, m, i, starts, f);
}

bool HasAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

#endif  // QUORVANE_X86

// ---------------------------------------------------------------------------------------------
// Regions

class OwnMemory final : public ProcessMemory {
  public:
    bool Query(std::uintptr_t address, MemoryRegion& region) override {
        win::MEMORY_BASIC_INFORMATION info;
        if (!win::VirtualQueryEx(address, info)) return false;
        region = {info.BaseAddress, info.RegionSize, info.State, info.Protect, info.Type};
        return true;
    }
    const std::uint8_t* Read(std::uintptr_t address, std::size_t) override {
        return reinterpret_cast<const std::uint8_t*>(address);
    }
    void Write(std::uintptr_t address, const std::uint8_t* bytes, std::size_t size) override {
        std::memcpy(reinterpret_cast<std::uint8_t*>(address), bytes, size);
    }
};

bool IsMovieRegionKind(const MemoryRegion& r) {
    return r.State == win::MEM_COMMIT && r.Protect == win::PAGE_READWRITE &&
           r.Type == win::MEM_PRIVATE;
}

// One past a region's last byte; the top of the address space when the sum would wrap.
std::uintptr_t RegionEnd(const MemoryRegion& r) {
    const std::uintptr_t top = std::numeric_limits<std::uintptr_t>::max();
    return r.Size > top - r.Base ? top : r.Base + r.Size;
}

// Searches [from, end), which the caller has read in full, in slices that HorspoolFind's 32-bit
// lengths can hold; the slices overlap by the pattern's length less one.
std::uintptr_t SearchRange(const std::uint8_t* bytes, std::uintptr_t from, std::uintptr_t end,
                           const ByteString& pattern) {
    const std::size_t m = pattern.size();
    constexpr std::size_t kSlice = std::size_t(1) << 31;
    std::size_t at = 0;
    const std::size_t total = end - from;
    while (total - at >= m) {
        const std::size_t len = std::min(total - at, kSlice);
        const std::uint8_t* hit = HorspoolFind(bytes + at, static_cast<std::uint32_t>(len),
                                               pattern.data(), static_cast<std::uint32_t>(m));
        if (hit) return from + static_cast<std::uintptr_t>(hit - bytes);
        if (len < kSlice) break;
        at += len - (m - 1);
    }
    return 0;
}

// The region check of every cached address, shared by the addresses of one switch: they lie
// in one movie image, so one region query serves them all.
class PlaceChecker {
  public:
    explicit PlaceChecker(ProcessMemory& memory) : memory_(memory) {}

    // Whether [address, address + size) lies in one committed, read-write, private region.
    bool Fits(std::uintptr_t address, std::size_t size) {
        if (!(known_ && address >= region_.Base && address < RegionEnd(region_))) {
            known_ = memory_.Query(address, region_) && address >= region_.Base &&
                     address < RegionEnd(region_);
            if (!known_) return false;
        }
        return IsMovieRegionKind(region_) && size <= RegionEnd(region_) - address;
    }

  private:
    ProcessMemory& memory_;
    MemoryRegion region_;
    bool known_ = false;
};

std::uintptr_t Address(const std::uint8_t* p) { return reinterpret_cast<std::uintptr_t>(p); }

bool SwitchOn(CHEAT& cheat, ProcessMemory& memory, PatternSearches* searches) {
    cheat.Active = true;
    if (cheat.Search.empty()) return true;
    const std::size_t n = std::min(PatternCount(cheat), cheat.Found.size());
    bool located = false;
    for (std::size_t i = 0; i < n; ++i) {
        const ByteString* pattern = &cheat.Search[i];
        if (!cheat.Found[i] && !(searches && searches->Missed(pattern))) {
            cheat.Found[i] = FindInMovieImage(*pattern, 0, memory);
            if (!cheat.Found[i] && searches) searches->AddMissed(pattern);
        }
        located = located || cheat.Found[i];
    }
    if (!located) return false;
    PlaceChecker places(memory);
    for (std::size_t j = 0; j < n; ++j) {
        if (!cheat.Found[j]) continue;
        const std::uintptr_t at = Address(cheat.Found[j]);
        const ByteString& search = cheat.Search[j];
        // The switch-on bytes must fit the region too; they are checked before anything is
        // written, so a cheat is written whole or not at all.
        if (!places.Fits(at, std::max(search.size(), cheat.Enabled[j].size()))) return false;
        if (!search.empty() &&
            std::memcmp(memory.Read(at, search.size()), search.data(), search.size()) != 0)
            return false;
    }
    for (std::size_t j = 0; j < n; ++j) {
        const ByteString& bytes = cheat.Enabled[j];
        if (cheat.Found[j] && !bytes.empty())
            memory.Write(Address(cheat.Found[j]), bytes.data(), bytes.size());
    }
    return true;
}

void SwitchOff(CHEAT& cheat, ProcessMemory& memory) {
    cheat.Active = false;
    if (cheat.Search.empty()) return;
    const std::size_t n = std::min(PatternCount(cheat), cheat.Found.size());
    PlaceChecker places(memory);
    for (std::size_t i = 0; i < n; ++i) {
        if (!cheat.Found[i]) cheat.Found[i] = FindInMovieImage(cheat.Enabled[i], 0, memory);
        const ByteString& bytes = cheat.Disabled[i];
        if (!cheat.Found[i] || bytes.empty()) continue;
        const std::uintptr_t at = Address(cheat.Found[i]);
        if (places.Fits(at, bytes.size())) memory.Write(at, bytes.data(), bytes.size());
    }
}

}  // namespace

ProcessMemory& OwnProcessMemory() {
    static OwnMemory memory;
    return memory;
}

bool SearchKernelAvailable(SearchKernel kernel) {
    switch (kernel) {
        case SearchKernel::Plain:
            return true;
#ifdef QUORVANE_X86
        case SearchKernel::Sse2:
            return true;
        case SearchKernel::Avx2:
            return HasAvx2();
#else
        default:
            return false;
#endif
    }
    return false;
}

const std::uint8_t* HorspoolFindWith(SearchKernel kernel, const std::uint8_t* buffer,
                                     std::uint32_t length, const std::uint8_t* pattern,
                                     std::uint32_t patternLength) {
    if (!buffer || !pattern || patternLength == 0 || patternLength > length) return nullptr;
    const std::size_t n = length, m = patternLength;
    if (kernel == SearchKernel::Plain || !SearchKernelAvailable(kernel))
        return PlainHorspool(buffer, n, pattern, m);
    if (m == 1) return static_cast<const std::uint8_t*>(std::memchr(buffer, pattern[0], n));
#ifdef QUORVANE_X86
    if (kernel == SearchKernel::Avx2) return FilterFindAvx2(buffer, n, pattern, m);
    return FilterFindSse2(buffer, n, pattern, m);
#else
    return PlainHorspool(buffer, n, pattern, m);
#endif
}

const std::uint8_t* HorspoolFind(const std::uint8_t* buffer, std::uint32_t length,
                                 const std::uint8_t* pattern, std::uint32_t patternLength) {
#ifdef QUORVANE_X86
    const SearchKernel best = HasAvx2() ? SearchKernel::Avx2 : SearchKernel::Sse2;
#else
    const SearchKernel best = SearchKernel::Plain;
#endif
    return HorspoolFindWith(best, buffer, length, pattern, patternLength);
}

std::uint8_t* FindInMovieImage(const ByteString& pattern, std::uintptr_t start,
                               ProcessMemory& memory) {
    if (pattern.empty()) return nullptr;
    std::uintptr_t a = start;
    // The whole address is compared: cut to 32 bits, addresses far above the limit would
    // pass for low ones.
    while (a < kMovieAddressLimit) {
        MemoryRegion r;
        if (!memory.Query(a, r)) return nullptr;
        const std::uintptr_t end = RegionEnd(r);
        // A region that does not hold the address it was asked for, or ends where it starts,
        // would stall the walk.
        if (r.Base > a || end <= a) return nullptr;
        if (IsMovieRegionKind(r) && r.Size >= 3) {
            const std::uint8_t* sig = memory.Read(r.Base, 3);
            if (sig[0] == 'F' && sig[1] == 'W' && sig[2] == 'S') {
                const std::uint8_t* bytes = memory.Read(a, end - a);
                if (const std::uintptr_t hit = SearchRange(bytes, a, end, pattern))
                    return reinterpret_cast<std::uint8_t*>(hit);
            }
        }
        a = end;
    }
    return nullptr;
}

namespace {

void SwitchNode(CheatNode* node, bool on, CheatMapType& cheats, ProcessMemory& live,
                PatternSearches* searches) {
    if (!node || node->HasChildren()) return;
    ProcessMemory& memory = searches ? searches->Remembering(live) : live;
    node->SetStateIndex(on ? 2 : 1);
    // A name no file defined acts on an empty record; the map gains no cheat.
    CHEAT unknown;
    const auto it = cheats.find(node->Text());
    CHEAT& cheat = it != cheats.end() ? it->second : unknown;
    if (on) {
        if (!SwitchOn(cheat, memory, searches)) {
            node->SetStateIndex(1);
            cheat.Active = false;
        }
    } else {
        SwitchOff(cheat, memory);
    }
}

}  // namespace

bool RememberedRegions::Query(std::uintptr_t address, MemoryRegion& region) {
    const auto known = known_.upper_bound(address);
    if (known != known_.end() && known->second.Base <= address) {
        region = known->second;
        return true;
    }
    if (!memory_.Query(address, region)) return false;
    // Only a region that holds the address is worth keeping; the caller judges the others.
    if (region.Base <= address && address < RegionEnd(region)) known_[RegionEnd(region)] = region;
    return true;
}

ProcessMemory& PatternSearches::Remembering(ProcessMemory& memory) {
    if (!regions_ || &regions_->Underlying() != &memory)
        regions_ = std::make_unique<RememberedRegions>(memory);
    return *regions_;
}

void SetCheatState(CheatNode* node, bool on, CheatMapType& cheats, ProcessMemory& memory) {
    SwitchNode(node, on, cheats, memory, nullptr);
}

void SetCheatState(CheatNode* node, bool on, CheatMapType& cheats, ProcessMemory& memory,
                   PatternSearches& searches) {
    SwitchNode(node, on, cheats, memory, &searches);
}

void ResetCheats(const std::vector<CheatNode*>& nodes, CheatMapType& cheats) {
    for (auto& [name, cheat] : cheats) {
        cheat.Active = false;
        std::fill(cheat.Found.begin(), cheat.Found.end(), nullptr);
    }
    for (CheatNode* node : nodes)
        if (node && node->StateIndex() == 2) node->SetStateIndex(1);
}

}  // namespace cheats
