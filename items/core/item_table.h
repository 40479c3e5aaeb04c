#pragma once
// The game's items by id (the id the movie uses is the position in the table, from 1), the
// starting-trinket list of the "Startup Items" dialog and the list of trinkets and cards the
// "Add Trinket/Card" picker gives.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace items {

// The 198 item names in id order: entry k is item id k + 1. Names are distinct.
extern const std::vector<std::string> ItemNames;

constexpr std::int32_t kItemCount = 198;

// "Pills Here!" and "Tarot Card", which the random draws leave out.
constexpr std::int32_t kPillsHere = 43;
constexpr std::int32_t kTarotCard = 61;

// The most copies of one item the starting items hold.
constexpr std::int32_t kMaxStartingCopies = 1000;

// Whether "give a random item" may give id: any item but "Pills Here!".
constexpr bool IsRandomItem(std::int32_t id) { return id != kPillsHere; }

// Whether random starting items may draw id: neither "Pills Here!" nor "Tarot Card".
constexpr bool IsRandomStartingItem(std::int32_t id) {
    return IsRandomItem(id) && id != kTarotCard;
}

// The id of the first entry equal to name (exact: case and punctuation count); 0 for none.
std::int32_t ItemIdFromName(std::string_view name);

// The name of item id (1 to 198). Throws std::out_of_range for any other id.
const std::string& ItemNameFromId(std::int32_t id);

// The 34 entries of the trinket boxes: "None" at index 0, then the 33 trinkets.
extern const std::vector<std::string> TrinketNames;

// Trinket-list index to trinket id: 0 for 0 or less, index + 28 up to id 61, index + 36 above
// (ids 62 to 69 are never produced). Indexes past the list come from challenge files; results
// that would not fit an int32 stay at its maximum.
std::int32_t TrinketIdFromIndex(std::int32_t index);

// The 60 entries of the "Add Trinket/Card" list, in list order: 22 tarot cards, 33 trinkets,
// four playing cards and a joker.
extern const char* const kTrinketCardEntries[60];

// The id of list entry index: index + 7 while that is at most 61, else index + 15 (ids 62 to
// 69 are skipped).
int TrinketCardIdFromIndex(int index);

}  // namespace items

// The black-box tests name these unqualified, and they stay as they are.
using items::ItemIdFromName;
using items::ItemNameFromId;
using items::ItemNames;
