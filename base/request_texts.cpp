/*
 * Builds the reply texts for requests that need no window. IRnd and FRnd read numbers from the
 * request, map them to a stream of the RandSession and draw one output from it. The other
 * functions turn a list of items, a set of flags or a file's text into strings. LoadFileReply
 * walks the text twice through EscapedLines: the first pass only adds up sizes, and the second
 * builds the reply, so both passes must produce the same pieces.
 */
#include "base/request_texts.h"

#include <algorithm>

#include "base/movie_bridge.h"

namespace quorvane {

std::string IRndReply(std::string_view request, RandSession& session, int currentFloor) {
    // Out-of-range numbers are clamped, not refused: a huge bound or stream is still a number.
    const std::int64_t n = TruncateToInt64(ParseFloat(FirstValue(request, ValueKind::Number)));
    const int s = TruncateToInt(ParseFloat(SecondValue(request, ValueKind::Number)));
    // With s = 3 on floor 11, FloorTens gives 100 and the stream is 103; with s = 20 on floor 2 it
    // is 220.
    const int stream = IRndStream(s, currentFloor);
    // Returning before Next leaves every stream's position where it was.
    if (!ValidStream(session, stream)) return "<number>0</number>";
    const std::uint32_t y = session.Stream(stream).Next();
    // y = 2^31 with n = 10 gives 2^31 * 10 / 2^32 = 5.
    return NumberValue(IRndValue(y, n));
}

std::string FRndReply(std::string_view request, RandSession& session, int currentFloor) {
    const int s = TruncateToInt(ParseFloat(FirstValue(request, ValueKind::Number)));
    const int stream = FRndStream(s, currentFloor);
    if (!ValidStream(session, stream)) return "<number>0</number>";
    return NumberValue(FRndValue(session.Stream(stream).Next()));
}

// Each item's property id is its index, so items {7, -2} give ids 0 and 1 in that order.
std::string StartupItemsReply(const std::vector<std::int32_t>& items) {
    std::string out = "<array>";
    for (std::size_t i = 0; i < items.size(); ++i) {
        out += "<property id=\"";
        out += std::to_string(i);
        out += "\"><number>";
        out += std::to_string(items[i]);
        out += "</number></property>";
    }
    out += "</array>";
    return out;
}

// Parts follow in a fixed order; with only seeded set and seed 42 the line is "Seed: 42; ", and
// with no flag set it is empty.
std::string RunStartStatusLine(const StatusParts& p) {
    std::string line;
    if (p.secondSave) line += "Using 2nd save; ";
    if (p.challenge) line += "Challenge Mode: ON; ";
    if (p.seeded) line += "Seed: " + std::to_string(p.seed) + "; ";
    if (p.cheats) line += "Cheats: ON; ";
    if (p.startingItems) line += "Starting Items: ON";
    return line;
}

namespace {

// The lines of text, each with CR LF, escaped as EscapeXml does, handed to put in pieces.
template <typename Put>
void EscapedLines(std::string_view text, Put&& put) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t special = std::min(text.find_first_of("\r\n&<>", i), text.size());
        // Runs without special characters go out as one piece rather than byte by byte.
        if (special > i) put(text.substr(i, special - i));
        if (special == text.size()) break;
        switch (text[special]) {
            case '\r':
            case '\n':
                put("\r\n");
                break;
            case '&':
                put("&amp;");
                break;
            case '<':
                put("&lt;");
                break;
            default:
                put("&gt;");
                break;
        }
        i = special + 1;
        // A CR directly followed by LF is one line end, so "a\r\nb" puts "a", "\r\n", "b", "\r\n".
        if (text[special] == '\r' && i < text.size() && text[i] == '\n') ++i;
    }
    // A text whose last line has no ending still gets one CR LF, while a text that ends in CR or
    // LF gets none extra.
    if (!text.empty() && text.back() != '\r' && text.back() != '\n') put("\r\n");
}

}  // namespace

std::optional<std::string> LoadFileReply(std::string_view text, std::size_t maxReply) {
    // An empty text has no lines, so there is no reply.
    if (text.empty()) return std::nullopt;
    constexpr std::string_view kOpen = "<string>";
    constexpr std::string_view kClose = "</string>";
    std::size_t size = kOpen.size() + kClose.size();
    EscapedLines(text, [&size](std::string_view piece) { size += piece.size(); });
    // The check happens before reserve, so an oversized reply never allocates.
    if (size > maxReply) return std::nullopt;
    std::string out;
    out.reserve(size);
    out += kOpen;
    EscapedLines(text, [&out](std::string_view piece) { out += piece; });
    out += kClose;
    return out;
}

}  // namespace quorvane
