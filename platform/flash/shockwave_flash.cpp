#include "platform/flash/shockwave_flash.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cstdio>
#include <stdexcept>

#include "platform/vcl/answers.h"
#include "platform/vcl/application.h"
#include "platform/vcl/window_helpers.h"
#include "platform/win/win_paths.h"

namespace flash {

TShockwaveFlash::TShockwaveFlash(QWidget* parent, std::unique_ptr<MoviePlayer> player)
    : QWidget(parent), player_(std::move(player)) {
    // Throws before any call on player_, so no member ever runs on a null player; the scale mode
    // is handed on at once so the player starts in the control's mode.
    if (!player_) throw std::invalid_argument("TShockwaveFlash needs a player");
    player_->Attach(this);
    player_->SetScaleMode(scaleMode_);
    setFocusPolicy(Qt::StrongFocus);  // the game is played with the keyboard
    // Whoever plays the movie from outside learns what the host shows.
    vcl::Application().SetShownListener(
        this, [this](const QString& what) { player_->Shown(what.toStdString()); });
}

TShockwaveFlash::~TShockwaveFlash() {
    // Removed first, so Shown is no longer passed to a player that is being destroyed.
    vcl::Application().RemoveShownListener(this);
    // The player goes first: a movie peer is told to finish while the image still exists.
    player_->Attach(nullptr);
    player_.reset();
}

void TShockwaveFlash::SetPlayer(std::unique_ptr<MoviePlayer> player) {
    // A null player is ignored and the old one kept; the old one is detached before the move
    // assignment destroys it.
    if (!player) return;
    player_->Attach(nullptr);
    player_ = std::move(player);
    player_->Attach(this);
    player_->SetScaleMode(scaleMode_);
    frameDirty_ = true;
    update();
}

std::string TShockwaveFlash::CallFunction(const std::string& call) {
    return player_->CallFunction(call);
}

std::string TShockwaveFlash::GetVariable(const std::string& path) {
    return player_->GetVariable(path);
}

// The real control ignores failures of these two; so do we.
void TShockwaveFlash::SetVariable(const std::string& path, const std::string& value) {
    try {
        player_->SetVariable(path, value);
    } catch (...) {
    }
}

void TShockwaveFlash::SetReturnValue(const std::string& value) {
    try {
        player_->SetReturnValue(value);
    } catch (...) {
    }
}

void TShockwaveFlash::SetMovie(const QString& path) {
    movie_ = path;
    LoadMovie(0, path);
}

void TShockwaveFlash::LoadMovie(int /*layer*/, const QString& path) {
    movie_ = path;
    const std::string given = path.toStdString();
    // The old image goes before the new one is read: only one movie lives in memory.
    image_.reset();
    // A path of blanks only, like the single space that unloads, reads no file; the player is
    // still told to load, with exists false.
    if (!path.trimmed().isEmpty()) {
        std::string error;
        image_ = MovieImage::FromFile(win::NativePath(given), &error);
        if (!image_) {
            // A missing or unreadable file is only written to stderr; the player still gets Load,
            // with exists false.
            std::fprintf(stderr, "movie: %s\n", error.c_str());
            std::fflush(stderr);
        }
    }
    try {
        player_->Load(given, image_ != nullptr);
    } catch (...) {
        // LoadMovie never reports failure.
    }
    frameDirty_ = true;
    update();
}

void TShockwaveFlash::SetScaleMode(int mode) {
    scaleMode_ = mode;
    player_->SetScaleMode(mode);
    frameDirty_ = true;
    update();
}

int TShockwaveFlash::FrameNum() { return player_->FrameNum(); }

// Letters and digits map to their ASCII codes, so Qt::Key_C gives 0x43; F1..F24 count up from
// 0x70, so F5 gives 0x74. Keys with no code give 0, which the key handlers pass to QWidget instead
// of the player.
int TShockwaveFlash::VirtualKey(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Backspace:
            return 0x08;
        case Qt::Key_Tab:
            return 0x09;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 0x0D;
        case Qt::Key_Shift:
            return 0x10;
        case Qt::Key_Control:
            return 0x11;
        case Qt::Key_Alt:
            return 0x12;
        case Qt::Key_Escape:
            return 0x1B;
        case Qt::Key_Space:
            return 0x20;
        case Qt::Key_PageUp:
            return 0x21;
        case Qt::Key_PageDown:
            return 0x22;
        case Qt::Key_End:
            return 0x23;
        case Qt::Key_Home:
            return 0x24;
        case Qt::Key_Left:
            return 0x25;
        case Qt::Key_Up:
            return 0x26;
        case Qt::Key_Right:
            return 0x27;
        case Qt::Key_Down:
            return 0x28;
        case Qt::Key_Delete:
            return 0x2E;
        default:
            return 0;
    }
}

