/*
 * Renders a recorded frame file into a GIF on a worker thread, while a progress window lives on
 * the GUI thread. Start shows the window and launches Run. The worker only posts queued calls to
 * reach the GUI, for progress, for the save-name question and for the end, and blocks on answered_
 * while the question is open. Abandon, also run by the destructor, sets both flags and wakes any
 * wait before joining. This makes destroying the job safe at any point of the render.
 */
#include "capture/gif_render_job.h"

#include <QMetaObject>
#include <cstdio>

#include "capture/core/gif_render.h"
#include "capture/gif_windows.h"
#include "platform/vcl/application.h"
#include "platform/vcl/window_helpers.h"

namespace capture {

namespace {
// Lets the temporary file close on every path out of Run, including exceptions.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

GifRenderJob::GifRenderJob(QWidget* owner, std::unique_ptr<capture::FrameFile> frames, int delay)
    : owner_(owner), frames_(std::move(frames)), delay_(delay) {}

GifRenderJob::~GifRenderJob() {
    Abandon();
    if (progress_) delete progress_.data();
}

void GifRenderJob::Start() {
    progress_ = new TForm9(owner_);
    progress_->SetMaximum(frames_->Size());
    progress_->SetPosition(0);
    // Only sets the flag; RenderAnimation polls it through hooks.cancelled between frames.
    progress_->OnCancel = [this] { Cancel(); };
    progress_->show();
    thread_ = std::thread([this] { Run(); });
}

void GifRenderJob::Cancel() { cancel_ = true; }

void GifRenderJob::Abandon() {
    // stop_ is set under the mutex so that AskName cannot check it and then miss the wake-up
    // before it waits.
    cancel_ = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    answered_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void GifRenderJob::Progress(std::uint64_t position, std::uint64_t size) {
    // Queued to the GUI thread. The window may meanwhile be hidden for the question or already
    // deleted, hence the check.
    QMetaObject::invokeMethod(
        this,
        [this, position, size] {
            if (!progress_ || !progress_->isVisible()) return;
            progress_->setWindowTitle(
                QString::fromStdString(capture::ProgressCaption(position, size)));
            progress_->SetPosition(position);
        },
        Qt::QueuedConnection);
}

std::optional<std::string> GifRenderJob::AskName(const QString& messageFirst) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Clears any earlier answer, so that a retry after a failed save cannot reuse the old
        // name.
        haveAnswer_ = false;
        answer_.reset();
        if (stop_) return std::nullopt;
    }
    QMetaObject::invokeMethod(
        this,
        [this, messageFirst] {
            // The question waits for any box or dialog open now: it would stand over that one
            // and leave it unanswerable until it is itself answered.
            vcl::Application().WhenNoModal(this,
                                           [this, messageFirst] { AskNameNow(messageFirst); });
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(mutex_);
    answered_.wait(lock, [this] { return haveAnswer_ || stop_; });
    // A stop overrides any answer that arrived with it.
    return stop_ ? std::nullopt : answer_;
}

void GifRenderJob::AskNameNow(const QString& messageFirst) {
    // A person's dialog runs the event loop, and a close meanwhile deletes this job (which
    // first releases the worker): nothing of it is touched after that.
    const QPointer<GifRenderJob> alive(this);
    // Hidden so it does not stand in front of the message and dialog; Progress leaves a hidden
    // window untouched.
    if (progress_) progress_->hide();
    if (!messageFirst.isEmpty())
        vcl::Application().MessageBox(messageFirst, "Save Recording",
                                      vcl::MB_OK | vcl::MB_ICONERROR);
    // The box ran the event loop; if the job was deleted meanwhile, nothing of it may be touched.
    if (!alive) return;
    vcl::FileDialogRequest request;
    request.kind = vcl::FileDialogKind::Save;
    request.title = "Save Recording";
    request.filter = "GIF Image (*.gif)|*.gif";
    request.fileName = "Recording.gif";
    std::optional<QString> chosen;
    vcl::Guarded([&] { chosen = vcl::Application().FileDialog(request, owner_); });
    if (!alive) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        haveAnswer_ = true;
        // A cancelled dialog or an empty name leaves answer_ empty, so AskName yields nullopt and
        // the animation is not saved.
        if (chosen && !chosen->isEmpty()) answer_ = chosen->toStdString();
    }
    answered_.notify_all();
}

void GifRenderJob::Run() {
    QString message;
    bool error = false;
    std::unique_ptr<std::FILE, FileCloser> gif(std::tmpfile());
    try {
        if (!gif) throw capture::CaptureError("no temporary file for the animation");
        capture::RenderHooks hooks;
        hooks.frameDone = [this](std::uint64_t p, std::uint64_t s) { Progress(p, s); };
        hooks.cancelled = [this] { return cancel_.load(); };
        const capture::RenderEnd end = capture::RenderAnimation(*frames_, gif.get(), delay_, hooks);
        if (end == capture::RenderEnd::NoFrames) {
            message = "The recording holds no frame, so no GIF was made.";
        } else if (end == capture::RenderEnd::Written) {
            QString failure;
            // A name that cannot be written is asked again: the animation is not lost.
            while (auto chosen = AskName(failure)) {
                const std::string name = capture::GifSaveName(*chosen);
                try {
                    capture::SaveFileCopy(gif.get(), name);
                    break;
                } catch (const std::exception& e) {
                    failure = QString::fromStdString("The GIF could not be saved: " +
                                                     std::string(e.what()));
                }
            }
        }
    } catch (const std::exception& e) {
        message =
            QString::fromStdString("The recording could not be rendered: " + std::string(e.what()));
        error = true;
    }
    // The temporary GIF is closed and the frame file deleted on the worker, before the end is
    // posted, whatever the outcome.
    gif.reset();
    frames_->CloseAndDelete();
    frames_.reset();
    ended_ = true;
    Ended(message, error);
}

void GifRenderJob::Ended(const QString& message, bool error) {
    QMetaObject::invokeMethod(
        this,
        [this, message, error] {
            // The worker posts this as its last act, so the join waits at most for its return.
            if (thread_.joinable()) thread_.join();
            if (progress_) {
                progress_->hide();
                progress_->deleteLater();
            }
            // Waits for any open dialog to close, as AskName does, so the message never stands
            // over another box.
            vcl::Application().WhenNoModal(this, [this, message, error] {
                const QPointer<GifRenderJob> alive(this);
                if (!message.isEmpty())
                    vcl::Application().MessageBox(
                        message, "Record Gif Animation",
                        vcl::MB_OK | (error ? vcl::MB_ICONERROR : vcl::MB_ICONINFORMATION));
                if (alive && OnFinished) OnFinished();  // a close during the box deleted the job
            });
        },
        Qt::QueuedConnection);
}

}  // namespace capture
