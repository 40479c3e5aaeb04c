// Menu commands that open a dialog, driven through the real host from the movie peer: each
// is clicked, its dialog answered with steps, and what reaches the movie (the calls and the
// variables it sets, in order) is compared with what the command must send.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "blackbox/support/peer_link.h"
#include "items/core/item_table.h"
#include "tests/support/builders.h"
#include "tests/support/window_table.h"

namespace {

using namespace std::chrono_literals;
using blackbox::CommandOutcome;
using blackbox::PeerLink;
namespace fs = std::filesystem;

using test_support::Array;
using test_support::Invoke;
using test_support::Num;
// Builds the call text the host sends to fetch pool k, so a test can list the fetches it expects
// among a command's effects.
std::string GetPool(int k) { return Invoke("externalCallBackGetPool", Num(k)); }
// Builds the call text that replaces pool k with ids, the pool number first, then the ids as one
// array. For example, SetPool(3, {103, belt, belt}) is what Apply sends after pool 3 is edited.
std::string SetPool(int k, const std::vector<int>& ids) {
    return Invoke("externalCallBackSetPool", Num(k) + Array(ids));
}

using test_support::ReadWholeFile;

// What the host tells the peer when it shows a window of the table of windows.
std::string Dialog(const char* name) { return test_support::ShownDialog(name); }
using test_support::OpeningItem;

// What a command did to the movie, in order: its calls, and "set PATH=VALUE" for each
// variable it set.
std::vector<std::string> Effects(const CommandOutcome& out) {
    // Messages of any other kind are dropped, so only calls and variable sets are compared.
    std::vector<std::string> effects;
    for (const auto& m : out.messages) {
        if (m.kind == "call") effects.push_back(m.payload);
        if (m.kind == "set") {
            // A set payload carries the path and the value split by a line feed. Only the first
            // line feed becomes '=', so "_root.heaven\n2" turns into "set _root.heaven=2".
            std::string s = m.payload;
            const std::size_t lf = s.find('\n');
            if (lf != std::string::npos) s[lf] = '=';
            effects.push_back("set " + s);
        }
    }
    return effects;
}

// One use of a command: its dialog's answer, the movie's frame, what is shown and sent.
struct Use {
    // The label shown by SCOPED_TRACE when this use fails.
    const char* what;
    std::string answer;  // empty: none queued (the dialog takes its default, Cancel)
    // Set as link.frame before the click. The commands send only at frame 1, so 0 or 2 checks that
    // nothing is sent there.
    int frame;
    // The dialogs the host reports as shown, in order. It is empty when the command opens nothing
    // at that frame.
    std::vector<std::string> shown;
    std::vector<std::string> effects;
};

// Each test has its own PeerLink. SetUp needs it connected and needs the movie's "load" before any
// click. TearDown quits through the movie and needs exit code 0 within 15 seconds.
class DialogCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(link.Connected()) << link.HostStderr();
        ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
        // Frame 1 is where the commands act. Tests that change it put it back, so TearDown and
        // later clicks run there.
        link.frame = 1;
    }
    void TearDown() override {
        link.Request("<invoke name=\"Quit\" returntype=\"xml\"></invoke>");
        EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
    }

    // Runs the uses in order on the one host: later uses see what earlier ones left behind.
    void RunUses(const std::string& item, const std::vector<Use>& uses) {
        for (const Use& use : uses) {
            SCOPED_TRACE(item + ": " + use.what);
            link.frame = use.frame;
            // With no answer queued, the host answers the dialog by itself. Answers queued by the
            // caller before RunUses are still used in order.
            if (!use.answer.empty()) link.QueueAnswer(use.answer);
            const CommandOutcome out = link.Click(item);
            ASSERT_TRUE(out.done) << out.error.value_or("") << link.HostStderr();
            EXPECT_EQ(out.Shown(), use.shown);
            EXPECT_EQ(Effects(out), use.effects);
        }
        // The frame is reset so the checks below and TearDown do not run at a use's frame.
        link.frame = 1;
        // Every step of every answer was taken.
        EXPECT_EQ(link.HostStderr().find("answer:"), std::string::npos) << link.HostStderr();
        EXPECT_EQ(link.HostStderr().find("message:"), std::string::npos) << link.HostStderr();
    }

    // The floor the teleport and the floor editor read: rooms 33 to 38 and 25, the boss
    // at 38, the shop at 25.
    void PutFloor() {
        // Builds 80 comma-separated cells: cell 38 is "b1-0", cells 25 and 33 to 37 are "1", all
        // others "0". The first cell gets no leading comma. Then 20 "undefined" entries are added,
        // for 100 entries in all.
        std::string levz;
        for (int c = 0; c < 80; ++c) {
            const bool room = (c >= 33 && c <= 37) || c == 25;
            levz += std::string(c ? "," : "") + (c == 38 ? "b1-0" : room ? "1" : "0");
        }
        for (int k = 0; k < 20; ++k) levz += ",undefined";
        // The values the peer answers when the host reads these paths. _root.bossl (38) and
        // _root.shopl (25) match the cells set above, and entries 166 and 169 are the rooms the
        // Teleport test expects.
        link.variables = {
            {"_root.levz", levz},       {"_root.beenlev", "undefined"},
            {"_root.levz.166", "stan"}, {"_root.levz.169", "e1"},
            {"_root.lev", "35"},        {"_root.bossl", "38"},
            {"_root.shopl", "25"},      {"_root.bosss", "1"},
            {"_root.chaps", "1"},
        };
    }

    // Built fresh for each test, so variables, queued answers and remembered picks never carry
    // from one test to the next.
    PeerLink link;
};

