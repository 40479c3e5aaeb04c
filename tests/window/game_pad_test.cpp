// The game pad through the main window, with SDL2's virtual joystick as pad 0: keys from the
// pad timer, and the vibration a hit starts and the timer stops.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "platform/pad/xinput.h"
#include "platform/win/keyboard_state.h"
#include "support/main_window_fixture.h"
#include "tests/support/virtual_pad.h"

namespace {

class GamePad : public MainWindowTest, protected VirtualJoystick {
  protected:
    // The joystick is attached before the controller option is switched on and the timer is ticked
    // once, so that tick finds pad 0. Timer1 is stopped right after the option starts it, so every
    // later tick in a test comes from an explicit Timer1Timer call and the counts below stay
    // exact.
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Attach());
        // VibrationTicks is reset here and in TearDown so a countdown left by one test cannot
        // carry into the next.
        VibrationTicks = 0;
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->EnableXBoxControlelr1Click(nullptr);
        form->Timer1->stop();        // the test ticks by hand
        form->Timer1Timer(nullptr);  // opens the pad
    }
    // Detach runs before the base teardown, while the window that opened the pad still exists.
    void TearDown() override {
        Detach();
        VibrationTicks = 0;
        MainWindowTest::TearDown();
    }
};

// SetUp left the option on. The first click turns it off and stops the timer, and the second turns
// it back on and starts the timer, so the option works as a toggle.
TEST_F(GamePad, ControllerOptionRunsTheTimer) {
    form->EnableXBoxControlelr1Click(nullptr);
    EXPECT_FALSE(form->EnableXBoxControlelr1->Checked());
    EXPECT_FALSE(form->Timer1->isActive());
    form->EnableXBoxControlelr1Click(nullptr);
    EXPECT_TRUE(form->Timer1->isActive());
}

// Away from frame 1, each button change reaches the player as one key event. The press and release
// give exactly the two pairs below. The middle tick with no new pad state adds nothing.
TEST_F(GamePad, KeysAreInputEventsOutsideFrameOne) {
    player->frame = 3;
    player->keys.clear();
    Button(SDL_CONTROLLER_BUTTON_A, true);
    form->Timer1Timer(nullptr);
    form->Timer1Timer(nullptr);  // no new packet: nothing
    Button(SDL_CONTROLLER_BUTTON_A, false);
    form->Timer1Timer(nullptr);
    EXPECT_EQ(player->keys, (std::vector<std::pair<bool, int>>{{true, 40}, {false, 40}}));
}

// At frame 1 the same kind of change goes into the keyboard state instead of the player. The
// release clears the entry, and no key events are sent at all.
TEST_F(GamePad, KeysChangeTheKeyboardStateAtFrameOne) {
    player->frame = 1;
    player->keys.clear();
    win::KeyboardState state{};
    Button(SDL_CONTROLLER_BUTTON_B, true);
    form->Timer1Timer(nullptr);
    win::GetKeyboardState(state);
    EXPECT_EQ(state[39], 0x81);
    Button(SDL_CONTROLLER_BUTTON_B, false);
    form->Timer1Timer(nullptr);
    win::GetKeyboardState(state);
    EXPECT_EQ(state[39], 0);
    EXPECT_TRUE(player->keys.empty());
}

// Trace of the countdown: the hit sets 25 ticks, 24 ticks leave 1 and the motors still running,
// and the 25th tick reaches 0 and zeroes both motors.
TEST_F(GamePad, HurtStartsTheMotorsAndTheCountdownStopsThem) {
    form->EnableVibration1Click(nullptr);
    Request("Hurt", "<number>0.9</number>");
    EXPECT_EQ(rumble.low, 55000);
    EXPECT_EQ(rumble.high, 50000);
    EXPECT_EQ(VibrationTicks, 25);
    for (int i = 0; i < 24; ++i) form->Timer1Timer(nullptr);
    EXPECT_EQ(rumble.low, 55000);
    form->Timer1Timer(nullptr);
    EXPECT_EQ(rumble.low, 0);
    EXPECT_EQ(rumble.high, 0);
    EXPECT_EQ(VibrationTicks, 0);
}

// Vibration is off unless EnableVibration1Click was called, so the hit leaves the motors untouched
// and no countdown starts.
TEST_F(GamePad, HurtWithoutVibrationDoesNothing) {
    Request("Hurt", "<number>0.9</number>");
    EXPECT_EQ(rumble.calls, 0);
    EXPECT_EQ(VibrationTicks, 0);
}

}  // namespace
