/*
 * Tests the settings table and how settings are read from and written to an INI profile through
 * TIniFile. ReadSettings turns the file into a SettingValues array with one slot per table entry,
 * falling back to each entry's default and bringing values into their field's range. WriteSettings
 * puts values into the TIniFile in memory, where ReadString already sees them, and UpdateFile then
 * writes the result to disk. The SettingsFile tests each get their own temporary folder holding
 * one QVSettings.ini, with helpers to write raw bytes and read them back. The table tests check
 * that keys are unique, that sections form runs, and the order Loaded applies settings in.
 */
#include "shell/core/settings_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/builders.h"

namespace shell {
// Lets gtest print a MenuCheck by its item name when a holder comparison fails; it sits in shell
// so argument-dependent lookup finds it.
void PrintTo(const MenuCheck& m, std::ostream* os) { *os << m.item; }
}  // namespace shell

namespace fs = std::filesystem;
using namespace quorvane;
using namespace shell;
using ::testing::ElementsAreArray;

namespace {

class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in the buffer with a unique suffix and creates that folder,
        // so each test starts in an empty folder.
        std::string t = (fs::temp_directory_path() / "settings.XXXXXX").string();
        dir_ = ::mkdtemp(t.data());
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path() const { return (dir_ / "QVSettings.ini").string(); }
    // The bytes are written as given, with no line-end translation, and the path is returned so a
    // TIniFile can be built on it in one expression.
    std::string Write(const std::string& bytes) const {
        std::ofstream(Path(), std::ios::binary) << bytes;
        return Path();
    }
    std::string Read() const { return test_support::ReadWholeFile(Path()); }

    static SettingValues Defaults() {
        SettingValues v{};
        for (std::size_t i = 0; i < kSettingCount; ++i) v[i] = kSettings[i].def;
        return v;
    }
    // A key missing from the table fails the test but still yields index 0, so the test goes on
    // without indexing past the array.
    static std::size_t Index(const char* key) {
        const auto i = FindSetting(key);
        EXPECT_TRUE(i.has_value()) << key;
        return i.value_or(0);
    }

    fs::path dir_;
};

// A new file: each section once, in the table's order, its keys at their defaults, CR LF line
// ends and one empty line between sections.
TEST_F(SettingsFile, NewFileGetsAllKeysInTableOrder) {
    // The file does not exist yet, so ReadSettings yields the defaults and writing them back
    // creates the whole file.
    TIniFile ini(Path());
    WriteSettings(ini, ReadSettings(ini));
    std::string error;
    ASSERT_TRUE(ini.UpdateFile(&error)) << error;
    std::string expected;
    // The expected text comes from the table: a header at each change of section, preceded by one
    // blank CR LF line except before the first, then key=default lines.
    const char* section = nullptr;
    for (const SettingKey& s : kSettings) {
        if (!section || std::string_view(section) != s.section) {
            if (section) expected += "\r\n";
            section = s.section;
            expected += "[" + std::string(section) + "]\r\n";
        }
        expected += std::string(s.key) + "=" + std::to_string(s.def) + "\r\n";
    }
    EXPECT_EQ(Read(), expected);
}

TEST_F(SettingsFile, MissingFileReadsTheDefaults) {
    const SettingValues v = ReadSettings(TIniFile(Path()));
    EXPECT_EQ(v, Defaults());
    EXPECT_EQ(v[Index("Seed")], 12345);
    EXPECT_EQ(v[Index("ShowChallangeWarning")], 1);
    EXPECT_EQ(v[Index("GifRecAnimDelay")], 0);
    EXPECT_EQ(v[Index("GifRecCompLev")], 3);
    EXPECT_EQ(v[Index("GifRecRecordDelay")], 33);
    EXPECT_EQ(v[Index("PosX")], kNoWindowBound);
}

struct ValueCase {
    const char* line;  // in its section
    const char* section;
    const char* key;
    int read;
};

