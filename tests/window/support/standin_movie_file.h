#pragma once
// The stand-in loader movie a window test loads, written by the build's own generator. Needs
// the test's QUORVANE_FIXTURES and QUORVANE_PYTHON.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace window_support {

// The source tree's root: the fixtures folder is tests/fixtures.
inline std::filesystem::path SourceRoot() {
    return std::filesystem::path(QUORVANE_FIXTURES).parent_path().parent_path();
}

// Writes the stand-in loader movie at path; true when the generator succeeded.
inline bool WriteStandInMovie(const std::string& path) {
    const std::string command = "'" QUORVANE_PYTHON "' '" +
                                (SourceRoot() / "tools/make_standin_movie.py").string() + "' '" +
                                path + "'";
    return std::system(command.c_str()) == 0;
}

}  // namespace window_support
