// The save commands of the real host ("Backup so.sol", "Replace so.sol", and "Backup",
// "Replace", "Duplicate original save" of the second save), driven from the movie peer with
// the shared-object store in a temporary application-data folder: their questions and
// messages, and what they leave in the store.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "blackbox/support/peer_link.h"
#include "tests/support/builders.h"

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
using test_support::ReadWholeFile;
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

// The application-data folder, and the host's working folder inside it with the stand-in
// movie's sample cheats; removed once the host is gone.
struct TempFolders {
    TempFolders()
        : appData(fs::temp_directory_path() / ("save_peer_appdata_" + std::to_string(::getpid()))),
          work(appData / "work") {
        fs::remove_all(appData);
        fs::create_directories(work / "Cheats");
        fs::copy_file(
            fs::path(QUORVANE_FIXTURES) / ".." / ".." / "demo" / "Cheats" / "StandInCheats.xml",
            work / "Cheats" / "StandInCheats.xml");
    }
    ~TempFolders() { fs::remove_all(appData); }
    fs::path appData, work;
};

class SaveCommands : public ::testing::Test {
  protected:
    SaveCommands() : appData(folders.appData), link(Options(folders)) {}
    static PeerLink::Options Options(const TempFolders& f) {
        PeerLink::Options options;
        options.workDir = f.work.string();
        options.env = {{"APPDATA", f.appData.string()}};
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

    TempFolders folders;
    const fs::path appData;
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
            EXPECT_EQ(out.Shown(),
                      std::vector<std::string>{"box Problems?\n" + std::string(m.text)});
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
    EXPECT_EQ(ReadWholeFile(Saves() / "so.sol"), SharedObject("so", "game"));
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
        EXPECT_EQ(ReadWholeFile(Work(b.written)), ReadWholeFile(Saves() / b.save));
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
    for (const Replace& r :
         {Replace{"Replace1", "qv.sol", "qv", SharedObject("qv", "old second")},
          Replace{"Replacesosol1", "so.sol", "so", SharedObject("so", "old game")}}) {
        SCOPED_TRACE(r.item);
        link.QueueAnswer("file " + Work("chosen.sol").string());
        link.QueueAnswer("box 6");
        const CommandOutcome out = Click(r.item);
        EXPECT_EQ(out.Shown(), (std::vector<std::string>{"file Replace so.sol", kBackupQuestion}));
        // Unloaded while the file is copied, then loaded again.
        EXPECT_EQ(Loads(out), (std::vector<std::string>{" ", movie}));
        EXPECT_EQ(ReadWholeFile(Saves() / r.save), SharedObject(r.name, "chosen"));
        EXPECT_EQ(ReadWholeFile(Saves() / (std::string(r.save) + ".bak")), r.before);
    }
    // The chosen file itself is left as it was.
    EXPECT_EQ(ReadWholeFile(Work("chosen.sol")), SharedObject("so", "chosen"));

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
    EXPECT_EQ(ReadWholeFile(Saves() / "qv.sol"), SharedObject("qv", "first"));
    EXPECT_EQ(ReadWholeFile(Saves() / "so.sol"), SharedObject("so", "first"));

    // The second save exists: No changes nothing.
    Put(Saves() / "so.sol", SharedObject("so", "later"));
    link.QueueAnswer("box 7");
    const CommandOutcome no = Click("Duplicateoriginalsave1");
    EXPECT_EQ(no.Shown(), std::vector<std::string>{kReplaceQuestion});
    EXPECT_TRUE(Loads(no).empty());
    EXPECT_EQ(ReadWholeFile(Saves() / "qv.sol"), SharedObject("qv", "first"));

    // Yes replaces it.
    link.QueueAnswer("box 6");
    const CommandOutcome yes = Click("Duplicateoriginalsave1");
    EXPECT_EQ(yes.Shown(), std::vector<std::string>{kReplaceQuestion});
    EXPECT_EQ(Loads(yes), (std::vector<std::string>{" ", movie}));
    EXPECT_EQ(ReadWholeFile(Saves() / "qv.sol"), SharedObject("qv", "later"));
    EXPECT_FALSE(fs::exists(Saves() / "qv.sol.bak"));
    EXPECT_EQ(link.HostStderr().find("answer:"), std::string::npos) << link.HostStderr();
}

// A replacement reloads the movie, switches every cheat off and ends challenge mode: the next
// run start no longer applies the challenge.
TEST_F(SaveCommands, AReloadSwitchesTheCheatsAndChallengeModeOff) {
    Put(Saves() / "so.sol", SharedObject("so", "game"));
    Put(Saves() / "qv.sol", SharedObject("qv", "second"));
    Put(Work("chosen.sol"), SharedObject("so", "chosen"));
    // A challenge with the character only.
    const fs::path challenge = Work("skin.tovk");
    Put(challenge,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<challenge>\n"
        "\t<challengename>Skin</challengename>\n\t<author>A</author>\n"
        "\t<description></description>\n\t<flags>128</flags>\n"
        "\t<skin number=\"2\"/>\n</challenge>\n");
    const std::string setSkin =
        "<invoke name=\"externalCallBackSetGlobal\" returntype=\"xml\"><arguments>"
        "<string>skiner</string><number>2</number></arguments></invoke>";
    // What the next run start sends: whether the character goes out, whether the status line
    // names the mode, and whether it says a cheat is on.
    struct Seen {
        bool skin = false, mode = false, cheats = false;
        bool operator==(const Seen&) const = default;
    };
    const auto runStart = [&] {
        Seen seen;
        const auto start = link.Request(
            "<invoke name=\"NewStart\" returntype=\"xml\"><arguments><true/>"
            "</arguments></invoke>");
        EXPECT_TRUE(start.done);
        for (const auto& m : start.messages) {
            if (m.kind != "call") continue;
            if (m.payload == setSkin) seen.skin = true;
            if (m.payload.find("Challenge Mode: ON") != std::string::npos) seen.mode = true;
            if (m.payload.find("Cheats: ON") != std::string::npos) seen.cheats = true;
        }
        return seen;
    };

    struct Reload {
        const char* item;
        std::vector<std::string> answers;
    };
    for (const Reload& r : {
             Reload{"Replacesosol1", {"file " + Work("chosen.sol").string(), "box 7"}},
             Reload{"Replace1", {"file " + Work("chosen.sol").string(), "box 7"}},
             Reload{"Duplicateoriginalsave1", {"box 6"}},
         }) {
        SCOPED_TRACE(r.item);
        link.QueueAnswer("file " + challenge.string());
        link.QueueAnswer("dialog\npress Button1");
        link.QueueAnswer("dialog\nchkDontShow=0\npress Button1");  // the notice every time
        const CommandOutcome open = Click("OpenChallenge1");
        ASSERT_EQ(open.Shown(), (std::vector<std::string>{"file Open Challenge", "dialog TForm19",
                                                          "dialog TForm20"}));
        // Node 1 of the cheat tree is a cheat (node 0 its group).
        ASSERT_TRUE(Click("EditCheats1").done);
        const CommandOutcome cheat = link.Window("TForm5", "TreeView1.check=1:1");
        ASSERT_TRUE(cheat.done) << cheat.error.value_or("");
        EXPECT_EQ(runStart(), (Seen{true, true, true}));

        for (const std::string& a : r.answers) link.QueueAnswer(a);
        const CommandOutcome reload = Click(r.item);
        EXPECT_EQ(Loads(reload), (std::vector<std::string>{" ", movie}));
        EXPECT_EQ(runStart(), (Seen{false, false, false}));
    }
    EXPECT_EQ(link.HostStderr().find("answer:"), std::string::npos) << link.HostStderr();
}

// A reload sends the movie's Loaded again, which reads the settings file: what the user chose
// in this session (a seed, the challenge notice's "Don't Show This Again") is still in force
// after it, not put back to the file's values of the last close.
TEST_F(SaveCommands, AReloadKeepsTheSettingsChosenInThisSession) {
    Put(Saves() / "so.sol", SharedObject("so", "game"));
    Put(Work("chosen.sol"), SharedObject("so", "chosen"));
    Put(Work("QVSettings.ini"),
        "[SeedSettings]\r\nUseSeed=1\r\nSeed=777\r\n"
        "[Challenge]\r\nShowChallangeWarning=1\r\n");
    const fs::path challenge = Work("plain.tovk");
    Put(challenge,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<challenge>\n"
        "\t<challengename>Plain</challengename>\n\t<author>A</author>\n"
        "\t<description></description>\n\t<flags>0</flags>\n</challenge>\n");
    ASSERT_TRUE(link.Request(test_support::Invoke("Loaded")).done) << link.HostStderr();
    // The seed the next run starts with, as its status line tells.
    const auto runSeed = [&]() -> std::string {
        const auto start = link.Request(
            "<invoke name=\"NewStart\" returntype=\"xml\"><arguments><true/>"
            "</arguments></invoke>");
        EXPECT_TRUE(start.done);
        for (const auto& m : start.messages) {
            const std::size_t at = m.payload.find("Seed: ");
            if (m.kind == "call" && at != std::string::npos)
                return m.payload.substr(at + 6,
                                        m.payload.find_first_not_of("0123456789", at + 6) - at - 6);
        }
        return "";
    };
    EXPECT_EQ(runSeed(), "777");

    // The notice's box is ticked when it opens: "Don't Show This Again".
    link.QueueAnswer("file " + challenge.string());
    link.QueueAnswer("dialog\npress Button1");
    link.QueueAnswer("dialog\npress Button1");
    EXPECT_EQ(
        Click("OpenChallenge1").Shown(),
        (std::vector<std::string>{"file Open Challenge", "dialog TForm19", "dialog TForm20"}));

    struct Reload {
        const char* item;
        std::vector<std::string> answers;
    };
    int seed = 999;
    for (const Reload& r : {
             Reload{"Replacesosol1", {"file " + Work("chosen.sol").string(), "box 7"}},
             Reload{"Duplicateoriginalsave1", {}},  // no second save yet: no question
         }) {
        SCOPED_TRACE(r.item);
        link.QueueAnswer("dialog\nUpDown1=" + std::to_string(seed) + "\npress Button1");
        EXPECT_EQ(Click("EditSeed1").Shown(), std::vector<std::string>{"dialog TForm7"});
        for (const std::string& a : r.answers) link.QueueAnswer(a);
        EXPECT_EQ(Loads(Click(r.item)), (std::vector<std::string>{" ", movie}));
        // The reloaded movie reports that it has loaded, as the game does.
        ASSERT_TRUE(link.Request(test_support::Invoke("Loaded")).done) << link.HostStderr();
        EXPECT_EQ(runSeed(), std::to_string(seed));
        // No notice: the box ticked before the reload still counts.
        link.QueueAnswer("file " + challenge.string());
        link.QueueAnswer("dialog\npress Button1");
        EXPECT_EQ(Click("OpenChallenge1").Shown(),
                  (std::vector<std::string>{"file Open Challenge", "dialog TForm19"}));
        ++seed;
    }
    EXPECT_EQ(link.HostStderr().find("answer:"), std::string::npos) << link.HostStderr();
}

}  // namespace
