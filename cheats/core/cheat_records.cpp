/*
 * Holds the global cheat map and tells whether one named cheat, or any cheat at all, is switched
 * on.
 */
#include "cheats/core/cheat_records.h"

namespace cheats {

CheatMapType CheatMap;

bool CheatActive(const CheatMapType& map, std::string_view name) {
    const auto it = map.find(name);
    return it != map.end() && it->second.Active;
}

bool AnyCheatActive(const CheatMapType& map) {
    for (const auto& [name, cheat] : map)
        if (cheat.Active) return true;
    return false;
}

}  // namespace cheats
