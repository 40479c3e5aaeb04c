// The movie peer against a real child process (tests/fixtures/movie_peer_fixture.py).

#include "platform/flash/movie_peer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/event_loop.h"
#include "tests/support/builders.h"

namespace {

using window_support::ProcessEventsUntil;

using flash::EFlashError;
using flash::MoviePeer;
using namespace std::chrono_literals;

// Command line the peer starts: both paths sit in double quotes so a space in either stays inside
// one argument. The start test shows that a line with an unclosed quote is refused.
const std::string kFixture =
    "\"" QUORVANE_PYTHON "\" \"" QUORVANE_FIXTURES "/movie_peer_fixture.py\"";

using test_support::Invoke;

// Plays the control's part: runs a handler per request, then finishes the request.
class TestHost : public flash::PlayerHost {
  public:
    // Attach routes the peer's requests, fscommands and commands to this host. The reference is
    // kept, so the peer must outlive the host; the fixture declares the peer first for this
    // reason.
    explicit TestHost(MoviePeer& peer) : peer_(peer) { peer_.Attach(this); }
    void MovieRequest(const std::string& request) override {
        requests.push_back(request);
        if (onRequest) onRequest(request);
        // Done is sent only after the handler, so a SetReturnValue made in onRequest goes out
        // before it. The nested-request test relies on this order.
        peer_.RequestDone();
    }
    void MovieFSCommand(const std::string& command, const std::string& args) override {
        fscommands.emplace_back(command, args);
    }
    void MovieRepaint() override {}
    // Only records the command and defers to onCommand. An empty optional counts as success, and a
    // string is the error text that the results call later shows as "error:<text>".
    std::optional<std::string> MovieCommand(const std::string& kind,
                                            const std::string& payload) override {
        commands.emplace_back(kind, payload);
        return onCommand ? onCommand(kind, payload) : std::nullopt;
    }

    std::function<std::optional<std::string>(const std::string&, const std::string&)> onCommand;
    std::vector<std::pair<std::string, std::string>> commands;
    std::function<void(const std::string&)> onRequest;
    std::vector<std::string> requests;
    std::vector<std::pair<std::string, std::string>> fscommands;

  private:
    MoviePeer& peer_;
};

class MoviePeerTest : public testing::Test {
  protected:
    // A 30 s time-out keeps slow machines from failing the normal tests. Each test gets a new peer
    // and child process.
    MoviePeer peer{kFixture, 30s};
    // Declared after the peer, so it is built after it and destroyed before it.
    TestHost host{peer};
};

TEST_F(MoviePeerTest, PayloadsWithLineFeedsAndNulsTravelIntact) {
    ASSERT_TRUE(peer.Connected());
    // The explicit length keeps the bytes after the embedded NUL, which a plain C string would cut
    // off.
    const std::string text = Invoke("echo", std::string("<string>a\nb\0c\n\n</string>", 22));
    EXPECT_EQ(peer.CallFunction(text), text);
    // Bigger than any pipe buffer, both ways.
    const std::string big =
        Invoke("echo", "<string>" + std::string(3 * 1024 * 1024, 'z') + "\n</string>");
    // A 3 MiB payload means neither side can write its whole message before the other starts
    // reading.
    EXPECT_EQ(peer.CallFunction(big), big);
    EXPECT_TRUE(peer.Connected());
}

TEST_F(MoviePeerTest, VariablesFrameAndKeysUseTheirMessages) {
    // The test expects the fixture to answer a name it never stored with "v(<name>)". A set value,
    // line feed included, comes back unchanged.
    EXPECT_EQ(peer.GetVariable("_root.chaps"), "v(_root.chaps)");
    peer.SetVariable("_root.levz", "1,2\n3");
    EXPECT_EQ(peer.GetVariable("_root.levz"), "1,2\n3");
    // A connected peer reports frame 1 here, while a gone peer gives 0 in the later tests.
    EXPECT_EQ(peer.FrameNum(), 1);
    peer.Key(true, 65);
    EXPECT_EQ(peer.GetVariable("key"), "down 65");
    peer.Key(false, 9);
    EXPECT_EQ(peer.GetVariable("key"), "up 9");
}

TEST_F(MoviePeerTest, ErrorAnswersRaiseAndTheConnectionStays) {
    try {
        peer.CallFunction(Invoke("fail"));
        ADD_FAILURE() << "no exception";
    } catch (const EFlashError& e) {
        // The peer's error text becomes what() of the EFlashError.
        EXPECT_STREQ(e.what(), "it failed");
    }
    EXPECT_THROW(peer.GetVariable("missing"), EFlashError);
    EXPECT_TRUE(peer.Connected());
    // After two errors the connection still carries normal answers.
    EXPECT_EQ(peer.CallFunction(Invoke("other")), "<undefined/>");
}

TEST_F(MoviePeerTest, LoadIsSentAsGivenAndTheMovieRequestArrivesThroughTheEventLoop) {
    // The backslash stays in the path, because Load passes the path on as given.
    const std::string path = "/opt/quorvane/Data\\TovikLoader.tvk";
    // Replies to the Loaded request that the fixture sends back.
    host.onRequest = [&](const std::string&) { peer.SetReturnValue("<true/>"); };
    peer.Load(path, false);
    // The request does not arrive inside Load. It only reaches the host once the event loop runs.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !host.requests.empty(); }));
    EXPECT_EQ(host.requests[0], Invoke("Loaded", "<string>" + path + "</string>"));
    // The test expects the fixture to store the loaded path under the name "load".
    EXPECT_EQ(peer.GetVariable("load"), path);
}

TEST_F(MoviePeerTest, RequestDuringACallIsHandledInPlaceAndMayCallBack) {
    // Call -> request -> call: the inner call is answered before the request is done.
    host.onRequest = [&](const std::string& request) {
        EXPECT_NE(request.find("Inner"), std::string::npos);
        peer.SetReturnValue("first");
        // This second SetReturnValue replaces "first": the fixture reports the last value set,
        // here the inner echo's answer.
        peer.SetReturnValue(peer.CallFunction(Invoke("echo", "<number>7</number>")));
    };
    EXPECT_EQ(peer.CallFunction(Invoke("nested")), "reply:" + Invoke("echo", "<number>7</number>"));
    ASSERT_EQ(host.requests.size(), 1u);
    // A request with no reply: the peer is told done without one.
    host.onRequest = nullptr;
    EXPECT_EQ(peer.CallFunction(Invoke("nested")), "reply:none");
    EXPECT_TRUE(peer.Connected());
}

TEST_F(MoviePeerTest, FSCommandReachesTheHost) {
    // The fscommand is queued during the call and reaches the host only through the event loop.
    peer.CallFunction(Invoke("fscommand"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !host.fscommands.empty(); }));
    EXPECT_EQ(host.fscommands[0], (std::pair<std::string, std::string>{"cmd", "args"}));
}

