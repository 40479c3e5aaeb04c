/*
 * Checks the floor generator both from outside and from inside. Floors made through GenMapReply
 * are parsed back into an 80-cell grid and numbered properties, then checked against layout
 * invariants, cheat precedence and floor rules. Other tests drive OriginalTovikMapGen directly to
 * check which room targets it accepts, its time bound, which random stream a floor consumes, and
 * single steps of an attempt. The grid holds ten cells to a row, the start is cell 35, and a
 * property of -1 means that room is absent. Each test builds its own random state, and many
 * compare copies of MTRand states to prove exactly which draws were made.
 */
#include "floors/core/floor_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "floors/core/genmap_call.h"
#include "tests/support/genmap_exchange.h"

using floors::GenMapReply;

namespace {

using Args = test_support::GenMapArgs;
using Floor = test_support::GenMapFloor;
using Rng = test_support::GenMapRng;
using test_support::Flag;
using test_support::GenMapRequest;
using test_support::Num;
using test_support::ParseGenMapReply;
using test_support::SameState;

// ---- cheats and what a floor looks like ----------------------------------------------------

constexpr const char* kMiniboss = "Miniboss Room Always Spawns";
constexpr const char* kSacrifice = "Sacrifice Room Always Spawns";
constexpr const char* kLibrary = "Library Always Spawns";
constexpr const char* kCurse = "Curse Room Always Spawns";
constexpr const char* kChallenge = "Challenge Room Always Spawns";
constexpr const char* kArcade = "Arcade Always Spawns";
constexpr const char* kNoTreasure = "Treasure Room Never Spawns";
constexpr const char* kTwoTreasures = "Two Treasure Rooms Always Spawn";
constexpr const char* kKeepItemShop = "Item/Shop Rooms Until Chest";

const std::string kPool = "<array><property id=\"0\"><number>3</number></property></array>";

// Grid neighbours in the order right, left, up, down, with no wrap at row ends or at the top and
// bottom. Cell 35 gives 36, 34, 25 and 45; cell 70 gives only 71 and 60.
std::vector<int> Neighbours(int n) {
    std::vector<int> out;
    if (n % 10 < 9) out.push_back(n + 1);
    if (n % 10 > 0) out.push_back(n - 1);
    if (n >= 10) out.push_back(n - 10);
    if (n < 70) out.push_back(n + 10);
    return out;
}

// Counts only neighbours holding exactly value, so 1 counts grown rooms and 0.75 counts extra
// rooms, each on its own.
int CountNeighbours(const Floor& f, int n, double value) {
    int count = 0;
    for (int m : Neighbours(n))
        if (f.cell[m] == value) ++count;
    return count;
}

// k of the algorithm: occupied neighbours other than the top-secret room, the secret room
// counted as empty.
int K(const Floor& f, int n) {
    // Grown rooms (1) and extra rooms (0.75) both count. A secret cell at 100 or more falls
    // outside the range and counts as empty.
    int count = 0;
    for (int m : Neighbours(n))
        if (f.cell[m] > 0 && f.cell[m] < 100 && m != f.Prop(8)) ++count;
    return count;
}

// ---- invariants over many floors -----------------------------------------------------------

struct Scenario {
    const char* name;
    int floor;
    bool xl;
    int target;
    bool fix = false;
    int treasureRule = 0;
    std::vector<const char*> cheats = {};
    bool pool = true;
    bool sacrificeBonus = false;
    int arcadeGate = 0;
    bool seeded = false;
    int floors = 150;
};

// gtest calls this to print a parameter, so failure messages show the scenario name instead of raw
// bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// Arguments 4, 7 and 8 keep whatever Args holds by default. The pool is either the one-entry kPool
// or an empty array, which is what the no-pool miniboss check relies on.
Args ArgsOf(const Scenario& s) {
    Args a;
    a.Set(0, Num(s.treasureRule))
        .Set(1, Num(s.floor))
        .Set(2, s.pool ? kPool : "<array></array>")
        .Set(3, Flag(s.sacrificeBonus))
        .Set(5, Flag(s.xl))
        .Set(6, Num(s.target))
        .Set(9, Num(s.arcadeGate));
    return a;
}

// Compares cheat names by text, not by pointer, so any spelling of the same name matches.
bool Has(const Scenario& s, const char* cheat) {
    return std::find_if(s.cheats.begin(), s.cheats.end(), [&](const char* c) {
               return std::strcmp(c, cheat) == 0;
           }) != s.cheats.end();
}

// Checks one parsed floor against every rule the scenario implies. The order matters: counts come
// from the grid first, then boss and secret rooms, then the dead-end rooms and their roles, and
// finally floor rules and cheats, which return early for floor 11.
void CheckFloor(const Floor& f, const Scenario& s) {
    // Pieces that never change.
    EXPECT_EQ(f.Prop(1), 35);
    EXPECT_EQ(f.Prop(2), 35);
    EXPECT_EQ(f.Prop(12), -1);
    EXPECT_EQ(f.Prop(13), -1);
    EXPECT_EQ(f.Prop(14), -1);
    EXPECT_EQ(f.Prop(17), 0);
    EXPECT_EQ(f.cell[35], 1);

    // Every cell must be exactly one of: empty (0), grown room (1), XL extra room (0.75) or the
    // single secret room (100 to 104). Any other value fails the final branch.
    int rooms = 0, extras = 0, secrets = 0;
    for (int i = 0; i < 80; ++i) {
        const double v = f.cell[i];
        if (v == 1) {
            ++rooms;
            EXPECT_NE(i % 10, 0) << "room grown into column 0 at " << i;
        } else if (v == 0.75) {
            ++extras;
            EXPECT_TRUE(s.xl) << "extra room on a floor that is not XL";
            EXPECT_GE(i % 10, 2);
            EXPECT_LE(i % 10, 8);
        } else if (v >= 100) {
            ++secrets;
            EXPECT_LE(v, 104);
            EXPECT_EQ(i, f.Prop(7));
        } else {
            EXPECT_EQ(v, 0) << "cell " << i;
        }
    }
    // RoomsPlaced matches the grid: the grown rooms besides the start and the extra rooms.
    EXPECT_EQ(f.Prop(3), rooms - 1 + extras);
    if (s.xl) {
        EXPECT_GE(f.Prop(3), s.target);
        EXPECT_LE(f.Prop(3), s.target + 1);
        EXPECT_LE(rooms - 1, s.target - 1);
    } else {
        EXPECT_EQ(f.Prop(3), s.target);
    }

    // Boss.
    const int boss = f.Prop(5);
    ASSERT_GE(boss, 0);
    // Cells 35, 25, 34, 36 and 45 are the start and its four neighbours, so the boss never touches
    // the start.
    for (int near : {25, 34, 35, 36, 45}) EXPECT_NE(boss, near);
    if (s.xl) {
        // On XL floors the boss is a pair. Prop(6) is a grown room next to Prop(5), Prop(5) itself
        // stays 0 in the grid, and the pair has exactly one occupied neighbour.
        const int second = f.Prop(6);
        ASSERT_GE(second, 0);
        EXPECT_EQ(f.cell[second], 1);
        EXPECT_EQ(f.cell[boss], 0) << "the partner cell is not marked in the grid";
        const std::vector<int> nb = Neighbours(boss);
        EXPECT_NE(std::find(nb.begin(), nb.end(), second), nb.end());
        EXPECT_EQ(CountNeighbours(f, boss, 1) + CountNeighbours(f, boss, 0.75), 1);
    } else {
        EXPECT_EQ(f.Prop(6), -1);
        EXPECT_EQ(f.cell[boss], 1);
        EXPECT_EQ(CountNeighbours(f, boss, 1), 1) << "the boss room is a dead end";
    }

    // Secret room.
    EXPECT_EQ(secrets, f.Prop(7) == -1 ? 0 : 1);
    if (s.floor < 3) {
        EXPECT_NE(f.Prop(7), -1) << "floors below 3 always have a secret room";
    }
    if (!s.fix && f.Prop(7) != -1) {
        EXPECT_GE(f.Prop(7) % 10, 2);
        EXPECT_LE(f.Prop(7) % 10, 8);
    }
    // With the fix on, if the chosen secret cell has K of 2 or less, no empty cell with K of 3 or
    // more may remain. Otherwise the choice passed over a better cell.
    if (s.fix && f.Prop(7) != -1 && K(f, f.Prop(7)) <= 2) {
        for (int c = 0; c < 80; ++c) {
            if (f.cell[c] == 0) {
                EXPECT_LE(K(f, c), 2) << "a better secret cell " << c << " was left";
            }
        }
    }

    // Rooms taken from the dead ends: distinct grown rooms with one grown neighbour and no
    // extra room beside them.
    std::set<int> taken;
    // These properties hold the shop, the top-secret room, the forced and chance rooms, and both
    // treasure rooms. Each must be a distinct grown dead end that is not the start or a boss cell.
    for (int k : {4, 8, 9, 10, 11, 15, 16, 18, 19, 20}) {
        const int c = f.Prop(k);
        if (c == -1) continue;
        SCOPED_TRACE("property " + std::to_string(k));
        EXPECT_TRUE(taken.insert(c).second) << "cell " << c << " has two roles";
        EXPECT_NE(c, 35);
        EXPECT_NE(c, boss);
        EXPECT_NE(c, f.Prop(6));
        EXPECT_EQ(f.cell[c], 1);
        EXPECT_EQ(CountNeighbours(f, c, 1), 1);
        EXPECT_EQ(CountNeighbours(f, c, 0.75), 0);
    }
    EXPECT_NE(f.Prop(8), -1) << "the top-secret room always exists";

    // Floor rules and cheats.
    const bool keep = Has(s, kKeepItemShop);
    // Floor 11 without the keep cheat has no shop, treasure or special rooms at all. The later
    // pool, arcade and challenge checks are skipped because they cannot fail there.
    const bool noSpecials = s.floor == 11 && !keep;
    if (noSpecials) {
        for (int k : {4, 9, 10, 11, 15, 16, 18, 19, 20}) EXPECT_EQ(f.Prop(k), -1) << k;
        return;
    }
    // Past floor 6 the shop and both treasure rooms vanish unless the keep cheat restores them.
    if (s.floor > 6 && !keep) {
        EXPECT_EQ(f.Prop(4), -1);
        EXPECT_EQ(f.Prop(19), -1);
        EXPECT_EQ(f.Prop(20), -1);
    } else {
        EXPECT_NE(f.Prop(4), -1) << "shop";
        const bool noTreasure = Has(s, kNoTreasure);
        const bool two = Has(s, kTwoTreasures);
        // Treasure precedence: the never-spawn cheat beats the two-rooms cheat, which beats
        // treasureRule. Rule 2 may or may not give a treasure, so neither outcome is asserted for
        // it.
        if (noTreasure) {
            EXPECT_EQ(f.Prop(19), -1);
            EXPECT_EQ(f.Prop(20), -1);
        } else if (two) {
            EXPECT_NE(f.Prop(19), -1);
            EXPECT_NE(f.Prop(20), -1);
        } else {
            if (s.treasureRule >= 5) {
                EXPECT_EQ(f.Prop(19), -1);
            }
            if (s.treasureRule < 5 && s.treasureRule != 2) {
                EXPECT_NE(f.Prop(19), -1);
            }
            // A second treasure room appears exactly when the floor is XL and treasureRule is
            // below 5. For example, rule 5 on XL gives none.
            EXPECT_EQ(f.Prop(20) != -1, s.xl && s.treasureRule < 5);
        }
    }
    if (!s.pool) {
        EXPECT_EQ(f.Prop(9), -1) << "no miniboss without a pool";
    }
    // An arcade needs its cheat, or an arcade gate of 5 or more on an even floor.
    if (!Has(s, kArcade) && (s.arcadeGate < 5 || s.floor % 2 != 0)) {
        EXPECT_EQ(f.Prop(10), -1);
    }
    // A challenge room needs its cheat, or the sacrifice bonus flag on a floor above 1.
    if (!Has(s, kChallenge) && (!s.sacrificeBonus || s.floor <= 1)) {
        EXPECT_EQ(f.Prop(11), -1);
    }
}

class FloorInvariants : public ::testing::TestWithParam<Scenario> {};

TEST_P(FloorInvariants, HoldOnEveryFloor) {
    const Scenario& s = GetParam();
    // The seed depends on floor and target, so scenarios draw different floors. For example, floor
    // 4 with target 30 gives 2024 + 524 + 30 = 2578.
    Rng rng(2024u + static_cast<std::uint32_t>(s.floor * 131 + s.target));
    for (const char* c : s.cheats) rng.Cheat(c);
    const std::string request = GenMapRequest(ArgsOf(s));
    for (int i = 0; i < s.floors; ++i) {
        // Seeded scenarios reseed the session every 50 floors, with seeds 7, 57 and 107 for 150
        // floors. This exercises fresh streams as well as streams already drawn from.
        if (s.seeded && i % 50 == 0) rng.session.Reseed(static_cast<std::uint32_t>(i + 7));
        SCOPED_TRACE("floor " + std::to_string(i));
        const std::string reply =
            GenMapReply(request, s.fix, s.seeded, rng.main, rng.session, rng.cheats);
        CheckFloor(ParseGenMapReply(reply), s);
        // Stops at the first floor that fails, so one broken rule does not repeat its failures 150
        // times.
        if (HasFailure()) break;
    }
}

// Entries fill Scenario fields positionally. For example, Floor2FixSeeded reads as floor 2, no XL,
// target 12, fix on, treasure rule 1, no cheats, pool, sacrifice bonus, arcade gate 0, seeded. The
// targets include the smallest each floor accepts.
const std::vector<Scenario> kScenarios = {
    {"Floor1Default", 1, false, 10},
    {"Floor1Smallest", 1, false, 7},
    {"Floor0Smallest", 0, false, 8},
    {"Floor2Gate4", 2, false, 10, false, 0, {}, true, false, 4},
    {"Floor2FixSeeded", 2, false, 12, true, 1, {}, true, true, 0, true},
    {"Floor3", 3, false, 10, false, 2},
    {"Floor4Large", 4, false, 30, false, 0, {}, true, true, 6},
    {"Floor5Fix", 5, false, 15, true, 3},
    {"Floor6Big", 6, false, 16, false, 5},
    {"Floor7", 7, false, 12, false, 0, {}, true, true, 5},
    {"Floor8Keep", 8, false, 12, false, 0, {kKeepItemShop}},
    {"Floor10", 10, false, 14, true},
    {"Floor11", 11, false, 12},
    {"Floor11Keep", 11, false, 12, false, 0, {kKeepItemShop}},
    {"Floor12", 12, false, 12, false, 0, {}, false},
    {"XlFloor1Smallest", 1, true, 8},
    {"XlFloor2", 2, true, 12, true, 0, {}, true, true},
    {"XlFloor3Smallest", 3, true, 11},
    {"XlFloor4Rule5", 4, true, 14, false, 5},
    {"XlFloor6Big", 6, true, 20, false, 1, {}, true, false, 5},
    {"XlFloor9Keep", 9, true, 13, false, 0, {kKeepItemShop}, true, true, 0, true},
    {"NoTreasureWinsOverTwo", 2, false, 10, false, 0, {kNoTreasure, kTwoTreasures}},
    {"TwoTreasuresFloor1", 1, false, 7, false, 6, {kTwoTreasures}},
    {"TwoTreasuresXl", 3, true, 12, false, 0, {kTwoTreasures}},
    {"EveryForceNoPool",
     4,
     false,
     12,
     false,
     0,
     {kMiniboss, kSacrifice, kLibrary, kCurse, kChallenge, kArcade},
     false},
    {"EveryCheatFloor11",
     11,
     false,
     12,
     true,
     0,
     {kMiniboss, kSacrifice, kLibrary, kCurse, kChallenge, kArcade, kNoTreasure, kTwoTreasures,
      kKeepItemShop}},
    {"NegativeFloor", -2, false, 10, true},
};

// Test names come from the name field, so each scenario shows up as its own named test.
INSTANTIATE_TEST_SUITE_P(Scenarios, FloorInvariants, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             return std::string(info.param.name);
                         });

