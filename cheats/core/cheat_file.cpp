/*
 * Loads cheat definitions from every .xml file in a Cheats folder into a map keyed by cheat name
 * and a tree of group and cheat nodes. Each file's bytes are capped in size, parsed as XML, and
 * walked as a flat list in which GROUP and ENDGROUP entries open and close nesting. Tag and
 * attribute checks are ASCII case-insensitive, and hex pattern text and integers use tolerant
 * parsers defined here. A failing file stops at its error but keeps what it already added, then is
 * reported through the caller's handler before the next file is read.
 */
#include "cheats/core/cheat_file.h"

#include <dirent.h>

#include <algorithm>
#include <array>
#include <new>

#include "base/movie_bridge.h"
#include "base/xml_reader.h"
#include "platform/win/text_excerpt.h"
#include "platform/win/win_paths.h"

namespace cheats {

using quorvane::XmlNode;

namespace {

// Only ASCII letters change; other bytes, including those of UTF-8 text, compare as they are,
// whatever the locale.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

bool IsElement(const XmlNode& node, std::string_view name) {
    return node.IsElement() && SameAsciiNoCase(node.Name(), name);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Only space, tab, CR and LF count as blanks.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string Where(const XmlNode& element) {
    return " (line " + std::to_string(element.Line()) + ")";
}

// A missing attribute raises CheatFileError naming the element and its line.
std::string RequiredAttribute(const XmlNode& element, const char* name) {
    std::optional<std::string> value = element.Attribute(name);
    if (!value)
        throw CheatFileError("element " + win::Excerpt(element.Name()) + " lacks the attribute \"" +
                             name + "\"" + Where(element));
    return std::move(*value);
}

std::int32_t IntegerAttribute(const XmlNode& element, const char* name) {
    const std::string text = RequiredAttribute(element, name);
    const std::optional<std::int32_t> v = ParseCheatInteger(text);
    if (!v)
        throw CheatFileError("\"" + win::Excerpt(text) + "\" is not an integer (attribute " + name +
                             ")" + Where(element));
    return *v;
}

// Value starts equal to Default. Only TARGET children are read and other tags are skipped. An
// unrecognised target type is stored as kUnknownTargetType rather than raising.
EDITCT ReadEdit(const XmlNode& edit) {
    EDITCT e;
    e.Title = RequiredAttribute(edit, "title");
    const std::string def = RequiredAttribute(edit, "default");
    const std::optional<double> v = ParseCheatNumber(def);
    if (!v)
        throw CheatFileError("\"" + win::Excerpt(def) + "\" is not a number (attribute default)" +
                             Where(edit));
    e.Default = *v;
    e.Value = *v;
    for (const XmlNode child : edit.ChildElements()) {
        if (!IsElement(child, "TARGET")) continue;
        TARGETCT t;
        t.Affect = IntegerAttribute(child, "affect");
        t.StartAt = IntegerAttribute(child, "startat");
        t.Type = TargetTypeCode(RequiredAttribute(child, "type"));
        e.Targets.push_back(t);
    }
    return e;
}

// Child tags match case-insensitively and unknown tags are ignored. A second NAME overrides the
// first, and a cheat without NAME is stored under the empty name. A name already in the map has
// its record replaced, while the tree gains another node for it.
void ReadCheat(const XmlNode& element, CheatMapType& map, std::vector<CheatTreeNode>& parent) {
    CHEAT cheat;
    std::string name;
    for (const XmlNode child : element.ChildElements()) {
        const std::string tag = child.Name();
        if (SameAsciiNoCase(tag, "NAME")) {
            // Trimmed, so that a pretty-printed name still matches the names in challenge
            // files and those the floor generator asks for.
            name = std::string(TrimBlanks(child.Text()));
        } else if (SameAsciiNoCase(tag, "SEARCH")) {
            cheat.Search.push_back(ParseHexText(child.Text()));
        } else if (SameAsciiNoCase(tag, "ENABLED")) {
            cheat.Enabled.push_back(ParseHexText(child.Text()));
        } else if (SameAsciiNoCase(tag, "DISABLED")) {
            cheat.Disabled.push_back(ParseHexText(child.Text()));
        } else if (SameAsciiNoCase(tag, "EDIT")) {
            cheat.Edits.push_back(ReadEdit(child));
        }
    }
    // One null entry per Disabled pattern.
    cheat.Found.assign(cheat.Disabled.size(), nullptr);
    // Make room for the node first: once the record is stored, nothing may fail before its node
    // is added, or the record would stand without a node.
    if (parent.size() == parent.capacity())
        parent.reserve(std::max<std::size_t>(8, 2 * parent.size()));
    CheatTreeNode node{false, name, {}};
    map[name] = std::move(cheat);
    parent.push_back(std::move(node));
}

// A separate type lets ReadCheatFiles tell an oversized file from other failures.
class CheatFileTooLarge : public CheatFileError {
  public:
    using CheatFileError::CheatFileError;
};

// The MiB figure is a shift, so it rounds down to whole MiB.
std::string MaxBytesText() {
    return std::to_string(kMaxCheatFileBytes >> 20) + " MiB (" +
           std::to_string(kMaxCheatFileBytes) + " bytes)";
}

// Names shorter than four characters never match; ".xml" itself does.
bool HasXmlExtension(std::string_view name) {
    return name.size() >= 4 && SameAsciiNoCase(name.substr(name.size() - 4), ".xml");
}

// Either slash is accepted as an existing separator; an empty working folder gives the relative
// path "Cheats".
std::string CheatsFolder(const std::string& workingDir) {
    if (workingDir.empty()) return "Cheats";
    if (workingDir.back() == '/' || workingDir.back() == '\\') return workingDir + "Cheats";
    return workingDir + "/Cheats";
}

}  // namespace

// The whole file, refused past the cap. Pipes, devices and folders are refused too, so that a
// FIFO named *.xml cannot hang the start-up.
std::string ReadCheatFileBytes(const std::string& path) {
    std::string data;
    bool truncated = false;
    std::string error;
    // A file reported as truncated at the cap is refused whole rather than read in part.
    if (!win::ReadFileHead(path, kMaxCheatFileBytes, data, &truncated, &error))
        throw CheatFileError(error.empty() ? "cannot read " + path : error);
    if (truncated) throw CheatFileTooLarge(path + " is larger than " + MaxBytesText());
    return data;
}

std::string CheatFileProblem(const std::string& fileName, bool tooLarge) {
    std::string text = "There was a problem reading cheat file " + fileName;
    if (tooLarge) text += ": it is too large; a cheat file may hold at most " + MaxBytesText();
    return text;
}

// Every byte that is not a hex digit is skipped, and digits pair up across any separators. So "0A
// 1b" gives {0x0A, 0x1B}, "A B" gives {0xAB}, and "ABC" drops the trailing lone C.
ByteString ParseHexText(std::string_view text) {
    // Nibble value per byte, -1 for the skipped ones (UTF-8 bytes of non-ASCII are all >= 0x80).
    static constexpr auto kNibble = [] {
        std::array<std::int8_t, 256> t{};
        t.fill(-1);
        for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<std::int8_t>(c - '0');
        for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<std::int8_t>(c - 'A' + 10);
        for (int c = 'a'; c <= 'f'; ++c) t[c] = static_cast<std::int8_t>(c - 'a' + 10);
        return t;
    }();
    ByteString bytes;
    bytes.reserve(text.size() / 2);
    int high = -1;
    for (const char c : text) {
        const int nibble = kNibble[static_cast<unsigned char>(c)];
        if (nibble < 0) continue;
        if (high < 0) {
            high = nibble;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + nibble));
            high = -1;
        }
    }
    return bytes;
}