TEST_F(MoviePeerTest, UnknownKindIsIgnoredAndTheConnectionStays) {
    testing::internal::CaptureStderr();
    const std::string r = peer.CallFunction(Invoke("unknown"));
    // Lets anything queued by the unknown message run before stderr is read back.
    QCoreApplication::processEvents();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, "still here");
    EXPECT_TRUE(peer.Connected());
    // The ignored message is logged to stderr, and the test expects it to name "bogus".
    EXPECT_NE(err.find("bogus"), std::string::npos) << err;
}

TEST_F(MoviePeerTest, PeerExitingLeavesNoMovie) {
    testing::internal::CaptureStderr();
    // Once the child exits, every read throws, FrameNum gives 0, and writes are dropped without an
    // error.
    EXPECT_THROW(peer.CallFunction(Invoke("exit")), EFlashError);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(peer.Connected());
    EXPECT_THROW(peer.CallFunction(Invoke("echo")), EFlashError);
    EXPECT_THROW(peer.GetVariable("_root.chaps"), EFlashError);
    EXPECT_EQ(peer.FrameNum(), 0);
    // Writes and the rest go nowhere and do not fail.
    EXPECT_NO_THROW(peer.SetVariable("_root.a", "1"));
    EXPECT_NO_THROW(peer.Load(" ", false));
    EXPECT_NO_THROW(peer.Key(true, 1));
    EXPECT_NO_THROW(peer.RequestDone());
}

TEST_F(MoviePeerTest, MalformedHeaderDisconnectsWithOneLineOnStderr) {
    testing::internal::CaptureStderr();
    EXPECT_THROW(peer.CallFunction(Invoke("garbage")), EFlashError);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(peer.Connected());
    // The error is reported on exactly one stderr line, and that line starts with this prefix.
    EXPECT_EQ(err.find("movie peer: malformed message header"), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(peer.FrameNum(), 0);
}

TEST(MoviePeerTimeoutTest, SilentPeerCountsAsGoneAfterTheTimeout) {
    // A short time-out that the fixture's "silent" call never answers. The message names the
    // time-out in ms.
    MoviePeer peer(kFixture, 200ms);
    testing::internal::CaptureStderr();
    EXPECT_THROW(peer.CallFunction(Invoke("silent")), EFlashError);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(peer.Connected());
    EXPECT_NE(err.find("no answer within 200 ms"), std::string::npos) << err;
}

// The fixture keeps sending requests during the call. Each one is handled, but the deadline set at
// the call's start still ends the wait.
TEST(MoviePeerTimeoutTest, RequestsMeanwhileDoNotExtendTheWait) {
    MoviePeer peer(kFixture, 300ms);
    TestHost host(peer);
    // The peer is up once it has answered a load with its request; its start is not timed.
    peer.Load("movie.swf", false);
    ASSERT_TRUE(ProcessEventsUntil([&] { return host.requests.size() == 1; }));
    testing::internal::CaptureStderr();
    EXPECT_THROW(peer.CallFunction(Invoke("chatter")), EFlashError);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(peer.Connected());
    EXPECT_GT(host.requests.size(), 1u);
    EXPECT_NE(err.find("no answer within 300 ms"), std::string::npos) << err;
}

TEST(MoviePeerStartTest, PeerThatCannotStartIsGoneFromTheStart) {
    struct Case {
        const char* line;
        const char* errorPart;
    };
    for (const Case& c : {Case{"/nonexistent/peer --flag", "cannot start"},
                          Case{"\"unterminated", "unterminated double quote"}}) {
        testing::internal::CaptureStderr();
        // The constructor does not throw when the start fails. It logs the reason and leaves a
        // peer that behaves as gone.
        MoviePeer peer(c.line, 1s);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(peer.Connected()) << c.line;
        EXPECT_NE(err.find(c.errorPart), std::string::npos) << err;
        EXPECT_THROW(peer.CallFunction(Invoke("echo")), EFlashError);
        EXPECT_EQ(peer.FrameNum(), 0);
    }
}

}  // namespace

