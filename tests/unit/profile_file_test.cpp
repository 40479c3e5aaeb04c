/*
 * Checks TIniFile, the settings-file reader and writer, against the profile rules: names match
 * without regard to case or surrounding blanks, the first duplicate wins, integers are read by
 * ParseInteger in decimal or hex, and quotes around a value are dropped. Each test writes bytes
 * into a fresh temporary folder, opens a TIniFile on them, reads, calls WriteInteger and then
 * UpdateFile, and compares the bytes on disk. Edits stay in memory until UpdateFile. A write back
 * changes only the keys set and keeps every other line byte for byte, with its own ending. A
 * failed update returns false with a message naming the file and leaves both the old file and the
 * edits in place. Parameterised suites cover line endings, foreign bytes, files past
 * kMaxProfileFileBytes, quotes and byte-order marks.
 */
#include "base/profile_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>

#include "platform/win/win_paths.h"
#include "tests/support/builders.h"

namespace fs = std::filesystem;
using quorvane::TIniFile;
using namespace std::string_literals;

namespace {

// A nullopt value means ParseInteger must refuse the text.
struct IntCase {
    const char* text;
    std::optional<int> value;
};

// Decimal must fit in int: 2147483647 is taken and 2147483648 refused. Hex with "$" or "0x" takes
// up to 32 bits and wraps into the negative, so $FFFFFFFF gives -1 and 0x80000000 gives the lowest
// int, while $100000000 is refused. A sign may precede either form. Blanks, fractions, exponents
// and binary are all refused.
TEST(ParseInteger, ReadsDecimalAndHexAndRejectsEverythingElse) {
    // The lowest int is written as -2147483647 - 1 because 2147483648 alone is no int literal, and
    // -2147483648 would negate a wider type.
    const IntCase cases[] = {
        {"0", 0},
        {"12", 12},
        {"0012", 12},
        {"-5", -5},
        {"+7", 7},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"$1F", 31},
        {"0x1F", 31},
        {"0X1f", 31},
        {"-$10", -16},
        {"$7FFFFFFF", 2147483647},
        {"$FFFFFFFF", -1},
        {"0x80000000", -2147483647 - 1},
        {"$100000000", std::nullopt},
        {"12abc", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"$G", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1 2", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"--1", std::nullopt},
        {"0b101", std::nullopt},
    };
    for (const IntCase& c : cases) EXPECT_EQ(quorvane::ParseInteger(c.text), c.value) << c.text;
}

// Each test gets its own folder, made by mkdtemp and removed afterwards.
class ProfileFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so it needs the string's writable buffer.
        std::string t = (fs::temp_directory_path() / "profile.XXXXXX").string();
        dir_ = ::mkdtemp(t.data());
    }
    void TearDown() override {
        std::error_code ec;
        // Gives the owner full access back first, because UnwritableFolderFailsAndLeavesTheOldFile
        // leaves the folder read-only and remove_all could not empty it otherwise. The error_code
        // forms keep teardown from throwing.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    std::string Path(const std::string& name = "s.ini") const { return (dir_ / name).string(); }
    // Returns the path so it can go straight into TIniFile's constructor.
    std::string Write(const std::string& bytes, const std::string& name = "s.ini") const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    std::string Read(const std::string& name = "s.ini") const {
        return test_support::ReadWholeFile(Path(name));
    }
    // Writes the file back and returns its bytes.
    std::string Rewrite(TIniFile& ini) const {
        std::string error;
        EXPECT_TRUE(ini.UpdateFile(&error)) << error;
        // FileName() may hold backslashes, as in BackslashPathsWork. It is passed through
        // win::NativePath before its last part is taken, so the file actually written is the one
        // read.
        return Read(fs::path(win::NativePath(ini.FileName())).filename());
    }
    // Used after a failed update to show no second file was left beside the settings file.
    std::size_t FilesInFolder() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    fs::path dir_;
};

