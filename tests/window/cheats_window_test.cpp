// The cheats window's cheat half at work: search, Enter, the box click, "Uncheck All", and the
// "Edit Value" dialogs of a double click, with the patcher over a fake movie image.

#include "cheats/cheats_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "cheats/core/movie_patcher.h"
#include "cheats/edit_value_dialog.h"
#include "platform/vcl/tree_view.h"
#include "platform/win/memory_regions.h"
#include "support/fake_movie_memory.h"
#include "support/recording_driver.h"

using namespace cheats;

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// SetUp places each cheat's SEARCH bytes at one of these addresses. They are 0x100 apart and the
// longest pattern is 8 bytes, so no two patterns overlap, and each write record can be told apart
// by its address.
constexpr std::size_t kGodMode = 0x100, kDamage = 0x200, kTwoValues = 0x300, kOneWay = 0x400,
                      kSpeedHack = 0x500;

// Each cheat here exercises one case. "One Way" has off bytes (C1 E2) that differ from its SEARCH
// bytes (C1 C2). "Speed Hack" has targets that lie outside its bytes or name a pattern it lacks.
// "Empty" is a group with nothing under it, and "No Patterns" has no byte patterns at all.
const char* const kCheats = R"(<cheats>
  <CHEAT><NAME>God Mode</NAME><SEARCH>11 22 33 44</SEARCH><ENABLED>11 22 99 44</ENABLED>
    <DISABLED>11 22 33 44</DISABLED>
    <EDIT title="Amount" default="5"><TARGET affect="0" startat="2" type="UI8"/></EDIT></CHEAT>
  <GROUP title="Combat"/>
  <CHEAT><NAME>Damage</NAME><SEARCH>55 66 77</SEARCH><ENABLED>55 66 88</ENABLED>
    <DISABLED>55 66 77</DISABLED></CHEAT>
  <CHEAT><NAME>Two Values</NAME><SEARCH>A1 A2 A3 A4 A5 A6 A7 A8</SEARCH>
    <ENABLED>A1 A2 A3 A4 A5 A6 A7 A8</ENABLED><DISABLED>A1 A2 A3 A4 A5 A6 A7 A8</DISABLED>
    <EDIT title="First" default="1.5"><TARGET affect="0" startat="0" type="SI32"/></EDIT>
    <EDIT title="Second" default="2"><TARGET affect="0" startat="4" type="UI16"/></EDIT></CHEAT>
  <ENDGROUP/>
  <GROUP title="Empty"/><ENDGROUP/>
  <CHEAT><NAME>One Way</NAME><SEARCH>C1 C2</SEARCH><ENABLED>C1 D2</ENABLED><DISABLED>C1 E2</DISABLED>
    <EDIT title="Level" default="1E20"><TARGET affect="0" startat="1" type="UI8"/></EDIT></CHEAT>
  <CHEAT><NAME>Speed Hack</NAME><SEARCH>B1 B2 B3</SEARCH><ENABLED>B1 B2 B4</ENABLED>
    <DISABLED>B1 B2 B3</DISABLED>
    <EDIT title="Outside" default="0"><TARGET affect="0" startat="1" type="SI32"/>
      <TARGET affect="3" startat="0" type="UI8"/><TARGET affect="0" startat="2" type="UI8"/></EDIT>
  </CHEAT>
  <CHEAT><NAME>No Patterns</NAME></CHEAT>
</cheats>)";

