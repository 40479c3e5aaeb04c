#pragma once
// TShockwaveFlash: the Flash control stand-in. What the host uses of the real control.

#include <QImage>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/flash/movie_image.h"
#include "platform/flash/movie_player.h"

namespace flash {

class TShockwaveFlash : public QWidget, private PlayerHost {
    Q_OBJECT
  public:
    // The player must be given: which one plays is the program's choice, not the control's.
    TShockwaveFlash(QWidget* parent, std::unique_ptr<MoviePlayer> player);
    ~TShockwaveFlash() override;

    // Replaces the player (tests); the current movie is not reloaded.
    void SetPlayer(std::unique_ptr<MoviePlayer> player);
    MoviePlayer& Player() { return *player_; }

    std::string CallFunction(const std::string& call);  // raises EFlashError
    std::string GetVariable(const std::string& path);   // raises EFlashError
    void SetVariable(const std::string& path, const std::string& value);
    void SetReturnValue(const std::string& value);
    void LoadMovie(int layer, const QString& path);

    QString Movie() const { return movie_; }
    void SetMovie(const QString& path);  // loads it, like the control
    QString Base() const { return base_; }
    void SetBase(const QString& folder) { base_ = folder; }
    QString WMode() const { return wmode_; }
    void SetWMode(const QString& mode) { wmode_ = mode; }
    // 0 show all (the stored "ShowAll"), 1 no border, 2 exact fit, 3 no scale.
    int ScaleMode() const { return scaleMode_; }
    void SetScaleMode(int mode);
    int FrameNum();
    bool DoubleBuffered() const { return doubleBuffered_; }
    void SetDoubleBuffered(bool on) { doubleBuffered_ = on; }

    // What the control shows, as its window's device context holds it: the player's last
    // picture at the control's size (32-bit, 0xFFRRGGBB). Drawn again only when the player
    // asked for a repaint (only the part it named, when it named one) or the size changed.
    QImage Grab();

    // The movie image of the loaded movie (none when the file was missing).
    const MovieImage* Image() const { return image_.get(); }

    // Windows virtual-key code of a Qt key (0 when it has none).
    static int VirtualKey(int qtKey);

    // Events. An exception escaping OnFlashCall goes to the application's exception display.
    // The request is the player's own text (UTF-8), handed on as it is: a long request is not
    // copied on its way to the handler.
    std::function<void(const std::string& request)> OnFlashCall;
    std::function<void(const QString& command, const QString& args)> OnFSCommand;
    // The commands of whoever drives the movie from outside, other than answers (which the
    // control queues with the application object itself): kind "click" or "window" and its
    // payload. Nullopt once done, else the error text. Installed by the window that hosts the
    // control; without it every such command fails.
    std::function<std::optional<QString>(const QString& kind, const QString& payload)> OnCommand;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    void MovieRequest(const std::string& request) override;
    void MovieFSCommand(const std::string& command, const std::string& args) override;
    void MovieRepaint() override;
    void MovieRepaintPart(const QRect& part) override;
    std::optional<std::string> MovieCommand(const std::string& kind,
                                            const std::string& payload) override;

    std::unique_ptr<MoviePlayer> player_;
    std::unique_ptr<MovieImage> image_;
    QString movie_;
    QString base_;
    QString wmode_ = "Direct";
    int scaleMode_ = 0;
    QString quality_ = "High";
    QString allowScriptAccess_ = "sameDomain";
    QString allowNetworking_ = "all";
    QString allowFullScreen_ = "false";
    bool doubleBuffered_ = false;
    QImage frame_;
    bool frameDirty_ = true;
    QRegion dirtyPart_;  // what to paint again when the rest of the frame is still right
};

}  // namespace flash
