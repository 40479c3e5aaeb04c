// The "Startup Items" dialog, the "Amount" dialog and the three starting-items commands, driven
// through the application object's test driver.

#include "items/startup_items.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "base/utf16_order.h"
#include "items/core/item_table.h"
#include "platform/vcl/list_view.h"
#include "platform/vcl/up_down.h"
#include "support/main_window_fixture.h"
#include "tests/support/builders.h"

using namespace items;

namespace {

// Tests for the "Startup Items" dialog (TForm2), the "Amount" dialog (TForm17) and the commands
// behind EditStartingItems1, RandomStartingItems1 and CustomChallange1, plus the list view the
// dialog is built on. The fixture resets the shared sort state and seeds MainRand so every test
// starts in name order with repeatable draws. A modal showing is answered by a handler queued on
// the driver before the command is clicked; that handler fills the dialog and presses OK or
// Cancel. The results are then read from the globals StartupItems, StartupTrinket1 and
// StartupTrinket2, from the dialog's own fields and from the movie's requests and calls.
std::string Name(const vcl::TListItem* row) { return row->SubItem(0).toStdString(); }

using test_support::Num;

// Builds the exact XML the movie is expected to receive when a trinket id is passed to it.
std::string TrinketCall(int id) {
    return "<invoke name=\"externalCallBackTrinkets\" returntype=\"xml\"><arguments>" + Num(id) +
           "</arguments></invoke>";
}

// Builds the expected reply to "getStartupItems", where each property's id is its position in the
// list, e.g. {188, 28} gives ids "0" and "1".
std::string ItemArray(const std::vector<std::int32_t>& ids) {
    std::string s = "<array>";
    for (std::size_t i = 0; i < ids.size(); ++i)
        s += "<property id=\"" + std::to_string(i) + "\">" + Num(ids[i]) + "</property>";
    return s + "</array>";
}

}  // namespace

// The main-window fixture with helpers that find rows by their name column and queue scripted
// answers for the two dialogs.
class StartupItemsTest : public MainWindowTest {
  protected:
    // ItemSortColumn and ItemSortReversed are globals that persist across tests, so they are reset
    // to name order, ascending, before the dialog is first built.
    void SetUp() override {
        MainWindowTest::SetUp();
        ItemSortColumn = 1;
        ItemSortReversed = false;
        // A fixed seed makes the random-items draws the same on every run, which is what lets one
        // test predict the first drawn position.
        MainRand.Seed(20240611);
        MainRand.Twist();
    }

    // Builds the dialog on first use and returns the same instance afterwards; the first test
    // checks that it is owned by the main window.
    TForm2& Dialog() { return *EnsureStartupItemsForm(form.get()); }

    // Looks a row up by the text of sub-item 0 (the item name) in the current order, so the result
    // follows the row through sorts.
    vcl::TListItem* Row(const std::string& name) {
        for (vcl::TListItem* row : Dialog().ListView1->Items())
            if (Name(row) == name) return row;
        // A missing name records a failure but lets the test go on, with null as the result.
        ADD_FAILURE() << "no row " << name;
        return nullptr;
    }

    std::vector<std::string> Order() {
        std::vector<std::string> names;
        for (vcl::TListItem* row : Dialog().ListView1->Items()) names.push_back(Name(row));
        return names;
    }

    // A set, because the checked rows' order changes with every sort.
    std::set<std::string> CheckedNames() {
        std::set<std::string> names;
        for (vcl::TListItem* row : Dialog().ListView1->Items())
            if (row->Checked()) names.insert(Name(row));
        return names;
    }

    // Maps the stored positions in SelectedRows back to names through the current row order; a
    // position outside the list counts as a failure and is skipped.
    std::set<std::string> SelectedNames() {
        std::set<std::string> names;
        for (std::int32_t p : Dialog().SelectedRows) {
            const vcl::TListItem* row = Dialog().ListView1->Item(p);
            EXPECT_NE(row, nullptr) << p;
            if (row) names.insert(Name(row));
        }
        return names;
    }

    // Sets a row's count the way the user does: select it, then move the up-down.
    void SetCount(const std::string& name, int count) {
        TForm2& d = Dialog();
        // The up-down writes its position into the selected row, so the row must be selected
        // before the position is set.
        d.ListView1->SetSelected(Row(name));
        d.UpDown1->SetPosition(count);
    }

    // Emits the header's click signal directly, so a column click can be tested without showing
    // the dialog.
    void ClickColumn(int column) { emit Dialog().ListView1->header()->sectionClicked(column); }

    // The next showing of the dialog: fill runs while it is up, then the button is pressed.
    void Answer(std::function<void(TForm2&)> fill, bool ok) {
        // The handler runs inside the modal showing; it converts the dialog's accept or reject
        // into the mrOk or mrCancel code the caller expects.
        driver.dialogHandlers.push_back([fill, ok](QDialog& dialog) {
            auto& d = dynamic_cast<TForm2&>(dialog);
            if (fill) fill(d);
            (ok ? d.Button1 : d.Button2)->click();
            return d.result() == QDialog::Accepted ? int(vcl::mrOk) : int(vcl::mrCancel);
        });
    }

