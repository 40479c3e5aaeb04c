// The cheats window's stats and pills panels against a scripted movie: Get and Set of every
// row, the frame-1 test, the box rule, the up-downs with the Ctrl jump and the middle click,
// the six pill lists with Set, Get and Random, and the hover picture.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "cheats/cheats_window.h"
#include "cheats/core/stats_rules.h"
#include "platform/flash/shockwave_flash.h"
#include "support/recording_driver.h"
#include "support/scripted_player.h"

using namespace cheats;

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Write = std::pair<std::string, std::string>;

namespace {

// The rows as the window shows them, top to bottom.
struct RowSpec {
    // Object names of the row's widgets; each must be a child the window can find by that name.
    const char* caption;
    const char* edit;
    const char* upDown;
    // tag runs 1 to 10 in row order and is the key StatEdit and StatUpDown take; min and max are
    // the up-down's bounds, e.g. -100 to 100 for Luck.
    int tag, min, max;
    // The button numbers do not follow the row order (Speed's Get is Button23, its Set Button22),
    // so each name is listed as it stands.
    const char* get;
    const char* set;
};
// The order matters: TenRowsEvery27Pixels checks each edit sits 27 pixels below the one before it.
const RowSpec kRows[] = {
    {"Heart Containers:", "Edit1", "UpDown1", 1, 0, 100, "Button1", "Button2"},
    {"Hearts (1/2):", "Edit2", "UpDown2", 2, 0, 100, "Button3", "Button4"},
    {"Spirit Hearts (1/2):", "Edit3", "UpDown3", 3, 0, 100, "Button5", "Button6"},
    {"Luck:", "Edit4", "UpDown4", 4, -100, 100, "Button7", "Button8"},
    {"Tears (1/10):", "Edit5", "UpDown5", 5, -1000, 1000, "Button9", "Button10"},
    {"Range (1/10):", "Edit10", "UpDown9", 6, -10000, 10000, "Button20", "Button21"},
    {"Speed (1/10):", "Edit11", "UpDown10", 7, -10000, 10000, "Button23", "Button22"},
    {"Coins:", "Edit6", "UpDown6", 8, 0, 99, "Button15", "Button14"},
    {"Bombs:", "Edit7", "UpDown7", 9, 0, 99, "Button17", "Button16"},
    {"Keys:", "Edit8", "UpDown8", 10, 0, 99, "Button19", "Button18"},
};

// Builds the exact text a Set is expected to call with: k picks the stat and v is already
// formatted, e.g. Stats(4, "-0.3") for Tears at position -3.
std::string Stats(int k, const std::string& v) {
    return "<invoke name=\"externalCallBackStats\" returntype=\"xml\"><arguments><number>" +
           std::to_string(k) + "</number><number>" + v + "</number></arguments></invoke>";
}

class StatsPillsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The window runs in a fresh temporary directory, so anything it writes to the current
        // directory stays there; TearDown restores the old one.
        oldDir_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        auto p = std::make_unique<ScriptedPlayer>();
        // The flash control owns the player once it is moved in; player_ stays valid only until
        // flash_ is reset.
        player_ = p.get();
        flash_ = std::make_unique<flash::TShockwaveFlash>(nullptr, std::move(p));
        form_ = std::make_unique<TForm5>(nullptr, map_);
        form_->Flash = flash_.get();
        // The window asks this lambda whether Ctrl is down, so a test presses Ctrl by setting
        // ctrl_.
        form_->ControlKeyDown = [this] { return ctrl_; };
        form_->show();
        // Waits until the window is on screen before any click or geometry check.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }
    void TearDown() override {
        // The form goes before flash_ because form_->Flash points at it.
        form_.reset();
        flash_.reset();
        QDir::setCurrent(oldDir_);
        // Every test, including the Ctrl-jump ones, must end with StatJumpGuard set.
        EXPECT_TRUE(StatJumpGuard);
    }

