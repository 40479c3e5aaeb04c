// "Edit Item Pools" against a scripted movie: the menu's frame test, choosing a pool, Remove,
// Add with its two dialogs, Apply and its bold caption, and saving and loading pools files.

#include "cheats/pool_editor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>

#include "cheats/core/item_pools.h"
#include "items/core/item_table.h"
#include "items/item_pickers.h"
#include "items/startup_items.h"
#include "platform/vcl/up_down.h"
#include "platform/vcl/window_helpers.h"
#include "support/main_window_fixture.h"

using namespace cheats;

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Writes the pool as the movie would reply to a get-pool call, one property per id, numbered from
// 0 in list order; for example {12, 5} gives two properties with ids 0 and 1 holding 12 and 5, and
// an empty list gives an empty array.
std::string Reply(const PoolList& ids) {
    std::string s = "<array>";
    for (std::size_t i = 0; i < ids.size(); ++i)
        s += "<property id=\"" + std::to_string(i) + "\"><number>" + std::to_string(ids[i]) +
             "</number></property>";
    return s + "</array>";
}

}  // namespace

class PoolEditorTest : public MainWindowTest {
  protected:
    // The pool handler is installed before the editor is built, so every fetch the editor makes,
    // from the first one on, is answered by this script.
    void SetUp() override {
        MainWindowTest::SetUp();
        // The movie's pools: pool k holds k, k + 1, ... k + 4, pool 3 holds 12 and 5.
        player->handlers["externalCallBackGetPool"] = [this](const std::string& call) {
            // Adding 8 skips the text "<number>" itself; the pool number is read from there up to
            // the next '<'.
            const std::size_t at = call.find("<number>") + 8;
            const int k = std::stoi(call.substr(at, call.find('<', at) - at));
            // An entry in replies overrides the default for that pool, so a test can hand back an
            // undefined or malformed answer for just one pool.
            if (replies.count(k)) return replies[k];
            PoolList ids;
            for (int i = 0; i < 5; ++i) ids.push_back(k + i);
            // Pool 10, for example, answers 10, 11, 12, 13, 14, as the save test expects; pool 3
            // alone breaks the pattern, so a test can tell which pool was fetched from the item
            // names.
            return Reply(k == 3 ? PoolList{12, 5} : ids);
        };
        // The editor is parented to the main form and given the form's player, so its calls land
        // in player->calls.
        editor = std::make_unique<TForm16>(form.get());
        editor->Flash = form->ShockwaveFlash1;
    }
    void TearDown() override {
        // The editor is destroyed before the base teardown, while the form it is parented to and
        // whose player it uses still exist.
        editor.reset();
        MainWindowTest::TearDown();
    }

    // Row texts in display order, which is what Remove, Add and loading are checked against.
    QStringList Rows() const {
        QStringList rows;
        for (int i = 0; i < editor->ListBox1->count(); ++i)
            rows << editor->ListBox1->item(i)->text();
        return rows;
    }
    // Queues answers for the two dialogs Add opens in turn: TForm3 picks the item name, then
    // TForm17 sets the amount. Button1 confirms and Button2 cancels. If the name is not in the
    // combo box, findText gives -1 and nothing is picked.
    void AnswerAdd(const QString& name, int amount, bool okName = true, bool okAmount = true) {
        driver.dialogHandlers.push_back([name, okName](QDialog& dialog) {
            auto& d = dynamic_cast<TForm3&>(dialog);
            d.ComboBox1->setCurrentIndex(d.ComboBox1->findText(name));
            (okName ? d.Button1 : d.Button2)->click();
            return d.result();
        });
        // Cancelling the name dialog means the amount dialog never opens, so no second handler is
        // queued; a leftover one would answer the next test's dialog.
        if (!okName) return;
        driver.dialogHandlers.push_back([amount, okAmount](QDialog& dialog) {
            auto& d = dynamic_cast<TForm17&>(dialog);
            d.UpDown1->SetPosition(amount);
            (okAmount ? d.Button1 : d.Button2)->click();
            return d.result();
        });
    }

    // Pool number, counted from 1, mapped to the raw reply that replaces the scripted default.
    std::map<int, std::string> replies;
    std::unique_ptr<TForm16> editor;
};