void TShockwaveFlash::keyPressEvent(QKeyEvent* event) {
    const int vk = VirtualKey(event->key());
    if (vk == 0) return QWidget::keyPressEvent(event);
    // Auto-repeats are dropped rather than passed on, so the player sees one key-down for each
    // press.
    if (!event->isAutoRepeat()) player_->Key(true, vk);
}

void TShockwaveFlash::keyReleaseEvent(QKeyEvent* event) {
    const int vk = VirtualKey(event->key());
    if (vk == 0) return QWidget::keyReleaseEvent(event);
    if (!event->isAutoRepeat()) player_->Key(false, vk);
}

QImage TShockwaveFlash::Grab() {
    // A full repaint happens when the player asked for one or the widget was resized: the image is
    // at least 1x1, so a zero-size widget still yields a usable image. With neither, and no dirty
    // part, the cached frame is returned as it is.
    if (frameDirty_ || frame_.size() != size()) {
        if (frame_.size() != size())
            frame_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        frame_.fill(Qt::black);
        QPainter painter(&frame_);
        player_->Paint(painter, frame_.rect());
        frameDirty_ = false;
        // A full repaint already covers any part that was waiting.
        dirtyPart_ = QRegion();
    } else if (!dirtyPart_.isEmpty()) {
        // The player paints its whole picture; the clip keeps the work to the part.
        QPainter painter(&frame_);
        painter.setClipRegion(dirtyPart_);
        painter.fillRect(frame_.rect(), Qt::black);
        player_->Paint(painter, frame_.rect());
        dirtyPart_ = QRegion();
    }
    return frame_;
}

void TShockwaveFlash::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // Draws the whole frame; Qt's clip for the paint event limits it to the region that needs
    // updating.
    painter.drawImage(0, 0, Grab());
}

void TShockwaveFlash::MovieRequest(const std::string& request) {
    if (OnFlashCall) vcl::Guarded([&] { OnFlashCall(request); });
    // RequestDone follows whether or not a handler is set, so the player always learns that the
    // request ended.
    player_->RequestDone();
}

void TShockwaveFlash::MovieFSCommand(const std::string& command, const std::string& args) {
    if (!OnFSCommand) return;
    vcl::Guarded(
        [&] { OnFSCommand(QString::fromStdString(command), QString::fromStdString(args)); });
}

void TShockwaveFlash::MovieRepaint() {
    frameDirty_ = true;
    update();
}

void TShockwaveFlash::MovieRepaintPart(const QRect& part) {
    // While the whole frame is already due, a part adds nothing; only the paint is scheduled.
    if (frameDirty_) return update();
    // Parts outside the widget are dropped, and an empty remainder schedules no paint at all.
    const QRect inside = part & rect();
    if (inside.isEmpty()) return;
    dirtyPart_ += inside;
    update(inside);
}

std::optional<std::string> TShockwaveFlash::MovieCommand(const std::string& kind,
                                                         const std::string& payload) {
    // Answers go to the application's answer queue, whose error text is returned; every other kind
    // goes to OnCommand, and fails with the same text as PlayerHost's default when none is
    // installed.
    if (kind == "answer") {
        QString error;
        if (!vcl::Application().Answers().Queue(QString::fromStdString(payload), &error))
            return error.toStdString();
        return std::nullopt;
    }
    if (!OnCommand) return "this host takes no " + kind + " commands";
    const std::optional<QString> error =
        OnCommand(QString::fromStdString(kind), QString::fromStdString(payload));
    if (error) return error->toStdString();
    return std::nullopt;
}

}  // namespace flash
