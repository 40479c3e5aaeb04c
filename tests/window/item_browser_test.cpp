// The item-info panel on the real page engine: the pages get their query strings and list the
// names, and links to the outside sites leave the panel for the shell.

#include "info/item_browser.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "info/web/web_engine_browser.h"
#include "items/core/item_table.h"
#include "support/main_window_fixture.h"

namespace {

// The machine may be busy: page loads get a generous bound, never a fixed sleep.
constexpr int kLoadMs = 30000;

class ItemBrowserTest : public MainWindowTest {
  protected:
    void BeforeCreate() override { info::UseWebEngineBrowser(); }
    void SetUp() override {
        MainWindowTest::SetUp();
        form->OpenInShell = [this](const std::string& url) { shellOpened.push_back(url); };
        player->variables = {{"_root.colit", "4"},
                             {"_root.cols", "1,2"},
                             {"_root.trix", "29"},
                             {"_root.atrix", "61"},
                             {"_root.pilc", "7"}};
        player->results["externalCallBackGetBallItems"] =
            "<array><property id=\"0\"><number>1</number></property>"
            "<property id=\"1\"><number>198</number></property></array>";
        form->resize(800, 600);
        form->show();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        info::SetBrowserFactory(nullptr);
    }

    QWebEngineView* View() const { return info::EngineView(*form->WebBrowser1); }

    // Runs the command and waits until its page has loaded.
    void ShowPage(const char* item) {
        form->FindItem(item)->Click();
        ASSERT_NE(View(), nullptr);
        QSignalSpy loaded(View(), &QWebEngineView::loadFinished);
        ASSERT_TRUE(loaded.wait(kLoadMs)) << "the page did not load";
        ASSERT_TRUE(loaded.front().front().toBool());
    }

    QVariant Script(const QString& script) {
        QVariant result;
        bool done = false;
        View()->page()->runJavaScript(script, [&](const QVariant& r) {
            result = r;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kLoadMs));
        return result;
    }

    // The names a list of the page shows, in order.
    QStringList Listed(const char* list) {
        return Script(QString("Array.from(document.querySelectorAll('#%1 li a:first-child'))"
                              ".map(function (a) { return a.textContent; })")
                          .arg(list))
            .toStringList();
    }

    static QString Name(int id) { return QString::fromStdString(items::ItemNameFromId(id)); }

    std::vector<std::string> shellOpened;
};

TEST_F(ItemBrowserTest, InfoPageListsItemsCardsAndTrinkets) {
    ShowPage("ShowItemsInfo1");
    EXPECT_TRUE(View()->url().toString().endsWith(
        "/Data/InGameInfo.html?items=4,1,198&cards=1&trinkets=1,33"))
        << View()->url().toString().toStdString();
    EXPECT_EQ(Listed("items"), (QStringList{Name(4), Name(1), Name(198)}));
    EXPECT_EQ(Listed("cards"), QStringList{"X Wheel of fortune"});
    EXPECT_EQ(Listed("trinkets"), (QStringList{QString::fromStdString(items::TrinketNames[1]),
                                               QString::fromStdString(items::TrinketNames[33])}));

    // The owned-items page in the same panel.
    ShowPage("ShowI1");
    EXPECT_EQ(Listed("items"), (QStringList{Name(4), Name(1), Name(2)}));
}

TEST_F(ItemBrowserTest, OutsideLinkGoesToTheShellAndThePanelStays) {
    ShowPage("ShowI1");
    const QUrl page = View()->url();
    Script("document.querySelector('#items a').click(); true");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shellOpened.empty(); }, kLoadMs));
    EXPECT_EQ(shellOpened, std::vector<std::string>{"https://thornwake.fandom.com/wiki/" +
                                                    std::string("Max's_Head")});
    // The panel did not navigate: same address, same document.
    EXPECT_EQ(View()->url(), page);
    EXPECT_EQ(Listed("items"), (QStringList{Name(4), Name(1), Name(2)}));
}

}  // namespace
