/*
 * Serves XInput-style calls from SDL2's game controller API, with one function-local Pad holding
 * whether the subsystem is up, the open controller and the last state read. Each get or set call
 * goes through Open, which starts the subsystem on first use, updates controller state, closes a
 * detached controller and opens the first joystick SDL treats as a game controller. Readings are
 * converted to XInput's ranges and compared with the last to advance the packet number; Shutdown
 * resets it all, so a later call starts afresh.
 */
#include "platform/pad/xinput.h"

#include <SDL2/SDL.h>

namespace xinput {

namespace {

struct Pad {
    bool initialised = false;
    SDL_GameController* controller = nullptr;
    PadState last;
};

Pad& ThePad() {
    static Pad p;
    return p;
}

SDL_GameController* Open() {
    Pad& p = ThePad();
    if (!p.initialised) {
        // No window of SDL's own: only the controller events are wanted.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return nullptr;
        p.initialised = true;
    }
    // Updates the open controllers' state directly, so the buttons, axes and attachment read
    // afterwards are current.
    SDL_GameControllerUpdate();
    // A controller that was unplugged is closed here, so the search below can open another one, or
    // the same one once it is back.
    if (p.controller && !SDL_GameControllerGetAttached(p.controller)) {
        SDL_GameControllerClose(p.controller);
        p.controller = nullptr;
    }
    if (!p.controller) {
        // The first index that is a game controller and opens wins; one that fails to open is
        // passed over.
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (!SDL_IsGameController(i)) continue;
            p.controller = SDL_GameControllerOpen(i);
            if (p.controller) break;
        }
    }
    return p.controller;
}

std::int16_t Axis(SDL_GameController* c, SDL_GameControllerAxis a) {
    return SDL_GameControllerGetAxis(c, a);
}

// SDL's Y axes point down, XInput's up; -(-32768) does not fit and becomes 32767.
std::int16_t Up(std::int16_t v) { return v == -32768 ? 32767 : static_cast<std::int16_t>(-v); }

// SDL's triggers run 0..32767, XInput's 0..255.
std::uint8_t Trigger(std::int16_t v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v >> 7); }

}  // namespace

bool XInputGetState(int padIndex, PadState& state) {
    // Only pad 0 exists; any other index reads as no pad.
    if (padIndex != 0) return false;
    SDL_GameController* c = Open();
    if (!c) return false;
    struct ButtonMap {
        SDL_GameControllerButton sdl;
        std::uint16_t bit;
    };
    static constexpr ButtonMap kMap[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, buttons::kDpadUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, buttons::kDpadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, buttons::kDpadLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, buttons::kDpadRight},
        {SDL_CONTROLLER_BUTTON_START, buttons::kStart},
        {SDL_CONTROLLER_BUTTON_BACK, buttons::kBack},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, buttons::kLeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, buttons::kRightShoulder},
        {SDL_CONTROLLER_BUTTON_A, buttons::kButtonA},
        {SDL_CONTROLLER_BUTTON_B, buttons::kButtonB},
        {SDL_CONTROLLER_BUTTON_X, buttons::kButtonX},
        {SDL_CONTROLLER_BUTTON_Y, buttons::kButtonY},
    };
    PadState s;
    for (const ButtonMap& m : kMap)
        if (SDL_GameControllerGetButton(c, m.sdl)) s.buttons |= m.bit;
    // Trigger shifts right by 7: a full 32767 gives 255, 16384 gives 128, and a negative reading
    // gives 0.
    s.leftTrigger = Trigger(Axis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    s.rightTrigger = Trigger(Axis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    s.leftX = Axis(c, SDL_CONTROLLER_AXIS_LEFTX);
    // Up flips the sign: SDL's 1000 (pushed down) becomes -1000, and SDL's -32768 becomes 32767.
    s.leftY = Up(Axis(c, SDL_CONTROLLER_AXIS_LEFTY));
    s.rightX = Axis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    s.rightY = Up(Axis(c, SDL_CONTROLLER_AXIS_RIGHTY));

    PadState& last = ThePad().last;
    // The packet starts at the last one and is left out of the comparison, so it only moves when
    // the pad's inputs move.
    s.packet = last.packet;
    const bool same = s.buttons == last.buttons && s.leftTrigger == last.leftTrigger &&
                      s.rightTrigger == last.rightTrigger && s.leftX == last.leftX &&
                      s.leftY == last.leftY && s.rightX == last.rightX && s.rightY == last.rightY;
    // For example, with last at packet 5, an unchanged pad reads 5 again and a new button press
    // reads 6.
    if (!same) ++s.packet;
    last = s;
    state = s;
    return true;
}

bool XInputSetState(int padIndex, std::uint16_t left, std::uint16_t right) {
    if (padIndex != 0) return false;
    SDL_GameController* c = Open();
    if (!c) return false;
    // XInput's motors run until told otherwise; SDL's rumble needs a duration, so the
    // longest it takes is given.
    const Uint32 duration = (left || right) ? 0xFFFF : 0;
    SDL_GameControllerRumble(c, left, right, duration);
    return true;
}

void Shutdown() {
    Pad& p = ThePad();
    if (p.controller) SDL_GameControllerClose(p.controller);
    p.controller = nullptr;
    if (p.initialised) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    p.initialised = false;
    // Clearing last restarts packet numbers at 0 after the next change from an all-zero state.
    p.last = {};
}

}  // namespace xinput
