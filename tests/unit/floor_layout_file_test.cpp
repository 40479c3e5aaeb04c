// Floor layout files: the name rule, the written text, round trips, fixture files, and the
// refusal of files that are not whole layouts.

#include "floors/core/floor_layout_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/builders.h"

namespace {

namespace fs = std::filesystem;
using floors::Role;
using floors::RoleCell;

// Builds the path from the QUORVANE_FIXTURES root plus "floors/", so every fixture name given here
// is relative to that folder.
std::string Fixture(const std::string& name) {
    return test_support::ReadWholeFile(std::string(QUORVANE_FIXTURES) + "/floors/" + name);
}

// A floor with something in every field.
floors::FloorLayout SampleLayout() {
    floors::FloorLayout l;
    // Every cell starts as "0", so only the cells set below differ from the plain value. Cell 24
    // is then set empty so that an empty room value is covered too.
    for (int i = 0; i < floors::kGridCells; ++i) l.RoomValues[i] = "0";
    for (int c : {33, 34, 35, 36, 25}) l.RoomValues[c] = "1";
    l.RoomValues[37] = "b3-0";
    l.RoomValues[26] = "hide1";
    l.RoomValues[24] = "";
    // Roles sit on cells that hold rooms (37, 25, 26, 34). Challenge on cell 0 checks that the
    // first cell is kept as a role's cell and is not mistaken for "no cell".
    RoleCell(l.Roles, Role::Boss1) = 37;
    RoleCell(l.Roles, Role::Shop) = 25;
    RoleCell(l.Roles, Role::Secret) = 26;
    RoleCell(l.Roles, Role::Miniboss) = 34;
    RoleCell(l.Roles, Role::Challenge) = 0;
    l.Chapter = 3;
    l.Special.Devil = "stan";
    l.Special.IAmError = "";
    l.Special.AngelRoom = true;
    l.Special.XlFloor = false;
    l.Special.AltChapter = true;
    l.Special.AltBoss1 = "1";
    l.Special.AltBoss2 = "0";
    l.Special.BossId1 = "21";
    l.Special.BossId2 = "0";
    return l;
}

// Turns a loaded file back into a FloorLayout so a whole round trip can be compared with one
// equality. Only as many cells as the file held are copied; the rest keep their defaults.
// HasAltBoss has no place here, so tests check it on its own.
floors::FloorLayout FromLoaded(const floors::LoadedFloorLayout& f) {
    floors::FloorLayout l;
    for (std::size_t i = 0; i < f.RoomValues.size(); ++i) l.RoomValues[i] = f.RoomValues[i];
    l.Roles = f.Roles;
    l.Chapter = f.Chapter;
    // Aggregate initialisation fills Special's fields in their declared order, so this list must
    // follow that order exactly; a reordered struct would silently swap fields of the same type.
    l.Special = {f.Devil,    f.IAmError, f.AngelRoom, f.XlFloor, f.AltChapter,
                 f.AltBoss1, f.AltBoss2, f.BossId1,   f.BossId2};
    return l;
}

// --- names ---

struct NameCase {
    const char* name;
    std::string given;
    std::string saved;
};

class FloorLayoutFileNameTest : public ::testing::TestWithParam<NameCase> {};

// Each case is one path: the extension is added unless the last part already ends with it in any
// letter case. A ".tvklvl" in a folder name or before another extension does not count.
TEST_P(FloorLayoutFileNameTest, TheExtensionIsAppendedUnlessItIsThereInAnyCase) {
    EXPECT_EQ(floors::FloorLayoutFileName(GetParam().given), GetParam().saved);
}

// The lambda names each instance after its NameCase name, so a failure reads as
// Names/FloorLayoutFileNameTest.Upper and the like.
INSTANTIATE_TEST_SUITE_P(
    Names, FloorLayoutFileNameTest,
    ::testing::Values(
        NameCase{"Bare", "/t/level", "/t/level.tvklvl"},
        NameCase{"Lower", "/t/level.tvklvl", "/t/level.tvklvl"},
        NameCase{"Upper", "/t/level.TVKLVL", "/t/level.TVKLVL"},
        NameCase{"Mixed", "/t/level.TvKlVl", "/t/level.TvKlVl"},
        NameCase{"OtherExtension", "/t/level.xml", "/t/level.xml.tvklvl"},
        NameCase{"ExtensionInTheMiddle", "/t/level.tvklvl.bak", "/t/level.tvklvl.bak.tvklvl"},
        NameCase{"DotInTheFolder", "/t/a.tvklvl/level", "/t/a.tvklvl/level.tvklvl"},
        NameCase{"BackslashFolder", "C:\\a.tvklvl\\level", "C:\\a.tvklvl\\level.tvklvl"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- writing ---

TEST(FloorLayoutText, IsTheFixtureByteForByte) {
    const std::string text = floors::FloorLayoutText(SampleLayout());
    EXPECT_EQ(text, Fixture("sample.tvklvl"));
    // rfind with start 0 is a starts-with check. It fixes the header separately from the byte
    // comparison above: CRLF line ends, tab indents, xmlns="0" and chapter="3" on the rooms
    // element, with cell 0 written first.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<floor xmlns=\"0\">\r\n"
                         "\t<rooms chapter=\"3\">\r\n\t\t<room value=\"0\"/>\r\n",
                         0),
              0u);
}

TEST(FloorLayoutText, EmptyBossFieldsAreWrittenAsZero) {
    floors::FloorLayout l;
    // Empty boss fields are written as "0", while an empty devil field stays an empty attribute.
    // The two checks show the difference.
    l.Special.AltBoss1 = l.Special.AltBoss2 = l.Special.BossId1 = l.Special.BossId2 = "";
    const std::string text = floors::FloorLayoutText(l);
    for (const char* e : {"altboss1", "altboss2", "bossid1", "bossid2"})
        EXPECT_NE(text.find(std::string("\t\t<") + e + " value=\"0\"/>\r\n"), std::string::npos)
            << e;
    EXPECT_NE(text.find("\t\t<devil value=\"\"/>\r\n"), std::string::npos);
}

TEST(FloorLayoutText, TextsAreEscapedAndCharactersXmlCannotCarryAreRefused) {
    floors::FloorLayout l;
    // Tab, CR and LF must become numeric references. Under XML attribute-value normalisation,
    // literal ones would read back as spaces, and the round trip would lose them.
    l.RoomValues[0] = "a\"<&>\tb\r\nc";
    EXPECT_NE(
        floors::FloorLayoutText(l).find("<room value=\"a&quot;&lt;&amp;&gt;&#9;b&#13;&#10;c\"/>"),
        std::string::npos);
    // Byte 0x02 is a control character that XML 1.0 cannot carry even as a reference, so writing
    // must throw instead of producing a file that cannot be read.
    l.RoomValues[5] = "bad\x02";
    EXPECT_THROW(floors::FloorLayoutText(l), floors::FloorLayoutError);
}

class FloorLayoutFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "floorlayout.XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer in place and creates the folder. Each test
        // gets a fresh folder, and TearDown removes it with everything in it.
        dir_ = ::mkdtemp(t.data());
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string Read(const std::string& name) const {
        return test_support::ReadWholeFile(Path(name));
    }
    void Write(const std::string& name, const std::string& bytes) const {
        // Binary mode keeps the bytes exactly as given. The temporary stream is closed at the end
        // of the statement, so the file is complete before any later read.
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    fs::path dir_;
};

TEST_F(FloorLayoutFiles, AFailedWriteLeavesTheOldFileAsItWas) {
    Write("a.tvklvl", "old contents");
    floors::FloorLayout bad;
    // A 0x01 byte cannot be written, so the write fails after "old contents" is already on disk.
    // That old file must survive unchanged.
    bad.Special.Devil = "\x01";
    EXPECT_THROW(floors::WriteFloorLayoutFile(Path("a.tvklvl"), bad), floors::FloorLayoutError);
    EXPECT_EQ(Read("a.tvklvl"), "old contents");
    fs::create_directory(Path("folder.tvklvl"));
    try {
        floors::WriteFloorLayoutFile(Path("folder.tvklvl"), SampleLayout());
        ADD_FAILURE() << "a folder was written over";
    } catch (const floors::FloorLayoutError& e) {
        // Writing onto a folder must be refused, and the message must name the path.
        EXPECT_NE(std::string(e.what()).find("folder.tvklvl"), std::string::npos) << e.what();
    }
    floors::WriteFloorLayoutFile(Path("a.tvklvl"), SampleLayout());
    EXPECT_EQ(Read("a.tvklvl"), Fixture("sample.tvklvl"));
    // After one failed write, one refused folder and one good write, only the two names may
    // remain. Any helper file left by a write would show up here.
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_TRUE(entry.path().filename() == "a.tvklvl" ||
                    entry.path().filename() == "folder.tvklvl")
            << "left behind: " << entry.path();
}

// --- reading ---

TEST_F(FloorLayoutFiles, WhatIsWrittenReadsBack) {
    floors::FloorLayout l = SampleLayout();
    // Escapes, non-ASCII bytes, a value of only spaces and an ampersand in the error room must all
    // come back byte for byte.
    l.RoomValues[1] = "a\"<&>\tb\r\nc \xC3\xA9";
    l.RoomValues[2] = "  ";
    l.Special.IAmError = "e&1";
    floors::WriteFloorLayoutFile(Path("r.tvklvl"), l);
    const auto loaded = floors::ReadFloorLayoutFile(Path("r.tvklvl"));
    ASSERT_TRUE(loaded);
    // The writer always puts out the four boss fields, so a file it wrote reads back with
    // HasAltBoss set.
    EXPECT_TRUE(loaded->HasAltBoss);
    ASSERT_EQ(loaded->RoomValues.size(), 80u);
    EXPECT_EQ(FromLoaded(*loaded), l);
}

// What the editor holds, the file carries: room values at their bound read back whole, one
// byte more is refused with the reason.
TEST_F(FloorLayoutFiles, RoomValuesAtTheirBoundReadBackWholeAndPastItAreRefused) {
    floors::FloorLayout l = SampleLayout();
    // The error text below gives the bound as 256, so atBound is 256 bytes, and each of the three
    // texts sits exactly at it.
    const std::string atBound(floors::kMaxRoomValueBytes, 'r');
    l.RoomValues[5] = atBound;
    l.Special.Devil = atBound;
    l.Special.IAmError = atBound;
    floors::WriteFloorLayoutFile(Path("bound.tvklvl"), l);
    const auto loaded = floors::ReadFloorLayoutFile(Path("bound.tvklvl"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(FromLoaded(*loaded), l);

    // Now 257 bytes. The write itself still succeeds, so only the reader enforces the bound, and
    // its message must give both lengths.
    l.RoomValues[5] += 'r';
    floors::WriteFloorLayoutFile(Path("past.tvklvl"), l);
    try {
        floors::ReadFloorLayoutFile(Path("past.tvklvl"));
        ADD_FAILURE() << "accepted";
    } catch (const floors::FloorLayoutError& e) {
        EXPECT_NE(std::string(e.what()).find("is 257 bytes long; a room value is at most 256"),
                  std::string::npos)
            << e.what();
    }
}

TEST(FloorLayoutRead, TheFixtureReads) {
    // The second argument is only the name used in error messages; no file is opened.
    const auto f = floors::ReadFloorLayoutText(Fixture("sample.tvklvl"), "sample.tvklvl");
    ASSERT_TRUE(f);
    EXPECT_EQ(FromLoaded(*f), SampleLayout());
}

TEST(FloorLayoutRead, AFileWithoutTheBossFieldsSaysSo) {
    // The old format has no boss fields. HasAltBoss is false, but chapter, devil, flags and roles
    // must still be read.
    const auto f = floors::ReadFloorLayoutText(Fixture("old_format.tvklvl"), "old_format.tvklvl");
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->HasAltBoss);
    EXPECT_EQ(f->Chapter, 2);
    EXPECT_EQ(f->Devil, "stan");
    EXPECT_TRUE(f->XlFloor);
    EXPECT_FALSE(f->AngelRoom);
    EXPECT_EQ(RoleCell(f->Roles, Role::Boss2), 36);
}

TEST(FloorLayoutRead, NamespacesByteOrderMarksAndLineEndsDoNotMatter) {
    std::string plain = Fixture("sample.tvklvl");
    const auto expected = floors::ReadFloorLayoutText(plain, "sample");
    ASSERT_TRUE(expected);
    const std::string variants[] = {
        "\xEF\xBB\xBF" + plain,
        [&] {
            std::string s = plain;
            // The replaced text is 10 bytes: a space, xmlns, the equals sign and "0" with its
            // quotes.
            s.replace(s.find(" xmlns=\"0\""), 10, "");
            return s;
        }(),
        [&] {
            std::string s;
            for (char c : plain)
                if (c != '\r') s += c;
            return s;
        }(),
        [&] {
            std::string s = plain;
            // The count is the index of "?>" plus 4, which covers the "?>" and the CRLF after it.
            // The whole declaration line goes, since it starts at 0.
            s.replace(s.find("<?xml"), s.find("?>") + 4, "");
            return s;
        }(),
    };
    for (const std::string& v : variants) {
        const auto f = floors::ReadFloorLayoutText(v, "variant");
        ASSERT_TRUE(f) << v.substr(0, 80);
        EXPECT_EQ(FromLoaded(*f), FromLoaded(*expected));
    }
}

TEST(FloorLayoutRead, FewerRoomsThanEightyAreTheCellsFromTheFirst) {
    // This is a minimal file with no declaration, no whitespace and no boss fields. Only two rooms
    // are given, and they fill cells 0 and 1.
    const std::string text =
        "<floor><rooms chapter=\"1\"><room value=\"5\"/><room value=\"\"/></rooms>"
        "<specialrooms><miniboss value=\"-1\"/><boss1 value=\"-1\"/><boss2 value=\"-1\"/>"
        "<item1 value=\"-1\"/><item2 value=\"-1\"/><shop value=\"-1\"/><challenge value=\"-1\"/>"
        "<bosschallenge value=\"-1\"/><sacrifice value=\"-1\"/><curse value=\"-1\"/>"
        "<arcade value=\"-1\"/><library value=\"-1\"/><secret value=\"0\"/>"
        "<topsecret value=\"79\"/><devil value=\"\"/><iamerror value=\"\"/>"
        "<devisangel value=\"TRUE\"/><xlfloor value=\"true\"/></specialrooms></floor>";
    const auto f = floors::ReadFloorLayoutText(text, "short");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->RoomValues, (std::vector<std::string>{"5", ""}));
    // "TRUE" leaves AngelRoom unset because only lowercase "true" sets a flag. Secret and
    // TopSecret sit on cells 0 and 79, the first and last.
    EXPECT_FALSE(f->AngelRoom) << "only \"true\" ticks a box";
    EXPECT_TRUE(f->XlFloor);
    EXPECT_EQ(RoleCell(f->Roles, Role::Secret), 0);
    EXPECT_EQ(RoleCell(f->Roles, Role::TopSecret), 79);
}

TEST(FloorLayoutRead, AnotherRootIsIgnored) {
    // Another root gives an empty result rather than an error. "<Floor/>" shows that the root name
    // must match in letter case.
    for (const char* text : {"<level/>", "<floors><rooms/></floors>", "<Floor/>"})
        EXPECT_FALSE(floors::ReadFloorLayoutText(text, "x")) << text;
}

// Bad files: each a change of the sample that must be refused with a message naming the file.
struct BadCase {
    const char* name;
    // Maps the sample text to the bad text that the case must see refused.
    std::function<std::string(std::string)> change;
};

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    const std::size_t at = s.find(from);
    // A pattern that is not found yields a marker instead of the unchanged text. Each test asserts
    // the marker is absent, so a fixture change cannot let a case pass on a file that was never
    // altered.
    if (at == std::string::npos) return "(pattern not found: " + from + ")";
    return s.replace(at, from.size(), to);
}

std::string RoomElements(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "<room value=\"1\"/>";
    return out;
}

// A role's value as the file holds it: any whole number is the role's cell, on the grid or
// off it; anything else refuses the file.
struct RoleCase {
    const char* name;
    const char* text;
    std::optional<std::int32_t> cell;  // none: refused
};

class FloorLayoutRoleValue : public ::testing::TestWithParam<RoleCase> {};

TEST_P(FloorLayoutRoleValue, IsReadAsAWholeNumberOrRefused) {
    const RoleCase& c = GetParam();
    const std::string text = Replace(Fixture("sample.tvklvl"), "<shop value=\"25\"",
                                     "<shop value=\"" + std::string(c.text) + "\"");
    // Guards against the fixture no longer holding shop on cell 25.
    ASSERT_EQ(text.find("(pattern not found"), std::string::npos);
    if (!c.cell) {
        try {
            floors::ReadFloorLayoutText(text, "/t/roles.tvklvl");
            ADD_FAILURE() << "accepted";
        } catch (const floors::FloorLayoutError& e) {
            EXPECT_NE(std::string(e.what()).find("/t/roles.tvklvl"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("is not a whole number"), std::string::npos)
                << e.what();
        }
        return;
    }
    const auto f = floors::ReadFloorLayoutText(text, "/t/roles.tvklvl");
    ASSERT_TRUE(f);
    EXPECT_EQ(RoleCell(f->Roles, Role::Shop), *c.cell);
    // Boss1 still on 37 shows that changing the shop value left the rest of the file as it was
    // read.
    EXPECT_EQ(RoleCell(f->Roles, Role::Boss1), 37) << "the other roles as the file holds them";
}

// Cases: a leading "+" is accepted, and "$55" is hexadecimal, 5*16+5 = 85. A leading blank, a
// decimal point, and anything past the int32 range are refused.
INSTANTIATE_TEST_SUITE_P(
    Roles, FloorLayoutRoleValue,
    ::testing::Values(
        RoleCase{"None", "-1", -1}, RoleCase{"FirstCell", "0", 0}, RoleCase{"LastCell", "79", 79},
        RoleCase{"PastTheGrid", "80", 80}, RoleCase{"ShopAt85", "85", 85},
        RoleCase{"MinusFive", "-5", -5}, RoleCase{"DevilRoom", "166", 166},
        RoleCase{"Plus", "+7", 7}, RoleCase{"Hexadecimal", "$55", 85},
        RoleCase{"Largest", "2147483647", 2147483647},
        RoleCase{"Smallest", "-2147483648", -2147483647 - 1},
        RoleCase{"PointZero", "3.0", std::nullopt}, RoleCase{"Fraction", "3.5", std::nullopt},
        RoleCase{"Letters", "x", std::nullopt}, RoleCase{"Empty", "", std::nullopt},
        RoleCase{"Blank", " 3", std::nullopt}, RoleCase{"TooLarge", "2147483648", std::nullopt},
        RoleCase{"MinusOnly", "-", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FloorLayoutFiles, RolesOffTheGridAreSavedAndLoadAgain) {
    floors::FloorLayout l = SampleLayout();
    // Cells past the grid (85, 166) and below it (-5) are no error. The writer saves them as they
    // are, and the reader gives them back.
    RoleCell(l.Roles, Role::Shop) = 85;
    RoleCell(l.Roles, Role::Curse) = -5;
    RoleCell(l.Roles, Role::Library) = 166;
    floors::WriteFloorLayoutFile(Path("off.tvklvl"), l);
    const auto loaded = floors::ReadFloorLayoutFile(Path("off.tvklvl"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(FromLoaded(*loaded), l);
}

class BadFloorLayout : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFloorLayout, IsRefusedWithAMessageNamingTheFile) {
    const std::string text = GetParam().change(Fixture("sample.tvklvl"));
    ASSERT_EQ(text.find("(pattern not found"), std::string::npos) << text;
    try {
        const auto f = floors::ReadFloorLayoutText(text, "/tmp/bad name.tvklvl");
        // ReadFloorLayoutText returns an empty result without throwing when the root is not floor.
        // The message tells that outcome apart from a plain acceptance.
        ADD_FAILURE() << "accepted" << (f ? "" : " as another root");
    } catch (const floors::FloorLayoutError& e) {
        // The path contains a space and a folder, so the message must carry the whole name as
        // given.
        EXPECT_NE(std::string(e.what()).find("/tmp/bad name.tvklvl"), std::string::npos)
            << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFloorLayout,
    ::testing::Values(
        BadCase{"Empty", [](std::string) { return std::string(); }},
        BadCase{"NotXml", [](std::string) { return std::string("floor, rooms: 1, 2, 3"); }},
        BadCase{"TruncatedInTheRooms", [](std::string s) { return s.substr(0, s.size() / 3); }},
        BadCase{"TruncatedAtTheEnd", [](std::string s) { return s.substr(0, s.size() - 10); }},
        BadCase{"BareAmpersand", [](std::string s) { return Replace(s, "stan", "a&b"); }},
        BadCase{"TwoRoots", [](std::string s) { return s + "<floor/>"; }},
        BadCase{"MoreThanEightyRooms",
                [](std::string s) { return Replace(s, "\t</rooms>", RoomElements(1) + "</rooms>"); }},
        BadCase{"HugeRoomCount",
                [](std::string s) {
                    // 20000 extra rooms checks that a large count is refused like a single extra
                    // room past the 80 cells.
                    return Replace(s, "\t</rooms>", RoomElements(20000) + "</rooms>");
                }},
        BadCase{"DuplicateRole",
                [](std::string s) {
                    // A role or devil element appearing twice refuses the file; the later one does
                    // not silently win.
                    return Replace(s, "\t</specialrooms>", "<shop value=\"3\"/></specialrooms>");
                }},
        BadCase{"DuplicateDevil",
                [](std::string s) {
                    return Replace(s, "\t</specialrooms>", "<devil value=\"x\"/></specialrooms>");
                }},
        BadCase{"MissingRole",
                [](std::string s) { return Replace(s, "<curse value=\"-1\"/>", ""); }},
        BadCase{"MissingXlFloor",
                [](std::string s) { return Replace(s, "<xlfloor value=\"false\"/>", ""); }},
        BadCase{"BossFieldsInPart",
                [](std::string s) { return Replace(s, "<bossid2 value=\"0\"/>", ""); }},
        BadCase{"RoomWithoutValue",
                [](std::string s) { return Replace(s, "<room value=\"b3-0\"/>", "<room/>"); }},
        // A room value longer than the editor and the movie's values take.
        BadCase{"RoomValuePastTheBound",
                [](std::string s) {
                    return Replace(s, "value=\"b3-0\"",
                                   "value=\"" + std::string(floors::kMaxRoomValueBytes + 1, 'r') +
                                       "\"");
                }},
        BadCase{"DevilValuePastTheBound",
                [](std::string s) {
                    return Replace(s, "value=\"stan\"",
                                   "value=\"" + std::string(floors::kMaxRoomValueBytes + 1, 's') +
                                       "\"");
                }},
        BadCase{"ErrorRoomValuePastTheBound",
                [](std::string s) {
                    return Replace(s, "<iamerror value=\"\"/>",
                                   "<iamerror value=\"" +
                                       std::string(floors::kMaxRoomValueBytes + 1, 'e') + "\"/>");
                }},
        BadCase{"RoleWithoutValue",
                [](std::string s) { return Replace(s, "<shop value=\"25\"/>", "<shop/>"); }},
        BadCase{"ForeignElementAmongRooms",
                [](std::string s) { return Replace(s, "<room value=\"b3-0\"/>", "<door value=\"1\"/>"); }},
        BadCase{"TextAmongRooms",
                [](std::string s) { return Replace(s, "<room value=\"b3-0\"/>", "b3-0"); }},
        BadCase{"ChapterNotANumber",
                [](std::string s) { return Replace(s, "chapter=\"3\"", "chapter=\"three\""); }},
        BadCase{"ChapterMissing", [](std::string s) { return Replace(s, " chapter=\"3\"", ""); }},
        BadCase{"ChapterTooLarge",
                [](std::string s) { return Replace(s, "chapter=\"3\"", "chapter=\"99999999999\""); }},
        BadCase{"NoSpecialRooms",
                [](std::string s) {
                    const std::size_t a = s.find("\t<specialrooms>");
                    // "</specialrooms>" is 15 bytes, and 2 more take in its CRLF. The erase runs
                    // from the tab before the opening tag through the end of that line.
                    const std::size_t b = s.find("</specialrooms>") + 17;
                    return s.erase(a, b - a);
                }},
        BadCase{"RoomsNotFirst",
                [](std::string s) { return Replace(s, "<floor xmlns=\"0\">", "<floor xmlns=\"0\"><note/>"); }},
        BadCase{"ExternalEntity",
                [](std::string s) {
                    // The DOCTYPE declares an external entity and the devil value uses it. The
                    // file must be refused rather than read with that entity expanded.
                    return Replace(Replace(s, "<floor ",
                                           "<!DOCTYPE floor [<!ENTITY x SYSTEM \"/etc/passwd\">]><floor "),
                                   "value=\"stan\"", "value=\"&x;\"");
                }},
        BadCase{"DeepNesting",
                [](std::string s) {
                    std::string deep;
                    // 5000 levels of unknown elements inside specialrooms. Only the refusal and
                    // its message naming the file are checked, not which rule refuses it.
                    for (int i = 0; i < 5000; ++i) deep += "<d>";
                    for (int i = 0; i < 5000; ++i) deep += "</d>";
                    return Replace(s, "\t</specialrooms>", deep + "</specialrooms>");
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FloorLayoutFiles, MissingOrOversizedFilesAreRefused) {
    EXPECT_THROW(floors::ReadFloorLayoutFile(Path("none.tvklvl")), floors::FloorLayoutError);
    // One byte past kMaxFloorLayoutBytes, all spaces, must be refused. A missing file and a folder
    // named like a layout are refused with the same error type.
    Write("big.tvklvl", std::string(floors::kMaxFloorLayoutBytes + 1, ' '));
    EXPECT_THROW(floors::ReadFloorLayoutFile(Path("big.tvklvl")), floors::FloorLayoutError);
    fs::create_directory(Path("dir.tvklvl"));
    EXPECT_THROW(floors::ReadFloorLayoutFile(Path("dir.tvklvl")), floors::FloorLayoutError);
}

}  // namespace
