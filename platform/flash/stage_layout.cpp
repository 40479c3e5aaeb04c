/*
 * Works out the affine map that places a stage of the given size inside an area for each scale
 * mode, keeping the scaled stage centred in the area.
 */
#include "platform/flash/stage_layout.h"

#include <algorithm>

namespace flash {

QTransform StageTransform(int scaleMode, const QSizeF& stage, const QRectF& area) {
    if (stage.isEmpty() || area.isEmpty()) return {};
    const double fx = area.width() / stage.width();
    const double fy = area.height() / stage.height();
    // Show all takes the smaller factor. For an 800 x 600 stage in a 1000 x 600 area, fx is 1.25
    // and fy is 1, so s is 1 and dx is left + 100.
    double sx = std::min(fx, fy), sy = sx;
    switch (scaleMode) {
        case kNoBorder:
            sx = sy = std::max(fx, fy);
            break;
        case kExactFit:
            sx = fx;
            sy = fy;
            break;
        case kNoScale:
            sx = sy = 1;
            break;
        default:
            break;
    }
    const double dx = area.left() + (area.width() - stage.width() * sx) / 2;
    const double dy = area.top() + (area.height() - stage.height() * sy) / 2;
    return QTransform(sx, 0, 0, sy, dx, dy);
}

}  // namespace flash
