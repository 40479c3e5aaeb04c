// Long texts from the peer through the real host: Edit Ups refuses a list it cannot show,
// Var Debug reads and writes a long value whole, the answer queue refuses answers past its
// byte bound, and a long challenge description copied from Show Info is saved whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "blackbox/support/peer_link.h"
#include "tests/support/builders.h"

namespace {

using namespace std::chrono_literals;
using blackbox::PeerLink;

using test_support::Invoke;

std::string Counters(int n) {
    std::string text;
    for (int k = 0; k < n; ++k) text += k ? ",0" : "0";
    return text;
}

bool Sent(const blackbox::CommandOutcome& outcome, const std::string& kind) {
    for (const auto& m : outcome.messages)
        if (m.kind == kind) return true;
    return false;
}

class LongTextsThroughThePeer : public ::testing::Test {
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

struct UpsCase {
    const char* name;
    std::string ups;
    std::string text;  // of the message box
};
void PrintTo(const UpsCase& c, std::ostream* os) { *os << c.name; }

class EditUpsBound : public LongTextsThroughThePeer,
                     public ::testing::WithParamInterface<UpsCase> {};

TEST_P(EditUpsBound, PastTheBoundAMessageAndNothingSent) {
    link.variables["_root.ups"] = GetParam().ups;
    // Were the dialog shown, this answer would send the list.
    link.QueueAnswer("dialog\npress Button1");
    const auto edit = link.Click("EditUps1");
    ASSERT_TRUE(edit.done) << edit.error.value_or("") << link.HostStderr();
    EXPECT_EQ(edit.Shown(),
              std::vector<std::string>{"box Thornwake CNF Quorvane\n" + GetParam().text});
    EXPECT_TRUE(edit.Calls().empty());
    EXPECT_FALSE(Sent(edit, "set"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditUpsBound,
    ::testing::Values(UpsCase{"TooManyCounters", Counters(10001),
                              "_root.ups holds 10001 counters; Edit Ups shows at most 10000."},
                      UpsCase{"TooLong", std::string(300000, ','),
                              "_root.ups is 300000 bytes long; Edit Ups takes at most 262144."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LongTextsThroughThePeer, EditUpsShowsAndSendsTheLongestListItTakes) {
    link.variables["_root.ups"] = Counters(10000);
    link.QueueAnswer("dialog\nListView1=9999\nLabeledEdit1=7\npress Button3\npress Button1");
    const auto edit = link.Click("EditUps1");
    ASSERT_TRUE(edit.done) << edit.error.value_or("") << link.HostStderr();
    EXPECT_EQ(edit.Shown(), std::vector<std::string>{"dialog TForm18"});
    const auto calls = edit.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find("<property id=\"9998\"><number>0</number></property>"
                            "<property id=\"9999\"><number>7</number></property></array>"),
              std::string::npos);
}

TEST_F(LongTextsThroughThePeer, VarDebugGetsAndSetsALongValueWhole) {
    ASSERT_TRUE(link.Click("Debug1").done);
    std::string value;
    for (int i = 0; value.size() < 100000; ++i) value += std::to_string(i % 10);
    link.variables["_root.long"] = value;
    // Get, then Set what the box holds into another variable.
    auto get = link.Window("TForm15", "LabeledEdit1=_root.long\npress Button1");
    ASSERT_TRUE(get.done) << get.error.value_or("");
    auto set = link.Window("TForm15", "LabeledEdit1=_root.copy\npress Button2");
    ASSERT_TRUE(set.done) << set.error.value_or("");
    EXPECT_EQ(link.variables["_root.copy"].size(), value.size());
    EXPECT_EQ(link.variables["_root.copy"], value);

    // A long path and a long value typed into the boxes.
    const std::string path = "_root." + std::string(40000, 'p');
    const std::string typed(100000, 'v');
    set = link.Window("TForm15",
                      "LabeledEdit1=" + path + "\nLabeledEdit2=" + typed + "\npress Button2");
    ASSERT_TRUE(set.done) << set.error.value_or("");
    EXPECT_EQ(link.variables[path], typed);
}

TEST_F(LongTextsThroughThePeer, AnswersPastTheByteBoundAreRefused) {
    // Each answer holds 4 MiB as the host keeps it (two bytes a character): four fill the
    // 16 MiB bound, the fifth is refused although the count is far from its bound.
    const std::string answer = "file /" + std::string((2u << 20) - 256, 'a');
    for (int i = 0; i < 5; ++i) link.QueueAnswer(answer);
    EXPECT_TRUE(link.WaitStderr("movie peer: answer refused: ", 15s)) << link.HostStderr();
    const std::string err = link.HostStderr();
    EXPECT_NE(err.find("answers queued would hold more than 16 MiB"), std::string::npos) << err;
    EXPECT_EQ(err.find("answer refused"), err.rfind("answer refused")) << "one refusal only";
}

// The description as the file holds it: the host's own escaping, then the XML layer's.
std::string InFile(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '<')
            out += "&amp;lt;";
        else if (c == '>')
            out += "&amp;gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

std::string DescriptionOf(const std::filesystem::path& file) {
    const std::string text = test_support::ReadWholeFile(file);
    const std::size_t start = text.find("<description>");
    const std::size_t end = text.find("</description>");
    if (start == std::string::npos || end == std::string::npos) return "(none)";
    return text.substr(start + 13, end - start - 13);
}

// What a user does to reuse a challenge's description: open it, copy the description from
// Show Info, paste it into Save Challenge. A description past what the memo shows (3,000 lines
// here) is saved whole, and the saved file reads back whole: its own copy saves the same.
TEST_F(LongTextsThroughThePeer, ADescriptionCopiedFromShowInfoIsSavedWhole) {
    std::string description;
    for (int i = 0; i < 3000; ++i)
        description += "line " + std::to_string(i) + (i % 100 ? "" : " <b> & c") + "\n";
    description += "the end";
    const std::filesystem::path work = link.WorkDir();
    std::ofstream(work / "long.tovk", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<challenge><challengename>Long"
           "</challengename><author>a</author><description>"
        << InFile(description) << "</description><flags>0</flags></challenge>\n";

    std::string from = (work / "long.tovk").string();
    bool notice = true;  // its "Don't Show This Again" is left ticked
    for (const char* to : {"copy", "copy again"}) {
        SCOPED_TRACE(to);
        link.QueueAnswer("file " + from);
        link.QueueAnswer("dialog\npress Button1");
        if (notice) link.QueueAnswer("dialog\npress Button1");
        const auto open = link.Click("OpenChallenge1");
        ASSERT_TRUE(open.done) << open.error.value_or("") << link.HostStderr();
        std::vector<std::string> shown{"file Open Challenge", "dialog TForm19"};
        if (notice) shown.push_back("dialog TForm20");
        ASSERT_EQ(open.Shown(), shown);
        notice = false;

        link.QueueAnswer("dialog\nMemo1.copy=all\npress Button1");
        const auto info = link.Click("ShowInfo1");
        ASSERT_TRUE(info.done) << info.error.value_or("") << link.HostStderr();

        link.QueueAnswer("dialog\nLabeledEdit1=Copy\nMemo1.paste=all\npress Button1");
        link.QueueAnswer("file " + (work / to).string());
        const auto save = link.Click("SaveChallenge1");
        ASSERT_TRUE(save.done) << save.error.value_or("") << link.HostStderr();
        EXPECT_EQ(save.Shown(),
                  (std::vector<std::string>{"dialog TForm19", "file Save Challenge"}));
        const std::string saved = DescriptionOf(work / (std::string(to) + ".tovk"));
        EXPECT_EQ(saved.size(), InFile(description).size());
        EXPECT_TRUE(saved == InFile(description)) << saved.substr(saved.size() - 200);
        from = (work / (std::string(to) + ".tovk")).string();
    }
    EXPECT_EQ(link.HostStderr().find("answer:"), std::string::npos) << link.HostStderr();
}

}  // namespace
