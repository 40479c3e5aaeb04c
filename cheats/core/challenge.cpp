/*
 * Builds and parses the texts a challenge file is made of, and turns a stored colour into the call
 * that sets it when a run starts. ChallengeFileText walks a CHALLENGE record and writes only the
 * parts whose bit is set in Flags, each in a fixed order. The conversion helpers raise
 * EConvertError with the offending text quoted, and the challenge reader wraps those messages with
 * the file and element. ActiveChallenge is the one record these texts are made from and read into.
 */
#include "cheats/core/challenge.h"

#include <cmath>

#include "base/movie_bridge.h"
#include "base/profile_file.h"
#include "base/xml_writing.h"
#include "cheats/core/xml_files.h"
#include "platform/win/text_excerpt.h"

namespace cheats {

using quorvane::EConvertError;
using quorvane::FormatInt;
using quorvane::XmlLines;

std::unique_ptr<CHALLENGE> ActiveChallenge;

// Assigning a fresh record puts every field back to its member initialiser, so Color returns to
// 0xFFFFFF and Skin to 1.
void ResetChallenge(CHALLENGE& challenge) {
    // The lists give their memory back, not just their elements.
    challenge = CHALLENGE{};
}

namespace {

// Copies the text up to each match of from, then to, and resumes just past the match, so matches
// never overlap and inserted text is never searched again. For example, replacing "<" with "&lt;"
// turns "<<" into "&lt;&lt;".
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(from, start);
        if (at == std::string_view::npos) break;
        out.append(text, start, at - start);
        out += to;
        start = at + from.size();
    }
    out.append(text, start, std::string_view::npos);
    return out;
}

// Used in conversion messages, so the text they name is quoted.
std::string Quoted(std::string_view text) { return "'" + win::Excerpt(text) + "'"; }

std::string Unsigned(std::uint32_t v) { return std::to_string(v); }

}  // namespace

// Neither replacement contains '<' or '>', so the two passes cannot affect each other: "a<b>"
// becomes "a&lt;b&gt;".
std::string EscapeChallengeText(std::string_view text) {
    return ReplaceAll(ReplaceAll(text, "<", "&lt;"), ">", "&gt;");
}

std::string UnescapeChallengeText(std::string_view text) {
    return ReplaceAll(ReplaceAll(text, "&lt;", "<"), "&gt;", ">");
}

// An empty result from ParseInteger becomes an EConvertError that quotes the text.
std::int32_t ChallengeInt32(std::string_view text) {
    if (const auto v = quorvane::ParseInteger(text)) return *v;
    throw EConvertError(Quoted(text) + " is not a valid integer value");
}

// Accumulates in 64 bits so that the range check after each digit cannot wrap. Empty text, a sign,
// a blank or any other non-digit, or a value past 4294967295, leaves any false and raises. For
// example, "4294967296" passes the limit on its last digit. kNoPill is the largest value accepted.
std::uint32_t ChallengeUInt32(std::string_view text) {
    std::uint64_t v = 0;
    bool any = false;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            any = false;
            break;
        }
        any = true;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > 4294967295u) {
            any = false;
            break;
        }
    }
    if (!any) throw EConvertError(Quoted(text) + " is not a valid unsigned 32-bit value");
    return static_cast<std::uint32_t>(v);
}

// Replaces the parser's own message with one that quotes the text.
double ChallengeDouble(std::string_view text) {
    try {
        return quorvane::ParseFloat(text);
    } catch (const EConvertError&) {
        throw EConvertError(Quoted(text) + " is not a valid floating point value");
    }
}

// Counts each stretch of equal neighbours. For example, {5, 5, 7, 5} gives (5, 2), (7, 1), (5, 1),
// so ids that are not neighbours are not merged.
std::vector<std::pair<std::int32_t, std::int32_t>> ItemRuns(
    const std::vector<std::int32_t>& items) {
    std::vector<std::pair<std::int32_t, std::int32_t>> runs;
    std::int32_t previous = -1;
    std::int32_t count = 0;
    for (const std::int32_t id : items) {
        if (id == previous) {
            ++count;
            continue;
        }
        // A -1 id anywhere closes the run before it and is never written itself. For example, {3,
        // -1, 4} gives (3, 1), (4, 1).
        if (previous != -1) runs.emplace_back(previous, count);
        previous = id;
        count = 1;
    }
    // A list of only -1 ids never starts a run: the writer's "no previous id" is -1 too.
    if (previous != -1) runs.emplace_back(previous, count);
    return runs;
}

