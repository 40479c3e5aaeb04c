#pragma once
// A VCL-style menu item over a QAction: its click handler inverts the check itself.
// Qt toggles a checkable action before triggered() fires; the item undoes that, so the
// handler sees the state from before the click, exactly as Click() from code does.

#include <QAction>
#include <QObject>
#include <QString>
#include <functional>

class QMenuBar;
class QWidget;

namespace vcl {

class TMenuItem : public QObject {
    Q_OBJECT
  public:
    explicit TMenuItem(QAction* action);

    QAction* Action() const { return action_; }
    QString Name() const { return action_->objectName(); }
    QString Caption() const { return action_->text(); }
    bool Checked() const { return action_->isChecked(); }
    void SetChecked(bool on);
    bool Enabled() const { return action_->isEnabled(); }

    // Runs the handler with this item as sender; exceptions go to the exception display.
    void Click();

    std::function<void(QObject* sender)> OnClick;

  private:
    void Triggered();
    QAction* action_;
};

// Turns every action whose text is "-" into a separator, as the VCL does with captions.
void MakeSeparators(QMenuBar* bar);

}  // namespace vcl
