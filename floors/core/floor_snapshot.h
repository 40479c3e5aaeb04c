#pragma once
// The floor the player is on, copied out of the running movie for the room map and the
// floor editor: room values, visited marks, the current room and the special rooms.
// Read through any player with GetVariable (the Flash control, a test player).

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/movie_bridge.h"
#include "base/movie_vars.h"

namespace floors {

inline constexpr int kGridColumns = 10;
inline constexpr int kGridRows = 8;
inline constexpr int kGridCells = kGridColumns * kGridRows;
inline constexpr int kStartRoom = 35;
// Rooms outside the grid.
inline constexpr int kDevilRoom = 166;
inline constexpr int kErrorRoom = 169;

inline bool IsGridCell(std::int64_t cell) { return cell >= 0 && cell < kGridCells; }

// The special rooms of a floor, in the order RoomRoles holds them.
enum class Role : int {
    Miniboss,
    Boss1,
    Boss2,
    Item1,
    Item2,
    Shop,
    Challenge,
    BossChallenge,
    Sacrifice,
    Curse,
    Arcade,
    Library,
    Secret,
    TopSecret,
};
inline constexpr int kRoleCount = 14;

// One cell per role, -1 for none.
using RoomRoles = std::array<std::int32_t, kRoleCount>;
RoomRoles NoRoles();

inline std::int32_t& RoleCell(RoomRoles& roles, Role role) { return roles[static_cast<int>(role)]; }
inline std::int32_t RoleCell(const RoomRoles& roles, Role role) {
    return roles[static_cast<int>(role)];
}

// The role's name in layout files ("miniboss", "boss1", ...).
const char* RoleName(Role role);

struct FloorSnapshot {
    // Slots 0 to 79 are the cells; "0" is no room, any other text a room. The 81st slot is
    // never used.
    std::array<std::string, kGridCells + 1> RoomValues;
    // Empty: not visited.
    std::array<std::string, kGridCells + 1> VisitedMarks;
    std::int32_t CurrentRoom = 0;
    floors::RoomRoles RoomRoles = NoRoles();
    // _root.levz had more than 80 entries, so the room values were taken (and the editor has
    // its list rows). Otherwise every value stays empty.
    bool HasRoomValues = false;
};

// The platform's comma text: entries end at commas; blanks (space and control characters)
// also separate entries and are dropped around them. "a,,b" holds an empty entry, "a," ends
// with one, an empty text has none. Only the first `keep` entries are taken: the rest of a long
// text is not looked at, so what a reader keeps does not grow with the text.
std::vector<std::string> SplitEntries(std::string_view text,
                                      std::size_t keep = static_cast<std::size_t>(-1));

// A movie number as the floor tools read it: parsed with '.', truncated toward zero.
// EConvertError for a text that is no number or does not fit.
std::int32_t WholeNumber(std::string_view text);

// ---- reading ----

// The most the floor tools take of each floor value the movie gives, checked before the value
// is split or held. A room value is a room number, a secret-room text or a room code ("12",
// "hide2", "b1-0"); _root.levz is the 80 cells and some 20 values more, _root.beenlev one mark
// a cell. Past these the floor is refused, so that nothing cut is ever shown or sent back.
inline constexpr std::size_t kMaxRoomValueBytes = 256;      // an entry of _root.levz, .166, .169
inline constexpr std::size_t kMaxLevzBytes = 64u << 10;     // _root.levz
inline constexpr std::size_t kMaxBeenlevBytes = 64u << 10;  // _root.beenlev

// A floor value past its bound; the message names the value and the bound.
class FloorValueError : public std::length_error {
  public:
    using std::length_error::length_error;
};

// The text itself, or FloorValueError when it is longer than bound bytes.
std::string_view BoundedFloorValue(std::string_view path, std::string_view text, std::size_t bound);

// _root.levz and _root.beenlev, with GetVariable: a failed read raises, and so does a text
// past its bound or a room value past kMaxRoomValueBytes (FloorValueError).
void SetRoomValues(FloorSnapshot& floor, std::string_view levz);
void SetVisitedMarks(FloorSnapshot& floor, std::string_view beenlev);

template <typename Movie>
void ReadRoomValues(Movie& movie, FloorSnapshot& floor) {
    SetRoomValues(floor, movie.GetVariable("_root.levz"));
    SetVisitedMarks(floor, movie.GetVariable("_root.beenlev"));
}

// The current room and the roles, each read with a default; a value that is no number
// raises EConvertError.
template <typename Movie>
void ReadRoomRoles(Movie& movie, FloorSnapshot& floor) {
    using quorvane::ReadMovieVar;
    auto read = [&](const char* path, const char* fallback) {
        return WholeNumber(ReadMovieVar(movie, path, fallback));
    };
    floor.CurrentRoom = read("_root.lev", "0");
    RoomRoles& r = floor.RoomRoles;
    RoleCell(r, Role::Boss1) = read("_root.bossl", "-1");
    RoleCell(r, Role::Boss2) = read("_root.bossl2", "-1");
    RoleCell(r, Role::Item1) = read("_root.boner", "-1");
    RoleCell(r, Role::Item2) = read("_root.boner2", "-1");
    RoleCell(r, Role::Sacrifice) = read("_root.sac", "-1");
    RoleCell(r, Role::Library) = read("_root.lib", "-1");
    RoleCell(r, Role::Curse) = read("_root.cus", "-1");
    RoleCell(r, Role::Miniboss) = read("_root.minb", "-1");
    RoleCell(r, Role::Arcade) = read("_root.gamb", "-1");
    RoleCell(r, Role::Shop) = read("_root.shopl", "-1");
    RoleCell(r, Role::Secret) = read("_root.hide", "-1");
    RoleCell(r, Role::TopSecret) = read("_root.hide2", "-1");
    const std::int32_t c = read("_root.chamb", "-1");
    const std::int32_t a = read("_root.altch", "0");
    // One challenge cell; the movie's flag says which kind of challenge it is.
    RoleCell(r, Role::Challenge) = a == 0 ? c : -1;
    RoleCell(r, Role::BossChallenge) = a == 0 ? -1 : c;
}

// The snapshot both floor dialogs read before they are shown.
template <typename Movie>
FloorSnapshot ReadFloorSnapshot(Movie& movie) {
    FloorSnapshot floor;
    ReadRoomValues(movie, floor);
    ReadRoomRoles(movie, floor);
    return floor;
}

}  // namespace floors
