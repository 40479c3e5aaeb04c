#pragma once
// Folders and whole-file access as a Windows program gets them, on Linux. The system writes
// its paths with backslashes ("Data\TovikLoader.tvk"); every function here accepts them.

#include <cstddef>
#include <string>
#include <string_view>

namespace win {

// Backslashes become '/'; nothing else changes. A name holding a NUL character names no file:
// the functions below treat it as missing or refuse it.
std::string NativePath(std::string path);

// Full path of the running program (from /proc/self/exe); empty when it cannot be read.
std::string GetModuleFileNameW();

// The program's folder with a trailing '/', or empty when the program path is unknown.
std::string ProgramFolder();

// The user's application-data folder, without a trailing separator: $APPDATA when set, else
// $XDG_DATA_HOME (when absolute), else ~/.local/share. Empty when no home folder is known.
std::string SHGetSpecialFolderPathW_AppData();

// True for an existing file that is not a folder (symbolic links followed).
bool FileExists(const std::string& path);

// Removes a file; false when it does not exist, is a folder or cannot be removed.
bool DeleteFileW(const std::string& path);

// Reads up to max_bytes of a regular file into bytes. *truncated (when given) tells whether
// the file held more. Devices, pipes and folders are refused, so a hostile path cannot hang
// or exhaust the reader. False with a message in *error (when given) on failure.
bool ReadFileHead(const std::string& path, std::size_t max_bytes, std::string& bytes,
                  bool* truncated, std::string* error);

// Replaces a file's contents atomically: the target's temporary file in the same folder
// (always the same name, ".NAME.tmp", locked while it is written) is written, flushed to disk
// and renamed over the target, so a failure at any point leaves the old file as it was, and
// a write stopped by the system leaves at most that one file. A symbolic link is followed,
// so the file it points to is replaced. An existing file's permission bits are kept; a file
// without write permission (read-only) is not replaced. False with a message on failure.
bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace win
