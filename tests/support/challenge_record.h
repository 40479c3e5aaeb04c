#pragma once
// The whole record a challenge file gives, for tests that compare a file with what was written
// or fed. Built on the document's own calls in the order the Open command makes them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "cheats/core/challenge.h"
#include "cheats/core/challenge_file.h"

namespace test_support {

// Every part the file holds, stored as Open stores it when the user accepts them all: reset,
// then the header, then each present part (pills and stats only for ids in range, the starting
// trinkets into TrinketIndex1 and TrinketIndex2). Flags keeps the file's value. False, with the
// record untouched, when the root is not "challenge". The document's errors pass through, with
// what came before them already stored.
inline bool ReadEveryPart(const cheats::ChallengeDocument& doc, cheats::CHALLENGE& c) {
    if (!doc.IsChallenge()) return false;
    cheats::ResetChallenge(c);
    doc.ReadHeader(c);
    doc.ForEachStartupItem([&](std::int32_t id, std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i) c.Items.push_back(id);
    });
    if (const auto trinkets = doc.StartupTrinkets()) {
        c.TrinketIndex1 = trinkets->first;
        c.TrinketIndex2 = trinkets->second;
    }
    doc.ForEachCheat([&](const std::string& name) { c.CheatNames.push_back(name); },
                     [&](std::size_t, double value) { c.CheatValues.push_back(value); },
                     [](const std::string&) {});
    if (const auto seed = doc.Seed()) c.Seed = *seed;
    doc.ForEachPill([&](std::int32_t id, std::uint32_t value) {
        if (id >= 0 && id <= 5) c.Pills[static_cast<std::size_t>(id)] = value;
    });
    doc.ForEachStat([&](std::int32_t id, std::int32_t value) {
        if (id >= 0 && id <= 9) c.Stats[static_cast<std::size_t>(id)] = value;
    });
    doc.ReadPools(c);
    if (const auto color = doc.Color()) c.Color = *color;
    if (const auto skin = doc.Skin()) c.Skin = *skin;
    return true;
}

}  // namespace test_support
