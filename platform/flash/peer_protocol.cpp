/*
 * Frames the movie peer's pipe messages and splits the peer's command line into words. Encode
 * writes one frame, and Decoder::Feed reads frames back as a three-state machine (Header, Payload,
 * Trailer) over whatever bytes arrive. A frame may therefore be split across any number of calls,
 * and one call may complete several frames. ParseHeader checks a finished header line and sets the
 * expected length. Every malformed frame goes through Fail, which leaves the decoder failed for
 * good. SplitCommandLine stands apart from the framing.
 */
#include "platform/flash/peer_protocol.h"

#include <algorithm>
#include <cstring>

namespace flash::peer {

namespace {

// Kind, blank, at most this many digits: anything longer is no header.
constexpr std::size_t kMaxDigits = 20;
// 16 + 1 + 20 = 37 bytes: a header line that passes this fails before its line feed comes, so a
// peer cannot make the host buffer an endless header.
constexpr std::size_t kMaxHeader = kMaxKind + 1 + kMaxDigits;

// Grow the payload with the data instead of trusting the header for a big allocation.
constexpr std::size_t kReserveChunk = 1u << 20;

// Copies at most the first 40 bytes for an error text; a byte outside 0x20..0x7e becomes \x and
// two lower-case hex digits, so a tab shows as \x09.
std::string Printable(std::string_view s) {
    std::string out;
    for (char c : s.substr(0, 40)) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f) {
            out += c;
        } else {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

}  // namespace

bool ValidKind(std::string_view kind) {
    return !kind.empty() && kind.size() <= kMaxKind &&
           std::all_of(kind.begin(), kind.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// For kind "ok" and payload "hi" this gives "ok 2\nhi\n"; an empty payload gives "ok 0\n\n". The
// kind is not checked here.
std::string Encode(std::string_view kind, std::string_view payload) {
    std::string out;
    const std::string length = std::to_string(payload.size());
    out.reserve(kind.size() + 1 + length.size() + 1 + payload.size() + 1);
    out.append(kind);
    out += ' ';
    out += length;
    out += '\n';
    out.append(payload);
    out += '\n';
    return out;
}

// Drops the partial header and message so nothing half-read survives; failed_ is never cleared, so
// every later Feed returns false at once.
bool Decoder::Fail(std::string why) {
    failed_ = true;
    error_ = std::move(why);
    header_.clear();
    current_ = {};
    return false;
}

bool Decoder::ParseHeader() {
    // header_ holds the line without its line feed and splits at the first blank: "call 12" gives
    // kind "call" and digits "12", while a second blank lands in the digits and fails them.
    const std::size_t blank = header_.find(' ');
    if (blank == std::string::npos)
        return Fail("malformed message header \"" + Printable(header_) + "\": no blank");
    const std::string_view kind(header_.data(), blank);
    const std::string_view digits = std::string_view(header_).substr(blank + 1);
    if (!ValidKind(kind))
        return Fail("malformed message header \"" + Printable(header_) + "\": bad kind");
    if (digits.empty() || digits.size() > kMaxDigits ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return Fail("malformed message header \"" + Printable(header_) + "\": bad length");
    std::size_t length = 0;
    // Checked after each digit, so the value stops at just over 64 MiB long before 20 digits could
    // wrap size_t; leading zeros pass, "007" is 7.
    for (char c : digits) {
        length = length * 10 + static_cast<std::size_t>(c - '0');
        if (length > kMaxPayload)
            return Fail("message of " + std::string(digits) +
                        " bytes is longer than the limit of " + std::to_string(kMaxPayload));
    }
    current_.kind.assign(kind);
    current_.payload.clear();
    // Reserves at most 1 MiB up front, whatever the header claims; the rest grows in the Payload
    // state as bytes really arrive.
    current_.payload.reserve(std::min(length, kReserveChunk));
    length_ = length;
    header_.clear();
    // A zero-length message skips Payload and expects its line feed next.
    state_ = length_ == 0 ? State::Trailer : State::Payload;
    return true;
}

bool Decoder::Feed(const char* data, std::size_t size, std::deque<Message>& out) {
    if (failed_) return false;
    std::size_t i = 0;
    while (i < size) {
        switch (state_) {
            case State::Header: {
                // Searches only the unread rest; with no line feed all of it is header so far, and
                // the loop ends with i == size.
                const char* end = static_cast<const char*>(std::memchr(data + i, '\n', size - i));
                const std::size_t take = (end ? static_cast<std::size_t>(end - data) : size) - i;
                // Counts what earlier calls already buffered, so a header fed a byte at a time is
                // bounded too.
                if (header_.size() + take > kMaxHeader)
                    return Fail("malformed message header \"" +
                                Printable(header_ +
                                          std::string(data + i, std::min<std::size_t>(take, 40))) +
                                "\": too long");
                header_.append(data + i, take);
                i += take;
                if (!end) break;
                ++i;  // the line feed
                if (!ParseHeader()) return false;
                break;
            }
            case State::Payload: {
                // Never reads past this message's end, so the next byte is left for the Trailer
                // state.
                const std::size_t take = std::min(size - i, length_ - current_.payload.size());
                // Grown with the data, but never past the header's length: a message costs
                // its own bytes, not the twice as many a doubling string may hold.
                const std::size_t need = current_.payload.size() + take;
                if (need > current_.payload.capacity()) {
                    // A fresh string: reserve on a full one would round up to double.
                    std::string grown;
                    // Capacity doubles but is capped at length_: with 3 MiB announced and 1 MiB
                    // reserved, it goes to 2 MiB, then 3 MiB, never 4.
                    grown.reserve(
                        std::min(length_, std::max(need, 2 * current_.payload.capacity())));
                    grown.append(current_.payload);
                    current_.payload.swap(grown);
                }
                current_.payload.append(data + i, take);
                i += take;
                if (current_.payload.size() == length_) state_ = State::Trailer;
                break;
            }
            case State::Trailer:
                // Exactly one line feed must follow the payload; anything else fails and the
                // finished payload is dropped with it.
                if (data[i] != '\n')
                    return Fail("message \"" + current_.kind + "\" of " + std::to_string(length_) +
                                " bytes is not followed by a line feed");
                ++i;
                out.push_back(std::move(current_));
                // Resets the moved-from message so the next header starts from an empty one.
                current_ = {};
                state_ = State::Header;
                break;
        }
    }
    return true;
}

// inWord marks a word as started even if it stays empty, so "" yields one empty word; quoted and
// plain text join, so a"b c"d is the single word ab cd. Inside quotes a backslash before any other
// character stays, and a backslash that ends the line is kept as it is. A line feed also separates
// words.
std::optional<std::vector<std::string>> SplitCommandLine(std::string_view line,
                                                         std::string* error) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < line.size() &&
                       (line[i + 1] == '"' || line[i + 1] == '\\')) {
                word += line[++i];
            } else {
                word += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else if (c == '"') {
            quoted = true;
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) {
        if (error) *error = "unterminated double quote in command line";
        return std::nullopt;
    }
    if (inWord) words.push_back(std::move(word));
    // A line of blanks only counts as empty, like a line with no characters.
    if (words.empty()) {
        if (error) *error = "empty command line";
        return std::nullopt;
    }
    return words;
}

}  // namespace flash::peer