// ---- cheats and their precedence -----------------------------------------------------------

struct Tally {
    int floors = 0;
    std::array<int, 21> defined{};
};

// Generates floors unseeded, one after another from the same Rng, so MainRand advances and each
// floor differs. The tally is taken over properties 1 to 20.
Tally Count(Rng& rng, const Args& args, int floors, bool fix = false) {
    Tally t;
    const std::string request = GenMapRequest(args);
    for (int i = 0; i < floors; ++i) {
        const Floor f =
            ParseGenMapReply(GenMapReply(request, fix, false, rng.main, rng.session, rng.cheats));
        ++t.floors;
        for (int k = 1; k <= 20; ++k)
            if (f.Prop(k) != -1) ++t.defined[k];
    }
    return t;
}

TEST(FloorCheats, OnlyTheFirstForcedRoomIsForced) {
    // Floor 3, no XL: four dead ends or more, shop and treasure take two, so the forced room
    // always finds one.
    const Args args = Args().Set(1, Num(3)).Set(2, kPool);
    Rng rng(5);
    rng.Cheat(kSacrifice);
    rng.Cheat(kLibrary);
    // Sacrifice comes before library in the precedence order, so only the sacrifice room appears
    // on every floor. The library still appears on some floors by chance.
    const Tally t = Count(rng, args, 200);
    EXPECT_EQ(t.defined[16], t.floors) << "sacrifice room forced";
    EXPECT_LT(t.defined[18], t.floors) << "library only by chance";
    EXPECT_GT(t.defined[18], 0);
}

