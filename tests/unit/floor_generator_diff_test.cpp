// Differential test: the generator against the independent Python model in
// tests/floorgen/reference.py, over a file of cases that this test writes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "floors/core/floor_generator.h"
#include "floors/core/genmap_call.h"
#include "tests/support/builders.h"

namespace {

using test_support::Num;

// The nine cheats that change floors. The first six are the forced rooms, in the order the
// FloorCheats tests expect them to win. CaseMaker switches each one on with its own chance.
const char* const kFloorCheats[] = {
    "Miniboss Room Always Spawns",  "Sacrifice Room Always Spawns",
    "Library Always Spawns",        "Curse Room Always Spawns",
    "Challenge Room Always Spawns", "Arcade Always Spawns",
    "Treasure Room Never Spawns",   "Two Treasure Rooms Always Spawn",
    "Item/Shop Rooms Until Chest"};

// One generated input: the seeds and number of predraws that fix the random state, whether seeded
// streams and the secret fix are on, the active cheat names, and the full genMap request text. id
// is the case's index in cases and its line in the cases file.
struct Case {
    int id = 0;
    std::uint32_t sessionSeed = 0;
    std::uint32_t mainSeed = 0;
    int predraws = 0;
    bool seeded = false;
    bool fix = false;
    std::vector<std::string> cheats;
    std::string request;
};

// error is set when the generator threw FloorGenError; otherwise reply holds its text. Two
// outcomes agree only when both error and reply match.
struct Outcome {
    bool error = false;
    std::string reply;
    // What the request held, for the coverage checks; read is false when it did not parse.
    bool read = false;
    // floor, xl and target come from the parsed arguments. They stay at their defaults when read
    // is false.
    int floor = 0;
    bool xl = false;
    int target = 0;
};

// ---- case generation -----------------------------------------------------------------------

class CaseMaker {
  public:
    // Draws 40 session seeds and 40 main seeds up front, so cases share seeds and SessionCache
    // reseeds at most 40 times. The fixed first two entries make sure zero and all-ones are among
    // the seeds.
    explicit CaseMaker(std::uint32_t seed) : rng_(seed) {
        for (int i = 0; i < 40; ++i) {
            sessionSeeds_.push_back(static_cast<std::uint32_t>(rng_()));
            mainSeeds_.push_back(static_cast<std::uint32_t>(rng_()));
        }
        sessionSeeds_[0] = 12345;
        sessionSeeds_[1] = 0;
        mainSeeds_[0] = 5489;
        mainSeeds_[1] = 0xFFFFFFFFu;
    }

