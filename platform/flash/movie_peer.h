#pragma once
// The movie peer: an outside process that plays the movie and speaks the peer protocol
// over its standard input and output. Tests and outside tools drive the real host
// through it, as the movie would.

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/flash/movie_player.h"
#include "platform/flash/peer_protocol.h"

class QObject;
class QSocketNotifier;

namespace flash {

class MoviePeer : public MoviePlayer {
  public:
    // The timeout of every wait for the peer: 20 s, or QUORVANE_PEER_TIMEOUT_MS.
    static std::chrono::milliseconds DefaultTimeout();

    // Starts the command line (split by peer::SplitCommandLine, never through a shell).
    // A peer that cannot be started counts as gone from the start.
    explicit MoviePeer(const std::string& commandLine,
                       std::chrono::milliseconds timeout = DefaultTimeout());
    // Speaks to a peer over two pipe ends already open (tests, fuzzing); takes both. No
    // process is started, so none is stopped or reaped.
    MoviePeer(int toPeer, int fromPeer, std::chrono::milliseconds timeout);
    ~MoviePeer() override;
    MoviePeer(const MoviePeer&) = delete;
    MoviePeer& operator=(const MoviePeer&) = delete;

    // False once the peer exited, closed its output, broke the framing or timed out.
    bool Connected() const { return !gone_; }

    void Attach(PlayerHost* host) override { host_ = host; }
    void Load(const std::string& path, bool exists) override;
    std::string CallFunction(const std::string& call) override;
    std::string GetVariable(const std::string& path) override;
    void SetVariable(const std::string& path, const std::string& value) override;
    int FrameNum() override;
    void SetReturnValue(const std::string& value) override;
    void RequestDone() override;
    void Key(bool down, int vk) override;
    void Paint(QPainter& painter, const QRect& area) override;
    void Shown(const std::string& what) override;

    // Requests and commands handled inside one another beyond this depth are refused.
    static constexpr int kMaxNesting = 32;
    // Requests and commands being handled hold at most this many payload bytes together; one
    // that would go past it is refused as one nested too deep is, so nesting does not
    // multiply what one message may cost.
    static constexpr std::size_t kMaxBytesInProgress = peer::kMaxPayload;
    // Received messages wait in a queue of at most about this many bytes; while it is full the
    // host reads no more, so a peer that writes without reading gets stuck in its own writes
    // instead of filling the host's memory. Each message counts its payload and
    // kMessageCost for itself, so empty messages fill the queue too.
    static constexpr std::size_t kMaxQueuedBytes = 16u << 20;
    static constexpr std::size_t kMessageCost = 128;
    // How often a wait serves the host's timers (the recording's frames) and painting.
    static constexpr std::chrono::milliseconds kServeEvery{10};

  private:
    struct Request {
        std::optional<std::string> reply;
    };
    // A wait for an answer of the peer: when it ends whatever is nested in it, and the event
    // loop level it began at (a deeper one is a modal dialog's, run inside it).
    struct Wait {
        std::chrono::steady_clock::time_point deadline;
        int loopLevel = 0;
    };

    void Start(const std::string& commandLine);
    void Connect(int toPeer, int fromPeer);
    static std::size_t QueuedCost(const peer::Message& message);
    peer::Message TakeQueued();
    // Keeps a click or window message for the event loop; it still counts in the queue's bound.
    void Hold(peer::Message message);
    peer::Message TakeHeld();
    // The deadline of a wait or write that starts now: the time-out, but never past the wait
    // it is nested in.
    std::chrono::steady_clock::time_point DeadlineFromNow() const;
    // A wait is under way and no event loop was entered since it began: the peer's clicks and
    // window messages are held, and nothing is taken from the queue but by the wait.
    bool Holding() const;
    // ProcessQueue has a message to take now.
    bool Runnable() const;
    // Runs the due timers, posted work and painting, without user input or socket notifiers.
    void ServeTimers();
    // Reads on while the queue has room, and not while it is full.
    void WatchInput();
    // The payload is the two parts one after the other.
    void Send(std::string_view kind, std::string_view payload, std::string_view more = {});
    // Reads what the pipe holds now into the queue. False when the peer is gone.
    bool ReadAvailable();
    // Waits for one of the answer kinds, handling requests and answers in place and holding
    // clicks and window messages. Nullopt: gone.
    std::optional<peer::Message> Await(std::initializer_list<const char*> answers);
    // Handles queued messages from the event loop.
    void ProcessQueue();
    void ScheduleQueue();
    void Dispatch(const peer::Message& message);
    void HandleRequest(const std::string& text);
    // click and window: the host runs it, then done or error.
    void HandleCommand(const peer::Message& message);
    // Why a request or command of this many bytes is not handled now; nullopt: it is.
    std::optional<std::string> Refusal(const std::string& what, std::size_t bytes) const;
    // Like notes in a row (messages ignored, answers or requests refused) are written once:
    // the first line, then how many more followed when the row ends.
    void NoteRepeated(const char* what, const std::string& line);
    void EndRepeats();
    void Disconnect(const std::string& reason, bool stop);
    void Reap(bool wait);
    [[noreturn]] void ThrowGone() const;

    PlayerHost* host_ = nullptr;
    std::chrono::milliseconds timeout_;
    pid_t pid_ = -1;
    int toPeer_ = -1;
    int fromPeer_ = -1;
    bool gone_ = true;
    peer::Decoder decoder_;
    std::deque<peer::Message> queue_;
    std::deque<peer::Message> held_;  // clicks and window messages that came during a wait
    std::size_t queuedBytes_ = 0;     // QueuedCost of what is in queue_ and held_
    std::vector<Wait> waits_;         // innermost last
    std::chrono::steady_clock::time_point toldToEnd_{};  // its input closed (or stopped)
    std::vector<Request> requests_;                      // innermost last
    int nesting_ = 0;                                    // requests and commands being handled
    std::size_t inProgress_ = 0;                         // their payload bytes
    const char* repeating_ = nullptr;                    // the row of like notes being counted
    std::size_t repeats_ = 0;                            // its lines not written
    std::unique_ptr<QObject> context_;
    QSocketNotifier* notifier_ = nullptr;  // owned by context_
    bool queueScheduled_ = false;
};

}  // namespace flash
