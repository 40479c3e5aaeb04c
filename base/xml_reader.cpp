#include "base/xml_reader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace quorvane {

namespace {

// What went wrong during one parse on this thread; the first error is the one reported.
struct ParseState {
    std::string firstError;
    bool failed = false;
};

thread_local ParseState* tCurrent = nullptr;
thread_local std::uint64_t tSiblingSteps = 0;

void Fail(ParseState& state, std::string message) {
    if (state.failed) return;
    state.failed = true;
    state.firstError = std::move(message);
}

// libxml2's message on one line.
std::string OneLine(const char* message) {
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

void OnError(void* data, xmlErrorPtr error) {
    auto* state = static_cast<ParseState*>(data);
    if (!state || !error) return;
    // Warnings are left alone (a relative namespace name such as xmlns="0" gives one), except
    // an entity that is declared nowhere we may look: its text would silently go missing.
    const bool undeclaredEntity = error->code == XML_WAR_UNDECLARED_ENTITY;
    if (error->level < XML_ERR_ERROR && !undeclaredEntity) return;
    std::string where;
    if (error->line > 0) {
        where = "line " + std::to_string(error->line);
        if (error->int2 > 0) where += ", column " + std::to_string(error->int2);
        where += ": ";
    }
    Fail(*state, where + OneLine(error->message));
}

// Nothing is loaded from outside, whatever the document asks for; NONET alone would still
// let file names through.
xmlParserInputPtr RefuseExternal(const char* url, const char*, xmlParserCtxtPtr) {
    if (tCurrent)
        Fail(*tCurrent, std::string("refused to load the external entity or DTD \"") +
                            (url ? url : "") + "\"");
    return nullptr;
}

void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(RefuseExternal);
    });
}

struct CtxtFree {
    void operator()(xmlParserCtxtPtr ctxt) const { xmlFreeParserCtxt(ctxt); }
};

// One context per thread, reset by every read: creating one costs more than reading a small
// request. Its dictionary keeps every name and short text it has seen, so it is renewed once
// that grows (documents hold their own reference to it).
constexpr std::size_t kMaxDictEntries = 20000;

xmlParserCtxtPtr ThreadContext() {
    thread_local std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt;
    if (ctxt && ctxt->dict && static_cast<std::size_t>(xmlDictSize(ctxt->dict)) > kMaxDictEntries)
        ctxt.reset();
    if (!ctxt) ctxt.reset(xmlNewParserCtxt());
    return ctxt.get();
}

// Installs the error sink for this thread for the length of one parse.
class ErrorScope {
  public:
    explicit ErrorScope(ParseState& state)
        : oldHandler_(xmlStructuredError), oldData_(xmlStructuredErrorContext) {
        xmlSetStructuredErrorFunc(&state, OnError);
        tCurrent = &state;
    }
    ~ErrorScope() {
        tCurrent = nullptr;
        xmlSetStructuredErrorFunc(oldData_, oldHandler_);
    }
    ErrorScope(const ErrorScope&) = delete;
    ErrorScope& operator=(const ErrorScope&) = delete;

  private:
    xmlStructuredErrorFunc oldHandler_;
    void* oldData_;
};

bool IsBlankText(const xmlChar* s) {
    if (!s) return true;
    for (; *s; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') return false;
    return true;
}

// Drops the text nodes of blanks only between other nodes, without recursion (a deep document
// cannot use up the stack here).
void DropBlankText(xmlNodePtr root) {
    xmlNodePtr node = root->children;
    while (node) {
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        // A leaf: on to the next node in document order, climbing out of finished elements.
        for (;;) {
            xmlNodePtr next = node->next;
            xmlNodePtr parent = node->parent;
            // A blank text that is all its element holds is the element's value
            // (`<string>   </string>` is three spaces), as libxml2 keeps it too.
            const bool onlyChild = node->prev == nullptr && next == nullptr;
            if (node->type == XML_TEXT_NODE && !onlyChild && IsBlankText(node->content)) {
                xmlUnlinkNode(node);
                xmlFreeNode(node);
            }
            if (next) {
                node = next;
                break;
            }
            if (parent == root || !parent) return;
            node = parent;
        }
    }
}

bool Shown(const xmlNode* n) {
    switch (n->type) {
        case XML_ELEMENT_NODE:
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
            return true;
        default:
            return false;
    }
}

xmlNodePtr FirstShown(xmlNodePtr n) {
    while (n && !Shown(n)) n = n->next;
    return n;
}

xmlNodePtr FirstElement(xmlNodePtr n) {
    while (n && n->type != XML_ELEMENT_NODE) n = n->next;
    return n;
}

std::string QualifiedName(const xmlNode* n) {
    const char* local = reinterpret_cast<const char*>(n->name);
    if (!local) return {};
    if (n->ns && n->ns->prefix) {
        std::string name = reinterpret_cast<const char*>(n->ns->prefix);
        name += ':';
        name += local;
        return name;
    }
    return local;
}

std::string ListText(const xmlNode* first) {
    std::string text;
    for (const xmlNode* c = first; c; c = c->next)
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
            text += reinterpret_cast<const char*>(c->content);
    return text;
}

}  // namespace

// ---- XmlNode ----

