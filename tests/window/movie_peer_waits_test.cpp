// The movie peer while the host waits for an answer: one deadline for the wait and all that is
// nested in it, clicks and window messages held until the event loop has the host again (a
// modal dialog's loop counts), and the host's timers served all the while. The peer is a test
// thread on the far side of a pipe (support/fake_peer.h).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/flash/movie_peer.h"
#include "support/event_loop.h"
#include "support/fake_peer.h"
#include "tests/support/builders.h"

namespace {

using window_support::ProcessEventsUntil;

using flash::EFlashError;
using flash::MoviePeer;
using flash::peer::Message;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using test_support::Invoke;

// Plays the control's part. Clicks and window messages are recorded with what the host was
// doing when they ran.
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
    std::optional<std::string> MovieCommand(const std::string& kind,
                                            const std::string& payload) override {
        if (kind == "answer") {
            answers.push_back(payload);
            return std::nullopt;
        }
        commands.push_back(kind + " " + payload + (waiting ? " (inside the call)" : ""));
        return onCommand ? onCommand(payload) : std::nullopt;
    }

    std::function<void(const std::string&)> onRequest;
    std::function<std::optional<std::string>(const std::string&)> onCommand;
    std::vector<std::string> requests;
    std::vector<std::string> commands;
    std::vector<std::string> answers;
    bool waiting = false;  // the test's own call is under way

  private:
    MoviePeer& peer_;
};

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

// ---- one deadline ----

// What the peer does instead of answering the host's call, for far longer than the time-out.
struct StreamCase {
    const char* name;
    // Sends one message of the stream; the reads the host makes meanwhile are answered by
    // Serve. False: the host's side closed.
    std::function<bool(FakePeer&)> send;
    bool waitDone;  // the message ends with the host's done
};
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class MoviePeerOneDeadline : public testing::TestWithParam<StreamCase> {};

