// The floor editor of the real host through the movie peer: the peer plays the movie, clicks
// "Floor Editor", answers the editor with steps (a room chosen in the list, its value and room
// type changed, Apply) and checks the calls it receives. An Apply the movie cannot take keeps
// the editor open with its edits, and a layout the editor saved loads again.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "blackbox/support/peer_link.h"

namespace {

using namespace std::chrono_literals;
using blackbox::PeerLink;

std::string Join(const std::vector<std::string>& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + v[i];
    return out;
}

// The content of property `id` in the call's first (rooms) or second (special) array.
std::string Property(const std::string& call, int array, int id) {
    std::size_t at = call.find("<arguments>");
    if (array == 1) at = call.find("</array><array>", at);
    if (at == std::string::npos) return "(no such array)";
    const std::string open = "<property id=\"" + std::to_string(id) + "\">";
    const std::size_t p = call.find(open, at);
    if (p == std::string::npos) return "(missing)";
    const std::size_t from = p + open.size();
    return call.substr(from, call.find("</property>", from) - from);
}

// The movie's floor: rooms from 33 to 38 with the boss at 38 and a shop at `shop`.
void PutFloor(PeerLink& link, const std::string& shop = "25") {
    std::vector<std::string> levz(80, "0");
    for (int c : {33, 34, 35, 36, 37, 25}) levz[c] = "1";
    levz[38] = "b1-0";
    for (int k = 0; k < 20; ++k) levz.push_back("undefined");
    link.variables = {
        {"_root.levz", Join(levz)}, {"_root.beenlev", "undefined"},
        {"_root.levz.166", "stan"}, {"_root.levz.169", "e1"},
        {"_root.lev", "35"},        {"_root.bossl", "38"},
        {"_root.shopl", shop},      {"_root.bosss", "1"},
        {"_root.chaps", "1"},
    };
}

void Quit(PeerLink& link) {
    link.Request("<invoke name=\"Quit\" returntype=\"xml\"></invoke>");
    EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
}

TEST(FloorEditorThroughThePeer, AnEditedRoomReachesTheMovieOnApply) {
    PeerLink link;
    ASSERT_TRUE(link.Connected()) << link.HostStderr();
    ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
    link.frame = 1;
    PutFloor(link);

    // Row 37, the value "b3-0", "Boss Room I" (item 1) -- which applies the edit -- then Apply.
    link.QueueAnswer("dialog\nListView1=37\nLabeledEdit1=b3-0\nRadioGroup1=1\npress Button2");
    const auto out = link.Click("FloorEditor1");
    ASSERT_TRUE(out.done) << out.error.value_or("") << link.HostStderr();
    EXPECT_EQ(out.Shown(), std::vector<std::string>{"dialog TForm21"});
    const std::vector<std::string> calls = out.Calls();
    ASSERT_EQ(calls.size(), 2u) << link.HostStderr();
    const std::string& floor = calls[0];
    EXPECT_EQ(floor.rfind("<invoke name=\"externalCallBackSetFloorLayout\" returntype=\"xml\">"
                          "<arguments><array>",
                          0),
              0u)
        << floor;
    EXPECT_EQ(Property(floor, 0, 37), "<string>b3-0</string>");
    EXPECT_EQ(Property(floor, 0, 38), "<string>b1-0</string>");
    EXPECT_EQ(Property(floor, 0, 35), "<number>1</number>");
    EXPECT_EQ(Property(floor, 1, 0), "<string>stan</string>");
    EXPECT_EQ(Property(floor, 1, 2), "<number>37</number>") << "the boss room moved to 37";
    EXPECT_EQ(Property(floor, 1, 11), "<number>25</number>");
    EXPECT_EQ(Property(floor, 1, 21), "<number>1</number>");
    EXPECT_EQ(calls[1],
              "<invoke name=\"externalCallBackRoomTeleport\" "
              "returntype=\"xml\"><arguments><number>35</number></arguments></invoke>");
    EXPECT_EQ(link.HostStderr().find("answer:"), std::string::npos) << link.HostStderr();
    Quit(link);
}

// A control character in "Satan/Angel Room Value": Apply shows why and the editor stays open,
// so the steps after it still act on it; corrected, Apply sends every edit.
TEST(FloorEditorThroughThePeer, AnApplyTheMovieCannotTakeKeepsTheEditorOpenWithItsEdits) {
    PeerLink link;
    ASSERT_TRUE(link.Connected()) << link.HostStderr();
    ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
    link.frame = 1;
    PutFloor(link);

    link.QueueAnswer(
        "dialog\nListView1=37\nLabeledEdit1=b3-0\nRadioGroup1=1\nCheckBox1=1\n"
        "LabeledEdit2=st\x01n\npress Button2\nLabeledEdit2=satan\npress Button2");
    link.QueueAnswer("box 1");
    const auto out = link.Click("FloorEditor1");
    ASSERT_TRUE(out.done) << out.error.value_or("") << link.HostStderr();
    const std::vector<std::string> shown = out.Shown();
    ASSERT_EQ(shown.size(), 2u) << link.HostStderr();
    EXPECT_EQ(shown[0], "dialog TForm21");
    EXPECT_EQ(shown[1].rfind("box ", 0), 0u) << shown[1];
    EXPECT_NE(shown[1].find("\"Satan/Angel Room Value\" holds a character that cannot be sent"),
              std::string::npos)
        << shown[1];
    // Every step ran on the open editor.
    EXPECT_EQ(link.HostStderr().find("answer:"), std::string::npos) << link.HostStderr();

    const std::vector<std::string> calls = out.Calls();
    ASSERT_EQ(calls.size(), 2u) << link.HostStderr();
    EXPECT_EQ(Property(calls[0], 0, 37), "<string>b3-0</string>");
    EXPECT_EQ(Property(calls[0], 1, 0), "<string>satan</string>");
    EXPECT_EQ(Property(calls[0], 1, 2), "<number>37</number>");
    EXPECT_EQ(Property(calls[0], 1, 16), "<true/>");
    EXPECT_EQ(calls[1].find("externalCallBackRoomTeleport"), 14u) << calls[1];
    Quit(link);
}

// The movie's shop at 85, off the grid: saved to a layout, changed, loaded back and applied.
TEST(FloorEditorThroughThePeer, ALayoutWithARoleOffTheGridLoadsAgain) {
    PeerLink link;
    ASSERT_TRUE(link.Connected()) << link.HostStderr();
    ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
    link.frame = 1;
    PutFloor(link, "85");
    const std::string file = (std::filesystem::path(link.WorkDir()) / "shop85.tvklvl").string();

    // Save; then room 37 becomes the shop with another value; then the file is loaded.
    link.QueueAnswer(
        "dialog\npress Button3\nListView1=37\nLabeledEdit1=s1\nRadioGroup1=5\n"
        "press Button4\npress Button2");
    link.QueueAnswer("file " + file);
    link.QueueAnswer("file " + file);
    const auto out = link.Click("FloorEditor1");
    ASSERT_TRUE(out.done) << out.error.value_or("") << link.HostStderr();
    EXPECT_EQ(out.Shown(), (std::vector<std::string>{"dialog TForm21", "file Save Floor Layout",
                                                     "file Load Floor Layout"}));
    const std::vector<std::string> calls = out.Calls();
    ASSERT_EQ(calls.size(), 2u) << link.HostStderr();
    EXPECT_EQ(Property(calls[0], 1, 11), "<number>85</number>") << "the shop as the file has it";
    EXPECT_EQ(Property(calls[0], 0, 37), "<number>1</number>");
    EXPECT_EQ(link.HostStderr().find("message:"), std::string::npos) << link.HostStderr();
    EXPECT_EQ(link.HostStderr().find("answer:"), std::string::npos) << link.HostStderr();
    Quit(link);
}

}  // namespace
