/*
 * Links a test to a live host process through two named pipes and a relay copy of this same
 * program. StartHost spawns the host with an environment that points its movie peer at
 * "--peer-relay" in a fresh temporary folder, then waits until the relay opens the pipe the test
 * writes. Next reads length-framed messages from the host and logs them. Answer replies to calls,
 * variable reads and writes and frame queries from the fields a test sets. Request and Command
 * send one message and serve the host until it reports the end. A background thread collects the
 * host's standard error, and the destructor ends the host, scans that text for sanitizer findings
 * and removes the folder.
 */
#include "blackbox/support/peer_link.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

// The spawned host's environment is built from this process's own environment.
extern char** environ;

namespace blackbox {

namespace {

using Clock = std::chrono::steady_clock;

// Set by OnHostSanitizerReport; while it is null, the destructor prints findings to standard error
// instead.
void (*sanitizerReportHandler)(const std::string&) = nullptr;

// Time left until the deadline in milliseconds, clamped to 0..INT_MAX for poll(); a deadline
// already passed gives 0, so poll returns at once.
int PollMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), INT_MAX));
}

// Loops over partial writes and retries on EINTR. A zero-byte or failed write returns false; with
// SIGPIPE ignored, a reader that has gone away shows up here as a failed write.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reads the Linux /proc link to this executable, keeping one byte of the buffer spare; gives an
// empty string if readlink fails.
std::string SelfPath() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// A word for the host's command-line splitter: double quotes, with '"' and '\' escaped.
std::string Quote(const std::string& s) {
    // For example a"b\c becomes "a\"b\\c", with the outer quotes added.
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// mkdtemp fills in the XXXXXX in place; an empty result makes StartHost give up before anything
// else is made.
std::string MakeTempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "quorvane_bb_XXXXXX").string();
    if (!::mkdtemp(templ.data())) return "";
    return templ;
}

}  // namespace

PeerLink::PeerLink() : PeerLink(Options{}) {}

// Ignoring SIGPIPE makes a write to a pipe whose reader is gone fail with an error, which sets
// closed_, instead of ending the test program.
PeerLink::PeerLink(Options options) : timeout_(options.timeout) {
    ::signal(SIGPIPE, SIG_IGN);
    StartHost(options);
}

// Each failed setup step returns at once, and no later step runs.
void PeerLink::StartHost(const Options& options) {
    base_ = MakeTempDir();
    if (base_.empty()) return;
    workDir_ = options.workDir;
    // A folder passed in is used as it is; only the default one under base_ is created here, and
    // it goes when base_ is removed.
    if (workDir_.empty()) {
        workDir_ = base_ + "/work";
        std::filesystem::create_directories(workDir_);
    }
    const std::string toTest = base_ + "/to_test";
    const std::string fromTest = base_ + "/from_test";
    // Named from the test's side: the host's messages arrive on to_test, and the test's messages
    // go out on from_test.
    if (::mkfifo(toTest.c_str(), 0600) != 0 || ::mkfifo(fromTest.c_str(), 0600) != 0) return;
    // Our read end first, so the relay's write end can open at once.
    fromHost_ = ::open(toTest.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fromHost_ < 0) return;

    // The write end reaches the host only as its fd 2; this process closes its own copy after the
    // spawn, so the reader sees end-of-file once the host and whatever inherited that fd are gone.
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) return;
    stderrPipe_ = err[0];

    std::vector<std::string> env;
    const std::map<std::string, std::string> overrides = [&] {
        // Defaults first, then options.env, so a test can replace any of them. The peer command
        // line is this program run with --peer-relay and the temporary folder, each part quoted.
        std::map<std::string, std::string> m = {
            {"QUORVANE_MOVIE_PEER", Quote(SelfPath()) + " --peer-relay " + Quote(base_)},
            {"QUORVANE_UNATTENDED", "1"},
            {"QT_QPA_PLATFORM", "offscreen"},
        };
        for (const auto& [k, v] : options.env) m[k] = v;
        // On a real X display the host draws through the GL driver from its first show, and
        // the driver's generated code leaves 112 bytes that no frame names: the sanitize
        // build's leak check is off for such a host; its address and undefined-behaviour
        // checks stay on.
        if (m["QT_QPA_PLATFORM"] == "xcb" && !m.count("LSAN_OPTIONS")) {
            const char* lsan = std::getenv("LSAN_OPTIONS");
            // An existing nonempty value is kept and extended: "a=1" becomes "a=1:detect_leaks=0".
            m["LSAN_OPTIONS"] =
                std::string(lsan ? lsan : "") + (lsan && *lsan ? ":" : "") + "detect_leaks=0";
        }
        return m;
    }();
    // Inherited entries are dropped when an override has the same name, so each name appears once.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!overrides.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [k, v] : overrides) env.push_back(k + "=" + v);
    // envp points into the strings held by env, so env has to stay alive until the spawn.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    // options.host is used first, then the built-in QUORVANE_HOST; if both are empty, the spawn
    // fails and the error is printed below.
    std::string program = options.host;
