#include "base/xml_reader.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <array>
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

// libxml2 refuses a text longer than this when it comes in pieces (as the streamed reader
// takes it, or around a reference) and takes it when it comes whole: the readers refuse it
// either way, so that a text's verdict does not hang on how it was cut.
void CheckTextLength(const xmlChar* text, long line) {
    if (text && std::strlen(reinterpret_cast<const char*>(text)) > XML_MAX_TEXT_LENGTH)
        throw XmlError("not well-formed XML: line " + std::to_string(line) +
                       ": a text longer than " + std::to_string(XML_MAX_TEXT_LENGTH) + " bytes");
}

// Drops the text nodes of blanks only between other nodes, without recursion (a deep document
// cannot use up the stack here), and checks the length of the others.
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
            } else if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                CheckTextLength(node->content, xmlGetLineNo(node));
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

// ---- the linear pass before libxml2 ----

// How libxml2 will take the raw bytes, as it tells the encoding from the first four: the
// width of a code unit and where its bytes go, most significant first. Only ASCII matters
// here; the declared encodings libxml2 switches to after that keep ASCII where it was.
struct CodeUnits {
    std::size_t start = 0;  // after a byte-order mark
    std::size_t width = 1;
    std::size_t order[4] = {0, 1, 2, 3};
    bool ebcdic = false;
};

CodeUnits UnitsOf(std::string_view b) {
    auto is = [&](std::string_view head) { return b.starts_with(head); };
    using namespace std::string_view_literals;
    CodeUnits u;
    if (is("\x00\x00\x00\x3C"sv))
        u = {0, 4, {0, 1, 2, 3}, false};
    else if (is("\x3C\x00\x00\x00"sv))
        u = {0, 4, {3, 2, 1, 0}, false};
    else if (is("\x00\x00\x3C\x00"sv))
        u = {0, 4, {1, 0, 3, 2}, false};
    else if (is("\x00\x3C\x00\x00"sv))
        u = {0, 4, {2, 3, 0, 1}, false};
    else if (is("\x4C\x6F\xA7\x94"sv))
        u.ebcdic = true;
    else if (is("\x00\x3C\x00\x3F"sv))
        u = {0, 2, {0, 1}, false};
    else if (is("\x3C\x00\x3F\x00"sv))
        u = {0, 2, {1, 0}, false};
    else if (is("\xEF\xBB\xBF"sv))
        u.start = 3;
    else if (is("\xFE\xFF"sv))
        u = {2, 2, {0, 1}, false};
    else if (is("\xFF\xFE"sv))
        u = {2, 2, {1, 0}, false};
    return u;
}

// The EBCDIC code points of the ASCII the pass looks at (code pages 037 and 1047; the brackets
// differ between them, so both are taken).
const std::array<char, 256>& EbcdicToAscii() {
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        t[0x00] = 0;
        for (int i = 1; i < 256; ++i) t[static_cast<std::size_t>(i)] = 'x';
        const char* const letters[][2] = {
            {"\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9", "ABCDEFGHI"},
            {"\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9", "JKLMNOPQR"},
            {"\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9", "STUVWXYZ"},
            {"\x4C\x6E\x7E\x7F\x7D\x5A\x6F\x61\x60\x7B\x6C\x25\x15\x40\xBA\xAD\xBB\xBD",
             "<>=\"'!?/-#%\n\n [[]]"},
        };
        for (const auto& row : letters)
            for (std::size_t i = 0; row[0][i]; ++i)
                t[static_cast<unsigned char>(row[0][i])] = row[1][i];
        return t;
    }();
    return table;
}