    // Builds ten genMap arguments in order. Each is mostly well formed and sometimes of another
    // kind. Repeated entries in a Pick list weight the draw: for example, "2" becomes argument 0
    // with chance 0.85 × 2/12.
    Case Make(int id) {
        Case c;
        c.id = id;
        c.sessionSeed = Pick(sessionSeeds_);
        c.mainSeed = Pick(mainSeeds_);
        c.predraws = Uniform(0, 200);
        c.seeded = Chance(0.7);
        c.fix = Chance(0.5);
        // With all set (5% of cases), every floor cheat is on. A given cheat is therefore on with
        // chance 0.05 + 0.95 × 0.2 = 0.24, about 2500 of 10400 cases, well over the coverage
        // check's 1000.
        const bool all = Chance(0.05);
        for (const char* name : kFloorCheats)
            if (all || Chance(0.2)) c.cheats.push_back(name);
        if (Chance(0.05)) c.cheats.push_back("Infinite Bombs");  // not a floor cheat

        std::vector<std::string> args(10);
        // floor stays -1 when argument 1 is not a number, and Target then works from the smallest
        // target for floor -1.
        int floor = -1;
        bool xl = false;
        args[0] = Chance(0.85) ? Num(Pick<std::string>({"0", "1", "2", "2", "3", "4", "5", "6",
                                                        "-1", "2.5", "4.99", "12"}))
                               : OtherKind("<number>");
        if (Chance(0.85)) {
            floor = Uniform(0, 12);
            args[1] = Num(std::to_string(floor));
        } else if (Chance(0.7)) {
            // About 0.15 × 0.7 ≈ 10% of cases get floors outside 0 to 12, negative ones included,
            // to cover the fallback to MainRand.
            floor = Pick<int>({13, 15, 19, 20, 50, 99, 150, 199, 200, 250, 1000, -1, -2, -7});
            args[1] = Num(std::to_string(floor));
        } else {
            args[1] = OtherKind("<number>");
        }
        args[2] = Pool();
        args[3] = FlagOrOther();
        args[4] = Chance(0.8) ? Num(Pick<std::string>({"35", "0", "79", "-5", "12.5", "35"}))
                              : OtherKind("<number>");
        if (Chance(0.3)) {
            xl = true;
            args[5] = Chance(0.9) ? "<true/>" : "<TRUE/>";
        } else {
            args[5] = Pick<std::string>({"<false/>", "<false/>", "<false/>", "<number>1</number>",
                                         "<undefined/>", "<string>true</string>"});
        }
        // Target receives the floor and XL flag just chosen, so its usual range starts at the
        // smallest target that floor accepts.
        args[6] = Target(floor, xl);
        args[7] =
            Chance(0.8)
                ? Num(Pick<std::string>({"0", "1", "2", "-1", "0.5", "-0.5", "0.99", "1", "0"}))
                : Pick<std::string>({"<true/>", "<false/>", "<undefined/>"});
        args[8] = FlagOrOther();
        args[9] = Chance(0.85)
                      ? Num(Pick<std::string>({"0", "4", "5", "6", "9", "4.99", "5.0", "10", "-5"}))
                      : OtherKind("<number>");

        // About 1.5% of cases are damaged after building, giving the requests that fail to parse.
        if (Chance(0.015)) Break(args);
        std::string joined;
        for (const std::string& a : args) joined += a;
        c.request = test_support::Invoke("genMap", joined);
        // Dropping the last nine characters leaves the invoke unclosed.
        if (Chance(0.004)) c.request.erase(c.request.size() - 9);  // unclosed invoke
        return c;
    }

  private:
    template <typename T>
    T Pick(const std::vector<T>& v) {
        // Uniform index over the whole vector; v must not be empty.
        return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng_)];
    }
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }

    // A value of another kind than expected.
    std::string OtherKind(const std::string& expected) {
        // A <number> is added only when something other than a number is expected, so the value
        // never matches the expected kind.
        std::vector<std::string> kinds = {"<undefined/>", "<string>3</string>", "<true/>",
                                          "<false/>",     "<array></array>",    "<null/>"};
        if (expected != "<number>") kinds.push_back("<number>1</number>");
        return Pick(kinds);
    }

    std::string FlagOrOther() {
        return Pick<std::string>({"<true/>", "<false/>", "<true/>", "<false/>", "<True/>",
                                  "<number>1</number>", "<undefined/>", "<string>true</string>"});
    }

    std::string Pool() {
        // Shapes 0 to 2 (30%) give undefined, an empty array or a bare number. The other 70% give
        // an array of one to three entries mixing numbers, a name string, a flag and undefined.
        const int shape = Uniform(0, 9);
        if (shape == 0) return "<undefined/>";
        if (shape == 1) return "<array></array>";
        if (shape == 2) return "<number>2</number>";
        std::string text = "<array>";
        const int entries = Uniform(1, 3);
        for (int i = 0; i < entries; ++i) {
            text += "<property id=\"" + std::to_string(i) + "\">";
            text += Pick<std::string>({"<number>3</number>", "<number>7.5</number>",
                                       "<number>-1</number>", "<string>Monstro</string>", "<true/>",
                                       "<undefined/>"});
            text += "</property>";
        }
        return text + "</array>";
    }

    // Reachable targets mostly; a few of the smallest (they need the most attempts) and a
    // few that no floor can meet.
    std::string Target(int floor, bool xl) {
        // Example: r = 0.5 lands in the main band and picks from [low + 2, 16]. r = 0.05 picks a
        // refused value: low - 1 is below the minimum, and 52 or 71 exceed the largest reachable
        // 51 or 69.
        const int low = OriginalTovikMapGen::MinRoomTarget(xl, floor);
        const double r = std::uniform_real_distribution<double>(0, 1)(rng_);
        int t;
        if (r < 0.04) return Pick<std::string>({"<undefined/>", "<string>12</string>"});
        if (r < 0.07) {
            t = Pick<int>({0, -1, -30, low - 1, xl ? 71 : 52, 200});
        } else if (r < 0.09) {
            t = low + Uniform(0, 1);
        } else if (r < 0.75) {
            t = Uniform(low + 2, 16);
        } else if (r < 0.95) {
            t = Uniform(17, 24);
        } else {
            t = Uniform(25, 30);
        }
        // 5% of numeric targets are written with a fraction, spaces, a plus sign or an exponent,
        // so number parsing is compared too.
        if (Chance(0.05))
            return Num(Pick<std::string>({std::to_string(t) + ".7", " " + std::to_string(t) + " ",
                                          "+" + std::to_string(t), std::to_string(t) + "e0"}));
        return Num(std::to_string(t));
    }

    void Break(std::vector<std::string>& args) {
        // Five damage kinds with equal chance: text that is not a number in a numeric argument,
        // nine arguments, an empty pool entry, a pool number that is not numeric, or no arguments
        // at all.
        switch (Uniform(0, 4)) {
            case 0:
                args[Pick<int>({0, 1, 4, 6, 7, 9})] =
                    Num(Pick<std::string>({"abc", "", "1.2.3", "5x", "-"}));
                break;
            case 1:
                args.pop_back();  // nine arguments
                break;
            case 2:
                args[2] = "<array><property id=\"0\"></property></array>";
                break;
            case 3:
                args[2] = "<array><property id=\"0\"><number>x</number></property></array>";
                break;
            default:
                args.clear();
                break;
        }
    }

    std::mt19937 rng_;
    std::vector<std::uint32_t> sessionSeeds_, mainSeeds_;
};

