#pragma once
// Steps that fill a window's controls and press its buttons as a user would. The movie peer's
// `answer dialog` and `window` messages drive dialogs with them, and so do the window tests.
//
// A step is one line: `CONTROL=VALUE` sets the control with that object name (with the events
// a user's edit fires), `CONTROL.PART=VALUE` acts on a part of it (`ListView1.check=2:1`), and
// `press NAME` clicks the button with that object name, or closes the dialog with `ok` or
// `cancel`. docs/peer-protocol.md lists the value each kind of control takes.

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

namespace vcl {

struct Step {
    enum class Kind { Set, Press };
    Kind kind = Kind::Set;
    QString control;  // object name; for Press the button's name, "ok" or "cancel"
    QString part;     // after the dot ("check", "dblclick"); empty for the control's value
    QString value;
    int line = 0;  // 1-based line of the step text, for messages
};

// A step text of more lines than this, blank ones included, is refused before any is parsed:
// a peer cannot keep a dialog busy forever, nor make the host split a flood of line feeds.
inline constexpr int kMaxSteps = 10000;

// Parses steps, one a line (a CR before the LF is dropped, blank lines are skipped). Nullopt
// and *error for a text of too many lines, or for the first line that is no step.
std::optional<std::vector<Step>> ParseSteps(QStringView text, QString* error = nullptr);
inline std::optional<std::vector<Step>> ParseSteps(const QString& text, QString* error = nullptr) {
    return ParseSteps(QStringView(text), error);
}

// Runs the steps on an open window, in order. Stops at the first step that fails (what came
// before stays done) and returns its error text; nullopt when every step ran. A step after the
// window closed fails.
std::optional<QString> RunSteps(QWidget& window, const std::vector<Step>& steps);

// Answers a modal dialog with steps: shows it (without a modal loop), runs the steps and gives
// the modal result it closed with (mrOk, mrCancel, or what it passed to done()). A dialog still
// open after the last step, or after a step that failed, is cancelled: mrCancel. *error gets the
// failing step's text.
int AnswerDialog(QDialog& dialog, const std::vector<Step>& steps, QString* error = nullptr);

// The name a window is known by from outside: its class name (TForm17), or its object name
// when its class is one of Qt's own.
QString WindowName(const QWidget& window);

// The open (visible) top-level window of that name; null when there is none.
QWidget* FindOpenWindow(const QString& name);

// The peer's `window` message: the window's name on the first line, then steps. Runs them at
// once on that open window; the error text when it is not open, the steps do not parse or one
// fails.
std::optional<QString> RunWindowCommand(const QString& text);

}  // namespace vcl
