#pragma once
// The one XML reader of the program, over libxml2. Every XML text the host reads (cheat files,
// challenge, pool and floor-layout files, the movie's requests and replies) goes through it:
// - strict: a text that is not well-formed fails, nothing is repaired or skipped;
// - the declared encoding is honoured (UTF-8 without a declaration or byte-order mark;
//   UTF-16 by its byte-order mark; windows-1252, ISO-8859-1 and the others libxml2 knows by
//   the declaration); bytes invalid in it fail the text, and so does a declaration that names
//   another encoding than the byte-order mark does;
// - entities declared in the document's own DTD are expanded, within libxml2's limits against
//   expansion blow-ups; nothing is ever loaded from outside (no network, no external entity,
//   no external DTD), so a reference to such an entity fails like an undefined one;
// - node order is document order; text nodes of blanks only are dropped, as the platform's
//   DOM drops them, so children by position are the same however a file is indented.
// Text comes out as UTF-8.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct _xmlNode;
struct _xmlDoc;

namespace quorvane {

// The most attributes one element of the program's files may carry. The formats use at most
// four (a cheat file's TARGET, a challenge's root with its namespace); libxml2 2.9 checks each
// attribute against every earlier one of its element, so the count is bounded before it sees
// the text.
inline constexpr std::size_t kMaxXmlAttributes = 64;

// What a reader takes of one text, checked in one linear pass before libxml2 sees it.
struct XmlLimits {
    // Attributes written on one element. The document type declaration counts against the
    // same bound: the attributes its declarations may add to elements (defaults, and the tags
    // its entities hold), reckoned from the characters they are written with.
    std::size_t maxAttributes = kMaxXmlAttributes;
    // Start tags written in the text (those that entities expand to come on top, within
    // libxml2's limits on expansion).
    std::size_t maxElements = static_cast<std::size_t>(-1);
    // Elements in one child of the document element, itself included: what the streamed
    // reader holds at once.
    std::size_t maxElementsPerChild = static_cast<std::size_t>(-1);
};

// An XML text the reader rejects, or an element missing from it.
class XmlError : public std::runtime_error {
  public:
    explicit XmlError(const std::string& message) : std::runtime_error(message) {}
};

class XmlNodeRange;

enum class XmlNodeType { Element, Text, Comment, ProcessingInstruction, Other };

// A node of a loaded XmlDocument; valid while the document lives. The empty node (false in a
// test) stands for "no such node": its name and text are empty and it has no children.
class XmlNode {
  public:
    XmlNode() = default;
    explicit XmlNode(_xmlNode* node) : node_(node) {}

    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const XmlNode& other) const = default;

    XmlNodeType Type() const;
    bool IsElement() const;
    bool IsText() const;

    // The element's name as written, prefix included ("number", "x:item"); namespaces are
    // not resolved. The target of a processing instruction; empty for other nodes.
    std::string Name() const;
    // A text node's text; for an element, its own text children joined, nested elements left
    // out; a comment's text; empty for other nodes.
    std::string Text() const;
    // An attribute of an element by its name as written (case-sensitive); none when the
    // element has no such attribute. Namespace declarations are not attributes.
    std::optional<std::string> Attribute(std::string_view name) const;
    // Every attribute as (name, value), in document order.
    std::vector<std::pair<std::string, std::string>> Attributes() const;

    XmlNode Parent() const;
    XmlNode FirstChild() const;
    XmlNode NextSibling() const;
    XmlNode FirstChildElement() const;
    XmlNode NextSiblingElement() const;

    // Child `index` (from 0) among all children, or among the child elements only; the empty
    // node when there are fewer.
    XmlNode ChildAt(std::size_t index) const;
    XmlNode ChildElementAt(std::size_t index) const;
    std::size_t ChildCount() const;

    // The line the node starts on, from 1; 0 when unknown. For messages.
    long Line() const;
    // The node's own markup: its tags and content, serialised again as UTF-8.
    std::string Markup() const;

    // The children in document order, for range-for: all of them, or the elements only.
    XmlNodeRange Children() const;
    XmlNodeRange ChildElements() const;

  private:
    _xmlNode* node_ = nullptr;
};

class XmlNodeRange {
  public:
    class iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = XmlNode;
        using difference_type = std::ptrdiff_t;
        using pointer = const XmlNode*;
        using reference = XmlNode;
        iterator() = default;
        iterator(XmlNode node, bool elementsOnly) : node_(node), elementsOnly_(elementsOnly) {}
        XmlNode operator*() const { return node_; }
        iterator& operator++() {
            node_ = elementsOnly_ ? node_.NextSiblingElement() : node_.NextSibling();
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator& other) const { return node_ == other.node_; }

      private:
        XmlNode node_;
        bool elementsOnly_ = false;
    };
    XmlNodeRange(XmlNode first, bool elementsOnly) : first_(first), elementsOnly_(elementsOnly) {}
    iterator begin() const { return {first_, elementsOnly_}; }
    iterator end() const { return {XmlNode(), elementsOnly_}; }

  private:
    XmlNode first_;
    bool elementsOnly_;
};

inline XmlNodeRange XmlNode::Children() const { return {FirstChild(), false}; }
inline XmlNodeRange XmlNode::ChildElements() const { return {FirstChildElement(), true}; }

// Steps from a node to its next sibling taken on this thread so far, by NextSibling,
// NextSiblingElement and all that walks with them (ranges, ChildAt). Tests read it to show
// that a walk over n children takes n steps, not n * n / 2.
std::uint64_t XmlSiblingSteps();

// A loaded document; move-only.
class XmlDocument {
  public:
    // Reads the bytes as one XML document. Raises XmlError, saying where and why, for anything
    // that is not a well-formed document (see above; a NUL character anywhere is not), or that
    // goes past the limits.
    static XmlDocument Parse(std::string_view bytes, const XmlLimits& limits = {});

    XmlDocument(XmlDocument&&) noexcept = default;
    XmlDocument& operator=(XmlDocument&&) noexcept = default;
    ~XmlDocument();

    // The document element: there is always exactly one.
    XmlNode Root() const { return root_; }

  private:
    struct Free {
        void operator()(_xmlDoc* doc) const;
    };
    XmlDocument(_xmlDoc* doc, XmlNode root) : doc_(doc), root_(root) {}
    std::unique_ptr<_xmlDoc, Free> doc_;
    XmlNode root_;
};

// Reads the bytes as one XML document by the same rules as XmlDocument::Parse, without keeping
// more of its tree than one child of the document element at a time, so that a long list costs
// no more memory than its longest entry. `root` gets the document element (its name and
// attributes; no children yet) and says whether its children are wanted; `child` gets each
// child element of it in turn, with its whole subtree, blank text dropped as Parse drops it
// (valid during the call), and says whether more are wanted. What is not wanted is read and
// checked all the same. Raises XmlError as Parse does, also after some children were handed
// over; an exception from a callback leaves at once.
// Its verdict on a text is Parse's: it refuses the texts Parse refuses, and only those.
// `other`, when given, is called for each wanted child of the document element that is no
// element but that Parse keeps (text, a comment, a processing instruction), without it.
void StreamXmlChildren(std::string_view bytes, const std::function<bool(XmlNode root)>& root,
                       const std::function<bool(XmlNode child)>& child,
                       const XmlLimits& limits = {}, const std::function<void()>& other = {});

}  // namespace quorvane
