// The item table and the trinket list: ids, names and the trinket id rule.

#include "items/core/item_table.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <stdexcept>

using namespace items;

// The size is asserted first so the id lookups below cannot run past the table. Each name is kept
// exactly as stored, including its punctuation and spelling.
TEST(ItemTable, HoldsTheNamesInIdOrder) {
    ASSERT_EQ(ItemNames.size(), 198u);
    struct Case {
        std::int32_t id;
        const char* name;
    } cases[] = {
        {1, "Sad Onion"},
        {4, "Max's Head"},
        {11, "1Up!"},
        {15, "<3"},
        {42, "Bobs Rotten Head"},
        {43, "Pills Here!"},
        {61, "Tarot Card"},
        {84, "We Need To Go Deeper! (Shovel)"},
        {109, "Money = Power"},
        {115, "Ouija Bord"},
        {120, "Odd Mushroom (Skinny/Fire Rate)"},
        {121, "Odd Mushroom (Fat/Damage up)"},
        {141, "Pageant boy"},
        {172, "Sacrifical Dagger"},
        {183, "ToothPicks"},
        {198, "Cardboard Box"},
    };
    // Each case is checked both ways: id to name, then name back to id.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ItemNameFromId(c.id), c.name);
        EXPECT_EQ(ItemIdFromName(c.name), c.id);
    }
}

// If the set is as large as the table, no name repeats. The loop then checks that every id from 1
// to kItemCount maps back to itself.
TEST(ItemTable, NamesAreDistinctAndEveryIdRoundTrips) {
    std::set<std::string> seen(ItemNames.begin(), ItemNames.end());
    EXPECT_EQ(seen.size(), ItemNames.size());
    for (std::int32_t id = 1; id <= kItemCount; ++id)
        EXPECT_EQ(ItemIdFromName(ItemNameFromId(id)), id) << id;
}

// Name lookup is case sensitive, trims nothing and matches no prefix. An unknown or empty name
// gives 0 rather than throwing.
TEST(ItemTable, LookupByNameIsExact) {
    for (const char* name : {"sad onion", "SAD ONION", "Sad Onion ", " Sad Onion", "Sad Onio",
                             "Sad  Onion", "", "Bob's Rotten Head", "The Dice"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ItemIdFromName(name), 0);
    }
    // A name with an embedded terminator is not the name before it.
    EXPECT_EQ(ItemIdFromName(std::string_view("Sad Onion\0x", 11)), 0);
}

// Unlike name lookup, an id outside 1..198 throws std::out_of_range. The cases are 0 and 199 just
// outside the table, plus both int32 extremes.
TEST(ItemTable, IdsOutsideTheTableAreRejected) {
    for (std::int32_t id : {0, -1, 199, std::numeric_limits<std::int32_t>::min(),
                            std::numeric_limits<std::int32_t>::max()}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(ItemNameFromId(id), std::out_of_range);
    }
}

// Index 0 holds the "None" entry, and indexes 1 to 33 are the trinkets.
TEST(TrinketList, HasNoneThenTheThirtyThreeTrinkets) {
    ASSERT_EQ(TrinketNames.size(), 34u);
    EXPECT_EQ(TrinketNames[0], "None");
    EXPECT_EQ(TrinketNames[1], "Fish Head");
    EXPECT_EQ(TrinketNames[26], "Tovik's Head");
    EXPECT_EQ(TrinketNames[29], "\?\?\?'s Soul");
    EXPECT_EQ(TrinketNames[33], "The Left Hand");
}

// An index of 0 or less gives 0. Indexes 1 to 33 add 28 (1 gives 29, 33 gives 61). Higher indexes
// add 36 to skip 62..69, so 34 gives 70. Results are capped at int32 max: kMax - 36 lands exactly
// on kMax, and kMax - 35 would overflow but is held at kMax.
TEST(TrinketList, IndexToId) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int32_t index, id;
    } cases[] = {
        {std::numeric_limits<std::int32_t>::min(), 0},
        {-1, 0},
        {0, 0},
        {1, 29},   // Fish Head
        {19, 47},  // The Polaroid
        {33, 61},  // The Left Hand
        {34, 70},  // past the list: 62 to 69 are skipped
        {35, 71},
        {1000, 1036},
        {kMax - 36, kMax},
        {kMax - 35, kMax},
        {kMax, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(TrinketIdFromIndex(c.index), c.id);
    }
    // This scans indexes 1 to 199 to confirm that none of them lands in the skipped range 62..69.
    for (std::int32_t i = 1; i < 200; ++i) {
        const std::int32_t id = TrinketIdFromIndex(i);
        EXPECT_FALSE(id >= 62 && id <= 69) << i;
    }
}

// The named constants must point at the items they name, and kItemCount must equal the table's
// size.
TEST(ItemRules, NamedIdsAreTheNamedItems) {
    EXPECT_EQ(ItemNameFromId(kPillsHere), "Pills Here!");
    EXPECT_EQ(ItemNameFromId(kTarotCard), "Tarot Card");
    EXPECT_EQ(ItemNames.size(), static_cast<std::size_t>(kItemCount));
}

// The counts prove that IsRandomItem leaves out exactly one id, Pills Here!. IsRandomStartingItem
// leaves out exactly two, Pills Here! and Tarot Card.
TEST(ItemRules, RandomDrawsLeaveOutTheirItems) {
    int given = 0, drawn = 0;
    for (std::int32_t id = 1; id <= kItemCount; ++id) {
        given += IsRandomItem(id);
        drawn += IsRandomStartingItem(id);
    }
    EXPECT_EQ(given, kItemCount - 1);
    EXPECT_FALSE(IsRandomItem(kPillsHere));
    EXPECT_EQ(drawn, kItemCount - 2);
    EXPECT_FALSE(IsRandomStartingItem(kPillsHere));
    EXPECT_FALSE(IsRandomStartingItem(kTarotCard));
}
