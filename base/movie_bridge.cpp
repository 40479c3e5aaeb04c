/*
 * Converts numbers to and from the text forms the movie uses, builds the XML value and call texts,
 * escapes and decodes entities, and reads values out of requests by plain text search or through
 * XML reader nodes. FormatFloat passes through AppendFloat, which takes to_chars' scientific text,
 * splits it into digits and an exponent with SplitScientific, and lays them out with
 * AppendGeneral. ParseFloat passes through TryParseFloat, which lets from_chars see only text that
 * IsDecimalNumber accepts and sends out-of-range results to ParseOutOfRange. The value builders
 * return fragments that ArrayValue and CallText concatenate unchanged. The text-search readers
 * return views into the caller's text.
 */
#include "base/movie_bridge.h"

#include <locale.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "base/utf16_order.h"
#include "platform/win/text_excerpt.h"

namespace quorvane {

namespace {

// Only these four count as blanks; TrimBlanks strips them from both ends, so other whitespace such
// as a vertical tab makes a number text invalid.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// [+-] digits [. digits] [(e|E) [+-] digits], at least one mantissa digit. from_chars alone
// would also take "inf", "nan" and a prefix of junk.
bool IsDecimalNumber(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < n && IsDigit(s[i])) ++i, ++digits;
    // Digits on either side of the '.' count toward the mantissa, so "5." and ".5" pass and a lone
    // "." is refused.
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && IsDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    // An exponent needs at least one digit ("1e" and "1e+" fail), and any text after it makes i
    // fall short of n.
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < n && IsDigit(s[i])) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == n;
}

[[noreturn]] void NotAFloat(std::string_view text) {
    throw EConvertError("'" + win::Excerpt(text) + "' is not a valid floating point value");
}

// FormatFloat writes NaN as "NAN", so the message stays readable for the NaN case as well.
[[noreturn]] void NotAnInteger(double value) {
    throw EConvertError("'" + FormatFloat(value) + "' is not a valid integer value");
}

// Rare path: from_chars reports over- and underflow alike; strtod tells them apart.
std::optional<double> ParseOutOfRange(std::string_view number) {
    // A function-local static is created once, on first use, and is shared by every later call; if
    // newlocale fails, every out-of-range text is refused.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (cLocale == static_cast<locale_t>(0)) return std::nullopt;
    // strtod_l needs a NUL-terminated string, which a string_view does not give.
    const std::string copy(number);
    errno = 0;
    const double v = strtod_l(copy.c_str(), nullptr, cLocale);
    // Overflow gives an infinity and is refused, so ParseFloat raises; underflow gives a finite
    // result that is returned as read.
    if (std::isinf(v) || std::isnan(v)) return std::nullopt;
    return v;  // underflow: zero or the nearest subnormal
}

void AppendInt(std::string& out, long long value) {
    // The longest long long, "-9223372036854775808", is 20 characters, which fits with room to
    // spare.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

// Digits (no trailing zeros) and the decimal exponent of the first, in the general form.
void AppendGeneral(std::string& out, const char* digits, int count, int exponent) {
    // The fixed form covers decimal exponents -5 to 14, that is, magnitudes from 0.00001 up to
    // below 1E15.
    if (exponent >= -5 && exponent <= 14) {
        // Digits "25" with exponent -3 give "0." plus 2 zeros plus "25", which is "0.0025".
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out.append(digits, static_cast<std::size_t>(count));
        } else {
            const int whole = exponent + 1;
            // Digits "12" with exponent 4 give whole = 5, so "12" plus three zeros, "12000";
            // digits "12345" with exponent 2 give "123.45".
            if (count <= whole) {
                out.append(digits, static_cast<std::size_t>(count));
                out.append(static_cast<std::size_t>(whole - count), '0');
            } else {
                out.append(digits, static_cast<std::size_t>(whole));
                out += '.';
                out.append(digits + whole, static_cast<std::size_t>(count - whole));
            }
        }
        return;
    }
    // Digits "23283064365387" with exponent -10 give "2.3283064365387E-10"; a positive exponent
    // has no '+' because AppendInt writes none.
    out += digits[0];
    if (count > 1) {
        out += '.';
        out.append(digits + 1, static_cast<std::size_t>(count - 1));
    }
    out += 'E';
    AppendInt(out, exponent);
}

// The digits and exponent of to_chars' scientific text of a positive value, at most 17
// digits, trailing zeros dropped.
int SplitScientific(const char* p, const char* end, char (&digits)[17], int& exponent) {
    // The cap of 17 digits fits both the 15 digits of the normal path and the shortest round-trip
    // form used near the largest double.
    int count = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.' && count < 17) digits[count++] = *p;
    }
    // to_chars writes "e+308" or "e-10", and from_chars does not accept a '+', so it is skipped; a
    // '-' is left for from_chars to read.
    std::from_chars(*(p + 1) == '+' ? p + 2 : p + 1, end, exponent);
    while (count > 1 && digits[count - 1] == '0') --count;
    return count;
}

