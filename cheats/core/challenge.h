#pragma once
// One loaded challenge.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CHALLENGE {
    std::uint32_t Flags = 0;
    std::vector<std::int32_t> Items;
    std::vector<std::string> CheatNames;
    std::vector<double> CheatValues;
    std::array<std::uint32_t, 6> Pills{};
    std::array<std::int32_t, 10> Stats{};
    std::int32_t Seed = 0;
    std::string Name;
    std::string Author;
    std::string Description;
    std::array<std::vector<std::int32_t>, 10> Pools;
    std::int32_t Color = 0;
    std::int32_t Skin = 0;
    std::int32_t TrinketIndex1 = 0;
    std::int32_t TrinketIndex2 = 0;
};

enum ChallengeFlag : std::uint32_t {
    kChallengeStartup = 0x01,
    kChallengeCheats = 0x02,
    kChallengePills = 0x04,
    kChallengeStats = 0x08,
    kChallengePools = 0x10,
    kChallengeSeed = 0x20,
    kChallengeColor = 0x40,
    kChallengeSkin = 0x80,
};

// Absent until the first challenge is opened.
extern std::unique_ptr<CHALLENGE> ActiveChallenge;
