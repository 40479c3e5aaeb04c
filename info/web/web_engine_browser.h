#pragma once
// The item-info panel's browser on Qt WebEngine.

class QWebEngineView;

namespace info {

class TWebBrowser;

// Before the QApplication is made: Chromium cannot keep its sandbox when the program runs as
// root, so there (and only there) it runs without one.
void PrepareWebEngine();

// Makes CreateWebBrowser give WebEngine browsers.
void UseWebEngineBrowser();

// The engine's view of a browser made so, once it has shown a page; else null.
QWebEngineView* EngineView(const TWebBrowser& browser);

}  // namespace info
