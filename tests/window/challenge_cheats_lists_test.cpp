// A challenge's cheats switched on from a long list of names, with names given many times, names
// no cheat has, a group's title and a cheat whose pattern is not in the movie image: the tree
// and the image end as switching each name in turn left them, and the image is searched for a
// cheat's pattern once however often the list names it.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cheats/cheats_window.h"
#include "cheats/core/challenge.h"
#include "platform/vcl/tree_view.h"
#include "support/fake_movie_memory.h"
#include "support/recording_driver.h"

using namespace cheats;

namespace {

constexpr std::size_t kGodMode = 0x100, kSpeedHack = 0x200, kSame = 0x300;

// "Same Bytes" switches on to the bytes it searches for, so it may be switched on again.
const char* const kCheats = R"(<cheats>
  <CHEAT><NAME>God Mode</NAME><SEARCH>11 22 33</SEARCH><ENABLED>11 22 34</ENABLED>
    <DISABLED>11 22 33</DISABLED>
    <EDIT title="Amount" default="5"><TARGET affect="0" startat="2" type="UI8"/></EDIT></CHEAT>
  <GROUP title="Combat"/>
  <CHEAT><NAME>Speed Hack</NAME><SEARCH>77 88 99</SEARCH><ENABLED>77 88 9A</ENABLED>
    <DISABLED>77 88 99</DISABLED></CHEAT>
  <CHEAT><NAME>Not In Image</NAME><SEARCH>5A 5B 5C 5D</SEARCH><ENABLED>5A 5B 5C 5E</ENABLED>
    <DISABLED>5A 5B 5C 5D</DISABLED></CHEAT>
  <CHEAT><NAME>Same Bytes</NAME><SEARCH>44 55 66</SEARCH><ENABLED>44 55 66</ENABLED>
    <DISABLED>44 55 66</DISABLED></CHEAT>
  <ENDGROUP/>
</cheats>)";

// Counts the searches of the image: each reads the whole image from its start.
class CountingMemory : public FakeMovieMemory {
  public:
    const std::uint8_t* Read(std::uintptr_t a, std::size_t n) override {
        if (a == kBase && n == kSize) ++searches;
        return FakeMovieMemory::Read(a, n);
    }
    int searches = 0;
};

class ChallengeCheatLists : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path().toStdString());
        std::filesystem::create_directories("Cheats");
        std::ofstream("Cheats/test.xml") << kCheats;
        form_ = std::make_unique<TForm5>(nullptr, map_, memory_);
        ASSERT_EQ(map_.size(), 4u);
    }
    void TearDown() override {
        form_.reset();
        std::filesystem::current_path(old_);
    }
    // A new window over a new image, as at program start.
    void Fresh() {
        form_.reset();
        map_.clear();
        memory_ = CountingMemory();
        form_ = std::make_unique<TForm5>(nullptr, map_, memory_);
        ASSERT_EQ(map_.size(), 4u);
    }
    void PutPatterns() {
        memory_.Put(kGodMode, {0x11, 0x22, 0x33});
        memory_.Put(kSpeedHack, {0x77, 0x88, 0x99});
        memory_.Put(kSame, {0x44, 0x55, 0x66});
    }
    std::map<std::string, int> States() {
        std::map<std::string, int> s;
        for (vcl::TTreeNode* n : form_->TreeView1->Nodes())
            s[n->Text().toStdString()] = n->StateIndex();
        return s;
    }

    RecordingDriver driver_;
    QTemporaryDir dir_;
    std::filesystem::path old_;
    CountingMemory memory_;
    CheatMapType map_;
    std::unique_ptr<TForm5> form_;
};

std::vector<std::string> Repeat(const std::vector<std::string>& names, int times) {
    std::vector<std::string> out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), names.begin(), names.end());
    return out;
}

