// The game pad: the controller options, the pad timer that turns pad changes into keys and
// stops the motors a while after a hit, and the key injection it uses.

#include <QTimer>

#include "pad/core/pad_keys.h"
#include "platform/pad/xinput.h"
#include "platform/win/keyboard_state.h"
#include "shell/main_window.h"

namespace {

xinput::PadState LastPadState;

}  // namespace

void shell::SendPadKey(int vk, int flags) {
    const bool down = (flags & 2) == 0;
    if (Form1 && Form1->ShockwaveFlash1->FrameNum() != 1) {
        // An input event: it reaches the control that has the keyboard.
        Form1->ShockwaveFlash1->Player().Key(down, vk & 0xFF);
        return;
    }
    win::KeyboardState state;
    win::GetKeyboardState(state);
    state[vk & 0xFF] = down ? 0x81 : 0;
    win::SetKeyboardState(state);
}

void TForm1::EnableXBoxControlelr1Click(QObject*) {
    EnableXBoxControlelr1->SetChecked(!EnableXBoxControlelr1->Checked());
    LastPadState = {};
    if (EnableXBoxControlelr1->Checked())
        Timer1->start();
    else
        Timer1->stop();
}

void TForm1::EnableVibration1Click(QObject*) {
    EnableVibration1->SetChecked(!EnableVibration1->Checked());
}

void TForm1::Timer1Timer(QObject*) {
    if (!isActiveWindow() && !ShockwaveFlash1->hasFocus()) return;
    xinput::PadState now;
    if (xinput::XInputGetState(0, now)) {
        if (now.packet != LastPadState.packet)
            for (const pad::PadKey& key : pad::PadKeys(now, LastPadState))
                shell::SendPadKey(key.vk, key.down ? 0 : 2);
        LastPadState = now;
    }
    if (VibrationTicks != 0 && --VibrationTicks == 0) xinput::XInputSetState(0, 0, 0);
}
