// The "Challenges" commands against a scripted movie and a cheats window over a fake movie
// image: the options dialog in its three modes, every step of applying an opened challenge,
// saving, showing, challenge mode on and off, and what a run start applies.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <cstring>

#include "cheats/challenge_dialogs.h"
#include "cheats/cheats_window.h"
#include "cheats/core/challenge_file.h"
#include "cheats/core/item_pools.h"
#include "cheats/core/movie_patcher.h"
#include "items/core/item_table.h"
#include "items/startup_items.h"
#include "platform/vcl/list_view.h"
#include "platform/vcl/tree_view.h"
#include "platform/vcl/up_down.h"
#include "platform/win/memory_regions.h"
#include "support/fake_movie_memory.h"
#include "support/main_window_fixture.h"
#include "tests/support/builders.h"
#include "tests/support/challenge_record.h"

using namespace cheats;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// The main window's title when no challenge is in force; challenge mode appends " - Challenge
// Mode: " and the challenge's name.
const QString kCaption = "The Thornwake: Cinderfall 1.48 (Quorvane)";

// Four cheats whose patterns SetUp places at 0x100 to 0x400. Two Values and Other Two have two
// edits each, so a flat value list 1, 2, 3, 4 splits two and two; Speed Hack has none.
const char* const kCheatFile = R"(<cheats>
  <CHEAT><NAME>God Mode</NAME><SEARCH>11 22 33</SEARCH><ENABLED>11 22 34</ENABLED>
    <DISABLED>11 22 33</DISABLED>
    <EDIT title="Amount" default="5"><TARGET affect="0" startat="2" type="UI8"/></EDIT></CHEAT>
  <CHEAT><NAME>Two Values</NAME><SEARCH>44 55 66</SEARCH><ENABLED>44 55 67</ENABLED>
    <DISABLED>44 55 66</DISABLED>
    <EDIT title="A" default="10"><TARGET affect="0" startat="2" type="UI8"/></EDIT>
    <EDIT title="B" default="20"><TARGET affect="0" startat="2" type="UI8"/></EDIT></CHEAT>
  <CHEAT><NAME>Other Two</NAME><SEARCH>77 88 99</SEARCH><ENABLED>77 88 9A</ENABLED>
    <DISABLED>77 88 99</DISABLED>
    <EDIT title="C" default="30"><TARGET affect="0" startat="2" type="UI8"/></EDIT>
    <EDIT title="D" default="40"><TARGET affect="0" startat="2" type="UI8"/></EDIT></CHEAT>
  <CHEAT><NAME>Speed Hack</NAME><SEARCH>AA BB CC</SEARCH><ENABLED>AA BB CD</ENABLED>
    <DISABLED>AA BB CC</DISABLED></CHEAT>
</cheats>)";

using test_support::Invoke;
using test_support::Num;

// Each edit's Value in edit order, empty for a cheat without edits.
std::vector<double> Values(const CHEAT& c) {
    std::vector<double> v;
    for (const EDITCT& e : c.Edits) v.push_back(e.Value);
    return v;
}

// What a test saw of a shown options dialog.
struct Seen {
    // The dialog's three texts, Button1's caption and geometry, and whether Button2 is shown.
    QString title, button1, name, author, description;
    QRect button1Geometry;
    bool button2Visible = true;
    // Bitmasks over the eight part boxes: a part's bit is set when its box is enabled, or checked.
    std::uint32_t enabled = 0, checked = 0;
};

// Reads a dialog as shown, before any handler changes it.
Seen Look(TForm19& d) {
    Seen s{d.windowTitle(),        d.Button1->text(),      d.LabeledEdit1->text(),
           d.LabeledEdit2->text(), d.Memo1->toPlainText(), d.Button1->geometry(),
           !d.Button2->isHidden()};
    // Walks the eight part bits 0x01, 0x02 and so on up to 0x80.
    for (std::uint32_t bit = 1; bit <= 0x80; bit <<= 1) {
        if (d.FlagBox(bit)->isEnabled()) s.enabled |= bit;
        if (d.FlagBox(bit)->isChecked()) s.checked |= bit;
    }
    return s;
}

}  // namespace

// The main window fixture plus a cheats window over a fake movie image, with helpers that queue
// answers for the dialogs a command shows.
class ChallengesTest : public MainWindowTest {
  protected:
    // Runs before the main window is created, so the cheat file already lies in the fixture's
    // directory.
    void BeforeCreate() override {
        std::filesystem::create_directories(std::filesystem::path(dir.path().toStdString()) /
                                            "Cheats");
        WriteFile("Cheats/test.xml", kCheatFile);
    }
    void SetUp() override {
        MainWindowTest::SetUp();
        // The four cheats' search patterns, so that they really switch.
        memory.Put(0x100, {0x11, 0x22, 0x33});
        memory.Put(0x200, {0x44, 0x55, 0x66});
        memory.Put(0x300, {0x77, 0x88, 0x99});
        memory.Put(0x400, {0xAA, 0xBB, 0xCC});
        // Built after the four patterns are in memory, so every cheat can be found and switched.
        cheats = std::make_unique<TForm5>(nullptr, CheatMap, memory);
        ASSERT_EQ(CheatMap.size(), 4u);
        // Gives the scripted player an answer for the call that switching seeded random on or off
        // makes.
        player->results["externalCallBackUseControlRand"] = "<undefined/>";
    }
    void TearDown() override {
        cheats.reset();
        MainWindowTest::TearDown();
    }

