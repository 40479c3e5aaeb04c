// The game and seed commands of the main menu and their dialogs, through a scripted player.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <cstdlib>
#include <set>

#include "base/utf16_order.h"
#include "cheats/cheats_window.h"
#include "items/core/item_table.h"
#include "platform/vcl/up_down.h"
#include "platform/win/keyboard_state.h"
#include "shell/game_dialogs.h"
#include "support/main_window_fixture.h"
#include "tests/support/builders.h"

namespace {

using test_support::Invoke;
using test_support::Num;

// Every test starts with both remembered picker indices at zero and with the startup dialogs
// already made, so Form7 and Form23 exist before any command runs.
class GameCommandsTest : public MainWindowTest {
  protected:
    // The base setup runs first because CreateStartupDialogs needs the form as owner.
    // LastGiveItemIndex and LastGiveCardIndex are shared state that the pickers preselect from, so
    // they are reset here for each test.
    void SetUp() override {
        MainWindowTest::SetUp();
        LastGiveItemIndex = 0;
        LastGiveCardIndex = 0;
        shell::CreateStartupDialogs(form.get());
    }

    // The user's click: through the menu action, as the menu delivers it.
    void Choose(vcl::TMenuItem* item) { item->Action()->trigger(); }
    // The name must match a menu item, since the result of FindItem is passed on and dereferenced
    // with no check.
    void Choose(const char* name) { Choose(form->FindItem(name)); }

    // Queues a dialog answer for a dialog of type D.
    template <typename D>
    void Answer(std::function<int(D&)> f) {
        // Each handler is appended to the driver's list. A test queues one handler for each dialog
        // it expects the next command to show.
        driver.dialogHandlers.push_back([f](QDialog& d) {
            // The cast checks that the dialog shown has the expected type. On a mismatch the test
            // fails and the command sees mrCancel, so f never runs on the wrong object.
            D* dialog = dynamic_cast<D*>(&d);
            EXPECT_NE(dialog, nullptr) << "unexpected dialog " << d.objectName().toStdString();
            return dialog ? f(*dialog) : int(vcl::mrCancel);
        });
    }

