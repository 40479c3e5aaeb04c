// Every door of the real host, taken from the host's own tables, offered hostile shapes at 1 MB
// and 16 MB: the request kinds (the request table), every movie value a menu command reads (the
// menu table, with a peer that answers every read and call with the shape), the peer's step
// payloads, and the files the host reads (the file-door table). Each input must leave the host
// running and answering, cost at most 8 times its bytes plus a small constant at the peak, cost
// about linearly more time for more bytes, and leave stop signals served.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "blackbox/support/peer_link.h"
#include "shell/menu_items.h"
#include "tests/support/builders.h"
#include "tests/support/peak_growth.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using blackbox::PeerLink;
using blackbox::PeerMessage;
using Clock = std::chrono::steady_clock;
using test_support::Invoke;
using test_support::Num;
using test_support::Str;

constexpr long long kMiB = 1 << 20;
constexpr std::size_t kSmall = 1'000'000;
constexpr std::size_t kLarge = 16'000'000;
constexpr std::size_t kSizes[] = {kSmall, kLarge};
// Arguments at later positions: below the XML reader's 10 MB limit on one text node, so that a
// command line of that size is split rather than refused by the parser.
constexpr std::size_t kPositional = 8'000'000;
// Start-up, the sanitizers' shadow and the fonts a first dialog loads are not the input's.
constexpr long long kGrowthConstant = 64 * kMiB;
// Sixteen times the bytes may cost twice that much time, plus a constant for a loaded machine.
constexpr double kTimeSlackFactor = 2.0;
constexpr double kTimeSlackSeconds = 3.0;
// Far longer than any input here takes when it is handled linearly, even under sanitizers.
constexpr auto kAnswerTimeout = 20s;
// A command reads a few values; past this many the rest are not offered one by one.
constexpr int kMaxReadsPerCommand = 12;

// ---- the host's tables -----------------------------------------------------------------------

struct FileDoorRow {
    std::string name;
    std::size_t bound = 0;
};
void PrintTo(const FileDoorRow& r, std::ostream* os) { *os << r.name; }

struct RequestRow {
    std::string name;
    int arguments = 0;
};
void PrintTo(const RequestRow& r, std::ostream* os) { *os << r.name; }

struct HostTables {
    std::vector<RequestRow> requests;
    std::vector<FileDoorRow> files;
};

std::string HostPath() { return QUORVANE_HOST; }

// Runs the host with arguments (no shell: each is one word) and gives its standard output.
std::string RunHostOutput(const std::vector<std::string>& args, int* status = nullptr) {
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<std::string> words = {HostPath()};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    if (status) *status = st;
    return text;
}

const HostTables& Tables() {
    static const HostTables tables = [] {
        HostTables t;
        std::istringstream in(RunHostOutput({"--doors"}));
        for (std::string kind; in >> kind;) {
            if (kind == "request") {
                RequestRow row;
                in >> row.name >> row.arguments;
                t.requests.push_back(row);
            } else if (kind == "file") {
                FileDoorRow row;
                in >> row.name >> row.bound;
                t.files.push_back(row);
            }
        }
        return t;
    }();
    return tables;
}

std::vector<std::string> MenuItems() {
    std::vector<std::string> items;
#define QUORVANE_DOOR_ITEM(name) items.push_back(#name);
#define QUORVANE_DOOR_NO_CLICK(name)
    QUORVANE_MENU_ITEMS(QUORVANE_DOOR_ITEM, QUORVANE_DOOR_NO_CLICK)
#undef QUORVANE_DOOR_ITEM
#undef QUORVANE_DOOR_NO_CLICK
    return items;
}

// ---- shapes ----------------------------------------------------------------------------------

enum class Shape { LineFeeds, TinyElements, ManyAttributes, CommaList, LongToken, LongItem, Words };
constexpr Shape kShapes[] = {Shape::LineFeeds, Shape::TinyElements, Shape::ManyAttributes,
                             Shape::CommaList, Shape::LongToken,    Shape::LongItem,
                             Shape::Words};

