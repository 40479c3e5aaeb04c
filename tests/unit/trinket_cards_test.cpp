// The list of the "Add Trinket/Card" picker, toolkit-free: its entries, their ids, and its
// trinkets agreeing with the starting-trinket list.

#include <gtest/gtest.h>

#include <string>

#include "items/core/item_table.h"

using namespace items;

namespace {

struct EntryCase {
    int index;
    int id;
    const char* name;
};

TEST(TrinketCardList, EntriesAtTheEdgesOfEachRunHaveTheirIds) {
    const EntryCase cases[] = {
        {0, 7, "X Wheel of fortune"}, {21, 28, "XVII The Stars"}, {22, 29, "Fish Head"},
        {54, 61, "The Left Hand"},    {55, 70, "2 of Spades"},    {59, 74, "The Joker"},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(TrinketCardIdFromIndex(c.index), c.id);
        EXPECT_EQ(std::string(kTrinketCardEntries[c.index]), c.name);
    }
}

// Entries 22 to 54 are the 33 trinkets: each names the trinket the starting-trinket list
// gives the same id.
TEST(TrinketCardList, ItsTrinketsAreTheTrinketListsUnderTheSameIds) {
    for (int i = 22; i <= 54; ++i) {
        const int id = TrinketCardIdFromIndex(i);
        int found = 0;
        for (int j = 1; j < static_cast<int>(TrinketNames.size()); ++j)
            if (TrinketIdFromIndex(j) == id) found = j;
        ASSERT_NE(found, 0) << "no trinket has id " << id;
        EXPECT_EQ(kTrinketCardEntries[i], TrinketNames[static_cast<std::size_t>(found)]) << i;
    }
}

}  // namespace
