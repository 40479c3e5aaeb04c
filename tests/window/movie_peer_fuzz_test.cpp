// Fuzzing the movie peer's reading of frames through a pipe: random streams of frames of
// every kind, with any bytes in their payloads, cut into random writes, and sometimes ending
// in a broken frame. Whatever comes, the host hands on exactly the frames before the first
// broken one, in order, and the connection ends with the stream. The frames arrive both in
// the event loop and while the host waits for an answer.
// QUORVANE_FUZZ_RUNS sets the number of streams (default 200), QUORVANE_FUZZ_SEED the first.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/flash/movie_peer.h"
#include "support/event_loop.h"
#include "support/fake_peer.h"

namespace {

using window_support::ProcessEventsUntil;

using flash::EFlashError;
using flash::MoviePeer;
using namespace std::chrono_literals;

unsigned long EnvNumber(const char* name, unsigned long def) {
    const char* v = std::getenv(name);
    if (!v || !*v) return def;
    char* end = nullptr;
    const unsigned long n = std::strtoul(v, &end, 10);
    return *end == '\0' ? n : def;
}

std::string Printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s.substr(0, 200)) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

class RecordingHost : public flash::PlayerHost {
  public:
    explicit RecordingHost(MoviePeer& peer) : peer_(peer) { peer_.Attach(this); }
    ~RecordingHost() override { peer_.Attach(nullptr); }
    void MovieRequest(const std::string& request) override {
        seen.emplace_back("request", request);
        peer_.RequestDone();
    }
    void MovieFSCommand(const std::string& command, const std::string& args) override {
        seen.emplace_back("fscommand", command + "\n" + args);
    }
    void MovieRepaint() override {}
    std::optional<std::string> MovieCommand(const std::string& kind,
                                            const std::string& payload) override {
        seen.emplace_back(kind, payload);
        return std::nullopt;
    }

    std::vector<std::pair<std::string, std::string>> seen;

  private:
    MoviePeer& peer_;
};

// How a stream ends.
enum class Ending { Clean, BadHeader, NoTrailer, TooLong, CutShort };

struct Stream {
    std::string bytes;
    // What the host must hand on, in order.
    std::vector<std::pair<std::string, std::string>> expected;
    Ending ending = Ending::Clean;
};

class Generator {
  public:
    explicit Generator(unsigned long seed) : rng_(static_cast<std::mt19937::result_type>(seed)) {}

    // inWait: the host waits for a get's value, so value and error frames are left out until
    // the last one, which answers it. Clicks and window messages wait for the end of the wait
    // and are handed on after the rest, in their order, or dropped with a peer that broke.
    Stream Make(bool inWait) {
        Stream s;
        std::vector<std::pair<std::string, std::string>> held;
        for (std::size_t n = Below(12); n > 0; --n) {
            const std::string kind = Kind(inWait);
            const std::string payload = Payload();
            s.bytes += flash::peer::Encode(kind, payload);
            if (inWait && (kind == "click" || kind == "window"))
                held.emplace_back(kind, payload);
            else if (kind == "request" || kind == "click" || kind == "window" || kind == "answer")
                s.expected.emplace_back(kind, payload);
            if (kind == "fscommand") {
                const std::size_t lf = payload.find('\n');
                s.expected.emplace_back(kind, lf == std::string::npos ? payload + "\n" : payload);
            }
        }
        s.ending = static_cast<Ending>(Below(5));
        switch (s.ending) {
            case Ending::Clean:
                if (inWait) s.bytes += flash::peer::Encode("value", "answer");
                s.expected.insert(s.expected.end(), held.begin(), held.end());
                break;
            case Ending::BadHeader: {
                static const std::vector<std::string> bad = {"request\n",
                                                             "Request 1\nx\n",
                                                             "request -1\n",
                                                             "request 1x\nx\n",
                                                             "re quest 1\nx\n",
                                                             std::string("request\0 1\n", 11),
                                                             "\n",
                                                             "request 1 \nx\n",
                                                             std::string(40, 'a') + " 1\nx\n",
                                                             "abcdefghijklmnopq 0\n\n"};
                s.bytes += bad[Below(bad.size())];
                break;
            }
            case Ending::NoTrailer:
                s.bytes += "request 3\nabcX";
                break;
            case Ending::TooLong:
                s.bytes +=
                    "request " + std::to_string(flash::peer::kMaxPayload + 1 + Below(100)) + "\n";
                break;
            case Ending::CutShort: {
                const std::string frame = flash::peer::Encode("request", Payload() + "tail");
                s.bytes += frame.substr(0, 1 + Below(frame.size() - 1));
                break;
            }
        }
        return s;
    }

