#include "platform/imaging/png_codec.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/imaging/whole_file.h"

namespace imaging {

namespace {

// What libpng's callbacks share with us. POD only: libpng leaves by longjmp.
struct Context {
    const ByteSink* sink = nullptr;
    const ByteSource* source = nullptr;
    char message[256] = {};
};

void SetMessage(Context* c, const char* text) {
    std::snprintf(c->message, sizeof c->message, "%s", text ? text : "");
}

void OnError(png_structp png, png_const_charp message) {
    auto* c = static_cast<Context*>(png_get_error_ptr(png));
    SetMessage(c, message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp png, png_bytep data, std::size_t size) {
    auto* c = static_cast<Context*>(png_get_io_ptr(png));
    bool failed = false;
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
    if (got != size) png_error(png, "unexpected end of the image data");
}

struct WriteStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteStructs() {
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
bool WriteRows(png_structp png, png_infop info, const ImageView& image, int level,
               PngFilter filter, std::uint8_t* row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_compression_level(png, level);
    if (filter == PngFilter::Up) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    // Bigger IDAT chunks: fewer chunk headers to write and to walk later.
    png_set_compression_buffer_size(png, 1 << 17);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        if (image.layout == PixelLayout::Bgrx32) {
            const std::uint8_t* s = image.Row(y);
            for (int x = 0; x < image.width; ++x) {
                row[3 * x] = s[4 * x + 2];
                row[3 * x + 1] = s[4 * x + 1];
                row[3 * x + 2] = s[4 * x];
            }
            png_write_row(png, row);
        } else {
            png_write_row(png, const_cast<png_bytep>(image.Row(y)));
        }
    }
    png_write_end(png, nullptr);
    return true;
}

enum class Want { Rgb, Rgba };

bool ReadHeader(png_structp png, png_infop info, Want want, png_uint_32* width,
                png_uint_32* height, std::size_t* rowBytes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    if (want == Want::Rgb)
        png_set_strip_alpha(png);
    else
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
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
    if (rowBytes != static_cast<std::size_t>(w) * channels)
        throw ImagingError("unexpected PNG row layout");
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.pixels.resize(rowBytes * h);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = out.pixels.data() + rowBytes * y;
    if (!ReadRows(s.png, s.info, rows.data()))
        throw ImagingError(std::string("broken PNG image: ") + c.message);
}

ByteSource FileSource(std::FILE* f) {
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
        throw ImagingError(path + ": " + e.what());
    }
    return img;
}

}  // namespace

void WritePng(const ImageView& image, int level, const ByteSink& sink, PngFilter filter) {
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
    std::vector<std::uint8_t> row(
        image.layout == PixelLayout::Bgrx32 ? static_cast<std::size_t>(image.width) * 3 : 0);
    if (!WriteRows(s.png, s.info, image, level, filter, row.data()))
        throw ImagingError(c.message);
}

std::vector<std::uint8_t> EncodePng(const ImageView& image, int level) {
    std::vector<std::uint8_t> out;
    WritePng(image, level,
             [&out](const std::uint8_t* d, std::size_t n) { out.insert(out.end(), d, d + n); });
    return out;
}

void SavePngFile(const std::string& path, const ImageView& image, int level) {
    WholeFileWriter file(path);
    WritePng(image, level, [&file](const std::uint8_t* d, std::size_t n) { file.Write(d, n); });
    file.Commit();
}

void ReadPng(const ByteSource& source, RgbImage& out) { Read(source, out, Want::Rgb); }
void ReadPngRgba(const ByteSource& source, RgbaImage& out) { Read(source, out, Want::Rgba); }
RgbaImage LoadPngFileRgba(const std::string& path) { return LoadFile<RgbaImage>(path, Want::Rgba); }
RgbImage LoadPngFile(const std::string& path) { return LoadFile<RgbImage>(path, Want::Rgb); }

ByteSource MemorySource(const std::uint8_t* data, std::size_t size, std::size_t* consumed) {
    *consumed = 0;
    return [data, size, consumed](std::uint8_t* buf, std::size_t n) {
        const std::size_t take = std::min(n, size - *consumed);
        std::memcpy(buf, data + *consumed, take);
        *consumed += take;
        return take;
    };
}

}  // namespace imaging
