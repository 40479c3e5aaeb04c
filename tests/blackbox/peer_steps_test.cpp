// Steps for the controls that take more than one line or one row, through the real host: a
// memo's text with line breaks (the challenge description) and several rows of a list box (the
// pools editor's Remove).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "blackbox/support/peer_link.h"
#include "items/core/item_table.h"
#include "tests/support/builders.h"

namespace {

using namespace std::chrono_literals;
using blackbox::CommandOutcome;
using blackbox::PeerLink;
namespace fs = std::filesystem;

using test_support::Array;
using test_support::Invoke;
using test_support::Num;

using test_support::ReadWholeFile;

// Collects, in arrival order, the payloads of the call messages the host sent during the command.
std::vector<std::string> Calls(const CommandOutcome& out) {
    std::vector<std::string> calls;
    for (const auto& m : out.messages)
        if (m.kind == "call") calls.push_back(m.payload);
    return calls;
}

class PeerSteps : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(link.Connected()) << link.HostStderr();
        ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
        link.frame = 1;
    }
    void TearDown() override {
        // Quit is sent as a literal invoke string rather than built with Invoke.
        link.Request("<invoke name=\"Quit\" returntype=\"xml\"></invoke>");
        EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
    }

    PeerLink link;
};

TEST_F(PeerSteps, AMultiLineDescriptionIsSavedWithItsLineBreaks) {
    const fs::path saved = fs::path(link.WorkDir()) / "lines";
    link.QueueAnswer(
        "dialog\nLabeledEdit1=Lines\nMemo1=first line\\nsecond \\\\ line\\n\\nlast\npress "
        "Button1");
    // The second queued answer goes to the file dialog that follows TForm19.
    link.QueueAnswer("file " + saved.string());
    const CommandOutcome save = link.Click("SaveChallenge1");
    ASSERT_TRUE(save.done) << save.error.value_or("") << link.HostStderr();
    EXPECT_EQ(save.Shown(), (std::vector<std::string>{"dialog TForm19", "file Save Challenge"}));
    // The host adds the .tovk extension to the chosen name.
    const std::string file = ReadWholeFile(saved.string() + ".tovk");
    EXPECT_NE(file.find("<description>first line\nsecond \\ line\n\nlast</description>"),
              std::string::npos)
        << file;
    EXPECT_EQ(link.HostStderr().find("answer:"), std::string::npos) << link.HostStderr();
}

TEST_F(PeerSteps, AMemoValueWithABadEscapeIsRefusedAndNothingIsSaved) {
    // The C++ literal gives C:\games, and \g is no escape a memo value knows, so step 1 is
    // refused.
    link.QueueAnswer("dialog\nMemo1=C:\\games\npress Button1");
    const CommandOutcome save = link.Click("SaveChallenge1");
    ASSERT_TRUE(save.done) << save.error.value_or("");
    // The options dialog is cancelled at the refused step: no file dialog follows.
    EXPECT_EQ(save.Shown(), std::vector<std::string>{"dialog TForm19"});
    EXPECT_TRUE(link.WaitStderr(
        "answer: dialog TForm19: step 1 \"Memo1=C:\\games\": a memo's value knows only", 10s))
        << link.HostStderr();
}

// Rows 1 and 3 of five selected together and removed: Apply sends rows 0, 2 and 4.
TEST_F(PeerSteps, SeveralSelectedPoolRowsAreRemovedTogether) {
    const std::vector<int> pool = {3, 28, 103, 12, 5};
    // Each id must map to a name and back, so the list rows stand for exactly these ids.
    for (const int id : pool) ASSERT_EQ(ItemIdFromName(ItemNameFromId(id)), id) << id;
    // Every externalCallBackGetPool call gets this five-item pool as its reply.
    link.callResults["externalCallBackGetPool"] = Array(pool);
    // ComboBox1=2 picks index 2, which reads pool 3; ListBox1=3,1 selects rows 3 and 1, listed in
    // either order; Button2 removes them, and Button1 applies.
    link.QueueAnswer("dialog\nComboBox1=2\nListBox1=3,1\npress Button2\npress Button1");
    const CommandOutcome out = link.Click("PoolEditor1");
    ASSERT_TRUE(out.done) << out.error.value_or("") << link.HostStderr();
    EXPECT_EQ(out.Shown(), std::vector<std::string>{"dialog TForm16"});
    EXPECT_EQ(Calls(out), (std::vector<std::string>{
                              Invoke("externalCallBackGetPool", Num(3)),
                              Invoke("externalCallBackSetPool", Num(3) + Array({3, 103, 5}))}));
    EXPECT_EQ(link.HostStderr().find("answer:"), std::string::npos) << link.HostStderr();
}

}  // namespace