TEST_F(SettingsFile, ValuesReadReadyToApply) {
    // Options read as 1 for any non-zero integer. Ranged values are clamped: GifRecCompLev to
    // 0..9, GifRecRecordDelay to 5..10000, and GifRecAnimDelay to no less than 0. Seed is taken as
    // it is, and window bounds are clamped to plus or minus 32767. Text that is no integer,
    // including 12.5, gives the default.
    const ValueCase cases[] = {
        {"FixHabit=1", "Fixes", "FixHabit", 1},
        {"FixHabit=7", "Fixes", "FixHabit", 1},  // any non-zero value is on
        {"FixHabit=-1", "Fixes", "FixHabit", 1},
        {"FixHabit=yes", "Fixes", "FixHabit", 0},  // not an integer: the default
        {"ShowChallangeWarning=0", "Challenge", "ShowChallangeWarning", 0},
        {"ShowChallangeWarning=x", "Challenge", "ShowChallangeWarning", 1},
        {"GifRecCompLev=15", "Record", "GifRecCompLev", 9},  // the field's range
        {"GifRecCompLev=-2", "Record", "GifRecCompLev", 0},
        {"GifRecRecordDelay=1", "Record", "GifRecRecordDelay", 5},
        {"GifRecRecordDelay=20000", "Record", "GifRecRecordDelay", 10000},
        {"GifRecAnimDelay=-3", "Record", "GifRecAnimDelay", 0},
        {"GifRecAnimDelay=250", "Record", "GifRecAnimDelay", 250},
        {"Seed=-5", "SeedSettings", "Seed", -5},  // no range
        {"Seed=2147483647", "SeedSettings", "Seed", 2147483647},
        {"Seed=12.5", "SeedSettings", "Seed", 12345},
        {"PosX=0", "Window", "PosX", 0},
        {"Width=-20000", "Window", "Width", -20000},
        // Window bounds at the ends of the integer range come into the window's range.
        {"PosY=2147483647", "Window", "PosY", 32767},
        {"PosX=-2147483648", "Window", "PosX", -32767},
        {"Width=-2147483648", "Window", "Width", -32767},
        {"Height=2147483647", "Window", "Height", 32767},
        {"Height=-10000", "Window", "Height", kNoWindowBound},  // never saved: stays so
        {"UseWindowRenderingMode=1", "Window", "UseWindowRenderingMode", 0},  // FormCreate's
    };
    // Each case writes one section with one line and no line end after it, so a final line without
    // CR LF must also be read.
    for (const ValueCase& c : cases) {
        const SettingValues v =
            ReadSettings(TIniFile(Write("[" + std::string(c.section) + "]\r\n" + c.line)));
        EXPECT_EQ(v[Index(c.key)], c.read) << c.line;
    }
}

// ReadSetting reads one entry by its index and returns the stored 7 as it is, whereas ReadSettings
// leaves this key at 0.
TEST_F(SettingsFile, FormCreateReadsTheRenderingModeAlone) {
    Write("[Window]\r\nUseWindowRenderingMode=7\r\n");
    EXPECT_EQ(ReadSetting(TIniFile(Path()), Index("UseWindowRenderingMode")), 7);
}

// Section and key names match regardless of case and of surrounding spaces or tabs, and values are
// trimmed. The first Seed, 42, wins over the later 99, yet ReSeedOnDie is still found in the
// repeated section.
TEST_F(SettingsFile, LookupIgnoresCaseBlanksAndLaterDuplicates) {
    Write(
        " [ seedsettings ] \r\n  SEED =  42 \r\nuseseed\t=\t1\r\n"
        "[SeedSettings]\r\nSeed=99\r\nReSeedOnDie=1\r\n");
    const SettingValues v = ReadSettings(TIniFile(Path()));
    EXPECT_EQ(v[Index("Seed")], 42);
    EXPECT_EQ(v[Index("UseSeed")], 1);
    EXPECT_EQ(v[Index("ReSeedOnDie")], 1);
}

