// The main window's commands from outside (the movie peer's click, answer and window), as the
// player seam hands them on, and what the host tells the player it shows.

#include <gtest/gtest.h>

#include <QLineEdit>

#include "items/startup_items.h"
#include "platform/vcl/answers.h"
#include "platform/vcl/list_view.h"
#include "shell/game_dialogs.h"
#include "support/main_window_fixture.h"

namespace {

// Adds only a teardown that empties the application's answer queue, so answers queued in one test
// are not left for the next.
class OutsideCommandsTest : public MainWindowTest {
  protected:
    void TearDown() override {
        vcl::Application().Answers().Clear();
        MainWindowTest::TearDown();
    }
    // Hands a click to the player seam. nullopt means the click was done, and a string is its
    // error.
    std::optional<std::string> Click(const std::string& name) {
        return player->InjectCommand("click", name);
    }
};

TEST_F(OutsideCommandsTest, ClickRunsTheItemsHandlerAsTheUsersClick) {
    ASSERT_FALSE(form->CustomChallange1->Checked());
    // Each click toggles the item, just as a person's click would.
    EXPECT_EQ(Click("CustomChallange1"), std::nullopt);
    EXPECT_TRUE(form->CustomChallange1->Checked());
    EXPECT_EQ(Click("CustomChallange1"), std::nullopt);
    EXPECT_FALSE(form->CustomChallange1->Checked());
}

TEST_F(OutsideCommandsTest, ClickOfAnUnknownOrDisabledItemIsAnError) {
    EXPECT_EQ(Click("NoSuchItem1"), "no menu item NoSuchItem1");
    // An empty name still gets the "no menu item" message, ending in a space.
    EXPECT_EQ(Click(""), "no menu item ");
    form->CustomChallange1->Action()->setEnabled(false);
    EXPECT_EQ(Click("CustomChallange1"), "the menu item CustomChallange1 is disabled");
    // A disabled item is refused and its state stays unchanged.
    EXPECT_FALSE(form->CustomChallange1->Checked());
}

TEST_F(OutsideCommandsTest, AnExceptionInTheHandlerIsShownAndTheClickIsDone) {
    // Makes this player call throw, so the click's handler fails after its dialog has been
    // answered.
    player->failingCalls.insert("externalCallBackFunction");
    driver.dialogHandlers.push_back(RecordingDriver::Steps("ComboBox1=3\npress Button1"));
    EXPECT_EQ(Click("GiveItem1"), std::nullopt);
    // The exception appears as one box and the click still reports done. The player is told of the
    // dialog first, then the box.
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(player->shown.size(), 2u);
    EXPECT_EQ(player->shown[0], "dialog TForm3");
    EXPECT_EQ(player->shown[1].rfind("box Thornwake CNF Quorvane\n", 0), 0u) << player->shown[1];
}

TEST_F(OutsideCommandsTest, TheDialogOfAClickIsAnsweredWithStepsAndShown) {
    TForm2& dialog = *items::EnsureStartupItemsForm(form.get());
    // Finds the row whose first subitem is "The Belt", giving -1 if there is none.
    const int belt = [&] {
        for (vcl::TListItem* row : dialog.ListView1->Items())
            if (row->SubItem(0) == "The Belt") return row->Index();
        return -1;
    }();
    ASSERT_GE(belt, 0);
    const QString b = QString::number(belt);
    driver.dialogHandlers.push_back(RecordingDriver::Steps(
        "ListView1=" + b + "\nUpDown1=2\nListView1.check=" + b + ":1\npress Button1"));
    EXPECT_EQ(Click("EditStartingItems1"), std::nullopt);
    // The steps' count of 2 leaves two entries of the same item id.
    EXPECT_EQ(StartupItems, (std::vector<std::int32_t>{28, 28}));
    EXPECT_EQ(player->shown, std::vector<std::string>{"dialog TForm2"});
    EXPECT_EQ(driver.dialogs, std::vector<QString>{"TForm2"});
}

TEST_F(OutsideCommandsTest, AnswersAreQueuedWithTheApplicationOrRefused) {
    EXPECT_EQ(player->InjectCommand("answer", "box 6"), std::nullopt);
    EXPECT_EQ(player->InjectCommand("answer", "dialog\npress ok"), std::nullopt);
    EXPECT_EQ(vcl::Application().Answers().Size(), 2u);
    // A box answer outside the accepted choices is refused with a message listing them, and the
    // queue stays at two.
    const auto refused = player->InjectCommand("answer", "box 9");
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("box 1, 2, 6 or 7"), std::string::npos) << *refused;
    EXPECT_EQ(vcl::Application().Answers().Size(), 2u);
}

TEST_F(OutsideCommandsTest, WindowStepsActOnAnOpenModelessWindow) {
    shell::CreateStartupDialogs(form.get());
    // A window command works only on an open window. Here CreateObjects1 opens it.
    EXPECT_EQ(player->InjectCommand("window", "TForm23\nLabeledEdit1=12"),
              "no window TForm23 is open");
    EXPECT_EQ(Click("CreateObjects1"), std::nullopt);
    ASSERT_TRUE(Form23->isVisible());
    EXPECT_EQ(player->InjectCommand("window", "TForm23\nLabeledEdit1=12\npress Button1"),
              std::nullopt);
    EXPECT_EQ(Form23->LabeledEdit1->text(), "12");
    // Pressing Button1 ran the window's handler, which calls the player exactly once.
    EXPECT_EQ(player->CallsTo("externalCallBackSpaw").size(), 1u);
    // Hides the window so it does not stay open after the test.
    Form23->hide();
}

TEST_F(OutsideCommandsTest, OtherKindsAreRefused) {
    // Any kind other than click, answer or window is refused by name.
    EXPECT_EQ(player->InjectCommand("press", "Button1"), "unknown command press");
}

}  // namespace
