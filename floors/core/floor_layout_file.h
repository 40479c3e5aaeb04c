#pragma once
// Floor layout files (.tvklvl): the floor editor's floor kept in an XML file of its own.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <floor xmlns="0">
//   	<rooms chapter="1">
//   		<room value="..."/>            80 times, cells 0 to 79
//   	</rooms>
//   	<specialrooms>
//   		<miniboss value="-1"/> ...     the 14 roles, then devil, iamerror, devisangel,
//   	</specialrooms>                    xlfloor, altchap, altboss1, altboss2, bossid1, bossid2
//   </floor>
//
// The reader compares element names only (namespaces are not looked at) and is strict about
// everything else: a file it does not refuse gives a whole layout, so a bad file never reaches
// the editor in part.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "floors/core/floor_edits.h"

namespace floors {

// A file that cannot be written or read, or that breaks the format; the message names it.
class FloorLayoutError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kFloorLayoutExtension = ".tvklvl";
// Far above any real layout (about 4 KB); a larger file is refused unread.
inline constexpr std::size_t kMaxFloorLayoutBytes = 1u << 20;

// The name a layout is saved under: as given when its extension is ".tvklvl" in any letter
// case, else with ".tvklvl" appended.
std::string FloorLayoutFileName(const std::string& name);

// The file's bytes: UTF-8 without a byte-order mark, CR LF line ends, tab indentation.
// Attribute values are escaped, tabs and line breaks as character references so that they
// read back unchanged. FloorLayoutError when a text holds a character XML cannot carry.
std::string FloorLayoutText(const FloorLayout& layout);

// Writes a new file beside the old one and renames it over, so a failure leaves the old
// file as it was.
void WriteFloorLayoutFile(const std::string& path, const FloorLayout& layout);

// What a file gives the editor.
struct LoadedFloorLayout {
    std::int32_t Chapter = 1;
    // One per room element, in cell order; a file may hold fewer than 80 (the cells beyond
    // keep theirs), never more.
    std::vector<std::string> RoomValues;
    RoomRoles Roles = NoRoles();
    std::string Devil;
    std::string IAmError;
    bool AngelRoom = false;
    bool XlFloor = false;
    // Older files end after xlfloor; the five fields below then hold nothing.
    bool HasAltBoss = false;
    bool AltChapter = false;
    std::string AltBoss1;
    std::string AltBoss2;
    std::string BossId1;
    std::string BossId2;
};

// Nullopt when the root element is not "floor" (such a file is ignored). FloorLayoutError,
// naming fileName, when the bytes are no well-formed XML or break the layout: rooms and
// specialrooms missing or out of place, more than 80 rooms, an element missing, doubled or
// without its value, a room value (devil and iamerror too) longer than kMaxRoomValueBytes, a
// chapter or role that is not a whole number (decimal or hexadecimal, 32 bits). A role may
// name any cell, off the grid too, as the editor may have saved it. A flag is on exactly when
// it reads "true".
std::optional<LoadedFloorLayout> ReadFloorLayoutText(std::string_view bytes,
                                                     const std::string& fileName);
// The file read whole (at most kMaxFloorLayoutBytes), then as above.
std::optional<LoadedFloorLayout> ReadFloorLayoutFile(const std::string& path);

}  // namespace floors