// Holds lines that are no keys (comments, a line without '=', a key before any section), keys
// padded with blanks and tabs, a hex value, and duplicate keys differing in case. The Window
// section appears twice under different spellings.
const char* const kSample =
    "; settings\r\n"
    "Orphan=9\r\n"
    "[Cheats]\r\n"
    "ShowDmgOnHit=1\r\n"
    "   ShowEnemyHpOnHit   =   1   \r\n"
    "\tTabbed\t=\t-4\t\r\n"
    "NoEquals\r\n"
    ";ShowEnemyHpFracOnHit=1\r\n"
    "NotANumber=12abc\r\n"
    "Empty=\r\n"
    "Hex=$1F\r\n"
    "\r\n"
    "[ window ]\r\n"
    "PosX=100\r\n"
    "posx=200\r\n"
    "\r\n"
    "[Other]\r\n"
    "Name=some text\r\n"
    "\r\n"
    "[WINDOW]\r\n"
    "PosX=300\r\n"
    "PosY=400\r\n";

struct ReadCase {
    const char* section;
    const char* key;
    int expected;
};

TEST_F(ProfileFile, ReadsByTheProfileRules) {
    const TIniFile ini(Write(kSample));
    // 77 is the default, given for a key that is missing, not found or not an integer.
    const ReadCase cases[] = {
        {"Cheats", "ShowDmgOnHit", 1},
        {"cheats", "SHOWDMGONHIT", 1},      // letter case does not matter
        {"Cheats", "ShowEnemyHpOnHit", 1},  // blanks around name and value
        {"Cheats", "Tabbed", -4},
        {" Cheats ", " Tabbed ", -4},
        {"Cheats", "NoEquals", 77},              // a line without '=' is no key
        {"Cheats", "ShowEnemyHpFracOnHit", 77},  // commented out
        {"Cheats", ";ShowEnemyHpFracOnHit", 77},
        {"Cheats", "NotANumber", 77},
        {"Cheats", "Empty", 77},
        {"Cheats", "Hex", 31},
        {"Cheats", "Orphan", 77},  // before any section: belongs to none
        {"Window", "PosX", 100},   // first of duplicate keys
        {"Window", "PosY", 400},   // found in the second copy of the section
        {"Other", "Name", 77},
        {"Missing", "PosX", 77},
        {"Cheats", "Missing", 77},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(ini.ReadInteger(c.section, c.key, 77), c.expected) << c.section << "/" << c.key;
    // ReadString gives the raw text. An empty value gives "" and not the default.
    EXPECT_EQ(ini.ReadString("other", "name", "-"), "some text");
    EXPECT_EQ(ini.ReadString("Cheats", "Empty", "-"), "");
    EXPECT_EQ(ini.ReadString("Cheats", "Missing", "-"), "-");
}

TEST_F(ProfileFile, AnyLineEndWorks) {
    // LF, CR alone, CRLF, and LF after a UTF-8 byte-order mark. The CR and CRLF texts have no
    // final line end.
    for (const char* text :
         {"[A]\nx=1\ny=2\n", "[A]\rx=1\ry=2", "[A]\r\nx=1\r\ny=2", "\xEF\xBB\xBF[A]\nx=1\ny=2\n"}) {
        const TIniFile ini(Write(text));
        EXPECT_EQ(ini.ReadInteger("A", "x", 0), 1) << text;
        EXPECT_EQ(ini.ReadInteger("A", "y", 0), 2) << text;
    }
}

// With no file, reads give defaults, and writes are held until UpdateFile creates the file. New
// lines take CRLF, since there is no ending to copy.
TEST_F(ProfileFile, MissingFileReadsDefaultsAndIsCreatedOnUpdate) {
    TIniFile ini(Path("new.ini"));
    EXPECT_EQ(ini.ReadInteger("A", "x", 5), 5);
    ini.WriteInteger("A", "x", 1);
    ini.WriteInteger("B", "y", -2);
    ini.WriteInteger("A", "z", 3);
    EXPECT_EQ(ini.ReadInteger("A", "x", 5), 1);
    // Sections come in the order first written: z joins x under [A] though y was written between
    // them, and a blank line separates the sections.
    EXPECT_EQ(Rewrite(ini), "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=-2\r\n");
}

TEST_F(ProfileFile, WritingKeepsEverythingElse) {
    TIniFile ini(Write(kSample));
    ini.WriteInteger("CHEATS", "showdmgonhit", 0);  // in place, keeping the file's spelling
    ini.WriteInteger("Cheats", "NotANumber", 5);
    ini.WriteInteger("window", "PosX", 1);   // the first of the duplicates
    ini.WriteInteger("Window", "PosY", 2);   // where reading finds it
    ini.WriteInteger("Window", "Width", 3);  // new: end of the first copy of the section
    ini.WriteInteger("Cheats", "New", 4);    // new: before the blank line closing the section
    ini.WriteInteger("Added", "K", 6);       // new section at the end
    // PosY=2 replaces the line in the [WINDOW] copy, where reading found it. Width=3 follows
    // posx=200, the last key of the first copy, before that copy's blank line. The Orphan line and
    // the comment lines come back untouched.
    EXPECT_EQ(Rewrite(ini),
              "; settings\r\n"
              "Orphan=9\r\n"
              "[Cheats]\r\n"
              "ShowDmgOnHit=0\r\n"
              "   ShowEnemyHpOnHit   =   1   \r\n"
              "\tTabbed\t=\t-4\t\r\n"
              "NoEquals\r\n"
              ";ShowEnemyHpFracOnHit=1\r\n"
              "NotANumber=5\r\n"
              "Empty=\r\n"
              "Hex=$1F\r\n"
              "New=4\r\n"
              "\r\n"
              "[ window ]\r\n"
              "PosX=1\r\n"
              "posx=200\r\n"
              "Width=3\r\n"
              "\r\n"
              "[Other]\r\n"
              "Name=some text\r\n"
              "\r\n"
              "[WINDOW]\r\n"
              "PosX=300\r\n"
              "PosY=2\r\n"
              "\r\n"
              "[Added]\r\n"
              "K=6\r\n");
    // What was written reads back.
    const TIniFile again(Path());
    EXPECT_EQ(again.ReadInteger("Window", "PosX", 0), 1);
    EXPECT_EQ(again.ReadInteger("Window", "PosY", 0), 2);
    EXPECT_EQ(again.ReadInteger("Window", "Width", 0), 3);
}

// The blank line already ending the file serves as the separator before [B].
TEST_F(ProfileFile, NewSectionAfterAFileEndingInABlankLineGetsNoSecondBlank) {
    TIniFile ini(Write("[A]\nx=1\n\n"));
    ini.WriteInteger("B", "y", 2);
    EXPECT_EQ(Rewrite(ini), "[A]\nx=1\n\n[B]\ny=2\n");
}

// Each line keeps its ending; lines of ours take the file's first one. A second round gives
// the same bytes, so the file does not grow from one close to the next.
struct EndingCase {
    const char* name;
    const char* bytes;
    const char* written;  // after x=2 and [B] y=3
};
// Lets gtest name a failing case instead of printing its bytes.
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

// Joins the fixture with the parameter, so each case gets its own temporary folder.
class ProfileEndings : public ProfileFile, public testing::WithParamInterface<EndingCase> {};

// The second round writes the same values, so it must give the same bytes as the first.
TEST_P(ProfileEndings, AreKeptAndNewLinesTakeTheFilesOwn) {
    TIniFile ini(Write(GetParam().bytes));
    ini.WriteInteger("A", "x", 2);
    ini.WriteInteger("B", "y", 3);
    const std::string once = Rewrite(ini);
    EXPECT_EQ(once, GetParam().written);
    TIniFile again(Path());
    EXPECT_EQ(again.ReadInteger("B", "y", 0), 3);
    again.WriteInteger("A", "x", 2);
    again.WriteInteger("B", "y", 3);
    EXPECT_EQ(Rewrite(again), once);
}

// A file ending without a line end gets one copied from its first line. A one-line file without an
// ending, or an empty file, has none to copy and takes CRLF. In MixedTakesTheFirst, new lines take
// LF from the first line while the existing lines keep CRLF and CR.
INSTANTIATE_TEST_SUITE_P(
    Files, ProfileEndings,
    testing::Values(EndingCase{"Lf", "[A]\nx=1\n", "[A]\nx=2\n\n[B]\ny=3\n"},
                    EndingCase{"CrLf", "[A]\r\nx=1\r\n", "[A]\r\nx=2\r\n\r\n[B]\r\ny=3\r\n"},
                    EndingCase{"Cr", "[A]\rx=1\r", "[A]\rx=2\r\r[B]\ry=3\r"},
                    EndingCase{"MixedTakesTheFirst", "[A]\nx=1\r\n;c\r",
                               "[A]\nx=2\r\n;c\r\n[B]\ny=3\n"},
                    EndingCase{"LastLineWithoutEnding", "[A]\nx=1", "[A]\nx=2\n\n[B]\ny=3\n"},
                    EndingCase{"OneLineWithoutEnding", "[A]", "[A]\r\nx=2\r\n\r\n[B]\r\ny=3\r\n"},
                    EndingCase{"Empty", "", "[A]\r\nx=2\r\n\r\n[B]\r\ny=3\r\n"}),
    [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

// 600,000 blank lines and then the section: the file stays under the cap from one write to the
// next, so the section is read each time and never dropped.
TEST_F(ProfileFile, ALongLfFileKeepsItsSizeAndItsLastSection) {
    // Rewritten with CRLF, these blank lines would make about 1,200,000 bytes, past the
    // 1048576-byte cap named by AWriteThatWouldPassTheCapIsRefused. The next round would then read
    // only the first part and miss [SeedSettings].
    const std::string head(600000, '\n');
    Write(head + "[SeedSettings]\nSeed=42\n");
    for (int round = 0; round < 3; ++round) {
        TIniFile ini(Path());
        // Each round reads what the round before wrote: 42, then 43, then 44.
        ASSERT_EQ(ini.ReadInteger("SeedSettings", "Seed", 12345), 42 + round) << round;
        ini.WriteInteger("SeedSettings", "Seed", 43 + round);
        ini.WriteInteger("SeedSettings", "UseSeed", 1);
        const std::string text = Rewrite(ini);
        const std::string tail =
            "[SeedSettings]\nSeed=" + std::to_string(43 + round) + "\nUseSeed=1\n";
        // Compared whole but not printed: a diff of 600,000 lines would take all the memory.
        EXPECT_EQ(text.size(), head.size() + tail.size()) << round;
        // On failure only 200 bytes are shown, from the first byte that is no line end, which is
        // where the section begins.
        EXPECT_TRUE(text == head + tail)
            << round << ": "
            << text.substr(std::min(text.size(), text.find_first_not_of("\r\n")), 200);
    }
}

// Names that would change the file's line structure are refused with invalid_argument: a bracket
// in a section, a line end, '=' in a key, an empty or blank key, a zero byte, or a leading ';'.
TEST_F(ProfileFile, BadNamesAreRefused) {
    TIniFile ini(Path());
    EXPECT_THROW(ini.WriteInteger("A]", "x", 1), std::invalid_argument);
    EXPECT_THROW(ini.WriteInteger("A\r\nB", "x", 1), std::invalid_argument);
    EXPECT_THROW(ini.WriteInteger("A", "x=y", 1), std::invalid_argument);
    EXPECT_THROW(ini.WriteInteger("A", "", 1), std::invalid_argument);
    EXPECT_THROW(ini.WriteInteger("A", "  ", 1), std::invalid_argument);
    EXPECT_THROW(ini.WriteInteger("A", "x\ny", 1), std::invalid_argument);
    EXPECT_THROW(ini.WriteInteger("A", std::string("x\0y", 3), 1), std::invalid_argument);
    EXPECT_THROW(ini.WriteInteger("A", ";x", 1), std::invalid_argument);
    // Every write was refused, so the update still succeeds and the file holds no bytes.
    EXPECT_EQ(Rewrite(ini), "");
}

// Lines the host does not write come back byte for byte, whatever their encoding; only the
// keys written change.
struct KeepCase {
    const char* name;
    std::string bytes;
    std::string written;  // after [Fixes] FixHabit=1 and [Window] PosX=5
};
// Lets gtest name a failing case instead of printing its bytes.
void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

class ProfileKeeps : public ProfileFile, public testing::WithParamInterface<KeepCase> {};

// After the first round both values must read back, and repeating the same writes must not change
// a byte.
TEST_P(ProfileKeeps, EveryLineTheHostDoesNotWrite) {
    TIniFile ini(Write(GetParam().bytes));
    ini.WriteInteger("Fixes", "FixHabit", 1);
    ini.WriteInteger("Window", "PosX", 5);
    const std::string once = Rewrite(ini);
    EXPECT_EQ(once, GetParam().written);
    TIniFile again(Path());
    EXPECT_EQ(again.ReadInteger("Fixes", "FixHabit", 0), 1);
    EXPECT_EQ(again.ReadInteger("Window", "PosX", 0), 5);
    again.WriteInteger("Fixes", "FixHabit", 1);
    again.WriteInteger("Window", "PosX", 5);
    EXPECT_EQ(Rewrite(again), once);
}

// In Latin1SectionIsAnotherSection the header's extra byte makes it a different name, so a new
// [Fixes] is appended. In NulsAndBinaryBytes, FixHabit goes after "garbage", the last line of
// [Fixes]. In FilesOwnMark the leading mark stays, [Window] is edited in place, and [Fixes] is
// appended with the file's CRLF.
INSTANTIATE_TEST_SUITE_P(
    Files, ProfileKeeps,
    testing::Values(
        KeepCase{"Latin1Comment",
                 "; Einstellungen f\xFCr das Spiel\r\n; my settings\r\n\r\n[Fixes]\r\n"
                 "FixHabit=0\r\n\r\n\r\n[Window]\r\nPosX=1\r\n",
                 "; Einstellungen f\xFCr das Spiel\r\n; my settings\r\n\r\n[Fixes]\r\n"
                 "FixHabit=1\r\n\r\n\r\n[Window]\r\nPosX=5\r\n"},
        KeepCase{"Latin1CommentAndNewSections", "; f\xFCr\n\n; my settings\n\n",
                 "; f\xFCr\n\n; my settings\n\n[Fixes]\nFixHabit=1\n\n[Window]\nPosX=5\n"},
        KeepCase{"Latin1ValueOfAnotherKey", "[Fixes]\nName=M\xFCller\nFixHabit=0\n",
                 "[Fixes]\nName=M\xFCller\nFixHabit=1\n\n[Window]\nPosX=5\n"},
        KeepCase{"Latin1SectionIsAnotherSection", "[Fixes \xE9]\nFixHabit=0\n",
                 "[Fixes \xE9]\nFixHabit=0\n\n[Fixes]\nFixHabit=1\n\n[Window]\nPosX=5\n"},
        KeepCase{"OverlongUtf8", "[Fixes]\n\xC0\xAF junk\nFixHabit=0\n",
                 "[Fixes]\n\xC0\xAF junk\nFixHabit=1\n\n[Window]\nPosX=5\n"},
        KeepCase{"NulsAndBinaryBytes", "\x00\x01\xFF[junk\n[Fixes]\n\xFF\xFE=\x00\ngarbage\n"s,
                 "\x00\x01\xFF[junk\n[Fixes]\n\xFF\xFE=\x00\ngarbage\nFixHabit=1\n"
                 "\n[Window]\nPosX=5\n"s},
        KeepCase{"FilesOwnMark", "\xEF\xBB\xBF; mine\r\n[Window]\r\nPosX=2\r\n",
                 "\xEF\xBB\xBF; mine\r\n[Window]\r\nPosX=5\r\n\r\n[Fixes]\r\nFixHabit=1\r\n"}),
    [](const testing::TestParamInfo<KeepCase>& info) { return std::string(info.param.name); });

TEST_F(ProfileFile, KeysAmongForeignBytesStillRead) {
    // The foreign bytes between the lines do not end the [Fixes] section or hide the [Cheats]
    // section after it.
    const TIniFile ini(Write("; f\xFCr\n[Fixes]\nBad=\xE9\nFixHabit=1\n\xFF\n[Cheats]\nX=2\n"));
    EXPECT_EQ(ini.ReadInteger("Fixes", "FixHabit", 0), 1);
    // Bad's value is no integer, so the default comes back, while ReadString gives its byte
    // unchanged.
    EXPECT_EQ(ini.ReadInteger("Fixes", "Bad", 7), 7);
    EXPECT_EQ(ini.ReadString("Fixes", "Bad", "-"), "\xE9");
    EXPECT_EQ(ini.ReadInteger("Cheats", "X", 0), 2);
}

TEST_F(ProfileFile, RandomBytesNeverBreakReadingOrWriting) {
    // A fixed seed gives the same 50 inputs on every run.
    std::mt19937 gen(7);
    for (int round = 0; round < 50; ++round) {
        std::string bytes(static_cast<std::size_t>(gen() % 4096), '\0');
        // gen() % 15 picks among the 15 bytes before the literal's terminating zero, the embedded
        // \x00 among them.
        for (char& c : bytes) c = "[]=;\r\n\t aZ09\x00\xFF\xC3"[gen() % 15];
        TIniFile ini(Write(bytes));
        ini.ReadInteger("a", "Z", 0);
        ini.WriteInteger("Cheats", "ShowDmgOnHit", 1);
        // A null error pointer is accepted.
        ASSERT_TRUE(ini.UpdateFile(nullptr));
        // Whatever came in, the result reads back what was written.
        EXPECT_EQ(TIniFile(Path()).ReadInteger("Cheats", "ShowDmgOnHit", 0), 1) << round;
    }
}

// Past the cap only the first part is read: writing it back would lose the rest.
struct HugeCase {
    const char* name;
    std::string head;  // what comes first, repeated past the cap
};
// Lets gtest name a failing case instead of printing the long head.
void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }

class ProfileHuge : public ProfileFile, public testing::WithParamInterface<HugeCase> {};

TEST_P(ProfileHuge, IsReadInPartAndNeverWrittenBack) {
    std::string big = "[Window]\r\nPosX=5\r\n";
    while (big.size() <= quorvane::kMaxProfileFileBytes) big += GetParam().head;
    big += "[Late]\r\nKey=1\r\n";  // past the cap: never read
    TIniFile ini(Write(big));
    EXPECT_EQ(ini.ReadInteger("Window", "PosX", 0), 5);
    EXPECT_EQ(ini.ReadInteger("Late", "Key", 0), 0);
    ini.WriteInteger("Window", "PosY", 6);
    std::string error;
    // A file read only in part is never written back. The error gives the reason and the file's
    // name.
    EXPECT_FALSE(ini.UpdateFile(&error));
    EXPECT_NE(error.find("read only in part"), std::string::npos) << error;
    EXPECT_NE(error.find("s.ini"), std::string::npos) << error;
    // The file must be unchanged and no temporary file left in the folder.
    EXPECT_TRUE(Read() == big) << "the file changed";
    EXPECT_EQ(FilesInFolder(), 1u);
}

// Comment lines, blank CRLF lines and key lines all push past the cap.
INSTANTIATE_TEST_SUITE_P(Files, ProfileHuge,
                         testing::Values(HugeCase{"Comments", "; padding padding padding\r\n"},
                                         HugeCase{"BlankCrLfLines", "\r\n"},
                                         HugeCase{"Keys", "k=1\r\n"}),
                         [](const testing::TestParamInfo<HugeCase>& info) {
                             return std::string(info.param.name);
                         });

// A write that would take the file past the cap is refused: it could not be read back whole.
TEST_F(ProfileFile, AWriteThatWouldPassTheCapIsRefused) {
    // The eight bytes "[A]\nx=1\n" after cap - 8 line ends make the file exactly
    // kMaxProfileFileBytes long.
    const std::string text = std::string(quorvane::kMaxProfileFileBytes - 8, '\n') + "[A]\nx=1\n";
    TIniFile ini(Write(text));
    ini.WriteInteger("A", "x", 2);  // the same size
    EXPECT_EQ(Rewrite(ini).size(), text.size());
    // Adding "y=3\n" would make the result 4 bytes past the cap, so this update is refused and the
    // file is left at its old size.
    ini.WriteInteger("A", "y", 3);
    std::string error;
    EXPECT_FALSE(ini.UpdateFile(&error));
    EXPECT_NE(error.find("would be larger than 1048576 bytes"), std::string::npos) << error;
    EXPECT_EQ(Read().size(), text.size());
}

// Exactly at the cap the whole file is read, and it is written back.
TEST_F(ProfileFile, AFileOfTheCapsSizeIsReadWhole) {
    std::string text = "[A]\nx=1\n";
    // 8 bytes, then cap - 16 line ends, then 8 more bytes: exactly the cap, so [B] at the very end
    // is still read.
    text += std::string(quorvane::kMaxProfileFileBytes - text.size() - 8, '\n') + "[B]\ny=1\n";
    ASSERT_EQ(text.size(), quorvane::kMaxProfileFileBytes);
    TIniFile ini(Write(text));
    EXPECT_EQ(ini.ReadInteger("B", "y", 0), 1);
    ini.WriteInteger("B", "y", 2);
    // The '1' of y=1 is the second-to-last byte, so this gives the expected rewritten text.
    text[text.size() - 2] = '2';
    EXPECT_TRUE(Rewrite(ini) == text) << "not written back as it was";
}

TEST_F(ProfileFile, FailedUpdateLeavesTheOldFile) {
    // Longer than 8 bytes, so the new file cannot be written whole under the size limit set below.
    const std::string old = "[A]\r\nx=1\r\n; a comment long enough to pass the limit\r\n";
    TIniFile ini(Write(old));
    ini.WriteInteger("A", "x", 2);
    ini.WriteInteger("B", "y", 3);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ turns a write past RLIMIT_FSIZE into a write error instead of ending the
    // process.
    auto* handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 8;  // the new file cannot be written, even by root
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    // The limits are restored right after the call, before any check can stop the test, so later
    // writes are not cut short.
    const bool ok = ini.UpdateFile(&error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, handler);

    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("s.ini"), std::string::npos) << error;
    // The old file and the folder's single entry must both survive the failed write.
    EXPECT_EQ(Read(), old);
    EXPECT_EQ(FilesInFolder(), 1u);
    // Nothing was lost in memory either: a later attempt writes the edits.
    EXPECT_EQ(Rewrite(ini),
              "[A]\r\nx=2\r\n; a comment long enough to pass the limit\r\n"
              "\r\n[B]\r\ny=3\r\n");
}

TEST_F(ProfileFile, UnwritableFolderFailsAndLeavesTheOldFile) {
    // The superuser ignores folder permissions, so the failure could not happen.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TIniFile ini(Write("[A]\r\nx=1\r\n"));
    ini.WriteInteger("A", "x", 2);
    // Read and exec only: the file can still be read, but nothing can be created in the folder, so
    // the update fails and the old file is left as it was.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    std::string error;
    EXPECT_FALSE(ini.UpdateFile(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Read(), "[A]\r\nx=1\r\n");
}

TEST_F(ProfileFile, UnreadableFileIsNeverReplaced) {
    // A directory in the file's place cannot be read as a file, so reads give defaults and the
    // update must refuse to replace it.
    fs::create_directory(dir_ / "taken.ini");  // exists, cannot be read as a file
    TIniFile ini(Path("taken.ini"));
    EXPECT_EQ(ini.ReadInteger("A", "x", 4), 4);
    ini.WriteInteger("A", "x", 1);
    std::string error;
    EXPECT_FALSE(ini.UpdateFile(&error));
    EXPECT_NE(error.find("taken.ini"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(dir_ / "taken.ini"));
}

// A value in a matching pair of quotes reads without them, as the profile functions read it.
struct QuoteCase {
    const char* name;
    const char* line;  // the key line under [A]
    const char* text;  // what ReadString gives
    int number;        // what ReadInteger gives, 77 being the default
};
// Lets gtest name a failing case instead of printing the line.
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }

class ProfileQuotes : public ProfileFile, public testing::WithParamInterface<QuoteCase> {};

TEST_P(ProfileQuotes, AMatchingPairIsRemovedWhenTheValueIsRead) {
    const QuoteCase& c = GetParam();
    TIniFile ini(Write(std::string("[A]\r\n") + c.line + "\r\n"));
    EXPECT_EQ(ini.ReadString("A", "k", "-"), c.text);
    // ReadInteger parses the text without quotes, so "42" gives 42, but " 42 " with blanks kept
    // inside fails and gives 77.
    EXPECT_EQ(ini.ReadInteger("A", "k", 77), c.number);
    // The file keeps the quotes until the key is written.
    EXPECT_EQ(Rewrite(ini), std::string("[A]\r\n") + c.line + "\r\n");
}

// Blanks outside the quotes go first and blanks inside stay. Quotes are removed only when the same
// kind stands at both ends, and only the outer pair. A lone quote, a mixed pair or one side alone
// leaves the value as written.
INSTANTIATE_TEST_SUITE_P(
    Values, ProfileQuotes,
    testing::Values(QuoteCase{"DoubleQuotes", "k=\"val2\"", "val2", 77},
                    QuoteCase{"SingleQuotes", "k='val2'", "val2", 77},
                    QuoteCase{"QuotedNumber", "k=\"42\"", "42", 42},
                    QuoteCase{"SingleQuotedNumber", "k='-7'", "-7", -7},
                    QuoteCase{"BlanksOutsideGoFirst", "k =  \"42\"  ", "42", 42},
                    QuoteCase{"BlanksInsideStay", "k=\" 42 \"", " 42 ", 77},
                    QuoteCase{"EmptyPair", "k=\"\"", "", 77},
                    QuoteCase{"LoneQuote", "k=\"", "\"", 77},
                    QuoteCase{"MixedPairStays", "k=\"42'", "\"42'", 77},
                    QuoteCase{"OpeningOnly", "k=\"42", "\"42", 77},
                    QuoteCase{"ClosingOnly", "k=42\"", "42\"", 77},
                    QuoteCase{"OnlyTheOuterPair", "k=\"a\"b\"", "a\"b", 77},
                    QuoteCase{"InnerPairStays", "k=\"'1'\"", "'1'", 77},
                    QuoteCase{"QuotedHex", "k='$1F'", "$1F", 31}),
    [](const testing::TestParamInfo<QuoteCase>& info) { return std::string(info.param.name); });

// A byte-order mark at a line's start is no part of a name, and stays where it was: two writes
// give the file's bytes back and the second read sees what the first one did.
struct MarkCase {
    const char* name;
    std::string bytes;
    const char* section;
    const char* key;
    const char* value;  // what both reads give; "-" for missing
};
// Lets gtest name a failing case instead of printing its bytes.
void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class ProfileMarks : public ProfileFile, public testing::WithParamInterface<MarkCase> {};

// Both reads must agree and both rewrites must give the bytes unchanged, so the mark is neither
// dropped nor moved into a name.
TEST_P(ProfileMarks, AMarkAtALineStartIsSkippedAndKept) {
    const MarkCase& c = GetParam();
    TIniFile first(Write(c.bytes));
    EXPECT_EQ(first.ReadString(c.section, c.key, "-"), c.value);
    EXPECT_EQ(Rewrite(first), c.bytes);
    TIniFile second(Path());
    EXPECT_EQ(second.ReadString(c.section, c.key, "-"), c.value);
    EXPECT_EQ(Rewrite(second), c.bytes);
}

// In InsideJunk, A=1 follows a mark but lies under no section, so it is not found. A mark before a
// section header, two marks at the head, or a mark before a key all leave the name readable.
INSTANTIATE_TEST_SUITE_P(
    Files, ProfileMarks,
    testing::Values(
        MarkCase{"InsideJunk",
                 "\0junk\n\xEF\xBB\xBF"
                 "A=1\n"s,
                 "A", "A", "-"},
        MarkCase{"InsideJunkBeforeASection", "\0junk\n\xEF\xBB\xBF[S]\nA=1\n"s, "S", "A", "1"},
        MarkCase{"TwoMarksAtTheHead", "\xEF\xBB\xBF\xEF\xBB\xBF[S]\r\nA=2\r\n", "S", "A", "2"},
        MarkCase{"JoinedFiles", "[S]\r\nA=1\r\n\xEF\xBB\xBF[T]\r\nB=3\r\n", "T", "B", "3"},
        MarkCase{"MarkBeforeAKey",
                 "[S]\r\n\xEF\xBB\xBF"
                 "A=4\r\n",
                 "S", "A", "4"}),
    [](const testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

TEST_F(ProfileFile, BackslashPathsWork) {
    Write("[A]\r\nx=8\r\n");
    // A backslash separates the folder from the name, and the same file is read and then
    // rewritten.
    TIniFile ini(dir_.string() + "\\s.ini");
    EXPECT_EQ(ini.ReadInteger("A", "x", 0), 8);
    ini.WriteInteger("A", "x", 9);
    EXPECT_EQ(Rewrite(ini), "[A]\r\nx=9\r\n");
}

}  // namespace
