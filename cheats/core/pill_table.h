#pragma once
// The pills panel's tables: the 21 list entries, the pill values the movie uses for them, the
// list index for a value read back, and the picture for a pill look.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cheats {

inline constexpr int kPillEntryCount = 21;  // index 0 is "???"

// The list entries in index order.
extern const std::array<const char*, kPillEntryCount> kPillEntries;

// The pill values of the entries 1 to 20 (PillValues[i - 1] for entry i), single precision.
extern const std::array<float, kPillEntryCount - 1> PillValues;

// The list index plus 1 of the whole-number entry for the integer part b (1 to 16) of a pill
// value, at PillIndexByValue[b - 1]; value 126 is looked up as b = 16.
extern const std::array<std::int32_t, 16> PillIndexByValue;

// The text Set writes for a list index: empty below 1 (also for no selection), else the
// entry's single-precision value widened to double in the general floating form
// (7.1 gives 7.09999990463257). An index past the list gives the empty text as well.
std::string PillSetText(int listIndex);

// The list index for a pill variable's text: the whole-number entry for a value within 0.0001
// of its integer part, the "Up" entry before it otherwise. 0 ("???") for a text that is not a
// number and for a value the table has no entry for (integer part outside 1 to 16 other than
// a whole 126).
int PillIndexFromText(std::string_view text);

inline constexpr int kPillPictureCount = 9;

// The picture (0 to 8) for the movie's pill look number; 0 for a number without its own.
int PillPictureIndex(int look);

// The pill look from the text of _root.picers.N: the number truncated toward zero. Raises
// quorvane::EConvertError for a text that is not a number or does not fit.
int PillLookFromText(std::string_view text);

}  // namespace cheats
