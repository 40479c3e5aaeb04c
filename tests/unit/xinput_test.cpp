// Pad 0 through SDL2's virtual joystick: the state in XInput's layout and the rumble.

#include "platform/pad/xinput.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "tests/support/virtual_pad.h"

namespace {

class VirtualPad : public ::testing::Test, protected VirtualJoystick {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Attach());
        // The pad is opened by its first read; later moves are what the tests look at.
        xinput::PadState first;
        ASSERT_TRUE(xinput::XInputGetState(0, first));
    }
    void TearDown() override { Detach(); }
};

// Traced values: `leftY` -20000 reads as 20000, so Y is flipped with up positive. `rightY` -32768
// flips to the largest value, 32767. Triggers are divided by 128, so 3968 gives 31 and 32767 gives
// 255.
TEST_F(VirtualPad, StateInTheXInputLayout) {
    Button(SDL_CONTROLLER_BUTTON_A, true);
    Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    Button(SDL_CONTROLLER_BUTTON_BACK, true);
    Axis(SDL_CONTROLLER_AXIS_LEFTX, 17850);
    Axis(SDL_CONTROLLER_AXIS_LEFTY, -20000);  // pushed up
    Axis(SDL_CONTROLLER_AXIS_RIGHTY, -32768);
    Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 31 * 128);
    Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    xinput::PadState s;
    ASSERT_TRUE(xinput::XInputGetState(0, s));
    EXPECT_EQ(s.buttons,
              xinput::buttons::kButtonA | xinput::buttons::kDpadLeft | xinput::buttons::kBack);
    EXPECT_EQ(s.leftX, 17850);
    EXPECT_EQ(s.leftY, 20000);
    EXPECT_EQ(s.rightY, 32767);
    EXPECT_EQ(s.leftTrigger, 31);
    EXPECT_EQ(s.rightTrigger, 255);
    // Only pad 0 exists, so pad 1 must fail.
    EXPECT_FALSE(xinput::XInputGetState(1, s));
}

TEST_F(VirtualPad, PacketNumberGrowsOnlyWithAChange) {
    xinput::PadState a, b, c;
    ASSERT_TRUE(xinput::XInputGetState(0, a));
    ASSERT_TRUE(xinput::XInputGetState(0, b));
    // Two reads with nothing changed must report the same packet number.
    EXPECT_EQ(a.packet, b.packet);
    Button(SDL_CONTROLLER_BUTTON_Y, true);
    ASSERT_TRUE(xinput::XInputGetState(0, c));
    EXPECT_NE(c.packet, b.packet);
    EXPECT_EQ(c.buttons, xinput::buttons::kButtonY);
}

TEST_F(VirtualPad, RumbleStartsAndStops) {
    // `rumble` holds what the virtual joystick last received.
    ASSERT_TRUE(xinput::XInputSetState(0, 55000, 50000));
    EXPECT_EQ(rumble.low, 55000);
    EXPECT_EQ(rumble.high, 50000);
    ASSERT_TRUE(xinput::XInputSetState(0, 0, 0));
    EXPECT_EQ(rumble.low, 0);
    EXPECT_EQ(rumble.high, 0);
}

TEST(NoPad, GetStateFails) {
    // The dummy video driver lets SDL run without a display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    xinput::PadState s;
    s.packet = 7;
    EXPECT_FALSE(xinput::XInputGetState(0, s));
    // A failed read must leave the caller's state untouched, so the packet stays 7.
    EXPECT_EQ(s.packet, 7u);
    EXPECT_FALSE(xinput::XInputSetState(0, 1, 1));
    xinput::Shutdown();
}

}  // namespace
