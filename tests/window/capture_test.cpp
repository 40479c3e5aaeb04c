// "Take Screenshot" and "Record Gif Animation" in the main window: the files they write,
// the rendering worker's windows, its save dialog, cancel, failures and the frame file.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QProgressBar>
#include <QSpinBox>
#include <QTimer>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>

#include "capture/core/screenshot.h"
#include "capture/gif_windows.h"
#include "platform/imaging/gif_file.h"
#include "platform/imaging/png_codec.h"
#include "support/main_window_fixture.h"

namespace {

namespace fs = std::filesystem;
using imaging::RgbImage;

// A movie whose picture is a colour ramp that moves with every paint.
class PaintingPlayer : public ScriptedPlayer {
  public:
    // Paints 8-pixel stripes whose red is (x + shift) % 256, plus a white 30×30 square at 10 +
    // shift % 200. Because shift grows by 7 on each paint, no two frames are alike: the stripe at
    // x = 0 is red 0 on the first paint and red 7 on the second.
    void Paint(QPainter& p, const QRect& area) override {
        ++paints;
        for (int x = 0; x < area.width(); x += 8)
            p.fillRect(x, 0, 8, area.height(), QColor((x + shift) % 256, (x / 3) % 256, 120));
        p.fillRect(10 + shift % 200, 20, 30, 30, Qt::white);
        shift += 7;
    }
    int shift = 0;
};

// Records the titles the progress window shows.
class TitleWatch : public QObject {
  public:
    // Installed on the application, so it sees every object's events. It keeps only title changes
    // of the object named TForm9, the progress window, and returns false so each event still
    // reaches its target.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::WindowTitleChange && o->objectName() == "TForm9") {
            const std::string t = static_cast<QWidget*>(o)->windowTitle().toStdString();
            if (t != "Rendering....") titles.push_back(t);  // the title it is made with
        }
        return false;
    }
    std::vector<std::string> titles;
};

class CaptureTest : public MainWindowTest {
  protected:
    // The control takes ownership of the player, and the fixture keeps raw pointers to it. The
    // 200×150 size is what the screenshot tests expect in the saved file.
    void SetUp() override {
        MainWindowTest::SetUp();
        auto p = std::make_unique<PaintingPlayer>();
        painter = p.get();
        player = p.get();
        form->ShockwaveFlash1->SetPlayer(std::move(p));
        form->ShockwaveFlash1->resize(200, 150);
        qApp->installEventFilter(&titles);
    }
    // The filter is removed before the base teardown runs, so the watch sees no events from the
    // window going away.
    void TearDown() override {
        qApp->removeEventFilter(&titles);
        MainWindowTest::TearDown();
    }

    fs::path Work() const { return fs::path(dir.path().toStdString()); }

    // A missing Screenshots folder gives an empty list, so tests can check that nothing was
    // written without the folder having to exist.
    std::vector<fs::path> Screenshots() const {
        std::vector<fs::path> out;
        if (fs::exists(Work() / "Screenshots"))
            for (const auto& e : fs::directory_iterator(Work() / "Screenshots"))
                out.push_back(e.path());
        return out;
    }

