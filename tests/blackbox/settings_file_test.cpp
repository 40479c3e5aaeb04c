// A long settings file through the real host: its sections are read at Loaded and written back
// at close with the file's own line endings, start after start; a file too large to read whole
// is never written back, and the host says so.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/profile_file.h"
#include "blackbox/support/peer_link.h"
#include "tests/support/builders.h"

namespace {

using namespace std::chrono_literals;
using blackbox::PeerLink;
namespace fs = std::filesystem;

using test_support::Invoke;

using test_support::ReadWholeFile;

class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        work = fs::temp_directory_path() / ("quorvane-settings-file-" + std::to_string(::getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
    }
    void TearDown() override { fs::remove_all(work); }

    // One start: Loaded, a run start, Quit. The banner texts of the run start, and whatever
    // the host showed until it ended.
    struct Start {
        std::vector<std::string> banner;
        std::vector<std::string> shown;
        std::string stderrText;
    };
    Start RunOnce() {
        PeerLink::Options options;
        options.workDir = work.string();
        PeerLink link(options);
        Start s;
        EXPECT_TRUE(link.Connected()) << link.HostStderr();
        if (!link.Connected() || !link.Expect("load")) return s;
        link.variables["_root.chaps"] = "1";
        EXPECT_TRUE(link.Request(Invoke("Loaded")).done);
        for (const auto& m : link.Request(Invoke("NewStart", "<true/>")).messages)
            if (m.kind == "call") s.banner.push_back(m.payload);
        link.Request(Invoke("Quit"));
        EXPECT_EQ(link.WaitHostExit(15s), 0) << link.HostStderr();
        while (link.Receive(2s)) {
        }
        for (const auto& m : link.Log())
            if (m.kind == "shown") s.shown.push_back(m.payload);
        s.stderrText = link.HostStderr();
        return s;
    }

    fs::path work;
};

bool ShowsSeed(const std::vector<std::string>& banner, int seed) {
    for (const auto& text : banner)
        if (text.find("Seed: " + std::to_string(seed) + "; ") != std::string::npos) return true;
    return false;
}

// 600,000 blank lines and then the seed: each start sees it, and each close keeps the file's
// line feeds, so the file does not grow past what is read whole.
TEST_F(SettingsFile, ALongFileKeepsItsSeedStartAfterStart) {
    const std::string head(600000, '\n');
    std::ofstream(work / "QVSettings.ini", std::ios::binary)
        << head << "[SeedSettings]\nUseSeed=1\nSeed=42\n";
    std::string after;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        const Start s = RunOnce();
        EXPECT_TRUE(ShowsSeed(s.banner, 42)) << (s.banner.empty() ? "" : s.banner.back());
        EXPECT_TRUE(s.shown.empty()) << s.shown.front();
        const std::string text = ReadWholeFile(work / "QVSettings.ini");
        EXPECT_TRUE(text.starts_with(head + "[SeedSettings]\nUseSeed=1\nSeed=42\n"))
            << text.size() << " bytes";
        EXPECT_EQ(text.find('\r'), std::string::npos);
        EXPECT_LT(text.size(), quorvane::kMaxProfileFileBytes);
        // Compared, not printed: a diff of 600,000 lines would take all the memory.
        if (start == 1) {
            EXPECT_TRUE(text == after) << "the second close changed the file";
        }
        after = text;
    }
}

// Past the size cap the host reads only the first part: at close it leaves the file as it was
// and shows why.
TEST_F(SettingsFile, AFileTooLargeToReadWholeIsNotWrittenBack) {
    std::string text;
    while (text.size() <= quorvane::kMaxProfileFileBytes) text += "\r\n";
    text += "[SeedSettings]\r\nUseSeed=1\r\nSeed=42\r\n";
    std::ofstream(work / "QVSettings.ini", std::ios::binary) << text;
    const Start s = RunOnce();
    ASSERT_EQ(s.shown.size(), 1u) << s.stderrText;
    EXPECT_EQ(s.shown[0].rfind("box Error\nThe settings could not be saved to QVSettings.ini: ", 0),
              0u)
        << s.shown[0];
    EXPECT_NE(s.shown[0].find("read only in part"), std::string::npos) << s.shown[0];
    EXPECT_TRUE(ReadWholeFile(work / "QVSettings.ini") == text) << "the file changed";
}

}  // namespace
