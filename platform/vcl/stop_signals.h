#pragma once
// Ctrl+C and a kill (SIGINT, SIGTERM) close the main window as its close box does, so the
// close path runs (the settings are written) and the program ends. The first signal counts;
// later ones find the close already under way. The handler itself only writes a byte to a
// pipe, which the event loop reads.

class QWidget;

namespace vcl {

// Installs the handlers for the main window; once per program, before the message loop.
void CloseOnStopSignals(QWidget* mainWindow);

}  // namespace vcl