    // The reply IRnd gives for bound n from the first output of stream s of a fresh session.
    static std::string FirstIRnd(std::uint32_t seed, int stream, std::int64_t n) {
        RandSession s(2000, seed);
        const std::uint32_t y = s.Stream(stream).Next();
        // Both factors are widened to 64 bits, because y can be as large as 2^32-1 and the product
        // would overflow 32 bits.
        return Num(
            std::to_string((static_cast<std::uint64_t>(y) * static_cast<std::uint64_t>(n)) >> 32));
    }
};

// ---- one-call commands and option switches ----

struct CommandRow {
    // The menu item's name, as FindItem looks it up.
    const char* item;
    bool frame1;                // acts only at frame 1
    std::string first, second;  // calls of the first and second click ("" for none)
    // When true, each click flips the check; when false, the item must stay unchecked.
    bool toggles;
};

// The one call name shared by all the flag rows below. The first number picks the flag and the
// second argument carries its value.
const std::string kFix = "externalCallBackFixFlags";
// Frame-1 rows send the same call on both clicks and never toggle. Toggling rows send their "on"
// text first and their "off" text second, because the test clears the check before the first
// click. Rows with empty texts only toggle.
const CommandRow kCommands[] = {
    {"GiveRandomPill1", true, Invoke("externalCallBackTrinkets", Num("4")),
     Invoke("externalCallBackTrinkets", Num("4")), false},
    {"GiveRandomCardTrinket1", true, Invoke("externalCallBackTrinkets", Num("3")),
     Invoke("externalCallBackTrinkets", Num("3")), false},
    {"Reroll1", true, "<invoke name=\"externalCallBackReroll\" returntype=\"xml\"></invoke>",
     "<invoke name=\"externalCallBackReroll\" returntype=\"xml\"></invoke>", false},
    {"RerollD201", true, "<invoke name=\"externalCallBackRerolld20\" returntype=\"xml\"></invoke>",
     "<invoke name=\"externalCallBackRerolld20\" returntype=\"xml\"></invoke>", false},
    {"EnableSeededRandom1", false, Invoke("externalCallBackUseControlRand", Num("1")),
     Invoke("externalCallBackUseControlRand", Num("0")), true},
    {"NewSeedEachRun1", false, "", "", true},
    {"NewSecretMapGenAlgorithm1", false, "", "", true},
    {"ShowDamageOnHit1", false, Invoke(kFix, Num("4") + "<true/>"),
     Invoke(kFix, Num("4") + "<false/>"), true},
    {"ShowEnemyHPOnHit1", false, Invoke(kFix, Num("5") + "<true/>"),
     Invoke(kFix, Num("5") + "<false/>"), true},
    {"ShowEnemyHPNumbersOnHit1", false, Invoke(kFix, Num("7") + "<true/>"),
     Invoke(kFix, Num("7") + "<false/>"), true},
    {"FixExplosiveDiharrea1", false, Invoke(kFix, Num("1") + "<true/>"),
     Invoke(kFix, Num("1") + "<false/>"), true},
    {"FixChallangeRoomFlySpawn1", false, Invoke(kFix, Num("2") + Num("1800")),
     Invoke(kFix, Num("2") + Num("18")), true},
    {"FixTheHabit1", false, Invoke(kFix, Num("3") + "<true/>"), Invoke(kFix, Num("3") + "<false/>"),
     true},
    {"FixTelepillsCanTeleportToDevilRoom1", false, Invoke(kFix, Num("6") + Num("1")),
     Invoke(kFix, Num("6") + Num("0")), true},
    {"DoubleBuffering1", false, "", "", true},
    {"BlackBackground1", false, Invoke("externalChangeBackground", "<true/>"),
     Invoke("externalChangeBackground", "<false/>"), true},
};

// Each command in kCommands is clicked twice at each of frames 1, 0 and 2. The test checks that
// every click sends exactly the row's call text, or nothing, and that the check mark follows the
// row's toggles flag.
TEST_F(GameCommandsTest, EveryCommandSendsItsCallTextAndHonoursTheFrameRule) {
    // The full text of one boolean fix call, as a fixed point for the others.
    ASSERT_EQ(Invoke(kFix, Num("1") + "<true/>"),
              "<invoke name=\"externalCallBackFixFlags\" "
              "returntype=\"xml\"><arguments><number>1</number><true/>"
              "</arguments></invoke>");
    // Frame 1 is where the frame1 commands act; frames 0 and 2 sit on either side of it, so they
    // show that those commands stay silent everywhere else.
    for (const int frame : {1, 0, 2}) {
        for (const CommandRow& row : kCommands) {
            SCOPED_TRACE(std::string(row.item) + " at frame " + std::to_string(frame));
            vcl::TMenuItem* item = form->FindItem(row.item);
            ASSERT_NE(item, nullptr);
            // Clearing the check makes the first click always turn the option on, so it matches
            // row.first.
            item->SetChecked(false);
            player->frame = frame;
            // Commands without the frame rule act at any frame.
            const bool acts = !row.frame1 || frame == 1;
            // The two clicks are walked through pointers to the row's first and second expected
            // texts.
            for (const std::string* expected : {&row.first, &row.second}) {
                player->calls.clear();
                const bool was = item->Checked();
                Choose(item);
                // An empty expectation means the command sends nothing even when it acts.
                if (acts && !expected->empty())
                    EXPECT_EQ(player->calls, std::vector<std::string>{*expected});
                else
                    EXPECT_TRUE(player->calls.empty());
                // A non-toggling item must still be unchecked, since it was reset to false before
                // the first click.
                EXPECT_EQ(item->Checked(), row.toggles ? !was : false);
                if (std::string(row.item) == "DoubleBuffering1") {
                    // The double-buffering option sets the Flash control's own property, so that
                    // property must follow the check.
                    EXPECT_EQ(form->ShockwaveFlash1->DoubleBuffered(), item->Checked());
                }
            }
        }
    }
    // None of the clicks, at any frame, may raise a message box or a modal dialog.
    EXPECT_TRUE(driver.boxes.empty());
    EXPECT_TRUE(driver.dialogs.empty());
}

TEST_F(GameCommandsTest, EnableSeededRandomCallsBeforeItTogglesSoAFailureKeepsTheCheck) {
    // A name in failingCalls makes the scripted player fail every call of that name.
    player->failingCalls.insert("externalCallBackUseControlRand");
    Choose("EnableSeededRandom1");
    EXPECT_FALSE(form->EnableSeededRandom1->Checked());
    ASSERT_EQ(player->calls.size(), 1u);
    EXPECT_EQ(player->calls[0], Invoke("externalCallBackUseControlRand", Num("1")));
    // The failure raises exactly one message box.
    ASSERT_EQ(driver.boxes.size(), 1u);

    // With the check on, the click sends the "0" call. That call also fails, so the check must
    // stay on.
    form->EnableSeededRandom1->SetChecked(true);
    Choose("EnableSeededRandom1");
    EXPECT_TRUE(form->EnableSeededRandom1->Checked());
    EXPECT_EQ(player->calls.back(), Invoke("externalCallBackUseControlRand", Num("0")));
    EXPECT_EQ(driver.boxes.size(), 2u);

    // A fix toggles first: a failing call leaves the new check in place.
    player->failingCalls.insert(kFix);
    // The result is the opposite of EnableSeededRandom: the check flips even though the call
    // fails, and a third box appears.
    Choose("FixTheHabit1");
    EXPECT_TRUE(form->FixTheHabit1->Checked());
    EXPECT_EQ(driver.boxes.size(), 3u);
}

TEST_F(GameCommandsTest, GiveRandomItemNeverGives43) {
    // A seed whose first draw would be item 43 shows that 43 is drawn again.
    unsigned seed = 0;
    // This searches for the first seed whose first draw of rand()%198+1 is 43. The bound of a
    // million keeps the test from looping forever.
    for (;; ++seed) {
        std::srand(seed);
        if (std::rand() % 198 + 1 == 43) break;
        ASSERT_LT(seed, 1000000u);
    }
    // Replaying the seed gives the second draw, which is the id the command must send instead of
    // 43.
    std::srand(seed);
    std::rand();
    const int second = std::rand() % 198 + 1;
    // Reseeding again lets the command see the same sequence the test just walked.
    std::srand(seed);
    Choose("GiveRandomItem1");
    ASSERT_EQ(player->calls.size(), 1u);
    EXPECT_EQ(player->calls[0], Invoke("externalCallBackFunction", Num(std::to_string(second))));

    std::set<int> given;
    // At seed 7, 3000 draws cover every id from 1 to 198 except 43, which gives 197 distinct
    // values.
    std::srand(7);
    for (int i = 0; i < 3000; ++i) {
        player->calls.clear();
        Choose("GiveRandomItem1");
        ASSERT_EQ(player->calls.size(), 1u);
        const std::string& c = player->calls[0];
        // The number is cut out from between the tags; the 8 skips the length of "<number>".
        const std::size_t a = c.find("<number>") + 8;
        given.insert(std::stoi(c.substr(a, c.find("</number>") - a)));
    }
    EXPECT_EQ(given.count(43), 0u);
    EXPECT_EQ(*given.begin(), 1);
    EXPECT_EQ(*given.rbegin(), 198);
    EXPECT_EQ(given.size(), 197u);  // every other id turns up

    player->calls.clear();
    // At frame 3 the command sends nothing.
    player->frame = 3;
    Choose("GiveRandomItem1");
    EXPECT_TRUE(player->calls.empty());
}

// ---- the pickers ----

TEST_F(GameCommandsTest, AddItemListsTheItemNamesSortedFromTheRememberedIndex) {
    // The dialog must open with entry 17 selected, taken from the remembered index.
    LastGiveItemIndex = 17;
    Answer<TForm3>([](TForm3& d) {
        EXPECT_EQ(d.windowTitle(), "Add Item");
        EXPECT_EQ(d.size(), QSize(217, 71));
        EXPECT_EQ(d.ComboBox1->count(), 198);
        EXPECT_FALSE(d.ComboBox1->isEditable());
        EXPECT_EQ(d.ComboBox1->maxVisibleItems(), 15);
        std::set<std::string> names;
        for (int i = 0; i < d.ComboBox1->count(); ++i) {
            names.insert(d.ComboBox1->itemText(i).toStdString());
            if (i > 0) {
                // Each entry must compare strictly below the next one under CompareUtf16. This
                // proves the list is sorted and has no duplicates.
                EXPECT_LT(quorvane::CompareUtf16(d.ComboBox1->itemText(i - 1).toStdString(),
                                                 d.ComboBox1->itemText(i).toStdString()),
                          0);
            }
        }
        // Set equality with ItemNames shows that every item name appears and nothing else does.
        EXPECT_EQ(names, std::set<std::string>(items::ItemNames.begin(), items::ItemNames.end()));
        EXPECT_EQ(d.ComboBox1->itemText(0), "1Up!");
        EXPECT_EQ(d.ComboBox1->currentIndex(), 17);
        EXPECT_EQ(d.Button1->text(), "OK");
        EXPECT_EQ(d.Button2->text(), "Cancel");
        EXPECT_EQ(d.Button3->text(), "Rand");
        // Cancelling keeps the player call list empty.
        return int(vcl::mrCancel);
    });
    Choose("GiveItem1");
    EXPECT_EQ(driver.dialogs.size(), 1u);
    // Once the command returns, no TForm3 remains a child of the form.
    EXPECT_TRUE(form->findChildren<TForm3*>().empty());  // freed after use
}

struct SearchRow {
    const char* typed;
    const char* selected;  // nullptr: the selection stays at the start entry
};

// Each row starts from the same selection and an empty box, so its outcome does not depend on the
// rows before it. A null expectation means the search found nothing and left the start entry
// selected.
void CheckSearch(TPickerForm& d, const std::vector<SearchRow>& rows, int start) {
    for (const SearchRow& row : rows) {
        SCOPED_TRACE(row.typed);
        d.ComboBox1->setCurrentIndex(start);
        // Clearing first makes every row's text arrive as a change from an empty box.
        d.LabeledEdit1->clear();
        d.LabeledEdit1->setText(QString::fromUtf8(row.typed));
        if (row.selected)
            EXPECT_EQ(d.ComboBox1->currentText().toStdString(), row.selected);
        else
            EXPECT_EQ(d.ComboBox1->currentIndex(), start);
    }
}

TEST_F(GameCommandsTest, PickerSearchPrefersAPrefixThenASubstring) {
    Answer<TForm3>([](TForm3& d) {
        // Typed key by key, every change searches: "M", "MO", then "MOM".
        QTest::keyClicks(d.LabeledEdit1, "mo");
        // "mo" selects the entry that begins with MO. Adding "n" moves the selection to "Money =
        // Power", because "mon" is a prefix of that name and not of the first.
        EXPECT_EQ(d.ComboBox1->currentText(), "Mom's Bottle of Pills");
        QTest::keyClicks(d.LabeledEdit1, "n");
        EXPECT_EQ(d.ComboBox1->currentText(), "Money = Power");
        // "onion" is found only as a substring; mixed case finds the same entry; "<3" must match
        // an entry literally named that way.
        CheckSearch(d,
                    {{"mom", "Mom's Bottle of Pills"},
                     {"onion", "Sad Onion"},
                     {"sAd OnIoN", "Sad Onion"},
                     {"deeper", "We Need To Go Deeper! (Shovel)"},
                     {"<3", "<3"},
                     {"no such item", nullptr}},
                    5);
        // Clearing the box keeps what was found.
        d.LabeledEdit1->setText("cardboard");
        // The index found for "cardboard" is kept, so the test can check that clearing the box
        // does not move it.
        const int found = d.ComboBox1->currentIndex();
        EXPECT_EQ(d.ComboBox1->currentText(), "Cardboard Box");
        d.LabeledEdit1->clear();
        EXPECT_EQ(d.ComboBox1->currentIndex(), found);
        // Only a to z are folded: a lower-case umlaut does not find its capital.
        d.ComboBox1->addItem(QString::fromUtf8("\xC3\x84rger"));
        CheckSearch(d, {{"\xC3\xA4rger", nullptr}, {"\xC3\x84RGER", "\xC3\x84rger"}}, 5);
        return int(vcl::mrCancel);
    });
    Choose("GiveItem1");
    Answer<TForm4>([](TForm4& d) {
        // The trinket picker uses the same search, with start index 3.
        EXPECT_EQ(d.windowTitle(), "Add Trinket/Card");
        // "XV The Devil" contains THE, but an entry that begins with it wins.
        CheckSearch(d,
                    {{"the", "The Polaroid"},
                     {"penny", "Bloody Penny"},
                     {"2 of", "2 of Spades"},
                     {"joker", "The Joker"},
                     {"xyz", nullptr}},
                    3);
        return int(vcl::mrCancel);
    });
    Choose("GiveTrinket1");
    // Both pickers were cancelled, so nothing was sent.
    EXPECT_TRUE(player->calls.empty());
}

TEST_F(GameCommandsTest, PickerArrowKeysStopAtTheEnds) {
    Answer<TForm4>([](TForm4& d) {
        // The last index of the trinket/card list, with 60 entries in all.
        const int last = d.ComboBox1->count() - 1;
        EXPECT_EQ(last, 59);
        struct Row {
            int from;
            Qt::Key key;
            int to;
        } rows[] = {{0, Qt::Key_Up, 0},           {0, Qt::Key_Down, 1},
                    {30, Qt::Key_Up, 29},         {last, Qt::Key_Down, last},
                    {last, Qt::Key_Up, last - 1}, {10, Qt::Key_Left, 10},
                    {10, Qt::Key_Right, 10}};
        for (const Row& r : rows) {
            SCOPED_TRACE(r.from);
            d.ComboBox1->setCurrentIndex(r.from);
            // The keys go to the search box, not to the list, and still move the list.
            QTest::keyClick(d.LabeledEdit1, r.key);
            EXPECT_EQ(d.ComboBox1->currentIndex(), r.to);
        }
        // A result of 0 means the dialog is still open, so none of these keys closed it.
        EXPECT_EQ(d.result(), 0);  // none of these closed the dialog
        return int(vcl::mrCancel);
    });
    Choose("GiveTrinket1");
}

TEST_F(GameCommandsTest, PickerEnterConfirmsAndEscapeCancelsClearingTheEscapeKeyState) {
    const struct {
        const char* command;
        const char* entry;
        std::string call;
    } pickers[] = {{"GiveItem1", "Abel", Invoke("externalCallBackFunction", Num("188"))},
                   {"GiveTrinket1", "Fish Head", Invoke("externalCallBackTrinkets", Num("29"))}};
    // Both Enter keys confirm and Escape cancels, whether the key goes to the list or to the
    // search box.
    struct Row {
        bool inList;  // typed in the list, else in the search box
        Qt::Key key;
        int result;
    } rows[] = {{false, Qt::Key_Return, vcl::mrOk},
                {true, Qt::Key_Enter, vcl::mrOk},
                {false, Qt::Key_Escape, vcl::mrCancel},
                {true, Qt::Key_Escape, vcl::mrCancel}};
    for (const auto& p : pickers) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(p.command) + " key " + std::to_string(r.key));
            // Before each showing, entries 27 and 65 of the keyboard state are set to nonzero
            // values, so the test can see which one a cancel clears.
            win::KeyboardState held{};
            held[27] = 0x81;
            held[65] = 0x80;
            win::SetKeyboardState(held);
            int result = -1;
            Answer<TPickerForm>([&](TPickerForm& d) {
                d.ComboBox1->setCurrentIndex(d.ComboBox1->findText(p.entry));
                QWidget* target = r.inList ? static_cast<QWidget*>(d.ComboBox1) : d.LabeledEdit1;
                QTest::keyClick(target, r.key);
                // The result is read straight after the key and handed back to the command as the
                // dialog's answer.
                result = d.result();
                return result;
            });
            player->calls.clear();
            Choose(p.command);
            EXPECT_EQ(result, r.result);
            win::KeyboardState now{};
            win::GetKeyboardState(now);
            // A cancel zeroes entry 27, while a confirm leaves its 0x81 value in place.
            EXPECT_EQ(now[27], r.result == vcl::mrCancel ? 0 : 0x81);
            EXPECT_EQ(now[65], 0x80);  // the other keys are left alone
            // Only a confirm sends the picked entry's call.
            if (r.result == vcl::mrOk) {
                EXPECT_EQ(player->calls, std::vector<std::string>{p.call});
            } else {
                EXPECT_TRUE(player->calls.empty());
            }
        }
    }
    // The all-zero state is restored so that the held entries do not leak into later tests.
    win::SetKeyboardState(win::KeyboardState{});
}

