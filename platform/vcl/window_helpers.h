#pragma once

// The small pieces every window of the host repeats: one home, so that they read and behave
// alike.

#include <QString>
#include <cstddef>
#include <functional>
#include <string>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialog;
class QLineEdit;
class QObject;
class QWidget;

namespace vcl {

// Runs a handler from a Qt signal or event now: what it throws goes to the exception display
// (TApplication::ShowException), never up through Qt's event loop. Every place that catches
// for the display goes through here.
void Guarded(const std::function<void()>& handler);

// A control's event wired to a handler run through Guarded, with the control as its sender.
// The receiver is the connection's context: no call after it is destroyed.
// OnClick: each click of the button.
void OnClick(QAbstractButton* button, QObject* receiver, std::function<void(QObject*)> handler);
// OnChange: the program's own changes count too, as they do for the VCL's OnChange (a box's
// text: textChanged; a list's chosen entry: currentIndexChanged; a check box's state: toggled,
// which is the VCL check box's OnClick).
void OnChange(QLineEdit* edit, QObject* receiver, std::function<void(QObject*)> handler);
void OnChange(QComboBox* list, QObject* receiver, std::function<void(QObject*)> handler);
void OnChange(QCheckBox* box, QObject* receiver, std::function<void(QObject*)> handler);

// The same with a window's own handler: vcl::OnClick(Button1, this, &TForm1::Button1Click).
template <class Receiver, class Owner>
void OnClick(QAbstractButton* button, Receiver* receiver, void (Owner::*handler)(QObject*)) {
    OnClick(button, receiver,
            [receiver, handler](QObject* sender) { (receiver->*handler)(sender); });
}
template <class Control, class Receiver, class Owner>
void OnChange(Control* control, Receiver* receiver, void (Owner::*handler)(QObject*)) {
    OnChange(control, receiver,
             [receiver, handler](QObject* sender) { (receiver->*handler)(sender); });
}

// A fixed-size tool window with a title and a close button only (bsToolWindow).
void AsToolWindow(QDialog* dialog);

// Centres a window's frame on its owner's frame; on the primary screen when it has no owner
// (poOwnerFormCenter).
void CentreOnOwner(QWidget* window);

// Places a window (at its first showing) so that it hides none of its owner's menu: beside
// the owner's frame where the screen has room, right first, then left, top edges level;
// otherwise just below the owner's menu bar, centred across the owner. A window the window
// manager has not framed yet is taken to get a frame like the owner's.
void PlaceClearOfMenu(QWidget* window, const QWidget* owner);

// Brings the owner's shown top-level windows (its dialogs and tool windows) back above it,
// once the owner itself came to the front or was shown again.
void RaiseOwnedWindows(const QWidget* owner);

// Shows a modeless window, or brings it to the front and gives it focus when it is already
// shown.
void ShowOrRaise(QWidget* window);

// The host's texts are UTF-8.
QString FromUtf8(const std::string& text);

// An edit that takes texts of at most `bytes` bytes in UTF-8, typed or pasted (a longer paste
// is cut by the length limit first, which counts UTF-16 units): for values that must read back
// whole wherever the host holds them in bytes. Replaces the edit's validator.
void LimitUtf8Bytes(QLineEdit* edit, std::size_t bytes);

}  // namespace vcl
