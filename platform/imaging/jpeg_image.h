#pragma once
// JPEG decoding over libjpeg (turbo), as the platform's JPEG graphic class decodes a picture.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/imaging/image.h"

namespace imaging {

// Pictures larger than this on either side are refused before any pixel memory is taken.
inline constexpr int kMaxJpegSide = 16384;

// Decodes a JPEG held in memory. Raises ImageError (with libjpeg's own message) for data that
// is not a JPEG, is truncated or damaged, or is larger than kMaxJpegSide.
RgbImage DecodeJpeg(const std::uint8_t* data, std::size_t size);
RgbImage DecodeJpeg(const std::vector<std::uint8_t>& bytes);

}  // namespace imaging