    vcl::TTreeNode* Node(const std::string& name) {
        for (vcl::TTreeNode* n : cheats->TreeView1->Nodes())
            if (n->Text().toStdString() == name) return n;
        ADD_FAILURE() << "no node " << name;
        return nullptr;
    }
    bool On(const std::string& name) {
        // Counts a cheat as on only when the tree and the map agree.
        return Node(name)->StateIndex() == 2 && CheatMap[name].Active;
    }

    // Answers the next options dialog: looks, changes the boxes (bit -> wanted state), presses
    // Button1 (ok) or Button2.
    void AnswerOptions(bool ok, std::map<std::uint32_t, bool> boxes = {},
                       std::function<void(TForm19&)> fill = {}) {
        // Handlers run in the order the dialogs appear. The look is recorded before any change, so
        // seen holds what the dialog offered. A dialog of the wrong type fails the test and is
        // cancelled.
        driver.dialogHandlers.push_back([this, ok, boxes, fill](QDialog& dialog) {
            auto* d = dynamic_cast<TForm19*>(&dialog);
            EXPECT_NE(d, nullptr) << dialog.objectName().toStdString();
            if (!d) return int(vcl::mrCancel);
            seen.push_back(Look(*d));
            for (const auto& [bit, on] : boxes) d->FlagBox(bit)->setChecked(on);
            if (fill) fill(*d);
            (ok ? d->Button1 : d->Button2)->click();
            return d->result();
        });
    }
    // Answers the notice: leaves or clears its box, presses OK.
    void AnswerNotice(bool keepDontShow) {
        // With the box kept checked, the notice is not shown again; with it cleared, the notice
        // comes back on the next open.
        driver.dialogHandlers.push_back([this, keepDontShow](QDialog& dialog) {
            auto* d = dynamic_cast<TForm20*>(&dialog);
            EXPECT_NE(d, nullptr) << dialog.objectName().toStdString();
            if (!d) return int(vcl::mrCancel);
            notice = d->Memo1->toPlainText();
            d->chkDontShow->setChecked(keepDontShow);
            d->Button1->click();
            return d->result();
        });
    }

    // Opens a challenge file, accepting the offered parts (boxes as changed) and the notice.
    void Open(const std::string& file, const std::string& text,
              std::map<std::uint32_t, bool> boxes = {}) {
        // The file answer is queued first, then the options answer. The notice is answered only
        // when ShowChallangeWarning is set at call time, which matches when the notice appears.
        WriteFile(file, text);
        driver.fileAnswers.push_back(QString::fromStdString(PathOf(file)));
        AnswerOptions(true, std::move(boxes));
        if (ShowChallangeWarning) AnswerNotice(true);
        form->OpenChallenge1->Click();
    }

    // All recorded calls except those to the given function.
    std::vector<std::string> CallsExcept(const std::string& name) const {
        std::vector<std::string> out;
        for (const std::string& c : player->calls)
            if (ScriptedPlayer::FunctionName(c) != name) out.push_back(c);
        return out;
    }

    // Creates the startup items dialog on first use.
    TForm2& Items() { return *items::EnsureStartupItemsForm(form.get()); }
    vcl::TListItem* Row(std::int32_t id) {
        // Matches rows by their Data id rather than by name.
        for (vcl::TListItem* row : Items().ListView1->Items())
            if (row->Data == id) return row;
        return nullptr;
    }

    FakeMovieMemory memory;
    std::unique_ptr<TForm5> cheats;
    std::vector<Seen> seen;
    QString notice;
};

namespace {

// Every part, as Save would write it, with items 5 and 7 and the first two cheats.
const std::string kFull = R"(<?xml version="1.0" encoding="UTF-8"?>
<challenge xmlns="0">
	<challengename>&amp;lt;Hard&amp;gt;</challengename>
	<author>Tester</author>
	<description>One
Two</description>
	<flags>255</flags>
	<startupItems>
		<item id="5" count="2"/>
		<item id="7" count="1"/>
		<item id="5" count="1"/>
		<item id="250" count="2"/>
	</startupItems>
	<startupTrinkets>
		<trinket index="3"/>
		<trinket index="0"/>
	</startupTrinkets>
	<cheats>
		<cheat name="Two Values">
			<edit id="0" value="1"/>
			<edit id="1" value="2"/>
		</cheat>
		<cheat name="Other Two">
			<edit id="0" value="3"/>
			<edit id="1" value="4"/>
		</cheat>
	</cheats>
	<seed number="4242"/>
	<pills>
		<pill id="0" value="4294967295"/>
		<pill id="1" value="3"/>
		<pill id="2" value="999"/>
	</pills>
	<stats>
		<stat id="0" value="6"/>
		<stat id="3" value="-7"/>
		<stat id="8" value="25"/>
	</stats>
	<color value="255"/>
	<skin number="4"/>
	<pools>
		<pool id="2">
			<item id="12"/>
			<item id="5"/>
		</pool>
	</pools>
</challenge>
)";

}  // namespace

// ---- Open ----

