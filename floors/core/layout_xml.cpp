/*
 * Thin wrappers over libxml2 for reading one document held in memory. Parse reads the bytes with
 * network access off and libxml2's own error reports silenced. It turns any failure into an
 * XmlError carrying the line and message, and otherwise hands the tree to an XmlDocument whose
 * unique_ptr frees it. XmlNode is a raw pointer into that tree, valid only while its document
 * lives, and each string it returns is copied out of libxml2's memory.
 */
#include "floors/core/layout_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>

namespace floors::layout_xml {

namespace {

// Takes a string libxml2 allocated, copies it and frees it; no text gives an empty string.
std::string Own(xmlChar* text) {
    std::string out = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
}

// Null or empty text also counts as blank.
bool Blank(const xmlChar* text) {
    for (const xmlChar* p = text; p && *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
    return true;
}

}  // namespace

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

std::string XmlNode::Name() const {
    if (!node_ || !node_->name) return {};
    std::string name = reinterpret_cast<const char*>(node_->name);
    // Only an element gets its prefix: for example, prefix q and name arg give q:arg.
    if (node_->type == XML_ELEMENT_NODE && node_->ns && node_->ns->prefix)
        name = reinterpret_cast<const char*>(node_->ns->prefix) + (":" + name);
    return name;
}

std::string XmlNode::Text() const { return node_ ? Own(xmlNodeGetContent(node_)) : std::string(); }

std::optional<std::string> XmlNode::Attribute(const char* name) const {
    if (!node_ || node_->type != XML_ELEMENT_NODE) return std::nullopt;
    // Checked first because a missing attribute and an empty one both come out of Own as an empty
    // string.
    if (!xmlHasNsProp(node_, reinterpret_cast<const xmlChar*>(name), nullptr)) return std::nullopt;
    return Own(xmlGetNoNsProp(node_, reinterpret_cast<const xmlChar*>(name)));
}

long XmlNode::Line() const { return node_ ? xmlGetLineNo(node_) : 0; }

std::vector<XmlNode> XmlNode::Children() const {
    std::vector<XmlNode> out;
    if (!node_) return out;
    for (xmlNode* c = node_->children; c; c = c->next) {
        // Only plain text made of spaces, tabs and line breaks is dropped; CDATA, comments and
        // other nodes stay even when blank.
        if (c->type == XML_TEXT_NODE && Blank(c->content)) continue;
        out.emplace_back(c);
    }
    return out;
}

void XmlDocument::Free::operator()(_xmlDoc* doc) const { xmlFreeDoc(doc); }

XmlDocument XmlDocument::Parse(std::string_view bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) throw XmlError("the text is too long");
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) throw XmlError("out of memory");
    // No entity substitution, no DTD loading, never the network.
    xmlDocPtr doc =
        xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    std::string why;
    if (!doc || !ctxt->wellFormed) {
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        why = e && e->message ? e->message : "not well-formed";
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        if (e && e->line > 0) why = "line " + std::to_string(e->line) + ": " + why;
    }
    xmlFreeParserCtxt(ctxt);
    if (!why.empty()) {
        // A tree that libxml2 built in spite of the errors is freed before the throw.
        if (doc) xmlFreeDoc(doc);
        throw XmlError(why);
    }
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!root) {
        xmlFreeDoc(doc);
        throw XmlError("no document element");
    }
    // From here the document owns the tree and frees it through Free.
    return XmlDocument(doc, XmlNode(root));
}

}  // namespace floors::layout_xml