TEST(FloorCheats, MinibossCheatNeedsAPool) {
    Rng rng(6);
    rng.Cheat(kMiniboss);
    rng.Cheat(kCurse);
    // Without a pool the miniboss cheat is passed over, and the curse cheat behind it takes the
    // forced slot on every floor.
    const Tally noPool = Count(rng, Args().Set(1, Num(3)).Set(2, "<undefined/>"), 150);
    EXPECT_EQ(noPool.defined[9], 0);
    EXPECT_EQ(noPool.defined[15], noPool.floors) << "the next cheat's room is forced instead";
    const Tally pool = Count(rng, Args().Set(1, Num(3)).Set(2, kPool), 150);
    EXPECT_EQ(pool.defined[9], pool.floors);
}

TEST(FloorCheats, ForcedRoomsInListOrder) {
    struct Case {
        std::vector<const char*> cheats;
        int property;
    };
    // Each pair puts a cheat together with the one ranked just above it, and the expected property
    // belongs to the higher-ranked cheat. For example, arcade with challenge forces challenge
    // (11), and challenge with curse forces curse (15).
    const std::vector<Case> cases = {{{kArcade, kChallenge}, 11},
                                     {{kArcade}, 10},
                                     {{kChallenge, kCurse}, 15},
                                     {{kCurse, kLibrary}, 18},
                                     {{kLibrary, kSacrifice}, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        Rng rng(8);
        for (const char* name : c.cheats) rng.Cheat(name);
        const Tally t = Count(rng, Args().Set(1, Num(5)), 80);
        EXPECT_EQ(t.defined[c.property], t.floors);
    }
}

TEST(FloorCheats, InactiveOrMissingCheatIsOff) {
    const std::string request = GenMapRequest(Args().Set(1, Num(3)));
    // Both Rngs share seed 9, so equal replies on twenty successive floors show that a cheat
    // present but inactive changes nothing.
    Rng a(9), b(9);
    b.Cheat(kSacrifice, false);  // loaded but switched off
    b.Cheat(kNoTreasure, false);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(GenMapReply(request, false, false, a.main, a.session, a.cheats),
                  GenMapReply(request, false, false, b.main, b.session, b.cheats));
}

TEST(FloorCheats, KeepItemShopRestoresShopAndTreasureOnLateFloors) {
    Rng rng(10);
    // Floor 9 is past floor 6, and XL with target 14 is one of the targets the XL checks accept.
    // Without the cheat, shop and both treasure rooms are absent.
    const Args args = Args().Set(1, Num(9)).Set(5, Flag(true)).Set(6, Num(14));
    const Tally without = Count(rng, args, 60);
    EXPECT_EQ(without.defined[4] + without.defined[19] + without.defined[20], 0);
    rng.Cheat(kKeepItemShop);
    const Tally with = Count(rng, args, 60);
    EXPECT_EQ(with.defined[4], with.floors);
    EXPECT_EQ(with.defined[19], with.floors);
    EXPECT_EQ(with.defined[20], with.floors);
}

TEST(FloorRules, TreasureRuleTwoSometimesHasNoTreasure) {
    Rng rng(11);
    // Both outcomes must occur in 200 floors: at least one floor with a treasure room and at least
    // one without.
    const Tally t = Count(rng, Args().Set(0, Num(2)).Set(1, Num(3)), 200);
    EXPECT_GT(t.defined[19], 0);
    EXPECT_LT(t.defined[19], t.floors);
}

TEST(FloorRules, FixSecretPlacementChangesWhichCellIsChosen) {
    // With the fix off a candidate with two room neighbours may win while a better cell
    // exists; with it on that never happens (checked in the invariants). Here: the fix-off
    // case does occur, and only the fallback places secret rooms outside columns 2..8.
    Rng rng(12);
    const std::string request = GenMapRequest(Args().Set(1, Num(2)).Set(6, Num(20)));
    // worseCell counts fix-off floors where the secret cell has K of 2 or less while some empty
    // cell has K above 2. outside counts fix-on floors whose secret cell sits in column 0, 1 or 9.
    int worseCell = 0, outside = 0;
    for (int i = 0; i < 400; ++i) {
        const Floor off =
            ParseGenMapReply(GenMapReply(request, false, false, rng.main, rng.session, rng.cheats));
        const int s = off.Prop(7);
        if (K(off, s) <= 2) {
            for (int c = 0; c < 80; ++c)
                if (off.cell[c] == 0 && K(off, c) > 2) {
                    ++worseCell;
                    break;
                }
        }
        const Floor on =
            ParseGenMapReply(GenMapReply(request, true, false, rng.main, rng.session, rng.cheats));
        if (on.Prop(7) % 10 < 2 || on.Prop(7) % 10 > 8) ++outside;
    }
    EXPECT_GT(worseCell, 0);
    EXPECT_GT(outside, 0);
}

TEST(FloorRules, StartCellRegrowsOnlyAboveFifteenRooms) {
    // The last growth pass leaves the start in the frontier only when it is put back in
    // every pass.
    for (const auto& [target, xl, regrows] : std::vector<std::tuple<int, bool, bool>>{
             {15, false, false}, {16, false, true}, {16, true, false}, {17, true, true}}) {
        SCOPED_TRACE(target);
        Rng rng(13);
        OriginalTovikMapGen gen(rng.main, rng.session, rng.cheats);
        gen.FloorNumber = 4;
        gen.RoomTarget = target;
        gen.XlFloor = xl;
        gen.Generate();
        const bool startInFrontier =
            std::find(gen.Frontier.begin(), gen.Frontier.end(), 35) != gen.Frontier.end();
        EXPECT_EQ(startInFrontier, regrows);
    }
}

// ---- targets that no floor can meet --------------------------------------------------------

TEST(RoomTargets, ReachableRange) {
    struct Case {
        int target;
        bool xl;
        int floor;
        bool reachable;
    };
    const std::vector<Case> cases = {
        {0, false, 3, false},
        {-4, false, 3, false},
        {6, false, 1, false},
        {7, false, 1, true},
        {7, false, 2, false},
        {8, false, 2, true},
        {8, false, 0, true},
        {8, false, 12, true},
        {51, false, 4, true},
        {52, false, 4, false},
        {2147483647, false, 4, false},
        {7, true, 1, false},
        {8, true, 1, true},
        {10, true, 2, false},
        {10, true, 3, false},
        {11, true, 3, true},
        {11, true, -1, true},
        {69, true, 5, true},
        {70, true, 5, false},
        {-2147483647 - 1, true, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.target) + (c.xl ? " XL" : "") + " floor " +
                     std::to_string(c.floor));
        // Bounds the tests bear out: the smallest target is 7 on floor 1 and 8 on floor 2, or 8
        // and 11 for XL on floors 1 and 3; the largest is 51, or 69 for XL. Both int extremes are
        // refused.
        EXPECT_EQ(OriginalTovikMapGen::RoomTargetReachable(c.target, c.xl, c.floor), c.reachable);
    }
}

