#pragma once
// Writing a file whole: a new file beside the target, renamed over it once complete, so a
// failure leaves the old file (or none) as it was.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace imaging {

class WholeFileWriter {
  public:
    // Raises ImagingError when the new file cannot be made beside path.
    explicit WholeFileWriter(const std::string& path);
    ~WholeFileWriter();  // an uncommitted file is removed
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    void Write(const std::uint8_t* data, std::size_t size);  // raises ImagingError
    // Flushes to disk and renames over the target; raises ImagingError.
    void Commit();
    std::FILE* File() const { return file_; }

  private:
    [[noreturn]] void Fail(const std::string& what);
    std::string path_;
    std::string temp_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

}  // namespace imaging
