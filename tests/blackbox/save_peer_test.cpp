// The save commands of the real host ("Backup so.sol", "Replace so.sol", and "Backup",
// "Replace", "Duplicate original save" of the second save), driven from the movie peer with
// the shared-object store in a temporary application-data folder: their questions and
// messages, and what they leave in the store.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "blackbox/support/peer_link.h"

namespace {

using namespace std::chrono_literals;
using blackbox::CommandOutcome;
using blackbox::PeerLink;
namespace fs = std::filesystem;

// A shared-object file: the 16-byte header, the object's name with its length, a body.
std::string SharedObject(const std::string& name, const std::string& body) {
    return std::string("\x00\xBF\x00\x00\x00\x30TCSO\x00\x04\x00\x00\x00\x00", 16) +
           std::string(1, '\0') + std::string(1, static_cast<char>(name.size())) + name + body;
}
std::string Get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
void Put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Loads(const CommandOutcome& out) {
    std::vector<std::string> loads;
    for (const auto& m : out.messages)
        if (m.kind == "load") loads.push_back(m.payload);
    return loads;
}

const std::string kBackupQuestion = "box Backup\nDo you want to backup it before replacing?";
const std::string kReplaceQuestion =
    "box Replace?\nThe 2nd save already exits,\ndo you want to replace it?";

class SaveCommands : public ::testing::Test {
  protected:
    SaveCommands()
        : appData(fs::temp_directory_path() /
                  ("save_commands_appdata_" + std::to_string(::getpid()))),
          link(WithAppData(appData)) {}
    ~SaveCommands() override { fs::remove_all(appData); }
    static PeerLink::Options WithAppData(const fs::path& folder) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        PeerLink::Options options;
        options.env = {{"APPDATA", folder.string()}};
        return options;
    }
    void SetUp() override {
        ASSERT_TRUE(link.Connected()) << link.HostStderr();
        movie = link.Expect("load").value_or("");
        ASSERT_FALSE(movie.empty()) << link.HostStderr();
        link.frame = 1;
    }
    void TearDown() override {
        link.Request("<invoke name=\"Quit\" returntype=\"xml\"></invoke>");
        EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
    }
    fs::path Store() const { return appData / "Macromedia/Flash Player/#SharedObjects"; }
    fs::path Saves() const { return Store() / "AB12/localhost"; }
    fs::path Work(const std::string& name) const { return fs::path(link.WorkDir()) / name; }

    CommandOutcome Click(const std::string& item) {
        CommandOutcome out = link.Click(item);
        EXPECT_TRUE(out.done) << item << ": " << out.error.value_or("") << link.HostStderr();
        return out;
    }

    fs::path appData;
    PeerLink link;
    std::string movie;  // the movie path the host loaded at start
};

TEST_F(SaveCommands, AMissingSaveIsReportedAndTouchesNothing) {
    struct Missing {
        const char* item;
        const char* text;
    };
    const std::vector<Missing> soMissing = {
        {"Backupsosol1", "Couldn't find so.sol"},
        {"Replacesosol1", "Couldn't find original so.sol"},
        {"Duplicateoriginalsave1", "Couldn't find so.sol"},
        {"Backup1", "Couldn't find qv.sol"},
        {"Replace1", "Couldn't find qv.sol"},
    };
    // First no store at all, then an empty store folder: no save folder in it.
    for (const bool storeExists : {false, true}) {
        if (storeExists) fs::create_directories(Store());
        for (const Missing& m : soMissing) {
            SCOPED_TRACE(std::string(m.item) + (storeExists ? " (empty store)" : " (no store)"));
            const CommandOutcome out = Click(m.item);
            EXPECT_EQ(out.Shown(), std::vector<std::string>{"box Problems?\n" + std::string(m.text)});
            EXPECT_TRUE(Loads(out).empty());
        }
    }
    // With so.sol there, the second save is still missing.
    Put(Saves() / "so.sol", SharedObject("so", "game"));
    for (const Missing& m : {soMissing[3], soMissing[4]}) {
        SCOPED_TRACE(std::string(m.item) + " (so.sol only)");
        const CommandOutcome out = Click(m.item);
        EXPECT_EQ(out.Shown(), std::vector<std::string>{"box Problems?\n" + std::string(m.text)});
        EXPECT_TRUE(Loads(out).empty());
    }
    EXPECT_EQ(Get(Saves() / "so.sol"), SharedObject("so", "game"));
    EXPECT_FALSE(fs::exists(Saves() / "qv.sol"));
}

