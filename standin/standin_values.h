#pragma once
// ExternalInterface value texts as the stand-in movie reads them: the calls the host sends
// and the replies it gives to the movie's requests. They are read with the host's own XML
// reader and number form, and written with the host's value-text writers (base/movie_bridge.h),
// so the stand-in cannot take a text the host would refuse, or read one differently.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {

struct Property;

struct Value {
    enum class Kind { Number, String, True, False, Undefined, Null, Array, Object, Other };
    Kind kind = Kind::Undefined;
    std::string text;             // number or string text
    std::vector<Property> items;  // array or object properties, in order

    // The property with this id, or null.
    const Value* Item(std::string_view id) const;
};

// A vector may hold a type not yet complete, a pair may not: hence a struct of its own.
struct Property {
    std::string id;
    Value value;
};

struct Invoke {
    std::string name;
    std::vector<Value> args;
};

// One value element (a reply). Empty when the text is no well-formed value.
std::optional<Value> ParseValue(std::string_view xml);
// An invoke text. Empty when the text is no well-formed invoke.
std::optional<Invoke> ParseInvoke(std::string_view xml);

// Numbers in the movie's variables: '.' as separator, at most 15 significant digits.
std::string NumberText(double v);

// The value as a number: a number element (or a string holding one), read as the host reads
// numbers. Empty otherwise.
std::optional<double> NumberOf(const Value& v);
// A variable's text parsed as a number with '.' as separator.
std::optional<double> ParseNumber(std::string_view text);
// The same as a whole number, truncated toward zero; fallback when it is no number within a
// sane range.
int ToInt(std::string_view text, int fallback);

// One short line for the list of calls received.
std::string Summary(const Value& v);

}  // namespace standin
