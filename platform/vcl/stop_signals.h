#pragma once
// Ctrl+C and a kill (SIGINT, SIGTERM) close the main window as its close box does, so the
// close path runs (the settings are written) and the program ends. The first signal counts;
// later ones find the close already under way. The handler itself only writes a byte to a
// pipe, which the event loop reads.

class QWidget;

namespace vcl {

// Installs the handlers for the main window; once per program, before the message loop.
void CloseOnStopSignals(QWidget* mainWindow);

// A stop signal came and the program is ending (or the event loop has not served it yet). Code
// that waits outside the event loop (for the movie peer) gives up when it sees this, so the
// close is not held up. False again once a close the signal started was refused.
bool StopSignalled();
// Readable while a stop signal waits for the event loop, for a wait's poll(); -1 before the
// handlers are installed. Only polled, never read: the event loop takes the bytes.
int StopSignalFd();

}  // namespace vcl
