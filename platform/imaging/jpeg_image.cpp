#include "platform/imaging/jpeg_image.h"

#include <csetjmp>
#include <cstdio>

extern "C" {
#include <jpeglib.h>
}

namespace imaging {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info) {
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings (a damaged but readable scan) count as errors: a picture is shown whole or not at all.
void OnWarning(j_common_ptr info, int level) {
    if (level < 0) OnError(info);
}

// Everything between setjmp and the end lives in C objects only, so the jump skips no
// destructor; the pixels go into memory owned by the caller.
bool DecodeInto(const std::uint8_t* data, std::size_t size, RgbImage& out, char* message) {
    jpeg_decompress_struct info;
    ErrorManager err;
    info.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnWarning;
    err.message[0] = '\0';
    if (setjmp(err.jump)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxJpegSide ||
        info.image_height > kMaxJpegSide) {
        std::snprintf(message, JMSG_LENGTH_MAX, "picture of %ux%u pixels is too large",
                      info.image_width, info.image_height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const std::size_t stride = static_cast<std::size_t>(info.output_width) * 3;
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.pixels.assign(stride * info.output_height,
                      0);  // sizes checked above: no throw worth fearing
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

RgbImage DecodeJpeg(const std::uint8_t* data, std::size_t size) {
    if (size == 0) throw ImageError("empty picture data");
    RgbImage image;
    char message[JMSG_LENGTH_MAX] = {};
    if (!DecodeInto(data, size, image, message)) throw ImageError(message);
    return image;
}

RgbImage DecodeJpeg(const std::vector<std::uint8_t>& bytes) {
    return DecodeJpeg(bytes.data(), bytes.size());
}

}  // namespace imaging
