// The main window's info commands: "Show Stats", "Fix Item Description", the item-info panel
// with its two pages, its title bar and close box, the Tab hook and the link filter, "Edit
// Ups" and "Var Debug".

#include "info/core/item_info.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <exception>
#include <optional>

#include "base/globals.h"
#include "base/movie_bridge.h"
#include "base/movie_vars.h"
#include "info/core/stats_display.h"
#include "info/core/ups_list.h"
#include "info/info_windows.h"
#include "info/item_browser.h"
#include "items/startup_items.h"
#include "platform/flash/movie_frame.h"
#include "platform/vcl/application.h"
#include "platform/vcl/window_helpers.h"
#include "platform/win/async_key_state.h"
#include "platform/win/win_paths.h"
#include "platform/win/win_process.h"
#include "shell/main_window.h"

using namespace quorvane;

bool PanelDragging = false;
QPoint PanelDragStart(0, 0);

namespace {

class FlashStats final : public info::StatsMovie {
  public:
    explicit FlashStats(flash::TShockwaveFlash& flash) : flash_(flash) {}
    std::string GetVariable(const std::string& path) override { return flash_.GetVariable(path); }
    std::string CallFunction(const std::string& call) override { return flash_.CallFunction(call); }

  private:
    flash::TShockwaveFlash& flash_;
};

long long MovieInteger(const std::string& text) { return TruncToInt64(ParseFloat(text)); }

const char* const kCloseBoxStyle = "background: black; color: rgb(128,128,128);";
const char* const kCloseBoxHotStyle = "background: rgb(50,50,50); color: rgb(128,128,128);";

// The title bar's and close box's mouse, and every event of the program for the message hook.
class ItemInfoHooks final : public QObject {
  public:
    explicit ItemInfoHooks(TForm1& form) : QObject(&form), form_(form) {
        setObjectName("ItemInfoHooks");
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        bool handled = false;
        vcl::Application().Guard([&] { handled = Dispatch(watched, event); });
        return handled;
    }

  private:
    bool Dispatch(QObject* watched, QEvent* event) {
        if (watched == form_.Panel2) return TitleBar(event);
        if (watched == form_.Panel3) return CloseBox(event);
        bool handled = false;
        form_.ApplicationEvents1Message(watched, event, handled);
        return handled;
    }

    bool TitleBar(QEvent* event) {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* m = static_cast<QMouseEvent*>(event);
                const QPoint p = m->position().toPoint();
                form_.Panel2MouseDown(form_.Panel2, m->button(), p.x(), p.y());
                return true;
            }
            case QEvent::MouseMove: {
                const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
                form_.Panel2MouseMove(form_.Panel2, p.x(), p.y());
                return true;
            }
            case QEvent::MouseButtonRelease: {
                auto* m = static_cast<QMouseEvent*>(event);
                const QPoint p = m->position().toPoint();
                form_.Panel2MouseUp(form_.Panel2, m->button(), p.x(), p.y());
                return true;
            }
            default:
                return false;
        }
    }

    bool CloseBox(QEvent* event) {
        switch (event->type()) {
            case QEvent::Enter:
                form_.Panel3MouseEnter(form_.Panel3);
                return false;
            case QEvent::Leave:
                form_.Panel3MouseLeave(form_.Panel3);
                return false;
            case QEvent::MouseButtonPress:
                // Kept here, so the title bar does not start a drag under the close box.
                return true;
            case QEvent::MouseButtonRelease: {
                auto* m = static_cast<QMouseEvent*>(event);
                if (m->button() == Qt::LeftButton &&
                    form_.Panel3->rect().contains(m->position().toPoint()))
                    form_.Panel3Click(form_.Panel3);
                return true;
            }
            default:
                return false;
        }
    }

    TForm1& form_;
};

constexpr int kVkTab = 9;

bool IsTab(const QKeyEvent* key) {
    return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
}

}  // namespace

void TForm1::SetUpItemInfoPanel() {
    WebBrowser1 = info::CreateWebBrowser(Panel1);
    WebBrowser1->setObjectName("WebBrowser1");
    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel2->setFixedHeight(32);
    layout->addWidget(Panel2);
    layout->addWidget(WebBrowser1, 1);
    // The close box keeps to the title bar's right edge, 9 from the top and 10 from the right.
    auto* bar = new QHBoxLayout(Panel2);
    bar->setContentsMargins(0, 9, 10, 0);
    bar->addStretch(1);
    Panel3->setFixedSize(23, 17);
    bar->addWidget(Panel3, 0, Qt::AlignTop);
    Panel3->setStyleSheet(kCloseBoxStyle);

    WebBrowser1->OnBeforeNavigate2 = [this](const QString& url, bool& cancel) {
        vcl::Application().Guard([&] { WebBrowser1BeforeNavigate2(WebBrowser1, url, cancel); });
    };
    OpenInShell = [](const std::string& url) {
        std::string error;
        win::ShellExecuteW_Open(url, &error);  // as on Windows, a failed hand-over is not shown
    };

    // One filter on the application sees the title bar's and close box's events as well.
    itemInfoHooks_ = new ItemInfoHooks(*this);
    qApp->installEventFilter(itemInfoHooks_);
}

void TForm1::PlaceItemInfoPanel() {
    const QWidget* client = Panel1->parentWidget();
    const info::PanelGeometry g = info::PanelPlacement(client->width(), client->height());
    Panel1->setGeometry(g.Left, g.Top, g.Width, g.Height);
}

