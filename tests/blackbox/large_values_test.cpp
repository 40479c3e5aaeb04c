// Large movie values and large files through the real host: what the host shows of them is
// bounded, and so is what it holds while it does. The host's peak memory is read from /proc,
// reset to what it holds just before the input.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "blackbox/support/peer_link.h"
#include "tests/support/builders.h"

#if defined(__SANITIZE_ADDRESS__)
#define LARGE_VALUES_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LARGE_VALUES_ASAN 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using blackbox::CommandOutcome;
using blackbox::PeerLink;
using test_support::Invoke;

constexpr long long kMiB = 1 << 20;

// What one input may cost the host: eight times its bytes and a margin for the rest of what a
// command does (a page load, a dialog), generous for a loaded machine.
long long Bound(long long inputBytes) { return 8 * inputBytes + 64 * kMiB; }

std::optional<long long> StatusKiB(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::stoll(line.substr(key.size() + 1));
    return std::nullopt;
}

// The host this test started: our child running the host binary.
pid_t FindHost() {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        // The program's name stands in parentheses and may hold blanks: the fields follow the
        // last one.
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) != 2) continue;
        if (ppid != ::getpid()) continue;
        std::error_code ec;
        if (fs::equivalent(fs::read_symlink(entry.path() / "exe", ec), QUORVANE_HOST, ec))
            return static_cast<pid_t>(std::stoi(name));
    }
    return -1;
}

class HostMemory {
  public:
    HostMemory() : pid_(FindHost()) {}
    bool Found() const { return pid_ > 0; }

    // From here the host's peak is what it holds now.
    bool Start() {
        std::ofstream clear("/proc/" + std::to_string(pid_) + "/clear_refs");
        clear << "5";
        clear.close();
        const auto rss = StatusKiB(pid_, "VmRSS");
        const auto hwm = StatusKiB(pid_, "VmHWM");
        if (!clear || !rss || !hwm) return false;
        start_ = *rss;
        // The peak was reset when it is no higher than what the host holds.
        return *hwm <= *rss + 1024;
    }
    // Bytes the peak rose since Start.
    long long PeakGrowth() const {
        const auto hwm = StatusKiB(pid_, "VmHWM");
        return hwm ? (*hwm - start_) * 1024 : -1;
    }

  private:
    pid_t pid_;
    long long start_ = 0;
};

PeerLink::Options HostOptions(const std::string& workDir = "") {
    PeerLink::Options options;
    options.workDir = workDir;
    // A host that holds a long value whole takes long over it: let it finish, so its cost shows.
    options.timeout = std::chrono::milliseconds(120000);
    // The item-info pages load in the real page engine, which runs as root only unsandboxed.
    options.env.emplace_back("QTWEBENGINE_DISABLE_SANDBOX", "1");
#ifdef LARGE_VALUES_ASAN
    // The sanitizer keeps freed blocks for a while (256 MB by default) to catch their use; that
    // would count as the host's growth here. A small quarantine still catches recent ones.
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.env.emplace_back("ASAN_OPTIONS",
                             std::string(asan ? asan : "") + ":quarantine_size_mb=16");
#endif
    return options;
}

class LargeValues : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(link.Connected()) << link.HostStderr();
        ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
        link.frame = 1;
        ASSERT_TRUE(memory.Found());
    }
    void TearDown() override {
        link.Request(Invoke("Quit"));
        EXPECT_EQ(link.WaitHostExit(30s), 0) << link.HostStderr();
    }

    PeerLink link{HostOptions()};
    HostMemory memory;
};

TEST_F(LargeValues, VarDebugGetsAndSetsALargeValueInBoundedMemory) {
    ASSERT_TRUE(link.Click("Debug1").done) << link.HostStderr();
    std::string value;
    for (int i = 0; value.size() < 8 * kMiB; ++i) value += std::to_string(i % 10);
    link.variables["_root.large"] = value;

    ASSERT_TRUE(memory.Start());
    const auto get = link.Window("TForm15", "LabeledEdit1=_root.large\npress Button1");
    ASSERT_TRUE(get.done) << get.error.value_or("") << link.HostStderr();
    const auto set = link.Window("TForm15", "LabeledEdit1=_root.copy\npress Button2");
    ASSERT_TRUE(set.done) << set.error.value_or("") << link.HostStderr();
    EXPECT_LE(memory.PeakGrowth(), Bound(value.size()));
    EXPECT_EQ(link.variables["_root.copy"].size(), value.size());
    EXPECT_TRUE(link.variables["_root.copy"] == value);
}

// What a text in Var Debug's boxes may be: what the boxes take whole.
constexpr std::size_t kBoxChars = 131072;

struct TypedCase {
    const char* name;
    const char* box;
    std::size_t bytes;
};
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

