#pragma once
// How close a picture is to another of the same size: the PSNR over every byte, 99 for
// equal pictures.

#include <cmath>

#include "platform/imaging/image.h"

inline double Psnr(const imaging::RgbImage& a, const imaging::RgbImage& b) {
    double se = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const double d = double(a.pixels[i]) - b.pixels[i];
        se += d * d;
    }
    if (se == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 * a.pixels.size() / se);
}