TEST_F(ChallengesTest, OpenOffersTheFileTextsAndOnlyItsParts) {
    // Flags 33 offer two parts, so only those two boxes are enabled and checked. Clearing the seed
    // box leaves flags 0x01 and no seed, and the description's escaped "<" arrives as "<".
    Open("seed.tovk",
         "<challenge><challengename>Seeded</challengename><author>Me</author>"
         "<description>a&lt;b</description><flags>33</flags><seed number=\"7\"/>"
         "<startupItems/></challenge>",
         {{kChallengeSeed, false}});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Open Challenge");
    EXPECT_EQ(seen[0].button1, "Open");
    EXPECT_TRUE(seen[0].button2Visible);
    EXPECT_EQ(seen[0].enabled, 0x21u);
    EXPECT_EQ(seen[0].checked, 0x21u);
    EXPECT_EQ(seen[0].name, "Seeded");
    EXPECT_EQ(seen[0].author, "Me");
    EXPECT_EQ(seen[0].description, "a<b");
    EXPECT_EQ(driver.fileDialogs[0].title, "Open Challenge");
    EXPECT_EQ(driver.fileDialogs[0].filter, "*.tovk (Challenge Files)|*.tovk");
    EXPECT_EQ(driver.fileDialogs[0].fileName, "Challenge.tovk");

    // The seed was refused: flags 0x01, no seed, seeded random untouched.
    ASSERT_TRUE(ActiveChallenge);
    EXPECT_EQ(ActiveChallenge->Flags, 0x01u);
    EXPECT_EQ(ActiveChallenge->Seed, 0);
    EXPECT_FALSE(form->EnableSeededRandom1->Checked());
    // With the seed part refused, seeded random is never switched and the player gets no such
    // call.
    EXPECT_THAT(player->CallsTo("externalCallBackUseControlRand"), IsEmpty());
    EXPECT_TRUE(form->CustomChallange1->Checked());
    EXPECT_TRUE(form->EnableChallengeMode1->Checked());
    EXPECT_EQ(form->windowTitle(), kCaption + " - Challenge Mode: Seeded");
}

// Starts with a character variable, a cheat switched on, a stored row and items set by hand, so
// the test shows what opening overwrites and what it leaves alone.
TEST_F(ChallengesTest, OpenAppliesEveryAcceptedPartAndSendsNothingOfTheRunStartParts) {
    form->ShockwaveFlash1->SetVariable("_root.skiner", "1");
    cheats->SetCheatState(Node("Speed Hack"), true);
    ASSERT_TRUE(On("Speed Hack"));
    Items().SelectedRows = {100};
    StartupItems = {1, 2, 3};
    player->calls.clear();

    Open("full.tovk", kFull);
    const CHALLENGE& c = *ActiveChallenge;
    // kFull sets every flag bit, 255.
    EXPECT_EQ(c.Flags, 0xFFu);
    // The name is escaped twice in the file and reads back as "<Hard>".
    EXPECT_EQ(c.Name, "<Hard>");

    // Starting items: copies in order, each item's row counted and remembered.
    EXPECT_THAT(StartupItems, ElementsAre(5, 5, 7, 5, 250, 250));
    EXPECT_EQ(c.Items, StartupItems);
    EXPECT_EQ(Row(5)->SubItem(1), "1");  // the later entry's count wins
    EXPECT_EQ(Row(7)->SubItem(1), "1");
    EXPECT_THAT(Items().SelectedRows,
                ElementsAre(Row(5)->Index(), Row(7)->Index(), Row(5)->Index()));
    EXPECT_EQ(Items().Trinket1, 3);
    EXPECT_EQ(Items().Trinket2, 0);
    // Trinket index 3 puts trinket 31 in force for the first slot, and index 0 gives 0.
    EXPECT_EQ(StartupTrinket1, 31);
    EXPECT_EQ(StartupTrinket2, 0);
    EXPECT_TRUE(form->CustomChallange1->Checked());

    // Cheats: everything off first, the listed ones on with the file's values.
    EXPECT_FALSE(On("Speed Hack"));
    EXPECT_TRUE(On("Two Values"));
    EXPECT_TRUE(On("Other Two"));
    EXPECT_FALSE(On("God Mode"));
    EXPECT_THAT(Values(CheatMap["Two Values"]), ElementsAre(1, 2));
    EXPECT_THAT(Values(CheatMap["Other Two"]), ElementsAre(3, 4));
    EXPECT_THAT(c.CheatNames, ElementsAre("Two Values", "Other Two"));
    EXPECT_THAT(c.CheatValues, ElementsAre(1, 2, 3, 4));

    // Seed: seeded random switched on through its handler.
    EXPECT_EQ(c.Seed, 4242);
    EXPECT_TRUE(form->EnableSeededRandom1->Checked());
    // Exactly one call switches seeded random on, with argument 1.
    EXPECT_THAT(player->CallsTo("externalCallBackUseControlRand"),
                ElementsAre(Invoke("externalCallBackUseControlRand", Num("1"))));

    // Pills and stats: into the cheats window's controls and the record.
    EXPECT_EQ(cheats->ComboBox1->currentIndex(), -1);
    EXPECT_EQ(cheats->ComboBox2->currentIndex(), 3);
    EXPECT_EQ(cheats->ComboBox3->currentIndex(), -1);  // 999 is no entry
    EXPECT_THAT(c.Pills, ElementsAre(kNoPill, 3, 999, 0, 0, 0));
    // Stat id n lands on the up-down numbered n + 1, so ids 0, 3 and 8 set UpDown1, UpDown4 and
    // UpDown9.
    EXPECT_EQ(cheats->UpDown1->Position(), 6);
    EXPECT_EQ(cheats->UpDown4->Position(), -7);
    EXPECT_EQ(cheats->UpDown9->Position(), 25);
    EXPECT_THAT(c.Stats, ElementsAre(6, 0, 0, -7, 0, 0, 0, 0, 25, 0));

    // Pools, colour and character wait for the run start.
    EXPECT_THAT(c.Pools[1], ElementsAre(12, 5));
    EXPECT_EQ(c.Color, 255);
    EXPECT_EQ(c.Skin, 4);
    // Opening sends nothing but the seed switch. The character variable and PlayerColor keep their
    // old values until a run start.
    EXPECT_EQ(CallsExcept("externalCallBackUseControlRand"), std::vector<std::string>{});
    EXPECT_EQ(form->ShockwaveFlash1->GetVariable("_root.skiner"), "1");
    EXPECT_EQ(PlayerColor, 16777215);
    // The cheats window is pointed at the main window's movie player.
    EXPECT_EQ(cheats->Flash, form->ShockwaveFlash1);

    // The notice, once: its box stays checked, so it is not shown again.
    EXPECT_THAT(notice.toStdString(), HasSubstr("You are now entering challenge mode."));
    EXPECT_THAT(notice.toStdString(), HasSubstr("Challenge -> Enable Challenge Mode."));
    // The notice was answered with its box checked, so the warning flag is now off.
    EXPECT_FALSE(ShowChallangeWarning);
    EXPECT_EQ(form->windowTitle(), kCaption + " - Challenge Mode: <Hard>");

    // A second open shows only the options dialog; with no name, the title ends after the colon.
    Open("again.tovk", "<challenge><flags>0</flags></challenge>");
    EXPECT_EQ(driver.dialogs, (std::vector<QString>{"TForm19", "TForm20", "TForm19"}));
    EXPECT_EQ(form->windowTitle(), kCaption + " - Challenge Mode: ");
}

