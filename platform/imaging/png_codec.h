#pragma once
// PNG through libpng: 24-bit RGB pictures written to any byte sink, and single PNG files read
// from a byte source that is left just after the image's IEND chunk.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/imaging/image.h"

namespace imaging {

// Takes encoded bytes; throws to abandon the image.
using ByteSink = std::function<void(const std::uint8_t* data, std::size_t size)>;
// Fills up to size bytes of buf and returns how many it gave; fewer only at the end.
using ByteSource = std::function<std::size_t(std::uint8_t* buf, std::size_t size)>;

// Largest picture the readers accept: what no recording or icon sheet comes near.
inline constexpr int kMaxPngSide = 16384;

// How rows are filtered before deflating. Adaptive tries every filter per row (libpng's
// choice: smallest files for still pictures); Up alone is about twice as fast to write and to
// read and, for frames of a recording, about as small.
enum class PngFilter { Adaptive, Up };

// A 24-bit RGB PNG of the picture, deflated at level (0..9). Raises ImagingError, also for
// whatever the sink throws (with its message).
void WritePng(const ImageView& image, int level, const ByteSink& sink,
              PngFilter filter = PngFilter::Adaptive);
std::vector<std::uint8_t> EncodePng(const ImageView& image, int level);

// Writes the PNG file whole: a new file beside path renamed over it.
void SavePngFile(const std::string& path, const ImageView& image, int level);

// Reads exactly one PNG (signature through IEND) from source as 8-bit RGB; any colour type
// and depth is accepted and alpha is dropped. Raises ImagingError on a malformed, truncated
// or oversized image. out's buffer is reused.
void ReadPng(const ByteSource& source, RgbImage& out);

// The same as straight RGBA (no alpha gives 255).
void ReadPngRgba(const ByteSource& source, RgbaImage& out);
RgbaImage LoadPngFileRgba(const std::string& path);
RgbImage LoadPngFile(const std::string& path);

// A source over bytes in memory; *consumed counts what was taken.
ByteSource MemorySource(const std::uint8_t* data, std::size_t size, std::size_t* consumed);

}  // namespace imaging
