#pragma once
// The seam between the Flash control and whatever plays the movie: the stand-in movie,
// an external movie peer process, or a scripted player in tests.

#include <QRect>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

class QPainter;

namespace flash {

// Raised by CallFunction and GetVariable when the player reports failure.
class EFlashError : public std::runtime_error {
  public:
    explicit EFlashError(const std::string& message) : std::runtime_error(message) {}
};

// What a player needs of the control that hosts it.
class PlayerHost {
  public:
    virtual ~PlayerHost() = default;
    // An ExternalInterface request from the movie. Runs OnFlashCall; the reply, if the
    // handler sets one, arrives through MoviePlayer::SetReturnValue before this returns.
    virtual void MovieRequest(const std::string& request) = 0;
    virtual void MovieFSCommand(const std::string& command, const std::string& args) = 0;
    // The player wants to be painted again.
    virtual void MovieRepaint() = 0;
    // Only this part of the area it last painted into changed (the rest stays as it was).
    virtual void MovieRepaintPart(const QRect& part) {
        (void)part;
        MovieRepaint();
    }
    // A command from whoever drives the movie from outside (the movie peer's click, answer
    // and window messages): nullopt once it is done, else why it was not.
    virtual std::optional<std::string> MovieCommand(const std::string& kind,
                                                    const std::string& payload) {
        (void)payload;
        return "this host takes no " + kind + " commands";
    }
};

class MoviePlayer {
  public:
    virtual ~MoviePlayer() = default;

    virtual void Attach(PlayerHost* host) = 0;
    // path: the movie path set on the control (a single space unloads). exists: whether
    // the file could be read into a movie image.
    virtual void Load(const std::string& path, bool exists) = 0;

    // Throw EFlashError when the player reports failure.
    virtual std::string CallFunction(const std::string& call) = 0;
    virtual std::string GetVariable(const std::string& path) = 0;
    virtual void SetVariable(const std::string& path, const std::string& value) = 0;
    virtual int FrameNum() = 0;

    // The reply to the request being handled; then RequestDone once the handler finished.
    virtual void SetReturnValue(const std::string& value) = 0;
    virtual void RequestDone() = 0;

    // A key event injected into the player (virtual-key code).
    virtual void Key(bool down, int vk) = 0;

    // Draws what the movie shows into area, the control's whole picture.
    virtual void Paint(QPainter& painter, const QRect& area) = 0;
    // The control's scale mode (stage_layout.h): how the stage sits in the area it paints.
    virtual void SetScaleMode(int mode) { (void)mode; }

    // What the host shows a person now ("box CAPTION\nTEXT", "dialog NAME", "file TITLE"),
    // before it is answered. Only a player driven from outside has anyone to tell.
    virtual void Shown(const std::string& what) { (void)what; }
};

}  // namespace flash