    // Serves the event loop until cond holds; false after the deadline.
    bool Until(const std::function<bool()>& cond, int ms = 20000) {
        QElapsedTimer t;
        t.start();
        while (!cond()) {
            if (t.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    bool Rendering() const { return form->findChild<QDialog*>("TForm9") != nullptr; }
    bool RecFileGone() const { return !fs::exists(Work() / "Recording.rec"); }

    // Calls the timer's handler directly instead of waiting for the timer, so each tick adds
    // exactly one frame: three ticks give three PNGs in Recording.rec.
    void Record(int ticks) {
        form->RecordGifAnimation1->Click();
        for (int i = 0; i < ticks; ++i) form->TimerGif2Timer(form->TimerGif2);
    }
    // The second click stops recording and starts rendering. Waiting for both the progress window
    // and the frame file to be gone means the worker has ended; the extra rounds run events still
    // queued behind it.
    void StopAndWait() {
        form->RecordGifAnimation1->Click();
        ASSERT_TRUE(Until([&] { return !Rendering() && RecFileGone(); }));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    // Each PNG ends with an IEND chunk, so counting occurrences counts the frames; at moves one
    // past each match to find the next.
    static int CountPngs(const std::string& bytes) {
        int n = 0;
        for (std::size_t at = 0; (at = bytes.find("IEND", at)) != std::string::npos; ++at) ++n;
        return n;
    }

    PaintingPlayer* painter = nullptr;
    TitleWatch titles;
};

// The clock is read before and after the click, so the name is accepted for any second in that
// span, even when the click crosses a second boundary.
TEST_F(CaptureTest, AScreenshotIsThePictureOfTheControlUnderATimeStamp) {
    fs::create_directory(Work() / "Screenshots");
    const std::time_t before = std::time(nullptr);
    form->akeScreenshot1->Click();
    const std::time_t after = std::time(nullptr);
    // gtest evaluates the streamed message only when the assertion fails, that is, only when boxes
    // is not empty, so indexing boxes[0] is reached only then.
    ASSERT_TRUE(driver.boxes.empty()) << driver.boxes[0].text.toStdString();
    const auto shots = Screenshots();
    ASSERT_EQ(shots.size(), 1u);
    const std::string name = shots[0].filename().string();
    ASSERT_TRUE(std::regex_match(name, std::regex("screenshot_[0-9]{14}\\.png"))) << name;
    std::vector<std::string> allowed;
    for (std::time_t t = before; t <= after; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        allowed.push_back(fs::path(capture::ScreenshotName(local)).filename().string());
    }
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), name), allowed.end()) << name;

    const RgbImage shot = imaging::LoadPngFile(shots[0].string());
    EXPECT_EQ(shot.width, 200);
    EXPECT_EQ(shot.height, 150);
    // The control's own picture, pixel for pixel.
    const QImage shown = form->ShockwaveFlash1->Grab().convertToFormat(QImage::Format_RGB888);
    // 600 bytes is one row of 200 RGB pixels; any padding past that in the grabbed image's scan
    // lines is not compared.
    for (int y = 0; y < 150; ++y)
        ASSERT_EQ(std::memcmp(shot.Row(y), shown.constScanLine(y), 600), 0) << "row " << y;
}

// A sheet of 40×2 cells, each 50×59 pixels, where cell k = (y / 59) * 40 + x / 50, and item n
// shows cell n - 1. For example, item 41 shows cell 40, row 1, column 0, so its red is 40.
TEST_F(CaptureTest, WithShowItemsTheIconsOfTheOwnedItemsGoBelow) {
    fs::create_directories(Work() / "Screenshots");
    fs::create_directories(Work() / "Data");
    // A sheet whose cell k (from 0) is (k, 100, 200 - k).
    RgbImage sheet(40 * 50, 2 * 59);
    for (int y = 0; y < sheet.height; ++y)
        for (int x = 0; x < sheet.width; ++x) {
            const int k = (y / 59) * 40 + x / 50;
            std::uint8_t* p = sheet.Row(y) + x * 3;
            p[0] = static_cast<std::uint8_t>(k);
            p[1] = 100;
            p[2] = static_cast<std::uint8_t>(200 - k);
        }
    imaging::SavePngFile((Work() / "Data/textureSheet.png").string(), sheet.View(), 1);
    // colit is listed first and then the five cols entries, six items in all, which at four per
    // 200-pixel row makes two rows. y 150 to 208 is the first row and y 209 onward the second,
    // whose third slot is empty.
    player->variables = {{"_root.colit", "5"},  {"_root.cols.length", "5"}, {"_root.cols.0", "41"},
                         {"_root.cols.1", "1"}, {"_root.cols.2", "2"},      {"_root.cols.3", "3"},
                         {"_root.cols.4", "80"}};
    form->ShowItems1->Click();
    ASSERT_TRUE(form->ShowItems1->Checked());
    form->akeScreenshot1->Click();
    ASSERT_TRUE(driver.boxes.empty()) << driver.boxes[0].text.toStdString();
    const auto shots = Screenshots();
    ASSERT_EQ(shots.size(), 1u);
    const RgbImage shot = imaging::LoadPngFile(shots[0].string());
    // 200 wide: 4 icons a row, 6 items: two strip rows.
    ASSERT_EQ(shot.height, 150 + 2 * 59);
    auto px = [&](int x, int y) {
        const std::uint8_t* p = shot.Row(y) + x * 3;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(px(10, 160), (std::array<int, 3>{4, 100, 196})) << "item 5 first: cell 4";
    EXPECT_EQ(px(60, 160), (std::array<int, 3>{40, 100, 160})) << "item 41: row 1, column 0";
    EXPECT_EQ(px(160, 208), (std::array<int, 3>{1, 100, 199})) << "item 2: last of the row";
    EXPECT_EQ(px(10, 220), (std::array<int, 3>{2, 100, 198})) << "item 3 starts the second row";
    EXPECT_EQ(px(60, 220), (std::array<int, 3>{79, 100, 121})) << "item 80";
    EXPECT_EQ(px(110, 220), (std::array<int, 3>{0x28, 0x28, 0x28})) << "the strip colour";
}

// Each of the four failures below adds one message box, and none leaves a screenshot behind.
TEST_F(CaptureTest, ScreenshotFailuresWriteNothing) {
    // No Screenshots folder: an error, and the folder is not made.
    form->akeScreenshot1->Click();
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_NE(driver.boxes[0].text.toStdString().find("Screenshots/screenshot_"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(Work() / "Screenshots"));

    fs::create_directory(Work() / "Screenshots");
    // With items shown, a screenshot needs the icon sheet, which is not in Data here.
    form->ShowItems1->Click();
    // No icon sheet.
    player->variables = {{"_root.colit", "0"}, {"_root.cols.length", "0"}};
    form->akeScreenshot1->Click();
    ASSERT_EQ(driver.boxes.size(), 2u);
    EXPECT_NE(driver.boxes[1].text.toStdString().find("textureSheet.png"), std::string::npos);
    // A held item that is no number, and a failing read.
    player->variables = {{"_root.colit", "x"}, {"_root.cols.length", "0"}};
    form->akeScreenshot1->Click();
    player->variables = {{"_root.colit", "0"}, {"_root.cols.length", "1"}};
    player->failingVariables.insert("_root.cols.0");
    form->akeScreenshot1->Click();
    EXPECT_EQ(driver.boxes.size(), 4u);
    EXPECT_TRUE(Screenshots().empty());
}

// CSpinEdit1 becomes the frames' delay (7, checked below) and CSpinEdit3 the timer interval. The
// titles are the share of three frames done: 1/3, 2/3 and 3/3 shown as 33, 66 and 100. The dialog
// is answered with a name without extension, and the GIF is then found as clip.gif.
TEST_F(CaptureTest, RecordingStopRenderingAndSaving) {
    capture::RecordingSettings(form.get())->CSpinEdit1->setValue(7);
    capture::RecordingSettings(form.get())->CSpinEdit3->setValue(50);
    form->RecordGifAnimation1->Click();
    EXPECT_TRUE(form->RecordGifAnimation1->Checked());
    EXPECT_EQ(form->RecordGifAnimation1->Caption(), "Stop Recording");
    EXPECT_TRUE(form->TimerGif2->isActive());
    EXPECT_EQ(form->TimerGif2->interval(), 50);
    capture::RecordingSettings(form.get())->CSpinEdit3->setValue(90);
    EXPECT_EQ(form->TimerGif2->interval(), 50) << "taken when the recording starts";
    for (int i = 0; i < 3; ++i) form->TimerGif2Timer(form->TimerGif2);
    EXPECT_EQ(CountPngs(ReadFile("Recording.rec")), 3);

    driver.fileAnswers.push_back(QString::fromStdString(PathOf("clip")));
    StopAndWait();
    EXPECT_FALSE(form->RecordGifAnimation1->Checked());
    EXPECT_EQ(form->RecordGifAnimation1->Caption(), "Record Gif Animation");
    EXPECT_FALSE(form->TimerGif2->isActive());
    ASSERT_EQ(driver.fileDialogs.size(), 1u);
    EXPECT_EQ(driver.fileDialogs[0].kind, vcl::FileDialogKind::Save);
    EXPECT_EQ(driver.fileDialogs[0].title, "Save Recording");
    EXPECT_EQ(driver.fileDialogs[0].filter, "GIF Image (*.gif)|*.gif");
    EXPECT_EQ(driver.fileDialogs[0].fileName, "Recording.gif");
    EXPECT_TRUE(driver.boxes.empty());
    EXPECT_EQ(titles.titles, (std::vector<std::string>{"Rendering... 33%", "Rendering... 66%",
                                                       "Rendering... 100%"}));

    const auto gif = imaging::ReadGifFile(PathOf("clip.gif"));
    EXPECT_EQ(gif.width, 200);
    EXPECT_EQ(gif.height, 150);
    ASSERT_EQ(gif.images.size(), 3u);
    EXPECT_EQ(gif.images[2].delay, 7);
    EXPECT_EQ(gif.loops, 0);
    EXPECT_TRUE(RecFileGone());
}

// No file answer is queued, so the save dialog is declined. Afterwards any entry at all in the
// work folder fails the test.
TEST_F(CaptureTest, DecliningTheSaveDialogKeepsNothing) {
    Record(2);
    StopAndWait();
    EXPECT_EQ(driver.fileDialogs.size(), 1u);
    EXPECT_TRUE(RecFileGone());
    for (const auto& e : fs::directory_iterator(Work())) ADD_FAILURE() << e.path();
}

// A large control, 40 frames and CSpinEdit2, which is filled from GifRecCompLev, set to 0 keep the
// worker busy long enough to be cancelled.
TEST_F(CaptureTest, ClosingTheProgressWindowCancels) {
    // A long recording, so the worker is still at its first frames when it is cancelled.
    form->ShockwaveFlash1->resize(800, 600);
    capture::RecordingSettings(form.get())->CSpinEdit2->setValue(0);
    Record(40);
    form->RecordGifAnimation1->Click();
    auto* progress = form->findChild<QDialog*>("TForm9");
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    progress->reject();  // the close box
    ASSERT_TRUE(Until([&] { return !Rendering() && RecFileGone(); }));
    EXPECT_TRUE(driver.fileDialogs.empty()) << "no save dialog";
    EXPECT_TRUE(driver.boxes.empty());
}

// A click during rendering starts no recording and shows one box captioned like the menu item.
// Once the cancelled rendering has ended, one tick again gives one frame.
TEST_F(CaptureTest, ANewRecordingWaitsForTheRendering) {
    form->ShockwaveFlash1->resize(800, 600);
    capture::RecordingSettings(form.get())->CSpinEdit2->setValue(0);
    Record(40);
    form->RecordGifAnimation1->Click();
    ASSERT_TRUE(Rendering());
    form->RecordGifAnimation1->Click();
    EXPECT_FALSE(form->RecordGifAnimation1->Checked()) << "not recording without a frame file";
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].caption, "Record Gif Animation");
    form->findChild<QDialog*>("TForm9")->reject();
    ASSERT_TRUE(Until([&] { return !Rendering() && RecFileGone(); }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // Once it ended, recording works again.
    Record(1);
    EXPECT_TRUE(form->RecordGifAnimation1->Checked());
    EXPECT_EQ(CountPngs(ReadFile("Recording.rec")), 1);
}

// Zero ticks: stopping asks for no file name and explains why instead.
TEST_F(CaptureTest, AnEmptyRecordingSaysSoAndLeavesNoFile) {
    Record(0);
    StopAndWait();
    EXPECT_TRUE(driver.fileDialogs.empty());
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].text, "The recording holds no frame, so no GIF was made.");
}

// The file is opened for both reading and writing so it is not truncated; one byte at offset 40 is
// overwritten, and the block closes the stream before the stop.
TEST_F(CaptureTest, ABrokenFrameFileEndsLikeACancelWithAMessage) {
    Record(2);
    {
        std::fstream f(PathOf("Recording.rec"), std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(40);
        f.put('\x7F');
    }
    StopAndWait();
    EXPECT_TRUE(driver.fileDialogs.empty());
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_NE(driver.boxes[0].text.toStdString().find("could not be rendered"), std::string::npos);
    EXPECT_EQ(driver.boxes[0].flags, vcl::MB_OK | vcl::MB_ICONERROR);
}

// The first name points into a folder that does not exist, so saving fails, a box is shown and the
// dialog is asked again. The second name, with an upper-case extension, is where the two-frame GIF
// is found.
TEST_F(CaptureTest, ANameThatCannotBeWrittenIsAskedAgain) {
    Record(2);
    driver.fileAnswers.push_back(QString::fromStdString(PathOf("missing/clip.gif")));
    driver.fileAnswers.push_back(QString::fromStdString(PathOf("second.GIF")));
    StopAndWait();
    EXPECT_EQ(driver.fileDialogs.size(), 2u);
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_NE(driver.boxes[0].text.toStdString().find("could not be saved"), std::string::npos);
    EXPECT_EQ(imaging::ReadGifFile(PathOf("second.GIF")).images.size(), 2u);
}

// Each close asks through a message box: IDNO keeps the window and the rendering; IDYES closes,
// and the frame file is gone with no save dialog.
TEST_F(CaptureTest, ClosingWhileRenderingAsksFirst) {
    form->ShockwaveFlash1->resize(800, 600);
    capture::RecordingSettings(form.get())->CSpinEdit2->setValue(0);
    Record(40);
    form->RecordGifAnimation1->Click();
    driver.boxAnswers.push_back(vcl::IDNO);
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(Rendering());
    driver.boxAnswers.push_back(vcl::IDYES);
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(RecFileGone());
    EXPECT_TRUE(driver.fileDialogs.empty());
}

// Destroying the window without stopping must still remove the frame file.
TEST_F(CaptureTest, TheWindowGoingAwayEndsARecordingAndItsFile) {
    Record(2);
    form.reset();
    EXPECT_TRUE(RecFileGone());
}

// Stored 12, 42 and 2 come back as 12, 9 and 5 in the three spin edits; SetInterval1 opens this
// same TForm10 as a dialog.
TEST_F(CaptureTest, TheSettingsDialogHoldsTheStoredValues) {
    WriteFile("QVSettings.ini",
              "[Record]\r\nGifRecAnimDelay=12\r\nGifRecCompLev=42\r\nGifRecRecordDelay=2\r\n");
    Request("Loaded");
    TForm10* f = capture::RecordingSettings(form.get());
    EXPECT_EQ(f->CSpinEdit1->value(), 12);
    EXPECT_EQ(f->CSpinEdit2->value(), 9) << "brought into its range";
    EXPECT_EQ(f->CSpinEdit3->value(), 5);
    EXPECT_EQ(f->windowTitle(), "Gif Recording Settings");
    form->SetInterval1->Click();
    ASSERT_EQ(driver.dialogs.size(), 1u);
    EXPECT_EQ(driver.dialogs[0], "TForm10");
}

}  // namespace
