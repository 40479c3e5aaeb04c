/*
 * Defines the floor editor's radio items, writes one cell's edit into a snapshot, and builds the
 * texts the floor tools send. FloorLayoutCall turns a layout into one invoke element with two
 * arrays: the room values by cell index, and a special array of 23 properties whose positions the
 * vector below fixes. Every user text passes through Checked, which tests it with XmlCanCarry
 * before escaping it. A bad text therefore throws FloorCallError before any call text is returned.
 */
#include "floors/core/floor_edits.h"

#include <vector>

#include "base/movie_bridge.h"
#include "platform/win/string_list.h"

namespace floors {

// Indexed by radio position. Only items 1 to 14 carry a role, which is why RoleItemOfCell and
// ApplyRoomEdit dereference Role only inside that range.
const std::array<RoomTypeItem, kRoomTypeCount> kRoomTypeItems = {{
    {"Normal", std::nullopt},
    {"Boss Room I", Role::Boss1},
    {"Boss Room II", Role::Boss2},
    {"Item Room I", Role::Item1},
    {"Item Room II", Role::Item2},
    {"Shop", Role::Shop},
    {"Library", Role::Library},
    {"Secret Room", Role::Secret},
    {"Top Secret Room", Role::TopSecret},
    {"Challenge Room", Role::Challenge},
    {"Boss Challenge Room", Role::BossChallenge},
    {"Mini Boss Room", Role::Miniboss},
    {"Arcade", Role::Arcade},
    {"Curse Room", Role::Curse},
    {"Sacrifice Room", Role::Sacrifice},
    {"Null", std::nullopt},
}};

int RoleItemOfCell(const RoomRoles& roles, std::int32_t cell) {
    // A role of -1 must not match a cell of -1.
    if (!IsGridCell(cell)) return kNormalItem;
    // The lowest item wins: a cell holding both Boss1 and Miniboss reports 1.
    for (int item = 1; item <= 14; ++item)
        if (RoleCell(roles, *kRoomTypeItems[item].Role) == cell) return item;
    return kNormalItem;
}

bool ApplyRoomEdit(FloorSnapshot& floor, std::int32_t selected, const std::string& value, int item,
                   bool miniBoss) {
    if (!IsGridCell(selected)) return false;
    floor.RoomValues[selected] = value;
    // Drops every role the cell held, so it ends with only the roles chosen now; -1 marks a role
    // that has no cell.
    for (std::int32_t& cell : floor.RoomRoles)
        if (cell == selected) cell = -1;
    // A floor has one challenge room, of one kind or the other.
    if (item == 9 || item == 10) {
        // Both kinds are cleared before the chosen one is set below, so a challenge room on
        // another cell loses its role.
        RoleCell(floor.RoomRoles, Role::Challenge) = -1;
        RoleCell(floor.RoomRoles, Role::BossChallenge) = -1;
    }
    // Normal (0) and Null (15) set no role and leave the cell plain. Each role holds one cell, so
    // setting a role here moves it from wherever it was.
    if (item >= 1 && item <= 14) RoleCell(floor.RoomRoles, *kRoomTypeItems[item].Role) = selected;
    // The box adds Miniboss on top of the chosen item, for example on a cell that is also the
    // Shop.
    if (miniBoss) RoleCell(floor.RoomRoles, Role::Miniboss) = selected;
    return true;
}

std::string RoomTeleportCall(std::int32_t room) {
    return quorvane::CallText("externalCallBackRoomTeleport", {quorvane::NumberValue(room)});
}

std::string FloorTeleportCall(std::int32_t floorIndex) {
    return quorvane::CallText("externalCallBackFloorTeleport", {quorvane::NumberValue(floorIndex)});
}

FloorTeleport FloorTeleportOf(int position) {
    // Position 10 shares index 8 with position 9 and differs only by the Heaven flag; position 11
    // gives index 10.
    if (position == 10) return {8, true};
    return {position - 1, false};
}

bool IsNumberText(std::string_view value) {
    // No sign or exponent is accepted, so "-1" is sent as a string and "2.5" as a number.
    for (const char c : value)
        if (!((c >= '0' && c <= '9') || c == '.')) return false;
    return true;
}

bool XmlCanCarry(std::string_view text) {
    if (!win::IsValidUtf8(text)) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
        // EF BF BE and EF BF BF are the UTF-8 forms of U+FFFE and U+FFFF, and masking the last
        // byte with 0xFE matches both. The text is already valid UTF-8 at this point, so 0xEF
        // always starts a three-byte character.
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE)
            return false;
    }
    return true;
}

