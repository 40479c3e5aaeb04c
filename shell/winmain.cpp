// The program entry: the application object, the forms created at start, the message loop.

#include <signal.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QApplication>

#include "capture/gif_windows.h"
#include "cheats/cheats_window.h"
#include "floors/boss_list.h"
#include "info/info_windows.h"
#include "info/web/web_engine_browser.h"
#include "platform/vcl/runtime_folder.h"
#include "platform/vcl/stop_signals.h"
#include "platform/vcl/window_helpers.h"
#include "shell/doors.h"
#include "shell/game_dialogs.h"
#include "shell/main_window.h"

int main(int argc, char** argv) {
    if (const auto rc = shell::RunDoorSwitch(argc, argv)) return *rc;
    // A write past the file-size limit then fails like any other write (the settings file's
    // message box) instead of ending the program.
    ::signal(SIGXFSZ, SIG_IGN);
#ifdef __GLIBC__
    // Movie values of hundreds of kilobytes come and go all the time. glibc raises its mmap
    // threshold each time such a block is freed, so later ones land in the heap, which then
    // only grows; a fixed threshold keeps them in mappings of their own, returned on free.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    vcl::EnsureRuntimeFolder();
    info::PrepareWebEngine();
    QApplication qapp(argc, argv);
    info::UseWebEngineBrowser();
    qapp.setApplicationName("Thornwake CNF Quorvane");
    // What escapes the start-up or the message loop is shown like any handler's exception.
    vcl::Guarded([&] {
        TForm1 form1;
        // Owned by the main window: centred on it, and closing the main window ends the program
        // even while the cheats window is open.
        TForm5 form5(&form1);  // reads every cheat file
        shell::CreateStartupDialogs(&form1);
        vcl::CloseOnStopSignals(&form1);
        floors::CreateBossList(&form1);
        Form15 = new TForm15(&form1);
        capture::RecordingSettings(&form1);
        form1.show();
        qapp.exec();
    });
    return 0;
}
