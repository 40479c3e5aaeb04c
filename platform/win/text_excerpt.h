#pragma once
// How much of an outside text (a movie value, a file's content) a message or a control shows:
// a movie can hand over tens of megabytes, and a message box or a line edit lays out all of it.

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace win {

// A quoted value inside an error text.
inline constexpr std::size_t kExcerptBytes = 80;

// The longest head of text that holds at most maxBytes bytes and ends before a whole UTF-8
// character (a character cut in two would show as a replacement mark).
std::string_view Utf8Head(std::string_view text, std::size_t maxBytes);

// text itself when it holds at most maxBytes bytes and maxLines lines (ended by LF, CR LF or a
// lone CR); otherwise its head within both, then "... (N bytes)" with the whole length.
std::string Excerpt(std::string_view text, std::size_t maxBytes = kExcerptBytes,
                    std::size_t maxLines = std::numeric_limits<std::size_t>::max());

}  // namespace win