    template <typename T>
    T* Find(const char* name) {
        // A missing widget is reported with its name and null is returned; the test goes on.
        T* w = form_->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPushButton* Button(const char* name) { return Find<QPushButton>(name); }
    vcl::TUpDown* UpDown(const char* name) { return Find<vcl::TUpDown>(name); }
    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }
    // Each case's expectations then see only what its own click read, wrote or called.
    void Clear() {
        player_->reads.clear();
        player_->writes.clear();
        player_->calls.clear();
    }
    // Selecting all makes the keys replace the text; they arrive one by one, so the window's rule
    // runs after each key (see the typed "1.5" case in TheBoxRule).
    void Type(QLineEdit* edit, const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    void ClickArrow(vcl::TUpDown* u, bool up, Qt::MouseButton button = Qt::LeftButton) {
        // Clicks 3 pixels inside the top or bottom edge, landing on the up or down arrow; the
        // middle and right button cases use the same spots.
        QTest::mouseClick(u, button, {}, QPoint(u->width() / 2, up ? 3 : u->height() - 3));
    }
    void Hover(QLabel* label, bool enter) {
        // Sends Enter or Leave straight to the label without moving the mouse, so the hover tests
        // do not depend on the pointer.
        QEvent e(enter ? QEvent::Enter : QEvent::Leave);
        QApplication::sendEvent(label, &e);
    }
    std::vector<QString> PillTexts() {
        std::vector<QString> out;
        for (int slot = 1; slot <= 6; ++slot) out.push_back(form_->PillList(slot)->currentText());
        return out;
    }

    // Declared first, so it is destroyed last, after the form and flash control that run inside
    // it.
    QTemporaryDir dir_;
    QString oldDir_;
    // The tests read the message boxes the window shows from driver_.boxes.
    RecordingDriver driver_;
    // Starts empty and is handed to the form's constructor.
    CheatMapType map_;
    ScriptedPlayer* player_ = nullptr;
    std::unique_ptr<flash::TShockwaveFlash> flash_;
    std::unique_ptr<TForm5> form_;
    bool ctrl_ = false;
};

// ---- stats ----

TEST_F(StatsPillsTest, TenRowsEvery27Pixels) {
    // Sentinel: the first row has no row above it to measure the 27-pixel step against.
    int previousY = -1000;
    for (const RowSpec& r : kRows) {
        QLineEdit* edit = Edit(r.edit);
        vcl::TUpDown* upDown = UpDown(r.upDown);
        ASSERT_TRUE(edit && upDown);
        // Tag is a dynamic property, and StatEdit and StatUpDown must map the same tag back to
        // these widgets.
        EXPECT_EQ(edit->property("Tag").toInt(), r.tag) << r.edit;
        EXPECT_EQ(form_->StatEdit(r.tag), edit);
        EXPECT_EQ(form_->StatUpDown(r.tag), upDown);
        EXPECT_EQ(upDown->Associate(), edit);
        EXPECT_EQ(upDown->Min(), r.min) << r.upDown;
        EXPECT_EQ(upDown->Max(), r.max) << r.upDown;
        EXPECT_EQ(upDown->Position(), 0);
        EXPECT_EQ(edit->text(), "0");
        EXPECT_EQ(Button(r.get)->text(), "Get");
        EXPECT_EQ(Button(r.set)->text(), "Set");
        EXPECT_EQ(Button(r.get)->size(), QSize(49, 21));
        EXPECT_EQ(Button(r.set)->size(), QSize(49, 21));
        EXPECT_EQ(edit->parentWidget(), form_->GroupBox2);
        if (previousY != -1000) {
            EXPECT_EQ(edit->y() - previousY, 27) << r.edit;
        }
        previousY = edit->y();
        // Caption, box, up-down, Set, Get from left to right on the row.
        const auto captions = form_->GroupBox2->findChildren<QLabel*>();
        // The caption is found by its text among all labels in GroupBox2 and must share the edit's
        // y.
        const auto caption = std::find_if(captions.begin(), captions.end(),
                                          [&](QLabel* l) { return l->text() == r.caption; });
        ASSERT_NE(caption, captions.end()) << r.caption;
        EXPECT_EQ((*caption)->y(), edit->y());
        EXPECT_LT((*caption)->x(), edit->x());
        EXPECT_LT(edit->x(), upDown->x());
        EXPECT_LT(upDown->x(), Button(r.set)->x());
        EXPECT_LT(Button(r.set)->x(), Button(r.get)->x());
    }
    EXPECT_EQ(form_->GroupBox3->title(), "Pills In Rotation");
    EXPECT_EQ(form_->GroupBox3->parentWidget(), form_->GroupBox2);
    // The pill group sits right of Button19, the Get button of the last row, the rightmost control
    // there.
    EXPECT_GT(form_->GroupBox3->x(), Button("Button19")->geometry().right());
}

// One Get click: the variable it must read, the text the player answers, and the position the
// up-down must show afterwards.
struct GetCase {
    const char* button;
    const char* variable;
    const char* text;
    const char* upDown;
    int position;
};

TEST_F(StatsPillsTest, GetReadsEachRowsVariable) {
    // Traced: Hearts "2.5" is 5 half-hearts and "2.75" (5.5) also gives 5; Tears "0.7" gives 7;
    // Range "-2.35" (-23.5) gives -23; Coins "150" is clamped to the maximum 99.
    const GetCase cases[] = {
        {"Button1", "_root.mhp", "3", "UpDown1", 3},
        {"Button3", "_root.a.player.hp", "2.5", "UpDown2", 5},
        {"Button3", "_root.a.player.hp", "2.75", "UpDown2", 5},
        {"Button5", "_root.armor", "1.5", "UpDown3", 3},
        {"Button7", "_root.luck", "-7", "UpDown4", -7},
        {"Button9", "_root.a.ups.32", "0.7", "UpDown5", 7},
        {"Button20", "_root.a.ups.31", "-2.35", "UpDown9", -23},
        {"Button23", "_root.a.ups.27", "1.2", "UpDown10", 12},
        {"Button15", "_root.coins", "150", "UpDown6", 99},
        {"Button17", "_root.bombs", "5", "UpDown7", 5},
        {"Button19", "_root.keys", "12", "UpDown8", 12},
    };
    for (const GetCase& c : cases) {
        Clear();
        player_->variables[c.variable] = c.text;
        Button(c.button)->click();
        // Each Get reads exactly its own variable, once.
        EXPECT_THAT(player_->reads, ElementsAre(c.variable)) << c.button;
        EXPECT_EQ(UpDown(c.upDown)->Position(), c.position) << c.button << " " << c.text;
        EXPECT_EQ(UpDown(c.upDown)->Associate()->text(), QString::number(c.position));
    }
    // Valid texts show no box, and Get never calls into the movie.
    EXPECT_THAT(driver_.boxes, IsEmpty());
    EXPECT_THAT(player_->calls, IsEmpty());
}

TEST_F(StatsPillsTest, GetErrorsGoToTheExceptionDisplayAndKeepThePosition) {
    // Luck is preset to 9, so the failed Get can be seen to leave it there.
    UpDown("UpDown4")->SetPosition(9);
    // Luck's unit is 1, so "2.5" is no whole number and the conversion fails with the text below.
    player_->variables["_root.luck"] = "2.5";
    Button("Button7")->click();
    ASSERT_EQ(driver_.boxes.size(), 1u);
    EXPECT_EQ(driver_.boxes[0].text, "'2.5' is not a valid integer value.");
    EXPECT_EQ(UpDown("UpDown4")->Position(), 9);

    // A failed read gives its own message, and Spirit Hearts stays at its initial 0.
    player_->failingVariables.insert("_root.armor");
    Button("Button5")->click();
    ASSERT_EQ(driver_.boxes.size(), 2u);
    EXPECT_EQ(driver_.boxes[1].text, "Error reading _root.armor.");
    EXPECT_EQ(UpDown("UpDown3")->Position(), 0);
    // Called as a handler (by other windows) the error leaves it.
    EXPECT_THROW(form_->Button5Click(nullptr), std::exception);
}

// One Set click: the position to send, and either the expected stats call or, when call is empty,
// the single expected variable write.
struct SetCase {
    const char* button;
    const char* upDown;
    int position;
    std::string call;  // empty: a variable write
    Write write;
};

TEST_F(StatsPillsTest, SetSendsEachRowsValue) {
    // Heart Containers' Set reads both of these before it calls (see the next test), so both get
    // readable values.
    player_->variables["_root.mhp"] = "3";
    player_->variables["_root.ups.15"] = "1";
    // Traced: Hearts and Spirit Hearts halve the position (5 to "2.5", 4 to "2", 3 to "1.5"),
    // Tears, Range and Speed divide it by ten (-3 to "-0.3", 1000 to "100", 7 to "0.7"), Luck
    // sends it unchanged; Coins, Bombs and Keys write their variables directly.
    const SetCase cases[] = {
        {"Button2", "UpDown1", 5, Stats(2, "3"), {}},
        {"Button4", "UpDown2", 5, "", {"_root.a.player.hp", "2.5"}},
        {"Button4", "UpDown2", 4, "", {"_root.a.player.hp", "2"}},
        {"Button6", "UpDown3", 3, Stats(1, "1.5"), {}},
        {"Button8", "UpDown4", -100, Stats(3, "-100"), {}},
        {"Button10", "UpDown5", -3, Stats(4, "-0.3"), {}},
        {"Button21", "UpDown9", 1000, Stats(5, "100"), {}},
        {"Button22", "UpDown10", 7, Stats(6, "0.7"), {}},
        {"Button14", "UpDown6", 12, "", {"_root.coins", "12"}},
        {"Button16", "UpDown7", 3, "", {"_root.bombs", "3"}},
        {"Button18", "UpDown8", 99, "", {"_root.keys", "99"}},
    };
    for (const SetCase& c : cases) {
        // Clear comes after setting the position, so only the click's own effects are compared.
        UpDown(c.upDown)->SetPosition(c.position);
        Clear();
        Button(c.button)->click();
        if (c.call.empty()) {  // a variable write
            EXPECT_THAT(player_->calls, IsEmpty()) << c.button;
            EXPECT_THAT(player_->writes, ElementsAre(c.write)) << c.button;
        } else {
            EXPECT_THAT(player_->calls, ElementsAre(c.call)) << c.button;
            EXPECT_THAT(player_->writes, IsEmpty()) << c.button;
        }
    }
    EXPECT_THAT(driver_.boxes, IsEmpty());
}

TEST_F(StatsPillsTest, HeartContainersSendNothingWhenAReadFails) {
    UpDown("UpDown1")->SetPosition(5);
    player_->variables["_root.mhp"] = "3";
    // The second read fails: no call is made and one box is shown.
    player_->failingVariables.insert("_root.ups.15");
    Button("Button2")->click();
    EXPECT_THAT(player_->reads, ElementsAre("_root.mhp", "_root.ups.15"));
    EXPECT_THAT(player_->calls, IsEmpty());
    EXPECT_EQ(driver_.boxes.size(), 1u);

    Clear();
    // Then both reads succeed, but an mhp of "2.5" is no whole number: again no call, a second
    // box.
    player_->variables["_root.mhp"] = "2.5";
    player_->failingVariables.clear();
    player_->variables["_root.ups.15"] = "1";
    Button("Button2")->click();
    EXPECT_THAT(player_->calls, IsEmpty());
    EXPECT_EQ(driver_.boxes.size(), 2u);
}

TEST_F(StatsPillsTest, AFailingCallLeavesTheSetHandler) {
    // Every stats call fails: called directly the handler throws, and clicked through the button
    // the failure becomes a box with this text.
    player_->failingCalls.insert("externalCallBackStats");
    EXPECT_THROW(form_->Button8Click(nullptr), std::exception);
    Button("Button8")->click();
    ASSERT_EQ(driver_.boxes.size(), 1u);
    EXPECT_EQ(driver_.boxes[0].text, "Error calling externalCallBackStats.");
}

TEST_F(StatsPillsTest, AwayFromFrameOneGetAndSetDoNothing) {
    // Off frame 1 every Get and Set must stop after the frame test, before any read, write or
    // call.
    player_->frame = 0;
    player_->unknownVariable = "5";
    for (const RowSpec& r : kRows) {
        Button(r.get)->click();
        Button(r.set)->click();
    }
    // As the StartChallenge request presses them.
    for (void (TForm5::*set)(QObject*) :
         {&TForm5::Button2Click, &TForm5::Button4Click, &TForm5::Button6Click,
          &TForm5::Button8Click, &TForm5::Button10Click, &TForm5::Button21Click,
          &TForm5::Button22Click, &TForm5::Button14Click, &TForm5::Button16Click,
          &TForm5::Button18Click})
        (form_.get()->*set)(nullptr);
    EXPECT_THAT(player_->reads, IsEmpty());
    EXPECT_THAT(player_->writes, IsEmpty());
    EXPECT_THAT(player_->calls, IsEmpty());
    // 10 rows with 2 clicks each plus the 10 direct Set calls make 30 handler runs, each reading
    // the frame at least once.
    EXPECT_GE(player_->frameReads, 30);
    for (const RowSpec& r : kRows) EXPECT_EQ(UpDown(r.upDown)->Position(), 0) << r.upDown;
    // No control yet: nothing either.
    form_->Flash = nullptr;
    form_->Button1Click(nullptr);
    form_->Button2Click(nullptr);
    EXPECT_THAT(driver_.boxes, IsEmpty());
}

TEST_F(StatsPillsTest, TheBoxRule) {
    struct Case {
        const char* edit;
        const char* text;
        bool typed;  // key by key, else pasted whole
        const char* shown;
        int position;  // of the row's up-down afterwards
    };
    // Traced: "abc" gives "0"; a lone "-" stays shown at position 0; "-5" in Coins (min 0) gives
    // "0"; "120" in Hearts (max 100) gives "100"; pasted "1.5" gives "0"; pasted "-99999" into
    // Speed gives "-10000", "1000" into Coins "99"; an emptied box shows "0".
    const Case cases[] = {
        {"Edit2", "abc", true, "0", 0},
        {"Edit4", "-", true, "-", 0},
        {"Edit6", "-5", true, "0", 0},
        {"Edit2", "120", true, "100", 100},
        {"Edit4", "-42", true, "-42", -42},
        {"Edit8", "7", true, "7", 7},
        // Key by key the point zeroes the box and the 5 follows the zero.
        {"Edit10", "1.5", true, "05", 5},
        {"Edit10", "1.5", false, "0", 0},
        {"Edit11", "-99999", false, "-10000", -10000},
        {"Edit6", "1000", false, "99", 99},
        {"Edit7", "", false, "0", 0},
    };
    for (const Case& c : cases) {
        QLineEdit* edit = Edit(c.edit);
        // Typed cases go through keyClicks, pasted ones through setText; the rule must catch both.
        if (c.typed)
            Type(edit, c.text);
        else
            edit->setText(c.text);
        EXPECT_EQ(edit->text(), c.shown) << c.edit << " " << c.text;
        // The row's up-down is found through the edit's Tag.
        EXPECT_EQ(form_->StatUpDown(edit->property("Tag").toInt())->Position(), c.position)
            << c.edit << " " << c.text;
    }
}

TEST_F(StatsPillsTest, ArrowsAndArrowKeysStepByOne) {
    vcl::TUpDown* luck = UpDown("UpDown4");
    // From 0, two ups and a down give 1; two Down keys then give -1 and one Up key 0, so the keys
    // step like the arrows.
    ClickArrow(luck, true);
    ClickArrow(luck, true);
    EXPECT_EQ(luck->Position(), 2);
    ClickArrow(luck, false);
    EXPECT_EQ(luck->Position(), 1);
    EXPECT_EQ(Edit("Edit4")->text(), "1");
    QTest::keyClick(Edit("Edit4"), Qt::Key_Down);
    QTest::keyClick(Edit("Edit4"), Qt::Key_Down);
    EXPECT_EQ(luck->Position(), -1);
    QTest::keyClick(Edit("Edit4"), Qt::Key_Up);
    EXPECT_EQ(luck->Position(), 0);
    // At a bound the position stays.
    vcl::TUpDown* coins = UpDown("UpDown6");
    // Coins' minimum is 0, so Down at 0 changes nothing.
    ClickArrow(coins, false);
    EXPECT_EQ(coins->Position(), 0);
    EXPECT_EQ(Edit("Edit6")->text(), "0");
    // A typed number is where the next step starts.
    Type(Edit("Edit6"), "40");
    ClickArrow(coins, true);
    EXPECT_EQ(Edit("Edit6")->text(), "41");
    // Large positions are written without group separators.
    UpDown("UpDown9")->SetPosition(10000);
    EXPECT_EQ(Edit("Edit10")->text(), "10000");
}

TEST_F(StatsPillsTest, CtrlJumpsToTheBound) {
    // With Ctrl down one step goes straight to the bound in its direction: Range up to 10000,
    // Coins from 50 down to 0, Luck's Down key to -100.
    ctrl_ = true;
    ClickArrow(UpDown("UpDown9"), true);  // range
    EXPECT_EQ(UpDown("UpDown9")->Position(), 10000);
    EXPECT_EQ(Edit("Edit10")->text(), "10000");

    ctrl_ = false;
    UpDown("UpDown6")->SetPosition(50);  // coins
    ctrl_ = true;
    ClickArrow(UpDown("UpDown6"), false);
    EXPECT_EQ(UpDown("UpDown6")->Position(), 0);
    QTest::keyClick(Edit("Edit4"), Qt::Key_Down);  // luck, by the arrow key
    EXPECT_EQ(UpDown("UpDown4")->Position(), -100);
    // At the bound there is no direction: the position stays.
    ClickArrow(UpDown("UpDown9"), true);
    EXPECT_EQ(UpDown("UpDown9")->Position(), 10000);
    // Checked again here right after the jumps, besides TearDown's check.
    EXPECT_TRUE(StatJumpGuard);
}

TEST_F(StatsPillsTest, GetWithCtrlHeldJumpsInsteadOfTakingTheValue) {
    // With Ctrl held Get ignores the read value: from position 0, a read of "50" puts Coins at its
    // maximum 99 and a read of "-5" puts Luck at its minimum -100.
    ctrl_ = true;
    player_->variables["_root.coins"] = "50";
    Button("Button15")->click();
    EXPECT_EQ(UpDown("UpDown6")->Position(), 99);
    player_->variables["_root.luck"] = "-5";
    Button("Button7")->click();
    EXPECT_EQ(UpDown("UpDown4")->Position(), -100);
    EXPECT_THAT(driver_.boxes, IsEmpty());
}

TEST_F(StatsPillsTest, MiddleClickResetsToZeroAlsoWithCtrl) {
    // A middle click on either arrow sets 0 and the edit follows; Ctrl does not turn it into a
    // jump.
    vcl::TUpDown* luck = UpDown("UpDown4");
    luck->SetPosition(30);
    ClickArrow(luck, true, Qt::MiddleButton);
    EXPECT_EQ(luck->Position(), 0);
    EXPECT_EQ(Edit("Edit4")->text(), "0");

    luck->SetPosition(-30);
    ctrl_ = true;
    ClickArrow(luck, false, Qt::MiddleButton);
    EXPECT_EQ(luck->Position(), 0);
    // The right button does nothing.
    ctrl_ = false;
    luck->SetPosition(8);
    ClickArrow(luck, true, Qt::RightButton);
    EXPECT_EQ(luck->Position(), 8);
}

// ---- pills ----

TEST_F(StatsPillsTest, SixListsOfTwentyOneEntries) {
    for (int slot = 1; slot <= 6; ++slot) {
        QComboBox* list = form_->PillList(slot);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->objectName(), QString("ComboBox%1").arg(slot));
        EXPECT_EQ(list->count(), 21);
        EXPECT_EQ(list->currentIndex(), 0);
        EXPECT_FALSE(list->isEditable());
        EXPECT_EQ(list->itemText(0), "???");
        EXPECT_EQ(list->itemText(17), "Friends till the end!");
        EXPECT_EQ(list->itemText(20), "TelePills");
    }
    // Labels "Pill 1:" to "Pill 6:" carry Tag 0 to 5, one less than their slot; the hover tests
    // read _root.picers.<Tag>.
    const QLabel* labels[] = {form_->Label6, form_->Label7,  form_->Label8,
                              form_->Label9, form_->Label10, form_->Label11};
    for (int t = 0; t < 6; ++t) {
        EXPECT_EQ(labels[t]->text(), QString("Pill %1:").arg(t + 1));
        EXPECT_EQ(labels[t]->property("Tag").toInt(), t);
    }
    EXPECT_EQ(form_->Button11->text(), "Set");
    EXPECT_EQ(form_->Button13->text(), "Get");
    EXPECT_EQ(form_->Button12->text(), "Random");
    // Panel2 stays hidden until a hover; it is the form's own child, so its geometry is in form
    // coordinates.
    EXPECT_FALSE(form_->Panel2->isVisible());
    EXPECT_EQ(form_->Panel2->parentWidget(), form_.get());
    EXPECT_EQ(form_->Image1->size(), QSize(91, 91));
    ASSERT_EQ(form_->ImageList1.size(), 9);
    // Nine 91×91 pictures, pairwise different, so a wrong index shows in the hover tests.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(form_->ImageList1[i].size(), QSize(91, 91)) << i;
        for (int j = 0; j < i; ++j)
            EXPECT_NE(form_->ImageList1[i].toImage(), form_->ImageList1[j].toImage()) << i << j;
    }
}