TEST_F(DialogCommands, GiveItemSendsThePickedItemAndRemembersIt) {
    // Ids come from the item table by name, so the expected calls follow the table rather than
    // fixed numbers.
    const int belt = ItemIdFromName("The Belt");
    const int brimstone = ItemIdFromName("Brimstone");
    const std::vector<std::string> shown = {Dialog("AddItem")};
    const auto give = [](int id) { return Invoke("externalCallBackFunction", Num(id)); };
    // Order matters: Cancel after typing "The Belt" leaves Brimstone as the last pick, which the
    // next use sends. At frame 2 the dialog still shows, but nothing is sent.
    RunUses(
        OpeningItem("AddItem"),
        {
            {"searched by its whole name",
             "dialog\nLabeledEdit1=The Belt\npress Button1",
             1,
             shown,
             {give(belt)}},
            {"the last pick comes back", "dialog\npress Button1", 1, shown, {give(belt)}},
            {"searched by a lower-case start",
             "dialog\nLabeledEdit1=brimst\npress Button1",
             1,
             shown,
             {give(brimstone)}},
            {"Cancel sends nothing", "dialog\nLabeledEdit1=The Belt\npress Button2", 1, shown, {}},
            {"Cancel kept the last pick", "dialog\npress Button1", 1, shown, {give(brimstone)}},
            {"no answer: cancelled", "", 1, shown, {}},
            {"outside frame 1 the dialog shows but nothing is sent",
             "dialog\npress Button1",
             2,
             shown,
             {}},
        });
}

