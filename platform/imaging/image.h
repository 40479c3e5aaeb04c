#pragma once
// Plain pictures in memory, as the imaging wrappers take and give them.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace imaging {

// A file that is not a well-formed image, or one that cannot be read or written.
class ImagingError : public std::runtime_error {
  public:
    explicit ImagingError(const std::string& message) : std::runtime_error(message) {}
};
using ImageError = ImagingError;

// How the pixels of a view lie in memory.
enum class PixelLayout {
    Rgb24,   // red, green, blue bytes
    Bgrx32,  // blue, green, red, unused: a 32-bit 0xXXRRGGBB word on a little-endian machine
};

// Pixels someone else owns.
struct ImageView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;  // bytes from one row to the next
    PixelLayout layout = PixelLayout::Rgb24;

    const std::uint8_t* Row(int y) const { return data + y * stride; }
};

// 8-bit red, green and blue, rows back to back.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3

    RgbImage() = default;
    RgbImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 3) {}
    void Resize(int w, int h) {
        width = w;
        height = h;
        pixels.resize(static_cast<std::size_t>(w) * h * 3);
    }
    std::uint8_t* Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width * 3; }
    const std::uint8_t* Row(int y) const {
        return pixels.data() + static_cast<std::size_t>(y) * width * 3;
    }
    ImageView View() const { return {pixels.data(), width, height, width * 3, PixelLayout::Rgb24}; }
};

// 8-bit red, green, blue and alpha (not premultiplied), rows back to back.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4
};

}  // namespace imaging
