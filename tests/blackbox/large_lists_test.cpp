// Long lists from the movie through the real host: a pool reply far past a pool's limit is
// refused with a clear message and without the host holding its tree, a genMap request far
// past any floor request's size is refused unread, and the pool editor takes a pool of the
// limit's size, selects half its rows and removes them, and sends back exactly the others.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "blackbox/support/peer_link.h"
#include "tests/support/builders.h"
#include "tests/support/peak_growth.h"

namespace {

using namespace std::chrono_literals;
using blackbox::CommandOutcome;
using blackbox::PeerLink;
namespace fs = std::filesystem;

using test_support::Array;
using test_support::Invoke;
using test_support::Num;

constexpr int kPoolLimit = 198000;

// A pool reply as the movie writes it: ids 1 to 198 over and over.
std::vector<int> Ids(int n) {
    std::vector<int> ids;
    ids.reserve(n);
    for (int i = 0; i < n; ++i) ids.push_back(1 + i % 198);
    return ids;
}

std::string Rows(int from, int to, int step) {
    std::string rows;
    for (int r = from; r < to; r += step) rows += (rows.empty() ? "" : ",") + std::to_string(r);
    return rows;
}

class LargeLists : public ::testing::Test {
  protected:
    static PeerLink::Options Slow() {
        PeerLink::Options options;
        options.timeout = 120s;  // long lists under the sanitizers on a loaded machine
        return options;
    }
    void SetUp() override {
        ASSERT_TRUE(link.Connected()) << link.HostStderr();
        ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
        link.frame = 1;
        ASSERT_GT(
            test_support::StatusKb("/proc/" + std::to_string(link.HostPid()) + "/status", "VmRSS"),
            0);
    }
    void TearDown() override {
        link.Request("<invoke name=\"Quit\" returntype=\"xml\"></invoke>");
        EXPECT_EQ(link.WaitHostExit(60s), 0) << link.HostStderr();
    }

    PeerLink link{Slow()};
};

TEST_F(LargeLists, APoolReplyFarPastTheLimitIsRefusedWithoutHoldingItsTree) {
    // 1.3 million entries, about 60 MB: one message.
    std::string reply = "<array>";
    for (int i = 0; i < 1300000; ++i)
        reply += "<property id=\"" + std::to_string(i) + "\"><number>1</number></property>";
    reply += "</array>";
    ASSERT_LT(reply.size(), 64u << 20);
    link.callResults["externalCallBackGetPool"] = reply;
    link.QueueAnswer("dialog\nComboBox1=0\npress cancel");
    CommandOutcome out;
    const long long grown =
        test_support::ProcessPeakGrowth(link.HostPid(), [&] { out = link.Click("PoolEditor1"); });
    ASSERT_TRUE(out.done) << out.error.value_or("") << link.HostStderr();
    EXPECT_TRUE(
        link.WaitStderr("The pool holds more than " + std::to_string(kPoolLimit) + " items", 30s))
        << link.HostStderr();
    if (test_support::kPeakSizesMean) {
        EXPECT_LT(grown, 8LL * static_cast<long long>(reply.size()) + (64LL << 20))
            << reply.size() << " bytes of reply";
    }

    // The host goes on: a pool of the limit's size is taken and sent back whole.
    const std::vector<int> ids = Ids(kPoolLimit);
    link.callResults["externalCallBackGetPool"] = Array(ids);
    link.QueueAnswer("dialog\nComboBox1=0\npress Button1\npress cancel");
    const CommandOutcome again = link.Click("PoolEditor1");
    ASSERT_TRUE(again.done) << again.error.value_or("") << link.HostStderr();
    EXPECT_EQ(again.Calls(),
              (std::vector<std::string>{Invoke("externalCallBackGetPool", Num(1)),
                                        Invoke("externalCallBackSetPool", Num(1) + Array(ids))}));
}

TEST_F(LargeLists, HalfOfAPoolOfTheLimitsSizeIsSelectedAndRemoved) {
    const std::vector<int> ids = Ids(kPoolLimit);
    struct Case {
        const char* name;
        std::string steps;
        int keptFrom;  // the rows kept: every other from this one
    };
    const Case cases[] = {
        {"even rows", "ListBox1=" + Rows(0, kPoolLimit, 2), 1},
        {"even rows, then the odd ones instead",
         "ListBox1=" + Rows(0, kPoolLimit, 2) + "\nListBox1=" + Rows(1, kPoolLimit, 2), 0},
    };
    for (const Case& c : cases) {
        std::vector<int> kept;
        for (int r = c.keptFrom; r < kPoolLimit; r += 2) kept.push_back(ids[r]);
        link.callResults["externalCallBackGetPool"] = Array(ids);
        link.QueueAnswer("dialog\nComboBox1=2\n" + c.steps + "\npress Button2\npress Button1");
        const CommandOutcome out = link.Click("PoolEditor1");
        ASSERT_TRUE(out.done) << c.name << ": " << out.error.value_or("") << link.HostStderr();
        EXPECT_EQ(out.Calls(), (std::vector<std::string>{
                                   Invoke("externalCallBackGetPool", Num(3)),
                                   Invoke("externalCallBackSetPool", Num(3) + Array(kept))}))
            << c.name;
    }
    EXPECT_EQ(link.HostStderr().find("answer:"), std::string::npos) << link.HostStderr();
}

TEST_F(LargeLists, AGenMapRequestFarPastAnyFloorRequestIsRefusedUnread) {
    std::string pool = "<array>";
    for (int i = 0; i < 1000000; ++i)
        pool += "<property id=\"" + std::to_string(i) + "\"><number>7</number></property>";
    pool += "</array>";
    const std::string request =
        Invoke("genMap", Num(3) + Num(4) + pool + "<true/>" + Num(35) + "<false/>" + Num(14) +
                             Num(1) + "<false/>" + Num(5));
    blackbox::RequestOutcome out;
    const long long grown =
        test_support::ProcessPeakGrowth(link.HostPid(), [&] { out = link.Request(request); });
    ASSERT_TRUE(out.done) << link.HostStderr();
    EXPECT_FALSE(out.reply) << "a floor for a refused request";
    EXPECT_TRUE(link.WaitStderr(std::to_string(request.size()) + " bytes long", 30s))
        << link.HostStderr();
    if (test_support::kPeakSizesMean) {
        EXPECT_LT(grown, 8LL * static_cast<long long>(request.size()) + (64LL << 20))
            << request.size() << " bytes of request";
    }

    // A floor request of the game's size is still answered.
    const auto floor =
        link.Request(Invoke("genMap", Num(3) + Num(4) + Array({3, 7}) + "<true/>" + Num(35) +
                                          "<false/>" + Num(14) + Num(1) + "<false/>" + Num(5)));
    ASSERT_TRUE(floor.done) << link.HostStderr();
    ASSERT_TRUE(floor.reply) << link.HostStderr();
    EXPECT_EQ(floor.reply->rfind("<array><property id=\"0\"><array>", 0), 0u) << *floor.reply;
}

}  // namespace