TEST(RoomTargets, UnreachableTargetIsRefusedBeforeAnyDraw) {
    const std::vector<Args> cases = {
        Args().Set(6, Num(0)),
        Args().Set(6, Num(-3)),
        Args().Set(1, Num(2)).Set(6, Num(7)),
        Args().Set(6, Num(52)),
        Args().Set(6, Num(1000)),
        Args().Set(1, Num(3)).Set(5, Flag(true)),  // the default 10 is too small for XL
        Args().Set(1, Num(1)).Set(5, Flag(true)).Set(6, Num(7)),
        Args().Set(5, Flag(true)).Set(6, Num(70)),
    };
    for (const Args& args : cases) {
        const std::string request = GenMapRequest(args);
        SCOPED_TRACE(request);
        // Checked for both sources: after the throw, neither MainRand nor stream 14 may have
        // moved.
        for (bool seeded : {false, true}) {
            Rng rng(2);
            const MTRand main = rng.main;
            const MTRand stream = rng.session.Stream(14);
            EXPECT_THROW(GenMapReply(request, false, seeded, rng.main, rng.session, rng.cheats),
                         FloorGenError);
            EXPECT_TRUE(SameState(main, rng.main));
            EXPECT_TRUE(SameState(stream, rng.session.Stream(14)));
        }
    }
}

