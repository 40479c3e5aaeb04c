// The floor snapshot read from movie variable texts, and the editor's further reads.

#include "floors/core/floor_snapshot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "floors/core/floor_edits.h"
#include "tests/support/peak_growth.h"

namespace {

using floors::Role;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A movie with canned variables; every read is recorded, unknown or failing paths raise.
struct FakeMovie {
    // Canned variable texts keyed by the full path the reader asks for, such as "_root.levz".
    std::map<std::string, std::string> vars;
    // A path listed here throws even when it also has a value in vars, because GetVariable checks
    // this set first.
    std::set<std::string> failing;
    // Every path asked for, in call order, including reads that then throw; tests compare it
    // against the order the reader must keep.
    std::vector<std::string> reads;

    // Records the path before anything can throw, so failed and missing reads still show up in
    // reads. A path that is neither failing nor in vars also throws, which is how the tests model
    // a variable the movie lacks.
    std::string GetVariable(const std::string& path) {
        reads.push_back(path);
        if (failing.count(path)) throw std::runtime_error("read failed: " + path);
        const auto it = vars.find(path);
        if (it == vars.end()) throw std::runtime_error("no variable " + path);
        return it->second;
    }
};

// Joins n copies of value with commas, e.g. Entries(3, "1") gives "1,1,1"; n = 0 gives the empty
// text, not one empty entry.
std::string Entries(int n, const std::string& value) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? "," : "") + value;
    return out;
}

// --- the comma text ---

struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> entries;
};

class SplitEntriesTest : public ::testing::TestWithParam<SplitCase> {};

// Taken together, the cases show that commas and blanks both separate entries. An empty entry
// between or around commas is kept, but blanks trailing the last comma add nothing: "a," gives
// {"a", ""} while "a, " gives {"a"}.
TEST_P(SplitEntriesTest, SplitsLikeThePlatformsCommaText) {
    EXPECT_EQ(floors::SplitEntries(GetParam().text), GetParam().entries);
}

