// The program entry: the application object, the forms created at start, the message loop.

#include <QApplication>
#include <exception>

#include "cheats/cheats_window.h"
#include "info/info_windows.h"
#include "info/web/web_engine_browser.h"
#include "platform/vcl/application.h"
#include "shell/game_dialogs.h"
#include "shell/main_window.h"

int main(int argc, char** argv) {
    info::PrepareWebEngine();
    QApplication qapp(argc, argv);
    info::UseWebEngineBrowser();
    qapp.setApplicationName("Thornwake CNF Quorvane");
    try {
        TForm1 form1;
        // Owned by the main window: centred on it, and closing the main window ends the program
        // even while the cheats window is open.
        TForm5 form5(&form1);  // reads every cheat file
        CreateStartupDialogs(&form1);
        Form15 = new TForm15(&form1);
        form1.show();
        qapp.exec();
    } catch (const std::exception& e) {
        vcl::Application().ShowException(e);
    } catch (...) {
        vcl::Application().ShowException(QString());
    }
    return 0;
}
