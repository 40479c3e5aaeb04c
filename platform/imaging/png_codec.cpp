/*
 * Encodes pictures as 8-bit RGB PNG through libpng, and decodes PNG into RGB or RGBA either
 * through libpng or through PngReader's own faster path. libpng reports errors by longjmp. So each
 * stage that calls it runs in a small function with its own setjmp and no destructible locals. The
 * callers hold the libpng structs in RAII holders and turn a false return into an ImagingError
 * with the message the callbacks left in a Context. Bytes move through ByteSink and ByteSource
 * callables. PngReader::Read first tries ReadDirect, which walks the chunks, inflates with
 * libdeflate and unfilters rows itself, and hands anything it does not accept to libpng.
 */
#include "platform/imaging/png_codec.h"

#include <libdeflate.h>
#include <png.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/imaging/whole_file.h"

namespace imaging {

namespace {

// What libpng's callbacks share with us. POD only: libpng leaves by longjmp.
struct Context {
    // Set only when writing; OnWrite calls it.
    const ByteSink* sink = nullptr;
    // Set only when reading; OnRead calls it.
    const ByteSource* source = nullptr;
    // A fixed buffer, so the text survives the longjmp without anything to free. Longer messages
    // are cut at 255 characters.
    char message[256] = {};
};

void SetMessage(Context* c, const char* text) {
    std::snprintf(c->message, sizeof c->message, "%s", text ? text : "");
}

// libpng's error handler must not return. It records the text and jumps back to the setjmp in
// WriteRows, ReadHeader or ReadRows, which then returns false.
void OnError(png_structp png, png_const_charp message) {
    auto* c = static_cast<Context*>(png_get_error_ptr(png));
    SetMessage(c, message);
    png_longjmp(png, 1);
}

// Warnings are dropped, and libpng carries on.
void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp png, png_bytep data, std::size_t size) {
    auto* c = static_cast<Context*>(png_get_io_ptr(png));
    bool failed = false;
    // A C++ exception must not unwind through libpng's C frames, so it is caught here and turned
    // into libpng's own jump.
    try {
        (*c->sink)(data, size);
    } catch (const std::exception& e) {
        SetMessage(c, e.what());
        failed = true;
    } catch (...) {
        SetMessage(c, "the image could not be written");
        failed = true;
    }
    // Outside the handler: the jump must not leave a live exception behind.
    if (failed) png_longjmp(png, 1);
}

void OnFlush(png_structp) {}

void OnRead(png_structp png, png_bytep data, std::size_t size) {
    auto* c = static_cast<Context*>(png_get_io_ptr(png));
    std::size_t got = 0;
    bool failed = false;
    try {
        got = (*c->source)(data, size);
    } catch (const std::exception& e) {
        SetMessage(c, e.what());
        failed = true;
    } catch (...) {
        SetMessage(c, "the image could not be read");
        failed = true;
    }
    if (failed) png_longjmp(png, 1);
    // A short read, such as a truncated file or the end of a MemorySource, becomes a libpng error
    // and then a false return from the stage in progress.
    if (got != size) png_error(png, "unexpected end of the image data");
}

struct WriteStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteStructs() {
        // Destroys both structs; info is passed only once it was created.
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStructs() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// The parts between setjmp and the end of libpng's work hold no object with a destructor.
// row: room for one 24-bit row, where 32-bit rows are converted (several times faster than
// libpng's own byte-order and filler transformations).
bool WriteRows(png_structp png, png_infop info, const ImageView& image, int level, PngFilter filter,
               std::uint8_t* row) {
    // A non-zero return means OnError jumped here, with the message already in the Context.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_compression_level(png, level);
    // Without PngFilter::Up, libpng picks the filters itself.
    if (filter == PngFilter::Up) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    // Bigger IDAT chunks: fewer chunk headers to write and to walk later.
    png_set_compression_buffer_size(png, 1 << 17);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        // The bytes B, G, R, X become R, G, B in the caller's row buffer.
        if (image.layout == PixelLayout::Bgrx32) {
            const std::uint8_t* s = image.Row(y);
            for (int x = 0; x < image.width; ++x) {
                row[3 * x] = s[4 * x + 2];
                row[3 * x + 1] = s[4 * x + 1];
                row[3 * x + 2] = s[4 * x];
            }
            png_write_row(png, row);
        } else {
            // Rgb24 rows already have PNG's byte order and are written as they are.
            png_write_row(png, const_cast<png_bytep>(image.Row(y)));
        }
    }
    png_write_end(png, nullptr);
    return true;
}

enum class Want { Rgb, Rgba };

bool ReadHeader(png_structp png, png_infop info, Want want, png_uint_32* width, png_uint_32* height,
                std::size_t* rowBytes) {
    if (setjmp(png_jmpbuf(png))) return false;
    // Sides beyond kMaxPngSide are refused inside png_read_info, before any pixel memory is sized.
    png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
    png_read_info(png, info);
    // Palettes and low bit depths are expanded, 16-bit samples cut to 8, and grey made RGB. Alpha
    // is then either dropped or added as opaque 0xFF, so every input ends as 3 or 4 bytes per
    // pixel.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    if (want == Want::Rgb)
        png_set_strip_alpha(png);
    else
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Makes the row byte count reflect the transformations above.
    png_read_update_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    *rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool ReadRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

template <class Image>
void Read(const ByteSource& source, Image& out, Want want) {
    const int channels = want == Want::Rgb ? 3 : 4;
    Context c;
    c.source = &source;
    ReadStructs s;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &c, OnError, OnWarning);
    if (!s.png) throw ImagingError("out of memory for the PNG reader");
    s.info = png_create_info_struct(s.png);
    if (!s.info) throw ImagingError("out of memory for the PNG reader");
    png_set_read_fn(s.png, &c, OnRead);
    png_uint_32 w = 0, h = 0;
    std::size_t rowBytes = 0;
    if (!ReadHeader(s.png, s.info, want, &w, &h, &rowBytes))
        throw ImagingError(std::string("not a readable PNG image: ") + c.message);
    // Guards the layout of RgbImage and RgbaImage. For example, a 100-pixel-wide RGBA image must
    // report 400 bytes per row.
    if (rowBytes != static_cast<std::size_t>(w) * channels)
        throw ImagingError("unexpected PNG row layout");
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.pixels.resize(rowBytes * h);
    std::vector<png_bytep> rows(h);
    // libpng writes straight into the output's pixels through these row pointers.
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = out.pixels.data() + rowBytes * y;
    if (!ReadRows(s.png, s.info, rows.data()))
        throw ImagingError(std::string("broken PNG image: ") + c.message);
}

ByteSource FileSource(std::FILE* f) {
    // fread returns fewer bytes at end of file, and OnRead reports that as an error.
    return [f](std::uint8_t* buf, std::size_t size) { return std::fread(buf, 1, size, f); };
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

template <class Image>
Image LoadFile(const std::string& path, Want want) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) throw ImagingError(path + ": " + std::strerror(errno));
    Image img;
    try {
        Read(FileSource(f.get()), img, want);
    } catch (const ImagingError& e) {
        // Adds the path to the message. FileCloser closes the file on every path.
        throw ImagingError(path + ": " + e.what());
    }
    return img;
}

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG stores its integers big-endian.
std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

