#pragma once
// The Flash control's pictures as the imaging code reads them.

#include <QImage>

#include "platform/imaging/image.h"

namespace capture {

// img must be QImage::Format_RGB32, as the control's pictures are: 0xffRRGGBB words, which
// are blue, green, red, unused in memory on this little-endian machine. The view reads img's
// pixels, so img must outlive it.
inline imaging::ImageView ViewOf(const QImage& img) {
    return {img.constBits(), img.width(), img.height(), img.bytesPerLine(),
            imaging::PixelLayout::Bgrx32};
}

}  // namespace capture
