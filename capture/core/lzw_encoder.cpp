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
struct BitPacker {
    std::uint8_t* w;
    std::uint64_t acc = 0;
    unsigned bits = 0;
    unsigned width, limit, made;  // made: the code the table makes next
    unsigned clear, first, startWidth;

    BitPacker(std::uint8_t* out, int codeSize)
        : w(out), width(codeSize + 1), limit(1u << (codeSize + 1)), made(0),
          clear(1u << codeSize), first(clear + 2), startWidth(codeSize + 1) {}

    [[gnu::noinline]] void Pack(const std::uint16_t* codes, std::size_t n) {
        std::uint8_t* o = w;
        std::uint64_t a = acc;
        unsigned b = bits, wd = width, lim = limit, m = made;
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned code = codes[i];
            a |= static_cast<std::uint64_t>(code) << b;
            b += wd;
            std::memcpy(o, &a, 8);
            o += b >> 3;
            a >>= b & ~7u;
            b &= 7;
            if (code == clear) [[unlikely]] {
                wd = startWidth;
                lim = 1u << wd;
                m = first;
                continue;
            }
            if (m >= lim && wd < 12) [[unlikely]] {
                ++wd;
                lim <<= 1;
            }
            ++m;
        }
        w = o;
        acc = a;
        bits = b;
        width = wd;
        limit = lim;
        made = m;
    }
};
}  // namespace

// The code table. A root index's children sit in a full row of 256 (0 for none): roots are
// where most strings start, and in a noisy picture they have dozens of children each. Longer
// strings keep a list each (first child, next sibling, last index), which is short or empty.
// Finding the codes and packing them into bits are two loops over a small batch: one loop
// doing both keeps too much in flight for the registers.
struct LzwEncoder::Table {
    std::uint16_t root[1u << 16];        // [root << 8 | index]
    std::uint16_t child[kMaxCodes];      // emptied when the code is made
    std::uint16_t sibling[kMaxCodes];
    std::uint8_t last[kMaxCodes];
    std::uint16_t rootCells[kMaxCodes];  // the cells of root in use, emptied at a clear
    std::uint16_t codes[kBatch];
};

LzwEncoder::LzwEncoder() : table_(new Table()) {}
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
    std::uint16_t* const codesFull = t.codes + kBatch - 2;  // room for a code and a clear
    std::uint16_t* o = codes;
    unsigned next = first;
    unsigned inRoot = 0;

    *o++ = static_cast<std::uint16_t>(clear);
    if (count > 0) {
        const std::uint8_t* in = indices + 1;
        const std::uint8_t* const end = indices + count;
        unsigned cur = indices[0];  // a root index at the top of the loop
        for (;;) {
            if (in == end) break;
            unsigned p = *in++;
            const unsigned cell = cur << 8 | p;
            unsigned c = t.root[cell];
            if (c == 0) {
                *o++ = static_cast<std::uint16_t>(cur);
                if (next >= kClearAt) [[unlikely]] {
                    *o++ = static_cast<std::uint16_t>(clear);
                    for (unsigned k = 0; k < inRoot; ++k) t.root[t.rootCells[k]] = 0;
                    inRoot = 0;
                    next = first;
                } else {
                    t.root[cell] = static_cast<std::uint16_t>(next);
                    t.rootCells[inRoot++] = static_cast<std::uint16_t>(cell);
                    t.child[next++] = 0;
                }
                if (o >= codesFull) [[unlikely]] {
                    packer.Pack(codes, o - codes);
                    o = codes;
                }
                cur = p;
                continue;
            }
            // Longer strings, as far as the table knows them.
            for (;;) {
                cur = c;
                if (in == end) goto done;
                p = *in++;
                c = t.child[cur];
                if (c != 0 && t.last[c] != p) [[unlikely]] {
                    // Not the first child: found further on, it moves to the front, as the
                    // same string tends to come again soon (a row like the one above).
                    unsigned prev = c;
                    c = t.sibling[c];
                    while (c != 0 && t.last[c] != p) {
                        prev = c;
                        c = t.sibling[c];
                    }
                    if (c != 0) {
                        t.sibling[prev] = t.sibling[c];
                        t.sibling[c] = t.child[cur];
                        t.child[cur] = static_cast<std::uint16_t>(c);
                    }
                }
                if (c == 0) break;
            }
            *o++ = static_cast<std::uint16_t>(cur);
            if (next >= kClearAt) [[unlikely]] {
                *o++ = static_cast<std::uint16_t>(clear);
                for (unsigned k = 0; k < inRoot; ++k) t.root[t.rootCells[k]] = 0;
                inRoot = 0;
                next = first;
            } else {
                t.last[next] = static_cast<std::uint8_t>(p);
                t.sibling[next] = t.child[cur];
                t.child[cur] = static_cast<std::uint16_t>(next);
                t.child[next++] = 0;
            }
            if (o >= codesFull) [[unlikely]] {
                packer.Pack(codes, o - codes);
                o = codes;
            }
            cur = p;
        }
    done:
        *o++ = static_cast<std::uint16_t>(cur);
    }
    *o++ = static_cast<std::uint16_t>(eoi);
    packer.Pack(codes, o - codes);
    std::uint8_t* w = packer.w;
    if (packer.bits > 0) *w++ = static_cast<std::uint8_t>(packer.acc);
    // The next encode starts from an empty table.
    for (unsigned k = 0; k < inRoot; ++k) t.root[t.rootCells[k]] = 0;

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