// The PNG Paeth predictor picks whichever neighbour is nearest to a + b - c. For example, with a =
// 10, b = 20, c = 15: p is 15, the distances are 5, 5 and 0, so c wins.
int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

}  // namespace

// Undoes one PNG filter on an RGB row of n bytes, where prior is the unfiltered row above. Types 0
// to 4 are None, Sub, Up, Average and Paeth. Any other type returns false, so the caller gives up.
bool UnfilterRgbRow(int type, const std::uint8_t* in, const std::uint8_t* prior, std::uint8_t* out,
                    std::size_t n) {
    constexpr std::size_t bpp = 3;
    switch (type) {
        case 0:
            std::memcpy(out, in, n);
            return true;
        case 1:
            for (std::size_t i = 0; i < n; ++i)
                out[i] = static_cast<std::uint8_t>(in[i] + (i >= bpp ? out[i - bpp] : 0));
            return true;
        case 2: {
            // The filter of every recorded frame: sixteen bytes at a time.
            std::size_t i = 0;
#if defined(__SSE2__)
            // Byte-wise addition wraps modulo 256, like the scalar tail. A 2400-byte row takes 150
            // vector steps and leaves no tail.
            for (; i + 16 <= n; i += 16) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi8(a, b));
            }
#endif
            for (; i < n; ++i) out[i] = static_cast<std::uint8_t>(in[i] + prior[i]);
            return true;
        }
        case 3:
            for (std::size_t i = 0; i < n; ++i) {
                const int left = i >= bpp ? out[i - bpp] : 0;
                // Computed in int, so left 200 and prior 100 average to 150 without 8-bit
                // overflow.
                out[i] = static_cast<std::uint8_t>(in[i] + ((left + prior[i]) >> 1));
            }
            return true;
        case 4:
            for (std::size_t i = 0; i < n; ++i) {
                const int left = i >= bpp ? out[i - bpp] : 0;
                const int corner = i >= bpp ? prior[i - bpp] : 0;
                out[i] = static_cast<std::uint8_t>(in[i] + Paeth(left, prior[i], corner));
            }
            return true;
        default:
            return false;
    }
}

