// What a challenge shows in the windows it reaches: the cheats window's cheat tree, pill lists
// and stat up-downs, and the "Startup Items" dialog's rows; also the dialog's checked and random
// starting items. Each operation is driven directly, without the main window's commands.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "base/random_streams.h"
#include "cheats/cheats_window.h"
#include "cheats/core/challenge.h"
#include "items/core/item_table.h"
#include "items/startup_items.h"
#include "platform/vcl/list_view.h"
#include "platform/vcl/tree_view.h"
#include "platform/vcl/up_down.h"
#include "support/fake_movie_memory.h"
#include "support/recording_driver.h"

using namespace cheats;

using namespace items;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Offsets in the fake movie memory where SetUp places each cheat's search bytes. They lie 0x100
// apart, so no three-byte pattern overlaps another and each can be read back on its own.
constexpr std::size_t kGodMode = 0x100, kTwoValues = 0x200, kSpeedHack = 0x300;

// Three cheats whose switch-on bytes differ from their search bytes only in the third byte. God
// Mode has one edit, Two Values has two and Speed Hack has none. The last two sit inside the
// "Combat" group, which gives the tree a node with that title that is not a cheat.
const char* const kCheats = R"(<cheats>
  <CHEAT><NAME>God Mode</NAME><SEARCH>11 22 33</SEARCH><ENABLED>11 22 34</ENABLED>
    <DISABLED>11 22 33</DISABLED>
    <EDIT title="Amount" default="5"><TARGET affect="0" startat="2" type="UI8"/></EDIT></CHEAT>
  <GROUP title="Combat"/>
  <CHEAT><NAME>Two Values</NAME><SEARCH>44 55 66</SEARCH><ENABLED>44 55 67</ENABLED>
    <DISABLED>44 55 66</DISABLED>
    <EDIT title="A" default="10"><TARGET affect="0" startat="2" type="UI8"/></EDIT>
    <EDIT title="B" default="20"><TARGET affect="0" startat="2" type="UI8"/></EDIT></CHEAT>
  <CHEAT><NAME>Speed Hack</NAME><SEARCH>77 88 99</SEARCH><ENABLED>77 88 9A</ENABLED>
    <DISABLED>77 88 99</DISABLED></CHEAT>
  <ENDGROUP/>
</cheats>)";

// The three cheat names in file order. On() looks only at these nodes, so the "Combat" group node
// is never counted as on.
const std::vector<std::string> kLeaves = {"God Mode", "Two Values", "Speed Hack"};

// Gathers each edit's Value in edit order, so a cheat's values compare with a plain vector; a
// cheat with no edits, such as Speed Hack, gives an empty one.
std::vector<double> Values(const CHEAT& c) {
    std::vector<double> v;
    for (const EDITCT& e : c.Edits) v.push_back(e.Value);
    return v;
}

// Runs in a fresh working directory, where the window reads its cheat files.
class InTempDir : public ::testing::Test {
  protected:
    // The assertion stops SetUp before the working directory changes if the temporary directory
    // could not be made. After the change, relative paths such as "Cheats/test.xml" land inside it
    // until TearDown.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        oldDir_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path().toStdString());
    }
    // Runs before the members are destroyed, so the old directory is back in force by the time
    // dir_ removes the temporary one.
    void TearDown() override { std::filesystem::current_path(oldDir_); }

    // Records the message boxes shown; the cheats fixture asserts it is still empty once the
    // window is built.
    RecordingDriver driver_;

  private:
    QTemporaryDir dir_;
    std::filesystem::path oldDir_;
};

class ChallengeCheatsViewTest : public InTempDir {
  protected:
    // The cheat file and the memory patterns must exist before TForm5 is constructed, since the
    // map holds all three cheats straight after construction. ControlKeyDown is replaced by a
    // function that always answers false, so no test sees a held Control key.
    void SetUp() override {
        InTempDir::SetUp();
        std::filesystem::create_directories("Cheats");
        std::ofstream("Cheats/test.xml") << kCheats;
        memory_.Put(kGodMode, {0x11, 0x22, 0x33});
        memory_.Put(kTwoValues, {0x44, 0x55, 0x66});
        memory_.Put(kSpeedHack, {0x77, 0x88, 0x99});
        form_ = std::make_unique<TForm5>(nullptr, map_, memory_);
        form_->ControlKeyDown = [] { return false; };
        // Three entries, one per cheat; the group title gets none.
        ASSERT_EQ(map_.size(), 3u);
        ASSERT_THAT(driver_.boxes, IsEmpty());
    }
    void TearDown() override {
        // The window goes first, while the working directory is still the temporary one it was
        // built in.
        form_.reset();
        InTempDir::TearDown();
    }