// Each time the box is cleared, the flag stays on and the notice appears on the next open too.
TEST_F(ChallengesTest, NoticeShownAgainWhenItsBoxIsCleared) {
    WriteFile("a.tovk", "<challenge><challengename>A</challengename></challenge>");
    for (int i = 0; i < 2; ++i) {
        driver.fileAnswers.push_back(QString::fromStdString(PathOf("a.tovk")));
        AnswerOptions(true);
        AnswerNotice(false);
        form->OpenChallenge1->Click();
        EXPECT_TRUE(ShowChallangeWarning);
    }
    EXPECT_EQ(driver.dialogs, (std::vector<QString>{"TForm19", "TForm20", "TForm19", "TForm20"}));
}

// Flags 32 carry the seed part only; a later run start still applies this challenge's seed 11.
TEST_F(ChallengesTest, CancelledOpenKeepsThePreviousChallengeInForce) {
    Open("a.tovk",
         "<challenge><challengename>First</challengename><flags>32</flags>"
         "<seed number=\"11\"/></challenge>");
    const CHALLENGE* first = ActiveChallenge.get();
    const QString caption = form->windowTitle();

    WriteFile("b.tovk",
              "<challenge><challengename>Second</challengename><flags>1</flags></challenge>");
    driver.fileAnswers.push_back(QString::fromStdString(PathOf("b.tovk")));
    // Button2 cancels the second open after the dialog has shown the second file's name.
    AnswerOptions(false);
    form->OpenChallenge1->Click();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].name, "Second");
    // The same record stays in force, not a copy.
    EXPECT_EQ(ActiveChallenge.get(), first);
    EXPECT_EQ(ActiveChallenge->Name, "First");
    EXPECT_EQ(ActiveChallenge->Flags, 0x20u);
    EXPECT_EQ(ActiveChallenge->Seed, 11);
    EXPECT_EQ(form->windowTitle(), caption);
    EXPECT_TRUE(form->EnableChallengeMode1->Checked());

    // The next run start still applies the first challenge.
    player->results["displayTextInfo"] = "<undefined/>";
    Request("NewStart", "<true/>");
    EXPECT_EQ(CurrentSeed, 11);
}

// A cancelled file dialog, and a file whose root is not a challenge element, both end without any
// dialog or message box.
TEST_F(ChallengesTest, CancelledFileDialogOrOtherRootChangesNothing) {
    form->OpenChallenge1->Click();  // no file chosen
    WriteFile("pools.tvkpol", "<pools><pool id=\"1\"/></pools>");
    driver.fileAnswers.push_back(QString::fromStdString(PathOf("pools.tvkpol")));
    form->OpenChallenge1->Click();
    EXPECT_FALSE(ActiveChallenge);
    EXPECT_THAT(driver.dialogs, IsEmpty());
    EXPECT_THAT(driver.boxes, IsEmpty());
    EXPECT_EQ(form->windowTitle(), kCaption);
}

TEST_F(ChallengesTest, UnreadableFileShowsTheErrorAndChangesNothing) {
    // The file stops mid-tag and cannot be parsed, so one message box names the file and nothing
    // is applied.
    WriteFile("cut.tovk", "<challenge><flags>1</fl");
    driver.fileAnswers.push_back(QString::fromStdString(PathOf("cut.tovk")));
    form->OpenChallenge1->Click();
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_THAT(driver.boxes[0].text.toStdString(), HasSubstr("cut.tovk"));
    EXPECT_FALSE(ActiveChallenge);
    EXPECT_THAT(driver.dialogs, IsEmpty());
}

