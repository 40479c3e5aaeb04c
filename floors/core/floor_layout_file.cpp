#include "floors/core/floor_layout_file.h"

#include "platform/win/win_paths.h"

namespace floors {

namespace {

// The file's own element names for the 23 special-room entries, in writing order.
constexpr const char* kFieldNames[] = {"devil",    "iamerror", "devisangel", "xlfloor", "altchap",
                                       "altboss1", "altboss2", "bossid1",    "bossid2"};

std::string Attribute(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            // A reader normalises literal tabs and line breaks in attributes to blanks.
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Element(int depth, const char* name, std::string_view value, const std::string& what) {
    if (!XmlCanCarry(value))
        throw FloorLayoutError(what + " holds a character that a floor layout file cannot carry");
    return std::string(depth, '\t') + "<" + name + " value=\"" + Attribute(value) + "\"/>\r\n";
}

const char* Bool(bool on) { return on ? "true" : "false"; }

std::string ZeroWhenEmpty(const std::string& text) { return text.empty() ? "0" : text; }

}  // namespace

std::string FloorLayoutFileName(const std::string& name) {
    // The extension is what follows the last '.' of the last path component.
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string ext = name.substr(dot);
        for (char& c : ext)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (ext == kFloorLayoutExtension) return name;
    }
    return name + kFloorLayoutExtension;
}

std::string FloorLayoutText(const FloorLayout& layout) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<floor xmlns=\"0\">\r\n";
    out += "\t<rooms chapter=\"" + std::to_string(layout.Chapter) + "\">\r\n";
    for (int i = 0; i < kGridCells; ++i)
        out += Element(2, "room", layout.RoomValues[i], "The value of room " + std::to_string(i));
    out += "\t</rooms>\r\n\t<specialrooms>\r\n";
    for (int k = 0; k < kRoleCount; ++k) {
        const Role role = static_cast<Role>(k);
        out += Element(2, RoleName(role), std::to_string(RoleCell(layout.Roles, role)), "");
    }
    const SpecialRoomFields& s = layout.Special;
    const std::string values[] = {
        s.Devil,
        s.IAmError,
        Bool(s.AngelRoom),
        Bool(s.XlFloor),
        Bool(s.AltChapter),
        ZeroWhenEmpty(s.AltBoss1),
        ZeroWhenEmpty(s.AltBoss2),
        ZeroWhenEmpty(s.BossId1),
        ZeroWhenEmpty(s.BossId2),
    };
    const char* what[] = {"\"Satan/Angel Room Value\"",
                          "\"I Am Error Room Value\"",
                          "",
                          "",
                          "",
                          "\"Alternative Boss I :\"",
                          "\"Alternative Boss II:\"",
                          "\"Boss I ID:  \"",
                          "\"Boss II ID: \""};
    for (std::size_t i = 0; i < std::size(values); ++i)
        out += Element(2, kFieldNames[i], values[i], what[i]);
    out += "\t</specialrooms>\r\n</floor>\r\n";
    return out;
}

void WriteFloorLayoutFile(const std::string& path, const FloorLayout& layout) {
    std::string text;
    try {
        text = FloorLayoutText(layout);
    } catch (const FloorLayoutError& e) {
        throw FloorLayoutError("Cannot write " + path + ": " + e.what());
    }
    std::string error;
    if (!win::ReplaceFileContents(path, text, &error))
        throw FloorLayoutError(error);  // it names the file
}

}  // namespace floors

namespace floors {
// TEMPORARY until the XML reader lands in base/.
std::optional<LoadedFloorLayout> ReadFloorLayoutText(std::string_view,
                                                     const std::string& fileName) {
    throw FloorLayoutError("Cannot read " + fileName + ": not yet");
}
std::optional<LoadedFloorLayout> ReadFloorLayoutFile(const std::string& path) {
    return ReadFloorLayoutText({}, path);
}
}  // namespace floors
