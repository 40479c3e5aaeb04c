// The main window's info commands: "Show Stats", "Fix Item Description", the item-info panel's
// two pages, what its Tab hook shows and its link filter, "Edit Ups" and "Var Debug". The panel
// itself (layout, dragging, close box, hooks) is info::ItemInfoPanel.

#include "info/core/item_info.h"

#include <exception>
#include <optional>

#include "base/movie_bridge.h"
#include "base/movie_vars.h"
#include "info/core/stats_display.h"
#include "info/core/ups_list.h"
#include "info/info_windows.h"
#include "info/item_browser.h"
#include "info/item_info_panel.h"
#include "items/startup_items.h"
#include "platform/flash/movie_frame.h"
#include "platform/vcl/application.h"
#include "platform/vcl/shell_open.h"
#include "platform/vcl/window_helpers.h"
#include "platform/win/win_paths.h"
#include "shell/core/globals.h"
#include "shell/main_window.h"

using namespace quorvane;

namespace {

// Adapts the Flash control to the StatsMovie interface by forwarding both reads unchanged, so
// ComputeStats works with any StatsMovie. It keeps a reference, so it lives only as a local inside
// ShowStats1Click.
class FlashStats final : public info::StatsMovie {
  public:
    explicit FlashStats(flash::TShockwaveFlash& flash) : flash_(flash) {}
    std::string GetVariable(const std::string& path) override { return flash_.GetVariable(path); }
    std::string CallFunction(const std::string& call) override { return flash_.CallFunction(call); }

  private:
    flash::TShockwaveFlash& flash_;
};

// Movie variables come back as text; this parses them as a floating number and converts that to a
// 64-bit integer.
long long MovieInteger(const std::string& text) { return TruncToInt64(ParseFloat(text)); }

}  // namespace

void TForm1::SetUpItemInfoPanel() {
    // The panel takes the three panels from the window's layout and supplies the browser that is
    // stored in WebBrowser1.
    itemInfoPanel_ = new info::ItemInfoPanel(this, Panel1, Panel2, Panel3);
    // The panel's own Owned Items request runs the menu handler as a click would, with ShowI1 as
    // the sender.
    itemInfoPanel_->OnShowOwnedItems = [this] { ShowI1Click(ShowI1); };
    WebBrowser1 = itemInfoPanel_->Browser();

    // Every navigation in the panel's browser passes through WebBrowser1BeforeNavigate2, which can
    // cancel it.
    WebBrowser1->OnBeforeNavigate2 = [this](const QString& url, bool& cancel) {
        vcl::Guarded([&] { WebBrowser1BeforeNavigate2(WebBrowser1, url, cancel); });
    };
    // A link the desktop cannot open is told in a message box, as the About dialog's are.
    OpenInShell = [](const std::string& url) { vcl::ShellOpen(url); };
}

// ---- Stats ----

void TForm1::ShowStats1Click(QObject*) {
    if (!flash::AtFrame1(ShockwaveFlash1)) return;
    TForm13 form(this);
    // The stats are computed from the live movie at each click and are never cached.
    FlashStats movie(*ShockwaveFlash1);
    form.SetText(info::StatsText(info::ComputeStats(movie)));
    vcl::Application().ShowModal(form);
}

// ---- Item descriptions ----

void TForm1::FixItemDescription1Click(QObject*) {
    // The check flips first, so it chooses which of the two texts is sent below.
    FixItemDescription1->SetChecked(!FixItemDescription1->Checked());
    // The file is read only while OriginalItemInfoMessage is empty, so after a failed read every
    // click tries again and shows the warning again.
    if (OriginalItemInfoMessage.empty()) {
        try {
            info::ReadItemDescriptions("Data\\FixedItemDescriptions.xml", OriginalItemInfoMessage,
                                       FixedItemInfoMessage);
        } catch (const std::exception&) {
            vcl::Application().MessageBox(
                "Couldn't read the item descriptions!\nMake sure you have unpacked everything!",
                "Error", vcl::MB_ICONWARNING);
        }
    }
    const std::string& message =
        FixItemDescription1->Checked() ? FixedItemInfoMessage : OriginalItemInfoMessage;
    // Without descriptions there is nothing to hand over; the movie keeps its own.
    if (!message.empty()) ShockwaveFlash1->CallFunction(message);
}

