// Files the real host reads, at start and from its menu, whose byte-order mark a declaration
// contradicts, or whose number is too small for a double: the first get the file's error box,
// the second reads as zero and the file goes on.

#include <gtest/gtest.h>
#include <unistd.h>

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

const std::string kUtf8Mark = "\xEF\xBB\xBF";
const std::string kLatin1Declaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
const std::string kUtf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

class FileEncodings : public ::testing::Test {
  protected:
    void SetUp() override {
        work_ = fs::temp_directory_path() / ("quorvane-encodings-" + std::to_string(::getpid()));
        fs::remove_all(work_);
        fs::create_directories(work_ / "Cheats");
        fs::create_directories(work_ / "Data");
    }
    void TearDown() override { fs::remove_all(work_); }

    void Write(const fs::path& relative, const std::string& bytes) {
        std::ofstream(work_ / relative, std::ios::binary) << bytes;
    }
    PeerLink::Options Options() const {
        PeerLink::Options options;
        options.workDir = work_.string();
        return options;
    }
    static void Quit(PeerLink& link) {
        link.Request(Invoke("Quit"));
        EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
    }

    fs::path work_;
};

TEST_F(FileEncodings, CheatFilesAtStart) {
    // Read by its declaration, the name would come out as "B\xC3\x83\xC2\xA9" without a word.
    Write("Cheats/marked.xml",
          kUtf8Mark + kLatin1Declaration + "<c><CHEAT><NAME>B\xC3\xA9</NAME></CHEAT></c>");
    // Its later cheat is lost if the default fails the file.
    Write("Cheats/tiny.xml",
          kUtf8Mark + kUtf8Declaration +
              "<c><CHEAT><NAME>Tiny</NAME><EDIT title=\"t\" default=\"1e-400\">"
              "<TARGET affect=\"0\" startat=\"0\" type=\"DOUBLE\"/></EDIT></CHEAT>"
              "<CHEAT><NAME>After</NAME></CHEAT></c>");
    PeerLink link(Options());
    ASSERT_TRUE(link.Connected()) << link.HostStderr();
    ASSERT_TRUE(link.Expect("load")) << link.HostStderr();
    ASSERT_TRUE(link.Request(Invoke("GetSaveName")).done) << link.HostStderr();
    EXPECT_TRUE(link.WaitStderr(
        "message: Error reading cheat file: There was a problem reading cheat file marked.xml\n",
        15s))
        << link.HostStderr();
    EXPECT_EQ(link.HostStderr().find("cheat file tiny.xml"), std::string::npos)
        << link.HostStderr();

    // The tree holds both cheats of tiny.xml and nothing of marked.xml: nodes 0 and 1 only.
    ASSERT_TRUE(link.Click("EditCheats1").done) << link.HostStderr();
    const auto second = link.Window("TForm5", "TreeView1=1");
    EXPECT_TRUE(second.done) << second.error.value_or("");
    const auto third = link.Window("TForm5", "TreeView1=2");
    EXPECT_TRUE(third.error.has_value());
    Quit(link);
}

TEST_F(FileEncodings, ItemDescriptionsFromTheFixesMenu) {
    const std::string sets =
        "<d><set><string>B\xC3\xA9</string></set><set><string>F</string></set></d>";
    Write("Data/FixedItemDescriptions.xml", kUtf8Mark + kLatin1Declaration + sets);
    PeerLink link(Options());
    ASSERT_TRUE(link.Connected()) << link.HostStderr();
    ASSERT_TRUE(link.Expect("load")) << link.HostStderr();

    const auto refused = link.Click("FixItemDescription1");
    ASSERT_TRUE(refused.done) << refused.error.value_or("") << link.HostStderr();
    EXPECT_EQ(refused.Shown(),
              std::vector<std::string>{
                  "box Error\nCouldn't read the item descriptions!\nMake sure you have unpacked "
                  "everything!"});
    for (const std::string& call : refused.Calls())
        EXPECT_EQ(call.find("\xC3\x83"), std::string::npos) << call;

    // The same sets with a declaration that agrees with the mark: read, and sent as written.
    Write("Data/FixedItemDescriptions.xml", kUtf8Mark + kUtf8Declaration + sets);
    const auto read = link.Click("FixItemDescription1");  // now off: the first set
    ASSERT_TRUE(read.done) << read.error.value_or("") << link.HostStderr();
    EXPECT_TRUE(read.Shown().empty());
    ASSERT_EQ(read.Calls().size(), 1u);
    EXPECT_NE(read.Calls()[0].find("<string>B\xC3\xA9</string>"), std::string::npos)
        << read.Calls()[0];
    Quit(link);
}

}  // namespace
