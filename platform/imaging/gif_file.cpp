/*
 * Writes GIF89a animations to a stdio stream through giflib, and reads GIF files back whole so
 * they can be replayed as a viewer would. A GifWriter is used in order: the constructor writes the
 * header and screen, AddLoop is optional, and AddFrame or AddFrameCompressed is called once per
 * image, each going through PutHeader for the control extension and descriptor. Finish then writes
 * the trailer. giflib failures become ImagingError, mostly through Fail. ReadGifFile fills a
 * GifAnimation, and ComposeGif turns it into one screen-sized RGB picture per image.
 */
#include "platform/imaging/gif_file.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace imaging {

namespace {

// giflib's output callback. It takes the stream from the UserData that EGifOpen stored and returns
// the byte count fwrite actually wrote, so giflib sees a short write.
int WriteOut(GifFileType* gif, const GifByteType* data, int size) {
    auto* file = static_cast<std::FILE*>(gif->UserData);
    return static_cast<int>(std::fwrite(data, 1, static_cast<std::size_t>(size), file));
}

struct MapDeleter {
    void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};

std::unique_ptr<ColorMapObject, MapDeleter> MakeMap(const GifColor* palette, int size) {
    // Tables are padded to a power of two. A size of 1 or 2 gives a 2-entry table, 3 gives 4
    // entries, and 5 gives 8. Entries beyond size are black.
    const int bits = GifCodeSize(size) == 2 && size <= 2 ? 1 : GifCodeSize(size);
    std::unique_ptr<ColorMapObject, MapDeleter> map(GifMakeMapObject(1 << bits, nullptr));
    if (!map) throw ImagingError("out of memory for a GIF colour table");
    for (int i = 0; i < (1 << bits); ++i) {
        const GifColor c = i < size ? palette[i] : GifColor{};
        map->Colors[i] = {c.r, c.g, c.b};
    }
    return map;
}

// Falls back to the bare code when giflib has no text for it.
std::string ErrorText(int code) {
    const char* s = GifErrorString(code);
    return s ? s : "GIF error " + std::to_string(code);
}

}  // namespace

// This is the smallest bits with 2^bits >= paletteSize, but never below 2. For example, 256 gives
// 8, 5 gives 3, and 2 gives 2.
int GifCodeSize(int paletteSize) {
    int bits = 1;
    while ((1 << bits) < paletteSize) ++bits;
    return std::max(2, bits);
}

GifWriter::GifWriter(std::FILE* file, int width, int height) : file_(file) {
    // GIF stores screen sizes in 16 bits.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        throw ImagingError("GIF screen size out of range");
    int error = 0;
    gif_ = EGifOpen(file, WriteOut, &error);
    if (!gif_) throw ImagingError("cannot start the GIF: " + ErrorText(error));
    // Forces the GIF89a signature, which the graphic control and application extensions need.
    EGifSetGifVersion(gif_, true);
    // Colour resolution 8, background index 0 and no global table, so each frame carries its own
    // local table.
    if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) == GIF_ERROR)
        Fail("cannot write the GIF screen", gif_->Error);
}

GifWriter::~GifWriter() {
    // gif_ is null once Finish has run, so the file is closed only here when Finish was never
    // reached; the close result is ignored.
    if (gif_) {
        int error = 0;
        EGifCloseFile(gif_, &error);
    }
}

void GifWriter::Fail(const char* what, int code) {
    throw ImagingError(std::string(what) + ": " + ErrorText(code));
}

void GifWriter::AddLoop(int loops) {
    static const char app[] = "NETSCAPE2.0";
    // The loop count goes out as a little-endian 16-bit value after the sub-block id 1. For
    // example, 300 becomes the bytes 1, 44, 1.
    const GifByteType sub[3] = {1, static_cast<GifByteType>(loops & 0xFF),
                                static_cast<GifByteType>((loops >> 8) & 0xFF)};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 11, app) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 3, sub) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_) == GIF_ERROR)
        Fail("cannot write the GIF loop extension", gif_->Error);
}