// Accepts leading spaces or tabs, an optional sign, and a hex prefix of "$", "x", "X" or "0x".
// Trailing characters of any kind, including blanks, make the text invalid.
std::optional<std::int32_t> ParseCheatInteger(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    bool hex = false;
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A prefix or sign with no digits after it, as in "0x" or "-", is invalid, as is empty text.
    if (i == s.size()) return std::nullopt;
    // Decimal keeps to the int32 range, with one more for negatives, while hex allows any 32-bit
    // pattern. Each digit is checked against the limit, so the uint64 cannot overflow.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    std::uint64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        if (magnitude > limit) return std::nullopt;
    }
    std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
    // Negation happens on the bit pattern, so "-2147483648" gives INT32_MIN, "$FFFFFFFF" gives -1,
    // and "-$1" also gives -1.
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}

std::optional<double> ParseCheatNumber(std::string_view text) {
    return quorvane::TryParseFloat(text);
}

// Names match case-insensitively; anything else gives kUnknownTargetType.
std::int32_t TargetTypeCode(std::string_view typeName) {
    static constexpr struct {
        std::string_view name;
        std::int32_t code;
    } kTypes[] = {{"DOUBLE", 0}, {"FLOAT", 1}, {"SI32", 5}, {"UI8", 6}, {"UI16", 7}};
    for (const auto& t : kTypes)
        if (SameAsciiNoCase(typeName, t.name)) return t.code;
    return kUnknownTargetType;
}