// Each test gets a fresh temporary directory holding Cheats/test.xml and a fake memory image in
// which each SEARCH pattern sits once at its address.
class CheatsWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable buffer; the
        // string's data serves as that buffer.
        std::string tmpl = (fs::temp_directory_path() / "cheatswinXXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        oldCwd_ = fs::current_path();
        // The directory must be current before the form is built, since the window finds the
        // cheats through the relative Cheats folder.
        fs::current_path(root_);
        fs::create_directories(root_ / "Cheats");
        std::ofstream(root_ / "Cheats" / "test.xml") << kCheats;

        memory_.Put(kGodMode, {0x11, 0x22, 0x33, 0x44});
        memory_.Put(kDamage, {0x55, 0x66, 0x77});
        memory_.Put(kTwoValues, {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8});
        memory_.Put(kOneWay, {0xC1, 0xC2});
        memory_.Put(kSpeedHack, {0xB1, 0xB2, 0xB3});

        form_ = std::make_unique<TForm5>(nullptr, map_, memory_);
        // Building the window must not have raised any message box.
        ASSERT_THAT(driver_.boxes, IsEmpty());
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }
    // The window is destroyed while its directory still exists, and the old working directory is
    // restored before the temporary tree is removed.
    void TearDown() override {
        form_.reset();
        fs::current_path(oldCwd_);
        fs::remove_all(root_);
    }

    // Walks every node in tree order, group rows included, and returns the first one whose text
    // matches. When nothing matches, it records a non-fatal failure and returns nullptr.
    vcl::TTreeNode* Node(const QString& text) {
        for (vcl::TTreeNode* n : form_->TreeView1->Nodes())
            if (n->Text() == text) return n;
        ADD_FAILURE() << "no node " << text.toStdString();
        return nullptr;
    }
    // The tests read state index 1 as an empty box, 2 as a checked box and -1 as a row with no
    // box, as on group rows.
    int State(const QString& text) { return Node(text)->StateIndex(); }
    QWidget* Viewport() { return form_->TreeView1->viewport(); }
    // MakeVisible expands and scrolls first, so the node's rectangles lie within the viewport.
    // Clicking the box centre switches the cheat, while clicking the label centre (ClickLabel)
    // only selects it.
    void ClickBox(vcl::TTreeNode* n) {
        n->MakeVisible();
        QTest::mouseClick(Viewport(), Qt::LeftButton, {}, n->StateIconRect().center());
    }
    void ClickLabel(vcl::TTreeNode* n) {
        n->MakeVisible();
        QTest::mouseClick(Viewport(), Qt::LeftButton, {}, n->DisplayRect(true).center());
    }
    // A double click as the widgets get it: press, release, press, double click, release.
    void DoubleClick(QPoint at) {
        // The click provides the first press and release; the second press, the double-click event
        // and the final release are sent by hand so that handlers see them in that order.
        QTest::mouseClick(Viewport(), Qt::LeftButton, {}, at);
        QTest::mousePress(Viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, at);
    }
    void DoubleClickLabel(const QString& text) {
        vcl::TTreeNode* n = Node(text);
        n->MakeVisible();
        DoubleClick(n->DisplayRect(true).center());
    }
    // Setting the text alone runs the search; the tests expect the selection to move without any
    // key press.
    void Search(const QString& text) { form_->Edit9->setText(text); }
    void Enter() { QTest::keyClick(form_->Edit9, Qt::Key_Return); }

    struct Shown {
        QString title, caption, label, value;
    };
    // Answers the next "Edit Value" dialog: types text (when given) and presses OK or Cancel.
    void Answer(std::optional<QString> text, bool ok) {
        // Handlers are used one per dialog in the order they were queued. Each one records what
        // the dialog offered before typing, and returns the result that the button click set.
        driver_.dialogHandlers.push_back([this, text, ok](QDialog& d) {
            auto& f = dynamic_cast<TForm14&>(d);
            // This is captured before setText, so value is the text the dialog opened with.
            shown_.push_back({f.objectName(), f.windowTitle(), f.Label1->text(), f.Edit1->text()});
            if (text) f.Edit1->setText(*text);
            (ok ? f.Button1 : f.Button2)->click();
            return f.result();
        });
    }

    RecordingDriver driver_;
    FakeMovieMemory memory_;
    CheatMapType map_;
    std::unique_ptr<TForm5> form_;
    std::vector<Shown> shown_;
    fs::path root_, oldCwd_;
};

using W = FakeMovieMemory::WriteRecord;

