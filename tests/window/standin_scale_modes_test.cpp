// The stand-in movie in the host's window modes: at every window size, with Vector Resize on
// or off, the texts the host shows at a run's start (the banner and the status line) are drawn
// whole inside the control, at the scale the window gives the movie.

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/movie_bridge.h"
#include "shell/main_window.h"
#include "standin/standin_movie.h"
#include "support/recording_driver.h"
#include "support/standin_movie_file.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvane;

// The two texts the host shows at a run's start, where and as it sends them.
struct HostText {
    const char* name;
    int x, y, size;
    const char* text;
    int color;
};
const HostText kTexts[] = {
    {"banner", 450, 400, 20, "Quorvane 0.9", 16777215},
    {"status line", 30, 430, 15, "Seed: 4242; Cheats: ON; ", 10551200},
};

struct SizeCase {
    const char* name;
    bool vectorResize;
    int width, height;  // the control's
};

// A pixel of the text's colour, or nearly (the edges of its strokes are blends).
bool Near(QRgb pixel, int rgb) {
    const QColor want((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    return std::abs(qRed(pixel) - want.red()) < 48 && std::abs(qGreen(pixel) - want.green()) < 48 &&
           std::abs(qBlue(pixel) - want.blue()) < 48;
}

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class StandInScaleModes : public ::testing::TestWithParam<SizeCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const std::string movie = (fs::path(dir.path().toStdString()) / "TovikLoader.tvk").string();
        ASSERT_TRUE(window_support::WriteStandInMovie(movie));
        oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        form = std::make_unique<TForm1>(nullptr, standin::CreateStandInMovie());
        form->show();
        form->ShockwaveFlash1->SetMovie(QString::fromStdString(movie));
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->ShockwaveFlash1->FrameNum() == 1; }, 10000));
    }
    void TearDown() override {
        form.reset();
        QDir::setCurrent(oldDir);
    }

    // The control at this size, as the user's resize leaves it.
    void ResizeControl(int width, int height) {
        const QSize extra = form->size() - form->ShockwaveFlash1->size();
        form->resize(width + extra.width(), height + extra.height());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return form->ShockwaveFlash1->size() == QSize(width, height); }, 10000))
            << "the control is " << form->ShockwaveFlash1->width() << " x "
            << form->ShockwaveFlash1->height();
    }

    void Show(const HostText& t, const char* text) {
        form->ShockwaveFlash1->CallFunction(
            CallText("displayTextInfo", {NumberValue(t.x), NumberValue(t.y), NumberValue(t.size),
                                         StringValue(text), NumberValue(t.color)}));
    }

    // Where the text is drawn: the pixels of its colour that change when it is taken away (the
    // picture does not move meanwhile: no event is handled; the list of calls changes, in
    // colours of its own). Null when it is not drawn at all. The text is put back afterwards.
    QRect Drawn(const HostText& t) {
        const QImage with = form->ShockwaveFlash1->Grab().copy();
        Show(t, "");
        const QImage without = form->ShockwaveFlash1->Grab();
        Show(t, t.text);
        QRect box;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y) && Near(with.pixel(x, y), t.color))
                    box |= QRect(x, y, 1, 1);
        return box;
    }

    QTemporaryDir dir;
    QString oldDir;
    RecordingDriver driver;
    std::unique_ptr<TForm1> form;
};

TEST_P(StandInScaleModes, TheBannerAndTheStatusLineAreWholeInTheControl) {
    const SizeCase& c = GetParam();
    // Where each text is at the design size: the picture the window scales.
    ResizeControl(800, 600);
    for (const HostText& t : kTexts) Show(t, t.text);
    std::vector<QRect> design;
    for (const HostText& t : kTexts) {
        design.push_back(Drawn(t));
        ASSERT_TRUE(QRect(1, 1, 798, 598).contains(design.back())) << t.name << " at 800 x 600";
    }

    if (c.vectorResize) form->VectorResize1->Click();
    ResizeControl(c.width, c.height);
    ASSERT_EQ(form->ShockwaveFlash1->ScaleMode(), c.vectorResize ? 3 : 0);

    // The movie keeps its shape: scaled by the smaller factor, centred.
    const double k = std::min(c.width / 800.0, c.height / 600.0);
    const QPointF offset((c.width - 800 * k) / 2, (c.height - 600 * k) / 2);
    for (std::size_t i = 0; i < std::size(kTexts); ++i) {
        const HostText& t = kTexts[i];
        const QRect box = Drawn(t);
        ASSERT_FALSE(box.isNull()) << t.name << " is not drawn";
        EXPECT_TRUE(QRect(1, 1, c.width - 2, c.height - 2).contains(box))
            << t.name << " is cut at the control's edge: " << box.x() << "," << box.y() << " "
            << box.width() << " x " << box.height();
        const QRectF want(design[i].x() * k + offset.x(), design[i].y() * k + offset.y(),
                          design[i].width() * k, design[i].height() * k);
        const double slack = 4 + 0.08 * want.width();
        EXPECT_NEAR(box.x(), want.x(), slack) << t.name;
        EXPECT_NEAR(box.y(), want.y(), 4 + 0.08 * want.height()) << t.name;
        EXPECT_NEAR(box.width(), want.width(), slack) << t.name;
        EXPECT_NEAR(box.height(), want.height(), 4 + 0.15 * want.height()) << t.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, StandInScaleModes,
                         ::testing::Values(SizeCase{"DesignSize", false, 800, 600},
                                           SizeCase{"Larger", false, 1035, 782},
                                           SizeCase{"VectorResizeDesignSize", true, 800, 600},
                                           SizeCase{"VectorResizeLarger", true, 1035, 782},
                                           SizeCase{"VectorResizeLargerStill", true, 1200, 912},
                                           SizeCase{"VectorResizeFullScreen", true, 1280, 1024},
                                           SizeCase{"VectorResizeWide", true, 1600, 700},
                                           SizeCase{"VectorResizeSmaller", true, 400, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