class VarDebugTyped : public LargeValues, public ::testing::WithParamInterface<TypedCase> {};

// A step types a text into a box: the box takes it whole or the step is refused with the
// box's limit; either way the host holds it at bounded cost, and Set never writes a cut text.
TEST_P(VarDebugTyped, TheBoxTakesItWholeOrRefusesItInBoundedMemory) {
    const TypedCase& c = GetParam();
    ASSERT_TRUE(link.Click("Debug1").done) << link.HostStderr();
    link.variables["_root.v"] = "kept";
    ASSERT_TRUE(link.Window("TForm15", "LabeledEdit1=_root.v\npress Button1").done);
    const std::string typed(c.bytes, 't');

    ASSERT_TRUE(memory.Start());
    const auto start = std::chrono::steady_clock::now();
    const auto out = link.Window("TForm15", std::string(c.box) + "=" + typed);
    const auto took = std::chrono::steady_clock::now() - start;
    const long long growth = memory.PeakGrowth();
    std::cout << c.name << ": " << c.bytes << " bytes typed, peak growth " << growth / 1024
              << " KiB, " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
              << " ms\n";
    EXPECT_LE(growth, Bound(typed.size()));
    const bool fits = c.bytes <= kBoxChars;
    if (fits) {
        ASSERT_TRUE(out.done) << out.error.value_or("");
    } else {
        ASSERT_TRUE(out.error.has_value());
        EXPECT_NE(out.error->find("takes at most " + std::to_string(kBoxChars) + " characters"),
                  std::string::npos)
            << out.error->substr(0, 300);
    }
    // Set into another variable: what the box holds, whole.
    ASSERT_TRUE(link.Window("TForm15", "LabeledEdit1=_root.copy\npress Button2").done);
    const bool valueBox = std::string(c.box) == "LabeledEdit2";
    EXPECT_TRUE(link.variables["_root.copy"] == (fits && valueBox ? typed : "kept"))
        << link.variables["_root.copy"].size() << " bytes written";
}

INSTANTIATE_TEST_SUITE_P(Cases, VarDebugTyped,
                         ::testing::Values(TypedCase{"ValueAtTheLimit", "LabeledEdit2", kBoxChars},
                                           TypedCase{"ValueOf8MiB", "LabeledEdit2", 8 * kMiB},
                                           TypedCase{"PathOf8MiB", "LabeledEdit1", 8 * kMiB}),
                         [](const auto& info) { return std::string(info.param.name); });

// The floor the movie is on: rooms 33 to 38, the rest of _root.levz as the movie has it.
std::map<std::string, std::string> FloorVariables() {
    std::string levz;
    for (int i = 0; i < 100; ++i) {
        if (i) levz += ',';
        levz += i >= 80 ? "undefined" : i >= 33 && i <= 38 ? "1" : "0";
    }
    return {{"_root.levz", levz},       {"_root.beenlev", "undefined"},
            {"_root.levz.166", "stan"}, {"_root.levz.169", "e1"},
            {"_root.lev", "35"},        {"_root.chaps", "1"}};
}

struct FloorCase {
    const char* name;
    const char* variable;
    // The long value, from its size.
    std::string (*value)(std::size_t bytes);
    const char* why;  // in the message shown
};
void PrintTo(const FloorCase& c, std::ostream* os) { *os << c.name; }

class FloorEditorLongValues : public LargeValues,
                              public ::testing::WithParamInterface<FloorCase> {};

