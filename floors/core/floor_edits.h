#pragma once
// The floor editor's data and rules: what it reads from the movie besides the snapshot, the
// room types of its radio group, the edit of one cell, and the call texts the floor tools
// send (teleports and the whole floor).

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "floors/core/floor_snapshot.h"

namespace floors {

// The editor's special-room fields, named after the controls that hold them.
struct SpecialRoomFields {
    std::string Devil;           // "Satan/Angel Room Value" (LabeledEdit2)
    std::string IAmError;        // "I Am Error Room Value" (LabeledEdit3)
    bool AngelRoom = false;      // CheckBox1
    bool XlFloor = false;        // CheckBox2
    bool AltChapter = false;     // CheckBox3
    std::string AltBoss1 = "0";  // "Alternative Boss I :" (LabeledEdit6)
    std::string AltBoss2 = "0";  // "Alternative Boss II:" (LabeledEdit7)
    std::string BossId1;         // "Boss I ID:  " (LabeledEdit4)
    std::string BossId2;         // "Boss II ID: " (LabeledEdit5)

    bool operator==(const SpecialRoomFields&) const = default;
};

// What the editor sends on Apply and what a floor layout file carries.
struct FloorLayout {
    std::array<std::string, kGridCells> RoomValues;
    RoomRoles Roles = NoRoles();
    std::int32_t Chapter = 1;
    SpecialRoomFields Special;

    bool operator==(const FloorLayout&) const = default;
};

// Everything the editor reads when it opens.
struct FloorEditorData {
    FloorSnapshot Floor;
    SpecialRoomFields Special;
    std::int32_t Chapter = 1;
};

// The editor's reads, in the movie's order. _root.levz, _root.beenlev and _root.levz.166 must
// be readable; a failed read of _root.levz.169 only leaves that field empty. A value that is
// no number raises EConvertError, one past its bound FloorValueError.
template <typename Movie>
FloorEditorData ReadFloorEditor(Movie& movie) {
    using quorvane::ReadMovieVar;
    FloorEditorData d;
    ReadRoomValues(movie, d.Floor);
    d.Special.Devil = BoundedFloorValue("_root.levz.166", movie.GetVariable("_root.levz.166"),
                                        kMaxRoomValueBytes);
    std::string error;
    try {
        error = movie.GetVariable("_root.levz.169");
    } catch (const std::exception&) {
        error.clear();
    }
    // A value it could read but not hold is no failed read: leaving the field empty would send
    // the empty text back on Apply.
    d.Special.IAmError = BoundedFloorValue("_root.levz.169", error, kMaxRoomValueBytes);
    ReadRoomRoles(movie, d.Floor);
    auto read = [&](const char* path, const char* fallback) {
        return WholeNumber(ReadMovieVar(movie, path, fallback));
    };
    d.Special.AngelRoom = read("_root.altsat", "0") != 0;
    const std::int32_t xl = read("_root.double", "0");
    d.Special.XlFloor = xl != 0;
    d.Special.AltChapter = read("_root.altchap", "0") != 0;
    d.Special.AltBoss1 = std::to_string(read("_root.altboss", "0"));
    d.Special.AltBoss2 = std::to_string(read("_root.altboss2", "0"));
    // An XL floor keeps its two boss numbers the other way round; they go back on Apply.
    const std::string bosss = std::to_string(read("_root.bosss", "0"));
    const std::string bosss2 = std::to_string(read("_root.bosss2", "0"));
    d.Special.BossId1 = xl != 0 ? bosss2 : bosss;
    d.Special.BossId2 = xl != 0 ? bosss : bosss2;
    d.Chapter = read("_root.chaps", "1");
    return d;
}

// ---- the radio group "Room Type" ----

inline constexpr int kRoomTypeCount = 16;
inline constexpr int kNormalItem = 0;
inline constexpr int kMinibossItem = 11;
inline constexpr int kNullItem = 15;

struct RoomTypeItem {
    const char* Caption;
    std::optional<floors::Role> Role;  // none for "Normal" and "Null"
};
extern const std::array<RoomTypeItem, kRoomTypeCount> kRoomTypeItems;

// The first of items 1 to 14 whose role holds the cell, else 0 ("Normal"). Cells outside the
// grid have no role item.
int RoleItemOfCell(const RoomRoles& roles, std::int32_t cell);

// ApplyRoomEdit: the room value edit, the chosen radio item and the mini-boss box written into
// the selected cell. Nothing happens (false) unless selected is a grid cell.
bool ApplyRoomEdit(FloorSnapshot& floor, std::int32_t selected, const std::string& value, int item,
                   bool miniBoss);

// ---- call texts ----

// A text that cannot travel in a call (a character XML cannot carry); nothing is sent.
class FloorCallError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string RoomTeleportCall(std::int32_t room);
std::string FloorTeleportCall(std::int32_t floorIndex);

// "Go to Floor": floor p (1 to 11) goes out as index p - 1, except floor 10, which is index 8
// with _root.heaven set to "2" first.
struct FloorTeleport {
    std::int32_t Index;
    bool Heaven;
};
FloorTeleport FloorTeleportOf(int position);

// XML 1.0 can carry the text: valid UTF-8 without control characters other than tab and
// line breaks, and without the non-characters U+FFFE and U+FFFF.
bool XmlCanCarry(std::string_view text);

// Every character a digit or '.', the empty text included: sent as a number.
bool IsNumberText(std::string_view value);

// The floor call of Apply: the 80 room values and the special array. Texts go in as the
// user typed them, escaped as XML character data ('&', '<', '>'), so that no value can break
// the call; a text holding a character XML cannot carry at all (a control character other
// than tab and line breaks, broken UTF-8) raises FloorCallError. The chapter is not sent.
std::string FloorLayoutCall(const FloorLayout& layout);

}  // namespace floors
