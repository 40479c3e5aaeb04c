#pragma once
// TWebBrowser: what the item-info panel needs of a web browser control: navigation to an
// address and the before-navigate event with the target and a cancel flag. The page engine
// behind it is installed by the program (info/web/); without one the control keeps the
// address it was sent to and shows it, which is all the panel's own rules need.

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;

namespace info {

class TWebBrowser : public QWidget {
    Q_OBJECT
  public:
    explicit TWebBrowser(QWidget* parent);
    ~TWebBrowser() override;

    // Goes to url unless OnBeforeNavigate2 cancels.
    virtual void Navigate(const QString& url);
    // The address of the page shown; empty before the first navigation.
    virtual QString LocationURL() const { return location_; }

    // Whether the widget is part of this control (the page's own widgets included).
    virtual bool Holds(const QWidget* widget) const {
        return widget == this || isAncestorOf(widget);
    }

    // Raised before every navigation, the program's own and a page's links alike.
    std::function<void(const QString& url, bool& cancel)> OnBeforeNavigate2;

    // Whether a navigation to url may go ahead (raises OnBeforeNavigate2).
    bool BeforeNavigate(const QString& url);

  private:
    QString location_;
    QLabel* label_ = nullptr;
};

// Makes the panel's browser. The program installs its page engine here before the main
// window is made; without one the plain control above is made.
using BrowserFactory = std::function<TWebBrowser*(QWidget* parent)>;
void SetBrowserFactory(BrowserFactory factory);
TWebBrowser* CreateWebBrowser(QWidget* parent);

}  // namespace info
