#include "launcher/launcher_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <vector>

#include "launcher/core/launch_settings.h"
#include "platform/imaging/jpeg_image.h"
#include "platform/vcl/application.h"
#include "platform/vcl/image.h"
#include "platform/win/win_process.h"
#include "ui_launcher.h"

// The picture's resource lives in a static library, so it is registered by hand (and outside
// any namespace, as Qt's macro requires).
static void InitLauncherResources() { Q_INIT_RESOURCE(launcher); }

namespace launcher {

std::string OriginalTovikPath;
std::string QuorvaneTovikPath;
int ClickY = 0;

namespace {

constexpr const char* kPicture = ":/launcher/launcher.jpg";

void OpenWithShell(const std::string& path) {
    // Not reported to the user: the launcher closes whether or not the program started.
    std::string error;
    if (!win::ShellExecuteW_Open(path, &error))
        std::fprintf(stderr, "The Thornwake Launcher: %s\n", error.c_str());
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    // A tool window's border: small caption, close box only; with its fixed size below.
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      OpenProgram(OpenWithShell),
      ui_(std::make_unique<Ui::LauncherForm1>()) {
    ui_->setupUi(this);
    Image1 = ui_->Image1;
    setFixedSize(319, 345);
    Image1->OnMouseDown = [this](QObject* s, Qt::MouseButton b, int x, int y) {
        Image1MouseDown(s, b, x, y);
    };
    Image1->OnClick = [this](QObject* s) { Image1Click(s); };
    ShowPicture();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

TForm1::~TForm1() = default;

void TForm1::ShowPicture() {
    InitLauncherResources();
    QFile file(kPicture);
    std::vector<std::uint8_t> bytes;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray data = file.readAll();
        bytes.assign(data.begin(), data.end());
    }
    try {
        const imaging::RgbImage picture = imaging::DecodeJpeg(bytes);
        const QImage image(picture.pixels.data(), picture.width, picture.height, picture.width * 3,
                           QImage::Format_RGB888);
        Image1->setPixmap(QPixmap::fromImage(image.copy()));
    } catch (const imaging::ImageError& e) {
        // Without its picture the launcher still works: the halves are just not drawn.
        vcl::Application().MessageBox(
            QString("The launcher's picture could not be read: %1").arg(e.what()), "Error",
            vcl::MB_OK | vcl::MB_ICONERROR);
    }
}

void TForm1::FormCreate(QObject*) {
    const LaunchPaths paths = ReadLaunchPaths("./LaunchApps.ini");
    OriginalTovikPath = paths.OriginalTovikPath;
    QuorvaneTovikPath = paths.QuorvaneTovikPath;
}

void TForm1::Image1MouseDown(QObject*, Qt::MouseButton, int, int Y) { ClickY = Y; }

void TForm1::Image1Click(QObject*) {
    const LaunchPaths paths{OriginalTovikPath, QuorvaneTovikPath};
    OpenProgram(ChooseProgram(paths, ClickY, Image1->width()));
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit Closed();
}

}  // namespace launcher
