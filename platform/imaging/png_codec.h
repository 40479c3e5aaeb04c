#pragma once
// PNG through libpng: 24-bit RGB pictures written to any byte sink, and single PNG files read
// from a byte source that is left just after the image's IEND chunk.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/image.h"

struct libdeflate_decompressor;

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

// Reads PNGs held whole in memory one after another, keeping its buffers from one to the next.
// 24-bit RGB images of nothing but header, data and end chunks (what WritePng writes) are
// inflated whole by libdeflate, which checks the Adler-32, and their rows unfiltered here: on
// a recording's frames 2.5 to 2.9 times as fast as zlib's inflate was, and 3.7 to 5.4 times
// as fast as libspng or libpng. Any other image, and any such image that is not well formed
// in every part, goes through ReadPng, so the result and the errors are ReadPng's.
class PngReader {
  public:
    PngReader();
    ~PngReader();
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    // The one PNG in data[0, size), signature through IEND, as 8-bit RGB.
    void Read(const std::uint8_t* data, std::size_t size, RgbImage& out);
    // How many images were decoded straight, not through ReadPng.
    std::uint64_t StraightReads() const { return straight_; }

  private:
    bool ReadDirect(const std::uint8_t* data, std::size_t size, RgbImage& out);

    struct FreeDecompressor {
        void operator()(libdeflate_decompressor* d) const;
    };
    std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor_;
    std::vector<std::uint8_t> joined_;  // the data chunks' bytes, when there are several
    std::vector<std::uint8_t> raw_;     // inflated rows, each behind its filter type byte
    std::vector<std::uint8_t> zero_;    // the row above the first
    std::uint64_t straight_ = 0;
};

// One row of 24-bit pixels undone from its PNG filter type; prior is the row above, already
// undone (zeros above the first). False for a filter type PNG does not have.
bool UnfilterRgbRow(int type, const std::uint8_t* in, const std::uint8_t* prior, std::uint8_t* out,
                    std::size_t n);

// A source over bytes in memory; *consumed counts what was taken.
ByteSource MemorySource(const std::uint8_t* data, std::size_t size, std::size_t* consumed);

}  // namespace imaging