void PngReader::FreeDecompressor::operator()(libdeflate_decompressor* d) const {
    libdeflate_free_decompressor(d);
}

// If allocation fails, the decompressor is null, ReadDirect always declines, and every image goes
// through libpng.
PngReader::PngReader() : decompressor_(libdeflate_alloc_decompressor()) {}
PngReader::~PngReader() = default;

void PngReader::Read(const std::uint8_t* data, std::size_t size, RgbImage& out) {
    if (ReadDirect(data, size, out)) {
        // Counts the images decoded by the direct path.
        ++straight_;
        return;
    }
    std::size_t used = 0;
    // When the direct path declined, any partial output it left is overwritten here.
    ReadPng(MemorySource(data, size, &used), out);
}

// Accepts only what libpng accepts too: every chunk's CRC, the header's values, the zlib
// stream with its Adler-32, exactly the rows' bytes and known filter types. Anything else,
// however harmless, is left to libpng.
// libdeflate knows no PNG, so the chunks are walked and the rows unfiltered here. That stays
// because it is far more than 10% faster than a library decoding the whole image: a frame of
// the stand-in movie's recording reads in 0.41 ms against libspng's 2.25 and libpng's 2.49, a
// noisy 800 x 600 frame in 1.7 ms against 7.3 and 7.5 (medians of bench/frame_decode_bench;
// both libraries inflate through zlib).
bool PngReader::ReadDirect(const std::uint8_t* data, std::size_t size, RgbImage& out) {
    if (!decompressor_ || size < 8 || std::memcmp(data, kSignature, 8) != 0) return false;
    std::uint32_t width = 0, height = 0;
    const std::uint8_t* stream = nullptr;  // the zlib stream: one chunk's data, or joined_
    std::size_t streamSize = 0, chunks = 0;
    for (std::size_t at = 8;;) {
        // Less than 12 bytes left means there is no room for a chunk's length, type and CRC. A
        // missing IEND ends up here.
        if (size - at < 12) return false;
        const std::uint32_t length = Be32(data + at);
        // PNG limits chunk lengths to 2^31 - 1, and the second test keeps the chunk and its CRC
        // inside the buffer.
        if (length > 0x7FFFFFFFu || length > size - at - 12) return false;
        const std::uint8_t* type = data + at + 4;
        // The CRC covers the type and the data, not the length.
        if (libdeflate_crc32(0, type, length + 4) != Be32(type + 4 + length)) return false;
        const std::uint8_t* body = type + 4;
        // The first chunk must be an IHDR of 13 bytes.
        if (at == 8) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return false;
            width = Be32(body);
            height = Be32(body + 4);
            // 8-bit RGB, deflate, the standard filters, no interlacing.
            if (width == 0 || height == 0 || width > kMaxPngSide || height > kMaxPngSide ||
                body[8] != 8 || body[9] != 2 || body[10] != 0 || body[11] != 0 || body[12] != 0)
                return false;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // Nothing but data chunks between header and end: they form one stream.
            if (++chunks == 1) {
                stream = body;
                streamSize = length;
            } else {
                // The first chunk is copied only when a second one arrives, so a single-IDAT file
                // inflates in place. joined_ keeps its memory for later calls.
                if (chunks == 2) joined_.assign(stream, stream + streamSize);
                joined_.insert(joined_.end(), body, body + length);
                stream = joined_.data();
                streamSize = joined_.size();
            }
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            // IEND must be empty and end the buffer exactly; trailing bytes send the image to
            // libpng.
            if (length != 0 || at + 12 != size) return false;
            break;
        } else {
            // Any other chunk type, ancillary ones included, sends the image to libpng.
            return false;
        }
        at += 12 + length;
    }
    if (chunks == 0) return false;

    // Each row is one filter-type byte plus its pixels. For example, 800 x 600 gives a stride of
    // 2401 and raw_ of 1,440,600 bytes.
    const std::size_t rowBytes = std::size_t{width} * 3, stride = rowBytes + 1;
    raw_.resize(stride * height);
    // Exactly the rows' bytes, and the stream ends with the last data chunk.
    std::size_t used = 0;
    // With no output-size pointer, libdeflate succeeds only when it fills raw_ exactly. used equal
    // to streamSize means nothing follows the zlib stream.
    if (libdeflate_zlib_decompress_ex(decompressor_.get(), stream, streamSize, raw_.data(),
                                      raw_.size(), &used, nullptr) != LIBDEFLATE_SUCCESS ||
        used != streamSize)
        return false;
    // Serves as the row above the first row, and only ever grows.
    if (zero_.size() < rowBytes) zero_.assign(rowBytes, 0);
    out.Resize(static_cast<int>(width), static_cast<int>(height));
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = raw_.data() + y * stride;
        std::uint8_t* dst = out.pixels.data() + y * rowBytes;
        // The output rows are back to back, so the previous output row is the prior for
        // unfiltering.
        if (!UnfilterRgbRow(row[0], row + 1, y == 0 ? zero_.data() : dst - rowBytes, dst, rowBytes))
            return false;
    }
    return true;
}