void AppendFloat(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NAN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return;
    }
    // Negative zero compares equal to zero, so it prints as "0" with no sign.
    if (value == 0) {  // -0 too
        out += '0';
        return;
    }
    // The sign is written here so that the digit handling below sees only a positive magnitude, as
    // SplitScientific expects.
    if (value < 0) out += '-';
    const double magnitude = std::fabs(value);
    // "d.ddddddddddddddddde+308" at most
    char buf[32];
    // A precision of 14 after the point gives 15 significant digits.
    auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 14);
    char digits[17];
    int exponent = 0;
    int count = SplitScientific(buf, r.ptr, digits, exponent);
    // The few values next to the largest double round at 15 digits to a number past it,
    // which no reader takes back; those get the shortest digits that read back exactly.
    if (exponent == 308) {
        double back = 0;
        // The 15-digit text is read back; out of range means it rounded above the largest double
        // (1.79769313486232e+308), so the shortest exact form replaces it.
        if (std::from_chars(buf, r.ptr, back).ec == std::errc::result_out_of_range) {
            r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
            count = SplitScientific(buf, r.ptr, digits, exponent);
        }
    }
    AppendGeneral(out, digits, count, exponent);
}

struct Tags {
    std::string_view open;
    std::string_view close;
};

// Every kind other than Number uses the string tags.
Tags TagsOf(ValueKind kind) {
    if (kind == ValueKind::Number) return {"<number>", "</number>"};
    return {"<string>", "</string>"};
}

// Replaces every `from` in text, scanning left to right without rescanning replacements.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text, pos, hit - pos);
        out.append(to);
        // The search resumes after the inserted match, so text formed by a replacement is never
        // matched again.
        pos = hit + from.size();
    }
    out.append(text, pos);
    return out;
}

}  // namespace

// ---- numbers ----

std::string FormatInt(long long value) {
    std::string out;
    AppendInt(out, value);
    return out;
}

std::string FormatFloat(double value) {
    std::string out;
    AppendFloat(out, value);
    return out;
}

