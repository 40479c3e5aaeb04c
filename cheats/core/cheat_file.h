#pragma once
// The cheat file reader: every Cheats/*.xml of the working directory into the cheat map and the
// cheat tree. Toolkit-free; the cheats window turns the tree into its nodes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cheats/core/cheat_records.h"

namespace cheats {

// One node of the cheat tree: a group (title) or a cheat (name). Cheat nodes never have children.
struct CheatTreeNode {
    bool IsGroup = false;
    std::string Text;
    std::vector<CheatTreeNode> Children;
};

// reason is for logs; tooLarge tells a file refused for its size (past kMaxCheatFileBytes).
using CheatFileErrorHandler =
    std::function<void(const std::string& fileName, const std::string& reason, bool tooLarge)>;

// Raised inside the reading of one file; the file's reading ends, the next file is read.
class CheatFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The code a TARGET gets when its "type" is none of the five names: the value writer writes
// nothing for it, so such a target is harmless instead of failing the whole file.
inline constexpr std::int32_t kUnknownTargetType = -1;

// GROUP elements nest; past this depth the file fails, so that a file of thousands of GROUPs
// cannot build a tree too deep to walk or free.
inline constexpr std::size_t kMaxGroupDepth = 256;

// A cheat file holds a few hundred cheats, some hundred kilobytes at most. Past this size a
// file is refused whole: each cheat costs the host (map, tree, window) up to about twenty times
// its bytes, and the files are read at start.
inline constexpr std::size_t kMaxCheatFileBytes = 1u << 20;

// What the user is told of a file that failed: "There was a problem reading cheat file NAME",
// and for one refused for its size, that it is too large and what a cheat file may hold.
std::string CheatFileProblem(const std::string& fileName, bool tooLarge);

// Reads every entry of <workingDir>/Cheats whose name ends in ".xml" (ASCII case ignored, as the
// Windows mask does), in the order the directory enumeration returns them. A file that fails
// keeps what it produced before the failure (one past kMaxCheatFileBytes produces nothing), is
// reported once through onFileError (entry name without the folder, and a reason for logs) and
// reading goes on with the next entry.
void ReadCheatFiles(const std::string& workingDir, CheatMapType& map,
                    std::vector<CheatTreeNode>& tree, const CheatFileErrorHandler& onFileError);

// The entry names ReadCheatFiles reads, in its order. No folder gives none.
std::vector<std::string> CheatFileNames(const std::string& workingDir);

// The bytes of one cheat file. Throws CheatFileError when it cannot be read, is no regular file
// or is larger than kMaxCheatFileBytes.
std::string ReadCheatFileBytes(const std::string& path);

// Reads one cheat document from memory into map and tree. Throws CheatFileError on a failure,
// after keeping what the document produced up to it (as a failing file does).
void ReadCheatDocument(std::string_view xml, CheatMapType& map, std::vector<CheatTreeNode>& tree);

// Hex text: each hex digit is a nibble, everything else is skipped, a last lone nibble is dropped.
ByteString ParseHexText(std::string_view text);

// Integer attribute: leading blanks, a sign, then decimal digits or hex digits after "$", "x",
// "X", "0x" or "0X". Nothing may follow. Decimal must fit 32 bits signed; hex may use all 32 bits
// and is taken as two's complement, as the platform's conversion does. Empty: none.
std::optional<std::int32_t> ParseCheatInteger(std::string_view text);

// The "default" attribute, read by the host's one number rule (quorvane::TryParseFloat): optional
// sign, digits with an optional '.' fraction, optional exponent; '.' whatever the locale.
// Surrounding blanks are ignored as by the platform's conversion. A value beyond the range of a
// double, "inf" and "nan" are not numbers; one too small for a double reads as zero.
std::optional<double> ParseCheatNumber(std::string_view text);

// The "type" attribute, ASCII case ignored; kUnknownTargetType for any other name.
std::int32_t TargetTypeCode(std::string_view typeName);

// The reader keeps Search, Enabled and Disabled as read, even when their counts differ. Pattern
// indexes that are valid in all three lists (and in Found, sized by Disabled) run below this
// count; the patcher walks only these.
std::size_t PatternCount(const CHEAT& cheat);

}  // namespace cheats
