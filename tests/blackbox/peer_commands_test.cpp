// The real host driven through its menu and dialogs from the movie peer: click, answer,
// window and shown.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/utf16_order.h"
#include "blackbox/support/peer_link.h"
#include "items/core/item_table.h"
#include "tests/support/builders.h"

namespace {

using namespace std::chrono_literals;
using blackbox::PeerLink;

using test_support::Invoke;
using test_support::Num;

// The row an item stands in while the dialog's list is sorted by name, as it is at first.
int RowOf(const std::string& name) {
    // Copies ItemNames and stable-sorts the copy by CompareUtf16, so names that compare equal keep
    // their table order; a name that is not found yields names.size(), one past the last row.
    std::vector<std::string> names = ItemNames;
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return quorvane::CompareUtf16(a, b) < 0;
    });
    return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
}

// Each test gets its own host through link; SetUp waits for the movie's load before any click, and
// TearDown needs Quit to end the host with exit code 0 within 15s.
class PeerCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(link.Connected()) << link.HostStderr();
        ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
        link.frame = 1;  // a game is running
    }
    void TearDown() override {
        link.Request(Invoke("Quit"));
        EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
    }
    PeerLink link;
};

TEST_F(PeerCommands, ClickOfAnUnknownItemIsAnError) {
    // An unknown menu name comes back as not done, with the error text on the outcome, and nothing
    // is shown.
    const auto out = link.Click("NoSuchItem1");
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.error, "no menu item NoSuchItem1");
    // The host goes on.
    EXPECT_TRUE(link.Click("CustomChallange1").done);
}

TEST_F(PeerCommands, StartingItemsChosenInTheDialogArriveInGetStartupItems) {
    // Dialog steps address ListView rows by index, so the rows are taken from the same name order
    // the dialog starts in.
    const std::string belt = std::to_string(RowOf("The Belt"));
    const std::string abel = std::to_string(RowOf("Abel"));
    // Three of "The Belt" and one "Abel"; trinkets "Fish Head" (29) and "The Left Hand" (61).
    // The second trinket box opens only once the first has a trinket.
    link.QueueAnswer("dialog\nListView1=" + belt + "\nUpDown1=3\nListView1.check=" + belt +
                     ":1\nListView1.check=" + abel +
                     ":1\nComboBox1=1\nComboBox2=33\npress Button1");
    // The answer is queued before the click, so the first dialog the click shows takes it; Shown
    // holding only TForm2 means no other window or box opened meanwhile.
    const auto edit = link.Click("EditStartingItems1");
    ASSERT_TRUE(edit.done) << edit.error.value_or("") << link.HostStderr();
    EXPECT_EQ(edit.Shown(), std::vector<std::string>{"dialog TForm2"});

    // Off, the movie gets no starting items.
    auto off = link.Request(Invoke("getStartupItems"));
    // Until CustomChallange1 switches custom starting items on, the reply is the empty array
    // whatever the dialog chose.
    EXPECT_EQ(off.reply, "<array></array>");

    ASSERT_TRUE(link.Click("CustomChallange1").done);
    const auto on = link.Request(Invoke("getStartupItems"));
    ASSERT_TRUE(on.done);
    // The three 28s match the UpDown1=3 count set on the selected row; the single 188 is the other
    // checked row.
    EXPECT_EQ(on.reply,
              "<array><property id=\"0\"><number>188</number></property>"
              "<property id=\"1\"><number>28</number></property>"
              "<property id=\"2\"><number>28</number></property>"
              "<property id=\"3\"><number>28</number></property></array>");
    std::vector<std::string> trinkets;
    // Trinkets are not in the reply: they reach the movie as calls sent during the request, 29
    // before 61, in combo box order.
    for (const auto& m : on.messages)
        if (m.kind == "call") trinkets.push_back(m.payload);
    EXPECT_EQ(trinkets, (std::vector<std::string>{Invoke("externalCallBackTrinkets", Num(29)),
                                                  Invoke("externalCallBackTrinkets", Num(61))}));
    EXPECT_EQ(link.variables["_root.ups.139"], "1");
    // Failed steps leave an "answer:" line on stderr, so none means every step of the queued
    // answer applied.
    EXPECT_EQ(link.HostStderr().find("answer:"), std::string::npos) << link.HostStderr();
}

TEST_F(PeerCommands, RandomStartingItemsTakesTheAmountFromItsDialog) {
    link.QueueAnswer("dialog\nUpDown1=5\npress Button1");
    // The dialog's UpDown1 sets the amount, and the click is expected to switch custom items on
    // without a CustomChallange1 click.
    const auto random = link.Click("RandomStartingItems1");
    ASSERT_TRUE(random.done);
    EXPECT_EQ(random.Shown(), std::vector<std::string>{"dialog TForm17"});
    // The command checks "Custom Starting Items" itself.
    const auto items = link.Request(Invoke("getStartupItems"));
    ASSERT_TRUE(items.reply);
    int count = 0;
    // Counts each "<property" in the reply, starting the next search one character past each
    // match; five entries mean the amount of 5 was used.
    for (std::size_t at = 0; (at = items.reply->find("<property", at)) != std::string::npos; ++at)
        ++count;
    EXPECT_EQ(count, 5) << *items.reply;
}