TEST_F(StatsPillsTest, SetWritesTheSinglePrecisionTexts) {
    form_->ComboBox1->setCurrentIndex(7);   // Health Up
    form_->ComboBox2->setCurrentIndex(0);   // ???
    form_->ComboBox3->setCurrentIndex(12);  // Range Up
    form_->ComboBox4->setCurrentIndex(20);  // TelePills
    form_->ComboBox5->setCurrentIndex(8);   // Health Down
    form_->ComboBox6->setCurrentIndex(-1);  // nothing selected
    // The pill Set has no frame test, so moving off frame 1 must not stop it.
    player_->frame = 0;                     // no frame test
    form_->Button11->click();
    EXPECT_THAT(
        player_->writes,
        ElementsAre(Write{"_root.piller.1", "7.09999990463257"}, Write{"_root.piller.2", ""},
                    Write{"_root.piller.3", "10.1000003814697"}, Write{"_root.piller.4", "126"},
                    Write{"_root.piller.5", "7"}, Write{"_root.piller.6", ""}));
}

TEST_F(StatsPillsTest, GetShowsTheEntryOfEachSlot) {
    player_->variables = {{"_root.piller.1", "7.09999990463257"},
                          {"_root.piller.2", "7"},
                          {"_root.piller.3", "126"},
                          {"_root.piller.4", "13"},
                          {"_root.piller.5", ""},
                          {"_root.piller.6", "abc"}};
    form_->ComboBox5->setCurrentIndex(3);
    form_->Button13->click();
    EXPECT_THAT(PillTexts(), ElementsAre("Health Up", "Health Down", "TelePills",
                                         "Friends till the end!", "???", "???"));
    // A slot that cannot be read shows "???"; the others are still read.
    player_->failingVariables = {"_root.piller.2"};
    // "9.1" matches Tears Up.
    player_->variables["_root.piller.6"] = "9.1";
    form_->Button13->click();
    EXPECT_THAT(PillTexts(), ElementsAre("Health Up", "???", "TelePills", "Friends till the end!",
                                         "???", "Tears Up"));
    EXPECT_THAT(driver_.boxes, IsEmpty());
}

