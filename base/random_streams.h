#pragma once
// Seeded Mersenne-Twister streams that serve the movie's IRnd/FRnd requests and the floor
// generator, so that a run replays from its seed.

#include <cstdint>
#include <vector>

// One MT19937 generator. A plain record: callers may copy it or look at its state.
class MTRand {
  public:
    static constexpr int kWords = 624;

    std::uint32_t state[kWords] = {};
    int next = 0;  // index of the word the next draw tempers
    int left = 0;  // words not yet used since the last refill; 0 refills on the next draw

    // Standard MT19937 initialisation. Leaves next and left alone: callers follow with Twist().
    void Seed(std::uint32_t s);
    // Standard MT19937 refill, in place; then left = 624 and next = 0.
    void Twist();
    // The next tempered output; refills first when the words are used up. Inline: the floor
    // generator draws in its hot loops.
    std::uint32_t Next() {
        // A next outside the state (only possible if a caller wrote the fields) refills rather
        // than reading past the words.
        if (left <= 0 || next < 0 || next >= kWords) Twist();
        --left;
        return Temper(state[next++]);
    }
    // The same as n calls of Next whose results are not looked at; nothing for n <= 0.
    void Discard(std::int64_t n) {
        while (n > 0) {
            if (left <= 0 || next < 0 || next >= kWords) Twist();
            const int m = n < left ? static_cast<int>(n) : left;
            left -= m;
            next += m;
            n -= m;
        }
    }
    // MT19937's tempering of a state word into an output.
    static constexpr std::uint32_t Temper(std::uint32_t y) {
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        return y;
    }
    // Uniform in 0..n by bit mask and rejection; each rejected try uses up one output.
    std::uint32_t DrawUpTo(std::uint32_t n);
};

// Hash of the C library's time and clock values for seeding MainRand. Each call mixes in a
// process-wide counter (0 on the first call, then 1, 2, ...), so equal inputs differ per call.
std::uint32_t SeedHash(std::uint32_t t, std::uint32_t c);
// The same hash with the counter given explicitly; SeedHash uses it with its own counter.
std::uint32_t SeedHashWithCounter(std::uint32_t t, std::uint32_t c, std::uint32_t counter);

// A fixed number of streams, all derived from one seed: stream 0 takes the seed, each later
// stream a seed drawn from the stream before it.
class RandSession {
  public:
    // Throws std::invalid_argument for a negative count.
    RandSession(int count, std::uint32_t seed);

    // Reseeds every stream from seed. Afterwards every stream but the last has given one
    // output: the one that seeded its successor.
    void Reseed(std::uint32_t seed);
    int Count() const;
    // Throws std::out_of_range unless 0 <= i < Count().
    MTRand& Stream(int i);
    const MTRand& Stream(int i) const;

  private:
    std::vector<MTRand> streams_;
    int count_ = 0;
};

// Stream numbers for the movie's requests and the floor generator, from the requested stream
// s and the floor (floor 11 counts as 10 for s below 5). The result may name no stream: it can
// be negative or 2000 and above (check with ValidStream); results beyond the int range are
// clamped to it, which keeps them invalid.
int IRndStream(int s, int floor);
int FRndStream(int s, int floor);
int FloorGenStream(int floor);
bool ValidStream(const RandSession& session, int stream);

// A movie number truncated toward zero, clamped to the target range; NaN gives 0.
std::int64_t TruncateToInt64(double v);
int TruncateToInt(double v);

// IRnd answer for output y and bound n: the integer part (toward zero) of y * n / 2^32, exact
// for every n (computed in 128 bits). For 0 < n it lies in 0..n-1; n = 0 gives 0; a negative n
// gives a value in n+1..0 (n = -1 gives 0).
std::int64_t IRndValue(std::uint32_t y, std::int64_t n);
// FRnd answer for output y: y * 2^-32, exact, in [0, 1).
double FRndValue(std::uint32_t y);
