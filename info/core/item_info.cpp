/*
 * Turns values read from the movie into what the item-info pages take, and decides how the panel
 * places itself and follows links. The ids are cut to kMaxPageIdBytes, then percent-escaped, and
 * the number of ids is bounded by kMaxPageIds before any list is built. Cards and trinkets are
 * mapped to the pages' own numbering.
 */
#include "info/core/item_info.h"

#include <algorithm>
#include <cmath>

#include "base/movie_bridge.h"
#include "platform/win/text_excerpt.h"

using quorvane::FormatInt;

namespace info {
namespace {

bool QuerySafe(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// An id's commas are escaped too: only the list's own commas separate ids.
std::string Escape(std::string_view text) {
    // Each unsafe byte becomes % followed by two upper-case hex digits. For example, "a,b" becomes
    // "a%2Cb" and a space becomes "%20".
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (QuerySafe(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

[[noreturn]] void TooManyIds(std::size_t count) {
    throw PageIdsError("The movie lists " + std::to_string(count) + " items, more than the " +
                       std::to_string(kMaxPageIds) + " an item page shows; the page is not shown");
}

void AppendListed(std::string& list, std::string_view item) {
    if (!list.empty()) list += ',';
    list += item;
}

}  // namespace

std::optional<long long> TrinketNumber(long long trinketId) {
    // For example, 29 gives 1 and 61 gives 33.
    if (trinketId >= 29 && trinketId <= 61) return trinketId - 28;
    return std::nullopt;
}

std::optional<long long> CardNumber(long long pilc) {
    if (pilc <= 6) return std::nullopt;
    // For example, 7 gives 1, 69 gives 63 and 70 gives 23.
    return pilc < 70 ? pilc - 6 : pilc - 47;
}

std::vector<std::string> BallItemsFromReply(std::string_view reply) {
    // Entry by entry: the tree of a long reply costs many times its text.
    std::vector<std::string> ids;
    // Past the bound the rest is only counted, for the message.
    std::size_t count = 0;
    quorvane::StreamXmlChildren(
        reply, [](quorvane::XmlNode) { return true; },
        [&ids, &count](quorvane::XmlNode entry) {
            if (++count > kMaxPageIds) return true;
            const std::string id = quorvane::TextOf(quorvane::Child(entry, 0));
            ids.emplace_back(win::Utf8Head(id, kMaxPageIdBytes));
            return true;
        },
        kBallItemsReplyXml, [] { throw quorvane::XmlError("The node has no child 0"); });
    // ids stops growing at kMaxPageIds, while count goes on. A reply one entry over the bound is
    // therefore refused here and never returned in part.
    if (count > kMaxPageIds) TooManyIds(count);
    return ids;
}

std::string InGameInfoQuery(long long colit, const std::vector<std::string>& ballItems,
                            long long trix, long long atrix, long long pilc) {
    const std::size_t count = ballItems.size() + (colit > 0 ? 1 : 0);
    if (count > kMaxPageIds) TooManyIds(count);
    std::string items;
    if (colit > 0) items = FormatInt(colit);
    for (const std::string& id : ballItems)
        AppendListed(items, Escape(win::Utf8Head(id, kMaxPageIdBytes)));
    std::string cards;
    if (const auto card = CardNumber(pilc)) cards = FormatInt(*card);
    std::string trinkets;
    for (const long long t : {trix, atrix})
        if (const auto n = TrinketNumber(t)) AppendListed(trinkets, FormatInt(*n));
    // For example, colit 12, ball items {"7"}, trix 30, atrix 0 and pilc 8 give
    // "items=12,7&cards=2&trinkets=2".
    return "items=" + items + "&cards=" + cards + "&trinkets=" + trinkets;
}

std::string OwnedItemsQuery(long long colit, const std::optional<std::string>& cols) {
    // Empty entries count toward the bound (the page skips them), so that a text of commas
    // alone is bounded too. Counted before anything is copied.
    const std::size_t count =
        (colit > 0 ? 1 : 0) +
        (cols ? static_cast<std::size_t>(std::count(cols->begin(), cols->end(), ',')) + 1 : 0);
    if (count > kMaxPageIds) TooManyIds(count);
    std::string items;
    // When cols is absent the result ends with this comma, e.g. "items=5,".
    if (colit > 0) items = FormatInt(colit) + ",";
    if (cols) {
        // Entry by entry, as the page splits them.
        std::string_view rest = *cols;
        for (bool first = true;; first = false) {
            const std::size_t comma = rest.find(',');
            // Only the entries after the first add a separator; colit's comma already stands
            // before the first entry.
            if (!first) items += ',';
            items += Escape(win::Utf8Head(rest.substr(0, comma), kMaxPageIdBytes));
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    return "items=" + items;
}

std::string PageUrl(std::string_view programFolder, std::string_view page, std::string_view query) {
    std::string url = "file:///";
    std::string_view folder = programFolder;
    if (!folder.empty() && folder.front() == '/') folder.remove_prefix(1);
    static const char kHex[] = "0123456789ABCDEF";
    for (const char ch : folder) {
        const auto c = static_cast<unsigned char>(ch);
        // Spaces, control bytes, DEL, '%', '?' and '#' are escaped. For example, "/C:/My Games/"
        // becomes "C:/My%20Games/" after the leading slash is dropped.
        if (c == '%' || c == '?' || c == '#' || c <= ' ' || c == 0x7F) {
            url.push_back('%');
            url.push_back(kHex[c >> 4]);
            url.push_back(kHex[c & 15]);
        } else {
            url.push_back(ch);
        }
    }
    url += "./Data/";
    url += page;
    url += '?';
    url += query;
    return url;
}

LinkAction OutsideLinkAction(std::string_view url) {
    if (url.find(kWikiHost) == std::string_view::npos &&
        url.find(kItemDatabaseHost) == std::string_view::npos)
        return LinkAction::Navigate;
    // A URL that names a host but starts with neither scheme falls through to Refuse.
    if (url.starts_with("http://") || url.starts_with("https://")) return LinkAction::OpenInShell;
    return LinkAction::Refuse;
}

std::string ItemInfoMessage(const std::vector<std::string>& descriptions) {
    return quorvane::CallText("externalCallBackItemInfo", {quorvane::ArrayValue(descriptions)});
}

PanelGeometry PanelPlacement(int clientWidth, int clientHeight) {
    PanelGeometry g;
    // For example, 1001 x 600 gives a 700 x 420 panel at left (1001 - 700) / 2 = 150 and top 90.
    g.Width = static_cast<int>(std::trunc(clientWidth * 0.7));
    g.Height = static_cast<int>(std::trunc(clientHeight * 0.7));
    g.Left = (clientWidth - g.Width) / 2;
    g.Top = (clientHeight - g.Height) / 2;
    return g;
}

}  // namespace info
