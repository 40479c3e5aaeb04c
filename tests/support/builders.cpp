/*
 * Builds the XML pieces of a player request by plain string joins, with no escaping or checks, so
 * any text given lands in the output as is. Invoke wraps a run of arguments made by Num, Str and
 * Array. ReadWholeFile returns a file's bytes or throws.
 */
#include "tests/support/builders.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {

std::string Invoke(std::string_view name, std::string_view args) {
    std::string s = "<invoke name=\"";
    s += name;
    s += "\" returntype=\"xml\"><arguments>";
    s += args;
    s += "</arguments></invoke>";
    return s;
}

std::string Num(int v) { return "<number>" + std::to_string(v) + "</number>"; }

std::string Num(std::string_view text) {
    std::string s = "<number>";
    s += text;
    return s + "</number>";
}

std::string Str(std::string_view text) {
    std::string s = "<string>";
    s += text;
    return s + "</string>";
}

// Each id becomes a property whose id attribute is its index from 0, so {7, 9} gives properties
// "0" and "1"; an empty list gives "<array></array>".
std::string Array(const std::vector<int>& ids) {
    std::string s = "<array>";
    for (std::size_t i = 0; i < ids.size(); ++i)
        s += "<property id=\"" + std::to_string(i) + "\">" + Num(ids[i]) + "</property>";
    return s + "</array>";
}

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    std::ostringstream ss;
    // An empty file sets failbit on the copy; only a bad stream is a read error.
    if (in.peek() != std::ifstream::traits_type::eof()) ss << in.rdbuf();
    if (in.bad() || ss.bad()) throw std::runtime_error("cannot read " + path.string());
    return ss.str();
}

}  // namespace test_support