void GifWriter::PutHeader(const GifFrameHeader& h) {
    // The rectangle must fit the 16-bit coordinate space. Any negative transparent index means
    // none.
    if (h.width <= 0 || h.height <= 0 || h.left < 0 || h.top < 0 || h.left + h.width > 65535 ||
        h.top + h.height > 65535)
        throw ImagingError("GIF image rectangle out of range");
    if (h.paletteSize < 1 || h.paletteSize > 256 || !h.palette)
        throw ImagingError("GIF colour table size out of range");
    if (h.transparent >= h.paletteSize) throw ImagingError("GIF transparent index out of range");
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = h.disposal;
    gcb.UserInputFlag = false;
    // Out-of-range delays are clamped rather than refused: 70000 becomes 65535, and -5 becomes 0.
    gcb.DelayTime = std::clamp(h.delay, 0, 65535);
    gcb.TransparentColor = h.transparent < 0 ? NO_TRANSPARENT_COLOR : h.transparent;
    GifByteType ext[4];
    const std::size_t n = EGifGCBToExtension(&gcb, ext);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) == GIF_ERROR)
        Fail("cannot write a GIF frame's control extension", gif_->Error);
    // The map is freed by MapDeleter when PutHeader returns.
    const auto map = MakeMap(h.palette, h.paletteSize);
    if (EGifPutImageDesc(gif_, h.left, h.top, h.width, h.height, false, map.get()) == GIF_ERROR)
        Fail("cannot write a GIF image descriptor", gif_->Error);
}

void GifWriter::AddFrame(const GifFrameHeader& h, const std::uint8_t* indices) {
    PutHeader(h);
    for (int y = 0; y < h.height; ++y) {
        // indices holds height rows of width bytes back to back. The const_cast is only for
        // giflib's non-const signature.
        auto* row = const_cast<GifPixelType*>(indices + static_cast<std::size_t>(y) * h.width);
        if (EGifPutLine(gif_, row, h.width) == GIF_ERROR)
            Fail("cannot write a GIF image", gif_->Error);
    }
}

void GifWriter::AddFrameCompressed(const GifFrameHeader& h, const std::uint8_t* blocks,
                                   std::size_t size) {
    PutHeader(h);
    // giflib wrote the code size; the data blocks go out as they are.
    std::size_t at = 0;
    bool first = true;
    while (at < size) {
        const std::size_t len = blocks[at];
        // Each sub-block must fit the buffer and be non-empty, because the empty closing block is
        // written last by EGifPutCodeNext(nullptr). For example, blocks 3,a,b,c,2,d,e with size 7
        // are walked at 0, then 4, then end at 7.
        if (len == 0 || at + 1 + len > size) throw ImagingError("malformed GIF data blocks");
        const int rc = first ? EGifPutCode(gif_, GifCodeSize(h.paletteSize), blocks + at)
                             : EGifPutCodeNext(gif_, blocks + at);
        if (rc == GIF_ERROR) Fail("cannot write a GIF image", gif_->Error);
        first = false;
        at += 1 + len;
    }
    if (EGifPutCodeNext(gif_, nullptr) == GIF_ERROR) Fail("cannot write a GIF image", gif_->Error);
}

void GifWriter::Finish() {
    int error = 0;
    GifFileType* gif = gif_;
    // gif_ is cleared before closing, so the destructor will not close a second time even when
    // this close fails and throws.
    gif_ = nullptr;
    if (EGifCloseFile(gif, &error) == GIF_ERROR) Fail("cannot finish the GIF", error);
    // stdio may still hold buffered bytes, so a write error can only show after the flush.
    if (std::fflush(file_) != 0 || std::ferror(file_))
        throw ImagingError("cannot write the GIF: " + std::string(std::strerror(errno)));
}

