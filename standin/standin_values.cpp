/*
 * Turns the host's ExternalInterface XML texts into Value trees, and provides the number
 * conversions used for the movie's variables. ParseValue and ParseInvoke parse the text with the
 * host's XML reader and then descend recursively through ReadValue and ReadProperties under a
 * fixed depth limit. If any part fails, the whole text is rejected. NumberText, ParseNumber and
 * ToInt handle variable texts, while Summary builds the short lines for the list of calls.
 */
#include "standin/standin_values.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "base/movie_bridge.h"
#include "base/xml_reader.h"

namespace standin {

namespace {

using quorvane::XmlNode;

// Deeper nesting than any call of the host; the reader has its own, larger limit.
constexpr int kMaxDepth = 64;

// An unknown element name becomes Other rather than failing, so the value is still accepted but
// carries no text or items.
Value::Kind KindOf(const std::string& lowerName) {
    if (lowerName == "number") return Value::Kind::Number;
    if (lowerName == "string") return Value::Kind::String;
    if (lowerName == "true") return Value::Kind::True;
    if (lowerName == "false") return Value::Kind::False;
    if (lowerName == "undefined") return Value::Kind::Undefined;
    if (lowerName == "null") return Value::Kind::Null;
    if (lowerName == "array") return Value::Kind::Array;
    if (lowerName == "object") return Value::Kind::Object;
    return Value::Kind::Other;
}

// Declared ahead because ReadValue and ReadProperties call each other.
bool ReadValue(XmlNode node, Value& out, int depth);

// The property children of an array or object; other children are not the value's.
bool ReadProperties(XmlNode node, Value& out, int depth) {
    for (const XmlNode property : node.ChildElements()) {
        if (quorvane::Kind(property) != "property") continue;
        Value item;  // an empty property holds nothing: undefined
        if (const XmlNode first = property.FirstChildElement())
            if (!ReadValue(first, item, depth + 1)) return false;
        // A property without an id gets an empty one, and duplicate ids are all kept in order, so
        // Item finds only the first.
        out.items.push_back({property.Attribute("id").value_or(""), std::move(item)});
    }
    return true;
}

bool ReadValue(XmlNode node, Value& out, int depth) {
    // The top value is at depth 0 and each nested property adds 1, so 65 levels parse, and a
    // failure this deep rejects the whole text.
    if (depth > kMaxDepth) return false;
    out.kind = KindOf(quorvane::Kind(node));
    switch (out.kind) {
        case Value::Kind::Number:
        case Value::Kind::String:
            // The element's own text, as the host's TextOf takes it.
            out.text = quorvane::TextOf(node);
            return true;
        case Value::Kind::Array:
        case Value::Kind::Object:
            return ReadProperties(node, out, depth);
        default:
            return true;
    }
}

std::optional<quorvane::XmlDocument> Load(std::string_view text) {
    try {
        return quorvane::XmlDocument::Parse(text);
    } catch (const quorvane::XmlError&) {
        return std::nullopt;
    }
}

}  // namespace

const Value* Value::Item(std::string_view id) const {
    for (const auto& [key, value] : items)
        if (key == id) return &value;
    return nullptr;
}

std::optional<Value> ParseValue(std::string_view text) {
    const auto doc = Load(text);
    if (!doc) return std::nullopt;
    Value v;
    if (!ReadValue(doc->Root(), v, 0)) return std::nullopt;
    return v;
}

std::optional<Invoke> ParseInvoke(std::string_view text) {
    const auto doc = Load(text);
    if (!doc) return std::nullopt;
    const XmlNode root = doc->Root();
    // Only the children of "arguments" elements become arguments, and several such elements are
    // joined in order.
    if (root.Name() != "invoke") return std::nullopt;
    Invoke call;
    call.name = root.Attribute("name").value_or("");
    if (call.name.empty()) return std::nullopt;
    for (const XmlNode part : root.ChildElements()) {
        if (part.Name() != "arguments") continue;
        for (const XmlNode arg : part.ChildElements()) {
            Value v;
            if (!ReadValue(arg, v, 0)) return std::nullopt;
            call.args.push_back(std::move(v));
        }
    }
    return call;
}

std::string NumberText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // Fifteen significant digits in general form turn 0.1 + 0.2 into "0.3" and 1e21 into "1e+21".
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    if (r.ec != std::errc()) return "0";
    return std::string(buf, r.ptr);
}

std::optional<double> ParseNumber(std::string_view text) {
    // from_chars takes no leading blanks or '+'; the movie's numbers have neither.
    double v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    // Trailing text is refused, so "3x" gives nothing, but "inf" and "nan" do parse, which is why
    // ToInt checks for a finite value.
    if (r.ec != std::errc() || r.ptr != end || text.empty()) return std::nullopt;
    return v;
}

int ToInt(std::string_view text, int fallback) {
    const auto v = ParseNumber(text);
    // For example, "-2.7" gives -2 and "2e9" gives the fallback.
    if (!v || !std::isfinite(*v) || std::abs(*v) > 1e9) return fallback;
    return static_cast<int>(std::trunc(*v));
}

std::optional<double> NumberOf(const Value& v) {
    if (v.kind != Value::Kind::Number && v.kind != Value::Kind::String) return std::nullopt;
    try {
        return quorvane::ParseFloat(v.text);
    } catch (const quorvane::EConvertError&) {
        return std::nullopt;
    }
}

std::string Summary(const Value& v) {
    constexpr std::size_t kMaxText = 40;
    switch (v.kind) {
        case Value::Kind::Number:
            return v.text;
        case Value::Kind::String: {
            // A string longer than 40 characters keeps its first 40 and gains "...".
            std::string t = v.text.size() > kMaxText ? v.text.substr(0, kMaxText) + "..." : v.text;
            return "\"" + t + "\"";
        }
        case Value::Kind::True:
            return "true";
        case Value::Kind::False:
            return "false";
        case Value::Kind::Undefined:
            return "undefined";
        case Value::Kind::Null:
            return "null";
        case Value::Kind::Array:
        case Value::Kind::Object: {
            std::string out = "[";
            for (std::size_t i = 0; i < v.items.size(); ++i) {
                if (i) out += ", ";
                // The limit is checked only before the second and later items, so at least one
                // item is always shown. Once the text passes 40 characters, the total count
                // replaces the rest.
                if (out.size() > kMaxText) {
                    out += "... " + std::to_string(v.items.size()) + " in all";
                    break;
                }
                out += Summary(v.items[i].value);
            }
            return out + "]";
        }
        case Value::Kind::Other:
            return "<...>";
    }
    return {};
}

}  // namespace standin