std::string JsonString(const std::string& s) {
    // Escapes only quote and backslash. For example, a"b becomes "a\"b".
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "\"";
}

std::string JsonLine(const Case& c) {
    // One case as a single-line JSON object. The test writes these in id order, so line n holds
    // case n.
    std::ostringstream os;
    os << "{\"id\": " << c.id << ", \"session_seed\": " << c.sessionSeed
       << ", \"main_seed\": " << c.mainSeed << ", \"predraws\": " << c.predraws
       << ", \"seeded\": " << (c.seeded ? "true" : "false")
       << ", \"fix_secret\": " << (c.fix ? "true" : "false") << ", \"cheats\": [";
    for (std::size_t i = 0; i < c.cheats.size(); ++i)
        os << (i ? ", " : "") << JsonString(c.cheats[i]);
    os << "], \"request\": " << JsonString(c.request) << "}";
    return os.str();
}

// ---- running the C++ side ------------------------------------------------------------------

// Stream states right after a reseed, per session seed; only the generator's streams.
class SessionCache {
  public:
    // scratch_ is one RandSession with 2000 streams, reused by every case so the full session is
    // built only once.
    SessionCache() : scratch_(2000, 0) {}

    // A session whose stream `stream` holds the state after Reseed(seed); other streams are
    // not what such a session would hold, but the generator reads only that one.
    RandSession& Prepare(std::uint32_t seed, int stream) {
        // On the first use of a seed this reseeds scratch_ and copies streams 4, 14, ..., 1994 (f
        // × 10 + 4 for f from 0 to 199). Later uses of the same seed skip the reseed.
        auto it = cache_.find(seed);
        if (it == cache_.end()) {
            scratch_.Reseed(seed);
            std::vector<MTRand> streams;
            for (int f = 0; f < 200; ++f) streams.push_back(scratch_.Stream(f * 10 + 4));
            it = cache_.emplace(seed, std::move(streams)).first;
        }
        // Restores just the requested stream, finding its slot by (stream - 4) / 10; stream 34,
        // for example, maps to slot 3. With -1 nothing is restored, and scratch_ keeps whatever
        // earlier cases left in it.
        if (stream >= 0) scratch_.Stream(stream) = it->second[(stream - 4) / 10];
        return scratch_;
    }

  private:
    RandSession scratch_;
    // Copies of the streams right after a reseed, keyed by session seed.
    std::map<std::uint32_t, std::vector<MTRand>> cache_;
};

