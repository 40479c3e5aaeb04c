#pragma once
// The item-info panel's rules without windows: the id mappings and query strings of the two
// pages, their address, the outside-link filter, the item-description messages and the
// panel's placement.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/movie_bridge.h"
#include "capture/core/screenshot.h"

namespace info {

// Trinket ids 29 to 61 are the page's trinkets 1 to 33; anything else is none.
std::optional<long long> TrinketNumber(long long trinketId);
// A held card above 6: c - 6 below 70, c - 47 from 70 on; 6 or less is none.
std::optional<long long> CardNumber(long long pilc);

// What of the movie's ids reaches a page. The pages take item, card and trinket ids, which are
// numbers: an id past kMaxPageIdBytes is cut there (no number's text is longer). A list reaches
// the page whole up to kMaxPageIds entries, as many owned items as a screenshot shows (colit
// and the owned list); a longer one is no game's, and the page is refused with PageIdsError
// rather than shown with ids left out.
inline constexpr std::size_t kMaxPageIds = static_cast<std::size_t>(capture::kMaxOwnedItems) + 1;
inline constexpr std::size_t kMaxPageIdBytes = 24;

class PageIdsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What the XML reader takes of an externalCallBackGetBallItems reply, read entry by entry.
inline constexpr quorvane::XmlLimits kBallItemsReplyXml = quorvane::kListReplyLimits;

// The ids of an externalCallBackGetBallItems reply: for each child of the document element,
// the text of that child's first child, each cut to kMaxPageIdBytes. Raises
// quorvane::XmlError when the reply is not XML, goes past kBallItemsReplyXml or a child has
// no child, PageIdsError when it has more than kMaxPageIds children. What it costs is about
// its text, however long.
std::vector<std::string> BallItemsFromReply(std::string_view reply);

// The query of Data/InGameInfo.html: items (colit when above 0, then the ball items), cards
// and trinkets. Texts from the movie are escaped for a query value, so they cannot end the
// parameter or the address; numbers pass unchanged. PageIdsError past kMaxPageIds ids.
std::string InGameInfoQuery(long long colit, const std::vector<std::string>& ballItems,
                            long long trix, long long atrix, long long pilc);
// The query of Data/InGameItemList.html: colit and "," when above 0, then _root.cols as the
// movie gave it (none when it could not be read); its commas stay, each entry cut to
// kMaxPageIdBytes. PageIdsError when colit and the entries of cols (empty ones too, as the
// commas separate them) are more than kMaxPageIds.
std::string OwnedItemsQuery(long long colit, const std::optional<std::string>& cols);

// "file:///" + the program's folder (ends with a separator) + "./Data/" + page + "?" + query.
// A folder that starts with '/' does not double the slash; characters that would end the
// path early are escaped.
std::string PageUrl(std::string_view programFolder, std::string_view page, std::string_view query);

// The outside reference sites whose links leave the panel for the system's browser.
inline constexpr std::string_view kWikiHost = "thornwake.fandom.com";
inline constexpr std::string_view kItemDatabaseHost = "cinderfall-items.net";

enum class LinkAction {
    Navigate,     // the panel shows it
    OpenInShell,  // cancelled in the panel; the system's browser opens it
    Refuse,       // names an outside site but is no web address: cancelled, opened nowhere
};
// Case-sensitive: a URL that contains either host goes out, and only an http or https one
// is handed to the shell (a file or script address with the name in it opens nothing).
LinkAction OutsideLinkAction(std::string_view url);

// The externalCallBackItemInfo call: one property per description, with ids 0, 1, ... and
// each description's markup unchanged.
std::string ItemInfoMessage(const std::vector<std::string>& descriptions);

// Reads the description file and builds both messages: original from the document element's
// first child, then fixed from its second. Raises when the file cannot be read, is not
// well-formed or has fewer than two children; original stays filled when only the second is
// missing.
void ReadItemDescriptions(const std::string& path, std::string& original, std::string& fixed);
// A description file is a few kilobytes; anything far larger is not one.
inline constexpr std::size_t kMaxDescriptionBytes = 8u << 20;

struct PanelGeometry {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};
// 0.7 of the client area, centred; every cut toward zero.
PanelGeometry PanelPlacement(int clientWidth, int clientHeight);

}  // namespace info
