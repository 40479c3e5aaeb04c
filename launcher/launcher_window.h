#pragma once
// TForm1 of the launcher: one picture; a click starts the unmodded game (upper part) or the
// host program (lower part) and closes the launcher.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

namespace vcl {
class TImage;
}
namespace Ui {
class LauncherForm1;
}

namespace launcher {

extern std::string OriginalTovikPath;
extern std::string QuorvaneTovikPath;
extern int ClickY;

class TForm1 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    vcl::TImage* Image1 = nullptr;

    void FormCreate(QObject* Sender);
    void Image1MouseDown(QObject* Sender, Qt::MouseButton Button, int X, int Y);
    void Image1Click(QObject* Sender);

    // Opens a program by path; the shell stand-in unless a test puts its own here.
    std::function<void(const std::string& path)> OpenProgram;

  signals:
    void Closed();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void ShowPicture();

    std::unique_ptr<Ui::LauncherForm1> ui_;
};

}  // namespace launcher
