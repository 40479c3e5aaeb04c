// Large and hostile XML from the movie through the real host: a CreateProcess request and a
// ball-items reply of 16 MB of tiny elements, of one element with 160,000 attributes, or of one
// long command line are refused (or read entry by entry) at once, at a cost in proportion to
// their bytes, and the host goes on answering.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "blackbox/support/peer_link.h"
#include "tests/support/builders.h"
#include "tests/support/peak_growth.h"

namespace {

using namespace std::chrono_literals;
using blackbox::PeerLink;
namespace fs = std::filesystem;

using test_support::Invoke;
using test_support::Str;

constexpr std::size_t kMiB = 1u << 20;

// The host binary: QUORVANE_MEASURE_HOST names another build to take the same figures of.
std::string HostBinary() {
    const char* other = std::getenv("QUORVANE_MEASURE_HOST");
    return other && *other ? other : QUORVANE_HOST;
}

struct Cost {
    long long growth;  // bytes above the resident size before, at the peak
    double seconds;
};

Cost Measure(pid_t host, const std::function<void()>& work) {
    Cost cost{};
    const auto start = std::chrono::steady_clock::now();
    cost.growth = test_support::ProcessPeakGrowth(host, work);
    cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return cost;
}

std::string Repeated(const std::string& part, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + part.size());
    while (out.size() < bytes) out += part;
    return out;
}

std::string Attributes(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += " a" + std::to_string(i) + "=\"\"";
    return out;
}

std::string CreateProcessWith(const std::string& seventh) {
    return Invoke("CreateProcess", Str("a") + Str("b") + Str("c") + Str("d") + Str("e") + Str("f") +
                                       seventh + Str("unused"));
}

struct Shape {
    const char* name;
    std::string (*text)();
    const char* refusal;  // what the host says, on standard error
};
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

class LargeMessages : public ::testing::TestWithParam<Shape> {
  protected:
    static PeerLink::Options Slow() {
        PeerLink::Options options;
        options.host = HostBinary();
        options.timeout = 120s;  // the sanitizers on a loaded machine
        return options;
    }
    void SetUp() override {
        ASSERT_TRUE(link.Connected()) << link.HostStderr();
        ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
        link.frame = 1;
    }
    void TearDown() override {
        // The host still answers, at once.
        const auto name = link.Request(Invoke("GetSaveName"));
        EXPECT_TRUE(name.done) << link.HostStderr();
        EXPECT_EQ(name.reply, "<string>so</string>");
        link.Request(Invoke("Quit"));
        EXPECT_EQ(link.WaitHostExit(60s), 0) << link.HostStderr();
    }
    void Report(const char* door, std::size_t bytes, const Cost& cost) {
        std::printf("%s %s: %zu bytes, +%lld bytes at the peak, %.2f s (%s)\n", door,
                    GetParam().name, bytes, cost.growth, cost.seconds, HostBinary().c_str());
        if (test_support::kPeakSizesMean) {
            EXPECT_LT(cost.growth, 8LL * static_cast<long long>(bytes) + (64LL << 20))
                << bytes << " bytes";
        }
    }

    PeerLink link{Slow()};
};

class CreateProcessRequests : public LargeMessages {};