// Only complete search, enabled and disabled triples count; extra entries in a longer list are
// ignored.
std::size_t PatternCount(const CHEAT& cheat) {
    return std::min({cheat.Search.size(), cheat.Enabled.size(), cheat.Disabled.size()});
}

void ReadCheatDocument(std::string_view xml, CheatMapType& map, std::vector<CheatTreeNode>& tree) {
    std::optional<quorvane::XmlDocument> doc;
    try {
        // Parse errors are rethrown as CheatFileError so that callers catch one type.
        doc.emplace(quorvane::XmlDocument::Parse(xml));
    } catch (const quorvane::XmlError& e) {
        throw CheatFileError(e.what());
    }

    // Innermost open group last; each entry's vector stays put while its group is open, since
    // only the innermost group's children grow.
    std::vector<std::vector<CheatTreeNode>*> open;
    auto current = [&]() -> std::vector<CheatTreeNode>& {
        return open.empty() ? tree : *open.back();
    };
    // Only the root's direct children are visited, so elements nested inside a GROUP element are
    // not read. Nesting comes only from the order of GROUP and ENDGROUP entries, and groups still
    // open at the end need no closing.
    for (const XmlNode child : doc->Root().ChildElements()) {
        const std::string tag = child.Name();
        if (SameAsciiNoCase(tag, "CHEAT")) {
            ReadCheat(child, map, current());
        } else if (SameAsciiNoCase(tag, "GROUP")) {
            const std::string title = RequiredAttribute(child, "title");
            // The title is checked before the depth, so a titleless group reports the missing
            // attribute even when it is too deep.
            if (open.size() >= kMaxGroupDepth)
                throw CheatFileError("groups nested deeper than " + std::to_string(kMaxGroupDepth) +
                                     Where(child));
            std::vector<CheatTreeNode>& parent = current();
            parent.push_back(CheatTreeNode{true, title, {}});
            open.push_back(&parent.back().Children);
        } else if (SameAsciiNoCase(tag, "ENDGROUP")) {
            // An ENDGROUP with no open group is ignored.
            if (!open.empty()) open.pop_back();
        }
    }
}

// Names come in readdir order, unsorted. Entries are not checked for type here; ReadCheatFileBytes
// refuses folders and devices. A folder that cannot be opened gives an empty list.
std::vector<std::string> CheatFileNames(const std::string& workingDir) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(CheatsFolder(workingDir).c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir))
        if (HasXmlExtension(entry->d_name)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

// Cheats from earlier files, and from the part of a failing file read before its error, stay in
// map and tree.
void ReadCheatFiles(const std::string& workingDir, CheatMapType& map,
                    std::vector<CheatTreeNode>& tree, const CheatFileErrorHandler& onFileError) {
    const std::string folder = CheatsFolder(workingDir);
    for (const std::string& name : CheatFileNames(workingDir)) {
        std::string reason;
        bool tooLarge = false;
        try {
            const std::string data = ReadCheatFileBytes(folder + "/" + name);
            ReadCheatDocument(data, map, tree);
            continue;
        } catch (const std::bad_alloc&) {
            reason = "out of memory";
        } catch (const CheatFileTooLarge& e) {
            reason = e.what();
            tooLarge = true;
        } catch (const std::exception& e) {
            reason = e.what();
        }
        if (onFileError) onFileError(name, reason, tooLarge);
    }
}

}  // namespace cheats