const char* ShapeName(Shape s) {
    switch (s) {
        case Shape::LineFeeds:
            return "LineFeeds";
        case Shape::TinyElements:
            return "TinyElements";
        case Shape::ManyAttributes:
            return "ManyAttributes";
        case Shape::CommaList:
            return "CommaList";
        case Shape::LongToken:
            return "LongToken";
        case Shape::LongItem:
            return "LongItem";
        case Shape::Words:
            return "Words";
    }
    return "";
}

// The unit repeated to at most n bytes, whole units only.
std::string Repeat(std::string_view unit, std::size_t n) {
    std::string out(unit);
    if (n < unit.size()) return {};
    out.reserve(n);
    while (out.size() * 2 <= n) out += out;
    while (out.size() + unit.size() <= n) out += unit;
    return out;
}

// The shape's run of about n bytes, as it appears inside a value.
std::string Fill(Shape shape, std::size_t n) {
    switch (shape) {
        case Shape::LineFeeds:
            return std::string(n, '\n');
        case Shape::TinyElements:
            return Repeat("<a/>", n);
        case Shape::ManyAttributes: {
            std::string out = "<a";
            out.reserve(n + 32);
            char name[32] = " a";
            for (std::size_t i = 0; out.size() + 16 <= n; ++i) {
                char* end = std::to_chars(name + 2, name + sizeof name - 3, i).ptr;
                *end++ = '=';
                *end++ = '"';
                *end++ = '"';
                out.append(name, end);
            }
            return out + "/>";
        }
        case Shape::CommaList:
            return Repeat("1,", n - 1) + "1";
        case Shape::LongToken:
            return std::string(n, 'x');
        case Shape::LongItem:
            // One long entry in a list of short ones, as a room value in a floor's list.
            return std::string(n > 400 ? n - 400 : 0, 'x') +
                   Repeat(",1", std::min<std::size_t>(n, 400));
        case Shape::Words:
            return Repeat("a ", n);
    }
    return {};
}

// A request of about n bytes with all its arguments, empty strings but the one at position,
// which is the shape: markup as it is, text as a string.
std::string ShapedRequest(const std::string& name, Shape shape, std::size_t n, int arguments,
                          int position = 0) {
    const bool markup = shape == Shape::TinyElements || shape == Shape::ManyAttributes;
    std::string before, after;
    for (int i = 0; i < position; ++i) before += Str("");
    for (int i = position + 1; i < arguments; ++i) after += Str("");
    const std::size_t envelope = Invoke(name, before + Str("") + after).size();
    const std::string fill = Fill(shape, n > envelope ? n - envelope : 0);
    return Invoke(name, before + (markup ? fill : Str(fill)) + after);
}

// A file of about n bytes: the markup shapes inside one root element, so that an XML reader
// reads them all.
std::string ShapedFile(Shape shape, std::size_t n) {
    if (shape == Shape::TinyElements) return "<r>" + Fill(shape, n - 7) + "</r>";
    return Fill(shape, n);
}

// Numbers at and past the edges of 32 and 64 bits and of doubles.
const char* const kNumberEdges[] = {
    "-9223372036854775808",
    "9223372036854775807",
    "9223372036854775808",
    "7000000000000000000",
    "18446744073709551616",
    "-2147483649",
    "2147483648",
    "4294967296",
    "1e308",
    "-1e308",
    "1e400",
    "nan",
    "inf",
    "-inf",
    "-0",
    "4.9e-324",
};

std::string Mb(long long bytes) {
    std::ostringstream out;
    out.precision(3);
    out << static_cast<double>(bytes) / kMiB << " MB";
    return out.str();
}

long long GrowthBound(std::size_t bytes) {
    return 8 * static_cast<long long>(bytes) + kGrowthConstant;
}

// ---- a host and its peer ---------------------------------------------------------------------