TEST_P(CreateProcessRequests, AreRefusedAtACostInProportion) {
    const std::string request = GetParam().text();
    blackbox::RequestOutcome out;
    const Cost cost = Measure(link.HostPid(), [&] { out = link.Request(request); });
    ASSERT_TRUE(out.done) << link.HostStderr();
    EXPECT_TRUE(link.WaitStderr(GetParam().refusal, 30s)) << link.HostStderr();
    Report("CreateProcess", request.size(), cost);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CreateProcessRequests,
    ::testing::Values(
        Shape{"TinyElements",
              [] { return CreateProcessWith(Str("x") + Repeated("<a/>", 16 * kMiB)); },
              "CreateProcess: the request is"},
        Shape{"AnElementOf160000Attributes",
              [] { return CreateProcessWith("<string" + Attributes(160000) + ">x</string>"); },
              "CreateProcess: the request is"},
        Shape{"AnElementOf20000AttributesWithinTheSize",
              [] { return CreateProcessWith("<string" + Attributes(20000) + ">x</string>"); },
              "CreateProcess: XML refused: line 1: an element carries more than 16 attributes"},
        Shape{"TinyElementsWithinTheSize",
              [] { return CreateProcessWith(Str("x") + Repeated("<a/>", 200000)); },
              "CreateProcess: XML refused: line 1: more than 64 elements"},
        Shape{"OneLetterWords", [] { return CreateProcessWith(Str(Repeated("a ", 16 * kMiB))); },
              "CreateProcess: the request is"}),
    [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

// A command line within the request's size but past what Windows starts a program with is
// refused before it is split; the start fails quietly, as any start does.
TEST(CreateProcessCommandLine, PastTheSystemsLimitStartsNothing) {
    PeerLink link;
    ASSERT_TRUE(link.Connected()) << link.HostStderr();
    ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
    const fs::path made = fs::path(link.WorkDir()) / "made";
    // touch with one more argument than the limit lets through.
    const std::string line = "/usr/bin/touch " + made.string() + " " + Repeated("a ", 40000);
    ASSERT_TRUE(link.Request(CreateProcessWith(Str(line))).done) << link.HostStderr();
    ASSERT_TRUE(link.Request(CreateProcessWith(Str("/usr/bin/touch " + made.string() + "2"))).done);
    // The short line did start: so the long one would have, had it been taken.
    for (int i = 0; i < 100 && !fs::exists(made.string() + "2"); ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(fs::exists(made.string() + "2"));
    EXPECT_FALSE(fs::exists(made));
    link.Request(Invoke("Quit"));
    EXPECT_EQ(link.WaitHostExit(60s), 0) << link.HostStderr();
}

class BallItemsReplies : public LargeMessages {};

TEST_P(BallItemsReplies, CostInProportion) {
    link.variables["_root.colit"] = "0";
    // The first page starts the page engine, which is no part of the reply's cost.
    link.callResults["externalCallBackGetBallItems"] = "<array></array>";
    ASSERT_TRUE(link.Click("ShowItemsInfo1").done) << link.HostStderr();

    const std::string reply = GetParam().text();
    link.callResults["externalCallBackGetBallItems"] = reply;
    blackbox::CommandOutcome out;
    const Cost cost = Measure(link.HostPid(), [&] { out = link.Click("ShowItemsInfo1"); });
    ASSERT_TRUE(out.done) << out.error.value_or("") << link.HostStderr();
    if (GetParam().refusal) {
        EXPECT_TRUE(link.WaitStderr(GetParam().refusal, 30s)) << link.HostStderr();
    } else {
        EXPECT_TRUE(out.Shown().empty()) << out.Shown()[0].substr(0, 200);
    }
    Report("ball items", reply.size(), cost);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BallItemsReplies,
    ::testing::Values(Shape{"TinyElementsInOneEntry",
                            [] {
                                return "<array><property id=\"0\">" + Repeated("<a/>", 16 * kMiB) +
                                       "</property></array>";
                            },
                            "a child of the document element holds more than 64 elements"},
                      Shape{"AnElementOf160000Attributes",
                            [] {
                                return "<array><property" + Attributes(160000) +
                                       "><number>1</number></property></array>";
                            },
                            "an element carries more than 16 attributes"},
                      Shape{"ManyEntries",
                            [] {
                                return "<array>" +
                                       Repeated("<property id=\"0\"><number>1</number></property>",
                                                16 * kMiB) +
                                       "</array>";
                            },
                            // Read whole, then refused for its count with the reason.
                            "more than the 4097 an item page shows"},
                      Shape{"TinyElements",
                            [] { return "<array>" + Repeated("<a/>", 16 * kMiB) + "</array>"; },
                            "has no child 0"}),
    [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

}  // namespace
