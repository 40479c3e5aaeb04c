/*
 * Holds the window-free rules of the Edit Ups dialog. UpsRowsFromText turns _root.ups into rows
 * that the dialog shows and edits. UpsColumnClicked updates two globals for the sort state, and
 * UpsCompare reads them for every pair, so the state must be set before a sort starts. UpsSearch
 * and UpsValueAccepted check user input. UpsCallText turns the rows back into the call that writes
 * them.
 */
#include "info/core/ups_list.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "base/movie_bridge.h"
#include "base/utf16_order.h"
#include "items/core/item_table.h"
#include "platform/win/string_list.h"

namespace info {

// The defaults sort by item name, ascending. These globals last beyond any one dialog.
int UpsSortColumn = 1;
bool UpsSortReversed = false;

namespace {

// Only a–z change case. Bytes outside ASCII stay as they are, so non-ASCII letters must match
// exactly.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Only EConvertError becomes "none". Any other exception passes through to the caller.
std::optional<double> Number(std::string_view text) {
    try {
        return quorvane::ParseFloat(text);
    } catch (const quorvane::EConvertError&) {
        return std::nullopt;
    }
}

template <typename T>
int Order(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

std::vector<UpsRow> UpsRowsFromText(std::string_view ups) {
    // The length is checked before splitting, so text that is too long is never split.
    if (ups.size() > kUpsMaxTextBytes)
        throw std::length_error("_root.ups is " + std::to_string(ups.size()) +
                                " bytes long; Edit Ups takes at most " +
                                std::to_string(kUpsMaxTextBytes));
    const std::vector<std::string> values = win::SplitDelimited(ups, ',');
    if (values.size() > kUpsMaxRows)
        throw std::length_error("_root.ups holds " + std::to_string(values.size()) +
                                " counters; Edit Ups shows at most " + std::to_string(kUpsMaxRows));
    std::vector<UpsRow> rows;
    rows.reserve(values.size());
    for (std::size_t k = 0; k < values.size(); ++k) {
        UpsRow row;
        // Positions start at 0. Row 0 never gets a name, because names start at item 1.
        row.Index = std::to_string(k);
        if (k >= 1 && k <= static_cast<std::size_t>(items::kItemCount))
            row.Name = items::ItemNameFromId(static_cast<std::int32_t>(k));
        row.Value = values[k];
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<std::size_t> UpsSearch(const std::vector<UpsRow>& rows, std::string_view text) {
    // Without this check, an empty needle would match row 0, since find("") succeeds on any
    // string.
    if (text.empty()) return std::nullopt;
    const std::string needle = Upper(text);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (Upper(rows[i].Name).find(needle) != std::string::npos) return i;
    return std::nullopt;
}

bool UpsValueAccepted(std::string_view text) { return Number(text).has_value(); }

void UpsColumnClicked(int column) {
    // Example: column 1 ascending, a click on 1 makes it reversed, and another click on 1 makes it
    // ascending again. A click on 2 then sorts ascending.
    UpsSortReversed = column == UpsSortColumn && !UpsSortReversed;
    UpsSortColumn = column;
}

int UpsCompare(const UpsRow& a, const UpsRow& b) {
    int order;
    if (UpsSortColumn == 0) {
        // Index texts come from std::to_string, so they parse as plain decimals and sort by
        // number, not as text.
        order = Order(std::strtoll(a.Index.c_str(), nullptr, 10),
                      std::strtoll(b.Index.c_str(), nullptr, 10));
    } else if (UpsSortColumn == 1) {
        order = quorvane::CompareUtf16(a.Name, b.Name);
        // The result is kept to -1, 0 or 1, so negating it for a reversed sort is always defined.
        order = order < 0 ? -1 : (order > 0 ? 1 : 0);
    } else {
        const auto x = Number(a.Value);
        const auto y = Number(b.Value);
        if (x && y)
            order = Order(*x, *y);
        else
            order = Order(x.has_value(), y.has_value());  // not a number first
    }
    // Reversing also moves the rows that are not numbers to the end.
    return UpsSortReversed ? -order : order;
}

std::string UpsCallText(const std::vector<UpsRow>& rows) {
    std::string array = "<array>";
    for (const UpsRow& row : rows)
        array += "<property id=\"" + row.Index + "\"><number>" + row.Value + "</number></property>";
    array += "</array>";
    return quorvane::CallText("externalCallBackSetUps", {array});
}

}  // namespace info
