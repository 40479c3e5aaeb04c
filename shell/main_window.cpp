#include "shell/main_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLocale>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "base/profile_file.h"
#include "info/item_info_panel.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialog_steps.h"
#include "platform/vcl/window_helpers.h"
#include "platform/win/win_paths.h"
#include "shell/core/settings_table.h"
#include "shell/player_factory.h"
#include "ui_main_window.h"

TForm1* Form1 = nullptr;

namespace {

using Handler = void (TForm1::*)(QObject*);
using ItemPtr = vcl::TMenuItem* TForm1::*;
struct ItemRow {
    const char* name;
    ItemPtr member;
    Handler handler;  // null: the item has no click handler
};
#define QUORVANE_MENU_ROW(name) {#name, &TForm1::name, &TForm1::name##Click},
#define QUORVANE_MENU_ROW_NO_CLICK(name) {#name, &TForm1::name, nullptr},
const ItemRow kItems[] = {QUORVANE_MENU_ITEMS(QUORVANE_MENU_ROW, QUORVANE_MENU_ROW_NO_CLICK)};
#undef QUORVANE_MENU_ROW
#undef QUORVANE_MENU_ROW_NO_CLICK

}  // namespace

TForm1::TForm1(QWidget* parent, std::unique_ptr<flash::MoviePlayer> player)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TForm1>()) {
    ui_->setupUi(this);
    MainMenu1 = ui_->MainMenu1;
    Panel1 = ui_->Panel1;
    Panel2 = ui_->Panel2;
    Panel3 = ui_->Panel3;

    ShockwaveFlash1 = new flash::TShockwaveFlash(
        ui_->ClientArea, player ? std::move(player) : shell::CreateHostPlayer());
    ShockwaveFlash1->setObjectName("ShockwaveFlash1");
    ShockwaveFlash1->setGeometry(0, 0, 800, 600);
    auto* layout = new QGridLayout(ui_->ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ShockwaveFlash1, 0, 0);
    Panel1->raise();
    ShockwaveFlash1->OnFlashCall = [this](const std::string& request) {
        ShockwaveFlash1FlashCall(ShockwaveFlash1, request);
    };
    ShockwaveFlash1->OnFSCommand = [this](const QString& command, const QString& args) {
        ShockwaveFlash1FSCommand(ShockwaveFlash1, command, args);
    };
    ShockwaveFlash1->OnCommand = [this](const QString& kind, const QString& payload) {
        return OutsideCommand(kind, payload);
    };

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(30);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
    TimerGif2 = new QTimer(this);
    TimerGif2->setObjectName("TimerGif2");
    TimerGif2->setInterval(33);
    connect(TimerGif2, &QTimer::timeout, this,
            [this] { vcl::Guarded([this] { TimerGif2Timer(TimerGif2); }); });
    // KeyPreview: the window sees the movie's keys first.
    ShockwaveFlash1->installEventFilter(this);
    installEventFilter(this);

    BuildMenu();
    SetUpItemInfoPanel();

    // Client area 800 x 600, centred on the screen.
    ui_->ClientArea->setMinimumSize(0, 0);
    resize(800, 600 + MainMenu1->sizeHint().height());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - rect().center());
    }

    if (!Form1) Form1 = this;
    if (!vcl::Application().MainForm()) vcl::Application().SetMainForm(this);
    FormCreate(this);
    created_ = true;
}

TForm1::~TForm1() {
    // Qt drops a deleted filter from the application's list, so no event reaches it once the
    // members are gone.
    delete itemInfoPanel_;
    EndCapture();
    if (Form1 == this) Form1 = nullptr;
}

QAction& shell::MenuAction(const QWidget& form, const char* name) {
    auto* action = form.findChild<QAction*>(name);
    if (!action)
        throw vcl::Exception(QStringLiteral("The main menu has no item %1: the menu list names it, "
                                            "but main_window.ui has no action of that name")
                                 .arg(QString::fromUtf8(name))
                                 .toStdString());
    return *action;
}

void TForm1::BuildMenu() {
    vcl::MakeSeparators(MainMenu1);
    for (const ItemRow& row : kItems) {
        // A row without its action would be an item whose click ends the program.
        vcl::TMenuItem* item = new vcl::TMenuItem(&shell::MenuAction(*this, row.name));
        this->*row.member = item;
        if (const Handler h = row.handler)
            item->OnClick = [this, h](QObject* sender) { (this->*h)(sender); };
    }
}

std::vector<vcl::TMenuItem*> TForm1::MenuItems() const {
    std::vector<vcl::TMenuItem*> out;
    for (const ItemRow& row : kItems) out.push_back(this->*row.member);
    return out;
}

vcl::TMenuItem* TForm1::FindItem(const QString& name) const {
    for (const ItemRow& row : kItems)
        if (name == row.name) return this->*row.member;
    return nullptr;
}

