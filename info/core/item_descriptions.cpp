/*
 * Builds the two item-description messages from a description file. The file is read only up to
 * kMaxDescriptionBytes, and it is rejected if longer. The document element's first two child
 * elements are each turned into one message, taking their element and text children as markup.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include "base/xml_reader.h"
#include "info/core/item_info.h"
#include "platform/win/win_paths.h"

namespace info {
namespace {

// The set's descriptions in document order, each as its own markup. Comments and processing
// instructions are notes in the file, not descriptions.
std::vector<std::string> Descriptions(quorvane::XmlNode set) {
    std::vector<std::string> out;
    for (const quorvane::XmlNode node : set.Children())
        if (node.IsElement() || node.IsText()) out.push_back(node.Markup());
    return out;
}

}  // namespace

void ReadItemDescriptions(const std::string& path, std::string& original, std::string& fixed) {
    std::string bytes;
    bool truncated = false;
    std::string error;
    if (!win::ReadFileHead(win::NativePath(path), kMaxDescriptionBytes, bytes, &truncated, &error))
        throw std::runtime_error(error);
    // A truncated read means the file passed the size bound, so it is refused rather than parsed
    // in part.
    if (truncated) throw std::runtime_error(path + " is too large");
    const quorvane::XmlDocument doc = quorvane::XmlDocument::Parse(bytes);
    const quorvane::XmlNode root = doc.Root();
    const quorvane::XmlNode first = root.ChildElementAt(0);
    if (!first) throw quorvane::XmlError(path + ": the document element has no child");
    // This is filled before the second child is checked, so it keeps its value when only that
    // child is missing.
    original = ItemInfoMessage(Descriptions(first));
    const quorvane::XmlNode second = root.ChildElementAt(1);
    if (!second) throw quorvane::XmlError(path + ": the document element has one child only");
    fixed = ItemInfoMessage(Descriptions(second));
}

}  // namespace info