// Bytes of one "VmRSS:" or "VmHWM:" line of /proc/PID/status; -1 when there is none.
long long StatusBytes(pid_t pid, const char* key) {
    const long kb = test_support::StatusKb("/proc/" + std::to_string(pid) + "/status", key);
    return kb < 0 ? -1 : kb * 1024LL;
}

struct Cost {
    bool answered = false;  // done (or error, for a command) came back in time
    double seconds = 0;
    long long growth = -1;  // peak above the size before; -1 when unknown
};

// One host at a time; a host that closed cleanly (a Quit or Exit) is started again, a host that
// stopped answering is killed and started again, and each such event is a note for the report.
class Session {
  public:
    explicit Session(std::string door) : door_(std::move(door)) { Start(); }

    PeerLink& Link() { return *link_; }
    bool Up() const { return link_ && link_->Connected() && !link_->Closed(); }

    // While a command runs, the peer answers the movie's reads and calls in order: the one at
    // position hostileRead with the hostile value (or the next number edge), every other with a
    // plain 1, so that each read is reached with the ones before it well-formed. Without a
    // hostile value the link's defaults answer.
    std::string value;
    const char* const* numberCycle = nullptr;
    std::size_t numberCycleSize = 0;
    int hostileRead = -1;
    int reads = 0;  // reads and calls answered since the count was set back
    // Offers the input through send (which waits for the answer) and measures it.
    Cost Offer(const std::function<bool(PeerLink&)>& send) {
        if (!Up()) Restart("the host was gone before the input");
        Cost cost;
        const auto start = Clock::now();
        cost.growth = test_support::ProcessPeakGrowth(link_->HostPid(),
                                                      [&] { cost.answered = send(*link_); });
        cost.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return cost;
    }

    // Whether the host still answers a request with a reply; a host that closed cleanly
    // counts as answering and is started again.
    bool Probe(const std::string& what) {
        if (!Up()) {
            const auto status = link_ ? link_->WaitHostExit(5s) : std::nullopt;
            if (status == 0) {
                Restart("");
                return true;
            }
            ADD_FAILURE() << what << ": the host ended (status "
                          << (status ? std::to_string(*status) : "none") << ")";
            Restart("");
            return false;
        }
        const auto probe = link_->Request(Invoke("GetSaveName"));
        if (probe.done && probe.reply) return true;
        if (link_->WaitHostExit(2s) == 0) {
            Restart("");
            return true;
        }
        ADD_FAILURE() << what << ": the host no longer answers a request";
        Restart("");
        return false;
    }

    // After an input: a host that did not answer is not waited for again, but replaced.
    // A host that kept much of an input's memory would hide the next input's peak in what it
    // holds already: it is replaced too.
    void After(const std::string& what, const Cost& cost) {
        if (!cost.answered) {
            Restart("no answer to " + what, false);
            return;
        }
        if (!Probe(what)) return;
        const long long now = Up() ? StatusBytes(link_->HostPid(), "VmRSS") : -1;
        if (baseRss_ > 0 && now > baseRss_ + kGrowthConstant)
            Restart("it kept " + Mb(now - baseRss_) + " after " + what);
    }

    // A host that still answers is closed by its own close path, so that it ends as a user's
    // would (the sanitize build then checks its exit); one that does not is killed.
    void Restart(const std::string& why, bool answering = true) {
        if (!why.empty())
            std::fprintf(stderr, "%s: %s; starting a new host\n", door_.c_str(), why.c_str());
        End(answering);
        Start();
    }

    ~Session() { End(true); }

  private:
    void End(bool answering) {
        if (answering && Up()) {
            // The close asks nothing of the movie; a read it makes gets the link's default.
            const int hostile = hostileRead;
            hostileRead = -1;
            link_->Request(Invoke("Quit"));
            link_->WaitHostExit(10s);
            hostileRead = hostile;
        }
        link_.reset();
    }

