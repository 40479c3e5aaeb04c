// Searching a 64 MiB movie image: HorspoolFind and FindInMovieImage beside glibc memmem,
// std::boyer_moore_horspool_searcher, the plain Horspool loop and a plain read of the image;
// and switching a cheat of 20 cached patterns on and off.

#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cheats/core/movie_patcher.h"

using namespace cheats;

namespace {

// 64u << 20 is 67,108,864 bytes. Each search reads nearly all of it, and both kinds of data share
// this one mapping.
constexpr std::size_t kImageSize = 64u << 20;

#ifndef MAP_FIXED_NOREPLACE
// Defined here when the system headers lack it. A kernel that does not know the flag takes the
// address as a hint and may map elsewhere, which the address check after mmap catches.
#define MAP_FIXED_NOREPLACE 0x100000
#endif

// The image lives where a movie does: a private read-write mapping below 0x11000000.
std::uint8_t* MapImage(std::size_t size) {
    // Tries starts in 16 MiB steps and keeps only those where the whole image ends at or below
    // kMovieAddressLimit. For 64 MiB the first try spans 0x01000000 to 0x05000000.
    for (std::uintptr_t at = 0x01000000; at + size <= kMovieAddressLimit; at += 0x01000000) {
        void* p = mmap(reinterpret_cast<void*>(at), size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        // A step that is already taken fails, and the next step is tried.
        if (p == MAP_FAILED) continue;
        // The mapping is kept only at the exact address asked for. One placed anywhere else is
        // unmapped, and the search goes on.
        if (reinterpret_cast<std::uintptr_t>(p) == at) return static_cast<std::uint8_t*>(p);
        munmap(p, size);
    }
    // With no step free below the limit, no benchmark here can run, so the program stops.
    std::fprintf(stderr, "no room below 0x11000000 for the image\n");
    std::abort();
}

// Bytes that look like a movie: runs of zeros, identifiers, action records, small integers.
void FillMovieLike(std::uint8_t* p, std::size_t n, std::uint32_t seed) {
    // The fixed seed gives the same bytes on every run, so results from different runs compare.
    std::mt19937 rng(seed);
    static const std::uint8_t kActions[] = {0x96, 0x1C, 0x1D, 0x4E, 0x4F, 0x3D, 0x52,
                                            0x17, 0x88, 0x99, 0x9D, 0x12, 0x47, 0x3F};
    std::size_t i = 0;
    // put drops any byte past n, so a run cut short at the end never writes past the buffer. The
    // while loop ends once i reaches n.
    auto put = [&](std::uint8_t b) {
        if (i < n) p[i++] = b;
    };
    while (i < n) {
        // Four kinds of run, chosen evenly: zeros, a NUL-ended identifier, action records, and
        // small values stored as four bytes.
        switch (rng() % 4) {
            case 0:
                for (std::uint32_t k = 1 + rng() % 48; k > 0; --k) put(0);
                break;
            case 1:
                // The identifier has 3 to 16 characters from 40 choices. c 0..25 gives a..z,
                // 26..31 gives A..F, 32..37 gives 0..5, and 38 or 39 gives '_'. For example, c =
                // 30 gives 'E'.
                for (std::uint32_t k = 3 + rng() % 14; k > 0; --k) {
                    const std::uint32_t c = rng() % 40;
                    put(c < 26 ? 'a' + c : c < 32 ? 'A' + c - 26 : c < 38 ? '0' + c - 32 : '_');
                }
                put(0);
                break;
            case 2:
                for (std::uint32_t k = 1 + rng() % 6; k > 0; --k) {
                    const std::uint8_t a = kActions[rng() % sizeof kActions];
                    put(a);
                    if (a & 0x80) {  // records with a length and a short payload
                        const std::uint8_t len = static_cast<std::uint8_t>(1 + rng() % 8);
                        // After the record byte come a two-byte length (len, then 0) and len
                        // payload bytes. Two payload bytes in three are below 16; the rest may be
                        // any byte.
                        put(len), put(0);
                        for (std::uint8_t b = 0; b < len; ++b) put(rng() % 3 ? rng() % 16 : rng());
                    }
                }
                break;
            default:
                for (std::uint32_t k = 1 + rng() % 8; k > 0; --k) {
                    // Each value is a byte below 200 followed by three zeros.
                    put(static_cast<std::uint8_t>(rng() % 200)), put(0), put(0), put(0);
                }
                break;
        }
    }
}

void FillRandom(std::uint8_t* p, std::size_t n, std::uint32_t seed) {
    std::mt19937_64 rng(seed);
    // Writes whole 8-byte words only, so n % 8 trailing bytes would be left as they were. 64 MiB
    // is a multiple of 8, so the whole image is written.
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        const std::uint64_t v = rng();
        std::memcpy(p + i, &v, 8);
    }
}

// The patterns and offsets are kept for both kinds, but the image holds only the patterns of the
// kind filled last.
struct Data {
    std::uint8_t* image = nullptr;
    std::vector<std::uint8_t> patterns[2][3];  // [movie, random][8, 16, 32]
    std::size_t hit[2][3] = {};                // where each pattern first occurs
};

constexpr std::size_t kLengths[3] = {8, 16, 32};

// Each kind of data in turn fills the one image; the patterns are planted near the end, so
// every search reads (almost) the whole image.
Data& Image(int kind) {
    static Data data;
    // -1 until the first fill. A change of kind refills all 64 MiB and plants new patterns.
    // RunSearch calls Image before its clock starts, so this cost is not timed.
    static int filled = -1;
    // Mapped on first use and kept for the whole program.
    if (!data.image) data.image = MapImage(kImageSize);
    if (filled != kind) {
        if (kind == 0)
            FillMovieLike(data.image, kImageSize, 1);
        else
            FillRandom(data.image, kImageSize, 2);
        // Both kinds start with these three bytes, as the cheat image below does too.
        data.image[0] = 'F', data.image[1] = 'W', data.image[2] = 'S';
        // Patterns like the image's own bytes that it does not hold yet, planted near the end.
        std::mt19937 rng(99);
        std::vector<std::uint8_t> src(1 << 16);
        FillMovieLike(src.data(), src.size(), 1000);
        for (int l = 0; l < 3; ++l) {
            std::vector<std::uint8_t> pat(kLengths[l]);
            do {
                if (kind == 0) {
                    // A random slice of the source block; from stays below 65,536 - m, so the
                    // slice fits.
                    const std::size_t from = rng() % (src.size() - pat.size());
                    std::copy(src.begin() + from, src.begin() + from + pat.size(), pat.begin());
                } else {
                    for (auto& b : pat) b = static_cast<std::uint8_t>(rng());
                }
            } while (memmem(data.image, kImageSize, pat.data(), pat.size()));
            // Offsets kImageSize - 4096, - 3096 and - 2096 for l = 0, 1, 2. For example, l = 2
            // plants at 67,106,768.
            const std::size_t at = kImageSize - 4096 + 1000 * l;
            std::copy(pat.begin(), pat.end(), data.image + at);
            data.patterns[kind][l] = pat;
            data.hit[kind][l] = at;
        }
        filled = kind;
    }
    return data;
}

const char* KindName(int kind) { return kind == 0 ? "movie" : "random"; }

// The plain read's speed on each kind of data, measured first, so that each search reports
// its speed as a share of the memory bandwidth in the same run.
double gReadGBps[2] = {0, 0};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

using Search = std::function<const std::uint8_t*(const std::uint8_t*, std::size_t,
                                                 const std::vector<std::uint8_t>&)>;

// Times the whole loop with its own steady clock. Each iteration counts the bytes up to and
// including the hit: the hit offset plus the pattern length. For movie data with m = 32, that is
// 67,106,800 bytes.
void RunSearch(benchmark::State& state, const Search& search) {
    const int kind = static_cast<int>(state.range(0));
    const int l = static_cast<int>(state.range(1));
    Data& d = Image(kind);
    const auto& pat = d.patterns[kind][l];
    const std::uint8_t* want = d.image + d.hit[kind][l];
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const std::uint8_t* hit = search(d.image, kImageSize, pat);
        // Any other address, nullptr included, marks the run as failed.
        if (hit != want) state.SkipWithError("wrong hit");
        benchmark::DoNotOptimize(hit);
    }
    const double bytes =
        static_cast<double>(state.iterations()) * static_cast<double>(d.hit[kind][l] + pat.size());
    // Bytes divided by seconds, then by 1e9, gives decimal gigabytes per second.
    const double gbps = bytes / Seconds(start) / 1e9;
    state.counters["GBps"] = gbps;
    // vs_read appears only if the unprefetched BM_ReadImage for this kind has already run in this
    // process. It is registered first so that it does. A filter that leaves it out drops the
    // counter.
    if (gReadGBps[kind] > 0) state.counters["vs_read"] = gbps / gReadGBps[kind];
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    // The offset in MiB is truncated by >> 20; for example, 67,106,768 >> 20 is 63.
    state.SetLabel(std::string(KindName(kind)) + " m=" + std::to_string(pat.size()) + " hit at " +
                   std::to_string(d.hit[kind][l] >> 20) + " MiB");
}

