// The movie patcher: the search, the region walk, and every switch of a cheat, against a
// memory fake that records each access and against real mappings of this process.

#include "cheats/core/movie_patcher.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cheats/core/cheat_file.h"
#include "platform/win/memory_regions.h"

using namespace cheats;

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------------------------
// Fakes

// Regions at chosen addresses, backed by byte vectors; the gaps between them are free. Every
// query, read and write is recorded, and an access outside a committed region (or a write
// outside a read-write one) fails the test instead of touching anything.
class FakeMemory : public ProcessMemory {
  public:
    struct Region {
        std::uintptr_t base;
        Bytes bytes;
        std::uint32_t state;
        std::uint32_t protect;
        std::uint32_t type;
    };
    struct Access {
        std::uintptr_t address;
        std::size_t size;
    };

    std::uintptr_t Add(std::uintptr_t base, Bytes bytes,
                       std::uint32_t protect = win::PAGE_READWRITE,
                       std::uint32_t type = win::MEM_PRIVATE,
                       std::uint32_t state = win::MEM_COMMIT) {
        regions_[base] = Region{base, std::move(bytes), state, protect, type};
        return base;
    }
    // An image: "FWS", filler, and the given bytes planted at their offsets.
    std::uintptr_t AddImage(std::uintptr_t base, std::size_t size,
                            const std::vector<std::pair<std::size_t, Bytes>>& planted = {},
                            std::uint32_t protect = win::PAGE_READWRITE,
                            std::uint32_t type = win::MEM_PRIVATE) {
        Bytes b(size, 0x11);
        b[0] = 'F', b[1] = 'W', b[2] = 'S';
        for (const auto& [at, bytes] : planted)
            std::copy(bytes.begin(), bytes.end(), b.begin() + at);
        return Add(base, std::move(b), protect, type);
    }
    Region& At(std::uintptr_t base) { return regions_.at(base); }
    void Remove(std::uintptr_t base) { regions_.erase(base); }
    Bytes Peek(std::uintptr_t address, std::size_t size) {
        const Region* r = Holding(address, size);
        if (!r) return {};
        const auto from = r->bytes.begin() + (address - r->base);
        return Bytes(from, from + size);
    }

    bool Query(std::uintptr_t address, MemoryRegion& region) override {
        queries.push_back(address);
        if (failFrom && address >= *failFrom) return false;
        for (const auto& [base, r] : regions_) {
            if (address >= base && address < base + r.bytes.size()) {
                region = {address, r.bytes.size() - (address - base), r.state, r.protect, r.type};
                return true;
            }
            if (address < base) {
                region = {address, base - address, win::MEM_FREE, win::PAGE_NOACCESS, 0};
                return true;
            }
        }
        region = {address, kTop - address, win::MEM_FREE, win::PAGE_NOACCESS, 0};
        return true;
    }
    const std::uint8_t* Read(std::uintptr_t address, std::size_t size) override {
        reads.push_back({address, size});
        Region* r = Holding(address, size);
        if (!r || r->state != win::MEM_COMMIT) {
            ADD_FAILURE() << "read of " << size << " bytes at 0x" << std::hex << address
                          << " outside committed memory";
            scratch_.assign(size, 0);
            return scratch_.data();
        }
        return r->bytes.data() + (address - r->base);
    }
    void Write(std::uintptr_t address, const std::uint8_t* bytes, std::size_t size) override {
        writes.push_back({address, size});
        Region* r = Holding(address, size);
        if (!r || r->state != win::MEM_COMMIT || r->protect != win::PAGE_READWRITE) {
            ADD_FAILURE() << "write of " << size << " bytes at 0x" << std::hex << address
                          << " outside read-write memory";
            return;
        }
        std::memcpy(r->bytes.data() + (address - r->base), bytes, size);
    }

    // Reads that covered a whole region from its base: the searches.
    int Searches() const {
        return static_cast<int>(std::count_if(reads.begin(), reads.end(), [this](const Access& a) {
            const auto it = regions_.find(a.address);
            return it != regions_.end() && a.size == it->second.bytes.size() && a.size > 3;
        }));
    }
    void ClearLog() {
        queries.clear();
        reads.clear();
        writes.clear();
    }

    std::vector<std::uintptr_t> queries;
    std::vector<Access> reads;
    std::vector<Access> writes;
    std::optional<std::uintptr_t> failFrom;  // queries at and above fail
    static constexpr std::uintptr_t kTop = std::uintptr_t(1) << 47;

  private:
    Region* Holding(std::uintptr_t address, std::size_t size) {
        for (auto& [base, r] : regions_)
            if (address >= base && address - base <= r.bytes.size() &&
                size <= r.bytes.size() - (address - base))
                return &r;
        return nullptr;
    }
    std::map<std::uintptr_t, Region> regions_;
    Bytes scratch_;
};

class FakeNode : public CheatNode {
  public:
    explicit FakeNode(std::string text, int state = 1, bool children = false)
        : text_(std::move(text)), state_(state), children_(children) {}
    std::string Text() const override { return text_; }
    bool HasChildren() const override { return children_; }
    int StateIndex() const override { return state_; }
    void SetStateIndex(int index) override {
        state_ = index;
        history.push_back(index);
    }
    std::vector<int> history;

  private:
    std::string text_;
    int state_;
    bool children_;
};

std::uint8_t* Ptr(std::uintptr_t a) { return reinterpret_cast<std::uint8_t*>(a); }

// A cheat read as the reader leaves it: Found sized by Disabled, all null.
CHEAT MakeCheat(std::vector<Bytes> search, std::vector<Bytes> enabled,
                std::vector<Bytes> disabled) {
    CHEAT c;
    c.Search = std::move(search);
    c.Enabled = std::move(enabled);
    c.Disabled = std::move(disabled);
    c.Found.assign(c.Disabled.size(), nullptr);
    return c;
}

const Bytes kSearchA = {0x96, 0x02, 0x00, 0x08, 0x1C, 0x4E};
const Bytes kEnableA = {0x96, 0x02, 0x00, 0x08, 0x1D, 0x4F};
const Bytes kSearchB = {0xAA, 0xBB, 0xCC, 0xDD};
const Bytes kEnableB = {0xAA, 0xBB, 0x00, 0x00};

constexpr std::uintptr_t kImage = 0x00400000;