    // The next "Amount" dialog: the amount typed, then OK or Cancel.
    void AnswerAmount(int amount, bool ok) {
        driver.dialogHandlers.push_back([amount, ok](QDialog& dialog) {
            auto& d = dynamic_cast<TForm17&>(dialog);
            // The amount is typed into the edit box rather than set on the up-down, so TForm17
            // must read it back from the text.
            d.Edit1->setText(QString::number(amount));
            (ok ? d.Button1 : d.Button2)->click();
            return d.result() == QDialog::Accepted ? int(vcl::mrOk) : int(vcl::mrCancel);
        });
    }
};

// StartupItemsForm is the global the ensure call fills; resetting the main window must clear it
// again.
TEST_F(StartupItemsTest, DialogIsMadeOnceOwnedByTheMainWindowAndSortedByName) {
    EXPECT_EQ(StartupItemsForm, nullptr);
    TForm2* d = EnsureStartupItemsForm(form.get());
    EXPECT_EQ(StartupItemsForm, d);
    EXPECT_EQ(EnsureStartupItemsForm(form.get()), d);
    EXPECT_EQ(d->parent(), form.get());
    EXPECT_EQ(d->windowTitle(), "Startup Items");

    // 198 rows, each starting with count "1", unchecked, and with a distinct item id in Data that
    // maps back to its own name.
    ASSERT_EQ(d->ListView1->Count(), 198);
    const std::vector<std::string> order = Order();
    const std::vector<std::string> first(order.begin(), order.begin() + 4);
    EXPECT_EQ(first, (std::vector<std::string>{"1Up!", "9 Volt", "<3", "A Dollar!"}));
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(quorvane::CompareUtf16(order[i - 1], order[i]), 0) << order[i];
    std::set<std::intptr_t> ids;
    for (vcl::TListItem* row : d->ListView1->Items()) {
        EXPECT_EQ(ItemNameFromId(static_cast<std::int32_t>(row->Data)), Name(row));
        EXPECT_EQ(row->SubItem(1), "1");
        EXPECT_FALSE(row->Checked());
        ids.insert(row->Data);
    }
    EXPECT_EQ(ids.size(), 198u);

    // Both trinket boxes hold "None" at index 0 and 33 trinkets after it; only the first box
    // starts enabled.
    for (QComboBox* box : {d->ComboBox1, d->ComboBox2}) {
        ASSERT_EQ(box->count(), 34);
        EXPECT_EQ(box->currentIndex(), 0);
        EXPECT_EQ(box->itemText(0), "None");
        EXPECT_EQ(box->itemText(33), "The Left Hand");
    }
    EXPECT_TRUE(d->ComboBox1->isEnabled());
    EXPECT_FALSE(d->ComboBox2->isEnabled());
    EXPECT_TRUE(d->SelectedRows.empty());
    EXPECT_EQ(d->Trinket1, 0);
    EXPECT_EQ(d->Trinket2, 0);
    EXPECT_EQ(d->UpDown1->Min(), 1);
    EXPECT_EQ(d->UpDown1->Max(), 1000);
    EXPECT_EQ(d->UpDown1->Position(), 1);

    form.reset();  // the owner takes the dialog with it
    EXPECT_EQ(StartupItemsForm, nullptr);
}

// Each case accepts the dialog and checks what the command stores. In these cases a box index maps
// to a stored trinket id 28 higher, e.g. index 1 gives 29 and 33 gives 61, and index 0 gives 0.
TEST_F(StartupItemsTest, EditStartingItemsTurnsTheAcceptedRowsIntoTheList) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> rows;  // checked, with counts
        int t1, t2;
        std::vector<std::int32_t> items;
        int startup1, startup2;
    } cases[] = {
        {"list order, copies per count",
         {{"The Belt", 3}, {"Abel", 1}},
         0,
         0,
         {188, 28, 28, 28},
         0,
         0},
        {"first trinket only", {{"Sad Onion", 1}}, 1, 0, {1}, 29, 0},
        {"both trinkets", {}, 33, 3, {}, 61, 31},
        {"no first trinket: none", {{"<3", 2}}, 0, 5, {15, 15}, 0, 0},
        {"digits and < sort first",
         {{"Abel", 1}, {"<3", 1}, {"1Up!", 1}},
         0,
         0,
         {11, 15, 188},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Values that no case produces, so a stale result cannot pass for a new one.
        StartupItems = {99};
        StartupTrinket1 = StartupTrinket2 = 7;
        Answer(
            [&](TForm2& d) {
                // The dialog persists between cases, so Button3 clears the previous case's checks
                // and counts first.
                d.Button3->click();
                for (const auto& [name, count] : c.rows) {
                    SetCount(name, count);
                    Row(name)->SetChecked(true);
                }
                d.ComboBox1->setCurrentIndex(c.t1);
                d.ComboBox2->setCurrentIndex(c.t2);
            },
            true);
        // Rows are turned into ids in list order, one copy per count: Abel sorts before The Belt,
        // so its single id comes before three copies of The Belt's.
        form->EditStartingItems1->Click();
        EXPECT_EQ(StartupItems, c.items);
        EXPECT_EQ(StartupTrinket1, c.startup1);
        EXPECT_EQ(StartupTrinket2, c.startup2);
        // Trinket2 is stored even while its box is disabled.
        EXPECT_EQ(Dialog().Trinket1, c.t1);
        EXPECT_EQ(Dialog().Trinket2, c.t2);
        // Accepting the dialog leaves the "Custom Starting Items" check alone.
        EXPECT_FALSE(form->CustomChallange1->Checked());
    }
    // One modal showing per case, all of them TForm2.
    EXPECT_TRUE(driver.dialogs.size() == std::size(cases));
    EXPECT_EQ(driver.dialogs.front(), "TForm2");
}

