#pragma once

// The small pieces every window of the host repeats: one home, so that they read and behave
// alike.

#include <QString>
#include <functional>
#include <string>

class QDialog;
class QWidget;

namespace vcl {

// Runs a handler from a Qt signal or event now: what it throws goes to the exception display
// (TApplication::Guard), never up through Qt's event loop.
void Guarded(const std::function<void()>& handler);

// A fixed-size tool window with a title and a close button only (bsToolWindow).
void AsToolWindow(QDialog* dialog);

// Centres a window's frame on its owner's frame; on the primary screen when it has no owner
// (poOwnerFormCenter).
void CentreOnOwner(QWidget* window);

// Shows a modeless window, or brings it to the front and gives it focus when it is already
// shown.
void ShowOrRaise(QWidget* window);

// The host's texts are UTF-8.
QString FromUtf8(const std::string& text);

}  // namespace vcl