// ---------------------------------------------------------------------------------------------
// HorspoolFind

// The textbook loop, written out again so the fast kernels have something to answer to.
const std::uint8_t* ReferenceHorspool(const std::uint8_t* s, std::uint32_t n, const std::uint8_t* p,
                                      std::uint32_t m) {
    if (!s || !p || m == 0) return nullptr;
    std::uint32_t skip[256];
    for (auto& k : skip) k = m;
    for (std::uint32_t i = 0; i + 1 < m; ++i) skip[p[i]] = m - 1 - i;
    std::uint32_t at = 0, left = n;
    while (left >= m) {
        std::uint32_t k = m;
        while (k > 0 && s[at + k - 1] == p[k - 1]) --k;
        if (k == 0) return s + at;
        const std::uint32_t shift = skip[s[at + m - 1]];
        at += shift;
        left -= shift;
    }
    return nullptr;
}

std::vector<SearchKernel> Kernels() {
    std::vector<SearchKernel> k;
    for (SearchKernel c : {SearchKernel::Plain, SearchKernel::Sse2, SearchKernel::Avx2})
        if (SearchKernelAvailable(c)) k.push_back(c);
    return k;
}

using Finder = std::function<const std::uint8_t*(const std::uint8_t*, std::uint32_t,
                                                 const std::uint8_t*, std::uint32_t)>;

std::vector<std::pair<std::string, Finder>> Finders() {
    std::vector<std::pair<std::string, Finder>> f = {{"HorspoolFind", HorspoolFind}};
    for (SearchKernel k : Kernels())
        f.push_back({"kernel " + std::to_string(static_cast<int>(k)),
                     [k](const std::uint8_t* s, std::uint32_t n, const std::uint8_t* p,
                         std::uint32_t m) { return HorspoolFindWith(k, s, n, p, m); }});
    return f;
}

TEST(HorspoolFind, ContractCases) {
    const Bytes buf = {1, 2, 3, 1, 2, 3, 4, 5, 1, 2};
    struct Case {
        const char* what;
        Bytes pattern;
        std::optional<std::size_t> at;
    };
    const std::vector<Case> cases = {
        {"longer than the buffer", Bytes(11, 1), std::nullopt},
        {"the whole buffer", buf, 0},
        {"at the very end", {5, 1, 2}, 7},
        {"several occurrences: the lowest", {1, 2}, 0},
        {"later occurrence only", {2, 3, 4}, 4},
        {"one byte: its first occurrence", {3}, 2},
        {"one byte at the end", {5}, 7},
        {"absent", {2, 1}, std::nullopt},
        {"empty pattern", {}, std::nullopt},
    };
    for (const auto& [name, find] : Finders()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(name + ": " + c.what);
            const std::uint8_t* hit = find(buf.data(), static_cast<std::uint32_t>(buf.size()),
                                           c.pattern.empty() ? buf.data() : c.pattern.data(),
                                           static_cast<std::uint32_t>(c.pattern.size()));
            if (c.at)
                EXPECT_EQ(hit, buf.data() + *c.at);
            else
                EXPECT_EQ(hit, nullptr);
        }
        SCOPED_TRACE(name);
        EXPECT_EQ(find(nullptr, 10, buf.data(), 2), nullptr);
        EXPECT_EQ(find(buf.data(), 10, nullptr, 2), nullptr);
        EXPECT_EQ(find(buf.data(), 0, buf.data(), 1), nullptr);
    }
}

// Random buffers and patterns of 1 to 64 bytes, over small alphabets (many near misses) and
// the full one, with the pattern planted at the start, at the end, in the middle or nowhere.
TEST(HorspoolFind, AgreesWithStdSearch) {
    std::mt19937 rng(20240611);
    const auto finders = Finders();
    int hits = 0;
    for (int round = 0; round < 4000; ++round) {
        const int alphabet = std::array<int, 4>{2, 4, 16, 256}[round % 4];
        const std::size_t m = 1 + rng() % 64;
        const std::size_t n = rng() % 3 == 0 ? rng() % 80 : rng() % 700;
        Bytes buf(n), pat(m);
        for (auto& b : buf) b = static_cast<std::uint8_t>(rng() % alphabet);
        for (auto& b : pat) b = static_cast<std::uint8_t>(rng() % alphabet);
        if (n >= m) {
            switch (round % 5) {
                case 0:
                    std::copy(pat.begin(), pat.end(), buf.begin());
                    break;
                case 1:
                    std::copy(pat.begin(), pat.end(), buf.end() - m);
                    break;
                case 2:
                    std::copy(pat.begin(), pat.end(), buf.begin() + rng() % (n - m + 1));
                    break;
                default:
                    break;  // nowhere, unless by chance
            }
        }
        const auto expected = std::search(buf.begin(), buf.end(), pat.begin(), pat.end());
        const std::uint8_t* want =
            expected == buf.end() ? nullptr : buf.data() + (expected - buf.begin());
        hits += want != nullptr;
        for (const auto& [name, find] : finders) {
            const std::uint8_t* got = find(buf.data(), static_cast<std::uint32_t>(n), pat.data(),
                                           static_cast<std::uint32_t>(m));
            ASSERT_EQ(got, want) << name << ": round " << round << ", n " << n << ", m " << m;
        }
    }
    EXPECT_GT(hits, 1500);
}

// The fast search against the plain loop written above, on larger buffers of movie-like
// bytes, where the filter's chosen bytes pass often.
TEST(HorspoolFind, DifferentialAgainstPlainHorspool) {
    std::mt19937 rng(7);
    Bytes buf(1 << 16);
    for (std::size_t i = 0; i < buf.size();) {
        const int kind = rng() % 4;
        const std::size_t run = 1 + rng() % 40;
        for (std::size_t k = 0; k < run && i < buf.size(); ++k, ++i)
            buf[i] = kind == 0   ? 0
                     : kind == 1 ? static_cast<std::uint8_t>('a' + rng() % 26)
                     : kind == 2 ? static_cast<std::uint8_t>(rng() % 8)
                                 : static_cast<std::uint8_t>(rng());
    }
    const auto finders = Finders();
    for (int round = 0; round < 3000; ++round) {
        const std::size_t m = 1 + rng() % 40;
        Bytes pat(m);
        if (round % 2) {
            // A piece of the buffer, perhaps with one byte changed: found early, or a near miss.
            const std::size_t from = rng() % (buf.size() - m);
            std::copy(buf.begin() + from, buf.begin() + from + m, pat.begin());
            if (round % 4 == 1) pat[rng() % m] ^= 1;
        } else {
            for (auto& b : pat) b = static_cast<std::uint8_t>(rng() % 4);
        }
        const std::size_t n = buf.size() - rng() % 100;
        const std::uint8_t* want = ReferenceHorspool(buf.data(), static_cast<std::uint32_t>(n),
                                                     pat.data(), static_cast<std::uint32_t>(m));
        for (const auto& [name, find] : finders)
            ASSERT_EQ(find(buf.data(), static_cast<std::uint32_t>(n), pat.data(),
                           static_cast<std::uint32_t>(m)),
                      want)
                << name << ": round " << round << ", m " << m;
    }
}