void WritePng(const ImageView& image, int level, const ByteSink& sink, PngFilter filter) {
    // Checks run before any libpng struct is created.
    if (image.width <= 0 || image.height <= 0 || !image.data)
        throw ImagingError("an empty picture cannot be written as PNG");
    if (level < 0 || level > 9) throw ImagingError("PNG compression level out of range");
    Context c;
    c.sink = &sink;
    WriteStructs s;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &c, OnError, OnWarning);
    if (!s.png) throw ImagingError("out of memory for the PNG writer");
    s.info = png_create_info_struct(s.png);
    if (!s.info) throw ImagingError("out of memory for the PNG writer");
    png_set_write_fn(s.png, &c, OnWrite, OnFlush);
    // The conversion row is needed only for Bgrx32, so for Rgb24 row.data() may be null and is
    // never used.
    std::vector<std::uint8_t> row(
        image.layout == PixelLayout::Bgrx32 ? static_cast<std::size_t>(image.width) * 3 : 0);
    if (!WriteRows(s.png, s.info, image, level, filter, row.data())) throw ImagingError(c.message);
}

// Appends each block libpng writes to the vector.
std::vector<std::uint8_t> EncodePng(const ImageView& image, int level) {
    std::vector<std::uint8_t> out;
    WritePng(image, level,
             [&out](const std::uint8_t* d, std::size_t n) { out.insert(out.end(), d, d + n); });
    return out;
}

void SavePngFile(const std::string& path, const ImageView& image, int level) {
    WholeFileWriter file(path);
    WritePng(image, level, [&file](const std::uint8_t* d, std::size_t n) { file.Write(d, n); });
    // Commit is reached only when WritePng returned without throwing.
    file.Commit();
}

void ReadPng(const ByteSource& source, RgbImage& out) { Read(source, out, Want::Rgb); }
void ReadPngRgba(const ByteSource& source, RgbaImage& out) { Read(source, out, Want::Rgba); }
RgbaImage LoadPngFileRgba(const std::string& path) { return LoadFile<RgbaImage>(path, Want::Rgba); }
RgbImage LoadPngFile(const std::string& path) { return LoadFile<RgbImage>(path, Want::Rgb); }

// The position lives in *consumed, which must outlive the returned source. It is reset here and
// counts the bytes handed out.
ByteSource MemorySource(const std::uint8_t* data, std::size_t size, std::size_t* consumed) {
    *consumed = 0;
    return [data, size, consumed](std::uint8_t* buf, std::size_t n) {
        // At the end of the data, take is 0, and OnRead turns that into an error.
        const std::size_t take = std::min(n, size - *consumed);
        std::memcpy(buf, data + *consumed, take);
        *consumed += take;
        return take;
    };
}

}  // namespace imaging
