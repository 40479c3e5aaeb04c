#pragma once
// Replies and texts of the movie's requests that need no window: the random draws, the
// starting items and the run-start status line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/random_streams.h"

namespace quorvane {

// IRnd: bound n and stream s read from the request; a stream outside the session gives 0
// without drawing, so a replay never depends on numbers the movie cannot name.
std::string IRndReply(std::string_view request, RandSession& session, int currentFloor);
// FRnd: stream s; outside the session the reply is 0, again without drawing.
std::string FRndReply(std::string_view request, RandSession& session, int currentFloor);

// getStartupItems while "Custom Starting Items" is checked.
std::string StartupItemsReply(const std::vector<std::int32_t>& items);

struct StatusParts {
    bool secondSave = false;
    bool challenge = false;
    bool seeded = false;
    std::int32_t seed = 0;
    bool cheats = false;
    bool startingItems = false;
};
std::string RunStartStatusLine(const StatusParts& parts);

}  // namespace quorvane