bool NameStart(std::uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

// The code units of a text as the pass reads them: unit i, and the first unit c from i on
// (n when none), which in one-byte text is a memchr.
template <typename Unit>
struct UnitText {
    std::size_t n;
    Unit unit;
    std::uint32_t operator()(std::size_t i) const { return unit(i); }
    std::size_t Find(std::uint32_t c, std::size_t from) const {
        for (; from < n; ++from)
            if (unit(from) == c) return from;
        return n;
    }
};

struct ByteText {
    std::string_view b;
    std::size_t n;
    std::uint32_t operator()(std::size_t i) const { return static_cast<unsigned char>(b[i]); }
    std::size_t Find(std::uint32_t c, std::size_t from) const {
        if (from >= n) return n;
        const void* hit = std::memchr(b.data() + from, static_cast<int>(c), n - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - b.data()) : n;
    }
};

// Counts, in one pass, what libxml2 would spend more than linear time on, and finds NUL
// characters, which XML does not allow and at which libxml2 stops reading: the junk after one
// would pass unseen. Lines are counted only for a message.
template <typename Text>
void ScanMarkup(const Text& at, const XmlLimits& limits) {
    const std::size_t n = at.n;
    std::size_t i = 0;
    std::size_t elements = 0;
    std::size_t depth = 0;        // of open elements
    std::size_t inChild = 0;      // elements in the current child of the document element
    std::size_t declared = 0;     // attributes the document type declaration may add
    std::size_t mostLiteral = 0;  // the most any one literal of it may add
    auto where = [&](std::size_t upTo) {
        std::size_t line = 1;
        for (std::size_t j = at.Find('\n', 0); j < upTo; j = at.Find('\n', j + 1)) ++line;
        return "line " + std::to_string(line) + ": ";
    };
    if (const std::size_t nul = at.Find(0, 0); nul < n)
        throw XmlError("not well-formed XML: " + where(nul) +
                       "a NUL character, which XML does not allow");
    auto fail = [&](const std::string& what) { throw XmlError("XML refused: " + where(i) + what); };
    auto starts = [&](std::size_t j, std::string_view s) {
        if (s.size() > n - j) return false;
        for (std::size_t k = 0; k < s.size(); ++k)
            if (at(j + k) != static_cast<unsigned char>(s[k])) return false;
        return true;
    };
    // Just past the end mark, or the end of the text.
    auto skipTo = [&](std::size_t j, std::string_view end) {
        for (j = at.Find(static_cast<unsigned char>(end[0]), j); j < n;
             j = at.Find(static_cast<unsigned char>(end[0]), j + 1))
            if (starts(j, end)) return j + end.size();
        return n;
    };
    auto declare = [&](std::size_t count) {
        declared += count;
        if (declared > limits.maxAttributes)
            fail("the document type declaration may give elements more than " +
                 std::to_string(limits.maxAttributes) + " attributes");
    };
    // The internal subset, up to its ']'. Each attribute it declares is written with a '#'
    // or a literal; a literal may hold declarations or tags of its own, whose attributes are
    // each written with a '=', '#' (a character reference) or a quote; a parameter entity
    // reference repeats a literal.
    auto subset = [&](std::size_t j) {
        bool attlist = false;
        while (j < n) {
            i = j;
            const std::uint32_t c = at(j);
            if (c == ']') return j + 1;
            if (c == '<' && starts(j, "<!--")) {
                j = skipTo(j + 4, "-->");
            } else if (c == '<' && starts(j, "<?")) {
                j = skipTo(j + 2, "?>");
            } else if (c == '<' && starts(j, "<!ATTLIST")) {
                attlist = true;
                j += 9;
            } else if (c == '"' || c == '\'') {
                std::size_t marks = attlist ? 1 : 0;
                std::size_t k = j + 1;
                for (std::uint32_t d; k < n && (d = at(k)) != c; ++k)
                    if (d == '=' || d == '#' || d == '"' || d == '\'') ++marks;
                mostLiteral = std::max(mostLiteral, marks);
                declare(marks);
                j = k + 1;
            } else {
                if (c == '>') attlist = false;
                if (c == '#' && attlist) declare(1);
                if (c == '%' && j + 1 < n && NameStart(at(j + 1))) declare(mostLiteral);
                ++j;
            }
        }
        return n;
    };
    auto doctype = [&](std::size_t j) {
        while (j < n) {
            const std::uint32_t c = at(j);
            if (c == '>') return j + 1;
            if (c == '"' || c == '\'') {
                j = std::min(at.Find(c, j + 1), n - 1) + 1;
            } else if (c == '[') {
                j = subset(j + 1);
            } else {
                ++j;
            }
        }
        return n;
    };
    while ((i = at.Find('<', i)) < n) {
        const std::uint32_t next = i + 1 < n ? at(i + 1) : 0;
        if (next == '!') {
            if (starts(i, "<!--")) {
                i = skipTo(i + 4, "-->");
            } else if (starts(i, "<![CDATA[")) {
                i = skipTo(i + 9, "]]>");
            } else if (starts(i, "<!DOCTYPE")) {
                i = doctype(i + 9);
            } else {
                i = skipTo(i + 2, ">");
            }
        } else if (next == '?') {
            i = skipTo(i + 2, "?>");
        } else if (next == '/') {
            if (depth > 0) --depth;
            i = at.Find('>', i + 2);
        } else {
            if (++elements > limits.maxElements)
                fail("more than " + std::to_string(limits.maxElements) + " elements");
            if (depth == 1) inChild = 0;
            if (depth >= 1 && ++inChild > limits.maxElementsPerChild)
                fail("a child of the document element holds more than " +
                     std::to_string(limits.maxElementsPerChild) + " elements");
            std::size_t attributes = 0;
            std::uint32_t last = 0;
            for (++i; i < n;) {
                const std::uint32_t c = at(i);
                if (c == '>') break;
                last = c;
                if (c == '"' || c == '\'') {
                    i = std::min(at.Find(c, i + 1), n - 1) + 1;
                    continue;
                }
                if (c == '=' && ++attributes > limits.maxAttributes)
                    fail("an element carries more than " + std::to_string(limits.maxAttributes) +
                         " attributes");
                ++i;
            }
            if (last != '/') ++depth;
        }
    }
}

void CheckMarkup(std::string_view bytes, const XmlLimits& limits) {
    const CodeUnits u = UnitsOf(bytes);
    const std::string_view b = bytes.substr(u.start);
    if (u.ebcdic) {
        const std::array<char, 256>& ascii = EbcdicToAscii();
        auto unit = [&](std::size_t i) {
            return static_cast<std::uint32_t>(
                static_cast<unsigned char>(ascii[static_cast<unsigned char>(b[i])]));
        };
        ScanMarkup(UnitText<decltype(unit)>{b.size(), unit}, limits);
    } else if (u.width == 1) {
        ScanMarkup(ByteText{b, b.size()}, limits);
    } else {
        // A last unit cut short is left to libxml2, which refuses it.
        auto unit = [&](std::size_t i) {
            std::uint32_t c = 0;
            for (std::size_t k = 0; k < u.width; ++k)
                c = c << 8 | static_cast<unsigned char>(b[i * u.width + u.order[k]]);
            return c;
        };
        ScanMarkup(UnitText<decltype(unit)>{b.size() / u.width, unit}, limits);
    }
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

void CheckBeforeParse(std::string_view bytes, const XmlLimits& limits) {
    InitOnce();
    if (bytes.empty()) throw XmlError("not well-formed XML: the document is empty");
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        throw XmlError("not well-formed XML: the document is too large");
    CheckMarkAgainstDeclaration(bytes);
    CheckMarkup(bytes, limits);
}

}  // namespace

XmlDocument XmlDocument::Parse(std::string_view bytes, const XmlLimits& limits) {
    CheckBeforeParse(bytes, limits);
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
                       const std::function<bool(XmlNode child)>& child, const XmlLimits& limits,
                       const std::function<void()>& other) {
    CheckBeforeParse(bytes, limits);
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
    // Children of the document element so far, and whether the one so far was blank text,
    // which Parse keeps only when it is the element's only child.
    std::size_t children = 0;
    bool blank = false;
    int ret = xmlTextReaderRead(reader.get());
    while (ret == 1 && !state.failed) {
        const int depth = xmlTextReaderDepth(reader.get());
        const int type = xmlTextReaderNodeType(reader.get());
        const bool element = type == XML_READER_TYPE_ELEMENT;
        if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA)
            CheckTextLength(xmlTextReaderConstValue(reader.get()),
                            xmlTextReaderGetParserLineNumber(reader.get()));
        if (depth == 1 && wanted && type != XML_READER_TYPE_END_ELEMENT) {
            ++children;
            blank = type == XML_READER_TYPE_WHITESPACE ||
                    type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE ||
                    (type == XML_READER_TYPE_TEXT &&
                     IsBlankText(xmlTextReaderConstValue(reader.get())));
            if (other && !element && !blank &&
                (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
                 type == XML_READER_TYPE_COMMENT || type == XML_READER_TYPE_PROCESSING_INSTRUCTION))
                other();
        }
        if (depth == 0 && type == XML_READER_TYPE_END_ELEMENT && wanted && other && children == 1 &&
            blank)
            other();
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
