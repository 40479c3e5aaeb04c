// The real host while it waits for the movie's answer: a click that crosses the host's
// question runs after the command that asked, a peer that streams nested requests instead of
// answering holds the host no longer than one time-out and does not hold up a stop signal or
// the recording's frames.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "blackbox/support/peer_link.h"
#include "tests/support/builders.h"

namespace {

using namespace std::chrono_literals;
using blackbox::CommandOutcome;
using blackbox::PeerLink;
using blackbox::PeerMessage;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

using test_support::Invoke;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Where in the host's messages the first one of this kind (and call) is; -1 when none is.
long IndexOf(const std::vector<PeerMessage>& log, const std::string& kind,
             const std::string& function = "", std::size_t from = 0) {
    for (std::size_t i = from; i < log.size(); ++i)
        if (log[i].kind == kind &&
            (function.empty() || PeerLink::FunctionName(log[i].payload) == function))
            return static_cast<long>(i);
    return -1;
}

// The processor time a process has used (user and system, in clock ticks); -1 when unknown.
long long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis: state is the first, utime the 12th.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i == 12) utime = std::stoll(field);
        if (i == 13) stime = std::stoll(field);
    }
    return fields ? utime + stime : -1;
}

// The frames in the recording's frame file: PNG files back to back.
int FramesRecorded(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string signature = "\x89PNG\r\n\x1a\n";
    int n = 0;
    for (std::size_t at = bytes.find(signature); at != std::string::npos;
         at = bytes.find(signature, at + 1))
        ++n;
    return n;
}

// Clicks "Show Damage On Hit", whose handler calls the movie, and streams nested run-start
// requests (each reads _root.chaps) instead of the call's result, until `until` holds, the time
// is up or the host's side closed. False when the call never came.
bool StreamInsideACall(PeerLink& link, const std::function<bool()>& until,
                       std::chrono::milliseconds limit) {
    link.Send("click", "ShowDamageOnHit1");
    const auto call = link.Expect("call");
    if (!call || PeerLink::FunctionName(*call) != "externalCallBackFixFlags") return false;
    const auto end = Clock::now() + limit;
    while (!until() && !link.Closed() && Clock::now() < end)
        link.Request(Invoke("NewStart", "<false/>"));
    return true;
}

class PeerWaits : public ::testing::Test {
  protected:
    static PeerLink::Options Options(std::vector<std::pair<std::string, std::string>> env = {}) {
        PeerLink::Options options;
        options.env = std::move(env);
        return options;
    }
    void Start(PeerLink::Options options = Options()) {
        link.emplace(std::move(options));
        ASSERT_TRUE(link->Connected()) << link->HostStderr();
        ASSERT_TRUE(link->Expect("load")) << link->HostStderr();
        link->frame = 1;
        link->variables["_root.chaps"] = "1";
    }
    void TearDown() override {
        if (!link) return;
        if (!link->Closed()) link->Request(Invoke("Quit"));
        if (!link->WaitHostExit(15s)) link->SignalHost(SIGTERM);
        EXPECT_EQ(link->WaitHostExit(15s), 0) << link->HostStderr();
    }
    std::optional<PeerLink> link;
};

// The item's frame is asked outside any request; the peer, before it answers, clicks another
// item. The click waits until the first is over, and every answer reaches its question.
TEST_F(PeerWaits, AClickThatCrossesTheFramesQuestionRunsAfterTheCommand) {
    Start();
    bool crossed = false;
    link->onMessage = [&](const PeerMessage& m) {
        if (m.kind != "frame" || crossed) return false;
        crossed = true;
        link->SendTogether({{"click", "ShowDamageOnHit1"}, {"value", "1"}});
        return true;
    };
    const CommandOutcome reroll = link->Click("Reroll1");
    link->onMessage = nullptr;
    ASSERT_TRUE(crossed);
    ASSERT_TRUE(reroll.done) << reroll.error.value_or("") << link->HostStderr();
    // The frame's value went to the frame: the command went on to its call.
    ASSERT_EQ(reroll.Calls().size(), 1u) << link->HostStderr();
    EXPECT_EQ(PeerLink::FunctionName(reroll.Calls()[0]), "externalCallBackReroll");
    // Then the held click, with its own call and done.
    ASSERT_TRUE(link->Expect("done")) << link->HostStderr();
    const auto& log = link->Log();
    const long frame = IndexOf(log, "frame");
    const long rerollCall = IndexOf(log, "call", "externalCallBackReroll");
    const long firstDone = IndexOf(log, "done", "", static_cast<std::size_t>(rerollCall + 1));
    const long fixCall = IndexOf(log, "call", "externalCallBackFixFlags");
    const long secondDone = IndexOf(log, "done", "", static_cast<std::size_t>(firstDone + 1));
    EXPECT_TRUE(frame >= 0 && frame < rerollCall && rerollCall < firstDone && firstDone < fixCall &&
                fixCall < secondDone)
        << frame << " " << rerollCall << " " << firstDone << " " << fixCall << " " << secondDone;
    EXPECT_EQ(log[static_cast<std::size_t>(fixCall)].payload,
              Invoke("externalCallBackFixFlags", test_support::Num(4) + "<true/>"));
    EXPECT_EQ(link->HostStderr().find("ignored"), std::string::npos) << link->HostStderr();
    EXPECT_EQ(link->Request(Invoke("GetSaveName")).reply, "<string>so</string>")
        << link->HostStderr();
}

