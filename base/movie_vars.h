#pragma once
// Reading a movie variable when any failure should just give a default.

#include <exception>
#include <string>

namespace quorvane {

// What the movie's text means for a read with a default: "undefined", "false" and "NaN"
// give the default, "true" gives "1", anything else is the value itself.
inline std::string MovieVarOrDefault(const std::string& text, const std::string& fallback) {
    if (text == "undefined" || text == "false" || text == "NaN") return fallback;
    if (text == "true") return "1";
    return text;
}

// ReadMovieVar: reads `path` through any player with GetVariable (the Flash control, a
// test player); a failed read gives the default as well.
template <typename Movie>
std::string ReadMovieVar(Movie& movie, const std::string& path, const std::string& fallback) {
    std::string text;
    try {
        text = movie.GetVariable(path);
    } catch (const std::exception&) {
        return fallback;
    }
    return MovieVarOrDefault(text, fallback);
}

}  // namespace quorvane
