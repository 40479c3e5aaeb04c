#pragma once
// ExternalInterface value texts as the stand-in movie reads and writes them: the calls the
// host sends, the replies it gives to the movie's requests, and the requests themselves.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace flash::standin {

struct Value {
    enum class Kind { Number, String, True, False, Undefined, Null, Array, Object, Other };
    Kind kind = Kind::Undefined;
    std::string text;                                  // number or string text
    std::vector<std::pair<std::string, Value>> items;  // array or object properties, in order

    // The property with this id, or null.
    const Value* Item(std::string_view id) const;
};

struct Invoke {
    std::string name;
    std::vector<Value> args;
};

// One value element (a reply). Empty when the text is no well-formed value.
std::optional<Value> ParseValue(std::string_view xml);
// An invoke text. Empty when the text is no well-formed invoke.
std::optional<Invoke> ParseInvoke(std::string_view xml);

// The invoke form; no arguments element when there are none.
std::string InvokeText(std::string_view name, const std::vector<std::string>& args = {});

// Numbers as the movie writes them: '.' as separator, at most 15 significant digits.
std::string NumberText(double v);
std::string NumberValue(double v);
std::string StringValue(std::string_view text);                  // escaped
std::string ArrayValue(const std::vector<std::string>& values);  // ids 0, 1, 2, ...

// The value as a number: a number element (or a string holding one). Empty otherwise.
std::optional<double> NumberOf(const Value& v);
// Whole text parsed as a number with '.' as separator.
std::optional<double> ParseNumber(std::string_view text);

// One short line for the list of calls received.
std::string Summary(const Value& v);

}  // namespace flash::standin
