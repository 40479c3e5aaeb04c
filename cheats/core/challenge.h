#pragma once
// One loaded challenge, and the challenge file (.tovk) it is written to and read from.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cheats/core/cheat_records.h"
#include "items/core/item_table.h"

namespace cheats {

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
    std::int32_t Color = 0xFFFFFF;
    std::int32_t Skin = 1;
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

// Pill rows with no entry selected are stored as this.
inline constexpr std::uint32_t kNoPill = 4294967295u;

// Absent until the first challenge is opened.
extern std::unique_ptr<CHALLENGE> ActiveChallenge;

// The reset state: no parts, empty lists and texts, white, character 1.
void ResetChallenge(CHALLENGE& challenge);

// ---- limits ----

// A file may not make the host hold more than this. The starting-items dialog offers at most
// kMaxStartingCopies of each item; pools and cheat lists get the same room.
inline constexpr std::size_t kMaxChallengeItems =
    std::size_t{items::kItemCount} * items::kMaxStartingCopies;
inline constexpr std::size_t kMaxChallengeListEntries = kMaxChallengeItems;

// A list in a file that is longer than the limits above.
class ChallengeLimitError : public std::runtime_error {
  public:
    explicit ChallengeLimitError(const std::string& message) : std::runtime_error(message) {}
};

// ---- texts and numbers as the file holds them ----

// Before writing: every "<" becomes "&lt;", then every ">" becomes "&gt;" (the XML layer
// escapes the ampersands once more).
std::string EscapeChallengeText(std::string_view text);
// After reading: every "&lt;" becomes "<", then every "&gt;" becomes ">".
std::string UnescapeChallengeText(std::string_view text);

// The platform's integer conversion to a signed 32-bit number; raises quorvane::EConvertError
// naming the text when it is none.
std::int32_t ChallengeInt32(std::string_view text);
// Decimal 0 to 4294967295; raises quorvane::EConvertError otherwise.
std::uint32_t ChallengeUInt32(std::string_view text);
// A double with '.' as separator; raises quorvane::EConvertError otherwise.
double ChallengeDouble(std::string_view text);

// ---- writing ----

// The challenge file for a record filled by the Save command. The edit values of each listed
// cheat come from cheats (its current values, in edit order); a name cheats does not hold
// gets no edit elements. Raises ChallengeLimitError when the file would be larger than the
// host reads (kMaxXmlFileBytes): it writes no file it could not open again.
std::string ChallengeFileText(const CHALLENGE& challenge, const CheatMapType& cheats);

// The name the Save command writes under: ".tovk" appended unless the name already ends in
// it (in any case).
std::string ChallengeFileName(const std::string& chosen);

// Runs of equal neighbouring ids, as the file's startupItems hold them: (id, count).
std::vector<std::pair<std::int32_t, std::int32_t>> ItemRuns(const std::vector<std::int32_t>& items);

// ---- the colour sent at run start ----

// A Windows colour value as red, green and blue bytes; a system colour (negative value)
// is resolved to the platform's default for it first.
struct RgbBytes {
    int Red = 0, Green = 0, Blue = 0;
};
RgbBytes ColorToRGB(std::int32_t color);
// externalCallBackSetColor with each byte / 255 in single precision, in general form.
std::string SetColorCallText(std::int32_t color);

}  // namespace cheats
