/*
 * Checks a Mersenne Twister record (MTRand) and the code built on it: its rejection draw, a seed
 * hash with a process-wide counter, a session of many streams reseeded in a chain, stream
 * numbering for movie requests, and the conversion of raw outputs to answers. Expected values come
 * from three places: fixed numbers, std::mt19937, and RefMt, a serial generator that RefSession
 * uses to rebuild what RandSession::Reseed should produce. The helpers Seeded, ExpectSameStream
 * and SameState compare whole states, including the next and left positions. That lets the tests
 * also check how many outputs each call consumes. One test relies on a SeedHash call made during
 * static initialisation, before any test runs.
 */
#include "base/random_streams.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// A plain generator written from the published MT19937 description, kept apart from the one
// under test so that the pipelined reseed is checked against the obvious serial algorithm.
struct RefMt {
    // The 624 words of generator state. Index is the next word Draw returns, and 624 means the
    // words are used up, so the next Draw refills first.
    std::array<std::uint32_t, 624> mt{};
    int index = 624;

    // Fills each word from the one before it. Because i starts at 1, mt[0] keeps the seed
    // unchanged. Init leaves index as it was, so callers refill before comparing positions.
    void Init(std::uint32_t s) {
        mt[0] = s;
        for (std::uint32_t i = 1; i < 624; ++i)
            mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + i;
    }
    // Refills in place, in index order. From i = 227 on, (i + 397) % 624 wraps to a word already
    // refilled in this pass, and at i = 623 the partner (i + 1) % 624 is the new mt[0]. Changing
    // the order would change every later word.
    void Refill() {
        for (int i = 0; i < 624; ++i) {
            // Joins the top bit of word i with the low 31 bits of the next word.
            const std::uint32_t y = (mt[i] & 0x80000000u) | (mt[(i + 1) % 624] & 0x7FFFFFFFu);
            std::uint32_t v = mt[(i + 397) % 624] ^ (y >> 1);
            // An odd y adds the twist constant; an even y uses the shift alone.
            if (y & 1u) v ^= 0x9908B0DFu;
            mt[i] = v;
        }
        index = 0;
    }
    // Refills lazily once all 624 words are used, then tempers the word with the four MT19937
    // shift-and-mask steps.
    std::uint32_t Draw() {
        if (index >= 624) Refill();
        std::uint32_t y = mt[index++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        return y;
    }
};

// The serial reseed: seed, refill, and seed the next stream from one draw.
std::vector<RefMt> RefSession(int count, std::uint32_t seed) {
    // Stream k is seeded from a draw of stream k - 1, so the streams must be built in order.
    std::vector<RefMt> streams(count);
    std::uint32_t s = seed;
    for (int k = 0; k < count; ++k) {
        streams[k].Init(s);
        // Refilling at once makes a stream's words comparable with MTRand after Seeded, which also
        // twists up front.
        streams[k].Refill();
        // The last stream gives no draw, so its index stays 0, while each earlier one ends at 1.
        if (k + 1 < count) {
            // y is widened to 64 bits so that y * 2147483647 fits; the largest product is just
            // under 2^63.
            const std::uint64_t y = streams[k].Draw();
            // Scales the output into 0 .. 2147483646. For y = 0xFFFFFFFF the quotient is
            // 2147483646.99..., which truncates to 2147483646.
            const auto x = static_cast<std::uint32_t>(y * 2147483647u / 4294967296u);
            // Mixes in a fixed constant and cuts the result to 31 bits, so every later stream seed
            // is below 2^31.
            s = (x ^ 0xBAADF00Du) & 0x7FFFFFFFu;
        }
    }
    return streams;
}

// Seeds and twists in one step, so a fresh record starts with next = 0 and left = 624 and its
// first Next does not refill.
MTRand Seeded(std::uint32_t s) {
    MTRand r;
    r.Seed(s);
    r.Twist();
    return r;
}

// Left must equal the number of words RefMt has not yet drawn, so next + left is 624 in every
// consistent state.
void ExpectSameStream(const MTRand& got, const RefMt& want, int k) {
    for (int i = 0; i < 624; ++i) {
        // ASSERT stops at the first differing word instead of reporting all 624.
        ASSERT_EQ(got.state[i], want.mt[i]) << "stream " << k << " word " << i;
    }
    EXPECT_EQ(got.next, want.index) << "stream " << k;
    EXPECT_EQ(got.left, 624 - want.index) << "stream " << k;
}

// Equal only when the positions and all words match. The tests use this to prove that two paths
// consumed the same number of outputs.
bool SameState(const MTRand& a, const MTRand& b) {
    if (a.next != b.next || a.left != b.left) return false;
    for (int i = 0; i < 624; ++i)
        if (a.state[i] != b.state[i]) return false;
    return true;
}

// --- MTRand ---------------------------------------------------------------------------------

TEST(MTRandTest, PublishedFirstOutputsForDefaultSeed) {
    MTRand r = Seeded(5489);
    // Seeded has already twisted, so no output has been used yet.
    EXPECT_EQ(r.left, 624);
    EXPECT_EQ(r.next, 0);
    EXPECT_EQ(r.Next(), 3499211612u);
    EXPECT_EQ(r.Next(), 581869302u);
}

TEST(MTRandTest, TenThousandthOutputMatchesStandardLibrary) {
    MTRand r = Seeded(5489);
    // std::mt19937 refills on its first call while Seeded refills up front; the outputs still
    // agree because the twisted words are the same.
    std::mt19937 std_mt(5489);
    std::uint32_t mine = 0;
    std::uint32_t theirs = 0;
    for (int i = 0; i < 10000; ++i) {
        mine = r.Next();
        theirs = static_cast<std::uint32_t>(std_mt());
    }
    EXPECT_EQ(mine, theirs);
    EXPECT_EQ(mine, 4123659995u);  // the value the C++ standard gives for the 10000th output
}

TEST(MTRandTest, MatchesStandardLibraryAcrossSeedsAndRefills) {
    // Seeds spread over the whole 32-bit range, each past two refills.
    std::vector<std::uint32_t> seeds = {0u, 1u, 2u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    // The step 17179869 is about 2^32 / 250, so the 250 seeds run from 3 to about 4.28e9 without
    // wrapping.
    for (std::uint32_t k = 0; k < 250; ++k) seeds.push_back(3u + k * 17179869u);
    for (std::uint32_t seed : seeds) {
        MTRand r = Seeded(seed);
        std::mt19937 std_mt(seed);
        // 1300 draws cross the refills after outputs 624 and 1248.
        for (int i = 0; i < 1300; ++i) {
            ASSERT_EQ(r.Next(), static_cast<std::uint32_t>(std_mt()))
                << "seed " << seed << " draw " << i;
        }
    }
}

TEST(MTRandTest, RefillHappensExactlyWhenWordsRunOut) {
    MTRand r = Seeded(42);
    // Exactly 624 draws use every word of the first refill without starting another.
    for (int i = 0; i < 624; ++i) r.Next();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.next, 624);
    // A copy twisted by hand gives the word that the lazy refill should produce.
    MTRand refilled = r;
    refilled.Twist();
    const std::uint32_t expected = refilled.Next();
    EXPECT_EQ(r.Next(), expected);
    EXPECT_EQ(r.left, 623);
    EXPECT_EQ(r.next, 1);
}

TEST(MTRandTest, InconsistentPositionRefillsInsteadOfReadingPastState) {
    // The fields are public; a next past the words must not be read.
    for (int bad_next : {624, 700, -1}) {
        MTRand r = Seeded(7);
        r.next = bad_next;
        r.left = 5;
        // None of r's words were drawn, so a fresh record twisted a second time holds the state r
        // should reach when it refills.
        MTRand expected = Seeded(7);
        expected.Twist();
        const std::uint32_t want = expected.Next();
        EXPECT_EQ(r.Next(), want) << "next " << bad_next;
        EXPECT_EQ(r.next, 1);
        EXPECT_EQ(r.left, 623);
    }
}

TEST(MTRandTest, DefaultRecordDrawsWithoutSeeding) {
    MTRand r;  // zero state, refilled on the first draw
    // Under RefMt's refill formula, all-zero words stay zero (y is 0, so no constant is XORed in),
    // and tempering 0 gives 0.
    EXPECT_EQ(r.Next(), 0u);
    EXPECT_EQ(r.left, 623);
}

// --- DrawUpTo -------------------------------------------------------------------------------

// Mask found by search rather than by shifting, to check the shifts independently.
std::uint32_t SmallestAllOnesAtLeast(std::uint32_t n) {
    // Grows 0, 1, 3, 7, ... until the mask reaches n; for n = 5 it stops at 7. Using 64 bits lets
    // it reach 0xFFFFFFFF for n near 2^32 without wrapping to 0.
    std::uint64_t mask = 0;
    while (mask < n) mask = mask * 2 + 1;
    return static_cast<std::uint32_t>(mask);
}

TEST(MTRandTest, DrawUpToMasksAndRejects) {
    struct Case {
        std::uint32_t n;
        std::uint32_t mask;
    };
    const Case cases[] = {
        {0u, 0u},
        {1u, 1u},
        {2u, 3u},
        {5u, 7u},
        {7u, 7u},
        {8u, 15u},
        {1000u, 1023u},
        {0x40000000u, 0x7FFFFFFFu},
        {2147483647u, 0x7FFFFFFFu},
        {2147483648u, 0xFFFFFFFFu},
        {0xFFFFFFFEu, 0xFFFFFFFFu},
        {0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SmallestAllOnesAtLeast(c.n), c.mask) << c.n;
        // The seed varies with n so that each case draws a different sequence. The shadow repeats
        // DrawUpTo's expected steps by hand.
        MTRand r = Seeded(c.n ^ 0x5EEDu);
        MTRand shadow = r;
        int rejected = 0;
        for (int draw = 0; draw < 2000; ++draw) {
            std::uint32_t want;
            while ((want = shadow.Next() & c.mask) > c.n) ++rejected;
            const std::uint32_t got = r.DrawUpTo(c.n);
            ASSERT_EQ(got, want) << "n " << c.n << " draw " << draw;
            // Equal states show that DrawUpTo used exactly the outputs the shadow used, rejected
            // ones included.
            ASSERT_TRUE(SameState(r, shadow)) << "n " << c.n << " draw " << draw;
        }
        // When n is all ones, a masked value never exceeds n, so nothing is rejected; this
        // includes n = 0 with mask 0.
        if (c.n == c.mask) {
            EXPECT_EQ(rejected, 0) << "n " << c.n;
        }
        // Well below the mask a good share of tries fail; 2000 draws cannot all pass.
        if (c.n == 5u || c.n == 1000u || c.n == 0x40000000u) {
            // For n = 5 a try fails with chance 2/8; for n = 0x40000000 almost half of the tries
            // fail.
            EXPECT_GT(rejected, 0) << "n " << c.n;
        }
    }
}

TEST(MTRandTest, DrawUpToEdgeCases) {
    {
        MTRand r = Seeded(99);
        // Mask 0 makes every try equal 0, so n = 0 never rejects.
        EXPECT_EQ(r.DrawUpTo(0), 0u);
        EXPECT_EQ(r.left, 623);  // exactly one output used
        EXPECT_EQ(r.next, 1);
    }
    {
        MTRand r = Seeded(99);
        MTRand shadow = r;
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(r.DrawUpTo(2147483647u), shadow.Next() & 0x7FFFFFFFu);
        EXPECT_EQ(r.left, shadow.left);  // no try was rejected
    }
    {
        // n = 5: outputs ending in 6 or 7 are skipped, each costing one output.
        MTRand r = Seeded(99);
        MTRand shadow = r;
        int skipped = 0;
        for (int i = 0; i < 200; ++i) {
            std::uint32_t low;
            while ((low = shadow.Next() & 7u) >= 6u) ++skipped;
            ASSERT_EQ(r.DrawUpTo(5), low);
        }
        EXPECT_GT(skipped, 0);
        EXPECT_EQ(r.left, shadow.left);
    }
}

// --- SeedHash -------------------------------------------------------------------------------

// Taken during static initialisation, before any test can call SeedHash: the process's first
// call. Nothing else in this executable hashes seeds at start-up.
const std::uint32_t firstSeedHashOfProcess = SeedHash(1, 1000);

// The same value appears as SeedHashWithCounter(1, 1000, 0) in the next test, which shows that the
// start-up call used counter 0.
TEST(SeedHashTest, FirstCallOfProcess) { EXPECT_EQ(firstSeedHashOfProcess, 3955146218u); }

TEST(SeedHashTest, HashWithCounter) {
    struct Case {
        std::uint32_t t, c, counter, want;
    };
    const Case cases[] = {
        {1u, 1000u, 0u, 3955146218u},
        {1u, 1000u, 1u, 3955146217u},
        {0u, 0u, 0u, 0u},
        {0u, 0u, 5u, 5u},
        // bytes taken least significant first: 4, 3, 2, 1
        {0x01020304u, 0u, 0u, ((4u * 257u + 3u) * 257u + 2u) * 257u + 1u},
        {0u, 0x01020304u, 0u, ((4u * 257u + 3u) * 257u + 2u) * 257u + 1u},
        // modulo 2^32: 255 * (257^3 + 257^2 + 257 + 1) wraps
        {0xFFFFFFFFu, 0u, 0u,
         static_cast<std::uint32_t>(255ull * (16974593ull + 66049ull + 258ull))},
        {0xFFFFFFFFu, 0u, 1u,
         static_cast<std::uint32_t>(255ull * (16974593ull + 66049ull + 258ull) + 1)},
    };
    // The bytes of t and of c are folded the same way, as h = h * 257 + byte from 0, so swapping
    // 0x01020304 between t and c gives the same hash.
    for (const Case& c : cases) {
        EXPECT_EQ(SeedHashWithCounter(c.t, c.c, c.counter), c.want)
            << c.t << " " << c.c << " " << c.counter;
    }
}

TEST(SeedHashTest, EachCallAdvancesTheProcessCounter) {
    // Whatever ran before, two calls in a row use consecutive counters.
    const std::uint32_t h_t = SeedHashWithCounter(1, 0, 0);
    const std::uint32_t h_c = SeedHashWithCounter(0, 1000, 0);
    const std::uint32_t a = SeedHash(1, 1000);
    const std::uint32_t b = SeedHash(1, 1000);
    // Consecutive counters must give different hashes.
    EXPECT_NE(a, b);
    const std::uint32_t counter = (a ^ h_c) - h_t;
    EXPECT_GE(counter, 1u);  // the start-up call above was counter 0
    // b must come from the very next counter value.
    EXPECT_EQ(b, SeedHashWithCounter(1, 1000, counter + 1));
}

// --- RandSession ----------------------------------------------------------------------------

TEST(RandSessionTest, Reseed12345SeedsTheFirstStreams) {
    // The session is first seeded with 1, so Reseed must replace the streams made by the
    // constructor.
    RandSession session(2000, 1);
    session.Reseed(12345);
    // Each seed after the first comes from one draw of the stream before it, as RefSession
    // computes.
    const std::uint32_t stream_seeds[] = {12345u, 1280334077u, 751183693u, 1221302504u};
    for (int k = 0; k < 4; ++k) {
        MTRand expected = Seeded(stream_seeds[k]);
        for (int i = 0; i < 624; ++i)
            ASSERT_EQ(session.Stream(k).state[i], expected.state[i])
                << "stream " << k << " word " << i;
    }
    // Reseed already took stream 0's first output to seed stream 1, so this is its second output.
    EXPECT_EQ(session.Stream(0).Next(), 3823185381u);
}

// The fast reseed takes a shortcut that a rare carry breaks; these seeds meet it in the first
// part of a stream's seeding (2901: stream 0; 232: streams 1490 and 1557), in the second part
// (145: stream 17) or both (136: streams 949 and 1975).
TEST(RandSessionTest, ReseedEqualsSerialAlgorithm) {
    for (std::uint32_t seed : {12345u, 0u, 2901u, 232u, 145u, 136u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        // Building with seed 3 and then reseeding checks that Reseed overrides the constructor's
        // seed for every seed in the list.
        RandSession session(2000, 3);
        session.Reseed(seed);
        const std::vector<RefMt> ref = RefSession(2000, seed);
        for (int k = 0; k < 2000; ++k) {
            ExpectSameStream(session.Stream(k), ref[k], k);
            // Stops at the first bad stream rather than reporting all 2000.
            if (HasFatalFailure()) return;
        }
    }
}

TEST(RandSessionTest, SmallCountsEqualSerialAlgorithm) {
    // Counts around the start and end of the pipeline; with seed 145 the carry falls into the
    // last stream (count 18) or the one before it (count 19).
    for (std::uint32_t seed : {2901u, 145u}) {
        // With count 1 no draw is taken at all, so the only stream ends with next = 0.
        for (int count : {1, 2, 3, 4, 17, 18, 19}) {
            RandSession session(count, seed);
            ASSERT_EQ(session.Count(), count);
            const std::vector<RefMt> ref = RefSession(count, seed);
            for (int k = 0; k < count; ++k) {
                ExpectSameStream(session.Stream(k), ref[k], k);
                if (HasFatalFailure()) return;
            }
        }
    }
}

TEST(RandSessionTest, ConstructorSeedsAsReseedDoes) {
    RandSession built(50, 777);
    RandSession reseeded(50, 1);
    reseeded.Reseed(777);
    for (int k = 0; k < 50; ++k) EXPECT_TRUE(SameState(built.Stream(k), reseeded.Stream(k))) << k;
}

TEST(RandSessionTest, ReseedDiscardsEarlierDraws) {
    RandSession session(20, 5);
    for (int k = 0; k < 20; ++k)
        for (int i = 0; i < 1000; ++i) session.Stream(k).Next();
    // Each stream drew 1000 outputs and crossed a refill, so Reseed must restore positions as well
    // as words.
    session.Reseed(5);
    const RandSession fresh(20, 5);
    for (int k = 0; k < 20; ++k) EXPECT_TRUE(SameState(session.Stream(k), fresh.Stream(k))) << k;
}

TEST(RandSessionTest, SameSeedSameAnswers) {
    RandSession a(2000, 1);
    RandSession b(2000, 2);
    a.Reseed(42);
    b.Reseed(42);
    RandSession other(2000, 43);
    // Requests hop between streams in an uneven pattern; each stream gives the same sequence.
    int differences = 0;
    for (int i = 0; i < 5000; ++i) {
        // 7919 leaves 1919 modulo 2000, which shares no factor with 2000. So the first 2000
        // requests hit each stream once, and 5000 requests give each stream two or three draws.
        const int stream = (i * 7919) % 2000;
        const std::uint32_t ya = a.Stream(stream).Next();
        ASSERT_EQ(ya, b.Stream(stream).Next()) << "request " << i;
        if (ya != other.Stream(stream).Next()) ++differences;
    }
    // A different seed should disagree on nearly every request, while a few equal outputs by
    // chance are allowed.
    EXPECT_GT(differences, 4900);
}

TEST(RandSessionTest, EmptyAndInvalidCounts) {
    RandSession empty(0, 9);
    EXPECT_EQ(empty.Count(), 0);
    // Reseeding zero streams must succeed.
    empty.Reseed(10);
    EXPECT_FALSE(ValidStream(empty, 0));
    EXPECT_THROW(empty.Stream(0), std::out_of_range);
    // A negative count is refused at construction rather than treated as empty.
    EXPECT_THROW(RandSession(-1, 9), std::invalid_argument);

    RandSession session(3, 9);
    EXPECT_THROW(session.Stream(3), std::out_of_range);
    EXPECT_THROW(session.Stream(-1), std::out_of_range);
    EXPECT_NO_THROW(session.Stream(2));
}

// --- Stream numbering -----------------------------------------------------------------------

TEST(StreamNumberingTest, MovieRequests) {
    struct Case {
        int s, floor, irnd, frnd;
    };
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    // Among these cases FRndStream differs from IRndStream only for s = 50, with floor 2 or 11.
    const Case cases[] = {
        {2, 3, 32, 32},
        {2, 11, 102, 102},
        {2, 10, 102, 102},
        {20, 11, 1120, 1120},
        {50, 2, 250, 50},
        {49, 2, 249, 249},
        {10, 0, 10, 10},
        {0, 0, 0, 0},
        {4, 11, 104, 104},
        {-3, 2, 17, 17},
        {-1, 0, -1, -1},
        {51, 3, 51, 51},
        {5, 3, 5, 5},
        {9, 3, 9, 9},
        {2000, 5, 2000, 2000},
        {10, 20, 2010, 2010},
        {4, 200, 2004, 2004},
        {2, 12, 122, 122},
        {50, 11, 1150, 50},
        // beyond the int range the result is clamped, never wrapped into a valid stream
        {2, kMax, kMax, kMax},
        {20, kMax, kMax, kMax},
        {2, kMin, kMin, kMin},
        {kMin, 0, kMin, kMin},
        {kMin, 5, kMin + 50, kMin + 50},
        {kMax, 5, kMax, kMax},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IRndStream(c.s, c.floor), c.irnd) << "s " << c.s << " floor " << c.floor;
        EXPECT_EQ(FRndStream(c.s, c.floor), c.frnd) << "s " << c.s << " floor " << c.floor;
    }
    // Stream 7 gives 7 whatever the floor.
    for (int floor : {0, 1, 5, 11, 19, 500}) EXPECT_EQ(IRndStream(7, floor), 7) << floor;
}

TEST(StreamNumberingTest, FloorGeneratorUsesStreamFourOfTheFloor) {
    const int cases[][2] = {
        {0, 4},    {1, 14},
        {3, 34},   {10, 104},
        {11, 104}, {12, 124},
        {-1, -6},  {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()}};
    // Floor 11 gives the same 104 as floor 10, just as IRndStream(4, 11) does.
    for (const auto& c : cases) EXPECT_EQ(FloorGenStream(c[0]), c[1]) << c[0];
    for (int floor : {1, 3, 10, 11, 12}) EXPECT_EQ(FloorGenStream(floor), IRndStream(4, floor));
}

TEST(StreamNumberingTest, ValidStreams) {
    const RandSession session(2000, 1);
    // The valid streams are exactly 0 .. Count() - 1.
    EXPECT_TRUE(ValidStream(session, 0));
    EXPECT_TRUE(ValidStream(session, 1999));
    EXPECT_FALSE(ValidStream(session, 2000));
    EXPECT_FALSE(ValidStream(session, -1));
    EXPECT_FALSE(ValidStream(session, std::numeric_limits<int>::min()));
}

// --- Answers for the movie ------------------------------------------------------------------

TEST(MovieAnswerTest, IRndValue) {
    constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::uint32_t y;
        std::int64_t n, want;
    };
    // Each case expects y * n / 2^32 truncated toward zero. For y = 0xFFFFFFFF and n = 10 that is
    // 9.99..., giving 9; for y = 0x80000000 and n = -5 it is -2.5, giving -2.
    const Case cases[] = {
        {0u, 1, 0},
        {0xFFFFFFFFu, 1, 0},
        {0x80000000u, 1, 0},
        {0xFFFFFFFFu, 0, 0},
        {0x7FFFFFFFu, 2, 0},
        {0x80000000u, 2, 1},
        {0xFFFFFFFFu, 10, 9},
        {0xFFFFFFFFu, 2147483647, 2147483646},
        // exact: the double product y * 2^-32 * n would round up to 1073741824 here
        {2147483649u, 2147483647, 1073741823},
        // negative bounds truncate toward zero
        {0xFFFFFFFFu, -1, 0},
        {0x80000000u, -1, 0},
        {0xFFFFFFFFu, -5, -4},
        {0x80000000u, -5, -2},
        {0xFFFFFFFFu, -2147483648LL, -2147483647},
        // bounds beyond 32 bits stay exact
        {0xFFFFFFFFu, 4294967296LL, 4294967295LL},
        {0x80000000u, 10000000000LL, 5000000000LL},
        {0xFFFFFFFFu, kMax64, 9223372034707292159LL},
        {0xFFFFFFFFu, kMin64, -9223372034707292160LL},
        {1u, kMin64, -2147483648LL},
    };
    // For the kMax64 and kMin64 cases, y * n needs about 95 bits, so the exact results cannot come
    // from a plain 64-bit product.
    for (const Case& c : cases) EXPECT_EQ(IRndValue(c.y, c.n), c.want) << c.y << " x " << c.n;
}

