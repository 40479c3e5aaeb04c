#pragma once
// The loaded movie's bytes in one private read-write region below 0x11000000, where the
// patcher finds them by walking the process's memory regions.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace flash {

class MovieImage {
  public:
    ~MovieImage();
    MovieImage(const MovieImage&) = delete;
    MovieImage& operator=(const MovieImage&) = delete;

    // FWS kept as is; CWS inflated from byte 8 and given the FWS signature.
    // Null when the bytes are no movie (too short, unknown signature, bad deflate data).
    static std::unique_ptr<MovieImage> FromBytes(const std::vector<std::uint8_t>& file,
                                                 std::string* error = nullptr);
    // Null when the file is missing or unreadable.
    static std::unique_ptr<MovieImage> FromFile(const std::string& path,
                                                std::string* error = nullptr);

    std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }  // the movie's bytes
    std::size_t MappedSize() const { return mapped_; }

    static constexpr std::uintptr_t kAddressLimit = 0x11000000;

  private:
    MovieImage(std::uint8_t* data, std::size_t size, std::size_t mapped)
        : data_(data), size_(size), mapped_(mapped) {}
    std::uint8_t* data_;
    std::size_t size_;
    std::size_t mapped_;
};

}  // namespace flash