// Button2 is OK and Button3 is Cancel here. The sent id is not the combo index: indexes 0 and 54
// send 7 and 61, which is an offset of 7, while 55 and 59 send 70 and 74, an offset of 15. Unlike
// AddItem, frame 0 is used for the no-send case.
TEST_F(DialogCommands, GiveTrinketSendsTheIdOfThePickedEntry) {
    const std::vector<std::string> shown = {Dialog("AddTrinket")};
    const auto give = [](int id) { return Invoke("externalCallBackTrinkets", Num(id)); };
    RunUses(OpeningItem("AddTrinket"),
            {
                {"the first card", "dialog\nComboBox1=0\npress Button2", 1, shown, {give(7)}},
                {"the last trinket before the gap",
                 "dialog\nComboBox1=54\npress Button2",
                 1,
                 shown,
                 {give(61)}},
                {"the first playing card after the gap",
                 "dialog\nComboBox1=55\npress Button2",
                 1,
                 shown,
                 {give(70)}},
                {"the joker", "dialog\nComboBox1=59\npress Button2", 1, shown, {give(74)}},
                {"searched", "dialog\nLabeledEdit1=fish\npress Button2", 1, shown, {give(29)}},
                {"the last pick comes back", "dialog\npress Button2", 1, shown, {give(29)}},
                {"Cancel sends nothing", "dialog\nComboBox1=3\npress Button3", 1, shown, {}},
                {"outside frame 1 nothing is sent", "dialog\npress Button2", 0, shown, {}},
            });
}

TEST_F(DialogCommands, TeleportToRoomSendsTheButtonsRooms) {
    // PutFloor is needed for the rooms the dialog's buttons send. Button1 sends 166 and Button2
    // sends 169, the entries PutFloor set. At frame 0 no dialog opens at all.
    PutFloor();
    const std::vector<std::string> shown = {Dialog("Teleport")};
    const auto to = [](int room) { return Invoke("externalCallBackRoomTeleport", Num(room)); };
    RunUses(OpeningItem("Teleport"),
            {
                {"Devil/Angel room", "dialog\npress Button1", 1, shown, {to(166)}},
                {"I Am Error room", "dialog\npress Button2", 1, shown, {to(169)}},
                {"closed", "dialog\npress cancel", 1, shown, {}},
                {"outside frame 1 no dialog", "", 0, {}, {}},
            });
}

TEST_F(DialogCommands, GoToFloorSendsTheFloorIndex) {
    // 3.9 is truncated to floor 3, which is sent as index 2. Floor n sends n - 1, except 10, which
    // first sets _root.heaven to 2 and sends 8, and 11, which sends 10. A typed 15 is held to
    // floor 11, and a typed 0 to floor 1.
    link.variables["_root.chaps"] = "3.9";
    const std::vector<std::string> shown = {Dialog("FloorNr")};
    const auto to = [](int k) { return Invoke("externalCallBackFloorTeleport", Num(k)); };
    RunUses(
        OpeningItem("FloorNr"),
        {
            {"opens at the movie's floor, truncated", "dialog\npress Button1", 1, shown, {to(2)}},
            {"floor 1", "dialog\nUpDown1=1\npress Button1", 1, shown, {to(0)}},
            {"floor 10 is heaven",
             "dialog\nUpDown1=10\npress Button1",
             1,
             shown,
             {"set _root.heaven=2", to(8)}},
            {"floor 11", "dialog\nUpDown1=11\npress Button1", 1, shown, {to(10)}},
            {"typed past the last floor", "dialog\nEdit1=15\npress Button1", 1, shown, {to(10)}},
            {"typed 0", "dialog\nEdit1=0\npress Button1", 1, shown, {to(0)}},
            {"closed", "dialog\nUpDown1=5\npress cancel", 1, shown, {}},
            {"outside frame 1 no dialog", "", 0, {}, {}},
        });
}

// The movie's pools as the peer keeps them: pool k holds k and 100 + k.
std::vector<int> MoviePool(int k) { return {k, 100 + k}; }

// The item ids of each pool element of a pools file, in order.
std::vector<std::vector<int>> PoolsInFile(const std::string& text) {
    // The result lists pools in id order. It stops at the first id with no element, so a file
    // missing pool 2 yields pool 1 only.
    std::vector<std::vector<int>> pools;
    for (int k = 1; k <= 10; ++k) {
        const std::string open = "<pool id=\"" + std::to_string(k) + "\"";
        std::size_t at = text.find(open);
        if (at == std::string::npos) return pools;
        std::vector<int> ids;
        // Up to the next pool (or the end): an empty pool may be written as one empty element.
        const std::size_t end = text.find("<pool ", at + 1);
        while ((at = text.find("<item id=\"", at)) != std::string::npos && at < end) {
            // 10 is the length of <item id=", so stoi starts at the digits and stops at the
            // closing quote.
            at += 10;
            ids.push_back(std::stoi(text.substr(at)));
        }
        pools.push_back(ids);
    }
    return pools;
}

