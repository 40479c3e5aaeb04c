#pragma once
// Builders the unit, window and black-box tests share. Toolkit-free: the black-box tests link
// no Qt.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// The request the movie sends for `name`, in the player's own form: `args` is the run of
// encoded arguments (<number>, <string>, <array>…) and may be empty.
std::string Invoke(std::string_view name, std::string_view args = {});

// A whole number as the player encodes it, and a list of them as an array.
std::string Num(int v);
std::string Array(const std::vector<int>& ids);
// A number or a string argument holding exactly this text, unchecked and unescaped: "2.9",
// "1e400" and "abc" are numbers as a movie may send them.
std::string Num(std::string_view text);
std::string Str(std::string_view text);

// Every byte of the file at `path`, unchanged. Throws std::runtime_error naming the path when
// it cannot be opened or read, so that a missing file fails the test rather than reading as
// empty.
std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace test_support
