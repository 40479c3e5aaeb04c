// The main window's save commands on a store in a temporary application-data folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cheats/cheats_window.h"
#include "cheats/core/challenge.h"
#include "support/main_window_fixture.h"
#include "tests/support/builders.h"

using namespace cheats;

namespace {

namespace fs = std::filesystem;

// Builds a save file from a fixed 16-byte header, two more bytes, the object's name and a body.
// The tests compare whole files, so the name is what sets an so.sol copy apart from a qv.sol one.
std::string SharedObject(const std::string& name, const std::string& body) {
    return std::string("\x00\xBF\x00\x00\x00\x30TCSO\x00\x04\x00\x00\x00\x00", 16) +
           std::string("\x00\x02", 2) + name + body;
}

class SaveCommands : public MainWindowTest {
  protected:
    // Runs before the window is created, so the window already sees the temporary APPDATA. The old
    // value is kept for TearDown.
    void BeforeCreate() override {
        const char* old = std::getenv("APPDATA");
        if (old) oldAppData = old;
        appData = fs::path(dir.path().toStdString()) / "appdata";
        ::setenv("APPDATA", appData.c_str(), 1);
        // The so.sol and qv.sol files are placed in this folder under the temporary APPDATA.
        saveFolder = appData / "Macromedia/Flash Player/#SharedObjects/XY12/localhost";
    }
    // The window is torn down before APPDATA is restored, so nothing it does on the way out meets
    // the outer value.
    void TearDown() override {
        MainWindowTest::TearDown();
        if (oldAppData)
            ::setenv("APPDATA", oldAppData->c_str(), 1);
        else
            ::unsetenv("APPDATA");
    }
    // Makes any missing folders first, then writes the bytes unchanged.
    void Put(const fs::path& p, const std::string& bytes) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::string Get(const fs::path& p) { return test_support::ReadWholeFile(p); }
    fs::path So() const { return saveFolder / "so.sol"; }
    fs::path Qv() const { return saveFolder / "qv.sol"; }
    // The texts of every message box shown so far, in order.
    std::vector<QString> Texts() const {
        std::vector<QString> t;
        for (const auto& b : driver.boxes) t.push_back(b.text);
        return t;
    }
    // Loads after the window's first: the unload (a single space) and the reload.
    std::vector<std::string> LaterLoads(std::size_t from) const {
        std::vector<std::string> out;
        // Takes the player's loads from index from onward. With from = 1 and three loads, it gives
        // the second and third paths.
        for (std::size_t i = from; i < player->loads.size(); ++i)
            out.push_back(player->loads[i].path);
        return out;
    }

    fs::path appData, saveFolder;
    std::optional<std::string> oldAppData;
};

struct NotFoundCase {
    const char* label;
    // The command under test, held as a member pointer so one test body serves every menu command.
    void (TForm1::*handler)(QObject*);
    const char* message;
};
class NotFound : public SaveCommands, public ::testing::WithParamInterface<NotFoundCase> {};
// With no save files in the folder, each command shows only its own message. It opens no file
// dialog and loads nothing into the player.
TEST_P(NotFound, ShowsItsMessageAndTouchesNothing) {
    const auto loads = player->loads.size();
    (form.get()->*GetParam().handler)(nullptr);
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].text, GetParam().message);
    EXPECT_EQ(driver.boxes[0].caption, "Problems?");
    EXPECT_TRUE(driver.fileDialogs.empty());
    EXPECT_EQ(player->loads.size(), loads);
}
INSTANTIATE_TEST_SUITE_P(
    Commands, NotFound,
    ::testing::Values(
        NotFoundCase{"BackupSo", &TForm1::Backupsosol1Click, "Couldn't find so.sol"},
        NotFoundCase{"ReplaceSo", &TForm1::Replacesosol1Click, "Couldn't find original so.sol"},
        NotFoundCase{"Duplicate", &TForm1::Duplicateoriginalsave1Click, "Couldn't find so.sol"},
        NotFoundCase{"BackupQv", &TForm1::Backup1Click, "Couldn't find qv.sol"},
        NotFoundCase{"ReplaceQv", &TForm1::Replace1Click, "Couldn't find qv.sol"}),
    [](const auto& info) { return std::string(info.param.label); });

// A reload switches challenge mode off without its undo steps; the caption goes with it.
struct ReloadCase {
    const char* label;
    void (TForm1::*handler)(QObject*);
    int answer;  // to the command's question: "backup it?" or "replace the 2nd save?"
};
class ReloadEndsChallengeMode : public SaveCommands,
                                public ::testing::WithParamInterface<ReloadCase> {};
