#include "base/random_streams.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using u32 = std::uint32_t;

constexpr int kN = MTRand::kWords;
constexpr int kM = 397;
constexpr u32 kSeedMul = 1812433253u;
constexpr u32 kMatrix = 0x9908B0DFu;
constexpr u32 kUpper = 0x80000000u;
constexpr u32 kLower = 0x7FFFFFFFu;

inline u32 SeedStep(u32 prev, u32 i) { return kSeedMul * (prev ^ (prev >> 30)) + i; }

// New value of word i from word i, word i+1 and word i+397 (all taken with wrap-around).
inline u32 TwistWord(u32 cur, u32 succ, u32 far) {
    const u32 y = (cur & kUpper) | (succ & kLower);
    return far ^ (y >> 1) ^ ((0u - (succ & 1u)) & kMatrix);
}

// The in-place refill, in three runs: words 0..226 read old words 397..623, words 227..622
// read new words 0..395, and word 623 reads the new word 0.
void TwistState(u32* s) {
    for (int i = 0; i < kN - kM; ++i) s[i] = TwistWord(s[i], s[i + 1], s[i + kM]);
    for (int i = kN - kM; i < kN - 1; ++i) s[i] = TwistWord(s[i], s[i + 1], s[i + kM - kN]);
    s[kN - 1] = TwistWord(s[kN - 1], s[0], s[kM - 1]);
}

// Seed of the stream after the one whose draw is y: x = floor(y * 2147483647 / 2^32).
inline u32 SuccessorSeed(u32 y) {
    const u32 x = static_cast<u32>((static_cast<std::uint64_t>(y) * 2147483647u) >> 32);
    return (x ^ 0xBAADF00Du) & 0x7FFFFFFFu;
}

// --- Reseed pipeline -----------------------------------------------------------------------
//
// The chain of seeds is serial: a stream's seed comes from its predecessor's first output, the
// tempered new word 0, which needs only words 0, 1 and 397 of the predecessor's seeded state.
// So seeding words 1..397 of stream k (its "head") is the critical path. The rest does not feed
// it: words 398..623 of stream k-1 (its "tail") and the refill of stream k-2 are interleaved
// with the head, a few steps at a time, so that the processor runs them in the head's
// multiply latency.
//
// Each seeding step is also one add shorter than the plain one: the shift that feeds the next
// multiply is taken from the product before "+ j" is added. That is the same value unless
// adding j carries into bit 30, which is rare; the run records whether it happened, and the
// words are then seeded again the plain way.

// Seeds the words after `from`, which must already be set, one step per call.
struct SeedRun {
    u32* s;
    u32 p;        // product of the current step, before "+ j"
    u32 j;        // index of the word the next step writes
    u32 bad = 0;  // top two bits set once a carry made the shortcut wrong

    SeedRun(u32* state, int from)
        : s(state), p(kSeedMul * (s[from] ^ (s[from] >> 30))), j(static_cast<u32>(from) + 1) {}

    inline void Step() {
        const u32 q = p + j;
        s[j] = q;
        bad |= q ^ p;
        p = kSeedMul * (q ^ (p >> 30));
        ++j;
    }
    bool Ok() const { return (bad >> 30) == 0; }
};

void SeedFrom(u32* s, int from) {
    for (int i = from + 1; i < kN; ++i) s[i] = SeedStep(s[i - 1], static_cast<u32>(i));
}

using V4 = u32 __attribute__((vector_size(16)));

