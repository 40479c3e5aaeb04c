#include "capture/core/lzw_encoder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace capture {

namespace {
constexpr unsigned kMaxCodes = 4096;
constexpr unsigned kClearAt = 4095;  // giflib clears once the next code would be this
constexpr unsigned kBatch = 4096;    // codes found before they are packed into bits

// Whether every index is below 1 << codeSize: the OR of them all has no higher bit.
bool AllBelow(const std::uint8_t* p, std::size_t n, int codeSize) {
    if (codeSize >= 8) return true;
    std::uint8_t any = 0;
    for (std::size_t i = 0; i < n; ++i) any |= p[i];
    return (any >> codeSize) == 0;
}

// Packs codes into bytes, least significant bit first, each as wide as giflib has it then:
// one bit more once the code about to be made no longer fits, back to the start at a clear.
// Between those points every code has the same width, and four go into the 64-bit store
// together.
struct BitPacker {
    std::uint8_t* w;
    std::uint64_t acc = 0;
    unsigned bits = 0;            // below 8 between calls
    unsigned width, limit, made;  // made: the code the table makes next
    const unsigned clear, first, startWidth;

    BitPacker(std::uint8_t* out, int codeSize)
        : w(out),
          width(codeSize + 1),
          limit(1u << (codeSize + 1)),
          made((1u << codeSize) + 2),
          clear(1u << codeSize),
          first(clear + 2),
          startWidth(codeSize + 1) {}

    void Clear() {
        const std::uint16_t code = static_cast<std::uint16_t>(clear);
        Put(&code, 1, width);
        width = startWidth;
        limit = 1u << width;
        made = first;
    }

    // Codes other than a clear.
    [[gnu::noinline]] void Pack(const std::uint16_t* codes, std::size_t n) {
        while (n > 0) {
            std::size_t run = n;
            if (width < 12) {
                if (made >= limit) {  // this code still has the old width, the next one more
                    Put(codes, 1, width);
                    ++codes;
                    --n;
                    ++width;
                    limit <<= 1;
                    ++made;
                    continue;
                }
                run = std::min<std::size_t>(run, limit - made);
            }
            Put(codes, run, width);
            codes += run;
            n -= run;
            made += static_cast<unsigned>(run);
        }
    }

  private:
    void Put(const std::uint16_t* codes, std::size_t n, unsigned wd) {
        std::uint8_t* o = w;
        std::uint64_t a = acc;
        unsigned b = bits;
        std::size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            const std::uint64_t v = codes[i] | static_cast<std::uint64_t>(codes[i + 1]) << wd |
                                    static_cast<std::uint64_t>(codes[i + 2]) << 2 * wd |
                                    static_cast<std::uint64_t>(codes[i + 3]) << 3 * wd;
            a |= v << b;
            b += 4 * wd;
            std::memcpy(o, &a, 8);
            o += b >> 3;
            a >>= b & ~7u;
            b &= 7;
        }
        for (; i < n; ++i) {
            a |= static_cast<std::uint64_t>(codes[i]) << b;
            b += wd;
            std::memcpy(o, &a, 8);
            o += b >> 3;
            a >>= b & ~7u;
            b &= 7;
        }
        w = o;
        acc = a;
        bits = b;
    }
};
}  // namespace

// The code table: a cell for each string and index, holding the code of the string one index
// longer (0 for none), so finding a string is one load and no list to walk; in a noisy
// picture the lists grew long and every step of them was a branch the CPU could not guess.
// Strings of one index, where every code starts, are [root << 8 | index]: 128 KB together,
// which stay in cache. Longer ones are [index][code]: codes made one after another sit side
// by side whatever index follows them. The cells in use are noted, so a clear (every 4000 or
// so codes) empties just those.
// Finding the codes and packing them into bits are two loops over a small batch: one loop
// doing both keeps too much in flight for the registers.
constexpr std::size_t kRoots = 256 * 256;
// A row a line longer than a power of two, so one code's cells in the rows fall in different
// cache sets.
constexpr std::size_t kRow = kMaxCodes + 32;
struct LzwEncoder::Table {
    std::uint16_t cells[kRoots + 256 * kRow];
    std::uint32_t used[kMaxCodes];
    std::uint16_t codes[kBatch];
    // Where each index's row of longer strings starts: loaded rather than worked out, so the
    // address is ready before the code that picks the cell in it.
    std::uint16_t* rows[256];
};

