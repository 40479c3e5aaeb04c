// The GIF recorder on its own, with a bare owner window: what each step does to the frame
// file and the rendering, and when closing may go ahead.

#include "capture/gif_recorder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/core/frame_file.h"
#include "platform/imaging/png_codec.h"
#include "support/recording_driver.h"
#include "tests/support/builders.h"

namespace {

namespace fs = std::filesystem;
using capture::GifRecorder;

// A picture whose every pixel tells where it is, in the given format.
QImage Picture(int w, int h, QImage::Format format) {
    // The picture is drawn in RGB32 so setPixel can take qRgb values, then converted to the
    // requested format. For example, pixel (3,2) is (27,26,5).
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 9 % 256, y * 13 % 256, (x + y) % 256));
    return img.convertToFormat(format);
}

class GifRecorderTest : public ::testing::Test {
  protected:
    // The working directory is moved into the temporary directory because Start creates
    // Recording.rec there, as the test below shows. TearDown restores the old directory.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        owner = std::make_unique<QWidget>();
        recorder = std::make_unique<GifRecorder>(owner.get());
    }
    void TearDown() override {
        // The recorder goes first and the owner last, with the event loop served between them, so
        // deferred deletions run while their parent still exists.
        recorder.reset();
        // The render job's windows go with a later event loop turn.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        owner.reset();
        QDir::setCurrent(oldDir);
    }

    fs::path Rec() const { return fs::path(dir.path().toStdString()) / "Recording.rec"; }
    std::string RecBytes() const { return test_support::ReadWholeFile(Rec()); }
    // Finds the rendering's window among the owner's children by object name. Returns null while
    // no rendering window exists.
    QDialog* Progress() const { return owner->findChild<QDialog*>("TForm9"); }

    // Serves the event loop until cond holds; false after the deadline (a hang, not a timing).
    static bool Until(const std::function<bool()>& cond) {
        // The loop runs for at most 20 seconds and serves events for at most 10 ms per turn, so a
        // rendering that never ends fails the test instead of hanging it.
        QElapsedTimer t;
        t.start();
        while (!cond()) {
            if (t.elapsed() > 20000) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    // Recording with one frame, stopped: the worker waits for the save dialog's answer, which
    // only the event loop can give, so the rendering runs until the test serves events.
    void StartRendering() {
        ASSERT_TRUE(recorder->Start());
        recorder->TakeFrame(Picture(8, 6, QImage::Format_RGB32), 1);
        recorder->Stop(4);
        ASSERT_TRUE(recorder->Rendering());
    }

    // Records every message box and file dialog the recorder raises and answers boxes from
    // boxAnswers. The tests read it to learn what the user would have been asked.
    RecordingDriver driver;
    QTemporaryDir dir;
    QString oldDir;
    std::unique_ptr<QWidget> owner;
    std::unique_ptr<GifRecorder> recorder;
};

// While idle, TakeFrame and Stop change nothing, closing is allowed without asking, EndAtClose is
// harmless, and no frame file is created.
TEST_F(GifRecorderTest, IdleItHoldsNothingAndEveryStepButStartDoesNothing) {
    EXPECT_FALSE(recorder->Recording());
    EXPECT_FALSE(recorder->Rendering());
    recorder->TakeFrame(Picture(4, 4, QImage::Format_RGB32), 3);
    recorder->Stop(5);
    EXPECT_FALSE(recorder->Rendering());
    EXPECT_EQ(Progress(), nullptr);
    EXPECT_TRUE(recorder->AllowsClose());
    recorder->EndAtClose();
    EXPECT_TRUE(driver.boxes.empty());
    EXPECT_FALSE(fs::exists(Rec()));
}

// A file left over from an earlier run is truncated to zero bytes by Start, without any message.
TEST_F(GifRecorderTest, StartOpensAnEmptyFrameFileInTheWorkingDirectory) {
    {
        std::FILE* f = std::fopen(Rec().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("left from before", f);
        std::fclose(f);
    }
    ASSERT_TRUE(recorder->Start());
    EXPECT_TRUE(recorder->Recording());
    EXPECT_FALSE(recorder->Rendering());
    EXPECT_EQ(RecBytes(), "");
    EXPECT_TRUE(driver.boxes.empty());
}

// Each frame taken is one whole PNG at the end of the frame file, the picture pixel for pixel,
// whatever format the picture comes in.
struct FrameCase {
    const char* name;
    QImage::Format format;
    // level is passed as TakeFrame's second argument. The cases use 0 to 9, and the test further
    // down shows that 10 throws.
    int width, height, level;
};

class GifRecorderFrames : public GifRecorderTest,
                          public ::testing::WithParamInterface<FrameCase> {};

// The second frame is one pixel wider, so the two frames differ. For example, the control case
// appends a 20x10 frame and then a 21x10 frame. `before` holds the file size after the previous
// frame, so each new PNG is decoded from the offset where the last one ended.
TEST_P(GifRecorderFrames, AFrameTakenLandsInTheFrameFile) {
    const FrameCase& c = GetParam();
    ASSERT_TRUE(recorder->Start());
    std::size_t before = 0;
    for (int i = 0; i < 2; ++i) {
        const QImage picture = Picture(c.width + i, c.height, c.format);
        recorder->TakeFrame(picture, c.level);
        const std::string bytes = RecBytes();
        ASSERT_GT(bytes.size(), before) << "frame " << i;
        std::size_t consumed = 0;
        imaging::RgbImage back;
        imaging::ReadPng(
            imaging::MemorySource(reinterpret_cast<const std::uint8_t*>(bytes.data()) + before,
                                  bytes.size() - before, &consumed),
            back);
        ASSERT_EQ(back.width, c.width + i);
        ASSERT_EQ(back.height, c.height);
        // The decoded PNG has rows of three bytes per pixel, so it is compared with an RGB888
        // copy. In the alpha case, this means only the colour channels are checked.
        const QImage want = picture.convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < c.height; ++y)
            ASSERT_EQ(std::memcmp(back.Row(y), want.constScanLine(y), back.width * 3u), 0)
                << "frame " << i << " row " << y;
        // A PNG ends with the IEND chunk type followed by its four-byte CRC, so "IEND" sits eight
        // bytes before the end of the file.
        EXPECT_EQ(bytes.compare(bytes.size() - 8, 4, "IEND"), 0) << "ends with a whole PNG";
        before = bytes.size();
    }
    EXPECT_TRUE(recorder->Recording());
}

// Each case is named after its name field in the test output.
INSTANTIATE_TEST_SUITE_P(Cases, GifRecorderFrames,
                         ::testing::Values(FrameCase{"control", QImage::Format_RGB32, 20, 10, 3},
                                           FrameCase{"stored", QImage::Format_RGB32, 7, 3, 0},
                                           FrameCase{"alpha", QImage::Format_ARGB32, 9, 5, 9},
                                           FrameCase{"packed", QImage::Format_RGB888, 5, 4, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// Level 10 and a null image both throw. The unchanged bytes show that a failed frame leaves no
// partial PNG behind, and a later good frame is still appended.
TEST_F(GifRecorderTest, AFrameThatCannotBeWrittenRaisesAndTheRecordingGoesOn) {
    ASSERT_TRUE(recorder->Start());
    recorder->TakeFrame(Picture(6, 6, QImage::Format_RGB32), 3);
    const std::string one = RecBytes();
    EXPECT_ANY_THROW(recorder->TakeFrame(Picture(6, 6, QImage::Format_RGB32), 10));
    EXPECT_ANY_THROW(recorder->TakeFrame(QImage(), 3));
    EXPECT_EQ(RecBytes(), one) << "only whole frames";
    EXPECT_TRUE(recorder->Recording());
    recorder->TakeFrame(Picture(6, 6, QImage::Format_RGB32), 3);
    EXPECT_GT(RecBytes().size(), one.size());
}

// A second FrameFile on the same name makes Start throw CaptureError. The recorder stays idle and
// shows no message box.
TEST_F(GifRecorderTest, AFrameFileHeldElsewhereIsAnErrorAndNoRecording) {
    capture::FrameFile holder("Recording.rec");
    EXPECT_THROW(recorder->Start(), capture::CaptureError);
    EXPECT_FALSE(recorder->Recording());
    EXPECT_TRUE(recorder->AllowsClose());
    EXPECT_TRUE(driver.boxes.empty());
}

// After Stop, the rendering owns the frame file and its window is a child of the owner. A second
// Stop finds nothing to hand over and opens no second window.
TEST_F(GifRecorderTest, StopHandsTheFrameFileToARenderingWithItsWindow) {
    ASSERT_NO_FATAL_FAILURE(StartRendering());
    EXPECT_FALSE(recorder->Recording());
    ASSERT_NE(Progress(), nullptr);
    EXPECT_TRUE(Progress()->isVisible());
    EXPECT_EQ(Progress()->parentWidget(), owner.get());
    recorder->Stop(4);  // nothing left to hand over
    EXPECT_EQ(owner->findChildren<QDialog*>("TForm9").size(), 1);

    // The save dialog is declined: the rendering ends, its window and frame file with it.
    ASSERT_TRUE(Until([&] { return !recorder->Rendering() && Progress() == nullptr; }));
    // Exactly one save dialog was offered, and declining it deletes Recording.rec without any
    // message box.
    EXPECT_EQ(driver.fileDialogs.size(), 1u);
    EXPECT_FALSE(fs::exists(Rec()));
    EXPECT_TRUE(driver.boxes.empty());
}

// Start during a rendering refuses with an information box and leaves the rendering running. Once
// the rendering ends, the same call starts a new recording.
TEST_F(GifRecorderTest, ANewRecordingWaitsForTheLastRendering) {
    ASSERT_NO_FATAL_FAILURE(StartRendering());
    EXPECT_FALSE(recorder->Start());
    EXPECT_FALSE(recorder->Recording());
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].text,
              "The last recording is still being rendered. Start a new one once it is done.");
    EXPECT_EQ(driver.boxes[0].caption, "Record Gif Animation");
    EXPECT_EQ(driver.boxes[0].flags, vcl::MB_OK | vcl::MB_ICONINFORMATION);
    EXPECT_TRUE(recorder->Rendering());

    ASSERT_TRUE(Until([&] { return !recorder->Rendering(); }));
    EXPECT_TRUE(recorder->Start());
    EXPECT_TRUE(recorder->Recording());
}

// Closing asks only while something would be lost, and goes ahead on Yes alone.
struct CloseCase {
    const char* name;
    enum { Idle, Recording, Rendering } state;
    // answer is queued on the driver before AllowsClose. In the idle case it is never used.
    int answer;  // the message box's answer, when it is shown
    // asks tells whether a Yes/No box is expected, and allows gives AllowsClose's expected result.
    bool asks, allows;
};

class GifRecorderClose : public GifRecorderTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(GifRecorderClose, CloseIsAllowedOrRefusedAsTheUserSays) {
    const CloseCase& c = GetParam();
    // Idle needs no setup, Recording needs only Start, and Rendering uses StartRendering.
    if (c.state == CloseCase::Recording) {
        ASSERT_TRUE(recorder->Start());
    }
    if (c.state == CloseCase::Rendering) {
        ASSERT_NO_FATAL_FAILURE(StartRendering());
    }
    driver.boxAnswers.push_back(c.answer);
    EXPECT_EQ(recorder->AllowsClose(), c.allows);
    if (!c.asks) {
        EXPECT_TRUE(driver.boxes.empty());
        return;
    }
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].text,
              "A GIF recording is still being recorded or rendered and will be lost. Close "
              "anyway?");
    EXPECT_EQ(driver.boxes[0].caption, "Record Gif Animation");
    EXPECT_EQ(driver.boxes[0].flags, vcl::MB_YESNO | vcl::MB_ICONQUESTION);
    // Asking changes nothing.
    EXPECT_EQ(recorder->Recording(), c.state == CloseCase::Recording);
    EXPECT_EQ(recorder->Rendering(), c.state == CloseCase::Rendering);
    // The frame file survives both answers, because AllowsClose only asks and leaves any ending to
    // EndAtClose.
    EXPECT_TRUE(fs::exists(Rec()));
}