std::optional<QString> TForm1::OutsideCommand(const QString& kind, const QString& payload) {
    if (kind == "window") return vcl::RunWindowCommand(payload);
    if (kind != "click") return "unknown command " + kind;
    vcl::TMenuItem* item = FindItem(payload);
    if (!item) return "no menu item " + payload;
    // As the user's click: Qt's trigger, which a disabled item ignores.
    if (!item->Action()->isEnabled()) return "the menu item " + payload + " is disabled";
    item->Action()->trigger();
    return std::nullopt;
}

void TForm1::FormCreate(QObject*) {
    // Numbers are written and read with '.' for the whole run, whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());

    MovieAspect = ShockwaveFlash1->width() * 0.95 / ShockwaveFlash1->height();
    // Without a frame yet this is the menu alone; taken again once the window is shown.
    TakeFrameExtraHeight();
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    {
        const quorvane::TIniFile ini(shell::kSettingsPath);
        if (shell::ReadSetting(ini, shell::kRenderingModeSetting) != 0) {
            UseWindowRenderingMode1->SetChecked(true);
            ShockwaveFlash1->SetWMode("Window");
        }
    }

    const QString folder = QString::fromStdString(win::ProgramFolder());
    ShockwaveFlash1->SetBase(folder);
    ShockwaveFlash1->SetMovie(folder + "Data\\TovikLoader.tvk");
}

void TForm1::FormShow(QObject*) {
    if (FullScreen1->Checked()) {
        raise();
        activateWindow();
        vcl::RaiseOwnedWindows(this);
    }
}

void TForm1::FormClose(QObject*) { WriteSettingsFile(); }

void TForm1::ShockwaveFlash1FSCommand(QObject*, const QString&, const QString&) {}

void TForm1::closeEvent(QCloseEvent* event) {
    bool close = true;
    vcl::Guarded([&] { close = CaptureAllowsClose(); });
    if (!close) return event->ignore();
    EndCapture();
    vcl::Guarded([this] { FormClose(this); });
    event->accept();
    // The cheats window and the other top-level windows do not keep the program alive.
    if (vcl::Application().MainForm() == this) vcl::Application().Terminate();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        // The window manager's frame is there by the first exposure, which the widget itself
        // does not see.
        if (QWindow* w = windowHandle()) w->installEventFilter(this);
    }
    FirstExposure();
    vcl::Guarded([this] { FormShow(this); });
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (created_)
        vcl::Guarded([this] {
            if (!CorrectResize()) FormResize(this);
        });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose)
        FirstExposure();
    else if (watched != windowHandle())
        PreviewKey(event);
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::TakeFrameExtraHeight() {
    FrameExtraHeight = frameGeometry().height() - ShockwaveFlash1->height();
}

void TForm1::FirstExposure() {
    if (frameSeen_ || !isVisible() || !windowHandle() || !windowHandle()->isExposed()) return;
    // Framed now, or never: without a window manager there is no frame to wait for.
    frameSeen_ = true;
    TakeFrameExtraHeight();
    if (!wantedLeft_ && !wantedTop_ && !wantedWidth_ && !wantedHeight_) return;
    // Once the exposure is handled, so the window manager's own placement is over.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const auto left = std::exchange(wantedLeft_, std::nullopt);
            const auto top = std::exchange(wantedTop_, std::nullopt);
            const auto width = std::exchange(wantedWidth_, std::nullopt);
            const auto height = std::exchange(wantedHeight_, std::nullopt);
            if (left) SetOuterLeft(*left);
            if (top) SetOuterTop(*top);
            if (width) SetOuterWidth(*width);
            if (height) SetOuterHeight(*height);
        },
        Qt::QueuedConnection);
}

WindowBounds TForm1::OuterBounds() const {
    const QRect f = frameGeometry();
    return {f.left(), f.top(), f.width(), f.height()};
}

// Until the shown window has its frame, its outer bounds are not known and a change would
// race the window manager's placement: the bound waits for the first exposure. A window not
// yet shown takes it at once as well, frame or not.
bool TForm1::HoldOuterBound(std::optional<int>& wanted, int v) {
    if (frameSeen_) return false;
    wanted = v;
    return isVisible();
}

void TForm1::SetOuterLeft(int v) {
    if (HoldOuterBound(wantedLeft_, v)) return;
    move(v, frameGeometry().top());
}
void TForm1::SetOuterTop(int v) {
    if (HoldOuterBound(wantedTop_, v)) return;
    move(frameGeometry().left(), v);
}
void TForm1::SetOuterWidth(int v) {
    if (HoldOuterBound(wantedWidth_, v)) return;
    // In 64 bits, so that no bound can overflow the frame's arithmetic.
    const qint64 inner = qint64{v} - (frameGeometry().width() - width());
    resize(static_cast<int>(std::clamp<qint64>(inner, 1, QWIDGETSIZE_MAX)), height());
}
void TForm1::SetOuterHeight(int v) {
    if (HoldOuterBound(wantedHeight_, v)) return;
    const qint64 inner = qint64{v} - (frameGeometry().height() - height());
    resize(width(), static_cast<int>(std::clamp<qint64>(inner, 1, QWIDGETSIZE_MAX)));
}

void TForm1::Exit1Click(QObject*) { close(); }