TEST_F(DialogCommands, PoolEditorEditsAPoolAndFilesAllTen) {
    // Answers each fetch of pool k with MoviePool(k) and every other call with <undefined/>.
    // Adding 8 skips "<number>" to reach k.
    link.onCall = [](const std::string& call) -> std::string {
        if (PeerLink::FunctionName(call) != "externalCallBackGetPool") return "<undefined/>";
        const std::size_t at = call.find("<number>") + 8;
        return Array(MoviePool(std::stoi(call.substr(at))));
    };
    const int belt = ItemIdFromName("The Belt");
    // The ten fetches and the ten sets, in pool order, are what a save and a load must send.
    std::vector<std::string> allGets;
    std::vector<std::string> allSets;
    for (int k = 1; k <= 10; ++k) {
        allGets.push_back(GetPool(k));
        allSets.push_back(SetPool(k, MoviePool(k)));
    }
    const fs::path work = link.WorkDir();
    // The edit: "Pool 3" (3, 103); its first row removed; two of "The Belt" added through
    // "Add Item" and "Amount"; Apply.
    const std::string edit =
        "dialog\nComboBox1=2\nListBox1=0\npress Button2\npress Button3\npress Button1";
    const std::string pick = "dialog\nLabeledEdit1=The Belt\npress Button1";
    const std::string amount = "dialog\nUpDown1=2\npress Button1";
    // The three answers are used in the order the host shows the dialogs: editor, AddItem, then
    // Amount. The first use therefore queues none of its own.
    link.QueueAnswer(edit);
    link.QueueAnswer(pick);
    link.QueueAnswer(amount);
    RunUses(OpeningItem("PoolEditor"),
            {
                {"edited and applied",
                 "",
                 1,
                 {Dialog("PoolEditor"), Dialog("AddItem"), Dialog("Amount")},
                 {GetPool(3), SetPool(3, {103, belt, belt})}},
                {"Apply without a pool sends nothing",
                 "dialog\npress Button1",
                 1,
                 {Dialog("PoolEditor")},
                 {}},
                {"a cancelled Add adds nothing",
                 "dialog\nComboBox1=0\npress Button3\npress Button1",
                 1,
                 {Dialog("PoolEditor"), Dialog("AddItem")},
                 {GetPool(1), SetPool(1, MoviePool(1))}},
                {"outside frame 1 no dialog", "", 0, {}, {}},
            });

    // Save to file: all ten pools fetched, written under the name with its extension added,
    // or kept as given.
    struct Save {
        std::string chosen, written;
    };
    // A name with no extension gets ".tvkpol" added. "mine.TVKPOL" is kept as given, so the
    // existing extension is matched without regard to case.
    for (const Save& save : {Save{"pools", "pools.tvkpol"}, Save{"mine.TVKPOL", "mine.TVKPOL"}}) {
        SCOPED_TRACE(save.chosen);
        // Button4 saves, and the next answer chooses the file's path in the save dialog.
        link.QueueAnswer("dialog\npress Button4");
        link.QueueAnswer("file " + (work / save.chosen).string());
        const CommandOutcome out = link.Click(OpeningItem("PoolEditor"));
        ASSERT_TRUE(out.done) << out.error.value_or("");
        EXPECT_EQ(out.Shown(), (std::vector<std::string>{Dialog("PoolEditor"), "file Save Pools"}));
        // Saving only reads the pools, so the effects are the ten fetches and no set.
        EXPECT_EQ(Effects(out), allGets);
        const std::string text = ReadWholeFile(work / save.written);
        // rfind with position 0 matches only at the start, so the declaration must be the file's
        // first text.
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
        EXPECT_NE(text.find("<pools xmlns=\"0\">"), std::string::npos) << text;
        EXPECT_NE(text.find("</pools>"), std::string::npos) << text;
        std::vector<std::vector<int>> expected;
        for (int k = 1; k <= 10; ++k) expected.push_back(MoviePool(k));
        EXPECT_EQ(PoolsInFile(text), expected) << text;
    }

    // Load from file: the saved file sends the same ten pools back.
    link.QueueAnswer("dialog\npress Button5");
    link.QueueAnswer("file " + (work / "pools.tvkpol").string());
    const CommandOutcome load = link.Click(OpeningItem("PoolEditor"));
    ASSERT_TRUE(load.done) << load.error.value_or("");
    EXPECT_EQ(load.Shown(), (std::vector<std::string>{Dialog("PoolEditor"), "file Open Pools"}));
    EXPECT_EQ(Effects(load), allSets);
    EXPECT_EQ(link.HostStderr().find("answer:"), std::string::npos) << link.HostStderr();
}