    void Start() {
        PeerLink::Options options;
        options.timeout = kAnswerTimeout;
        link_ = std::make_unique<PeerLink>(options);
        link_->frame = 1;
        link_->onMessage = [this](const PeerMessage& m) {
            if (m.kind != "get" && m.kind != "call") return false;
            if (!numberCycle && value.empty()) return false;
            const bool get = m.kind == "get";
            std::string v = get ? "1" : "<number>1</number>";
            if (reads++ == hostileRead) {
                if (numberCycle) {
                    const char* edge = numberCycle[cycleAt_++ % numberCycleSize];
                    v = get ? std::string(edge) : Num(edge);
                } else {
                    v = value;
                }
            }
            link_->Send(m.kind == "get" ? "value" : "result", v);
            return true;
        };
        if (!link_->Connected() || !link_->Expect("load")) {
            ADD_FAILURE() << door_ << ": the host did not start: " << link_->HostStderr();
            return;
        }
        baseRss_ = link_->Request(Invoke("GetSaveName")).done
                       ? StatusBytes(link_->HostPid(), "VmRSS")
                       : -1;
    }

    std::string door_;
    std::unique_ptr<PeerLink> link_;
    long long baseRss_ = -1;  // once started and answering
    std::size_t cycleAt_ = 0;
};

// What each input cost, for the log.
void Note(const std::string& what, double seconds, long long growth) {
    std::fprintf(stderr, "door %s: %.2f s, peak growth %s\n", what.c_str(), seconds,
                 growth < 0 ? "unknown" : Mb(growth).c_str());
}

// The checks every door shares, each failure one line naming the door, shape and size.
void CheckCost(const std::string& what, std::size_t bytes, const Cost& cost) {
    Note(what, cost.seconds, cost.growth);
    EXPECT_TRUE(cost.answered) << what << ": no answer in time";
    if (test_support::kPeakSizesMean && cost.growth >= 0) {
        EXPECT_LE(cost.growth, GrowthBound(bytes))
            << what << ": peak growth " << Mb(cost.growth) << ", over 8x " << Mb(bytes) << " + "
            << Mb(kGrowthConstant);
    }
}

void CheckLinear(const std::string& what, const Cost& small, const Cost& large) {
    const double limit = kTimeSlackFactor * (static_cast<double>(kLarge) / kSmall) * small.seconds +
                         kTimeSlackSeconds;
    EXPECT_LE(large.seconds, limit) << what << ": 16 MB took " << large.seconds << " s, 1 MB "
                                    << small.seconds << " s: more than linear";
}

// ---- the tables are there --------------------------------------------------------------------

TEST(DoorTables, TheHostListsItsRequestsAndFileReaders) {
    const HostTables& t = Tables();
    EXPECT_GE(t.requests.size(), 10u);
    // The probe every door test sends afterwards must be one of them.
    EXPECT_TRUE(std::any_of(t.requests.begin(), t.requests.end(),
                            [](const RequestRow& r) { return r.name == "GetSaveName"; }));
    for (const RequestRow& row : t.requests)
        EXPECT_TRUE(row.arguments >= 0 && row.arguments <= 16) << row.name;
    EXPECT_GE(t.files.size(), 5u);
    for (const FileDoorRow& row : t.files) EXPECT_GT(row.bound, 0u) << row.name;
    EXPECT_GE(MenuItems().size(), 50u);
}

// ---- request kinds ---------------------------------------------------------------------------

class RequestDoor : public testing::TestWithParam<RequestRow> {};

