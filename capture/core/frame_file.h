#pragma once
// The frame file of a recording: complete PNG files back to back, one per captured frame.
// Written by the recording on the main thread, then handed whole to the renderer, which
// reads the frames back in order and deletes the file.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/imaging/image.h"
#include "platform/imaging/png_codec.h"

namespace capture {

class CaptureError : public std::runtime_error {
  public:
    explicit CaptureError(const std::string& message) : std::runtime_error(message) {}
};

class FrameFile {
  public:
    // Creates path, or empties it, for reading and writing, held against every other
    // opener of the same file (so a second recording cannot empty it while a renderer reads
    // it). Raises CaptureError naming the file.
    explicit FrameFile(const std::string& path);
    ~FrameFile();  // closes; the file stays
    FrameFile(const FrameFile&) = delete;
    FrameFile& operator=(const FrameFile&) = delete;

    // Appends the picture as a 24-bit PNG at the deflate level. A failed write cuts the file
    // back to its last whole PNG and raises CaptureError.
    void Append(const imaging::ImageView& frame, int level);

    std::uint64_t Size() const { return size_; }
    // The file's data reaches the disk.
    void Flush();

    // Reading from the start.
    void Rewind();
    std::uint64_t Position() const { return position_; }
    bool AtEnd() const { return position_ >= size_; }
    // The PNG at the position; the position moves just past its IEND chunk. Raises
    // CaptureError on a broken frame.
    void ReadFrame(imaging::RgbImage& out);

    // Where each PNG lies and its size, from the chunk headers alone. Raises CaptureError
    // when the file is not a sequence of whole PNGs.
    struct FrameInfo {
        std::uint64_t offset = 0, length = 0;
        int width = 0, height = 0;
    };
    std::vector<FrameInfo> Scan() const;

    // Closes the file and deletes it by the name it was opened with. Never raises; false
    // when it could not be deleted.
    bool CloseAndDelete();
    const std::string& Path() const { return path_; }

  private:
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* buf, std::size_t size) const;
    bool Have(std::size_t n);
    const std::uint8_t* WholeFrame(std::size_t* length);
    std::size_t Fill(std::uint8_t* buf, std::size_t size);
    [[noreturn]] void Fail(const std::string& what) const;

    std::string path_;  // absolute, so a later change of folder deletes the right file
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    std::vector<std::uint8_t> out_;
    std::vector<std::uint8_t> in_;
    std::uint64_t inOffset_ = 0;  // file offset of in_[0]
    std::size_t inSize_ = 0;
    imaging::PngReader reader_;
};

}  // namespace capture
