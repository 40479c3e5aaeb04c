/*
 * Holds the pills panel's tables and converts between three things: a list index, the number text
 * the movie stores for a pill, and the picture for a pill look number. Set turns an index into
 * text through PillValues, and reading back goes the other way through PillIndexByValue, so both
 * tables must stay in step with kPillEntries.
 */
#include "cheats/core/pill_table.h"

#include <cmath>

#include "base/movie_bridge.h"

namespace cheats {

const std::array<const char*, kPillEntryCount> kPillEntries = {
    "???",           "Full Health",    "Puberty",
    "Oh no!",        "Balls of Steel", "Pretty Fly",
    "Bad Trip!",     "Health Up",      "Health Down",
    "Bombs are Key", "Tears Up",       "Tears Down",
    "Range Up",      "Range Down",     "Speed Up",
    "Speed Down",    "Bad Gas",        "Friends till the end!",
    "Luck Up",       "Luck Down",      "TelePills",
};

const std::array<float, kPillEntryCount - 1> PillValues = {
    1.0f, 2.0f,  3.0f,  4.0f,  5.0f,  6.0f,  7.1f,  7.0f,  8.0f,  9.1f,
    9.0f, 10.1f, 10.0f, 11.1f, 11.0f, 12.0f, 13.0f, 14.1f, 14.0f, 126.0f,
};

const std::array<std::int32_t, 16> PillIndexByValue = {2,  3,  4,  5,  6,  7,  9,  10,
                                                       12, 14, 16, 17, 18, 20, 21, 21};

std::string PillSetText(int listIndex) {
    if (listIndex < 1 || listIndex >= kPillEntryCount) return "";
    return quorvane::FormatFloat(static_cast<double>(PillValues[listIndex - 1]));
}

int PillIndexFromText(std::string_view text) {
    double v = 0;
    try {
        v = quorvane::ParseFloat(text);
    } catch (const quorvane::EConvertError&) {
        return 0;
    }
    // Beyond the table every value is "???"; checking first keeps the truncation in range.
    if (!(v > -1000 && v < 1000)) return 0;
    const double b = std::trunc(v);
    const bool whole = std::fabs(v - b) < 0.0001;
    int key = static_cast<int>(b);
    if (key == 126 && whole) key = 16;
    if (key < 1 || key > 16) return 0;
    // A whole value gives the table's entry minus 1, and any other value gives the entry before
    // that: 7.0 gives 9 - 1 = 8 (Health Down), 7.1 read back as 7.09999990463257 gives 9 - 2 = 7
    // (Health Up), and a whole 126 becomes key 16, giving 21 - 1 = 20 (TelePills).
    return PillIndexByValue[key - 1] - (whole ? 1 : 2);
}

// Look numbers not listed, such as 5, fall to picture 0.
int PillPictureIndex(int look) {
    switch (look) {
        case 1:
            return 7;
        case 2:
            return 2;
        case 3:
            return 8;
        case 4:
            return 1;
        case 6:
            return 3;
        case 101:
            return 5;
        case 102:
            return 6;
        case 103:
            return 4;
        default:
            return 0;
    }
}

int PillLookFromText(std::string_view text) {
    // Unlike PillIndexFromText, this does not catch the conversion error, so the caller must
    // handle it.
    return quorvane::TruncToInt(quorvane::ParseFloat(text));
}

}  // namespace cheats
