#pragma once
// SDL2's virtual joystick as pad 0, for the pad's tests: no hardware needed. It records the
// rumble the program asks for.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/pad/xinput.h"

struct Rumble {
    Uint16 low = 0, high = 0;
    int calls = 0;
};

class VirtualJoystick {
  public:
    // Call through ASSERT_NO_FATAL_FAILURE: a failed step leaves no pad.
    void Attach() {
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
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index_, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(index_);
        ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    }
    // Also ends the program's hold on the pad.
    void Detach() {
        xinput::Shutdown();
        if (joystick_) SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        SDL_JoystickDetachVirtual(index_);
        index_ = -1;
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    void Button(SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0);
    }
    void Axis(SDL_GameControllerAxis a, Sint16 v) { SDL_JoystickSetVirtualAxis(joystick_, a, v); }
    // A trigger's raw axis runs over the full range; the controller reads it as 0..32767.
    void Trigger(SDL_GameControllerAxis a, int v) {
        SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(v * 2 - 32767));
    }

    Rumble rumble;

  private:
    static int RecordRumble(void* userdata, Uint16 low, Uint16 high) {
        auto* r = static_cast<Rumble*>(userdata);
        r->low = low;
        r->high = high;
        ++r->calls;
        return 0;
    }

    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};
