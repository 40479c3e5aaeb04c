#pragma once
// A hard recording: 800 x 600 gradients with a bit of noise in each channel and a square moving
// across, about 0.4 MB each as a frame-file PNG at level 3.

#include <cstdint>

#include "platform/imaging/image.h"

namespace bench {

// Frame t (0, 1, ...) into img; seed carries the noise on from one frame to the next.
inline void NoisyFrame(int t, unsigned& seed, imaging::RgbImage& img) {
    img.Resize(800, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            std::uint8_t* p = img.Row(y) + 3 * x;
            seed = seed * 1103515245u + 12345u;
            const unsigned r = seed >> 8;
            const bool square = x >= 4 * t && x < 4 * t + 120 && y >= 200 && y < 320;
            p[0] = static_cast<std::uint8_t>((x + t) * 255 / 899 + (r & 1));
            p[1] = static_cast<std::uint8_t>(square ? 230 + ((r >> 8) & 1)
                                                    : y * 255 / 599 + ((r >> 8) & 1));
            p[2] = static_cast<std::uint8_t>((x + y) / 6 + ((r >> 16) & 1));
        }
}

}  // namespace bench