// The lambda turns each case's name into the test name, so names must stay unique and made only of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, SplitEntriesTest,
                         ::testing::Values(SplitCase{"Empty", "", {}}, SplitCase{"One", "1", {"1"}},
                                           SplitCase{"Two", "1,hide2", {"1", "hide2"}},
                                           SplitCase{"EmptyBetween", "a,,b", {"a", "", "b"}},
                                           SplitCase{"EmptyAtEnd", "a,", {"a", ""}},
                                           SplitCase{"EmptyAtStart", ",a", {"", "a"}},
                                           SplitCase{"BlanksSeparate", "a b", {"a", "b"}},
                                           SplitCase{"BlanksAroundCommas", " a , b ", {"a", "b"}},
                                           SplitCase{"BlankAfterLastComma", "a, ", {"a"}},
                                           SplitCase{
                                               "TabsAndLineBreaks", "1\t2\r\n3", {"1", "2", "3"}},
                                           SplitCase{"OnlyBlanks", "   ", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Taking only the first entries gives the same entries as a whole split, cut there.
struct KeepCase {
    const char* name;
    std::string text;
    // The most entries to return; splitting stops once this many are taken.
    std::size_t keep;
    std::vector<std::string> entries;
};

class SplitEntriesKeepTest : public ::testing::TestWithParam<KeepCase> {};

// The result must equal a whole split cut to keep entries, e.g. "a," with keep 1 gives {"a"} and
// with keep 2 gives {"a", ""}.
TEST_P(SplitEntriesKeepTest, StopsAfterTheEntriesKept) {
    EXPECT_EQ(floors::SplitEntries(GetParam().text, GetParam().keep), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitEntriesKeepTest,
                         ::testing::Values(KeepCase{"None", "a,b", 0, {}},
                                           KeepCase{"Fewer", "a,b", 5, {"a", "b"}},
                                           KeepCase{"Exactly", "a,b", 2, {"a", "b"}},
                                           KeepCase{"Cut", "a,b,c", 2, {"a", "b"}},
                                           KeepCase{"EmptyAtEndKept", "a,", 2, {"a", ""}},
                                           KeepCase{"EmptyAtEndCut", "a,", 1, {"a"}},
                                           KeepCase{"EmptiesCut", ",,,,", 3, {"", "", ""}},
                                           KeepCase{"BlanksCut", "a b c", 2, {"a", "b"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FloorSnapshot, EntriesPastTheCellsDoNotChangeTheSnapshot) {
    // The 81st entry decides that the values are taken; what follows it is never used.
    const std::string rooms = Entries(81, "1");
    // Tails with no entry, one empty entry, mixed entries and a thousand empty ones must all give
    // the same snapshot.
    for (const std::string& tail :
         {std::string(), std::string(","), std::string(",,x,,"), std::string(1000, ',')}) {
        floors::FloorSnapshot floor;
        floors::SetRoomValues(floor, rooms + tail);
        // The same text goes to the visited marks, which take only the first eighty entries.
        floors::SetVisitedMarks(floor, rooms + tail);
        EXPECT_TRUE(floor.HasRoomValues) << tail.size();
        EXPECT_EQ(floor.RoomValues[79], "1");
        EXPECT_EQ(floor.RoomValues[80], "");
        EXPECT_EQ(floor.VisitedMarks[79], "1");
        EXPECT_EQ(floor.VisitedMarks[80], "");
    }
    // Eighty entries and a comma at the very end: the empty 81st entry counts.
    floors::FloorSnapshot floor;
    // Eighty "1"s and a final comma split into 81 entries, the last one empty, which is enough for
    // HasRoomValues.
    floors::SetRoomValues(floor, Entries(80, "1") + ",");
    EXPECT_TRUE(floor.HasRoomValues);
}

// --- room values and visited marks ---

TEST(FloorSnapshot, MoreThanEightyEntriesGiveTheRoomValues) {
    FakeMovie movie;
    std::string levz;
    // One hundred entries, where an index divisible by three gives "0" and any other index i gives
    // its own number: entry 0 is "0", entry 1 is "1", and entry 79 is "79" because 79 % 3 is 1.
    for (int i = 0; i < 100; ++i) levz += (i ? "," : "") + std::to_string(i % 3 == 0 ? 0 : i);
    floors::FloorSnapshot floor;
    floors::SetRoomValues(floor, levz);
    EXPECT_TRUE(floor.HasRoomValues);
    EXPECT_EQ(floor.RoomValues[0], "0");
    EXPECT_EQ(floor.RoomValues[1], "1");
    EXPECT_EQ(floor.RoomValues[79], "79");
    EXPECT_EQ(floor.RoomValues[80], "") << "the 81st slot is never used";
}

TEST(FloorSnapshot, EightyEntriesOrFewerLeaveEveryValueEmpty) {
    // Up to and including eighty entries, the values are not taken at all and every slot stays
    // empty.
    for (int n : {0, 1, 79, 80}) {
        SCOPED_TRACE(n);
        floors::FloorSnapshot floor;
        floors::SetRoomValues(floor, Entries(n, "1"));
        EXPECT_FALSE(floor.HasRoomValues);
        for (const std::string& v : floor.RoomValues) EXPECT_EQ(v, "");
    }
    floors::FloorSnapshot floor;
    // Room values are kept as text, so entries that are no numbers are taken as they stand.
    floors::SetRoomValues(floor, Entries(81, "b3-0"));
    EXPECT_TRUE(floor.HasRoomValues);
    EXPECT_EQ(floor.RoomValues[79], "b3-0");
}

TEST(FloorSnapshot, VisitedMarksTakeTheFirstEightyEntriesAndUndefinedIsNotVisited) {
    floors::FloorSnapshot floor;
    // "undefined" becomes an empty mark, while "true" and "x" are kept as text.
    floors::SetVisitedMarks(floor, "1,undefined,true,,x");
    EXPECT_EQ(floor.VisitedMarks[0], "1");
    EXPECT_EQ(floor.VisitedMarks[1], "");
    EXPECT_EQ(floor.VisitedMarks[2], "true");
    EXPECT_EQ(floor.VisitedMarks[3], "");
    EXPECT_EQ(floor.VisitedMarks[4], "x");
    // The loop runs to 80 inclusive, so the marks array has at least 81 slots, even though only
    // eighty are ever filled.
    for (int i = 5; i <= 80; ++i) EXPECT_EQ(floor.VisitedMarks[i], "");

    floors::FloorSnapshot longer;
    floors::SetVisitedMarks(longer, Entries(90, "1"));
    EXPECT_EQ(longer.VisitedMarks[79], "1");
    EXPECT_EQ(longer.VisitedMarks[80], "") << "entries beyond the 80th are ignored";
}

// --- the whole snapshot through a movie ---

class SnapshotReadTest : public ::testing::Test {
  protected:
    SnapshotReadTest() {
        // levz has 82 entries (eighty "1"s, "undefined", "0"), so the room values are taken. The
        // role texts cover a plain number, "undefined", a fraction, "NaN" and "false", to exercise
        // the defaults.
        movie.vars = {
            {"_root.levz", Entries(80, "1") + ",undefined,0"},
            {"_root.beenlev", "1,undefined"},
            {"_root.lev", "35"},
            {"_root.bossl", "38"},
            {"_root.bossl2", "undefined"},
            {"_root.boner", "32.9"},
            {"_root.boner2", "-1"},
            {"_root.sac", "NaN"},
            {"_root.lib", "false"},
            {"_root.cus", "44"},
            {"_root.minb", "45"},
            {"_root.gamb", "46"},
            {"_root.shopl", "15"},
            {"_root.hide", "26"},
            {"_root.hide2", "55"},
            {"_root.chamb", "47"},
            {"_root.altch", "0"},
        };
    }
    FakeMovie movie;
};

TEST_F(SnapshotReadTest, ReadsValuesMarksRoomAndRolesInTheMoviesOrder) {
    const floors::FloorSnapshot floor = floors::ReadFloorSnapshot(movie);
    // The reader must ask for the lists first, then the current room, then each role, in exactly
    // this order.
    EXPECT_THAT(movie.reads,
                ElementsAre("_root.levz", "_root.beenlev", "_root.lev", "_root.bossl",
                            "_root.bossl2", "_root.boner", "_root.boner2", "_root.sac", "_root.lib",
                            "_root.cus", "_root.minb", "_root.gamb", "_root.shopl", "_root.hide",
                            "_root.hide2", "_root.chamb", "_root.altch"));
    EXPECT_TRUE(floor.HasRoomValues);
    EXPECT_EQ(floor.CurrentRoom, 35);
    const floors::RoomRoles& r = floor.RoomRoles;
    EXPECT_EQ(floors::RoleCell(r, Role::Boss1), 38);
    EXPECT_EQ(floors::RoleCell(r, Role::Boss2), -1) << "undefined gives the default";
    // _root.boner holds "32.9", so it lands in the Item1 role as 32.
    EXPECT_EQ(floors::RoleCell(r, Role::Item1), 32) << "truncated toward zero";
    EXPECT_EQ(floors::RoleCell(r, Role::Sacrifice), -1) << "NaN gives the default";
    EXPECT_EQ(floors::RoleCell(r, Role::Library), -1) << "false gives the default";
    EXPECT_EQ(floors::RoleCell(r, Role::Curse), 44);
    EXPECT_EQ(floors::RoleCell(r, Role::Miniboss), 45);
    EXPECT_EQ(floors::RoleCell(r, Role::Arcade), 46);
    EXPECT_EQ(floors::RoleCell(r, Role::Shop), 15);
    EXPECT_EQ(floors::RoleCell(r, Role::Secret), 26);
    EXPECT_EQ(floors::RoleCell(r, Role::TopSecret), 55);
    EXPECT_EQ(floors::RoleCell(r, Role::Challenge), 47);
    // With _root.altch "0", room 47 from _root.chamb stays in the Challenge role.
    EXPECT_EQ(floors::RoleCell(r, Role::BossChallenge), -1);
}

TEST_F(SnapshotReadTest, AnAltchOfTrueMakesTheChallengeRoomABossChallenge) {
    // Each of these counts as true, including a fraction; the room then moves from Challenge to
    // BossChallenge.
    for (const char* altch : {"true", "1", "2.5"}) {
        SCOPED_TRACE(altch);
        movie.vars["_root.altch"] = altch;
        const floors::FloorSnapshot floor = floors::ReadFloorSnapshot(movie);
        EXPECT_EQ(floors::RoleCell(floor.RoomRoles, Role::Challenge), -1);
        EXPECT_EQ(floors::RoleCell(floor.RoomRoles, Role::BossChallenge), 47);
    }
}

TEST_F(SnapshotReadTest, MissingRoleVariablesGiveTheirDefaults) {
    for (const char* path : {"_root.lev", "_root.shopl", "_root.chamb", "_root.altch"})
        movie.vars.erase(path);
    // A read that throws is treated like a missing variable: Boss1 falls back to -1.
    movie.failing.insert("_root.bossl");
    const floors::FloorSnapshot floor = floors::ReadFloorSnapshot(movie);
    // A missing _root.lev gives room 0, while missing roles give -1.
    EXPECT_EQ(floor.CurrentRoom, 0);
    EXPECT_EQ(floors::RoleCell(floor.RoomRoles, Role::Shop), -1);
    EXPECT_EQ(floors::RoleCell(floor.RoomRoles, Role::Boss1), -1);
    EXPECT_EQ(floors::RoleCell(floor.RoomRoles, Role::Challenge), -1);
}

// Unlike a missing role, a failed list read or a present value that cannot be read as an int stops
// the whole read; "1e12" is a number but does not fit an int.
TEST_F(SnapshotReadTest, FailedListReadsAndValuesThatAreNoNumbersStopTheRead) {
    struct Case {
        const char* name;
        const char* path;
        const char* value;  // null: the read fails
    };
    const Case cases[] = {
        {"levz fails", "_root.levz", nullptr},     {"beenlev fails", "_root.beenlev", nullptr},
        {"empty room number", "_root.lev", ""},    {"role is text", "_root.bossl", "b1-0"},
        {"role beyond int", "_root.hide", "1e12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on a copy, so one case's change does not carry into the next.
        FakeMovie m = movie;
        if (c.value)
            m.vars[c.path] = c.value;
        else
            m.failing.insert(c.path);
        EXPECT_ANY_THROW(floors::ReadFloorSnapshot(m));
    }
}

// --- the editor's reads ---

TEST_F(SnapshotReadTest, TheEditorReadsTheSpecialFieldsAndSwapsTheBossNumbersOnAnXlFloor) {
    movie.vars["_root.levz.166"] = "d1";
    movie.vars["_root.levz.169"] = "e2";
    movie.vars["_root.altsat"] = "true";
    movie.vars["_root.double"] = "0";
    movie.vars["_root.altchap"] = "9";
    // "1.9" is kept as "1", so the alternate boss numbers are cut to whole numbers before being
    // kept as text.
    movie.vars["_root.altboss"] = "1.9";
    movie.vars["_root.altboss2"] = "2";
    movie.vars["_root.bosss"] = "19";
    movie.vars["_root.bosss2"] = "21";
    movie.vars["_root.chaps"] = "4";

    floors::FloorEditorData d = floors::ReadFloorEditor(movie);
    EXPECT_EQ(d.Special.Devil, "d1");
    EXPECT_EQ(d.Special.IAmError, "e2");
    EXPECT_TRUE(d.Special.AngelRoom);
    EXPECT_FALSE(d.Special.XlFloor);
    EXPECT_TRUE(d.Special.AltChapter);
    EXPECT_EQ(d.Special.AltBoss1, "1");
    EXPECT_EQ(d.Special.AltBoss2, "2");
    EXPECT_EQ(d.Special.BossId1, "19");
    EXPECT_EQ(d.Special.BossId2, "21");
    EXPECT_EQ(d.Chapter, 4);
    // _root.levz.166 and .169 come between the lists and the roles.
    ASSERT_GE(movie.reads.size(), 5u);
    // Index 2 follows _root.levz and _root.beenlev at indices 0 and 1.
    EXPECT_EQ(movie.reads[2], "_root.levz.166");
    EXPECT_EQ(movie.reads[3], "_root.levz.169");
    EXPECT_EQ(movie.reads[4], "_root.lev");
    EXPECT_EQ(movie.reads.back(), "_root.chaps");

    // With _root.double "1", the floor counts as XL and the two boss numbers trade places:
    // _root.bosss2's 21 becomes BossId1.
    movie.vars["_root.double"] = "1";
    d = floors::ReadFloorEditor(movie);
    EXPECT_TRUE(d.Special.XlFloor);
    EXPECT_EQ(d.Special.BossId1, "21");
    EXPECT_EQ(d.Special.BossId2, "19");
}

TEST_F(SnapshotReadTest, TheEditorIgnoresAFailedErrorRoomReadButNotAFailedDevilRoomRead) {
    movie.vars["_root.levz.166"] = "d1";
    // A failed read of room 169 leaves IAmError empty and the read goes on. The fixture has no
    // _root.bosss or _root.chaps, which exposes their defaults.
    movie.failing.insert("_root.levz.169");
    const floors::FloorEditorData d = floors::ReadFloorEditor(movie);
    EXPECT_EQ(d.Special.IAmError, "");
    EXPECT_EQ(d.Special.BossId1, "0") << "missing boss numbers read as 0";
    EXPECT_EQ(d.Chapter, 1) << "a missing chapter reads as 1";

    // A failed read of room 166 is not forgiven and refuses the whole editor read.
    movie.failing.insert("_root.levz.166");
    EXPECT_ANY_THROW(floors::ReadFloorEditor(movie));
}

// --- the bounds of the movie's floor values ---

using floors::FloorEditorData;

struct BoundCase {
    const char* name;
    const char* path;
    // A function, so each value, some of them many megabytes, is built only when its case runs.
    std::string (*value)();
    // Where the editor keeps the value, and what it keeps of the value taken.
    std::string (*kept)(const FloorEditorData& d);
    // Gives what the editor should hold when the value is taken whole, e.g. Entry7 splits the levz
    // text and picks entry 7.
    std::string (*whole)(const std::string& value);
    const char* refusal;  // in the message; null: taken whole
};
// Lets gtest print a case by its name alone instead of dumping its fields.
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

// _root.levz of 100 entries whose room 7 holds `room`, padded with blanks to `bytes` in all.
std::string Levz(const std::string& room, std::size_t bytes = 0) {
    // Seven "1"s, the room, and ninety-two "0"s make 100 entries, with the room at index 7.
    std::string out = Entries(7, "1") + "," + room + "," + Entries(92, "0");
    // Trailing blanks add no entries, so padding changes only the byte count; a text already
    // longer than bytes is left as is.
    if (out.size() < bytes) out.append(bytes - out.size(), ' ');
    return out;
}

std::string Room7(const FloorEditorData& d) { return d.Floor.RoomValues[7]; }
std::string Entry7(const std::string& levz) { return floors::SplitEntries(levz)[7]; }
std::string Mark0(const FloorEditorData& d) { return d.Floor.VisitedMarks[0]; }
std::string Entry0(const std::string& beenlev) { return floors::SplitEntries(beenlev)[0]; }
std::string Devil(const FloorEditorData& d) { return d.Special.Devil; }
std::string IAmError(const FloorEditorData& d) { return d.Special.IAmError; }
std::string Same(const std::string& value) { return value; }

class FloorValueBounds : public SnapshotReadTest, public ::testing::WithParamInterface<BoundCase> {
  protected:
    // Rooms 166 and 169 are set first, since a failed read of room 166 would refuse every case
    // before its bound is tested.
    void SetUp() override {
        movie.vars["_root.levz.166"] = "d1";
        movie.vars["_root.levz.169"] = "e2";
    }
};

TEST_P(FloorValueBounds, AValueAtItsBoundIsTakenWholeOnePastItRefusesTheFloor) {
    const BoundCase& c = GetParam();
    const std::string value = c.value();
    movie.vars[c.path] = value;
    if (!c.refusal) {
        // Below or at its bound, the field holds exactly what the movie gave.
        EXPECT_EQ(c.kept(floors::ReadFloorEditor(movie)), c.whole(value));
        return;
    }
    try {
        floors::ReadFloorEditor(movie);
        ADD_FAILURE() << "taken";
    } catch (const floors::FloorValueError& e) {
        // Only part of the message is checked, e.g. for the 32 MiB case just the start of its byte
        // count.
        EXPECT_THAT(e.what(), ::testing::HasSubstr(c.refusal));
    }
}

// The expected messages put this bound at 256 bytes for a single room value.
constexpr std::size_t kRoom = floors::kMaxRoomValueBytes;

INSTANTIATE_TEST_SUITE_P(
    Cases, FloorValueBounds,
    ::testing::Values(
        BoundCase{"RoomValueAtBound", "_root.levz", [] { return Levz(std::string(kRoom, 'r')); },
                  Room7, Entry7, nullptr},
        BoundCase{"RoomValuePastBound", "_root.levz",
                  [] { return Levz(std::string(kRoom + 1, 'r')); }, Room7, Entry7,
                  "_root.levz holds a value of 257 bytes for room 7; a room value is at most 256"},
        BoundCase{"LevzAtBound", "_root.levz", [] { return Levz("b1-0", floors::kMaxLevzBytes); },
                  Room7, Entry7, nullptr},
        BoundCase{"LevzPastBound", "_root.levz",
                  [] { return Levz("b1-0", floors::kMaxLevzBytes + 1); }, Room7, Entry7,
                  "_root.levz is 65537 bytes long; the floor tools take at most 65536"},
        BoundCase{"LevzOf32MiB", "_root.levz", [] { return Levz(std::string(32u << 20, 'r')); },
                  Room7, Entry7, "_root.levz is 33554"},
        BoundCase{"BeenlevAtBound", "_root.beenlev",
                  [] { return std::string(floors::kMaxBeenlevBytes, '1'); }, Mark0, Entry0,
                  nullptr},
        BoundCase{"BeenlevPastBound", "_root.beenlev",
                  [] { return std::string(floors::kMaxBeenlevBytes + 1, '1'); }, Mark0, Entry0,
                  "_root.beenlev is 65537 bytes long"},
        BoundCase{"DevilRoomAtBound", "_root.levz.166", [] { return std::string(kRoom, 'd'); },
                  Devil, Same, nullptr},
        BoundCase{"DevilRoomPastBound", "_root.levz.166",
                  [] { return std::string(kRoom + 1, 'd'); }, Devil, Same,
                  "_root.levz.166 is 257 bytes long"},
        BoundCase{"ErrorRoomAtBound", "_root.levz.169", [] { return std::string(kRoom, 'e'); },
                  IAmError, Same, nullptr},
        // A value the movie gives but the editor cannot hold is no failed read: an empty field
        // would go back to the movie on Apply.
        BoundCase{"ErrorRoomPastBound", "_root.levz.169", [] { return std::string(8u << 20, 'e'); },
                  IAmError, Same, "_root.levz.169 is 8388608 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FloorSnapshot, AHugeLevzIsRefusedBeforeItIsSplit) {
    // Skipped where the support code reports that peak sizes carry no meaning.
    if (!test_support::kPeakSizesMean) GTEST_SKIP() << "peak sizes say nothing here";
    // One 32 MiB room value: what the reader holds beyond the text is small.
    const std::string levz = Levz(std::string(32u << 20, 'r'));
    floors::FloorSnapshot floor;
    // The lambda returns only when the text is refused; any other outcome ends in std::abort. The
    // assertion below ties a negative growth to a refusal that never came.
    const long long grown = test_support::PeakGrowthBytes([&] {
        floors::FloorSnapshot f;
        try {
            floors::SetRoomValues(f, levz);
        } catch (const floors::FloorValueError&) {
            return;
        }
        std::abort();
    });
    ASSERT_GE(grown, 0) << "the refusal did not come";
    // Growth under 4 MiB for a 32 MiB text shows it was refused without first splitting it into
    // entries.
    EXPECT_LT(grown, 4 << 20);
    // A refused text leaves the snapshot as it was.
    floors::SetRoomValues(floor, Levz("b1-0"));
    EXPECT_THROW(floors::SetRoomValues(floor, levz), floors::FloorValueError);
    // After the refusal, HasRoomValues and room 7 still hold what the earlier call set.
    EXPECT_TRUE(floor.HasRoomValues);
    EXPECT_EQ(floor.RoomValues[7], "b1-0");
}

}  // namespace