TEST(RoomTargets, SmallestTargetsAreMet) {
    // The smallest targets need the most attempts; all stay far below the bound.
    struct Case {
        int target;
        bool xl;
        int floor;
    };
    // Each pair is the smallest target the reachable-range cases accept for that floor and XL
    // setting.
    for (const Case& c :
         std::vector<Case>{{7, false, 1}, {8, false, 2}, {8, true, 1}, {11, true, 3}}) {
        SCOPED_TRACE(c.target);
        Rng rng(3);
        int most = 0;
        for (int i = 0; i < 40; ++i) {
            OriginalTovikMapGen gen(rng.main, rng.session, rng.cheats);
            gen.RoomTarget = c.target;
            gen.XlFloor = c.xl;
            gen.FloorNumber = c.floor;
            gen.Generate();
            EXPECT_GE(gen.RoomsPlaced, c.target);
            most = std::max(most, gen.Attempts());
        }
        // Over 40 floors, even the slowest stays below 10000 attempts.
        EXPECT_LT(most, 10000);
    }
}

TEST(RoomTargets, TimeBoundEndsHopelessTargets) {
    // 51 rooms is the largest tree the growth can make, but practically never made.
    Rng rng(4);
    OriginalTovikMapGen gen(rng.main, rng.session, rng.cheats);
    gen.RoomTarget = 51;
    gen.FloorNumber = 3;
    // A 50 ms limit lets the test run quickly. The generator must throw, it must not give up
    // before the limit, and it must have made more than one attempt.
    gen.TimeLimit = std::chrono::milliseconds(50);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(gen.Generate(), FloorGenError);
    EXPECT_GE(std::chrono::steady_clock::now() - start, gen.TimeLimit);
    EXPECT_GT(gen.Attempts(), 1);
    // A bound of a few seconds: long enough for rare targets, short for a waiting movie.
    EXPECT_GE(OriginalTovikMapGen::MaxTime, std::chrono::seconds(1));
    EXPECT_LE(OriginalTovikMapGen::MaxTime, std::chrono::seconds(5));
}

