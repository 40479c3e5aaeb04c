#include "platform/win/keyboard_state.h"

#include <mutex>

namespace win {

namespace {

// A mutex because the recording worker thread may exist; only the main thread uses keys.
std::mutex& StateMutex() {
    static std::mutex m;
    return m;
}

KeyboardState& State() {
    static KeyboardState s{};
    return s;
}

}  // namespace

bool GetKeyboardState(KeyboardState& state) {
    const std::lock_guard lock(StateMutex());
    state = State();
    return true;
}

bool SetKeyboardState(const KeyboardState& state) {
    const std::lock_guard lock(StateMutex());
    State() = state;
    return true;
}

}  // namespace win