Outcome RunCase(const Case& c, SessionCache& sessions) {
    Outcome out;
    // A fresh MainRand and cheat map for each case, so a case's result does not depend on which
    // cases ran before it.
    MTRand main;
    main.Seed(c.mainSeed);
    main.Twist();
    cheats::CheatMapType cheats;
    for (const std::string& name : c.cheats) cheats[name].Active = true;
    try {
        // Which generator the floor draws from: read the request once to find out.
        RandSession& session = sessions.Prepare(c.sessionSeed, -1);
        OriginalTovikMapGen probe(main, session, cheats);
        floors::ReadGenMapArguments(c.request, probe);
        out.read = true;
        out.floor = probe.FloorNumber;
        out.xl = probe.XlFloor;
        out.target = probe.RoomTarget;
        const int stream = FloorGenStream(probe.FloorNumber);
        // The floor draws from its session stream only when seeding is on and that stream is valid
        // for the session. Otherwise it draws from MainRand.
        const bool fromSession = c.seeded && ValidStream(session, stream);
        // The chosen stream is restored to its post-reseed state only now, after the probe, just
        // before it is consumed.
        sessions.Prepare(c.sessionSeed, fromSession ? stream : -1);
        MTRand& source = fromSession ? session.Stream(stream) : main;
        // The predraws advance only the source the floor will use, so the floor starts further
        // along that stream.
        for (int i = 0; i < c.predraws; ++i) source.Next();
        // This parses the request a second time. A refused target throws here, giving an error
        // with read still true.
        out.reply = floors::GenMapReply(c.request, c.fix, c.seeded, main, session, cheats);
    } catch (const FloorGenError&) {
        out.error = true;
    }
    return out;
}

// ---- reading the Python side ---------------------------------------------------------------

bool ReadJsonString(const std::string& line, std::size_t& i, std::string& out) {
    // i must point at the opening quote. On success i ends one past the closing quote, and out
    // gets the decoded text appended. An unterminated string returns false.
    if (i >= line.size() || line[i] != '"') return false;
    for (++i; i < line.size(); ++i) {
        const char ch = line[i];
        if (ch == '"') {
            ++i;
            return true;
        }
        if (ch != '\\') {
            out += ch;
            continue;
        }
        if (++i >= line.size()) return false;
        switch (line[i]) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u': {
                if (i + 4 >= line.size()) return false;
                const unsigned code = std::stoul(line.substr(i + 1, 4), nullptr, 16);
                if (code >= 0x80) return false;  // replies are ASCII
                out += static_cast<char>(code);
                i += 4;
                break;
            }
            default:
                out += line[i];
                break;
        }
    }
    return false;
}

// {"id": N, "reply": "..."} or {"id": N, "error": true}
bool ParsePythonLine(const std::string& line, int& id, Outcome& out) {
    // The id is the number after the first colon that follows "id". A line with "reply" is read as
    // a string; otherwise the line counts only if "true" follows "error".
    const std::size_t idAt = line.find("\"id\"");
    if (idAt == std::string::npos) return false;
    std::size_t i = line.find(':', idAt);
    if (i == std::string::npos) return false;
    id = std::atoi(line.c_str() + i + 1);
    const std::size_t replyAt = line.find("\"reply\"");
    if (replyAt != std::string::npos) {
        i = line.find('"', line.find(':', replyAt));
        return ReadJsonString(line, i, out.reply);
    }
    const std::size_t errorAt = line.find("\"error\"");
    if (errorAt == std::string::npos) return false;
    out.error = line.find("true", errorAt) != std::string::npos;
    return out.error;
}

// Text used in mismatch messages: an error shows as the word error, otherwise the reply text.
std::string Describe(const Outcome& o) { return o.error ? "error" : o.reply; }