std::optional<double> TryParseFloat(std::string_view text) {
    std::string_view s = TrimBlanks(text);
    if (!IsDecimalNumber(s)) return std::nullopt;
    // IsDecimalNumber has already refused empty text, so front() is safe to call here.
    if (s.front() == '+') s.remove_prefix(1);  // from_chars takes no '+'
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // Here from_chars leaves v unchanged for both overflow and underflow, so strtod_l decides
    // between them.
    if (r.ec == std::errc::result_out_of_range) return ParseOutOfRange(s);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

double ParseFloat(std::string_view text) {
    const std::optional<double> v = TryParseFloat(text);
    if (!v) NotAFloat(text);
    return *v;
}

int TruncToInt(double value) {
    // Both bounds are exact doubles; anything strictly between truncates into range.
    if (!(value > -2147483649.0 && value < 2147483648.0)) NotAnInteger(value);
    return static_cast<int>(value);
}

long long TruncToInt64(double value) {
    // -2^63 is itself representable, so the lower bound is inclusive; 2^63 is not, so the upper
    // bound is exclusive.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) NotAnInteger(value);
    return static_cast<long long>(value);
}

// ---- value texts ----

std::string NumberValue(double value) {
    std::string out = "<number>";
    AppendFloat(out, value);
    out += "</number>";
    return out;
}

std::string NumberValue(long long value) {
    std::string out;
    // "<number>" (8 characters), at most 20 digits, and "</number>" (9 characters) make at most 37
    // characters.
    out.reserve(40);
    out += "<number>";
    AppendInt(out, value);
    out += "</number>";
    return out;
}

std::string StringValue(std::string_view text) {
    std::string out;
    // 17 is the length of "<string>" and "</string>" together.
    out.reserve(text.size() + 17);
    out += "<string>";
    out += text;
    out += "</string>";
    return out;
}

std::string StringValueEscaped(std::string_view text) { return StringValue(EscapeXml(text)); }

std::string TrueValue() { return "<true/>"; }
std::string FalseValue() { return "<false/>"; }
std::string UndefinedValue() { return "<undefined/>"; }

std::string ArrayValue(const std::vector<std::string>& values) {
    std::string out = "<array>";
    for (std::size_t i = 0; i < values.size(); ++i) {
        out += "<property id=\"";
        // Keys are positions in the vector, so two values give properties with id "0" and id "1".
        AppendInt(out, static_cast<long long>(i));
        out += "\">";
        out += values[i];
        out += "</property>";
    }
    out += "</array>";
    return out;
}

std::string CallText(std::string_view name, const std::vector<std::string>& values) {
    std::string out = "<invoke name=\"";
    out += name;
    out += "\" returntype=\"xml\">";
    if (!values.empty()) {
        out += "<arguments>";
        // Values are appended raw, so each must already be a complete value text such as a
        // NumberValue or a StringValue.
        for (const std::string& v : values) out += v;
        out += "</arguments>";
    }
    out += "</invoke>";
    return out;
}

std::string EscapeXml(std::string_view text) {
    // One pass gives the same as the three replacements in turn: the '&' of "&lt;" and
    // "&gt;" comes after the '&' replacement.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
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
    return out;
}

std::string DecodeEntities(std::string_view text) {
    // Text with no '&' cannot contain an entity, so it is copied as it is without the six passes.
    if (text.find('&') == std::string_view::npos) return std::string(text);
    std::string s = ReplaceAll(text, "&lt;", "<");
    s = ReplaceAll(s, "&gt;", ">");
    s = ReplaceAll(s, "&nbsp;", " ");
    s = ReplaceAll(s, "&apos;", "'");
    s = ReplaceAll(s, "&quot;", "\"");
    s = ReplaceAll(s, "&amp;", "&");
    return s;
}

// ---- reading requests by text search ----

std::string_view RequestName(std::string_view request) {
    // After `<invoke name="`: 14 UTF-16 characters, as the movie's texts count, which is more
    // than 14 bytes when anything before the name is not ASCII.
    const std::size_t start = Utf8OffsetOfUtf16Index(request, 14);
    // An npos offset, which is checked here, gives an empty name.
    if (start == std::string_view::npos) return {};
    const std::size_t end = request.find("\" returntype=");
    // The closing marker is searched from the start of the request, so a `" returntype=` that lies
    // before index 14 gives an empty name rather than a wrong one.
    if (end == std::string_view::npos || end < start) return {};
    return request.substr(start, end - start);
}

std::string_view FirstValue(std::string_view text, ValueKind kind) {
    const Tags tags = TagsOf(kind);
    const std::size_t open = text.find(tags.open);
    if (open == std::string_view::npos) return {};
    // The closing tag is also searched from the start of the text, so "</number><number>5" yields
    // empty because its close comes before start.
    const std::size_t close = text.find(tags.close);
    if (close == std::string_view::npos) return {};
    const std::size_t start = open + tags.open.size();
    if (close < start) return {};
    return text.substr(start, close - start);
}

std::string_view SecondValue(std::string_view text, ValueKind kind) {
    // The rest starts inside the first closing tag ("ber>..."), so neither of the first
    // value's tags is found again.
    const std::size_t close = text.find(TagsOf(kind).close);
    if (close == std::string_view::npos) return {};
    // Both closing tags are longer than 5 characters, so this offset lands inside either one.
    return FirstValue(text.substr(close + 5), kind);
}

double FirstNumber(std::string_view text) {
    // A missing value comes back as an empty view, which ParseFloat rejects with EConvertError.
    return ParseFloat(FirstValue(text, ValueKind::Number));
}

double SecondNumber(std::string_view text) {
    return ParseFloat(SecondValue(text, ValueKind::Number));
}

std::string FirstString(std::string_view text) {
    return std::string(FirstValue(text, ValueKind::String));
}

std::string SecondString(std::string_view text) {
    return std::string(SecondValue(text, ValueKind::String));
}

// ---- reading with the XML reader ----

XmlRequest::XmlRequest(std::string_view text, const XmlLimits& limits)
    : doc_(XmlDocument::Parse(text, limits)) {}

XmlNode Child(XmlNode node, std::size_t index) {
    // A returned node that tests false means there is no child at that index.
    if (const XmlNode c = node.ChildAt(index)) return c;
    const std::string name = node.IsElement() ? "<" + win::Excerpt(node.Name()) + ">" : "The node";
    throw XmlError(name + " has no child " + std::to_string(index));
}

std::size_t ChildCount(XmlNode node) { return node.ChildCount(); }

std::string Kind(XmlNode node) {
    std::string name = node.Name();
    for (char& c : name) {
        // Only ASCII A to Z are lowered; all other bytes, non-ASCII included, pass through
        // unchanged.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

std::string TextOf(XmlNode node) { return node.Text(); }

// ParseFloat trims blanks, so whitespace around an element's number text is accepted.
double NumberOf(XmlNode node) { return ParseFloat(TextOf(node)); }

}  // namespace quorvane
