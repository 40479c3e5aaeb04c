#include "capture/core/lzw_encoder.h"

#include <algorithm>
#include <stdexcept>

namespace capture {

namespace {
constexpr int kMaxCodes = 4096;
constexpr int kClearAt = 4095;  // giflib clears once the next code would be this
}  // namespace

LzwEncoder::LzwEncoder() : child_(static_cast<std::size_t>(kMaxCodes) << 8, 0) {
    used_.reserve(kMaxCodes);
}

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
        for (const std::uint32_t slot : used_) child_[slot] = 0;
        used_.clear();
        next = eoi + 1;
        width = codeSize + 1;
    };

    emit(clear);
    if (count > 0) {
        unsigned cur = indices[0];
        if (cur >= limit) throw std::invalid_argument("LZW index out of range");
        for (std::size_t i = 1; i < count; ++i) {
            const unsigned p = indices[i];
            if (p >= limit) throw std::invalid_argument("LZW index out of range");
            const std::uint32_t slot = (cur << 8) | p;
            const unsigned c = child_[slot];
            if (c) {
                cur = c;
                continue;
            }
            emit(cur);
            if (next >= static_cast<unsigned>(kClearAt)) {
                emit(clear);
                reset();
            } else {
                child_[slot] = static_cast<std::uint16_t>(next++);
                used_.push_back(slot);
            }
            cur = p;
        }
        emit(cur);
    }
    emit(eoi);
    if (bits > 0) bytes_.push_back(static_cast<std::uint8_t>(acc));
    reset();

    out.clear();
    out.reserve(bytes_.size() + bytes_.size() / 255 + 1);
    for (std::size_t at = 0; at < bytes_.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, bytes_.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), bytes_.begin() + at, bytes_.begin() + at + n);
    }
}

}  // namespace capture