TEST_F(ChallengesTest, ErrorWhileApplyingKeepsEarlierPartsAndLeavesTheModeOff) {
    // Flags 40 include the seed and the stats. Stat 1 holds "x", so applying stops there, after
    // the seed and stat 0.
    Open("bad.tovk",
         "<challenge><challengename>Bad</challengename><flags>40</flags><seed number=\"5\"/>"
         "<stats><stat id=\"0\" value=\"3\"/><stat id=\"1\" value=\"x\"/><stat id=\"2\" "
         "value=\"4\"/></stats></challenge>");
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_THAT(driver.boxes[0].text.toStdString(), HasSubstr("'x'"));
    EXPECT_TRUE(form->EnableSeededRandom1->Checked());  // the seed came first
    // Stat 0 was applied before the error; stat 2, which comes after it, was not.
    EXPECT_EQ(cheats->UpDown1->Position(), 3);
    EXPECT_EQ(cheats->UpDown3->Position(), 0);
    EXPECT_FALSE(form->EnableChallengeMode1->Checked());
    EXPECT_EQ(form->windowTitle(), kCaption);
    EXPECT_EQ(driver.dialogs, (std::vector<QString>{"TForm19"}));  // no notice
    // The record holds what was applied.
    ASSERT_TRUE(ActiveChallenge);
    EXPECT_EQ(ActiveChallenge->Seed, 5);
    EXPECT_THAT(ActiveChallenge->Stats, ElementsAre(3, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

// An accepted but empty cheats list still switches off a cheat that was on.
TEST_F(ChallengesTest, EmptyCheatsListSwitchesEveryCheatOff) {
    cheats->SetCheatState(Node("God Mode"), true);
    Open("none.tovk", "<challenge><flags>2</flags><cheats/></challenge>");
    EXPECT_FALSE(On("God Mode"));
    for (const auto& [name, cheat] : CheatMap) EXPECT_FALSE(cheat.Active) << name;
}

TEST_F(ChallengesTest, ExtraEditValuesAndUnknownCheatsOnlyFillTheList) {
    // God Mode has one edit, so it takes 8, while 9 and Gone's 1 stay only in the record's flat
    // list. "god mode" differs in case and matches nothing.
    Open("extra.tovk",
         "<challenge><flags>2</flags><cheats><cheat name=\"God Mode\"><edit value=\"8\"/>"
         "<edit value=\"9\"/></cheat><cheat name=\"Gone\"><edit value=\"1\"/></cheat>"
         "<cheat name=\"god mode\"/></cheats></challenge>");
    EXPECT_THAT(Values(CheatMap["God Mode"]), ElementsAre(8));
    EXPECT_THAT(ActiveChallenge->CheatValues, ElementsAre(8, 9, 1));
    EXPECT_TRUE(On("God Mode"));
    // Looking the names up adds no entries to the map.
    EXPECT_EQ(CheatMap.count("Gone"), 0u);  // looked up, never added
    EXPECT_EQ(CheatMap.count("god mode"), 0u);
}

// A count of 0 adds no copies but still writes "0" to the row and remembers it. With trinket
// indices 0 and 5, the dialog keeps 5 while both trinkets in force read 0.
TEST_F(ChallengesTest, ItemWithCountZeroMarksItsRowAndAddsNoCopies) {
    Open("zero.tovk",
         "<challenge><flags>1</flags><startupItems><item id=\"9\" count=\"0\"/></startupItems>"
         "<startupTrinkets><trinket index=\"0\"/><trinket "
         "index=\"5\"/></startupTrinkets></challenge>");
    EXPECT_THAT(StartupItems, IsEmpty());
    EXPECT_EQ(Row(9)->SubItem(1), "0");
    EXPECT_THAT(Items().SelectedRows, ElementsAre(Row(9)->Index()));
    EXPECT_EQ(StartupTrinket1, 0);
    EXPECT_EQ(StartupTrinket2, 0);
    EXPECT_EQ(Items().Trinket2, 5);
}

// ---- Save ----

TEST_F(ChallengesTest, SaveCollectsTheCheckedPartsFromTheLiveState) {
    // Save builds the challenge from the program's current state; no challenge has been opened
    // here.
    StartupItems = {5, 5, 9};
    Items().Trinket1 = 3;
    Items().Trinket2 = 4;
    cheats->SetCheatState(Node("Two Values"), true);
    cheats->SetCheatState(Node("God Mode"), true);
    CheatMap["Two Values"].Edits[1].Value = 2.5;
    CurrentSeed = 777;
    cheats->ComboBox1->setCurrentIndex(-1);
    cheats->ComboBox6->setCurrentIndex(4);
    cheats->UpDown10->SetPosition(-30);
    PlayerColor = 0x123456;
    player->variables["_root.skiner"] = "3.7";
    // Reads the one character after the number tag as the pool number. Only pool 2 gets a list,
    // and pool 10, read as "1", gets none.
    player->handlers["externalCallBackGetPool"] = [](const std::string& call) {
        const std::string k = call.substr(call.find("<number>") + 8, 1);
        return k == "2"
                   ? std::string("<array><property id=\"0\"><number>12</number></property></array>")
                   : std::string("<undefined/>");
    };

    // All eight boxes are checked and the texts filled in before Save is pressed.
    AnswerOptions(true,
                  {{0x01, true},
                   {0x02, true},
                   {0x04, true},
                   {0x08, true},
                   {0x10, true},
                   {0x20, true},
                   {0x40, true},
                   {0x80, true}},
                  [](TForm19& d) {
                      d.LabeledEdit1->setText("My <run>");
                      d.LabeledEdit2->setText("Me");
                      d.Memo1->setPlainText("two\nlines");
                  });
    // The file dialog answers "mine" without an extension; the file is read back as mine.tovk.
    driver.fileAnswers.push_back(QString::fromStdString(PathOf("mine")));
    form->SaveChallenge1->Click();

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Save Challenge Options");
    EXPECT_EQ(seen[0].button1, "Save");
    EXPECT_EQ(seen[0].enabled, 0xFFu);
    // In save mode every part box is offered and none is checked.
    EXPECT_EQ(seen[0].checked, 0u);
    EXPECT_EQ(seen[0].name, "");
    EXPECT_EQ(driver.fileDialogs[0].title, "Save Challenge");
    EXPECT_EQ(driver.fileDialogs[0].kind, vcl::FileDialogKind::Save);
    EXPECT_THAT(driver.boxes, IsEmpty());

    CHALLENGE c;
    ASSERT_TRUE(test_support::ReadEveryPart(ChallengeDocument::FromFile(PathOf("mine.tovk")), c));
    EXPECT_EQ(c.Flags, 0xFFu);
    EXPECT_EQ(c.Name, "My <run>");
    EXPECT_EQ(c.Author, "Me");
    EXPECT_EQ(c.Description, "two\nlines");
    EXPECT_THAT(c.Items, ElementsAre(5, 5, 9));
    EXPECT_EQ(c.TrinketIndex1, 3);
    EXPECT_EQ(c.TrinketIndex2, 4);
    // God Mode and Two Values are on. God Mode keeps its default 5, and Two Values keeps 10 plus
    // the changed 2.5, so the flat list is 5, 10, 2.5.
    EXPECT_THAT(c.CheatNames, ElementsAre("God Mode", "Two Values"));  // in the map's order
    EXPECT_THAT(c.CheatValues, ElementsAre(5, 10, 2.5));
    EXPECT_EQ(c.Seed, 777);
    // ComboBox1 at -1 saves as kNoPill, and ComboBox6 at 4 fills the last slot.
    EXPECT_THAT(c.Pills, ElementsAre(kNoPill, 0, 0, 0, 0, 4));
    EXPECT_THAT(c.Stats, ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 0, -30));
    EXPECT_THAT(c.Pools[1], ElementsAre(12));
    EXPECT_THAT(c.Pools[0], IsEmpty());
    // One pool query for each of the ten pools.
    EXPECT_EQ(player->CallsTo("externalCallBackGetPool").size(), 10u);
    EXPECT_EQ(c.Color, 0x123456);
    // The character variable "3.7" is saved as 3.
    EXPECT_EQ(c.Skin, 3);
    EXPECT_FALSE(ActiveChallenge);  // saving changes no program state
}

// The trinkets in force are saved, whatever the dialog's boxes show while it is hidden.
TEST_F(ChallengesTest, SaveWritesTheTrinketsInForce) {
    // Saves with only the startup part checked and returns the trinket indices read back from the
    // file.
    const auto saveTrinkets = [&](const std::string& file) {
        AnswerOptions(true, {{kChallengeStartup, true}});
        driver.fileAnswers.push_back(QString::fromStdString(PathOf(file)));
        form->SaveChallenge1->Click();
        CHALLENGE c;
        EXPECT_TRUE(test_support::ReadEveryPart(ChallengeDocument::FromFile(PathOf(file)), c));
        return std::pair{c.TrinketIndex1, c.TrinketIndex2};
    };

    // Opened with trinkets 3 and 0, the dialog never shown: "Push Pin" (31) is in force.
    Open("full.tovk", kFull);
    // Index 3 put trinket 31 in force when the challenge was opened.
    ASSERT_EQ(StartupTrinket1, 31);
    EXPECT_EQ(saveTrinkets("again.tovk"), std::pair(3, 0));

    // A Cancel leaves another choice in the boxes; the one of the last OK stays in force.
    driver.dialogHandlers.push_back([](QDialog& dialog) {
        // Changes both boxes and then cancels with Button2.
        auto& d = dynamic_cast<TForm2&>(dialog);
        d.ComboBox1->setCurrentIndex(7);
        d.ComboBox2->setCurrentIndex(8);
        d.Button2->click();
        return d.result();
    });
    form->EditStartingItems1->Click();
    // The dialog keeps the cancelled choice in its boxes, but trinket 31 stays in force and is
    // what gets saved.
    ASSERT_EQ(Items().ComboBox1->currentIndex(), 7);
    ASSERT_EQ(StartupTrinket1, 31);
    EXPECT_EQ(saveTrinkets("cancelled.tovk"), std::pair(3, 0));

    // An OK puts the boxes' choice in force.
    driver.dialogHandlers.push_back([](QDialog& dialog) {
        // Button1 accepts and puts indices 5 and 6 in force; index 5 shows as trinket 33.
        auto& d = dynamic_cast<TForm2&>(dialog);
        d.ComboBox1->setCurrentIndex(5);
        d.ComboBox2->setCurrentIndex(6);
        d.Button1->click();
        return d.result();
    });
    form->EditStartingItems1->Click();
    ASSERT_EQ(StartupTrinket1, 33);
    EXPECT_EQ(saveTrinkets("chosen.tovk"), std::pair(5, 6));
}

TEST_F(ChallengesTest, SaveOutsideFrameOneLeavesThePoolsOut) {
    // With the player at frame 0 the pools are left out although their box is checked, and the
    // player is never asked for them.
    player->frame = 0;
    AnswerOptions(true, {{kChallengePools, true}, {kChallengeCheats, true}});
    // The extension is given in upper case, and the file is written under that exact name.
    driver.fileAnswers.push_back(QString::fromStdString(PathOf("run.TOVK")));
    form->SaveChallenge1->Click();
    const std::string text = ReadFile("run.TOVK");
    // The flags keep only the cheats bit, 2; with no cheat on, the cheats list is written empty.
    EXPECT_THAT(text, HasSubstr("<flags>2</flags>"));
    EXPECT_THAT(text, HasSubstr("<cheats/>"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("<pools")));
    EXPECT_THAT(player->CallsTo("externalCallBackGetPool"), IsEmpty());
}

TEST_F(ChallengesTest, SaveWritesNothingWhenCancelledOrWhenAReadFails) {
    // A cancelled options dialog opens no file dialog.
    AnswerOptions(false);
    form->SaveChallenge1->Click();
    EXPECT_THAT(driver.fileDialogs, IsEmpty());

    AnswerOptions(true);
    // With no queued file answer, the file dialog is cancelled and nothing is written.
    form->SaveChallenge1->Click();  // the file dialog is cancelled

    WriteFile("keep.tovk", "old");
    // Reading the character variable fails, so Save shows one message box and leaves keep.tovk as
    // it was.
    player->failingVariables.insert("_root.skiner");
    AnswerOptions(true, {{kChallengeSkin, true}});
    driver.fileAnswers.push_back(QString::fromStdString(PathOf("keep.tovk")));
    form->SaveChallenge1->Click();
    EXPECT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(ReadFile("keep.tovk"), "old");
    // Only Cheats/ and keep.tovk exist, so no partial file was left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()),
                            std::filesystem::directory_iterator()),
              2);  // Cheats/ and keep.tovk
}