TEST(FloorGeneratorDiff, AgreesWithPythonReference) {
    // The reference script is found relative to the fixtures directory. The two data files are
    // written in the working directory.
    const std::filesystem::path script =
        std::filesystem::path(QUORVANE_FIXTURES) / ".." / "floorgen" / "reference.py";
    const std::filesystem::path casesFile = std::filesystem::absolute("floorgen_cases.jsonl");
    const std::filesystem::path pythonFile = std::filesystem::absolute("floorgen_python.jsonl");

    constexpr int kCases = 10400;
    // A fixed seed gives the same 10400 cases on every run.
    CaseMaker maker(20240601u);
    std::vector<Case> cases;
    cases.reserve(kCases);
    {
        std::ofstream file(casesFile);
        ASSERT_TRUE(file) << casesFile;
        for (int id = 0; id < kCases; ++id) {
            cases.push_back(maker.Make(id));
            file << JsonLine(cases.back()) << '\n';
        }
    }

    // The reference runs on a second core while this side generates its floors.
    const bool haveScript = std::filesystem::exists(script);
    // Each path is quoted for the shell, and the reference's output is redirected into pythonFile.
    const std::string command = "\"" QUORVANE_PYTHON "\" \"" + script.string() + "\" \"" +
                                casesFile.string() + "\" > \"" + pythonFile.string() + "\"";
    int pythonStatus = -1;
    std::thread python;
    // The script runs on its own thread. pythonStatus is only read after the join below.
    if (haveScript) python = std::thread([&] { pythonStatus = std::system(command.c_str()); });

    SessionCache sessions;
    std::vector<Outcome> ours;
    ours.reserve(kCases);
    // The C++ side evaluates all cases while the script runs.
    for (const Case& c : cases) ours.push_back(RunCase(c, sessions));
    // Joined before the coverage checks, so pythonStatus and pythonFile are complete before they
    // are used.
    if (python.joinable()) python.join();

    // The cases cover what they must.
    int badRequests = 0, refusedTargets = 0, xlFloors = 0, seededCases = 0, fixCases = 0;
    std::map<int, int> perFloor;
    std::map<std::string, int> perCheat;
    std::set<std::uint32_t> sessionSeeds, mainSeeds;
    // Floors are tallied only for requests that parsed and were not refused. Seeds, flags and
    // cheats are tallied for every case.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Outcome& o = ours[i];
        badRequests += !o.read;
        refusedTargets += o.read && o.error;
        if (o.read && !o.error) {
            ++perFloor[o.floor];
            xlFloors += o.xl;
        }
        seededCases += cases[i].seeded;
        fixCases += cases[i].fix;
        sessionSeeds.insert(cases[i].sessionSeed);
        mainSeeds.insert(cases[i].mainSeed);
        for (const std::string& c : cases[i].cheats) ++perCheat[c];
    }
    // Lower bounds on each kind of case. With 10400 cases, for example, seeded at chance 0.7 gives
    // about 7280, far above the 5200 required.
    EXPECT_GT(badRequests, 100);
    EXPECT_GT(refusedTargets, 300);
    EXPECT_GT(xlFloors, 2000);
    EXPECT_GT(seededCases, kCases / 2);
    EXPECT_GT(fixCases, kCases / 3);
    EXPECT_LE(sessionSeeds.size(), 40u);
    EXPECT_LE(mainSeeds.size(), 40u);
    for (int f = 0; f <= 12; ++f) EXPECT_GT(perFloor[f], 300) << "floor " << f;
    EXPECT_GT(perFloor[-1], 100);
    for (const char* name : kFloorCheats) EXPECT_GT(perCheat[name], 1000) << name;

    // The skip comes after the coverage checks, so those still run when no Python reference is
    // available.
    if (!haveScript) {
        GTEST_SKIP() << "no Python reference at " << script << "; cases written to " << casesFile;
    }
    ASSERT_EQ(pythonStatus, 0) << command;

    std::ifstream in(pythonFile);
    std::vector<bool> seen(kCases, false);
    std::string line;
    int compared = 0, mismatches = 0;
    // Lines may come in any order, since each carries its id. A malformed line or an id outside 0
    // to 10399 stops the test.
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        int id = -1;
        Outcome theirs;
        ASSERT_TRUE(ParsePythonLine(line, id, theirs)) << line.substr(0, 200);
        ASSERT_GE(id, 0);
        ASSERT_LT(id, kCases);
        seen[id] = true;
        ++compared;
        const Outcome& mine = ours[id];
        if (mine.error == theirs.error && mine.reply == theirs.reply) continue;
        // Only the first five mismatches are shown in full; the rest are counted.
        if (++mismatches <= 5) {
            ADD_FAILURE() << "case " << id << " differs\ncase:   " << JsonLine(cases[id])
                          << "\nC++:    " << Describe(mine) << "\nPython: " << Describe(theirs);
        }
    }
    // The reference must answer one line per case.
    EXPECT_EQ(compared, kCases) << "the reference answered only part of the cases";
    EXPECT_EQ(mismatches, 0) << mismatches << " of " << compared << " cases differ";
}

}  // namespace