    // Returns the first node whose text equals the name exactly; on no match it records a failure
    // and returns nullptr.
    vcl::TTreeNode* Node(const std::string& name) {
        for (vcl::TTreeNode* n : form_->TreeView1->Nodes())
            if (n->Text().toStdString() == name) return n;
        ADD_FAILURE() << "no node " << name;
        return nullptr;
    }
    // The leaves shown as on.
    std::set<std::string> On() {
        // State index 2 is read as "on"; any other index counts as off.
        std::set<std::string> on;
        for (const std::string& name : kLeaves)
            if (Node(name)->StateIndex() == 2) on.insert(name);
        return on;
    }
    // The first pattern byte each cheat's switch changes: on bytes, or off bytes.
    std::set<std::string> PatchedInMemory() const {
        // Reads byte 2 of each pattern, the only byte where Enabled and Disabled differ: God Mode
        // shows 0x33 when off and 0x34 when on.
        std::set<std::string> on;
        if (memory_.At(kGodMode + 2, 1)[0] == 0x34) on.insert("God Mode");
        if (memory_.At(kTwoValues + 2, 1)[0] == 0x67) on.insert("Two Values");
        if (memory_.At(kSpeedHack + 2, 1)[0] == 0x9A) on.insert("Speed Hack");
        return on;
    }

    FakeMovieMemory memory_;
    CheatMapType map_;
    std::unique_ptr<TForm5> form_;
};

// Matching is exact and case-sensitive. A group title, an unknown name and the empty string switch
// nothing on, and the group node's state never moves.
TEST_F(ChallengeCheatsViewTest, SwitchOnCheatTakesOnlyALeafWithTheExactName) {
    struct Case {
        std::string name;
        std::set<std::string> on;
    };
    const Case cases[] = {
        {"God Mode", {"God Mode"}},
        {"Speed Hack", {"Speed Hack"}},
        {"god mode", {}},     // case counts
        {"God Mode ", {}},    // so does a trailing blank
        {"Combat", {}},       // a group title is no cheat
        {"Not Defined", {}},  // not in the tree
        {"", {}},
    };
    // Taken once, before any case, so every case checks the group node against the same starting
    // state.
    const int groupState = Node("Combat")->StateIndex();
    for (const Case& c : cases) {
        // Every case starts with all cheats off, so one case's switch cannot show up in the next.
        form_->SwitchOffAllCheats();
        form_->SwitchOnCheat(c.name);
        EXPECT_EQ(On(), c.on) << c.name;
        EXPECT_EQ(PatchedInMemory(), c.on) << c.name;
        EXPECT_EQ(Node("Combat")->StateIndex(), groupState) << c.name;
    }
}

TEST_F(ChallengeCheatsViewTest, SwitchOffAllCheatsSwitchesOffEveryCheatThatIsOn) {
    const std::vector<std::vector<std::string>> before = {
        {}, {"Two Values"}, {"God Mode", "Speed Hack"}, kLeaves};
    for (const auto& names : before) {
        for (const std::string& name : names) form_->SwitchOnCheat(name);
        // Makes sure the named cheats really went on before the switch-off is judged.
        ASSERT_EQ(On().size(), names.size());
        form_->SwitchOffAllCheats();
        EXPECT_THAT(On(), IsEmpty()) << names.size();
        EXPECT_THAT(PatchedInMemory(), IsEmpty()) << names.size();
        // The map's Active flag is cleared too, not only the tree's state.
        for (const std::string& name : kLeaves) EXPECT_FALSE(map_.at(name).Active) << name;
    }
    // After the last round the whole God Mode pattern is back to its search bytes 11 22 33.
    EXPECT_EQ(memory_.At(kGodMode, 3), (ByteString{0x11, 0x22, 0x33}));
}

