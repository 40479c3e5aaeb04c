#pragma once
// ItemInfoPanel: the main window's item-info panel, given its three widgets from the window's
// layout: the panel, its title bar and the close box on the bar. It lays them out with the
// browser, places the panel in its parent, drags it by the title bar, lights and runs the close
// box, and hooks every event of the program for the Tab key and the browser's right button.
// What Tab shows is the owner's command.

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>

class QEvent;
class QLabel;
class QWidget;

namespace info {

class TWebBrowser;

class ItemInfoPanel final : public QObject {
  public:
    // owner: the window that holds the panel. It must delete this object before its widgets:
    // the filter on the application reads them, and ~QWidget still delivers events while it
    // deletes its children.
    ItemInfoPanel(QObject* owner, QWidget* panel, QLabel* titleBar, QWidget* closeBox);
    ~ItemInfoPanel() override;

    TWebBrowser* Browser() const { return browser_; }

    // Runs the "Show Owned Items" command at a Tab press while the panel is hidden.
    std::function<void()> OnShowOwnedItems;

    // Size and centre of the panel in its parent (also on each resize while it shows).
    void Place();
    // The title bar says caption; the panel is placed, shown on top and goes to url.
    void ShowPage(const QString& caption, const QString& url);

    // The close box.
    void Panel3Click();
    void Panel3MouseEnter();
    void Panel3MouseLeave();
    // The title bar's mouse: a press of any button starts a drag, moves take the panel by the
    // pointer's travel, a release ends it. X, Y in title-bar coordinates.
    void Panel2MouseDown(Qt::MouseButton Button, int X, int Y);
    void Panel2MouseMove(int X, int Y);
    void Panel2MouseUp(Qt::MouseButton Button, int X, int Y);
    // Every event of the program's windows; Handled keeps it from its receiver.
    void ApplicationEvents1Message(QObject* Receiver, QEvent* Msg, bool& Handled);

    bool PanelDragging = false;
    QPoint PanelDragStart{0, 0};  // where the drag began, in title-bar coordinates

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool Dispatch(QObject* watched, QEvent* event);
    bool TitleBar(QEvent* event);
    bool CloseBox(QEvent* event);

    QWidget* panel_;
    QLabel* titleBar_;
    QWidget* closeBox_;
    TWebBrowser* browser_ = nullptr;
};

}  // namespace info