TEST_F(PoolEditorTest, MenuActsOnlyAtFrameOne) {
    // At frame 0 the menu item does nothing: no dialog, and the startup items form is not created.
    player->frame = 0;
    form->PoolEditor1->Click();
    EXPECT_THAT(driver.dialogs, IsEmpty());
    EXPECT_EQ(StartupItemsForm, nullptr);

    player->frame = 1;
    TForm16* shown = nullptr;
    // At frame 1 the editor opens modally. This handler checks its wiring and then closes it with
    // mrCancel so that Click returns.
    driver.dialogHandlers.push_back([&](QDialog& d) {
        shown = dynamic_cast<TForm16*>(&d);
        if (shown) {
            EXPECT_EQ(shown->Flash, form->ShockwaveFlash1);
            EXPECT_EQ(shown->parentWidget(), form.get());
        }
        return int(vcl::mrCancel);
    });
    form->PoolEditor1->Click();
    EXPECT_THAT(driver.dialogs, ElementsAre("TForm16"));
    EXPECT_NE(shown, nullptr);
    EXPECT_NE(StartupItemsForm, nullptr);
}

TEST_F(PoolEditorTest, StartsWithTheTenPoolsAndNothingChosen) {
    EXPECT_EQ(editor->windowTitle(), "Edit Item Pools");
    EXPECT_EQ(editor->size(), QSize(190, 315));
    ASSERT_EQ(editor->ComboBox1->count(), 10);
    EXPECT_EQ(editor->ComboBox1->itemText(0), "Pool 1");
    EXPECT_EQ(editor->ComboBox1->itemText(9), "Pool 10");
    // No pool is chosen at first, and the player is not called until one is.
    EXPECT_EQ(editor->ComboBox1->currentIndex(), -1);
    EXPECT_EQ(editor->ListBox1->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(editor->GroupBox1->title(), "Save/Load all pools to/from file");
    EXPECT_FALSE(editor->ApplyPending());
    EXPECT_THAT(player->calls, IsEmpty());
}

TEST_F(PoolEditorTest, ChoosingAPoolShowsItsItemNames) {
    // Remove on an empty list still sets the pending state. Index 2 is pool 3, and loading it
    // clears the pending state again.
    editor->Button2Click(editor->Button2);
    EXPECT_TRUE(editor->ApplyPending());
    editor->ComboBox1->setCurrentIndex(2);
    EXPECT_THAT(player->calls, ElementsAre(GetPoolCallText(3)));
    EXPECT_EQ(Rows(), QStringList({QString::fromStdString(items::ItemNameFromId(12)),
                                   QString::fromStdString(items::ItemNameFromId(5))}));
    EXPECT_FALSE(editor->ApplyPending());
}

TEST_F(PoolEditorTest, AReplyWithoutAPoolKeepsTheRows) {
    // Pool 3 shows two rows. Pool 4 then answers undefined: its rows never replace pool 3's, and
    // the pending state set by Remove is cleared anyway.
    editor->ComboBox1->setCurrentIndex(2);
    replies[4] = "<undefined/>";
    editor->Button2Click(editor->Button2);
    editor->ComboBox1->setCurrentIndex(3);
    EXPECT_EQ(Rows().size(), 2);
    EXPECT_FALSE(editor->ApplyPending());
}

TEST_F(PoolEditorTest, IdsOutsideTheItemTableShowAsUnknownAndGoBackAsZero) {
    // 0, 199 and -5 are treated as outside the item table. They are named by their id, and Apply
    // sends 0 in their place; id 1 goes back unchanged.
    replies[1] = Reply({0, 199, -5, 1});
    editor->ComboBox1->setCurrentIndex(0);
    EXPECT_EQ(Rows(), QStringList({"Unknown item 0", "Unknown item 199", "Unknown item -5",
                                   QString::fromStdString(items::ItemNameFromId(1))}));
    player->calls.clear();
    editor->Button1Click(editor->Button1);
    EXPECT_THAT(player->calls, ElementsAre(SetPoolCallText(1, {0, 0, 0, 1})));
}

TEST_F(PoolEditorTest, AddAppendsTheNameAmountTimesAndApplySendsTheIds) {
    editor->ComboBox1->setCurrentIndex(2);
    // Pool 3's two rows plus three copies of the name make five. Apply then sends the name's id
    // once per row, which the test expects to be 28.
    AnswerAdd("The Belt", 3);
    editor->Button3->click();
    EXPECT_EQ(Rows().size(), 5);
    EXPECT_EQ(Rows().mid(2), QStringList({"The Belt", "The Belt", "The Belt"}));
    EXPECT_TRUE(editor->ApplyPending());
    EXPECT_THAT(driver.dialogs, ElementsAre("TForm3", "TForm17"));

    player->calls.clear();
    editor->Button1->click();
    EXPECT_THAT(player->calls, ElementsAre(SetPoolCallText(3, {12, 5, 28, 28, 28})));
    EXPECT_FALSE(editor->ApplyPending());
}

TEST_F(PoolEditorTest, CancelledAddStillMarksTheListChanged) {
    editor->ComboBox1->setCurrentIndex(2);
    // Cancelling the name dialog adds no rows but still sets the pending state.
    AnswerAdd("The Belt", 3, false);
    editor->Button3->click();
    EXPECT_TRUE(editor->ApplyPending());
    editor->ComboBox1->setCurrentIndex(2);  // same pool: no change event, still bold
    EXPECT_TRUE(editor->ApplyPending());
    // Cancelling at the amount dialog also adds nothing, so pool 3 keeps its two rows, and the
    // dialog list shows both rounds.
    AnswerAdd("The Belt", 3, true, false);
    editor->Button3->click();
    EXPECT_EQ(Rows().size(), 2);
    EXPECT_THAT(driver.dialogs, ElementsAre("TForm3", "TForm3", "TForm17"));
}

TEST_F(PoolEditorTest, RemoveDeletesTheSelectedRows) {
    // Rows 1 and 3 hold ids 2 and 4, so ids 1, 3 and 5 remain.
    editor->ComboBox1->setCurrentIndex(0);  // 1 to 5
    editor->ListBox1->item(1)->setSelected(true);
    editor->ListBox1->item(3)->setSelected(true);
    editor->Button2->click();
    EXPECT_EQ(Rows(), QStringList({QString::fromStdString(items::ItemNameFromId(1)),
                                   QString::fromStdString(items::ItemNameFromId(3)),
                                   QString::fromStdString(items::ItemNameFromId(5))}));
    EXPECT_TRUE(editor->ApplyPending());
}

TEST_F(PoolEditorTest, ApplyWithoutAPoolSendsNothing) {
    // With no pool chosen, Apply sends nothing but still clears the pending state from Remove.
    editor->Button2Click(editor->Button2);
    editor->Button1->click();
    EXPECT_THAT(player->calls, IsEmpty());
    EXPECT_FALSE(editor->ApplyPending());
    // With pool 5 chosen and its list emptied, Apply sends an empty pool instead of skipping the
    // call.
    editor->ComboBox1->setCurrentIndex(4);
    editor->ListBox1->clear();
    player->calls.clear();
    editor->Button1->click();
    EXPECT_THAT(player->calls, ElementsAre(SetPoolCallText(5, {})));
}

TEST_F(PoolEditorTest, SaveToFileWritesAllTenPools) {
    // Pool 7's undefined reply is saved as an empty pool rather than failing the save. The
    // ".tvkpol" extension is added to the bare name "mine".
    replies[7] = "<undefined/>";
    driver.fileAnswers.push_back(QString::fromStdString(PathOf("mine")));
    editor->Button4->click();
    ASSERT_EQ(driver.fileDialogs.size(), 1u);
    EXPECT_EQ(driver.fileDialogs[0].kind, vcl::FileDialogKind::Save);
    EXPECT_EQ(driver.fileDialogs[0].title, "Save Pools");
    EXPECT_EQ(driver.fileDialogs[0].filter, "*.tvkpol (Pools Files)|*.tvkpol");
    EXPECT_EQ(player->CallsTo("externalCallBackGetPool").size(), 10u);
    // The pools read back are indexed from 0, so pools[2] is pool 3 and pools[6] is pool 7.
    const PoolSet pools = ReadPoolsFile(PathOf("mine.tvkpol"));
    EXPECT_THAT(pools[2], ElementsAre(12, 5));
    EXPECT_THAT(pools[6], IsEmpty());
    EXPECT_THAT(pools[9], ElementsAre(10, 11, 12, 13, 14));
    EXPECT_THAT(Rows(), IsEmpty());  // the dialog's list is not touched
}

TEST_F(PoolEditorTest, SaveKeepsAGivenExtensionAndAFailingFetchWritesNothing) {
    // A name that already ends in the extension, here in upper case, gets no second extension.
    driver.fileAnswers.push_back(QString::fromStdString(PathOf("p.TVKPOL")));
    editor->Button4->click();
    EXPECT_FALSE(ReadFile("p.TVKPOL").empty());

    // A property with no number fails the fetch of pool 6. The save then shows one message and
    // writes no file at all, not even the pools fetched before it.
    replies[6] = "<array><property id=\"0\"/></array>";  // an entry without a value
    driver.fileAnswers.push_back(QString::fromStdString(PathOf("broken")));
    vcl::Guarded([&] { editor->Button4Click(editor->Button4); });
    EXPECT_EQ(driver.boxes.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(PathOf("broken.tvkpol")));
}

TEST_F(PoolEditorTest, LoadFromFileSendsAllTenPools) {
    // The file holds pool 4 and pool 11. Loading sends pools 1 to 10 in order, with pool 4's items
    // and empty lists for the rest; pool 11 is never sent.
    WriteFile("four.tvkpol",
              "<pools><pool id=\"4\"><item id=\"12\"/><item id=\"5\"/></pool><pool id=\"11\"><item "
              "id=\"1\"/></pool></pools>");
    driver.fileAnswers.push_back(QString::fromStdString(PathOf("four.tvkpol")));
    editor->Button5->click();
    EXPECT_EQ(driver.fileDialogs[0].title, "Open Pools");
    EXPECT_EQ(driver.fileDialogs[0].kind, vcl::FileDialogKind::Open);
    std::vector<std::string> expected;
    for (int k = 1; k <= 10; ++k)
        expected.push_back(SetPoolCallText(k, k == 4 ? PoolList{12, 5} : PoolList{}));
    EXPECT_EQ(player->calls, expected);
}

TEST_F(PoolEditorTest, SavedPoolsLoadBackAsTheSamePools) {
    // The scripted defaults are saved and loaded back, giving ten set-pool calls in pool order
    // that match what the script served, including pool 3's {12, 5}.
    driver.fileAnswers.push_back(QString::fromStdString(PathOf("all")));
    editor->Button4->click();
    player->calls.clear();
    driver.fileAnswers.push_back(QString::fromStdString(PathOf("all.tvkpol")));
    editor->Button5->click();
    ASSERT_EQ(player->calls.size(), 10u);
    for (int k = 1; k <= 10; ++k) {
        PoolList ids;
        for (int i = 0; i < 5; ++i) ids.push_back(k + i);
        EXPECT_EQ(player->calls[static_cast<std::size_t>(k - 1)],
                  SetPoolCallText(k, k == 3 ? PoolList{12, 5} : ids));
    }
}

TEST_F(PoolEditorTest, LoadingABadFileSendsNothing) {
    // A pool without an id makes the file unreadable: one message, and no pool is sent.
    WriteFile("bad.tvkpol", "<pools><pool><item id=\"1\"/></pool></pools>");
    driver.fileAnswers.push_back(QString::fromStdString(PathOf("bad.tvkpol")));
    editor->Button5->click();
    EXPECT_EQ(driver.boxes.size(), 1u);
    EXPECT_THAT(player->calls, IsEmpty());
}

TEST_F(PoolEditorTest, AFileWhoseRootIsNotPoolsIsRefusedAndSendsNothing) {
    // Pool 3 is shown first, so the test can check that a refused file leaves the rows as they
    // were.
    editor->ComboBox1->setCurrentIndex(2);
    const QStringList shown = Rows();
    ASSERT_EQ(shown.size(), 2);
    // A challenge, a floor layout, and the right name in the wrong case.
    const std::pair<const char*, const char*> files[] = {
        {"challenge.tovk",
         "<challenge xmlns=\"0\"><flags>16</flags><pools><pool id=\"1\">"
         "<item id=\"3\"/></pool></pools></challenge>"},
        {"floor.tvklvl", "<floor xmlns=\"0\"><rooms chapter=\"1\"/><specialrooms/></floor>"},
        {"upper.tvkpol", "<Pools><pool id=\"1\"><item id=\"3\"/></pool></Pools>"},
    };
    // The root must be exactly "pools": two other kinds of file and a root with different letter
    // case are all refused the same way.
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        WriteFile(name, text);
        // Calls and messages are cleared for each file, so each one is checked on its own single
        // message.
        player->calls.clear();
        driver.boxes.clear();
        driver.fileAnswers.push_back(QString::fromStdString(PathOf(name)));
        editor->Button5->click();
        ASSERT_EQ(driver.boxes.size(), 1u);
        EXPECT_THAT(driver.boxes[0].text.toStdString(), ::testing::HasSubstr(name));
        EXPECT_THAT(driver.boxes[0].text.toStdString(),
                    ::testing::HasSubstr("this is no pools file"));
        EXPECT_THAT(player->calls, IsEmpty());
        EXPECT_EQ(Rows(), shown);
    }
}
