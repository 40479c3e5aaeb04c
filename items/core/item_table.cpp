/*
 * Holds the fixed tables behind the item and trinket pickers, and the id conversions that go with
 * them. Item ids are positions in ItemNames counted from 1, so ItemIdFromName is a linear search
 * and ItemNameFromId is an index with a bounds check. Trinket ids skip 62 to 69.
 * TrinketIdFromIndex turns a position in TrinketNames, whose entry 0 is "None", into an id.
 * TrinketCardIdFromIndex does the same for a position in kTrinketCardEntries, whose first 22
 * entries take ids 7 to 28. Nothing here changes the tables after they are built.
 */
#include "items/core/item_table.h"

#include <limits>
#include <stdexcept>

namespace items {

// Item id k is entry k - 1, so the order of these lines is the id mapping: inserting, removing or
// reordering a name shifts every id after it. The size must stay equal to kItemCount (198), which
// ItemNameFromId checks ids against before indexing. Names must stay distinct, since
// ItemIdFromName returns only the first match. The item picker sorts a copy of this list and
// leaves this one in id order.
const std::vector<std::string> ItemNames = {
    "Sad Onion",                        // 1
    "Inner Eye",                        // 2
    "Spoon Bender",                     // 3
    "Max's Head",                       // 4
    "My Reflection",                    // 5
    "Number One",                       // 6
    "Blood of the Martyr",              // 7
    "Brother Bobby",                    // 8
    "Skatole",                          // 9
    "Halo of Flies",                    // 10
    "1Up!",                             // 11
    "Magic Mushroom",                   // 12
    "The Virus",                        // 13
    "Roid Rage",                        // 14
    "<3",                               // 15
    "Raw Liver",                        // 16
    "Skeleton Key",                     // 17
    "A Dollar!",                        // 18
    "Boom!",                            // 19
    "Transcendence",                    // 20
    "The Compass",                      // 21
    "Lunch",                            // 22
    "Dinner",                           // 23
    "Dessert",                          // 24
    "Breakfast",                        // 25
    "Rotten Meat",                      // 26
    "Wooden Spoon",                     // 27
    "The Belt",                         // 28
    "Mom's Underwear",                  // 29
    "Mom's Heels",                      // 30
    "Mom's Lipstick",                   // 31
    "Wire Coat Hanger",                 // 32
    "The Bible",                        // 33
    "The Book of Belial",               // 34
    "The Necronomicon",                 // 35
    "The Poop!",                        // 36
    "Mr. Boom!",                        // 37
    "Tammy's Head",                     // 38
    "Mom's Bra",                        // 39
    "Kamikaze",                         // 40
    "Mom's Pad",                        // 41
    "Bobs Rotten Head",                 // 42
    "Pills Here!",                      // 43
    "Teleport!",                        // 44
    "Yum Heart",                        // 45
    "Lucky Foot",                       // 46
    "Doctor's Remote",                  // 47
    "Cupid's Arrow",                    // 48
    "Shoop Da Whoop!",                  // 49
    "Steven",                           // 50
    "Pentagram",                        // 51
    "Dr. Fetus",                        // 52
    "Magneto",                          // 53
    "Treasure Map",                     // 54
    "Mom's Eye",                        // 55
    "Lemon Mishap",                     // 56
    "Distant Admiration",               // 57
    "Book of Shadows",                  // 58
    "Wiggle Worm",                      // 59
    "The Ladder",                       // 60
    "Tarot Card",                       // 61
    "Charm of the Vampire",             // 62
    "The Battery",                      // 63
    "Steam Sale",                       // 64
    "Anarchist Cookbook",               // 65
    "The Hourglass",                    // 66
    "Sister Maggy",                     // 67
    "Technology",                       // 68
    "Chocolate Milk",                   // 69
    "Growth Hormones",                  // 70
    "Mini Mush",                        // 71
    "Rosary",                           // 72
    "Cube of Meat",                     // 73
    "A Quarter",                        // 74
    "PhD.",                             // 75
    "X-Ray Vision",                     // 76
    "My Little Unicorn",                // 77
    "Book of Revelation",               // 78
    "The Mark",                         // 79
    "The Pact",                         // 80
    "Dead Cat (Guppy)",                 // 81
    "Lord of the Pit",                  // 82
    "The Nail",                         // 83
    "We Need To Go Deeper! (Shovel)",   // 84
    "Deck of Cards",                    // 85
    "Monstro's Tooth",                  // 86
    "Loki's Horns",                     // 87
    "Lil Chubby",                       // 88
    "Spider Bite",                      // 89
    "The Small Rock",                   // 90
    "Spelunker Hat",                    // 91
    "Super Bandage",                    // 92
    "The Gamekid",                      // 93
    "Sack of Pennies",                  // 94
    "Robo-Baby",                        // 95
    "Little C.H.A.D.",                  // 96
    "The Book of Sin",                  // 97
    "The Relic",                        // 98
    "Little Gish",                      // 99
    "Little Steve",                     // 100
    "The Halo",                         // 101
    "Mom's Bottle of Pills",            // 102
    "The Common Cold",                  // 103
    "The Parasite",                     // 104
    "The Dice (D6)",                    // 105
    "Mr. Mega",                         // 106
    "The Pinking Shears",               // 107
    "The Wafer",                        // 108
    "Money = Power",                    // 109
    "Mom's Contacts",                   // 110
    "The Bean",                         // 111
    "Guardian Angel",                   // 112
    "Demon Baby",                       // 113
    "Mom's Knife",                      // 114
    "Ouija Bord",                       // 115
    "9 Volt",                           // 116
    "Dead Bird",                        // 117
    "Brimstone",                        // 118
    "Blood Bag",                        // 119
    "Odd Mushroom (Skinny/Fire Rate)",  // 120
    "Odd Mushroom (Fat/Damage up)",     // 121
    "Whore of Babylon",                 // 122
    "Monster Manuel",                   // 123
    "Dead Sea Scrolls",                 // 124
    "Bobby-Bomb",                       // 125
    "Razer Blade",                      // 126
    "Forget Me Now",                    // 127
    "Forever Alone",                    // 128
    "Bucket of Lard",                   // 129
    "A Pony",                           // 130
    "Bomb Bag",                         // 131
    "Lump of Coal",                     // 132
    "Guppy's Paw",                      // 133
    "Guppy's Tail",                     // 134
    "IV Bag",                           // 135
    "Best Friend",                      // 136
    "Remote Detonator",                 // 137
    "Stigmata",                         // 138
    "Mom's Purse",                      // 139
    "Bob's Curse",                      // 140
    "Pageant boy",                      // 141
    "Scapular",                         // 142
    "Speed Ball",                       // 143
    "Bum Friend",                       // 144
    "Guppy's Head",                     // 145
    "Prayer Card",                      // 146
    "Notched Pickaxe",                  // 147
    "Infestation",                      // 148
    "IPECAC",                           // 149
    "Tough Love",                       // 150
    "Mulligan",                         // 151
    "Technology 2",                     // 152
    "Mutant Spider",                    // 153
    "Chemical Peel",                    // 154
    "The Peeper",                       // 155
    "Habit",                            // 156
    "Rage",                             // 157
    "Crystal Ball",                     // 158
    "Spirit of the Night",              // 159
    "Crack the Sky",                    // 160
    "Ankh",                             // 161
    "The Celtic Cross",                 // 162
    "Ghost Baby",                       // 163
    "The Candle",                       // 164
    "Cat-O-Nine Tails",                 // 165
    "The D20",                          // 166
    "Harlequin Baby",                   // 167
    "Epic Fetus",                       // 168
    "Polyphemus",                       // 169
    "The Egg Sack",                     // 170
    "Spider Butt",                      // 171
    "Sacrifical Dagger",                // 172
    "The Mitre",                        // 173
    "Rainbow Baby",                     // 174
    "Dad's Key",                        // 175
    "Stem Cells",                       // 176
    "Portable slots",                   // 177
    "Holy Water",                       // 178
    "Fate",                             // 179
    "The Black Bean",                   // 180
    "The White Pony",                   // 181
    "Sacred Heart",                     // 182
    "ToothPicks",                       // 183
    "The Holy Grail",                   // 184
    "Dead Dove",                        // 185
    "Blood Rights",                     // 186
    "Guppy's Hairball",                 // 187
    "Abel",                             // 188
    "SMB Super Fan",                    // 189
    "Pyro",                             // 190
    "Three Dollar Bill",                // 191
    "Telepathy for Dummies",            // 192
    "Meat!",                            // 193
    "Magic Eight Ball",                 // 194
    "Mom's Coin Purse",                 // 195
    "Squeezy",                          // 196
    "Jesus Juice",                      // 197
    "Cardboard Box",                    // 198
};

const std::vector<std::string> TrinketNames = {
    "None",
    "Fish Head",          // 1, id 29
    "Pinky Eye",          // 2, id 30
    "Push Pin",           // 3, id 31
    "Liberty Cap",        // 4, id 32
    "Umbilical Cord",     // 5, id 33
    "Child's Heart",      // 6, id 34
    "Curved Horn",        // 7, id 35
    "Rusted Key",         // 8, id 36
    "Goat Hoof",          // 9, id 37
    "Mom's Pearl",        // 10, id 38
    "Cancer",             // 11, id 39
    "Red Patch",          // 12, id 40
    "Matchstick",         // 13, id 41
    "Lucky Toe",          // 14, id 42
    "Cursed Skull",       // 15, id 43
    "Safety Cap",         // 16, id 44
    "Ace of Spades",      // 17, id 45
    "Tovik's Fork",       // 18, id 46
    "The Polaroid",       // 19, id 47
    "A Missing Page",     // 20, id 48
    "Bloody Penny",       // 21, id 49
    "Burnt Penny",        // 22, id 50
    "Flat Penny",         // 23, id 51
    "Counterfeit Penny",  // 24, id 52
    "The Tick",           // 25, id 53
    "Tovik's Head",       // 26, id 54
    "Maggy's Faith",      // 27, id 55
    "Judas's Tongue",     // 28, id 56
    "\?\?\?'s Soul",      // 29, id 57
    "Samson's Lock",      // 30, id 58
    "Cain's Eye",         // 31, id 59
    "Eve's Bird Foot",    // 32, id 60
    "The Left Hand",      // 33, id 61
};

// Positions here feed TrinketCardIdFromIndex. The 22 tarot cards take ids 7 to 28, and the 33
// trinkets (entries 22 to 54) take ids 29 to 61 in the same order as TrinketNames. The last five
// entries skip the gap and take ids 70 to 74. For example, entry 22 "Fish Head" gives 22 + 7 = 29,
// the id TrinketNames gives it. Entry 59 "The Joker" gives 66, which is over 61 and so becomes 74.
// The picker lists these in this order, unsorted, so its index is this position.
const char* const kTrinketCardEntries[60] = {
    "X Wheel of fortune",
    "XV The Devil",
    "XIII Death",
    "XI Strength",
    "0 The Fool",
    "I The Magician",
    "IX The Hermit",
    "XVIII The Moon",
    "XII The Hanged Man",
    "XX Judgement",
    "VII The Chariot",
    "VI The Lovers",
    "XXI The World",
    "VIII Justice",
    "XVI Temperance",
    "IV The Emperor",
    "XVI The Tower",
    "V The Hierophant",
    "II The High Priestess",
    "III The Empress",
    "XIX The Sun",
    "XVII The Stars",
    "Fish Head",
    "Pinky Eye",
    "Push Pin",
    "Liberty Cap",
    "Umbilical Cord",
    "Child's Heart",
    "Curved Horn",
    "Rusted Key",
    "Goat Hoof",
    "Mom's Pearl",
    "Cancer",
    "Red Patch",
    "Matchstick",
    "Lucky Toe",
    "Cursed Skull",
    "Safety Cap",
    "Ace of Spades",
    "Tovik's Fork",
    "The Polaroid",
    "A Missing Page",
    "Bloody Penny",
    "Burnt Penny",
    "Flat Penny",
    "Counterfeit Penny",
    "The Tick",
    "Tovik's Head",
    "Maggy's Faith",
    "Judas's Tongue",
    "?\?\?'s Soul",
    "Samson's Lock",
    "Cain's Eye",
    "Eve's Bird Foot",
    "The Left Hand",
    "2 of Spades",
    "2 of Clubs",
    "2 of Hearts",
    "2 of Diamonds",
    "The Joker",
};

std::int32_t ItemIdFromName(std::string_view name) {
    // A linear scan over all the names with exact comparison: "Sad Onion" gives 1, while "sad
    // onion" gives 0. The first match wins.
    for (std::size_t k = 0; k < ItemNames.size(); ++k)
        if (ItemNames[k] == name) return static_cast<std::int32_t>(k + 1);
    // Ids start at 1, so 0 can never be a real id and serves as the not-found result.
    return 0;
}

const std::string& ItemNameFromId(std::int32_t id) {
    // Ids count from 1, so 0 and negatives are rejected as well as anything past 198. The message
    // carries the id, e.g. "Item id 199 is not in the item table".
    if (id < 1 || id > kItemCount)
        throw std::out_of_range("Item id " + std::to_string(id) + " is not in the item table");
    // Id 1 reads entry 0. The returned reference points into the constant table, so it stays valid
    // for the rest of the program.
    return ItemNames[static_cast<std::size_t>(id - 1)];
}

std::int32_t TrinketIdFromIndex(std::int32_t index) {
    // Zero, the "None" entry, and any negative index both give 0, the no-trinket id.
    if (index <= 0) return 0;
    // 61 - 28 is 33, the last trinket in the list: index 1 gives 29 and index 33 gives 61, the
    // same pairs the comments on TrinketNames show.
    if (index <= 61 - 28) return index + 28;
    // Ids 62 to 69 belong to trinkets the list leaves out.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // Past index 33 the offset grows by 8 to jump over ids 62 to 69, so index 34 gives 70. The
    // comparison is made before adding, so the sum cannot overflow. Index max - 36 still gives
    // exactly max, while max - 35 would come out one over and so returns max.
    return index > kMax - 36 ? kMax : index + 36;
}

int TrinketCardIdFromIndex(int index) {
    // The offset 7 puts entry 0 at id 7, so the 22 cards fill ids 7 to 28. The trinkets then start
    // at id 29 on entry 22, matching what TrinketIdFromIndex gives the same trinket.
    const int id = index + 7;
    // Ids above 61 move up 8, past the unused 62 to 69. Entry 54 gives 61 and stays there, while
    // entry 55 gives 62 and becomes 70. An index below 0 just yields index + 7.
    return id > 61 ? id + 8 : id;
}

}  // namespace items