TEST_P(MoviePeerOneDeadline, ANestedStreamDoesNotStretchTheWait) {
    constexpr auto kTimeout = 400ms;
    FakePeer fake;
    MoviePeer peer(fake.TakeHostWrite(), fake.TakeHostRead(), kTimeout);
    TestHost host(peer);
    // Each request reads a variable, as a run start does.
    host.onRequest = [&](const std::string&) {
        try {
            peer.GetVariable("_root.chaps");
        } catch (const EFlashError&) {
        }
    };
    std::atomic<bool> stop{false};
    PeerThread peerThread{std::thread([&] {
        const auto call = fake.Receive(5s);
        if (!call || call->kind != "call") return;
        const auto until = Clock::now() + 6s;
        while (!stop && Clock::now() < until) {
            if (!GetParam().send(fake)) return;
            if (!GetParam().waitDone) {
                std::this_thread::sleep_for(20ms);
                continue;
            }
            // Each read is answered just inside the time-out.
            while (auto m = fake.Receive(5s)) {
                if (m->kind == "done") break;
                if (m->kind == "get") {
                    std::this_thread::sleep_for(kTimeout * 6 / 10);
                    fake.Send("value", "1");
                }
            }
        }
    })};
    testing::internal::CaptureStderr();
    const auto start = Clock::now();
    EXPECT_THROW(peer.CallFunction(Invoke("outer")), EFlashError);
    const double took = SecondsSince(start);
    const std::string err = testing::internal::GetCapturedStderr();
    stop = true;
    // The stream would go on for 6 s; the wait ends near its 0.4 s.
    EXPECT_LT(took, 3.0) << "the wait must end at its one deadline";
    EXPECT_FALSE(peer.Connected());
    EXPECT_NE(err.find("no answer within 400 ms"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, MoviePeerOneDeadline,
    testing::Values(
        StreamCase{"RequestsWhoseReadsComeJustInTime",
                   [](FakePeer& f) { return f.Send("request", Invoke("NewStart", "<false/>")); },
                   true},
        StreamCase{"Clicks", [](FakePeer& f) { return f.Send("click", "Reroll1"); }, false},
        StreamCase{"Answers", [](FakePeer& f) { return f.Send("answer", "box 1"); }, false}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// ---- held clicks ----

// The host calls the movie; the peer answers the call with these messages, in one write, and
// then answers every read and call the host makes after it.
struct HoldCase {
    const char* name;
    std::vector<Message> answer;  // what the peer sends for the host's call
    // The host's own question: a call, a read or the frame number.
    std::function<std::string(MoviePeer&)> ask;
    std::string expected;               // what the host's question gives
    std::vector<std::string> commands;  // what ran, in order, and when
    std::vector<std::string> finishes;  // the done and error the peer gets for them, in order
};
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class MoviePeerHeldCommands : public testing::TestWithParam<HoldCase> {};

TEST_P(MoviePeerHeldCommands, RunAfterTheCallAndEveryAnswerReachesItsQuestion) {
    const HoldCase& c = GetParam();
    FakePeer fake;
    MoviePeer peer(fake.TakeHostWrite(), fake.TakeHostRead(), 10s);
    TestHost host(peer);
    // Each command calls the movie itself; the peer's answer names the command it is for.
    std::vector<std::string> commandResults;
    host.onCommand = [&](const std::string& payload) -> std::optional<std::string> {
        if (payload == "Unknown1") return "no menu item Unknown1";
        commandResults.push_back(peer.CallFunction(Invoke("for", test_support::Str(payload))));
        return std::nullopt;
    };
    std::vector<std::string> finishes;  // the peer thread's until it is joined
    std::atomic<std::size_t> finished{0};
    std::atomic<bool> over{false};
    PeerThread peerThread{std::thread([&] {
        bool answered = false;
        while (!over) {
            const auto m = fake.Receive(200ms);
            if (!m) continue;
            if (!answered && (m->kind == "call" || m->kind == "get" || m->kind == "frame")) {
                answered = true;
                std::string bytes;
                for (const Message& a : c.answer) bytes += flash::peer::Encode(a.kind, a.payload);
                fake.WriteRaw(bytes);
            } else if (m->kind == "call") {
                const std::size_t at = m->payload.find("<string>") + 8;
                fake.Send("result", "for " + m->payload.substr(at, m->payload.find('<', at) - at));
            } else if (m->kind == "done" || m->kind == "error") {
                finishes.push_back(m->kind + (m->payload.empty() ? "" : " " + m->payload));
                ++finished;
            }
        }
    })};
    testing::internal::CaptureStderr();
    host.waiting = true;
    const std::string got = c.ask(peer);
    host.waiting = false;
    EXPECT_EQ(got, c.expected);
    // They run, and their done and error reach the peer.
    const bool ran = ProcessEventsUntil([&] { return finished >= c.finishes.size(); }, 10s);
    over = true;
    peerThread.thread.join();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ran);
    EXPECT_EQ(host.commands, c.commands);
    EXPECT_EQ(finishes, c.finishes);
    std::vector<std::string> expectedResults;
    for (const std::string& command : c.commands)
        if (command.find("Unknown1") == std::string::npos)
            expectedResults.push_back("for " + command.substr(command.find(' ') + 1));
    EXPECT_EQ(commandResults, expectedResults);
    EXPECT_EQ(err.find("ignored"), std::string::npos) << err;
    EXPECT_TRUE(peer.Connected()) << err;
}

std::string Call(MoviePeer& p) { return p.CallFunction(Invoke("outer")); }
std::string Get(MoviePeer& p) { return p.GetVariable("_root.chaps"); }
std::string Frame(MoviePeer& p) { return std::to_string(p.FrameNum()); }

INSTANTIATE_TEST_SUITE_P(
    Exchanges, MoviePeerHeldCommands,
    testing::Values(
        // The crossing of a hook's frame and the peer's click: the click runs after the frame.
        HoldCase{"ClickThenTheFramesValue",
                 {{"click", "ShowDamageOnHit1"}, {"value", "1"}},
                 Frame,
                 "1",
                 {"click ShowDamageOnHit1"},
                 {"done"}},
        HoldCase{"ClickThenTheCallsResult",
                 {{"click", "Reroll1"}, {"result", "<true/>"}},
                 Call,
                 "<true/>",
                 {"click Reroll1"},
                 {"done"}},
        HoldCase{"SeveralInTheirOrder",
                 {{"click", "A1"},
                  {"window", "TForm5\nEdit9=1"},
                  {"click", "Unknown1"},
                  {"click", "B1"},
                  {"value", "7"}},
                 Get,
                 "7",
                 {"click A1", "window TForm5\nEdit9=1", "click Unknown1", "click B1"},
                 {"done", "done", "error no menu item Unknown1", "done"}},
        // Answers are queued at once, before the held click runs.
        HoldCase{"AnswersAreTakenInPlace",
                 {{"click", "C1"}, {"answer", "box 6"}, {"result", "<false/>"}},
                 Call,
                 "<false/>",
                 {"click C1"},
                 {"done"}}),
    [](const testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

TEST(MoviePeerHeldCommandsTest, AnswersAreQueuedBeforeTheHeldClickRuns) {
    FakePeer fake;
    MoviePeer peer(fake.TakeHostWrite(), fake.TakeHostRead(), 10s);
    TestHost host(peer);
    std::vector<std::string> answersAtClick;
    host.onCommand = [&](const std::string&) -> std::optional<std::string> {
        answersAtClick = host.answers;
        return std::nullopt;
    };
    PeerThread peerThread{std::thread([&] {
        if (!fake.Receive(5s)) return;
        fake.WriteRaw(flash::peer::Encode("click", "C1") + flash::peer::Encode("answer", "box 6") +
                      flash::peer::Encode("result", "<undefined/>"));
        fake.Receive(5s);  // the click's done
    })};
    EXPECT_EQ(peer.CallFunction(Invoke("outer")), "<undefined/>");
    EXPECT_EQ(host.answers, std::vector<std::string>{"box 6"});
    EXPECT_TRUE(host.commands.empty()) << "the click ran inside the call";
    ASSERT_TRUE(ProcessEventsUntil([&] { return !host.commands.empty(); }, 10s));
    EXPECT_EQ(answersAtClick, std::vector<std::string>{"box 6"});
}

// A request handled inside the wait runs a modal dialog's loop: the click held so far runs in
// that loop, as a person's click on the dialog's owner would, before the call is answered.
TEST(MoviePeerHeldCommandsTest, AModalLoopInsideTheWaitRunsTheHeldClick) {
    FakePeer fake;
    MoviePeer peer(fake.TakeHostWrite(), fake.TakeHostRead(), 10s);
    TestHost host(peer);
    bool ranInTheLoop = false;
    host.onRequest = [&](const std::string&) {
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);  // a bound, not a clock
        host.onCommand = [&](const std::string&) -> std::optional<std::string> {
            ranInTheLoop = true;
            loop.quit();
            return std::nullopt;
        };
        loop.exec();
    };
    std::vector<std::string> got;
    PeerThread peerThread{std::thread([&] {
        if (!fake.Receive(5s)) return;
        fake.WriteRaw(flash::peer::Encode("click", "D1") +
                      flash::peer::Encode("request", Invoke("Inner")));
        // The click's done, then the request's.
        for (int i = 0; i < 2; ++i)
            if (auto m = fake.Receive(5s)) got.push_back(m->kind);
        fake.Send("result", "<undefined/>");
    })};
    EXPECT_EQ(peer.CallFunction(Invoke("outer")), "<undefined/>");
    EXPECT_TRUE(ranInTheLoop);
    peerThread.thread.join();
    EXPECT_EQ(got, (std::vector<std::string>{"done", "done"}));
}

// ---- timers ----

TEST(MoviePeerWaitTimers, KeepTheirRateWhileNestedRequestsStreamIn) {
    FakePeer fake;
    MoviePeer peer(fake.TakeHostWrite(), fake.TakeHostRead(), 10s);
    TestHost host(peer);
    constexpr auto kStream = 1500ms;
    PeerThread peerThread{std::thread([&] {
        if (!fake.Receive(5s)) return;
        // A click first: the timers run meanwhile, the click does not.
        fake.Send("click", "E1");
        const auto until = Clock::now() + kStream;
        while (Clock::now() < until) {
            fake.Send("request", Invoke("IRnd"));
            while (auto m = fake.Receive(5s))
                if (m->kind == "done") break;
        }
        fake.Send("result", "<undefined/>");
        fake.Receive(5s);  // the click's done
    })};
    int ticks = 0;
    std::size_t commandsAtTicks = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        commandsAtTicks += host.commands.size();
    });
    timer.start();
    EXPECT_EQ(peer.CallFunction(Invoke("outer")), "<undefined/>");
    timer.stop();
    // 75 ticks are due in 1.5 s; a loaded machine gets fewer, a held timer none.
    EXPECT_GE(ticks, 15);
    EXPECT_GT(host.requests.size(), 10u);
    EXPECT_EQ(commandsAtTicks, 0u) << "the held click ran while the timers were served";
    EXPECT_TRUE(host.commands.empty());
    ASSERT_TRUE(ProcessEventsUntil([&] { return !host.commands.empty(); }, 10s));
}

}  // namespace
