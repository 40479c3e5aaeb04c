#include "platform/flash/movie_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QPainter>
#include <QRect>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>

#include "platform/vcl/stop_signals.h"
#include "platform/win/spawn.h"

namespace flash {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kDefaultTimeout{20000};
// How long a peer gets to exit by itself once its input is closed.
constexpr std::chrono::milliseconds kExitGrace{2000};
// A stop signal ends the host within two seconds, however the peer behaves.
constexpr std::chrono::milliseconds kStopGrace{1000};

void Note(const std::string& line) {
    std::fprintf(stderr, "movie peer: %s\n", line.c_str());
    std::fflush(stderr);
}

// Rounded up, so a wait does not spin through its last millisecond.
int PollMs(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return 0;
    return static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

bool IsAnswer(const std::string& kind, std::initializer_list<const char*> answers) {
    for (const char* a : answers)
        if (kind == a) return true;
    return false;
}

// What answers one of the host's own questions (call, get, frame).
bool IsAnswerKind(const std::string& kind) { return IsAnswer(kind, {"result", "value", "error"}); }

bool IsCommandKind(const std::string& kind) { return kind == "click" || kind == "window"; }

int LoopLevel() { return QThread::currentThread()->loopLevel(); }

constexpr const char* kStopped =
    "a stop signal came while the host waited for the peer; disconnected";

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

std::chrono::milliseconds MoviePeer::DefaultTimeout() {
    const char* v = std::getenv("QUORVANE_PEER_TIMEOUT_MS");
    if (!v || !*v) return kDefaultTimeout;
    long long ms = 0;
    const char* end = v + std::strlen(v);
    const auto [p, ec] = std::from_chars(v, end, ms);
    if (ec != std::errc() || p != end || ms <= 0) return kDefaultTimeout;
    return std::chrono::milliseconds(ms);
}

MoviePeer::MoviePeer(const std::string& commandLine, std::chrono::milliseconds timeout)
    : timeout_(timeout) {
    // A peer that dies must not take the host with it when we write to its pipe.
    ::signal(SIGPIPE, SIG_IGN);
    Start(commandLine);
}

MoviePeer::MoviePeer(int toPeer, int fromPeer, std::chrono::milliseconds timeout)
    : timeout_(timeout) {
    ::signal(SIGPIPE, SIG_IGN);
    Connect(toPeer, fromPeer);
}

MoviePeer::~MoviePeer() {
    // Closing its input tells the peer to finish; it gets a moment before it is killed.
    Disconnect("", false);
    Reap(true);
}

void MoviePeer::Start(const std::string& commandLine) {
    std::string error;
    const auto words = peer::SplitCommandLine(commandLine, &error);
    if (!words) {
        Note("cannot start \"" + commandLine + "\": " + error);
        return;
    }
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        Note(std::string("cannot make pipes: ") + std::strerror(errno));
        for (int* fd : {&in[0], &in[1], &out[0], &out[1]}) CloseFd(*fd);
        return;
    }
    win::SpawnOptions options;
    options.input = in[0];
    options.output = out[1];
    pid_t pid = -1;
    const int rc = win::SpawnProgram(*words, options, &pid);
    CloseFd(in[0]);
    CloseFd(out[1]);
    if (rc != 0) {
        Note("cannot start \"" + commandLine + "\": " + std::strerror(rc));
        CloseFd(in[1]);
        CloseFd(out[0]);
        return;
    }
    pid_ = pid;
    Connect(in[1], out[0]);
}

void MoviePeer::Connect(int toPeer, int fromPeer) {
    toPeer_ = toPeer;
    fromPeer_ = fromPeer;
    // Both ends non-blocking: a wait never outlasts its timeout, a write never deadlocks
    // against a peer that is writing to us.
    ::fcntl(toPeer_, F_SETFL, ::fcntl(toPeer_, F_GETFL) | O_NONBLOCK);
    ::fcntl(fromPeer_, F_SETFL, ::fcntl(fromPeer_, F_GETFL) | O_NONBLOCK);
    gone_ = false;

    context_ = std::make_unique<QObject>();
    notifier_ = new QSocketNotifier(fromPeer_, QSocketNotifier::Read, context_.get());
    QObject::connect(notifier_, &QSocketNotifier::activated, context_.get(), [this] {
        ReadAvailable();
        ProcessQueue();
    });
    // A modal dialog's loop, begun inside a wait, takes what the wait held once it idles.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, context_.get(),
                         [this] {
                             if (Runnable()) ScheduleQueue();
                         });
}

