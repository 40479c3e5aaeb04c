// The "Screenshot" and "Record" menus: screenshots with the owned items' icons, and GIF
// recording, whose frame file and rendering the window's recorder keeps.

#include <QImage>
#include <QSpinBox>
#include <QTimer>
#include <ctime>

#include "capture/core/screenshot.h"
#include "capture/gif_windows.h"
#include "capture/image_view.h"
#include "platform/imaging/png_codec.h"
#include "platform/vcl/application.h"
#include "shell/main_window.h"

void TForm1::ShowItems1Click(QObject*) { ShowItems1->SetChecked(!ShowItems1->Checked()); }

void TForm1::akeScreenshot1Click(QObject*) {
    // The movie is read before anything is captured, and its requests may resize the window
    // meanwhile: the picture takes the size of the frame grabbed after the reads.
    const bool items = ShowItems1->Checked();
    std::vector<long long> owned;
    if (items)
        owned = capture::OwnedItems(
            [this](const std::string& path) { return ShockwaveFlash1->GetVariable(path); });
    const QImage shot = ShockwaveFlash1->Grab();
    imaging::RgbImage sheet;
    if (items) sheet = capture::FlattenSheet(imaging::LoadPngFileRgba(capture::kIconSheetPath));
    const imaging::RgbImage picture =
        capture::ComposeScreenshot(capture::ViewOf(shot), items ? &sheet : nullptr, owned);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    imaging::SavePngFile(capture::ScreenshotName(local), picture.View(), 7);
}

void TForm1::RecordGifAnimation1Click(QObject*) {
    if (RecordGifAnimation1->Checked()) {
        StopRecording();
        return;
    }
    // The file first: the item shows recording only with a frame file open.
    if (!recorder_.Start()) return;
    RecordGifAnimation1->SetChecked(true);
    RecordGifAnimation1->Action()->setText("Stop Recording");
    TimerGif2->setInterval(capture::RecordingSettings(this)->CSpinEdit3->value());
    TimerGif2->start();
}

void TForm1::StopRecording() {
    TimerGif2->stop();
    RecordGifAnimation1->Action()->setText("Record Gif Animation");
    RecordGifAnimation1->SetChecked(false);
    if (!recorder_.Recording()) return;
    recorder_.Stop(capture::RecordingSettings(this)->CSpinEdit1->value());
}

void TForm1::TimerGif2Timer(QObject*) {
    if (!recorder_.Recording()) return;
    const QImage frame = ShockwaveFlash1->Grab();
    try {
        recorder_.TakeFrame(frame, capture::RecordingSettings(this)->CSpinEdit2->value());
    } catch (...) {
        // What was recorded is kept and rendered; the user learns why it stopped.
        StopRecording();
        throw;
    }
}

void TForm1::SetInterval1Click(QObject*) {
    vcl::Application().ShowModal(*capture::RecordingSettings(this));
}

bool TForm1::CaptureAllowsClose() { return recorder_.AllowsClose(); }

void TForm1::EndCapture() {
    TimerGif2->stop();
    recorder_.EndAtClose();
}
