#pragma once
// Whole text files as lines, as the platform's string list loads and saves them.
//
// Loading: a byte-order mark selects the encoding (UTF-8, UTF-16 LE, UTF-16 BE); without one
// the text is in the system's code page, which here is UTF-8. Bytes that do not form valid
// UTF-8 are each taken as Windows-1252, so a file written by an old Windows editor still
// reads sensibly. Broken UTF-16 (a lone surrogate, an odd last byte) reads as U+FFFD.
// The result is always UTF-8.

#include <string>
#include <string_view>
#include <vector>

namespace win {

// Files larger than this are refused rather than read.
inline constexpr std::size_t kMaxTextFileBytes = 64u << 20;

// Splits as the string list's text does: CR, LF and CR LF end lines; a last line without an
// end counts; a line end at the very end adds no empty line; empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Decodes file bytes to UTF-8 by the rules above (byte-order mark removed).
std::string DecodeText(std::string_view bytes);

// The file's whole text, decoded by the rules above. False with a message in *error (when
// given) when the file cannot be read or is larger than kMaxTextFileBytes; text is then empty.
bool LoadText(const std::string& path, std::string& text, std::string* error);

// Splits as the string list's delimited text does (not strict): items end at the delimiter
// and at any character from U+0001 to a space outside quotes, blanks around items are
// skipped, an item that starts with a double quote runs to the closing quote ("" inside is
// one quote), a delimiter at the very end adds an empty item, and a NUL ends the text.
// Empty text gives no items.
std::vector<std::string> SplitDelimited(std::string_view text, char delimiter);

// Replaces lines with the file's lines (LoadText, then SplitLines). False with a message in
// *error (when given) when the file cannot be read; lines is then empty.
bool LoadLines(const std::string& path, std::vector<std::string>& lines, std::string* error);

// Writes each line followed by CR LF, UTF-8 without a byte-order mark, replacing an existing
// file atomically. False with a message when the file cannot be written.
bool SaveLines(const std::string& path, const std::vector<std::string>& lines, std::string* error);

// The bytes SaveLines writes for SplitLines(text): every line end (CR, LF or CR LF) becomes
// CR LF, and a last line without an end gets one. Made in one pass, without a string per line,
// so a text of nothing but line ends costs no more than its own bytes twice.
std::string TextWithCrLfLines(std::string_view text);

// SaveLines of SplitLines(text), through TextWithCrLfLines.
bool SaveTextLines(const std::string& path, std::string_view text, std::string* error);

}  // namespace win
