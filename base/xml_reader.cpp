#include "base/xml_reader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "platform/win/text_excerpt.h"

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

// libxml2's message on one line; it quotes names from the document, which may be long.
std::string OneLine(const char* message) {
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return win::Excerpt(s, 4 * win::kExcerptBytes);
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

// ---- byte-order mark against declaration ----

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The encoding a byte-order mark fixes, and the declared names that agree with it.
struct ByteOrderMark {
    std::string_view mark;
    const char* encoding;
    int unit;  // bytes per code unit
    bool bigEndian;
    std::vector<std::string_view> names;
};

const ByteOrderMark* MarkOf(std::string_view bytes) {
    static const ByteOrderMark kMarks[] = {
        {"\xEF\xBB\xBF", "UTF-8", 1, false, {"UTF-8", "UTF8"}},
        {"\xFF\xFE", "UTF-16 (little-endian)", 2, false, {"UTF-16", "UTF16", "UTF-16LE"}},
        {"\xFE\xFF", "UTF-16 (big-endian)", 2, true, {"UTF-16", "UTF16", "UTF-16BE"}},
    };
    for (const ByteOrderMark& m : kMarks)
        if (bytes.starts_with(m.mark)) return &m;
    return nullptr;
}

// The encoding name of the XML declaration that follows the mark, read in the mark's code
// units; none when there is no declaration or it names no encoding. A declaration too broken
// to read here is left to the parser, which rejects it.
std::optional<std::string> DeclaredEncoding(std::string_view bytes, const ByteOrderMark& mark) {
    // A declaration is short; its ASCII is all that is looked at.
    constexpr std::size_t kMaxDeclaration = 256;
    std::string decl;
    for (std::size_t i = mark.mark.size(); i + mark.unit <= bytes.size(); i += mark.unit) {
        unsigned unit = static_cast<unsigned char>(bytes[i]);
        if (mark.unit == 2) {
            const unsigned second = static_cast<unsigned char>(bytes[i + 1]);
            unit = mark.bigEndian ? (unit << 8 | second) : (second << 8 | unit);
        }
        if (unit == 0 || unit > 0x7F || decl.size() == kMaxDeclaration) break;
        decl += static_cast<char>(unit);
        if (decl.ends_with("?>")) break;
    }
    if (decl.size() < 6 || !decl.starts_with("<?xml") || !IsXmlBlank(decl[5])) return std::nullopt;
    const std::size_t end = decl.find("?>");
    if (end == std::string::npos) return std::nullopt;
    decl.resize(end);
    const std::size_t key = decl.find("encoding");
    if (key == std::string::npos || !IsXmlBlank(decl[key - 1])) return std::nullopt;
    std::size_t i = key + 8;
    while (i < decl.size() && IsXmlBlank(decl[i])) ++i;
    if (i == decl.size() || decl[i] != '=') return std::nullopt;
    ++i;
    while (i < decl.size() && IsXmlBlank(decl[i])) ++i;
    if (i == decl.size() || (decl[i] != '"' && decl[i] != '\'')) return std::nullopt;
    const std::size_t close = decl.find(decl[i], i + 1);
    if (close == std::string::npos) return std::nullopt;
    return decl.substr(i + 1, close - i - 1);
}

// A byte-order mark fixes the encoding, and a declaration that names another one is an error.
// libxml2 would switch to the declared encoding after the mark and read the text wrong
// ("B\xC3\xA9" in UTF-8 read as ISO-8859-1 gives "B\xC3\x83\xC2\xA9") without a word.
void CheckMarkAgainstDeclaration(std::string_view bytes) {
    const ByteOrderMark* mark = MarkOf(bytes);
    if (!mark) return;
    const std::optional<std::string> declared = DeclaredEncoding(bytes, *mark);
    if (!declared) return;
    for (const std::string_view name : mark->names)
        if (SameNoCase(*declared, name)) return;
    throw XmlError(std::string("not well-formed XML: the byte-order mark says ") + mark->encoding +
                   ", the declaration says \"" + *declared + "\"");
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

namespace {

void CheckBeforeParse(std::string_view bytes) {
    InitOnce();
    if (bytes.empty()) throw XmlError("not well-formed XML: the document is empty");
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        throw XmlError("not well-formed XML: the document is too large");
    CheckMarkAgainstDeclaration(bytes);
}

}  // namespace

XmlDocument XmlDocument::Parse(std::string_view bytes) {
    CheckBeforeParse(bytes);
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

// ---- reading child by child ----

namespace {

struct ReaderFree {
    void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
};
struct NodeFree {
    void operator()(xmlNodePtr node) const { xmlFreeNode(node); }
};
struct DocFree {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};

}  // namespace

void StreamXmlChildren(std::string_view bytes, const std::function<bool(XmlNode root)>& root,
                       const std::function<bool(XmlNode child)>& child) {
    CheckBeforeParse(bytes);
    // The options of Parse; the reader frees each part of the tree once it is past it.
    constexpr int kOptions = XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOCDATA |
                             XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;
    ParseState state;
    ErrorScope scope(state);
    const std::unique_ptr<xmlTextReader, ReaderFree> reader(xmlReaderForMemory(
        bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, kOptions));
    if (!reader) throw std::bad_alloc();
    xmlTextReaderSetStructuredErrorHandler(reader.get(), OnError, &state);
    // A private document for the copies handed over: blank text is dropped from a copy, never
    // from the reader's own nodes, which it frees itself.
    const std::unique_ptr<xmlDoc, DocFree> copies(xmlNewDoc(BAD_CAST "1.0"));
    if (!copies) throw std::bad_alloc();
    bool seenRoot = false, wanted = false;
    int ret = xmlTextReaderRead(reader.get());
    while (ret == 1 && !state.failed) {
        const int depth = xmlTextReaderDepth(reader.get());
        const bool element = xmlTextReaderNodeType(reader.get()) == XML_READER_TYPE_ELEMENT;
        if (element && depth == 0 && !seenRoot) {
            seenRoot = true;
            wanted = root(XmlNode(xmlTextReaderCurrentNode(reader.get())));
        } else if (element && depth == 1 && wanted) {
            const xmlNodePtr expanded = xmlTextReaderExpand(reader.get());
            if (!expanded || state.failed) break;
            const std::unique_ptr<xmlNode, NodeFree> copy(
                xmlDocCopyNode(expanded, copies.get(), 1));
            if (!copy) throw std::bad_alloc();
            DropBlankText(copy.get());
            wanted = child(XmlNode(copy.get()));
            ret = xmlTextReaderNext(reader.get());
            continue;
        }
        ret = xmlTextReaderRead(reader.get());
    }
    if (ret != 0 || state.failed) {
        if (state.firstError.empty()) state.firstError = "the document is not well-formed";
        throw XmlError("not well-formed XML: " + state.firstError);
    }
    if (!seenRoot) throw XmlError("not well-formed XML: no document element");
}

}  // namespace quorvane
