#pragma once
// Orders UTF-8 texts as the original program did: by UTF-16 code units. This differs from
// byte order only for characters above U+FFFF against U+E000..U+FFFF.

#include <string>
#include <string_view>

namespace quorvane {

// Negative, zero or positive as a sorts before, equal to or after b.
int CompareUtf16(std::string_view a, std::string_view b);

struct Utf16Less {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return CompareUtf16(a, b) < 0; }
};

// Where UTF-16 index `units` falls in a UTF-8 text: the length in bytes of the shortest prefix
// that holds at least that many UTF-16 code units (an invalid byte counts as one, as the U+FFFD
// it reads as does). A character above U+FFFF is two units; an index between its two is
// rounded up past it. std::string_view::npos when the text has fewer units.
std::size_t Utf8OffsetOfUtf16Index(std::string_view utf8, std::size_t units);

// UTF-8 to UTF-16 and back; invalid bytes become U+FFFD.
std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);

}  // namespace quorvane