std::string ChallengeFileText(const CHALLENGE& c, const CheatMapType& cheats) {
    XmlLines x;
    x.Open("challenge", {{"xmlns", "0"}});
    x.Text("challengename", EscapeChallengeText(c.Name));
    x.Text("author", EscapeChallengeText(c.Author));
    x.Text("description", EscapeChallengeText(c.Description));
    x.Text("flags", Unsigned(c.Flags));

    // Each part is written only when its flag bit is set, always in this order. The reader looks
    // parts up by name, so the order is not needed to read them back.
    if (c.Flags & kChallengeStartup) {
        const auto runs = ItemRuns(c.Items);
        // OpenOrEmpty writes a self-closed element when there is nothing inside, so Close must
        // follow only when it opened one.
        x.OpenOrEmpty("startupItems", {}, !runs.empty());
        for (const auto& [id, count] : runs)
            x.Empty("item", {{"id", FormatInt(id)}, {"count", FormatInt(count)}});
        if (!runs.empty()) x.Close();
        // Exactly two trinket children are always written, which is what StartupTrinkets requires.
        x.Open("startupTrinkets");
        x.Empty("trinket", {{"index", FormatInt(c.TrinketIndex1)}});
        x.Empty("trinket", {{"index", FormatInt(c.TrinketIndex2)}});
        x.Close();
    }
    if (c.Flags & kChallengeCheats) {
        x.OpenOrEmpty("cheats", {}, !c.CheatNames.empty());
        for (const std::string& name : c.CheatNames) {
            const auto found = cheats.find(name);
            // A name missing from the cheat map is written as an empty cheat element. The edit
            // values written are the current Value fields, with their position as id; the reader
            // goes by position, not by this id.
            const std::vector<EDITCT>* edits =
                found == cheats.end() ? nullptr : &found->second.Edits;
            const bool any = edits && !edits->empty();
            x.OpenOrEmpty("cheat", {{"name", name}}, any);
            if (!any) continue;
            for (std::size_t j = 0; j < edits->size(); ++j)
                x.Empty("edit", {{"id", FormatInt(static_cast<long long>(j))},
                                 {"value", quorvane::FormatFloat((*edits)[j].Value)}});
            x.Close();
        }
        if (!c.CheatNames.empty()) x.Close();
    }
    if (c.Flags & kChallengeSeed) x.Empty("seed", {{"number", FormatInt(c.Seed)}});
    if (c.Flags & kChallengePills) {
        x.Open("pills");
        for (std::size_t i = 0; i < c.Pills.size(); ++i)
            x.Empty("pill", {{"id", FormatInt(static_cast<long long>(i))},
                             {"value", Unsigned(c.Pills[i])}});
        x.Close();
    }
    if (c.Flags & kChallengeStats) {
        x.Open("stats");
        for (std::size_t i = 0; i < c.Stats.size(); ++i)
            x.Empty("stat", {{"id", FormatInt(static_cast<long long>(i))},
                             {"value", FormatInt(c.Stats[i])}});
        x.Close();
    }
    if (c.Flags & kChallengeColor) x.Empty("color", {{"value", FormatInt(c.Color)}});
    if (c.Flags & kChallengeSkin) x.Empty("skin", {{"number", FormatInt(c.Skin)}});
    if (c.Flags & kChallengePools) {
        x.Open("pools");
        for (std::size_t k = 0; k < c.Pools.size(); ++k) {
            const auto& pool = c.Pools[k];
            // Pool ids are one-based, matching the 1 to 10 range ReadPools accepts. Empty pools
            // are still written, as empty elements.
            x.OpenOrEmpty("pool", {{"id", FormatInt(static_cast<long long>(k + 1))}},
                          !pool.empty());
            if (pool.empty()) continue;
            for (const std::int32_t id : pool) x.Empty("item", {{"id", FormatInt(id)}});
            x.Close();
        }
        x.Close();
    }
    // The size is checked on the finished text, so nothing is returned for a file that would be
    // refused on reading.
    std::string text = x.Finish();
    // The host opens challenge files up to a size: it writes none it could not open again.
    if (text.size() > kMaxXmlFileBytes)
        throw ChallengeLimitError("The challenge file would be " + std::to_string(text.size()) +
                                  " bytes, more than the " +
                                  std::to_string(kMaxXmlFileBytes >> 20) + " MiB (" +
                                  std::to_string(kMaxXmlFileBytes) +
                                  " bytes) a challenge file may hold; it was not saved");
    return text;
}

std::string ChallengeFileName(const std::string& chosen) {
    return quorvane::WithExtension(chosen, ".tovk");
}

namespace {

// GetSysColor's answers on a default Windows 10 desktop, as 0x00BBGGRR, by colour index.
constexpr std::int32_t kSystemColors[] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0,
};

}  // namespace

// A negative value is a system colour whose index is its low byte. For example, 0x8000000F picks
// entry 15 of the table, and an index past the table's end gives black.
RgbBytes ColorToRGB(std::int32_t color) {
    std::uint32_t rgb = static_cast<std::uint32_t>(color);
    if (color < 0) {
        const std::size_t index = rgb & 0xFF;
        rgb =
            index < std::size(kSystemColors) ? static_cast<std::uint32_t>(kSystemColors[index]) : 0;
    }
    // Colours are laid out 0x00BBGGRR, so 0x0000FF gives red 255 with green and blue 0, and the
    // default 0xFFFFFF gives 255 for all three.
    return {static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
            static_cast<int>((rgb >> 16) & 0xFF)};
}

std::string SetColorCallText(std::int32_t color) {
    const RgbBytes rgb = ColorToRGB(color);
    auto channel = [](int byte) {
        // The division happens in float and is then widened, so the double carries float rounding.
        // For example, 128 / 255 is not the double nearest to that quotient.
        const float f = static_cast<float>(byte) / 255.0f;
        return quorvane::NumberValue(static_cast<double>(f));
    };
    return quorvane::CallText("externalCallBackSetColor",
                              {channel(rgb.Red), channel(rgb.Green), channel(rgb.Blue)});
}

}  // namespace cheats