// Nested requests whose reads the peer answers just inside the time-out: the host's one wait
// still ends at its deadline, and the host goes on without its movie.
TEST_F(PeerWaits, ANestedStreamEndsTheWaitAtItsOneDeadline) {
    Start(Options({{"QUORVANE_PEER_TIMEOUT_MS", "1500"}}));
    link->onMessage = [&](const PeerMessage& m) {
        if (m.kind != "get") return false;
        std::this_thread::sleep_for(1000ms);
        link->Send("value", "1");
        return true;
    };
    const auto start = Clock::now();
    ASSERT_TRUE(StreamInsideACall(
        *link, [] { return false; }, 30s))
        << link->HostStderr();
    const double took = SecondsSince(start);
    link->onMessage = nullptr;
    std::printf("the stream held the host's wait for %.2f s (time-out 1.5 s)\n", took);
    // The stream would run for 30 s; the peer is let go at 1.5 s.
    EXPECT_LT(took, 10.0);
    EXPECT_TRUE(link->Closed());
    EXPECT_TRUE(link->WaitStderr("no answer within 1500 ms; disconnected", 10s))
        << link->HostStderr();
    EXPECT_FALSE(link->WaitHostExit(0ms)) << "the host goes on without its movie";
    EXPECT_TRUE(link->SignalHost(SIGTERM));
}

TEST_F(PeerWaits, AStopSignalEndsTheHostWhileAPeerStreamsNestedRequests) {
    Start();
    Clock::time_point signalled{};
    bool sent = false;
    const auto start = Clock::now();
    ASSERT_TRUE(StreamInsideACall(
        *link,
        [&] {
            if (!sent && SecondsSince(start) > 1.0) {
                sent = link->SignalHost(SIGTERM);
                signalled = Clock::now();
            }
            return sent && !link->SignalHost(0);  // it has ended
        },
        40s))
        << link->HostStderr();
    ASSERT_TRUE(sent);
    const auto status = link->WaitHostExit(10s);
    const double delay = SecondsSince(signalled);
    std::printf("the host ended %.2f s after SIGTERM while the peer streamed\n", delay);
    // The wait's own time-out is 20 s; the signal does not wait for it.
    EXPECT_LT(delay, 10.0);
    EXPECT_EQ(status, 0) << link->HostStderr();
    EXPECT_NE(link->HostStderr().find("a stop signal came while the host waited for the peer"),
              std::string::npos)
        << link->HostStderr();
}

// The peer sends requests and reads none of the answers: the host, stuck in its write, still
// ends at once on a stop signal.
TEST_F(PeerWaits, AStopSignalEndsTheHostWhileThePeerReadsNothing) {
    Start();
    std::vector<PeerMessage> burst(20000, PeerMessage{"request", Invoke("IRnd")});
    link->SendTogether(burst);  // about 1 MB of answers, far more than the pipes hold
    // Until the host is stuck in its write: with requests still unhandled, it uses no more time.
    long long used = -1;
    bool stuck = false;
    for (int i = 0; i < 60 && !stuck; ++i) {
        std::this_thread::sleep_for(250ms);
        const long long now = CpuTicks(link->HostPid());
        stuck = now >= 0 && now == used;
        used = now;
    }
    ASSERT_TRUE(stuck) << "the host never stopped working on the burst";
    ASSERT_TRUE(link->SignalHost(SIGTERM));
    const auto signalled = Clock::now();
    const auto status = link->WaitHostExit(15s);
    const double delay = SecondsSince(signalled);
    std::printf("the host ended %.2f s after SIGTERM while the peer read nothing\n", delay);
    // A write's own time-out is 20 s; the signal does not wait for it.
    EXPECT_LT(delay, 10.0);
    EXPECT_EQ(status, 0) << link->HostStderr();
    EXPECT_NE(link->HostStderr().find("a stop signal came while the host waited for the peer"),
              std::string::npos)
        << link->HostStderr();
}

TEST_F(PeerWaits, TheRecordingWritesFramesWhileANestedStreamHoldsACall) {
    Start();
    ASSERT_TRUE(link->Click("RecordGifAnimation1").done) << link->HostStderr();
    const fs::path frames = fs::path(link->WorkDir()) / "Recording.rec";
    // Recording: some frames are there before the stream starts.
    ASSERT_TRUE(link->ServeUntil([&] { return FramesRecorded(frames) > 0; }, 15s));
    int before = -1;
    int during = -1;
    const auto start = Clock::now();
    ASSERT_TRUE(StreamInsideACall(
        *link,
        [&] {
            if (before < 0) before = FramesRecorded(frames);
            during = FramesRecorded(frames) - before;
            return during >= 10 || SecondsSince(start) > 8.0;
        },
        15s))
        << link->HostStderr();
    const double took = SecondsSince(start);
    std::printf("%d frames recorded in %.2f s of a nested stream (one every 33 ms)\n", during,
                took);
    // About 30 a second; a held timer writes none.
    EXPECT_GE(during, 10);
    // The call is answered at last, and its click ends.
    link->Send("result", "<undefined/>");
    ASSERT_TRUE(link->Expect("done")) << link->HostStderr();
    ASSERT_TRUE(link->Click("RecordGifAnimation1").done) << link->HostStderr();
    EXPECT_EQ(link->Expect("shown"), "file Save Recording") << link->HostStderr();
}

}  // namespace