TEST_F(GameCommandsTest, PickerRandPicksRandModuloTheEntryCount) {
    for (const unsigned seed : {1u, 99u, 12345u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        // This is the first rand() after seeding. Reseeding inside each handler makes the dialog's
        // draw equal to r.
        const int r = std::rand();
        Answer<TForm3>([&](TForm3& d) {
            std::srand(seed);
            // On TForm3 the Rand button is Button3, while on TForm4 it is Button1.
            d.Button3->click();
            // The selection is the draw modulo the entry count. For example, with 198 items a draw
            // of 200 selects index 2.
            EXPECT_EQ(d.ComboBox1->currentIndex(), r % 198);
            return int(vcl::mrCancel);
        });
        Choose("GiveItem1");
        Answer<TForm4>([&](TForm4& d) {
            std::srand(seed);
            d.Button1->click();
            EXPECT_EQ(d.ComboBox1->currentIndex(), r % 60);
            return int(vcl::mrCancel);
        });
        Choose("GiveTrinket1");
    }
}

// ---- Give Item and Give Trinket/Card ----

TEST_F(GameCommandsTest, GiveItemSendsTheChosenIdAndRemembersItsIndex) {
    int chosen = -1;
    Answer<TForm3>([&](TForm3& d) {
        // Cardboard Box sends id 198, and its index becomes the remembered one.
        chosen = d.ComboBox1->findText("Cardboard Box");
        d.ComboBox1->setCurrentIndex(chosen);
        d.Button1->click();
        return d.result();
    });
    Choose("GiveItem1");
    EXPECT_EQ(player->calls,
              std::vector<std::string>{Invoke("externalCallBackFunction", Num("198"))});
    EXPECT_EQ(LastGiveItemIndex, chosen);

    // The next showing starts there; Cancel, or OK away from frame 1, keeps the index.
    struct Row {
        // The frame is changed inside the handler, after the dialog has already opened.
        int frameDuring;  // the frame the movie reaches while the dialog is open
        bool ok;
        bool sends;
    } rows[] = {{1, false, false}, {0, true, false}, {2, true, false}, {1, true, true}};
    // Frame 0 before Choose still opens the dialog, which shows that the frame is read only once
    // the dialog is answered.
    player->frame = 0;  // the frame is tested after the dialog, not before
    for (const Row& r : rows) {
        SCOPED_TRACE(r.frameDuring);
        player->calls.clear();
        Answer<TForm3>([&](TForm3& d) {
            // Every showing starts at the Cardboard Box index, because no earlier row overwrote
            // the remembered index.
            EXPECT_EQ(d.ComboBox1->currentIndex(), chosen);
            d.ComboBox1->setCurrentIndex(d.ComboBox1->findText("Sad Onion"));
            player->frame = r.frameDuring;
            (r.ok ? d.Button1 : d.Button2)->click();
            return d.result();
        });
        Choose("GiveItem1");
        // Only OK at frame 1 sends Sad Onion, id 1; that row is last, so its new index affects no
        // later row.
        if (r.sends) {
            EXPECT_EQ(player->calls,
                      std::vector<std::string>{Invoke("externalCallBackFunction", Num("1"))});
        } else {
            EXPECT_TRUE(player->calls.empty());
            EXPECT_EQ(LastGiveItemIndex, chosen);
        }
        player->frame = 0;
    }
    // The first showing plus four rows gives five modal dialogs.
    EXPECT_EQ(driver.dialogs.size(), 5u);
}

TEST_F(GameCommandsTest, GiveItemWithNoEntrySelectedSendsNothing) {
    // With an index past the 198 entries, the combo box shows no selection.
    LastGiveItemIndex = 500;  // beyond the list: nothing is preselected
    Answer<TForm3>([](TForm3& d) {
        EXPECT_EQ(d.ComboBox1->currentIndex(), -1);
        d.Button1->click();
        return d.result();
    });
    Choose("GiveItem1");
    EXPECT_TRUE(player->calls.empty());
    // OK with nothing selected neither sends a call nor overwrites the remembered index.
    EXPECT_EQ(LastGiveItemIndex, 500);
}

TEST_F(GameCommandsTest, GiveTrinketCardTurnsTheIndexIntoAnId) {
    const struct {
        int index;
        const char* entry;
        int id;
    } rows[] = {{0, "X Wheel of fortune", 7}, {21, "XVII The Stars", 28}, {22, "Fish Head", 29},
                {53, "Eve's Bird Foot", 60},  {54, "The Left Hand", 61},  {55, "2 of Spades", 70},
                {58, "2 of Diamonds", 73},    {59, "The Joker", 74}};
    // Starts at 0 because SetUp zeroed LastGiveCardIndex. Each later showing must open at the
    // index confirmed by the row before it.
    int previous = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.index);
        player->calls.clear();
        Answer<TForm4>([&](TForm4& d) {
            EXPECT_EQ(d.ComboBox1->count(), 60);
            EXPECT_EQ(d.ComboBox1->currentIndex(), previous);
            d.ComboBox1->setCurrentIndex(r.index);
            EXPECT_EQ(d.ComboBox1->currentText().toStdString(), r.entry);
            // On TForm4, Button2 is OK.
            d.Button2->click();
            return d.result();
        });
        Choose("GiveTrinket1");
        EXPECT_EQ(player->calls, std::vector<std::string>{Invoke("externalCallBackTrinkets",
                                                                 Num(std::to_string(r.id)))});
        EXPECT_EQ(LastGiveCardIndex, r.index);
        previous = r.index;
    }
    // Cancel and other frames send nothing and keep the index.
    player->calls.clear();
    Answer<TForm4>([](TForm4& d) {
        d.ComboBox1->setCurrentIndex(3);
        // On TForm4, Button3 is Cancel.
        d.Button3->click();
        return d.result();
    });
    Choose("GiveTrinket1");
    // At frame 0 even OK sends nothing.
    player->frame = 0;
    Answer<TForm4>([](TForm4& d) {
        d.ComboBox1->setCurrentIndex(3);
        d.Button2->click();
        return d.result();
    });
    Choose("GiveTrinket1");
    EXPECT_TRUE(player->calls.empty());
    // The index stays at 59, left by the last confirmed row.
    EXPECT_EQ(LastGiveCardIndex, 59);
    EXPECT_TRUE(form->findChildren<TForm4*>().empty());
}

