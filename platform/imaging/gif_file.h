#pragma once
// GIF89a through giflib: an animation written frame by frame to a stdio stream, and a GIF
// file read back whole (for checks and comparisons).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/imaging/image.h"

typedef struct GifFileType GifFileType;

namespace imaging {

struct GifColor {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const GifColor&, const GifColor&) = default;
};

// Graphic control disposal methods.
enum GifDisposal : int {
    kDisposeUnspecified = 0,
    kDisposeKeep = 1,        // leave the image in place
    kDisposeBackground = 2,  // clear its rectangle
    kDisposePrevious = 3,
};

// One image of an animation.
struct GifFrameHeader {
    int left = 0, top = 0, width = 0, height = 0;
    const GifColor* palette = nullptr;  // local colour table
    int paletteSize = 0;                // 1..256; written padded to a power of two
    int delay = 0;                      // hundredths of a second, 0..65535
    int transparent = -1;               // palette index shown as transparent, or -1
    int disposal = kDisposeKeep;
};

// The LZW minimum code size giflib gives an image with that many colours.
int GifCodeSize(int paletteSize);

class GifWriter {
  public:
    // Writes the GIF89a header and a logical screen of width x height without a global
    // colour table to file (which the caller keeps open and closes). Raises ImagingError.
    GifWriter(std::FILE* file, int width, int height);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // A NETSCAPE2.0 looping extension (0 = endless); before the first image it belongs to.
    void AddLoop(int loops);
    // A graphic control extension and the image, compressed by giflib itself.
    void AddFrame(const GifFrameHeader& header, const std::uint8_t* indices);
    // The same with data compressed elsewhere: LZW codes of GifCodeSize(paletteSize) as data
    // sub-blocks (each a length byte 1..255 and its bytes), without the closing empty block.
    void AddFrameCompressed(const GifFrameHeader& header, const std::uint8_t* subBlocks,
                            std::size_t size);
    // The trailer; raises ImagingError when anything could not be written.
    void Finish();

  private:
    void PutHeader(const GifFrameHeader& header);
    [[noreturn]] void Fail(const char* what, int code);
    GifFileType* gif_ = nullptr;
    std::FILE* file_ = nullptr;
};

// A GIF read back.
struct GifImage {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    std::vector<GifColor> palette;  // the local table, else the global one
    std::vector<std::uint8_t> indices;
    std::optional<int> delay;  // from its graphic control extension, if it has one
    int disposal = kDisposeUnspecified;
    int transparent = -1;
};

struct GifAnimation {
    std::string signature;  // "GIF87a" or "GIF89a"
    int width = 0, height = 0;
    std::vector<GifColor> globalPalette;
    int backgroundIndex = 0;
    std::optional<int> loops;       // a NETSCAPE2.0 extension's count
    bool loopOnFirstImage = false;  // that extension sits before the first image
    std::vector<GifImage> images;
};

// Raises ImagingError naming the file.
GifAnimation ReadGifFile(const std::string& path);

// What a viewer shows after each image in turn (disposal and transparency applied; the
// background is black), as pictures of the screen's size.
void ComposeGif(const GifAnimation& gif,
                const std::function<void(int index, const RgbImage&)>& each);

}  // namespace imaging
