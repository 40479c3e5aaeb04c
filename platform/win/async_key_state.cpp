/*
 * Reports whether a Windows virtual key is down by finding its X keysyms in a fixed table and
 * reading the server's current keymap, in which each keycode is one bit of a 32-byte array. Keys
 * missing from the table always read as up.
 */
#include "platform/win/async_key_state.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "platform/win/x_connection.h"

namespace win {

namespace {

// The keys asked for by virtual-key code, with the X keysyms of each (either one counts).
struct KeyNames {
    int vk;
    KeySym first, second;
};

const KeyNames kKeys[] = {
    {9, XK_Tab, NoSymbol},        {13, XK_Return, XK_KP_Enter},
    {16, XK_Shift_L, XK_Shift_R}, {17, XK_Control_L, XK_Control_R},
    {18, XK_Alt_L, XK_Alt_R},     {27, XK_Escape, NoSymbol},
    {32, XK_space, NoSymbol},     {37, XK_Left, NoSymbol},
    {38, XK_Up, NoSymbol},        {39, XK_Right, NoSymbol},
    {40, XK_Down, NoSymbol},
};

bool Down(Display* d, const char (&keys)[32], KeySym sym) {
    if (sym == NoSymbol) return false;
    const KeyCode code = XKeysymToKeycode(d, sym);
    // Keycode 38, for example, is bit 6 of byte 4. A keysym that has no keycode on this keyboard
    // reads as up.
    return code != 0 && (keys[code / 8] >> (code % 8) & 1);
}

}  // namespace

short GetAsyncKeyState(int vk) {
    const KeyNames* names = nullptr;
    for (const KeyNames& k : kKeys)
        if (k.vk == vk) names = &k;
    Display* d = OwnXDisplay();
    if (!names || !d) return 0;
    char keys[32] = {};
    XQueryKeymap(d, keys);
    const bool down = Down(d, keys, names->first) || Down(d, keys, names->second);
    return down ? static_cast<short>(0x8000) : 0;
}

}  // namespace win
