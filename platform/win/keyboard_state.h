#pragma once
// The thread's keyboard state as Windows keeps it: one byte per virtual key (bit 7 down,
// bit 0 toggled). Here there is one state for the program, kept by the platform layer and
// read by the movie player when keys are injected through it.

#include <array>
#include <cstdint>

namespace win {

using KeyboardState = std::array<std::uint8_t, 256>;

// Copies the current state into state. Always succeeds; the bool is the Windows result.
bool GetKeyboardState(KeyboardState& state);

// Replaces the whole state.
bool SetKeyboardState(const KeyboardState& state);

}  // namespace win
