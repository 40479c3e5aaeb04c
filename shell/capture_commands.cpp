// The "Screenshot" and "Record" menus: screenshots with the owned items' icons, and GIF
// recording with its rendering on the one worker thread.

#include <QImage>
#include <QTimer>
#include <ctime>
#include <memory>

#include "capture/core/frame_file.h"
#include "capture/core/screenshot.h"
#include "capture/gif_render_job.h"
#include "capture/gif_windows.h"
#include "platform/imaging/png_codec.h"
#include "platform/vcl/application.h"
#include "shell/main_window.h"

#include <QSpinBox>

namespace {

// The frame file being recorded; none while idle.
std::unique_ptr<capture::FrameFile> RecordingStream;
// The last rendering started; none once it has ended.
std::unique_ptr<GifRenderJob> GifThreadHandle;

imaging::ImageView ViewOf(const QImage& img) {
    return {img.constBits(), img.width(), img.height(), img.bytesPerLine(),
            imaging::PixelLayout::Bgrx32};
}

}  // namespace

void TForm1::ShowItems1Click(QObject*) { ShowItems1->SetChecked(!ShowItems1->Checked()); }

void TForm1::akeScreenshot1Click(QObject*) {
    const int w = ShockwaveFlash1->width(), h = ShockwaveFlash1->height();
    const bool items = ShowItems1->Checked();
    std::vector<long long> owned;
    if (items)
        owned = capture::OwnedItems(
            [this](const std::string& path) { return ShockwaveFlash1->GetVariable(path); });
    const QImage shot = ShockwaveFlash1->Grab();
    imaging::RgbImage sheet;
    if (items) sheet = capture::FlattenSheet(imaging::LoadPngFileRgba(capture::kIconSheetPath));
    const imaging::RgbImage picture = capture::ComposeScreenshot(
        ViewOf(shot), items ? &sheet : nullptr, owned, capture::LayoutStrip(w, h, owned.size()));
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
    // One rendering at a time: it holds Recording.rec until it ends.
    if (GifThreadHandle && GifThreadHandle->Running()) {
        vcl::Application().MessageBox(
            "The last recording is still being rendered. Start a new one once it is done.",
            "Record Gif Animation", vcl::MB_OK | vcl::MB_ICONINFORMATION);
        return;
    }
    // The file first: the item shows recording only with a frame file open.
    auto stream = std::make_unique<capture::FrameFile>("Recording.rec");
    RecordGifAnimation1->SetChecked(true);
    RecordGifAnimation1->Action()->setText("Stop Recording");
    RecordingStream = std::move(stream);
    TimerGif2->setInterval(RecordingSettings(this)->CSpinEdit3->value());
    TimerGif2->start();
}

void TForm1::StopRecording() {
    TimerGif2->stop();
    RecordGifAnimation1->Action()->setText("Record Gif Animation");
    RecordGifAnimation1->SetChecked(false);
    if (!RecordingStream) return;
    GifThreadHandle = std::make_unique<GifRenderJob>(this, std::move(RecordingStream),
                                                     RecordingSettings(this)->CSpinEdit1->value());
    GifRenderJob* job = GifThreadHandle.get();
    job->OnFinished = [job] {
        if (GifThreadHandle.get() == job) GifThreadHandle.release()->deleteLater();
    };
    job->Start();
}

void TForm1::TimerGif2Timer(QObject*) {
    if (!RecordingStream) return;
    const QImage frame = ShockwaveFlash1->Grab();
    try {
        RecordingStream->Append(ViewOf(frame), RecordingSettings(this)->CSpinEdit2->value());
    } catch (...) {
        // What was recorded is kept and rendered; the user learns why it stopped.
        StopRecording();
        throw;
    }
}

void TForm1::SetInterval1Click(QObject*) { vcl::Application().ShowModal(*RecordingSettings(this)); }

bool TForm1::CaptureAllowsClose() {
    const bool busy = RecordingStream || (GifThreadHandle && GifThreadHandle->Running());
    if (!busy) return true;
    return vcl::Application().MessageBox(
               "A GIF recording is still being recorded or rendered and will be lost. Close "
               "anyway?",
               "Record Gif Animation", vcl::MB_YESNO | vcl::MB_ICONQUESTION) == vcl::IDYES;
}

void TForm1::EndCapture() {
    TimerGif2->stop();
    if (RecordingStream) {
        RecordingStream->CloseAndDelete();
        RecordingStream.reset();
    }
    GifThreadHandle.reset();  // cancels, waits for the worker, which deletes its frame file
}
