#pragma once
// ClipCursor: the pointer kept inside a screen rectangle until it is freed. On an X display
// the rectangle is walled in with XFixes pointer barriers; on the offscreen platform, or
// without a display, nothing is confined and the rectangle is only remembered.
//
// The server lets some moves through the walls (a diagonal move starting on a wall's line
// crosses the next one), so while the pointer is clipped its motion is watched as well:
// the program waits on ClipCursorWatchFd() and runs KeepCursorInClip() whenever it is
// readable, which puts a pointer found outside back at the nearest point inside.

#include <optional>

namespace win {

struct RECT {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    friend bool operator==(const RECT&, const RECT&) = default;
};

// Confines the pointer to rect, or frees it when rect is null. True when the display
// confines it (or it was freed); false when it can only be remembered.
bool ClipCursor(const RECT* rect);

// The rectangle the pointer is kept in, as set last; none while free.
std::optional<RECT> GetClipCursor();

// The descriptor that becomes readable when the pointer moves while it is clipped; -1 when
// there is no display to watch. It stays the same for the whole run.
int ClipCursorWatchFd();

// Takes the motion that arrived and, while the pointer is clipped, brings it back inside.
void KeepCursorInClip();

}  // namespace win