// Matching ignores case and takes the first match in tree order. Taken with the next test, a group
// with cheats under it is passed over, while the childless "Empty" group can be selected.
TEST_F(CheatsWindowTest, SearchSelectsTheFirstCheatInTreeOrder) {
    struct Case {
        QString typed;
        QString selected;  // empty: the selection stays as it was
    };
    const Case cases[] = {
        {"god", "God Mode"},
        {"a", "Damage"},  // the first cheat under the group; "Combat" itself is skipped
        {"VALUES", "Two Values"},
        {"combat", ""},  // a group title is never selected
        {"e", "God Mode"},
        {"way", "One Way"},
        {"zzz", ""},
        {"", ""},  // an empty text matches nothing
    };
    for (const Case& c : cases) {
        // The selection is reset before each case, so an empty expected name can be checked as
        // "still No Patterns".
        form_->TreeView1->SetSelected(Node("No Patterns"));
        Search(c.typed);
        vcl::TTreeNode* sel = form_->TreeView1->Selected();
        ASSERT_NE(sel, nullptr) << c.typed.toStdString();
        EXPECT_EQ(sel->Text(), c.selected.isEmpty() ? "No Patterns" : c.selected)
            << c.typed.toStdString();
    }
    // Made visible: its group is expanded.
    Node("Combat")->Collapse(true);
    // Combat was collapsed just above, so selecting Damage requires the search to expand its
    // group.
    Search("dam");
    EXPECT_EQ(form_->TreeView1->Selected(), Node("Damage"));
    EXPECT_TRUE(Node("Combat")->Expanded());
    // Clearing the box leaves the selection where it is.
    Search("");
    EXPECT_EQ(form_->TreeView1->Selected(), Node("Damage"));
}

// The group row can be selected, but Enter leaves it without a box and writes nothing.
TEST_F(CheatsWindowTest, TheEmptyGroupCanBeFoundButNeverSwitched) {
    Search("empty");
    EXPECT_EQ(form_->TreeView1->Selected(), Node("Empty"));
    Enter();
    EXPECT_EQ(State("Empty"), -1);
    EXPECT_THAT(memory_.writes, IsEmpty());
}

// Each switch writes the cheat's whole ENABLED or DISABLED pattern at the place where its SEARCH
// bytes were found: 11 22 99 44 when on, 11 22 33 44 when off.
TEST_F(CheatsWindowTest, EnterSwitchesTheSelectedCheat) {
    // Nothing selected, or a group selected: nothing.
    form_->TreeView1->SetSelected(nullptr);
    Enter();
    form_->TreeView1->SetSelected(Node("Combat"));
    Enter();
    EXPECT_THAT(memory_.writes, IsEmpty());

    Search("god");
    Enter();
    EXPECT_EQ(State("God Mode"), 2);
    EXPECT_TRUE(map_.at("God Mode").Active);
    EXPECT_EQ(memory_.At(kGodMode, 4), (ByteString{0x11, 0x22, 0x99, 0x44}));
    Enter();
    EXPECT_EQ(State("God Mode"), 1);
    EXPECT_FALSE(map_.at("God Mode").Active);
    Enter();
    EXPECT_EQ(State("God Mode"), 2);
    EXPECT_THAT(memory_.writes, ElementsAre(W{kGodMode, {0x11, 0x22, 0x99, 0x44}},
                                            W{kGodMode, {0x11, 0x22, 0x33, 0x44}},
                                            W{kGodMode, {0x11, 0x22, 0x99, 0x44}}));
    // Other keys do nothing.
    QTest::keyClick(form_->Edit9, Qt::Key_Space);
    EXPECT_EQ(State("God Mode"), 2);
}

// A label click only selects, while each box click flips the state and writes one pattern.
TEST_F(CheatsWindowTest, TheBoxSwitchesTheLabelOnlySelects) {
    vcl::TTreeNode* damage = Node("Damage");
    ClickLabel(damage);
    EXPECT_EQ(form_->TreeView1->Selected(), damage);
    EXPECT_EQ(damage->StateIndex(), 1);
    EXPECT_THAT(memory_.writes, IsEmpty());

    ClickBox(damage);
    EXPECT_EQ(damage->StateIndex(), 2);
    EXPECT_EQ(memory_.At(kDamage, 3), (ByteString{0x55, 0x66, 0x88}));
    ClickBox(damage);
    EXPECT_EQ(damage->StateIndex(), 1);
    EXPECT_EQ(memory_.At(kDamage, 3), (ByteString{0x55, 0x66, 0x77}));

    // A group's row: selected, never switched.
    vcl::TTreeNode* group = Node("Combat");
    ClickLabel(group);
    EXPECT_EQ(form_->TreeView1->Selected(), group);
    EXPECT_EQ(group->StateIndex(), -1);
    // The two writes both come from the box clicks; the group click added none.
    EXPECT_EQ(memory_.writes.size(), 2u);
}

