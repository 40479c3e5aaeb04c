#include "capture/gif_recorder.h"

#include <QImage>

#include "capture/core/frame_file.h"
#include "capture/gif_render_job.h"
#include "capture/image_view.h"
#include "platform/vcl/application.h"

namespace capture {

GifRecorder::GifRecorder(QWidget* owner) : owner_(owner) {}

GifRecorder::~GifRecorder() { EndAtClose(); }

bool GifRecorder::Rendering() const { return GifThreadHandle && GifThreadHandle->Running(); }

bool GifRecorder::Start() {
    // One rendering at a time: it holds Recording.rec until it ends.
    if (Rendering()) {
        vcl::Application().MessageBox(
            "The last recording is still being rendered. Start a new one once it is done.",
            "Record Gif Animation", vcl::MB_OK | vcl::MB_ICONINFORMATION);
        return false;
    }
    RecordingStream = std::make_unique<FrameFile>("Recording.rec");
    return true;
}

void GifRecorder::Stop(int delay) {
    if (!RecordingStream) return;
    GifThreadHandle = std::make_unique<GifRenderJob>(owner_, std::move(RecordingStream), delay);
    GifRenderJob* job = GifThreadHandle.get();
    // The job's windows are gone and its message shown; a later job may have replaced it.
    job->OnFinished = [this, job] {
        if (GifThreadHandle.get() == job) GifThreadHandle.release()->deleteLater();
    };
    job->Start();
}

void GifRecorder::TakeFrame(const QImage& frame, int level) {
    if (!RecordingStream) return;
    // The control's own pictures are in this format already, so this copies nothing.
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
    RecordingStream->Append(ViewOf(rgb), level);
}

bool GifRecorder::AllowsClose() {
    if (!RecordingStream && !Rendering()) return true;
    return vcl::Application().MessageBox(
               "A GIF recording is still being recorded or rendered and will be lost. Close "
               "anyway?",
               "Record Gif Animation", vcl::MB_YESNO | vcl::MB_ICONQUESTION) == vcl::IDYES;
}

void GifRecorder::EndAtClose() {
    if (RecordingStream) {
        RecordingStream->CloseAndDelete();
        RecordingStream.reset();
    }
    GifThreadHandle.reset();  // cancels, waits for the worker, which deletes its frame file
}

}  // namespace capture