TEST(TrinketCardIds, SkipSixtyTwoToSixtyNine) {
    std::set<int> ids;
    // The 60 indices give 60 distinct ids from 7 to 74, and none of them falls between 62 and 69.
    for (int i = 0; i < 60; ++i) ids.insert(items::TrinketCardIdFromIndex(i));
    EXPECT_EQ(ids.size(), 60u);
    for (int id = 62; id <= 69; ++id) EXPECT_EQ(ids.count(id), 0u) << id;
    EXPECT_EQ(*ids.begin(), 7);
    EXPECT_EQ(*ids.rbegin(), 74);
}

// ---- seeds ----

TEST_F(GameCommandsTest, SetSeedTakesTheWholeRangeAndCancelChangesNothing) {
    // Form7 comes from CreateStartupDialogs and persists between showings; its edit starts with
    // 12345.
    ASSERT_NE(Form7, nullptr);
    EXPECT_EQ(Form7->windowTitle(), "Set Seed");
    EXPECT_EQ(Form7->Edit1->text(), "12345");
    // Both ends of the range are tested, plus a middle value.
    for (const int seed : {0, 2147483647, 777}) {
        SCOPED_TRACE(seed);
        // The flag is cleared so the test can prove that OK sets it.
        SeedChosenByUser = false;
        const int before = CurrentSeed;
        Answer<TForm7>([&](TForm7& d) {
            // Each showing starts from the seed currently stored.
            EXPECT_EQ(d.UpDown1->Position(), before);
            d.UpDown1->SetPosition(seed);
            d.Button1->click();
            return d.result();
        });
        Choose("EditSeed1");
        EXPECT_EQ(CurrentSeed, seed);
        EXPECT_TRUE(SeedChosenByUser);
    }
    // Typed digits count; the up-down keeps the position in range.
    Answer<TForm7>([](TForm7& d) {
        d.Edit1->selectAll();
        QTest::keyClicks(d.Edit1, "99999999999");
        // Eleven typed digits overflow the range, and the up-down clamps the position to its
        // maximum.
        EXPECT_EQ(d.UpDown1->Position(), 2147483647);
        d.Edit1->selectAll();
        QTest::keyClicks(d.Edit1, "-3");  // digits only: the minus never gets in
        EXPECT_EQ(d.Edit1->text(), "3");
        d.Edit1->selectAll();
        QTest::keyClicks(d.Edit1, "4242");
        d.Button1->click();
        return d.result();
    });
    Choose("EditSeed1");
    EXPECT_EQ(CurrentSeed, 4242);

    // Neither Cancel nor the close box may change the seed or set the flag.
    SeedChosenByUser = false;
    Answer<TForm7>([](TForm7& d) {
        d.UpDown1->SetPosition(5);
        d.Button2->click();
        return d.result();
    });
    Choose("EditSeed1");
    Answer<TForm7>([](TForm7& d) {
        d.UpDown1->SetPosition(6);
        d.close();  // the close box counts as Cancel
        return d.result();
    });
    Choose("EditSeed1");
    EXPECT_EQ(CurrentSeed, 4242);
    EXPECT_FALSE(SeedChosenByUser);

    // A stored seed below the range shows as 0.
    CurrentSeed = -5;
    Answer<TForm7>([](TForm7& d) {
        EXPECT_EQ(d.UpDown1->Position(), 0);
        return int(vcl::mrCancel);
    });
    Choose("EditSeed1");
    // The seed dialog never talks to the player.
    EXPECT_TRUE(player->calls.empty());
}