namespace {

std::string Checked(std::string_view text, const std::string& what) {
    // Tested before escaping, and what names the offending field in the message.
    if (!XmlCanCarry(text))
        throw FloorCallError(what + " holds a character that cannot be sent to the movie");
    return quorvane::EscapeXml(text);
}

std::string Property(int id, const std::string& content) {
    return "<property id=\"" + std::to_string(id) + "\">" + content + "</property>";
}

std::string RoleContent(std::int32_t cell) {
    // Any negative cell, such as -1 for no room, is sent as undefined.
    return cell >= 0 ? "<number>" + std::to_string(cell) + "</number>" : "<undefined/>";
}

std::string Flag(bool on) { return on ? "<true/>" : "<false/>"; }

std::string NumberField(const std::string& text, const char* what) {
    // An empty field sends 0. Any other text is only checked and escaped, never tested for digits.
    return "<number>" + (text.empty() ? std::string("0") : Checked(text, what)) + "</number>";
}

}  // namespace

std::string FloorLayoutCall(const FloorLayout& layout) {
    static constexpr const char* kBoss1 = "\"Boss I ID:  \"";
    static constexpr const char* kBoss2 = "\"Boss II ID: \"";
    std::string rooms = "<array>";
    for (int i = 0; i < kGridCells; ++i) {
        const std::string& v = layout.RoomValues[i];
        // A bad value names its cell in the error, for example "The value of room 12".
        const std::string text = Checked(v, "The value of room " + std::to_string(i));
        rooms += Property(
            i, IsNumberText(v) ? "<number>" + text + "</number>" : "<string>" + text + "</string>");
    }
    rooms += "</array>";

    const RoomRoles& r = layout.Roles;
    const SpecialRoomFields& s = layout.Special;
    // Challenge and boss challenge share one slot, and the flag after it tells which one it is.
    // Challenge -1 with BossChallenge 40 sends <number>40</number> and <true/>. With both at -1,
    // it sends <undefined/> and <true/>.
    const std::int32_t challenge = RoleCell(r, Role::Challenge);
    const std::int32_t bossChallenge = RoleCell(r, Role::BossChallenge);
    const std::vector<std::string> special = {
        "<string>" + Checked(s.Devil, "\"Satan/Angel Room Value\"") + "</string>",
        "<string>" + Checked(s.IAmError, "\"I Am Error Room Value\"") + "</string>",
        RoleContent(RoleCell(r, Role::Boss1)),
        RoleContent(RoleCell(r, Role::Boss2)),
        RoleContent(RoleCell(r, Role::Item1)),
        RoleContent(RoleCell(r, Role::Item2)),
        RoleContent(RoleCell(r, Role::Sacrifice)),
        RoleContent(RoleCell(r, Role::Library)),
        RoleContent(RoleCell(r, Role::Curse)),
        RoleContent(RoleCell(r, Role::Miniboss)),
        RoleContent(RoleCell(r, Role::Arcade)),
        RoleContent(RoleCell(r, Role::Shop)),
        RoleContent(RoleCell(r, Role::Secret)),
        RoleContent(RoleCell(r, Role::TopSecret)),
        RoleContent(challenge >= 0 ? challenge : bossChallenge),
        Flag(challenge < 0),
        Flag(s.AngelRoom),
        Flag(s.XlFloor),
        s.AltChapter ? "<number>9</number>" : "<number>0</number>",
        NumberField(s.AltBoss1, "\"Alternative Boss I :\""),
        NumberField(s.AltBoss2, "\"Alternative Boss II:\""),
        // The boss numbers go back to where they were read from: swapped on an XL floor.
        s.XlFloor ? NumberField(s.BossId2, kBoss2) : NumberField(s.BossId1, kBoss1),
        s.XlFloor ? NumberField(s.BossId1, kBoss1) : NumberField(s.BossId2, kBoss2),
    };
    std::string specials = "<array>";
    // Property ids 0 to 22 follow the vector's order, so moving an entry changes the id it is sent
    // under.
    for (std::size_t i = 0; i < special.size(); ++i)
        specials += Property(static_cast<int>(i), special[i]);
    specials += "</array>";

    return "<invoke name=\"externalCallBackSetFloorLayout\" returntype=\"xml\"><arguments>" +
           rooms + specials + "</arguments></invoke>";
}

}  // namespace floors
