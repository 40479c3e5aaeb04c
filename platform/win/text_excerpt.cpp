#include "platform/win/text_excerpt.h"

#include <limits>

namespace win {

std::string_view Utf8Head(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    // Back off over continuation bytes: the byte at end would be the middle of a character.
    // Four steps at most, so that bytes that are no UTF-8 cannot eat the head.
    for (int i = 0; i < 4 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++i)
        --end;
    if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end = maxBytes;
    return text.substr(0, end);
}

std::string Excerpt(std::string_view text, std::size_t maxBytes, std::size_t maxLines) {
    std::string_view head = Utf8Head(text, maxBytes);
    // A CR LF is one line break: a head that would end between the two ends before both.
    if (head.size() < text.size() && head.ends_with('\r') && text[head.size()] == '\n')
        head.remove_suffix(1);
    if (maxLines != std::numeric_limits<std::size_t>::max()) {
        // Lines are what a memo shows: n line breaks make n + 1 lines.
        const std::size_t maxBreaks = maxLines == 0 ? 0 : maxLines - 1;
        std::size_t breaks = 0;
        for (std::size_t i = 0; i < head.size(); ++i) {
            const char c = head[i];
            if (c == '\n' || (c == '\r' && (i + 1 == head.size() || head[i + 1] != '\n'))) {
                if (breaks == maxBreaks) {
                    // The whole break goes: the CR of a CR LF too.
                    head = head.substr(0, c == '\n' && i > 0 && head[i - 1] == '\r' ? i - 1 : i);
                    break;
                }
                ++breaks;
            }
        }
    }
    if (head.size() == text.size()) return std::string(text);
    std::string out(head);
    out += "... (";
    out += std::to_string(text.size());
    out += " bytes)";
    return out;
}

}  // namespace win