TEST_F(SaveCommands, BackupCopiesTheSaveUnderTheChosenName) {
    Put(Saves() / "so.sol", SharedObject("so", "game"));
    Put(Saves() / "qv.sol", SharedObject("qv", "second"));
    struct Backup {
        const char* item;
        std::string chosen, written, save;
    };
    for (const Backup& b : {
             Backup{"Backupsosol1", "mysave", "mysave.sol", "so.sol"},
             Backup{"Backupsosol1", "upper.SOL", "upper.SOL", "so.sol"},
             Backup{"Backup1", "second", "second.sol", "qv.sol"},
             Backup{"Backup1", "second.sol", "second.sol", "qv.sol"},
         }) {
        SCOPED_TRACE(std::string(b.item) + " to " + b.chosen);
        link.QueueAnswer("file " + Work(b.chosen).string());
        const CommandOutcome out = Click(b.item);
        EXPECT_EQ(out.Shown(), std::vector<std::string>{"file Backup so.sol"});
        EXPECT_TRUE(Loads(out).empty());
        EXPECT_EQ(Get(Work(b.written)), Get(Saves() / b.save));
        fs::remove(Work(b.written));
    }
    // Cancelled: nothing written, no message.
    const auto before = Listing(link.WorkDir());
    for (const char* item : {"Backupsosol1", "Backup1"}) {
        SCOPED_TRACE(std::string(item) + " cancelled");
        link.QueueAnswer("cancel");
        const CommandOutcome out = Click(item);
        EXPECT_EQ(out.Shown(), std::vector<std::string>{"file Backup so.sol"});
        EXPECT_EQ(Listing(link.WorkDir()), before);
    }
    EXPECT_EQ(link.HostStderr().find("answer:"), std::string::npos) << link.HostStderr();
}

TEST_F(SaveCommands, ReplaceWithABackupReloadsTheMovie) {
    Put(Saves() / "so.sol", SharedObject("so", "old game"));
    Put(Saves() / "qv.sol", SharedObject("qv", "old second"));
    Put(Work("chosen.sol"), SharedObject("so", "chosen"));
    struct Replace {
        const char* item;
        const char* save;
        std::string name;  // the object name the replaced save carries
        std::string before;
    };
    for (const Replace& r : {Replace{"Replace1", "qv.sol", "qv", SharedObject("qv", "old second")},
                             Replace{"Replacesosol1", "so.sol", "so",
                                     SharedObject("so", "old game")}}) {
        SCOPED_TRACE(r.item);
        link.QueueAnswer("file " + Work("chosen.sol").string());
        link.QueueAnswer("box 6");
        const CommandOutcome out = Click(r.item);
        EXPECT_EQ(out.Shown(),
                  (std::vector<std::string>{"file Replace so.sol", kBackupQuestion}));
        // Unloaded while the file is copied, then loaded again.
        EXPECT_EQ(Loads(out), (std::vector<std::string>{" ", movie}));
        EXPECT_EQ(Get(Saves() / r.save), SharedObject(r.name, "chosen"));
        EXPECT_EQ(Get(Saves() / (std::string(r.save) + ".bak")), r.before);
    }
    // The chosen file itself is left as it was.
    EXPECT_EQ(Get(Work("chosen.sol")), SharedObject("so", "chosen"));

    // Cancelled at the file dialog: no question, the movie keeps running.
    link.QueueAnswer("cancel");
    const CommandOutcome cancelled = Click("Replace1");
    EXPECT_EQ(cancelled.Shown(), std::vector<std::string>{"file Replace so.sol"});
    EXPECT_TRUE(Loads(cancelled).empty());
    EXPECT_EQ(link.HostStderr().find("answer:"), std::string::npos) << link.HostStderr();
}

TEST_F(SaveCommands, DuplicateCopiesTheGamesSaveAsTheSecondOne) {
    Put(Saves() / "so.sol", SharedObject("so", "first"));

    // No second save yet: no question.
    const CommandOutcome first = Click("Duplicateoriginalsave1");
    EXPECT_TRUE(first.Shown().empty());
    EXPECT_EQ(Loads(first), (std::vector<std::string>{" ", movie}));
    EXPECT_EQ(Get(Saves() / "qv.sol"), SharedObject("qv", "first"));
    EXPECT_EQ(Get(Saves() / "so.sol"), SharedObject("so", "first"));

    // The second save exists: No changes nothing.
    Put(Saves() / "so.sol", SharedObject("so", "later"));
    link.QueueAnswer("box 7");
    const CommandOutcome no = Click("Duplicateoriginalsave1");
    EXPECT_EQ(no.Shown(), std::vector<std::string>{kReplaceQuestion});
    EXPECT_TRUE(Loads(no).empty());
    EXPECT_EQ(Get(Saves() / "qv.sol"), SharedObject("qv", "first"));

    // Yes replaces it.
    link.QueueAnswer("box 6");
    const CommandOutcome yes = Click("Duplicateoriginalsave1");
    EXPECT_EQ(yes.Shown(), std::vector<std::string>{kReplaceQuestion});
    EXPECT_EQ(Loads(yes), (std::vector<std::string>{" ", movie}));
    EXPECT_EQ(Get(Saves() / "qv.sol"), SharedObject("qv", "later"));
    EXPECT_FALSE(fs::exists(Saves() / "qv.sol.bak"));
    EXPECT_EQ(link.HostStderr().find("answer:"), std::string::npos) << link.HostStderr();
}

}  // namespace