// A count written straight into the row text skips the up-down, so the command itself limits it: 0
// and negatives add nothing, 5000 adds the maximum of 1000, and a value too large for an int adds
// nothing.
TEST_F(StartupItemsTest, CountsOutsideTheUpDownRangeAddAtMostItsMaximum) {
    struct Case {
        const char* text;
        std::size_t copies;
    } cases[] = {{"0", 0}, {"-3", 0}, {"1000", 1000}, {"5000", 1000}, {"99999999999", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Answer(
            [&](TForm2&) {
                Row("Abel")->SetChecked(true);
                Row("Abel")->SetSubItem(1, c.text);  // as challenge code writes it
            },
            true);
        form->EditStartingItems1->Click();
        // Abel stays checked from the previous pass and no other row is, so every copy must be
        // Abel's id.
        EXPECT_EQ(StartupItems.size(), c.copies);
        EXPECT_TRUE(std::all_of(StartupItems.begin(), StartupItems.end(),
                                [](std::int32_t id) { return id == 188; }));
    }
}

// The first showing is accepted and stores three items, with box indexes 4 and 6 stored as
// trinkets 32 and 34.
TEST_F(StartupItemsTest, ShowingRestoresTheLastOkAndCancelKeepsIt) {
    Answer(
        [&](TForm2& d) {
            Row("Abel")->SetChecked(true);
            SetCount("The Belt", 2);
            Row("The Belt")->SetChecked(true);
            d.ComboBox1->setCurrentIndex(4);
            d.ComboBox2->setCurrentIndex(6);
        },
        true);
    form->EditStartingItems1->Click();
    const std::vector<std::int32_t> items = StartupItems;
    ASSERT_EQ(items, (std::vector<std::int32_t>{188, 28, 28}));

    // Changed and cancelled: nothing stored, but the edited count stays on its row.
    Answer(
        [&](TForm2& d) {
            EXPECT_EQ(CheckedNames(), (std::set<std::string>{"Abel", "The Belt"}));
            EXPECT_EQ(d.ComboBox1->currentIndex(), 4);
            EXPECT_EQ(d.ComboBox2->currentIndex(), 6);
            EXPECT_TRUE(d.ComboBox2->isEnabled());
            // Each showing puts the focus on the search box.
            EXPECT_EQ(d.focusWidget(), d.Edit1);
            Row("Abel")->SetChecked(false);
            Row("Sad Onion")->SetChecked(true);
            SetCount("Sad Onion", 9);
            d.ComboBox1->setCurrentIndex(0);
        },
        false);
    form->EditStartingItems1->Click();
    EXPECT_EQ(StartupItems, items);
    // The cancelled showing left the stored trinkets and the dialog's Trinket fields at the
    // accepted values.
    EXPECT_EQ(StartupTrinket1, 32);
    EXPECT_EQ(StartupTrinket2, 34);
    EXPECT_EQ(Dialog().Trinket1, 4);
    EXPECT_EQ(Dialog().Trinket2, 6);

    Answer(
        [&](TForm2& d) {
            EXPECT_EQ(CheckedNames(), (std::set<std::string>{"Abel", "The Belt"}));
            // Check marks and boxes come back from the last OK, but a count edited during a
            // cancelled showing is not rolled back.
            EXPECT_EQ(Row("Sad Onion")->SubItem(1), "9");
            EXPECT_EQ(d.ComboBox1->currentIndex(), 4);
        },
        false);
    form->EditStartingItems1->Click();
    EXPECT_EQ(driver.dialogs.size(), 3u);
}

// Clicking the current sort column flips its direction, and clicking another column sorts by it
// ascending. For example, clicks 2, 2, 2 give column 2 not reversed, then reversed, then not
// reversed. Column 0 puts checked rows first, column 1 sorts by name, and column 2 by count,
// highest first.
TEST_F(StartupItemsTest, ColumnClicksFollowTheReversalRule) {
    TForm2& d = Dialog();
    Row("Abel")->SetChecked(true);
    Row("Lunch")->SetChecked(true);
    Row("Abel")->SetSubItem(1, "5");
    Row("Sad Onion")->SetSubItem(1, "12");
    Row("Lunch")->SetSubItem(1, "2");

    struct Case {
        std::vector<int> clicks;
        int column;
        bool reversed;
        std::vector<std::string> head;  // the first rows afterwards
        std::string last;
    } cases[] = {
        {{}, 1, false, {"1Up!", "9 Volt"}, "Yum Heart"},
        {{1}, 1, true, {"Yum Heart", "X-Ray Vision"}, "1Up!"},
        {{1, 1}, 1, false, {"1Up!", "9 Volt"}, "Yum Heart"},
        {{2}, 2, false, {"Sad Onion", "Abel", "Lunch"}, ""},
        {{2, 2}, 2, true, {}, "Sad Onion"},
        {{2, 2, 1}, 1, false, {"1Up!", "9 Volt"}, "Yum Heart"},
        {{2, 2, 2}, 2, false, {"Sad Onion", "Abel", "Lunch"}, ""},
        {{0}, 0, false, {}, ""},
        {{0, 0}, 0, true, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.clicks));
        // Every case starts from name order, ascending, so only its own clicks decide the result.
        ItemSortColumn = 1;
        ItemSortReversed = false;
        d.SortList();
        for (int column : c.clicks) ClickColumn(column);
        EXPECT_EQ(ItemSortColumn, c.column);
        EXPECT_EQ(ItemSortReversed, c.reversed);
        const std::vector<std::string> order = Order();
        ASSERT_EQ(order.size(), 198u);
        EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + c.head.size()), c.head);
        if (!c.last.empty()) {
            EXPECT_EQ(order.back(), c.last);
        }
        // Every neighbouring pair is in order for the column and direction.
        const std::vector<vcl::TListItem*> rows = d.ListView1->Items();
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const vcl::TListItem *a = rows[i - 1], *b = rows[i];
            int key = 0;
            // With key <= 0 required, column 0 means a checked row never follows an unchecked one,
            // and column 2 means counts never rise.
            if (c.column == 0) key = int(b->Checked()) - int(a->Checked());
            if (c.column == 1) key = quorvane::CompareUtf16(Name(a), Name(b));
            if (c.column == 2) key = TForm2::RowCount(b) - TForm2::RowCount(a);
            if (c.reversed) key = -key;
            EXPECT_LE(key, 0) << Name(a) << " / " << Name(b);
            // Names never tie, so the name column must be strictly ordered; checks and counts may
            // tie.
            if (c.column == 1) {
                EXPECT_NE(key, 0);
            }
        }
        if (c.column == 0) {
            // With only Abel and Lunch checked, they fill the first two of the 198 places, or the
            // last two when reversed.
            const std::set<std::string> ends = {Name(rows.front()), Name(rows[1])};
            const std::set<std::string> tail = {Name(rows[196]), Name(rows[197])};
            EXPECT_EQ(c.reversed ? tail : ends, (std::set<std::string>{"Abel", "Lunch"}));
        }
    }
}

