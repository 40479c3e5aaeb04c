// Writes the program's item tables as JSON on standard output, for the tools that make files
// from them (make_info_pages.py): {"items": [...], "trinkets": [...], "trinketCards": [...]},
// each list in the program's own order.

#include <cstdio>
#include <string>
#include <string_view>

#include "items/core/item_table.h"

namespace {

std::string Json(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;  // UTF-8 passes as it is
        }
    }
    return out + "\"";
}

template <typename List>
std::string JsonList(const List& list) {
    std::string out = "[";
    for (const auto& name : list) {
        if (out.size() > 1) out += ", ";
        out += Json(name);
    }
    return out + "]";
}

}  // namespace

int main() {
    const std::string text = "{\"items\": " + JsonList(items::ItemNames) +
                             ",\n \"trinkets\": " + JsonList(items::TrinketNames) +
                             ",\n \"trinketCards\": " + JsonList(items::kTrinketCardEntries) +
                             "}\n";
    return std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
}
