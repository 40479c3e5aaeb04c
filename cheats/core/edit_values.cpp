/*
 * Turns an edit's double value into the bytes of a target's type code and copies them into the
 * cheat's switch-on byte strings, leaving out any target whose index or byte range does not fit.
 */
#include "cheats/core/edit_values.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

namespace cheats {

namespace {

void AppendLittleEndian(ByteString& out, std::uint64_t bits, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// Saturates before casting, because converting a double outside the int32 range is undefined; for
// example 3e9 truncates to 3000000000, which is at least 2147483647 and so gives the maximum.
std::optional<std::int32_t> TruncToInt32(double value) {
    if (std::isnan(value)) return std::nullopt;
    const double t = std::trunc(value);
    if (t >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (t <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(t);
}

}  // namespace

ByteString EncodeEditValue(double value, std::int32_t type) {
    ByteString out;
    switch (type) {
        case kEditDouble: {
            const auto bits = std::bit_cast<std::uint64_t>(value);
            // Example: 1.0 has the bits 0x3FF0000000000000, which give the bytes 00 00 F0 3F and
            // then 00 00 00 00.
            AppendLittleEndian(out, bits >> 32, 4);
            AppendLittleEndian(out, bits & 0xFFFFFFFFu, 4);
            break;
        }
        case kEditFloat:
            AppendLittleEndian(out, std::bit_cast<std::uint32_t>(static_cast<float>(value)), 4);
            break;
        case kEditSI32:
        case kEditUI8:
        case kEditUI16:
            if (const auto n = TruncToInt32(value)) {
                // Negative values keep their two's complement low bytes, so -1 becomes FF for UI8
                // and FF FF for UI16.
                const int width = type == kEditSI32 ? 4 : type == kEditUI8 ? 1 : 2;
                AppendLittleEndian(out, static_cast<std::uint32_t>(*n), width);
            }
            break;
        default:
            break;
    }
    return out;
}

void WriteEditValue(CHEAT& cheat, const EDITCT& edit) {
    for (const TARGETCT& target : edit.Targets) {
        if (target.Affect < 0 || static_cast<std::size_t>(target.Affect) >= cheat.Enabled.size())
            continue;
        if (target.StartAt < 0) continue;
        const ByteString bytes = EncodeEditValue(edit.Value, target.Type);
        ByteString& dest = cheat.Enabled[static_cast<std::size_t>(target.Affect)];
        const auto start = static_cast<std::size_t>(target.StartAt);
        // The start is checked against the size first, so the subtraction that follows cannot
        // wrap.
        if (start > dest.size() || bytes.size() > dest.size() - start) continue;
        for (std::size_t i = 0; i < bytes.size(); ++i) dest[start + i] = bytes[i];
    }
}

}  // namespace cheats