#ifdef QUORVANE_HOST
    if (program.empty()) program = QUORVANE_HOST;
#endif
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The host's standard input is /dev/null, its standard error goes to the pipe, and its
    // standard output is inherited; it starts in workDir_.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, workDir_.c_str());
    // The limits are inherited; ours are put back at once (raising a soft limit is allowed).
    rlimit savedSize{};
    const bool sizeLimited =
        options.fileSizeLimit > 0 && ::getrlimit(RLIMIT_FSIZE, &savedSize) == 0;
    if (sizeLimited) {
        rlimit small = savedSize;
        small.rlim_cur = options.fileSizeLimit;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    rlimit savedFiles{};
    const bool filesLimited =
        options.openFileLimit > 0 && ::getrlimit(RLIMIT_NOFILE, &savedFiles) == 0;
    if (filesLimited) {
        rlimit few = savedFiles;
        few.rlim_cur = options.openFileLimit;
        ::setrlimit(RLIMIT_NOFILE, &few);
    }
    const int rc = ::posix_spawn(&host_, program.c_str(), &actions, nullptr, argv, envp.data());
    if (sizeLimited) ::setrlimit(RLIMIT_FSIZE, &savedSize);
    if (filesLimited) ::setrlimit(RLIMIT_NOFILE, &savedFiles);
    posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    // posix_spawn returns an error number rather than setting errno. host_ = -1 makes CheckHost
    // and the destructor leave the process alone.
    if (rc != 0) {
        host_ = -1;
        std::fprintf(stderr, "cannot start the host %s: %s\n", program.c_str(), std::strerror(rc));
        return;
    }

    // Collects the host's standard error until end-of-file, so that HostStderr and WaitStderr can
    // read it while tests run.
    stderrReader_ = std::thread([this] {
        char buf[4096];
        while (true) {
            pollfd p = {stderrPipe_, POLLIN, 0};
            // The 100 ms timeout lets the thread notice stopReader_, which the destructor sets
            // before it joins.
            const int r = ::poll(&p, 1, 100);
            if (r == 0) {
                if (stopReader_) return;
                continue;
            }
            if (r < 0 && errno == EINTR) continue;
            const ssize_t n = r < 0 ? -1 : ::read(stderrPipe_, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            // Zero means end-of-file, and a poll or read error is treated the same way; stderrEof_
            // then ends the waits in WaitHostExit and WaitStderr.
            if (n <= 0) {
                stderrEof_ = true;
                return;
            }
            std::lock_guard<std::mutex> lock(stderrMutex_);
            stderr_.append(buf, static_cast<std::size_t>(n));
        }
    });

    // The host starts its peer when it creates the Flash control; the relay then opens
    // the FIFO we write, which is when a non-blocking open of it succeeds.
    const auto deadline = Clock::now() + timeout_;
    while (Clock::now() < deadline) {
        const int fd = ::open(fromTest.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            toHost_ = fd;
            return;
        }
        // A host that has already exited ends the wait at once, instead of running out the whole
        // timeout.
        CheckHost(false);
        if (status_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The steps run in order: close the pipes, end the host, stop the reader, check its output, remove
// the folder.
PeerLink::~PeerLink() {
    // Closing our ends makes the relay exit, so the host loses its movie; then it goes.
    if (toHost_ >= 0) ::close(toHost_);
    if (fromHost_ >= 0) ::close(fromHost_);
    if (host_ > 0 && !status_) {
        CheckHost(false);
        if (!status_) {
            ::kill(host_, SIGTERM);
            // A host gets 3 s to leave after SIGTERM; after that it gets SIGKILL, and the blocking
            // wait collects its exit status.
            if (!WaitHostExit(std::chrono::milliseconds(3000))) {
                ::kill(host_, SIGKILL);
                CheckHost(true);
            }
        }
    }
    // The reader has been joined before stderr_ is scanned without the mutex, so nothing appends
    // to it during the scan.
    stopReader_ = true;
    if (stderrReader_.joinable()) stderrReader_.join();
    if (stderrPipe_ >= 0) ::close(stderrPipe_);
    // In the sanitize build the host's findings show only on its standard error.
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error: "})
        if (stderr_.find(mark) != std::string::npos) {
            // Only the first mark that matches triggers a report, so each link reports at most
            // once.
            if (sanitizerReportHandler)
                sanitizerReportHandler(stderr_);
            else
                std::fprintf(stderr, "the host's sanitizers found a fault:\n%s", stderr_.c_str());
            break;
        }
    if (!base_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(base_, ec);
    }
}

// Records the exit status only once. A normal exit gives its code, and death by a signal gives 128
// plus the signal, so SIGTERM (15) gives 143. With wait false it only polls.
void PeerLink::CheckHost(bool wait) {
    if (host_ <= 0 || status_) return;
    int st = 0;
    pid_t r;
    do {
        r = ::waitpid(host_, &st, wait ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == host_) status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// Polls every 10 ms and gives nullopt if the host is still running at the deadline.
std::optional<int> PeerLink::WaitHostExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        CheckHost(false);
        if (status_ || Clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (status_) {
        // Let the last lines of the host's standard error arrive.
        const auto drain = Clock::now() + std::chrono::milliseconds(2000);
        // The wait ends at end-of-file or after 2 s, whichever comes first.
        while (!stderrEof_ && Clock::now() < drain)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
}

// Returns true only if the host is still running and kill succeeds.
bool PeerLink::SignalHost(int signal) {
    CheckHost(false);
    return host_ > 0 && !status_ && ::kill(host_, signal) == 0;
}

std::optional<PeerMessage> PeerLink::Receive(std::chrono::milliseconds timeout) {
    return Next(Clock::now() + timeout);
}

// Returns a copy, taken under the mutex, because the reader thread appends to the text at the same
// time.
std::string PeerLink::HostStderr() const {
    std::lock_guard<std::mutex> lock(stderrMutex_);
    return stderr_;
}

// Polls every 5 ms. At the deadline or at end-of-file it checks once more, so text that arrived
// last still counts.
bool PeerLink::WaitStderr(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (HostStderr().find(text) == std::string::npos) {
        if (Clock::now() >= deadline || stderrEof_)
            return HostStderr().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void OnHostSanitizerReport(void (*handler)(const std::string& hostStderr)) {
    sanitizerReportHandler = handler;
}

std::string PeerLink::FunctionName(const std::string& call) {
    const std::string open = "<invoke name=\"";
    const std::size_t at = call.find(open);
    if (at == std::string::npos) return "";
    const std::size_t from = at + open.size();
    const std::size_t end = call.find('"', from);
    return end == std::string::npos ? "" : call.substr(from, end - from);
}

// A message is "kind length\npayload\n". For "load 3\nabc\n", lf is 6 and length is 3, so it is
// complete once the buffer holds 6+2+3 = 11 bytes, with '\n' at index 10.
std::optional<PeerMessage> PeerLink::Next(Clock::time_point deadline) {
    if (fromHost_ < 0) return std::nullopt;
    while (true) {
        // A complete message in the buffer?
        const std::size_t lf = buffer_.find('\n');
        if (lf != std::string::npos) {
            const std::string header = buffer_.substr(0, lf);
            const std::size_t blank = header.find(' ');
            const std::string digits = blank == std::string::npos ? "" : header.substr(blank + 1);
            // Fewer than 12 digits keeps stoull well inside its range. A header with no space or
            // with a non-digit length marks the link closed.
            const bool good = !digits.empty() && digits.size() < 12 &&
                              digits.find_first_not_of("0123456789") == std::string::npos;
            const std::size_t length = good ? std::stoull(digits) : 0;
            // The closing newline is checked only once the whole message is buffered; any other
            // byte there means the framing is lost.
            if (!good || (buffer_.size() >= lf + 2 + length && buffer_[lf + 1 + length] != '\n')) {
                std::fprintf(stderr, "peer link: bad message from the host: %s\n", header.c_str());
                closed_ = true;
                return std::nullopt;
            }
            if (buffer_.size() >= lf + 2 + length) {
                PeerMessage m{header.substr(0, blank), buffer_.substr(lf + 1, length)};
                buffer_.erase(0, lf + 2 + length);
                log_.push_back(m);
                return m;
            }
        }
        // Complete messages already buffered are still returned after closed_ is set; only new
        // reads stop.
        if (closed_) return std::nullopt;
        pollfd p = {fromHost_, POLLIN, 0};
        const int r = ::poll(&p, 1, PollMs(deadline));
        if (r == 0) return std::nullopt;
        if (r < 0) {
            if (errno == EINTR) continue;
            closed_ = true;
            return std::nullopt;
        }
        char buf[65536];
        const ssize_t n = ::read(fromHost_, buf, sizeof buf);
        if (n > 0) {
            buffer_.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            closed_ = true;
        }
    }
}

void PeerLink::Send(const std::string& kind, const std::string& payload) {
    if (toHost_ < 0) return;
    // Send("click", "Enable1") writes "click 7\nEnable1\n". A failed write sets closed_, which
    // makes Next stop reading.
    const std::string bytes = kind + " " + std::to_string(payload.size()) + "\n" + payload + "\n";
    if (!WriteAll(toHost_, bytes.data(), bytes.size())) closed_ = true;
}

void PeerLink::SendTogether(const std::vector<PeerMessage>& messages) {
    if (toHost_ < 0) return;
    std::string bytes;
    for (const PeerMessage& m : messages)
        bytes += m.kind + " " + std::to_string(m.payload.size()) + "\n" + m.payload + "\n";
    // All messages go out in one write, so the host receives them back to back.
    if (!WriteAll(toHost_, bytes.data(), bytes.size())) closed_ = true;
}

void PeerLink::Answer(const PeerMessage& m) {
    // An onMessage hook that returns true takes the place of every default reply. Call results are
    // looked up by function name first, then onCall is used, then "<undefined/>". A get for an
    // unknown name is answered with an error.
    if (onMessage && onMessage(m)) return;
    if (m.kind == "call") {
        const auto r = callResults.find(FunctionName(m.payload));
        Send("result", r != callResults.end() ? r->second
                       : onCall               ? onCall(m.payload)
                                              : std::string("<undefined/>"));
    } else if (m.kind == "get") {
        const auto v = variables.find(m.payload);
        if (v == variables.end())
            Send("error", "unknown variable " + m.payload);
        else
            Send("value", v->second);
    } else if (m.kind == "set") {
        const std::size_t lf = m.payload.find('\n');
        // A set payload is "name\nvalue", and it gets no reply. Kinds not handled here get no
        // reply at all.
        if (lf != std::string::npos) variables[m.payload.substr(0, lf)] = m.payload.substr(lf + 1);
    } else if (m.kind == "frame") {
        Send("value", std::to_string(frame));
    }
}

std::optional<std::string> PeerLink::Expect(const std::string& kind) {
    return Expect(kind, timeout_);
}

std::optional<std::string> PeerLink::Expect(const std::string& kind,
                                            std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // Every message of another kind is answered while waiting, so the host is never left waiting
    // on a call. The result is nullopt on timeout or when the link closes.
    while (auto m = Next(deadline)) {
        if (m->kind == kind) return m->payload;
        Answer(*m);
    }
    return std::nullopt;
}

bool PeerLink::ServeUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= deadline || closed_) return false;
        // Each 50 ms slice answers whatever arrives, and then the condition is tested again.
        Expect("none", std::chrono::milliseconds(50));
    }
    return true;
}

RequestOutcome PeerLink::Request(const std::string& text) {
    RequestOutcome out;
    Send("request", text);
    // The deadline restarts after each message served, so timeout_ bounds idle time, not the whole
    // request. Unlike in Command, an "error" message does not end the loop; it is kept in
    // messages.
    auto deadline = Clock::now() + timeout_;
    while (auto m = Next(deadline)) {
        if (m->kind == "done") {
            out.done = true;
            break;
        }
        if (m->kind == "reply") {
            out.reply = m->payload;
            continue;
        }
        out.messages.push_back(*m);
        Answer(*m);
        deadline = Clock::now() + timeout_;
    }
    return out;
}

std::vector<std::string> CommandOutcome::Shown() const {
    std::vector<std::string> out;
    for (const PeerMessage& m : messages)
        if (m.kind == "shown") out.push_back(m.payload);
    return out;
}

std::vector<std::string> CommandOutcome::Calls() const {
    std::vector<std::string> out;
    for (const PeerMessage& m : messages)
        if (m.kind == "call") out.push_back(m.payload);
    return out;
}

// Ends at "done" or at "error", whose payload becomes out.error. Without either, done stays false.
CommandOutcome PeerLink::Command(const std::string& kind, const std::string& payload) {
    CommandOutcome out;
    Send(kind, payload);
    auto deadline = Clock::now() + timeout_;
    while (auto m = Next(deadline)) {
        if (m->kind == "done") {
            out.done = true;
            break;
        }
        if (m->kind == "error") {
            out.error = m->payload;
            break;
        }
        out.messages.push_back(*m);
        Answer(*m);
        deadline = Clock::now() + timeout_;
    }
    return out;
}

CommandOutcome PeerLink::Click(const std::string& item) { return Command("click", item); }

// The payload is the window name, a newline, then the steps.
CommandOutcome PeerLink::Window(const std::string& name, const std::string& steps) {
    return Command("window", name + "\n" + steps);
}

// Copies bytes both ways without reading them: its standard input goes to to_test and from_test
// goes to its standard output. It returns 2 if a pipe cannot be opened, 1 if poll fails, and 0
// once either side closes.
int RunPeerRelay(const std::string& dir) {
    ::signal(SIGPIPE, SIG_IGN);
    // The test holds the read end of to_test open before it starts the host.
    const int toTest = ::open((dir + "/to_test").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (toTest < 0) return 2;
    ::fcntl(toTest, F_SETFL, ::fcntl(toTest, F_GETFL) & ~O_NONBLOCK);
    // Non-blocking, so a test that never connects cannot leave us stuck in open().
    const int fromTest = ::open((dir + "/from_test").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fromTest < 0) return 2;
    char buf[65536];
    while (true) {
        // Until the test's writer connects, its FIFO reports nothing at all.
        pollfd p[2] = {{0, POLLIN, 0}, {fromTest, POLLIN, 0}};
        // Waits with no timeout; only a closed side or a poll failure ends the relay.
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        if (p[0].revents) {
            const ssize_t n = ::read(0, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || !WriteAll(toTest, buf, static_cast<std::size_t>(n))) return 0;
        }
        // EAGAIN, seen while the test has no writer open, just polls again; end-of-file after the
        // test closes ends the relay.
        if (p[1].revents) {
            const ssize_t n = ::read(fromTest, buf, sizeof buf);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0 || !WriteAll(1, buf, static_cast<std::size_t>(n))) return 0;
        }
    }
}

}  // namespace blackbox
