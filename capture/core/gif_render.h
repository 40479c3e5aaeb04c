#pragma once
// Rendering a frame file into an animated GIF, as the recording's worker thread does it,
// and the small rules around it.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "capture/core/frame_file.h"

namespace capture {

enum class RenderEnd {
    Written,    // the animation is complete in the output
    Cancelled,  // stopped on request; the output is incomplete
    NoFrames,   // the frame file was empty; nothing was written
};

struct RenderHooks {
    // After each frame: the frame file's position after it, and the file's size.
    std::function<void(std::uint64_t position, std::uint64_t size)> frameDone;
    // Asked after each frame; true stops the rendering.
    std::function<bool()> cancelled;
};

// Reads every frame from the frame file's start and writes the animation to out, each frame
// shown for delay hundredths of a second, looping endlessly; the screen is as large as the
// largest frame. Raises CaptureError or ImagingError when a frame cannot be read or the
// output cannot be written.
RenderEnd RenderAnimation(FrameFile& frames, std::FILE* out, int delay, const RenderHooks& hooks);

// "Rendering... " and the whole percent of position in size.
std::string ProgressCaption(std::uint64_t position, std::uint64_t size);

// The name a chosen GIF is saved under: as chosen when its lower-case form contains ".gif"
// anywhere, else with ".gif" added.
std::string GifSaveName(const std::string& chosen);

// Copies a finished animation to path, written whole. Raises ImagingError.
void SaveFileCopy(std::FILE* from, const std::string& path);

}  // namespace capture
