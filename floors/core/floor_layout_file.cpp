/*
 * Turns a floor layout into the bytes of a layout file and reads such bytes back into a
 * LoadedFloorLayout. Writing builds the whole text first with FloorLayoutText, refusing any value
 * XmlCanCarry rejects, and only then replaces the file. Reading parses the XML, passes over any
 * root other than floor, and then checks every part of the layout before returning. Every refusal
 * is a FloorLayoutError, and Refuse puts the file name into its message.
 */
#include "floors/core/floor_layout_file.h"

#include <unordered_map>
#include <utility>

#include "base/profile_file.h"
#include "base/xml_reader.h"
#include "base/xml_writing.h"
#include "platform/win/win_paths.h"

namespace floors {

namespace {

// The file's own element names for the 23 special-room entries, in writing order.
constexpr const char* kFieldNames[] = {"devil",    "iamerror", "devisangel", "xlfloor", "altchap",
                                       "altboss1", "altboss2", "bossid1",    "bossid2"};

// One self-closing element, indented by depth tabs, with the value as its escaped value attribute.
// A value XmlCanCarry rejects is refused before anything is added to the text, and the message is
// led by what.
std::string Element(int depth, const char* name, std::string_view value, const std::string& what) {
    if (!XmlCanCarry(value))
        throw FloorLayoutError(what + " holds a character that a floor layout file cannot carry");
    return std::string(depth, '\t') + "<" + name + " value=\"" +
           quorvane::XmlAttributeValue(value) + "\"/>\r\n";
}

const char* Bool(bool on) { return on ? "true" : "false"; }

// An empty boss field is written as "0". A later read gives back the text "0", not an empty one.
std::string ZeroWhenEmpty(const std::string& text) { return text.empty() ? "0" : text; }

}  // namespace

// Only ASCII capitals are lowered. "a.TVKLVL" comes back unchanged and "floor.txt" becomes
// "floor.txt.tvklvl". In "dir.x/floor" the last dot lies before the slash, so the result is
// "dir.x/floor.tvklvl".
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

// Writes the chapter, the room elements for cells 0 to kGridCells-1, and one element per role in
// Role order. The nine fields of kFieldNames follow, and ReadFloorLayoutText reads all of these
// back by name.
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
    // Labels for error messages, paired by index with values. The three flag entries are left
    // blank because "true" and "false" always pass XmlCanCarry.
    const char* what[] = {"\"Satan/Angel Room Value\"",
                          "\"I Am Error Room Value\"",
                          "",
                          "",
                          "",
                          "\"Alternative Boss I :\"",
                          "\"Alternative Boss II:\"",
                          "\"Boss I ID:  \"",
                          "\"Boss II ID: \""};
    // Name, value and label are matched by index, so kFieldNames, values and what must keep the
    // same order.
    for (std::size_t i = 0; i < std::size(values); ++i)
        out += Element(2, kFieldNames[i], values[i], what[i]);
    out += "\t</specialrooms>\r\n</floor>\r\n";
    return out;
}

// The text is built in full before the file is touched, so a refused value leaves the old file as
// it was. The path is then added to the message.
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

// ---- reading ----