// ---- Show Info ----

TEST_F(ChallengesTest, ShowInfoShowsTheLoadedChallengeOnly) {
    // With no challenge loaded, ShowInfo shows nothing.
    form->ShowInfo1->Click();
    EXPECT_THAT(driver.dialogs, IsEmpty());

    // Flags 129 offer the startup part and the character; the startup part is refused, which
    // leaves 0x80.
    Open("a.tovk",
         "<challenge><challengename>A</challengename><author>B</author><description>C"
         "</description><flags>129</flags><skin number=\"2\"/></challenge>",
         {{kChallengeStartup, false}});
    // A change made in the view dialog is not read back into the record.
    AnswerOptions(true, {}, [](TForm19& d) { d.LabeledEdit1->setText("changed"); });
    form->ShowInfo1->Click();
    ASSERT_EQ(seen.size(), 2u);
    const Seen& v = seen[1];
    EXPECT_EQ(v.title, "View Challenge");
    EXPECT_EQ(v.button1, "OK");
    // In view mode Button1 is moved and reads OK, and Button2 is hidden.
    EXPECT_EQ(v.button1Geometry, QRect(119, 271, 113, 25));
    EXPECT_FALSE(v.button2Visible);
    EXPECT_EQ(v.checked, 0x80u);  // the accepted parts: the character only
    EXPECT_EQ(v.enabled, 0x80u);
    EXPECT_EQ(v.name + v.author + v.description, "ABC");
    EXPECT_EQ(ActiveChallenge->Name, "A");  // nothing is read back
}