// The lines of a text as CR, LF and CR LF end them.
std::vector<std::string> LinesOf(const std::string& text) {
    // A CR directly followed by LF ends one line, not two; a final line end adds no empty line,
    // and trailing text without one is kept, so a, CR LF, b, CR, c gives a, b and c.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

TEST_F(SettingsFile, JunkFileReadsDefaultsAndKeepsEveryLine) {
    std::string junk(4096, '\0');
    // 131 is odd, so each run of 256 bytes holds every byte value once, including NUL, CR, LF, '['
    // and '='.
    for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 131) % 256);
    Write(junk);
    TIniFile ini(Path());
    EXPECT_EQ(ReadSettings(ini), Defaults());
    WriteSettings(ini, Defaults());
    ASSERT_TRUE(ini.UpdateFile(nullptr));
    TIniFile again(Path());
    EXPECT_EQ(ReadSettings(again), Defaults());
    // The junk is the user's: every line of it comes back as it was, in its order, among the
    // host's.
    const std::vector<std::string> was = LinesOf(junk);
    // A greedy in-order match: found advances only when the next junk line appears, so it reaches
    // the full count only if every junk line survives in its order, with the host's lines allowed
    // in between.
    std::size_t found = 0;
    for (const std::string& line : LinesOf(Read()))
        if (found < was.size() && line == was[found]) ++found;
    EXPECT_EQ(found, was.size());
}

TEST_F(SettingsFile, HugeFileReadsItsFirstValuesAndIsNotWrittenBack) {
    // Seed comes first so it lies within what is read; small sections are added until the file
    // passes kMaxProfileFileBytes by 1000 bytes.
    std::string big = "[SeedSettings]\r\nSeed=77\r\n";
    while (big.size() < kMaxProfileFileBytes + 1000) big += "[Noise]\r\nk=1\r\n";
    Write(big);
    TIniFile ini(Path());
    EXPECT_EQ(ReadSettings(ini)[Index("Seed")], 77);
    WriteSettings(ini, Defaults());
    // UpdateFile refuses to write a file over the limit; EXPECT_TRUE on == keeps a failure from
    // printing both large strings.
    EXPECT_FALSE(ini.UpdateFile(nullptr));
    EXPECT_TRUE(Read() == big) << "the file changed";
}

// Changed keys are rewritten where they stand, and table keys the file lacks are added after the
// section's existing lines, as FixExplosive after Extra. The comment and the foreign section keep
// their place, and rfind from position 0 checks only the prefix.
TEST_F(SettingsFile, RewriteKeepsOtherSectionsAndComments) {
    Write("; my notes\r\n[Mine]\r\nColour=3\r\n\r\n[Fixes]\r\nFixHabit=1\r\nExtra=5\r\n");
    TIniFile ini(Path());
    SettingValues v = ReadSettings(ini);
    v[Index("FixHabit")] = 0;
    v[Index("Seed")] = 42;
    WriteSettings(ini, v);
    ASSERT_TRUE(ini.UpdateFile(nullptr));
    const std::string text = Read();
    EXPECT_EQ(
        text.rfind("; my notes\r\n[Mine]\r\nColour=3\r\n\r\n[Fixes]\r\nFixHabit=0\r\nExtra=5\r\n"
                   "FixExplosive=0\r\n",
                   0),
        0u)
        << text;
    const TIniFile back(Path());
    EXPECT_EQ(back.ReadInteger("Mine", "Colour", 0), 3);
    // SeedSettings was not in the file before, so this Seed comes from a section the rewrite
    // added.
    EXPECT_EQ(back.ReadInteger("SeedSettings", "Seed", 0), 42);
}

// Writes reach the in-memory TIniFile before any UpdateFile. Options store any non-zero value as
// 1, so 5 and -3 both become 1, while values are written as given.
TEST_F(SettingsFile, WritingStoresOptionsAsOneOrZeroAndValuesAsTheyAre) {
    TIniFile ini(Path());
    SettingValues v = Defaults();
    v[Index("FixHabit")] = 5;
    v[Index("ShowChallangeWarning")] = 0;
    v[Index("Use2ndSave")] = -3;
    v[Index("Seed")] = -77;
    v[Index("PosX")] = 0;
    v[Index("GifRecCompLev")] = 9;
    WriteSettings(ini, v);
    EXPECT_EQ(ini.ReadString("Fixes", "FixHabit", ""), "1");
    EXPECT_EQ(ini.ReadString("Challenge", "ShowChallangeWarning", ""), "0");
    EXPECT_EQ(ini.ReadString("Internals", "Use2ndSave", ""), "1");
    EXPECT_EQ(ini.ReadString("SeedSettings", "Seed", ""), "-77");
    EXPECT_EQ(ini.ReadString("Window", "PosX", ""), "0");
    EXPECT_EQ(ini.ReadString("Record", "GifRecCompLev", ""), "9");
}

