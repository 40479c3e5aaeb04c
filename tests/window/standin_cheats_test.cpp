// The whole cheat chain on our own stand-in movie: the loader movie file, its image in the
// host's memory, the sample cheat file, the cheats window and the patcher.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cheats/cheats_window.h"
#include "cheats/core/cheat_file.h"
#include "platform/flash/shockwave_flash.h"
#include "platform/vcl/tree_view.h"
#include "support/recording_driver.h"
#include "support/scripted_player.h"
#include "support/standin_movie_file.h"

using namespace cheats;

namespace {

namespace fs = std::filesystem;

// Turns hex text, such as the space-separated byte pairs in the cases below, into bytes.
ByteString Hex(const std::string& text) { return ParseHexText(text); }

// Looks for the bytes as one contiguous run anywhere in the image. An empty byte string counts as
// found in any non-empty image, since std::search then returns begin.
bool ImageHolds(const flash::MovieImage& image, const ByteString& bytes) {
    const std::uint8_t* begin = image.Data();
    const std::uint8_t* end = begin + image.Size();
    return std::search(begin, end, bytes.begin(), bytes.end()) != end;
}

class StandInCheats : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const fs::path source = window_support::SourceRoot();
        const fs::path work = dir.path().toStdString();
        const std::string movie = (work / "TovikLoader.tvk").string();
        ASSERT_TRUE(window_support::WriteStandInMovie(movie));
        fs::create_directories(work / "Cheats");
        fs::copy_file(source / "demo/Cheats/StandInCheats.xml", work / "Cheats/StandInCheats.xml");

        oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        auto p = std::make_unique<ScriptedPlayer>();
        flash = std::make_unique<flash::TShockwaveFlash>(nullptr, std::move(p));
        flash->SetMovie(QString::fromStdString(movie));
        // The movie must yield an image, or there would be nothing for the patcher to write into.
        ASSERT_NE(flash->Image(), nullptr);
        // The form is given this map, which it fills and updates; the tests read its Active flags
        // back directly.
        cheats.clear();
        form = std::make_unique<TForm5>(nullptr, cheats);
    }
    // Teardown runs in the reverse of creation order: form, then flash, then the old current
    // directory.
    void TearDown() override {
        form.reset();
        flash.reset();
        QDir::setCurrent(oldDir);
    }
    // Returns the first top-level-or-nested node in the order Nodes() yields whose text matches,
    // or nullptr if none does.
    vcl::TTreeNode* Node(const QString& name) {
        for (vcl::TTreeNode* n : form->TreeView1->Nodes())
            if (n->Text() == name) return n;
        return nullptr;
    }

    QTemporaryDir dir;
    QString oldDir;
    RecordingDriver driver;
    CheatMapType cheats;
    std::unique_ptr<flash::TShockwaveFlash> flash;
    std::unique_ptr<TForm5> form;
};

}  // namespace

// In every case, state index 1 means off and 2 means on. Switching a cheat on must put its "on"
// bytes into the image and remove its "off" bytes, and switching it off must reverse both. The on
// and off patterns in each pair differ in a single byte.
TEST_F(StandInCheats, SampleCheatsSwitchTheStandInMovieImage) {
    EXPECT_TRUE(driver.boxes.empty());
    struct Case {
        const char* name;
        const char* off;
        const char* on;
    } cases[] = {
        {"Infinite Bombs", "D0 66 13 24 01 A1 61 13", "D0 66 13 24 00 A1 61 13"},
        {"Infinite Health", "D0 30 D0 66 11 24 01 A1 61 11", "D0 30 D0 66 11 24 00 A1 61 11"},
        {"Never Hurt", "D0 66 15 11 06 00 00 D0 66 11 24 02",
         "D0 66 15 10 06 00 00 D0 66 11 24 02"},
    };
    for (const Case& c : cases) {
        // The case name is attached to any failure inside this iteration.
        SCOPED_TRACE(c.name);
        vcl::TTreeNode* node = Node(c.name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->StateIndex(), 1);
        form->SetCheatState(node, true);
        EXPECT_EQ(node->StateIndex(), 2);
        EXPECT_TRUE(cheats.at(c.name).Active);
        EXPECT_TRUE(ImageHolds(*flash->Image(), Hex(c.on)));
        EXPECT_FALSE(ImageHolds(*flash->Image(), Hex(c.off)));
        form->SetCheatState(node, false);
        EXPECT_EQ(node->StateIndex(), 1);
        EXPECT_FALSE(cheats.at(c.name).Active);
        EXPECT_TRUE(ImageHolds(*flash->Image(), Hex(c.off)));
        EXPECT_FALSE(ImageHolds(*flash->Image(), Hex(c.on)));
    }
}

// This cheat switches on and off like the others, but the image bytes are compared as a whole
// before and after, and must not change.
TEST_F(StandInCheats, FloorCheatsWithoutPatternsSwitchOnWithoutWriting) {
    vcl::TTreeNode* node = Node("Arcade Always Spawns");
    ASSERT_NE(node, nullptr);
    const std::vector<std::uint8_t> before(flash->Image()->Data(),
                                           flash->Image()->Data() + flash->Image()->Size());
    form->SetCheatState(node, true);
    EXPECT_EQ(node->StateIndex(), 2);
    EXPECT_TRUE(CheatActive(cheats, "Arcade Always Spawns"));
    // The comparison takes its length from the copy, so it also relies on the image keeping its
    // size.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), flash->Image()->Data()));
    form->SetCheatState(node, false);
    EXPECT_FALSE(CheatActive(cheats, "Arcade Always Spawns"));
}
