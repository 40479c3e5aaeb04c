// The real host against a movie peer that means harm: a stream of requests must not hold the
// event loop (the GIF recording's timer, stop signals), floods of messages the host ignores are
// said once, step texts of line feeds and requests nested inside one another cost a bounded
// multiple of their bytes, and an index with a sign is refused.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "blackbox/support/peer_link.h"
#include "items/core/item_table.h"
#include "tests/support/builders.h"
#include "tests/support/polling.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using blackbox::CommandOutcome;
using blackbox::PeerLink;
using blackbox::PeerMessage;

using test_support::Array;
using test_support::Invoke;
using test_support::Str;
using test_support::Until;

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The host is this process's only child (its peer, the relay, is the host's).
pid_t HostPid() {
    const std::string self = std::to_string(::getpid());
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream status(e.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("PPid:", 0) == 0) {
                std::istringstream in(line.substr(5));
                std::string ppid;
                in >> ppid;
                if (ppid == self) return static_cast<pid_t>(std::stol(name));
                break;
            }
    }
    return 0;
}

// Bytes of one "VmRSS:" or "VmHWM:" line of /proc/PID/status; -1 when there is none.
long long StatusBytes(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return std::stoll(line.substr(key.size() + 1)) * 1024;
    return -1;
}

// How far the host's memory rose above its size when the watch began, at its peak: the peak
// is set back to the present size first (where the system lets us), so start-up does not count.
class PeakWatch {
  public:
    explicit PeakWatch(pid_t pid) : pid_(pid) {
        std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
        base_ = StatusBytes(pid, "VmRSS");
    }
    bool Valid() const { return pid_ > 0 && base_ > 0; }
    long long Growth() const { return StatusBytes(pid_, "VmHWM") - base_; }

  private:
    pid_t pid_;
    long long base_ = -1;
};

constexpr long long kMiB = 1 << 20;

// ---- the event loop ------------------------------------------------------------------------

// The peer answers each read of a run start and sends the next run start in the same write, so
// the host always has a request waiting. The event loop must still serve what falls due.
struct StreamCase {
    const char* name;
    bool recording;  // the GIF recording's timer must write frames meanwhile
    bool stop;       // a stop signal must end the host meanwhile
};
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class RequestStream : public testing::TestWithParam<StreamCase> {};

TEST_P(RequestStream, DoesNotHoldTheEventLoop) {
    PeerLink link;
    ASSERT_TRUE(link.Connected()) << link.HostStderr();
    ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
    const fs::path frames = fs::path(link.WorkDir()) / "Recording.rec";
    std::uintmax_t framesBefore = 0;
    if (GetParam().recording) {
        ASSERT_TRUE(link.Click("RecordGifAnimation1").done) << link.HostStderr();
        // The recording works before the stream begins: its timer has written a frame.
        ASSERT_TRUE(Until([&] { return fs::exists(frames) && fs::file_size(frames) > 0; }, 20s))
            << link.HostStderr();
    }

    // Thousands of round trips take far longer than the recording's 33 ms between frames.
    constexpr int kMaxRequests = 3000;
    const std::string next = Invoke("NewStart", "<false/>");
    int sent = 1;
    int dones = 0;
    bool served = false;
    bool signalled = false;
    link.Send("request", next);
    while (auto m = link.Receive(30s)) {
        if (m->kind == "get") {
            const bool more = !served && sent < kMaxRequests;
            if (more) {
                link.SendTogether({{"value", "1"}, {"request", next}});
                ++sent;
            } else {
                link.Send("value", "1");
            }
            if (GetParam().stop && !signalled && sent == 20) {
                signalled = true;
                ASSERT_TRUE(link.SignalHost(SIGTERM));
            }
        } else if (m->kind == "done") {
            if (++dones == sent) break;
        }
        // The base is taken once the stream runs, so that no frame from before it counts.
        if (GetParam().recording && sent == 50 && framesBefore == 0)
            framesBefore = fs::file_size(frames);
        if (GetParam().recording && !served && framesBefore > 0 && sent % 20 == 0)
            served = fs::file_size(frames) > framesBefore;
    }
    if (GetParam().recording) {
        EXPECT_TRUE(served) << "no frame recorded while " << sent << " requests streamed in";
        EXPECT_LT(sent, kMaxRequests);
        // Closing asks whether to drop the recording; unattended, the answer is yes.
        link.Request(Invoke("Quit"));
    }
    if (GetParam().stop) {
        // The host ended while the peer still streamed: its side of the link closed.
        EXPECT_TRUE(link.Closed());
        EXPECT_LT(sent, kMaxRequests);
    }
    EXPECT_EQ(link.WaitHostExit(20s), 0) << link.HostStderr();
}

