#pragma once
// GIF's variable-length LZW, written for speed: giflib's own compressor takes about twice as
// long as everything else a frame needs. The codes follow giflib's order exactly (clear
// first, code width raised after the code that fills it, a clear when 4095 codes are used).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace capture {

class LzwEncoder {
  public:
    LzwEncoder();
    ~LzwEncoder();
    LzwEncoder(const LzwEncoder&) = delete;
    LzwEncoder& operator=(const LzwEncoder&) = delete;

    // The LZW data of count indices, each below 1 << codeSize (2..8), as GIF data sub-blocks
    // (a length byte 1..255 before each), without the closing empty block. out is replaced.
    // An index out of range is refused before anything is written.
    void Encode(const std::uint8_t* indices, std::size_t count, int codeSize,
                std::vector<std::uint8_t>& out);

  private:
    struct Table;
    std::unique_ptr<Table> table_;      // about 2.3 MB, empty between encodes
    std::vector<std::uint8_t> stream_;  // the codes before they are cut into blocks; only grows
};

}  // namespace capture