TEST(MovieAnswerTest, IRndValueStaysBelowBound) {
    MTRand r = Seeded(2024);
    for (std::int64_t n : {1LL, 2LL, 3LL, 7LL, 100LL, 2147483647LL}) {
        for (int i = 0; i < 2000; ++i) {
            // Every output with a positive bound must land in 0 .. n - 1.
            const std::int64_t v = IRndValue(r.Next(), n);
            ASSERT_GE(v, 0);
            ASSERT_LT(v, n);
        }
    }
}

TEST(MovieAnswerTest, FRndValue) {
    EXPECT_EQ(FRndValue(0u), 0.0);
    // The cases fit y / 2^32: 0x80000000 gives one half, and the largest output stops 2^-32 short
    // of 1.
    EXPECT_EQ(FRndValue(0x80000000u), 0.5);
    EXPECT_EQ(FRndValue(1u), std::ldexp(1.0, -32));
    EXPECT_EQ(FRndValue(0xFFFFFFFFu), 1.0 - std::ldexp(1.0, -32));
    EXPECT_LT(FRndValue(0xFFFFFFFFu), 1.0);
}

TEST(MovieAnswerTest, TruncateTowardZero) {
    constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        std::int64_t as64;
        int as32;
    };
    // Both conversions truncate toward zero and saturate. Values past the 64-bit or int range,
    // including 2^63 itself and the infinities, clamp to the nearest limit, and NaN gives 0.
    const Case cases[] = {
        {0.0, 0, 0},
        {-0.0, 0, 0},
        {2.9, 2, 2},
        {-2.9, -2, -2},
        {-0.5, 0, 0},
        {2147483647.9, 2147483647, 2147483647},
        {2147483648.0, 2147483648LL, 2147483647},
        {-2147483649.0, -2147483649LL, std::numeric_limits<int>::min()},
        {9223372036854774784.0, 9223372036854774784LL, 2147483647},  // largest double below 2^63
        {9223372036854775808.0, kMax64, 2147483647},
        {-9223372036854775808.0, kMin64, std::numeric_limits<int>::min()},
        {1e300, kMax64, 2147483647},
        {-1e300, kMin64, std::numeric_limits<int>::min()},
        {kInf, kMax64, 2147483647},
        {-kInf, kMin64, std::numeric_limits<int>::min()},
        {std::nan(""), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TruncateToInt64(c.v), c.as64) << c.v;
        EXPECT_EQ(TruncateToInt(c.v), c.as32) << c.v;
    }
}

}  // namespace
