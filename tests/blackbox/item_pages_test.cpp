// The item-info pages of the real host take every owned id up to the count the host deals in
// elsewhere (a screenshot shows 4,097 owned items), and a longer list is refused with a
// message instead of shown with ids left out. The page's address is read from the page engine
// itself, through its remote debugging port.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "blackbox/support/peer_link.h"
#include "tests/support/builders.h"

namespace {

using namespace std::chrono_literals;
using blackbox::PeerLink;
using test_support::Invoke;

// A port free on the loopback now; the page engine takes it a moment later.
int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    int port = -1;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// The body of GET path from the loopback port; nullopt when nothing answers.
std::optional<std::string> HttpGet(int port, const std::string& path) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return std::nullopt;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{2, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string reply;
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        // The engine's server speaks HTTP/1.1 only; its answer carries its length.
        const std::string request =
            "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (::send(s, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
            char buffer[65536];
            ssize_t n;
            while ((n = ::recv(s, buffer, sizeof buffer, 0)) > 0) {
                reply.append(buffer, static_cast<std::size_t>(n));
                const std::size_t body = reply.find("\r\n\r\n");
                const std::size_t length = reply.find("Content-Length:");
                if (body != std::string::npos && length != std::string::npos && length < body &&
                    reply.size() >= body + 4 + std::stoul(reply.substr(length + 15)))
                    break;
            }
        }
    }
    ::close(s);
    const std::size_t body = reply.find("\r\n\r\n");
    if (body == std::string::npos) return std::nullopt;
    return reply.substr(body + 4);
}

// "first,first+1,...": n distinct item ids of the game's range.
std::string Ids(int n, int first = 1) {
    std::string ids;
    for (int k = 0; k < n; ++k) ids += (k ? "," : "") + std::to_string((first + k - 1) % 198 + 1);
    return ids;
}

struct PageCase {
    const char* name;
    const char* item;                // the menu command
    const char* page;                // the page it shows
    long long colit;                 // _root.colit
    int listed;                      // ids in _root.cols or the ball items reply
    std::optional<std::string> box;  // the message instead of the page
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class ItemPages : public ::testing::TestWithParam<PageCase> {
  protected:
    void SetUp() override {
        ASSERT_GT(port_, 0);
        ASSERT_TRUE(link.Connected()) << link.HostStderr();
        ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
        link.frame = 1;
    }
    void TearDown() override {
        link.Request(Invoke("Quit"));
        EXPECT_EQ(link.WaitHostExit(30s), 0) << link.HostStderr();
    }
    static PeerLink::Options Options(int port) {
        PeerLink::Options options;
        // The pages load in the real page engine, which runs as root only unsandboxed.
        options.env = {{"QTWEBENGINE_DISABLE_SANDBOX", "1"},
                       {"QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port)}};
        return options;
    }
    // The engine's list of pages, served while the host runs.
    std::string Pages(const std::string& wanted, std::chrono::milliseconds timeout) {
        std::string pages;
        link.ServeUntil(
            [&] {
                pages = HttpGet(port_, "/json/list").value_or("");
                return pages.find(wanted) != std::string::npos;
            },
            timeout);
        return pages;
    }

    int port_ = FreePort();
    PeerLink link{Options(port_)};
};

TEST_P(ItemPages, EveryIdReachesThePageOrAMessageSaysWhy) {
    const PageCase& c = GetParam();
    link.variables["_root.colit"] = std::to_string(c.colit);
    const std::string ids = Ids(c.listed);
    if (std::string(c.item) == "ShowI1") {
        link.variables["_root.cols"] = ids;
    } else {
        std::string reply = "<array>";
        int k = 0;
        for (std::size_t at = 0; at <= ids.size(); ++k) {
            const std::size_t comma = std::min(ids.find(',', at), ids.size());
            reply += "<property id=\"" + std::to_string(k) + "\"><number>" +
                     ids.substr(at, comma - at) + "</number></property>";
            at = comma + 1;
        }
        link.callResults["externalCallBackGetBallItems"] = reply + "</array>";
    }
    const auto shown = link.Click(c.item);
    ASSERT_TRUE(shown.done) << shown.error.value_or("") << link.HostStderr();
    if (c.box) {
        EXPECT_EQ(shown.Shown(), std::vector<std::string>{"box Thornwake CNF Quorvane\n" + *c.box});
        return;
    }
    EXPECT_TRUE(shown.Shown().empty()) << shown.Shown()[0];
    const std::string query =
        std::string(c.page) + "?items=" + (c.colit > 0 ? std::to_string(c.colit) + "," : "") + ids;
    // The address ends at the list in the owned items' page, before "&cards=" in the other.
    const std::string wanted =
        query + (std::string(c.page) == "InGameInfo.html" ? "&cards=" : "\"");
    const std::string pages = Pages(wanted, 60s);
    EXPECT_NE(pages.find(wanted), std::string::npos)
        << "the page's address holds not every id; the engine lists:\n"
        << pages.substr(0, 2000) << link.HostStderr();
}

const std::string kTooMany =
    "The movie lists 4098 items, more than the 4097 an item page shows; the page is not shown.";

INSTANTIATE_TEST_SUITE_P(
    Cases, ItemPages,
    ::testing::Values(
        PageCase{"OwnedItems1001", "ShowI1", "InGameItemList.html", 0, 1001, std::nullopt},
        PageCase{"OwnedItems1500", "ShowI1", "InGameItemList.html", 0, 1500, std::nullopt},
        PageCase{"OwnedItemsAsAScreenshot", "ShowI1", "InGameItemList.html", 7, 4096, std::nullopt},
        PageCase{"OwnedItemsPastTheBound", "ShowI1", "InGameItemList.html", 7, 4097, kTooMany},
        PageCase{"BallItems1500", "ShowItemsInfo1", "InGameInfo.html", 0, 1500, std::nullopt},
        PageCase{"BallItemsAsAScreenshot", "ShowItemsInfo1", "InGameInfo.html", 7, 4096,
                 std::nullopt},
        PageCase{"BallItemsPastTheBound", "ShowItemsInfo1", "InGameInfo.html", 0, 4098, kTooMany}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
