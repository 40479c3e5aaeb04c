#include "floors/core/genmap_call.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "base/movie_bridge.h"

namespace floors {

namespace {

// Children by position count elements only, as a request's arguments and an array's entries
// are elements; text between them is no argument.
quorvane::XmlNode ElementChild(quorvane::XmlNode node, int index) {
    return node.ChildElementAt(static_cast<std::size_t>(index));
}

// A number argument, truncated toward zero into its 32-bit field. A value beyond the field's
// range is the movie's mistake, and the request is still answered: it becomes the nearest
// value of the range with the same evenness. Every test the generator makes of a field
// (against small bounds, the reachable room targets, whether a floor names a stream, whether
// the floor is even) then gives what the value itself would give.
std::int32_t WholeNumber(quorvane::XmlNode node, const char* what) {
    double value;
    try {
        value = std::trunc(quorvane::NumberOf(node));
    } catch (const quorvane::EConvertError& e) {
        throw FloorGenError(std::string("genMap: ") + what + ": " + e.what());
    }
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    if (value >= kMin && value <= kMax) return static_cast<std::int32_t>(value);
    const bool even = std::fmod(value, 2.0) == 0;  // exact for every whole double
    if (value > kMax)
        return even ? std::numeric_limits<std::int32_t>::max() - 1
                    : std::numeric_limits<std::int32_t>::max();
    return even ? std::numeric_limits<std::int32_t>::min()
                : std::numeric_limits<std::int32_t>::min() + 1;
}

void AppendNumber(std::string& out, std::int32_t value) {
    char buf[16];
    int len = 0;
    std::uint32_t u =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    do {
        buf[len++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (value < 0) out.push_back('-');
    while (len > 0) out.push_back(buf[--len]);
}

}  // namespace

std::string GenMapReplyText(const OriginalTovikMapGen& gen) {
    std::string out;
    out.reserve(4096);
    out += "<array><property id=\"0\"><array>";
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(gen.Grid.size()); ++i) {
        out += "<property id=\"";
        AppendNumber(out, i);
        out += "\">";
        const double v = gen.Grid[i];
        if (v == 0) {
            out += "<number>0</number>";
        } else if (v == 1) {
            out += "<number>1</number>";
        } else if (v >= 100) {
            out += "<string>hide";
            AppendNumber(out, static_cast<std::int32_t>(v - 100));
            out += "</string>";
        } else {
            out += "<number>0.75</number>";
        }
        out += "</property>";
    }
    out += "</array></property>";
    const std::int32_t fields[20] = {
        gen.StartCell,    gen.StartCellCopy,  gen.RoomsPlaced,   gen.ShopCell,
        gen.BossCell,     gen.SecondBossCell, gen.SecretCell,    gen.TopSecretCell,
        gen.MinibossCell, gen.ArcadeCell,     gen.ChallengeCell, gen.SpareCell12,
        gen.SpareCell13,  gen.SpareCell14,    gen.CurseCell,     gen.SacrificeCell,
        gen.SpareValue17, gen.LibraryCell,    gen.TreasureCell,  gen.SecondTreasureCell};
    for (int k = 1; k <= 20; ++k) {
        out += "<property id=\"";
        AppendNumber(out, k);
        if (fields[k - 1] == -1) {
            out += "\"><undefined/></property>";
        } else {
            out += "\"><number>";
            AppendNumber(out, fields[k - 1]);
            out += "</number></property>";
        }
    }
    out += "</array>";
    return out;
}

void ReadGenMapArguments(const std::string& requestText, OriginalTovikMapGen& gen) {
    gen.MinibossPool.clear();
    if (requestText.size() > kMaxGenMapRequestBytes)
        throw FloorGenError("genMap: the request is " + std::to_string(requestText.size()) +
                            " bytes long, more than the " +
                            std::to_string(kMaxGenMapRequestBytes >> 10) +
                            " KB a floor request may be");
    std::optional<quorvane::XmlRequest> doc;
    try {
        doc.emplace(requestText);
    } catch (const quorvane::XmlError& e) {
        throw FloorGenError(std::string("genMap: ") + e.what());
    }
    const quorvane::XmlNode args = ElementChild(doc->DocumentElement(), 0);
    if (!args) throw FloorGenError("genMap: the request has no arguments");
    quorvane::XmlNode arg[10];
    std::string kind[10];
    // One walk along the arguments, not a search from the first for each.
    quorvane::XmlNode next = args.FirstChildElement();
    for (int i = 0; i < 10; ++i, next = next.NextSiblingElement()) {
        if (!next)
            throw FloorGenError("genMap: the request has " + std::to_string(i) +
                                " arguments, ten are needed");
        arg[i] = next;
        kind[i] = quorvane::Kind(arg[i]);
    }
    gen.TreasureRule = kind[0] == "number" ? WholeNumber(arg[0], "argument 0") : -1;
    gen.FloorNumber = kind[1] == "number" ? WholeNumber(arg[1], "argument 1") : -1;
    if (kind[2] == "array") {
        // Only whether the pool is empty matters; entries that are no number count as -1.
        for (const quorvane::XmlNode entry : arg[2].ChildElements()) {
            const quorvane::XmlNode value = ElementChild(entry, 0);
            if (!value) throw FloorGenError("genMap: an entry of argument 2 holds no value");
            gen.MinibossPool.push_back(quorvane::Kind(value) == "number"
                                           ? WholeNumber(value, "an entry of argument 2")
                                           : -1);
        }
    }
    gen.SacrificeChallengeBonus = kind[3] == "true";
    gen.StartCell = kind[4] == "number" ? WholeNumber(arg[4], "argument 4") : -1;
    gen.XlFloor = kind[5] == "true";
    gen.RoomTarget = kind[6] == "number" ? WholeNumber(arg[6], "argument 6") : 10;
    // The only flag that comes as a number: <true/> here counts as false.
    gen.CurseBonus = kind[7] == "number" && WholeNumber(arg[7], "argument 7") != 0;
    gen.LibraryBonus = kind[8] == "true";
    gen.ArcadeGate = kind[9] == "number" ? WholeNumber(arg[9], "argument 9") : 0;
}

std::string GenMapReply(const std::string& requestText, bool fixSecretPlacement,
                        bool useSeededStreams, MTRand& mainRand, RandSession& session,
                        const cheats::CheatMapType& cheats) {
    OriginalTovikMapGen gen(mainRand, session, cheats);
    ReadGenMapArguments(requestText, gen);
    gen.FixSecretPlacement = fixSecretPlacement;
    gen.UseSeededStreams = useSeededStreams;
    gen.Generate();
    return GenMapReplyText(gen);
}

}  // namespace floors
