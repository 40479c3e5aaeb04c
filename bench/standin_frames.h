#pragma once
// Frames of the stand-in movie's animation as a recording captures them: the control's
// picture at 800 x 600, one per 33 ms tick of the movie's own timer.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>

#include "platform/flash/movie_player.h"
#include "standin/standin_movie.h"

namespace bench {

// Calls each(i, picture) for count frames; needs a QApplication.
inline void StandInFrames(int count, const std::function<void(int, const QImage&)>& each) {
    std::unique_ptr<flash::MoviePlayer> movie = standin::CreateStandInMovie();
    movie->Load("Data/TovikLoader.tvk", true);
    QImage frame(800, 600, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 34) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        frame.fill(Qt::black);
        QPainter p(&frame);
        movie->Paint(p, frame.rect());
        p.end();
        each(i, frame);
    }
}

}  // namespace bench