TEST_F(GameCommandsTest, AChosenSeedSurvivesTheNextNewRun) {
    player->variables["_root.chaps"] = "1";
    // With a new seed drawn each run, only a seed the user chose escapes that draw, and only for
    // one run, as the last NewStart shows.
    form->NewSeedEachRun1->SetChecked(true);
    form->EnableSeededRandom1->SetChecked(true);

    Answer<TForm7>([](TForm7& d) {
        d.UpDown1->SetPosition(777);
        d.Button1->click();
        return d.result();
    });
    Choose("EditSeed1");
    // NewStart takes the chosen seed, keeps it as CurrentSeed and clears SeedChosenByUser.
    Request("NewStart", "<true/>");
    EXPECT_EQ(CurrentSeed, 777);
    EXPECT_FALSE(SeedChosenByUser);
    // The second displayTextInfo call reports the seed in use.
    ASSERT_EQ(player->CallsTo("displayTextInfo").size(), 2u);
    EXPECT_NE(player->CallsTo("displayTextInfo")[1].find("<string>Seed: 777; </string>"),
              std::string::npos);
    CurrentFloor = 0;
    // The reply must equal the first value of stream 7 from a session seeded with 777, bounded by
    // 1000.
    EXPECT_EQ(Request("IRnd", Num("1000") + Num("7")), FirstIRnd(777, 7, 1000));

    // Random Seed: the next draw of MainRand, kept for one run as well.
    MTRand copy = MainRand;
    // Drawing from a copy predicts the value without advancing the real MainRand.
    const auto expected = static_cast<std::int32_t>(copy.DrawUpTo(2147483647u));
    player->calls.clear();
    Choose("RandomSeed1");
    EXPECT_EQ(CurrentSeed, expected);
    EXPECT_TRUE(SeedChosenByUser);
    // Random Seed only stores a value and sends nothing.
    EXPECT_TRUE(player->calls.empty());
    Request("NewStart", "<true/>");
    EXPECT_EQ(CurrentSeed, expected);
    CurrentFloor = 0;
    EXPECT_EQ(Request("IRnd", Num("1000") + Num("7")),
              FirstIRnd(static_cast<std::uint32_t>(expected), 7, 1000));

    // The run after that draws a new seed.
    Request("NewStart", "<true/>");
    // With the flag cleared by the previous run, this NewStart draws a fresh seed.
    EXPECT_NE(CurrentSeed, expected);
    EXPECT_TRUE(driver.boxes.empty());
}