// Buffers that begin or end where an inaccessible page does: a search that reads one byte
// outside its buffer crashes here instead of passing by luck.
TEST(HorspoolFind, ReadsNothingOutsideTheBuffer) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    auto* map = static_cast<std::uint8_t*>(
        mmap(nullptr, 3 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(map, MAP_FAILED);
    ASSERT_EQ(mprotect(map + page, page, PROT_READ | PROT_WRITE), 0);
    std::memset(map + page, 0x5A, page);
    // Every length up to a few steps of the widest kernel, and the one byte the buffer lacks
    // at every place of the pattern (the kernels align their loads to that byte's offset), so
    // each loop bound is met at every alignment. Every window passes some byte tests, none
    // matches.
    const auto finders = Finders();
    for (std::size_t n = 1; n <= std::min<std::size_t>(page, 300); ++n) {
        for (const std::uint8_t* buf : {map + 2 * page - n, map + page}) {
            for (std::size_t m : {1u, 2u, 3u, 8u, 16u, 33u, 64u}) {
                for (std::size_t rare = 0; rare < m && m <= n; ++rare) {
                    Bytes pat(m, 0x5A);
                    pat[rare] = 0x5B;
                    for (const auto& [name, find] : finders)
                        ASSERT_EQ(find(buf, static_cast<std::uint32_t>(n), pat.data(),
                                       static_cast<std::uint32_t>(m)),
                                  nullptr)
                            << name << " n " << n << " m " << m << " rare byte at " << rare;
                }
            }
        }
    }
    munmap(map, 3 * page);
}

// ---------------------------------------------------------------------------------------------
// FindInMovieImage over the fake

TEST(FindInMovieImage, OnlyQualifyingRegionsAreSearched) {
    const Bytes pat = {0xDE, 0xAD, 0xBE, 0xEF, 0x42};
    struct Case {
        const char* what;
        std::uintptr_t base;
        std::uint32_t state, protect, type;
        bool signature;
    };
    const std::vector<Case> cases = {
        {"read-write-execute", 0x00100000, win::MEM_COMMIT, win::PAGE_EXECUTE_READWRITE,
         win::MEM_PRIVATE, true},
        {"read-only", 0x00100000, win::MEM_COMMIT, win::PAGE_READONLY, win::MEM_PRIVATE, true},
        {"not committed", 0x00100000, 0x2000, win::PAGE_READWRITE, win::MEM_PRIVATE, true},
        {"mapped, not private", 0x00100000, win::MEM_COMMIT, win::PAGE_READWRITE, win::MEM_MAPPED,
         true},
        {"an image", 0x00100000, win::MEM_COMMIT, win::PAGE_READWRITE, win::MEM_IMAGE, true},
        {"no signature", 0x00100000, win::MEM_COMMIT, win::PAGE_READWRITE, win::MEM_PRIVATE, false},
        {"at the limit", 0x11000000, win::MEM_COMMIT, win::PAGE_READWRITE, win::MEM_PRIVATE, true},
        {"above 4 GiB with low bits below the limit", std::uintptr_t(0x100100000), win::MEM_COMMIT,
         win::PAGE_READWRITE, win::MEM_PRIVATE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMemory mem;
        Bytes b(0x1000, 0);
        if (c.signature) b[0] = 'F', b[1] = 'W', b[2] = 'S';
        std::copy(pat.begin(), pat.end(), b.begin() + 100);
        mem.Add(c.base, b, c.protect, c.type, c.state);
        EXPECT_EQ(FindInMovieImage(pat, 0, mem), nullptr);
        // Only a region passing the state, protection and type tests has its signature read.
        if (std::string(c.what) == "no signature") {
            ASSERT_EQ(mem.reads.size(), 1u);
            EXPECT_EQ(mem.reads[0].address, c.base);
            EXPECT_EQ(mem.reads[0].size, 3u);
        } else {
            EXPECT_TRUE(mem.reads.empty());
        }

        // A qualifying image higher up is still reached and searched.
        mem.AddImage(0x08000000, 0x2000, {{0x1FFB, pat}});
        EXPECT_EQ(FindInMovieImage(pat, 0, mem), Ptr(0x08000000 + 0x1FFB));
    }
}

TEST(FindInMovieImage, LowerQualifyingRegionWinsAndWalkAdvancesByRegions) {
    const Bytes pat = {1, 2, 3, 4, 5, 6, 7, 8};
    FakeMemory mem;
    mem.AddImage(0x05000000, 0x3000, {{0x10, pat}});
    mem.AddImage(0x02000000, 0x1000, {{0xFF0, pat}});
    mem.AddImage(0x02001000, 0x1000, {{0x4, pat}});  // adjacent, its own region
    EXPECT_EQ(FindInMovieImage(pat, 0, mem), Ptr(0x02000FF0));
    // Every query was at a region's base, in ascending order, from 0.
    ASSERT_FALSE(mem.queries.empty());
    EXPECT_EQ(mem.queries.front(), 0u);
    EXPECT_TRUE(std::is_sorted(mem.queries.begin(), mem.queries.end()));
    EXPECT_EQ(mem.queries.size(), 2u) << "the gap, then the first image";
}

TEST(FindInMovieImage, PatternsAcrossRegionsOrAtTheirEdges) {
    FakeMemory mem;
    // Two adjacent images; the pattern's halves lie on either side of the boundary.
    mem.AddImage(0x01000000, 0x1000, {{0xFFC, {9, 9, 9, 9}}});
    mem.AddImage(0x01001000, 0x1000, {{0x3, {8, 8, 8, 8}}});
    EXPECT_EQ(FindInMovieImage({9, 9, 9, 9, 8, 8}, 0, mem), nullptr);
    EXPECT_EQ(FindInMovieImage({9, 9, 9, 9}, 0, mem), Ptr(0x01000FFC)) << "the region's last bytes";
    EXPECT_EQ(FindInMovieImage({'F', 'W', 'S'}, 0, mem), Ptr(0x01000000)) << "the signature too";
    EXPECT_EQ(FindInMovieImage({}, 0, mem), nullptr);
}

TEST(FindInMovieImage, RegionStraddlingTheLimitIsSearchedWhole) {
    FakeMemory mem;
    const Bytes pat = {0x77, 0x66, 0x55};
    mem.AddImage(0x10FFF000, 0x3000, {{0x2000, pat}});  // the hit lies above 0x11000000
    EXPECT_EQ(FindInMovieImage(pat, 0, mem), Ptr(0x11001000));
}

TEST(FindInMovieImage, FailingQueryEndsTheWalk) {
    FakeMemory mem;
    const Bytes pat = {0x12, 0x34, 0x56};
    mem.AddImage(0x03000000, 0x1000, {{0x100, pat}});
    mem.failFrom = 0x02000000;
    mem.Add(0x01000000, Bytes(0x1000, 0), win::PAGE_READONLY);
    EXPECT_EQ(FindInMovieImage(pat, 0, mem), nullptr);
    EXPECT_TRUE(mem.reads.empty());
}

// A region query that does not move the walk on must not hang it.
TEST(FindInMovieImage, QueryThatDoesNotAdvanceEndsTheWalk) {
    struct Stuck : FakeMemory {
        bool Query(std::uintptr_t address, MemoryRegion& region) override {
            FakeMemory::Query(address, region);
            region.Size = 0;
            return queries.size() < 100;
        }
    } mem;
    EXPECT_EQ(FindInMovieImage({1, 2}, 0, mem), nullptr);
    EXPECT_EQ(mem.queries.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// SetCheatState and ResetCheats over the fake

class Patcher : public ::testing::Test {
  protected:
    CHEAT& Cheat(const std::string& name) { return cheats[name]; }
    void Switch(FakeNode& node, bool on) { SetCheatState(&node, on, cheats, mem); }
    Bytes At(std::uintptr_t a, std::size_t n) { return mem.Peek(a, n); }

    CheatMapType cheats;
    FakeMemory mem;
};

TEST_F(Patcher, CheatWithoutPatternsSwitchesWithoutTouchingMemory) {
    mem.AddImage(kImage, 0x1000);
    cheats["Empty"] = MakeCheat({}, {}, {});
    FakeNode node("Empty");
    Switch(node, true);
    EXPECT_EQ(node.StateIndex(), 2);
    EXPECT_TRUE(Cheat("Empty").Active);
    Switch(node, false);
    EXPECT_EQ(node.StateIndex(), 1);
    EXPECT_FALSE(Cheat("Empty").Active);
    EXPECT_TRUE(mem.queries.empty() && mem.reads.empty() && mem.writes.empty());
}

TEST_F(Patcher, SwitchOnWritesEnabledBytesAtTheFoundPlace) {
    mem.AddImage(kImage, 0x1000, {{0x200, kSearchA}});
    cheats["A"] = MakeCheat({kSearchA}, {kEnableA}, {kSearchA});
    FakeNode node("A");
    Switch(node, true);
    EXPECT_EQ(node.StateIndex(), 2);
    EXPECT_TRUE(Cheat("A").Active);
    EXPECT_EQ(Cheat("A").Found[0], Ptr(kImage + 0x200));
    EXPECT_EQ(At(kImage + 0x200, kEnableA.size()), kEnableA);
    ASSERT_EQ(mem.writes.size(), 1u);
    EXPECT_EQ(mem.writes[0].address, kImage + 0x200);
    EXPECT_EQ(mem.writes[0].size, kEnableA.size());
}

TEST_F(Patcher, SwitchOnFailsWhenNoPatternIsFound) {
    mem.AddImage(kImage, 0x1000);
    cheats["A"] = MakeCheat({kSearchA, kSearchB}, {kEnableA, kEnableB}, {kSearchA, kSearchB});
    FakeNode node("A");
    Switch(node, true);
    EXPECT_EQ(node.history, (std::vector<int>{2, 1}));
    EXPECT_FALSE(Cheat("A").Active);
    EXPECT_EQ(Cheat("A").Found, (std::vector<std::uint8_t*>{nullptr, nullptr}));
    EXPECT_TRUE(mem.writes.empty());
}

TEST_F(Patcher, SwitchOnFailsWhenACachedPlaceWasChangedBySomeoneElse) {
    mem.AddImage(kImage, 0x1000, {{0x40, kSearchA}, {0x80, kSearchB}});
    cheats["A"] = MakeCheat({kSearchA, kSearchB}, {kEnableA, kEnableB}, {kSearchA, kSearchB});
    FakeNode node("A");
    Switch(node, true);
    Switch(node, false);
    ASSERT_EQ(At(kImage + 0x80, 4), kSearchB);
    mem.At(kImage).bytes[0x81] = 0x00;  // the movie changed under the second pattern
    const Bytes before = mem.At(kImage).bytes;
    mem.ClearLog();

    Switch(node, true);
    EXPECT_EQ(node.StateIndex(), 1);
    EXPECT_FALSE(Cheat("A").Active);
    EXPECT_TRUE(mem.writes.empty());
    EXPECT_EQ(mem.At(kImage).bytes, before);
    EXPECT_EQ(Cheat("A").Found[1], Ptr(kImage + 0x80)) << "the address stays cached";
}

TEST_F(Patcher, NewlyFoundAddressesStayCachedWhenTheSwitchFails) {
    // The first pattern is found but its place is then changed; the second is found anew.
    mem.AddImage(kImage, 0x1000, {{0x40, kSearchA}});
    cheats["A"] = MakeCheat({kSearchA, kSearchB}, {kEnableA, kEnableB}, {kSearchA, kSearchB});
    FakeNode node("A");
    Cheat("A").Found[0] = Ptr(kImage + 0x40);
    mem.At(kImage).bytes[0x40] = 0;
    std::copy(kSearchB.begin(), kSearchB.end(), mem.At(kImage).bytes.begin() + 0x300);
    Switch(node, true);
    EXPECT_EQ(node.StateIndex(), 1);
    EXPECT_EQ(Cheat("A").Found[1], Ptr(kImage + 0x300));
    EXPECT_TRUE(mem.writes.empty());
}

TEST_F(Patcher, SwitchOffWritesDisabledBytesAndUsesTheCache) {
    mem.AddImage(kImage, 0x1000, {{0x40, kSearchA}, {0x80, kSearchB}});
    cheats["A"] = MakeCheat({kSearchA, kSearchB}, {kEnableA, kEnableB}, {kSearchA, kSearchB});
    FakeNode node("A");
    Switch(node, true);
    EXPECT_EQ(mem.Searches(), 2);
    mem.ClearLog();
    Switch(node, false);
    EXPECT_EQ(node.history, (std::vector<int>{2, 1}));
    EXPECT_FALSE(Cheat("A").Active);
    EXPECT_EQ(At(kImage + 0x40, 6), kSearchA);
    EXPECT_EQ(At(kImage + 0x80, 4), kSearchB);
    EXPECT_EQ(mem.Searches(), 0) << "cached places are not searched again";
    EXPECT_EQ(mem.writes.size(), 2u);
    EXPECT_EQ(Cheat("A").Found[0], Ptr(kImage + 0x40)) << "kept after switching off";

    // On again, off again: still no search.
    mem.ClearLog();
    Switch(node, true);
    EXPECT_EQ(node.StateIndex(), 2);
    Switch(node, false);
    EXPECT_EQ(mem.Searches(), 0);
    EXPECT_EQ(mem.writes.size(), 4u);
}

TEST_F(Patcher, SwitchOffOfAnUnlocatedCheatLocatesItsEnabledBytes) {
    // Switched on in an earlier life of the record: the movie holds the switch-on bytes.
    mem.AddImage(kImage, 0x1000, {{0x123, kEnableA}});
    cheats["A"] = MakeCheat({kSearchA}, {kEnableA}, {kSearchA});
    FakeNode node("A", 2);
    Switch(node, false);
    EXPECT_EQ(node.StateIndex(), 1);
    EXPECT_EQ(Cheat("A").Found[0], Ptr(kImage + 0x123));
    EXPECT_EQ(At(kImage + 0x123, 6), kSearchA);
}

TEST_F(Patcher, OnlyTheFirstOfTwoPatternsFound) {
    mem.AddImage(kImage, 0x1000, {{0x40, kSearchA}});
    cheats["A"] = MakeCheat({kSearchA, kSearchB}, {kEnableA, kEnableB}, {kSearchA, kSearchB});
    FakeNode node("A");
    Switch(node, true);
    EXPECT_EQ(node.StateIndex(), 2);
    EXPECT_TRUE(Cheat("A").Active);
    EXPECT_EQ(At(kImage + 0x40, 6), kEnableA);
    EXPECT_EQ(Cheat("A").Found[1], nullptr);

    // Switching off looks for the second pattern's switch-on bytes, and writes where found.
    std::copy(kEnableB.begin(), kEnableB.end(), mem.At(kImage).bytes.begin() + 0x500);
    mem.ClearLog();
    Switch(node, false);
    EXPECT_EQ(mem.Searches(), 1);
    EXPECT_EQ(At(kImage + 0x40, 6), kSearchA);
    EXPECT_EQ(Cheat("A").Found[1], Ptr(kImage + 0x500));
    EXPECT_EQ(At(kImage + 0x500, 4), kSearchB);
}

TEST_F(Patcher, EmptySearchEntryIsNeverFound) {
    mem.AddImage(kImage, 0x1000, {{0x40, kSearchA}});
    cheats["A"] = MakeCheat({{}}, {kEnableA}, {kSearchA});
    FakeNode node("A");
    Switch(node, true);
    EXPECT_EQ(node.StateIndex(), 1);
    EXPECT_EQ(Cheat("A").Found[0], nullptr);
    EXPECT_TRUE(mem.writes.empty());
}

TEST_F(Patcher, TwoNodesWithOneName) {
    mem.AddImage(kImage, 0x1000, {{0x40, kSearchA}});
    cheats["A"] = MakeCheat({kSearchA}, {kEnableA}, {kSearchA});
    FakeNode first("A"), second("A");
    Switch(first, true);
    ASSERT_EQ(first.StateIndex(), 2);
    Switch(second, true);
    EXPECT_EQ(second.StateIndex(), 1) << "the place already holds the switch-on bytes";
    EXPECT_FALSE(Cheat("A").Active);
    EXPECT_EQ(first.StateIndex(), 2);
    EXPECT_EQ(At(kImage + 0x40, 6), kEnableA);
    EXPECT_EQ(mem.writes.size(), 1u);

    // When the switch-on bytes equal the search bytes, the second node switches too.
    cheats["B"] = MakeCheat({kSearchB}, {kSearchB}, {kSearchB});
    mem.AddImage(0x00600000, 0x100, {{0x10, kSearchB}});
    FakeNode b1("B"), b2("B");
    Switch(b1, true);
    Switch(b2, true);
    EXPECT_EQ(b1.StateIndex(), 2);
    EXPECT_EQ(b2.StateIndex(), 2);
    EXPECT_TRUE(Cheat("B").Active);
}

TEST_F(Patcher, ResetForgetsEverythingAndTheNextSwitchSearchesAgain) {
    mem.AddImage(kImage, 0x1000, {{0x40, kSearchA}});
    cheats["A"] = MakeCheat({kSearchA}, {kEnableA}, {kSearchA});
    cheats["B"] = MakeCheat({kSearchB}, {kEnableB}, {kSearchB, kSearchB});
    FakeNode a("A"), b("B"), group("G", 0), other("B", 2);
    Switch(a, true);
    ASSERT_TRUE(Cheat("A").Active);
    mem.ClearLog();

    ResetCheats({&a, &b, &group, &other, nullptr}, cheats);
    EXPECT_TRUE(mem.queries.empty() && mem.reads.empty() && mem.writes.empty());
    EXPECT_EQ(a.StateIndex(), 1);
    EXPECT_EQ(other.StateIndex(), 1);
    EXPECT_EQ(group.StateIndex(), 0);
    EXPECT_TRUE(b.history.empty()) << "a node showing 1 is left alone";
    EXPECT_FALSE(Cheat("A").Active);
    EXPECT_EQ(Cheat("A").Found, std::vector<std::uint8_t*>(1, nullptr));
    EXPECT_EQ(Cheat("B").Found, std::vector<std::uint8_t*>(2, nullptr)) << "lengths kept";
    EXPECT_EQ(At(kImage + 0x40, 6), kEnableA) << "memory untouched";

    // The movie is reloaded elsewhere; the next switch finds the new image.
    mem.Remove(kImage);
    mem.AddImage(0x00900000, 0x1000, {{0x77, kSearchA}});
    Switch(a, true);
    EXPECT_EQ(a.StateIndex(), 2);
    EXPECT_EQ(Cheat("A").Found[0], Ptr(0x00900077));
    EXPECT_EQ(At(0x00900077, 6), kEnableA);
}

TEST_F(Patcher, NullNodeGroupNodeAndUnknownName) {
    mem.AddImage(kImage, 0x1000, {{0x40, kSearchA}});
    cheats["A"] = MakeCheat({kSearchA}, {kEnableA}, {kSearchA});
    SetCheatState(nullptr, true, cheats, mem);
    FakeNode group("A", 0, /*children=*/true);
    Switch(group, true);
    EXPECT_TRUE(group.history.empty());
    EXPECT_FALSE(Cheat("A").Active);

    FakeNode unknown("Nobody");
    Switch(unknown, true);
    EXPECT_EQ(unknown.StateIndex(), 2) << "an empty record counts as on";
    EXPECT_EQ(cheats.count("Nobody"), 0u) << "the map gains no cheat";
    EXPECT_FALSE(AnyCheatActive(cheats));
    EXPECT_TRUE(mem.queries.empty() && mem.reads.empty() && mem.writes.empty());
}

// Cheats whose lists differ in length: only indexes valid in all of them are used.
TEST_F(Patcher, MismatchedPatternCountsWalkOnlyCommonIndexes) {
    mem.AddImage(kImage, 0x1000, {{0x40, kSearchA}, {0x80, kSearchB}, {0xC0, kEnableB}});
    struct Case {
        const char* what;
        CHEAT cheat;
    };
    std::vector<Case> cases;
    cases.push_back({"three searches, two enabled, one disabled",
                     MakeCheat({kSearchA, kSearchB, kSearchB}, {kEnableA, kEnableB}, {kSearchA})});
    cases.push_back({"one search, two enabled and disabled",
                     MakeCheat({kSearchA}, {kEnableA, kEnableB}, {kSearchA, kSearchB})});
    CHEAT shortFound = MakeCheat({kSearchA, kSearchB}, {kEnableA, kEnableB}, {kSearchA, kSearchB});
    shortFound.Found.resize(1);  // a record not built by the reader
    cases.push_back({"Found shorter than the lists", shortFound});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes before = mem.At(kImage).bytes;
        cheats["M"] = c.cheat;
        FakeNode node("M");
        mem.ClearLog();
        Switch(node, true);
        EXPECT_EQ(node.StateIndex(), 2);
        ASSERT_EQ(mem.writes.size(), 1u);
        EXPECT_EQ(mem.writes[0].address, kImage + 0x40);
        EXPECT_EQ(Cheat("M").Found.size(), c.cheat.Found.size());
        Switch(node, false);
        ASSERT_EQ(mem.writes.size(), 2u);
        EXPECT_EQ(mem.writes[1].address, kImage + 0x40);
        EXPECT_EQ(mem.At(kImage).bytes, before);
    }
    // Search present but no common index: nothing can be located, the switch fails.
    cheats["N"] = MakeCheat({kSearchA}, {}, {});
    FakeNode n("N");
    Switch(n, true);
    EXPECT_EQ(n.StateIndex(), 1);
    EXPECT_FALSE(Cheat("N").Active);
}

// Switch-on and switch-off bytes longer than the search bytes: written whole while they fit
// the region, never past its end.
TEST_F(Patcher, WritesNeverLeaveThePatternsRegion) {
    const std::size_t size = 0x100;
    const Bytes tail = {0x31, 0x32, 0x33, 0x34};  // the region's last four bytes
    const Bytes mid = {0x41, 0x42, 0x43, 0x44};
    mem.AddImage(kImage, size, {{size - 4, tail}, {0x20, mid}});
    mem.Add(kImage + size, Bytes(0x100, 0xEE));  // the next region: must stay untouched
    const Bytes longer = {1, 2, 3, 4, 5, 6};

    // Longer switch-on bytes that still fit are written whole.
    cheats["Fits"] = MakeCheat({mid}, {longer}, {mid});
    FakeNode fits("Fits");
    Switch(fits, true);
    EXPECT_EQ(fits.StateIndex(), 2);
    EXPECT_EQ(At(kImage + 0x20, 6), longer);

    // Past the end: the switch fails as a mismatch does, and nothing of the cheat is written.
    cheats["Tail"] = MakeCheat({mid, tail}, {mid, longer}, {mid, tail});
    cheats["Tail"].Enabled[0] = {0x51, 0x52};
    std::copy(mid.begin(), mid.end(), mem.At(kImage).bytes.begin() + 0x20);
    FakeNode t("Tail");
    mem.ClearLog();
    Switch(t, true);
    EXPECT_EQ(t.StateIndex(), 1);
    EXPECT_FALSE(Cheat("Tail").Active);
    EXPECT_TRUE(mem.writes.empty());
    EXPECT_EQ(At(kImage + 0x20, 4), mid);

    // Switching off skips a pattern whose switch-off bytes would not fit, writes the others.
    cheats["Off"] = MakeCheat({mid, tail}, {mid, tail}, {{0x61, 0x62}, longer});
    FakeNode o("Off", 2);
    mem.ClearLog();
    Switch(o, false);
    ASSERT_EQ(mem.writes.size(), 1u);
    EXPECT_EQ(mem.writes[0].address, kImage + 0x20);
    EXPECT_EQ(At(kImage + size - 4, 4), tail);
    EXPECT_EQ(At(kImage + size, 0x100), Bytes(0x100, 0xEE));
}

// A cached address is used only while it lies in a committed read-write region.
TEST_F(Patcher, CachedAddressOutsideReadWriteMemoryIsNeverTouched) {
    struct Case {
        const char* what;
        std::function<void(FakeMemory&)> change;
    };
    const std::vector<Case> cases = {
        {"region gone", [](FakeMemory& m) { m.Remove(kImage); }},
        {"made read-only", [](FakeMemory& m) { m.At(kImage).protect = win::PAGE_READONLY; }},
        {"made executable",
         [](FakeMemory& m) { m.At(kImage).protect = win::PAGE_EXECUTE_READWRITE; }},
        {"shrunk below the place", [](FakeMemory& m) { m.At(kImage).bytes.resize(0x42); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMemory m;
        m.AddImage(kImage, 0x1000, {{0x40, kSearchA}});
        CheatMapType map;
        map["A"] = MakeCheat({kSearchA}, {kEnableA}, {kSearchA});
        FakeNode node("A");
        SetCheatState(&node, true, map, m);
        SetCheatState(&node, false, map, m);
        ASSERT_EQ(map["A"].Found[0], Ptr(kImage + 0x40));
        c.change(m);
        m.ClearLog();  // the fake fails the test on any read or write outside its rules
        SetCheatState(&node, true, map, m);
        EXPECT_EQ(node.StateIndex(), 1);
        EXPECT_FALSE(map["A"].Active);
        SetCheatState(&node, false, map, m);
        EXPECT_TRUE(m.writes.empty());
    }
}

// ---------------------------------------------------------------------------------------------
// One run of switches

// A cheat per index whose pattern is planted in the image for even indexes only.
Bytes IndexedPattern(int i) {
    return {0xE1, 0xE2, static_cast<std::uint8_t>(i & 0xFF), static_cast<std::uint8_t>(i >> 8),
            0x5A};
}

void PlantRunImages(FakeMemory& m, int cheats) {
    std::vector<std::pair<std::size_t, Bytes>> planted;
    for (int i = 0; i < cheats; i += 2)
        planted.push_back({16 + 8 * std::size_t(i), IndexedPattern(i)});
    m.AddImage(kImage, 0x10000, planted);
    m.Add(kImage + 0x20000, Bytes(0x1000, 0), win::PAGE_READONLY);  // not the movie's kind
    m.AddImage(kImage + 0x40000, 0x1000);                           // an image without them
}

CheatMapType RunCheats(int cheats) {
    CheatMapType map;
    for (int i = 0; i < cheats; ++i) {
        Bytes on = IndexedPattern(i);
        on[4] = 0x5B;
        map["C" + std::to_string(i)] = MakeCheat({IndexedPattern(i)}, {on}, {IndexedPattern(i)});
    }
    return map;
}

// The regions are read once for a whole run, however many cheats it switches: the process's
// region list is costly to read, and a challenge names up to thousands of cheats.
TEST(SwitchRun, ReadsEachRegionOnceHoweverManyCheatsItSwitches) {
    struct Case {
        int cheats;
    };
    for (const Case c : {Case{1}, Case{10}, Case{400}}) {
        SCOPED_TRACE(c.cheats);
        FakeMemory m;
        PlantRunImages(m, c.cheats);
        CheatMapType map = RunCheats(c.cheats);
        std::vector<FakeNode> nodes;
        for (int i = 0; i < c.cheats; ++i) nodes.emplace_back("C" + std::to_string(i));
        {
            PatternSearches on;
            for (FakeNode& node : nodes) SetCheatState(&node, true, map, m, on);
        }
        for (int i = 0; i < c.cheats; ++i)
            EXPECT_EQ(nodes[std::size_t(i)].StateIndex(), i % 2 == 0 ? 2 : 1) << i;
        // Every region below the limit, and the free gaps between them: a handful of queries.
        EXPECT_LE(m.queries.size(), 8u) << "the run read the regions again";
        m.ClearLog();
        {
            PatternSearches off;
            for (FakeNode& node : nodes) SetCheatState(&node, false, map, m, off);
        }
        EXPECT_LE(m.queries.size(), 8u) << "switching off read the regions again";
        for (int i = 0; i < c.cheats; i += 2)
            EXPECT_EQ(m.Peek(kImage + 16 + 8 * std::size_t(i), 5), IndexedPattern(i)) << i;
    }
}

// What a run switches and writes is what one switch at a time does.
TEST(SwitchRun, SwitchesAndWritesAsSingleSwitchesDo) {
    constexpr int kCount = 24;
    FakeMemory single, run;
    PlantRunImages(single, kCount);
    PlantRunImages(run, kCount);
    CheatMapType singleMap = RunCheats(kCount), runMap = RunCheats(kCount);
    std::vector<FakeNode> singleNodes, runNodes;
    for (int i = 0; i < kCount; ++i) {
        singleNodes.emplace_back("C" + std::to_string(i));
        runNodes.emplace_back("C" + std::to_string(i));
    }
    PatternSearches searches;
    for (int i = 0; i < kCount; ++i) {
        SetCheatState(&singleNodes[std::size_t(i)], true, singleMap, single);
        SetCheatState(&runNodes[std::size_t(i)], true, runMap, run, searches);
    }
    for (int i = 0; i < kCount; ++i) {
        const std::string name = "C" + std::to_string(i);
        EXPECT_EQ(runNodes[std::size_t(i)].history, singleNodes[std::size_t(i)].history) << name;
        EXPECT_EQ(runMap[name].Active, singleMap[name].Active) << name;
        const std::ptrdiff_t runAt =
            runMap[name].Found[0] ? runMap[name].Found[0] - Ptr(kImage) : -1;
        const std::ptrdiff_t singleAt =
            singleMap[name].Found[0] ? singleMap[name].Found[0] - Ptr(kImage) : -1;
        EXPECT_EQ(runAt, singleAt) << name;
    }
    EXPECT_EQ(run.Peek(kImage, 0x10000), single.Peek(kImage, 0x10000));
}

// The remembered regions answer as the memory does, inside the regions and in the gaps.
TEST(RememberedRegions, AnswersAsTheMemoryItRemembers) {
    FakeMemory m;
    PlantRunImages(m, 4);
    RememberedRegions remembered(m);
    const std::uintptr_t walk[] = {0,
                                   kImage,
                                   kImage + 0x10000,
                                   kImage + 0x20000,
                                   kImage + 0x21000,
                                   kImage + 0x40000,
                                   kImage + 0x41000};
    for (std::uintptr_t a : walk) {
        MemoryRegion r;
        ASSERT_TRUE(remembered.Query(a, r));
    }
    const std::size_t afterWalk = m.queries.size();
    struct Case {
        std::uintptr_t address;
    };
    for (const Case c : {Case{kImage}, Case{kImage + 0x20000}, Case{kImage + 0x40000}}) {
        SCOPED_TRACE(c.address);
        MemoryRegion live, known;
        ASSERT_TRUE(m.Query(c.address, live));
        ASSERT_TRUE(remembered.Query(c.address, known));
        EXPECT_EQ(known.Base, live.Base);
        EXPECT_EQ(known.Size, live.Size);
        EXPECT_EQ(known.State, live.State);
        EXPECT_EQ(known.Protect, live.Protect);
        EXPECT_EQ(known.Type, live.Type);
    }
    // An address inside a remembered region is answered with that region, without a query.
    m.queries.clear();
    MemoryRegion inside;
    ASSERT_TRUE(remembered.Query(kImage + 0x123, inside));
    EXPECT_EQ(inside.Base, kImage);
    EXPECT_EQ(inside.Size, 0x10000u);
    EXPECT_TRUE(m.queries.empty());
    EXPECT_GT(afterWalk, 0u);
    // A failing query is passed on, and the next one asks the memory again.
    RememberedRegions fresh(m);
    m.failFrom = 0;
    MemoryRegion none;
    EXPECT_FALSE(fresh.Query(kImage, none));
    m.failFrom.reset();
    m.queries.clear();
    EXPECT_TRUE(fresh.Query(kImage, none));
    EXPECT_EQ(m.queries.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Real regions of this process

class OwnRegions : public ::testing::Test {
  protected:
    void TearDown() override {
        for (auto [p, n] : maps_) munmap(p, n);
    }
    // A fresh mapping at a fixed address, or null when the address is taken or refused.
    std::uint8_t* MapAt(std::uintptr_t at, std::size_t size, int prot) {
#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif
        void* p = mmap(reinterpret_cast<void*>(at), size, prot,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (p == MAP_FAILED) return nullptr;
        maps_.push_back({p, size});
        if (reinterpret_cast<std::uintptr_t>(p) != at) return nullptr;
        return static_cast<std::uint8_t*>(p);
    }
    std::uint8_t* Image(std::uintptr_t at, std::size_t size, int prot, const Bytes& pattern,
                        std::size_t offset) {
        std::uint8_t* p = MapAt(at, size, PROT_READ | PROT_WRITE);
        if (!p) return nullptr;
        std::memset(p, 0, size);
        std::memcpy(p, "FWS", 3);
        std::memcpy(p + offset, pattern.data(), pattern.size());
        if (prot != (PROT_READ | PROT_WRITE) && mprotect(p, size, prot) != 0) return nullptr;
        return p;
    }
    std::vector<std::pair<void*, std::size_t>> maps_;
};

// Patterns no other memory of the test holds: built at run time, never as a whole constant.
Bytes UniquePattern(std::uint8_t tag) {
    Bytes b(16);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(0xA0 + i * 7 + tag);
    b[0] = tag;
    return b;
}

TEST_F(OwnRegions, FindsTheImageBelowTheLimitOnly) {
    const std::size_t size = 1 << 20;
    Bytes low = UniquePattern(1), rwx = UniquePattern(2), high = UniquePattern(3);
    std::uint8_t* image = Image(0x06000000, size, PROT_READ | PROT_WRITE, low, size - 16);
    std::uint8_t* exec = Image(0x07000000, size, PROT_READ | PROT_WRITE | PROT_EXEC, rwx, 64);
    std::uint8_t* above = Image(0x30000000, size, PROT_READ | PROT_WRITE, high, 64);
    if (!image || !above) GTEST_SKIP() << "the fixed addresses are taken";

    // The test's own copies of the patterns lie on the heap, far above the limit.
    EXPECT_EQ(FindInMovieImage(low, 0), image + size - 16);
    EXPECT_EQ(FindInMovieImage(high, 0), nullptr) << "regions from 0x11000000 up are not searched";
    if (exec) {
        EXPECT_EQ(FindInMovieImage(rwx, 0), nullptr) << "read-write-execute is skipped";
    }

    // A second qualifying image lower down wins.
    std::uint8_t* lower = Image(0x05000000, size, PROT_READ | PROT_WRITE, low, 4096);
    ASSERT_TRUE(lower);
    EXPECT_EQ(FindInMovieImage(low, 0), lower + 4096);
    // Without its signature it is passed over.
    lower[0] = 'C';
    EXPECT_EQ(FindInMovieImage(low, 0), image + size - 16);
}

TEST_F(OwnRegions, SwitchesACheatInRealMemory) {
    const std::size_t size = 1 << 16;
    const Bytes search = UniquePattern(9);
    Bytes enabled = search;
    enabled[15] ^= 0xFF;
    std::uint8_t* image = Image(0x06800000, size, PROT_READ | PROT_WRITE, search, 1000);
    if (!image) GTEST_SKIP() << "the fixed address is taken";
    CheatMapType map;
    map["Real"] = MakeCheat({search}, {enabled}, {search});
    FakeNode node("Real");
    SetCheatState(&node, true, map);
    EXPECT_EQ(node.StateIndex(), 2);
    EXPECT_EQ(map["Real"].Found[0], image + 1000);
    EXPECT_EQ(Bytes(image + 1000, image + 1016), enabled);
    SetCheatState(&node, false, map);
    EXPECT_EQ(Bytes(image + 1000, image + 1016), search);

    // The image goes away; its cached address is no longer written.
    ASSERT_EQ(mprotect(image, size, PROT_READ), 0);
    SetCheatState(&node, true, map);
    EXPECT_EQ(node.StateIndex(), 1);
    SetCheatState(&node, false, map);  // would crash on a write to the read-only page
    EXPECT_EQ(Bytes(image + 1000, image + 1016), search);
}

}  // namespace