// A floor layout or a challenge loaded as pools: refused with a message, nothing sent, and the
// list still holds the pool shown, which Apply sends back as it was.
TEST_F(DialogCommands, PoolEditorRefusesAFileThatIsNoPoolsFile) {
    // Same answers as in the editing test, so pool 3 comes back as (3, 103).
    link.onCall = [](const std::string& call) -> std::string {
        if (PeerLink::FunctionName(call) != "externalCallBackGetPool") return "<undefined/>";
        const std::size_t at = call.find("<number>") + 8;
        return Array(MoviePool(std::stoi(call.substr(at))));
    };
    const fs::path work = link.WorkDir();
    std::ofstream(work / "level.tvklvl", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<floor xmlns=\"0\">\r\n"
           "\t<rooms chapter=\"1\">\r\n\t\t<room value=\"1\"/>\r\n\t</rooms>\r\n"
           "\t<specialrooms/>\r\n</floor>\r\n";
    // This file holds a pool element, yet it must still be refused as a pools file.
    std::ofstream(work / "run.tovk", std::ios::binary)
        << "<challenge><flags>16</flags><pools><pool id=\"1\"><item id=\"3\"/></pool></pools>"
           "</challenge>";
    for (const char* name : {"level.tvklvl", "run.tovk"}) {
        SCOPED_TRACE(name);
        // Pool 3 is shown first, then Button5 loads the file. After the refusal, Button1 applies,
        // sending pool 3 unchanged.
        link.QueueAnswer("dialog\nComboBox1=2\npress Button5\npress Button1");
        link.QueueAnswer("file " + (work / name).string());
        const CommandOutcome out = link.Click(OpeningItem("PoolEditor"));
        ASSERT_TRUE(out.done) << out.error.value_or("");
        const std::vector<std::string> shown = out.Shown();
        ASSERT_EQ(shown.size(), 3u);
        EXPECT_EQ(shown[0], Dialog("PoolEditor"));
        EXPECT_EQ(shown[1], "file Open Pools");
        // The third shown entry is the message box. It must name the file and say it is no pools
        // file.
        EXPECT_EQ(shown[2].rfind("box ", 0), 0u) << shown[2];
        EXPECT_NE(shown[2].find(name), std::string::npos) << shown[2];
        EXPECT_NE(shown[2].find("no pools file"), std::string::npos) << shown[2];
        EXPECT_EQ(Effects(out), (std::vector<std::string>{GetPool(3), SetPool(3, MoviePool(3))}));
    }
    EXPECT_EQ(link.HostStderr().find("answer:"), std::string::npos) << link.HostStderr();
}

TEST_F(DialogCommands, ShowInfoViewsTheLoadedChallengeOnly) {
    // Before any challenge is opened the command does nothing.
    const CommandOutcome none = link.Click("ShowInfo1");
    ASSERT_TRUE(none.done) << none.error.value_or("");
    EXPECT_TRUE(none.Shown().empty());
    EXPECT_TRUE(Effects(none).empty());

    // A challenge with the seed and the character only.
    const fs::path file = fs::path(link.WorkDir()) / "view.tovk";
    std::ofstream(file, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<challenge>\n"
           "\t<challengename>Peer</challengename>\n\t<author>Tester</author>\n"
           "\t<description>x</description>\n\t<flags>160</flags>\n"
           "\t<seed number=\"7\"/>\n\t<skin number=\"2\"/>\n</challenge>\n";
    // Answers in the order opening needs them: the file path, then Button1 for the Challenge
    // dialog and again for the notice after it.
    link.QueueAnswer("file " + file.string());
    link.QueueAnswer("dialog\npress Button1");
    link.QueueAnswer("dialog\npress Button1");
    const CommandOutcome open = link.Click("OpenChallenge1");
    ASSERT_TRUE(open.done) << open.error.value_or("");
    ASSERT_EQ(open.Shown(), (std::vector<std::string>{"file Open Challenge", Dialog("Challenge"),
                                                      Dialog("ChallengeNotice")}));

    // The challenge's two boxes can be used, the texts edited; OK closes it and nothing is
    // sent.
    RunUses("ShowInfo1", {
                             {"its parts",
                              "dialog\noptIncludeSeed=0\noptIncludeSkin=0\n"
                              "LabeledEdit1=Other\npress Button1",
                              1,
                              {Dialog("Challenge")},
                              {}},
                             {"shown again", "dialog\npress Button1", 1, {Dialog("Challenge")}, {}},
                         });

    // The parts the challenge lacks are disabled, and there is no Cancel button.
    struct Refused {
        std::string step, why;
    };
    // Each refused step is reported on stderr as an answer line naming the step and the reason.
    // WaitStderr waits up to 5 seconds for it. The dialog still shows and nothing is sent.
    for (const Refused& r : {Refused{"optIncludeStartup=1", "the control is disabled"},
                             Refused{"optIncludePools=1", "the control is disabled"},
                             Refused{"press Button2", "the button is hidden"}}) {
        SCOPED_TRACE(r.step);
        link.QueueAnswer("dialog\n" + r.step);
        const CommandOutcome out = link.Click("ShowInfo1");
        ASSERT_TRUE(out.done) << out.error.value_or("");
        EXPECT_EQ(out.Shown(), std::vector<std::string>{Dialog("Challenge")});
        EXPECT_TRUE(Effects(out).empty());
        EXPECT_TRUE(
            link.WaitStderr("answer: dialog TForm19: step 1 \"" + r.step + "\": " + r.why, 5s))
            << link.HostStderr();
    }
}

TEST_F(DialogCommands, AboutIsShownAndClosed) {
    // The three ways to close it: no queued answer, "cancel", or a dialog step pressing cancel.
    // Each must show About once.
    for (const std::string answer : {"", "cancel", "dialog\npress cancel"}) {
        SCOPED_TRACE("answer: " + answer);
        if (!answer.empty()) link.QueueAnswer(answer);
        const CommandOutcome out = link.Click(OpeningItem("About"));
        ASSERT_TRUE(out.done) << out.error.value_or("");
        EXPECT_EQ(out.Shown(), std::vector<std::string>{Dialog("About")});
        EXPECT_TRUE(Effects(out).empty());
        // Freed once closed.
        const std::string about = test_support::WindowByName("About").className;
        EXPECT_EQ(link.Window(about, "").error, "no window " + about + " is open");
    }
    EXPECT_EQ(link.HostStderr().find("answer:"), std::string::npos) << link.HostStderr();
}

// The content of property `id` in the floor call's first (rooms) or second (special) array.
std::string Property(const std::string& call, int array, int id) {
    // Array 0 is searched from <arguments>, and array 1 from the point where the first array ends
    // and the second begins.
    std::size_t at = call.find("<arguments>");
    if (array == 1) at = call.find("</array><array>", at);
    // Only the array 1 search can reach here. With array 0 a missing <arguments> falls through to
    // "(missing)".
    if (at == std::string::npos) return "(no such array)";
    const std::string open = "<property id=\"" + std::to_string(id) + "\">";
    const std::size_t p = call.find(open, at);
    if (p == std::string::npos) return "(missing)";
    const std::size_t from = p + open.size();
    // Returns the raw content, such as "<string>b5-0</string>", so the tests compare the type tag
    // too.
    return call.substr(from, call.find("</property>", from) - from);
}

TEST_F(DialogCommands, BossListFillsTheFloorEditorsRoom) {
    // The editor's cells and special-room values come from the floor that PutFloor sets.
    PutFloor();
    struct Pick {
        const char* what;
        std::string editor;  // steps before "Boss List"
        std::string picker;  // the boss list's answer
        int cell;
        std::string value;
        std::vector<std::pair<int, std::string>> special;  // properties of the special array
    };
    // Each pick gives the editor steps before the two button presses, the Boss List answer, the
    // cell it must change, and the special-array properties expected after. In the double-click
    // picks, rows 18 and 26 appear as 19 and 27 in the special array.
    const std::vector<Pick> picks = {
        {"Gish as the first boss",
         "ListView1=37\nRadioGroup1=1",
         "dialog\nListView1.dblclick=18",
         37,
         "<string>b5-0</string>",
         {{2, "<number>37</number>"}, {19, "<number>1</number>"}, {21, "<number>19</number>"}}},
        {"The Carrion Queen as the second boss",
         "ListView1=36\nRadioGroup1=2",
         "dialog\nListView1.dblclick=26",
         36,
         "<string>b27-0</string>",
         {{2, "<number>38</number>"},
          {3, "<number>36</number>"},
          {20, "<number>2</number>"},
          {21, "<number>1</number>"},
          {22, "<number>27</number>"}}},
        {"Satan for a normal room: only the value",
         "ListView1=20",
         "dialog\nListView1=23\npress Button1",
         20,
         "<string>stan</string>",
         {{2, "<number>38</number>"}, {19, "<number>0</number>"}, {21, "<number>1</number>"}}},
        {"cancelled: the room keeps its value",
         "ListView1=34",
         "dialog\nListView1=3\npress Button2",
         34,
         "<number>1</number>",
         {{2, "<number>38</number>"}, {21, "<number>1</number>"}}},
    };
    for (const Pick& p : picks) {
        SCOPED_TRACE(p.what);
        // The editor's answer is the pick's steps followed by two presses. The second answer goes
        // to the Boss List that opens from it.
        link.QueueAnswer("dialog\n" + p.editor + "\npress Button1\npress Button2");
        link.QueueAnswer(p.picker);
        const CommandOutcome out = link.Click(OpeningItem("FloorEditor"));
        ASSERT_TRUE(out.done) << out.error.value_or("") << link.HostStderr();
        EXPECT_EQ(out.Shown(),
                  (std::vector<std::string>{Dialog("FloorEditor"), Dialog("BossList")}));
        // Only the first of the two calls is inspected: its first array for the cell, its second
        // for the special properties.
        const auto calls = out.Calls();
        ASSERT_EQ(calls.size(), 2u) << link.HostStderr();
        EXPECT_EQ(Property(calls[0], 0, p.cell), p.value) << calls[0];
        for (const auto& [id, content] : p.special)
            EXPECT_EQ(Property(calls[0], 1, id), content) << "special " << id << ": " << calls[0];
    }
    // Checked after all picks, so any unused step in any of them fails the test.
    EXPECT_EQ(link.HostStderr().find("answer:"), std::string::npos) << link.HostStderr();
}

}  // namespace