// Lunch is the only row whose count is above 1, so sorting by count puts it first. The selection
// and the up-down both stay with it.
TEST_F(StartupItemsTest, SortingKeepsTheSelectionAndTheCountBox) {
    TForm2& d = Dialog();
    SetCount("Lunch", 4);
    ClickColumn(2);
    EXPECT_EQ(d.ListView1->Selected(), Row("Lunch"));
    EXPECT_EQ(d.ListView1->Item(0), Row("Lunch"));
    EXPECT_EQ(d.UpDown1->Position(), 4);
    EXPECT_EQ(Row("Lunch")->SubItem(1), "4");
}

// SelectedRows holds the positions of the accepted items in the current order. The dialog must
// rewrite them whenever rows move, even if the showing is later cancelled.
TEST_F(StartupItemsTest, SelectedRowsFollowTheirRowsThroughSortsAndACancel) {
    const std::set<std::string> chosen = {"Abel", "Sad Onion", "The Belt", "1Up!"};
    Answer(
        [&](TForm2&) {
            for (const std::string& name : chosen) Row(name)->SetChecked(true);
        },
        true);
    form->EditStartingItems1->Click();
    ASSERT_EQ(SelectedNames(), chosen);
    std::vector<std::int32_t> positions = Dialog().SelectedRows;
    // Positions are stored in ascending order.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));

    // Re-sorted while shown, with marks changed, then cancelled.
    Answer(
        [&](TForm2& d) {
            Row("Abel")->SetChecked(false);
            Row("Lunch")->SetChecked(true);
            ClickColumn(0);
            EXPECT_EQ(SelectedNames(), chosen);
            ClickColumn(2);
            EXPECT_EQ(SelectedNames(), chosen);
            // From column 2, the first click sorts by name ascending and the second reverses it,
            // so the positions differ from the ones recorded in name order.
            ClickColumn(1);
            ClickColumn(1);
            EXPECT_EQ(SelectedNames(), chosen);
            EXPECT_NE(d.SelectedRows, positions);
        },
        false);
    form->EditStartingItems1->Click();
    EXPECT_EQ(SelectedNames(), chosen);

    // The next showing checks the same items wherever they now stand.
    Answer([&](TForm2&) { EXPECT_EQ(CheckedNames(), chosen); }, false);
    form->EditStartingItems1->Click();

    // A sort between showings, from outside the dialog, moves them too.
    ItemSortColumn = 1;
    ItemSortReversed = false;
    Dialog().SortList();
    // Back in ascending name order, the positions equal those stored after the first OK.
    EXPECT_EQ(Dialog().SelectedRows, positions);
}