// The box and the Active flag flip, but with no patterns there is nothing to find or write.
TEST_F(CheatsWindowTest, ACheatWithoutPatternsSwitchesWithoutTouchingMemory) {
    ClickBox(Node("No Patterns"));
    EXPECT_EQ(State("No Patterns"), 2);
    EXPECT_TRUE(map_.at("No Patterns").Active);
    ClickBox(Node("No Patterns"));
    EXPECT_EQ(State("No Patterns"), 1);
    EXPECT_THAT(memory_.writes, IsEmpty());
}

// With nothing checked, Uncheck All writes nothing. The boxes are then clicked in the order Speed
// Hack, God Mode, Damage, yet the off writes follow tree order, and Two Values, never on, gets no
// write.
TEST_F(CheatsWindowTest, UncheckAllSwitchesCheckedCheatsOffInTreeOrder) {
    form_->Button24->click();
    EXPECT_THAT(memory_.writes, IsEmpty());

    for (const char* name : {"Speed Hack", "God Mode", "Damage"}) ClickBox(Node(name));
    ASSERT_EQ(State("Speed Hack"), 2);
    // The switch-on writes are dropped, so only Uncheck All's writes are compared.
    memory_.writes.clear();
    form_->Button24->click();
    for (const char* name : {"God Mode", "Damage", "Speed Hack", "Two Values"})
        EXPECT_EQ(State(name), 1) << name;
    EXPECT_THAT(memory_.writes,
                ElementsAre(W{kGodMode, {0x11, 0x22, 0x33, 0x44}}, W{kDamage, {0x55, 0x66, 0x77}},
                            W{kSpeedHack, {0xB1, 0xB2, 0xB3}}));
    EXPECT_FALSE(AnyCheatActive(map_));
}

// ResetCheats clears the boxes and the Active flags but restores no bytes in memory.
TEST_F(CheatsWindowTest, ResetCheatsEmptiesEveryBoxWithoutWriting) {
    ClickBox(Node("God Mode"));
    ClickBox(Node("Damage"));
    memory_.writes.clear();
    form_->ResetCheats();
    EXPECT_EQ(State("God Mode"), 1);
    EXPECT_EQ(State("Damage"), 1);
    EXPECT_FALSE(AnyCheatActive(map_));
    EXPECT_THAT(memory_.writes, IsEmpty());
    // Found holds one entry per pattern, and after the reset that entry is null.
    EXPECT_EQ(map_.at("God Mode").Found, std::vector<std::uint8_t*>{nullptr});
}

// A cheat's values are offered in EDIT order. Cancelling the first keeps 1.5, and OK on the second
// stores 7.
TEST_F(CheatsWindowTest, DoubleClickOffersEachValueInTurn) {
    Answer(std::nullopt, false);  // Cancel the first
    Answer("7", true);            // OK on the second
    DoubleClickLabel("Two Values");

    ASSERT_EQ(shown_.size(), 2u);
    // title holds the object name and caption holds the window title.
    EXPECT_EQ(shown_[0].title, "TForm14");
    EXPECT_EQ(shown_[0].caption, "Edit Value");
    EXPECT_EQ(shown_[0].label, "First");
    EXPECT_EQ(shown_[0].value, "1.5");
    EXPECT_EQ(shown_[1].label, "Second");
    EXPECT_EQ(shown_[1].value, "2");

    const CHEAT& cheat = map_.at("Two Values");
    EXPECT_EQ(cheat.Edits[0].Value, 1.5);
    EXPECT_EQ(cheat.Edits[1].Value, 7);
    // Only the second value's bytes; the cheat was off, so memory is untouched.
    EXPECT_EQ(cheat.Enabled[0], (ByteString{0xA1, 0xA2, 0xA3, 0xA4, 0x07, 0x00, 0xA7, 0xA8}));
    EXPECT_THAT(memory_.writes, IsEmpty());
    // The next switch-on writes them.
    ClickBox(Node("Two Values"));
    EXPECT_EQ(memory_.At(kTwoValues, 8),
              (ByteString{0xA1, 0xA2, 0xA3, 0xA4, 0x07, 0x00, 0xA7, 0xA8}));
}