TEST_F(StatsPillsTest, SetThenGetGivesBackEveryEntry) {
    // first takes 0, 6, 12 and 18, and slot s picks (first + s - 1) % 21; the last round uses 18,
    // 19, 20, 0, 1, 2, so all 21 entries go through Set and back through Get.
    for (int first = 0; first < 21; first += 6) {
        std::vector<QString> chosen;
        for (int slot = 1; slot <= 6; ++slot) {
            const int index = (first + slot - 1) % 21;
            form_->PillList(slot)->setCurrentIndex(index);
            chosen.push_back(form_->PillList(slot)->itemText(index));
        }
        form_->Button11->click();
        // Every list moves to index 5, so Get must bring each chosen entry back.
        for (int slot = 1; slot <= 6; ++slot) form_->PillList(slot)->setCurrentIndex(5);
        form_->Button13->click();
        EXPECT_EQ(PillTexts(), chosen) << first;
    }
}

TEST_F(StatsPillsTest, RandomEmptiesAllSixAlsoAwayFromFrameOne) {
    player_->frame = 0;
    for (int slot = 1; slot <= 6; ++slot) form_->PillList(slot)->setCurrentIndex(slot);
    form_->Button12->click();
    EXPECT_THAT(player_->writes,
                ElementsAre(Write{"_root.piller.1", ""}, Write{"_root.piller.2", ""},
                            Write{"_root.piller.3", ""}, Write{"_root.piller.4", ""},
                            Write{"_root.piller.5", ""}, Write{"_root.piller.6", ""}));
    EXPECT_THAT(PillTexts(), ElementsAre("???", "???", "???", "???", "???", "???"));
}

