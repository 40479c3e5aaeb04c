/*
 * One pipe pair connects a test peer to the host under test: the peer writes into toHost_ and
 * reads from the nonblocking fromHost_. TakeHostWrite and TakeHostRead hand the host its ends and
 * forget them, so the destructor closes only what the peer still owns. Send frames a message with
 * flash::peer::Encode. Receive feeds incoming bytes to decoder_ and queues whole messages in
 * received_. DrainUntilClosed discards output until the host closes its end, and CloseOutput lets
 * the host see end of input.
 */
#include "support/fake_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// A deadline already passed gives 0, so poll only checks and returns at once.
int PollMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

FakePeer::FakePeer() {
    // Both pipes are close-on-exec, so no child process keeps an end open and hides a close.
    if (::pipe2(toHost_, O_CLOEXEC) != 0 || ::pipe2(fromHost_, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make pipes");
    ::fcntl(fromHost_[0], F_SETFL, ::fcntl(fromHost_[0], F_GETFL) | O_NONBLOCK);
}

FakePeer::~FakePeer() {
    // Closes every end not yet taken by the host; taken ones are -1 and skipped.
    for (int* fd : {&toHost_[0], &toHost_[1], &fromHost_[0], &fromHost_[1]}) CloseFd(*fd);
}

int FakePeer::TakeHostWrite() {
    const int fd = fromHost_[1];
    fromHost_[1] = -1;
    return fd;
}

int FakePeer::TakeHostRead() {
    const int fd = toHost_[0];
    toHost_[0] = -1;
    return fd;
}

// Loops over partial writes and retries after EINTR; false once the output is closed or a write
// fails or writes nothing.
bool FakePeer::WriteRaw(std::string_view bytes) {
    while (!bytes.empty()) {
        if (toHost_[1] < 0) return false;
        const ssize_t n = ::write(toHost_[1], bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool FakePeer::Send(std::string_view kind, std::string_view payload) {
    return WriteRaw(flash::peer::Encode(kind, payload));
}

long FakePeer::WriteSome(std::string_view bytes) {
    pollfd p = {toHost_[1], POLLOUT, 0};
    // A zero timeout: 0 means not writable yet, so the caller retries later.
    if (::poll(&p, 1, 0) <= 0) return 0;
    if (p.revents & (POLLERR | POLLHUP)) return -1;
    // A pipe takes a write of up to its free space at once when asked for little enough.
    const std::size_t chunk = std::min<std::size_t>(bytes.size(), 4096);
    const ssize_t n = ::write(toHost_[1], bytes.data(), chunk);
    if (n < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
    return static_cast<long>(n);
}

// The bytes read are thrown away; 0 means nothing yet (the read end is nonblocking), -1 means end
// of input or an error.
long FakePeer::ReadSome(std::size_t max) {
    std::string buf(max, '\0');
    const ssize_t n = ::read(fromHost_[0], buf.data(), max);
    if (n < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
    if (n == 0) return -1;
    return static_cast<long>(n);
}

// Messages already queued are returned first, even after the end was seen; an empty queue then
// gives nullopt. A timeout also gives nullopt.
std::optional<flash::peer::Message> FakePeer::Receive(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (received_.empty()) {
        if (ended_) return std::nullopt;
        pollfd p = {fromHost_[0], POLLIN, 0};
        const int r = ::poll(&p, 1, PollMs(deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return std::nullopt;
        char buf[65536];
        const ssize_t n = ::read(fromHost_[0], buf, sizeof buf);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // End of input, a read error or a decoder refusal ends the stream for good; messages
        // decoded before it are still delivered.
        if (n <= 0 || !decoder_.Feed(buf, static_cast<std::size_t>(n), received_)) ended_ = true;
    }
    flash::peer::Message m = std::move(received_.front());
    received_.pop_front();
    return m;
}

// True only when the host's end is closed or fails; false when the timeout passes first.
bool FakePeer::DrainUntilClosed(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        pollfd p = {fromHost_[0], POLLIN, 0};
        const int r = ::poll(&p, 1, PollMs(deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        if (ReadSome(65536) < 0) return true;
    }
}

// Closing the peer's write end gives the host end of input.
void FakePeer::CloseOutput() { CloseFd(toHost_[1]); }
