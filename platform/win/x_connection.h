#pragma once
// The stand-ins' own connection to the X display the program runs on. Pointer barriers and
// key-map queries go through it rather than through the toolkit's connection.

struct _XDisplay;

namespace win {

// Opened on first need and kept for the whole run; null on the offscreen or minimal platform,
// without a display, or when the display cannot be opened (asked again next time).
// Main thread only.
_XDisplay* OwnXDisplay();

}  // namespace win