// The typed text goes to the SI32 at offset 0 and is stored little-endian. 1.5 and -1.5 both lose
// their fraction toward zero (01… and FF…), and 70000 = 0x11170 gives 70 11 01 00.
TEST_F(CheatsWindowTest, TypedValuesByTypeCode) {
    struct Case {
        QString typed;
        ByteString first4;
    };
    const Case cases[] = {
        {"1.5", {0x01, 0x00, 0x00, 0x00}},
        {"-1.5", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"70000", {0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        // Each pass queues two handlers, one for each value, so no handler carries over to the
        // next pass.
        Answer(c.typed, true);
        Answer(std::nullopt, false);
        DoubleClickLabel("Two Values");
        const ByteString& e = map_.at("Two Values").Enabled[0];
        EXPECT_EQ(ByteString(e.begin(), e.begin() + 4), c.first4) << c.typed.toStdString();
    }
}

// OK on a checked cheat writes the off bytes and then the new on bytes. 300 does not fit a UI8,
// and its low byte is 300 - 256 = 44 = 0x2C.
TEST_F(CheatsWindowTest, OkOnACheckedCheatReappliesIt) {
    ClickBox(Node("God Mode"));
    memory_.writes.clear();
    Answer("300", true);  // UI8: 2C
    DoubleClickLabel("God Mode");
    EXPECT_EQ(State("God Mode"), 2);
    EXPECT_THAT(memory_.writes, ElementsAre(W{kGodMode, {0x11, 0x22, 0x33, 0x44}},
                                            W{kGodMode, {0x11, 0x22, 0x2C, 0x44}}));
}

// After the off bytes C1 E2 are written, memory no longer holds the SEARCH bytes C1 C2. The cheat
// then ends unchecked and inactive, while 9 is still stored at offset 1 of its switch-on bytes.
TEST_F(CheatsWindowTest, ReapplyingACheatWhoseOffBytesDoNotRestoreItLeavesItOff) {
    ClickBox(Node("One Way"));
    ASSERT_EQ(State("One Way"), 2);
    Answer("9", true);
    DoubleClickLabel("One Way");
    EXPECT_EQ(State("One Way"), 1);
    EXPECT_FALSE(map_.at("One Way").Active);
    EXPECT_EQ(memory_.At(kOneWay, 2), (ByteString{0xC1, 0xE2}));  // the off bytes stay
    EXPECT_EQ(map_.at("One Way").Enabled[0], (ByteString{0xC1, 0x09}));
}

// The dialog's character filter drops the letter, so the default 1E20 is offered as "120".
TEST_F(CheatsWindowTest, AnExponentLosesItsELetterOnDisplay) {
    Answer(std::nullopt, false);
    DoubleClickLabel("One Way");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].value, "120");  // 1E20
}

// "1-5" passes the character filter but is not a number. It shows one error box captioned with the
// application title, no further value is offered, and both the value and the switch-on bytes stay
// as they were.
TEST_F(CheatsWindowTest, ATextThatIsNoNumberShowsTheErrorAndStopsTheOffers) {
    Answer("1-5", true);
    Answer("3", true);  // never asked
    DoubleClickLabel("Two Values");
    EXPECT_EQ(shown_.size(), 1u);
    ASSERT_EQ(driver_.boxes.size(), 1u);
    EXPECT_EQ(driver_.boxes[0].text, "'1-5' is not a valid floating point value.");
    EXPECT_EQ(driver_.boxes[0].caption, vcl::Application().Title());
    const CHEAT& cheat = map_.at("Two Values");
    EXPECT_EQ(cheat.Edits[0].Value, 1.5);
    EXPECT_EQ(cheat.Enabled[0], cheat.Search[0]);
    // The second handler was never used and is dropped, so it cannot answer the God Mode dialogs
    // below.
    driver_.dialogHandlers.clear();

    // Each of these texts yields exactly one error box, and God Mode's value keeps its default of
    // 5.
    for (const QString bad : {"", "-", "1.2.3"}) {
        driver_.boxes.clear();
        Answer(bad, true);
        DoubleClickLabel("God Mode");
        EXPECT_EQ(driver_.boxes.size(), 1u) << bad.toStdString();
    }
    EXPECT_EQ(map_.at("God Mode").Edits[0].Value, 5);
}