TEST_F(SettingsFile, WrittenValuesReadBack) {
    SettingValues v{};
    // Options alternate 0 and 1 by index, and other entries get 1000 + i already clamped, so the
    // clamp on reading changes nothing and the whole array must come back equal.
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        const SettingKey& s = kSettings[i];
        v[i] =
            IsOption(s.how) ? static_cast<int>(i % 2) : ClampSetting(s, 1000 + static_cast<int>(i));
    }
    v[Index("UseWindowRenderingMode")] = 0;  // not read at Loaded
    {
        TIniFile ini(Path());
        WriteSettings(ini, v);
        ASSERT_TRUE(ini.UpdateFile(nullptr));
    }
    EXPECT_EQ(ReadSettings(TIniFile(Path())), v);
}

// FindSetting returns an entry's table index and matches with case, so seed is not found even
// though lookup inside a file ignores case.
TEST(SettingsTable, HoldsEachKeyOnceAndEachSectionInOneRun) {
    std::set<std::string> keys;
    std::vector<std::string> sections;
    for (const SettingKey& s : kSettings) {
        // A repeated key would let FindSetting reach only one of its entries.
        EXPECT_TRUE(keys.insert(s.key).second) << s.key << " twice";
        if (sections.empty() || sections.back() != s.section) {
            // Each section is one run of the table, so a new file gets each section once.
            EXPECT_EQ(std::ranges::count(sections, s.section), 0) << s.section << " split";
            sections.push_back(s.section);
        }
        EXPECT_EQ(FindSetting(s.key), static_cast<std::size_t>(&s - kSettings.data())) << s.key;
    }
    EXPECT_EQ(FindSetting("seed"), std::nullopt);
    EXPECT_EQ(FindSetting("Nope"), std::nullopt);
}

// kApplyOrder lists table indices; the first 16 entries restore by unchecking and then clicking
// their menu item, and position 22, Enable1, calls its handler without a sender.
TEST(SettingsTable, LoadedAppliesInItsOwnOrder) {
    std::vector<Holder> holders;
    for (const std::size_t i : kApplyOrder) holders.push_back(kSettings[i].holder);
    EXPECT_THAT(holders, ElementsAreArray<Holder>({MenuCheck{"ShowDamageOnHit1"},
                                                   MenuCheck{"ShowEnemyHPOnHit1"},
                                                   MenuCheck{"ShowEnemyHPNumbersOnHit1"},
                                                   MenuCheck{"FixExplosiveDiharrea1"},
                                                   MenuCheck{"FixChallangeRoomFlySpawn1"},
                                                   MenuCheck{"FixTheHabit1"},
                                                   MenuCheck{"BlackBackground1"},
                                                   MenuCheck{"DoubleBuffering1"},
                                                   MenuCheck{"NewSecretMapGenAlgorithm1"},
                                                   MenuCheck{"FixTelepillsCanTeleportToDevilRoom1"},
                                                   MenuCheck{"FixItemDescription1"},
                                                   MenuCheck{"ShowItems1"},
                                                   MenuCheck{"EnableXBoxControlelr1"},
                                                   MenuCheck{"EnableVibration1"},
                                                   MenuCheck{"MaintainRatio1"},
                                                   MenuCheck{"VectorResize1"},
                                                   WindowBound::Left,
                                                   WindowBound::Top,
                                                   WindowBound::Width,
                                                   WindowBound::Height,
                                                   MenuCheck{"EnableSeededRandom1"},
                                                   MenuCheck{"NewSeedEachRun1"},
                                                   MenuCheck{"Enable1"},
                                                   &CurrentSeed,
                                                   &ShowChallangeWarning,
                                                   RecordingField::CSpinEdit1,
                                                   RecordingField::CSpinEdit2,
                                                   RecordingField::CSpinEdit3}));
    for (std::size_t k = 0; k < 16; ++k)
        EXPECT_EQ(kSettings[kApplyOrder[k]].how, Restore::UncheckThenClick) << k;
    EXPECT_EQ(kSettings[kApplyOrder[22]].how, Restore::UncheckThenHandlerNoSender);
}

}  // namespace
