#pragma once
// The game pad as keys: which key presses and releases a change of the pad's state sends,
// and how strongly and how long a hit shakes it. Toolkit-free.

#include <cstdint>
#include <vector>

#include "platform/pad/xinput.h"

namespace pad {

using xinput::PadState;
using namespace xinput::buttons;

inline constexpr int kTriggerThreshold = 30;
inline constexpr int kLeftStickThreshold = 17849;
inline constexpr int kRightStickThreshold = 18689;

struct PadKey {
    int vk;     // Windows virtual-key code
    bool down;  // else up
    bool operator==(const PadKey&) const = default;
};

// The key events for a new packet, in the table's order. A held button repeats its key-down on
// every new packet; thresholds are strict, so a value on one is neither beyond nor inside.
std::vector<PadKey> PadKeys(const PadState& now, const PadState& last);

struct Vibration {
    std::uint16_t left;
    std::uint16_t right;
    int ticks;  // timer ticks until both motors stop
};

// The motors' speeds and duration for a hit of strength x.
Vibration HurtVibration(double x);

}  // namespace pad
