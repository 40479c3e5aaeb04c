#pragma once

#include "platform/flash/shockwave_flash.h"

namespace flash {

// The game's commands act only while the movie stands on its first frame: the game itself.
// Here rather than with the window helpers of platform/vcl, which platform/flash links.
inline bool AtFrame1(TShockwaveFlash* flash) { return flash->FrameNum() == 1; }

}  // namespace flash
