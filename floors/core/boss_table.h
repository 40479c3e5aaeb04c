#pragma once
// The game's 42 bosses as the boss list shows them (its rows, in ID order), with the
// alternative boss value the floor editor gives each row.

#include <array>

namespace floors {

struct BossRow {
    const char* Name;  // "Boss Name"
    const char* Id;    // "ID": the row's position plus 1
    const char* Code;  // "Code": the room code of the boss room
};

inline constexpr int kBossCount = 42;
extern const std::array<BossRow, kBossCount> BossTable;
// By row position; the editor's "Alternative Boss" value for the pick.
extern const std::array<int, kBossCount> AltBossByRow;

}  // namespace floors