INSTANTIATE_TEST_SUITE_P(Served, RequestStream,
                         testing::Values(StreamCase{"RecordingTimer", true, false},
                                         StreamCase{"StopSignal", false, true}),
                         [](const testing::TestParamInfo<StreamCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- floods ----------------------------------------------------------------------------------

TEST(MessageFlood, IgnoredMessagesAreSaidOnceThenCounted) {
    PeerLink link;
    ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
    constexpr int kFlood = 20000;
    std::vector<PeerMessage> flood(kFlood, PeerMessage{"x", ""});
    link.SendTogether(flood);
    const auto after = link.Request(Invoke("GetSaveName"));
    ASSERT_TRUE(after.done) << link.HostStderr();
    EXPECT_EQ(after.reply, "<string>so</string>");
    ASSERT_TRUE(link.WaitStderr("19999 more messages ignored like the one above", 20s))
        << link.HostStderr().substr(0, 2000);
    const std::string err = link.HostStderr();
    EXPECT_EQ(Count(err, "movie peer: ignored a message of kind \"x\""), 1u);
    EXPECT_EQ(Count(err, "movie peer: "), 2u) << err.substr(0, 2000);
    link.Request(Invoke("Quit"));
    EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
}

// Step texts of line feeds, or of lines that are no steps, for an open window or a dialog's
// answer: refused with the reason, at a bounded multiple of their bytes.
struct StepsFloodCase {
    const char* name;
    const char* kind;    // window or answer
    const char* head;    // the payload's first line
    const char* line;    // repeated to fill the payload
    const char* reason;  // in the error, or on standard error for an answer
};
void PrintTo(const StepsFloodCase& c, std::ostream* os) { *os << c.name; }

class StepsFlood : public testing::TestWithParam<StepsFloodCase> {};

TEST_P(StepsFlood, IsRefusedAtABoundedCost) {
    PeerLink link;
    ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
    ASSERT_TRUE(link.Request(Invoke("GetSaveName")).done) << link.HostStderr();
    const PeakWatch watch(HostPid());
    ASSERT_TRUE(watch.Valid());

    constexpr std::size_t kBytes = 16u << 20;
    const std::string line = GetParam().line;
    std::string payload = std::string(GetParam().head) + "\n";
    payload.reserve(kBytes + line.size());
    while (payload.size() < kBytes) payload += line;
    std::string reason;
    if (GetParam().kind == std::string("window")) {
        const CommandOutcome out =
            link.Window(GetParam().head, payload.substr(payload.find('\n') + 1));
        ASSERT_TRUE(out.error) << link.HostStderr();
        reason = *out.error;
    } else {
        link.Send("answer", payload);
        ASSERT_TRUE(link.WaitStderr("movie peer: answer refused: ", 60s)) << link.HostStderr();
        reason = link.HostStderr();
    }
    EXPECT_NE(reason.find(GetParam().reason), std::string::npos) << reason;
    // The host answers as before.
    const auto name = link.Request(Invoke("GetSaveName"));
    EXPECT_TRUE(name.done) << link.HostStderr();
    EXPECT_LE(watch.Growth(), 8 * static_cast<long long>(kBytes) + 64 * kMiB);
    link.Request(Invoke("Quit"));
    EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StepsFlood,
    testing::Values(
        StepsFloodCase{"WindowLineFeeds", "window", "TForm15", "\n", "more than 10000 lines"},
        StepsFloodCase{"WindowNoSteps", "window", "TForm15", "x\n", "more than 10000 lines"},
        StepsFloodCase{"AnswerLineFeeds", "answer", "dialog", "\n", "more than 10000 lines"},
        StepsFloodCase{"AnswerNoSteps", "answer", "dialog", "x\n", "more than 10000 lines"}),
    [](const testing::TestParamInfo<StepsFloodCase>& info) {
        return std::string(info.param.name);
    });

// ---- nesting ---------------------------------------------------------------------------------

// Each run start reads a variable; the peer answers each read with one more long run start.
// The requests in progress hold a bounded number of bytes together, however deep they nest.
TEST(NestedRequests, HoldABoundedNumberOfBytesTogether) {
    PeerLink link;
    ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
    ASSERT_TRUE(link.Request(Invoke("GetSaveName")).done) << link.HostStderr();
    const PeakWatch watch(HostPid());
    ASSERT_TRUE(watch.Valid());

    constexpr std::size_t kSize = 8u << 20;
    const std::size_t envelope = Invoke("NewStart", "<false/>" + Str("")).size();
    const std::string big =
        Invoke("NewStart", "<false/>" + Str(std::string(kSize - envelope, 'y')));
    constexpr int kLevels = 32;
    int sent = 1;
    int pending = 0;
    int dones = 0;
    link.Send("request", big);
    while (auto m = link.Receive(60s)) {
        if (m->kind == "get") {
            ++pending;
            if (sent < kLevels) {
                link.Send("request", big);
                ++sent;
            } else {
                link.Send("value", "1");
                --pending;
            }
        } else if (m->kind == "done") {
            if (++dones == sent) break;
            if (pending > 0) {
                link.Send("value", "1");
                --pending;
            }
        }
    }
    EXPECT_EQ(dones, sent) << link.HostStderr();
    EXPECT_NE(link.HostStderr().find("(at most 67108864 together) was refused"), std::string::npos)
        << link.HostStderr();
    // Eight of them fit the bound; each level held four copies of its request before.
    EXPECT_LE(watch.Growth(), 256 * kMiB);
    EXPECT_TRUE(link.Request(Invoke("GetSaveName")).done) << link.HostStderr();
    link.Request(Invoke("Quit"));
    EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
}

// ---- indexes ---------------------------------------------------------------------------------

// The pools editor's rows, selected for Remove with a sign in an index: the step is refused,
// the dialog cancelled, and the pool is not sent back.
TEST(SignedIndexes, AreRefusedInEveryStepForm) {
    PeerLink link;
    ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
    link.frame = 1;
    std::vector<int> pool;
    for (int id = 1; pool.size() < 12; ++id)
        if (ItemIdFromName(ItemNameFromId(id)) == id) pool.push_back(id);
    link.callResults["externalCallBackGetPool"] = Array(pool);
    const struct {
        const char* step;
        const char* reason;
    } cases[] = {
        {"ListBox1=-0,1", "the value is no list of row indexes (I,J,...): an index takes no sign"},
        {"ListBox1=-00,11",
         "the value is no list of row indexes (I,J,...): an index takes no sign"},
        {"ListBox1=1,-0", "the value is no list of row indexes (I,J,...): an index takes no sign"},
        {"ListBox1=-0", "the value is no row index: an index takes no sign"},
        {"ComboBox1=-0", "the value is no index: an index takes no sign"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        const std::string first =
            std::string(c.step).rfind("ComboBox1", 0) == 0 ? "" : "ComboBox1=2\n";
        link.QueueAnswer("dialog\n" + first + c.step + "\npress Button2\npress Button1");
        const CommandOutcome out = link.Click("PoolEditor1");
        ASSERT_TRUE(out.done) << out.error.value_or("") << link.HostStderr();
        EXPECT_EQ(out.Shown(), std::vector<std::string>{"dialog TForm16"});
        for (const std::string& call : out.Calls())
            EXPECT_EQ(call.find("externalCallBackSetPool"), std::string::npos) << call;
        const std::string step = first.empty() ? "1" : "2";
        EXPECT_TRUE(link.WaitStderr(
            "answer: dialog TForm16: step " + step + " \"" + c.step + "\": " + c.reason, 10s))
            << link.HostStderr();
    }
    link.Request(Invoke("Quit"));
    EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
}

}  // namespace
