/*
 * Converts between UTF-8 and UTF-16 and orders UTF-8 texts by their UTF-16 code units, all built
 * on DecodeOne. DecodeOne reads one code point and moves the index past it. On an invalid sequence
 * it advances by one byte and yields U+FFFD, so every loop over it makes progress and stops at the
 * end of the view.
 */
#include "base/utf16_order.h"

#include <cstdint>

#include "platform/win/utf8.h"

namespace quorvane {
namespace {

// Decodes one code point; advances i. Invalid sequences give U+FFFD and skip one byte.
char32_t DecodeOne(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    auto cont = [&](std::size_t k) -> int {
        // Returns -1 both past the end and for a byte that is not 10xxxxxx, so a truncated
        // sequence is treated like a broken one.
        if (i + k >= s.size()) return -1;
        const auto b = static_cast<unsigned char>(s[i + k]);
        return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
    };
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int need = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        need = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        need = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        need = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= need; ++k) {
        const int c = cont(k);
        if (c < 0) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | static_cast<char32_t>(c);
    }
    // This rejects overlong forms, surrogates and values above U+10FFFF. For example,
    // "\xE0\x80\x80" decodes to 0, which is below 0x800, so it yields U+FFFD with i advanced by
    // one; each 0x80 byte after it then reads as U+FFFD on its own.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += need + 1;
    return cp;
}

}  // namespace

std::size_t Utf8OffsetOfUtf16Index(std::string_view utf8, std::size_t units) {
    std::size_t i = 0, seen = 0;
    while (seen < units) {
        if (i >= utf8.size()) return std::string_view::npos;
        // For "a" followed by a four-byte emoji and units = 2, the 'a' brings seen to 1 and the
        // emoji brings it to 3, so the result is 5. Index 2 falls inside the emoji and is rounded
        // up past it.
        seen += DecodeOne(utf8, i) >= 0x10000 ? 2 : 1;
    }
    return i;
}

std::u16string ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = DecodeOne(utf8, i);
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            // U+1F600 gives v = 0xF600, which becomes the pair 0xD83D, 0xDE00.
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        win::AppendUtf8(out, cp);
    }
    return out;
}

int CompareUtf16(std::string_view a, std::string_view b) {
    // Compare code point by code point, mapping each to the first UTF-16 unit it encodes to.
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t ca = DecodeOne(a, i);
        const char32_t cb = DecodeOne(b, j);
        if (ca == cb) continue;
        auto unit = [](char32_t c) -> std::uint32_t {
            // U+10000 maps to 0xD800, below U+E000, so it sorts first even though its code point
            // is larger.
            return c >= 0x10000 ? 0xD800 + ((c - 0x10000) >> 10) : c;
        };
        const std::uint32_t ua = unit(ca), ub = unit(cb);
        if (ua != ub) return ua < ub ? -1 : 1;
        // Two supplementary characters with one high surrogate: the low surrogates decide,
        // and they order as the code points do.
        return ca < cb ? -1 : 1;
    }
    // When one text is a prefix of the other, the longer text sorts after.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

}  // namespace quorvane
