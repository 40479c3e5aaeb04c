#pragma once
// An initialisation file with the Windows profile-file rules, over a text file.
//
// The file is read once, when the object is made; reads and writes then work on the lines in
// memory, and UpdateFile() puts them on disk in one atomic step.
//
// Reading: section and key names compare without regard to ASCII letter case; blanks and tabs
// around names and values are ignored; a line "[name]" opens a section; a line "key=value"
// (split at its first '=') is a key; a line starting with ';' is a comment; any other line
// is kept as it is but means nothing. Keys before the first section belong to none. A value
// held in a matching pair of double or single quotes is read without them, as the Windows
// profile functions read it (name="val" gives val; blanks inside the quotes stay). When a
// section or a key comes more than once, the first occurrence in the file counts, for
// reading and for writing alike: a key is looked for in every copy of its section, in file
// order, and a new key goes into the first copy. CR, LF and CR LF end lines. A UTF-8
// byte-order mark at the start of a line is skipped when the line is read: at the file's start
// it is the file's own, further down it is where another file was joined on; either way it is
// no part of a name.
//
// Every line the host does not write comes back byte for byte, whatever its bytes: comments
// and blank lines, text in another encoding (a Latin-1 comment), NUL bytes, byte-order marks,
// as the Windows profile functions keep them. Names and values are compared as bytes. Of a
// file larger than kMaxProfileFileBytes, far more than any settings file needs, only the
// lines of the first part are read, and the file is never written back: what lies past the
// cap would be lost.
//
// Writing: a key that exists gets its value replaced in place; a missing key goes after the
// last non-blank line of its section; a missing section is added at the end of the file,
// after an empty line. Each line keeps the ending it had (CR LF, LF or CR), so a file keeps
// its size from one write to the next; new lines, and a last line without one, get the
// file's first ending, CR LF (as Windows writes profile files) in a file that has none.
// The host's own names and values are ASCII.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

inline constexpr std::size_t kMaxProfileFileBytes = 1u << 20;

// The platform's integer conversion: decimal with an optional sign, or hexadecimal after "$",
// "0x" or "0X" (also signed). Decimal must fit 32 bits; hexadecimal may use all 32 bits and is
// taken as the bit pattern ("$FFFFFFFF" is -1). Blanks, trailing text ("12abc") or an empty
// text are not integers.
std::optional<int> ParseInteger(std::string_view text);

enum class LineEnding : unsigned char { None, Lf, Cr, CrLf };

class TIniFile {
  public:
    // Reads the file (backslashes in the path are separators). A missing file is empty.
    explicit TIniFile(std::string path);

    const std::string& FileName() const { return path_; }

    // The key's value with surrounding blanks and a matching pair of quotes removed, or def
    // when the key is missing.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    // The value ReadString gives, as ParseInteger reads it; def when missing or not an
    // integer.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;

    // Sets the key in memory, written as a decimal integer. Names holding a line break, a NUL,
    // ']' (section) or '=' (key), or an empty key, throw std::invalid_argument.
    void WriteInteger(std::string_view section, std::string_view key, int value);

    // Writes the lines to the file atomically. On failure returns false with a message in
    // *error (when given) and leaves the old file as it was. A file that exists but could not
    // be read, or was read only in part, is never replaced, since its contents would be lost;
    // nor is a file written that would be larger than kMaxProfileFileBytes.
    bool UpdateFile(std::string* error);

  private:
    enum class Kind { Other, Section, Key };
    // A few bytes a line, whatever the line: a file of line breaks alone must not cost a
    // hundred times its size. The text lives in text_; names and values are found in it.
    struct Line {
        std::uint32_t at = 0;  // the line as written (for Key lines, rebuilt on change)
        std::uint32_t size = 0;
        Kind kind = Kind::Other;
        LineEnding ending = LineEnding::None;  // as read; None for a line of ours
    };

    std::string_view Text(const Line& line) const;
    std::string_view Name(const Line& line) const;   // section or key name, blanks removed
    std::string_view Value(const Line& line) const;  // key value, blanks removed
    Line NewLine(Kind kind, std::string_view text);

    void Parse(std::string_view bytes, bool truncated);
    // Index of the first key line of that section and key, or npos.
    std::size_t FindKey(std::string_view section, std::string_view key) const;

    std::string path_;
    std::string load_error_;                 // why the file must not be written back
    LineEnding newline_ = LineEnding::None;  // the file's first line ending
    std::string text_;  // the file's bytes as read, then the text of each line written since
    std::vector<Line> lines_;
};

}  // namespace quorvane
