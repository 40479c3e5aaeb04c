#include "capture/core/lzw_encoder.h"

#include <algorithm>
#include <stdexcept>

namespace capture {

namespace {
constexpr int kMaxCodes = 4096;
constexpr int kClearAt = 4095;  // giflib clears once the next code would be this
constexpr int kHashBits = 13;   // 8192 slots for at most 4096 codes
constexpr std::uint32_t kHashMask = (1u << kHashBits) - 1;

std::uint32_t Slot(std::uint32_t key) { return (key * 2654435761u) >> (32 - kHashBits); }
}  // namespace

LzwEncoder::LzwEncoder() : table_(std::size_t{1} << kHashBits, 0) {}

void LzwEncoder::Encode(const std::uint8_t* indices, std::size_t count, int codeSize,
                        std::vector<std::uint8_t>& out) {
    if (codeSize < 2 || codeSize > 8) throw std::invalid_argument("LZW code size out of range");
    const unsigned limit = 1u << codeSize;
    const unsigned clear = limit;
    const unsigned eoi = clear + 1;
    unsigned width = codeSize + 1;
    unsigned next = eoi + 1;

    bytes_.clear();
    bytes_.reserve(count + 64);
    std::uint64_t acc = 0;
    unsigned bits = 0;
    auto emit = [&](unsigned code) {
        acc |= static_cast<std::uint64_t>(code) << bits;
        bits += width;
        while (bits >= 8) {
            bytes_.push_back(static_cast<std::uint8_t>(acc));
            acc >>= 8;
            bits -= 8;
        }
        if (next >= (1u << width) && width < 12) ++width;
    };
    auto reset = [&] {
        std::fill(table_.begin(), table_.end(), 0);
        next = eoi + 1;
        width = codeSize + 1;
    };

    reset();  // also after an Encode that stopped at a bad index
    emit(clear);
    if (count > 0) {
        unsigned cur = indices[0];
        if (cur >= limit) throw std::invalid_argument("LZW index out of range");
        for (std::size_t i = 1; i < count; ++i) {
            const unsigned p = indices[i];
            if (p >= limit) throw std::invalid_argument("LZW index out of range");
            const std::uint32_t key = (cur << 8) | p;
            std::uint32_t slot = Slot(key);
            bool found = false;
            for (std::uint32_t e; (e = table_[slot]) != 0; slot = (slot + 1) & kHashMask) {
                if ((e >> 12) == key) {
                    cur = e & 0xFFF;
                    found = true;
                    break;
                }
            }
            if (found) continue;
            emit(cur);
            if (next >= static_cast<unsigned>(kClearAt)) {
                emit(clear);
                reset();
            } else {
                table_[slot] = (key << 12) | next++;
            }
            cur = p;
        }
        emit(cur);
    }
    emit(eoi);
    if (bits > 0) bytes_.push_back(static_cast<std::uint8_t>(acc));

    out.clear();
    out.reserve(bytes_.size() + bytes_.size() / 255 + 1);
    for (std::size_t at = 0; at < bytes_.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, bytes_.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), bytes_.begin() + at, bytes_.begin() + at + n);
    }
}

}  // namespace capture
