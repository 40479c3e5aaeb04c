#pragma once
// TForm1: the main window. Its handlers are spread over the shell's files by capability.

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/gif_recorder.h"
#include "floors/room_map_view.h"
#include "platform/flash/shockwave_flash.h"
#include "platform/vcl/menu_item.h"
#include "shell/core/globals.h"
#include "shell/menu_items.h"

class QAction;
class QLabel;
class QMenuBar;
class QTimer;
class QWidget;

namespace Ui {
class TForm1;
}
namespace shell {
struct TForm1Access;
}
namespace cheats {
struct CHALLENGE;
}
namespace info {
class ItemInfoPanel;
class TWebBrowser;
}  // namespace info

class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    // player: null takes the program's default player (stand-in movie or movie peer).
    explicit TForm1(QWidget* parent = nullptr,
                    std::unique_ptr<flash::MoviePlayer> player = nullptr);
    ~TForm1() override;

    // Controls.
    flash::TShockwaveFlash* ShockwaveFlash1 = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Panel2 = nullptr;  // Panel1's title bar
    QWidget* Panel3 = nullptr;
    info::TWebBrowser* WebBrowser1 = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* TimerGif2 = nullptr;
    floors::RoomIconList imgListRoomIcons;  // the room map's icons

    // One menu item per row of the menu list, each with its handler `NameClick`, except the
    // rows without one (ConstantSpawnSeed1, disabled, has none).
#define QUORVANE_MENU_MEMBER(name)  \
    vcl::TMenuItem* name = nullptr; \
    void name##Click(QObject* Sender);
#define QUORVANE_MENU_MEMBER_NO_CLICK(name) vcl::TMenuItem* name = nullptr;
    QUORVANE_MENU_ITEMS(QUORVANE_MENU_MEMBER, QUORVANE_MENU_MEMBER_NO_CLICK)
#undef QUORVANE_MENU_MEMBER
#undef QUORVANE_MENU_MEMBER_NO_CLICK

    // Every menu item by name, in display order (separators and submenus excluded).
    std::vector<vcl::TMenuItem*> MenuItems() const;
    vcl::TMenuItem* FindItem(const QString& name) const;

    // Window events.
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender);
    void FormResize(QObject* Sender);
    void Timer1Timer(QObject* Sender);  // the game pad's poll
    void FormCanResize(QObject* Sender, int& NewWidth, int& NewHeight, bool& Resize);
    // Key: Windows virtual-key code.
    void FormKeyDown(QObject* Sender, int& Key);
    void FormKeyPress(QObject* Sender, char16_t& Key);
    void TimerGif2Timer(QObject* Sender);

    // The movie's requests.
    void ShockwaveFlash1FlashCall(QObject* Sender, const std::string& request);
    void ShockwaveFlash1FSCommand(QObject* Sender, const QString& command, const QString& args);
    // The movie peer's click (a menu item by name) and window commands.
    std::optional<QString> OutsideCommand(const QString& kind, const QString& payload);

    // Challenge mode off without the undo steps of its menu command, as when the movie is
    // reloaded; the caption goes back with it (shell/challenges.cpp).
    void ClearChallengeMode();
    // Writes the settings file: at close, and before the movie is loaded again, so that its
    // Loaded finds what the user chose in this session (shell/settings.cpp).
    void WriteSettingsFile();

    // The item-info panel's link filter (shell/item_info.cpp); the panel itself is
    // info::ItemInfoPanel.
    void WebBrowser1BeforeNavigate2(QObject* Sender, const QString& URL, bool& Cancel);
    // How outside links reach the shell; win::ShellExecuteW_Open unless a test replaces it.
    std::function<void(const std::string& url)> OpenInShell;

    // Outer window bounds as the VCL sees them (frame included).
    WindowBounds OuterBounds() const;
    void SetOuterLeft(int v);
    void SetOuterTop(int v);
    void SetOuterWidth(int v);
    void SetOuterHeight(int v);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void PreviewKey(QEvent* event);  // KeyPreview: keys seen before the controls

  private:
    void BuildMenu();
    void SetUpItemInfoPanel();
    void ApplyStoredSettings();  // the Loaded request
    void SendCall(const std::string& function, const std::vector<std::string>& args);
    void ToggleFixFlag(vcl::TMenuItem* item, int fix, const std::string& on,
                       const std::string& off);
    // The loaded challenge while challenge mode is on and no Open has replaced it since opens
    // was read from challengeOpens_; else null. A handler that applies the challenge asks again
    // after each movie call, whose nested clicks may open another (shell/challenges.cpp).
    const cheats::CHALLENGE* ChallengeInForce(std::uint64_t opens) const;
    std::uint64_t challengeOpens_ = 0;
    bool CorrectResize();  // FormCanResize after the fact; true when it changed the size
    void SetBorderless(bool none);
    void StopRecording();
    bool CaptureAllowsClose();  // asks before a recording or rendering is thrown away
    void EndCapture();          // stops both, deleting the frame file
    // The GIF recording's frame file and rendering (shell/capture_commands.cpp).
    capture::GifRecorder recorder_{this};

    // A window manager frames the window some time after it is shown; the outer bounds set
    // before that are set again once it has.
    void FirstExposure();
    bool HoldOuterBound(std::optional<int>& wanted, int v);
    void TakeFrameExtraHeight();

    std::unique_ptr<Ui::TForm1> ui_;
    // The item-info panel, with its filter on the application. It reads this form's widgets, so
    // it goes first on destruction: ~QWidget still delivers events while it deletes the children.
    info::ItemInfoPanel* itemInfoPanel_ = nullptr;
    bool created_ = false;
    bool shownOnce_ = false;
    bool frameSeen_ = false;
    std::optional<int> wantedLeft_, wantedTop_, wantedWidth_, wantedHeight_;

    friend struct shell::TForm1Access;
};

extern TForm1* Form1;

namespace shell {
// The action of a row of the menu list in the window's layout; a vcl::Exception naming the row
// when the layout has none, which refuses the start.
QAction& MenuAction(const QWidget& form, const char* name);
// Injects one key event from the game pad: vk a virtual-key code, flags 0 down or 2 up.
void SendPadKey(int vk, int flags);
// The window's frame and menu from before full screen.
extern Qt::WindowFlags SavedBorderStyle;
extern QMenuBar* SavedMainMenu;
}  // namespace shell