LzwEncoder::LzwEncoder() : table_(new Table()) {
    for (std::size_t p = 0; p < 256; ++p) table_->rows[p] = table_->cells + kRoots + p * kRow;
}
LzwEncoder::~LzwEncoder() = default;

void LzwEncoder::Encode(const std::uint8_t* indices, std::size_t count, int codeSize,
                        std::vector<std::uint8_t>& out) {
    if (codeSize < 2 || codeSize > 8) throw std::invalid_argument("LZW code size out of range");
    if (count > std::numeric_limits<std::size_t>::max() / 4)
        throw std::length_error("LZW input too long");
    if (!AllBelow(indices, count, codeSize)) throw std::invalid_argument("LZW index out of range");

    const unsigned clear = 1u << codeSize;
    const unsigned eoi = clear + 1;
    const unsigned first = eoi + 1;

    // At most one code per index and a clear per table's worth, 12 bits at most each, and
    // room for the last 8-byte store.
    const std::size_t most = count + count / 1024 + 8;
    const std::size_t need = most / 2 * 3 + 16;
    if (stream_.size() < need) stream_.resize(need);
    BitPacker packer(stream_.data(), codeSize);

    Table& t = *table_;
    std::uint16_t* const codes = t.codes;
    std::uint16_t* const codesFull = t.codes + kBatch - 1;  // room for the last code and the end
    std::uint16_t* o = codes;
    std::uint16_t* const cells = t.cells;

    packer.Clear();
    if (count > 0) {
        unsigned next = first;
        unsigned inUse = 0;
        // The code of the string that just ended, and the cell of that string and the index
        // after it becomes the next code; at a full table a clear instead.
        auto ended = [&](std::size_t code, std::size_t at) {
            *o++ = static_cast<std::uint16_t>(code);
            if (next < kClearAt) {
                cells[at] = static_cast<std::uint16_t>(next++);
                t.used[inUse++] = static_cast<std::uint32_t>(at);
            } else {
                packer.Pack(codes, o - codes);
                o = codes;
                packer.Clear();
                for (unsigned k = 0; k < inUse; ++k) cells[t.used[k]] = 0;
                inUse = 0;
                next = first;
            }
            if (o >= codesFull) [[unlikely]] {
                packer.Pack(codes, o - codes);
                o = codes;
            }
        };
        const std::uint8_t* in = indices + 1;
        const std::uint8_t* const end = indices + count;
        std::size_t cur = indices[0];  // a root at the top of the loop
        while (in != end) {
            std::size_t p = *in++;
            const std::size_t at = cur << 8 | p;
            std::size_t c = cells[at];
            if (c == 0) {
                ended(cur, at);
                cur = p;
                continue;
            }
            // Longer strings, as far as the table knows them.
            for (;;) {
                cur = c;
                if (in == end) goto done;
                p = *in++;
                c = t.rows[p][cur];
                if (c == 0) break;
            }
            ended(cur, kRoots + p * kRow + cur);
            cur = p;
        }
    done:
        // The next encode starts from an empty table.
        for (unsigned k = 0; k < inUse; ++k) cells[t.used[k]] = 0;
        *o++ = static_cast<std::uint16_t>(cur);
    }
    *o++ = static_cast<std::uint16_t>(eoi);
    packer.Pack(codes, o - codes);
    std::uint8_t* w = packer.w;
    if (packer.bits > 0) *w++ = static_cast<std::uint8_t>(packer.acc);

    // Cut into sub-blocks of 255 bytes.
    const std::uint8_t* const s = stream_.data();
    const std::size_t n = static_cast<std::size_t>(w - s);
    out.clear();
    out.reserve(n + n / 255 + 1);
    for (std::size_t at = 0; at < n; at += 255) {
        const std::size_t len = std::min<std::size_t>(255, n - at);
        out.push_back(static_cast<std::uint8_t>(len));
        out.insert(out.end(), s + at, s + at + len);
    }
}

}  // namespace capture
