/*
 * Constant boss data in row order. Each Id text is the row position plus 1, so Monstro at row 0 is
 * "1". Room codes may repeat: Monstro II and Gish both use "b5-0".
 */
#include "floors/core/boss_table.h"

namespace floors {

// The order matters because the boss list adds these rows unsorted, so a row's list position
// equals its index here.
const std::array<BossRow, kBossCount> BossTable = {{
    {"Monstro", "1", "b1-0"},
    {"Larry Jr.", "2", "b2-0"},
    {"Chub", "3", "b3-0"},
    {"Gurdy", "4", "b4-0"},
    {"Monstro II", "5", "b5-0"},
    {"MOM", "6", "b6-0"},
    {"Scolex", "7", "b7-0"},
    {"Mom's Heart", "8", "b8-0"},
    {"Famine", "9", "h1"},
    {"Pestilence", "10", "h2"},
    {"War", "11", "h3"},
    {"Death", "12", "h4"},
    {"The Duke of Flies", "13", "a1-0"},
    {"Peep", "14", "a2-0"},
    {"Loki", "15", "a3-0"},
    {"Blastocyst", "16", "a4-0"},
    {"Gemini", "17", "a5-0"},
    {"Fistula", "18", "a6-0"},
    {"Gish", "19", "b5-0"},
    {"Steven", "20", "a5-0"},
    {"C.H.A.D.", "21", "b3-0"},
    {"Headless Horseman", "22", "h5"},
    {"The Fallen", "23", "demon"},
    {"Satan", "24", "stan"},
    {"It Lives!", "25", "b8-0"},
    {"The Hollow", "26", "b26-0"},
    {"The Carrion Queen", "27", "b27-0"},
    {"Gurdy Jr.", "28", "b28-0"},
    {"The Husk", "29", "b29-0"},
    {"The Bloat", "30", "b30-0"},
    {"Lokii", "31", "b31-0"},
    {"The Blighted Ovum", "32", "b32-0"},
    {"Teratoma", "33", "b33-0"},
    {"Widow", "34", "b34-0"},
    {"Mask of Infamy", "35", "b35-0"},
    {"The Wretched", "36", "b36-0"},
    {"Pin", "37", "b37-0"},
    {"Conquest", "38", "h3"},
    {"Tovik", "39", "b39-0"},
    {"?\?\?", "40", "b40-0"},
    {"Daddy Long Legs", "41", "b41-0"},
    {"Triachnid", "42", "b41-0"},
}};

// Parallel to BossTable by position and holding only 0, 1 or 2. For example, row 18 (Gish, ID 19)
// gives 1 and row 26 (The Carrion Queen, ID 27) gives 2.
const std::array<int, kBossCount> AltBossByRow = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1,
    0, 0, 0, 0, 1, 2, 0, 1, 1, 1, 2, 1, 0, 0, 1, 1, 1, 0, 1, 0, 1,
};

}  // namespace floors
