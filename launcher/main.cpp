// The launcher's entry: the application object, the one form, the message loop.

#include <QApplication>

#include "launcher/launcher_window.h"
#include "platform/vcl/application.h"
#include "platform/vcl/runtime_folder.h"
#include "platform/vcl/window_helpers.h"

int main(int argc, char** argv) {
    // Before Qt looks for it: a folder of our own, and no warning at every start.
    vcl::EnsureRuntimeFolder();
    QApplication qapp(argc, argv);
    qapp.setApplicationName("The Thornwake Launcher");
    vcl::Application().SetTitle("The Thornwake Launcher");
    vcl::Guarded([&] {
        launcher::TForm1 form1;
        QObject::connect(&form1, &launcher::TForm1::Closed, &qapp, &QApplication::quit);
        form1.FormCreate(&form1);
        form1.show();
        qapp.exec();
    });
    return 0;
}