// The states are those of switching the names one by one: a cheat whose bytes changed fails a
// second switch-on (its pattern is gone) and shows off with its bytes still written; one that
// switches on to its own pattern stays on.
TEST_F(ChallengeCheatLists, ManyNamesEndAsSwitchingEachInTurn) {
    struct Case {
        const char* name;
        std::vector<std::string> names;
        std::set<std::string> on;
        std::set<std::string> patched;  // switch-on bytes in the image
    };
    const Case cases[] = {
        {"each once",
         {"God Mode", "Speed Hack"},
         {"God Mode", "Speed Hack"},
         {"God Mode", "Speed Hack"}},
        {"God Mode twice",
         {"God Mode", "God Mode", "Speed Hack"},
         {"Speed Hack"},
         {"God Mode", "Speed Hack"}},
        {"God Mode three times", Repeat({"God Mode"}, 3), {}, {"God Mode"}},
        {"a cheat on to its own pattern, many times",
         Repeat({"Same Bytes", "Nobody"}, 500),
         {"Same Bytes"},
         {}},
        {"names no leaf has",
         {"Combat", "god mode", "", "Speed Hack"},
         {"Speed Hack"},
         {"Speed Hack"}},
        {"not in the image, many times",
         Repeat({"Not In Image", "God Mode"}, 1000),
         {},
         {"God Mode"}},
    };
    for (const Case& c : cases) {
        Fresh();
        PutPatterns();
        const int groupState = States().at("Combat");
        CHALLENGE challenge;
        challenge.CheatNames = c.names;
        form_->ShowChallengeCheats(challenge);
        const std::map<std::string, int> states = States();
        for (const char* leaf : {"God Mode", "Speed Hack", "Not In Image", "Same Bytes"})
            EXPECT_EQ(states.at(leaf), c.on.contains(leaf) ? 2 : 1) << c.name << ": " << leaf;
        for (const auto& [name, cheat] : map_)
            EXPECT_EQ(cheat.Active, c.on.contains(name)) << c.name << ": " << name;
        EXPECT_EQ(memory_.At(kGodMode + 2, 1)[0] == 0x34, c.patched.contains("God Mode")) << c.name;
        EXPECT_EQ(memory_.At(kSpeedHack + 2, 1)[0] == 0x9A, c.patched.contains("Speed Hack"))
            << c.name;
        EXPECT_EQ(states.at("Combat"), groupState) << c.name;
    }
}

TEST_F(ChallengeCheatLists, TheImageIsSearchedForACheatOnceHoweverOftenItIsNamed) {
    PutPatterns();
    for (const int times : {1, 10, 2000}) {
        form_->SwitchOffAllCheats();
        for (auto& [name, cheat] : map_) std::fill(cheat.Found.begin(), cheat.Found.end(), nullptr);
        memory_.searches = 0;
        CHALLENGE challenge;
        challenge.CheatNames = Repeat({"Not In Image", "Speed Hack", "Same Bytes"}, times);
        form_->ShowChallengeCheats(challenge);
        // Once for the pattern that is missing, once for each of the other two.
        EXPECT_EQ(memory_.searches, 3) << times;
        EXPECT_EQ(States().at("Not In Image"), 1) << times;
        EXPECT_EQ(States().at("Same Bytes"), 2) << times;
    }
}

// One name at a time, as Open switches them: the last switch-on of a name wins, and the
// first leaf of the name by node index is the one switched.
TEST_F(ChallengeCheatLists, SwitchesOneAtATimeShareTheSearches) {
    PutPatterns();
    memory_.searches = 0;
    {
        TForm5::ChallengeSwitches switches(*form_);
        for (int i = 0; i < 500; ++i) switches.SwitchOn("Not In Image");
        switches.SwitchOn("Speed Hack");
    }
    EXPECT_EQ(memory_.searches, 2);
    EXPECT_EQ(States().at("Speed Hack"), 2);
    EXPECT_EQ(States().at("Not In Image"), 1);
    // A new run searches again.
    form_->SwitchOnCheat("Not In Image");
    EXPECT_EQ(memory_.searches, 3);
}

}  // namespace