// A movie value longer than a room value can be is refused with the reason before the editor
// holds it: the editor is not shown and nothing is sent, at bounded cost.
TEST_P(FloorEditorLongValues, AreRefusedInBoundedMemory) {
    const FloorCase& c = GetParam();
    link.variables = FloorVariables();
    const std::string value = c.value(8 * kMiB);
    link.variables[c.variable] = value;
    // The host is done starting up: what it holds from here is the floor's cost.
    ASSERT_TRUE(link.Request(Invoke("GetSaveName")).done) << link.HostStderr();

    ASSERT_TRUE(memory.Start());
    const auto start = std::chrono::steady_clock::now();
    const auto out = link.Click("FloorEditor1");
    const auto took = std::chrono::steady_clock::now() - start;
    const long long growth = memory.PeakGrowth();
    std::cout << c.name << ": " << value.size() << " bytes, peak growth " << growth / 1024
              << " KiB, " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
              << " ms\n";
    ASSERT_TRUE(out.done) << out.error.value_or("") << link.HostStderr();
    EXPECT_LE(growth, Bound(value.size()));
    const auto shown = out.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("box Thornwake CNF Quorvane\n", 0), 0u) << shown[0].substr(0, 300);
    EXPECT_NE(shown[0].find(c.why), std::string::npos) << shown[0].substr(0, 300);
    EXPECT_TRUE(out.Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FloorEditorLongValues,
    ::testing::Values(
        FloorCase{"OneRoomValue", "_root.levz",
                  [](std::size_t bytes) {
                      std::string levz = FloorVariables()["_root.levz"];
                      return levz.insert(levz.find(',', 100), bytes, '7');
                  },
                  "_root.levz is"},
        FloorCase{"TailPastTheCells", "_root.levz",
                  [](std::size_t bytes) {
                      return FloorVariables()["_root.levz"] + "," + std::string(bytes, '7');
                  },
                  "_root.levz is"},
        FloorCase{"VisitedMarks", "_root.beenlev",
                  [](std::size_t bytes) { return std::string(bytes, '1'); }, "_root.beenlev is"},
        FloorCase{"DevilRoom", "_root.levz.166",
                  [](std::size_t bytes) { return std::string(bytes, 's'); }, "_root.levz.166 is"},
        FloorCase{"ErrorRoom", "_root.levz.169",
                  [](std::size_t bytes) { return std::string(bytes, 'e'); }, "_root.levz.169 is"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PageCase {
    const char* name;
    const char* item;  // the menu item
    void (*prepare)(PeerLink& link, const std::string& ids);
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class ItemInfoPages : public LargeValues, public ::testing::WithParamInterface<PageCase> {};

TEST_P(ItemInfoPages, ALargeListCostsBoundedMemory) {
    link.variables["_root.colit"] = "0";
    // The first page starts the page engine, which is no part of the list's cost.
    GetParam().prepare(link, "1");
    ASSERT_TRUE(link.Click(GetParam().item).done) << link.HostStderr();

    const std::string ids(4 * kMiB, '+');
    GetParam().prepare(link, ids);
    ASSERT_TRUE(memory.Start());
    const auto shown = link.Click(GetParam().item);
    ASSERT_TRUE(shown.done) << shown.error.value_or("") << link.HostStderr();
    EXPECT_TRUE(shown.Shown().empty()) << shown.Shown()[0].substr(0, 200);
    EXPECT_LE(memory.PeakGrowth(), Bound(ids.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ItemInfoPages,
    ::testing::Values(PageCase{"OwnedItems", "ShowI1",
                               [](PeerLink& link, const std::string& ids) {
                                   link.variables["_root.cols"] = ids;
                               }},
                      PageCase{"BallItem", "ShowItemsInfo1",
                               [](PeerLink& link, const std::string& ids) {
                                   link.callResults["externalCallBackGetBallItems"] =
                                       "<array><property id=\"0\"><number>" + ids +
                                       "</number></property></array>";
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LargeValues, ChallengeDescriptionOfLineBreaksCostsBoundedMemory) {
    const fs::path file = fs::path(link.WorkDir()) / "lines.tovk";
    const std::string description(1000000, '\n');
    std::ofstream(file, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<challenge><challengename>Lines"
           "</challengename><author>a</author><description>"
        << description << "</description><flags>0</flags></challenge>\n";

    ASSERT_TRUE(memory.Start());
    link.QueueAnswer("file " + file.string());
    link.QueueAnswer("dialog\npress Button1");
    link.QueueAnswer("dialog\npress Button1");  // the challenge-mode notice
    const auto open = link.Click("OpenChallenge1");
    ASSERT_TRUE(open.done) << open.error.value_or("") << link.HostStderr();
    EXPECT_EQ(open.Shown(), (std::vector<std::string>{"file Open Challenge", "dialog TForm19",
                                                      "dialog TForm20"}));
    link.QueueAnswer("dialog\npress Button1");
    const auto info = link.Click("ShowInfo1");
    ASSERT_TRUE(info.done) << info.error.value_or("") << link.HostStderr();
    EXPECT_EQ(info.Shown(), std::vector<std::string>{"dialog TForm19"});
    EXPECT_LE(memory.PeakGrowth(), Bound(description.size()));
}

// Serves the host through a click, answering the read of _root.colit with `answer`; returns
// what the host showed.
std::vector<std::string> ClickAnsweringColit(PeerLink& link, const std::string& item,
                                             const std::string& kind, const std::string& answer) {
    std::vector<std::string> shown;
    link.Send("click", item);
    while (const auto m = link.Receive(30s)) {
        if (m->kind == "done" || m->kind == "error") return shown;
        if (m->kind == "get")
            link.Send(m->payload == "_root.colit" ? kind : "error",
                      m->payload == "_root.colit" ? answer : "no such variable");
        else if (m->kind == "frame")
            link.Send("value", "1");
        else if (m->kind == "call")
            link.Send("result", "<undefined/>");
        else if (m->kind == "shown")
            shown.push_back(m->payload);
    }
    ADD_FAILURE() << "no done for " << item;
    return shown;
}

struct ErrorTextCase {
    const char* name;
    const char* kind;  // how the peer answers the read
    char fill;
    std::string shownStart;
};
void PrintTo(const ErrorTextCase& c, std::ostream* os) { *os << c.name; }

class LongErrorTexts : public LargeValues, public ::testing::WithParamInterface<ErrorTextCase> {};

TEST_P(LongErrorTexts, TheExceptionDisplayShowsAReadableText) {
    const std::string answer(8 * kMiB, GetParam().fill);
    const auto shown = ClickAnsweringColit(link, "ShowI1", GetParam().kind, answer);
    ASSERT_EQ(shown.size(), 1u) << link.HostStderr().substr(0, 500);
    EXPECT_LT(shown[0].size(), 2500u);
    EXPECT_EQ(shown[0].substr(0, GetParam().shownStart.size()), GetParam().shownStart);
    EXPECT_NE(shown[0].find("... (8388608 bytes)"), std::string::npos) << shown[0];
    ASSERT_TRUE(link.WaitStderr("message: Thornwake CNF Quorvane: ", 15s));
    EXPECT_LT(link.HostStderr().size(), 10000u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongErrorTexts,
    ::testing::Values(
        // A value that is no number: its conversion quotes it.
        ErrorTextCase{"JunkValue", "value", 'j', "box Thornwake CNF Quorvane\n'jjjjjjjjjj"},
        // The peer's own error text.
        ErrorTextCase{"PeerError", "error", 'e', "box Thornwake CNF Quorvane\neeeeeeeeee"}),
    [](const auto& info) { return std::string(info.param.name); });

// An error of more lines than the box shows: the box shows the first twenty and says how long
// the text is; every line reaches standard error, behind the box's own line.
TEST_F(LargeValues, AnErrorOfManyLinesLosesNoLine) {
    std::string error;
    for (int i = 1; i <= 31; ++i) error += (i > 1 ? "\nline " : "line ") + std::to_string(i);
    const auto shown = ClickAnsweringColit(link, "ShowI1", "error", error);
    ASSERT_EQ(shown.size(), 1u) << link.HostStderr();
    EXPECT_NE(shown[0].find("line 20... (" + std::to_string(error.size()) + " bytes)"),
              std::string::npos)
        << shown[0];
    EXPECT_EQ(shown[0].find("line 21"), std::string::npos) << shown[0];
    std::string whole = error;
    for (std::size_t at = 0; (at = whole.find('\n', at)) != std::string::npos;)
        whole.replace(at, 1, "\\n");
    ASSERT_TRUE(link.WaitStderr("details: " + whole + ".\n", 15s)) << link.HostStderr();
}

// A cheat file of exactly `bytes` bytes holding one cheat.
void WriteCheatFile(const fs::path& path, const std::string& cheat, std::size_t bytes) {
    const std::string head = "<cheats><CHEAT><NAME>" + cheat + "</NAME></CHEAT><!--";
    const std::string tail = "--></cheats>";
    std::ofstream(path, std::ios::binary)
        << head << std::string(bytes - head.size() - tail.size(), ' ') << tail;
}

class CheatFileCap : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "cheatcapXXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        work_ = tmpl;
        fs::create_directory(work_ / "Cheats");
    }
    void TearDown() override { fs::remove_all(work_); }
    fs::path work_;
};

TEST_F(CheatFileCap, AFilePastTheCapIsRefusedByNameAtStart) {
    constexpr std::size_t kCap = 1 << 20;
    WriteCheatFile(work_ / "Cheats" / "at_cap.xml", "At Cap", kCap);
    WriteCheatFile(work_ / "Cheats" / "past_cap.xml", "Past Cap", kCap + 1);
    PeerLink link(HostOptions(work_.string()));
    ASSERT_TRUE(link.Connected()) << link.HostStderr();
    ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
    ASSERT_TRUE(link.Request(Invoke("GetSaveName")).done) << link.HostStderr();
    EXPECT_TRUE(
        link.WaitStderr("message: Error reading cheat file: There was a problem reading "
                        "cheat file past_cap.xml: it is too large; a cheat file may hold "
                        "at most 1 MiB (1048576 bytes)\n",
                        15s))
        << link.HostStderr();
    EXPECT_EQ(link.HostStderr().find("cheat file at_cap.xml"), std::string::npos)
        << link.HostStderr();

    // The tree holds the one cheat of the file at the cap.
    ASSERT_TRUE(link.Click("EditCheats1").done) << link.HostStderr();
    const CommandOutcome second = link.Window("TForm5", "TreeView1=1");
    ASSERT_TRUE(second.error.has_value());
    EXPECT_NE(second.error->find("(there is 1)"), std::string::npos) << *second.error;
    link.Request(Invoke("Quit"));
    EXPECT_EQ(link.WaitHostExit(30s), 0) << link.HostStderr();
}

}  // namespace
