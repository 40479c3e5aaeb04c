#pragma once
// The far side of a movie peer's pipes, in the test's own process: a test thread plays the
// peer by hand (or by random), and MoviePeer is given the host's ends.

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/flash/peer_protocol.h"

class FakePeer {
  public:
    FakePeer();
    ~FakePeer();
    FakePeer(const FakePeer&) = delete;
    FakePeer& operator=(const FakePeer&) = delete;

    // The host's ends, for MoviePeer(toPeer, fromPeer, timeout), which takes them.
    int TakeHostWrite();
    int TakeHostRead();

    // Blocking writes; false once the host's side is closed.
    bool Send(std::string_view kind, std::string_view payload);
    bool WriteRaw(std::string_view bytes);
    // One write of at most bytes.size() that does not wait: the bytes taken, 0 when the pipe
    // is full, -1 when the host's side is closed.
    long WriteSome(std::string_view bytes);
    // Reads up to max bytes that are there now (0 when none, -1 at the end).
    long ReadSome(std::size_t max);

    // The next message from the host; nullopt on timeout, at the end or on a bad frame.
    std::optional<flash::peer::Message> Receive(std::chrono::milliseconds timeout);
    // Reads and drops what the host writes until it closes its side or the time is up.
    // True when it closed.
    bool DrainUntilClosed(std::chrono::milliseconds timeout);

    // Ends the peer's output: the host sees the peer close.
    void CloseOutput();

  private:
    int toHost_[2] = {-1, -1};    // [0] the host reads, [1] we write
    int fromHost_[2] = {-1, -1};  // [0] we read, [1] the host writes
    flash::peer::Decoder decoder_;
    std::deque<flash::peer::Message> received_;
    bool ended_ = false;
};
