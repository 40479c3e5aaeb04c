#pragma once
// Replies and texts of the movie's requests that need no window: the random draws, the
// starting items and the run-start status line.

#include <cstddef>
#include <cstdint>
#include <optional>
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

// LoadFile's reply for a file's decoded text: a string value holding the text's lines (CR,
// LF and CR LF end lines, as the string list splits them), each followed by CR LF, escaped.
// Nothing for a text without lines, or when the reply would be longer than maxReply bytes:
// its size is reckoned before anything is built.
std::optional<std::string> LoadFileReply(std::string_view text, std::size_t maxReply);

}  // namespace quorvane