namespace {

using test_support::Str;

// Clicks and window messages sent during a call are held until the event loop runs. The fixture's
// "results" call then lists one done or error per command, in order.
TEST_F(MoviePeerTest, ClickAndWindowRunAfterTheCallThenDoneOrError) {
    host.onCommand = [](const std::string&,
                        const std::string& payload) -> std::optional<std::string> {
        // The only payload this handler refuses; its text comes back as the second result.
        if (payload == "NoSuchItem1") return "no menu item NoSuchItem1";
        return std::nullopt;
    };
    // Sent while the host waits for the call's result: they wait for the event loop.
    EXPECT_EQ(peer.CallFunction(Invoke("click", Str("GiveItem1"))), "sent");
    EXPECT_TRUE(host.commands.empty()) << "the click ran inside the call";
    EXPECT_EQ(peer.CallFunction(Invoke("click", Str("NoSuchItem1"))), "sent");
    EXPECT_EQ(peer.CallFunction(Invoke("window", Str("TForm5\nEdit9=abc"))), "sent");
    EXPECT_TRUE(host.commands.empty());
    ASSERT_TRUE(ProcessEventsUntil([&] { return host.commands.size() == 3; }));
    EXPECT_EQ(
        host.commands,
        (std::vector<std::pair<std::string, std::string>>{
            {"click", "GiveItem1"}, {"click", "NoSuchItem1"}, {"window", "TForm5\nEdit9=abc"}}));
    EXPECT_EQ(peer.CallFunction(Invoke("results")), "done\nerror:no menu item NoSuchItem1\ndone");
    EXPECT_TRUE(peer.Connected());
}

TEST_F(MoviePeerTest, AnswersGoToTheHostWithoutAReply) {
    // Unlike a click, an answer is handled during the call and sends neither done nor error back.
    EXPECT_EQ(peer.CallFunction(Invoke("answer", Str("box 7"))), "sent");
    // The answer arrives before the call's result, so it is handled while the host waits.
    EXPECT_EQ(host.commands,
              (std::vector<std::pair<std::string, std::string>>{{"answer", "box 7"}}));
    // No done or error came back for it: the next call's answer is its own.
    EXPECT_EQ(peer.CallFunction(Invoke("echo", "<true/>")), Invoke("echo", "<true/>"));
}

TEST_F(MoviePeerTest, ShownTravelsToThePeerInOrder) {
    // Shown messages reach the peer in the order they were sent, and the fixture joins them with
    // line feeds.
    peer.Shown("box Caption\nText\nmore");
    peer.Shown("dialog TForm17");
    EXPECT_EQ(peer.CallFunction(Invoke("shown")), "box Caption\nText\nmore\ndialog TForm17");
}

TEST_F(MoviePeerTest, CommandsNestedTooDeeplyAreRefused) {
    // Each click asks the movie for another click and runs the event loop until the last one
    // was refused, as a click whose handler shows a dialog would.
    int deepest = 0;
    int depth = 0;
    const auto refused = [&] {
        return peer.CallFunction(Invoke("results")).find("error:") != std::string::npos;
    };
    host.onCommand = [&](const std::string&, const std::string&) -> std::optional<std::string> {
        ++depth;
        deepest = std::max(deepest, depth);
        peer.CallFunction(Invoke("click", Str("again")));
        // The event loop run here lets the next held click run, one level deeper, until the peer
        // refuses one.
        const bool ended = ProcessEventsUntil(refused);
        --depth;
        // A string makes the refusal show up as an error in the results if it never came.
        if (!ended) return "the nested click was not refused";
        return std::nullopt;
    };
    EXPECT_EQ(peer.CallFunction(Invoke("click", Str("again"))), "sent");
    ASSERT_TRUE(ProcessEventsUntil(refused));
    // The deepest level reached equals the peer's nesting limit, and the click beyond it is
    // refused.
    EXPECT_EQ(deepest, MoviePeer::kMaxNesting);
    const std::string results = peer.CallFunction(Invoke("results"));
    EXPECT_EQ(results.rfind("error:click nested more than 32 deep", 0), 0u) << results;
    EXPECT_TRUE(peer.Connected());
}

}  // namespace
