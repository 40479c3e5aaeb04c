#include "base/profile_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "platform/win/win_paths.h"

namespace quorvane {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

bool HasAny(std::string_view s, std::string_view chars) {
    return s.find_first_of(chars) != std::string_view::npos;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The line without the marks at its start (the file's own, or where another file was joined
// on), which are no part of a name but stay in the line's text, and without blanks around it.
std::string_view Named(std::string_view raw) {
    while (raw.starts_with(kByteOrderMark)) raw.remove_prefix(kByteOrderMark.size());
    return Trim(raw);
}

// Calls fn(line, ending) for each line as the string list splits them (CR, LF and CR LF end a
// line); the last line's ending is None when the file does not end with one.
template <class Fn>
void ForEachLine(std::string_view text, Fn fn) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        const std::string_view line = text.substr(start, i - start);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            fn(line, LineEnding::CrLf);
            ++i;
        } else {
            fn(line, c == '\n' ? LineEnding::Lf : LineEnding::Cr);
        }
        start = i + 1;
    }
    if (start < text.size()) fn(text.substr(start), LineEnding::None);
}

std::string_view EndingText(LineEnding e) {
    switch (e) {
        case LineEnding::Lf:
            return "\n";
        case LineEnding::Cr:
            return "\r";
        case LineEnding::CrLf:
        case LineEnding::None:
            break;
    }
    return "\r\n";
}

// The profile functions drop one matching pair of quotes around a value.
std::string_view Unquoted(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char l = AsciiLower(c);
    if (l >= 'a' && l <= 'f') return l - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<int> ParseInteger(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    bool hex = false;
    if (!s.empty() && s.front() == '$') {
        hex = true;
        s.remove_prefix(1);
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        hex = true;
        s.remove_prefix(2);
    }
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    for (const char c : s) {
        const int d = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0) return std::nullopt;
        v = v * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
        if (v > limit) return std::nullopt;
    }
    // Unsigned arithmetic wraps as the 32-bit pattern; the cast is then exact.
    std::uint32_t bits = static_cast<std::uint32_t>(v);
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {
    const std::string native = win::NativePath(path_);
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return;
    std::string bytes;
    bool truncated = false;
    std::string error;
    if (!win::ReadFileHead(native, kMaxProfileFileBytes, bytes, &truncated, &error)) {
        load_error_ = error;
        return;
    }
    if (truncated)
        load_error_ = path_ + " is larger than " + std::to_string(kMaxProfileFileBytes) +
                      " bytes and was read only in part";
    Parse(bytes, truncated);
}

void TIniFile::Parse(std::string_view bytes, bool truncated) {
    if (truncated) {
        // The last line was cut by the size cap: it is not a line of the file.
        const auto end = bytes.find_last_of("\r\n");
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(0, end + 1);
    }
    // Every line is kept as it came, whatever its bytes: a line the host does not write is
    // the user's, in whatever encoding the user's editor chose.
    text_.assign(bytes);
    std::size_t count = 0;
    ForEachLine(text_, [&](std::string_view, LineEnding) { ++count; });
    lines_.reserve(count);
    ForEachLine(text_, [&](std::string_view raw, LineEnding ending) {
        if (newline_ == LineEnding::None) newline_ = ending;
        Line line;
        line.at = static_cast<std::uint32_t>(raw.data() - text_.data());
        line.size = static_cast<std::uint32_t>(raw.size());
        const std::string_view t = Named(raw);
        if (!t.empty() && t.front() == '[' && t.find(']') != std::string_view::npos) {
            line.kind = Kind::Section;
        } else if (!t.empty() && t.front() != ';' && t.find('=') != std::string_view::npos &&
                   !Trim(t.substr(0, t.find('='))).empty()) {
            line.kind = Kind::Key;
        }
        line.ending = ending;
        lines_.push_back(line);
    });
}

std::string_view TIniFile::Text(const Line& line) const {
    return std::string_view(text_).substr(line.at, line.size);
}

std::string_view TIniFile::Name(const Line& line) const {
    const std::string_view t = Named(Text(line));
    if (line.kind == Kind::Section) return Trim(t.substr(1, t.find(']') - 1));
    if (line.kind == Kind::Key) return Trim(t.substr(0, t.find('=')));
    return {};
}

std::string_view TIniFile::Value(const Line& line) const {
    if (line.kind != Kind::Key) return {};
    const std::string_view t = Named(Text(line));
    return Trim(t.substr(t.find('=') + 1));
}

TIniFile::Line TIniFile::NewLine(Kind kind, std::string_view text) {
    Line line;
    line.kind = kind;
    line.at = static_cast<std::uint32_t>(text_.size());
    line.size = static_cast<std::uint32_t>(text.size());
    text_ += text;
    return line;
}

std::size_t TIniFile::FindKey(std::string_view section, std::string_view key) const {
    section = Trim(section);
    key = Trim(key);
    bool inside = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.kind == Kind::Section)
            inside = SameName(Name(l), section);
        else if (inside && l.kind == Kind::Key && SameName(Name(l), key))
            return i;
    }
    return std::string::npos;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
    const std::size_t i = FindKey(section, key);
    return i == std::string::npos ? std::string(def) : std::string(Unquoted(Value(lines_[i])));
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    const std::size_t i = FindKey(section, key);
    if (i == std::string::npos) return def;
    return ParseInteger(Unquoted(Value(lines_[i]))).value_or(def);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    section = Trim(section);
    key = Trim(key);
    using namespace std::string_view_literals;
    if (HasAny(section, "]\r\n\0"sv))
        throw std::invalid_argument("invalid section name for " + path_);
    if (key.empty() || HasAny(key, "=\r\n\0"sv) || key.front() == ';' || key.front() == '[')
        throw std::invalid_argument("invalid key name for " + path_);

    const std::string v = std::to_string(value);
    if (const std::size_t i = FindKey(section, key); i != std::string::npos) {
        const std::string text = std::string(Name(lines_[i])) + "=" + v;
        const LineEnding ending = lines_[i].ending;
        lines_[i] = NewLine(Kind::Key, text);
        lines_[i].ending = ending;
        return;
    }
    const Line line = NewLine(Kind::Key, std::string(key) + "=" + v);

    // The first section of that name takes the key after its last non-blank line.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Kind::Section || !SameName(Name(lines_[i]), section)) continue;
        std::size_t at = i + 1;
        for (std::size_t j = i + 1; j < lines_.size() && lines_[j].kind != Kind::Section; ++j)
            if (!Trim(Text(lines_[j])).empty()) at = j + 1;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), line);
        return;
    }
    if (!lines_.empty() && !Trim(Text(lines_.back())).empty()) lines_.push_back(Line{});
    lines_.push_back(NewLine(Kind::Section, "[" + std::string(section) + "]"));
    lines_.push_back(line);
}

bool TIniFile::UpdateFile(std::string* error) {
    if (!load_error_.empty()) {
        if (error) *error = load_error_ + "; the file was left as it is";
        return false;
    }
    // Each line keeps its own ending, so a file comes back the size it was; new lines, and a
    // last line that had none, take the file's first ending.
    std::string text;
    for (const Line& l : lines_) {
        text += Text(l);
        text += EndingText(l.ending == LineEnding::None ? newline_ : l.ending);
    }
    // A file past the cap would be read only in part next time, and then never written again.
    if (text.size() > kMaxProfileFileBytes) {
        if (error)
            *error = path_ + " would be larger than " + std::to_string(kMaxProfileFileBytes) +
                     " bytes, more than is read back; the file was left as it is";
        return false;
    }
    return win::ReplaceFileContents(path_, text, error);
}

}  // namespace quorvane
