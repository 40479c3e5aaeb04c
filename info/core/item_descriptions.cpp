#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/movie_bridge.h"
#include "info/core/item_info.h"
#include "platform/win/win_paths.h"

namespace info {
namespace {

// A description file is a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxDescriptionBytes = 8u << 20;

// The set's descriptions in document order, each as its own markup. Comments and processing
// instructions are notes in the file, not descriptions.
std::vector<std::string> Descriptions(pugi::xml_node set) {
    std::vector<std::string> out;
    for (const pugi::xml_node node : set.children()) {
        if (node.type() != pugi::node_element && node.type() != pugi::node_pcdata &&
            node.type() != pugi::node_cdata)
            continue;
        std::ostringstream markup;
        node.print(markup, "", pugi::format_raw);
        out.push_back(markup.str());
    }
    return out;
}

pugi::xml_node ChildElement(pugi::xml_node node, int index) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && index-- == 0) return child;
    return {};
}

}  // namespace

void ReadItemDescriptions(const std::string& path, std::string& original, std::string& fixed) {
    std::string bytes;
    bool truncated = false;
    std::string error;
    if (!win::ReadFileHead(win::NativePath(path), kMaxDescriptionBytes, bytes, &truncated, &error))
        throw std::runtime_error(error);
    if (truncated) throw std::runtime_error(path + " is too large");
    const quorvane::XmlRequest doc(bytes);
    const pugi::xml_node root = doc.DocumentElement();
    const pugi::xml_node first = ChildElement(root, 0);
    if (!first) throw quorvane::XmlError(path + ": the document element has no child");
    original = ItemInfoMessage(Descriptions(first));
    const pugi::xml_node second = ChildElement(root, 1);
    if (!second) throw quorvane::XmlError(path + ": the document element has one child only");
    fixed = ItemInfoMessage(Descriptions(second));
}

}  // namespace info