namespace {

using quorvane::XmlNode;

// Marked noreturn, so a caller can use it where a value would otherwise have to be returned.
[[noreturn]] void Refuse(const std::string& file, const std::string& why) {
    throw FloorLayoutError("Cannot load the floor layout " + file + ": " + why);
}

// The reader compares element names only, never namespaces: a prefix does not count.
std::string LocalName(const XmlNode& node) {
    // "x:floor" and "floor" give the same name, "floor".
    std::string name = node.Name();
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// The child elements; comments and processing instructions are passed over, text is refused
// (blank text between elements never reaches us).
std::vector<XmlNode> ElementsOf(const XmlNode& node, const std::string& file) {
    std::vector<XmlNode> out;
    // Any node type other than element, comment or processing instruction refuses the file and
    // names the parent element.
    for (const XmlNode child : node.Children()) {
        switch (child.Type()) {
            case quorvane::XmlNodeType::Element:
                out.push_back(child);
                break;
            case quorvane::XmlNodeType::Comment:
            case quorvane::XmlNodeType::ProcessingInstruction:
                break;
            default:
                Refuse(file, "line " + std::to_string(child.Line()) + " holds text inside <" +
                                 LocalName(node) + ">");
        }
    }
    return out;
}

// A missing attribute is refused. A present but empty attribute is returned as an empty text.
std::string Value(const XmlNode& element, const char* attribute, const std::string& file) {
    const std::optional<std::string> v = element.Attribute(attribute);
    if (!v)
        Refuse(file, "<" + LocalName(element) + "> on line " + std::to_string(element.Line()) +
                         " has no " + attribute);
    return *v;
}

// A room value, no longer than the editor and the movie's values take it.
std::string RoomValue(const XmlNode& element, const std::string& file) {
    // A value of kMaxRoomValueBytes bytes passes; one byte more refuses the file.
    std::string v = Value(element, "value", file);
    if (v.size() > kMaxRoomValueBytes)
        Refuse(file, "the value of <" + LocalName(element) + "> on line " +
                         std::to_string(element.Line()) + " is " + std::to_string(v.size()) +
                         " bytes long; a room value is at most " +
                         std::to_string(kMaxRoomValueBytes));
    return v;
}

std::int32_t WholeNumber(const XmlNode& element, const char* attribute, const std::string& file) {
    const std::string text = Value(element, attribute, file);
    // Any text ParseInteger does not accept refuses the file and quotes the text.
    const std::optional<int> n = quorvane::ParseInteger(text);
    if (!n)
        Refuse(file, "the " + std::string(attribute) + " of <" + LocalName(element) + "> on line " +
                         std::to_string(element.Line()) + ", \"" + text +
                         "\", is not a whole number");
    return *n;
}

}  // namespace

// The parse step turns an XmlError into a FloorLayoutError. The root check comes before any other
// check, so an XML file of another kind gives nullopt instead of an error.
std::optional<LoadedFloorLayout> ReadFloorLayoutText(std::string_view bytes,
                                                     const std::string& fileName) {
    std::optional<quorvane::XmlDocument> doc;
    try {
        doc.emplace(quorvane::XmlDocument::Parse(bytes));
    } catch (const quorvane::XmlError& e) {
        Refuse(fileName, e.what());
    }
    const XmlNode root = doc->Root();
    if (LocalName(root) != "floor") return std::nullopt;  // not a layout: ignored

    const std::vector<XmlNode> parts = ElementsOf(root, fileName);
    // Exactly two child elements are accepted, in this order. Any third element, even an unknown
    // one, refuses the file.
    if (parts.size() != 2 || LocalName(parts[0]) != "rooms" ||
        LocalName(parts[1]) != "specialrooms")
        Refuse(fileName, "<floor> must hold <rooms> and then <specialrooms>");

    LoadedFloorLayout out;
    const XmlNode rooms = parts[0];
    out.Chapter = WholeNumber(rooms, "chapter", fileName);
    const std::vector<XmlNode> cells = ElementsOf(rooms, fileName);
    // Fewer room elements than kGridCells are accepted, and RoomValues then holds only that many;
    // more are refused before any is read.
    if (cells.size() > static_cast<std::size_t>(kGridCells))
        Refuse(fileName, "it holds " + std::to_string(cells.size()) + " rooms, more than the " +
                             std::to_string(kGridCells) + " of a floor");
    for (const XmlNode& cell : cells) {
        if (LocalName(cell) != "room")
            Refuse(fileName, "<" + LocalName(cell) + "> on line " + std::to_string(cell.Line()) +
                                 " is no <room>");
        out.RoomValues.push_back(RoomValue(cell, fileName));
    }

    // The special rooms by name, each at most once. A file may hold any number of elements
    // the reader does not know, so the names go into a hash table, not a list searched for each.
    std::unordered_map<std::string, XmlNode> named;
    // A name seen twice is refused even when the reader does not know it. Names it does not know
    // are stored but never looked up.
    for (const XmlNode& e : ElementsOf(parts[1], fileName)) {
        std::string name = LocalName(e);
        if (named.contains(name)) Refuse(fileName, "it holds <" + name + "> twice");
        named.emplace(std::move(name), e);
    }
    // An absent name gives an empty XmlNode, which tests false. need turns that into a refusal.
    auto find = [&](const std::string& name) -> XmlNode {
        const auto it = named.find(name);
        return it == named.end() ? XmlNode() : it->second;
    };
    auto need = [&](const char* name) {
        const XmlNode e = find(name);
        if (!e) Refuse(fileName, "<specialrooms> has no <" + std::string(name) + ">");
        return e;
    };

    for (int k = 0; k < kRoleCount; ++k) {
        const Role role = static_cast<Role>(k);
        // Any whole number: the editor keeps a cell off the grid (the map draws it nowhere,
        // Apply sends a negative one as none) and writes it back as it came.
        RoleCell(out.Roles, role) = WholeNumber(need(RoleName(role)), "value", fileName);
    }
    out.Devil = RoomValue(need("devil"), fileName);
    out.IAmError = RoomValue(need("iamerror"), fileName);
    // Only the exact text "true" turns a flag on; "True" or "1" reads as off.
    out.AngelRoom = Value(need("devisangel"), "value", fileName) == "true";
    out.XlFloor = Value(need("xlfloor"), "value", fileName) == "true";
    // Files from before the boss fields end here.
    out.HasAltBoss = static_cast<bool>(find("altboss1"));
    if (out.HasAltBoss) {
        out.AltChapter = Value(need("altchap"), "value", fileName) == "true";
        out.AltBoss1 = Value(need("altboss1"), "value", fileName);
        out.AltBoss2 = Value(need("altboss2"), "value", fileName);
        out.BossId1 = Value(need("bossid1"), "value", fileName);
        out.BossId2 = Value(need("bossid2"), "value", fileName);
    }
    return out;
}

std::optional<LoadedFloorLayout> ReadFloorLayoutFile(const std::string& path) {
    std::string bytes, error;
    bool truncated = false;
    // At most kMaxFloorLayoutBytes are read. A cut-short read is refused, 1 << 20 bytes being
    // reported as 1024 KB, so only whole files are parsed.
    if (!win::ReadFileHead(path, kMaxFloorLayoutBytes, bytes, &truncated, &error))
        throw FloorLayoutError(error);  // it names the file
    if (truncated)
        Refuse(path, "it is larger than " + std::to_string(kMaxFloorLayoutBytes >> 10) + " KB");
    return ReadFloorLayoutText(bytes, path);
}

}  // namespace floors