// The challenge's values form one flat list, read in order across the listed names. Each known
// cheat takes as many values as it has edits, and an unknown name takes none. Once the list runs
// out, the remaining edits keep their values: in "values run out", Two Values takes 9 and keeps
// 20, and God Mode keeps 5. Speed Hack, switched on by hand, ends off unless it is listed.
TEST_F(ChallengeCheatsViewTest, ShowChallengeCheatsGivesEachListedCheatTheNextValues) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<double> values;
        std::set<std::string> on;
        std::vector<double> godMode, twoValues;
    };
    const Case cases[] = {
        {"both in order",
         {"God Mode", "Two Values"},
         {7, 1, 2},
         {"God Mode", "Two Values"},
         {7},
         {1, 2}},
        {"a name no cheat has takes no value",
         {"Not Defined", "God Mode"},
         {8},
         {"God Mode"},
         {8},
         {10, 20}},
        {"a cheat with no values takes none",
         {"Speed Hack", "Two Values"},
         {3, 4},
         {"Speed Hack", "Two Values"},
         {5},
         {3, 4}},
        {"values run out",
         {"Two Values", "God Mode"},
         {9},
         {"Two Values", "God Mode"},
         {5},
         {9, 20}},
        {"values left over", {"God Mode"}, {6, 1, 2}, {"God Mode"}, {6}, {10, 20}},
        {"no cheats", {}, {1, 2, 3}, {}, {5}, {10, 20}},
    };
    for (const Case& c : cases) {
        // Values persist in map_ between cases, so they are reset to the file defaults first.
        map_.at("God Mode").Edits.at(0).Value = 5;
        map_.at("Two Values").Edits.at(0).Value = 10;
        map_.at("Two Values").Edits.at(1).Value = 20;
        form_->SwitchOffAllCheats();
        form_->SwitchOnCheat("Speed Hack");  // by hand, before the challenge
        CHALLENGE challenge;
        challenge.CheatNames = c.names;
        challenge.CheatValues = c.values;
        form_->ShowChallengeCheats(challenge);
        EXPECT_EQ(On(), c.on) << c.what;
        EXPECT_EQ(PatchedInMemory(), c.on) << c.what;
        EXPECT_EQ(Values(map_.at("God Mode")), c.godMode) << c.what;
        EXPECT_EQ(Values(map_.at("Two Values")), c.twoValues) << c.what;
    }
}

// The value 0x50 goes into the edit only; the cheat's Enabled bytes and the memory they were
// written to stay as they were.
TEST_F(ChallengeCheatsViewTest, ShowChallengeCheatsChangesOnlyTheValuesNotTheSwitchOnBytes) {
    const ByteString enabled = map_.at("God Mode").Enabled.at(0);
    CHALLENGE challenge;
    challenge.CheatNames = {"God Mode"};
    challenge.CheatValues = {0x50};
    form_->ShowChallengeCheats(challenge);
    EXPECT_EQ(Values(map_.at("God Mode")), std::vector<double>{0x50});
    EXPECT_EQ(map_.at("God Mode").Enabled.at(0), enabled);
    EXPECT_EQ(memory_.At(kGodMode, 3), enabled);
}