TEST_P(RequestDoor, EveryShapeIsBoundedAndLinear) {
    const std::string name = GetParam().name;
    const int arguments = GetParam().arguments;
    Session session("request " + name);
    for (const Shape shape : kShapes) {
        Cost costs[2];
        for (int i = 0; i < 2; ++i) {
            const std::string what =
                "request " + name + " / " + ShapeName(shape) + " / " + (i == 0 ? "1 MB" : "16 MB");
            const std::string text = ShapedRequest(name, shape, kSizes[i], arguments);
            costs[i] = session.Offer([&](PeerLink& link) { return link.Request(text).done; });
            CheckCost(what, text.size(), costs[i]);
            session.After(what, costs[i]);
        }
        CheckLinear("request " + name + " / " + ShapeName(shape), costs[0], costs[1]);
        // Requests read by position (the XML reader's children, a command line's words) take
        // the markup and word shapes at each of their arguments.
        const bool positional =
            shape == Shape::TinyElements || shape == Shape::ManyAttributes || shape == Shape::Words;
        for (int position = 1; positional && position < arguments; ++position) {
            const std::string what = "request " + name + " / " + ShapeName(shape) +
                                     " as argument " + std::to_string(position + 1) + " / 8 MB";
            const std::string text = ShapedRequest(name, shape, kPositional, arguments, position);
            const Cost cost =
                session.Offer([&](PeerLink& link) { return link.Request(text).done; });
            CheckCost(what, text.size(), cost);
            session.After(what, cost);
        }
    }
    for (const char* edge : kNumberEdges) {
        const std::string what = "request " + name + " / number " + edge;
        std::string args;
        for (int i = 0; i < std::max(arguments, 2); ++i) args += Num(edge);
        const std::string text = Invoke(name, args);
        const Cost cost = session.Offer([&](PeerLink& link) { return link.Request(text).done; });
        EXPECT_TRUE(cost.answered) << what << ": no answer in time";
        session.After(what, cost);
    }
    // Every shape at once, then a stop signal: the host ends within a few seconds.
    if (!session.Up()) session.Restart("");
    std::vector<PeerMessage> all;
    for (const Shape shape : kShapes)
        all.push_back({"request", ShapedRequest(name, shape, kSmall, arguments)});
    session.Link().SendTogether(all);
    ASSERT_TRUE(session.Link().SignalHost(SIGTERM) || session.Link().WaitHostExit(0ms))
        << "request " << name << ": the host was gone before the stop signal";
    const auto start = Clock::now();
    PeerLink& link = session.Link();
    link.ServeUntil([&] { return link.WaitHostExit(0ms).has_value(); }, 10s);
    const auto status = link.WaitHostExit(1s);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_TRUE(status.has_value())
        << "request " << name << ": the host did not end within 10 s of SIGTERM";
    EXPECT_LE(seconds, 5.0) << "request " << name << ": the host took " << seconds
                            << " s to end after SIGTERM";
}

INSTANTIATE_TEST_SUITE_P(Table, RequestDoor, testing::ValuesIn(Tables().requests),
                         [](const testing::TestParamInfo<RequestRow>& info) {
                             return info.param.name;
                         });

// ---- movie values read by the menu's commands ------------------------------------------------

struct ValueCase {
    const char* name;
    std::optional<Shape> shape;  // nullopt: the number edges in turn
};
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class MovieValueDoor : public testing::TestWithParam<ValueCase> {};

