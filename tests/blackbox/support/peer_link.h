#pragma once
// Black-box tests play the movie themselves. PeerLink starts the real host with
// QUORVANE_MOVIE_PEER naming this very test program in relay mode ("--peer-relay DIR");
// the relay copies the host's pipe to and from two FIFOs in DIR, which the test reads
// and writes. The framing here is written independently of the host's own.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace blackbox {

struct PeerMessage {
    std::string kind;
    std::string payload;
};

struct RequestOutcome {
    bool done = false;  // the host finished the request
    std::optional<std::string> reply;
    std::vector<PeerMessage> messages;  // what else the host sent meanwhile, in order
};

struct CommandOutcome {
    bool done = false;                  // the host answered done
    std::optional<std::string> error;   // or error, with this text
    std::vector<PeerMessage> messages;  // what else the host sent meanwhile, in order
    // The payloads of the shown messages among them.
    std::vector<std::string> Shown() const;
    // The call texts among them.
    std::vector<std::string> Calls() const;
};

class PeerLink {
  public:
    struct Options {
        std::string host;     // empty: QUORVANE_HOST
        std::string workDir;  // empty: a fresh temporary folder, removed afterwards
        std::vector<std::pair<std::string, std::string>> env;  // added to the host's
        std::chrono::milliseconds timeout{15000};              // of every wait
        std::size_t fileSizeLimit = 0;  // bytes: the host's limit for the files it writes
        std::size_t openFileLimit = 0;  // the host's limit of open descriptors; 0: ours
    };

    PeerLink();
    explicit PeerLink(Options options);
    ~PeerLink();
    PeerLink(const PeerLink&) = delete;
    PeerLink& operator=(const PeerLink&) = delete;

    // The host started and its peer (the relay) is connected.
    bool Connected() const { return toHost_ >= 0; }
    const std::string& WorkDir() const { return workDir_; }
    // The host's process id; -1 when it did not start.
    pid_t HostPid() const { return host_; }

    // How the peer answers the host while waiting: a call by its function's name from
    // callResults, else onCall, else "<undefined/>"; a get from variables (unknown: error);
    // a set writes variables; frame gives `frame`.
    std::map<std::string, std::string> callResults;
    std::function<std::string(const std::string& call)> onCall;
    std::map<std::string, std::string> variables;
    int frame = 0;
    // Sees each such message first; true when it answered the message itself.
    std::function<bool(const PeerMessage&)> onMessage;

    // The payload of the next message of this kind; other messages meanwhile are answered
    // as above. Nullopt on timeout or when the host's side closed.
    std::optional<std::string> Expect(const std::string& kind);
    std::optional<std::string> Expect(const std::string& kind, std::chrono::milliseconds timeout);
    // Serves the host until the condition holds; false when the time is out or the host's
    // side closed.
    bool ServeUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
    void Send(const std::string& kind, const std::string& payload);
    // Several messages in one write, as a peer that answers and asks at once.
    void SendTogether(const std::vector<PeerMessage>& messages);
    // The next message of any kind, unanswered. Nullopt on timeout or when the link closed.
    std::optional<PeerMessage> Receive(std::chrono::milliseconds timeout);
    // Sends a request and serves the host until it is done.
    RequestOutcome Request(const std::string& text);
    // Clicks a menu item by name / runs steps on an open window, and serves the host until it
    // answers done or error.
    CommandOutcome Click(const std::string& item);
    CommandOutcome Window(const std::string& name, const std::string& steps);
    // Queues an answer for the next dialog (no answer comes back).
    void QueueAnswer(const std::string& answer) { Send("answer", answer); }

    // Sends the host a signal; false when it has already gone.
    bool SignalHost(int signal);
    // The host's exit status (128 + signal when killed); nullopt when it still runs.
    std::optional<int> WaitHostExit(std::chrono::milliseconds timeout);
    // What the host wrote on standard error so far (the unattended message lines).
    std::string HostStderr() const;
    // Waits until the host's standard error holds text; false on timeout. The lines come
    // through their own pipe, so they may trail the messages sent after them.
    bool WaitStderr(const std::string& text, std::chrono::milliseconds timeout);
    // Every message the host sent, in order.
    const std::vector<PeerMessage>& Log() const { return log_; }
    // The host's side of the link closed (the host exited or dropped its peer).
    bool Closed() const { return closed_; }

    static std::string FunctionName(const std::string& call);

  private:
    void StartHost(const Options& options);
    std::optional<PeerMessage> Next(std::chrono::steady_clock::time_point deadline);
    void Answer(const PeerMessage& m);
    CommandOutcome Command(const std::string& kind, const std::string& payload);
    void CheckHost(bool wait);

    std::chrono::milliseconds timeout_;
    std::string base_;  // temporary folder holding the FIFOs (and the default working folder)
    std::string workDir_;
    pid_t host_ = -1;
    std::optional<int> status_;
    int fromHost_ = -1;
    int toHost_ = -1;
    bool closed_ = false;
    std::string buffer_;
    std::vector<PeerMessage> log_;

    int stderrPipe_ = -1;
    std::thread stderrReader_;
    std::atomic<bool> stopReader_{false};
    std::atomic<bool> stderrEof_{false};
    mutable std::mutex stderrMutex_;
    std::string stderr_;
};

// Relay mode of the test program: copies stdin to DIR/to_test and DIR/from_test to
// stdout until either side closes. Returns the exit status.
int RunPeerRelay(const std::string& dir);

// What a PeerLink does when the host it started wrote a sanitizer's report (in the sanitize
// build): it calls this with the host's standard error. The black-box tests' main makes it a
// failure of the test; unset, the report goes to standard error.
void OnHostSanitizerReport(void (*handler)(const std::string& hostStderr));

}  // namespace blackbox
