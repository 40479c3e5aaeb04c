#pragma once
// The stand-in movie's floor: the 80 cells and the 20 values of the host's genMap reply,
// or a built-in floor while the host answers nothing.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "standin/standin_values.h"

namespace standin {

constexpr int kColumns = 10;
constexpr int kRows = 8;
constexpr int kCells = kColumns * kRows;
constexpr int kStartCell = 35;
constexpr int kDevilRoom = 166;
constexpr int kErrorRoom = 169;
constexpr int kProps = 20;

struct Floor {
    std::array<std::string, kCells> cells;  // as the reply gives them: "0", "1", "0.75", "hide3"
    std::array<int, kProps + 1> props{};    // the values 1..20 of the reply; -1 = undefined
    bool fromHost = false;
};

// Where the movie keeps a role cell of the floor, by its place in the reply.
struct RoleVariable {
    int prop;
    const char* path;
};
inline constexpr RoleVariable kRoleVariables[] = {
    {4, "_root.shopl"},   {5, "_root.bossl"}, {6, "_root.bossl2"}, {7, "_root.hide"},
    {8, "_root.hide2"},   {9, "_root.minb"},  {10, "_root.gamb"},  {11, "_root.chamb"},
    {15, "_root.cus"},    {16, "_root.sac"},  {18, "_root.lib"},   {19, "_root.boner"},
    {20, "_root.boner2"},
};

// Null when the reply is missing a cell or is no array of the genMap layout.
std::optional<Floor> FloorFromReply(std::string_view reply);
// From the floor editor's two arrays; null when the room array lacks a cell.
std::optional<Floor> FloorFromLayout(const Value& rooms, const Value& special, bool* bossChallenge);
Floor DefaultFloor();

// The cells and then the 20 values, comma-separated, as the movie's _root.levz reads.
std::string LevzText(const Floor& floor);

bool IsRoom(const std::string& cell);
bool IsSecretRoom(const std::string& cell);
// Neighbour of a cell in a direction (dx, dy of -1, 0, 1), or -1 at the grid's edge.
int Neighbour(int cell, int dx, int dy);

}  // namespace standin
