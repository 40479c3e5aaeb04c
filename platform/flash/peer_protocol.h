#pragma once
// Framing of the movie peer's pipe: a header line "KIND LENGTH\n", LENGTH payload bytes
// (any bytes), then a line feed. Toolkit-free, so it is tested without a display.
//
// The decoder checks only the frame: a kind is 1 to 16 lower-case letters, LENGTH is
// decimal digits up to kMaxPayload. Whether a kind means anything is the caller's
// business; the movie peer ignores well-formed messages of kinds it does not know, so
// a newer peer can add kinds without losing the connection.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flash::peer {

// Longer payloads are refused before anything is allocated for them.
inline constexpr std::size_t kMaxPayload = 64u * 1024u * 1024u;
inline constexpr std::size_t kMaxKind = 16;

struct Message {
    std::string kind;
    std::string payload;
    bool operator==(const Message&) const = default;
};

// Whether a kind may appear in a header.
bool ValidKind(std::string_view kind);

// One framed message. kind must be ValidKind.
std::string Encode(std::string_view kind, std::string_view payload);

// Incremental decoder: feed whatever the pipe gave, take complete messages. Once a frame
// is malformed the decoder stays failed and ignores further bytes.
class Decoder {
  public:
    // Appends every message completed by these bytes to out. False once the stream is bad.
    bool Feed(const char* data, std::size_t size, std::deque<Message>& out);
    bool Feed(std::string_view bytes, std::deque<Message>& out) {
        return Feed(bytes.data(), bytes.size(), out);
    }

    bool Failed() const { return failed_; }
    const std::string& Error() const { return error_; }
    // No partial message buffered.
    bool Idle() const { return state_ == State::Header && header_.empty(); }

  private:
    enum class State { Header, Payload, Trailer };
    bool Fail(std::string why);
    bool ParseHeader();

    State state_ = State::Header;
    std::string header_;
    Message current_;
    std::size_t length_ = 0;
    bool failed_ = false;
    std::string error_;
};

// Splits a command line into words: blanks and tabs separate words, double quotes group
// (a backslash in them escapes '"' and '\'), a backslash outside quotes escapes the next
// character. No expansion of any kind. Nullopt (and *error) for an unterminated quote or
// a line with no words.
std::optional<std::vector<std::string>> SplitCommandLine(std::string_view line,
                                                         std::string* error = nullptr);

}  // namespace flash::peer
