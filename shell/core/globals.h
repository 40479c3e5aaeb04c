#pragma once
// The program-wide state: the run seed, starting items, colour and the like, read and set by
// the main window's handlers; the capabilities get what they need passed in. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "base/random_streams.h"

struct WindowBounds {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

extern std::int32_t CurrentSeed;
extern bool SeedChosenByUser;
extern std::int32_t CurrentFloor;
extern std::int32_t VibrationTicks;
extern bool MouseClipped;
extern std::int32_t PlayerColor;  // red in the low byte
extern bool ShowChallangeWarning;
extern std::string OriginalItemInfoMessage;
extern std::string FixedItemInfoMessage;
extern const std::string ModVersion;
extern std::int32_t LastGiveItemIndex;
extern std::int32_t LastGiveCardIndex;
extern bool FullScreenActive;
extern MTRand MainRand;
extern std::vector<std::int32_t> StartupItems;
extern std::int32_t StartupTrinket1;
extern std::int32_t StartupTrinket2;
extern RandSession MainRandSession;
extern WindowBounds SavedWindowBounds;
extern double MovieAspect;
extern std::int32_t FrameExtraHeight;