TEST(RoomTargets, RareReachableTargetIsMetPastAHundredThousandAttempts) {
    // Floor 2, seeded, session seed 1001: the first floor of 44 rooms comes after 100,663
    // attempts, which a bound on the count of attempts would have refused. The bound is one of
    // time, set here high enough for the debug build.
    MTRand main;
    RandSession session(2000, 1001);
    const cheats::CheatMapType cheats;
    OriginalTovikMapGen gen(main, session, cheats);
    gen.FloorNumber = 2;
    gen.RoomTarget = 44;
    gen.UseSeededStreams = true;
    gen.TimeLimit = std::chrono::minutes(10);
    gen.Generate();
    EXPECT_GE(gen.RoomsPlaced, 44);
    // The exact count pins the stream: any change in how many numbers an attempt draws moves the
    // first 44-room floor.
    EXPECT_EQ(gen.Attempts(), 100663);
}

TEST(RoomTargets, EvenAZeroTimeBoundMakesOneAttempt) {
    Rng rng(4);
    OriginalTovikMapGen gen(rng.main, rng.session, rng.cheats);
    gen.RoomTarget = 10;
    gen.FloorNumber = 3;
    gen.TimeLimit = std::chrono::nanoseconds(0);
    try {
        gen.Generate();
        EXPECT_GE(gen.RoomsPlaced, 10);
    } catch (const FloorGenError&) {
    }
    // One attempt runs even with no time left. It either meets the target or throws, and the test
    // accepts both outcomes.
    EXPECT_EQ(gen.Attempts(), 1);
}