TEST_F(PeerCommands, ADialogWithoutAnAnswerIsCancelled) {
    // No answer is queued, so the dialog is cancelled and nothing chosen in it is kept.
    const auto edit = link.Click("EditStartingItems1");
    ASSERT_TRUE(edit.done);
    EXPECT_EQ(edit.Shown(), std::vector<std::string>{"dialog TForm2"});
    ASSERT_TRUE(link.Click("CustomChallange1").done);
    EXPECT_EQ(link.Request(Invoke("getStartupItems")).reply, "<array></array>");
}

TEST_F(PeerCommands, AFailingStepCancelsTheDialogWithANote) {
    // Step 1 checks row 0, but step 2 fails, so the whole dialog is cancelled and row 0's check is
    // dropped too; the note numbers steps from 1.
    link.QueueAnswer("dialog\nListView1.check=0:1\nNoSuchControl=1\npress Button1");
    ASSERT_TRUE(link.Click("EditStartingItems1").done);
    ASSERT_TRUE(link.Click("CustomChallange1").done);
    EXPECT_EQ(link.Request(Invoke("getStartupItems")).reply, "<array></array>");
    EXPECT_TRUE(link.WaitStderr(
        "answer: dialog TForm2: step 2 \"NoSuchControl=1\": no control of that name", 5s))
        << link.HostStderr();
}

TEST_F(PeerCommands, MessageBoxesAreShownAndTakeTheirAnswers) {
    // The exception display is an OK box: No is no button of it, so it takes its default.
    link.QueueAnswer("box 7");
    // "ten" is not a number, so the request raises the exception box, which takes the queued "box
    // 7".
    const auto bad = link.Request(Invoke("IRnd", "<number>ten</number><number>1</number>"));
    ASSERT_TRUE(bad.done);
    std::vector<std::string> shown;
    for (const auto& m : bad.messages)
        if (m.kind == "shown") shown.push_back(m.payload);
    EXPECT_EQ(shown, std::vector<std::string>{
                         "box Thornwake CNF Quorvane\n'ten' is not a valid floating point value."});
    EXPECT_TRUE(link.WaitStderr(
        "answer: the box \"Thornwake CNF Quorvane\" has no button 7; it took its default", 5s))
        << link.HostStderr();

    // The answer was used up: the next box takes the next answer.
    link.QueueAnswer("box 1");
    link.QueueAnswer("dialog\nUpDown1=2\npress Button1");
    // "x" raises a second box, which uses up "box 1", leaving the dialog answer for
    // RandomStartingItems1.
    link.Request(Invoke("IRnd", "<number>x</number><number>1</number>"));
    const auto random = link.Click("RandomStartingItems1");
    ASSERT_TRUE(random.done);
    EXPECT_EQ(random.Shown(), std::vector<std::string>{"dialog TForm17"});
    const auto items = link.Request(Invoke("getStartupItems"));
    ASSERT_TRUE(items.reply);
    // A property with id 1 means at least two items, as UpDown1=2 asked.
    EXPECT_NE(items.reply->find("<property id=\"1\">"), std::string::npos) << *items.reply;
}

TEST_F(PeerCommands, AColourAnswerReachesTheMovie) {
    link.QueueAnswer("colour #FF8000");
    const auto set = link.Click("SetColor1");
    ASSERT_TRUE(set.done);
    const auto calls = set.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find("externalCallBackSetColor"), std::string::npos);
    EXPECT_NE(calls[0].find("<number>1</number>"), std::string::npos) << calls[0];
}

TEST_F(PeerCommands, WindowStepsActOnAnOpenModelessWindow) {
    // Window steps need the modeless form already open; otherwise the outcome carries an error
    // rather than a stderr note.
    const auto closed = link.Window("TForm23", "LabeledEdit1=5.10");
    EXPECT_EQ(closed.error, "no window TForm23 is open");

    ASSERT_TRUE(link.Click("CreateObjects1").done);
    // The edit's text reaches the movie unchanged as "5.10" when Button1 is pressed.
    const auto spawn = link.Window("TForm23", "LabeledEdit1=5.10\npress Button1");
    ASSERT_TRUE(spawn.done) << spawn.error.value_or("");
    EXPECT_EQ(spawn.Calls(),
              std::vector<std::string>{Invoke("externalCallBackSpaw", "<number>5.10</number>")});

    const auto bad = link.Window("TForm23", "NoSuchControl=1");
    ASSERT_TRUE(bad.error);
    EXPECT_NE(bad.error->find("no control of that name"), std::string::npos) << *bad.error;
}

}  // namespace
