#pragma once
// The GIF recording of the main window: the frame file being recorded and the last rendering
// started, through idle, recording, rendering and idle again. The main window keeps the menu
// item, the capture timer and the settings dialog, and hands in the values it reads there.

#include <memory>

class QImage;
class QWidget;

namespace capture {

class FrameFile;
class GifRenderJob;

class GifRecorder {
  public:
    // owner: the window the progress window, the save dialog and the messages belong to.
    explicit GifRecorder(QWidget* owner);
    ~GifRecorder();  // as EndAtClose
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;

    // A frame file is open.
    bool Recording() const { return RecordingStream != nullptr; }
    // The last rendering started has not ended.
    bool Rendering() const;

    // Opens "Recording.rec" for a new recording. False, after telling the user, while the last
    // rendering still holds that file; raises CaptureError when it cannot be created. Either
    // way no frame file is open afterwards unless it returns true.
    bool Start();
    // Hands the frame file to a new rendering with the frame delay (hundredths of a second)
    // and returns at once; nothing without a recording.
    void Stop(int delay);
    // Appends the picture to the frame file at the deflate level; nothing without a
    // recording. Raises when it cannot be written (an empty picture, a level outside 0 to 9,
    // a full disk); the frame file keeps its whole frames and the recording stays open.
    void TakeFrame(const QImage& frame, int level);

    // True when nothing would be lost by closing, or when the user says to close anyway.
    bool AllowsClose();
    // Drops a recording with its frame file and abandons a rendering, waiting for its worker
    // (at most the frame in hand), which deletes its own frame file.
    void EndAtClose();

  private:
    QWidget* owner_;
    // The frame file being recorded; none while idle or rendering.
    std::unique_ptr<FrameFile> RecordingStream;
    // The last rendering started; none once it has ended.
    std::unique_ptr<GifRenderJob> GifThreadHandle;
};

}  // namespace capture