// The search selects the first row in list order whose name contains the text, ignoring case. Text
// with no match, and empty text, leave the selection where it was.
TEST_F(StartupItemsTest, SearchSelectsTheFirstRowContainingTheText) {
    TForm2& d = Dialog();
    SetCount("Sad Onion", 7);
    struct Case {
        const char* text;
        const char* selected;  // null: the selection stays where it was
    } cases[] = {
        {"deeper", "We Need To Go Deeper! (Shovel)"},
        {"onion", "Sad Onion"},
        {"mom", "Mom's Bottle of Pills"},
        {"MOM'S C", "Mom's Coin Purse"},
        {"<3", "<3"},
        {"1up", "1Up!"},
        {"zzzz", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const vcl::TListItem* before = d.ListView1->Selected();
        d.Edit1->setText(c.text);
        if (c.selected)
            EXPECT_EQ(d.ListView1->Selected(), Row(c.selected));
        else
            EXPECT_EQ(d.ListView1->Selected(), before);
    }
    // Reselecting Sad Onion loads its count of 7 into both the up-down and its edit box.
    d.Edit1->setText("onion");
    EXPECT_EQ(d.UpDown1->Position(), 7);  // the count box follows the selection
    EXPECT_EQ(d.Edit2->text(), "7");
}

// Return and Enter in the search box toggle the selected row's check and are handled there, so the
// dialog is neither accepted nor closed.
TEST_F(StartupItemsTest, EnterTogglesTheSelectedRow) {
    TForm2& d = Dialog();
    d.show();  // a shown dialog is where Enter would reach a default button
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QTest::keyClick(d.Edit1, Qt::Key_Return);  // nothing selected: nothing happens
    EXPECT_TRUE(CheckedNames().empty());

    d.Edit1->setText("deeper");
    vcl::TListItem* row = Row("We Need To Go Deeper! (Shovel)");
    QTest::keyClick(d.Edit1, Qt::Key_Return);
    EXPECT_TRUE(row->Checked());
    QTest::keyClick(d.Edit1, Qt::Key_Enter);
    EXPECT_FALSE(row->Checked());
    // A letter only changes the search text, which then matches nothing, so the selection and the
    // check stay as they were.
    QTest::keyClick(d.Edit1, Qt::Key_A);
    EXPECT_FALSE(row->Checked());
    EXPECT_TRUE(d.isVisible());  // Enter pressed no button
    // A result of 0 means neither OK nor Cancel ran.
    EXPECT_EQ(d.result(), 0);
    d.hide();
    EXPECT_EQ(CheckedNames().size(), 0u);
}

TEST_F(StartupItemsTest, DoubleClickChecksButNeverClears) {
    TForm2& d = Dialog();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // The click lands 20 pixels into column 1, the name cell, rather than the check box column 0.
    auto doubleClick = [&](vcl::TListItem* row) {
        row->MakeVisible();
        const QRect r = d.ListView1->visualItemRect(row);
        const QPoint at(d.ListView1->header()->sectionViewportPosition(1) + 20, r.center().y());
        QTest::mouseDClick(d.ListView1->viewport(), Qt::LeftButton, {}, at);
    };
    vcl::TListItem* abel = Row("Abel");
    doubleClick(abel);
    EXPECT_EQ(d.ListView1->Selected(), abel);
    EXPECT_TRUE(abel->Checked());
    // A second double-click on a checked row leaves it checked.
    doubleClick(abel);
    EXPECT_TRUE(abel->Checked());
    EXPECT_EQ(CheckedNames(), (std::set<std::string>{"Abel"}));
    d.hide();
}

// The count box writes into the selected row only. Button3 resets every row's check and count but
// leaves the trinket boxes, the Trinket fields and SelectedRows alone.
TEST_F(StartupItemsTest, CountBoxAndResetAll) {
    TForm2& d = Dialog();
    d.ComboBox1->setCurrentIndex(2);
    d.ComboBox2->setCurrentIndex(3);
    d.Trinket1 = 2;
    d.SelectedRows = {5};

    SetCount("Lunch", 3);
    EXPECT_EQ(Row("Lunch")->SubItem(1), "3");
    // Typing in the up-down's edit box updates the row just as moving the up-down does.
    d.Edit2->setText("12");  // typed
    EXPECT_EQ(Row("Lunch")->SubItem(1), "12");
    d.Edit2->setText("4000");  // beyond the range: the up-down keeps its maximum
    EXPECT_EQ(Row("Lunch")->SubItem(1), "1000");
    SetCount("Abel", 2);
    EXPECT_EQ(Row("Lunch")->SubItem(1), "1000");  // moving on leaves the old row alone
    d.ListView1->SetSelected(Row("Lunch"));
    EXPECT_EQ(d.UpDown1->Position(), 1000);
    EXPECT_EQ(Row("Abel")->SubItem(1), "2");

    // A count written straight onto the selected row (as the challenge commands do) is not
    // carried into the next row selected.
    Row("Lunch")->SetSubItem(1, "7");
    d.ListView1->SetSelected(Row("Abel"));
    EXPECT_EQ(Row("Abel")->SubItem(1), "2");
    EXPECT_EQ(Row("Lunch")->SubItem(1), "7");
    EXPECT_EQ(d.UpDown1->Position(), 2);

    d.ListView1->SetSelected(nullptr);
    d.UpDown1->SetPosition(8);  // no row selected: no row changes
    EXPECT_EQ(Row("Abel")->SubItem(1), "2");

    Row("Abel")->SetChecked(true);
    // Button3 resets every row to unchecked with count "1".
    d.Button3->click();
    for (vcl::TListItem* row : d.ListView1->Items()) {
        EXPECT_FALSE(row->Checked());
        EXPECT_EQ(row->SubItem(1), "1");
    }
    EXPECT_EQ(d.ComboBox1->currentIndex(), 2);
    EXPECT_EQ(d.ComboBox2->currentIndex(), 3);
    EXPECT_EQ(d.Trinket1, 2);
    EXPECT_EQ(d.SelectedRows, (std::vector<std::int32_t>{5}));
}

// The second box is enabled only while the first is on a trinket rather than "None", and enabling
// or disabling it never changes its own index.
TEST_F(StartupItemsTest, SecondTrinketBoxFollowsTheFirst) {
    TForm2& d = Dialog();
    struct Step {
        int first;
        bool enabled;
    } steps[] = {{3, true}, {0, false}, {33, true}, {0, false}};
    d.ComboBox2->setCurrentIndex(7);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.first);
        d.ComboBox1->setCurrentIndex(s.first);
        EXPECT_EQ(d.ComboBox2->isEnabled(), s.enabled);
        EXPECT_EQ(d.ComboBox2->currentIndex(), 7);  // keeps its own choice
    }

    // A showing sets both boxes from the result fields, indexes past the list included.
    struct Shown {
        int t1, t2;
        int box1, box2;
        bool enabled;
    } shown[] = {{0, 5, 0, 5, false}, {2, 0, 2, 0, true}, {40, 1, -1, 1, false}};
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.t1);
        // The Trinket fields are what a showing loads into the boxes. A value of 40 is past the 34
        // entries, so the first box shows no choice (index -1) and the second box is disabled.
        d.Trinket1 = s.t1;
        d.Trinket2 = s.t2;
        Answer(
            [&](TForm2& f) {
                EXPECT_EQ(f.ComboBox1->currentIndex(), s.box1);
                EXPECT_EQ(f.ComboBox2->currentIndex(), s.box2);
                EXPECT_EQ(f.ComboBox2->isEnabled(), s.enabled);
            },
            true);
        StartupTrinket1 = StartupTrinket2 = 5;
        form->EditStartingItems1->Click();
        // A first box at -1 or 0 stores no trinket, and a second trinket is stored only when the
        // first one is.
        EXPECT_EQ(StartupTrinket1, s.box1 >= 1 ? TrinketIdFromIndex(s.box1) : 0);
        EXPECT_EQ(StartupTrinket2, s.box1 >= 1 && s.box2 >= 1 ? TrinketIdFromIndex(s.box2) : 0);
    }
}