    // Cuts the bytes into writes of random sizes.
    std::vector<std::string> Pieces(const std::string& bytes) {
        std::vector<std::string> out;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t n =
                std::min(bytes.size() - at, 1 + Below(Below(4) == 0 ? 70000 : 40));
            out.push_back(bytes.substr(at, n));
            at += n;
        }
        return out;
    }

    bool Coin() { return Below(2) == 0; }

  private:
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }

    std::string Kind(bool inWait) {
        static const std::vector<std::string> kinds = {
            "request", "request", "fscommand", "click", "window", "answer",
            "result",  "done",    "reply",     "bogus", "z",      "abcdefghijklmnop"};
        static const std::vector<std::string> answers = {"value", "error"};
        if (!inWait && Below(6) == 0) return answers[Below(2)];
        return kinds[Below(kinds.size())];
    }

    std::string Payload() {
        std::size_t size = Below(4) == 0 ? 0 : Below(60);
        if (Below(20) == 0) size = Below(200000);
        std::string p(size, '\0');
        for (char& c : p)
            c = Below(3) == 0 ? static_cast<char>(rng_()) : "ab\n <>&\"0 9"[Below(11)];
        return p;
    }

    std::mt19937 rng_;
};

TEST(MoviePeerFuzz, FramesBeforeTheFirstBrokenOneAreHandedOnInOrder) {
    const unsigned long runs = EnvNumber("QUORVANE_FUZZ_RUNS", 200);
    const unsigned long seed = EnvNumber("QUORVANE_FUZZ_SEED", 1);
    for (unsigned long i = 0; i < runs; ++i) {
        Generator gen(seed + i);
        const bool inWait = gen.Coin();
        const Stream stream = gen.Make(inWait);
        const std::vector<std::string> pieces = gen.Pieces(stream.bytes);
        const bool broken = stream.ending == Ending::BadHeader ||
                            stream.ending == Ending::NoTrailer || stream.ending == Ending::TooLong;
        // Frames that come together with the end of the connection may be dropped with it;
        // where the peer only closes once the host has taken everything, none may be.
        const bool exact = !broken && !(inWait && stream.ending == Ending::CutShort);

        FakePeer fake;
        MoviePeer peer(fake.TakeHostWrite(), fake.TakeHostRead(), 5s);
        RecordingHost host(peer);
        std::atomic<bool> written{false};
        std::thread writer([&] {
            for (const std::string& p : pieces)
                if (!fake.WriteRaw(p)) break;  // the host let go after a broken frame
            written = true;
            // Nobody else can end a cut frame while the host waits in a read.
            if (inWait && stream.ending == Ending::CutShort) fake.CloseOutput();
        });
        // What the host sends back (done, error) is read and dropped.
        std::thread drain([&] { fake.DrainUntilClosed(30s); });

        testing::internal::CaptureStderr();
        std::optional<std::string> answer;
        if (inWait) {
            try {
                answer = peer.GetVariable("_root.chaps");
            } catch (const EFlashError&) {
            }
        }
        bool ended = true;
        if (!broken && !(inWait && stream.ending == Ending::CutShort)) {
            ended = ProcessEventsUntil(
                [&] { return written && host.seen.size() >= stream.expected.size(); });
            writer.join();
            fake.CloseOutput();
        }
        ended = ProcessEventsUntil([&] { return !peer.Connected(); }) && ended;
        const std::string err = testing::internal::GetCapturedStderr();
        if (writer.joinable()) writer.join();
        peer.Attach(nullptr);
        drain.join();

        const std::string where = "seed " + std::to_string(seed + i) +
                                  (inWait ? " in a wait" : "") + ", stream " +
                                  Printable(stream.bytes);
        ASSERT_TRUE(ended) << where;
        ASSERT_LE(host.seen.size(), stream.expected.size()) << where << "\n" << err;
        if (exact) {
            ASSERT_EQ(host.seen.size(), stream.expected.size()) << where << "\n" << err;
        }
        for (std::size_t k = 0; k < host.seen.size(); ++k)
            ASSERT_EQ(host.seen[k], stream.expected[k]) << where << " frame " << k;
        if (inWait) {
            if (stream.ending == Ending::Clean)
                ASSERT_EQ(answer, "answer") << where << "\n" << err;
            else
                ASSERT_FALSE(answer.has_value()) << where;
        }
        if (stream.ending == Ending::Clean)
            ASSERT_NE(err.find("the peer closed its output"), std::string::npos) << where << err;
        else if (stream.ending == Ending::CutShort)
            ASSERT_NE(err.find("in the middle of a message"), std::string::npos) << where << err;
        else
            ASSERT_NE(err.find("disconnected"), std::string::npos) << where << err;
    }
}

}  // namespace
