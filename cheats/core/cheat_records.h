#pragma once
// The cheat records and the global map of cheats by name.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf16_order.h"

namespace cheats {

using ByteString = std::vector<std::uint8_t>;

struct TARGETCT {
    std::int32_t Affect = 0;   // index into the cheat's Enabled list
    std::int32_t StartAt = 0;  // byte offset in that byte string
    std::int32_t Type = 0;     // 0 DOUBLE, 1 FLOAT, 5 SI32, 6 UI8, 7 UI16
};

struct EDITCT {
    std::string Title;
    std::vector<TARGETCT> Targets;
    double Default = 0;
    double Value = 0;
};

struct CHEAT {
    std::vector<ByteString> Search;
    std::vector<ByteString> Enabled;
    std::vector<ByteString> Disabled;
    std::vector<std::uint8_t*> Found;  // null = not searched yet or not found
    bool Active = false;
    std::vector<EDITCT> Edits;
};

// Keyed by name, ordered by UTF-16 code units; names differing in case are two cheats.
using CheatMapType = std::map<std::string, CHEAT, quorvane::Utf16Less>;

extern CheatMapType CheatMap;

// The Active flag of the named cheat; a name no cheat file defined is an empty, inactive record.
bool CheatActive(const CheatMapType& map, std::string_view name);
// Whether any cheat is switched on (the run-start status line).
bool AnyCheatActive(const CheatMapType& map);

}  // namespace cheats
