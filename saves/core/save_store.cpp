/*
 * Finds the Flash player's shared-object store and the game's saves in it, and copies or renames
 * those saves. SaveFolder takes the store's first listed entry plus "/localhost", and SavePath and
 * FindSave build their paths on it. CopySave reads the source through ReadSave, stamps "qv" into
 * bytes 18 and 19 for a second save, and hands the bytes to ReplaceFileContents. The path form of
 * SetSharedObjectName is CopySave onto the same file.
 */
#include "saves/core/save_store.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/win/win_paths.h"

namespace saves {

namespace {

bool ReadSave(const std::string& path, std::string& bytes, std::string* error) {
    bool truncated = false;
    // ReadFileHead stops at kMaxSaveBytes and reports truncation, so a larger file is refused
    // rather than copied short.
    if (!win::ReadFileHead(path, kMaxSaveBytes, bytes, &truncated, error)) return false;
    if (truncated) {
        if (error) *error = path + ": too large for a shared object";
        return false;
    }
    return true;
}

}  // namespace

std::string StoreFolder() {
    const std::string appData = win::SHGetSpecialFolderPathW_AppData();
    if (appData.empty()) return {};
    return appData + "/Macromedia/Flash Player/#SharedObjects";
}

std::optional<std::string> SaveFolder(const std::string& store) {
    if (store.empty()) return std::nullopt;
    std::error_code ec;
    // The iterator leaves out "." and ".." and keeps the listing's order.
    std::filesystem::directory_iterator it(store, ec);
    // A listing error and an empty store both give nothing; with several entries, the listing
    // order alone decides which one is used.
    if (ec || it == std::filesystem::directory_iterator()) return std::nullopt;
    return it->path().string() + "/localhost";
}

std::optional<std::string> SavePath(const std::string& store, std::string_view file) {
    const auto folder = SaveFolder(store);
    if (!folder) return std::nullopt;
    return *folder + "/" + std::string(file);
}

std::optional<std::string> FindSave(const std::string& store, std::string_view file) {
    auto path = SavePath(store, file);
    if (!path || !win::FileExists(*path)) return std::nullopt;
    return path;
}

std::string BackupTarget(const std::string& chosen) {
    if (chosen.size() >= 4) {
        // For "Backup.SOL" the last four characters ".SOL" lower to ".sol", so the name is kept;
        // "a.so" becomes "a.so.sol".
        std::string ext = chosen.substr(chosen.size() - 4);
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (ext == ".sol") return chosen;
    }
    return chosen + ".sol";
}

bool SetSharedObjectName(std::string& bytes) {
    if (bytes.size() < 20) return false;
    bytes[18] = 'q';
    bytes[19] = 'v';
    return true;
}

bool CopySave(const std::string& from, const std::string& to, bool secondSave, std::string* error) {
    std::string bytes;
    if (!ReadSave(from, bytes, error)) return false;
    // The whole file is in memory before anything is written, so from and to may name the same
    // file.
    if (secondSave && !SetSharedObjectName(bytes)) {
        if (error) *error = from + ": too short for a shared object";
        return false;
    }
    return win::ReplaceFileContents(to, bytes, error);
}

bool SetSharedObjectName(const std::string& path, std::string* error) {
    return CopySave(path, path, true, error);
}

}  // namespace saves
