#pragma once
// XInput on Linux: pad 0 is the first game controller SDL2 finds, its state mapped to the
// XInput layout and its vibration to SDL's rumble. Main thread only.

#include <cstdint>

namespace xinput {

// The pad's state in the XInput layout: Y axes positive upwards.
struct PadState {
    std::uint32_t packet = 0;
    std::uint16_t buttons = 0;
    std::uint8_t leftTrigger = 0;
    std::uint8_t rightTrigger = 0;
    std::int16_t leftX = 0;
    std::int16_t leftY = 0;
    std::int16_t rightX = 0;
    std::int16_t rightY = 0;
};

// XInput's button bits.
namespace buttons {
enum PadButton : std::uint16_t {
    kDpadUp = 0x0001,
    kDpadDown = 0x0002,
    kDpadLeft = 0x0004,
    kDpadRight = 0x0008,
    kStart = 0x0010,
    kBack = 0x0020,
    kLeftShoulder = 0x0100,
    kRightShoulder = 0x0200,
    kButtonA = 0x1000,
    kButtonB = 0x2000,
    kButtonX = 0x4000,
    kButtonY = 0x8000,
};
}  // namespace buttons

// Fills state for pad 0; false when there is no pad. The packet number grows whenever the
// state differs from the last one read, as XInput's does.
bool XInputGetState(int pad, PadState& state);

// Sets both motors of pad 0 (0 stops them); false when there is no pad.
bool XInputSetState(int pad, std::uint16_t left, std::uint16_t right);

// Closes the pad and SDL's game controller subsystem (tests, and the program's end).
void Shutdown();

}  // namespace xinput
