#pragma once
// The one UTF-8 encoder: the text readers and the UTF-16 conversions all write through it.

#include <string>

namespace win {

// Appends code point cp as UTF-8 (one to four bytes). cp is a Unicode scalar value; callers
// replace surrogates and values past U+10FFFF with U+FFFD first.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace win
