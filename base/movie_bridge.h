#pragma once
// The texts that travel between the host and the movie: numbers written and read as the
// original platform did, value and call texts, escaping, and the two ways requests are
// read (plain text search and the XML reader).

#include <concepts>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/xml_reader.h"

namespace quorvane {

// A text that is not a number, or a number that has no whole-number form.
class EConvertError : public std::runtime_error {
  public:
    explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};

// ---- numbers ----

// Decimal, '-' when negative, no grouping.
std::string FormatInt(long long value);

// The general floating form: 15 significant digits, '.', no trailing zeros, fixed notation
// for magnitudes from 0.00001 below 1E15, else "mantissa E exponent" ("1E20", "1E-6",
// "2.3283064365387E-10"). Negative zero gives "0"; non-finite values "NAN", "INF", "-INF".
// A tie at the 15th digit rounds to even. The few values next to the largest double, whose
// 15 digits would round past it (1.79769313486232E308), get the shortest digits that read
// back exactly instead ("1.7976931348623157E308"), so every finite text reads back.
std::string FormatFloat(double value);

// Decimal text with '.' and an optional exponent ("12", "-.5", "2.5e-3", "+1E5"), with
// surrounding blanks (space, tab, CR, LF) ignored. Anything else -- empty text, junk,
// "INF", "NAN", hexadecimal, a magnitude beyond the double range -- raises EConvertError.
// A magnitude too small for a double reads as zero (of its sign), one in the subnormal range
// as the nearest subnormal. Independent of the C locale.
double ParseFloat(std::string_view text);
// The same rule without the exception: none where ParseFloat raises. For readers that report
// a bad number in their own words (cheat files).
std::optional<double> TryParseFloat(std::string_view text);

// Truncation toward zero. NaN and values whose truncation does not fit raise EConvertError
// instead of producing an arbitrary number.
int TruncToInt(double value);
long long TruncToInt64(double value);

// ---- value texts ----

std::string NumberValue(double value);
std::string NumberValue(long long value);
// Any other integer type that fits in long long, so int, long and uint32_t pick the whole
// number form rather than being ambiguous.
template <std::integral T>
requires(!std::same_as<T, bool> && !std::same_as<T, long long> &&
         (std::is_signed_v<T> || sizeof(T) < sizeof(long long))) std::string NumberValue(T value) {
    return NumberValue(static_cast<long long>(value));
}

// The text goes in unchanged.
std::string StringValue(std::string_view text);
// For text from outside the movie: escaped with EscapeXml.
std::string StringValueEscaped(std::string_view text);
std::string TrueValue();
std::string FalseValue();
std::string UndefinedValue();
// values are value texts; their keys are 0, 1, 2, ...
std::string ArrayValue(const std::vector<std::string>& values);

// The invoke text of a movie function call; without arguments there is no arguments element.
std::string CallText(std::string_view name, const std::vector<std::string>& values = {});

// "&" then "<" then ">" as character data.
std::string EscapeXml(std::string_view text);
// "&lt;", "&gt;", "&nbsp;", "&apos;", "&quot;", "&amp;" in this order, each replaced over
// the whole text before the next, so "&amp;lt;" gives "&lt;".
std::string DecodeEntities(std::string_view text);

// ---- reading requests by text search ----

// The views below point into the text passed in: keep it alive while they are used.

// The text from UTF-16 index 14 (just after `<invoke name="`) up to the first `" returntype=`
// of the whole request; empty when that is missing or starts before index 14.
std::string_view RequestName(std::string_view request);

enum class ValueKind { Number, String };

// The text between the end of the first opening tag and the start of the first closing
// tag of the kind, both searched in the whole text. Empty when either tag is missing or the
// closing tag comes first.
std::string_view FirstValue(std::string_view text, ValueKind kind);
// FirstValue of the rest of the text from the sixth character of the first closing tag;
// empty when there is no closing tag.
std::string_view SecondValue(std::string_view text, ValueKind kind);

// The same, converted with ParseFloat (so a missing value raises EConvertError).
double FirstNumber(std::string_view text);
double SecondNumber(std::string_view text);
// String values as copies, taken unchanged from between the tags.
std::string FirstString(std::string_view text);
std::string SecondString(std::string_view text);

// ---- reading with the XML reader ----

// What the XML reader takes of a movie message: an invoke carries a name and a return type, a
// property its id, the other values none.
inline constexpr std::size_t kMaxMessageAttributes = 16;
inline constexpr XmlLimits kMessageLimits{kMaxMessageAttributes};
// A reply read entry by entry (an array of pool or ball items): each entry is a property
// holding one value.
inline constexpr XmlLimits kListReplyLimits{kMaxMessageAttributes, static_cast<std::size_t>(-1),
                                            64};

// A request or reply loaded into the XML reader, which resolves the entities itself.
class XmlRequest {
  public:
    // Raises XmlError for a text that is not one well-formed XML document, or that goes past
    // the limits.
    explicit XmlRequest(std::string_view text, const XmlLimits& limits = kMessageLimits);

    // The invoke of a request, or the array of a reply.
    XmlNode DocumentElement() const { return doc_.Root(); }

  private:
    XmlDocument doc_;
};

// Child node `index` (from 0) of node; raises XmlError when it has fewer children.
XmlNode Child(XmlNode node, std::size_t index);
std::size_t ChildCount(XmlNode node);
// The element name in ASCII lower case ("number", "array", "true").
std::string Kind(XmlNode node);
// The node's text: for an element, that of its own text children; empty when it has none.
std::string TextOf(XmlNode node);
// ParseFloat of TextOf.
double NumberOf(XmlNode node);

}  // namespace quorvane