void BM_HorspoolFind(benchmark::State& state) {
    // The 32-bit lengths hold 64 MiB without loss.
    RunSearch(state, [](const std::uint8_t* s, std::size_t n, const std::vector<std::uint8_t>& p) {
        return HorspoolFind(s, static_cast<std::uint32_t>(n), p.data(),
                            static_cast<std::uint32_t>(p.size()));
    });
}

void BM_FindInMovieImage(benchmark::State& state) {
    // The call gets only the pattern and 0, not the image or its size. The hit check still
    // compares its result with the planted address in the mapped image.
    RunSearch(state, [](const std::uint8_t*, std::size_t, const std::vector<std::uint8_t>& p) {
        return FindInMovieImage(p, 0);
    });
}

template <SearchKernel K>
void BM_Kernel(benchmark::State& state) {
    // A kernel that this machine lacks is reported as an error rather than run.
    if (!SearchKernelAvailable(K)) {
        state.SkipWithError("kernel not available");
        return;
    }
    RunSearch(state, [](const std::uint8_t* s, std::size_t n, const std::vector<std::uint8_t>& p) {
        return HorspoolFindWith(K, s, static_cast<std::uint32_t>(n), p.data(),
                                static_cast<std::uint32_t>(p.size()));
    });
}

void BM_memmem(benchmark::State& state) {
    RunSearch(state, [](const std::uint8_t* s, std::size_t n, const std::vector<std::uint8_t>& p) {
        return static_cast<const std::uint8_t*>(memmem(s, n, p.data(), p.size()));
    });
}

