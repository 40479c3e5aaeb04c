/*
 * Splits the movie's comma texts and fills a FloorSnapshot from them. Each text's length is
 * checked before it is split, and a refused text changes nothing. Role names give the order of the
 * role elements in layout files.
 */
#include "floors/core/floor_snapshot.h"

#include <algorithm>

namespace floors {

namespace {

// NUL is not a blank, so it stays inside an entry. Bytes above 127 are cast to unsigned and are
// never blank either.
bool IsBlank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

constexpr const char* kRoleNames[kRoleCount] = {
    "miniboss",      "boss1",     "boss2", "item1",  "item2",   "shop",   "challenge",
    "bosschallenge", "sacrifice", "curse", "arcade", "library", "secret", "topsecret",
};

}  // namespace

RoomRoles NoRoles() {
    RoomRoles roles;
    roles.fill(-1);
    return roles;
}

const char* RoleName(Role role) { return kRoleNames[static_cast<int>(role)]; }

// Trace of " a , ,b,": the leading blank is skipped and "a" is taken. The blanks and the first
// comma are skipped, and the second comma ends an empty entry. Then comes "b", and the final comma
// adds an empty entry, giving "a", "", "b", "". The loop stops as soon as keep entries are held.
std::vector<std::string> SplitEntries(std::string_view text, std::size_t keep) {
    std::vector<std::string> out;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    while (i < n && out.size() < keep) {
        const std::size_t start = i;
        while (i < n && !IsBlank(text[i]) && text[i] != ',') ++i;
        out.emplace_back(text.substr(start, i - start));
        while (i < n && IsBlank(text[i])) ++i;
        if (i < n && text[i] == ',') {
            // A comma at the very end ends an empty entry.
            if (i + 1 == n && out.size() < keep) out.emplace_back();
            do {
                ++i;
            } while (i < n && IsBlank(text[i]));
        }
    }
    return out;
}

std::int32_t WholeNumber(std::string_view text) {
    return quorvane::TruncToInt(quorvane::ParseFloat(text));
}

std::string_view BoundedFloorValue(std::string_view path, std::string_view text,
                                   std::size_t bound) {
    if (text.size() > bound)
        throw FloorValueError(std::string(path) + " is " + std::to_string(text.size()) +
                              " bytes long; the floor tools take at most " + std::to_string(bound));
    return text;
}

void SetRoomValues(FloorSnapshot& floor, std::string_view levz) {
    // Only the length check matters here; the view that comes back is not used.
    BoundedFloorValue("_root.levz", levz, kMaxLevzBytes);
    // The cells, and one more to tell whether there are more than 80.
    std::vector<std::string> entries = SplitEntries(levz, kGridCells + 1);
    // Exactly 80 entries do not count as taken. HasRoomValues is then set false and the room
    // values are left as they were.
    const bool taken = entries.size() > static_cast<std::size_t>(kGridCells);
    if (taken) {
        // Only the first 80 entries are length-checked, and all before any assignment. A throw
        // therefore leaves the snapshot, HasRoomValues included, unchanged.
        for (int i = 0; i < kGridCells; ++i)
            if (entries[i].size() > kMaxRoomValueBytes)
                throw FloorValueError("_root.levz holds a value of " +
                                      std::to_string(entries[i].size()) + " bytes for room " +
                                      std::to_string(i) + "; a room value is at most " +
                                      std::to_string(kMaxRoomValueBytes) + " bytes");
    }
    // Nothing is kept from a refused text.
    floor.HasRoomValues = taken;
    if (!taken) return;
    for (int i = 0; i < kGridCells; ++i) floor.RoomValues[i] = std::move(entries[i]);
}

void SetVisitedMarks(FloorSnapshot& floor, std::string_view beenlev) {
    BoundedFloorValue("_root.beenlev", beenlev, kMaxBeenlevBytes);
    // There is no count rule. With fewer than 80 entries, the later marks keep what they held, and
    // "undefined" is stored as empty, meaning not visited.
    const std::vector<std::string> entries = SplitEntries(beenlev, kGridCells);
    const std::size_t n = std::min<std::size_t>(kGridCells, entries.size());
    for (std::size_t i = 0; i < n; ++i)
        floor.VisitedMarks[i] = entries[i] == "undefined" ? std::string() : entries[i];
}

}  // namespace floors