// ---- random source -------------------------------------------------------------------------

TEST(FloorSource, SeededFloorDrawsFromItsStream) {
    struct Case {
        int floor;
        int stream;  // -1: MainRand
    };
    // Stream numbers follow floor × 10 + 4, except that floor 11 shares floor 10's stream 104.
    // Floor 200 and an undefined floor fall back to MainRand.
    const std::vector<Case> cases = {{0, 4},    {3, 34},     {10, 104}, {11, 104},
                                     {12, 124}, {199, 1994}, {200, -1}, {-1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.floor);
        Rng rng(20);
        const MTRand main = rng.main;
        std::vector<MTRand> streams;
        // Snapshots every stream, so the loop below can show that only the expected stream changed
        // and MainRand stayed still.
        for (int i = 0; i < rng.session.Count(); ++i) streams.push_back(rng.session.Stream(i));
        const Args args = Args().Set(1, c.floor == -1 ? "<undefined/>" : Num(c.floor));
        GenMapReply(GenMapRequest(args), false, true, rng.main, rng.session, rng.cheats);
        EXPECT_EQ(SameState(main, rng.main), c.stream != -1);
        for (int i = 0; i < rng.session.Count(); ++i)
            if (!SameState(streams[i], rng.session.Stream(i))) {
                EXPECT_EQ(i, c.stream);
            }
        if (c.stream != -1) {
            EXPECT_FALSE(SameState(streams[c.stream], rng.session.Stream(c.stream)));
        }
    }
}

TEST(FloorSource, UnseededFloorDrawsFromMainRand) {
    Rng rng(21);
    const MTRand stream = rng.session.Stream(34);
    const std::string request = GenMapRequest(Args().Set(1, Num(3)));
    const std::string a = GenMapReply(request, false, false, rng.main, rng.session, rng.cheats);
    const std::string b = GenMapReply(request, false, false, rng.main, rng.session, rng.cheats);
    EXPECT_NE(a, b) << "successive requests go on drawing from MainRand";
    // Stream 34 is the one floor 3 would use when seeded; without seeding it stays untouched.
    EXPECT_TRUE(SameState(stream, rng.session.Stream(34)));
}

TEST(FloorSource, SameSeedAndDrawsGiveTheSameFloor) {
    const std::string request = GenMapRequest(Args().Set(1, Num(4)).Set(6, Num(14)));
    auto floorAfter = [&](std::uint32_t seed, int predraws) {
        // A MainRand that differs per call shows that seeded floors depend only on the session
        // seed and the number of draws already taken from stream 44, floor 4's stream.
        Rng rng(seed * 3 + 1);  // MainRand differs: it must not matter
        rng.session.Reseed(seed);
        for (int i = 0; i < predraws; ++i) rng.session.Stream(44).Next();
        return GenMapReply(request, true, true, rng.main, rng.session, rng.cheats);
    };
    EXPECT_EQ(floorAfter(42, 0), floorAfter(42, 0));
    EXPECT_EQ(floorAfter(42, 7), floorAfter(42, 7));
    EXPECT_NE(floorAfter(42, 0), floorAfter(42, 1));
    EXPECT_NE(floorAfter(42, 0), floorAfter(43, 0));
}

// ---- the pieces of an attempt --------------------------------------------------------------

struct Pieces : ::testing::Test {
    // The members are declared before gen, so the references gen takes are built first.
    MTRand main;
    RandSession session{1, 1};
    cheats::CheatMapType cheats;
    OriginalTovikMapGen gen{main, session, cheats};
    void SetUp() override {
        main.Seed(99);
        main.Twist();
        // SetUp seeds MainRand to a fixed state and gives each test an empty 80-cell grid.
        gen.Grid.assign(80, 0.0);
    }
};

