// The movie peer against peers that misbehave on purpose: nesting without end, writing
// without reading, reading a trickle, chattering instead of answering, flooding with requests
// or with messages of nothing. The peer is a test thread on the far side of a pipe
// (support/fake_peer.h).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/flash/movie_peer.h"
#include "support/event_loop.h"
#include "support/fake_peer.h"
#include "tests/support/builders.h"

namespace {

using window_support::ProcessEventsUntil;

using flash::EFlashError;
using flash::MoviePeer;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using test_support::Invoke;
using test_support::Str;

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

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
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

TEST(MoviePeerWrites, EmptyMessagesCountTowardTheQueuesBound) {
    FakePeer fake;
    MoviePeer peer(fake.TakeHostWrite(), fake.TakeHostRead(), 1000ms);
    std::atomic<long long> accepted{0};
    constexpr long long kOffered = 16ll << 20;
    PeerThread peerThread{std::thread([&] {
        // Messages of no payload as fast as the host takes them; never a byte read.
        std::string frames;
        for (int i = 0; i < 4096; ++i) frames += flash::peer::Encode("x", "");
        std::size_t at = 0;
        const auto deadline = Clock::now() + 10s;
        while (accepted < kOffered && Clock::now() < deadline) {
            const long n = fake.WriteSome(std::string_view(frames).substr(at));
            if (n < 0) return;
            if (n == 0) {
                std::this_thread::sleep_for(1ms);
                continue;
            }
            accepted += n;
            at = (at + static_cast<std::size_t>(n)) % frames.size();
        }
    })};
    testing::internal::CaptureStderr();
    peer.SetVariable("_root.big", std::string(2u << 20, 'x'));
    const std::string err = testing::internal::GetCapturedStderr();
    peerThread.thread.join();
    EXPECT_FALSE(peer.Connected());
    EXPECT_NE(err.find("has not read its input"), std::string::npos) << err;
    // As many five-byte messages as the bound holds at their cost, one read past it, and what
    // the pipe itself holds.
    const long long bound =
        static_cast<long long>(MoviePeer::kMaxQueuedBytes / MoviePeer::kMessageCost) * 5 +
        (256ll << 10);
    EXPECT_LE(accepted.load(), bound);
}

// A burst of requests that arrived together is handled one a turn of the event loop: a timer
// (the GIF recording's) falls due among them and runs before the last is handled.
TEST(MoviePeerTurns, TimersRunBetweenRequestsThatArriveTogether) {
    FakePeer fake;
    MoviePeer peer(fake.TakeHostWrite(), fake.TakeHostRead(), 10s);
    TestHost host(peer);
    // Each request costs the host a little time of its own, so the burst outlasts the timer.
    host.onRequest = [](const std::string&) { std::this_thread::sleep_for(1ms); };
    constexpr std::size_t kRequests = 200;
    std::string burst;
    for (std::size_t i = 0; i < kRequests; ++i)
        burst += flash::peer::Encode("request", Invoke("IRnd"));
    ASSERT_LT(burst.size(), 60000u);  // the pipe takes it whole before the host reads
    ASSERT_TRUE(fake.WriteRaw(burst));
    std::vector<std::size_t> handledAtTicks;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout,
                     [&] { handledAtTicks.push_back(host.requests.size()); });
    timer.start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return host.requests.size() == kRequests; }, 20s));
    timer.stop();
    const auto between = std::count_if(handledAtTicks.begin(), handledAtTicks.end(),
                                       [&](std::size_t n) { return n > 0 && n < kRequests; });
    EXPECT_GT(between, 0) << "ticks: " << handledAtTicks.size();
    for (std::size_t i = 0; i < kRequests; ++i) {
        const auto done = fake.Receive(5s);
        ASSERT_TRUE(done) << i;
        EXPECT_EQ(done->kind, "done");
    }
}

// A flood of messages the host ignores or refuses is said once, then counted, however long
// it is: not one line on standard error for each.
struct FloodCase {
    const char* name;
    const char* kind;
    const char* payload;
    const char* first;  // the line written for the first
    const char* more;   // the line that counts the rest
};
void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

class MoviePeerFloods : public testing::TestWithParam<FloodCase> {};