void BM_StdBoyerMooreHorspool(benchmark::State& state) {
    RunSearch(state, [](const std::uint8_t* s, std::size_t n, const std::vector<std::uint8_t>& p) {
        // The searcher is built inside each call, so building its table is part of every timing.
        const std::boyer_moore_horspool_searcher searcher(p.begin(), p.end());
        const auto [from, to] = searcher(s, s + n);
        // With no match, the searcher returns s + n as the first element, which becomes nullptr
        // for the hit check.
        return from == s + n ? nullptr : from;
    });
}

// Memory bandwidth: the image read once, summed in 64-bit words; range(1) = 1 asks for each
// cache line 2 KiB ahead, as the search does, to show what the memory gives with that help.
void BM_ReadImage(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    // range(0) selects the kind of data; range(1) switches prefetching.
    const bool prefetch = state.range(1) != 0;
    Data& d = Image(kind);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto* w = reinterpret_cast<const std::uint64_t*>(d.image);
        std::uint64_t a = 0, b = 0, c = 0, e = 0;
        // Eight words, one 64-byte line, per pass. Four separate sums keep the additions
        // independent. w + i + 256 lies 256 words, that is 2 KiB, ahead.
        for (std::size_t i = 0; i < kImageSize / 8; i += 8) {
            if (prefetch) __builtin_prefetch(w + i + 256);
            a += w[i] + w[i + 4], b += w[i + 1] + w[i + 5], c += w[i + 2] + w[i + 6],
                e += w[i + 3] + w[i + 7];
        }
        benchmark::DoNotOptimize(a + b + c + e);
    }
    const double bytes = static_cast<double>(state.iterations()) * kImageSize;
    const double gbps = bytes / Seconds(start) / 1e9;
    // Only the unprefetched figure becomes the baseline that vs_read divides by.
    if (!prefetch) gReadGBps[kind] = gbps;
    state.counters["GBps"] = gbps;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetLabel(std::string(KindName(kind)) + (prefetch ? ", prefetching" : ""));
}