// ---- player colour ----

TEST_F(GameCommandsTest, SetPlayerColorSendsSinglePrecisionChannels) {
    const struct {
        QColor colour;
        std::string r, g, b;
        std::int32_t stored;
    } rows[] = {
        {QColor(255, 255, 255), "1", "1", "1", 0xFFFFFF},
        {QColor(128, 0, 1), "0.501960813999176", "0", "0.00392156885936856", 0x010080},
        {QColor(0, 0, 0), "0", "0", "0", 0},
        {QColor(51, 102, 204), "0.200000002980232", "0.400000005960464", "0.800000011920929",
         0xCC6633},
    };
    std::optional<QColor> last;  // the first dialog starts from whatever an earlier one left
    for (const auto& r : rows) {
        SCOPED_TRACE(r.r + " " + r.g + " " + r.b);
        player->calls.clear();
        // PlayerColor is preset to a different value each time, to show that it is overwritten and
        // is never the dialog's starting colour.
        PlayerColor = 0x123456;
        // The driver answers the next colour dialog with this colour.
        driver.colorAnswers.push_back(r.colour);
        Choose("SetColor1");
        EXPECT_EQ(player->calls, std::vector<std::string>{Invoke("externalCallBackSetColor",
                                                                 Num(r.r) + Num(r.g) + Num(r.b))});
        EXPECT_EQ(PlayerColor, r.stored);
        // The dialog starts from its own last colour, never from PlayerColor.
        ASSERT_FALSE(driver.colorInitials.empty());
        if (last) {
            // From the second row on, the dialog opens on the colour chosen in the row before.
            EXPECT_EQ(driver.colorInitials.back().rgb(), last->rgb());
        }
        last = r.colour;
    }
}