inline V4 Load4(const u32* p) {
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store4(u32* p, V4 v) { std::memcpy(p, &v, sizeof v); }

// TwistWord for words i..i+3; far is word i+397 or, past word 226, the new word i-227.
inline void TwistChunk(u32* s, int i, int far) {
    const V4 cur = Load4(s + i);
    const V4 succ = Load4(s + i + 1);
    const V4 y = (cur & kUpper) | (succ & kLower);
    const V4 odd = succ & 1u;
    Store4(s + i, Load4(s + far) ^ (y >> 1) ^ ((V4{} - odd) & kMatrix));
}

// Seeds words 0..397 of cur from seed, seeds words 398..623 of tail_of and refills twist_of.
// Returns false when cur's words are unusable because the shortcut failed.
bool PipelineStep(u32* cur, u32 seed, u32* tail_of, u32* twist_of) {
    cur[0] = seed;
    SeedRun head(cur, 0);
    SeedRun tail(tail_of, kM);

    // The refill in pieces: chunks of words 0..223 read old words 397..620; chunks of words
    // 227..622 read new words 0..395; words 224..226 and 623 go one by one.
    u32* const tw = twist_of;
    int first = 0;         // next chunk of words 0..223
    int second = kN - kM;  // next chunk of words 227..622
    auto first_chunk = [&] {
        TwistChunk(tw, first, first + kM);
        first += 4;
    };
    auto second_chunk = [&] {
        TwistChunk(tw, second, second + kM - kN);
        second += 4;
    };
    auto middle_words = [&] {
        for (int i = first; i < kN - kM; ++i) tw[i] = TwistWord(tw[i], tw[i + 1], tw[i + kM]);
    };
    auto last_word = [&] { tw[kN - 1] = TwistWord(tw[kN - 1], tw[0], tw[kM - 1]); };

    // A group is seven head steps, four tail steps and up to three refill pieces. Giving the
    // tail a step beside every head step would make them contend for the multiplier.
    auto group = [&](auto&& piece0, auto&& piece1, auto&& piece2) {
        head.Step();
        tail.Step();
        piece0();
        head.Step();
        tail.Step();
        piece1();
        head.Step();
        head.Step();
        tail.Step();
        piece2();
        head.Step();
        tail.Step();
        head.Step();
        head.Step();
    };
    auto none = [] {};

    constexpr int kFirstChunks = (kN - kM) / 4;              // 56
    constexpr int kSecondChunks = (kN - 1 - (kN - kM)) / 4;  // 99
    constexpr int kGroups = 56;
    static_assert(kFirstChunks % 3 == 2 && kSecondChunks % 3 == 0);
    static_assert(kGroups * 7 <= kM && kGroups * 4 <= kN - 1 - kM);
    static_assert(kFirstChunks / 3 + 1 + kSecondChunks / 3 + 1 <= kGroups);

    int g = 0;
    for (; g < kFirstChunks / 3; ++g) group(first_chunk, first_chunk, first_chunk);
    group(first_chunk, first_chunk, middle_words), ++g;
    for (int c = 0; c < kSecondChunks / 3; ++c, ++g)
        group(second_chunk, second_chunk, second_chunk);
    group(last_word, none, none), ++g;
    for (; g < kGroups; ++g) group(none, none, none);
    while (tail.j < static_cast<u32>(kN)) tail.Step();
    while (head.j <= static_cast<u32>(kM)) head.Step();

    if (!tail.Ok()) SeedFrom(tail_of, kM);
    return head.Ok();
}

std::atomic<u32> seedHashCounter{0};

}  // namespace

void MTRand::Seed(std::uint32_t s) {
    state[0] = s;
    for (int i = 1; i < kN; ++i) state[i] = SeedStep(state[i - 1], static_cast<u32>(i));
}

void MTRand::Twist() {
    TwistState(state);
    left = kN;
    next = 0;
}

std::uint32_t MTRand::DrawUpTo(std::uint32_t n) {
    u32 mask = n;
    mask |= mask >> 1;
    mask |= mask >> 2;
    mask |= mask >> 4;
    mask |= mask >> 8;
    mask |= mask >> 16;
    u32 r;
    do {
        r = Next() & mask;
    } while (r > n);
    return r;
}

std::uint32_t SeedHashWithCounter(std::uint32_t t, std::uint32_t c, std::uint32_t counter) {
    // Bytes least significant first, as they lie in memory on the original platform.
    auto bytes = [](u32 v) {
        u32 h = 0;
        for (int k = 0; k < 4; ++k) h = h * 257u + ((v >> (8 * k)) & 0xFFu);
        return h;
    };
    return (bytes(t) + counter) ^ bytes(c);
}

