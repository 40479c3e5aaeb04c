/*
 * Converts file bytes to UTF-8 text, splits text into lines or delimited items, and writes lines
 * back with CR LF ends. DecodeText picks a decoder by byte-order mark: UTF-8 with a mark is
 * decoded strictly, and UTF-16 in either byte order is converted. Bytes with no mark are kept as
 * UTF-8 where valid and read as Windows-1252 otherwise. NextLine holds the one line-end rule that
 * both SplitLines and TextWithCrLfLines follow, so converting a text's line ends leaves the lines
 * it splits into unchanged.
 */
#include "platform/win/string_list.h"

#include "platform/win/utf8.h"
#include "platform/win/win_paths.h"

namespace win {
namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when the byte there does not start one.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    std::size_t len;
    char32_t cp;
    // Lead bytes 0xC0, 0xC1 and 0xF5 and up never reach these branches, because they could only
    // begin overlong or out-of-range sequences.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input is invalid as a whole.
    if (s.size() - i < len) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // This rejects overlong forms and UTF-16 surrogates: E0 80 80 would decode to 0 and ED A0 80
    // to 0xD800, so both return 0.
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return len;
}

// Windows-1252 for 0x80..0x9F; the five unassigned bytes map to the C1 controls, as Windows
// itself converts them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Length of the run of ASCII bytes at s[i]: such runs are copied whole.
std::size_t AsciiRun(std::string_view s, std::size_t i) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t j = i;
    while (j < s.size() && p[j] < 0x80) ++j;
    return j - i;
}

// Each valid UTF-8 sequence is kept as it is, and every other byte is read as one Windows-1252
// character. So a lone 0xE9 between ASCII bytes becomes U+00E9, written as C3 A9, while the pair
// C3 A9 passes through unchanged.
std::string DecodeSystemCodePage(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (const std::size_t run = AsciiRun(s, i); run > 0) {
            out.append(s.substr(i, run));
            i += run;
            continue;
        }
        const std::size_t len = Utf8SequenceLength(s, i);
        if (len > 0) {
            out.append(s.substr(i, len));
            i += len;
            continue;
        }
        const auto b = static_cast<unsigned char>(s[i++]);
        // Bytes from 0xA0 up keep their own value as the code point, so only 0x80 to 0x9F go
        // through the table.
        AppendUtf8(out, b < 0xA0 ? kCp1252High[b - 0x80] : char32_t{b});
    }
    return out;
}

std::string DecodeUtf8Strict(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = Utf8SequenceLength(s, i);
        if (len > 0) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            // Each byte that starts no valid sequence becomes one U+FFFD, so a cut-off E2 82 at
            // the end yields two.
            AppendUtf8(out, 0xFFFD);
            ++i;
        }
    }
    return out;
}

std::string DecodeUtf16(std::string_view s, bool big_endian) {
    std::string out;
    out.reserve(s.size());
    // Builds a 16-bit unit from two bytes in the chosen order; callers keep i + 1 in range.
    auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(s[i]);
        const auto b = static_cast<unsigned char>(s[i + 1]);
        return big_endian ? (char32_t{a} << 8 | b) : (char32_t{b} << 8 | a);
    };
    std::size_t i = 0;
    for (; i + 1 < s.size(); i += 2) {
        const char32_t u = unit(i);
        // A high surrogate joins with a following low one: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < s.size()) {
            const char32_t v = unit(i + 2);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                i += 2;
                continue;
            }
        }
        // An unpaired surrogate becomes U+FFFD. The unit after an unmatched high surrogate is
        // still read on its own pass.
        AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    // An odd trailing byte cannot form a unit and becomes one U+FFFD.
    if (i < s.size()) AppendUtf8(out, 0xFFFD);
    return out;
}

// The line that starts at pos, without its end; pos moves past the end. False at the end of
// the text: a line end at the very end starts no further line. The one home of the string
// list's line rule.
bool NextLine(std::string_view text, std::size_t& pos, std::string_view& line) {
    if (pos >= text.size()) return false;
    const std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
        line = text.substr(pos);
        pos = text.size();
        return true;
    }
    line = text.substr(pos, end - pos);
    // CR LF counts as one line end, and a lone CR or LF as one each. So "a\r\nb\rc\n" gives a, b
    // and c, "\n" gives one empty line, and an empty text gives none.
    pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    return true;
}

}  // namespace

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    std::string_view line;
    while (NextLine(text, pos, line)) lines.emplace_back(line);
    return lines;
}

