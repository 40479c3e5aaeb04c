#pragma once
// Editable values into a cheat's switch-on bytes, by the target's type code.

#include <cstdint>

#include "cheats/core/cheat_records.h"

namespace cheats {

// The type codes a TARGET can carry.
inline constexpr std::int32_t kEditDouble = 0;
inline constexpr std::int32_t kEditFloat = 1;
inline constexpr std::int32_t kEditSI32 = 5;
inline constexpr std::int32_t kEditUI8 = 6;
inline constexpr std::int32_t kEditUI16 = 7;

// The bytes a value takes for a type code: 0 a double as SWF byte code stores it (high 32-bit
// half first, each half little-endian), 1 a single-precision float little-endian, 5/6/7 the
// value truncated toward zero to a signed 32-bit integer, then its 4, 1 or 2 low bytes
// little-endian. A truncation beyond the 32-bit range saturates at its bounds. Nothing (empty)
// for any other code, and for 5/6/7 when the value is not a number.
ByteString EncodeEditValue(double value, std::int32_t type);

// Writes edit.Value into cheat.Enabled at every target of the edit, in order. A target whose
// Affect is not an index of Enabled, whose StartAt is negative, or whose bytes would run past
// the end of that byte string is skipped: nothing is ever written outside the byte string.
// Only the record changes; a cheat that is on must be switched again to reach the movie.
void WriteEditValue(CHEAT& cheat, const EDITCT& edit);

}  // namespace cheats
