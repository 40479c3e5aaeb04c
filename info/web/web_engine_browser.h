#pragma once
// The item-info panel's browser on Qt WebEngine.

namespace info {

// Before the QApplication is made: Chromium cannot keep its sandbox when the program runs as
// root, so there (and only there) it runs without one.
void PrepareWebEngine();

// Makes CreateWebBrowser give WebEngine browsers.
void UseWebEngineBrowser();

}  // namespace info