std::string TextWithCrLfLines(std::string_view text) {
    // The rule of NextLine, byte by byte: a CR LF pair stays, a lone CR or LF becomes a pair,
    // and a last line without an end gets one.
    const std::size_t n = text.size();
    // The output is measured first so it is allocated once. For "a\nb", the lone LF adds 1 and the
    // unended last line adds 2, giving six bytes: "a\r\nb\r\n".
    std::size_t size = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] == '\r' && (i + 1 == n || text[i + 1] != '\n')) ++size;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++size;
    }
    if (n > 0 && text[n - 1] != '\r' && text[n - 1] != '\n') size += 2;
    std::string out(size, '\0');
    char* p = out.data();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            *p++ = c;
            continue;
        }
        *p++ = '\r';
        *p++ = '\n';
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
    }
    // The only bytes not yet written are the two kept for a last line without an end, so a gap
    // here means that line end is needed.
    if (p != out.data() + size) {
        *p++ = '\r';
        *p++ = '\n';
    }
    return out;
}

bool SaveTextLines(const std::string& path, std::string_view text, std::string* error) {
    return ReplaceFileContents(path, TextWithCrLfLines(text), error);
}

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t len = Utf8SequenceLength(bytes, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string DecodeText(std::string_view bytes) {
    // The mark is dropped before decoding. Without a mark, the bytes go to the code-page decoder,
    // which still keeps valid UTF-8.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return DecodeUtf8Strict(bytes.substr(3));
    if (bytes.substr(0, 2) == "\xFF\xFE") return DecodeUtf16(bytes.substr(2), false);
    if (bytes.substr(0, 2) == "\xFE\xFF") return DecodeUtf16(bytes.substr(2), true);
    return DecodeSystemCodePage(bytes);
}

bool LoadText(const std::string& path, std::string& text, std::string* error) {
    text.clear();
    std::string bytes;
    bool truncated = false;
    // text was cleared first, so it stays empty on any failure. When ReadFileHead reports
    // truncation, the load fails with a size message instead of decoding part of the file.
    if (!ReadFileHead(path, kMaxTextFileBytes, bytes, &truncated, error)) return false;
    if (truncated) {
        if (error) *error = "Cannot read " + NativePath(path) + ": the file is too large";
        return false;
    }
    text = DecodeText(bytes);
    return true;
}

bool LoadLines(const std::string& path, std::vector<std::string>& lines, std::string* error) {
    lines.clear();
    std::string text;
    if (!LoadText(path, text, error)) return false;
    lines = SplitLines(text);
    return true;
}

bool SaveLines(const std::string& path, const std::vector<std::string>& lines, std::string* error) {
    std::string text;
    std::size_t size = 0;
    // Every line, the last included, gets CR LF, so an empty list writes an empty file. Line ends
    // inside an element are written unchanged.
    for (const auto& l : lines) size += l.size() + 2;
    text.reserve(size);
    for (const auto& l : lines) {
        text += l;
        text += "\r\n";
    }
    return ReplaceFileContents(path, text, error);
}

std::vector<std::string> SplitDelimited(std::string_view text, char delimiter) {
    // Everything from the first NUL byte on is ignored. Blanks are bytes 1 through 32; they are
    // skipped around items and delimiters but kept inside quotes.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    const auto blank = [](char c) { return c >= 1 && c <= ' '; };
    std::vector<std::string> items;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && blank(text[i])) ++i;
    while (i < n) {
        std::string item;
        // Inside quotes, a doubled quote is one literal quote and the delimiter is plain text. A
        // missing closing quote runs to the end.
        if (text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        item.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item.push_back(text[i++]);
            }
        } else {
            const std::size_t start = i;
            while (i<n&& static_cast<unsigned char>(text[i])> ' ' && text[i] != delimiter) ++i;
            item.assign(text.substr(start, i - start));
        }
        items.push_back(std::move(item));
        while (i < n && blank(text[i])) ++i;
        if (i < n && text[i] == delimiter) {
            // Only a delimiter that is the very last byte adds an empty last item: "a," yields a
            // and an empty item, but "a, " yields only a.
            if (i + 1 == n) items.emplace_back();
            ++i;
            while (i < n && blank(text[i])) ++i;
        }
    }
    return items;
}

}  // namespace win
