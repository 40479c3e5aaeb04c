#pragma once
// Where a Flash player puts the movie's stage in its control, for each scale mode, as the
// player itself does it: the movie draws in stage coordinates and never sees the control.

#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace flash {

// The control's ScaleMode values.
enum ScaleModes { kShowAll = 0, kNoBorder = 1, kExactFit = 2, kNoScale = 3 };

// The stage of a size (the movie's own, 800 x 600 for the loader) into the area, centred:
// show all scales it whole into the area, no border fills the area and lets the rest go,
// exact fit stretches it to the area, no scale keeps it at its size. An unknown mode shows
// all, the control's default.
QTransform StageTransform(int scaleMode, const QSizeF& stage, const QRectF& area);

}  // namespace flash