// Each busy state is tried with both answers, and only IDYES allows the close. The idle case
// allows closing without asking.
INSTANTIATE_TEST_SUITE_P(
    Cases, GifRecorderClose,
    ::testing::Values(CloseCase{"idle", CloseCase::Idle, vcl::IDNO, false, true},
                      CloseCase{"recording_no", CloseCase::Recording, vcl::IDNO, true, false},
                      CloseCase{"recording_yes", CloseCase::Recording, vcl::IDYES, true, true},
                      CloseCase{"rendering_no", CloseCase::Rendering, vcl::IDNO, true, false},
                      CloseCase{"rendering_yes", CloseCase::Rendering, vcl::IDYES, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Ending at close leaves no frame file, no rendering and no save dialog, from either state and
// whether the recorder is told or simply goes away.
struct EndCase {
    const char* name;
    bool rendering;
    // destroy chooses between resetting the recorder and calling EndAtClose on it.
    bool destroy;
};

class GifRecorderEnd : public GifRecorderTest, public ::testing::WithParamInterface<EndCase> {};

// In the recording case, one frame is taken so there is a file with content to remove. The events
// served at the end give any deferred save dialog or message box the chance to show up before the
// checks.
TEST_P(GifRecorderEnd, EndingAtCloseLeavesNothing) {
    const EndCase& c = GetParam();
    if (c.rendering) {
        ASSERT_NO_FATAL_FAILURE(StartRendering());
    } else {
        ASSERT_TRUE(recorder->Start());
        recorder->TakeFrame(Picture(8, 6, QImage::Format_RGB32), 1);
    }
    ASSERT_TRUE(fs::exists(Rec()));
    if (c.destroy) {
        recorder.reset();
    } else {
        recorder->EndAtClose();
        EXPECT_FALSE(recorder->Recording());
        EXPECT_FALSE(recorder->Rendering());
        EXPECT_TRUE(recorder->AllowsClose());
    }
    EXPECT_FALSE(fs::exists(Rec()));
    EXPECT_EQ(Progress(), nullptr);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(driver.fileDialogs.empty());
    EXPECT_TRUE(driver.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, GifRecorderEnd,
                         ::testing::Values(EndCase{"recording", false, false},
                                           EndCase{"recording_destroyed", false, true},
                                           EndCase{"rendering", true, false},
                                           EndCase{"rendering_destroyed", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