// The command asks for an amount and draws that many distinct items, never ids 43 or 61. With 198
// rows and those two left out, at most 196 can be drawn, so amounts of 197 and 1000 both give 196.
TEST_F(StartupItemsTest, RandomStartingItemsDrawsDistinctEligibleItems) {
    struct Case {
        int amount;
        std::size_t drawn;
    } cases[] = {{1, 1}, {5, 5}, {60, 60}, {196, 196}, {197, 196}, {1000, 196}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        // Marks and counts are set beforehand so the test can see that the draw replaces all
        // checks and resets every count to "1".
        form->CustomChallange1->SetChecked(false);
        StartupTrinket1 = 30;
        StartupTrinket2 = 41;
        TForm2& d = Dialog();
        d.Trinket1 = 2;
        d.Trinket2 = 13;
        d.SelectedRows = {0, 1, 2};
        Row("Abel")->SetSubItem(1, "9");
        Row("Lunch")->SetChecked(true);
        driver.dialogs.clear();

        AnswerAmount(c.amount, true);
        form->RandomStartingItems1->Click();
        EXPECT_EQ(driver.dialogs, (std::vector<QString>{"TForm17"}));  // the dialog is not shown

        ASSERT_EQ(StartupItems.size(), c.drawn);
        ASSERT_EQ(d.SelectedRows.size(), c.drawn);
        const std::set<std::int32_t> distinct(StartupItems.begin(), StartupItems.end());
        EXPECT_EQ(distinct.size(), c.drawn);
        // When every eligible item is drawn, the two rows left unchecked are Pills Here! and Tarot
        // Card.
        EXPECT_EQ(distinct.count(43), 0u);
        EXPECT_EQ(distinct.count(61), 0u);
        for (std::size_t i = 0; i < c.drawn; ++i) {
            const vcl::TListItem* row = d.ListView1->Item(d.SelectedRows[i]);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(ItemIdFromName(Name(row)), StartupItems[i]);
        }
        std::size_t checked = 0;
        for (vcl::TListItem* row : d.ListView1->Items()) {
            EXPECT_EQ(row->SubItem(1), "1");
            if (row->Checked()) ++checked;
        }
        EXPECT_EQ(checked, c.drawn);
        if (c.drawn == 196) {
            EXPECT_FALSE(Row("Pills Here!")->Checked());
            EXPECT_FALSE(Row("Tarot Card")->Checked());
        }
        // The draw turns on "Custom Starting Items" but changes no trinket, whether stored or held
        // in the dialog.
        EXPECT_TRUE(form->CustomChallange1->Checked());
        EXPECT_EQ(StartupTrinket1, 30);
        EXPECT_EQ(StartupTrinket2, 41);
        EXPECT_EQ(d.Trinket1, 2);
        EXPECT_EQ(d.Trinket2, 13);
    }
}

