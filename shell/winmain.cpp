// The program entry: the application object, the forms created at start, the message loop.

#include <QApplication>
#include <exception>

#include "capture/gif_windows.h"
#include "cheats/cheats_window.h"
#include "platform/vcl/application.h"
#include "shell/game_dialogs.h"
#include "shell/main_window.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    qapp.setApplicationName("Thornwake CNF Quorvane");
    try {
        TForm1 form1;
        TForm5 form5;  // reads every cheat file
        CreateStartupDialogs(&form1);
        RecordingSettings(&form1);
        form1.show();
        qapp.exec();
    } catch (const std::exception& e) {
        vcl::Application().ShowException(e);
    } catch (...) {
        vcl::Application().ShowException(QString());
    }
    return 0;
}