TEST_P(ReloadEndsChallengeMode, AndTheCaptionIsTheNormalOneAgain) {
    const QString normal = "The Thornwake: Cinderfall 1.48 (Quorvane)";
    // Both saves exist, so Duplicate asks whether to replace the second save, and the replace
    // commands find their target.
    Put(So(), SharedObject("so", "game"));
    Put(Qv(), SharedObject("qv", "second"));
    Put(PathOf("chosen.sol"), SharedObject("so", "chosen"));
    // Set before the click, so the caption the click produces includes the challenge's name.
    ActiveChallenge = std::make_unique<CHALLENGE>();
    ActiveChallenge->Name = "Hard";
    form->EnableChallengeMode1->Click();
    ASSERT_TRUE(form->EnableChallengeMode1->Checked());
    ASSERT_EQ(form->windowTitle(), normal + " - Challenge Mode: Hard");
    const auto loads = player->loads.size();
    // The driver answers dialogs from these queues in order: the file dialog gets chosen.sol, and
    // the one question gets answer.
    driver.fileAnswers = {QString::fromStdString(PathOf("chosen.sol"))};
    driver.boxAnswers = {GetParam().answer};
    (form.get()->*GetParam().handler)(nullptr);
    // Two loads after the command are the unload and the reload of the movie.
    ASSERT_EQ(LaterLoads(loads).size(), 2u) << "the movie was reloaded";
    EXPECT_FALSE(form->EnableChallengeMode1->Checked());
    EXPECT_EQ(form->windowTitle(), normal);
    // Switched on again by hand, the caption names the challenge once more.
    form->EnableChallengeMode1->Click();
    EXPECT_EQ(form->windowTitle(), normal + " - Challenge Mode: Hard");
}
INSTANTIATE_TEST_SUITE_P(
    Commands, ReloadEndsChallengeMode,
    ::testing::Values(ReloadCase{"ReplaceSo", &TForm1::Replacesosol1Click, vcl::IDNO},
                      ReloadCase{"ReplaceQv", &TForm1::Replace1Click, vcl::IDNO},
                      ReloadCase{"Duplicate", &TForm1::Duplicateoriginalsave1Click, vcl::IDYES}),
    [](const auto& info) { return std::string(info.param.label); });

// The first call answers the dialog with mysave; the second cancels it and must neither write
// anything nor show a box.
TEST_F(SaveCommands, BackupAddsTheExtensionAndCancelDoesNothing) {
    Put(So(), SharedObject("so", "game"));
    driver.fileAnswers = {QString::fromStdString(PathOf("mysave")), std::nullopt};
    form->Backupsosol1Click(nullptr);
    form->Backupsosol1Click(nullptr);
    ASSERT_EQ(driver.fileDialogs.size(), 2u);
    EXPECT_EQ(driver.fileDialogs[0].title, "Backup so.sol");
    EXPECT_EQ(driver.fileDialogs[0].fileName, "so.sol");
    EXPECT_EQ(driver.fileDialogs[0].kind, vcl::FileDialogKind::Save);
    // The name typed without an extension is saved as mysave.sol, with the original so.sol bytes.
    EXPECT_EQ(Get(PathOf("mysave.sol")), SharedObject("so", "game"));
    EXPECT_TRUE(driver.boxes.empty());
}

TEST_F(SaveCommands, ReplaceWithBackupReloadsTheMovieAndResetsCheatsAndChallenge) {
    Put(So(), SharedObject("so", "old"));
    Put(PathOf("chosen.sol"), SharedObject("so", "chosen"));
    // The cheats window lives on the stack and is reachable through the Form5 global only for this
    // command. Form5 is cleared right after the call so it never points at a dead object.
    TForm5 cheats(nullptr, CheatMap);
    Form5 = &cheats;
    CheatMap["God"].Active = true;
    form->EnableChallengeMode1->SetChecked(true);
    const QString movie = form->ShockwaveFlash1->Movie();
    const auto loads = player->loads.size();
    driver.fileAnswers = {QString::fromStdString(PathOf("chosen.sol"))};
    // IDYES answers the backup question, so the old save is kept beside it as so.sol.bak.
    driver.boxAnswers = {vcl::IDYES};
    form->Replacesosol1Click(nullptr);
    Form5 = nullptr;
    EXPECT_EQ(Texts(), std::vector<QString>{"Do you want to backup it before replacing?"});
    EXPECT_EQ(driver.fileDialogs.at(0).title, "Replace so.sol");
    EXPECT_EQ(driver.fileDialogs.at(0).kind, vcl::FileDialogKind::Open);
    EXPECT_EQ(Get(So()), SharedObject("so", "chosen"));
    EXPECT_EQ(Get(saveFolder / "so.sol.bak"), SharedObject("so", "old"));
    // The player gets a single space first, which unloads the movie, and then the same movie
    // again.
    EXPECT_EQ(LaterLoads(loads), (std::vector<std::string>{" ", movie.toStdString()}));
    EXPECT_EQ(form->ShockwaveFlash1->Movie(), movie);
    EXPECT_FALSE(CheatMap["God"].Active);
    EXPECT_FALSE(form->EnableChallengeMode1->Checked());
}

