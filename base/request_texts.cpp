#include "base/request_texts.h"

#include "base/movie_bridge.h"

namespace quorvane {

std::string IRndReply(std::string_view request, RandSession& session, int currentFloor) {
    // Out-of-range numbers are clamped, not refused: a huge bound or stream is still a number.
    const std::int64_t n = TruncateToInt64(ParseFloat(FirstValue(request, ValueKind::Number)));
    const int s = TruncateToInt(ParseFloat(SecondValue(request, ValueKind::Number)));
    const int stream = IRndStream(s, currentFloor);
    if (!ValidStream(session, stream)) return "<number>0</number>";
    const std::uint32_t y = session.Stream(stream).Next();
    return NumberValue(IRndValue(y, n));
}

std::string FRndReply(std::string_view request, RandSession& session, int currentFloor) {
    const int s = TruncateToInt(ParseFloat(FirstValue(request, ValueKind::Number)));
    const int stream = FRndStream(s, currentFloor);
    if (!ValidStream(session, stream)) return "<number>0</number>";
    return NumberValue(FRndValue(session.Stream(stream).Next()));
}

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

std::string RunStartStatusLine(const StatusParts& p) {
    std::string line;
    if (p.secondSave) line += "Using 2nd save; ";
    if (p.challenge) line += "Challenge Mode: ON; ";
    if (p.seeded) line += "Seed: " + std::to_string(p.seed) + "; ";
    if (p.cheats) line += "Cheats: ON; ";
    if (p.startingItems) line += "Starting Items: ON";
    return line;
}

}  // namespace quorvane
