#pragma once
// GIF's variable-length LZW, written for speed: giflib's own compressor takes about twice as
// long as everything else a frame needs. The codes follow giflib's order exactly (clear
// first, code width raised after the code that fills it, a clear when 4095 codes are used).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace capture {

class LzwEncoder {
  public:
    LzwEncoder();

    // The LZW data of count indices, each below 1 << codeSize (2..8), as GIF data sub-blocks
    // (a length byte 1..255 before each), without the closing empty block. out is replaced.
    void Encode(const std::uint8_t* indices, std::size_t count, int codeSize,
                std::vector<std::uint8_t>& out);

  private:
    // The codes in use: (prefix code << 8 | index) << 12 | code, 0 for an empty slot. An open
    // hash twice the size of the code table: small enough to stay in the nearest cache.
    std::vector<std::uint32_t> table_;
    std::vector<std::uint8_t> bytes_;   // the code stream before it is cut into blocks
};

}  // namespace capture