TEST_F(SaveCommands, ReplaceOfTheSecondSaveWithoutBackupRenamesTheObject) {
    Put(Qv(), SharedObject("qv", "old"));
    Put(PathOf("chosen.sol"), SharedObject("so", "chosen"));
    driver.fileAnswers = {QString::fromStdString(PathOf("chosen.sol"))};
    driver.boxAnswers = {vcl::IDNO};
    form->Replace1Click(nullptr);
    // The chosen file holds an object named so. Copied in as qv.sol, it takes the name qv and
    // keeps its body, while chosen.sol itself stays unchanged.
    EXPECT_EQ(Get(Qv()), SharedObject("qv", "chosen"));
    EXPECT_FALSE(fs::exists(saveFolder / "qv.sol.bak"));
    EXPECT_EQ(Get(PathOf("chosen.sol")), SharedObject("so", "chosen"));
}

TEST_F(SaveCommands, ReplaceThatFailsReportsItKeepsTheSaveAndReloads) {
    Put(So(), SharedObject("so", "old"));
    const auto loads = player->loads.size();
    // The chosen file does not exist, so the copy fails after the backup question has been
    // answered.
    driver.fileAnswers = {QString::fromStdString(PathOf("vanished.sol"))};
    driver.boxAnswers = {vcl::IDNO};
    form->Replacesosol1Click(nullptr);
    // Two boxes appear: the backup question, and then the error.
    ASSERT_EQ(driver.boxes.size(), 2u);
    EXPECT_EQ(driver.boxes[1].caption, "Problems?");
    EXPECT_TRUE(driver.boxes[1].text.startsWith("The save was not replaced."));
    EXPECT_EQ(Get(So()), SharedObject("so", "old"));
    EXPECT_EQ(LaterLoads(loads).size(), 2u);  // the movie runs again
}

TEST_F(SaveCommands, ReplaceWhoseBackupFailsReplacesNothing) {
    Put(So(), SharedObject("so", "old"));
    // A directory at the backup's path makes the backup fail before anything is replaced.
    fs::create_directories(saveFolder / "so.sol.bak");  // a folder: the backup cannot go there
    Put(PathOf("chosen.sol"), SharedObject("so", "chosen"));
    const auto loads = player->loads.size();
    driver.fileAnswers = {QString::fromStdString(PathOf("chosen.sol"))};
    driver.boxAnswers = {vcl::IDYES};
    form->Replacesosol1Click(nullptr);
    ASSERT_EQ(driver.boxes.size(), 2u);
    EXPECT_TRUE(driver.boxes[1].text.startsWith("The backup was not written"));
    EXPECT_EQ(Get(So()), SharedObject("so", "old"));
    // No loads at all: when the backup fails, the movie is not even unloaded.
    EXPECT_EQ(player->loads.size(), loads);
}

TEST_F(SaveCommands, DuplicateOverAnExistingSecondSave) {
    Put(So(), SharedObject("so", "game"));
    Put(Qv(), SharedObject("qv", "second"));
    // The two answers are used up one per call: IDNO for the first call, IDYES for the second.
    driver.boxAnswers = {vcl::IDNO, vcl::IDYES};
    form->Duplicateoriginalsave1Click(nullptr);  // No: nothing changes
    EXPECT_EQ(Get(Qv()), SharedObject("qv", "second"));
    const auto loads = player->loads.size();
    // Switched on between the calls, so the check can show that the reload after a duplicate turns
    // it off.
    form->EnableChallengeMode1->SetChecked(true);
    form->Duplicateoriginalsave1Click(nullptr);  // Yes
    // Two boxes in all, one replace question from each call.
    ASSERT_EQ(driver.boxes.size(), 2u);
    EXPECT_EQ(driver.boxes[0].text, "The 2nd save already exits,\ndo you want to replace it?");
    EXPECT_EQ(driver.boxes[0].caption, "Replace?");
    // qv.sol takes so.sol's body under the name qv, and so.sol itself is untouched.
    EXPECT_EQ(Get(Qv()), SharedObject("qv", "game"));
    EXPECT_EQ(Get(So()), SharedObject("so", "game"));
    EXPECT_EQ(LaterLoads(loads).size(), 2u);
    EXPECT_FALSE(form->EnableChallengeMode1->Checked());
}

TEST_F(SaveCommands, DuplicateWithoutASecondSaveAsksNothing) {
    Put(So(), SharedObject("so", "game"));
    // With no qv.sol there is nothing to replace, so it copies without asking.
    form->Duplicateoriginalsave1Click(nullptr);
    EXPECT_TRUE(driver.boxes.empty());
    EXPECT_EQ(Get(Qv()), SharedObject("qv", "game"));
}

TEST_F(SaveCommands, EnableTellsTheUserOnlyWithASender) {
    // Each call flips the check: on, then off, then on. Only the calls with a sender show the
    // restart notice.
    form->Enable1Click(nullptr);
    EXPECT_TRUE(form->Enable1->Checked());
    EXPECT_TRUE(driver.boxes.empty());
    form->Enable1Click(form->Enable1);
    form->Enable1Click(form->Enable1);
    EXPECT_TRUE(form->Enable1->Checked());
    ASSERT_EQ(driver.boxes.size(), 2u);
    for (const auto& b : driver.boxes) {
        EXPECT_EQ(b.text, "Please Restart the game in order to apply the changes");
        EXPECT_EQ(b.caption, "Restart");
    }
}

}  // namespace
