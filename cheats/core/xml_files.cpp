#include "cheats/core/xml_files.h"

#include "platform/win/win_paths.h"

namespace cheats {

using quorvane::XmlError;

std::string ReadXmlFileBytes(const std::string& path) {
    std::string bytes;
    bool truncated = false;
    std::string error;
    if (!win::ReadFileHead(path, kMaxXmlFileBytes, bytes, &truncated, &error))
        throw XmlError(error.empty() ? "Cannot read " + path : error);
    if (truncated)
        throw XmlError("Cannot read " + path + ": the file is larger than " +
                       std::to_string(kMaxXmlFileBytes >> 20) + " MB");
    return bytes;
}

quorvane::XmlDocument ParseXmlFile(std::string_view bytes, const std::string& name) {
    try {
        return quorvane::XmlDocument::Parse(bytes);
    } catch (const XmlError& e) {
        throw XmlError("Error in " + name + ": " + e.what());
    }
}

std::string XmlFileMessage(const std::string& name, const quorvane::XmlNode& node,
                           const std::string& what) {
    std::string out = "Error in " + name;
    if (const long line = node ? node.Line() : 0; line > 0) out += ", line " + std::to_string(line);
    return out + ": " + what;
}

}  // namespace cheats
