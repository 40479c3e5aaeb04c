// The save commands through the real host, driven from the movie peer, with the shared-object
// store in a temporary application-data folder.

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
namespace fs = std::filesystem;

using test_support::Invoke;
using test_support::Str;

// The fixed 16-byte header, two bytes that give the name's length as 2, the name "so", then the
// body. Every object built here carries the name "so", whatever the body.
std::string SharedObject(const std::string& body) {
    return std::string("\x00\xBF\x00\x00\x00\x30TCSO\x00\x04\x00\x00\x00\x00", 16) +
           std::string("\x00\x02", 2) + "so" + body;
}
using test_support::ReadWholeFile;
// Parent folders are created first, so a save can be put into store folders that do not exist yet;
// an existing file is replaced.
void Put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// The folder is named after this process and emptied when made, so files left from an earlier run
// cannot change what the host finds.
struct TempAppData {
    TempAppData() {
        path = fs::temp_directory_path() / ("second_save_appdata_" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempAppData() { fs::remove_all(path); }
    fs::path path;
};

class SecondSave : public ::testing::Test {
  protected:
    // appData is declared before link, so the folder exists before the host starts and is removed
    // only after the link has ended the host.
    SecondSave() : link(WithAppData(appData.path)) {}
    static PeerLink::Options WithAppData(const fs::path& folder) {
        PeerLink::Options options;
        // Only APPDATA is set; the working folder is the link's own temporary one.
        options.env = {{"APPDATA", folder.string()}};
        return options;
    }
    void SetUp() override {
        ASSERT_TRUE(link.Connected()) << link.HostStderr();
        ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
        // Frame queries from the host are answered with 1.
        link.frame = 1;
    }
    void TearDown() override {
        link.Request(Invoke("Quit"));
        EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
    }
    fs::path Work(const std::string& name) const { return fs::path(link.WorkDir()) / name; }

    TempAppData appData;
    PeerLink link;
};

TEST_F(SecondSave, EnableAnswersQvAndGuardsTheFileRequests) {
    // The first click turns the second save on, and the second click below turns it off again.
    const auto enable = link.Click("Enable1");
    ASSERT_TRUE(enable.done) << enable.error.value_or("") << link.HostStderr();
    EXPECT_EQ(enable.Shown(),
              std::vector<std::string>{
                  "box Restart\nPlease Restart the game in order to apply the changes"});
    EXPECT_EQ(link.Request(Invoke("GetSaveName")).reply, Str("qv"));

    Put(Work("keep.txt"), "kept");
    const auto save =
        link.Request(Invoke("SaveFile", Str(Work("written.txt").string()) + Str("x")));
    EXPECT_TRUE(save.done);
    // While the second save is on, SaveFile writes nothing, DeleteFile deletes nothing and
    // LoadFile returns no reply.
    link.Request(Invoke("DeleteFile", Str(Work("keep.txt").string())));
    const auto load = link.Request(Invoke("LoadFile", Str(Work("keep.txt").string())));
    EXPECT_FALSE(fs::exists(Work("written.txt")));
    EXPECT_EQ(ReadWholeFile(Work("keep.txt")), "kept");
    EXPECT_FALSE(load.reply);

    // Switched off again, the same requests work.
    ASSERT_TRUE(link.Click("Enable1").done);
    EXPECT_EQ(link.Request(Invoke("GetSaveName")).reply, Str("so"));
    link.Request(Invoke("SaveFile", Str(Work("written.txt").string()) + Str("x")));
    EXPECT_TRUE(fs::exists(Work("written.txt")));
}

TEST_F(SecondSave, ReplaceAnsweredNoToTheBackupQuestion) {
    const fs::path folder = appData.path / "Macromedia/Flash Player/#SharedObjects/AB12/localhost";
    Put(folder / "so.sol", SharedObject("old"));
    Put(Work("chosen.sol"), SharedObject("chosen"));
    link.QueueAnswer("file " + Work("chosen.sol").string());
    // Opens the chosen file, then answers No to the backup question.
    link.QueueAnswer("box 7");
    const auto replace = link.Click("Replacesosol1");
    ASSERT_TRUE(replace.done) << replace.error.value_or("") << link.HostStderr();
    EXPECT_EQ(replace.Shown(),
              (std::vector<std::string>{"file Replace so.sol",
                                        "box Backup\nDo you want to backup it before replacing?"}));
    std::vector<std::string> loads;
    for (const auto& m : replace.messages)
        if (m.kind == "load") loads.push_back(m.payload);
    // A blank load unloads the movie while the file is copied, and the second load brings it back.
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0], " ");
    EXPECT_NE(loads[1], " ");
    EXPECT_EQ(ReadWholeFile(folder / "so.sol"), SharedObject("chosen"));
    EXPECT_FALSE(fs::exists(folder / "so.sol.bak"));
}

}  // namespace