// ---- Stats ----

void TForm1::ShowStats1Click(QObject*) {
    if (!flash::AtFrame1(ShockwaveFlash1)) return;
    TForm13 form(this);
    FlashStats movie(*ShockwaveFlash1);
    form.SetText(info::StatsText(info::ComputeStats(movie)));
    vcl::Application().ShowModal(form);
}

// ---- Item descriptions ----

void TForm1::FixItemDescription1Click(QObject*) {
    FixItemDescription1->SetChecked(!FixItemDescription1->Checked());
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
    const std::string reply =
        ShockwaveFlash1->CallFunction(CallText("externalCallBackGetBallItems"));
    const long long colit = MovieInteger(ShockwaveFlash1->GetVariable("_root.colit"));
    const std::vector<std::string> items = info::BallItemsFromReply(reply);
    const long long trix = MovieInteger(ReadMovieVar(*ShockwaveFlash1, "_root.trix", "0"));
    const long long atrix = MovieInteger(ReadMovieVar(*ShockwaveFlash1, "_root.atrix", "0"));
    const long long pilc = MovieInteger(ReadMovieVar(*ShockwaveFlash1, "_root.pilc", "0"));
    const std::string query = info::InGameInfoQuery(colit, items, trix, atrix, pilc);

    static_cast<QLabel*>(Panel2)->setText("Item(s) Info");
    PlaceItemInfoPanel();
    Panel1->show();
    Panel1->raise();
    WebBrowser1->Navigate(
        QString::fromStdString(info::PageUrl(win::ProgramFolder(), "InGameInfo.html", query)));
}

void TForm1::ShowI1Click(QObject*) {
    if (!flash::AtFrame1(ShockwaveFlash1)) return;
    const long long colit = MovieInteger(ShockwaveFlash1->GetVariable("_root.colit"));
    std::optional<std::string> cols;
    try {
        cols = ShockwaveFlash1->GetVariable("_root.cols");
    } catch (const std::exception&) {
        // Only this read is allowed to fail: the list keeps what it has.
    }
    const std::string query = info::OwnedItemsQuery(colit, cols);

    static_cast<QLabel*>(Panel2)->setText("Owned Items");
    PlaceItemInfoPanel();
    Panel1->show();
    Panel1->raise();
    WebBrowser1->Navigate(
        QString::fromStdString(info::PageUrl(win::ProgramFolder(), "InGameItemList.html", query)));
}

void TForm1::Panel3Click(QObject*) { Panel1->hide(); }
void TForm1::Panel3MouseEnter(QObject*) { Panel3->setStyleSheet(kCloseBoxHotStyle); }
void TForm1::Panel3MouseLeave(QObject*) { Panel3->setStyleSheet(kCloseBoxStyle); }

void TForm1::Panel2MouseDown(QObject*, Qt::MouseButton, int X, int Y) {
    PanelDragging = true;
    Panel2->grabMouse();
    PanelDragStart = QPoint(X, Y);
}

void TForm1::Panel2MouseMove(QObject*, int X, int Y) {
    if (!PanelDragging) return;
    Panel1->move(Panel1->x() + X - PanelDragStart.x(), Panel1->y() + Y - PanelDragStart.y());
}

void TForm1::Panel2MouseUp(QObject*, Qt::MouseButton, int, int) {
    PanelDragging = false;
    Panel2->releaseMouse();
}

void TForm1::ApplicationEvents1Message(QObject* Receiver, QEvent* Msg, bool& Handled) {
    // A key or mouse event reaches the window first and then its widget: the widget's
    // delivery is the message.
    auto* widget = qobject_cast<QWidget*>(Receiver);
    if (!widget) return;
    switch (Msg->type()) {
        case QEvent::KeyPress:
            if (IsTab(static_cast<QKeyEvent*>(Msg)) && Panel1->isHidden()) {
                ShowI1Click(ShowI1);
                Handled = true;
            }
            break;
        case QEvent::KeyRelease: {
            // X11 sends a release before every repeated press, and the toolkit marks it as a
            // repeat only when the press has already arrived: a key still down is held.
            auto* key = static_cast<QKeyEvent*>(Msg);
            if (IsTab(key) && !key->isAutoRepeat() && win::GetAsyncKeyState(kVkTab) >= 0)
                Panel1->hide();
            break;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(Msg)->button() == Qt::RightButton &&
                (widget == WebBrowser1 || WebBrowser1->isAncestorOf(widget)))
                Handled = true;
            break;
        default:
            break;
    }
}

void TForm1::WebBrowser1BeforeNavigate2(QObject*, const QString& URL, bool& Cancel) {
    const std::string url = URL.toStdString();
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
    EnsureStartupItemsForm(this);
    TForm18 dialog(this);
    dialog.AddRows(info::UpsRowsFromText(ShockwaveFlash1->GetVariable("_root.ups")));
    if (dialog.ShowModal() != vcl::mrOk) return;
    ShockwaveFlash1->CallFunction(info::UpsCallText(dialog.Rows()));
}

// ---- Var Debug ----

void TForm1::Debug1Click(QObject*) {
    if (!Form15) Form15 = new TForm15(this);
    Form15->Flash = ShockwaveFlash1;
    vcl::ShowOrRaise(Form15);
}
