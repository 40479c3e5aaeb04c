// The "Window" menu: fixed ratio, vector resize, full screen, the rendering mode, the default
// size and the cursor clip, with the window's resize and key events they rely on.

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QSocketNotifier>
#include <cmath>

#include "base/movie_bridge.h"
#include "info/item_info_panel.h"
#include "platform/vcl/application.h"
#include "platform/vcl/window_helpers.h"
#include "platform/win/cursor_clip.h"
#include "shell/main_window.h"

using namespace quorvane;

Qt::WindowFlags shell::SavedBorderStyle;
QMenuBar* shell::SavedMainMenu = nullptr;

namespace {
// The window's own rectangle before full screen: putting it back this way needs no guess at
// the frame the window manager adds again.
QRect SavedGeometry;
}  // namespace

namespace {

// The width that keeps the movie area at MovieAspect for an outer height.
int RatioWidth(int outerHeight) {
    return static_cast<int>(std::trunc(
        static_cast<double>(outerHeight - FrameExtraHeight) * MovieAspect + FrameExtraHeight));
}

// The window "has a menu" while the bar is not taken off.
bool HasMenu(const TForm1& f) { return !f.MainMenu1->isHidden(); }

}  // namespace

void TForm1::MaintainRatio1Click(QObject*) {
    MaintainRatio1->SetChecked(!MaintainRatio1->Checked());
    if (MaintainRatio1->Checked()) SetOuterWidth(RatioWidth(OuterBounds().Height));
}

void TForm1::FormCanResize(QObject*, int& NewWidth, int& NewHeight, bool& Resize) {
    (void)Resize;
    if (MaintainRatio1->Checked()) NewWidth = RatioWidth(NewHeight);
}

// Qt reports a resize after it happened, where the VCL asks before: a size the handler
// would have changed is corrected at once, and the corrected resize comes back here.
bool TForm1::CorrectResize() {
    const WindowBounds b = OuterBounds();
    int w = b.Width, h = b.Height;
    bool allowed = true;
    FormCanResize(this, w, h, allowed);
    if (w == b.Width && h == b.Height) return false;
    SetOuterWidth(w);
    SetOuterHeight(h);
    return true;
}

void TForm1::VectorResize1Click(QObject*) {
    VectorResize1->SetChecked(!VectorResize1->Checked());
    if (VectorResize1->Checked()) {
        ShockwaveFlash1->SetScaleMode(3);
        FormResize(this);
    } else {
        ShockwaveFlash1->SetVariable("_root._x", "0");
        ShockwaveFlash1->SetVariable("_root._y", "0");
        ShockwaveFlash1->SetVariable("_root._xscale", "125.0");
        ShockwaveFlash1->SetVariable("_root._yscale", "125.0");
        ShockwaveFlash1->SetScaleMode(0);
    }
}

void TForm1::FormResize(QObject*) {
    const QWidget* client = ShockwaveFlash1->parentWidget();
    const int cw = client->width(), ch = client->height();
    if (VectorResize1->Checked()) {
        const double w = cw, h = ch;
        const double a = w * 0.00125;
        const double b = h * (1.0 / 600);
        const double s = 125 * (a < b ? a : b);
        const double f = s * 0.008;
        const double x = (w - f * 800) * 0.5 - (w - 800) * 0.5;
        const double y = (h - f * 600) * 0.5 - (h - 600) * 0.5;
        ShockwaveFlash1->SetVariable("_root._x", FormatFloat(x));
        ShockwaveFlash1->SetVariable("_root._y", FormatFloat(y));
        ShockwaveFlash1->SetVariable("_root._xscale", FormatFloat(s));
        ShockwaveFlash1->SetVariable("_root._yscale", FormatFloat(s));
    }
    if (!Panel1->isHidden()) itemInfoPanel_->Place();
}

void TForm1::SetBorderless(bool none) {
    const bool shown = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, none);
    if (shown) show();  // a change of flags hides a shown window
}

void TForm1::FullScreen1Click(QObject*) {
    FullScreen1->SetChecked(!FullScreen1->Checked());
    if (FullScreen1->Checked()) {
        SavedWindowBounds = OuterBounds();
        SavedGeometry = geometry();
        shell::SavedBorderStyle = windowFlags();
        // Without a frame the window's rectangle is its outer one: the whole screen.
        SetBorderless(true);
        QRect screen(0, 0, 800, 600);
        if (const QScreen* s = QGuiApplication::primaryScreen()) screen = s->geometry();
        setGeometry(screen);
        raise();
        shell::SavedMainMenu = MainMenu1;
        MainMenu1->hide();
        activateWindow();
        // The windows the user opened stay above the screen-filling window.
        vcl::RaiseOwnedWindows(this);
        FullScreenActive = true;
    } else if (FullScreenActive) {
        SetBorderless(shell::SavedBorderStyle.testFlag(Qt::FramelessWindowHint));
        setGeometry(SavedGeometry);
        if (!HasMenu(*this) && shell::SavedMainMenu) shell::SavedMainMenu->show();
        vcl::RaiseOwnedWindows(this);  // shown again, the window came to the front
        FullScreenActive = false;
    }
    SendCall("toggleSoDataFullScreen", {FullScreen1->Checked() ? TrueValue() : FalseValue()});
}

void TForm1::FormKeyDown(QObject*, int& Key) {
    if (Key == 18 && FullScreenActive) {
        if (HasMenu(*this))
            MainMenu1->hide();
        else if (shell::SavedMainMenu)
            shell::SavedMainMenu->show();
    }
    if ((Key == 18 || Key == 27) && MouseClipped) {
        win::ClipCursor(nullptr);
        MouseClipped = false;
    }
}

void TForm1::FormKeyPress(QObject*, char16_t&) {}

// The window sees keys before its controls (KeyPreview) and consumes none.
void TForm1::PreviewKey(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        int vk = flash::TShockwaveFlash::VirtualKey(key->key());
        if (vk != 0 && !key->isAutoRepeat()) vcl::Guarded([this, &vk] { FormKeyDown(this, vk); });
    }
}

void TForm1::UseWindowRenderingMode1Click(QObject*) {
    UseWindowRenderingMode1->SetChecked(!UseWindowRenderingMode1->Checked());
    vcl::Application().MessageBox("Please restart Quorvane in order to apply the changes!",
                                  "Restart", vcl::MB_OK | vcl::MB_ICONINFORMATION);
}

void TForm1::SetWindowSizeToDefault1Click(QObject*) {
    SetOuterWidth(816);
    SetOuterHeight(658);
}

void TForm1::LimitMouseMovementToScreen1Click(QObject*) {
    const QPoint origin = ShockwaveFlash1->mapToGlobal(QPoint(0, 0));
    const win::RECT r{origin.x(), origin.y(), origin.x() + ShockwaveFlash1->width(),
                      origin.y() + ShockwaveFlash1->height()};
    win::ClipCursor(&r);
    MouseClipped = true;
    // The walls alone let the pointer slip out at times; its motion brings it back.
    const int fd = win::ClipCursorWatchFd();
    if (fd >= 0 && !findChild<QSocketNotifier*>("CursorClipWatch", Qt::FindDirectChildrenOnly)) {
        auto* watch = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        watch->setObjectName("CursorClipWatch");
        connect(watch, &QSocketNotifier::activated, this, [] { win::KeepCursorInClip(); });
    }
    win::KeepCursorInClip();  // what the connection read in before the watch began
}
