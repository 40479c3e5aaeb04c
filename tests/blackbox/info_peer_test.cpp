// The info commands of the real host through its movie peer: "Edit Ups" answered as a person
// would, "Var Debug" worked as an open window, "Show Stats" with a shot delay of 0.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blackbox/support/peer_link.h"
#include "tests/support/builders.h"

namespace {

using namespace std::chrono_literals;
using blackbox::PeerLink;

using test_support::Invoke;
std::string Property(int id, const std::string& value) {
    return "<property id=\"" + std::to_string(id) + "\"><number>" + value + "</number></property>";
}

class InfoThroughThePeer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(link.Connected()) << link.HostStderr();
        ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
        link.frame = 1;
    }
    void TearDown() override {
        link.Request(Invoke("Quit"));
        EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
    }
    PeerLink link;
};

TEST_F(InfoThroughThePeer, EditUpsSearchSetAndOk) {
    link.variables["_root.ups"] = "0,1,0,2";
    // "inner" finds row 2 ("Inner Eye"); its value becomes 3; OK sends every row.
    link.QueueAnswer("dialog\nLabeledEdit2=inner\nLabeledEdit1=3\npress Button3\npress Button1");
    const auto edit = link.Click("EditUps1");
    ASSERT_TRUE(edit.done) << edit.error.value_or("") << link.HostStderr();
    EXPECT_EQ(edit.Shown(), std::vector<std::string>{"dialog TForm18"});
    EXPECT_EQ(edit.Calls(),
              std::vector<std::string>{Invoke(
                  "externalCallBackSetUps", "<array>" + Property(0, "0") + Property(1, "1") +
                                                Property(2, "3") + Property(3, "2") + "</array>")});

    // Cancel sends nothing.
    link.QueueAnswer("dialog\nListView1=1\nLabeledEdit1=9\npress Button3\npress Button2");
    const auto cancel = link.Click("EditUps1");
    ASSERT_TRUE(cancel.done);
    EXPECT_TRUE(cancel.Calls().empty());
    EXPECT_EQ(link.HostStderr().find("answer:"), std::string::npos) << link.HostStderr();
}

TEST_F(InfoThroughThePeer, VarDebugGetsAndSetsMovieVariables) {
    ASSERT_TRUE(link.Click("Debug1").done);
    link.variables["_root.firra"] = "10";
    // Get, then Set the value read into another variable: the box held what Get read.
    auto get = link.Window("TForm15", "LabeledEdit1=_root.firra\npress Button1");
    ASSERT_TRUE(get.done) << get.error.value_or("");
    ASSERT_TRUE(link.Window("TForm15", "LabeledEdit1=_root.copy\npress Button2").done);
    EXPECT_EQ(link.variables["_root.copy"], "10");
    // A variable the movie does not have: "Error..." in the box, no message.
    ASSERT_TRUE(link.Window("TForm15", "LabeledEdit1=_root.missing\npress Button1").done);
    ASSERT_TRUE(link.Window("TForm15", "LabeledEdit1=_root.copy\npress Button2").done);
    EXPECT_EQ(link.variables["_root.copy"], "Error...");
    // The texts stay when the command is chosen again.
    ASSERT_TRUE(link.Click("Debug1").done);
    ASSERT_TRUE(link.Window("TForm15", "LabeledEdit2=7\npress Button2").done);
    EXPECT_EQ(link.variables["_root.copy"], "7");
    EXPECT_EQ(link.HostStderr().find("message:"), std::string::npos) << link.HostStderr();
}

TEST_F(InfoThroughThePeer, ShowStatsWithShotDelayZero) {
    link.variables = {{"_root.firrr", "23.75"},
                      {"_root.firra", "0"},
                      {"_root.playsp", "1"},
                      {"_root.ups.114", "1"}};
    link.callResults["externalCallBackGetDmgDo"] = "<number>3.5</number>";
    const auto stats = link.Click("ShowStats1");
    ASSERT_TRUE(stats.done);
    EXPECT_EQ(stats.Shown(), std::vector<std::string>{"dialog TForm13"});
    EXPECT_EQ(link.HostStderr().find("message:"), std::string::npos) << link.HostStderr();
    // The host goes on.
    EXPECT_TRUE(link.Request(Invoke("Loaded")).done);
}

}  // namespace