TEST_F(StatsPillsTest, HoverShowsThePictureOfTheSlotsPill) {
    // Label8 has Tag 2, so hovering it reads _root.picers.2; "101" selects picture 5, also left in
    // LastPillPicture.
    player_->variables["_root.picers.2"] = "101";
    Hover(form_->Label8, true);  // "Pill 3:"
    EXPECT_THAT(player_->reads, ElementsAre("_root.picers.2"));
    ASSERT_TRUE(form_->Panel2->isVisible());
    EXPECT_EQ(form_->Image1->pixmap().toImage(), form_->ImageList1[5].toImage());
    EXPECT_EQ(cheats::LastPillPicture, 5);
    // The panel ends just left of the label's left edge, with its top at the label's bottom.
    const QPoint corner = form_->Label8->mapTo(form_.get(), QPoint(0, 0));
    EXPECT_EQ(form_->Panel2->geometry(),
              QRect(corner.x() - 91, corner.y() + form_->Label8->height(), 91, 91));

    // Straight on to the next label: still shown, with that slot's picture.
    player_->variables["_root.picers.3"] = "5";
    Hover(form_->Label8, false);
    Hover(form_->Label9, true);
    EXPECT_TRUE(form_->Panel2->isVisible());
    EXPECT_EQ(form_->Image1->pixmap().toImage(), form_->ImageList1[0].toImage());
    Hover(form_->Label9, false);
    EXPECT_FALSE(form_->Panel2->isVisible());
    // After the last leave no entry of PillLabelHover is set and the panel is hidden.
    EXPECT_TRUE(std::none_of(cheats::PillLabelHover.begin(), cheats::PillLabelHover.end(),
                             [](bool b) { return b; }));
}

TEST_F(StatsPillsTest, HoverShowsNothingAwayFromFrameOneOrOnAFailedRead) {
    // At frame 0 a hover reads nothing, shows nothing and does not mark the label as hovered.
    player_->variables["_root.picers.0"] = "4";
    player_->frame = 0;
    Hover(form_->Label6, true);
    EXPECT_FALSE(form_->Panel2->isVisible());
    EXPECT_THAT(player_->reads, IsEmpty());
    EXPECT_FALSE(cheats::PillLabelHover[0]);
    Hover(form_->Label6, false);

    player_->frame = 1;
    // Label11 (Tag 5) reads "nope": the panel hides, yet the label still counts as hovered, and no
    // box appears.
    player_->variables["_root.picers.5"] = "nope";
    Hover(form_->Label6, true);
    EXPECT_TRUE(form_->Panel2->isVisible());
    Hover(form_->Label11, true);  // its variable is not a number: hidden
    EXPECT_FALSE(form_->Panel2->isVisible());
    EXPECT_TRUE(cheats::PillLabelHover[5]);
    EXPECT_THAT(driver_.boxes, IsEmpty());
}

}  // namespace
