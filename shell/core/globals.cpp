#include "shell/core/globals.h"

#include <ctime>

namespace {

// MainRand is seeded before any window exists, from the time and the processor clock.
MTRand SeededMainRand() {
    MTRand r{};
    r.Seed(SeedHash(static_cast<std::uint32_t>(std::time(nullptr)),
                    static_cast<std::uint32_t>(std::clock())));
    r.Twist();
    return r;
}

}  // namespace

// Defined in the order the original initialiser builds them.
MTRand MainRand = SeededMainRand();
std::vector<std::int32_t> StartupItems;
std::int32_t CurrentSeed = 12345;
RandSession MainRandSession(2000, 12345);
std::string OriginalItemInfoMessage;
std::string FixedItemInfoMessage;
const std::string ModVersion = "0.9";

bool SeedChosenByUser = false;
std::int32_t CurrentFloor = 0;
std::int32_t VibrationTicks = 0;
bool MouseClipped = false;
std::int32_t PlayerColor = 16777215;
bool ShowChallangeWarning = true;
std::int32_t LastGiveItemIndex = 0;
std::int32_t LastGiveCardIndex = 0;
bool FullScreenActive = false;
std::int32_t StartupTrinket1 = 0;
std::int32_t StartupTrinket2 = 0;
WindowBounds SavedWindowBounds;
double MovieAspect = 0;
std::int32_t FrameExtraHeight = 0;
