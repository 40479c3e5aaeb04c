#pragma once
// The few XML reads the layout reader needs, over libxml2: strict well-formedness, the
// declared encoding, nothing loaded from outside (no network, no external entities or DTDs).
// Text comes out as UTF-8.

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;
struct _xmlDoc;

namespace floors::layout_xml {

class XmlError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class XmlNodeType { Element, Text, Comment, ProcessingInstruction, Other };

class XmlNode {
  public:
    XmlNode() = default;
    explicit XmlNode(_xmlNode* node) : node_(node) {}
    explicit operator bool() const { return node_ != nullptr; }

    XmlNodeType Type() const;
    // As written, prefix included.
    std::string Name() const;
    // A text node's text.
    std::string Text() const;
    // An attribute without a namespace; namespace declarations are not attributes.
    std::optional<std::string> Attribute(const char* name) const;
    long Line() const;
    // In document order; text nodes of blanks only are left out.
    std::vector<XmlNode> Children() const;

  private:
    _xmlNode* node_ = nullptr;
};

class XmlDocument {
  public:
    // XmlError, saying where and why, for anything that is not one well-formed document.
    static XmlDocument Parse(std::string_view bytes);
    XmlNode Root() const { return root_; }

  private:
    struct Free {
        void operator()(_xmlDoc* doc) const;
    };
    XmlDocument(_xmlDoc* doc, XmlNode root) : doc_(doc), root_(root) {}
    std::unique_ptr<_xmlDoc, Free> doc_;
    XmlNode root_;
};

}  // namespace floors::layout_xml
