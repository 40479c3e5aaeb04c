#pragma once
// Layout checks for a shown window with the default font: every text fits the control that
// shows it, every control lies inside its container and clear of a group's title, and no two
// controls of one container lie on one another. Failures are reported as test failures that
// name the control and its place.

#include <QRect>
#include <QString>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QGroupBox;
class QPushButton;
class QWidget;

namespace layout {

// Where a button draws its text.
QRect ButtonTextRect(const QPushButton& button);
// How wide a text the closed list shows whole.
int ComboTextWidth(const QComboBox& box);
// The group's title, in the group's coordinates.
QRect GroupTitleRect(const QGroupBox& group);
// r, given in w's coordinates, in the window's.
QRect InWindow(const QWidget& window, const QWidget& w, const QRect& r);
// "Name (x,y wxh)".
std::string Describe(const QWidget& w);

// The controls a user sees in a container: named, shown, not the toolkit's own parts.
std::vector<QWidget*> ControlsIn(const QWidget& window, const QWidget& container);

// Every caption of the window fits its control: labels, buttons, check boxes, radio buttons,
// group titles and read-only memos that cannot scroll (every line shown, none broken).
// Returns how many texts it checked.
int ExpectTextsFit(const QWidget& window);

// Pairs of controls (object names) that are meant to lie on one another. Two controls that
// both draw a caption (buttons, check boxes, radio items, labels with text) never may.
using Overlaps = std::vector<std::pair<QString, QString>>;

// In the window and in each container in it: every control inside the container's client area
// (a group's inside its frame and clear of its title), no two overlapping except the pairs
// given; and every control inside the window's client area. Controls named in `cut` (pictures
// meant to be cut by the window's edge) and what lies in them may pass their container's edge.
void ExpectControlsApart(const QWidget& window, const Overlaps& overlaps = {},
                         const std::vector<QString>& cut = {});

}  // namespace layout
