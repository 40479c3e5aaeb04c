/*
 * Renders a frame file into an animated GIF in two passes: Scan reads every frame's size, then the
 * frames are read back in order and fed to a GifAnimationEncoder. The hooks report progress and
 * may stop the render after each frame. Small helpers build the progress caption and the save
 * name, and copy a finished animation to its chosen path.
 */
#include "capture/core/gif_render.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "capture/core/gif_encoder.h"
#include "platform/imaging/whole_file.h"

namespace capture {

RenderEnd RenderAnimation(FrameFile& frames, std::FILE* out, int delay, const RenderHooks& hooks) {
    frames.Flush();
    frames.Rewind();
    // The sizes first: the screen must hold the largest frame, and a frame followed by one
    // of another size is cleared before it.
    const std::vector<FrameFile::FrameInfo> info = frames.Scan();
    if (info.empty()) return RenderEnd::NoFrames;
    int width = 0, height = 0;
    for (const auto& f : info) {
        width = std::max(width, f.width);
        height = std::max(height, f.height);
    }
    // The GIF logical screen stores its width and height in 16-bit fields, hence the 65535 limit.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        throw CaptureError(frames.Path() + ": a frame has no usable size");
    GifAnimationEncoder gif(out, width, height, delay);
    imaging::RgbImage frame;
    const std::uint64_t size = frames.Size();
    for (std::size_t i = 0; !frames.AtEnd(); ++i) {
        frames.ReadFrame(frame);
        // The last frame stays until the loop starts over with a whole first frame.
        const bool nextSame = i + 1 >= info.size() || (info[i + 1].width == frame.width &&
                                                       info[i + 1].height == frame.height);
        gif.AddFrame(frame, nextSame);
        // Cancellation is checked only after a frame is added, and it returns before Finish, so
        // the output is left incomplete.
        if (hooks.cancelled && hooks.cancelled()) return RenderEnd::Cancelled;
        if (hooks.frameDone) hooks.frameDone(frames.Position(), size);
    }
    gif.Finish();
    return RenderEnd::Written;
}

std::string ProgressCaption(std::uint64_t position, std::uint64_t size) {
    // Size 0 gives 100 rather than dividing by zero; position 50 of 200 gives 25.
    const std::uint64_t percent = size == 0 ? 100 : position * 100 / size;
    return "Rendering... " + std::to_string(percent) + "%";
}

std::string GifSaveName(const std::string& chosen) {
    std::string lower = chosen;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The test matches anywhere in the name: "Clip.GIF" and "a.gif.txt" stay as chosen, while
    // "clip" becomes "clip.gif".
    return lower.find(".gif") != std::string::npos ? chosen : chosen + ".gif";
}

void SaveFileCopy(std::FILE* from, const std::string& path) {
    // The copy reads from the start, so output still buffered in from must reach the file first.
    if (std::fflush(from) != 0 || std::fseek(from, 0, SEEK_SET) != 0)
        throw imaging::ImagingError(std::string("the rendered animation: ") + std::strerror(errno));
    imaging::WholeFileWriter file(path);
    std::vector<std::uint8_t> buf(1 << 18);
    while (true) {
        const std::size_t n = std::fread(buf.data(), 1, buf.size(), from);
        // A zero count means end of file or a read error; ferror below tells them apart.
        if (n == 0) break;
        file.Write(buf.data(), n);
    }
    if (std::ferror(from))
        throw imaging::ImagingError(std::string("the rendered animation: ") + std::strerror(errno));
    // Commit is reached only when every read succeeded.
    file.Commit();
}

}  // namespace capture
