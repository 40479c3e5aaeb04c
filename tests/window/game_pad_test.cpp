// The game pad through the main window, with SDL2's virtual joystick as pad 0: keys from the
// pad timer, and the vibration a hit starts and the timer stops.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <QTest>
#include <QTimer>

#include "platform/pad/xinput.h"
#include "platform/win/keyboard_state.h"
#include "support/main_window_fixture.h"

namespace {

struct Rumble {
    Uint16 low = 0, high = 0;
    int calls = 0;
};

int RecordRumble(void* userdata, Uint16 low, Uint16 high) {
    auto* r = static_cast<Rumble*>(userdata);
    r->low = low;
    r->high = high;
    ++r->calls;
    return 0;
}

class GamePad : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "virtual pad";
        desc.userdata = &rumble;
        desc.Rumble = RecordRumble;
        index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(index);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        VibrationTicks = 0;
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->EnableXBoxControlelr1Click(nullptr);
        form->Timer1->stop();  // the test ticks by hand
        form->Timer1Timer(nullptr);  // opens the pad
    }
    void TearDown() override {
        xinput::Shutdown();
        if (joystick) SDL_JoystickClose(joystick);
        SDL_JoystickDetachVirtual(index);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        VibrationTicks = 0;
        MainWindowTest::TearDown();
    }
    void Button(SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
    }

    Rumble rumble;
    int index = -1;
    SDL_Joystick* joystick = nullptr;
};

TEST_F(GamePad, ControllerOptionRunsTheTimer) {
    form->EnableXBoxControlelr1Click(nullptr);
    EXPECT_FALSE(form->EnableXBoxControlelr1->Checked());
    EXPECT_FALSE(form->Timer1->isActive());
    form->EnableXBoxControlelr1Click(nullptr);
    EXPECT_TRUE(form->Timer1->isActive());
}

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

TEST_F(GamePad, HurtWithoutVibrationDoesNothing) {
    Request("Hurt", "<number>0.9</number>");
    EXPECT_EQ(rumble.calls, 0);
    EXPECT_EQ(VibrationTicks, 0);
}

}  // namespace