TEST_P(MovieValueDoor, EveryMenuCommandReadsEveryValueBoundedAndLinear) {
    const ValueCase& c = GetParam();
    Session session(std::string("values ") + c.name);
    if (!c.shape) {
        session.numberCycle = kNumberEdges;
        session.numberCycleSize = std::size(kNumberEdges);
    }
    std::string values[2];
    if (c.shape)
        for (int i = 0; i < 2; ++i) values[i] = Fill(*c.shape, kSizes[i]);
    else
        values[0] = values[1] = "1";  // only marks the peer as answering itself
    auto click = [&](const std::string& item) {
        return [&item](PeerLink& link) {
            const auto out = link.Click(item);
            return out.done || out.error.has_value();
        };
    };
    // A command's options change what later commands read (Show Items for the screenshot):
    // the cheap number edges go through the menu twice.
    std::vector<std::string> items = MenuItems();
    if (!c.shape) {
        const std::vector<std::string> again = items;
        items.insert(items.end(), again.begin(), again.end());
    }
    for (const std::string& item : items) {
        // How many values the command reads when each is plain.
        session.value = values[0];
        session.hostileRead = -1;
        session.reads = 0;
        const Cost survey = session.Offer(click(item));
        session.After("click " + item + " / plain values", survey);
        const int reads = std::min(session.reads, kMaxReadsPerCommand);
        Cost total[2];
        for (int read = 0; read < reads; ++read) {
            for (int i = 0; i < 2; ++i) {
                const std::string what = "click " + item + " / read " + std::to_string(read + 1) +
                                         " / " + c.name +
                                         (c.shape ? (i == 0 ? " / 1 MB" : " / 16 MB") : "");
                session.value = values[i];
                session.hostileRead = read;
                session.reads = 0;
                const Cost cost = session.Offer(click(item));
                if (c.shape) {
                    CheckCost(what, values[i].size(), cost);
                } else {
                    Note(what, cost.seconds, cost.growth);
                    EXPECT_TRUE(cost.answered) << what << ": no answer in time";
                }
                total[i].seconds += cost.seconds;
                session.After(what, cost);
            }
        }
        if (c.shape && reads > 0) CheckLinear("click " + item + " / " + c.name, total[0], total[1]);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, MovieValueDoor,
                         testing::Values(ValueCase{"LineFeeds", Shape::LineFeeds},
                                         ValueCase{"TinyElements", Shape::TinyElements},
                                         ValueCase{"ManyAttributes", Shape::ManyAttributes},
                                         ValueCase{"CommaList", Shape::CommaList},
                                         ValueCase{"LongToken", Shape::LongToken},
                                         ValueCase{"LongItem", Shape::LongItem},
                                         ValueCase{"Words", Shape::Words},
                                         ValueCase{"NumberEdges", std::nullopt}),
                         [](const testing::TestParamInfo<ValueCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- the peer's step payloads ----------------------------------------------------------------

// Each kind of step the peer sends, and the first line its payload is read after.
struct StepDoor {
    const char* name;
    const char* kind;
    const char* head;
};
void PrintTo(const StepDoor& d, std::ostream* os) { *os << d.name; }

class StepPayloadDoor : public testing::TestWithParam<StepDoor> {};

TEST_P(StepPayloadDoor, EveryShapeIsBoundedAndLinear) {
    const StepDoor& d = GetParam();
    Session session(std::string("step ") + d.name);
    for (const Shape shape : kShapes) {
        Cost costs[2];
        for (int i = 0; i < 2; ++i) {
            const std::string what = std::string("step ") + d.name + " / " + ShapeName(shape) +
                                     (i == 0 ? " / 1 MB" : " / 16 MB");
            const std::string payload = d.head + Fill(shape, kSizes[i]);
            costs[i] = session.Offer([&](PeerLink& link) {
                if (std::string(d.kind) == "answer") {
                    link.QueueAnswer(payload);
                    return link.Request(Invoke("GetSaveName")).done;
                }
                link.Send(d.kind, payload);
                return link.Expect("error").has_value();
            });
            CheckCost(what, payload.size(), costs[i]);
            session.After(what, costs[i]);
        }
        CheckLinear(std::string("step ") + d.name + " / " + ShapeName(shape), costs[0], costs[1]);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, StepPayloadDoor,
                         testing::Values(StepDoor{"Click", "click", ""},
                                         StepDoor{"Window", "window", "TForm15\n"},
                                         StepDoor{"AnswerHead", "answer", ""},
                                         StepDoor{"AnswerDialog", "answer", "dialog\n"},
                                         StepDoor{"AnswerFile", "answer", "file "}),
                         [](const testing::TestParamInfo<StepDoor>& info) {
                             return std::string(info.param.name);
                         });

// ---- files -----------------------------------------------------------------------------------

struct ReadOutcome {
    bool finished = false;  // ended by itself within the limit
    int status = -1;
    std::string verdict;  // "read" or "refused: ..."
    double seconds = 0;
    long long peakBytes = -1;
};

// Reads the file with the host's reader for that door, in the real binary.
ReadOutcome ReadDoor(const std::string& door, const fs::path& file, std::chrono::seconds limit) {
    ReadOutcome r;
    int out[2];
    if (::pipe(out) != 0) return r;
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        std::string host = HostPath(), sw = "--read-door", name = door, path = file.string();
        char* argv[] = {host.data(), sw.data(), name.data(), path.data(), nullptr};
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    ::close(out[1]);
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    char buf[4096];
    auto drain = [&] {
        for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
            r.verdict.append(buf, static_cast<std::size_t>(n));
    };
    rusage usage{};
    int status = 0;
    while (true) {
        drain();
        const pid_t got = ::wait4(pid, &status, WNOHANG, &usage);
        if (got == pid) {
            r.finished = true;
            break;
        }
        if (Clock::now() - start > limit) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    drain();
    ::close(out[0]);
    while (!r.verdict.empty() && r.verdict.back() == '\n') r.verdict.pop_back();
    r.status = status;
    r.peakBytes = usage.ru_maxrss * 1024LL;
    return r;
}

class FileDoor : public testing::TestWithParam<FileDoorRow> {};

TEST_P(FileDoor, EveryShapeIsBoundedAndLinear) {
    const FileDoorRow& row = GetParam();
    const fs::path dir = fs::temp_directory_path() /
                         ("quorvane-doors-" + std::to_string(::getpid()) + "-" + row.name);
    fs::create_directories(dir);
    const fs::path file = dir / "input";
    std::ofstream(file).close();
    const ReadOutcome empty = ReadDoor(row.name, file, 30s);
    ASSERT_TRUE(empty.finished && WIFEXITED(empty.status) && WEXITSTATUS(empty.status) == 0)
        << "file " << row.name << ": the reader does not run on an empty file: " << empty.verdict;

    // Far more than a linear read of the input takes, even under the sanitizers.
    const std::chrono::seconds limits[2] = {15s, 60s};
    for (const Shape shape : kShapes) {
        ReadOutcome outcomes[2];
        for (int i = 0; i < 2; ++i) {
            const std::string what =
                "file " + row.name + " / " + ShapeName(shape) + (i == 0 ? " / 1 MB" : " / 16 MB");
            const std::string bytes = ShapedFile(shape, kSizes[i]);
            std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
            const ReadOutcome& r = outcomes[i] = ReadDoor(row.name, file, limits[i]);
            Note(what + " (" + r.verdict.substr(0, 80) + ")", r.seconds,
                 empty.peakBytes > 0 && r.peakBytes > 0 ? r.peakBytes - empty.peakBytes : -1);
            EXPECT_TRUE(r.finished)
                << what << ": still reading after " << limits[i].count() << " s (killed)";
            if (!r.finished) continue;
            EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0)
                << what << ": the reader crashed (status " << r.status << ")";
            EXPECT_TRUE(r.verdict == "read" || r.verdict.rfind("refused: ", 0) == 0)
                << what << ": no verdict: " << r.verdict.substr(0, 200);
            if (test_support::kPeakSizesMean && empty.peakBytes > 0 && r.peakBytes > 0) {
                EXPECT_LE(r.peakBytes - empty.peakBytes, GrowthBound(bytes.size()))
                    << what << ": peak growth " << Mb(r.peakBytes - empty.peakBytes) << ", over 8x "
                    << Mb(bytes.size()) << " + " << Mb(kGrowthConstant);
            }
        }
        if (outcomes[0].finished && outcomes[1].finished) {
            Cost small, large;
            small.seconds = outcomes[0].seconds;
            large.seconds = outcomes[1].seconds;
            CheckLinear("file " + row.name + " / " + ShapeName(shape), small, large);
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

INSTANTIATE_TEST_SUITE_P(Table, FileDoor, testing::ValuesIn(Tables().files),
                         [](const testing::TestParamInfo<FileDoorRow>& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

}  // namespace