// A copy of MainRand replays the command's first draw. Draws are row positions in the current name
// order, and a position is drawn again while its row holds an excluded id.
TEST_F(StartupItemsTest, RandomStartingItemsDrawsRowPositionsFromMainRand) {
    MTRand copy = MainRand;
    const std::vector<std::int32_t> excluded = {43, 61};
    // Where the first draw lands (skipping the two excluded items), in the list's order.
    std::uint32_t first = 0;
    do first = copy.DrawUpTo(197);
    while (std::count(excluded.begin(), excluded.end(),
                      ItemIdFromName(Name(Dialog().ListView1->Item(int(first))))) > 0);

    AnswerAmount(3, true);
    form->RandomStartingItems1->Click();
    ASSERT_EQ(Dialog().SelectedRows.size(), 3u);
    // Only the first position can be predicted this simply, since later draws also skip positions
    // already taken.
    EXPECT_EQ(Dialog().SelectedRows[0], std::int32_t(first));
}

// Cancelling the amount dialog changes nothing, not even the generator, whose state array and
// counter must match the saved copy.
TEST_F(StartupItemsTest, RandomStartingItemsKeepsEverythingOnCancel) {
    StartupItems = {5, 5};
    TForm2& d = Dialog();
    d.SelectedRows = {3};
    Row("Abel")->SetChecked(true);
    const MTRand before = MainRand;

    AnswerAmount(4, false);
    form->RandomStartingItems1->Click();
    EXPECT_EQ(StartupItems, (std::vector<std::int32_t>{5, 5}));
    EXPECT_EQ(d.SelectedRows, (std::vector<std::int32_t>{3}));
    EXPECT_TRUE(Row("Abel")->Checked());
    EXPECT_FALSE(form->CustomChallange1->Checked());
    EXPECT_EQ(std::memcmp(before.state, MainRand.state, sizeof before.state), 0);
    EXPECT_EQ(before.left, MainRand.left);

    // An already checked "Custom Starting Items" stays checked.
    form->CustomChallange1->SetChecked(true);
    AnswerAmount(2, true);
    form->RandomStartingItems1->Click();
    EXPECT_TRUE(form->CustomChallange1->Checked());
    EXPECT_EQ(StartupItems.size(), 2u);
}