GifAnimation ReadGifFile(const std::string& path) {
    GifAnimation out;
    {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) throw ImagingError(path + ": " + std::strerror(errno));
        // The first six bytes are read separately and kept even if fewer were read.
        char sig[6] = {};
        const std::size_t got = std::fread(sig, 1, sizeof sig, f);
        std::fclose(f);
        out.signature.assign(sig, got);
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) throw ImagingError(path + ": " + ErrorText(error));
    // Closes the giflib handle on every path, including the throws below.
    struct Closer {
        GifFileType* g;
        ~Closer() {
            int e = 0;
            DGifCloseFile(g, &e);
        }
    } closer{gif};
    if (DGifSlurp(gif) == GIF_ERROR) throw ImagingError(path + ": " + ErrorText(gif->Error));
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    out.backgroundIndex = gif->SBackGroundColor;
    auto palette = [](const ColorMapObject* m) {
        std::vector<GifColor> p;
        if (m)
            for (int i = 0; i < m->ColorCount; ++i)
                p.push_back({m->Colors[i].Red, m->Colors[i].Green, m->Colors[i].Blue});
        return p;
    };
    out.globalPalette = palette(gif->SColorMap);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& s = gif->SavedImages[i];
        GifImage img;
        img.left = s.ImageDesc.Left;
        img.top = s.ImageDesc.Top;
        img.width = s.ImageDesc.Width;
        img.height = s.ImageDesc.Height;
        img.interlaced = s.ImageDesc.Interlace;
        // An image without a local table gets a copy of the global one.
        img.palette = s.ImageDesc.ColorMap ? palette(s.ImageDesc.ColorMap) : out.globalPalette;
        // After DGifSlurp, RasterBits holds width * height indices.
        img.indices.assign(s.RasterBits,
                           s.RasterBits + static_cast<std::size_t>(img.width) * img.height);
        GraphicsControlBlock gcb{};
        // Without a graphic control extension, delay stays empty, disposal stays unspecified and
        // transparent stays -1.
        if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
            img.delay = gcb.DelayTime;
            img.disposal = gcb.DisposalMode;
            img.transparent = gcb.TransparentColor;
        }
        // Looks for the NETSCAPE2.0 application block followed by a continuation sub-block that
        // starts with 1. Only the first one found is kept, because a count of 0 still engages the
        // optional.
        for (int k = 0; k + 1 < s.ExtensionBlockCount; ++k) {
            const ExtensionBlock& e = s.ExtensionBlocks[k];
            const ExtensionBlock& next = s.ExtensionBlocks[k + 1];
            if (e.Function == APPLICATION_EXT_FUNC_CODE && e.ByteCount == 11 &&
                std::memcmp(e.Bytes, "NETSCAPE2.0", 11) == 0 &&
                next.Function == CONTINUE_EXT_FUNC_CODE && next.ByteCount >= 3 &&
                next.Bytes[0] == 1 && !out.loops) {
                out.loops = next.Bytes[1] | (next.Bytes[2] << 8);
                out.loopOnFirstImage = i == 0;
            }
        }
        out.images.push_back(std::move(img));
    }
    return out;
}

void ComposeGif(const GifAnimation& gif,
                const std::function<void(int index, const RgbImage&)>& each) {
    // The canvas starts zero-filled, that is, black.
    RgbImage canvas(gif.width, gif.height);
    RgbImage saved;
    const GifImage* previous = nullptr;
    // Intersects an image with the screen. When they do not overlap, x1 <= x0 or y1 <= y0, and the
    // loops below do nothing.
    auto clip = [&](const GifImage& img, int& x0, int& y0, int& x1, int& y1) {
        x0 = std::max(0, img.left);
        y0 = std::max(0, img.top);
        x1 = std::min(gif.width, img.left + img.width);
        y1 = std::min(gif.height, img.top + img.height);
    };
    for (std::size_t i = 0; i < gif.images.size(); ++i) {
        const GifImage& img = gif.images[i];
        // The previous image's disposal is applied before the current one is drawn, so each
        // callback sees the image still in place.
        if (previous) {
            int x0, y0, x1, y1;
            clip(*previous, x0, y0, x1, y1);
            if (previous->disposal == kDisposeBackground) {
                // Clears to black, not to the background index's colour.
                for (int y = y0; y < y1; ++y)
                    std::fill(canvas.Row(y) + x0 * 3, canvas.Row(y) + x1 * 3, 0);
            } else if (previous->disposal == kDisposePrevious && !saved.pixels.empty()) {
                canvas = saved;
            }
        }
        // Snapshots the canvas before drawing, so the next iteration can restore it.
        if (img.disposal == kDisposePrevious) saved = canvas;
        int x0, y0, x1, y1;
        clip(img, x0, y0, x1, y1);
        for (int y = y0; y < y1; ++y) {
            // Screen coordinates are shifted back into the image's own rows and columns by top and
            // left.
            const std::uint8_t* src =
                img.indices.data() + static_cast<std::size_t>(y - img.top) * img.width;
            std::uint8_t* dst = canvas.Row(y);
            for (int x = x0; x < x1; ++x) {
                const int k = src[x - img.left];
                if (k == img.transparent) continue;
                // An index past the palette draws black.
                const GifColor c =
                    k < static_cast<int>(img.palette.size()) ? img.palette[k] : GifColor{};
                dst[x * 3] = c.r;
                dst[x * 3 + 1] = c.g;
                dst[x * 3 + 2] = c.b;
            }
        }
        each(static_cast<int>(i), canvas);
        // Points into gif.images, which stays put while gif is borrowed for this call.
        previous = &img;
    }
}

}  // namespace imaging