TEST_F(Pieces, DrawBelowScalesOneOutput) {
    for (std::int32_t n : {1, 2, 3, 5, 7, 20, 80, 1000}) {
        MTRand copy = main;
        const std::uint64_t t = copy.Next();
        // Exactly one output is scaled: (t × n) >> 32. For example, t = 2^31 and n = 5 give 2. The
        // state after the call matches a copy advanced by one draw.
        EXPECT_EQ(gen.DrawBelow(n), static_cast<std::int32_t>((t * n) >> 32));
        EXPECT_TRUE(SameState(copy, main));
    }
}

TEST_F(Pieces, TryAddRoomKeepsRoomsApart) {
    gen.RoomTarget = 3;
    // Trace: 35 is the start and is not counted; 36 counts as 1; 46 touches only 36 and counts as
    // 2; 45 would touch 35 and 46, so it is refused; 36 is already taken; 24 touches nothing and
    // counts as 3; 60 is refused once GrowthCount reaches RoomTarget.
    gen.GrowthCount = 0;
    gen.TryAddRoom(35);
    gen.TryAddRoom(36);
    EXPECT_EQ(gen.GrowthCount, 1);
    gen.TryAddRoom(46);  // 36 only
    EXPECT_EQ(gen.Grid[46], 1);
    gen.TryAddRoom(45);  // would touch 35 and 46
    EXPECT_EQ(gen.Grid[45], 0);
    gen.TryAddRoom(36);  // taken already
    EXPECT_EQ(gen.GrowthCount, 2);
    gen.TryAddRoom(24);
    EXPECT_EQ(gen.GrowthCount, 3);
    gen.TryAddRoom(60);  // target reached
    EXPECT_EQ(gen.Grid[60], 0);
    gen.ChildCount = 0;
    gen.TryAddRoom(35);  // the start goes back into the frontier without counting
    EXPECT_EQ(gen.GrowthCount, 3);
    EXPECT_EQ(gen.ChildCount, 1);
    // The frontier records each accepted cell in order, including the start, which appears both
    // first and last.
    EXPECT_EQ(gen.Frontier, (std::vector<std::int32_t>{35, 36, 46, 24, 35}));
}

TEST_F(Pieces, TakeDeadEndKeepsOrder) {
    const MTRand untouched = main;
    // An empty list returns -1 without drawing.
    EXPECT_EQ(gen.TakeDeadEnd(), -1);
    EXPECT_TRUE(SameState(untouched, main)) << "an empty list draws nothing";
    gen.DeadEnds = {11, 22, 33, 44, 55};
    MTRand copy = main;
    // The index comes from the same scaling as DrawBelow. For example, t = 2^31 over five entries
    // picks index 2, cell 33. The remaining entries keep their order.
    const int i = static_cast<int>((static_cast<std::uint64_t>(copy.Next()) * 5) >> 32);
    const std::int32_t expected = gen.DeadEnds[i];
    std::vector<std::int32_t> rest = gen.DeadEnds;
    rest.erase(rest.begin() + i);
    EXPECT_EQ(gen.TakeDeadEnd(), expected);
    EXPECT_EQ(gen.DeadEnds, rest);
}

TEST_F(Pieces, CellStateTable) {
    gen.Grid[10] = 1;  // ordinary room
    gen.Grid[11] = 1;  // dead end
    gen.Grid[12] = 1;  // boss
    gen.Grid[13] = 1;  // second boss cell
    gen.Grid[14] = 1;  // top secret
    gen.Grid[15] = 0.75;
    gen.Grid[16] = 102;  // secret
    gen.DeadEnds = {11, 17};
    gen.BossCell = 12;
    gen.SecondBossCell = 13;
    gen.TopSecretCell = 14;
    gen.SecretCell = 16;
    struct Case {
        int cell;
        int state;
        int allRooms;
    };
    // Expected values: plain and extra rooms give 1; a dead end gives 0 but keeps
    // NeighboursAllRooms; boss, second boss, top-secret and secret cells give 0 and clear it;
    // empty cells, even one listed as a dead end, give 2 and clear it.
    const std::vector<Case> cases = {{10, 1, 1}, {11, 0, 1}, {12, 0, 0}, {13, 0, 0}, {14, 0, 0},
                                     {15, 1, 1}, {16, 0, 0}, {17, 2, 0}, {18, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        // CellState can clear this flag, so it is set to 1 again before each cell is checked.
        gen.NeighboursAllRooms = 1;
        EXPECT_EQ(gen.CellState(c.cell), c.state);
        EXPECT_EQ(gen.LastCellState, c.state);
        EXPECT_EQ(gen.NeighboursAllRooms, c.allRooms);
    }
}

}  // namespace