// ---- Item-info panel ----

void TForm1::ShowItemsInfo1Click(QObject*) {
    if (!flash::AtFrame1(ShockwaveFlash1)) return;
    // The ball items come from a call's reply, while trix, atrix and pilc are read with a default
    // of "0"; colit is read directly.
    const std::string reply =
        ShockwaveFlash1->CallFunction(CallText("externalCallBackGetBallItems"));
    const long long colit = MovieInteger(ShockwaveFlash1->GetVariable("_root.colit"));
    const std::vector<std::string> items = info::BallItemsFromReply(reply);
    const long long trix = MovieInteger(ReadMovieVar(*ShockwaveFlash1, "_root.trix", "0"));
    const long long atrix = MovieInteger(ReadMovieVar(*ShockwaveFlash1, "_root.atrix", "0"));
    const long long pilc = MovieInteger(ReadMovieVar(*ShockwaveFlash1, "_root.pilc", "0"));
    const std::string query = info::InGameInfoQuery(colit, items, trix, atrix, pilc);

    // The page URL joins the program folder, the page file and the query built above.
    itemInfoPanel_->ShowPage("Item(s) Info", QString::fromStdString(info::PageUrl(
                                                 win::ProgramFolder(), "InGameInfo.html", query)));
}

void TForm1::ShowI1Click(QObject*) {
    if (!flash::AtFrame1(ShockwaveFlash1)) return;
    const long long colit = MovieInteger(ShockwaveFlash1->GetVariable("_root.colit"));
    std::optional<std::string> cols;
    // When the read raises, cols stays empty and OwnedItemsQuery receives no list, while colit
    // must still be read without error.
    try {
        cols = ShockwaveFlash1->GetVariable("_root.cols");
    } catch (const std::exception&) {
        // Only this read is allowed to fail: the list keeps what it has.
    }
    const std::string query = info::OwnedItemsQuery(colit, cols);

    itemInfoPanel_->ShowPage(
        "Owned Items",
        QString::fromStdString(info::PageUrl(win::ProgramFolder(), "InGameItemList.html", query)));
}

void TForm1::WebBrowser1BeforeNavigate2(QObject*, const QString& URL, bool& Cancel) {
    const std::string url = URL.toStdString();
    // Navigate leaves Cancel as the browser set it; OpenInShell cancels and passes the URL to the
    // desktop; Refuse only cancels.
    switch (info::OutsideLinkAction(url)) {
        case info::LinkAction::Navigate:
            break;
        case info::LinkAction::OpenInShell:
            Cancel = true;
            if (OpenInShell) OpenInShell(url);
            break;
        case info::LinkAction::Refuse:
            Cancel = true;
            break;
    }
}

// ---- Edit Ups ----

void TForm1::EditUps1Click(QObject*) {
    if (!flash::AtFrame1(ShockwaveFlash1)) return;
    items::EnsureStartupItemsForm(this);
    TForm18 dialog(this);
    // The rows come from _root.ups, and after OK all of them return in one call; a cancel sends
    // nothing.
    dialog.AddRows(info::UpsRowsFromText(ShockwaveFlash1->GetVariable("_root.ups")));
    if (dialog.ShowModal() != vcl::mrOk) return;
    ShockwaveFlash1->CallFunction(info::UpsCallText(dialog.Rows()));
}

// ---- Var Debug ----

void TForm1::Debug1Click(QObject*) {
    // The Var Debug window is made once and kept, and its Flash pointer is set again before each
    // showing.
    if (!Form15) Form15 = new TForm15(this);
    Form15->Flash = ShockwaveFlash1;
    vcl::ShowOrRaise(Form15);
}
