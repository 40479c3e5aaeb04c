#pragma once
// Writing the host's own XML files (challenges, pools, floor layouts): a declaration, one
// element a line, one TAB per level. The files are small and flat, so they are written as text
// rather than through a document object.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane {

// Character data: "&", "<", ">" escaped, CR kept as "&#13;" (a reader would turn a raw one
// into LF). Characters XML 1.0 cannot hold at all (C0 controls other than TAB, LF and CR,
// U+FFFE, U+FFFF) are left out, so the file can always be read back.
std::string XmlCharacterData(std::string_view text);
// An attribute value: as character data, plus '"', and TAB, LF and CR as character
// references so that attribute normalisation keeps them.
std::string XmlAttributeValue(std::string_view text);

using XmlAttributes = std::vector<std::pair<std::string, std::string>>;

class XmlLines {
  public:
    // Starts with the declaration of version "1.0" and encoding "UTF-8".
    XmlLines();

    // <name a="v" ...> on its own line; children follow until Close.
    void Open(std::string_view name, const XmlAttributes& attributes = {});
    void Close();
    // <name a="v" .../>
    void Empty(std::string_view name, const XmlAttributes& attributes = {});
    // <name>text</name>, or <name/> for empty text.
    void Text(std::string_view name, std::string_view text);
    // An element that may or may not get children: written empty when none came.
    void OpenOrEmpty(std::string_view name, const XmlAttributes& attributes, bool hasChildren) {
        if (hasChildren)
            Open(name, attributes);
        else
            Empty(name, attributes);
    }

    // The whole document; every element must be closed.
    std::string Finish();

  private:
    void StartTag(std::string_view name, const XmlAttributes& attributes);

    std::string out_;
    std::vector<std::string> open_;
};

// The name a save dialog's choice is written under: unchanged when its extension, in lower
// case, is `extension` (".tovk"), else with the extension appended to the whole name.
std::string WithExtension(const std::string& chosen, std::string_view extension);

}  // namespace quorvane