TEST_F(ChallengesTest, OptionsDialogKeepsItsAnchorsWhenResized) {
    // Built directly in save mode and resized to 455 by 403; the boxes, memo and edits grow with
    // the dialog, and the buttons stay along its bottom edge.
    TForm19 d(form.get());
    d.SetMode(TForm19::Mode::Save);
    d.show();
    d.resize(455, 403);
    EXPECT_EQ(d.GroupBox1->geometry(), QRect(8, 8, 169, 357));
    EXPECT_EQ(d.GroupBox2->geometry(), QRect(183, 8, 269, 357));
    EXPECT_EQ(d.Memo1->geometry(), QRect(16, 131, 237, 213));
    EXPECT_EQ(d.LabeledEdit1->geometry(), QRect(16, 40, 237, 21));
    EXPECT_EQ(d.Button1->geometry(), QRect(64, 371, 113, 25));
    EXPECT_EQ(d.Button2->geometry(), QRect(183, 371, 113, 25));
}

// ---- challenge mode ----

TEST_F(ChallengesTest, ModeStaysOffWithoutAChallenge) {
    // Without an active challenge, the trigger leaves the mode unchecked, the title plain and the
    // player uncalled.
    form->EnableChallengeMode1->Action()->trigger();
    EXPECT_FALSE(form->EnableChallengeMode1->Checked());
    EXPECT_EQ(form->windowTitle(), kCaption);
    EXPECT_THAT(player->calls, IsEmpty());
}

// Switching off undoes the cheats, seeded random and the custom challenge, while pills, stats,
// items and trinkets stay. Switching on reapplies cheats, pills, stats and items from the record,
// but not trinkets, and shows no new notice.
TEST_F(ChallengesTest, SwitchingOffUndoesThreePartsAndOnReappliesTheLastingOnes) {
    Open("full.tovk", kFull);
    ASSERT_TRUE(form->EnableChallengeMode1->Checked());
    // A cheat switched on by hand is switched off too.
    cheats->SetCheatState(Node("God Mode"), true);  // by hand
    player->calls.clear();

    form->EnableChallengeMode1->Action()->trigger();
    EXPECT_FALSE(form->EnableChallengeMode1->Checked());
    EXPECT_EQ(form->windowTitle(), kCaption);
    for (const auto& [name, cheat] : CheatMap) EXPECT_FALSE(cheat.Active) << name;
    EXPECT_FALSE(form->EnableSeededRandom1->Checked());
    EXPECT_FALSE(form->CustomChallange1->Checked());
    // The only call switches seeded random off, with argument 0.
    EXPECT_THAT(player->calls, ElementsAre(Invoke("externalCallBackUseControlRand", Num("0"))));
    // Pills, stats, items and trinkets stay.
    EXPECT_EQ(cheats->UpDown1->Position(), 6);
    EXPECT_THAT(StartupItems, ElementsAre(5, 5, 7, 5, 250, 250));

    // The user changes things meanwhile; switching on overwrites them again.
    CheatMap["Two Values"].Edits[0].Value = 100;
    CheatMap["Other Two"].Edits[1].Value = 100;
    cheats->ComboBox2->setCurrentIndex(0);
    cheats->UpDown4->SetPosition(50);
    Row(7)->SetSubItem(1, "9");
    StartupItems.clear();
    StartupTrinket1 = 45;
    player->calls.clear();

    form->EnableChallengeMode1->Action()->trigger();
    EXPECT_TRUE(form->EnableChallengeMode1->Checked());
    EXPECT_EQ(form->windowTitle(), kCaption + " - Challenge Mode: <Hard>");
    EXPECT_THAT(Values(CheatMap["Two Values"]), ElementsAre(1, 2));
    EXPECT_THAT(Values(CheatMap["Other Two"]), ElementsAre(3, 4));
    EXPECT_TRUE(On("Two Values"));
    EXPECT_TRUE(On("Other Two"));
    EXPECT_FALSE(On("God Mode"));
    EXPECT_EQ(cheats->ComboBox2->currentIndex(), 3);
    EXPECT_EQ(cheats->UpDown4->Position(), -7);
    EXPECT_THAT(StartupItems, ElementsAre(5, 5, 7, 5, 250, 250));
    EXPECT_EQ(Row(7)->SubItem(1), "1");
    EXPECT_EQ(Row(5)->SubItem(1), "1");
    EXPECT_THAT(Items().SelectedRows,
                ElementsAre(Row(5)->Index(), Row(7)->Index(), Row(5)->Index()));
    EXPECT_TRUE(form->CustomChallange1->Checked());
    EXPECT_TRUE(form->EnableSeededRandom1->Checked());
    // StartupTrinket1 keeps the 45 set by hand.
    EXPECT_EQ(StartupTrinket1, 45);  // trinkets are not touched
    EXPECT_THAT(player->calls, ElementsAre(Invoke("externalCallBackUseControlRand", Num("1"))));
    EXPECT_EQ(driver.dialogs, (std::vector<QString>{"TForm19", "TForm20"}));  // no new notice
}