TEST_F(GameCommandsTest, SetPlayerColorCancelledOrAwayFromFrame1SendsNothing) {
    // A null answer stands for the user cancelling the colour dialog.
    driver.colorAnswers.push_back(std::nullopt);
    Choose("SetColor1");
    EXPECT_EQ(driver.colorInitials.size(), 1u);
    EXPECT_TRUE(player->calls.empty());
    // PlayerColor keeps its starting 0xFFFFFF.
    EXPECT_EQ(PlayerColor, 0xFFFFFF);

    player->frame = 0;
    driver.colorAnswers.push_back(QColor(10, 20, 30));
    Choose("SetColor1");
    // Away from frame 1 no colour dialog is shown, so the queued answer is never used.
    EXPECT_EQ(driver.colorInitials.size(), 1u);  // no dialog at all
    EXPECT_TRUE(player->calls.empty());
    EXPECT_EQ(PlayerColor, 0xFFFFFF);
}

// ---- modeless windows ----

TEST_F(GameCommandsTest, CreateObjectsShowsTheSpawnDialogModeless) {
    ASSERT_NE(Form23, nullptr);
    // The Spawn dialog has no Flash control until it is first shown.
    EXPECT_EQ(Form23->Flash, nullptr);
    Choose("CreateObjects1");
    EXPECT_TRUE(Form23->isVisible());
    EXPECT_FALSE(Form23->isModal());
    EXPECT_EQ(Form23->Flash, form->ShockwaveFlash1);
    EXPECT_EQ(Form23->windowTitle(), "Spawn");
    // A modeless showing does not pass through the driver's modal dialog list.
    EXPECT_TRUE(driver.dialogs.empty());

    const struct {
        int frame;
        const char* typed;
        bool sends;
    } rows[] = {
        {1, "5.10.0", true}, {1, "", true}, {1, "12", true}, {0, "12", false}, {2, "7", false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.typed);
        player->calls.clear();
        player->frame = r.frame;
        Form23->LabeledEdit1->setText(r.typed);
        Form23->Button1->click();
        if (r.sends)
            EXPECT_EQ(player->calls,
                      std::vector<std::string>{Invoke("externalCallBackSpaw", Num(r.typed))});
        else
            EXPECT_TRUE(player->calls.empty());
        EXPECT_TRUE(Form23->isVisible());  // stays open
    }
    // The typed code is kept between showings.
    Form23->LabeledEdit1->setText("3.1");
    Form23->hide();
    Choose("CreateObjects1");
    EXPECT_EQ(Form23->LabeledEdit1->text(), "3.1");
    // The main window stays usable meanwhile.
    player->frame = 1;
    player->calls.clear();
    // The menu still works while the Spawn dialog is open.
    Choose("Reroll1");
    EXPECT_EQ(player->calls.size(), 1u);
}

TEST_F(GameCommandsTest, OpenCheatsWindowGivesItTheFlashControlAndShowsIt) {
    TForm5 cheats(form.get());
    // Constructing the cheats window registers it as Form5.
    ASSERT_EQ(Form5, &cheats);
    EXPECT_FALSE(cheats.isVisible());
    Choose("EditCheats1");
    EXPECT_TRUE(cheats.isVisible());
    EXPECT_EQ(cheats.Flash, form->ShockwaveFlash1);
    // A second choice neither closes the window nor opens another one.
    Choose("EditCheats1");  // already open: stays open
    EXPECT_TRUE(cheats.isVisible());
    EXPECT_TRUE(driver.dialogs.empty());
    EXPECT_TRUE(player->calls.empty());
}