XmlNodeType XmlNode::Type() const {
    if (!node_) return XmlNodeType::Other;
    switch (node_->type) {
        case XML_ELEMENT_NODE:
            return XmlNodeType::Element;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            return XmlNodeType::Text;
        case XML_COMMENT_NODE:
            return XmlNodeType::Comment;
        case XML_PI_NODE:
            return XmlNodeType::ProcessingInstruction;
        default:
            return XmlNodeType::Other;
    }
}

bool XmlNode::IsElement() const { return node_ && node_->type == XML_ELEMENT_NODE; }

bool XmlNode::IsText() const { return Type() == XmlNodeType::Text; }

std::string XmlNode::Name() const {
    if (!node_) return {};
    if (node_->type == XML_ELEMENT_NODE) return QualifiedName(node_);
    if (node_->type == XML_PI_NODE && node_->name)
        return reinterpret_cast<const char*>(node_->name);
    return {};
}

std::string XmlNode::Text() const {
    if (!node_) return {};
    switch (node_->type) {
        case XML_ELEMENT_NODE:
            return ListText(node_->children);
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
            return node_->content ? reinterpret_cast<const char*>(node_->content) : "";
        default:
            return {};
    }
}

std::optional<std::string> XmlNode::Attribute(std::string_view name) const {
    if (!IsElement()) return std::nullopt;
    for (const xmlAttr* a = node_->properties; a; a = a->next) {
        if (QualifiedName(reinterpret_cast<const xmlNode*>(a)) == name)
            return ListText(a->children);
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> XmlNode::Attributes() const {
    std::vector<std::pair<std::string, std::string>> out;
    if (!IsElement()) return out;
    for (const xmlAttr* a = node_->properties; a; a = a->next)
        out.emplace_back(QualifiedName(reinterpret_cast<const xmlNode*>(a)), ListText(a->children));
    return out;
}

XmlNode XmlNode::Parent() const {
    if (!node_ || !node_->parent || node_->parent->type != XML_ELEMENT_NODE) return {};
    return XmlNode(node_->parent);
}

XmlNode XmlNode::FirstChild() const {
    if (!node_ || node_->type != XML_ELEMENT_NODE) return {};
    return XmlNode(FirstShown(node_->children));
}

XmlNode XmlNode::NextSibling() const {
    if (!node_ || !node_->parent || node_->parent->type != XML_ELEMENT_NODE) return {};
    ++tSiblingSteps;
    return XmlNode(FirstShown(node_->next));
}

XmlNode XmlNode::FirstChildElement() const {
    if (!node_ || node_->type != XML_ELEMENT_NODE) return {};
    return XmlNode(FirstElement(node_->children));
}

XmlNode XmlNode::NextSiblingElement() const {
    if (!node_ || !node_->parent || node_->parent->type != XML_ELEMENT_NODE) return {};
    ++tSiblingSteps;
    return XmlNode(FirstElement(node_->next));
}

XmlNode XmlNode::ChildAt(std::size_t index) const {
    for (XmlNode c : Children())
        if (index-- == 0) return c;
    return {};
}

XmlNode XmlNode::ChildElementAt(std::size_t index) const {
    for (XmlNode c : ChildElements())
        if (index-- == 0) return c;
    return {};
}

std::size_t XmlNode::ChildCount() const {
    std::size_t count = 0;
    for (XmlNode c : Children()) {
        (void)c;
        ++count;
    }
    return count;
}

std::uint64_t XmlSiblingSteps() { return tSiblingSteps; }

long XmlNode::Line() const { return node_ ? xmlGetLineNo(node_) : 0; }

std::string XmlNode::Markup() const {
    if (!node_) return {};
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer) throw std::bad_alloc();
    xmlNodeDump(buffer, node_->doc, node_, 0, 0);
    std::string out(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                    static_cast<std::size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return out;
}

// ---- XmlDocument ----

void XmlDocument::Free::operator()(_xmlDoc* doc) const { xmlFreeDoc(doc); }

XmlDocument::~XmlDocument() = default;

XmlDocument XmlDocument::Parse(std::string_view bytes) {
    InitOnce();
    if (bytes.empty()) throw XmlError("not well-formed XML: the document is empty");
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        throw XmlError("not well-formed XML: the document is too large");
    xmlParserCtxtPtr ctxt = ThreadContext();
    if (!ctxt) throw std::bad_alloc();

    // Entities are substituted (NOENT); external ones cannot load (NONET and RefuseExternal);
    // no DTD is loaded or validated against; HUGE stays off, so libxml2's limits on depth,
    // text size and entity amplification hold. CDATA sections are plain text. NOBLANKS drops
    // most blank text while parsing (DropBlankText the rest) and COMPACT keeps short texts in
    // their node: both save allocations, and the tree is only ever read (and pruned) after.
    constexpr int kOptions = XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOCDATA |
                             XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;
    ParseState state;
    xmlDocPtr doc = nullptr;
    {
        ErrorScope scope(state);
        doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                nullptr, kOptions);
    }
    std::unique_ptr<_xmlDoc, Free> owned(doc);
    const bool wellFormed = ctxt->wellFormed != 0;
    if (!owned || !wellFormed || state.failed) {
        if (state.firstError.empty()) state.firstError = "the document is not well-formed";
        throw XmlError("not well-formed XML: " + state.firstError);
    }
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root) throw XmlError("not well-formed XML: no document element");
    DropBlankText(root);
    return XmlDocument(owned.release(), XmlNode(root));
}

}  // namespace quorvane