// Pill id n, from 0 to 5, addresses list n + 1. The stored index is shown only when it is below
// the list's count; otherwise that list is cleared to -1. Ids outside 0 to 5 change no list.
TEST_F(ChallengeCheatsViewTest, ShowChallengePillTakesAStoredIndexOnlyWhenTheListHasIt) {
    const int count = form_->PillList(1)->count();
    ASSERT_GT(count, 2);
    struct Case {
        int id;
        std::uint32_t index;
        int slot;   // the list that changes; 0: none
        int shown;  // its index afterwards
    };
    const Case cases[] = {
        {0, 2, 1, 2},
        {5, static_cast<std::uint32_t>(count - 1), 6, count - 1},
        {2, static_cast<std::uint32_t>(count), 3, -1},  // just past the list's end
        {3, kNoPill, 4, -1},
        {4, 0x80000000u, 5, -1},  // would be negative as an int
        {1, 0, 2, 0},
        {-1, 1, 0, 0},
        {6, 1, 0, 0},
        {INT_MAX, 1, 0, 0},
        {INT_MIN, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // Every list starts at 1, so a list set to 0 or -1 stands apart from one left alone.
        for (int slot = 1; slot <= 6; ++slot) form_->PillList(slot)->setCurrentIndex(1);
        form_->ShowChallengePill(c.id, c.index);
        for (int slot = 1; slot <= 6; ++slot)
            EXPECT_EQ(form_->PillList(slot)->currentIndex(), slot == c.slot ? c.shown : 1)
                << "id " << c.id << " slot " << slot;
    }
}

TEST_F(ChallengeCheatsViewTest, ChallengePillsShowAndReadBackAllSixLists) {
    const std::uint32_t count = static_cast<std::uint32_t>(form_->PillList(1)->count());
    CHALLENGE challenge;
    // Slot 3 holds kNoPill and slot 4 holds count, one past the last entry; both show -1.
    challenge.Pills = {1, 0, kNoPill, count, count - 1, 4};
    form_->ShowChallengePills(challenge);
    std::vector<int> shown;
    for (int slot = 1; slot <= 6; ++slot) shown.push_back(form_->PillList(slot)->currentIndex());
    EXPECT_THAT(shown, ElementsAre(1, 0, -1, -1, static_cast<int>(count - 1), 4));
    // No entry reads back as the stored "no pill".
    EXPECT_THAT(form_->ChallengePills(), ElementsAre(1u, 0u, kNoPill, kNoPill, count - 1, 4u));
}

// Stat id n addresses the up-down numbered n + 1, and the value is clamped to that up-down's
// range. UpDown1 tops out at 100, UpDown4 bottoms out at -100, UpDown6 tops out at 99 and UpDown10
// at 10000. Ids outside 0 to 9 change none.
TEST_F(ChallengeCheatsViewTest, ShowChallengeStatUsesTheUpDownByNumberNotByTag) {
    struct Case {
        int id;
        std::int32_t value;
        const char* upDown;  // the one that changes; null: none
        int shown;
    };
    const Case cases[] = {
        {0, 100, "UpDown1", 100},      {0, 101, "UpDown1", 100},  // heart containers' top
        {3, -100, "UpDown4", -100},    {3, -101, "UpDown4", -100},
        {4, 1000, "UpDown5", 1000},    {5, 99, "UpDown6", 99},
        {5, 100, "UpDown6", 99},  // coins: tag 8, number 6
        {7, 1, "UpDown8", 1},          {8, -10000, "UpDown9", -10000},
        {9, 10000, "UpDown10", 10000}, {9, INT_MAX, "UpDown10", 10000},
        {-1, 5, nullptr, 0},           {10, 5, nullptr, 0},
        {INT_MAX, 5, nullptr, 0},      {INT_MIN, 5, nullptr, 0},
    };
    for (const Case& c : cases) {
        // Every up-down starts at 0, so the one that moved can be told apart; no case expects a
        // changed one to show 0.
        for (vcl::TUpDown* u : form_->findChildren<vcl::TUpDown*>()) u->SetPosition(0);
        form_->ShowChallengeStat(c.id, c.value);
        for (vcl::TUpDown* u : form_->findChildren<vcl::TUpDown*>()) {
            const bool changes = c.upDown && u->objectName() == c.upDown;
            EXPECT_EQ(u->Position(), changes ? c.shown : 0)
                << "id " << c.id << " " << u->objectName().toStdString();
        }
    }
}

TEST_F(ChallengeCheatsViewTest, ChallengeStatsShowAndReadBackAllTenUpDowns) {
    CHALLENGE challenge;
    // All values lie inside the up-downs' ranges, so the read-back equals the input unclamped.
    challenge.Stats = {1, 2, 3, -4, 5, 6, 7, 8, -9, 10};
    form_->ShowChallengeStats(challenge);
    std::vector<int> shown;
    for (int n = 1; n <= 10; ++n)
        shown.push_back(form_->findChild<vcl::TUpDown*>(QString("UpDown%1").arg(n))->Position());
    EXPECT_THAT(shown, ElementsAreArray(challenge.Stats));
    EXPECT_EQ(form_->ChallengeStats(), challenge.Stats);
}

// ---------------------------------------------------------------------------------------------
// The "Startup Items" dialog

class ChallengeItemsViewTest : public InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        // The sort setting is fixed before the dialog is built, so row order does not depend on
        // what an earlier test left.
        ItemSortColumn = 1;
        ItemSortReversed = false;
        form_ = std::make_unique<TForm2>();
    }
    void TearDown() override {
        form_.reset();
        InTempDir::TearDown();
    }

    // Finds the row by the item's name in the first sub-item, independently of RowOfItem, which a
    // test checks against this.
    vcl::TListItem* Row(std::int32_t id) {
        for (vcl::TListItem* row : form_->ListView1->Items())
            if (row->SubItem(0).toStdString() == ItemNameFromId(id)) return row;
        ADD_FAILURE() << "no row " << id;
        return nullptr;
    }
    // Every row's count, by item id.
    std::map<std::int32_t, QString> Counts() {
        std::map<std::int32_t, QString> counts;
        for (vcl::TListItem* row : form_->ListView1->Items())
            counts[ItemIdFromName(row->SubItem(0).toStdString())] = row->SubItem(1);
        return counts;
    }

    std::unique_ptr<TForm2> form_;
};

