#pragma once
// The "Edit Ups" rules without windows: the rows of _root.ups, the search, the sort state and
// its comparison, what Set accepts and OK's call text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace info {

// One row: the position k in the list (its index text), the item's name, the counter's text.
struct UpsRow {
    std::string Index;
    std::string Name;
    std::string Value;
};

// What the window takes of _root.ups. Only rows 1 to 198 have names, and every row costs the
// list and OK's call, so a list past these is refused rather than shown.
inline constexpr std::size_t kUpsMaxRows = 10000;
inline constexpr std::size_t kUpsMaxTextBytes = 256u << 10;

// Split at "," as the platform's delimited text splits; row k is named after item k
// (1 to 198), other rows have no name. std::length_error, with a message for the user, for a
// text longer than kUpsMaxTextBytes (refused before it is split) or of more than kUpsMaxRows
// counters.
std::vector<UpsRow> UpsRowsFromText(std::string_view ups);

// The first row, in the order given, whose name contains the text, both in ASCII upper case;
// none for an empty text or no match.
std::optional<std::size_t> UpsSearch(const std::vector<UpsRow>& rows, std::string_view text);

// Set takes a value only when it is a number with '.' as decimal separator.
bool UpsValueAccepted(std::string_view text);

// The sort state of the dialog, kept for the run: 0 "Index", 1 "Item Name", else "Value".
extern int UpsSortColumn;
extern bool UpsSortReversed;

// A click on a column header: the same column again flips the order once, any other click
// sorts ascending.
void UpsColumnClicked(int column);

// Negative, zero or positive as a belongs before, with or after b in the current sort state.
// Names compare by UTF-16 code units; values that are not numbers come before all numbers.
int UpsCompare(const UpsRow& a, const UpsRow& b);

// externalCallBackSetUps with the rows in the order given: each row's index as the property
// id and its value text unchanged in a number element.
std::string UpsCallText(const std::vector<UpsRow>& rows);

}  // namespace info