std::uint32_t SeedHash(std::uint32_t t, std::uint32_t c) {
    return SeedHashWithCounter(t, c, seedHashCounter.fetch_add(1, std::memory_order_relaxed));
}

RandSession::RandSession(int count, std::uint32_t seed) {
    if (count < 0) throw std::invalid_argument("RandSession: negative stream count");
    streams_.resize(static_cast<std::size_t>(count));
    count_ = count;
    Reseed(seed);
}

void RandSession::Reseed(std::uint32_t seed) {
    if (count_ == 0) return;
    // Stands in for the predecessors that the first two streams lack, so that one loop serves
    // every stream; what is written into it is never read.
    MTRand scratch;
    u32 s = seed;
    for (int k = 0; k < count_; ++k) {
        u32* cur = streams_[k].state;
        u32* tail_of = k >= 1 ? streams_[k - 1].state : scratch.state;
        u32* twist_of = k >= 2 ? streams_[k - 2].state : scratch.state;
        if (!PipelineStep(cur, s, tail_of, twist_of)) streams_[k].Seed(s);
        if (k + 1 < count_) s = SuccessorSeed(MTRand::Temper(TwistWord(cur[0], cur[1], cur[kM])));
    }
    SeedFrom(streams_[count_ - 1].state, kM);
    if (count_ >= 2) TwistState(streams_[count_ - 2].state);
    TwistState(streams_[count_ - 1].state);

    // Every stream is refilled; all but the last gave their first output.
    for (int k = 0; k < count_; ++k) {
        const bool drawn = k + 1 < count_;
        streams_[k].next = drawn ? 1 : 0;
        streams_[k].left = drawn ? kN - 1 : kN;
    }
}

int RandSession::Count() const { return count_; }

MTRand& RandSession::Stream(int i) {
    if (i < 0 || i >= count_)
        throw std::out_of_range("RandSession: no stream " + std::to_string(i));
    return streams_[static_cast<std::size_t>(i)];
}

const MTRand& RandSession::Stream(int i) const { return const_cast<RandSession*>(this)->Stream(i); }

namespace {

int ClampToInt(std::int64_t v) {
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

std::int64_t FloorTens(int floor) {
    return static_cast<std::int64_t>(floor == 11 ? 10 : floor) * 10;
}

}  // namespace

int IRndStream(int s, int floor) {
    if (s < 5) return ClampToInt(FloorTens(floor) + s);
    if (s >= 10 && s <= 50) return ClampToInt(static_cast<std::int64_t>(floor) * 100 + s);
    return s;
}

int FRndStream(int s, int floor) {
    if (s < 5) return ClampToInt(FloorTens(floor) + s);
    if (s >= 10 && s <= 49) return ClampToInt(static_cast<std::int64_t>(floor) * 100 + s);
    return s;
}

int FloorGenStream(int floor) { return ClampToInt(FloorTens(floor) + 4); }

bool ValidStream(const RandSession& session, int stream) {
    return stream >= 0 && stream < session.Count();
}

std::int64_t TruncateToInt64(double v) {
    if (std::isnan(v)) return 0;
    // 2^63 is exact in a double; every double below it converts without overflow.
    constexpr double kLimit = 9223372036854775808.0;
    if (v >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (v < -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

int TruncateToInt(double v) { return ClampToInt(TruncateToInt64(v)); }

std::int64_t IRndValue(std::uint32_t y, std::int64_t n) {
    // |y * n| < 2^95, so the product is exact in 128 bits and the quotient fits 64 bits.
    const __int128 product = static_cast<__int128>(y) * n;
    const __int128 magnitude = product < 0 ? -product : product;
    const auto quotient = static_cast<std::int64_t>(magnitude >> 32);
    return product < 0 ? -quotient : quotient;
}

double FRndValue(std::uint32_t y) { return std::ldexp(static_cast<double>(y), -32); }
