// The floor editor's rules and the call texts of the floor tools.

#include "floors/core/floor_edits.h"

#include <gtest/gtest.h>

#include <string>

#include "floors/core/boss_table.h"

namespace {

using floors::Role;
using floors::RoleCell;

// --- room types and ApplyRoomEdit ---

TEST(RoomTypes, SixteenItemsInTwoColumnsWithTheirRoles) {
    // The table has sixteen entries. Entries 0 "Normal" and 15 "Null" have a Role that tests
    // false, which means no role. Entries 9, 11 and 14 carry the Challenge, Miniboss and Sacrifice
    // roles.
    ASSERT_EQ(floors::kRoomTypeItems.size(), 16u);
    EXPECT_STREQ(floors::kRoomTypeItems[0].Caption, "Normal");
    EXPECT_FALSE(floors::kRoomTypeItems[0].Role);
    EXPECT_STREQ(floors::kRoomTypeItems[9].Caption, "Challenge Room");
    EXPECT_EQ(floors::kRoomTypeItems[9].Role, Role::Challenge);
    EXPECT_STREQ(floors::kRoomTypeItems[11].Caption, "Mini Boss Room");
    EXPECT_EQ(floors::kRoomTypeItems[11].Role, Role::Miniboss);
    EXPECT_STREQ(floors::kRoomTypeItems[14].Caption, "Sacrifice Room");
    EXPECT_EQ(floors::kRoomTypeItems[14].Role, Role::Sacrifice);
    EXPECT_STREQ(floors::kRoomTypeItems[15].Caption, "Null");
    EXPECT_FALSE(floors::kRoomTypeItems[15].Role);
}

TEST(RoomTypes, ACellShowsItsFirstRoleItem) {
    // NoRoles puts no role on cell 12, so the cell shows item 0. A role cell of -1 means the role
    // is unset. Asking about cell -1 must also give 0 and must not match those unset roles.
    floors::RoomRoles roles = floors::NoRoles();
    EXPECT_EQ(floors::RoleItemOfCell(roles, 12), 0);
    EXPECT_EQ(floors::RoleItemOfCell(roles, -1), 0) << "a role of -1 is no cell";
    // Roles are stacked on cell 12 in order of falling item number: 14, 11, 5, then 1. Each new
    // role must change the item shown, so the lowest-numbered matching item wins.
    RoleCell(roles, Role::Sacrifice) = 12;
    EXPECT_EQ(floors::RoleItemOfCell(roles, 12), 14);
    RoleCell(roles, Role::Miniboss) = 12;
    EXPECT_EQ(floors::RoleItemOfCell(roles, 12), 11);
    RoleCell(roles, Role::Shop) = 12;
    EXPECT_EQ(floors::RoleItemOfCell(roles, 12), 5);
    RoleCell(roles, Role::Boss1) = 12;
    EXPECT_EQ(floors::RoleItemOfCell(roles, 12), 1);
}

class ApplyRoomEditTest : public ::testing::Test {
  protected:
    // Every cell holds "1". Boss1 and Miniboss share cell 38, Shop is on 15 and BossChallenge is
    // on 44. Tests that need one room to carry two roles use this fixture.
    ApplyRoomEditTest() {
        for (int i = 0; i < floors::kGridCells; ++i) floor.RoomValues[i] = "1";
        floor.HasRoomValues = true;
        RoleCell(floor.RoomRoles, Role::Boss1) = 38;
        RoleCell(floor.RoomRoles, Role::Shop) = 15;
        RoleCell(floor.RoomRoles, Role::BossChallenge) = 44;
        RoleCell(floor.RoomRoles, Role::Miniboss) = 38;
    }
    floors::FloorSnapshot floor;
};

TEST_F(ApplyRoomEditTest, NothingHappensWithoutAGridCell) {
    const floors::FloorSnapshot before = floor;
    // None of -1, 80, 166 or 169 is a grid cell, because the grid runs from 0 to kGridCells - 1.
    // For each one the edit returns false and leaves both values and roles exactly as they were.
    for (int selected : {-1, 80, 166, 169}) {
        EXPECT_FALSE(floors::ApplyRoomEdit(floor, selected, "x", 5, true));
        EXPECT_EQ(floor.RoomValues, before.RoomValues);
        EXPECT_EQ(floor.RoomRoles, before.RoomRoles);
    }
}

TEST_F(ApplyRoomEditTest, TheValueGoesInUnchangedAndTheCellTakesTheChosenRole) {
    // The arguments are the cell, the value text, the chosen item and the Mini Boss box. Item 1 is
    // Boss1, as RoleItemOfCell showed. The value is stored byte for byte with its spaces. Boss1
    // leaves cell 38 for 12.
    ASSERT_TRUE(floors::ApplyRoomEdit(floor, 12, " b3-0 ", 1, false));
    EXPECT_EQ(floor.RoomValues[12], " b3-0 ");
    EXPECT_EQ(RoleCell(floor.RoomRoles, Role::Boss1), 12) << "the role moves to the new cell";
    EXPECT_EQ(RoleCell(floor.RoomRoles, Role::Miniboss), 38) << "other cells keep theirs";
}

TEST_F(ApplyRoomEditTest, EveryRoleOfTheCellIsTakenAwayFirst) {
    // Choosing item 0 (Normal) on cell 38 clears both Boss1 and Miniboss from it and adds no role.
    // Shop on cell 15 is untouched.
    ASSERT_TRUE(floors::ApplyRoomEdit(floor, 38, "1", 0, false));
    EXPECT_EQ(RoleCell(floor.RoomRoles, Role::Boss1), -1);
    EXPECT_EQ(RoleCell(floor.RoomRoles, Role::Miniboss), -1);
    EXPECT_EQ(RoleCell(floor.RoomRoles, Role::Shop), 15);
}

TEST_F(ApplyRoomEditTest, AFloorHasOneChallengeRoomOfEitherKind) {
    // Item 9 gives Challenge and item 10 gives BossChallenge. Setting either one clears the other
    // kind, even when it sits on another cell: here BossChallenge on 44 becomes -1.
    ASSERT_TRUE(floors::ApplyRoomEdit(floor, 20, "1", 9, false));
    EXPECT_EQ(RoleCell(floor.RoomRoles, Role::Challenge), 20);
    EXPECT_EQ(RoleCell(floor.RoomRoles, Role::BossChallenge), -1);
    ASSERT_TRUE(floors::ApplyRoomEdit(floor, 21, "1", 10, false));
    EXPECT_EQ(RoleCell(floor.RoomRoles, Role::Challenge), -1);
    EXPECT_EQ(RoleCell(floor.RoomRoles, Role::BossChallenge), 21);
}

TEST_F(ApplyRoomEditTest, TheMiniBossBoxAddsTheMiniBossRoleBesideTheChosenOne) {
    // With the box ticked, cell 15 keeps Shop (item 5) and also gains Miniboss. It still shows
    // item 5, because item 5 is lower than Miniboss's item 11.
    ASSERT_TRUE(floors::ApplyRoomEdit(floor, 15, "1", 5, true));
    EXPECT_EQ(RoleCell(floor.RoomRoles, Role::Shop), 15);
    EXPECT_EQ(RoleCell(floor.RoomRoles, Role::Miniboss), 15);
    EXPECT_EQ(floors::RoleItemOfCell(floor.RoomRoles, 15), 5);
}

TEST_F(ApplyRoomEditTest, NullSetsNoRole) {
    // Item 15 (Null) only removes roles: Shop leaves cell 15 and nothing replaces it. The value
    // "0" is still stored.
    ASSERT_TRUE(floors::ApplyRoomEdit(floor, 15, "0", 15, false));
    EXPECT_EQ(RoleCell(floor.RoomRoles, Role::Shop), -1);
    EXPECT_EQ(floors::RoleItemOfCell(floor.RoomRoles, 15), 0);
}

// --- call texts ---

TEST(FloorCalls, TeleportTexts) {
    // Each teleport call wraps one number argument in an invoke element with returntype xml. Cell
    // 166 is accepted here even though ApplyRoomEdit rejects it.
    EXPECT_EQ(floors::RoomTeleportCall(35),
              "<invoke name=\"externalCallBackRoomTeleport\" "
              "returntype=\"xml\"><arguments><number>35</number></arguments></invoke>");
    EXPECT_EQ(floors::RoomTeleportCall(166),
              "<invoke name=\"externalCallBackRoomTeleport\" "
              "returntype=\"xml\"><arguments><number>166</number></arguments></invoke>");
    EXPECT_EQ(floors::FloorTeleportCall(0),
              "<invoke name=\"externalCallBackFloorTeleport\" "
              "returntype=\"xml\"><arguments><number>0</number></arguments></invoke>");
}

// position is the floor number shown to the user. index and heaven are the values the call must
// send.
struct FloorCase {
    int position;
    int index;
    bool heaven;
};

class FloorTeleportTest : public ::testing::TestWithParam<FloorCase> {};

TEST_P(FloorTeleportTest, FloorNumbersGoOutAsIndexes) {
    const floors::FloorTeleport t = floors::FloorTeleportOf(GetParam().position);
    EXPECT_EQ(t.Index, GetParam().index);
    EXPECT_EQ(t.Heaven, GetParam().heaven);
}

// Floors 1 to 9 go out as position - 1. Floor 10 also goes out as index 8 with Heaven set, so it
// is told apart from floor 9 only by the flag. Floor 11 goes out as 10. Each case is named FloorN.
INSTANTIATE_TEST_SUITE_P(Floors, FloorTeleportTest,
                         ::testing::Values(FloorCase{1, 0, false}, FloorCase{2, 1, false},
                                           FloorCase{9, 8, false}, FloorCase{10, 8, true},
                                           FloorCase{11, 10, false}),
                         [](const auto& info) {
                             return "Floor" + std::to_string(info.param.position);
                         });

struct ValueCase {
    const char* name;
    std::string value;
    std::string content;  // of the room's property
};

class RoomValueTest : public ::testing::TestWithParam<ValueCase> {};

// Returns the text between cell's opening property tag and the next closing tag. It returns
// "(missing)" when the tag is absent. The quote and bracket in the tag keep id 7 from matching id
// 70.
std::string RoomProperty(const std::string& call, int cell) {
    const std::string open = "<property id=\"" + std::to_string(cell) + "\">";
    const std::size_t at = call.find(open);
    if (at == std::string::npos) return "(missing)";
    const std::size_t from = at + open.size();
    return call.substr(from, call.find("</property>", from) - from);
}

TEST_P(RoomValueTest, DigitsAndPointsAreNumbersAnythingElseAStringEscaped) {
    floors::FloorLayout layout;
    // Only cell 7 is set; every other cell keeps the layout's default.
    layout.RoomValues[7] = GetParam().value;
    const std::string call = floors::FloorLayoutCall(layout);
    EXPECT_EQ(RoomProperty(call, 7), GetParam().content);
}

// A value becomes a number only when it is made of digits and points alone. That includes "" and
// "..", which go out as numbers unchecked. A minus sign, a letter or a blank makes it a string.
// Strings have <, > and & escaped, so an existing "&amp;" is escaped again, while UTF-8 letters
// pass through.
INSTANTIATE_TEST_SUITE_P(
    Values, RoomValueTest,
    ::testing::Values(
        ValueCase{"Whole", "12", "<number>12</number>"},
        ValueCase{"Fraction", "1.5", "<number>1.5</number>"},
        ValueCase{"Empty", "", "<number></number>"},
        ValueCase{"Points", "..", "<number>..</number>"},
        ValueCase{"Negative", "-1", "<string>-1</string>"},
        ValueCase{"Secret", "hide2", "<string>hide2</string>"},
        ValueCase{"BossCode", "b3-0", "<string>b3-0</string>"},
        ValueCase{"Blank", "1 ", "<string>1 </string>"},
        ValueCase{"Markup", "</string><true/>", "<string>&lt;/string&gt;&lt;true/&gt;</string>"},
        ValueCase{"Ampersand", "a&amp;b", "<string>a&amp;amp;b</string>"},
        ValueCase{"Unicode", "\xC3\xA9t\xC3\xA9", "<string>\xC3\xA9t\xC3\xA9</string>"}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected call is 80 room properties followed by 23 special slots. The role cells go in fixed
// slots: Boss1 2, Item1 4, Miniboss 9, Shop 11, Secret 12, Challenge 14. An unset role goes out as
// undefined. Devil is escaped, and the empty IAmError stays an empty string. Slot 15 is false
// because a plain Challenge is set, and 16 is AngelRoom. Empty AltBoss2 and BossId2 go out as 0.
TEST(FloorCalls, TheWholeFloorCall) {
    floors::FloorLayout layout;
    for (int i = 0; i < floors::kGridCells; ++i) layout.RoomValues[i] = i == 35 ? "1" : "0";
    layout.RoomValues[26] = "hide1";
    floors::RoomRoles& r = layout.Roles;
    RoleCell(r, Role::Boss1) = 38;
    RoleCell(r, Role::Item1) = 32;
    RoleCell(r, Role::Shop) = 15;
    RoleCell(r, Role::Secret) = 26;
    RoleCell(r, Role::Miniboss) = 0;
    RoleCell(r, Role::Challenge) = 44;
    layout.Special.Devil = "d&1";
    layout.Special.IAmError = "";
    layout.Special.AngelRoom = true;
    layout.Special.AltBoss1 = "1";
    layout.Special.AltBoss2 = "";
    layout.Special.BossId1 = "19";
    layout.Special.BossId2 = "";

    std::string rooms = "<array>";
    for (int i = 0; i < 80; ++i) {
        const std::string v = i == 26 ? "<string>hide1</string>"
                                      : "<number>" + std::string(i == 35 ? "1" : "0") + "</number>";
        rooms += "<property id=\"" + std::to_string(i) + "\">" + v + "</property>";
    }
    rooms += "</array>";
    const std::string special =
        "<array>"
        "<property id=\"0\"><string>d&amp;1</string></property>"
        "<property id=\"1\"><string></string></property>"
        "<property id=\"2\"><number>38</number></property>"
        "<property id=\"3\"><undefined/></property>"
        "<property id=\"4\"><number>32</number></property>"
        "<property id=\"5\"><undefined/></property>"
        "<property id=\"6\"><undefined/></property>"
        "<property id=\"7\"><undefined/></property>"
        "<property id=\"8\"><undefined/></property>"
        "<property id=\"9\"><number>0</number></property>"
        "<property id=\"10\"><undefined/></property>"
        "<property id=\"11\"><number>15</number></property>"
        "<property id=\"12\"><number>26</number></property>"
        "<property id=\"13\"><undefined/></property>"
        "<property id=\"14\"><number>44</number></property>"
        "<property id=\"15\"><false/></property>"
        "<property id=\"16\"><true/></property>"
        "<property id=\"17\"><false/></property>"
        "<property id=\"18\"><number>0</number></property>"
        "<property id=\"19\"><number>1</number></property>"
        "<property id=\"20\"><number>0</number></property>"
        "<property id=\"21\"><number>19</number></property>"
        "<property id=\"22\"><number>0</number></property>"
        "</array>";
    EXPECT_EQ(floors::FloorLayoutCall(layout),
              "<invoke name=\"externalCallBackSetFloorLayout\" returntype=\"xml\"><arguments>" +
                  rooms + special + "</arguments></invoke>");
}

// Jumps past the first "</array>", which is 8 characters, so the search starts in the special
// array. Without this, RoomProperty would return the room property with the same id.
std::string SpecialProperty(const std::string& call, int id) {
    const std::size_t second = call.find("</array><array>");
    if (second == std::string::npos) return "(no special array)";
    return RoomProperty(call.substr(second + 8), id);
}

// Here both challenge roles are set directly, which skips ApplyRoomEdit's one-challenge rule. Slot
// 14 sends BossChallenge's cell until a plain Challenge is set; then the Challenge cell wins and
// slot 15 turns false. Slot 15 is true with no challenge room at all.
TEST(FloorCalls, BossChallengeAndItsFlag) {
    floors::FloorLayout layout;
    EXPECT_EQ(SpecialProperty(floors::FloorLayoutCall(layout), 14), "<undefined/>");
    EXPECT_EQ(SpecialProperty(floors::FloorLayoutCall(layout), 15), "<true/>")
        << "no challenge room counts as a boss challenge";
    RoleCell(layout.Roles, Role::BossChallenge) = 21;
    EXPECT_EQ(SpecialProperty(floors::FloorLayoutCall(layout), 14), "<number>21</number>");
    EXPECT_EQ(SpecialProperty(floors::FloorLayoutCall(layout), 15), "<true/>");
    RoleCell(layout.Roles, Role::Challenge) = 0;
    EXPECT_EQ(SpecialProperty(floors::FloorLayoutCall(layout), 14), "<number>0</number>");
    EXPECT_EQ(SpecialProperty(floors::FloorLayoutCall(layout), 15), "<false/>");
}

// AltChapter sends 9 in slot 18, where false sent 0. XlFloor sends true in slot 17 and swaps the
// boss ids: "5" and "19" go out as 19 in slot 21 and 5 in slot 22.
TEST(FloorCalls, AltChapterIsNineOrZeroAndAnXlFloorSwapsTheBossNumbers) {
    floors::FloorLayout layout;
    layout.Special.BossId1 = "5";
    layout.Special.BossId2 = "19";
    layout.Special.AltChapter = true;
    layout.Special.XlFloor = true;
    const std::string call = floors::FloorLayoutCall(layout);
    EXPECT_EQ(SpecialProperty(call, 18), "<number>9</number>");
    EXPECT_EQ(SpecialProperty(call, 17), "<true/>");
    EXPECT_EQ(SpecialProperty(call, 21), "<number>19</number>");
    EXPECT_EQ(SpecialProperty(call, 22), "<number>5</number>");
}

// Number slots are escaped as well. Markup put into AltBoss1 therefore stays text inside its
// number element and cannot close it early.
TEST(FloorCalls, NumberFieldsAreEscapedSoTheCallStaysWellFormed) {
    floors::FloorLayout layout;
    layout.Special.AltBoss1 = "1</number><true/>";
    layout.Special.IAmError = "<x>";
    const std::string call = floors::FloorLayoutCall(layout);
    EXPECT_EQ(SpecialProperty(call, 19), "<number>1&lt;/number&gt;&lt;true/&gt;</number>");
    EXPECT_EQ(SpecialProperty(call, 1), "<string>&lt;x&gt;</string>");
}

TEST(FloorCalls, ATextXmlCannotCarryIsRefusedBeforeAnythingIsSent) {
    // Each text holds a control byte or a byte sequence that XML text cannot carry. The call must
    // throw FloorCallError, and build no string, whether the text sits in a room value, a string
    // slot or a number slot.
    const char* const bad[] = {"a\x01", "\x1F", "a\xFF", "\xEF\xBF\xBE", "\xC0\xAF"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        floors::FloorLayout room;
        room.RoomValues[3] = text;
        EXPECT_THROW(floors::FloorLayoutCall(room), floors::FloorCallError);
        floors::FloorLayout devil;
        devil.Special.Devil = text;
        EXPECT_THROW(floors::FloorLayoutCall(devil), floors::FloorCallError);
        floors::FloorLayout boss;
        boss.Special.BossId2 = text;
        EXPECT_THROW(floors::FloorLayoutCall(boss), floors::FloorCallError);
    }
    floors::FloorLayout fine;
    // Tab, carriage return and line feed are XML whitespace, so they pass unchanged.
    fine.RoomValues[3] = "tab\there\r\nline";
    EXPECT_NO_THROW(floors::FloorLayoutCall(fine));
}

// --- boss table ---

TEST(BossTable, FortyTwoRowsInIdOrder) {
    // Ids are the strings "1" to "42" in row order, so a boss's row is its id minus 1. Row 18
    // (Gish) has id 19.
    for (int i = 0; i < floors::kBossCount; ++i)
        EXPECT_EQ(floors::BossTable[i].Id, std::to_string(i + 1));
    EXPECT_STREQ(floors::BossTable[0].Name, "Monstro");
    EXPECT_STREQ(floors::BossTable[18].Name, "Gish");
    EXPECT_STREQ(floors::BossTable[18].Code, "b5-0");
    EXPECT_EQ(floors::AltBossByRow[18], 1);
    EXPECT_STREQ(floors::BossTable[26].Name, "The Carrion Queen");
    EXPECT_EQ(floors::AltBossByRow[26], 2);
    EXPECT_STREQ(floors::BossTable[39].Name, "???");
    EXPECT_STREQ(floors::BossTable[41].Code, "b41-0");
    // Bosses that share a room are told apart by their ID and alternative value.
    for (auto [a, b] : {std::pair{5, 19}, {3, 21}, {17, 20}, {11, 38}, {8, 25}, {41, 42}})
        EXPECT_STREQ(floors::BossTable[a - 1].Code, floors::BossTable[b - 1].Code) << a;
    // The entries of AltBossByRow seen here are 1 and 2. Their sum over all rows must be 17.
    int alternatives = 0;
    for (int v : floors::AltBossByRow) alternatives += v;
    EXPECT_EQ(alternatives, 17);
}

}  // namespace
