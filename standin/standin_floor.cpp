/*
 * Turns a host genMap reply or the floor editor's two arrays into a Floor of 80 cell strings and
 * 20 role values, or builds a fixed built-in floor. It writes a floor back as the single comma
 * list the movie reads. It also offers grid helpers for telling rooms apart and stepping between
 * cells. Both parsers share CellsFrom for the grid and CellOf for the role values.
 */
#include "standin/standin_floor.h"

#include <cmath>

namespace standin {

namespace {

// Numbers that parse go through NumberText, and others keep their own text. Undefined and null
// read as the empty cell "0". Any other kind yields null, which rejects the whole grid.
std::optional<std::string> CellText(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Number: {
            // The floor editor sends an empty number for a cell it has no value for.
            if (v.text.empty()) return std::string("0");
            const auto n = NumberOf(v);
            return n ? NumberText(*n) : v.text;
        }
        case Value::Kind::String:
            return v.text;
        case Value::Kind::Undefined:
        case Value::Kind::Null:
            return std::string("0");
        default:
            return std::nullopt;
    }
}

// Gives -1 for a missing, non-numeric, non-finite or beyond ±1e9 value, which keeps the int cast
// in range. Fractions truncate toward zero: 37.9 gives 37.
int CellOf(const Value* v) {
    if (!v) return -1;
    const auto n = NumberOf(*v);
    if (!n || !std::isfinite(*n) || std::abs(*n) > 1e9) return -1;
    return static_cast<int>(std::trunc(*n));
}

// Every key "0" to "79" must be present and convertible. On failure the cells already written stay
// in floor, but callers then discard it.
bool CellsFrom(const Value& array, Floor& floor) {
    if (array.kind != Value::Kind::Array) return false;
    for (int i = 0; i < kCells; ++i) {
        const Value* cell = array.Item(std::to_string(i));
        if (!cell) return false;
        const auto text = CellText(*cell);
        if (!text) return false;
        floor.cells[i] = *text;
    }
    return true;
}

}  // namespace

std::optional<Floor> FloorFromReply(std::string_view reply) {
    const auto v = ParseValue(reply);
    if (!v || v->kind != Value::Kind::Array) return std::nullopt;
    const Value* grid = v->Item("0");
    Floor floor;
    if (!grid || !CellsFrom(*grid, floor)) return std::nullopt;
    // props[0] is never set here and stays 0 from value-initialisation.
    for (int k = 1; k <= kProps; ++k) floor.props[k] = CellOf(v->Item(std::to_string(k)));
    floor.fromHost = true;
    return floor;
}

std::optional<Floor> FloorFromLayout(const Value& rooms, const Value& special,
                                     bool* bossChallenge) {
    Floor floor;
    if (!CellsFrom(rooms, floor)) return std::nullopt;
    // Roles the special array does not name stay -1, which LevzText writes as undefined.
    floor.props.fill(-1);
    floor.props[1] = floor.props[2] = kStartCell;
    floor.props[17] = 0;
    int placed = 0;
    // The built-in floor marks 11 rooms including start 35; leaving out the start gives its
    // props[3] of 10.
    for (int i = 0; i < kCells; ++i)
        if (i != kStartCell && IsRoom(floor.cells[i]) && !IsSecretRoom(floor.cells[i])) ++placed;
    floor.props[3] = placed;
    // The editor's special array, id to the place of that role in the genMap reply.
    static constexpr std::pair<int, int> kSpecial[] = {
        {2, 5}, {3, 6},   {4, 19}, {5, 20}, {6, 16}, {7, 18},  {8, 15},
        {9, 9}, {10, 10}, {11, 4}, {12, 7}, {13, 8}, {14, 11},
    };
    // For example, special id 2 fills props[5], the boss cell.
    for (const auto& [id, prop] : kSpecial)
        floor.props[prop] = CellOf(special.Item(std::to_string(id)));
    if (bossChallenge) {
        const Value* alt = special.Item("15");
        *bossChallenge = alt && alt->kind == Value::Kind::True;
    }
    floor.fromHost = true;
    return floor;
}

Floor DefaultFloor() {
    // A small floor of ten rooms round the start: boss to the east, treasure to the west,
    // the shop up north, a secret room tucked between them.
    Floor floor;
    floor.cells.fill("0");
    for (int c : {35, 36, 37, 38, 34, 33, 32, 25, 15, 45, 55}) floor.cells[c] = "1";
    floor.cells[26] = "hide1";
    floor.props.fill(-1);
    floor.props[1] = floor.props[2] = kStartCell;
    floor.props[3] = 10;
    floor.props[4] = 15;  // shop
    floor.props[5] = 38;  // boss
    floor.props[7] = 26;  // secret
    floor.props[8] = 55;  // top secret
    floor.props[17] = 0;
    floor.props[19] = 32;  // treasure
    floor.fromHost = false;
    return floor;
}

std::string LevzText(const Floor& floor) {
    std::string out;
    for (int i = 0; i < kCells; ++i) {
        if (i) out += ',';
        out += floor.cells[i];
    }
    // Negative values become "undefined", giving 80 + 20 = 100 fields in all.
    for (int k = 1; k <= kProps; ++k)
        out +=
            "," + (floor.props[k] < 0 ? std::string("undefined") : std::to_string(floor.props[k]));
    return out;
}

bool IsRoom(const std::string& cell) { return !cell.empty() && cell != "0"; }

// A prefix test: "hide3" matches, "xhide" does not.
bool IsSecretRoom(const std::string& cell) { return cell.rfind("hide", 0) == 0; }

// Neighbour(35, 1, 0) is 36. Neighbour(39, 1, 0) reaches column 10 and gives -1 rather than
// wrapping to cell 40.
int Neighbour(int cell, int dx, int dy) {
    if (cell < 0 || cell >= kCells) return -1;
    const int col = cell % kColumns + dx;
    const int row = cell / kColumns + dy;
    if (col < 0 || col >= kColumns || row < 0 || row >= kRows) return -1;
    return row * kColumns + col;
}

}  // namespace standin