TEST_P(MoviePeerFloods, AreNotedOnceAndThenCounted) {
    FakePeer fake;
    MoviePeer peer(fake.TakeHostWrite(), fake.TakeHostRead(), 10s);
    TestHost host(peer);
    constexpr int kFlood = 5000;
    PeerThread peerThread{std::thread([&] {
        std::string bytes;
        for (int i = 0; i < kFlood; ++i)
            bytes += flash::peer::Encode(GetParam().kind, GetParam().payload);
        bytes += flash::peer::Encode("request", Invoke("GetSaveName"));
        fake.WriteRaw(bytes);
    })};
    testing::internal::CaptureStderr();
    const bool handled = ProcessEventsUntil([&] { return host.requests.size() == 1; }, 20s);
    const std::string err = testing::internal::GetCapturedStderr();
    peerThread.thread.join();
    ASSERT_TRUE(handled);
    EXPECT_EQ(Count(err, GetParam().first), 1u) << err.substr(0, 400);
    EXPECT_NE(err.find(GetParam().more), std::string::npos) << err.substr(0, 400);
    EXPECT_EQ(Count(err, "movie peer: "), 2u) << err.substr(0, 400);
    EXPECT_TRUE(peer.Connected());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MoviePeerFloods,
    testing::Values(FloodCase{"UnknownKind", "x", "", "ignored a message of kind \"x\"",
                              "movie peer: 4999 more messages ignored like the one above\n"},
                    FloodCase{"StrayValue", "value", "1", "ignored a message of kind \"value\"",
                              "movie peer: 4999 more messages ignored like the one above\n"},
                    FloodCase{"RefusedAnswer", "answer", "nonsense", "answer refused: ",
                              "movie peer: 4999 more answers refused like the one above\n"}),
    [](const testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

// Requests nested inside one another hold at most kMaxBytesInProgress together: the message
// that would go past it is refused as one nested too deep is, whatever its kind. A window
// message that comes while the host waits runs in the next event loop, here a modal dialog's
// that the innermost request opens.
struct InProgressCase {
    const char* name;
    const char* kind;   // of the message past the bound
    const char* reply;  // what the host answers it with
    const char* why;    // part of the reason, on standard error or in the error
};
void PrintTo(const InProgressCase& c, std::ostream* os) { *os << c.name; }

class MoviePeerBytesInProgress : public testing::TestWithParam<InProgressCase> {};

TEST_P(MoviePeerBytesInProgress, TheMessagePastTheBoundIsRefused) {
    const bool request = GetParam().kind == std::string("request");
    FakePeer fake;
    MoviePeer peer(fake.TakeHostWrite(), fake.TakeHostRead(), 20s);
    TestHost host(peer);
    std::atomic<bool> judged{false};
    bool dialogShown = false;
    host.onRequest = [&](const std::string&) {
        try {
            peer.GetVariable("_root.chaps");
        } catch (const EFlashError&) {
        }
        if (request || dialogShown) return;
        dialogShown = true;
        QEventLoop dialog;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (judged) dialog.quit();
        });
        check.start(5);
        QTimer::singleShot(20000, &dialog, &QEventLoop::quit);  // a bound, not a clock
        dialog.exec();
    };
    constexpr std::size_t kSize = 9u << 20;
    const std::size_t fit = MoviePeer::kMaxBytesInProgress / kSize;
    const std::size_t envelope = Invoke("NewStart", "<false/>" + Str("")).size();
    const std::string big =
        Invoke("NewStart", "<false/>" + Str(std::string(kSize - envelope, 'y')));
    ASSERT_EQ(big.size(), kSize);
    const std::string last = request ? big : "TForm1\n" + std::string(kSize - 7, '\n');
    std::optional<flash::peer::Message> verdict;
    std::atomic<bool> finished{false};
    PeerThread peerThread{std::thread([&] {
        std::size_t gets = 0, pending = 0;
        bool sentLast = false;
        fake.Send("request", big);
        while (auto m = fake.Receive(20s)) {
            if (m->kind == "get") {
                ++gets;
                ++pending;
                if (gets < fit) {
                    fake.Send("request", big);
                } else if (!sentLast) {
                    sentLast = true;
                    fake.Send(GetParam().kind, last);
                    if (!request) {
                        // The window message is held; the read is answered, and the request
                        // that made it shows its dialog.
                        fake.Send("value", "1");
                        --pending;
                    }
                } else {
                    fake.Send("value", "1");  // the last one was handled after all
                    --pending;
                }
            } else if (m->kind == "done" || m->kind == "error") {
                if (sentLast && !verdict) {
                    verdict = *m;
                    judged = true;
                    if (!request) continue;  // the window's own answer
                }
                if (pending == 0) break;
                fake.Send("value", "1");
                --pending;
            }
        }
        finished = true;
    })};
    testing::internal::CaptureStderr();
    const bool ended = ProcessEventsUntil([&] { return finished.load(); }, 60s);
    const std::string err = testing::internal::GetCapturedStderr();
    peerThread.thread.join();
    ASSERT_TRUE(ended);
    std::size_t handled = 0;
    for (const std::string& r : host.requests) handled += r.size() == kSize ? 1 : 0;
    EXPECT_EQ(handled, fit);
    ASSERT_TRUE(verdict);
    EXPECT_EQ(verdict->kind, GetParam().reply);
    EXPECT_NE((err + verdict->payload).find(GetParam().why), std::string::npos)
        << err << verdict->payload;
    EXPECT_TRUE(peer.Connected());
}

INSTANTIATE_TEST_SUITE_P(Kinds, MoviePeerBytesInProgress,
                         testing::Values(InProgressCase{"Request", "request", "done",
                                                        "(at most 67108864 together) was refused"},
                                         InProgressCase{"Window", "window", "error",
                                                        "(at most 67108864 together); refused"}),
                         [](const testing::TestParamInfo<InProgressCase>& info) {
                             return std::string(info.param.name);
                         });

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