TEST_F(ChallengeItemsViewTest, RowOfItemFindsTheRowCarryingTheItem) {
    // Every id from 1 to kItemCount has a row, the two special items included; 0, negatives and
    // kItemCount + 1 have none.
    for (const std::int32_t id : {1, kPillsHere, kTarotCard, kItemCount}) {
        vcl::TListItem* row = form_->RowOfItem(id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_EQ(row, Row(id)) << id;
    }
    for (const std::int32_t id : {0, -1, kItemCount + 1, INT_MAX, INT_MIN})
        EXPECT_EQ(form_->RowOfItem(id), nullptr) << id;
}

// The count is written as decimal text even when it is 0, negative or large, and the row's index
// is appended to SelectedRows. An id without a row changes neither.
TEST_F(ChallengeItemsViewTest, ShowChallengeItemSetsTheCountAndAppendsThePosition) {
    struct Case {
        std::int32_t id, count;
        QString shown;  // empty: no row changes
    };
    const Case cases[] = {
        {5, 3, "3"},        {kItemCount, 1, "1"}, {1, 0, "0"}, {12, -2, "-2"},
        {40, 5000, "5000"}, {0, 4, ""},           {-7, 4, ""}, {kItemCount + 1, 4, ""},
    };
    for (const Case& c : cases) {
        // Button3Click resets the rows before each case. The expected counts are taken afterwards,
        // so only the case's own change is compared.
        form_->Button3Click(form_->Button3);
        // A stored row 7 stays in place to show that the call appends rather than replaces.
        form_->SelectedRows = {7};
        std::map<std::int32_t, QString> expected = Counts();
        form_->ShowChallengeItem(c.id, c.count);
        if (c.shown.isEmpty()) {
            EXPECT_EQ(form_->SelectedRows, std::vector<std::int32_t>{7}) << c.id;
        } else {
            expected[c.id] = c.shown;
            EXPECT_EQ(form_->SelectedRows, (std::vector<std::int32_t>{7, Row(c.id)->Index()}))
                << c.id;
        }
        EXPECT_EQ(Counts(), expected) << c.id;
        // Shown, not checked: the dialog checks the stored rows when it is next shown.
        for (vcl::TListItem* row : form_->ListView1->Items()) EXPECT_FALSE(row->Checked());
    }
}

TEST_F(ChallengeItemsViewTest, ShowChallengeItemsReplacesTheStoredRows) {
    form_->SelectedRows = {0, 1, 2};
    // Id kItemCount + 1 has no row and is skipped. Item 5 appears twice, so its index is stored
    // twice and its count ends as the later entry's "1".
    form_->ShowChallengeItems({{5, 2}, {kItemCount + 1, 3}, {9, 4}, {5, 1}});
    EXPECT_EQ(form_->SelectedRows,
              (std::vector<std::int32_t>{Row(5)->Index(), Row(9)->Index(), Row(5)->Index()}));
    EXPECT_EQ(Row(5)->SubItem(1), "1");  // the last run of an item wins
    EXPECT_EQ(Row(9)->SubItem(1), "4");

    // An empty list clears the stored rows but leaves the shown counts as they were.
    form_->ShowChallengeItems({});
    EXPECT_THAT(form_->SelectedRows, IsEmpty());
    EXPECT_EQ(Row(9)->SubItem(1), "4");
}

// Each checked row yields its count in copies, in list order. An unchecked row, a count of 0, or a
// negative or non-numeric count yields none, and 1001 is capped at kMaxStartingCopies. Here that
// gives 2 + 1 + 1 + kMaxStartingCopies ids.
TEST_F(ChallengeItemsViewTest, CheckedItemsGiveEachCheckedRowsCopiesInListOrder) {
    struct Case {
        std::int32_t id;
        bool checked;
        QString count;
        int copies;
    };
    const std::vector<Case> cases = {
        {3, true, "2", 2},
        {1, true, "1", 1},
        {9, false, "5", 0},
        {20, true, "0", 0},
        {21, true, "-3", 0},
        {22, true, "many", 0},
        {kItemCount, true, "1001", kMaxStartingCopies},
        {kPillsHere, true, "1", 1},
    };
    form_->Button3Click(form_->Button3);
    EXPECT_THAT(form_->CheckedItems(), IsEmpty());
    for (const Case& c : cases) {
        Row(c.id)->SetChecked(c.checked);
        Row(c.id)->SetSubItem(1, c.count);
    }
    std::vector<std::int32_t> expected;
    // Walks the rows in list order rather than case order, since CheckedItems follows the list.
    for (vcl::TListItem* row : form_->ListView1->Items())
        for (const Case& c : cases)
            if (row == Row(c.id))
                expected.insert(expected.end(), static_cast<std::size_t>(c.copies), c.id);
    EXPECT_EQ(form_->CheckedItems(), expected);
    EXPECT_EQ(expected.size(), 4u + kMaxStartingCopies);
}

// The draw takes min(amount, eligible) distinct rows and never the two special items. It resets
// every count to "1", checks only the drawn rows and replaces SelectedRows with their positions in
// draw order. An amount of 1000 is cut to eligible.
TEST_F(ChallengeItemsViewTest, CheckRandomItemsChecksDistinctEligibleRows) {
    const int eligible = kItemCount - 2;  // neither "Pills Here!" nor "Tarot Card"
    struct Case {
        long long amount;
        int drawn;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {5, 5}, {eligible, eligible}, {1000, eligible}};
    for (const Case& c : cases) {
        // Row 4 checked with count 7, together with two stored rows, shows that the draw clears
        // earlier state.
        Row(4)->SetChecked(true);
        Row(4)->SetSubItem(1, "7");
        form_->SelectedRows = {0, 1};
        // Seeded and twisted afresh in each case, so every case draws from the same stream.
        MTRand rand;
        rand.Seed(20240611);
        rand.Twist();
        const std::vector<std::int32_t> items = form_->CheckRandomItems(c.amount, rand);

        ASSERT_EQ(items.size(), static_cast<std::size_t>(c.drawn)) << c.amount;
        ASSERT_EQ(form_->SelectedRows.size(), items.size()) << c.amount;
        EXPECT_EQ(std::set<std::int32_t>(items.begin(), items.end()).size(), items.size());
        std::set<std::int32_t> checked;
        for (vcl::TListItem* row : form_->ListView1->Items()) {
            if (row->Checked()) checked.insert(ItemIdFromName(row->SubItem(0).toStdString()));
            EXPECT_EQ(row->SubItem(1), "1") << c.amount;  // every count reset
        }
        EXPECT_EQ(checked, std::set<std::int32_t>(items.begin(), items.end())) << c.amount;
        EXPECT_EQ(checked.count(kPillsHere), 0u);
        EXPECT_EQ(checked.count(kTarotCard), 0u);
        // Each drawn item stands at its stored position, in draw order.
        for (std::size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(form_->ListView1->Item(form_->SelectedRows[i]), Row(items[i])) << i;
    }
}

// Equal streams give equal draws, and continuing stream a gives a different draw, so the call
// consumes the stream it is given.
TEST_F(ChallengeItemsViewTest, CheckRandomItemsDrawsFromTheGivenStream) {
    MTRand a, b;
    a.Seed(7);
    a.Twist();
    b.Seed(7);
    b.Twist();
    const std::vector<std::int32_t> first = form_->CheckRandomItems(10, a);
    const std::vector<std::int32_t> again = form_->CheckRandomItems(10, b);
    EXPECT_EQ(first, again);
    const std::vector<std::int32_t> next = form_->CheckRandomItems(10, a);
    EXPECT_NE(next, first);
}

}  // namespace