// Amount() reads the typed text within the up-down's range of 1 to 1000, e.g. 1001 gives 1000 and
// 0 gives 1.
TEST_F(StartupItemsTest, AmountDialog) {
    TForm17 amount(form.get());
    EXPECT_EQ(amount.windowTitle(), "Amount");
    EXPECT_EQ(amount.Edit1->text(), "1");
    EXPECT_EQ(amount.Amount(), 1);
    EXPECT_EQ(amount.UpDown1->Min(), 1);
    EXPECT_EQ(amount.UpDown1->Max(), 1000);
    struct Case {
        const char* typed;
        int amount;
    } cases[] = {{"5", 5}, {"1000", 1000}, {"1001", 1000}, {"0", 1}, {"x", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from position 1, so text that is rejected, such as "x", must read as 1.
        amount.UpDown1->SetPosition(1);
        amount.Edit1->setText(c.typed);
        EXPECT_EQ(amount.Amount(), c.amount);
    }
}

// Toggling the command twice only flips its check: the list stays the same, the dialog is not
// built and the movie receives no calls.
TEST_F(StartupItemsTest, CustomStartingItemsOnlyInvertsItsCheck) {
    StartupItems = {4};
    form->CustomChallange1->Click();
    EXPECT_TRUE(form->CustomChallange1->Checked());
    form->CustomChallange1->Click();
    EXPECT_FALSE(form->CustomChallange1->Checked());
    EXPECT_EQ(StartupItems, (std::vector<std::int32_t>{4}));
    EXPECT_EQ(StartupItemsForm, nullptr);
    EXPECT_TRUE(player->calls.empty());
}

TEST_F(StartupItemsTest, TheMovieGetsTheAcceptedChoice) {
    Answer(
        [&](TForm2& d) {
            SetCount("The Belt", 3);
            Row("The Belt")->SetChecked(true);
            Row("Abel")->SetChecked(true);
            d.ComboBox1->setCurrentIndex(1);  // Fish Head
            d.ComboBox2->setCurrentIndex(3);  // Push Pin
        },
        true);
    form->EditStartingItems1->Click();

    // Unchecked "Custom Starting Items": an empty array and no trinkets.
    EXPECT_EQ(Request("getStartupItems"), "<array></array>");
    EXPECT_TRUE(player->calls.empty());

    form->CustomChallange1->Click();
    // Checking it makes the request return the accepted list and sends each chosen trinket to the
    // movie, followed by two variable writes.
    EXPECT_EQ(Request("getStartupItems"), ItemArray({188, 28, 28, 28}));
    EXPECT_EQ(player->calls, (std::vector<std::string>{TrinketCall(29), TrinketCall(31)}));
    ASSERT_EQ(player->writes.size(), 2u);
    EXPECT_EQ(player->writes[0].first, "_root.a.ups.139");
    EXPECT_EQ(player->writes[1].first, "_root.ups.139");

    // Random items replace the list; the trinkets stay.
    player->calls.clear();
    // The random command replaces the list, and the trinket calls are sent again with the same
    // ids.
    AnswerAmount(4, true);
    form->RandomStartingItems1->Click();
    ASSERT_EQ(StartupItems.size(), 4u);
    EXPECT_EQ(Request("getStartupItems"), ItemArray(StartupItems));
    EXPECT_EQ(player->calls, (std::vector<std::string>{TrinketCall(29), TrinketCall(31)}));
}

// The report list view on its own: rows keep their identity through sorts.
TEST(ListView, SortsStablyAndRowsKeepTheirIdentityAndSelection) {
    // A standalone list with a check box column and one key column, whose Data fields hold the
    // rows' creation order.
    vcl::TListView list;
    list.SetCheckboxes(true);
    list.AddColumn("On", 30);
    list.AddColumn("Key", -1);
    std::vector<vcl::TListItem*> rows;
    for (int key : {3, 1, 2, 1, 3}) {
        vcl::TListItem* row = list.Add();
        row->SetSubItem(0, QString::number(key));
        row->Data = static_cast<std::intptr_t>(rows.size());
        rows.push_back(row);
    }
    EXPECT_TRUE(rows[0]->flags() & Qt::ItemIsUserCheckable);
    // Positions outside 0 to Count()-1 give null.
    EXPECT_EQ(list.Item(5), nullptr);
    EXPECT_EQ(list.Item(-1), nullptr);

    std::vector<std::pair<vcl::TListItem*, bool>> events;
    list.OnSelectItem = [&](QObject*, vcl::TListItem* item, bool on) {
        events.emplace_back(item, on);
    };
    // Moving the selection reports the old row as deselected before the new row as selected.
    list.SetSelected(rows[3]);
    EXPECT_EQ(events, (std::vector<std::pair<vcl::TListItem*, bool>>{{rows[3], true}}));
    list.SetSelected(rows[4]);
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], (std::pair<vcl::TListItem*, bool>{rows[3], false}));
    EXPECT_EQ(events[2], (std::pair<vcl::TListItem*, bool>{rows[4], true}));

    list.AlphaSort();  // no compare callback: nothing moves
    EXPECT_EQ(list.Items(), rows);

    list.OnCompare = [](QObject*, vcl::TListItem* a, vcl::TListItem* b, int, int& compare) {
        compare = a->SubItem(0).toInt() - b->SubItem(0).toInt();
    };
    events.clear();
    // Keys 3,1,2,1,3 sort stably to rows 1,3,2,0,4, so equal keys keep the order they were added
    // in.
    list.AlphaSort();
    // Equal keys keep their order; the same row objects, now elsewhere.
    EXPECT_EQ(list.Items(),
              (std::vector<vcl::TListItem*>{rows[1], rows[3], rows[2], rows[0], rows[4]}));
    // Each row's Index() is updated to its new position.
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Item(i)->Index(), i);
    EXPECT_EQ(list.Selected(), rows[4]);
    EXPECT_TRUE(events.empty());  // a sort is no selection change

    // A compare that fails leaves the order as it was.
    list.OnCompare = [](QObject*, vcl::TListItem*, vcl::TListItem*, int, int&) {
        throw std::runtime_error("no order");
    };
    const std::vector<vcl::TListItem*> before = list.Items();
    // The exception from the compare callback reaches the caller, and the rows keep their order
    // and selection.
    EXPECT_THROW(list.AlphaSort(), std::runtime_error);
    EXPECT_EQ(list.Items(), before);
    EXPECT_EQ(list.Selected(), rows[4]);

    list.SetSelected(nullptr);
    EXPECT_EQ(list.Selected(), nullptr);
    rows[2]->SetChecked(true);
    EXPECT_TRUE(rows[2]->Checked());
    // A sub-item past the defined columns reads as an empty string.
    EXPECT_EQ(rows[2]->SubItem(5), QString());
}