TEST_F(ChallengesTest, RunningPositionWalksTheFlatValueList) {
    // A cheat the map does not hold takes no values, so the next one takes its file values.
    Open("shift.tovk",
         "<challenge><flags>2</flags><cheats><cheat name=\"Gone\"><edit value=\"7\"/></cheat>"
         "<cheat name=\"Two Values\"><edit value=\"1\"/><edit value=\"2\"/></cheat></cheats>"
         "</challenge>");
    EXPECT_THAT(Values(CheatMap["Two Values"]), ElementsAre(1, 2));
    form->EnableChallengeMode1->Action()->trigger();
    form->EnableChallengeMode1->Action()->trigger();
    // After switching off and on, the values are reapplied from the flat list 7, 1, 2. Two Values
    // therefore takes 7 and 1 rather than its own file values.
    EXPECT_THAT(Values(CheatMap["Two Values"]), ElementsAre(7, 1));
}

// ---- run start ----

TEST_F(ChallengesTest, StartChallengeAppliesStatsPillsColourAndPoolsInOrder) {
    // Opens kFull, so challenge mode is on with stats 6, -7 and 25, colour 255 and a list for pool
    // 2.
    Open("full.tovk", kFull);
    // With 3 heart containers held and 6 wanted, the first stats call sends the difference, 3.
    player->variables["_root.mhp"] = "3";
    player->variables["_root.ups.15"] = "0";
    player->calls.clear();
    player->writes.clear();
    // A run start applies stats, colour and pools through calls, and the pills through variable
    // writes.
    Request("StartChallenge");

    // Stat id 8, stored as 25, goes out as stat 5 with 2.5, and colour 255 goes out as 1, 0, 0.
    std::vector<std::string> expected = {
        // Heart containers (6 wanted, 3 held), luck -7, range 2.5: the non-zero stats in order.
        Invoke("externalCallBackStats", Num("2") + Num("3")),
        Invoke("externalCallBackStats", Num("3") + Num("-7")),
        Invoke("externalCallBackStats", Num("5") + Num("2.5")),
        Invoke("externalCallBackSetColor", Num("1") + Num("0") + Num("0")),
    };
    // One pool call for each pool from 1 to 10: pool 2 gets 12 and 5, the others empty lists.
    for (int k = 1; k <= 10; ++k)
        expected.push_back(SetPoolCallText(k, k == 2 ? PoolList{12, 5} : PoolList{}));
    EXPECT_EQ(player->calls, expected);
    // One variable write per pill; the second goes to _root.piller.2.
    ASSERT_EQ(player->writes.size(), 6u);  // the six pills
    EXPECT_EQ(player->writes[1].first, "_root.piller.2");
    EXPECT_EQ(PlayerColor, 255);
    EXPECT_EQ(cheats->Flash, form->ShockwaveFlash1);

    // Out of challenge mode a run start applies nothing.
    form->EnableChallengeMode1->Action()->trigger();
    player->calls.clear();
    player->writes.clear();
    Request("StartChallenge");
    EXPECT_THAT(player->calls, IsEmpty());
    EXPECT_THAT(player->writes, IsEmpty());
}

TEST_F(ChallengesTest, NewRunTakesTheSeedAndCharacter) {
    Open("full.tovk", kFull);
    player->calls.clear();
    // A new run takes seed 4242 as the current seed. Its first call sets the global skiner to 4,
    // and the second status text reports the mode and its parts.
    Request("NewStart", "<true/>");
    EXPECT_EQ(CurrentSeed, 4242);
    ASSERT_GE(player->calls.size(), 1u);
    EXPECT_EQ(player->calls[0],
              Invoke("externalCallBackSetGlobal", "<string>skiner</string>" + Num("4")));
    const auto texts = player->CallsTo("displayTextInfo");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_THAT(texts[1],
                HasSubstr("Challenge Mode: ON; Seed: 4242; Cheats: ON; Starting Items: ON"));
}