std::size_t MoviePeer::QueuedCost(const peer::Message& message) {
    return kMessageCost + message.payload.size();
}

void MoviePeer::WatchInput() {
    // A full queue is read no further, so its pipe would wake the event loop for nothing.
    if (notifier_) notifier_->setEnabled(queuedBytes_ < kMaxQueuedBytes);
}

bool MoviePeer::ReadAvailable() {
    char buffer[65536];
    const std::size_t before = queue_.size();
    // Bounded, so a peer that floods us cannot starve the event loop; the rest waits. A full
    // queue is read no further: what the peer writes then stays in its pipe.
    for (int reads = 0; reads < 64 && !gone_ && queuedBytes_ < kMaxQueuedBytes; ++reads) {
        const ssize_t n = ::read(fromPeer_, buffer, sizeof buffer);
        if (n > 0) {
            const std::size_t had = queue_.size();
            const bool good = decoder_.Feed(buffer, static_cast<std::size_t>(n), queue_);
            for (std::size_t i = had; i < queue_.size(); ++i) queuedBytes_ += QueuedCost(queue_[i]);
            if (!good) {
                Disconnect(decoder_.Error() + "; disconnected", true);
                break;
            }
            continue;
        }
        if (n == 0) {
            Disconnect(decoder_.Idle() ? "the peer closed its output"
                                       : "the peer closed its output in the middle of a message",
                       false);
            break;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        Disconnect(std::string("cannot read from the peer: ") + std::strerror(errno), true);
        break;
    }
    if (queue_.size() > before) ScheduleQueue();
    WatchInput();
    return !gone_;
}

peer::Message MoviePeer::TakeQueued() {
    peer::Message m = std::move(queue_.front());
    queue_.pop_front();
    queuedBytes_ -= QueuedCost(m);
    WatchInput();
    return m;
}

void MoviePeer::Hold(peer::Message message) {
    queuedBytes_ += QueuedCost(message);
    held_.push_back(std::move(message));
    WatchInput();
}

peer::Message MoviePeer::TakeHeld() {
    peer::Message m = std::move(held_.front());
    held_.pop_front();
    queuedBytes_ -= QueuedCost(m);
    WatchInput();
    return m;
}

Clock::time_point MoviePeer::DeadlineFromNow() const {
    const auto own = Clock::now() + timeout_;
    // Nested waits end no later than the ones around them, so the innermost ends first.
    return waits_.empty() ? own : std::min(own, waits_.back().deadline);
}

bool MoviePeer::Holding() const {
    return !waits_.empty() && LoopLevel() <= waits_.back().loopLevel;
}

bool MoviePeer::Runnable() const {
    if (gone_ || Holding()) return false;
    if (!held_.empty()) return true;
    // An answer waits for the wait this loop runs in, and what came after it waits with it.
    return !queue_.empty() && (waits_.empty() || !IsAnswerKind(queue_.front().kind));
}

void MoviePeer::ServeTimers() {
    if (!QCoreApplication::instance()) return;
    // No socket notifiers: the peer's messages stay with the wait, and the stop signal is the
    // wait's own to see. No user input: a person's clicks wait as the peer's do.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers);
}

void MoviePeer::Send(std::string_view kind, std::string_view payload, std::string_view more) {
    if (gone_) return;
    // The header, the payload's parts and the line feed go out as they are: a long reply is
    // not copied once more into one frame.
    const std::string header =
        std::string(kind) + ' ' + std::to_string(payload.size() + more.size()) + '\n';
    std::string_view parts[] = {header, payload, more, "\n"};  // what is still to go out
    // The whole message within the time-out (and within the wait it is sent in): a peer that
    // reads a little now and then does not hold the host for longer.
    const auto deadline = DeadlineFromNow();
    while (!gone_) {
        iovec io[std::size(parts)];
        int count = 0;
        for (const std::string_view part : parts)
            if (!part.empty()) io[count++] = {const_cast<char*>(part.data()), part.size()};
        if (count == 0) break;
        const ssize_t n = ::writev(toPeer_, io, count);
        if (n > 0) {
            auto written = static_cast<std::size_t>(n);
            for (std::string_view& part : parts) {
                const std::size_t take = std::min(written, part.size());
                part.remove_prefix(take);
                written -= take;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            Disconnect(std::string("cannot write to the peer: ") + std::strerror(errno), true);
            return;
        }
        if (vcl::StopSignalled()) {
            Disconnect(kStopped, true);
            return;
        }
        const int ms = PollMs(deadline);
        if (ms == 0) {
            Disconnect("the peer has not read its input within " +
                           std::to_string(timeout_.count()) + " ms; disconnected",
                       true);
            return;
        }
        // Keep draining the peer's output so neither side blocks on a full pipe, as long as
        // the queue has room.
        const int from = queuedBytes_ < kMaxQueuedBytes ? fromPeer_ : -1;
        pollfd fds[3] = {
            {toPeer_, POLLOUT, 0}, {from, POLLIN, 0}, {vcl::StopSignalFd(), POLLIN, 0}};
        if (::poll(fds, 3, ms) < 0 && errno != EINTR) {
            Disconnect(std::string("cannot wait for the peer: ") + std::strerror(errno), true);
            return;
        }
        if (fds[1].revents != 0) ReadAvailable();
    }
}

std::optional<peer::Message> MoviePeer::Await(std::initializer_list<const char*> answers) {
    // One deadline for the wait and everything nested in it: neither the peer's messages nor
    // the host's handling of them moves it.
    waits_.push_back({DeadlineFromNow(), LoopLevel()});
    const Clock::time_point deadline = waits_.back().deadline;
    struct Leave {
        MoviePeer& peer;
        ~Leave() {
            peer.waits_.pop_back();
            // What was held runs once the event loop has the host again.
            if (!peer.held_.empty() || !peer.queue_.empty()) peer.ScheduleQueue();
        }
    } leave{*this};
    auto served = Clock::now();
    while (true) {
        if (!queue_.empty() && IsAnswer(queue_.front().kind, answers)) return TakeQueued();
        if (gone_) {
            // An answer that arrived before the peer went away still counts.
            while (!queue_.empty()) {
                peer::Message m = TakeQueued();
                if (IsAnswer(m.kind, answers)) return m;
            }
            return std::nullopt;
        }
        if (vcl::StopSignalled()) {
            Disconnect(kStopped, true);
            return std::nullopt;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            Disconnect("no answer within " + std::to_string(timeout_.count()) + " ms; disconnected",
                       true);
            return std::nullopt;
        }
        // However long the wait and whatever streams in meanwhile, the timers keep their rate.
        if (now - served >= kServeEvery) {
            ServeTimers();
            served = Clock::now();
            continue;
        }
        if (!queue_.empty()) {
            // The movie may call the host while it answers: requests and answers are handled in
            // place. Clicks and window messages wait for the event loop, as a person's clicks
            // do while a program is blocked in its control, so every answer reaches its question.
            peer::Message m = TakeQueued();
            if (IsCommandKind(m.kind))
                Hold(std::move(m));
            else
                Dispatch(m);
            continue;
        }
        const int from = queuedBytes_ < kMaxQueuedBytes ? fromPeer_ : -1;
        pollfd fds[2] = {{from, POLLIN, 0}, {vcl::StopSignalFd(), POLLIN, 0}};
        const int rc = ::poll(fds, 2, PollMs(std::min(deadline, served + kServeEvery)));
        if (rc < 0 && errno != EINTR) {
            Disconnect(std::string("cannot wait for the peer: ") + std::strerror(errno), true);
            return std::nullopt;
        }
        if (rc > 0 && fds[0].revents != 0) ReadAvailable();
    }
}

void MoviePeer::ScheduleQueue() {
    if (queueScheduled_ || !context_) return;
    queueScheduled_ = true;
    QTimer::singleShot(0, context_.get(), [this] {
        queueScheduled_ = false;
        ProcessQueue();
    });
}

void MoviePeer::ProcessQueue() {
    if (gone_) {
        queue_.clear();
        held_.clear();
        queuedBytes_ = 0;
        return;
    }
    // A wait takes the messages itself, and schedules the rest when it ends; a modal dialog's
    // loop inside it is an event loop of its own.
    if (!Runnable()) return;
    // Held ones came before anything still queued.
    const peer::Message m = held_.empty() ? TakeQueued() : TakeHeld();
    // One message a turn of the event loop: however fast the peer sends requests, timers,
    // painting and stop signals are served between them.
    Dispatch(m);
    if (Runnable()) ScheduleQueue();
}

void MoviePeer::Dispatch(const peer::Message& message) {
    if (gone_) return;
    if (message.kind == "request") {
        HandleRequest(message.payload);
    } else if (message.kind == "fscommand") {
        EndRepeats();
        const std::size_t lf = message.payload.find('\n');
        const std::string command = message.payload.substr(0, lf);
        const std::string args = lf == std::string::npos ? "" : message.payload.substr(lf + 1);
        if (!host_) return;
        try {
            host_->MovieFSCommand(command, args);
        } catch (const std::exception& e) {
            Note(std::string("fscommand handler failed: ") + e.what());
        } catch (...) {
            Note("fscommand handler failed");
        }
    } else if (IsCommandKind(message.kind)) {
        HandleCommand(message);
    } else if (message.kind == "answer") {
        // Queued for the next dialog; the peer expects no answer, so a refusal is only noted.
        std::optional<std::string> error = "no host";
        try {
            if (host_) error = host_->MovieCommand(message.kind, message.payload);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (error)
            NoteRepeated("answers refused", "answer refused: " + *error);
        else
            EndRepeats();
    } else {
        // Stray answers and kinds we do not know: the connection stays.
        NoteRepeated("messages ignored", "ignored a message of kind \"" + message.kind + "\"");
    }
}

std::optional<std::string> MoviePeer::Refusal(const std::string& what, std::size_t bytes) const {
    if (nesting_ >= kMaxNesting)
        return what + " nested more than " + std::to_string(kMaxNesting) + " deep";
    if (bytes > kMaxBytesInProgress - inProgress_)
        return what + " of " + std::to_string(bytes) + " bytes inside others of " +
               std::to_string(inProgress_) + " (at most " + std::to_string(kMaxBytesInProgress) +
               " together)";
    return std::nullopt;
}

void MoviePeer::NoteRepeated(const char* what, const std::string& line) {
    if (repeating_ == what) {
        ++repeats_;
        return;
    }
    EndRepeats();
    Note(line);
    repeating_ = what;
}

void MoviePeer::EndRepeats() {
    if (repeating_ && repeats_ > 0)
        Note(std::to_string(repeats_) + " more " + repeating_ + " like the one above");
    repeating_ = nullptr;
    repeats_ = 0;
}

void MoviePeer::HandleCommand(const peer::Message& message) {
    EndRepeats();
    if (const auto refused = Refusal(message.kind, message.payload.size())) {
        Send("error", *refused + "; refused");
        return;
    }
    std::optional<std::string> error = "no host";
    ++nesting_;
    inProgress_ += message.payload.size();
    try {
        if (host_) error = host_->MovieCommand(message.kind, message.payload);
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = message.kind + " failed";
    }
    inProgress_ -= message.payload.size();
    --nesting_;
    if (error)
        Send("error", error->empty() ? message.kind + " failed" : *error);
    else
        Send("done", "");
}

void MoviePeer::HandleRequest(const std::string& text) {
    if (const auto refused = Refusal("a request", text.size())) {
        // Unanswered, but finished: the peer is not left waiting.
        NoteRepeated("requests refused", *refused + " was refused");
        Send("done", "");
        return;
    }
    EndRepeats();
    ++nesting_;
    inProgress_ += text.size();
    requests_.push_back({});
    const std::size_t depth = requests_.size();
    if (host_) {
        try {
            host_->MovieRequest(text);
        } catch (const std::exception& e) {
            Note(std::string("request handler failed: ") + e.what());
        } catch (...) {
            Note("request handler failed");
        }
    }
    // The peer waits for done: finish the request even when the host did not.
    while (requests_.size() >= depth) RequestDone();
    inProgress_ -= text.size();
    --nesting_;
}

void MoviePeer::SetReturnValue(const std::string& value) {
    if (!requests_.empty()) requests_.back().reply = value;
}

void MoviePeer::RequestDone() {
    if (requests_.empty()) return;
    const Request r = std::move(requests_.back());
    requests_.pop_back();
    if (r.reply) Send("reply", *r.reply);
    Send("done", "");
}

void MoviePeer::ThrowGone() const { throw EFlashError("The movie peer has gone away"); }

void MoviePeer::Load(const std::string& path, bool) { Send("load", path); }

std::string MoviePeer::CallFunction(const std::string& call) {
    if (gone_) ThrowGone();
    Send("call", call);
    auto m = Await({"result", "error"});
    if (!m) ThrowGone();
    if (m->kind == "error")
        throw EFlashError(m->payload.empty() ? "The movie reported an error" : m->payload);
    return std::move(m->payload);
}

std::string MoviePeer::GetVariable(const std::string& path) {
    if (gone_) ThrowGone();
    Send("get", path);
    auto m = Await({"value", "error"});
    if (!m) ThrowGone();
    if (m->kind == "error")
        throw EFlashError(m->payload.empty() ? "The movie reported an error" : m->payload);
    return std::move(m->payload);
}

void MoviePeer::SetVariable(const std::string& path, const std::string& value) {
    Send("set", path + "\n", value);
}

int MoviePeer::FrameNum() {
    if (gone_) return 0;
    Send("frame", "");
    const auto m = Await({"value", "error"});
    if (!m || m->kind != "value") return 0;
    int frame = 0;
    const char* end = m->payload.data() + m->payload.size();
    const auto [p, ec] = std::from_chars(m->payload.data(), end, frame);
    if (ec != std::errc() || p != end) return 0;
    return frame;
}

void MoviePeer::Key(bool down, int vk) {
    Send("key", std::string(down ? "down " : "up ") + std::to_string(vk));
}

void MoviePeer::Shown(const std::string& what) { Send("shown", what); }

void MoviePeer::Paint(QPainter& painter, const QRect& area) {
    // The peer's picture stays with the peer; the control shows an empty stage.
    painter.fillRect(area, Qt::black);
}

void MoviePeer::Disconnect(const std::string& reason, bool stop) {
    if (gone_) return;
    gone_ = true;
    EndRepeats();
    if (!reason.empty()) Note(reason);
    if (notifier_) {
        // This may run inside the notifier's own signal.
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    CloseFd(toPeer_);
    CloseFd(fromPeer_);
    requests_.clear();
    toldToEnd_ = Clock::now();
    if (stop && pid_ > 0) ::kill(pid_, SIGTERM);
    Reap(false);
}

void MoviePeer::Reap(bool wait) {
    if (pid_ <= 0) return;
    // The grace counts from when the peer was told to end, so a host that stopped it earlier
    // (a stop signal in a wait) does not wait for it again in full.
    const auto deadline = toldToEnd_ + (vcl::StopSignalled() ? kStopGrace : kExitGrace);
    while (true) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_ || (r < 0 && errno != EINTR)) {
            pid_ = -1;
            return;
        }
        if (!wait) return;
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

}  // namespace flash
