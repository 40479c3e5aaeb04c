#pragma once
// GetAsyncKeyState: whether a key is down on the keyboard now, not as the events delivered so
// far tell it. X sends a held key's repeats as a release and a press each; asked between the
// two, the server's key map still shows the key down.

namespace win {

// Bit 15 set (the result is negative) while the key is down. 0 while it is up, for a key this
// stand-in does not map, and where no X display can be asked (the offscreen platform).
short GetAsyncKeyState(int vk);

}  // namespace win