void SearchArgs(benchmark::internal::Benchmark* b) {
    // Six argument pairs: kind 0 or 1 with length index 0, 1 or 2.
    for (int kind = 0; kind < 2; ++kind)
        for (int l = 0; l < 3; ++l) b->Args({kind, l});
    b->Unit(benchmark::kMillisecond);
}

// Registered before the searches so that gReadGBps is set before they report. {0,0} and {1,0} come
// first.
BENCHMARK(BM_ReadImage)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HorspoolFind)->Apply(SearchArgs);
BENCHMARK(BM_FindInMovieImage)->Apply(SearchArgs);
BENCHMARK(BM_Kernel<SearchKernel::Avx2>)->Apply(SearchArgs);
BENCHMARK(BM_Kernel<SearchKernel::Sse2>)->Apply(SearchArgs);
BENCHMARK(BM_Kernel<SearchKernel::Plain>)->Apply(SearchArgs);
BENCHMARK(BM_memmem)->Apply(SearchArgs);
BENCHMARK(BM_StdBoyerMooreHorspool)->Apply(SearchArgs);

// ---------------------------------------------------------------------------------------------

class Node : public CheatNode {
  public:
    // Matches the key under which the map below stores the cheat.
    std::string Text() const override { return "Twenty"; }
    bool HasChildren() const override { return false; }
    int StateIndex() const override { return state_; }
    void SetStateIndex(int index) override { state_ = index; }

  private:
    // Starts at 1. After the last switch-off, the check at the end expects 1 again.
    int state_ = 1;
};

// A cheat of 20 patterns whose places are cached: one switch on and off again per iteration.
void BM_SwitchCachedCheat20(benchmark::State& state) {
    const std::size_t size = 1 << 20;
    // Static, so the mapping is made on the first call only. The fill and the patterns are redone
    // on every call.
    static std::uint8_t* image = MapImage(size);
    FillMovieLike(image, size, 5);
    image[0] = 'F', image[1] = 'W', image[2] = 'S';
    CheatMapType map;
    CHEAT& cheat = map["Twenty"];
    for (int i = 0; i < 20; ++i) {
        std::vector<std::uint8_t> search(12);
        for (std::size_t k = 0; k < search.size(); ++k)
            search[k] = static_cast<std::uint8_t>(0x80 + i * 5 + k * 3);
        std::copy(search.begin(), search.end(), image + 4096 + i * 40000);
        std::vector<std::uint8_t> enabled = search;
        // Switching on changes only the last byte, by XOR with 0x55. Disabled equals the searched
        // bytes, so switching off restores them.
        enabled[11] ^= 0x55;
        cheat.Search.push_back(search);
        cheat.Enabled.push_back(enabled);
        cheat.Disabled.push_back(search);
    }
    // Null means a place is not yet known. After the untimed switch on and off below, a null left
    // over means that pattern was not found.
    cheat.Found.assign(20, nullptr);
    Node node;
    // The places are cached here, outside the timing, so the timed loop measures only switching
    // with known places.
    SetCheatState(&node, true, map);
    SetCheatState(&node, false, map);
    if (std::count(cheat.Found.begin(), cheat.Found.end(), nullptr) != 0)
        state.SkipWithError("patterns not found");
    for (auto _ : state) {
        SetCheatState(&node, true, map);
        SetCheatState(&node, false, map);
    }
    // After each pair ends with a switch-off, the node must show state 1 and the cheat must be
    // inactive.
    if (node.StateIndex() != 1 || cheat.Active) state.SkipWithError("did not switch");
}
BENCHMARK(BM_SwitchCachedCheat20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
