#include "standin/standin_values.h"

#include <QXmlStreamReader>
#include <charconv>
#include <cmath>
#include <system_error>

namespace flash::standin {

namespace {

// Deeper nesting than any call of the host; stops a hostile text from exhausting the stack.
constexpr int kMaxDepth = 64;

Value::Kind KindOf(const QString& lowerName) {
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

bool ReadValue(QXmlStreamReader& xml, Value& out, int depth);

// Reads property children until the end of the current element.
bool ReadProperties(QXmlStreamReader& xml, Value& out, int depth) {
    while (xml.readNextStartElement()) {
        if (xml.name().toString().toLower() != "property") {
            xml.skipCurrentElement();
            continue;
        }
        std::string id = xml.attributes().value("id").toString().toStdString();
        Value item;
        item.kind = Value::Kind::Undefined;  // an empty property holds nothing
        bool first = true;
        while (xml.readNextStartElement()) {
            if (first) {
                if (!ReadValue(xml, item, depth + 1)) return false;
                first = false;
            } else {
                xml.skipCurrentElement();
            }
        }
        if (xml.hasError()) return false;
        out.items.emplace_back(std::move(id), std::move(item));
    }
    return !xml.hasError();
}

// The reader stands on a start element; leaves it on the matching end element.
bool ReadValue(QXmlStreamReader& xml, Value& out, int depth) {
    if (depth > kMaxDepth) return false;
    out.kind = KindOf(xml.name().toString().toLower());
    switch (out.kind) {
        case Value::Kind::Number:
        case Value::Kind::String: {
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            out.text = text.toStdString();
            return !xml.hasError();
        }
        case Value::Kind::Array:
        case Value::Kind::Object:
            return ReadProperties(xml, out, depth);
        default:
            xml.skipCurrentElement();
            return !xml.hasError();
    }
}

// Reads to the end and reports whether the document was well-formed.
bool Finish(QXmlStreamReader& xml) {
    while (!xml.atEnd()) xml.readNext();
    return !xml.hasError();
}

QString ToQString(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

const Value* Value::Item(std::string_view id) const {
    for (const auto& [key, value] : items)
        if (key == id) return &value;
    return nullptr;
}

std::optional<Value> ParseValue(std::string_view text) {
    QXmlStreamReader xml(ToQString(text));
    if (!xml.readNextStartElement()) return std::nullopt;
    Value v;
    if (!ReadValue(xml, v, 0)) return std::nullopt;
    if (!Finish(xml)) return std::nullopt;
    return v;
}

std::optional<Invoke> ParseInvoke(std::string_view text) {
    QXmlStreamReader xml(ToQString(text));
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("invoke")) return std::nullopt;
    Invoke call;
    call.name = xml.attributes().value("name").toString().toStdString();
    if (call.name.empty()) return std::nullopt;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("arguments")) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            Value v;
            if (!ReadValue(xml, v, 0)) return std::nullopt;
            call.args.push_back(std::move(v));
        }
    }
    if (xml.hasError() || !Finish(xml)) return std::nullopt;
    return call;
}

std::string InvokeText(std::string_view name, const std::vector<std::string>& args) {
    std::string out = "<invoke name=\"";
    out += name;
    out += "\" returntype=\"xml\">";
    if (!args.empty()) {
        out += "<arguments>";
        for (const auto& a : args) out += a;
        out += "</arguments>";
    }
    out += "</invoke>";
    return out;
}

std::string NumberText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    if (r.ec != std::errc()) return "0";
    return std::string(buf, r.ptr);
}

std::string NumberValue(double v) { return "<number>" + NumberText(v) + "</number>"; }

std::string StringValue(std::string_view text) {
    std::string out = "<string>";
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    out += "</string>";
    return out;
}

std::string ArrayValue(const std::vector<std::string>& values) {
    std::string out = "<array>";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += "<property id=\"" + std::to_string(i) + "\">" + values[i] + "</property>";
    out += "</array>";
    return out;
}

std::optional<double> ParseNumber(std::string_view text) {
    // from_chars takes no leading blanks or '+'; the movie's numbers have neither.
    double v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    if (r.ec != std::errc() || r.ptr != end || text.empty()) return std::nullopt;
    return v;
}

std::optional<double> NumberOf(const Value& v) {
    if (v.kind != Value::Kind::Number && v.kind != Value::Kind::String) return std::nullopt;
    return ParseNumber(v.text);
}

std::string Summary(const Value& v) {
    constexpr std::size_t kMaxText = 40;
    switch (v.kind) {
        case Value::Kind::Number:
            return v.text;
        case Value::Kind::String: {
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
                if (out.size() > kMaxText) {
                    out += "... " + std::to_string(v.items.size()) + " in all";
                    break;
                }
                out += Summary(v.items[i].second);
            }
            return out + "]";
        }
        case Value::Kind::Other:
            return "<...>";
    }
    return {};
}

}  // namespace flash::standin
