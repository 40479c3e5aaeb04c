/*
 * Escapes text as XML character data or attribute values, and builds a small XML document line by
 * line. AppendEscaped is the one escaping routine, and XmlCharacterData, XmlAttributeValue and the
 * tag writers of XmlLines all go through it. XmlLines keeps the text in out_ and the names of open
 * elements in open_, whose size sets each line's TAB indent. Open pushes a name, Close pops it and
 * writes the end tag, and Finish closes whatever is still open before handing the text over.
 * WithExtension is a separate helper for file names.
 */
#include "base/xml_writing.h"

#include <cassert>

namespace quorvane {

namespace {

// Every line ends with CR LF, the declaration's line included.
constexpr const char* kLineEnd = "\r\n";

// Appends text with the escapes of character data; attribute adds the quote and the
// blanks that normalisation would change.
void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    // An index loop is used because a U+FFFE or U+FFFF sequence is skipped three bytes at a time.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Each case that produces an escape writes it and jumps to the next byte with continue. A
        // break falls through to the filtering below, so in character data the quote, TAB and LF
        // are kept raw.
        switch (c) {
            case '&':
                out += "&amp;";
                continue;
            case '<':
                out += "&lt;";
                continue;
            case '>':
                out += "&gt;";
                continue;
            case '\r':
                out += "&#13;";
                continue;
            case '"':
                if (attribute) {
                    out += "&quot;";
                    continue;
                }
                break;
            case '\t':
                if (attribute) {
                    out += "&#9;";
                    continue;
                }
                break;
            case '\n':
                if (attribute) {
                    out += "&#10;";
                    continue;
                }
                break;
            default:
                break;
        }
        // CR never gets here because it was escaped above. A byte such as 0x01 or 0x1B is dropped,
        // while TAB and LF are kept.
        if (c < 0x20 && c != '\t' && c != '\n') continue;  // no XML 1.0 form exists
        // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are not XML characters either.
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) == 0xBE ||
             static_cast<unsigned char>(text[i + 2]) == 0xBF)) {
            // Skipping both continuation bytes means none of the three is written. A lone EF BF at
            // the very end of the text is copied unchanged.
            i += 2;
            continue;
        }
        out += static_cast<char>(c);
    }
}

// Only ASCII letters are lowered, so bytes of multibyte UTF-8 compare exactly.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string XmlCharacterData(std::string_view text) {
    std::string out;
    // The input size is only a guess: escapes grow the output and dropped characters shrink it.
    out.reserve(text.size());
    AppendEscaped(out, text, false);
    return out;
}

std::string XmlAttributeValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text, true);
    return out;
}

XmlLines::XmlLines() {
    out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    out_ += kLineEnd;
}

void XmlLines::StartTag(std::string_view name, const XmlAttributes& attributes) {
    // Each element still open adds one TAB, so children of an Open sit one level deeper.
    out_.append(open_.size(), '\t');
    out_ += '<';
    out_ += name;
    for (const auto& [key, value] : attributes) {
        out_ += ' ';
        out_ += key;
        out_ += "=\"";
        // Attributes are written in vector order. Keys go out unescaped and duplicates are not
        // checked.
        AppendEscaped(out_, value, true);
        out_ += '"';
    }
}

void XmlLines::Open(std::string_view name, const XmlAttributes& attributes) {
    StartTag(name, attributes);
    out_ += '>';
    out_ += kLineEnd;
    // The name is pushed after the tag is written, so the tag itself uses its parent's depth.
    open_.emplace_back(name);
}

void XmlLines::Close() {
    assert(!open_.empty());
    // The name is popped before indenting, so the end tag lines up with its start tag.
    const std::string name = std::move(open_.back());
    open_.pop_back();
    out_.append(open_.size(), '\t');
    out_ += "</";
    out_ += name;
    out_ += '>';
    out_ += kLineEnd;
}

void XmlLines::Empty(std::string_view name, const XmlAttributes& attributes) {
    StartTag(name, attributes);
    out_ += "/>";
    out_ += kLineEnd;
}

void XmlLines::Text(std::string_view name, std::string_view text) {
    const std::string escaped = XmlCharacterData(text);
    // Text that escapes to nothing, including text made only of dropped bytes such as "\x01",
    // becomes <name/>.
    if (escaped.empty()) {
        Empty(name);
        return;
    }
    StartTag(name, {});
    out_ += '>';
    out_ += escaped;
    out_ += "</";
    out_ += name;
    out_ += '>';
    out_ += kLineEnd;
}

std::string XmlLines::Finish() {
    while (!open_.empty()) Close();
    // out_ is moved out, so a second call cannot be relied on to return the document again.
    return std::move(out_);
}

std::string WithExtension(const std::string& chosen, std::string_view extension) {
    // The tail of chosen is compared with extension, ignoring ASCII case. "Run.TOVK" with ".tovk"
    // comes back unchanged, while "Run.xml" becomes "Run.xml.tovk". A name shorter than the
    // extension always gets it appended.
    if (chosen.size() >= extension.size()) {
        bool same = true;
        const std::size_t start = chosen.size() - extension.size();
        for (std::size_t i = 0; i < extension.size() && same; ++i)
            same = AsciiLower(chosen[start + i]) == AsciiLower(extension[i]);
        if (same) return chosen;
    }
    return chosen + std::string(extension);
}

}  // namespace quorvane
