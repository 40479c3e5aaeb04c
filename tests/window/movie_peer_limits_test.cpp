// The movie peer against peers that misbehave on purpose: nesting without end, writing
// without reading, reading a trickle, chattering instead of answering. The peer is a test
// thread on the far side of a pipe (support/fake_peer.h).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/flash/movie_peer.h"
#include "support/fake_peer.h"
#include "tests/support/builders.h"

namespace {

using flash::EFlashError;
using flash::MoviePeer;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using test_support::Invoke;

class TestHost : public flash::PlayerHost {
  public:
    explicit TestHost(MoviePeer& peer) : peer_(peer) { peer_.Attach(this); }
    ~TestHost() override { peer_.Attach(nullptr); }
    void MovieRequest(const std::string& request) override {
        requests.push_back(request);
        if (onRequest) onRequest(request);
        peer_.RequestDone();
    }
    void MovieFSCommand(const std::string&, const std::string&) override {}
    void MovieRepaint() override {}

    std::function<void(const std::string&)> onRequest;
    std::vector<std::string> requests;

  private:
    MoviePeer& peer_;
};

bool ProcessEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Joins the peer's thread whatever the test's outcome.
struct PeerThread {
    std::thread thread;
    ~PeerThread() {
        if (thread.joinable()) thread.join();
    }
};

TEST(MoviePeerNesting, RequestsNestedPastTheBoundAreNotHandledAndTheHostStaysUp) {
    // As in a run start: each request reads a variable, and the peer answers every read
    // with one more request instead of the value.
    FakePeer fake;
    MoviePeer peer(fake.TakeHostWrite(), fake.TakeHostRead(), 10s);
    TestHost host(peer);
    host.onRequest = [&](const std::string&) {
        try {
            peer.GetVariable("_root.chaps");
        } catch (const EFlashError&) {
        }
    };
    constexpr int kAttempts = 1000;
    std::atomic<bool> finished{false};
    int dones = 0;
    PeerThread peerThread{std::thread([&] {
        int sent = 1;
        int pendingGets = 0;
        fake.Send("request", Invoke("NewStart", "<false/>"));
        while (auto m = fake.Receive(10s)) {
            if (m->kind == "get") {
                ++pendingGets;
                if (sent < kAttempts) {
                    fake.Send("request", Invoke("NewStart", "<false/>"));
                    ++sent;
                } else {
                    fake.Send("value", "1");
                    --pendingGets;
                }
            } else if (m->kind == "done") {
                ++dones;
                if (pendingGets == 0) break;
                fake.Send("value", "1");
                --pendingGets;
            }
        }
        finished = true;
    })};

    testing::internal::CaptureStderr();
    const bool ended = ProcessEventsUntil([&] { return finished.load(); }, 20s);
    const std::string err = testing::internal::GetCapturedStderr();
    peerThread.thread.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(host.requests.size(), static_cast<std::size_t>(MoviePeer::kMaxNesting));
    // Every request the peer sent got its done, the refused one included.
    EXPECT_EQ(dones, MoviePeer::kMaxNesting + 1);
    EXPECT_NE(err.find("a request nested more than 32 deep was refused"), std::string::npos) << err;
    EXPECT_TRUE(peer.Connected());
}

TEST(MoviePeerWrites, APeerReadingATrickleIsDisconnectedWithinTheTimeout) {
    FakePeer fake;
    MoviePeer peer(fake.TakeHostWrite(), fake.TakeHostRead(), 400ms);
    std::atomic<bool> stop{false};
    PeerThread peerThread{std::thread([&] {
        // 8 KiB every 50 ms: far too slow for a message of a few MiB.
        while (!stop) {
            if (fake.ReadSome(8192) < 0) return;
            std::this_thread::sleep_for(50ms);
        }
    })};
    testing::internal::CaptureStderr();
    const auto start = Clock::now();
    peer.SetVariable("_root.big", std::string(2u << 20, 'x'));
    const double took = SecondsSince(start);
    const std::string err = testing::internal::GetCapturedStderr();
    stop = true;
    EXPECT_FALSE(peer.Connected());
    EXPECT_LT(took, 3.0) << "each partial write must not restart the time-out";
    EXPECT_NE(err.find("has not read its input within 400 ms"), std::string::npos) << err;
    EXPECT_THROW(peer.GetVariable("_root.chaps"), EFlashError);
}

TEST(MoviePeerWrites, APeerThatWritesWithoutReadingFillsOnlyTheBoundedQueue) {
    FakePeer fake;
    MoviePeer peer(fake.TakeHostWrite(), fake.TakeHostRead(), 1000ms);
    std::atomic<long long> accepted{0};
    constexpr long long kOffered = 256ll << 20;
    PeerThread peerThread{std::thread([&] {
        // Frames of 1 MiB of a kind the host does not know, as fast as the host takes them;
        // never a byte read.
        const std::string frame = flash::peer::Encode("flood", std::string(1u << 20, 'f'));
        std::size_t at = 0;
        const auto deadline = Clock::now() + 10s;
        while (accepted < kOffered && Clock::now() < deadline) {
            const long n = fake.WriteSome(std::string_view(frame).substr(at));
            if (n < 0) return;  // the host let go of the pipe
            if (n == 0) {
                std::this_thread::sleep_for(1ms);
                continue;
            }
            accepted += n;
            at = (at + static_cast<std::size_t>(n)) % frame.size();
        }
    })};
    testing::internal::CaptureStderr();
    // Bigger than the pipe holds, so the host has to wait for the peer to read.
    peer.SetVariable("_root.big", std::string(2u << 20, 'x'));
    const std::string err = testing::internal::GetCapturedStderr();
    peerThread.thread.join();
    EXPECT_FALSE(peer.Connected());
    EXPECT_NE(err.find("has not read its input"), std::string::npos) << err;
    // The queue's bound, the frame being decoded and what the pipe itself holds.
    EXPECT_LE(accepted.load(), static_cast<long long>(MoviePeer::kMaxQueuedBytes) + (4ll << 20));
}

// Strays the peer sends every 100 ms instead of the value a read waits for.
struct StrayCase {
    const char* name;
    const char* kind;
    const char* payload;
};
void PrintTo(const StrayCase& c, std::ostream* os) { *os << c.name; }

class MoviePeerChatter : public testing::TestWithParam<StrayCase> {};

TEST_P(MoviePeerChatter, StrayMessagesDoNotExtendAWait) {
    FakePeer fake;
    MoviePeer peer(fake.TakeHostWrite(), fake.TakeHostRead(), 400ms);
    TestHost host(peer);
    std::atomic<bool> stop{false};
    PeerThread peerThread{std::thread([&] {
        const auto get = fake.Receive(5s);
        if (!get || get->kind != "get") return;
        const auto until = Clock::now() + 5s;
        while (!stop && Clock::now() < until) {
            if (!fake.Send(GetParam().kind, GetParam().payload)) return;
            std::this_thread::sleep_for(100ms);
        }
    })};
    testing::internal::CaptureStderr();
    const auto start = Clock::now();
    EXPECT_THROW(peer.GetVariable("_root.chaps"), EFlashError);
    const double took = SecondsSince(start);
    const std::string err = testing::internal::GetCapturedStderr();
    stop = true;
    EXPECT_LT(took, 2.5) << "the wait must end at its one deadline";
    EXPECT_FALSE(peer.Connected());
    EXPECT_NE(err.find("no answer within 400 ms"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Strays, MoviePeerChatter,
    testing::Values(StrayCase{"UnknownKind", "chatter", "hello"},
                    StrayCase{"StrayResult", "result", "<undefined/>"},
                    StrayCase{"FSCommand", "fscommand", "cmd\nargs"},
                    StrayCase{"Request", "request",
                              "<invoke name=\"hostDebug\" returntype=\"xml\"></invoke>"}),
    [](const testing::TestParamInfo<StrayCase>& info) { return std::string(info.param.name); });

}  // namespace
