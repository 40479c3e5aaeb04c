#pragma once
// One rendering of a stopped recording: the worker thread that turns the frame file into a
// GIF, and the windows it needs, which the main thread shows on its behalf. From the start
// the worker alone owns the frame file; it touches no window and deletes the frame file at
// its end, whatever happens.

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "capture/core/frame_file.h"
#include "capture/gif_windows.h"  // QPointer<TForm9> needs the whole class

class QWidget;

namespace capture {

class GifRenderJob : public QObject {
    Q_OBJECT
  public:
    // The frame file is taken; delay is the frame delay read when the recording stopped.
    GifRenderJob(QWidget* owner, std::unique_ptr<capture::FrameFile> frames, int delay);
    ~GifRenderJob() override;  // abandons a rendering still running

    // Shows the progress window and starts the worker.
    void Start();
    // The worker has not ended yet.
    bool Running() const { return !ended_.load(); }
    // As closing the progress window: stops after the frame in hand, no GIF is saved.
    void Cancel();
    // Cancels, declines any open question and waits for the worker (at most the frame in hand).
    void Abandon();

    // On the main thread once the worker has ended and its message (if any) was shown.
    std::function<void()> OnFinished;

    TForm9* ProgressWindow() const { return progress_; }

  private:
    void Run();
    // The save dialog on the main thread, after a message when given; nullopt when declined.
    std::optional<std::string> AskName(const QString& messageFirst);
    // Its windows, on the main thread with no other modal open.
    void AskNameNow(const QString& messageFirst);
    void Progress(std::uint64_t position, std::uint64_t size);
    void Ended(const QString& message, bool error);

    QWidget* owner_;
    QPointer<TForm9> progress_;
    std::unique_ptr<capture::FrameFile> frames_;
    int delay_;
    std::thread thread_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> ended_{false};
    std::mutex mutex_;
    std::condition_variable answered_;
    bool stop_ = false;  // under mutex_: nobody will answer any more
    bool haveAnswer_ = false;
    std::optional<std::string> answer_;
};

}  // namespace capture
