#pragma once
// The Flash player's store of shared objects for locally loaded movies, and the game's two
// saves in it: so.sol (the game's own) and qv.sol (the second save). Toolkit-free.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace saves {

inline constexpr std::string_view kSaveFile = "so.sol";
inline constexpr std::string_view kSecondSaveFile = "qv.sol";
// A shared object is small; anything larger than this is not one.
inline constexpr std::size_t kMaxSaveBytes = 64u << 20;

// Application-data folder + "/Macromedia/Flash Player/#SharedObjects"; empty when no
// application-data folder is known.
std::string StoreFolder();

// The folder holding the saves: the first entry of the store folder in listing order (whatever
// kind of entry it is) + "/localhost". Nothing when the store cannot be listed or is empty.
std::optional<std::string> SaveFolder(const std::string& store);

// The full path of file (kSaveFile or kSecondSaveFile) in the save folder, when it exists.
std::optional<std::string> FindSave(const std::string& store, std::string_view file);

// The path of file in the save folder whether or not it exists.
std::optional<std::string> SavePath(const std::string& store, std::string_view file);

// A backup's target: the chosen name when it ends in ".sol" (any case), else name + ".sol".
std::string BackupTarget(const std::string& chosen);

// The name of the backup made before a replacement.
inline std::string BakName(const std::string& save) { return save + ".bak"; }

// Writes "qv" as the object name (bytes 18 and 19). False, bytes unchanged, when there are
// fewer than 20 bytes: writing there would lengthen the file.
bool SetSharedObjectName(std::string& bytes);

// Copies from over to. The new file is written beside the target and renamed over it, so a
// failure at any point leaves the target as it was. With secondSave the copy's object name
// becomes "qv" on the way. False with a message in *error on failure.
bool CopySave(const std::string& from, const std::string& to, bool secondSave, std::string* error);

// Renames the object in the file at path to "qv", the same way (the file is replaced whole).
bool SetSharedObjectName(const std::string& path, std::string* error);

}  // namespace saves