TEST_F(GameCommandsTest, StartupDialogsAreMadeOnceAndForgottenWithTheirOwner) {
    TForm7* seed = Form7;
    TForm23* spawn = Form23;
    // A second call reuses the existing dialogs instead of making new ones.
    shell::CreateStartupDialogs(form.get());
    EXPECT_EQ(Form7, seed);
    EXPECT_EQ(Form23, spawn);
    // Destroying the owner resets both global pointers to null.
    form.reset();
    EXPECT_EQ(Form7, nullptr);
    EXPECT_EQ(Form23, nullptr);
}

// ---- About ----

TEST_F(GameCommandsTest, AboutShowsThePictureAndOpensEachLinkThroughTheShell) {
    // opened records what OpenInShell received, and targets records each label's href.
    std::vector<std::string> opened, targets;
    Answer<TForm6>([&](TForm6& d) {
        EXPECT_EQ(d.windowTitle(), "About");
        EXPECT_EQ(d.size(), QSize(601, 371));
        const QPixmap picture = d.Image1->pixmap();
        EXPECT_EQ(picture.size(), QSize(601, 377));
        EXPECT_EQ(d.Image1->geometry(), QRect(0, 0, 601, 377));
        // Group 1 captures the link target and group 2 captures its caption.
        const QRegularExpression href("<a href=\"([^\"]+)\"[^>]*>([^<]+)</a>");
        const struct {
            QLabel* label;
            const char* caption;
            bool left;
        } links[] = {{d.LinkLabel1, "Visit Mod Site", true},
                     {d.LinkLabel2, "Visit Steam Site", false}};
        // Replacing OpenInShell records each link instead of launching it.
        d.OpenInShell = [&](const std::string& t) { opened.push_back(t); };
        for (const auto& l : links) {
            SCOPED_TRACE(l.caption);
            const auto m = href.match(l.label->text());
            EXPECT_TRUE(m.hasMatch());
            EXPECT_EQ(m.captured(2).toStdString(), l.caption);
            EXPECT_TRUE(m.captured(1).startsWith("https://"));
            EXPECT_EQ(l.label->cursor().shape(), Qt::PointingHandCursor);
            // Both labels lie below y = 300. The left one is centred left of x = 300 and the other
            // right of it.
            EXPECT_GT(l.label->geometry().top(), 300);
            EXPECT_EQ(l.label->geometry().center().x() < 300, l.left);
            targets.push_back(m.captured(1).toStdString());
            // Emitting linkActivated acts like a click on the link.
            emit l.label->linkActivated(m.captured(1));
        }
        return int(vcl::mrOk);
    });
    Choose("About1");
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_NE(targets[0], targets[1]);
    // Each link is opened exactly once, in label order.
    EXPECT_EQ(opened, targets);
    // The About dialog is freed once it closes.
    EXPECT_TRUE(form->findChildren<TForm6*>().empty());
    EXPECT_TRUE(player->calls.empty());
}

// ---- the settings loader runs these handlers ----

TEST_F(GameCommandsTest, LoadedReappliesAStoredOptionThroughItsHandler) {
    const struct {
        const char* section;
        const char* key;
        const char* item;
    } rows[] = {
        {"Cheats", "ShowDmgOnHit", "ShowDamageOnHit1"},
        {"Cheats", "ShowEnemyHpOnHit", "ShowEnemyHPOnHit1"},
        {"Cheats", "ShowEnemyHpFracOnHit", "ShowEnemyHPNumbersOnHit1"},
        {"Fixes", "FixExplosive", "FixExplosiveDiharrea1"},
        {"Fixes", "FixChallengeFly", "FixChallangeRoomFlySpawn1"},
        {"Fixes", "FixHabit", "FixTheHabit1"},
        {"Fixes", "BlackBackground", "BlackBackground1"},
        {"Fixes", "DoubleBuffer", "DoubleBuffering1"},
        {"Fixes", "FixSecretRoomPlacement", "NewSecretMapGenAlgorithm1"},
        {"Fixes", "FixTelePillsDevil", "FixTelepillsCanTeleportToDevilRoom1"},
        {"SeedSettings", "UseSeed", "EnableSeededRandom1"},
        {"SeedSettings", "ReSeedOnDie", "NewSeedEachRun1"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        vcl::TMenuItem* item = form->FindItem(r.item);
        // What the user's click sends.
        item->SetChecked(false);
        player->calls.clear();
        Choose(item);
        // These are the calls a click from an unchecked state sends, which is what the loader must
        // reproduce.
        const std::vector<std::string> byUser = player->calls;

        // Unchecking every item lets Loaded find each option off, so it must click to turn it on.
        for (vcl::TMenuItem* i : form->MenuItems()) i->SetChecked(false);
        WriteFile("QVSettings.ini", std::string("[") + r.section + "]\r\n" + r.key + "=1\r\n");
        player->calls.clear();
        Request("Loaded");
        // Loading a key set to 1 sends exactly the user's calls and checks the item.
        EXPECT_EQ(player->calls, byUser);
        EXPECT_TRUE(item->Checked());
    }
    // A seed option already on is not clicked again.
    form->EnableSeededRandom1->SetChecked(true);
    player->calls.clear();
    WriteFile("QVSettings.ini", "[SeedSettings]\r\nUseSeed=1\r\n");
    Request("Loaded");
    EXPECT_TRUE(player->calls.empty());
    EXPECT_TRUE(form->EnableSeededRandom1->Checked());
    // Reapplying the settings raises no message box.
    EXPECT_TRUE(driver.boxes.empty());
}

}  // namespace