// 255 as a UI8 at offset 2 becomes FF. Because the cheat was on, the new bytes reach memory as
// well.
TEST_F(CheatsWindowTest, TargetsOutsideTheSwitchOnBytesAreSkipped) {
    ClickBox(Node("Speed Hack"));
    memory_.writes.clear();
    Answer("255", true);
    DoubleClickLabel("Speed Hack");
    // SI32 at 1 of 3 bytes and a pattern index that does not exist write nothing; the UI8 at 2
    // is written, and the cheat is re-applied.
    EXPECT_EQ(map_.at("Speed Hack").Enabled[0], (ByteString{0xB1, 0xB2, 0xFF}));
    EXPECT_EQ(memory_.At(kSpeedHack, 3), (ByteString{0xB1, 0xB2, 0xFF}));
    EXPECT_EQ(State("Speed Hack"), 2);
}

// None of these opens a dialog: one cheat has no EDIT, one row is a group, one cheat has no
// patterns, and one double click lands on the box.
TEST_F(CheatsWindowTest, DoubleClicksThatOfferNothing) {
    DoubleClickLabel("Damage");  // no editable values
    DoubleClickLabel("Combat");  // a group
    DoubleClickLabel("No Patterns");
    // On the box rather than the label.
    vcl::TTreeNode* god = Node("God Mode");
    DoubleClick(god->StateIconRect().center());
    EXPECT_THAT(driver_.dialogs, IsEmpty());
}

// Focus is moved to the tree before the window is hidden, so the check shows that showing the
// window moves focus back to the search box.
TEST_F(CheatsWindowTest, ShowingTheWindowFocusesTheSearchBox) {
    form_->TreeView1->setFocus();
    form_->hide();
    form_->show();
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    EXPECT_EQ(QApplication::focusWidget(), form_->Edit9);
}

// ---- the dialog on its own ----

TEST(EditValueDialog, LayoutAndResults) {
    RecordingDriver driver;
    TForm14 dialog;
    EXPECT_EQ(dialog.objectName(), "TForm14");
    EXPECT_EQ(dialog.windowTitle(), "Edit Value");
    EXPECT_EQ(dialog.size(), QSize(298, 82));
    // Qt::Tool gives the dialog a tool-window frame.
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(dialog.Label1->text(), "Text");
    EXPECT_EQ(dialog.Label1->width(), 281);
    EXPECT_EQ(dialog.Label1->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(dialog.Edit1->text(), "0");
    EXPECT_EQ(dialog.Button1->text(), "OK");
    EXPECT_EQ(dialog.Button2->text(), "Cancel");

    // Each click sets the result again, so the second click's Cancel replaces the first click's
    // OK.
    dialog.Button1->click();
    EXPECT_EQ(dialog.result(), vcl::mrOk);
    dialog.Button2->click();
    EXPECT_EQ(dialog.result(), vcl::mrCancel);
}

// Only the digits 0 to 9, '-' and '.' are kept, whatever their count or order. Letters, commas,
// spaces and other numeric characters such as ½ are dropped, which is how "1E-5" becomes "1-5".
TEST(EditValueDialog, CharacterFilter) {
    TForm14 dialog;
    struct Case {
        QString set, shown;
    };
    const Case cases[] = {
        {"12a3", "123"}, {"abc", ""},      {"-1.5", "-1.5"}, {"1E20", "120"},
        {"1E-5", "1-5"}, {"--..", "--.."}, {"1,5", "15"},    {QString::fromUtf8("4\u00BD"), "4"},
        {" 7 ", "7"},
    };
    for (const Case& c : cases) {
        dialog.Edit1->setText(c.set);
        EXPECT_EQ(dialog.Edit1->text(), c.shown) << c.set.toStdString();
    }
    // Typed letters go at once.
    dialog.Edit1->clear();
    // Each key is filtered as it arrives, so the x and y never enter the text.
    QTest::keyClicks(dialog.Edit1, "9x.y5");
    EXPECT_EQ(dialog.Edit1->text(), "9.5");
}

}  // namespace
